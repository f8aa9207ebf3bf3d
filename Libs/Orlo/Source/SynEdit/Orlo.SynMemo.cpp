/*
 * Connects a QScintilla editor to the program's theme, gutter settings and editing options. The
 * theme is pushed at construction and again on look-change events, and the applied colours stay in
 * fields for the getters. The memo records options, font and gutter state and translates them into
 * editor settings. Key and drag handlers try the memo's own behaviour first and pass what it
 * declines to the base class. A new parent resets the options, so callers customise them after
 * parenting.
 */
#include "Orlo.SynMemo.h"

#include "Orlo.SynEdit.Hooks.h"
#include "Orlo.SynEdit.Positions.h"

#include "Orlo.UI.ColorTools.h"
#include "Orlo.UI.EditorThemes.h"

#include <Qsci/qscilexer.h>

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>

namespace {

constexpr int GutterMargin = 0;
// Room for the gutter when it shows no line numbers.
constexpr int PlainGutterWidth = 16;
constexpr int RightEdgeColumn = 80;

bool IsLookChange(QEvent::Type Type) {
  return Type == QEvent::PaletteChange || Type == QEvent::ApplicationPaletteChange || Type == QEvent::StyleChange ||
         Type == QEvent::ThemeChange;
}

bool HasLocalFiles(const QMimeData *Data) { return Data && !LocalDroppedFiles(Data->urls()).isEmpty(); }

} // namespace

QStringList LocalDroppedFiles(const QList<QUrl> &Urls) {
  QStringList Result;
  for (const QUrl &Url : Urls)
    if (Url.isLocalFile() && (Url.host().isEmpty() || Url.host() == QStringLiteral("localhost")))
      Result << Url.toLocalFile();
  return Result;
}

// --- TSynGutter

TSynGutter::TSynGutter(TOrloSynMemo *Memo) : QObject(Memo), FMemo(Memo) {}

void TSynGutter::SetVisible(bool Value) {
  FVisible = Value;
  Changed();
}

void TSynGutter::SetShowLineNumbers(bool Value) {
  FShowLineNumbers = Value;
  Changed();
}

void TSynGutter::SetDigitCount(int Value) {
  FDigitCount = std::max(1, Value);
  Changed();
}

int TSynGutter::Width() const { return FMemo->marginWidth(GutterMargin); }

void TSynGutter::Changed() { FMemo->UpdateGutter(); }

// --- TSynMemoDX

TSynMemoDX::TSynMemoDX(QWidget *Parent) : QsciScintilla(Parent) {
  // EditorPosition and Utf16Offset read the document's raw bytes as UTF-8, so the editor must stay
  // in this mode.
  setUtf8(true);
  setEolMode(EolUnix);
  // Margin 0 is the gutter; margins 1 to 4 are collapsed here, and UpdateGutter later gives margin
  // 1 its one-pixel width for the border line.
  for (int Margin = 1; Margin < 5; ++Margin)
    setMarginWidth(Margin, 0);
  setMarginType(GutterBorderMargin, SymbolMarginColor);
  setEdgeMode(EdgeLine);
  setEdgeColumn(RightEdgeColumn);
  ApplyTheme();
}

TSynMemoDX::~TSynMemoDX() = default;

void TSynMemoDX::ApplyThemeColors() {
  const std::shared_ptr<IEditorTheme> Theme = EditorTheme();
  FColor = ColorToRGB(Theme->GetColor());
  FFontColor = ColorToRGB(Theme->GetFontColor());
  FGutterGradient = Theme->GetGutterGradient();
  FGutterGradientEndColor = ColorToRGB(Theme->GetGutterGradientEndColor());
  FGutterGradientStartColor = ColorToRGB(Theme->GetGutterGradientStartColor());
  FGutterColor = ColorToRGB(Theme->GetGutterColor());
  FGutterFontColor = ColorToRGB(Theme->GetGutterFontColor());
  FGutterBorderColor = ColorToRGB(Theme->GetGutterBorderColor());
  FRightEdgeColor = ColorToRGB(Theme->GetRightEdgeColor());

  setPaper(ColorToQColor(FColor));
  setColor(ColorToQColor(FFontColor));
  setMarginsBackgroundColor(ColorToQColor(FGutterColor));
  setMarginsForegroundColor(ColorToQColor(FGutterFontColor));
  setMarginBackgroundColor(GutterBorderMargin, ColorToQColor(FGutterBorderColor));
  setEdgeColor(ColorToQColor(FRightEdgeColor));
  setCaretForegroundColor(ColorToQColor(FFontColor));
}

void TSynMemoDX::ApplyHighlighterScheme() {
  if (QsciLexer *Lexer = lexer())
    ApplyEditorThemeToHighlighter(Lexer);
}

void TSynMemoDX::ApplyTheme() {
  // Setting the colours may itself announce a palette change to the editor.
  if (FApplyingTheme)
    return;
  FApplyingTheme = true;
  ApplyThemeColors();
  ApplyHighlighterScheme();
  FApplyingTheme = false;
  viewport()->update();
}

qsizetype TSynMemoDX::EditorPosition(qsizetype Utf16Offset) const {
  const auto Length = static_cast<qsizetype>(SendScintilla(SCI_GETLENGTH));
  // The pointer leads into Scintilla's own buffer and holds only until the document changes, so it
  // is used at once and not kept. In the text "éa" the UTF-16 offset 1 becomes byte position 2,
  // because é takes two bytes.
  const auto *Bytes = reinterpret_cast<const char *>(SendScintilla(SCI_GETCHARACTERPOINTER));
  return Utf16ToUtf8Offset(QByteArrayView(Bytes, Length), Utf16Offset);
}

qsizetype TSynMemoDX::Utf16Offset(qsizetype Position) const {
  const auto Length = static_cast<qsizetype>(SendScintilla(SCI_GETLENGTH));
  const auto *Bytes = reinterpret_cast<const char *>(SendScintilla(SCI_GETCHARACTERPOINTER));
  return Utf8ToUtf16Offset(QByteArrayView(Bytes, Length), Position);
}

void TSynMemoDX::changeEvent(QEvent *Event) {
  QsciScintilla::changeEvent(Event);
  if (IsLookChange(Event->type()))
    ApplyTheme();
}

// --- TOrloSynMemo

TOrloSynMemo::TOrloSynMemo(QWidget *Parent) : TSynMemoDX(Parent), FGutter(new TSynGutter(this)) {
  FGutter->setObjectName(QStringLiteral("Gutter"));
  FFont = QsciScintilla::font();
  ApplyFixedOptions();
  UpdateGutter();
  connect(this, &QsciScintilla::textChanged, this, [this] { FOnChange(this); });
}

TOrloSynMemo::~TOrloSynMemo() = default;

void TOrloSynMemo::SetText(const QString &Value) {
  if (Value != text())
    setText(Value);
}

QStringList TOrloSynMemo::Lines() const {
  QStringList Result = text().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  // The text "a\nb\n" splits into "a", "b" and an empty piece, which is dropped. Empty text
  // therefore gives an empty list, and lines without breaks of their own come back from SetLines
  // unchanged.
  if (!Result.isEmpty() && Result.constLast().isEmpty())
    Result.removeLast();
  return Result;
}

QString TOrloSynMemo::LineText(int Line) const {
  QString Result = text(Line);
  while (Result.endsWith(u'\n') || Result.endsWith(u'\r'))
    Result.chop(1);
  return Result;
}

void TOrloSynMemo::SetLines(const QStringList &Value) {
  QString Joined;
  for (const QString &Line : Value)
    Joined += Line + u'\n';
  SetText(Joined);
}

void TOrloSynMemo::SetFont(const QFont &Value) {
  FFont = Value;
  // With a lexer attached, the styles carry the fonts and QScintilla ignores the editor's own
  // setFont, so the font goes to the lexer: to its default and to all its styles.
  if (QsciLexer *Lexer = lexer()) {
    Lexer->setDefaultFont(Value);
    Lexer->setFont(Value);
  } else {
    setFont(Value);
  }
  setMarginsFont(Value);
  UpdateGutter();
}

void TOrloSynMemo::SetHighlighter(QsciLexer *Value) {
  if (Value == lexer())
    return;
  setLexer(Value);
  // A lexer comes with its own fonts; this puts the memo's font back, also on the plain editor
  // after null.
  SetFont(FFont);
}

void TOrloSynMemo::SetBorderStyle(int Value) {
  FBorderStyle = Value;
  setFrameShape(Value == 0 ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TOrloSynMemo::SetScrollBars(int Value) {
  FScrollBars = Value;
  const bool Horizontal = Value == ssHorizontal || Value == ssBoth;
  const bool Vertical = Value == ssVertical || Value == ssBoth;
  SendScintilla(SCI_SETHSCROLLBAR, static_cast<unsigned long>(Horizontal));
  setHorizontalScrollBarPolicy(Horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TOrloSynMemo::SetSmartTabs(bool Value) {
  TSynEditorOptions Options = FOptions;
  Options.setFlag(eoSmartTabs, Value);
  SetOptions(Options);
}

// Smart tabs, file drops and drag editing have no setter call here: SmartTab and the drag handlers
// read them from FOptions when an event arrives.
void TOrloSynMemo::SetOptions(TSynEditorOptions Value) {
  FOptions = Value;
  setAutoIndent(Value.testFlag(eoAutoIndent));
  setIndentationsUseTabs(!Value.testFlag(eoTabsToSpaces));
  setTabIndents(Value.testFlag(eoTabIndent));
  setBackspaceUnindents(Value.testFlag(eoSmartTabDelete));
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, static_cast<unsigned long>(Value.testFlag(eoAutoSizeMaxScrollWidth)));
  // The key code sits in the low 16 bits and the modifiers above them, hence the shift in the
  // Shift+Home binding below. Both bindings switch together, so moving and selecting stop at the
  // same place.
  SendScintilla(SCI_ASSIGNCMDKEY, static_cast<unsigned long>(SCK_HOME),
                static_cast<long>(Value.testFlag(eoEnhanceHomeKey) ? SCI_VCHOME : SCI_HOME));
  SendScintilla(SCI_ASSIGNCMDKEY, static_cast<unsigned long>(SCK_HOME | (SCMOD_SHIFT << 16)),
                static_cast<long>(Value.testFlag(eoEnhanceHomeKey) ? SCI_VCHOMEEXTEND : SCI_HOMEEXTEND));
}

// 0x7FFF is the sum of the fifteen option bits 0x0001 to 0x4000, so every option is turned on.
void TOrloSynMemo::ApplyFixedOptions() { SetOptions(TSynEditorOptions::fromInt(FixedOptions)); }

void TOrloSynMemo::UpdateGutter() {
  if (!FGutter->Visible()) {
    setMarginWidth(GutterMargin, 0);
    setMarginWidth(GutterBorderMargin, 0);
    return;
  }
  setMarginWidth(GutterBorderMargin, 1);
  setMarginType(GutterMargin, NumberMargin);
  setMarginLineNumbers(GutterMargin, FGutter->ShowLineNumbers());
  // The width is measured from sample text: with four digits it is that of "9999 ", the blank
  // leaving a gap after the number.
  if (FGutter->ShowLineNumbers())
    setMarginWidth(GutterMargin, QString(FGutter->DigitCount(), u'9') + u' ');
  else
    setMarginWidth(GutterMargin, PlainGutterWidth);
}

void TOrloSynMemo::changeEvent(QEvent *Event) {
  TSynMemoDX::changeEvent(Event);
  if (Event->type() == QEvent::ParentChange && parentWidget())
    ApplyFixedOptions();
}

bool TOrloSynMemo::SmartTab() {
  if (!SmartTabs() || isReadOnly() || hasSelectedText())
    return false;
  int Line = 0;
  int Index = 0;
  getCursorPosition(&Line, &Index);
  // Blank lines are skipped, but the nearest line with text decides alone: without a further word
  // there the answer is false and Tab acts as usual. Below "select a" with the caret at column 0,
  // Target runs over "select" to 6 and over the blank to 7, so seven blanks are inserted and the
  // caret moves to column 7.
  for (int Above = Line - 1; Above >= 0; --Above) {
    const QString Previous = LineText(Above);
    if (Previous.trimmed().isEmpty())
      continue;
    // The start of the next word of that line, to the right of the caret's column.
    qsizetype Target = Index;
    while (Target < Previous.size() && !Previous[Target].isSpace())
      ++Target;
    while (Target < Previous.size() && Previous[Target].isSpace())
      ++Target;
    if (Target >= Previous.size() || Target <= Index)
      return false;
    insert(QString(Target - Index, u' '));
    setCursorPosition(Line, static_cast<int>(Target));
    return true;
  }
  return false;
}

void TOrloSynMemo::keyPressEvent(QKeyEvent *Event) {
  if (Event->key() == Qt::Key_Tab && Event->modifiers() == Qt::NoModifier && SmartTab()) {
    Event->accept();
    return;
  }
  TSynMemoDX::keyPressEvent(Event);
}

void TOrloSynMemo::mousePressEvent(QMouseEvent *Event) {
  if (Event->buttons() & Qt::RightButton)
    setFocus(Qt::MouseFocusReason);
  TSynMemoDX::mousePressEvent(Event);
}

// Files come first so that they can be dropped even while drag editing is off. True means the
// event has been answered and must not reach the base class, whose own handling could change the
// answer.
bool TOrloSynMemo::AnswerDragOver(QDragMoveEvent *Event) {
  if (FOnDropFiles && FOptions.testFlag(eoDropFiles) && HasLocalFiles(Event->mimeData())) {
    Event->acceptProposedAction();
    return true;
  }
  if (!FOptions.testFlag(eoDragDropEditing)) {
    Event->ignore();
    return true;
  }
  return false;
}

void TOrloSynMemo::dragEnterEvent(QDragEnterEvent *Event) {
  if (!AnswerDragOver(Event))
    TSynMemoDX::dragEnterEvent(Event);
}

void TOrloSynMemo::dragMoveEvent(QDragMoveEvent *Event) {
  if (!AnswerDragOver(Event))
    TSynMemoDX::dragMoveEvent(Event);
}

void TOrloSynMemo::dropEvent(QDropEvent *Event) {
  // The tests run in the same order as in AnswerDragOver, so the drop does what the drag
  // announced.
  const QStringList Files = Event->mimeData() ? LocalDroppedFiles(Event->mimeData()->urls()) : QStringList();
  if (FOnDropFiles && FOptions.testFlag(eoDropFiles) && !Files.isEmpty()) {
    Event->acceptProposedAction();
    const QPoint At = Event->position().toPoint();
    FOnDropFiles(this, At.x(), At.y(), Files);
    return;
  }
  if (!FOptions.testFlag(eoDragDropEditing)) {
    Event->ignore();
    return;
  }
  TSynMemoDX::dropEvent(Event);
}

QStringList TOrloSynMemo::TogglePrefixOfLines(const QStringList &Lines, const QString &Prefix) {
  if (Lines.isEmpty() || Prefix.isEmpty())
    return Lines;
  // The first line decides for all. With the prefix "-- ", the lines "-- a" and "b" become "a" and
  // "b", while "a" and "-- b" become "-- a" and "-- -- b", which a second toggle turns back.
  const bool Adding = !Lines.first().startsWith(Prefix);
  QStringList Result;
  Result.reserve(Lines.size());
  for (const QString &Line : Lines) {
    if (Adding)
      Result << Prefix + Line;
    else
      Result << (Line.startsWith(Prefix) ? Line.mid(Prefix.size()) : Line);
  }
  return Result;
}

void TOrloSynMemo::ToggleLinePrefix(const QString &Prefix) {
  if (isReadOnly() || Prefix.isEmpty())
    return;
  int LineFrom = -1;
  int IndexFrom = -1;
  int LineTo = -1;
  int IndexTo = -1;
  getSelection(&LineFrom, &IndexFrom, &LineTo, &IndexTo);
  if (LineFrom < 0) {
    getCursorPosition(&LineFrom, &IndexFrom);
    LineTo = LineFrom;
  } else if (LineTo > LineFrom && IndexTo == 0) {
    --LineTo;
  }
  QStringList Lines;
  for (int Line = LineFrom; Line <= LineTo; ++Line) {
    Lines << LineText(Line);
  }
  const QStringList Toggled = TogglePrefixOfLines(Lines, Prefix);
  // Only the start of each line changes, so the rest of the line (and its markers) stays untouched.
  beginUndoAction();
  // The change in length tells what to do with each line: longer means insert, shorter means
  // delete, equal means there was no prefix to remove.
  for (int Offset = 0; Offset < Lines.size(); ++Offset) {
    const int Line = LineFrom + Offset;
    if (Toggled[Offset].size() > Lines[Offset].size()) {
      insertAt(Prefix, Line, 0);
    } else if (Toggled[Offset].size() < Lines[Offset].size()) {
      // The position is asked for anew on each pass, since earlier edits have shifted the later
      // lines. Scintilla counts in UTF-8 bytes, so the length removed is that of the encoded
      // prefix, not its number of characters.
      const long Start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(Line));
      const QByteArray Bytes = Prefix.toUtf8();
      SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(Start), static_cast<long>(Bytes.size()));
    }
  }
  endUndoAction();
  // The selection stops before the last line's break, so a repeated call covers the same lines.
  const long Start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(LineFrom));
  const long End = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(LineTo));
  SendScintilla(SCI_SETSEL, static_cast<unsigned long>(Start), End);
}
