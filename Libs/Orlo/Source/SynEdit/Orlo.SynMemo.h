// The program's text editor controls for SQL and scripts, on QScintilla: the memo that follows the editor theme
// and the memo with the program's fixed editing options.
#pragma once

#include "Orlo.Graphics.Font.h"

#include "Platform.Events.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

class QUrl;

class TOrloSynMemo;

/// Called with the memo, the drop position in the memo and the dropped local files, in drop order.
using TDropFilesEvent = TMethod<void(QObject *Sender, int X, int Y, const QStringList &Files)>;

/// The gutter of a memo: the margin left of the text. Owned by its memo; every change shows at once.
class TSynGutter : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
  Q_PROPERTY(bool ShowLineNumbers READ ShowLineNumbers WRITE SetShowLineNumbers)
  Q_PROPERTY(int DigitCount READ DigitCount WRITE SetDigitCount)
public:
  explicit TSynGutter(TOrloSynMemo *Memo);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool ShowLineNumbers() const { return FShowLineNumbers; }
  void SetShowLineNumbers(bool Value);
  /// The digits the line numbers have room for; at least 1.
  int DigitCount() const { return FDigitCount; }
  void SetDigitCount(int Value);
  /// The gutter's width in pixels as shown now (0 when hidden).
  int Width() const;

private:
  void Changed();

  TOrloSynMemo *FMemo;
  bool FVisible = true;
  bool FShowLineNumbers = false;
  int FDigitCount = 4;
};

/// A QScintilla editor that takes its colours from the process-wide editor theme (`EditorTheme`): background,
/// text, gutter, gutter text, the line between gutter and text, and the right edge (a line at column 80). It
/// applies them at construction and again whenever the application's palette or style changes, together with
/// the theme's colour scheme of its highlighter (`ApplyEditorThemeToHighlighter`). The gutter is painted in the
/// gutter colour; a gradient the theme asks for is remembered (`GutterGradient`) but drawn solid. The colour
/// properties give the values last applied, as $00BBGGRR. Main thread.
class TSynMemoDX : public QsciScintilla {
  Q_OBJECT
  Q_PROPERTY(qint32 Color READ Color)
  Q_PROPERTY(qint32 FontColor READ FontColor)
  Q_PROPERTY(qint32 GutterColor READ GutterColor)
  Q_PROPERTY(qint32 GutterFontColor READ GutterFontColor)
  Q_PROPERTY(qint32 GutterBorderColor READ GutterBorderColor)
  Q_PROPERTY(qint32 RightEdgeColor READ RightEdgeColor)
  Q_PROPERTY(bool GutterGradient READ GutterGradient)
  Q_PROPERTY(qint32 GutterGradientStartColor READ GutterGradientStartColor)
  Q_PROPERTY(qint32 GutterGradientEndColor READ GutterGradientEndColor)
public:
  /// The margin that draws the line between gutter and text.
  static constexpr int GutterBorderMargin = 1;

  explicit TSynMemoDX(QWidget *Parent = nullptr);
  ~TSynMemoDX() override;

  TColor Color() const { return FColor; }
  TColor FontColor() const { return FFontColor; }
  TColor GutterColor() const { return FGutterColor; }
  TColor GutterFontColor() const { return FGutterFontColor; }
  TColor GutterBorderColor() const { return FGutterBorderColor; }
  TColor RightEdgeColor() const { return FRightEdgeColor; }
  bool GutterGradient() const { return FGutterGradient; }
  TColor GutterGradientStartColor() const { return FGutterGradientStartColor; }
  TColor GutterGradientEndColor() const { return FGutterGradientEndColor; }

  /// Takes the nine values of the current editor theme and shows them.
  void ApplyThemeColors();
  /// Applies the theme's colour scheme to the highlighter; nothing without one.
  void ApplyHighlighterScheme();
  /// `ApplyThemeColors`, `ApplyHighlighterScheme`, repaint.
  void ApplyTheme();

  /// The editor position (a UTF-8 byte offset into the document) of the UTF-16 offset Utf16Offset into `text()`;
  /// offsets beyond the text give the document's length, an offset inside a surrogate pair the pair's start.
  qsizetype EditorPosition(qsizetype Utf16Offset) const;
  /// The UTF-16 offset into `text()` of the editor position Position; a position inside a character gives the
  /// character's start, one beyond the document the text's length.
  qsizetype Utf16Offset(qsizetype Position) const;

protected:
  void changeEvent(QEvent *Event) override;

private:
  TColor FColor = 0;
  TColor FFontColor = 0;
  TColor FGutterColor = 0;
  TColor FGutterFontColor = 0;
  TColor FGutterBorderColor = 0;
  TColor FRightEdgeColor = 0;
  bool FGutterGradient = false;
  TColor FGutterGradientStartColor = 0;
  TColor FGutterGradientEndColor = 0;
  bool FApplyingTheme = false;
};

/// The syntax-highlighting memo of every SQL and script editor: a theme-following editor with the published
/// names the bindings use. Whenever it gets a parent it wants the Tab key and its editing options become exactly
/// `FixedOptions`; `SmartTabs`, `TabWidth` and `WordWrap` change them from there. A right click focuses the
/// memo before its context menu opens. Local files dropped on it go to `OnDropFiles` when that is assigned and
/// `eoDropFiles` is on (other URLs are ignored); other drops and drags of text within the editor work only while
/// `eoDragDropEditing` is on. Main thread.
class TOrloSynMemo : public TSynMemoDX {
  Q_OBJECT
  Q_PROPERTY(TSynEditorOptions Options READ Options WRITE SetOptions)
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
  Q_PROPERTY(bool SmartTabs READ SmartTabs WRITE SetSmartTabs)
  Q_PROPERTY(QFont Font READ Font WRITE SetFont)
  Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
  Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
  Q_PROPERTY(QsciLexer *Highlighter READ Highlighter WRITE SetHighlighter)
  Q_PROPERTY(TSynGutter *Gutter READ Gutter)
  Q_PROPERTY(int BorderStyle READ BorderStyle WRITE SetBorderStyle)
  Q_PROPERTY(int ScrollBars READ ScrollBars WRITE SetScrollBars)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
public:
  /// `ScrollBars` values.
  enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
  /// The editing options, as the editor's stored form names them. How each shows in the editor:
  /// `eoAutoIndent` a new line takes
  /// the indentation of the line before; `eoAutoSizeMaxScrollWidth` the horizontal scroll range follows the
  /// longest line; `eoDragDropEditing` selected text can be dragged; `eoDropFiles` local files can be dropped;
  /// `eoEnhanceHomeKey` Home goes to the first non-blank character first; `eoSmartTabDelete` Backspace in
  /// the indentation unindents; `eoSmartTabs` Tab moves to the next word start of the line above; `eoTabIndent`
  /// Tab in the indentation indents; `eoTabsToSpaces` indentation is made of blanks. `eoAltSetsColumnMode`,
  /// `eoEnhanceEndKey`, `eoGroupUndo`, `eoHideShowScrollbars`, `eoKeepCaretX` and `eoShowScrollHint` are kept as
  /// set: the editor selects a rectangle with Alt and the mouse, groups typing into one undo step, keeps the caret
  /// column on vertical moves and shows scroll bars only when needed on its own.
  enum TSynEditorOption {
    eoAltSetsColumnMode = 0x0001,
    eoAutoIndent = 0x0002,
    eoAutoSizeMaxScrollWidth = 0x0004,
    eoDragDropEditing = 0x0008,
    eoDropFiles = 0x0010,
    eoEnhanceHomeKey = 0x0020,
    eoEnhanceEndKey = 0x0040,
    eoGroupUndo = 0x0080,
    eoHideShowScrollbars = 0x0100,
    eoKeepCaretX = 0x0200,
    eoShowScrollHint = 0x0400,
    eoSmartTabDelete = 0x0800,
    eoSmartTabs = 0x1000,
    eoTabIndent = 0x2000,
    eoTabsToSpaces = 0x4000,
  };
  Q_DECLARE_FLAGS(TSynEditorOptions, TSynEditorOption)
  Q_FLAG(TSynEditorOptions)
  /// The options a memo gets with every new parent.
  static constexpr TSynEditorOptions::Int FixedOptions = 0x7FFF;

  explicit TOrloSynMemo(QWidget *Parent = nullptr);
  ~TOrloSynMemo() override;

  /// All lines as one text, joined by line feeds.
  QString Text() const { return text(); }
  /// Replaces every line with Value.
  void SetText(const QString &Value);
  /// The lines of `Text`, split at CR LF, LF or CR; a final line break adds no empty line.
  QStringList Lines() const;
  /// The text of line Line (counted from 0), without its line break.
  QString LineText(int Line) const;
  /// Replaces every line; each line ends with a line feed.
  void SetLines(const QStringList &Value);
  bool SmartTabs() const { return FOptions.testFlag(eoSmartTabs); }
  /// Turns only the smart-tabs option on or off: Tab then moves to the start of the next word of the nearest
  /// non-empty line above.
  void SetSmartTabs(bool Value);
  TSynEditorOptions Options() const { return FOptions; }
  /// Makes Value the options and shows them in the editor.
  void SetOptions(TSynEditorOptions Value);
  QFont Font() const { return FFont; }
  /// The font of the text (every style of the highlighter, when there is one) and of the gutter.
  void SetFont(const QFont &Value);
  int TabWidth() const { return tabWidth(); }
  void SetTabWidth(int Value) { setTabWidth(Value); }
  bool WordWrap() const { return wrapMode() != WrapNone; }
  void SetWordWrap(bool Value) { setWrapMode(Value ? WrapWord : WrapNone); }
  /// The highlighter in use (not owned), or null.
  QsciLexer *Highlighter() const { return lexer(); }
  /// Attaches Value (null: plain text); the memo's font is kept.
  void SetHighlighter(QsciLexer *Value);
  TSynGutter *Gutter() const { return FGutter; }
  /// 0 none, 1 single line.
  int BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(int Value);
  /// A `TScrollStyle`: the scroll bars that are shown when needed.
  int ScrollBars() const { return FScrollBars; }
  void SetScrollBars(int Value);
  /// Fires after every change of the text.
  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }
  const TDropFilesEvent &OnDropFiles() const { return FOnDropFiles; }
  void SetOnDropFiles(const TDropFilesEvent &Value) { FOnDropFiles = Value; }

  /// Toggles Prefix at the start of the selected lines (the caret's line without a selection) as one undo
  /// step, as `TogglePrefixOfLines` decides; a selection that ends at the start of a line leaves that line
  /// out. The toggled lines are selected afterwards. Nothing while read-only or for an empty Prefix.
  Q_INVOKABLE void ToggleLinePrefix(const QString &Prefix);
  /// Lines with Prefix toggled: when the first line does not begin with Prefix, every line gets it in front;
  /// otherwise it is removed from every line that begins with it. Empty Lines or Prefix: Lines unchanged.
  static QStringList TogglePrefixOfLines(const QStringList &Lines, const QString &Prefix);

  /// Identifies the memo for its user (the object editor stores "<class>.<property>"); not read here.
  QString FIdent;

protected:
  void changeEvent(QEvent *Event) override;
  void keyPressEvent(QKeyEvent *Event) override;
  void mousePressEvent(QMouseEvent *Event) override;
  void dragEnterEvent(QDragEnterEvent *Event) override;
  void dragMoveEvent(QDragMoveEvent *Event) override;
  void dropEvent(QDropEvent *Event) override;

private:
  /// Accepts dropped local files (when files may be dropped) or refuses any drag (without drag-and-drop
  /// editing); false when the editor's own dragging handles the event.
  bool AnswerDragOver(QDragMoveEvent *Event);
  friend class TSynGutter;
  void ApplyFixedOptions();
  void UpdateGutter();
  bool SmartTab();

  TSynGutter *FGutter = nullptr;
  QFont FFont;
  TSynEditorOptions FOptions;
  int FBorderStyle = 1;
  int FScrollBars = ssBoth;
  TNotifyEvent FOnChange;
  TDropFilesEvent FOnDropFiles;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TOrloSynMemo::TSynEditorOptions)

/// The local files of the URLs in Urls, in their order (remote URLs and files of other hosts left out).
QStringList LocalDroppedFiles(const QList<QUrl> &Urls);
