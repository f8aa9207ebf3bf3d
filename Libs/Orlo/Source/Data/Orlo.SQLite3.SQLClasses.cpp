/*
 * Holds the text-level helpers that writers of SQL share: letter case, name and literal tests,
 * line indentation, and a builder that collects text while tracking the column. The letter case
 * comes from one mutable options record, read anew on each conversion, so text already built keeps
 * its old case. IndentLines and NeedsEnclosingParens scan character by character and remember the
 * closing quote they wait for; a doubled quote needs no special case there, since it closes the
 * literal and at once reopens it.
 */
#include "Orlo.SQLite3.SQLClasses.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Keywords.h"

#include "Platform.SysUtils.h"

#include <QStringView>

#include <algorithm>

namespace {

QString WithAsciiCase(const QString &Value, TSQLLetterCase Case) {
  if (Case == lcLowerCase)
    return AsciiLowerCase(Value);
  // A text without a lower-case letter is shared, not copied: keywords are mostly written upper case.
  const auto IsLower = [](QChar C) { return C.unicode() >= u'a' && C.unicode() <= u'z'; };
  if (std::none_of(Value.cbegin(), Value.cend(), IsLower))
    return Value;
  QString Result = Value;
  for (QChar &C : Result) {
    // Only a to z are shifted (97 - 32 = 65, 'a' to 'A'), so accented letters keep their code, in
    // line with SQLite's ASCII-only case folding of keywords.
    if (IsLower(C))
      C = QChar(char16_t(C.unicode() - 32));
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
  // The closing quote at the last position is kept out of the scan, so it cannot serve as the
  // second half of a pair: 'a''b' passes because positions 2 and 3 pair up, while 'a'' fails
  // because the quote at position 2 has only the closing quote after it.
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
  // Created on the first call and then shared; callers get a reference, so an assignment through
  // it changes the options for the whole process.
  static TSQLFormatOptions Options;
  return Options;
}

void TSQLBuilder::Append(const QString &Value) {
  FStringBuilder += Value;
  // Counts UTF-16 units, and CR and LF each reset the column: "ab", CR, LF, "cd" leaves it at 2.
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
  // The list is searched in upper case whatever KeywordCase says, so the formatting options cannot
  // change the answer.
  return SQLiteKeywords().Contains(WithAsciiCase(Word, lcUpperCase));
}

bool IsValidSQLName(const QString &Text) {
  if (Text.isEmpty())
    return false;
  const char16_t First = Text.front().unicode();
  const bool Enclosed = Text.size() >= 2 && ((First == u'[' && Text.back() == QLatin1Char(']')) ||
                                             ((First == u'"' || First == u'\'' || First == u'`') &&
                                              Text.back().unicode() == First));
  // An enclosed text is judged as a quoted name only and does not fall through to the character
  // test: [a]b] is refused, though each of its characters is a name character.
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
  const QString Indent = Spaces(Count);
  const qsizetype Size = Text.size();
  QString Result;
  Result.reserve(Size + Size / 8);
  if (IndentFirst)
    Result += Indent;
  // A line break inside a string or a quoted name is part of its value and stays exactly as it is; "--"
  // comments are followed so that a quote inside one opens nothing.
  char16_t Close = 0;
  bool LineComment = false;
  bool BlockComment = false;
  for (qsizetype Pos = 0; Pos < Size;) {
    const char16_t C = Text[Pos].unicode();
    const char16_t Next = Pos + 1 < Size ? Text[Pos + 1].unicode() : 0;
    if (Close != 0) {
      if (C == Close)
        Close = 0;
      Result += QChar(C);
      ++Pos;
      continue;
    }
    if (C == u'\r' || C == u'\n') {
      const qsizetype After = (C == u'\r' && Next == u'\n') ? Pos + 2 : Pos + 1;
      LineComment = false;
      // A final line break ends the last line and adds no empty one.
      if (After >= Size)
        break;
      Result += QStringLiteral("\r\n");
      Result += Indent;
      Pos = After;
      continue;
    }
    if (!LineComment && !BlockComment) {
      if (C == u'-' && Next == u'-') {
        LineComment = true;
      } else if (C == u'/' && Next == u'*') {
        BlockComment = true;
        Result += QStringLiteral("/*");
        Pos += 2;
        continue;
      } else if (C == u'\'' || C == u'"' || C == u'`') {
        Close = C;
      } else if (C == u'[') {
        Close = u']';
      }
    } else if (BlockComment && C == u'*' && Next == u'/') {
      BlockComment = false;
      Result += QStringLiteral("*/");
      Pos += 2;
      continue;
    }
    Result += QChar(C);
    ++Pos;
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
  // Depth counts the outer parenthesis as already open. In "(a) + (b)" the first inner ")" brings
  // it to 0, so the outer two do not form a pair and the result is true; in "((a)+(b))" it stays
  // at 1 or above and the result is false.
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
  // a+b becomes (a+b), while 'a+b' stays as it is: the literal test is needed because the quotes
  // themselves count as operator characters.
  if (!IsQuotedLiteral(Text) && ContainsOperatorChars(Text) && NeedsEnclosingParens(Text))
    return QLatin1Char('(') + Text + QLatin1Char(')');
  return Text;
}
