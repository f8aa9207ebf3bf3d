// The program's text editor control for SQL and scripts, on QScintilla.
#pragma once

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

/// The syntax-highlighting memo of every SQL and script editor: a QScintilla editor with the published names the
/// bindings use. Whenever it gets a parent it wants the Tab key and its editing options become the program's
/// fixed set (auto indent, tabs as spaces, Tab indents, Backspace unindents, smart tabs); `SmartTabs`,
/// `TabWidth` and `WordWrap` change them from there. A right click focuses the memo before its context menu
/// opens. Local files dropped on it go to `OnDropFiles` when that is assigned (other URLs are ignored); text
/// drops are edited in as usual. Main thread.
class TOrloSynMemo : public QsciScintilla {
  Q_OBJECT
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

  explicit TOrloSynMemo(QWidget *Parent = nullptr);
  ~TOrloSynMemo() override;

  /// All lines as one text, joined by line feeds.
  QString Text() const { return text(); }
  /// Replaces every line with Value.
  void SetText(const QString &Value);
  /// The lines of `Text`, split at CR LF, LF or CR; a final line break adds no empty line.
  QStringList Lines() const;
  /// Replaces every line; each line ends with a line feed.
  void SetLines(const QStringList &Value);
  bool SmartTabs() const { return FSmartTabs; }
  /// Turns only the smart-tabs option on or off: Tab then moves to the start of the next word of the nearest
  /// non-empty line above.
  void SetSmartTabs(bool Value) { FSmartTabs = Value; }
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
  friend class TSynGutter;
  void ApplyFixedOptions();
  void UpdateGutter();
  bool SmartTab();

  TSynGutter *FGutter = nullptr;
  QFont FFont;
  bool FSmartTabs = true;
  int FBorderStyle = 1;
  int FScrollBars = ssBoth;
  TNotifyEvent FOnChange;
  TDropFilesEvent FOnDropFiles;
};

/// The local files of the URLs in Urls, in their order (remote URLs and files of other hosts left out).
QStringList LocalDroppedFiles(const QList<QUrl> &Urls);
