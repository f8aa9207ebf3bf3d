/*
 * Quotes, splits and compares SQL names, converts date-times between day numbers, Unix times,
 * ticks and text, and writes or reads SQL literals. Name functions split at dots outside quotes
 * first and then unquote or requote each part, using the process-wide quote pair. Date texts come
 * from DecodeDateTime; parsing goes through TextToDateTime, which tries a number, then ISO 8601,
 * then a fixed layout, and answers 0.0 on failure. FieldToSQLLiteral joins the halves by choosing
 * a literal form for a field's type. The quote pair and two limits are the shared state, held in
 * atomics.
 */
#include "Orlo.Data.Utils.h"

#include "Orlo.DataSet.h"
#include "Orlo.SQLite3.Keywords.h"
#include "Orlo.System.DataConversion.h"

#include "Platform.SysUtils.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// The pair is packed into one word so that a reader on another thread never sees half of a change.
constexpr quint64 PairValidBit = quint64(1) << 32;

std::atomic<quint64> &QuotePairWord() {
  // The opening character sits in bits 0 to 15, the closing one in bits 16 to 31. Bit 32 marks a
  // pair as set, so a word of 0 means there is none.
  static std::atomic<quint64> Word{PairValidBit | quint64(u'[') | (quint64(u']') << 16)};
  return Word;
}

bool IsAsciiDigit(QChar C) { return C.unicode() >= u'0' && C.unicode() <= u'9'; }

bool IsEmptyName(const QString &Name) {
  // A quoted name with nothing between its quotes, such as [] or "", counts as empty too, so no
  // stray "[]." is written before a name.
  return Name.isEmpty() || (IsQuotedIdentifier(Name) && Name.size() == 2);
}

bool IsStar(QStringView Name) { return TrimBlanksAndControls(Name) == u"*"; }

// The process-wide pair, or double quotes when it is not two characters (cleared at shutdown, or a bad
// setting): a name is never written unquoted, since a raw name from a database file could end the identifier
// and inject SQL.
struct TQuotePair {
  QChar Open;
  QChar Close;
};

TQuotePair QuotePairInUse() {
  const quint64 Word = QuotePairWord().load(std::memory_order_acquire);
  if ((Word & PairValidBit) == 0)
    return TQuotePair{QLatin1Char('"'), QLatin1Char('"')};
  return TQuotePair{QChar(char16_t(Word & 0xFFFF)), QChar(char16_t((Word >> 16) & 0xFFFF))};
}

// Name between Open and Close, a Close inside doubled; brackets cannot be doubled, so a name holding one is
// put in double quotes instead. Built in one allocation: names are quoted for every column of every
// statement the schema model writes.
QString QuoteWithPair(const QString &Name, TQuotePair Pair) {
  const bool Brackets = Pair.Open == QLatin1Char('[') && Pair.Close == QLatin1Char(']');
  // With brackets, a]b comes out as "a]b" in double quotes. The second call is no longer a bracket
  // pair, so the recursion ends after one step.
  if (Brackets && (Name.contains(QLatin1Char('[')) || Name.contains(QLatin1Char(']'))))
    return QuoteWithPair(Name, TQuotePair{QLatin1Char('"'), QLatin1Char('"')});
  // Only the closing character is doubled. For a"b in double quotes Extra is 1, and 3 + 1 + 2 = 6
  // characters are reserved for "a""b".
  const qsizetype Extra = Brackets ? 0 : Name.count(Pair.Close);
  QString Result;
  Result.reserve(Name.size() + Extra + 2);
  Result.append(Pair.Open);
  if (Extra == 0) {
    Result.append(Name);
  } else {
    for (const QChar C : Name) {
      Result.append(C);
      if (C == Pair.Close)
        Result.append(C);
    }
  }
  Result.append(Pair.Close);
  return Result;
}

// One part of a qualified name as written (quotes still on): a bare star stays the wildcard; anything else is
// unquoted and quoted again with the pair.
QString QuotePart(const QString &Part) { return IsStar(Part) ? Part : QuoteRawName(UnquoteIdentifier(Part)); }

QString QuotePartIfNeeded(const QString &Part) {
  return IsStar(Part) ? Part : QuoteRawNameIfNeeded(UnquoteIdentifier(Part));
}

QString JoinQualified(const QString &Qualifier, const QString &Name) {
  return Qualifier + QLatin1Char('.') + Name;
}

// Position of the first "." outside quotes at or after From, or -1.
qsizetype FindNameDot(QStringView Text, qsizetype From) {
  // Close holds the character that ends the current quote, or 0 outside quotes. A doubled quote
  // needs no special case: it closes the quote and the next character opens it again.
  char16_t Close = 0;
  for (qsizetype Pos = From; Pos < Text.size(); ++Pos) {
    const char16_t C = Text[Pos].unicode();
    if (Close != 0) {
      if (C == Close)
        Close = 0;
      continue;
    }
    switch (C) {
    case u'"':
    case u'\'':
    case u'`':
      Close = C;
      break;
    case u'[':
      Close = u']';
      break;
    case u'.':
      return Pos;
    default:
      break;
    }
  }
  return -1;
}

// Name split at its first "." outside quotes; the parts keep their quotes. Without such a dot Schema is empty.
void SplitRawObjectName(const QString &Name, QString &Schema, QString &Object) {
  const qsizetype Dot = FindNameDot(Name, 0);
  if (Dot < 0) {
    Schema.clear();
    Object = Name;
    return;
  }
  Schema = Name.left(Dot);
  Object = Name.mid(Dot + 1);
}

// Name split into up to three parts aligned to the right; the parts keep their quotes.
void SplitRawColumnName(const QString &Name, QString &Schema, QString &Table, QString &Column) {
  Schema.clear();
  Table.clear();
  const qsizetype FirstDot = FindNameDot(Name, 0);
  if (FirstDot < 0) {
    Column = Name;
    return;
  }
  // "main.t.c" gives all three parts and "t.c" leaves Schema empty. Dots after the second one stay
  // in Column.
  const qsizetype SecondDot = FindNameDot(Name, FirstDot + 1);
  if (SecondDot < 0) {
    Table = Name.left(FirstDot);
    Column = Name.mid(FirstDot + 1);
    return;
  }
  Schema = Name.left(FirstDot);
  Table = Name.mid(FirstDot + 1, SecondDot - FirstDot - 1);
  Column = Name.mid(SecondDot + 1);
}

// ----- date and time -----

struct TDecodedDateTime {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int MSec = 0;
};

[[noreturn]] void RaiseInvalidDateTime(double Value) {
  throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Value, 0, 'g', 17));
}

constexpr qint64 MSecsPerDay = 86400000;
// Day numbers of 0001-01-01 and of the day after 9999-12-31.
constexpr qint64 MinDay = -693593;
constexpr qint64 EndDay = 2958466;

TDecodedDateTime DecodeDateTime(TDateTime Value) {
  const double Days = Value.Value;
  // This coarse test comes before the multiplication because converting an out-of-range double to
  // an integer is undefined. The lower limit is one day under MinDay, since -693593.75 is still
  // 0001-01-01, at 18:00.
  if (!std::isfinite(Days) || Days <= double(MinDay - 1) || Days >= double(EndDay))
    RaiseInvalidDateTime(Days);
  const auto MSecs = static_cast<qint64>(std::nearbyint(Days * double(MSecsPerDay)));
  // The date is truncated toward zero and the fraction taken as absolute, as the platform does for
  // negative day numbers (-1.25 is 1899-12-29 06:00).
  const qint64 Day = MSecs / MSecsPerDay;
  const qint64 TimeOfDay = (MSecs < 0 ? -MSecs : MSecs) % MSecsPerDay;
  // The range is tested again because rounding to milliseconds can carry a value just below EndDay
  // up to it.
  if (Day < MinDay || Day >= EndDay)
    RaiseInvalidDateTime(Days);

  // Civil date from a day count relative to 1970-01-01 (proleptic Gregorian calendar).
  const qint64 Z = Day - 25569 + 719468;
  // Z counts days from 0000-03-01, so a leap day falls at the end of its year; an era is 400 years
  // or 146097 days. Day 25569 gives Z 719468, era 4 and day 135080 of that era.
  const qint64 Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const qint64 DayOfEra = Z - Era * 146097;
  // The terms take out the leap days before dividing by 365. For day 135080 that is (135080 - 92 +
  // 3 - 0) / 365 = 369, leaving day 306 of the year.
  const qint64 YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
  const qint64 DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
  // Months count from March as 0. Day 306 gives index 10, which is January, and day 1; the year
  // then becomes 369 + 1600 + 1 = 1970, as January and February belong to the next civil year.
  const qint64 MonthIndex = (5 * DayOfYear + 2) / 153;
  TDecodedDateTime Result;
  Result.Day = int(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
  Result.Month = int(MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9);
  Result.Year = int(YearOfEra + Era * 400 + (Result.Month <= 2 ? 1 : 0));
  Result.Hour = int(TimeOfDay / 3600000);
  Result.Minute = int(TimeOfDay / 60000 % 60);
  Result.Second = int(TimeOfDay / 1000 % 60);
  Result.MSec = int(TimeOfDay % 1000);
  return Result;
}

QString Padded(int Value, int Width) { return QStringLiteral("%1").arg(Value, Width, 10, QLatin1Char('0')); }

QString DateText(const TDecodedDateTime &D) {
  return Padded(D.Year, 4) + QLatin1Char('-') + Padded(D.Month, 2) + QLatin1Char('-') + Padded(D.Day, 2);
}

QString TimeText(const TDecodedDateTime &D) {
  return Padded(D.Hour, 2) + QLatin1Char(':') + Padded(D.Minute, 2) + QLatin1Char(':') + Padded(D.Second, 2) +
         QLatin1Char('.') + Padded(D.MSec, 3);
}

} // namespace

// ----- identifier quoting -----

QString IdentifierQuoteChars() {
  const quint64 Word = QuotePairWord().load(std::memory_order_acquire);
  // A cleared pair is reported as empty here, while the quoting functions fall back on double
  // quotes.
  if ((Word & PairValidBit) == 0)
    return QString();
  const QChar Pair[2] = {QChar(char16_t(Word & 0xFFFF)), QChar(char16_t((Word >> 16) & 0xFFFF))};
  return QString(Pair, 2);
}

void SetIdentifierQuoteChars(const QString &Value) {
  quint64 Word = 0;
  // A value of any length other than two leaves Word at 0 and so clears the pair.
  if (Value.size() == 2)
    Word = PairValidBit | quint64(Value[0].unicode()) | (quint64(Value[1].unicode()) << 16);
  QuotePairWord().store(Word, std::memory_order_release);
}

bool SameTextLower(QStringView A, QStringView B) { return SameTextAscii(A, B); }

QStringView TrimBlanksAndControls(QStringView Text) {
  qsizetype First = 0;
  qsizetype Last = Text.size();
  // Everything up to U+0020 is dropped, control characters included; wider Unicode blanks stay.
  while (First < Last && Text[First].unicode() <= u' ')
    ++First;
  while (Last > First && Text[Last - 1].unicode() <= u' ')
    --Last;
  return Text.mid(First, Last - First);
}

bool IsPlainIdentifier(QStringView Name) {
  if (Name.isEmpty() || IsAsciiDigit(Name.front()))
    return false;
  for (const QChar C : Name) {
    const char16_t U = C.unicode();
    // SQLite accepts characters outside ASCII in a bare name, so they do not call for quotes.
    if (U >= 128)
      continue;
    const bool Ordinary = (U >= u'0' && U <= u'9') || (U >= u'A' && U <= u'Z') || (U >= u'a' && U <= u'z') ||
                          U == u'_';
    if (!Ordinary)
      return false;
  }
  // A bare keyword is read as the keyword ("order") or as a special value ("current_date"), never as a name.
  return !IsSQLiteKeyword(Name);
}

bool IsQuotedIdentifier(QStringView Name) {
  const qsizetype Size = Name.size();
  if (Size < 2)
    return false;
  const char16_t Open = Name.front().unicode();
  const char16_t Close = Name.back().unicode();
  // Brackets have no way to escape "]", so one inside means that the outer pair does not belong
  // together, as in [a].[b].
  if (Open == u'[')
    return Close == u']' && !Name.mid(1, Size - 2).contains(QLatin1Char(']'));
  if ((Open != u'"' && Open != u'`' && Open != u'\'') || Close != Open)
    return false;
  for (qsizetype Pos = 1; Pos < Size - 1; ++Pos) {
    if (Name[Pos].unicode() != Open)
      continue;
    // Inner quotes must come in pairs: "a""b" is one quoted name, but "a"."b" is not, because a
    // dot follows the second quote. The bound keeps the closing quote from serving as half of a
    // pair.
    if (Pos + 1 < Size - 1 && Name[Pos + 1].unicode() == Open)
      ++Pos;
    else
      return false;
  }
  return true;
}

QString QuoteWithChars(const QString &Name, const QString &Pair) {
  // Without a two-character pair Name comes back as it is; there is no fallback to double quotes
  // here.
  if (Pair.size() != 2)
    return Name;
  return QuoteWithPair(Name, TQuotePair{Pair[0], Pair[1]});
}

QString QuoteWithIdentifierChars(const QString &Name) { return QuoteWithPair(Name, QuotePairInUse()); }

QString QuoteIdentifier(const QString &Name) {
  if (IsStar(Name))
    return Name;
  if (IsQuotedIdentifier(Name)) {
    // Names already in double quotes, backticks or brackets keep them. Single quotes are replaced,
    // because SQL reads those as a string first.
    if (Name.front() != QLatin1Char('\''))
      return Name;
    return QuoteWithPair(UnquoteIdentifier(Name), QuotePairInUse());
  }
  return QuoteWithPair(Name, QuotePairInUse());
}

QString UnquoteIdentifier(const QString &Name) {
  if (!IsQuotedIdentifier(Name))
    return Name;
  QString Inner = Name.mid(1, Name.size() - 2);
  const QChar Quote = Name.front();
  // Doubled quotes become single again, so "a""b" yields a"b. Bracketed names hold no escapes and
  // are left alone.
  if (Quote != QLatin1Char('['))
    Inner.replace(QString(2, Quote), QString(Quote));
  return Inner;
}

// Name is taken literally: a star or quotes in it are part of the name. Use this for names as the
// database stores them, and QuoteIdentifier for names as written in SQL.
QString QuoteRawName(const QString &Name) { return QuoteWithPair(Name, QuotePairInUse()); }

QString QuoteRawNameIfNeeded(const QString &Name) {
  if (IsPlainIdentifier(Name))
    return Name;
  return QuoteRawName(Name);
}

QString QuoteRawObjectName(const QString &Schema, const QString &Name) {
  return Schema.isEmpty() ? QuoteRawName(Name) : JoinQualified(QuoteRawName(Schema), QuoteRawName(Name));
}

QString QuoteRawObjectNameIfNeeded(const QString &Schema, const QString &Name) {
  return Schema.isEmpty() ? QuoteRawNameIfNeeded(Name)
                          : JoinQualified(QuoteRawNameIfNeeded(Schema), QuoteRawNameIfNeeded(Name));
}

QString QuoteIdentifierIfNeeded(const QString &Name) {
  if (IsStar(Name))
    return Name;
  // Quotes that are not needed disappear: [id] becomes id, while [order] is quoted again because
  // it is a keyword.
  return QuoteRawNameIfNeeded(UnquoteIdentifier(Name));
}

QString QuoteNonEmptyIdentifierIfNeeded(const QString &Name) {
  // An empty name would otherwise come back as an empty pair of quotes.
  if (Name.isEmpty())
    return Name;
  return QuoteIdentifierIfNeeded(Name);
}

QString NextNamePart(const QString &Text, qsizetype &Index) {
  // Index is 1-based and moves past the dot. For "main.t" the first call gives "main" and sets
  // Index to 6, the second gives "t" and sets it to 7, one past the end, which tells the caller to
  // stop.
  const qsizetype Start = std::max<qsizetype>(Index - 1, 0);
  if (Start >= Text.size()) {
    Index = Text.size() + 1;
    return QString();
  }
  const qsizetype Dot = FindNameDot(Text, Start);
  const qsizetype End = Dot < 0 ? Text.size() : Dot;
  Index = Dot < 0 ? Text.size() + 1 : Dot + 2;
  return UnquoteIdentifier(Text.mid(Start, End - Start));
}

void SplitObjectName(const QString &Name, QString &Schema, QString &ObjectName) {
  // Splitting has to come before unquoting, or the dot in [a.b].c would be taken for the
  // separator.
  SplitRawObjectName(Name, Schema, ObjectName);
  Schema = UnquoteIdentifier(Schema);
  ObjectName = UnquoteIdentifier(ObjectName);
}

void SplitColumnName(const QString &Name, QString &Schema, QString &Table, QString &Column) {
  SplitRawColumnName(Name, Schema, Table, Column);
  Schema = UnquoteIdentifier(Schema);
  Table = UnquoteIdentifier(Table);
  Column = UnquoteIdentifier(Column);
}

QString QuoteObjectName(const QString &Schema, const QString &Name) {
  if (IsEmptyName(Schema))
    return QuoteIdentifier(Name);
  return JoinQualified(QuoteIdentifier(Schema), QuoteIdentifier(Name));
}

QString QuoteColumnName(const QString &Table, const QString &Column) { return QuoteObjectName(Table, Column); }

QString QuoteColumnName(const QString &Schema, const QString &Table, const QString &Column) {
  if (IsEmptyName(Schema))
    return QuoteColumnName(Table, Column);
  return JoinQualified(QuoteIdentifier(Schema), QuoteColumnName(Table, Column));
}

QString QuoteObjectNameIfNeeded(const QString &Schema, const QString &Name) {
  if (IsEmptyName(Schema))
    return QuoteIdentifierIfNeeded(Name);
  return JoinQualified(QuoteIdentifierIfNeeded(Schema), QuoteIdentifierIfNeeded(Name));
}

QString QuoteQualifiedName(const QString &Name) {
  QString Schema;
  QString Object;
  // Each part is unquoted and quoted again with the current pair, so differently quoted spellings
  // of a name give the same text. SameObjectName relies on that.
  SplitRawObjectName(Name, Schema, Object);
  if (IsEmptyName(Schema))
    return QuotePart(Object);
  return JoinQualified(QuotePart(Schema), QuotePart(Object));
}

QString QuoteQualifiedColumnName(const QString &Name) {
  QString Schema;
  QString Table;
  QString Column;
  SplitRawColumnName(Name, Schema, Table, Column);
  QString Result = QuotePart(Column);
  if (!IsEmptyName(Table))
    Result = JoinQualified(QuotePart(Table), Result);
  if (!IsEmptyName(Schema))
    Result = JoinQualified(QuotePart(Schema), Result);
  return Result;
}

QString QuoteQualifiedNameIfNeeded(const QString &Name) {
  QString Schema;
  QString Object;
  SplitRawObjectName(Name, Schema, Object);
  if (IsEmptyName(Schema))
    return QuotePartIfNeeded(Object);
  return JoinQualified(QuotePartIfNeeded(Schema), QuotePartIfNeeded(Object));
}

QString NextListItem(const QString &Values, qsizetype &Index, QChar Delimiter) {
  const qsizetype Start = std::max<qsizetype>(Index - 1, 0);
  if (Start >= Values.size()) {
    Index = Values.size() + 1;
    return QString();
  }
  // Delimiters count only at depth 0 or below: brackets raise and lower the depth, and a double
  // quote opens at 0 and otherwise closes. A stray "]" makes the depth negative but does not stop
  // later splitting.
  int Depth = 0;
  qsizetype Pos = Start;
  for (; Pos < Values.size(); ++Pos) {
    const QChar C = Values[Pos];
    if (C == QLatin1Char('"'))
      Depth = Depth == 0 ? 1 : Depth - 1;
    else if (C == QLatin1Char('['))
      ++Depth;
    else if (C == QLatin1Char(']'))
      --Depth;
    else if (C == Delimiter && Depth <= 0)
      break;
  }
  // Index ends up just after the delimiter. For "a; [b;c]" split at ";" it goes from 1 to 3 and
  // then to 9, giving the items a and b;c.
  Index = Pos < Values.size() ? Pos + 2 : Values.size() + 1;
  return UnquoteIdentifier(TrimBlanksAndControls(QStringView(Values).mid(Start, Pos - Start)).toString());
}

void SplitIdentifierList(const QString &Values, QStringList &List, QChar Delimiter) {
  List.clear();
  qsizetype Index = 1;
  // A delimiter at the very end adds no empty item, so "a;" gives one item, but "a;;b" gives three
  // with an empty one in the middle.
  while (Index <= Values.size())
    List.append(NextListItem(Values, Index, Delimiter));
}

void QuoteIdentifierList(QStringList &List) {
  for (QString &Item : List)
    Item = QuoteIdentifier(Item);
}

void QuoteIdentifierListIfNeeded(QStringList &List) {
  for (QString &Item : List)
    Item = QuoteIdentifierIfNeeded(Item);
}

void UnquoteIdentifierList(QStringList &List) {
  for (QString &Item : List)
    Item = UnquoteIdentifier(Item);
}

QString JoinIdentifierList(const QStringList &List, bool QuoteAlways, QChar Delimiter) {
  QString Separator(Delimiter);
  // Only a comma is followed by a blank: "a, b" but "a;b".
  if (Delimiter == QLatin1Char(','))
    Separator += QLatin1Char(' ');
  QString Result;
  for (qsizetype Pos = 0; Pos < List.size(); ++Pos) {
    if (Pos > 0)
      Result += Separator;
    Result += QuoteAlways ? QuoteIdentifier(List[Pos]) : QuoteIdentifierIfNeeded(List[Pos]);
  }
  return Result;
}

bool SameIdentifier(const QString &A, const QString &B) {
  // Both texts are treated as one name here, with no split at dots; qualified names need
  // SameColumnName or SameObjectName.
  return SameTextLower(A, B) || SameTextLower(UnquoteIdentifier(A), UnquoteIdentifier(B));
}

bool SameColumnName(const QString &A, const QString &B) {
  // Requoting part by part makes t.[c] and [t].c equal. The direct comparison comes first and
  // spares that work when the texts already match.
  return SameTextLower(A, B) || SameTextLower(QuoteQualifiedColumnName(A), QuoteQualifiedColumnName(B));
}

bool SameObjectName(const QString &A, const QString &B, bool CaseSensitive) {
  if (CaseSensitive)
    return A == B || QuoteQualifiedName(A) == QuoteQualifiedName(B);
  return SameTextLower(A, B) || SameTextLower(QuoteQualifiedName(A), QuoteQualifiedName(B));
}

bool ContainsIdentifier(const QStringList &List, const QString &Name) {
  for (const QString &Item : List)
    if (SameIdentifier(Item, Name))
      return true;
  return false;
}

bool ContainsColumnName(const QStringList &List, const QString &Name) {
  for (const QString &Item : List)
    if (SameColumnName(Item, Name))
      return true;
  return false;
}

QString SchemaOrMain(const QString &Schema) { return Schema.isEmpty() ? QStringLiteral("main") : Schema; }

QString FullObjectName(const QString &Name) {
  QString Schema;
  QString Object;
  SplitRawObjectName(Name, Schema, Object);
  // An absent or empty schema becomes "main", so "t" gives "main.t".
  const QString SchemaPart = IsEmptyName(Schema) ? QStringLiteral("main") : QuotePartIfNeeded(Schema);
  return JoinQualified(SchemaPart, QuotePartIfNeeded(Object));
}

QString ShortObjectName(const QString &Name) {
  QString Schema;
  QString Object;
  SplitRawObjectName(Name, Schema, Object);
  // Only the main schema is dropped. A name with another schema, or with none, is returned exactly
  // as written, quotes included.
  if (SameTextAscii(UnquoteIdentifier(Schema), u"main"))
    return QuotePartIfNeeded(Object);
  return Name;
}

bool HasTableQualifier(const QString &Name) {
  QString Schema;
  QString Table;
  QString Column;
  SplitColumnName(Name, Schema, Table, Column);
  return !Table.isEmpty();
}

int CompareUnquotedNames(const QStringList &List, qsizetype I, qsizetype J) {
  return CompareTextAscii(UnquoteIdentifier(List.at(I)), UnquoteIdentifier(List.at(J)));
}

// ----- date and time -----

QString DateToSQLText(TDateTime Value) { return DateText(DecodeDateTime(Value)); }

QString TimeToSQLText(TDateTime Value) { return TimeText(DecodeDateTime(Value)); }

QString DateTimeToSQLText(TDateTime Value) {
  const TDecodedDateTime D = DecodeDateTime(Value);
  return DateText(D) + QLatin1Char(' ') + TimeText(D);
}

QString DateTimeToISO8601Text(TDateTime Value) {
  const TDecodedDateTime D = DecodeDateTime(Value);
  return DateText(D) + QLatin1Char('T') + TimeText(D);
}

// Day 0, 1899-12-30 at midnight, is Julian day 2415018.5. Julian days start at noon, hence the
// half: day 25569 gives 2440587.5.
double DateTimeToJulianDay(TDateTime Value) { return Value.Value + 2415018.5; }

qint64 DateTimeToMicrosoftTicks(TDateTime Value) {
  // Ten million days either way keeps the product well inside a 64-bit integer.
  if (!std::isfinite(Value.Value) || std::fabs(Value.Value) > 1.0e7)
    RaiseInvalidDateTime(Value.Value);
  // A tick is 100 nanoseconds, so a day has 864000000000. The constant is the tick count at day 0,
  // which lies 693593 days after 0001-01-01.
  return static_cast<qint64>(std::nearbyint(Value.Value * 864000000000.0)) + 599264352000000000LL;
}

namespace {

constexpr double UnixEpochDay = 25569.0;
constexpr qint64 TicksAtDayZero = 599264352000000000LL;
constexpr double TicksPerDay = 864000000000.0;

bool IsLeap(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

int DaysInMonth(int Year, int Month) {
  static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month indexes the table directly, so callers must have checked that it is 1 to 12; both do so
  // earlier in the same condition.
  return Month == 2 && IsLeap(Year) ? 29 : Days[Month - 1];
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian calendar).
qint64 DaysFromCivil(qint64 Year, int Month, int Day) {
  // The year starts in March here, as in DecodeDateTime, whose date step this reverses. 2000-03-01
  // has era 5 and day 0 of it, giving 5 * 146097 - 719468 = 11017.
  Year -= Month <= 2 ? 1 : 0;
  const qint64 Era = (Year >= 0 ? Year : Year - 399) / 400;
  const qint64 YearOfEra = Year - Era * 400;
  const qint64 DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
  const qint64 DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  return Era * 146097 + DayOfEra - 719468;
}

// A date-time of a date part and a time fraction: the fraction counts away from zero for days before the
// origin, as the platform encodes them.
double CombineDateTime(double Date, double Time) { return Date < 0 ? Date - Time : Date + Time; }

qint64 RoundToInt64(double Value) {
  const double Rounded = std::nearbyint(Value);
  // The upper test is ">=" because 2^63 is a double but does not fit into qint64, whereas -2^63
  // does. Without the test the cast would be undefined.
  if (!std::isfinite(Rounded) || Rounded < -9223372036854775808.0 || Rounded >= 9223372036854775808.0)
    RaiseInvalidDateTime(Value);
  return static_cast<qint64>(Rounded);
}

double UnixSecondsToDays(double Seconds) { return UnixEpochDay + Seconds / 86400.0; }

// Reads exactly Count ASCII digits at Pos; false when one is missing.
bool ReadDigits(QStringView Text, qsizetype &Pos, int Count, int &Value) {
  if (Pos + Count > Text.size())
    return false;
  int Result = 0;
  for (int I = 0; I < Count; ++I) {
    const char16_t C = Text[Pos + I].unicode();
    if (C < u'0' || C > u'9')
      return false;
    Result = Result * 10 + (C - u'0');
  }
  // Value and Pos change only once all digits are read, so a failed call leaves the caller's
  // position where it was.
  Value = Result;
  Pos += Count;
  return true;
}

qsizetype DigitRun(QStringView Text, qsizetype Pos) {
  qsizetype End = Pos;
  while (End < Text.size() && Text[End] >= u'0' && Text[End] <= u'9')
    ++End;
  return End - Pos;
}

bool At(QStringView Text, qsizetype Pos, char16_t C) { return Pos < Text.size() && Text[Pos] == C; }

// ISO weekday (Monday 1) of a day counted from 1970-01-01 (a Thursday).
int IsoWeekday(qint64 Days) {
  // Day 0 gives remainder 3 and so weekday 4, Thursday. Adding 7 keeps the remainder from going
  // negative before 1970: day -1 gives 3, Wednesday.
  const qint64 W = ((Days % 7) + 7 + 3) % 7; // 0 for Monday
  return int(W) + 1;
}

enum class TIsoForm { Unknown, Extended, Basic };

bool SetForm(TIsoForm &Form, TIsoForm Seen) {
  // The first separator or its absence fixes the form, and a text that mixes both is refused, such
  // as "2024-01-02T0304".
  if (Form != TIsoForm::Unknown && Form != Seen)
    return false;
  Form = Seen;
  return true;
}

// The milliseconds of a fraction's digits: more than three digits rounded to three, fewer scaled up.
bool ReadFraction(QStringView Text, qsizetype &Pos, int &MSec) {
  const qsizetype Count = DigitRun(Text, Pos);
  if (Count == 0)
    return false;
  qint64 Value = 0;
  qsizetype Digits = 0;
  for (qsizetype I = 0; I < Count; ++I) {
    // Eighteen digits fit into qint64. Further ones are ignored, but Pos still moves past them.
    if (Digits < 18) {
      Value = Value * 10 + (Text[Pos + I].unicode() - u'0');
      ++Digits;
    }
  }
  Pos += Count;
  while (Digits > 3) {
    Value = (Value + 5) / 10;
    --Digits;
  }
  // Missing digits are filled with zeros, so ".5" is 500 milliseconds. Rounding above can give
  // 1000, as with ".9996", and the range check in TryParseISO8601 then refuses the text.
  while (Digits < 3) {
    Value *= 10;
    ++Digits;
  }
  MSec = int(std::min<qint64>(Value, 1000));
  return true;
}

} // namespace

TDateTime JulianDayToDateTime(double Value) { return TDateTime(Value - 2415018.5); }

TDateTime MicrosoftTicksToDateTime(qint64 Value) {
  qint64 Ticks = 0;
  // A very negative Value would overflow the integer subtraction, so that case is computed in
  // doubles.
  if (__builtin_sub_overflow(Value, TicksAtDayZero, &Ticks))
    return TDateTime((double(Value) - double(TicksAtDayZero)) / TicksPerDay);
  // The offset is subtracted as an integer because tick counts of this size exceed the 53 bits a
  // double holds exactly.
  return TDateTime(double(Ticks) / TicksPerDay);
}

TDateTime NumberToDateTime(double Value, TNumTimeType Kind) {
  if (!std::isfinite(Value))
    RaiseInvalidDateTime(Value);
  switch (Kind) {
  case ntJulianDay:
    return JulianDayToDateTime(Value);
  case ntUnixTimeSec:
    // Seconds are rounded to whole ones, so 1.6 counts as 2. Milliseconds and microseconds are
    // rounded in their own unit below and then share the integer path.
    return TDateTime(UnixSecondsToDays(std::nearbyint(Value)));
  case ntUnixTimeMilliSec:
    return Int64ToDateTime(RoundToInt64(Value), ntUnixTimeMilliSec);
  case ntUnixTimeMicroSec:
    return Int64ToDateTime(RoundToInt64(Value), ntUnixTimeMicroSec);
  case ntBorland:
    return TDateTime(Value);
  case ntMicrosoftTicks:
    return MicrosoftTicksToDateTime(RoundToInt64(Value));
  }
  return TDateTime(0.0);
}

TDateTime Int64ToDateTime(qint64 Value, TNumTimeType Kind) {
  switch (Kind) {
  case ntJulianDay:
    return TDateTime(double(Value) - 2415018.5);
  case ntUnixTimeSec:
    return TDateTime(UnixSecondsToDays(double(Value)));
  case ntUnixTimeMilliSec:
    // Whole seconds and the rest are converted apart. Division and remainder both truncate toward
    // zero, so -1500 splits into -1 second and -500 milliseconds and the sum stays right.
    return TDateTime(UnixSecondsToDays(double(Value / 1000)) + double(Value % 1000) / 86400000.0);
  case ntUnixTimeMicroSec:
    return TDateTime(UnixSecondsToDays(double(Value / 1000000)) + double(Value % 1000000) / 86400000000.0);
  case ntBorland:
    return TDateTime(double(Value));
  case ntMicrosoftTicks:
    return MicrosoftTicksToDateTime(Value);
  }
  return TDateTime(0.0);
}

qint64 DateTimeToUnixTime(TDateTime Value, TNumTimeType Kind) {
  double PerDay = 0;
  switch (Kind) {
  case ntUnixTimeSec:
    PerDay = 86400.0;
    break;
  case ntUnixTimeMilliSec:
    PerDay = 86400000.0;
    break;
  case ntUnixTimeMicroSec:
    PerDay = 86400000000.0;
    break;
  default:
    // Julian days, ticks and the plain day number are no Unix times and raise the assertion error.
    RaiseAssertionFailed("a Unix time kind", __FILE__, __LINE__);
  }
  if (!std::isfinite(Value.Value))
    RaiseInvalidDateTime(Value.Value);
  // Whole days and the fraction apart, so that whole units of a value far from 1970 come out exactly.
  const double Days = Value.Value - UnixEpochDay;
  const double WholeDays = std::trunc(Days);
  // Day 25570.5 in seconds is 1.5 days after the epoch: 1 * 86400 + 43200 = 129600.
  const double Units = WholeDays * PerDay + std::nearbyint((Days - WholeDays) * PerDay);
  return RoundToInt64(Units);
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Value) {
  // Month is tested before DaysInMonth uses it as an index. Value keeps its old content when the
  // date is refused.
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
    return false;
  Value = TDateTime(double(DaysFromCivil(Year, Month, Day)) + UnixEpochDay);
  return true;
}

bool TryEncodeTime(int Hour, int Minute, int Second, int MSec, TDateTime &Value) {
  // Neither 24:00 nor a second of 60 is accepted, so the result stays below 1; 12:00 gives 0.5.
  if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 || MSec < 0 || MSec > 999)
    return false;
  Value = TDateTime(double(((qint64(Hour) * 60 + Minute) * 60 + Second) * 1000 + MSec) / double(MSecsPerDay));
  return true;
}

namespace {

// The fixed layout "yyyy-mm-dd[ time]" or "time"; step 7 of `TextToDateTime`.
TDateTime ReadFixedLayout(const QString &Text) {
  auto Number = [](QStringView Part, int &Value) {
    bool Ok = false;
    const double D = QLocale::c().toDouble(Part, &Ok);
    // The limit keeps the conversion to int in range. Whether the number makes sense as a month or
    // an hour is left to TryEncodeDate and TryEncodeTime.
    if (!Ok || !std::isfinite(D) || std::fabs(D) > 1.0e9)
      return false;
    Value = int(std::nearbyint(D));
    return true;
  };
  bool HasDate = false;
  int Year = 0, Month = 0, Day = 0;
  QStringView Rest(Text);
  if (Text.contains(QLatin1Char('-'))) {
    // A "-" anywhere marks a text with a date, and the first one must follow a four-character
    // year.
    if (Text.indexOf(QLatin1Char('-')) != 4 || !Number(Rest.mid(0, 4), Year))
      return TDateTime(0.0);
    if (Text.size() < 8 || Text[7] != QLatin1Char('-') || !Number(Rest.mid(5, 2), Month))
      return TDateTime(0.0);
    if (Text.size() < 10 || !Number(Rest.mid(8, 2), Day))
      return TDateTime(0.0);
    HasDate = true;
    // Eleven characters are skipped: the ten of the date and one separator, whichever character
    // that is.
    Rest = Rest.mid(std::min<qsizetype>(11, Text.size()));
  }
  Rest = Rest.trimmed();
  bool HasTime = false;
  int Hour = 0, Minute = 0, Second = 0, MSec = 0;
  if (!Rest.isEmpty()) {
    if (Rest.size() < 3 || Rest[2] != QLatin1Char(':') || !Number(Rest.mid(0, 2), Hour))
      return TDateTime(0.0);
    HasTime = true;
    Rest = Rest.mid(3);
    if (!Rest.isEmpty()) {
      if (!Number(Rest.mid(0, 2), Minute))
        return TDateTime(0.0);
      Rest = Rest.mid(std::min<qsizetype>(2, Rest.size()));
      if (!Rest.isEmpty()) {
        if (Rest[0] != QLatin1Char(':') || !Number(Rest.mid(1, 2), Second))
          return TDateTime(0.0);
        Rest = Rest.mid(std::min<qsizetype>(3, Rest.size()));
        if (!Rest.isEmpty()) {
          if (Rest[0] != QLatin1Char('.'))
            return TDateTime(0.0);
          // Only three digits of the fraction are read and the rest is cut off, not rounded.
          // Shorter ones are scaled below: "5" becomes 5 * 10 * 10 = 500.
          const QStringView Fraction = Rest.mid(1, 3);
          if (!Number(Fraction, MSec) || MSec < 0)
            return TDateTime(0.0);
          for (qsizetype I = Fraction.size(); I < 3; ++I)
            MSec *= 10;
        }
      }
    }
  }
  TDateTime Date(0.0);
  TDateTime Time(0.0);
  if (HasDate && !TryEncodeDate(Year, Month, Day, Date))
    return TDateTime(0.0);
  if (HasTime && !TryEncodeTime(Hour, Minute, Second, MSec, Time))
    return TDateTime(0.0);
  if (!HasDate && !HasTime)
    return TDateTime(0.0);
  return TDateTime(CombineDateTime(Date.Value, Time.Value));
}

bool IsCompactDate(QStringView Text) {
  if (Text.size() < 8)
    return false;
  // This tests only the rough shape, so a month of 19 passes here and is refused when the date is
  // encoded.
  auto Digit = [&Text](int I, char16_t Low, char16_t High) { return Text[I] >= Low && Text[I] <= High; };
  return Digit(0, u'1', u'2') && Digit(1, u'0', u'9') && Digit(2, u'0', u'9') && Digit(3, u'0', u'9') &&
         Digit(4, u'0', u'1') && Digit(5, u'0', u'9') && Digit(6, u'0', u'3') && Digit(7, u'0', u'9');
}

TDateTime ReadDateTimeText(const QString &Source, TNumTimeType Kind) {
  QString Text = Source.trimmed();
  if (Text.isEmpty())
    return TDateTime(0.0);
  bool IsNumber = false;
  // Numbers come first, read in the user's locale. A bare "20240131" is therefore a number of the
  // given Kind, and the compact date below applies only when more text follows it.
  const double Number = QLocale::system().toDouble(Text, &IsNumber);
  if (IsNumber)
    return std::isfinite(Number) ? NumberToDateTime(Number, Kind) : TDateTime(0.0);
  // Without its Z the text carries no zone, so the time is taken as written and not moved from UTC
  // to local time.
  if (Text.endsWith(QLatin1Char('Z')) || Text.endsWith(QLatin1Char('z')))
    Text.chop(1);
  if (IsCompactDate(Text)) {
    // The later position goes first, so that it does not shift the earlier one: "20240131" becomes
    // "202401-31" and then "2024-01-31".
    Text.insert(6, QLatin1Char('-'));
    Text.insert(4, QLatin1Char('-'));
  }
  const qsizetype Colon = Text.lastIndexOf(QLatin1Char(':'));
  // A fraction written straight after the seconds gets its point: "12:30:45123" becomes
  // "12:30:45.123".
  if (Colon >= 0 && Text.size() - Colon - 1 > 2 && Text[Colon + 3].isDigit() && Text[Colon + 3].unicode() < 128)
    Text.insert(Colon + 3, QLatin1Char('.'));
  if (Text.contains(QLatin1Char('T')))
    return ISO8601ToDateTime(Text);
  return ReadFixedLayout(Text);
}

} // namespace

TDateTime TextToDateTime(const QString &Text, TNumTimeType Kind) {
  try {
    // A number outside the supported range raises further down; the handler turns that into 0.0
    // like any unreadable text, so callers cannot tell it from day 0.
    return ReadDateTimeText(Text, Kind);
  } catch (...) {
    return TDateTime(0.0);
  }
}

bool TryParseISO8601(const QString &Source, qint64 &MSecs) {
  // The text is read left to right with one position: date, time, then zone. MSecs receives
  // milliseconds since 1970-01-01 UTC and is written only on success.
  const QStringView Text(Source);
  const qsizetype N = Text.size();
  qsizetype Pos = 0;
  TIsoForm Form = TIsoForm::Unknown;
  bool HasDate = false;
  qint64 Days = 0;

  const bool TimeOnly =
      At(Text, 0, u'T') || At(Text, 0, u't') || (DigitRun(Text, 0) == 2 && At(Text, 2, u':'));
  if (!TimeOnly) {
    int Year = 0;
    if (!ReadDigits(Text, Pos, 4, Year))
      return false;
    HasDate = true;
    int Month = 1;
    int Day = 1;
    bool Ordinal = false;
    int OrdinalDay = 0;
    bool Week = false;
    int WeekNo = 0;
    int WeekDay = 1;
    const bool Extended = At(Text, Pos, u'-');
    // A year may stand alone, in which case month and day stay at 1.
    if (Pos < N && (Extended || At(Text, Pos, u'W') || At(Text, Pos, u'w') || DigitRun(Text, Pos) > 0)) {
      if (!SetForm(Form, Extended ? TIsoForm::Extended : TIsoForm::Basic))
        return false;
      if (Extended)
        ++Pos;
      if (At(Text, Pos, u'W') || At(Text, Pos, u'w')) {
        ++Pos;
        Week = true;
        if (!ReadDigits(Text, Pos, 2, WeekNo))
          return false;
        // The weekday may be left out and is then Monday.
        if (Extended ? At(Text, Pos, u'-') : DigitRun(Text, Pos) > 0) {
          if (Extended)
            ++Pos;
          if (!ReadDigits(Text, Pos, 1, WeekDay) || WeekDay < 1 || WeekDay > 7)
            return false;
        }
      } else {
        // The length of the digit run tells the forms apart: three digits are a day of the year,
        // two after a "-" a month with an optional day, and four without one month and day
        // together. "202401" fits none and is refused.
        const qsizetype Run = DigitRun(Text, Pos);
        if (Run == 3) {
          Ordinal = true;
          ReadDigits(Text, Pos, 3, OrdinalDay);
        } else if (Extended && Run == 2) {
          ReadDigits(Text, Pos, 2, Month);
          if (At(Text, Pos, u'-')) {
            ++Pos;
            if (!ReadDigits(Text, Pos, 2, Day))
              return false;
          }
        } else if (!Extended && Run == 4) {
          ReadDigits(Text, Pos, 2, Month);
          ReadDigits(Text, Pos, 2, Day);
        } else
          return false;
      }
    }
    if (Week) {
      if (WeekNo < 1 || WeekNo > 53)
        return false;
      // January 4 is always in ISO week 1, so going back to its Monday gives the start of the
      // count. For 2024-W05-3 that is January 1, plus 28 and 2 days: January 31.
      const qint64 Jan4 = DaysFromCivil(Year, 1, 4);
      Days = Jan4 - (IsoWeekday(Jan4) - 1) + qint64(WeekNo - 1) * 7 + (WeekDay - 1);
    } else if (Ordinal) {
      if (OrdinalDay < 1)
        return false;
      Days = DaysFromCivil(Year, 1, 1) + OrdinalDay - 1;
    } else {
      if (Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
        return false;
      Days = DaysFromCivil(Year, Month, Day);
    }
  }

  int Hour = 0, Minute = 0, Second = 0, MSec = 0;
  const bool HasTime = TimeOnly ? true : (At(Text, Pos, u'T') || At(Text, Pos, u't') || At(Text, Pos, u' '));
  if (HasTime) {
    if (At(Text, Pos, u'T') || At(Text, Pos, u't') || (!TimeOnly && At(Text, Pos, u' ')))
      ++Pos;
    // Hour, then minutes and seconds, each two digits (or "-" to leave the hour or minutes out).
    auto Part = [&](int &Value, bool AllowDash) {
      // A "-" leaves the value at 0, so "T-3015" is 00:30:15. Seconds cannot be skipped this way.
      if (AllowDash && At(Text, Pos, u'-')) {
        ++Pos;
        return true;
      }
      return ReadDigits(Text, Pos, 2, Value);
    };
    if (!Part(Hour, true))
      return false;
    // Parts that are missing stay 0, so "T12" is noon. Each colon or bare digit must agree with
    // the form the date set.
    for (int Index = 0; Index < 2; ++Index) {
      if (At(Text, Pos, u':')) {
        if (!SetForm(Form, TIsoForm::Extended))
          return false;
        ++Pos;
      } else if (DigitRun(Text, Pos) > 0) {
        if (!SetForm(Form, TIsoForm::Basic))
          return false;
      } else
        break;
      if (!Part(Index == 0 ? Minute : Second, Index == 0))
        return false;
    }
    if (At(Text, Pos, u',') || At(Text, Pos, u'.')) {
      ++Pos;
      if (!ReadFraction(Text, Pos, MSec))
        return false;
    }
  }

  bool HasZone = false;
  int Offset = 0; // minutes east of Greenwich
  // A zone is read only after a date. With a time alone it remains unread, and the check for
  // leftover characters refuses the text.
  if (HasDate && Pos < N) {
    if ((At(Text, Pos, u'Z') || At(Text, Pos, u'z')) && Pos == N - 1) {
      HasZone = true;
      ++Pos;
    } else if (At(Text, Pos, u'+') || At(Text, Pos, u'-')) {
      const int Sign = At(Text, Pos, u'+') ? 1 : -1;
      ++Pos;
      int ZoneHour = 0, ZoneMinute = 0;
      if (!ReadDigits(Text, Pos, 2, ZoneHour))
        return false;
      if (At(Text, Pos, u':'))
        ++Pos;
      // The zone's minutes are optional, so "+02", "+0200" and "+02:00" all give an offset of 120.
      if (Pos < N && !ReadDigits(Text, Pos, 2, ZoneMinute))
        return false;
      if (ZoneHour > 23 || ZoneMinute > 59)
        return false;
      HasZone = true;
      Offset = Sign * (ZoneHour * 60 + ZoneMinute);
    }
  }
  if (Pos != N)
    return false;
  if (Hour > 23 || Minute > 59 || Second > 59 || MSec > 999)
    return false;

  const qint64 TimeOfDay = ((qint64(Hour) * 60 + Minute) * 60 + Second) * 1000 + MSec;
  if (HasZone) {
    // An eastern offset is subtracted to reach UTC: 1970-01-01T02:00+02:00 gives 7200000 - 7200000
    // = 0.
    MSecs = Days * MSecsPerDay + TimeOfDay - qint64(Offset) * 60000;
    return true;
  }
  // Local time at its own date: the zone's rules for that day decide the offset.
  const QDate LocalDate = QDate(1970, 1, 1).addDays(Days);
  const QDateTime Local(LocalDate, QTime::fromMSecsSinceStartOfDay(int(TimeOfDay)), QTimeZone::systemTimeZone());
  if (!Local.isValid()) {
    // A wall time skipped by a clock change: take it with the offset in force just before.
    const QDateTime Before = QDateTime(LocalDate, QTime(0, 0), QTimeZone::systemTimeZone());
    MSecs = Days * MSecsPerDay + TimeOfDay - qint64(Before.offsetFromUtc()) * 1000;
    return true;
  }
  MSecs = Local.toMSecsSinceEpoch();
  return true;
}

bool TryISO8601ToDateTime(const QString &Text, TDateTime &Value) {
  qint64 MSecs = 0;
  if (!TryParseISO8601(Text, MSecs)) {
    Value = TDateTime(0.0);
    return false;
  }
  // The instant is turned back into the local wall time. For a text without a zone this normally
  // returns the time as written; one with a zone is shifted.
  const QDateTime Local =
      QDateTime::fromMSecsSinceEpoch(MSecs, QTimeZone::utc()).toTimeZone(QTimeZone::systemTimeZone());
  TDateTime Date(0.0);
  TDateTime Time(0.0);
  const QDate D = Local.date();
  const QTime T = Local.time();
  // A shift to local time can move a date out of the years 1 to 9999, so encoding may fail even
  // after a successful parse. Value is then 0.0.
  if (!Local.isValid() || !TryEncodeDate(D.year(), D.month(), D.day(), Date) ||
      !TryEncodeTime(T.hour(), T.minute(), T.second(), T.msec(), Time)) {
    Value = TDateTime(0.0);
    return false;
  }
  Value = TDateTime(CombineDateTime(Date.Value, Time.Value));
  return true;
}

TDateTime ISO8601ToDateTime(const QString &Text) {
  TDateTime Result(0.0);
  TryISO8601ToDateTime(Text, Result);
  return Result;
}

int GetLocalTimeZoneBias() {
  // The sign is that of UTC minus local time: two hours east of Greenwich gives -120. It holds for
  // the present moment and changes with daylight saving time.
  return -QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTimeUtc()) / 60;
}

// ----- literals -----

void RaiseHexConversionError() { throw EConvertError(QStringLiteral("Conversion error hex to string")); }

int HexCharToNibble(QChar C) {
  const char16_t U = C.unicode();
  if (U >= u'0' && U <= u'9')
    return U - u'0';
  if (U >= u'A' && U <= u'F')
    return U - u'A' + 10;
  if (U >= u'a' && U <= u'f')
    return U - u'a' + 10;
  RaiseHexConversionError();
}

quint8 HexPairToByte(QChar High, QChar Low) {
  return static_cast<quint8>(HexCharToNibble(High) * 16 + HexCharToNibble(Low));
}

QByteArray HexToBytes(QStringView Text) {
  // Each byte takes two digits, so an odd length is refused before anything is converted.
  if (Text.size() % 2 != 0)
    RaiseHexConversionError();
  QByteArray Result(Text.size() / 2, Qt::Uninitialized);
  for (qsizetype Pos = 0; Pos < Result.size(); ++Pos)
    Result[Pos] = static_cast<char>(HexPairToByte(Text[2 * Pos], Text[2 * Pos + 1]));
  return Result;
}

QString BytesToHex(const QByteArray &Bytes) { return QString::fromLatin1(Bytes.toHex().toUpper()); }

bool IsBlobLiteral(QStringView Text) {
  // Only the frame is checked, with x'' as the shortest form. Wrong digits inside raise later, in
  // HexToBytes.
  return Text.size() >= 3 && (Text[0] == QLatin1Char('x') || Text[0] == QLatin1Char('X')) &&
         Text[1] == QLatin1Char('\'') && Text.back() == QLatin1Char('\'');
}

QByteArray LiteralToBytes(const QString &Text) {
  // The two leading characters and the closing quote are left out: x'0A' has 5 characters, of
  // which 2 are digits.
  if (IsBlobLiteral(Text))
    return HexToBytes(QStringView(Text).mid(2, Text.size() - 3));
  // Text in single quotes loses them and has its doubled quotes undone; other text is taken whole.
  // Either way the bytes are UTF-8.
  if (Text.size() > 1 && Text.front() == QLatin1Char('\'') && Text.back() == QLatin1Char('\'')) {
    QString Inner = Text.mid(1, Text.size() - 2);
    Inner.replace(QStringLiteral("''"), QStringLiteral("'"));
    return Inner.toUtf8();
  }
  return Text.toUtf8();
}

QString BytesToBlobLiteral(const QByteArray &Bytes) {
  // No bytes are written as an empty text literal, not as x''.
  if (Bytes.isEmpty())
    return QStringLiteral("''");
  return QStringLiteral("x'") + BytesToHex(Bytes) + QLatin1Char('\'');
}

QString GUIDToBlobLiteral(const TGUID &Guid) { return BytesToBlobLiteral(GUIDToBytes(Guid)); }

QString FloatToSQLText(double Value) {
  // SQL has no literal for NaN or the infinities, so they are written as null.
  if (std::isnan(Value) || std::isinf(Value))
    return QStringLiteral("null");
  return QString::number(Value, 'g', QLocale::FloatingPointShortest);
}

bool FieldToSQLLiteral(TField *Field, QString &Text) {
  // Null is settled before the type, so even a field of an unsupported type succeeds when it is
  // null. For such a type with a value the answer is false and Text keeps its old content.
  if (Field->IsNull()) {
    Text = QStringLiteral("null");
    return true;
  }
  const auto Quoted = [](QString Value) {
    // Inner quotes are doubled before the outer ones are added, so O'Brien becomes 'O''Brien'.
    Value.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + Value + QLatin1Char('\'');
  };
  switch (Field->DataType()) {
  case ftString:
  case ftMemo:
    Text = Quoted(Field->AsString());
    return true;
  case ftWideString:
  case ftWideMemo:
    Text = Quoted(Field->AsWideString());
    return true;
  case ftInteger:
  case ftLargeint:
    Text = Field->AsString();
    return true;
  case ftBoolean:
    Text = Field->AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    return true;
  case ftFloat:
  case ftCurrency:
    Text = FloatToSQLText(Field->AsFloat());
    return true;
  case ftDate:
    Text = Quoted(DateToSQLText(Field->AsDateTime()));
    return true;
  case ftTime:
    Text = Quoted(TimeToSQLText(Field->AsDateTime()));
    return true;
  case ftDateTime:
    Text = Quoted(DateTimeToSQLText(Field->AsDateTime()));
    return true;
  case ftBlob:
  case ftGraphic:
    Text = BytesToBlobLiteral(Field->AsVariant().toByteArray());
    return true;
  case ftGuid:
    Text = GetGUIDFieldText(Field, true);
    return true;
  default:
    return false;
  }
}

// ----- limits -----

namespace {
std::atomic<int> &MaxBlobSizeValue() {
  static std::atomic<int> Value{100000};
  return Value;
}
std::atomic<bool> &GridThumbTrackingValue() {
  static std::atomic<bool> Value{true};
  return Value;
}
} // namespace

// Relaxed order is enough, since the value stands alone and no other data is published with it.
int MaxBlobSize() { return MaxBlobSizeValue().load(std::memory_order_relaxed); }

// The value is stored without a range check, so readers get zero or negative numbers as they were
// set.
void SetMaxBlobSize(int Value) { MaxBlobSizeValue().store(Value, std::memory_order_relaxed); }

bool GridThumbTracking() { return GridThumbTrackingValue().load(std::memory_order_relaxed); }

void SetGridThumbTracking(bool Value) { GridThumbTrackingValue().store(Value, std::memory_order_relaxed); }
