#include "Orlo.SQLite3.Types.h"

#include "Orlo.Data.Utils.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

constexpr QLatin1String CRLF("\r\n");

enum class TTokenKind { Word, QuotedName, String, Blob, Number, Parameter, Punctuation };

// Holds offsets in UTF-16 code units instead of a copy of the text, so a token means something
// only together with the string it was cut from.
struct TToken {
  TTokenKind Kind;
  qsizetype Start;
  qsizetype Length;
};

bool IsWordStart(QChar C) { return C.isLetter() || C == u'_' || C.unicode() >= 0x80; }
bool IsWordChar(QChar C) { return C.isLetterOrNumber() || C == u'_' || C == u'$' || C.unicode() >= 0x80; }

// Just enough of SQLite's tokenizer to find keywords: comments, strings, quoted names and blob literals are
// skipped whole (an unterminated one runs to the end), so nothing inside them is ever taken for a keyword.
std::vector<TToken> Tokenize(const QString &SQL) {
  std::vector<TToken> Tokens;
  const qsizetype Size = SQL.size();
  qsizetype Pos = 0;
  // From is the opening quote and the result is the position after the closing one. A doubled
  // quote is content: in 'a''b' the pair at 2 and 3 is stepped over and the quote at 5 closes,
  // giving 6. "]" has no doubled form.
  auto SkipQuoted = [&](qsizetype From, QChar Close) {
    qsizetype Index = From + 1;
    while (Index < Size) {
      if (SQL.at(Index) == Close) {
        if (Close != u']' && Index + 1 < Size && SQL.at(Index + 1) == Close) {
          Index += 2;
          continue;
        }
        return Index + 1;
      }
      ++Index;
    }
    return Size;
  };
  while (Pos < Size) {
    const QChar C = SQL.at(Pos);
    // At the last character this is a null QChar, so the two-character tests below fail without
    // bounds checks of their own.
    const QChar Next = Pos + 1 < Size ? SQL.at(Pos + 1) : QChar();
    if (C.unicode() <= 0x20 || C.isSpace()) {
      ++Pos;
      continue;
    }
    if (C == u'-' && Next == u'-') {
      const qsizetype LineEnd = SQL.indexOf(QLatin1Char('\n'), Pos);
      Pos = LineEnd < 0 ? Size : LineEnd + 1;
      continue;
    }
    if (C == u'/' && Next == u'*') {
      const qsizetype CommentEnd = SQL.indexOf(QLatin1String("*/"), Pos + 2);
      Pos = CommentEnd < 0 ? Size : CommentEnd + 2;
      continue;
    }
    qsizetype End = Pos + 1;
    TTokenKind Kind = TTokenKind::Punctuation;
    if (C == u'\'') {
      Kind = TTokenKind::String;
      End = SkipQuoted(Pos, C);
    } else if (C == u'"' || C == u'`') {
      Kind = TTokenKind::QuotedName;
      End = SkipQuoted(Pos, C);
    } else if (C == u'[') {
      Kind = TTokenKind::QuotedName;
      End = SkipQuoted(Pos, QLatin1Char(']'));
    } else if ((C == u'x' || C == u'X') && Next == u'\'') {
      // This case must come before the word case, or the x would become a word and its quoted part
      // a separate string.
      Kind = TTokenKind::Blob;
      End = SkipQuoted(Pos + 1, QLatin1Char('\''));
    } else if (C.isDigit() || (C == u'.' && Next.isDigit())) {
      Kind = TTokenKind::Number;
      // Letters are accepted so that 0x1F stays one token. A sign belongs to the number only right
      // after an e: 1e-5 is one token, 1-5 is three.
      while (End < Size) {
        const QChar D = SQL.at(End);
        if (D.isLetterOrNumber() || D == u'.' || D == u'_')
          ++End;
        else if ((D == u'+' || D == u'-') && (SQL.at(End - 1) == u'e' || SQL.at(End - 1) == u'E'))
          ++End;
        else
          break;
      }
    } else if (C == u'?' || C == u':' || C == u'@' || C == u'$') {
      Kind = TTokenKind::Parameter;
      while (End < Size && IsWordChar(SQL.at(End)))
        ++End;
    } else if (IsWordStart(C)) {
      Kind = TTokenKind::Word;
      while (End < Size && IsWordChar(SQL.at(End)))
        ++End;
    }
    Tokens.push_back(TToken{Kind, Pos, End - Pos});
    Pos = End;
  }
  return Tokens;
}

// A half-open range of the SQL text; End is the first position that stays.
struct TSpan {
  qsizetype Start;
  qsizetype End;
};

// Serves a single Run: FSpans is filled but never emptied. The SQL is held by reference and must
// outlive the object.
class TKeyRedactor {
public:
  explicit TKeyRedactor(const QString &SQL) : FSQL(SQL), FTokens(Tokenize(SQL)) {}

  QString Run() {
    size_t First = 0;
    // The loop goes one step past the last token so that a final statement without ";" is handled
    // too. The size test stands first because IsPunct would otherwise read beyond the list.
    for (size_t Index = 0; Index <= FTokens.size(); ++Index) {
      if (Index == FTokens.size() || IsPunct(Index, u';')) {
        Statement(First, Index);
        First = Index + 1;
      }
    }
    if (FSpans.empty())
      return FSQL;
    QString Result = FSQL;
    std::sort(FSpans.begin(), FSpans.end(), [](const TSpan &L, const TSpan &R) { return L.Start > R.Start; });
    for (const TSpan &Span : FSpans)
      Result.replace(Span.Start, Span.End - Span.Start, QStringLiteral("'***'"));
    return Result;
  }

private:
  QStringView Text(size_t Index) const {
    return QStringView(FSQL).mid(FTokens[Index].Start, FTokens[Index].Length);
  }
  bool IsWord(size_t Index, QLatin1String Word) const {
    return FTokens[Index].Kind == TTokenKind::Word && Text(Index).compare(Word, Qt::CaseInsensitive) == 0;
  }
  bool IsPunct(size_t Index, char16_t C) const {
    return FTokens[Index].Kind == TTokenKind::Punctuation && FSQL.at(FTokens[Index].Start) == C;
  }
  // A name as SQLite reads it: a word, or a quoted name without its quotes.
  QString Name(size_t Index) const {
    const QStringView T = Text(Index);
    if (FTokens[Index].Kind == TTokenKind::QuotedName && T.size() >= 2)
      return T.mid(1, T.size() - 2).toString();
    return T.toString();
  }
  bool IsName(size_t Index) const {
    return FTokens[Index].Kind == TTokenKind::Word || FTokens[Index].Kind == TTokenKind::QuotedName;
  }

  // Hides the tokens First .. Last - 1, unless they are one bound parameter.
  void Hide(size_t First, size_t Last) {
    if (First >= Last)
      return;
    // A bound parameter shows only its name, not the key, so it stays readable.
    if (Last - First == 1 && FTokens[First].Kind == TTokenKind::Parameter)
      return;
    // One span covers the whole run, including blanks and comments between its tokens.
    FSpans.push_back(TSpan{FTokens[First].Start, FTokens[Last - 1].Start + FTokens[Last - 1].Length});
  }

  // Last is the index of the closing ";" or the token count, and is never read. An EXPLAIN or
  // EXPLAIN QUERY PLAN prefix is stepped over so that the command behind it is still recognised.
  void Statement(size_t First, size_t Last) {
    size_t Index = First;
    if (Index < Last && IsWord(Index, QLatin1String("explain"))) {
      ++Index;
      if (Index + 1 < Last && IsWord(Index, QLatin1String("query")) && IsWord(Index + 1, QLatin1String("plan")))
        Index += 2;
    }
    if (Index >= Last)
      return;
    if (IsWord(Index, QLatin1String("pragma")))
      Pragma(Index + 1, Last);
    else if (IsWord(Index, QLatin1String("attach")))
      Attach(Index + 1, Last);
  }

  void Pragma(size_t Index, size_t Last) {
    if (Index >= Last || !IsName(Index))
      return;
    // Steps over a schema prefix, as in main.key.
    if (Index + 2 < Last && IsPunct(Index + 1, u'.') && IsName(Index + 2))
      Index += 2;
    static const QStringList KeyPragmas = {QStringLiteral("key"),     QStringLiteral("rekey"),
                                           QStringLiteral("hexkey"),  QStringLiteral("hexrekey"),
                                           QStringLiteral("textkey"), QStringLiteral("textrekey")};
    if (!KeyPragmas.contains(Name(Index), Qt::CaseInsensitive))
      return;
    ++Index;
    if (Index >= Last)
      return;
    if (IsPunct(Index, u'=')) {
      // Everything up to the end of the statement goes, so a value of several tokens leaves no
      // remainder.
      Hide(Index + 1, Last);
      return;
    }
    if (IsPunct(Index, u'(')) {
      // The parentheses stay: key('a') becomes key('***'). Without a ")" Close reaches Last and
      // the rest of the statement is hidden.
      size_t Close = Index + 1;
      while (Close < Last && !IsPunct(Close, u')'))
        ++Close;
      Hide(Index + 1, Close);
    }
  }

  // KEY counts only after AS and outside parentheses, so the AS in CAST(x AS TEXT) is ignored. In
  // ATTACH 'a.db' AS key KEY 'pw', AS skips the schema name key, and the next KEY hides 'pw'.
  void Attach(size_t Index, size_t Last) {
    int Depth = 0;
    bool AfterAs = false;
    for (; Index < Last; ++Index) {
      if (IsPunct(Index, u'('))
        ++Depth;
      else if (IsPunct(Index, u')'))
        Depth = qMax(0, Depth - 1);
      else if (Depth == 0 && !AfterAs && IsWord(Index, QLatin1String("as"))) {
        AfterAs = true;
        ++Index; // the schema name, which may itself be spelled "key"
      } else if (Depth == 0 && AfterAs && IsWord(Index, QLatin1String("key"))) {
        Hide(Index + 1, Last);
        return;
      }
    }
  }

  const QString &FSQL;
  std::vector<TToken> FTokens;
  std::vector<TSpan> FSpans;
};

} // namespace

QString ESQLiteException::ClassName() const { return QStringLiteral("ESQLiteException"); }

// Codes are compared whole, so an extended code such as 2067 gets the default text with its
// number, not the text of its primary code 19. Zero gives an empty string.
QString SQLiteResultCodeText(int Code) {
  switch (Code) {
  case 0:
    return QString();
  case 1:
    return QStringLiteral("SQL error or missing database");
  case 2:
    return QStringLiteral("An internal logic error in SQLite");
  case 3:
    return QStringLiteral("Access permission denied");
  case 4:
    return QStringLiteral("Callback routine requested an abort");
  case 5:
    return QStringLiteral("The database file is locked");
  case 6:
    return QStringLiteral("A table in the database is locked");
  case 7:
    return QStringLiteral("A malloc() failed");
  case 8:
    return QStringLiteral("Attempt to write a readonly database");
  case 9:
    return QStringLiteral("Operation terminated by sqlite_interrupt()");
  case 10:
    return QStringLiteral("Some kind of disk I/O error occurred");
  case 11:
    return QStringLiteral("The database disk image is malformed");
  case 12:
    return QStringLiteral("Table or record not found");
  case 13:
    return QStringLiteral("Insertion failed because database is full");
  case 14:
    return QStringLiteral("Unable to open the database file");
  case 15:
    return QStringLiteral("Database lock protocol error");
  case 16:
    return QStringLiteral("Database is empty");
  case 17:
    return QStringLiteral("The database schema changed");
  case 18:
    return QStringLiteral("String or BLOB exceeds size limit");
  case 19:
    return QStringLiteral("Abort due to constraint violation");
  case 20:
    return QStringLiteral("Data type mismatch");
  case 21:
    return QStringLiteral("Library used incorrectly");
  case 22:
    return QStringLiteral("Uses OS features not supported on host");
  case 23:
    return QStringLiteral("Authorization denied");
  case 24:
    return QStringLiteral("Auxiliary database format error");
  case 25:
    return QStringLiteral("Second parameter to sqlite3_bind out of range");
  case 26:
    return QStringLiteral("File is encrypted or not a database");
  default:
    return QStringLiteral("Unknown error, code %1").arg(Code);
  }
}

QString FirstSQLLines(const QString &SQL) {
  // The pair comes first in the pattern, so CR LF counts as one break and not as two with an empty
  // line between.
  static const QRegularExpression LineBreak(QStringLiteral("\r\n|\r|\n"));
  QStringList Lines = TrimBlanksAndControls(SQL).toString().split(LineBreak);
  QString Suffix;
  // Exactly five lines pass unchanged; a sixth is dropped and marked by the dots.
  if (Lines.size() > 5) {
    Lines.erase(Lines.begin() + 5, Lines.end());
    Suffix = QStringLiteral("...");
  }
  // Trimming again before the suffix puts the dots directly behind the last visible text when the
  // fifth line is blank.
  return TrimBlanksAndControls(Lines.join(CRLF)).toString() + Suffix;
}

QString RedactEncryptionKeys(const QString &SQL) { return TKeyRedactor(SQL).Run(); }

// Exceptions of other types are left untouched. Alias and file are set even when there is no SQL.
void AddSQLiteErrorInfo(Exception &E, const QString &AliasName, const QString &FileName, const QString &SQL) {
  auto *SQLiteError = dynamic_cast<ESQLiteException *>(&E);
  if (!SQLiteError)
    return;
  SQLiteError->SetParam(QStringLiteral("Database Alias"), AliasName);
  SQLiteError->SetParam(QStringLiteral("File"), FileName);
  if (SQL.isEmpty())
    return;
  // The parameter and the message both use this copy, so the raw SQL reaches neither.
  const QString Shown = RedactEncryptionKeys(SQL);
  SQLiteError->SetParam(QStringLiteral("SQL"), Shown);
  // SQL of blanks alone is kept as a parameter but adds no section to the message.
  if (TrimBlanksAndControls(SQL).isEmpty())
    return;
  // The section is appended to the current message, so a second call on the same exception would
  // add it again.
  SQLiteError->SetMessage(SQLiteError->Message() + CRLF + CRLF + QStringLiteral("SQL Statement:") + CRLF + CRLF +
                          FirstSQLLines(Shown));
}
