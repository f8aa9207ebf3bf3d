#include "Orlo.SynMemo.h"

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

// --- TOrloSynMemo

TOrloSynMemo::TOrloSynMemo(QWidget *Parent) : QsciScintilla(Parent), FGutter(new TSynGutter(this)) {
  FGutter->setObjectName(QStringLiteral("Gutter"));
  FFont = QsciScintilla::font();
  setUtf8(true);
  setEolMode(EolUnix);
  for (int Margin = 1; Margin < 5; ++Margin)
    setMarginWidth(Margin, 0);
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
  if (!Result.isEmpty() && Result.constLast().isEmpty())
    Result.removeLast();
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

void TOrloSynMemo::ApplyFixedOptions() {
  setAutoIndent(true);
  setIndentationsUseTabs(false);
  setTabIndents(true);
  setBackspaceUnindents(true);
  FSmartTabs = true;
}

void TOrloSynMemo::UpdateGutter() {
  if (!FGutter->Visible()) {
    setMarginWidth(GutterMargin, 0);
    return;
  }
  setMarginType(GutterMargin, NumberMargin);
  setMarginLineNumbers(GutterMargin, FGutter->ShowLineNumbers());
  if (FGutter->ShowLineNumbers())
    setMarginWidth(GutterMargin, QString(FGutter->DigitCount(), u'9') + u' ');
  else
    setMarginWidth(GutterMargin, PlainGutterWidth);
}

void TOrloSynMemo::changeEvent(QEvent *Event) {
  QsciScintilla::changeEvent(Event);
  if (Event->type() == QEvent::ParentChange && parentWidget())
    ApplyFixedOptions();
}

bool TOrloSynMemo::SmartTab() {
  if (!FSmartTabs || isReadOnly() || hasSelectedText())
    return false;
  int Line = 0;
  int Index = 0;
  getCursorPosition(&Line, &Index);
  for (int Above = Line - 1; Above >= 0; --Above) {
    QString Previous = text(Above);
    while (!Previous.isEmpty() && (Previous.endsWith(u'\n') || Previous.endsWith(u'\r')))
      Previous.chop(1);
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
  QsciScintilla::keyPressEvent(Event);
}

void TOrloSynMemo::mousePressEvent(QMouseEvent *Event) {
  if (Event->buttons() & Qt::RightButton)
    setFocus(Qt::MouseFocusReason);
  QsciScintilla::mousePressEvent(Event);
}

void TOrloSynMemo::dragEnterEvent(QDragEnterEvent *Event) {
  if (FOnDropFiles && HasLocalFiles(Event->mimeData())) {
    Event->acceptProposedAction();
    return;
  }
  QsciScintilla::dragEnterEvent(Event);
}

void TOrloSynMemo::dragMoveEvent(QDragMoveEvent *Event) {
  if (FOnDropFiles && HasLocalFiles(Event->mimeData())) {
    Event->acceptProposedAction();
    return;
  }
  QsciScintilla::dragMoveEvent(Event);
}

void TOrloSynMemo::dropEvent(QDropEvent *Event) {
  const QStringList Files = Event->mimeData() ? LocalDroppedFiles(Event->mimeData()->urls()) : QStringList();
  if (FOnDropFiles && !Files.isEmpty()) {
    Event->acceptProposedAction();
    const QPoint At = Event->position().toPoint();
    FOnDropFiles(this, At.x(), At.y(), Files);
    return;
  }
  QsciScintilla::dropEvent(Event);
}
