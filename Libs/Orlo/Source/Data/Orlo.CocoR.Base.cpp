/*
 * Drives a recursive-descent parse over one text and reports its errors. The scanner side moves a
 * cursor that counts lines and cuts out tokens and comments; the grammar side pulls those tokens
 * through Get into a one-token lookahead, with a queue for tokens peeked earlier. Execute resets
 * all of this state, loads the first token, runs the derived RootRule and then builds the listing.
 * Nesting guards share a depth counter and a stop flag with the grammar, and the flag turns the
 * lookahead into the end of input.
 */
#include "Orlo.CocoR.Base.h"

#include "Platform.SysUtils.h"

#include <algorithm>

namespace {

constexpr int MinErrDist = 2;

char16_t AsciiUpper(char16_t C) { return C >= u'a' && C <= u'z' ? char16_t(C - (u'a' - u'A')) : C; }

QString CrLf() { return QStringLiteral("\r\n"); }

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TCocoRScanner

void TCocoRScanner::SetSource(const QString &Text) {
  FSource = Text;
  // FData points into the buffer held by FSource, so both must be replaced together.
  FData = reinterpret_cast<const char16_t *>(FSource.utf16());
  const qsizetype Nul = FSource.indexOf(QChar(u'\0'));
  FEnd = Nul >= 0 ? Nul : FSource.size();
  Reset();
}

void TCocoRScanner::ClearSource() { SetSource(QString()); }

void TCocoRScanner::Reset() {
  FPos = 0;
  FLine = 1;
  FLineStart = 0;
}

QStringView TCocoRScanner::TokenText(const TCocoToken &Token) const {
  // A token kept after the source was cleared or shortened fails this range test and gives an
  // empty view.
  if (Token.Pos < 0 || Token.Len <= 0 || Token.Pos + Token.Len > FSource.size())
    return {};
  return QStringView(FSource).mid(Token.Pos, Token.Len);
}

void TCocoRScanner::Skip(qsizetype Count) {
  // A negative Count moves nothing, and a Count past the end stops at FEnd.
  const qsizetype Target = std::min(FPos + std::max<qsizetype>(Count, 0), FEnd);
  for (; FPos < Target; ++FPos) {
    const char16_t C = FData[FPos];
    if (C > u'\r')
      continue;
    if (C == u'\n' || (C == u'\r' && CharAt(FPos + 1) != u'\n')) {
      ++FLine;
      FLineStart = FPos + 1;
    }
  }
}

TCocoToken TCocoRScanner::TakeToken(int Kind, qsizetype Count) {
  TCocoToken Token;
  Token.Kind = Kind;
  // The start must be recorded before Skip moves the cursor. The length is then taken from the
  // distance really moved, so it is shorter than Count when the text ends first.
  Token.Pos = FPos;
  Token.Line = FLine;
  Token.Col = Col();
  Skip(Count);
  Token.Len = FPos - Token.Pos;
  return Token;
}

void TCocoRScanner::TakeComment(qsizetype Count) {
  TCocoComment Comment;
  Comment.Pos = FPos;
  Comment.Line = FLine;
  Comment.Col = Col();
  Skip(Count);
  Comment.Len = FPos - Comment.Pos;
  // The text is copied, so comments stay readable after Execute clears the source.
  Comment.Text = FSource.mid(Comment.Pos, Comment.Len);
  FComments.push_back(std::move(Comment));
}

// ---------------------------------------------------------------------------------------------------------
// TCocoRGrammar::TNestingGuard

TCocoRGrammar::TNestingGuard::TNestingGuard(TCocoRGrammar &Grammar) : FGrammar(Grammar) {
  // Counted even when the parse is already stopped, because the destructor decrements in every
  // case.
  ++FGrammar.FNestingDepth;
  if (FGrammar.FStopped) {
    FTooDeep = true;
    return;
  }
  // With a limit of 3, the fourth live guard stops the parse.
  if (FGrammar.FNestingDepth > FGrammar.FMaxNestingDepth) {
    FTooDeep = true;
    FGrammar.Stop();
  }
}

TCocoRGrammar::TNestingGuard::~TNestingGuard() { --FGrammar.FNestingDepth; }

// ---------------------------------------------------------------------------------------------------------
// TCocoRGrammar

TCocoRGrammar::TCocoRGrammar(std::unique_ptr<TCocoRScanner> Scanner, int NestingErrorCode, int MaxNestingDepth)
    : FScanner(std::move(Scanner)), FNestingErrorCode(NestingErrorCode), FMaxNestingDepth(MaxNestingDepth) {
  ORLO_ASSERT(FScanner != nullptr);
}

TCocoRGrammar::~TCocoRGrammar() = default;

void TCocoRGrammar::SetSource(const QString &Text) { FScanner->SetSource(Text); }

const QString &TCocoRGrammar::Source() const { return FScanner->Source(); }

void TCocoRGrammar::Execute() {
  FErrors.clear();
  FListing.clear();
  FComments.clear();
  FScanner->Comments().clear();
  FAhead.clear();
  FNestingDepth = 0;
  FStopped = false;
  BeforeParse();

  // Starting at 0 would leave the distance at 1 after the first Get, and an error on the very
  // first token would go unrecorded.
  FErrDist = MinErrDist;
  FScanner->Reset();
  FLa = TCocoToken();
  FT = TCocoToken();
  Get();
  RootRule();
  CollectComments();

  // The listing reads the source text, so it has to be built before the source is cleared.
  if (FGenListWhen == glAlways || (FGenListWhen == glOnError && !FErrors.empty()))
    FListing = ListingOf(QStringView(FScanner->Source()).left(FScanner->SourceEnd()));
  if (FClearSourceStream)
    FScanner->ClearSource();
}

void TCocoRGrammar::BeforeParse() {}

void TCocoRGrammar::Get() {
  FT = FLa;
  if (FStopped) {
    // Only kind and length are reset; the position stays where the parse stopped.
    FLa.Kind = 0;
    FLa.Len = 0;
    return;
  }
  // Peeked tokens come first, because the scanner has already moved past them.
  if (!FAhead.empty()) {
    FLa = FAhead.front();
    FAhead.pop_front();
  } else {
    FLa = FScanner->Get();
  }
  ++FErrDist;
  CollectComments();
}

const TCocoToken &TCocoRGrammar::Peek(int K) {
  ORLO_ASSERT(K >= 1);
  if (FStopped)
    return FLa;
  // Tokens scanned here stay queued for Get. The returned reference holds until Get takes that
  // token off the queue or the parse is stopped.
  while (FAhead.size() < std::size_t(K))
    FAhead.push_back(FScanner->Get());
  CollectComments();
  return FAhead[std::size_t(K) - 1];
}

void TCocoRGrammar::Expect(int Kind) {
  if (FLa.Kind == Kind)
    Get();
  else
    SynErr(Kind);
}

void TCocoRGrammar::SynErr(int ErrorCode) {
  if (FStopped)
    return;
  if (FErrDist >= MinErrDist)
    FErrors.push_back(TCocoError{ErrorCode, FLa.Line, FLa.Col, FLa.Pos, QString()});
  // A suppressed error restarts the distance too. After an error, one Get brings it to 1, so an
  // error there is dropped and two more tokens are needed before the next is recorded.
  FErrDist = 0;
}

void TCocoRGrammar::SemErr(int ErrorCode, const TCocoToken &Token, const QString &Data) {
  if (FStopped)
    return;
  FErrors.push_back(TCocoError{ErrorCode, Token.Line, Token.Col, Token.Pos, Data});
}

void TCocoRGrammar::Stop() {
  // The error must be reported before FStopped is set, since SynErr records nothing afterwards.
  SynErr(FNestingErrorCode);
  FStopped = true;
  FAhead.clear();
  FLa.Kind = 0;
  FLa.Len = 0;
}

QStringView TCocoRGrammar::TokenText(const TCocoToken &Token) const { return FScanner->TokenText(Token); }

QString TCocoRGrammar::TokenName(const TCocoToken &Token) const {
  QString Name = TokenText(Token).toString();
  for (QChar &C : Name)
    C = QChar(AsciiUpper(C.unicode()));
  return Name;
}

bool TCocoRGrammar::TokenNameIs(const TCocoToken &Token, QLatin1String Word) const {
  const QStringView Text = TokenText(Token);
  // Equal lengths let the loop index both texts with one counter.
  if (Text.size() != Word.size())
    return false;
  for (qsizetype Index = 0; Index < Text.size(); ++Index)
    if (AsciiUpper(Text[Index].unicode()) != AsciiUpper(char16_t(uchar(Word[Index].toLatin1()))))
      return false;
  return true;
}

void TCocoRGrammar::CollectComments() {
  TCommentList &Pending = FScanner->Comments();
  if (Pending.empty())
    return;
  std::move(Pending.begin(), Pending.end(), std::back_inserter(FComments));
  Pending.clear();
}

QString TCocoRGrammar::ErrorStr(int ErrorCode, const QString &Data) const {
  QString Text = QStringLiteral("Error: ") + QString::number(ErrorCode);
  if (!Data.trimmed().isEmpty())
    Text += QStringLiteral(" (") + Data + QLatin1Char(')');
  return Text;
}

QString TCocoRGrammar::ListingOf(QStringView Text) const {
  std::vector<QStringView> Lines;
  qsizetype LineStart = 0;
  for (qsizetype Index = 0; Index < Text.size(); ++Index) {
    const QChar C = Text[Index];
    if (C != u'\n' && C != u'\r')
      continue;
    Lines.push_back(Text.mid(LineStart, Index - LineStart));
    // CR LF is taken as one break, as in the scanner's Skip, so the line numbers here match those
    // stored in the errors.
    if (C == u'\r' && Index + 1 < Text.size() && Text[Index + 1] == u'\n')
      ++Index;
    LineStart = Index + 1;
  }
  const QStringView LastLine = Text.mid(LineStart);

  qint32 LastErrorLine = 0;
  for (const TCocoError &Error : FErrors)
    LastErrorLine = std::max(LastErrorLine, Error.Line);
  // The text after the last line break is a line of its own when it holds characters or an error.
  qsizetype LineCount = qsizetype(Lines.size());
  if (!LastLine.isEmpty() || LastErrorLine > LineCount)
    Lines.push_back(LastLine);
  // When Text has fewer lines than the parsed text, empty lines are added so that each error still
  // has a line to be printed under.
  while (qsizetype(Lines.size()) < LastErrorLine)
    Lines.push_back(QStringView());
  LineCount = qsizetype(Lines.size());

  QString Result;
  for (qsizetype LineIndex = 0; LineIndex < LineCount; ++LineIndex) {
    const QStringView Line = Lines[std::size_t(LineIndex)];
    Result += QString::number(LineIndex + 1).rightJustified(5) + QStringLiteral("  ");
    Result += Line;
    Result += CrLf();
    for (const TCocoError &Error : FErrors) {
      if (Error.Line != LineIndex + 1)
        continue;
      QString Marker = QStringLiteral("*****  ");
      // The seven-character prefix is as wide as the padded line number and its two blanks. An
      // error in column 5 adds four fillers, which puts the caret under the fifth character.
      for (qsizetype Column = 1; Column < Error.Col; ++Column)
        Marker += Column - 1 < Line.size() && Line[Column - 1] == u'\t' ? QLatin1Char('\t') : QLatin1Char(' ');
      Result += Marker + QStringLiteral("^ ") + ErrorStr(Error.ErrorCode, Error.Data) + CrLf();
    }
  }
  const int Count = ErrorCount();
  Result += CrLf() + QString::number(Count).rightJustified(5) +
            (Count == 1 ? QStringLiteral(" error") : QStringLiteral(" errors")) + CrLf();
  return Result;
}
