#include "Orlo.SQLite3.TinyParser.h"

#include "Platform.SysUtils.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void RaiseListIndexError(qsizetype Index) {
  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

bool IsAsciiDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

bool IsHexDigit(char16_t C) {
  return IsAsciiDigit(C) || (C >= u'A' && C <= u'F') || (C >= u'a' && C <= u'f');
}

bool IsBlank(char16_t C) { return C == u'\t' || C == u'\n' || C == u'\r' || C == u' '; }

bool IsPredicateChar(char16_t C) { return C == u'<' || C == u'=' || C == u'>' || C == u'|'; }

char16_t AsciiUpper(char16_t C) { return (C >= u'a' && C <= u'z') ? char16_t(C - 32) : C; }

bool SameWordAscii(const char16_t *Text, qsizetype Length, QStringView UpperWord) {
  if (Length != UpperWord.size())
    return false;
  for (qsizetype Pos = 0; Pos < Length; ++Pos)
    if (AsciiUpper(Text[Pos]) != UpperWord[Pos].unicode())
      return false;
  return true;
}

// Horspool search for an upper-case ASCII word, ignoring ASCII case: a script without the word is passed
// over in steps of up to the word's length.
bool ContainsAsciiNoCase(QStringView Text, QStringView UpperWord) {
  const qsizetype Length = UpperWord.size();
  if (Length == 0 || Text.size() < Length)
    return Length == 0;
  qsizetype Shift[128];
  for (qsizetype &Value : Shift)
    Value = Length;
  for (qsizetype Pos = 0; Pos + 1 < Length; ++Pos)
    Shift[UpperWord[Pos].unicode()] = Length - 1 - Pos;
  const char16_t *Data = Text.utf16();
  for (qsizetype Pos = 0; Pos + Length <= Text.size();) {
    const char16_t Last = AsciiUpper(Data[Pos + Length - 1]);
    if (Last == UpperWord[Length - 1].unicode() && SameWordAscii(Data + Pos, Length, UpperWord))
      return true;
    Pos += Last < 128 ? Shift[Last] : Length;
  }
  return false;
}

// Every spelling of "trigger" holds a "g" or a "G" at its fourth and fifth letters, and a script rarely holds
// many of those, so the library's vectorised character search finds the candidates.
bool ContainsTriggerWord(QStringView Text) {
  const char16_t *Data = Text.utf16();
  for (const QChar Letter : {QLatin1Char('g'), QLatin1Char('G')}) {
    for (qsizetype Hit = Text.indexOf(Letter); Hit >= 0; Hit = Text.indexOf(Letter, Hit + 1)) {
      for (const qsizetype Start : {Hit - 3, Hit - 4})
        if (Start >= 0 && Start + 7 <= Text.size() && SameWordAscii(Data + Start, 7, u"TRIGGER"))
          return true;
    }
  }
  return false;
}

bool ContainsTriggerWords(QStringView Script) {
  return ContainsTriggerWord(Script) && ContainsAsciiNoCase(Script, u"CREATE");
}

// ----- SQLite's lexical structure, as the engine and sqlite3_complete() see it -----

enum TUnitKind : quint8 { ukSpace, ukSemi, ukWord, ukOther };

// Characters that SQLite allows in an unquoted identifier (and in numbers): ASCII letters and digits, "_",
// "$" and every code unit from 0x80 on.
bool IsIdChar(char16_t C) {
  return C >= 0x80 || IsAsciiDigit(C) || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_' ||
         C == u'$';
}

// Position after the closing quote of the stretch opened at Open (a doubled quote closes and reopens), or -1
// when it is never closed.
qsizetype FindClosingQuote(const char16_t *S, qsizetype N, qsizetype Open) {
  const char16_t Quote = S[Open];
  const QStringView Text(S, N);
  qsizetype Pos = Open + 1;
  for (;;) {
    // Most of a dump is string content: the library's vectorised search skips it fastest.
    Pos = Text.indexOf(QChar(Quote), Pos);
    if (Pos < 0)
      return -1;
    ++Pos;
    if (Pos >= N || S[Pos] != Quote)
      return Pos;
    ++Pos;
  }
}

// The lexical unit at P (P < N) and, in End, the position after it. Comments count as space; strings and
// quoted names as other; an unterminated string, name or comment runs to the end of the text.
TUnitKind LexUnit(const char16_t *S, qsizetype N, qsizetype P, qsizetype &End) {
  const char16_t C = S[P];
  switch (C) {
  case u' ':
  case u'\t':
  case u'\n':
  case u'\f':
  case u'\r': {
    qsizetype Pos = P + 1;
    while (Pos < N && (S[Pos] == u' ' || S[Pos] == u'\t' || S[Pos] == u'\n' || S[Pos] == u'\f' || S[Pos] == u'\r'))
      ++Pos;
    End = Pos;
    return ukSpace;
  }
  case u'-':
    if (P + 1 < N && S[P + 1] == u'-') {
      // Only a line feed ends the comment: a lone CR or a TAB does not.
      qsizetype Pos = P + 2;
      while (Pos < N && S[Pos] != u'\n')
        ++Pos;
      End = Pos;
      return ukSpace;
    }
    End = P + 1;
    return ukOther;
  case u'/':
    if (P + 1 < N && S[P + 1] == u'*') {
      qsizetype Pos = P + 2;
      while (Pos + 1 < N && !(S[Pos] == u'*' && S[Pos + 1] == u'/'))
        ++Pos;
      End = Pos + 1 < N ? Pos + 2 : N;
      return ukSpace;
    }
    End = P + 1;
    return ukOther;
  case u'[': {
    qsizetype Pos = P + 1;
    while (Pos < N && S[Pos] != u']')
      ++Pos;
    End = Pos < N ? Pos + 1 : N;
    return ukOther;
  }
  case u'"':
  case u'\'':
  case u'`':
    End = FindClosingQuote(S, N, P);
    if (End < 0)
      End = N;
    return ukOther;
  case u';':
    End = P + 1;
    return ukSemi;
  default:
    break;
  }
  if (IsIdChar(C)) {
    qsizetype Pos = P + 1;
    while (Pos < N && IsIdChar(S[Pos]))
      ++Pos;
    End = Pos;
    return ukWord;
  }
  End = P + 1;
  return ukOther;
}

// The tokens and states of sqlite3_complete(): a CREATE [TEMP] TRIGGER statement (optionally after EXPLAIN)
// ends only at "; END ;".
enum TCompleteToken : quint8 { tkSemi, tkWS, tkOther, tkExplain, tkCreate, tkTemp, tkTrigger, tkEnd };

constexpr quint8 StartState = 1;
constexpr quint8 NormalState = 2;
constexpr quint8 TriggerState = 5;

constexpr quint8 CompleteTransitions[8][8] = {
    /*             Semi WS Other Explain Create Temp Trigger End */
    /* invalid */ {1, 0, 2, 3, 4, 2, 2, 2},
    /* start   */ {1, 1, 2, 3, 4, 2, 2, 2},
    /* normal  */ {1, 2, 2, 2, 2, 2, 2, 2},
    /* explain */ {1, 3, 3, 2, 4, 2, 2, 2},
    /* create  */ {1, 4, 2, 2, 2, 4, 5, 2},
    /* trigger */ {6, 5, 5, 5, 5, 5, 5, 5},
    /* semi    */ {6, 6, 5, 5, 5, 5, 5, 7},
    /* end     */ {1, 7, 5, 5, 5, 5, 5, 5},
};

quint8 ClassifyWord(const char16_t *Word, qsizetype Length) {
  switch (Length) {
  case 3:
    return SameWordAscii(Word, Length, u"END") ? tkEnd : tkOther;
  case 4:
    return SameWordAscii(Word, Length, u"TEMP") ? tkTemp : tkOther;
  case 6:
    return SameWordAscii(Word, Length, u"CREATE") ? tkCreate : tkOther;
  case 7:
    if (SameWordAscii(Word, Length, u"TRIGGER"))
      return tkTrigger;
    return SameWordAscii(Word, Length, u"EXPLAIN") ? tkExplain : tkOther;
  case 9:
    return SameWordAscii(Word, Length, u"TEMPORARY") ? tkTemp : tkOther;
  default:
    return tkOther;
  }
}

// Characters that may change the state inside a statement: everything else is skipped without lexing.
struct TSpecialChars {
  bool Table[128] = {};
  constexpr TSpecialChars() {
    for (const char16_t C : {u';', u'\'', u'"', u'`', u'[', u'-', u'/'})
      Table[C] = true;
  }
};
constexpr TSpecialChars SpecialChars;

// Walks Script once and calls OnStatement(FirstToken, End) for every statement that SQLite would see as
// complete (End is after its ";"; FirstToken is the position of its first token). Without TrackTriggers
// every ";" outside strings, names and comments ends a statement. Stops when OnStatement returns false.
// Returns the position of the first token after the last complete statement, or -1 when only space and
// comments follow it (or the walk was stopped).
template <class TOnStatement>
qsizetype ScanStatements(QStringView Script, bool TrackTriggers, TOnStatement &&OnStatement) {
  const char16_t *S = Script.utf16();
  const qsizetype N = Script.size();
  quint8 State = 0;
  qsizetype First = -1;
  qsizetype P = 0;
  for (;;) {
    // Inside an ordinary statement or a trigger body only ";" changes the state, so everything that cannot
    // start a string, a quoted name, a comment or a ";" is skipped here.
    if (State == NormalState || State == TriggerState) {
      while (P < N && (S[P] >= 128 || !SpecialChars.Table[S[P]]))
        ++P;
    }
    if (P >= N)
      break;
    qsizetype End = 0;
    quint8 Token = tkOther;
    switch (LexUnit(S, N, P, End)) {
    case ukSpace:
      Token = tkWS;
      break;
    case ukSemi:
      Token = tkSemi;
      break;
    case ukWord:
      Token = TrackTriggers ? ClassifyWord(S + P, End - P) : quint8(tkOther);
      break;
    case ukOther:
      break;
    }
    if (Token != tkWS && First < 0)
      First = P;
    State = CompleteTransitions[State][Token];
    P = End;
    if (Token == tkSemi && State == StartState) {
      const qsizetype StatementStart = First;
      First = -1;
      if (!OnStatement(StatementStart, End))
        return -1;
    }
  }
  return First;
}

// The end of the last token in Script from From on (From when there is none).
qsizetype LastTokenEnd(QStringView Script, qsizetype From) {
  const char16_t *S = Script.utf16();
  const qsizetype N = Script.size();
  qsizetype Result = From;
  for (qsizetype P = From; P < N;) {
    qsizetype End = 0;
    if (LexUnit(S, N, P, End) != ukSpace)
      Result = End;
    P = End;
  }
  return Result;
}

// Calls Emit(Start, End) for every piece of Script in the layout of the chosen strategy; stops when Emit
// returns false, and then returns false.
template <class TEmit> bool SplitPieces(QStringView Script, bool ByTokens, TEmit &&Emit) {
  const qsizetype N = Script.size();
  bool Going = true;
  if (!ByTokens) {
    qsizetype Start = 0;
    ScanStatements(Script, false, [&](qsizetype, qsizetype End) {
      Going = Emit(Start, End);
      Start = End;
      return Going;
    });
    if (!Going)
      return false;
    return Start >= N || Emit(Start, N);
  }
  bool Taken = false;
  qsizetype LastEnd = 0;
  const qsizetype Rest = ScanStatements(Script, true, [&](qsizetype First, qsizetype End) {
    Going = Emit(Taken ? First : 0, End);
    Taken = true;
    LastEnd = End;
    return Going;
  });
  if (!Going)
    return false;
  if (Rest >= 0) {
    const qsizetype RestEnd = LastTokenEnd(Script, Rest);
    if (!Emit(Taken ? Rest : 0, RestEnd))
      return false;
    LastEnd = RestEnd;
  }
  return LastEnd >= N || Emit(LastEnd, N);
}

void SplitInto(const QString &Script, bool ByTokens, QStringList &Out) {
  Out.clear();
  // The boundaries first, so that the list is made at its final size and each statement copied once.
  std::vector<std::pair<qsizetype, qsizetype>> Pieces;
  Pieces.reserve(size_t(std::min<qsizetype>(Script.size() / 32 + 1, 1 << 20)));
  SplitPieces(Script, ByTokens, [&](qsizetype Start, qsizetype End) {
    Pieces.emplace_back(Start, End - Start);
    return true;
  });
  Out.reserve(qsizetype(Pieces.size()));
  const QChar *Data = Script.constData();
  for (const auto &[Start, Length] : Pieces)
    Out.emplace_back(Data + Start, Length);
}

void SplitUncached(const QString &Script, QStringList &List) {
  SplitInto(Script, ContainsTriggerWords(Script), List);
}

struct TSplitCacheEntry {
  QString Script;
  QStringList Statements;
};

struct TSplitCache {
  QMutex Lock;
  std::deque<TSplitCacheEntry> Entries;

  const TSplitCacheEntry *Find(const QString &Script) const {
    for (const TSplitCacheEntry &Entry : Entries)
      if (Entry.Script == Script)
        return &Entry;
    return nullptr;
  }
};

TSplitCache &SplitCache() {
  static TSplitCache Cache;
  return Cache;
}

} // namespace

// ----- token list -----

TToken *TTokenList::GetToken(qsizetype Index) const {
  if (Index < 0 || Index >= Count())
    RaiseListIndexError(Index);
  return FItems[static_cast<size_t>(Index)].get();
}

void TTokenList::SetToken(qsizetype Index, std::unique_ptr<TToken> Token) {
  if (Index < 0 || Index >= Count())
    RaiseListIndexError(Index);
  FItems[static_cast<size_t>(Index)] = std::move(Token);
}

void TTokenList::Add(std::unique_ptr<TToken> Token) { FItems.push_back(std::move(Token)); }

void TTokenList::Delete(qsizetype Index) {
  if (Index < 0 || Index >= Count())
    RaiseListIndexError(Index);
  FItems.erase(FItems.begin() + Index);
}

void TTokenList::Clear() { FItems.clear(); }

// ----- tokenizer -----

TTokenizer::TTokenizer() { TTokenizer::Reset(); }

TTokenizer::~TTokenizer() = default;

void TTokenizer::SetText(const QString &Value) {
  if (Value == FText)
    return;
  FText = Value;
  Reset();
}

qsizetype TTokenizer::TokenCount() {
  EnsureTokens();
  return FTokens.Count();
}

TToken *TTokenizer::GetTokens(qsizetype Index) {
  EnsureTokens();
  return FTokens.GetToken(Index);
}

std::unique_ptr<TToken> TTokenizer::CreateToken() const { return std::make_unique<TToken>(); }

void TTokenizer::Reset() { FInitialized = false; }

void TTokenizer::BuildTokens() {
  FTokens.Clear();
  FInitialized = true;
  if (!FText.isEmpty())
    Tokenize();
}

void TTokenizer::EnsureTokens() {
  if (!FInitialized)
    BuildTokens();
}

void TTokenizer::DeleteToken(qsizetype Index) { FTokens.Delete(Index); }

void TTokenizer::Tokenize() {
  const QString &Text = FText;
  const char16_t *S = reinterpret_cast<const char16_t *>(Text.constData());
  const qsizetype N = Text.size();
  auto At = [&](qsizetype Pos) -> char16_t { return Pos < N ? S[Pos] : char16_t(0); };
  qsizetype P = 0;
  qsizetype W = -1; // start of the pending word, or -1
  bool Param = false;

  auto Emit = [&](qsizetype Start, qsizetype Length, TTokenType Type, bool Quoted) {
    std::unique_ptr<TToken> Token = CreateToken();
    Token->FTokenType = Param ? ttParam : Type;
    Token->FIsIdent = Quoted;
    Token->FValue = Text.mid(Start, Length);
    Token->FStartPos = Start + 1;
    Token->FSize = Length;
    FTokens.Add(std::move(Token));
    W = -1;
    Param = false;
  };
  auto Flush = [&]() {
    if (W < 0)
      return false;
    Emit(W, P - W, ttUnknown, false);
    return true;
  };
  auto StartWord = [&]() {
    if (W < 0) {
      W = P;
      Param = false;
    }
  };
  auto DropWord = [&]() {
    W = -1;
    Param = false;
  };
  auto SkipNumberTail = [&]() {
    while (P < N && (S[P] == u'.' || IsAsciiDigit(S[P])))
      ++P;
    if (At(P) == u'E' || At(P) == u'e') {
      ++P;
      if (At(P) == u'+' || At(P) == u'-')
        ++P;
      while (P < N && IsAsciiDigit(S[P]))
        ++P;
    }
  };

  while (P < N) {
    const char16_t C = S[P];
    switch (C) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u' ':
      Flush();
      while (P < N && IsBlank(S[P]))
        ++P;
      break;
    case u'\'':
      // An x'...' blob literal stays one token.
      if (W >= 0 && !Param && P - W == 1 && (S[W] == u'x' || S[W] == u'X')) {
        const qsizetype End = FindClosingQuote(S, N, P);
        if (End >= 0) {
          P = End;
          Emit(W, P - W, ttLiteral, true);
          break;
        }
      }
      [[fallthrough]];
    case u'"':
    case u'`': {
      Flush();
      StartWord();
      const qsizetype End = FindClosingQuote(S, N, P);
      if (End < 0) {
        ++P; // unterminated: the quote begins a plain word
        break;
      }
      P = End;
      Emit(W, P - W, C == u'\'' ? ttLiteral : ttUnknown, true);
      break;
    }
    case u'[': {
      Flush();
      StartWord();
      qsizetype Pos = P + 1;
      while (Pos < N && S[Pos] != u']')
        ++Pos;
      if (Pos >= N) {
        ++P;
        break;
      }
      P = Pos + 1;
      Emit(W, P - W, ttUnknown, true);
      break;
    }
    case u'$':
    case u':':
    case u'?':
    case u'@':
      if (W < 0) {
        StartWord();
        Param = true;
      }
      ++P;
      break;
    case u'(':
    case u')':
    case u',':
    case u';':
      if (Flush())
        break;
      Emit(P, 1,
           C == u'(' ? ttOpenParen : C == u')' ? ttCloseParen : C == u',' ? ttComma : ttSemicolon, false);
      ++P;
      break;
    case u'-':
      Flush();
      StartWord();
      ++P;
      if (At(P) == u'-') {
        // As in SQLite, only a line feed ends the comment.
        while (P < N && S[P] != u'\n')
          ++P;
        DropWord();
      }
      break;
    case u'.':
      if (Flush())
        break;
      if (IsAsciiDigit(At(P + 1))) {
        StartWord();
        while (P < N && (S[P] == u'.' || IsAsciiDigit(S[P])))
          ++P;
        Emit(W, P - W, ttNumber, false);
      } else {
        Emit(P, 1, ttDot, false);
        ++P;
      }
      break;
    case u'/':
      Flush();
      StartWord();
      ++P;
      if (At(P) == u'*') {
        // The closing "*/" is looked for after the opening pair, so "/*/" does not close itself.
        ++P;
        while (P < N && !(S[P] == u'*' && At(P + 1) == u'/'))
          ++P;
        P = std::min(P + 2, N);
        DropWord();
      } else {
        Emit(W, P - W, ttPredicate, false);
      }
      break;
    case u'0':
      if (W >= 0) {
        ++P;
        break;
      }
      StartWord();
      ++P;
      if (At(P) == u'x' || At(P) == u'X') {
        ++P;
        while (P < N && (S[P] == u'.' || IsHexDigit(S[P])))
          ++P;
      } else {
        SkipNumberTail();
      }
      Emit(W, P - W, ttNumber, false);
      break;
    case u'1':
    case u'2':
    case u'3':
    case u'4':
    case u'5':
    case u'6':
    case u'7':
    case u'8':
    case u'9':
      if (W >= 0) {
        ++P;
        break;
      }
      StartWord();
      SkipNumberTail();
      Emit(W, P - W, ttNumber, false);
      break;
    case u'<':
    case u'=':
    case u'>':
    case u'|':
      if (W >= 0) {
        Flush();
        break;
      }
      StartWord();
      while (P < N && IsPredicateChar(S[P]))
        ++P;
      Emit(W, P - W, ttPredicate, false);
      break;
    default:
      StartWord();
      ++P;
      break;
    }
  }
  Flush();
}

// ----- splitting -----

void SplitSQLScript(const QString &Script, QStringList &List) {
  List.clear();
  if (Script.isEmpty())
    return;
  if (Script.size() * qsizetype(sizeof(QChar)) > SplitCacheMaxTextBytes) {
    SplitUncached(Script, List);
    return;
  }
  TSplitCache &Cache = SplitCache();
  {
    QMutexLocker Locker(&Cache.Lock);
    if (const TSplitCacheEntry *Entry = Cache.Find(Script)) {
      List = Entry->Statements;
      return;
    }
  }
  QStringList Statements;
  SplitUncached(Script, Statements);
  QMutexLocker Locker(&Cache.Lock);
  // Another thread may have split the same text meanwhile; its entry stays the one handed out.
  if (const TSplitCacheEntry *Entry = Cache.Find(Script)) {
    List = Entry->Statements;
    return;
  }
  Cache.Entries.push_back({Script, Statements});
  while (Cache.Entries.size() > size_t(SplitCacheCapacity))
    Cache.Entries.pop_front();
  List = std::move(Statements);
}

void SplitByTokens(const QString &Script, QStringList &Out) { SplitInto(Script, true, Out); }

void SplitByCharacters(const QString &Script, QStringList &Out) { SplitInto(Script, false, Out); }

bool ForEachSQLStatement(QStringView Script, const std::function<bool(QStringView Statement)> &Visit) {
  if (Script.isEmpty())
    return true;
  return SplitPieces(Script, ContainsTriggerWords(Script),
                     [&](qsizetype Start, qsizetype End) { return Visit(Script.mid(Start, End - Start)); });
}

QString NormalizeSQLTokens(const QString &Text) {
  TTokenizer Tokenizer;
  Tokenizer.SetText(Text);
  const qsizetype Count = Tokenizer.TokenCount();
  QString Result;
  Result.reserve(Text.size());
  int OnLine = 0;
  for (qsizetype Index = 0; Index < Count; ++Index) {
    const TToken *Token = Tokenizer.Tokens(Index);
    Result += Token->FValue;
    ++OnLine;
    const bool NextIsDot = Index + 1 < Count && Tokenizer.Tokens(Index + 1)->FTokenType == ttDot;
    if (Token->FTokenType == ttDot || NextIsDot)
      continue;
    if (OnLine > 20) {
      Result += QStringLiteral("\r\n");
      OnLine = 0;
    } else {
      Result += QLatin1Char(' ');
    }
  }
  qsizetype First = 0;
  qsizetype Last = Result.size();
  while (First < Last && Result[First].unicode() <= u' ')
    ++First;
  while (Last > First && Result[Last - 1].unicode() <= u' ')
    --Last;
  return Result.mid(First, Last - First);
}
