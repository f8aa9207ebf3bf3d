#include "Orlo.SQLite3.SQLClasses.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Keywords.h"

#include "Platform.SysUtils.h"

#include <QStringList>
#include <QStringView>

namespace {

QString WithAsciiCase(const QString &Value, TSQLLetterCase Case) {
  if (Case == lcLowerCase)
    return AsciiLowerCase(Value);
  QString Result = Value;
  for (QChar &C : Result) {
    const char16_t U = C.unicode();
    if (U >= u'a' && U <= u'z')
      C = QChar(char16_t(U - 32));
  }
  return Result;
}

bool IsNameChar(char16_t C) {
  if (C >= 127)
    return true;
  if ((C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'))
    return true;
  switch (C) {
  case u'!':
  case u'#':
  case u'$':
  case u'@':
  case u'[':
  case u'\\':
  case u']':
  case u'^':
  case u'_':
  case u'{':
  case u'}':
  case u'~':
    return true;
  default:
    return false;
  }
}

// A whole quoted text: brackets without "]" inside, or quotes whose inner occurrences are all doubled.
bool IsWellFormedQuoted(QStringView Text, bool AllowBrackets) {
  if (Text.size() < 2)
    return false;
  const char16_t Open = Text.front().unicode();
  const char16_t Close = Text.back().unicode();
  if (Open == u'[')
    return AllowBrackets && Close == u']' && !Text.mid(1, Text.size() - 2).contains(QLatin1Char(']'));
  if ((Open != u'"' && Open != u'\'' && Open != u'`') || Close != Open)
    return false;
  for (qsizetype Pos = 1; Pos < Text.size() - 1; ++Pos) {
    if (Text[Pos].unicode() != Open)
      continue;
    if (Pos + 1 < Text.size() - 1 && Text[Pos + 1].unicode() == Open)
      ++Pos;
    else
      return false;
  }
  return true;
}

} // namespace

TSQLFormatOptions &SQLFormatOptions() {
  static TSQLFormatOptions Options;
  return Options;
}

void TSQLBuilder::Append(const QString &Value) {
  FStringBuilder += Value;
  for (const QChar C : Value) {
    if (C == QLatin1Char('\r') || C == QLatin1Char('\n'))
      FCurrentCol = 0;
    else
      ++FCurrentCol;
  }
}

void TSQLBuilder::AppendIdentifier(const QString &Value) { Append(GetAsIdentifier(Value)); }

void TSQLBuilder::AppendObject(const QString &Value) { Append(GetAsObject(Value)); }

void TSQLBuilder::AppendKeyword(const QString &Value) { Append(GetAsKeyword(Value)); }

QString TSQLBuilder::GetAsIdentifier(const QString &Value) { return QuoteIdentifier(Value); }

QString TSQLBuilder::GetAsObject(const QString &Value) { return QuoteQualifiedName(Value); }

QString TSQLBuilder::GetAsKeyword(const QString &Value) {
  return WithAsciiCase(Value, SQLFormatOptions().KeywordCase);
}

QString TSQLBuilder::GetAsFunction(const QString &Value) {
  return WithAsciiCase(Value, SQLFormatOptions().FunctionCase);
}

bool IsSQLKeyword(const QString &Word) {
  if (Word.isEmpty())
    return false;
  return SQLiteKeywords().Contains(WithAsciiCase(Word, lcUpperCase));
}

bool IsValidSQLName(const QString &Text) {
  if (Text.isEmpty())
    return false;
  const char16_t First = Text.front().unicode();
  const bool Enclosed = Text.size() >= 2 && ((First == u'[' && Text.back() == QLatin1Char(']')) ||
                                             ((First == u'"' || First == u'\'' || First == u'`') &&
                                              Text.back().unicode() == First));
  if (Enclosed)
    return IsWellFormedQuoted(Text, true);
  if (First >= u'0' && First <= u'9')
    return false;
  for (const QChar C : Text)
    if (!IsNameChar(C.unicode()))
      return false;
  // A lone bracket passes the character test but is no name.
  return !(Text.size() == 1 && (First == u'[' || First == u']'));
}

QString Spaces(int Count) { return Count > 0 ? QString(Count, QLatin1Char(' ')) : QString(); }

QString IndentLines(const QString &Text, int Count, bool IndentFirst) {
  if (Text.isEmpty())
    return QString();
  QStringList Lines;
  qsizetype Start = 0;
  for (qsizetype Pos = 0; Pos < Text.size(); ++Pos) {
    const QChar C = Text[Pos];
    if (C != QLatin1Char('\r') && C != QLatin1Char('\n'))
      continue;
    Lines.append(Text.mid(Start, Pos - Start));
    if (C == QLatin1Char('\r') && Pos + 1 < Text.size() && Text[Pos + 1] == QLatin1Char('\n'))
      ++Pos;
    Start = Pos + 1;
  }
  if (Start < Text.size())
    Lines.append(Text.mid(Start));
  const QString Indent = Spaces(Count);
  QString Result;
  for (qsizetype Index = 0; Index < Lines.size(); ++Index) {
    if (Index > 0)
      Result += QStringLiteral("\r\n");
    if (Index > 0 || IndentFirst)
      Result += Indent;
    Result += Lines[Index];
  }
  return Result;
}

bool IsQuotedLiteral(const QString &Text) { return IsWellFormedQuoted(Text, false); }

bool ContainsOperatorChars(const QString &Text) {
  for (const QChar C : Text) {
    switch (C.unicode()) {
    case u'"':
    case u'$':
    case u'%':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u'.':
    case u'/':
    case u':':
    case u';':
    case u'<':
    case u'=':
    case u'>':
    case u'?':
    case u'@':
    case u'`':
    case u'|':
      return true;
    default:
      break;
    }
  }
  return false;
}

bool NeedsEnclosingParens(const QString &Text) {
  const QStringView Trimmed = TrimBlanksAndControls(Text);
  if (Trimmed.size() < 2 || Trimmed.front() != QLatin1Char('(') || Trimmed.back() != QLatin1Char(')'))
    return true;
  const QStringView Inner = Trimmed.mid(1, Trimmed.size() - 2);
  int Depth = 1;
  char16_t Close = 0;
  for (const QChar C : Inner) {
    const char16_t U = C.unicode();
    if (Close != 0) {
      if (U == Close)
        Close = 0;
      continue;
    }
    switch (U) {
    case u'"':
    case u'\'':
    case u'`':
      Close = U;
      break;
    case u'[':
      Close = u']';
      break;
    case u'(':
      ++Depth;
      break;
    case u')':
      if (--Depth == 0)
        return true;
      break;
    default:
      break;
    }
  }
  return false;
}

QString ParenthesizeIfNeeded(const QString &Text) {
  if (!IsQuotedLiteral(Text) && ContainsOperatorChars(Text) && NeedsEnclosingParens(Text))
    return QLatin1Char('(') + Text + QLatin1Char(')');
  return Text;
}
