/*
 * Writes a tree of SQL nodes back as SQLite text in one fixed layout and checks the strings that
 * go into it. Setters test a value before storing it, so a refused value throws and leaves the
 * node as it was. A node's Text() builds its string from the Text() of its children, bringing
 * clauses into the order SQLite's grammar wants. The way from text to nodes goes through one
 * process-wide parser function, which must be installed before expressions are set from text,
 * statements are cloned or trigger bodies are assigned. Parents own their children through unique
 * pointers.
 */
#include "Orlo.SQLite3.SQLClasses.Tree.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.TinyParser.h"

#include "Platform.SysUtils.h"

#include <QStringView>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// The line break of all written SQL is the pair "\r\n" on every platform, so the same tree gives
// the same text everywhere. The string is built once, on first use, and handed out by reference.
const QString &CrLf() {
  static const QString Value = QStringLiteral("\r\n");
  return Value;
}

// Asked for at each use and not stored in a node, so a changed setting shows in the next call of a
// Text() method.
int IndentWidth() { return SQLFormatOptions().Indent; }

// A missing child counts as empty text. A caller that has already written a keyword in front of
// the child still gets its keyword written, followed by nothing.
QString TextOf(const TSQLBase *Node) { return Node != nullptr ? Node->Text() : QString(); }

// Stores Value in Field and frees what Field held, unless both are the same node.
template <class TField, class TValue> void AssignNode(std::unique_ptr<TField> &Field, std::unique_ptr<TValue> Value) {
  // When a caller passes the node that Field already owns, two unique pointers hold the same
  // object. Moving it in would delete the old node, which is also the new one, and leave Field
  // dangling. Releasing Value leaves Field as the single owner. Two null pointers take this path
  // too and nothing happens.
  if (Value.get() == Field.get()) {
    (void)Value.release();
    return;
  }
  Field = std::move(Value);
}

// ---------------------------------------------------------------------------------------------------------
// Checks of texts that are written unchanged.
// ---------------------------------------------------------------------------------------------------------

QString ShortForMessage(const QString &Value) {
  constexpr qsizetype MaxLength = 100;
  // A value of exactly 100 characters is kept whole; one of 101 is cut to its first 100 plus
  // "...", which makes 103 characters in the message.
  if (Value.size() <= MaxLength)
    return Value;
  return Value.left(MaxLength) + QStringLiteral("...");
}

// Common exit of the checks below: throws EArgumentException and does not return, so a setter that
// calls a check first never reaches its assignment with a refused value.
[[noreturn]] void RaiseInvalid(const char *What, const QString &Value) {
  // Both arguments go into one arg() call, which replaces the two markers in a single pass. With
  // two chained calls, a "%2" inside the first inserted text would be taken for a marker.
  throw EArgumentException(QStringLiteral("Invalid %1: %2").arg(QLatin1String(What), ShortForMessage(Value)));
}

// Covers ASCII blanks alone. A no-break space or another Unicode space is not a blank here, so the
// scanners below count it as part of a token.
bool IsBlank(char16_t C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n' || C == u'\f' || C == u'\v'; }

bool IsAsciiLetterOrDigit(char16_t C) {
  return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}

bool IsHexDigit(char16_t C) {
  return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'F') || (C >= u'a' && C <= u'f');
}

// The words of Value separated by single blanks, ASCII letters in upper case.
QString NormalizeWords(const QString &Value) {
  // Blanks are remembered and written only when another character follows. Leading blanks are
  // dropped because Result is still empty, trailing ones because nothing comes after them. For
  // example "  not \n deferrable " becomes "NOT DEFERRABLE". Comments are not skipped, so a phrase
  // with a comment inside matches no list.
  QString Result;
  bool PendingBlank = false;
  for (const QChar C : Value) {
    const char16_t U = C.unicode();
    if (IsBlank(U)) {
      PendingBlank = !Result.isEmpty();
      continue;
    }
    if (PendingBlank)
      Result += QLatin1Char(' ');
    PendingBlank = false;
    // Lower case ASCII letters lie 32 above their capitals, as 'a' = 97 and 'A' = 65. Other
    // characters are copied as they are, so the result does not depend on a locale.
    Result += (U >= u'a' && U <= u'z') ? QChar(char16_t(U - 32)) : C;
  }
  return Result;
}

// Only Value is normalized. The phrases must already be in upper case with single blanks between
// the words, or they can never match.
bool IsOneOfPhrases(const QString &Value, std::initializer_list<const char *> Phrases) {
  const QString Words = NormalizeWords(Value);
  for (const char *Phrase : Phrases)
    if (Words == QLatin1String(Phrase))
      return true;
  return false;
}

// An empty Value is always accepted: the phrase is then not written.
void CheckPhrase(const QString &Value, std::initializer_list<const char *> Phrases, const char *What) {
  // Emptiness is tested on the value itself, not on its words: a value of blanks alone is not
  // empty, normalizes to no words and is refused. Setters store the value as it was given, so code
  // that compares it later has to normalize or trim it again.
  if (!Value.isEmpty() && !IsOneOfPhrases(Value, Phrases))
    RaiseInvalid(What, Value);
}

// What the place a text is written into permits. The defaults describe a piece of one statement
// that must hold at least one token.
struct TFragmentRules {
  // Blanks and comments do not count as tokens, so a text made of nothing else is still an empty
  // one.
  bool AllowEmpty = false;
  // Concerns commas at parenthesis depth 0. The comma in "f(a, b)" is at depth 1 and passes under
  // either setting.
  bool AllowTopLevelComma = true;
  bool AllowSemicolon = false;
  // A "--" comment may run to the end of the text because the writer puts a line break after it.
  bool AllowOpenLineComment = false;
};

// Valid is the verdict. After a refusal the other two fields tell only what was seen up to the
// point where the walk stopped.
struct TFragmentScan {
  bool Valid = false;
  bool HasToken = false;
  // Position of the first ";" outside quotes and comments, or -1.
  qsizetype FirstSemicolon = -1;
};

// Walks Text the way SQLite's tokenizer does (strings, quoted names, comments) and tells whether it can stand
// inside a statement without ending it or starting another one.
TFragmentScan ScanFragment(QStringView Text, const TFragmentRules &Rules) {
  // Starts out invalid, so each early return below is a refusal. Valid is set at the very end,
  // once the whole text has been walked.
  TFragmentScan Result;
  const qsizetype Length = Text.size();
  int Depth = 0;
  qsizetype Pos = 0;
  while (Pos < Length) {
    const char16_t U = Text[Pos].unicode();
    // Past the end the lookahead is a zero character, which none of the two-character tests below
    // matches.
    const char16_t Next = Pos + 1 < Length ? Text[Pos + 1].unicode() : char16_t(0);
    // SQLite takes a zero character for the end of the SQL text, so whatever the writer puts after
    // it would be lost.
    if (U == 0)
      return Result;
    if (IsBlank(U)) {
      ++Pos;
      continue;
    }
    if (U == u'-' && Next == u'-') {
      // Only a line feed ends a "--" comment; a carriage return alone does not. By default an open
      // one is refused, because a closing parenthesis or keyword that the writer puts after the
      // fragment on the same line would become part of the comment.
      const qsizetype End = Text.indexOf(QLatin1Char('\n'), Pos + 2);
      if (End < 0 && !Rules.AllowOpenLineComment)
        return Result;
      Pos = End < 0 ? Length : End + 1;
      continue;
    }
    if (U == u'/' && Next == u'*') {
      const qsizetype End = Text.indexOf(QLatin1String("*/"), Pos + 2);
      if (End < 0)
        return Result;
      Pos = End + 2;
      continue;
    }
    Result.HasToken = true;
    if (U == u'\'' || U == u'"' || U == u'`') {
      // Inside quotes a doubled quote character stands for one and does not close. In 'it''s' the
      // quote at index 3 is followed by another, so the scan jumps to 5; the quote at index 6
      // closes and the walk goes on at 7. Parentheses, commas and semicolons in between are
      // skipped and count for nothing.
      qsizetype Scan = Pos + 1;
      bool Closed = false;
      while (Scan < Length) {
        const char16_t Inner = Text[Scan].unicode();
        if (Inner == 0)
          return Result;
        if (Inner == U) {
          if (Scan + 1 < Length && Text[Scan + 1].unicode() == U) {
            Scan += 2;
            continue;
          }
          Closed = true;
          break;
        }
        ++Scan;
      }
      if (!Closed)
        return Result;
      Pos = Scan + 1;
      continue;
    }
    if (U == u'[') {
      // Bracketed names know no doubled bracket: the first "]" closes the name.
      const qsizetype End = Text.indexOf(QLatin1Char(']'), Pos + 1);
      if (End < 0 || Text.mid(Pos, End - Pos).contains(QChar(0)))
        return Result;
      Pos = End + 1;
      continue;
    }
    if (U == u';') {
      // Kept also when semicolons are allowed, because TCreateViewStmt::SetSelectSQL cuts its
      // query at this position.
      if (Result.FirstSemicolon < 0)
        Result.FirstSemicolon = Pos;
      if (!Rules.AllowSemicolon)
        return Result;
    }
    if (U == u'(') {
      ++Depth;
    } else if (U == u')') {
      // A text may have as many opening as closing parentheses and still break out of the place it
      // is written into. "1) OR (1" is refused at index 1, where the depth would fall to -1 and
      // the parenthesis would close one of the caller's.
      if (--Depth < 0)
        return Result;
    } else if (U == u',' && Depth == 0 && !Rules.AllowTopLevelComma) {
      return Result;
    }
    ++Pos;
  }
  // A depth above 0, as after "(a", means that the text would take a closing parenthesis the
  // caller writes for itself.
  Result.Valid = Depth == 0 && (Result.HasToken || Rules.AllowEmpty);
  return Result;
}

bool IsSafeFragment(QStringView Text, const TFragmentRules &Rules) { return ScanFragment(Text, Rules).Valid; }

// One expression: no ";", balanced parentheses, no comma outside parentheses.
bool IsSafeExpression(const QString &Text) {
  TFragmentRules Rules;
  // At depth 0 a comma would turn one expression into two list items: "a, b" is refused while
  // "max(a, b)" passes.
  Rules.AllowTopLevelComma = false;
  return IsSafeFragment(Text, Rules);
}

// An empty value means that the part is absent and passes. A value with nothing but blanks or
// comments is refused, since it holds no token to write.
void CheckExpressionText(const QString &Value, const char *What) {
  if (!Value.isEmpty() && !IsSafeExpression(Value))
    RaiseInvalid(What, Value);
}

bool IsStringLiteral(const QString &Value) {
  // The first test pins the quote to a single one, so a name in double quotes is not taken for a
  // string.
  return Value.startsWith(QLatin1Char('\'')) && IsQuotedLiteral(Value);
}

bool IsBlobLiteralToken(const QString &Value) {
  if (!IsBlobLiteral(Value))
    return false;
  // Looks at what stands between the quotes. In X'0AFF', seven characters long, these are
  // positions 2 to 5. The shape test above has to come first, since the loop takes the two leading
  // characters and the closing quote for granted.
  for (qsizetype Pos = 2; Pos < Value.size() - 1; ++Pos)
    if (!IsHexDigit(Value[Pos].unicode()))
      return false;
  return true;
}

// One name token: a plain word or one whole quoted name.
bool IsNameToken(const QString &Value) {
  // A plain word that holds a bracket is refused, because a bracket would start or end a quoted
  // name in the middle of it. Brackets are accepted where the whole value is one quoted name.
  return IsQuotedIdentifier(Value) || (IsValidSQLName(Value) && !Value.contains(QLatin1Char('[')) &&
                                       !Value.contains(QLatin1Char(']')));
}

// True for an empty value as well. IsTokenValue, which calls it, has let empty values through
// before it gets here.
bool AllCharsIn(const QString &Value, bool (*Accept)(char16_t)) {
  return std::all_of(Value.begin(), Value.end(), [Accept](QChar C) { return Accept(C.unicode()); });
}

// Decides per token kind what may be stored in a TSQLItem. The strictness follows from
// TSQLItem::Text: kinds it passes through identifier quoting accept any text without a zero
// character, while kinds it writes unchanged must have the shape of their token.
bool IsTokenValue(TSQLToken Kind, const QString &Value) {
  // Accepting an empty value for every kind lets a caller clear an item's value before changing
  // its kind.
  if (Value.isEmpty())
    return true;
  if (Value.contains(QChar(0)))
    return false;
  switch (Kind) {
  case stIdentifier:
  case stCollateOption:
    return true;
  case stIntegerLiteral:
  case stFloatingPointLiteral:
    // Tests the characters, not the grammar of numbers. Letters are allowed for exponents and
    // hexadecimal digits, as in "1e-5" and "0x1F", and the underscore as a digit separator.
    return AllCharsIn(Value, [](char16_t C) {
      return IsAsciiLetterOrDigit(C) || C == u'.' || C == u'+' || C == u'-' || C == u'_';
    });
  case stStringLiteral:
    return IsStringLiteral(Value);
  case stBlobLiteral:
    return IsBlobLiteralToken(Value);
  case stKeyword:
    return AllCharsIn(Value, [](char16_t C) { return IsAsciiLetterOrDigit(C) || C == u'_'; });
  case stOperator:
    return AllCharsIn(Value, [](char16_t C) {
      return QStringView(u"+-~*/%|<>=!&").contains(QChar(C));
    });
  case stFunction:
    return IsNameToken(Value);
  case stBindParam:
    // Needs one of the parameter signs in front and no blank anywhere. The fragment scan then
    // refuses a semicolon, an open quote or comment and an unbalanced parenthesis, while a name
    // such as "$a(b)" passes.
    return QStringView(u"?:@$#").contains(Value.front()) &&
           std::none_of(Value.begin(), Value.end(), [](QChar C) { return IsBlank(C.unicode()); }) &&
           IsSafeFragment(Value, TFragmentRules());
  case stDot:
    return Value == QLatin1String(".");
  case stOpenParen:
    return Value == QLatin1String("(");
  case stCloseParen:
    return Value == QLatin1String(")");
  case stComma:
    return Value == QLatin1String(",");
  case stAll:
    return Value == QLatin1String("*");
  case stNone:
  case stUnknown:
  case stNumber:
    break;
  }
  // Kinds without a fixed shape: one token that cannot close or end anything around it.
  TFragmentRules Rules;
  // Reached by the three kinds that leave the switch with break. Parentheses are refused even when
  // they are balanced, which is stricter than for an expression.
  Rules.AllowTopLevelComma = false;
  return !Value.contains(QLatin1Char('(')) && !Value.contains(QLatin1Char(')')) && IsSafeFragment(Value, Rules);
}

void CheckTokenValue(TSQLToken Kind, const QString &Value) {
  if (!IsTokenValue(Kind, Value))
    RaiseInvalid("expression token", Value);
}

void CheckOrderDir(const QString &Value) { CheckPhrase(Value, {"ASC", "DESC"}, "sort order"); }

void CheckLimitWord(const QString &Value) { CheckPhrase(Value, {"LIMIT"}, "LIMIT keyword"); }

// The comma is the short form "LIMIT x, y". It is stored in the place of the OFFSET word and
// written between the two expressions.
void CheckOffsetWord(const QString &Value) { CheckPhrase(Value, {"OFFSET", ","}, "OFFSET keyword"); }

// An empty kind is refused: the statement's first word comes from it.
void CheckStatementKind(const QString &Value, const char *Verb, const char *What) {
  // With the verb INSERT this accepts "INSERT" and "INSERT OR " followed by one of the five
  // resolutions, in any letter case and spacing, such as "insert  or replace". Verb must be in
  // upper case, since it is compared with normalized words.
  const QString Words = NormalizeWords(Value);
  const QString Plain = QLatin1String(Verb);
  const QStringList Resolutions = {QStringLiteral("ROLLBACK"), QStringLiteral("ABORT"), QStringLiteral("FAIL"),
                                   QStringLiteral("IGNORE"), QStringLiteral("REPLACE")};
  bool Valid = Words == Plain;
  for (const QString &Resolution : Resolutions)
    Valid = Valid || Words == Plain + QStringLiteral(" OR ") + Resolution;
  if (!Valid)
    RaiseInvalid(What, Value);
}

// ---------------------------------------------------------------------------------------------------------
// Item lists.
// ---------------------------------------------------------------------------------------------------------

// Frees nodes whose item lists may nest very deeply: the items of every list are moved out before the list
// is freed, so no destructor recurses into a nested list.
void DisposeNodes(std::vector<std::unique_ptr<TSQLBase>> Nodes) {
  // Works as a stack, so the depth of nesting costs heap memory and not call stack. A long chain
  // of nested expressions would otherwise need one destructor call inside another for every level.
  while (!Nodes.empty()) {
    std::unique_ptr<TSQLBase> Node = std::move(Nodes.back());
    Nodes.pop_back();
    if (auto *List = dynamic_cast<TSQLList *>(Node.get())) {
      // After this the list is empty. When Node goes out of scope at the end of the pass, its
      // destructor finds no children left to free.
      std::vector<std::unique_ptr<TSQLBase>> Inner = List->Items().ExtractAll();
      for (std::unique_ptr<TSQLBase> &Item : Inner)
        Nodes.push_back(std::move(Item));
    }
  }
}

// True when Text is Word (given in upper case) in any ASCII letter case.
bool IsWord(const QString &Text, const char *Word) {
  const QLatin1String Expected(Word);
  if (Text.size() != Expected.size())
    return false;
  // The sizes are equal here, so one index fits both texts. Blanks are not trimmed: " AND" is not
  // the word AND.
  for (qsizetype Index = 0; Index < Text.size(); ++Index) {
    char16_t C = Text[Index].unicode();
    if (C >= u'a' && C <= u'z')
      C = char16_t(C - 32);
    if (C != char16_t(Expected[Index].unicode()))
      return false;
  }
  return true;
}

// Leaves out the blank after "(" and ".", and before ")", "," and ".". The tokens f ( a , b )
// therefore come out as "f (a, b)", with a blank before the opening parenthesis, and t . c as
// "t.c".
QString DefaultSeparator(const QString &Previous, const QString &Next) {
  if (Previous == QLatin1String("(") || Next == QLatin1String(")") || Next == QLatin1String(",") ||
      Previous == QLatin1String(".") || Next == QLatin1String("."))
    return QString();
  return QStringLiteral(" ");
}

QString JoinItemTexts(const QStringList &Texts, bool Broken) {
  static const QString BreakBefore = QStringLiteral("\r\n  ");
  // Texts must hold at least one entry; TextWithWindowName returns early for an empty list.
  QString Result = Texts.front();
  // Tells the AND that belongs to a BETWEEN from one that joins conditions. In broken layout "a
  // BETWEEN 1 AND 5 AND b = 2" is written with "a BETWEEN 1 AND 5" on the first line and "AND b =
  // 2", two blanks in, on the second. Without the flag the range would be torn apart.
  bool BetweenPending = false;
  for (qsizetype Index = 1; Index < Texts.size(); ++Index) {
    const QString &Previous = Texts[Index - 1];
    const QString &Next = Texts[Index];
    if (IsWord(Next, "BETWEEN")) {
      BetweenPending = true;
      Result += DefaultSeparator(Previous, Next);
    } else if (IsWord(Next, "AND")) {
      if (BetweenPending)
        Result += QLatin1Char(' ');
      else
        Result += Broken ? BreakBefore : QStringLiteral(" ");
      // One BETWEEN takes one AND; the next AND is a joining one again.
      BetweenPending = false;
    } else if (IsWord(Next, "OR")) {
      Result += Broken ? BreakBefore : QStringLiteral(" ");
    } else {
      Result += DefaultSeparator(Previous, Next);
    }
    Result += Next;
  }
  return Result;
}

std::atomic<TSQLTreeParser> &TreeParser() {
  // Created on first use, so a parser can be installed during the start-up of another unit,
  // whatever order statics are built in. Being atomic, it may be set in one thread while others
  // read it.
  static std::atomic<TSQLTreeParser> Parser{nullptr};
  return Parser;
}

// Shared text for the case that an expression or statement has to be parsed before
// SetSQLTreeParser was called, or after it was called with null.
const char *const NoParserMessage = "Could not parse expression: no SQL parser is installed";

// Parses SQL through the installed parser into Statements; raises when there is no parser.
bool RunTreeParser(const QString &SQL, TSQLStmtList &Statements, QString &ErrorMessage) {
  // Read once into a local. If the parser is replaced in another thread meanwhile, the null test
  // and the call still see the same function.
  const TSQLTreeParser Parser = SQLTreeParser();
  if (Parser == nullptr)
    throw Exception(QLatin1String(NoParserMessage));
  return Parser(SQL, Statements, ErrorMessage);
}

// The expression of a SELECT that holds one bare expression column and nothing else, or nullptr.
TExpr *SingleExpressionOf(TSQLStmt *Statement) {
  // TExpr::SetText parses its text behind "SELECT ", where far more than an expression is valid.
  // "a FROM t", "a LIMIT 1", "a, b" and "a b" all parse as a SELECT; without these tests the
  // surplus would be dropped silently. A new clause in TSelectStmt or TSelectCore needs a test
  // here too. The returned node still belongs to Statement.
  auto *Select = dynamic_cast<TSelectStmt *>(Statement);
  if (Select == nullptr || Select->SelectCore() == nullptr || !Select->CompoundSelectCores().IsEmpty() ||
      !Select->OrderingTerms().IsEmpty() || !Select->Limit().isEmpty() || !Select->Offset().isEmpty() ||
      Select->LimitExpr() != nullptr || Select->OffsetExpr() != nullptr)
    return nullptr;
  const TSelectCore *Core = Select->SelectCore();
  if (!Core->Values().IsEmpty() || Core->Distinct() || Core->All() || Core->Columns().Count() != 1 ||
      Core->JoinSource() != nullptr || Core->Where() != nullptr || !Core->GroupByTerms().IsEmpty() ||
      Core->Having() != nullptr || !Core->WindowDefns().IsEmpty())
    return nullptr;
  const TResultColumn *Column = Core->Columns().Items(0);
  // A name read into the column's own fields, a "*" and a column with an alias are not bare
  // expressions.
  if (Column->Expr() == nullptr || Column->All() || !Column->ColumnAlias().isEmpty())
    return nullptr;
  return Column->Expr();
}

// Declared ahead because lists and their items are copied by two functions that call each other.
std::unique_ptr<TSQLBase> CloneItem(const TSQLBase *Node);

void CloneItemsInto(const TSQLBaseItemList &Source, TSQLBaseItemList &Target) {
  for (const std::unique_ptr<TSQLBase> &Item : Source)
    Target.Add(CloneItem(Item.get()));
}

// Copies by writing the statement and parsing the result. The copy shares no node with the source,
// but it needs an installed parser and carries only what Text() writes.
std::unique_ptr<TSQLStmt> CloneStatement(const TSQLStmt *Statement) {
  TSQLStmtList Statements;
  QString ErrorMessage;
  const bool Successful = RunTreeParser(Statement->Text(), Statements, ErrorMessage);
  // Anything but exactly one statement is a failure. The parser's own message is added only where
  // parsing itself failed; otherwise there is none to show.
  if (!Successful || Statements.Count() != 1)
    throw Exception(QStringLiteral("Parsing unsuccessful: ") + (Successful ? QString() : ErrorMessage));
  return Statements.Extract(0);
}

// Copies one node of an item list by its actual type. The plain list is tested last, so that a
// node which is a list and more is first met by its own branch and keeps its extra fields. A type
// without a branch throws and is not left out, since a missing token would change the meaning of
// the expression.
std::unique_ptr<TSQLBase> CloneItem(const TSQLBase *Node) {
  if (const auto *Expr = dynamic_cast<const TExpr *>(Node))
    return Expr->Clone();
  if (const auto *Item = dynamic_cast<const TSQLItem *>(Node))
    return std::make_unique<TSQLItem>(Item->SQLToken(), Item->Value());
  if (const auto *Window = dynamic_cast<const TWindowDefn *>(Node)) {
    auto Copy = std::make_unique<TWindowDefn>();
    Copy->SetName(Window->Name());
    CloneItemsInto(Window->Items(), Copy->Items());
    return Copy;
  }
  if (const auto *Term = dynamic_cast<const TOrderingTerm *>(Node)) {
    auto Copy = std::make_unique<TOrderingTerm>();
    // A term without an expression is copied as one without, so the copy writes the same text.
    if (Term->Expr() != nullptr)
      Copy->SetExpr(Term->Expr()->Clone());
    Copy->SetCollate(Term->Collate());
    Copy->SetOrderDir(Term->OrderDir());
    Copy->SetNulls(Term->Nulls());
    return Copy;
  }
  if (const auto *Raise = dynamic_cast<const TRaise *>(Node)) {
    auto Copy = std::make_unique<TRaise>();
    Copy->SetRaiseKind(Raise->RaiseKind());
    Copy->SetErrorMessage(Raise->ErrorMessage());
    return Copy;
  }
  if (const auto *Statement = dynamic_cast<const TSQLStmt *>(Node))
    return CloneStatement(Statement);
  if (const auto *List = dynamic_cast<const TSQLList *>(Node)) {
    auto Copy = std::make_unique<TSQLList>();
    CloneItemsInto(List->Items(), Copy->Items());
    return Copy;
  }
  throw Exception(QStringLiteral("Could not copy expression"));
}

// Writes the name together with its dot, or neither. Callers can pass an optional schema or table
// name without testing it first.
void AppendQualifier(TSQLBuilder &Builder, const QString &DatabaseName) {
  if (DatabaseName.isEmpty())
    return;
  Builder.AppendIdentifier(DatabaseName);
  Builder.Append(QStringLiteral("."));
}

// UseAs decides on the keyword alone. The alias is written through identifier quoting in both
// forms, with the leading blank supplied here.
void AppendAlias(TSQLBuilder &Builder, const QString &Alias, bool UseAs) {
  if (Alias.isEmpty())
    return;
  Builder.Append(QStringLiteral(" "));
  if (UseAs)
    Builder.AppendKeyword(QStringLiteral("AS "));
  Builder.AppendIdentifier(Alias);
}

QString JoinIdentifiers(const QStringList &Names) {
  QStringList Quoted;
  Quoted.reserve(Names.size());
  for (const QString &Name : Names)
    Quoted.append(TSQLBuilder::GetAsIdentifier(Name));
  return Quoted.join(QStringLiteral(", "));
}

void AppendIdentifierList(TSQLBuilder &Builder, const QStringList &Names) {
  // An empty list writes nothing at all, since "()" would be a syntax error where the column list
  // is optional.
  if (Names.isEmpty())
    return;
  Builder.Append(QLatin1Char('(') + JoinIdentifiers(Names) + QLatin1Char(')'));
}

// Appends Text with its continuation lines aligned under its first character.
void AppendAligned(TSQLBuilder &Builder, const QString &Text) {
  // The column is read from the builder at this moment, so everything that stands before Text on
  // its line has to be appended first.
  Builder.Append(IndentLines(Text, Builder.CurrentCol(), false));
}

// True when the items of Expr (read after its text, so flat) are a name, perhaps qualified.
bool IsPlainName(const TExpr &Expr) {
  // Looks at the direct items only; a nested expression among them makes the answer false. A dot
  // between identifiers is fine, so t.c is a plain name. No items at all is not a name.
  for (const std::unique_ptr<TSQLBase> &Node : Expr.Items()) {
    const auto *Item = dynamic_cast<const TSQLItem *>(Node.get());
    if (Item == nullptr || (Item->SQLToken() != stIdentifier && Item->SQLToken() != stDot))
      return false;
  }
  return !Expr.Items().IsEmpty();
}

// True when Source, the text a parser read for an expression, still says what the expression says: read as an
// expression, it is written as Written (the expression's text). A source that does not read as one
// expression never stands for it.
bool SourceStandsFor(const QString &Source, const QString &Written) {
  if (Source.isEmpty())
    return false;
  // The comparison is between two written forms, so blanks, line breaks and comments in the source
  // make no difference: "a+1" can stand for an expression written "a + 1". Without an installed
  // parser SetText throws, the catch answers false and the source is not used.
  TExpr Probe;
  try {
    Probe.SetText(Source);
  } catch (const Exception &) {
    return false;
  }
  return Probe.Text() == Written;
}

// Appends an expression that SQLite names (or quotes) by its source text: the source unchanged while it still
// stands for the expression, the expression's text otherwise. Plain names are always written: SQLite names
// them after the column they refer to, whatever their quotes.
void AppendNamedExpression(TSQLBuilder &Builder, const TExpr &Expr, const QString &Source, bool WritePlainNames) {
  // The text is taken before the tests on purpose: Text() flattens the expression, and IsPlainName
  // needs it flat.
  const QString Written = Expr.Text();
  if ((!WritePlainNames || !IsPlainName(Expr)) && SourceStandsFor(Source, Written))
    Builder.Append(Source);
  else
    AppendAligned(Builder, Written);
}

// Appends a result column's expression that has no alias, so that the column keeps the name SQLite gives it,
// its source text. A source on one line is written unchanged; one that spans lines would be indented by the
// enclosing statement's layout, so the expression is written and the source becomes its alias, a quoted name
// whose line breaks stay as they are (AsWord is the keyword written before it).
void AppendUnaliasedColumn(TSQLBuilder &Builder, const TExpr &Expr, const QString &Source, const QString &AsWord,
                           bool WritePlainNames = true) {
  if (!Source.contains(QLatin1Char('\n')) && !Source.contains(QLatin1Char('\r'))) {
    AppendNamedExpression(Builder, Expr, Source, WritePlainNames);
    return;
  }
  const QString Written = Expr.Text();
  AppendAligned(Builder, Written);
  // A source that no longer matches, for instance after the expression was replaced, must not
  // become the column's name. The expression then stands without an alias.
  if (!SourceStandsFor(Source, Written))
    return;
  Builder.Append(QLatin1Char(' ') + AsWord + QLatin1Char(' '));
  // Works on a copy, since replace() changes the string it is called on. Quotes inside are
  // doubled, so a"b gives the name "a""b".
  Builder.Append(QLatin1Char('"') + QString(Source).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                 QLatin1Char('"'));
}

// True when Source, or a join in parentheses inside it, joins with RIGHT or FULL. SQLite takes an unqualified
// name of a column both sides share (by NATURAL or USING) for the coalesced value of the two, an expression it
// names after its source text.
bool JoinsRightOrFull(const TJoinSource &Source) {
  // Looks into a join in parentheses and calls the outer function for it, so the depth of nesting
  // does not matter. A SELECT in parentheses has no join source here and is not searched: its
  // inner joins do not affect the names outside.
  auto Nested = [](const TSingleSource *Single) {
    const auto *Parenthesized = dynamic_cast<const TSingleSourceSelect *>(Single);
    return Parenthesized != nullptr && Parenthesized->JoinSource() != nullptr &&
           JoinsRightOrFull(*Parenthesized->JoinSource());
  };
  if (Nested(Source.SingleSource()))
    return true;
  for (const std::unique_ptr<TJoinItem> &Join : Source.Joins()) {
    // Compares whole words of the operator, so "NATURAL FULL OUTER JOIN" is found in any letter
    // case. A comma join yields the single word "," and is passed over.
    const QStringList Words = NormalizeWords(Join->JoinOp()).split(QLatin1Char(' '));
    if (Words.contains(QLatin1String("RIGHT")) || Words.contains(QLatin1String("FULL")) ||
        Nested(Join->SingleSource()))
      return true;
  }
  return false;
}

// True when Name, as stored, is a bare name that SQLite reads as the same name when written without quotes.
bool StaysBare(const QString &Name) {
  // A keyword would be read as syntax when written bare, so it needs its quotes. The test of the
  // first character below sorts out names that were stored with their quotes.
  if (Name.isEmpty() || !IsValidSQLName(Name) || IsSQLKeyword(Name))
    return false;
  const QChar First = Name.front();
  return First != QLatin1Char('[') && First != QLatin1Char('"') && First != QLatin1Char('\'') &&
         First != QLatin1Char('`');
}

// Writes the LIMIT and OFFSET lines shared by SELECT and UPDATE: each on its own line.
void AppendLimitLines(TSQLBuilder &Builder, const QString &Limit, const TExpr *LimitExpr, const QString &Offset,
                      const TExpr *OffsetExpr) {
  // Starts on a new line and writes a second break only where both parts are present. With the
  // comma form the text is "LIMIT 10", a break and ", 5". SQLite reads the first number of that
  // form as the offset, so LimitExpr then holds the 10 rows to skip and OffsetExpr the 5 rows to
  // return.
  if (Limit.isEmpty() && Offset.isEmpty())
    return;
  Builder.Append(CrLf());
  if (!Limit.isEmpty()) {
    Builder.Append(Limit + QLatin1Char(' '));
    AppendAligned(Builder, TextOf(LimitExpr));
    if (!Offset.isEmpty())
      Builder.Append(CrLf());
  }
  if (!Offset.isEmpty()) {
    Builder.Append(Offset + QLatin1Char(' '));
    AppendAligned(Builder, TextOf(OffsetExpr));
  }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Base classes and expressions.
// ---------------------------------------------------------------------------------------------------------

void RaiseSQLNodeListIndexError(qsizetype Index) {
  // Reports the index as it was passed, so a negative one shows as such in the message.
  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

// The file and line in the message are those of this function, not of the code that passed the
// null node.
void RaiseSQLNodeListNullNode() { RaiseAssertionFailed("Node != nullptr", __FILE__, __LINE__); }

// Replaces the parser for the whole process. Null takes it away again, after which setting an
// expression from text throws until another one is installed.
void SetSQLTreeParser(TSQLTreeParser Parser) { TreeParser().store(Parser); }

TSQLTreeParser SQLTreeParser() { return TreeParser().load(); }

// The value is checked after the members are set, yet a refused one leaves nothing behind: an
// exception from a constructor means that the object never existed.
TSQLItem::TSQLItem(TSQLToken SQLToken, const QString &Value) : FSQLToken(SQLToken), FValue(Value) {
  CheckTokenValue(SQLToken, Value);
}

// Tests the present value against the new kind, so changing both takes care. To go from the
// keyword AND to the string 'x', set an empty value, then the kind, then the new value. Setting
// the kind first would throw, because AND is not a string literal.
void TSQLItem::SetSQLToken(TSQLToken Value) {
  CheckTokenValue(Value, FValue);
  FSQLToken = Value;
}

void TSQLItem::SetValue(const QString &Value) {
  CheckTokenValue(FSQLToken, Value);
  FValue = Value;
}

// Kinds under default are written exactly as stored. That is why CheckTokenValue is strict with
// them: nothing here would escape or quote a bad value.
QString TSQLItem::Text() const {
  switch (FSQLToken) {
  case stKeyword:
    return TSQLBuilder::GetAsKeyword(FValue);
  case stCollateOption:
  case stIdentifier:
    return TSQLBuilder::GetAsIdentifier(FValue);
  case stFunction:
    return TSQLBuilder::GetAsFunction(FValue);
  default:
    return FValue;
  }
}

TSQLBaseItemList::~TSQLBaseItemList() {
  // Hands the nodes to DisposeNodes and does not leave them to the vector's destructor, which
  // would recurse once per level of nesting.
  std::vector<std::unique_ptr<TSQLBase>> Nodes = std::move(FItems);
  FItems.clear();
  DisposeNodes(std::move(Nodes));
}

void TSQLBaseItemList::Clear() {
  if (FItems.empty())
    return;
  // The list is emptied before any node is freed, so no one sees it half cleared.
  DisposeNodes(ExtractAll());
}

// No item has index -1, so no position is singled out. A name after OVER is still recognized.
QString TSQLBaseItemList::Text() const { return TextWithWindowName(-1); }

// Item WindowNameAt, when it is an identifier, is written as stored. All texts are collected
// first, because the choice between one line and several depends on the total length.
QString TSQLBaseItemList::TextWithWindowName(qsizetype WindowNameAt) const {
  if (FItems.empty())
    return QString();
  QStringList Texts;
  Texts.reserve(Count());
  bool HasBreakWord = false;
  for (qsizetype Index = 0; Index < Count(); ++Index) {
    const TSQLBase *Node = FItems[size_t(Index)].get();
    // SQLite compares window names as written, quotes included: the name after OVER and a window's base
    // name are written exactly as the WINDOW clause's names are, as stored. (A name is never written as the
    // bare word OVER, so the previous text tells.)
    const bool MayBeWindowName =
        Index == WindowNameAt || (!Texts.isEmpty() && IsWord(Texts.back(), "OVER"));
    const auto *Item = MayBeWindowName ? dynamic_cast<const TSQLItem *>(Node) : nullptr;
    Texts.append(Item != nullptr && Item->SQLToken() == stIdentifier ? Item->Value() : Node->Text());
    // An AND that belongs to a BETWEEN counts here as well. If there is no other, the broken
    // layout below comes out the same as the single line.
    HasBreakWord = HasBreakWord || IsWord(Texts.back(), "AND") || IsWord(Texts.back(), "OR");
  }
  const QString OneLine = JoinItemTexts(Texts, false);
  constexpr qsizetype BreakWidth = 60;
  // The limit is exclusive: 59 characters stay on one line, 60 are broken if there is an AND or OR
  // to break at. A long text without either stays whole.
  if (OneLine.size() < BreakWidth || !HasBreakWord)
    return OneLine;
  return JoinItemTexts(Texts, true);
}

void TSQLList::Add(TSQLToken SQLToken, const QString &Value) {
  // The item's constructor checks the value, so a refused one throws before the list is touched.
  FItems.Add(std::make_unique<TSQLItem>(SQLToken, Value));
}

QString TSQLList::Text() const { return FItems.Text(); }

// TSelectCore writes no parentheses around a window, so they are items of the list and index 1 is
// the place right after the opening one, where a base window name stands. A keyword such as
// PARTITION in that place is no identifier and is written as usual.
QString TWindowDefn::Text() const { return Items().TextWithWindowName(1); }

// Replaces nested expressions by their items, in place and in order. Although the method is const
// it changes the item list, so a pointer to a nested TExpr is dead afterwards and two threads must
// not write the same expression at once. No parentheses are added: grouping has to be present as
// items already.
void TExpr::Flatten() const {
  const bool HasNested = std::any_of(FItems.begin(), FItems.end(), [](const std::unique_ptr<TSQLBase> &Item) {
    return dynamic_cast<const TExpr *>(Item.get()) != nullptr;
  });
  if (!HasNested)
    return;
  // Pending holds the items still to place, the next one last.
  std::vector<std::unique_ptr<TSQLBase>> Pending = FItems.ExtractAll();
  // Reversed so that the next item can be taken from the back cheaply. For a + [b * c] the stack
  // gives a, then +, then the nested expression, whose items go back on top in reverse order, so b
  // comes next and the result is a + b * c.
  std::reverse(Pending.begin(), Pending.end());
  std::vector<std::unique_ptr<TSQLBase>> Flat;
  while (!Pending.empty()) {
    std::unique_ptr<TSQLBase> Node = std::move(Pending.back());
    Pending.pop_back();
    if (auto *Inner = dynamic_cast<TExpr *>(Node.get())) {
      std::vector<std::unique_ptr<TSQLBase>> InnerItems = Inner->FItems.ExtractAll();
      for (auto It = InnerItems.rbegin(); It != InnerItems.rend(); ++It)
        Pending.push_back(std::move(*It));
      // Inner is empty by now and is freed here with nothing to recurse into.
      continue;
    }
    Flat.push_back(std::move(Node));
  }
  for (std::unique_ptr<TSQLBase> &Node : Flat)
    FItems.Add(std::move(Node));
}

QString TExpr::Text() const {
  // Without this step each nesting level would call Text() of the next one, and a deep expression
  // could exhaust the call stack.
  Flatten();
  return FItems.Text();
}

// Parses Value as the single column of a SELECT. The present items stay untouched until the text
// has been parsed and accepted, so an exception leaves the expression as it was. An empty value
// needs no parser and just clears.
void TExpr::SetText(const QString &Value) {
  if (Value.isEmpty()) {
    FItems.Clear();
    return;
  }
  TSQLStmtList Statements;
  QString ErrorMessage;
  const bool Successful = RunTreeParser(QStringLiteral("SELECT ") + Value, Statements, ErrorMessage);
  if (!Successful || Statements.Count() != 1)
    throw Exception(QStringLiteral("Parsing unsuccessful: ") + (Successful ? QString() : ErrorMessage));
  TExpr *Source = SingleExpressionOf(Statements.Items(0));
  if (Source == nullptr)
    throw Exception(QStringLiteral("Could not parse expression"));
  // Taken out first, because Source belongs to Statements, which frees it at the end of this
  // method.
  std::vector<std::unique_ptr<TSQLBase>> Items = Source->Items().ExtractAll();
  FItems.Clear();
  for (std::unique_ptr<TSQLBase> &Item : Items)
    FItems.Add(std::move(Item));
}

// Unlike Text(), this leaves the source expression unflattened and unchanged. A nested statement,
// such as a subquery, is copied through CloneItem and so needs the installed parser.
std::unique_ptr<TExpr> TExpr::Clone() const {
  auto Copy = std::make_unique<TExpr>();
  // Walks the nested expressions with an explicit stack, so the copy is flat and no call recurses per level.
  std::vector<std::pair<const TSQLBaseItemList *, qsizetype>> Stack;
  Stack.emplace_back(&FItems, 0);
  while (!Stack.empty()) {
    auto &[List, Index] = Stack.back();
    if (Index >= List->Count()) {
      Stack.pop_back();
      continue;
    }
    // The index moves on before a nested list is pushed. The push may relocate the stack and leave
    // List and Index dangling, so neither is used after it.
    const TSQLBase *Item = List->Items(Index++);
    if (const auto *Inner = dynamic_cast<const TExpr *>(Item)) {
      Stack.emplace_back(&Inner->FItems, 0);
      continue;
    }
    Copy->FItems.Add(CloneItem(Item));
  }
  return Copy;
}

void TRaise::SetRaiseKind(const QString &Value) {
  CheckPhrase(Value, {"IGNORE", "ROLLBACK", "ABORT", "FAIL"}, "RAISE kind");
  FRaiseKind = Value;
}

void TRaise::SetErrorMessage(const QString &Value) {
  // Accepts a string literal with its quotes or a single name token, because Text() writes the
  // message without quoting it.
  if (!Value.isEmpty() && !IsStringLiteral(Value) && !IsNameToken(Value))
    RaiseInvalid("RAISE message", Value);
  FErrorMessage = Value;
}

QString TRaise::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("RAISE("));
  Builder.AppendKeyword(FRaiseKind);
  // RAISE(IGNORE) takes no message, so a stored one is left out. The kind is normalized first,
  // since the setter keeps its spelling: " ignore " counts too.
  if (NormalizeWords(FRaiseKind) != QLatin1String("IGNORE")) {
    Builder.Append(QStringLiteral(", "));
    Builder.Append(FErrorMessage);
  }
  Builder.Append(QStringLiteral(")"));
  return Builder.ToString();
}

// Ends each statement, the last one included, with a semicolon and a line break. A trigger needs
// this form, as SQLite wants a semicolon after the final statement before END.
QString TSQLStmtList::Text() const {
  QString Result;
  for (const std::unique_ptr<TSQLStmt> &Statement : FItems)
    Result += Statement->Text() + QLatin1Char(';') + CrLf();
  return Result;
}

// Tells the owner that the list has changed. TCreateTriggerStmt uses it to drop its plain-text
// body.
void TSQLStmtList::Changed() {
  if (FOnChanged)
    FOnChanged();
}

TIndexColumn::TIndexColumn(std::unique_ptr<TExpr> Expr, const QString &ColumnName, const QString &Collation,
                           const QString &OrderDir)
    : FCollation(Collation), FColumnName(ColumnName), FExpr(std::move(Expr)) {
  // Set through the setter so that it is checked. If it throws, the expression has already moved
  // into FExpr and is freed with it.
  SetOrderDir(OrderDir);
}

// The expression is copied deeply, so each column owns its own. The order word is taken over
// without a check, having passed one in the source.
TIndexColumn::TIndexColumn(const TIndexColumn &Source)
    : TSQLBase(), FCollation(Source.FCollation), FOrderDir(Source.FOrderDir), FColumnName(Source.FColumnName),
      FExpr(Source.FExpr != nullptr ? Source.FExpr->Clone() : nullptr) {}

void TIndexColumn::SetExpr(std::unique_ptr<TExpr> Value) { AssignNode(FExpr, std::move(Value)); }

QString TIndexColumn::ExprText() const { return TextOf(FExpr.get()); }

void TIndexColumn::SetExprText(const QString &Value) {
  // Equal text keeps the present node and spares a parse. It also means that a pointer to the
  // expression stays valid in that case.
  if (Value == ExprText())
    return;
  // Without an expression Text() falls back on FColumnName.
  if (Value.isEmpty()) {
    FExpr.reset();
    return;
  }
  // Parsed into a separate node, so a text that fails leaves the old expression in place.
  auto Parsed = std::make_unique<TExpr>();
  Parsed->SetText(Value);
  FExpr = std::move(Parsed);
}

void TIndexColumn::SetOrderDir(const QString &Value) {
  CheckOrderDir(Value);
  FOrderDir = Value;
}

QString TIndexColumn::Text() const {
  TSQLBuilder Builder;
  // An expression takes precedence over the column name; the name is written only when there is
  // none.
  if (FExpr != nullptr)
    AppendAligned(Builder, FExpr->Text());
  else
    Builder.AppendIdentifier(FColumnName);
  if (!FCollation.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" COLLATE "));
    Builder.AppendIdentifier(FCollation);
  }
  if (!FOrderDir.isEmpty()) {
    Builder.Append(QStringLiteral(" "));
    Builder.AppendKeyword(FOrderDir);
  }
  return Builder.ToString();
}

void TOrderingTerm::SetExpr(std::unique_ptr<TExpr> Value) { AssignNode(FExpr, std::move(Value)); }

void TOrderingTerm::SetOrderDir(const QString &Value) {
  CheckOrderDir(Value);
  FOrderDir = Value;
}

void TOrderingTerm::SetNulls(const QString &Value) {
  CheckPhrase(Value, {"NULLS FIRST", "NULLS LAST"}, "NULLS order");
  FNulls = Value;
}

QString TOrderingTerm::Text() const {
  TSQLBuilder Builder;
  Builder.Append(TextOf(FExpr.get()));
  if (!FCollate.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" COLLATE "));
    Builder.AppendIdentifier(FCollate);
  }
  // Goes in as it was stored, lower case included, while COLLATE and NULLS follow the keyword
  // case.
  if (!FOrderDir.isEmpty())
    Builder.Append(QLatin1Char(' ') + FOrderDir);
  // The blank is added after normalizing, since NormalizeWords would drop a leading one. "nulls
  // last" is thereby written with single blanks.
  if (!FNulls.isEmpty())
    Builder.AppendKeyword(QLatin1Char(' ') + NormalizeWords(FNulls));
  return Builder.ToString();
}

// ---------------------------------------------------------------------------------------------------------
// SELECT and WITH.
// ---------------------------------------------------------------------------------------------------------

void TResultColumn::SetExpr(std::unique_ptr<TExpr> Value) { AssignNode(FExpr, std::move(Value)); }

QString TResultColumn::Text() const { return ColumnText(false); }

// Used by TSelectCore::Text for every column once JoinsRightOrFull has found such a join in the
// FROM clause.
QString TResultColumn::TextInCoalescingJoin() const { return ColumnText(true); }

// Writes one of three forms: an expression without alias, an expression with alias, or the
// column's own names, where "*" may follow a qualifier as in t.*. An expression takes precedence
// over the names.
QString TResultColumn::ColumnText(bool CoalescingJoin) const {
  TSQLBuilder Builder;
  if (FExpr != nullptr && FColumnAlias.isEmpty()) {
    // One item means a name without a qualifier. In a coalescing join SQLite names such a column
    // after its source text, so the source is kept there; elsewhere the name is written as an
    // identifier.
    const bool Unqualified = FExpr->Items().Count() == 1 && IsPlainName(*FExpr);
    AppendUnaliasedColumn(Builder, *FExpr, FSourceText, QStringLiteral("AS"), !(CoalescingJoin && Unqualified));
  } else if (FExpr != nullptr) {
    AppendAligned(Builder, FExpr->Text());
  } else {
    AppendQualifier(Builder, FDatabaseName);
    AppendQualifier(Builder, FTableName);
    if (FAll)
      Builder.Append(QStringLiteral("*"));
    else if (!FColumnName.isEmpty())
      Builder.AppendIdentifier(FColumnName);
  }
  if (!FColumnAlias.isEmpty()) {
    Builder.Append(QStringLiteral(" "));
    // The result column's AS keeps its upper case in every keyword case.
    if (FUseAs)
      Builder.Append(QStringLiteral("AS "));
    Builder.AppendIdentifier(FColumnAlias);
  }
  return Builder.ToString();
}

TJoinItem::TJoinItem(const QString &JoinOp, std::unique_ptr<TSingleSource> SingleSource,
                     std::unique_ptr<TJoinConstraint> JoinConstraint)
    : FJoinConstraint(std::move(JoinConstraint)), FSingleSource(std::move(SingleSource)) {
  // Checked last, through the setter. If the operator is refused, both nodes passed in are freed
  // with the members.
  SetJoinOp(JoinOp);
}

TJoinItem::~TJoinItem() = default;

// Accepts a lone comma, or words that end in JOIN with each earlier word from the list below. It
// checks the words and not whether they make sense together. "left outer join" passes; an empty
// value does not.
void TJoinItem::SetJoinOp(const QString &Value) {
  const QString Words = NormalizeWords(Value);
  bool Valid = Words == QLatin1String(",");
  if (!Valid) {
    // Splitting an empty text still gives one empty part, so back() is valid and the comparison
    // fails as wanted.
    const QStringList Parts = Words.split(QLatin1Char(' '));
    Valid = Parts.back() == QLatin1String("JOIN");
    static const QStringList JoinWords = {QStringLiteral("NATURAL"), QStringLiteral("LEFT"),
                                          QStringLiteral("RIGHT"),   QStringLiteral("FULL"),
                                          QStringLiteral("OUTER"),   QStringLiteral("INNER"),
                                          QStringLiteral("CROSS")};
    for (qsizetype Index = 0; Valid && Index + 1 < Parts.size(); ++Index)
      Valid = JoinWords.contains(Parts[Index]);
  }
  if (!Valid)
    RaiseInvalid("join operator", Value);
  FJoinOp = Value;
}

void TJoinItem::SetJoinConstraint(std::unique_ptr<TJoinConstraint> Value) {
  AssignNode(FJoinConstraint, std::move(Value));
}

void TJoinItem::SetSingleSource(std::unique_ptr<TSingleSource> Value) { AssignNode(FSingleSource, std::move(Value)); }

QString TJoinItem::Text() const {
  TSQLBuilder Builder;
  // A comma stays at the end of the previous line with the break after it; any other operator
  // starts a new line. The stored operator may carry blanks around it, hence the trimming.
  if (FJoinOp.trimmed() != QLatin1String(",")) {
    Builder.Append(CrLf());
    Builder.AppendKeyword(FJoinOp);
    Builder.Append(QStringLiteral(" "));
  } else {
    Builder.AppendKeyword(QStringLiteral(","));
    Builder.Append(CrLf());
  }
  Builder.Append(TextOf(FSingleSource.get()));
  if (FJoinConstraint != nullptr)
    Builder.Append(QLatin1Char(' ') + FJoinConstraint->Text());
  return Builder.ToString();
}

TJoinSource::TJoinSource() = default;

TJoinSource::~TJoinSource() = default;

void TJoinSource::SetSingleSource(std::unique_ptr<TSingleSource> Value) {
  AssignNode(FSingleSource, std::move(Value));
}

// Joins bring their own comma or line break, so nothing is put between them.
QString TJoinSource::Text() const {
  QString Result = TextOf(FSingleSource.get());
  for (const std::unique_ptr<TJoinItem> &Join : FJoins)
    Result += Join->Text();
  return Result;
}

void TJoinConstraint::SetExpr(std::unique_ptr<TExpr> Value) { AssignNode(FExpr, std::move(Value)); }

void TJoinConstraint::SetKind(const QString &Value) {
  CheckPhrase(Value, {"ON", "USING"}, "join constraint");
  FKind = Value;
}

// Any kind but ON is written as USING, an empty one included. With ON the column list is ignored,
// with USING the expression.
QString TJoinConstraint::Text() const {
  TSQLBuilder Builder;
  if (IsWord(FKind.trimmed(), "ON")) {
    Builder.AppendKeyword(QStringLiteral("ON "));
    AppendAligned(Builder, TextOf(FExpr.get()));
    return Builder.ToString();
  }
  Builder.AppendKeyword(QStringLiteral("USING"));
  AppendIdentifierList(Builder, FColumns);
  return Builder.ToString();
}

QString TSingleSourceTable::Text() const {
  TSQLBuilder Builder;
  AppendQualifier(Builder, FDatabaseName);
  Builder.AppendIdentifier(FTableName);
  AppendAlias(Builder, FTableAlias, FUseAs);
  if (!FIndexedBy.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" INDEXED BY "));
    Builder.AppendIdentifier(FIndexedBy);
  }
  if (FNotIndexed)
    Builder.AppendKeyword(QStringLiteral(" NOT INDEXED "));
  return Builder.ToString();
}

TSingleSourceSelect::TSingleSourceSelect() = default;

TSingleSourceSelect::~TSingleSourceSelect() = default;

void TSingleSourceSelect::SetJoinSource(std::unique_ptr<TJoinSource> Value) {
  AssignNode(FJoinSource, std::move(Value));
}

void TSingleSourceSelect::SetSelectStmt(std::unique_ptr<TSQLStmt> Value) { AssignNode(FSelectStmt, std::move(Value)); }

QString TSingleSourceSelect::Text() const {
  TSQLBuilder Builder;
  Builder.Append(QStringLiteral("("));
  // The indent of 1 is the width of the opening parenthesis, so further lines align with the first
  // character inside it. A join takes precedence over a SELECT.
  if (FJoinSource != nullptr)
    Builder.Append(IndentLines(FJoinSource->Text(), 1, false));
  else if (FSelectStmt != nullptr)
    Builder.Append(IndentLines(FSelectStmt->Text(), 1, false));
  Builder.Append(QStringLiteral(")"));
  AppendAlias(Builder, FSelectAlias, FUseAs);
  return Builder.ToString();
}

TSingleSourceJoin::TSingleSourceJoin() = default;

TSingleSourceJoin::~TSingleSourceJoin() = default;

void TSingleSourceJoin::SetJoinSource(std::unique_ptr<TJoinSource> Value) { AssignNode(FJoinSource, std::move(Value)); }

// Further lines of the join keep their own indentation here; TSingleSourceSelect shifts them by
// one.
QString TSingleSourceJoin::Text() const {
  return QLatin1Char('(') + TextOf(FJoinSource.get()) + QLatin1Char(')');
}

void TSingleSourceFunction::SetExpr(std::unique_ptr<TExpr> Value) { AssignNode(FExpr, std::move(Value)); }

QString TSingleSourceFunction::Text() const {
  TSQLBuilder Builder;
  AppendQualifier(Builder, FDatabaseName);
  // The expression holds the whole call, function name and arguments. Nothing else here writes the
  // name; only the schema goes in front.
  if (FExpr != nullptr)
    AppendAligned(Builder, FExpr->Text());
  AppendAlias(Builder, FFunctionAlias, FUseAs);
  return Builder.ToString();
}

TSelectCore::TSelectCore() = default;

TSelectCore::~TSelectCore() = default;

void TSelectCore::SetJoinSource(std::unique_ptr<TJoinSource> Value) { AssignNode(FJoinSource, std::move(Value)); }

void TSelectCore::SetWhere(std::unique_ptr<TExpr> Value) { AssignNode(FWhere, std::move(Value)); }

void TSelectCore::SetHaving(std::unique_ptr<TExpr> Value) { AssignNode(FHaving, std::move(Value)); }

QString TSelectCore::Text() const {
  TSQLBuilder Builder;
  // A core with VALUES rows is written as these rows alone; columns, FROM and the other clauses
  // are not looked at. Further rows are indented by 7, the width of "VALUES ".
  if (!FValues.IsEmpty()) {
    Builder.AppendKeyword(QStringLiteral("VALUES "));
    bool First = true;
    for (const std::unique_ptr<TExprList> &Row : FValues) {
      if (!First)
        Builder.Append(QStringLiteral(", ") + CrLf() + Spaces(7));
      First = false;
      QStringList Texts;
      for (const std::unique_ptr<TExpr> &Value : *Row)
        Texts.append(Value->Text());
      Builder.Append(QLatin1Char('(') + Texts.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    return Builder.ToString();
  }
  // Its length also sets the indent of the column list: 7 for "SELECT ", 11 with ALL and 16 with
  // DISTINCT. It is therefore complete before any column is written.
  QString Head = QStringLiteral("SELECT ");
  if (FAll)
    Head += QStringLiteral("ALL ");
  if (FDistinct)
    Head += QStringLiteral("DISTINCT ");
  Builder.AppendKeyword(Head);
  // Settled once for the whole FROM clause, since one RIGHT or FULL join changes how SQLite names
  // unqualified columns of this SELECT.
  const bool Coalescing = FJoinSource != nullptr && JoinsRightOrFull(*FJoinSource);
  auto ColumnText = [Coalescing](const TResultColumn *Column) {
    return Coalescing ? Column->TextInCoalescingJoin() : Column->Text();
  };
  // A single column follows SELECT on its line. With several, each starts a new line, the first
  // one too, so that they form one block.
  if (FColumns.Count() == 1) {
    Builder.Append(ColumnText(FColumns.Items(0)));
  } else {
    for (qsizetype Index = 0; Index < FColumns.Count(); ++Index) {
      if (Index > 0)
        Builder.Append(QStringLiteral(", "));
      Builder.Append(CrLf() + Spaces(int(Head.size())));
      AppendAligned(Builder, ColumnText(FColumns.Items(Index)));
    }
  }
  // The clause words FROM, WHERE, HAVING and WINDOW are padded to 7 characters, so their contents
  // start in the column where the text after "SELECT " starts.
  if (FJoinSource != nullptr) {
    Builder.Append(CrLf());
    Builder.AppendKeyword(QStringLiteral("FROM   "));
    AppendAligned(Builder, FJoinSource->Text());
  }
  if (FWhere != nullptr) {
    Builder.Append(CrLf());
    Builder.AppendKeyword(QStringLiteral("WHERE  "));
    AppendAligned(Builder, FWhere->Text());
  }
  if (!FGroupByTerms.IsEmpty()) {
    Builder.Append(CrLf());
    Builder.AppendKeyword(QStringLiteral("GROUP  BY"));
    // Ten blanks are the width of "GROUP  BY" and one blank, so terms on their own lines stand
    // where a single term would.
    if (FGroupByTerms.Count() == 1) {
      Builder.Append(QLatin1Char(' ') + FGroupByTerms.Items(0)->Text());
    } else {
      for (qsizetype Index = 0; Index < FGroupByTerms.Count(); ++Index) {
        if (Index > 0)
          Builder.Append(QStringLiteral(", "));
        Builder.Append(CrLf() + Spaces(10) + FGroupByTerms.Items(Index)->Text());
      }
    }
  }
  // SQLite accepts HAVING without GROUP BY (the whole result is one group); dropping it would lose the filter.
  if (FHaving != nullptr) {
    Builder.Append(CrLf());
    Builder.AppendKeyword(QStringLiteral("HAVING "));
    AppendAligned(Builder, FHaving->Text());
  }
  if (!FWindowDefns.IsEmpty()) {
    Builder.Append(CrLf());
    Builder.AppendKeyword(QStringLiteral("WINDOW "));
    for (qsizetype Index = 0; Index < FWindowDefns.Count(); ++Index) {
      const TWindowDefn *Window = FWindowDefns.Items(Index);
      if (Index > 0)
        Builder.Append(QStringLiteral(", ") + CrLf() + Spaces(7));
      // Written as stored, without identifier quoting, to match the way TextWithWindowName writes
      // references to it.
      Builder.Append(Window->Name());
      Builder.AppendKeyword(QStringLiteral(" AS "));
      Builder.Append(Window->Text());
    }
  }
  return Builder.ToString();
}

TCompoundSelectCore::TCompoundSelectCore(const QString &CompoundOperator, std::unique_ptr<TSelectCore> SelectCore)
    : FSelectCore(std::move(SelectCore)) {
  SetCompoundOperator(CompoundOperator);
}

TCompoundSelectCore::~TCompoundSelectCore() = default;

void TCompoundSelectCore::SetCompoundOperator(const QString &Value) {
  // An empty operator is refused, unlike in the optional phrases: two SELECTs side by side without
  // a word between them are no statement.
  if (!IsOneOfPhrases(Value, {"UNION", "UNION ALL", "INTERSECT", "EXCEPT"}))
    RaiseInvalid("compound operator", Value);
  FCompoundOperator = Value;
}

void TCompoundSelectCore::SetSelectCore(std::unique_ptr<TSelectCore> Value) {
  AssignNode(FSelectCore, std::move(Value));
}

QString TCompoundSelectCore::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(FCompoundOperator);
  Builder.Append(CrLf());
  Builder.Append(TextOf(FSelectCore.get()));
  return Builder.ToString();
}

TSelectStmt::TSelectStmt() : TSQLStmt(scSelect) {}

TSelectStmt::~TSelectStmt() = default;

void TSelectStmt::SetSelectCore(std::unique_ptr<TSelectCore> Value) { AssignNode(FSelectCore, std::move(Value)); }

void TSelectStmt::SetLimitExpr(std::unique_ptr<TExpr> Value) { AssignNode(FLimitExpr, std::move(Value)); }

void TSelectStmt::SetLimit(const QString &Value) {
  CheckLimitWord(Value);
  FLimit = Value;
}

void TSelectStmt::SetOffset(const QString &Value) {
  CheckOffsetWord(Value);
  FOffset = Value;
}

void TSelectStmt::SetOffsetExpr(std::unique_ptr<TExpr> Value) { AssignNode(FOffsetExpr, std::move(Value)); }

QString TSelectStmt::Text() const {
  TSQLBuilder Builder;
  Builder.Append(TextOf(FSelectCore.get()));
  // ORDER BY and LIMIT follow after all parts, because SQLite applies them to the combined result
  // and allows them nowhere else in a compound SELECT.
  for (const std::unique_ptr<TCompoundSelectCore> &Compound : FCompoundSelectCores)
    Builder.Append(CrLf() + Compound->Text());
  if (!FOrderingTerms.IsEmpty()) {
    Builder.Append(CrLf());
    Builder.AppendKeyword(QStringLiteral("ORDER  BY"));
    if (FOrderingTerms.Count() == 1) {
      Builder.Append(QLatin1Char(' ') + FOrderingTerms.Items(0)->Text());
    } else {
      // Same layout as GROUP BY in TSelectCore: "ORDER  BY" and a blank take ten characters.
      for (qsizetype Index = 0; Index < FOrderingTerms.Count(); ++Index) {
        if (Index > 0)
          Builder.Append(QStringLiteral(","));
        Builder.Append(CrLf() + Spaces(10) + FOrderingTerms.Items(Index)->Text());
      }
    }
  }
  AppendLimitLines(Builder, FLimit, FLimitExpr.get(), FOffset, FOffsetExpr.get());
  return Builder.ToString();
}

QString TCteTableName::Text() const {
  TSQLBuilder Builder;
  Builder.AppendIdentifier(FTableName);
  AppendIdentifierList(Builder, FColumns);
  return Builder.ToString();
}

void TCte::SetSelectStmt(std::unique_ptr<TSQLStmt> Value) { AssignNode(FSelectStmt, std::move(Value)); }

void TCte::SetCteTableName(std::unique_ptr<TCteTableName> Value) { AssignNode(FCteTableName, std::move(Value)); }

QString TCte::Text() const {
  TSQLBuilder Builder;
  Builder.Append(TextOf(FCteTableName.get()));
  Builder.AppendKeyword(QStringLiteral(" AS"));
  // With neither flag set, the choice whether to materialize is left to SQLite.
  if (FMaterialized)
    Builder.AppendKeyword(QStringLiteral(" MATERIALIZED"));
  if (FNotMaterialized)
    Builder.AppendKeyword(QStringLiteral(" NOT MATERIALIZED"));
  Builder.Append(QStringLiteral("(") + CrLf());
  // Shifts every line of the query, the first one included, since it starts on a line of its own
  // inside the parentheses.
  Builder.Append(IndentLines(TextOf(FSelectStmt.get()), IndentWidth(), true));
  Builder.Append(CrLf() + QStringLiteral(")"));
  return Builder.ToString();
}

TWithStmt::TWithStmt() : TSQLStmt(scWith) {}

TWithStmt::~TWithStmt() = default;

void TWithStmt::SetMainStmt(std::unique_ptr<TSQLStmt> Value) { AssignNode(FMainStmt, std::move(Value)); }

QString TWithStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("WITH"));
  if (FRecursive)
    Builder.AppendKeyword(QStringLiteral(" RECURSIVE"));
  Builder.Append(CrLf());
  // All table expressions are shifted by the indent width and separated by a comma at the line's
  // end. The main statement then starts at the left margin again.
  for (qsizetype Index = 0; Index < FCtes.Count(); ++Index) {
    if (Index > 0)
      Builder.Append(QStringLiteral(",") + CrLf());
    Builder.Append(IndentLines(FCtes.Items(Index)->Text(), IndentWidth(), true));
  }
  Builder.Append(CrLf() + TextOf(FMainStmt.get()));
  return Builder.ToString();
}

// ---------------------------------------------------------------------------------------------------------
// INSERT, UPDATE and DELETE.
// ---------------------------------------------------------------------------------------------------------

namespace {

// Builds the text anew at each call, since the indent width may differ between calls.
QString IndentBreak() { return CrLf() + Spaces(IndentWidth()); }

// ORDER BY of UPDATE and DELETE: one blank between the words, further terms on indented lines.
void AppendDmlOrdering(TSQLBuilder &Builder, const TSQLNodeList<TOrderingTerm> &Terms) {
  if (Terms.IsEmpty())
    return;
  Builder.Append(CrLf());
  Builder.AppendKeyword(QStringLiteral("ORDER BY"));
  if (Terms.Count() == 1) {
    Builder.Append(QLatin1Char(' ') + Terms.Items(0)->Text());
    return;
  }
  for (qsizetype Index = 0; Index < Terms.Count(); ++Index) {
    if (Index > 0)
      Builder.Append(QStringLiteral(", "));
    Builder.Append(IndentBreak() + Terms.Items(Index)->Text());
  }
}

} // namespace

void TReturningTerm::SetExpr(std::unique_ptr<TExpr> Value) { AssignNode(FExpr, std::move(Value)); }

QString TReturningTerm::Text() const {
  // A star stands for the whole row, so expression and alias are ignored with it.
  if (FAll)
    return QStringLiteral("*");
  TSQLBuilder Builder;
  // The generated AS follows the keyword case, unlike in a result column. The AppendAlias call
  // below writes nothing in this case, as the alias is empty, so a column never gets two.
  if (FExpr != nullptr && FColumnAlias.isEmpty())
    AppendUnaliasedColumn(Builder, *FExpr, FSourceText, TSQLBuilder::GetAsKeyword(QStringLiteral("AS")));
  else if (FExpr != nullptr)
    AppendAligned(Builder, FExpr->Text());
  AppendAlias(Builder, FColumnAlias, FUseAs);
  return Builder.ToString();
}

QString TReturningClause::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("RETURNING "));
  QStringList Terms;
  for (const std::unique_ptr<TReturningTerm> &Term : FReturningTerms)
    Terms.append(Term->Text());
  Builder.Append(Terms.join(QStringLiteral(", ") + CrLf()));
  return Builder.ToString();
}

// With a column list the text is "(a, b) = " and the values. No parentheses are added on the
// right, so in (a, b) = (1, 2) they have to come from the value's own text.
QString TUpdateItem::Text() const {
  QStringList Values;
  for (const std::unique_ptr<TExpr> &Value : FValues)
    Values.append(Value->Text());
  TSQLBuilder Builder;
  if (FUseColumnList) {
    Builder.Append(QLatin1Char('(') + JoinIdentifiers(FColumns) + QStringLiteral(") = "));
  } else {
    // This form writes the first name alone, so another number of names would lose columns or read
    // past an empty list.
    ORLO_ASSERT(FColumns.size() == 1);
    Builder.AppendIdentifier(FColumns.front());
    Builder.Append(QStringLiteral(" = "));
  }
  Builder.Append(Values.join(QStringLiteral(", ")));
  return Builder.ToString();
}

QString TQualifiedTableName::Text() const {
  TSQLBuilder Builder;
  AppendQualifier(Builder, FDatabaseName);
  Builder.AppendIdentifier(FTableName);
  // AS is written in any case: SQLite's grammar for the table of an UPDATE or DELETE has no alias
  // without it.
  if (!FAlias.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" AS "));
    Builder.AppendIdentifier(FAlias);
  }
  if (!FIndexedBy.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" INDEXED BY "));
    Builder.AppendIdentifier(FIndexedBy);
  }
  if (FNotIndexed)
    Builder.AppendKeyword(QStringLiteral(" NOT INDEXED "));
  return Builder.ToString();
}

TUpsertClause::TUpsertClause() = default;

TUpsertClause::~TUpsertClause() = default;

void TUpsertClause::SetIndexedColumns(std::unique_ptr<TSQLNodeList<TIndexColumn>> Value) {
  AssignNode(FIndexedColumns, std::move(Value));
}

void TUpsertClause::SetConflictWhereExpr(std::unique_ptr<TExpr> Value) {
  AssignNode(FConflictWhereExpr, std::move(Value));
}

void TUpsertClause::SetUpdateList(std::unique_ptr<TSQLNodeList<TUpdateItem>> Value) {
  AssignNode(FUpdateList, std::move(Value));
}

void TUpsertClause::SetUpdateWhereExpr(std::unique_ptr<TExpr> Value) { AssignNode(FUpdateWhereExpr, std::move(Value)); }

QString TUpsertClause::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("ON CONFLICT"));
  // A missing list and an empty one mean the same: no conflict target, so the clause applies to
  // any uniqueness conflict.
  if (FIndexedColumns != nullptr && !FIndexedColumns->IsEmpty()) {
    QStringList Columns;
    for (const std::unique_ptr<TIndexColumn> &Column : *FIndexedColumns)
      Columns.append(Column->Text());
    Builder.Append(IndentBreak() + QLatin1Char('(') + Columns.join(QStringLiteral(", ") + IndentBreak()) +
                   QLatin1Char(')'));
  }
  // One of two WHERE parts. This one belongs to the conflict target and selects a partial index;
  // the one at the end decides which rows are updated. They stand on different sides of DO and
  // must not be swapped.
  if (FConflictWhereExpr != nullptr) {
    Builder.Append(CrLf());
    Builder.AppendKeyword(QStringLiteral("WHERE "));
    Builder.Append(IndentBreak());
    AppendAligned(Builder, FConflictWhereExpr->Text());
  }
  Builder.Append(CrLf());
  Builder.AppendKeyword(QStringLiteral("DO"));
  if (FNothing) {
    Builder.AppendKeyword(QStringLiteral(" NOTHING"));
  } else {
    Builder.Append(CrLf());
    Builder.AppendKeyword(QStringLiteral("UPDATE SET"));
    if (FUpdateList != nullptr) {
      for (qsizetype Index = 0; Index < FUpdateList->Count(); ++Index) {
        if (Index > 0)
          Builder.Append(QStringLiteral(", "));
        Builder.Append(IndentBreak() + FUpdateList->Items(Index)->Text());
      }
    }
  }
  if (FUpdateWhereExpr != nullptr) {
    Builder.Append(CrLf());
    Builder.AppendKeyword(QStringLiteral("WHERE"));
    Builder.Append(IndentBreak());
    AppendAligned(Builder, FUpdateWhereExpr->Text());
  }
  return Builder.ToString();
}

TInsertStmt::TInsertStmt() : TSQLStmt(scInsert) {}

TInsertStmt::~TInsertStmt() = default;

void TInsertStmt::SetInsertKind(const QString &Value) {
  // REPLACE is a full statement word of its own in SQLite, short for INSERT OR REPLACE, and does
  // not fit the "verb OR resolution" pattern of the common check.
  if (NormalizeWords(Value) != QLatin1String("REPLACE"))
    CheckStatementKind(Value, "INSERT", "INSERT kind");
  FInsertKind = Value;
}

void TInsertStmt::SetSelectStmt(std::unique_ptr<TSQLStmt> Value) { AssignNode(FSelectStmt, std::move(Value)); }

void TInsertStmt::SetReturningClause(std::unique_ptr<TReturningClause> Value) {
  AssignNode(FReturningClause, std::move(Value));
}

QString TInsertStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(FInsertKind);
  Builder.Append(QStringLiteral(" "));
  Builder.AppendKeyword(QStringLiteral("INTO "));
  AppendQualifier(Builder, FDatabaseName);
  Builder.AppendIdentifier(FTableName);
  if (!FAlias.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" AS "));
    Builder.AppendIdentifier(FAlias);
  }
  // DEFAULT VALUES takes the place of both the column list and the row source, so these are not
  // written with it.
  if (FDefaultValues) {
    Builder.Append(IndentBreak());
    Builder.AppendKeyword(QStringLiteral("DEFAULT VALUES"));
  } else {
    if (!FColumns.isEmpty()) {
      Builder.Append(IndentBreak() + QStringLiteral("("));
      if (FColumns.size() == 1) {
        Builder.AppendIdentifier(FColumns.front());
      } else {
        for (qsizetype Index = 0; Index < FColumns.size(); ++Index) {
          if (Index > 0)
            Builder.Append(QStringLiteral(", "));
          Builder.Append(IndentBreak());
          Builder.AppendIdentifier(FColumns[Index]);
        }
      }
      Builder.Append(QStringLiteral(")"));
    }
    // Rows given as VALUES come through here too, since TSelectCore writes them.
    if (FSelectStmt != nullptr)
      Builder.Append(IndentBreak() + FSelectStmt->Text());
  }
  // Several ON CONFLICT clauses keep their list order, as SQLite tries them one after another.
  // RETURNING has to come after all of them.
  for (const std::unique_ptr<TUpsertClause> &Upsert : FUpsertClauses)
    Builder.Append(CrLf() + Upsert->Text());
  if (FReturningClause != nullptr)
    Builder.Append(CrLf() + FReturningClause->Text());
  return Builder.ToString();
}

TUpdateStmt::TUpdateStmt() : TSQLStmt(scUpdate) {}

TUpdateStmt::~TUpdateStmt() = default;

void TUpdateStmt::SetQualifiedTableName(std::unique_ptr<TQualifiedTableName> Value) {
  AssignNode(FQualifiedTableName, std::move(Value));
}

void TUpdateStmt::SetWhereExpression(std::unique_ptr<TExpr> Value) { AssignNode(FWhereExpression, std::move(Value)); }

void TUpdateStmt::SetUpdateKind(const QString &Value) {
  CheckStatementKind(Value, "UPDATE", "UPDATE kind");
  FUpdateKind = Value;
}

void TUpdateStmt::SetOffsetExpr(std::unique_ptr<TExpr> Value) { AssignNode(FOffsetExpr, std::move(Value)); }

void TUpdateStmt::SetLimit(const QString &Value) {
  CheckLimitWord(Value);
  FLimit = Value;
}

void TUpdateStmt::SetLimitExpr(std::unique_ptr<TExpr> Value) { AssignNode(FLimitExpr, std::move(Value)); }

void TUpdateStmt::SetOffset(const QString &Value) {
  CheckOffsetWord(Value);
  FOffset = Value;
}

void TUpdateStmt::SetJoinSource(std::unique_ptr<TJoinSource> Value) { AssignNode(FJoinSource, std::move(Value)); }

void TUpdateStmt::SetReturningClause(std::unique_ptr<TReturningClause> Value) {
  AssignNode(FReturningClause, std::move(Value));
}

// Writes the clauses in the one order SQLite accepts, whatever order they were set in. The kind,
// such as "UPDATE OR IGNORE", forms the first words.
QString TUpdateStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(FUpdateKind);
  Builder.Append(IndentBreak() + TextOf(FQualifiedTableName.get()));
  Builder.Append(CrLf());
  Builder.AppendKeyword(QStringLiteral("SET"));
  for (qsizetype Index = 0; Index < FUpdateList.Count(); ++Index) {
    if (Index > 0)
      Builder.Append(QStringLiteral(", "));
    Builder.Append(IndentBreak() + FUpdateList.Items(Index)->Text());
  }
  if (FJoinSource != nullptr) {
    Builder.Append(CrLf());
    Builder.AppendKeyword(QStringLiteral("FROM"));
    Builder.Append(IndentBreak() + FJoinSource->Text());
  }
  if (FWhereExpression != nullptr) {
    Builder.Append(CrLf());
    Builder.AppendKeyword(QStringLiteral("WHERE"));
    Builder.Append(IndentBreak() + FWhereExpression->Text());
  }
  // SQLite's grammar puts RETURNING before ORDER BY and LIMIT in an UPDATE or DELETE; behind them
  // it would be a syntax error.
  if (FReturningClause != nullptr)
    Builder.Append(CrLf() + FReturningClause->Text());
  AppendDmlOrdering(Builder, FOrderingTerms);
  AppendLimitLines(Builder, FLimit, FLimitExpr.get(), FOffset, FOffsetExpr.get());
  return Builder.ToString();
}

TDeleteStmt::TDeleteStmt() : TSQLStmt(scDelete) {}

TDeleteStmt::~TDeleteStmt() = default;

void TDeleteStmt::SetQualifiedTableName(std::unique_ptr<TQualifiedTableName> Value) {
  AssignNode(FQualifiedTableName, std::move(Value));
}

void TDeleteStmt::SetWhereExpression(std::unique_ptr<TExpr> Value) { AssignNode(FWhereExpression, std::move(Value)); }

void TDeleteStmt::SetOffsetExpr(std::unique_ptr<TExpr> Value) { AssignNode(FOffsetExpr, std::move(Value)); }

void TDeleteStmt::SetLimit(const QString &Value) {
  CheckLimitWord(Value);
  FLimit = Value;
}

void TDeleteStmt::SetLimitExpr(std::unique_ptr<TExpr> Value) { AssignNode(FLimitExpr, std::move(Value)); }

void TDeleteStmt::SetOffset(const QString &Value) {
  CheckOffsetWord(Value);
  FOffset = Value;
}

void TDeleteStmt::SetReturningClause(std::unique_ptr<TReturningClause> Value) {
  AssignNode(FReturningClause, std::move(Value));
}

QString TDeleteStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("DELETE FROM") + IndentBreak());
  Builder.Append(TextOf(FQualifiedTableName.get()));
  if (FWhereExpression != nullptr) {
    Builder.Append(CrLf());
    Builder.AppendKeyword(QStringLiteral("WHERE") + IndentBreak());
    Builder.Append(FWhereExpression->Text());
  }
  if (FReturningClause != nullptr)
    Builder.Append(CrLf() + FReturningClause->Text());
  AppendDmlOrdering(Builder, FOrderingTerms);
  // The limit is written here and not through AppendLimitLines because a DELETE keeps both parts
  // on one line, as in "LIMIT 5 OFFSET 2".
  if (FLimit.isEmpty() && FOffset.isEmpty())
    return Builder.ToString();
  Builder.Append(CrLf());
  if (!FLimit.isEmpty()) {
    Builder.Append(FLimit + QLatin1Char(' '));
    AppendAligned(Builder, TextOf(FLimitExpr.get()));
  }
  if (!FOffset.isEmpty()) {
    Builder.Append(QLatin1Char(' ') + FOffset + QLatin1Char(' '));
    AppendAligned(Builder, TextOf(FOffsetExpr.get()));
  }
  return Builder.ToString();
}

// ---------------------------------------------------------------------------------------------------------
// CREATE TABLE, column definitions, constraints and ALTER TABLE.
// ---------------------------------------------------------------------------------------------------------

namespace {

void CheckConflictClause(const QString &Value) {
  CheckPhrase(Value, {"ROLLBACK", "ABORT", "FAIL", "IGNORE", "REPLACE"}, "conflict clause");
}

void CheckForeignKeyAction(const QString &Value) {
  CheckPhrase(Value, {"SET NULL", "SET DEFAULT", "CASCADE", "RESTRICT", "NO ACTION"}, "foreign key action");
}

// Takes off one sign and then refuses another. The character test for numbers allows signs
// anywhere because of exponents, so "+-5" would pass without this. "-5" is accepted, while a sign
// alone leaves no digits and is refused.
bool IsSignedNumber(const QString &Value) {
  const QString Digits =
      Value.startsWith(QLatin1Char('+')) || Value.startsWith(QLatin1Char('-')) ? Value.mid(1) : Value;
  return !Digits.isEmpty() && Digits.front() != QLatin1Char('+') && Digits.front() != QLatin1Char('-') &&
         IsTokenValue(stFloatingPointLiteral, Digits);
}

void CheckTypeSize(const QString &Value) {
  if (!Value.isEmpty() && !IsSignedNumber(Value))
    RaiseInvalid("type size", Value);
}

// Ends with a blank, so that a constraint can be appended directly. Callers that write a name with
// nothing after it trim the result.
QString ConstraintNamePart(const QString &Name) {
  if (Name.isEmpty())
    return QString();
  return TSQLBuilder::GetAsKeyword(QStringLiteral("CONSTRAINT ")) + TSQLBuilder::GetAsIdentifier(Name) +
         QLatin1Char(' ');
}

// Brings its own leading blank and writes nothing for an empty clause, so callers need no test of
// their own.
void AppendConflictClause(TSQLBuilder &Builder, const QString &Clause) {
  if (Clause.isEmpty())
    return;
  Builder.AppendKeyword(QStringLiteral(" ON CONFLICT "));
  Builder.AppendKeyword(Clause);
}

// A column constraint: a blank, then the constraint name part.
void AppendColumnConstraintStart(TSQLBuilder &Builder, const QString &Name) {
  Builder.Append(QStringLiteral(" "));
  Builder.Append(ConstraintNamePart(Name));
}

QString IndexColumnTexts(const TSQLNodeList<TIndexColumn> &Columns) {
  QStringList Texts;
  for (const std::unique_ptr<TIndexColumn> &Column : Columns)
    Texts.append(Column->Text());
  return Texts.join(QStringLiteral(", "));
}

} // namespace

void TTypeName::SetPrecision(const QString &Value) {
  CheckTypeSize(Value);
  FPrecision = Value;
}

void TTypeName::SetSize(const QString &Value) {
  CheckTypeSize(Value);
  FSize = Value;
}

void TTypeName::SetScale(const QString &Value) {
  CheckTypeSize(Value);
  FScale = Value;
}

// Trimmed, so that a list of empty words gives an empty name. TColumnDef::Text takes that as "no
// type".
QString TTypeName::Name() const { return FNames.join(QLatin1Char(' ')).trimmed(); }

// Compares with the parts remembered by SetSourceText. Once one of them has been changed, the
// source text no longer describes the type.
bool TTypeName::MatchesSource() const {
  return FNames == FSourceNames && FSize == FSourceSize && FScale == FSourceScale;
}

// Remembers the present names, size and scale along with the text, so those must be set before it.
// Called too early, it would record other parts and Text() would not use the source.
void TTypeName::SetSourceText(const QString &Value) {
  FSourceText = Value;
  FSourceNames = FNames;
  FSourceSize = FSize;
  FSourceScale = FScale;
}

QString TTypeName::Text() const {
  if (!FSourceText.isEmpty() && MatchesSource())
    return FSourceText;
  // Built from the parts when no usable source is left. Words are quoted one by one where needed,
  // and the scale is written only along with a size, as in DECIMAL(10, 2).
  QStringList Words;
  for (const QString &Word : FNames)
    Words.append(QuoteIdentifierIfNeeded(Word));
  QString Result = Words.join(QLatin1Char(' '));
  if (!FSize.isEmpty()) {
    Result += QLatin1Char('(') + FSize;
    if (!FScale.isEmpty())
      Result += QStringLiteral(", ") + FScale;
    Result += QLatin1Char(')');
  }
  return Result;
}

void TForeignKeyClause::SetDeferrable(const QString &Value) {
  CheckPhrase(Value, {"DEFERRABLE", "NOT DEFERRABLE"}, "deferrable clause");
  FDeferrable = Value;
}

void TForeignKeyClause::SetInitially(const QString &Value) {
  CheckPhrase(Value, {"DEFERRED", "IMMEDIATE"}, "INITIALLY value");
  FInitially = Value;
}

void TForeignKeyClause::SetMatchIdentifier(const QString &Value) {
  if (!Value.isEmpty() && !IsNameToken(Value))
    RaiseInvalid("MATCH name", Value);
  FMatchIdentifier = Value;
}

void TForeignKeyClause::SetOnUpdateAction(const QString &Value) {
  CheckForeignKeyAction(Value);
  FOnUpdateAction = Value;
}

void TForeignKeyClause::SetOnDeleteAction(const QString &Value) {
  CheckForeignKeyAction(Value);
  FOnDeleteAction = Value;
}

// Applies one parsed rule to the clause. The MATCH name is tested separately from the event, so a
// rule may carry both. If a rule for the same event comes twice, the later one wins.
void TForeignKeyClause::ProcessRule(const TForeignKeyRule &Rule) {
  if (Rule.When == fkwOnDelete)
    SetOnDeleteAction(Rule.Action);
  else if (Rule.When == fkwOnUpdate)
    SetOnUpdateAction(Rule.Action);
  if (!Rule.MatchIdentifier.isEmpty())
    SetMatchIdentifier(Rule.MatchIdentifier);
}

QString TForeignKeyClause::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("REFERENCES "));
  Builder.AppendIdentifier(FParentTable);
  AppendIdentifierList(Builder, FParentColumns);
  // The parts come out in this fixed order, even if the source had ON UPDATE before ON DELETE. The
  // deferral words follow last, as the grammar asks.
  if (!FOnDeleteAction.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" ON DELETE "));
    Builder.AppendKeyword(FOnDeleteAction);
  }
  if (!FOnUpdateAction.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" ON UPDATE "));
    Builder.AppendKeyword(FOnUpdateAction);
  }
  if (!FMatchIdentifier.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" MATCH "));
    Builder.AppendKeyword(FMatchIdentifier);
  }
  if (!FDeferrable.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" "));
    Builder.AppendKeyword(FDeferrable);
  }
  if (!FInitially.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" INITIALLY "));
    Builder.AppendKeyword(FInitially);
  }
  return Builder.ToString();
}

// The name alone, without the trailing blank that NamePart adds for a constraint to follow.
QString TConstraint::Text() const {
  if (FConstraintName.isEmpty())
    return QString();
  return TSQLBuilder::GetAsKeyword(QStringLiteral("CONSTRAINT ")) + TSQLBuilder::GetAsIdentifier(FConstraintName);
}

QString TConstraint::NamePart() const { return ConstraintNamePart(FConstraintName); }

void TCheckConstraint::SetExpr(std::unique_ptr<TExpr> Value) { AssignNode(FExpr, std::move(Value)); }

void TCheckConstraint::SetExprText(const QString &Value) {
  CheckExpressionText(Value, "check expression");
  FExprText = Value;
}

QString TCheckConstraint::Text() const {
  TSQLBuilder Builder;
  Builder.Append(NamePart());
  Builder.AppendKeyword(QStringLiteral("CHECK("));
  // The parsed expression takes precedence over the plain text. Passing false keeps even a plain
  // name as the source wrote it, since SQLite quotes the source text of an unnamed CHECK in its
  // error message.
  if (FExpr != nullptr)
    AppendNamedExpression(Builder, *FExpr, FSourceText, false);
  else
    Builder.Append(FExprText.trimmed());
  Builder.Append(QStringLiteral(")"));
  AppendConflictClause(Builder, FConflictClause);
  return Builder.ToString();
}

void TCheckConstraint::SetConflictClause(const QString &Value) {
  CheckConflictClause(Value);
  FConflictClause = Value;
}

void TForeignKeyConstraint::SetForeignKeyClause(std::unique_ptr<TForeignKeyClause> Value) {
  AssignNode(FForeignKeyClause, std::move(Value));
}

// Needs no blank between the two, because the name part ends with one or is empty.
QString TForeignKeyColumnConstraint::Text() const { return NamePart() + TextOf(ForeignKeyClause()); }

void TUniqueTableConstraint::SetConflictClause(const QString &Value) {
  CheckConflictClause(Value);
  FConflictClause = Value;
}

QString TUniqueTableConstraint::Text() const {
  TSQLBuilder Builder;
  Builder.Append(NamePart());
  Builder.AppendKeyword(QStringLiteral("UNIQUE"));
  // Without columns the parentheses are left out as well.
  if (!FColumns.IsEmpty())
    Builder.Append(QLatin1Char('(') + IndexColumnTexts(FColumns) + QLatin1Char(')'));
  AppendConflictClause(Builder, FConflictClause);
  return Builder.ToString();
}

QString TForeignKeyTableConstraint::Text() const {
  TSQLBuilder Builder;
  Builder.Append(NamePart());
  Builder.AppendKeyword(QStringLiteral("FOREIGN KEY"));
  AppendIdentifierList(Builder, FColumns);
  Builder.Append(QLatin1Char(' ') + TextOf(ForeignKeyClause()));
  return Builder.ToString();
}

// The type object exists from the start, empty, and Text() relies on that: it asks for the type's
// name without a null test.
TColumnDef::TColumnDef() : FTypeName(std::make_unique<TTypeName>()) {}

TColumnDef::~TColumnDef() = default;

void TColumnDef::SetPrimaryKeyConflictClause(const QString &Value) {
  CheckConflictClause(Value);
  FPrimaryKeyConflictClause = Value;
}

void TColumnDef::SetPrimaryKeyOrderDir(const QString &Value) {
  CheckOrderDir(Value);
  FPrimaryKeyOrderDir = Value;
}

void TColumnDef::SetNotNullConflictClause(const QString &Value) {
  CheckConflictClause(Value);
  FNotNullConflictClause = Value;
}

void TColumnDef::SetUniqueConflictClause(const QString &Value) {
  CheckConflictClause(Value);
  FUniqueConflictClause = Value;
}

void TColumnDef::SetDefaultValue(const QVariant &Value) {
  // An invalid variant means that there is no default, and a boolean is written as TRUE or FALSE.
  // Neither needs a check. Anything else is written as its text, which must be one expression.
  if (Value.isValid() && Value.typeId() != QMetaType::Bool)
    CheckExpressionText(Value.toString(), "default value");
  FDefaultValue = Value;
}

void TColumnDef::SetDeferrable(const QString &Value) {
  CheckPhrase(Value, {"DEFERRABLE", "NOT DEFERRABLE"}, "deferrable clause");
  FDeferrable = Value;
}

void TColumnDef::SetInitially(const QString &Value) {
  CheckPhrase(Value, {"DEFERRED", "IMMEDIATE"}, "INITIALLY value");
  FInitially = Value;
}

// Remembers the default value of this moment next to its source, so the value has to be set first.
// If it is changed later, the two differ and Text() writes the new value and not the old source.
void TColumnDef::SetDefaultSourceText(const QString &Value) {
  FDefaultSourceText = Value;
  FDefaultSourceValue = FDefaultValue;
}

void TColumnDef::SetGeneratedStorage(const QString &Value) {
  CheckPhrase(Value, {"STORED", "VIRTUAL"}, "generated column storage");
  FGeneratedStorage = Value;
}

void TColumnDef::SetGeneratedExpr(const QString &Value) {
  CheckExpressionText(Value, "generated column expression");
  FGeneratedExpr = Value;
}

// The conditions mirror the ones in Text(). A new kind of named constraint written there needs a
// line here as well, or an unnamed CHECK would be placed after its name and take it over.
bool TColumnDef::NamesConstraintBeforeChecks() const {
  // As Text writes them: a part's name counts only where the part itself is written.
  const bool HasDefault = FDefaultValue.isValid() && (FDefaultValue.typeId() == QMetaType::Bool ||
                                                      !FDefaultValue.toString().isEmpty());
  return (FPrimaryKey && !FPrimaryKeyConstraintName.isEmpty()) ||
         ((FNull || FNotNull) && !FNotNullConstraintName.isEmpty()) ||
         (FUnique && !FUniqueConstraintName.isEmpty()) || (HasDefault && !FDefaultConstraintName.isEmpty()) ||
         (!FCollateValue.isEmpty() && !FCollateConstraintName.isEmpty()) ||
         (!FGeneratedExpr.isEmpty() && !FGeneratedConstraintName.isEmpty()) ||
         std::any_of(FForeignKeys.begin(), FForeignKeys.end(),
                     [](const std::unique_ptr<TForeignKeyColumnConstraint> &ForeignKey) {
                       return !ForeignKey->ConstraintName().isEmpty();
                     });
}

// Also counts names of checks and names without a constraint. TCreateTableStmt::Text asks this of
// the last column, whose name could pass to a table CHECK right behind it.
bool TColumnDef::WritesConstraintName() const {
  return NamesConstraintBeforeChecks() || !FUnusedConstraintNames.isEmpty() ||
         std::any_of(FCheckConstraints.begin(), FCheckConstraints.end(),
                     [](const std::unique_ptr<TCheckConstraint> &Check) { return !Check->ConstraintName().isEmpty(); });
}

QString TColumnDef::Text() const {
  TSQLBuilder Builder;
  Builder.AppendIdentifier(FColumnName);
  if (!FTypeName->Name().isEmpty())
    Builder.Append(QLatin1Char(' ') + FTypeName->Text());
  // SQLite names a CHECK after the latest CONSTRAINT name of its column. A check without a name is written
  // before the first named constraint, where no name reaches it; the others keep their place at the end.
  const bool NamedBeforeChecks = NamesConstraintBeforeChecks();
  // For "a INT CONSTRAINT n NOT NULL CHECK(a > 0)" the check is written first, "a INT CHECK(a > 0)
  // CONSTRAINT n NOT NULL", so that it does not become known as n. The same test serves both loops
  // over the checks, so each check is written exactly once.
  const auto WrittenEarly = [NamedBeforeChecks](const TCheckConstraint &Check) {
    return NamedBeforeChecks && Check.ConstraintName().isEmpty();
  };
  for (const std::unique_ptr<TCheckConstraint> &Check : FCheckConstraints)
    if (WrittenEarly(*Check))
      Builder.Append(QLatin1Char(' ') + Check->Text());
  // A deferrable clause that follows no foreign key: before any REFERENCES of the column, it applies to none.
  if (!FDeferrable.isEmpty()) {
    Builder.Append(QStringLiteral(" "));
    Builder.AppendKeyword(FDeferrable);
    if (!FInitially.isEmpty()) {
      Builder.AppendKeyword(QStringLiteral(" INITIALLY "));
      Builder.AppendKeyword(FInitially);
    }
  }
  if (FPrimaryKey) {
    AppendColumnConstraintStart(Builder, FPrimaryKeyConstraintName);
    Builder.AppendKeyword(QStringLiteral("PRIMARY KEY"));
    // The sort order stands before the conflict clause and AUTOINCREMENT after it; SQLite accepts
    // them in this sequence only.
    if (!FPrimaryKeyOrderDir.isEmpty())
      Builder.Append(QLatin1Char(' ') + FPrimaryKeyOrderDir);
    AppendConflictClause(Builder, FPrimaryKeyConflictClause);
    if (FPrimaryKeyAutoincrement)
      Builder.AppendKeyword(QStringLiteral(" AUTOINCREMENT"));
  }
  if (FNull || FNotNull) {
    AppendColumnConstraintStart(Builder, FNotNullConstraintName);
    // If both flags are set, NULL is the one written.
    Builder.AppendKeyword(FNull ? QStringLiteral("NULL") : QStringLiteral("NOT NULL"));
    AppendConflictClause(Builder, FNotNullConflictClause);
  }
  if (FUnique) {
    AppendColumnConstraintStart(Builder, FUniqueConstraintName);
    Builder.AppendKeyword(QStringLiteral("UNIQUE"));
    AppendConflictClause(Builder, FUniqueConflictClause);
  }
  // An invalid variant has no boolean type, so it ends up with an empty text below and no DEFAULT
  // is written.
  const bool IsBoolean = FDefaultValue.typeId() == QMetaType::Bool;
  const QString DefaultText = !FDefaultValue.isValid() ? QString()
                              : IsBoolean ? (FDefaultValue.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                                          : FDefaultValue.toString();
  if (!DefaultText.isEmpty()) {
    AppendColumnConstraintStart(Builder, FDefaultConstraintName);
    Builder.AppendKeyword(QStringLiteral("DEFAULT"));
    Builder.Append(QStringLiteral(" "));
    // Compared with their types: a variant holding "-1" equals one holding true.
    if (!FDefaultSourceText.isEmpty() && FDefaultValue.typeId() == FDefaultSourceValue.typeId() &&
        FDefaultValue == FDefaultSourceValue)
      Builder.Append(FDefaultSourceText);
    else if (IsBoolean)
      Builder.AppendKeyword(DefaultText);
    else
      Builder.Append(ParenthesizeIfNeeded(DefaultText));
  }
  if (!FCollateValue.isEmpty()) {
    AppendColumnConstraintStart(Builder, FCollateConstraintName);
    Builder.AppendKeyword(QStringLiteral("COLLATE "));
    Builder.AppendIdentifier(FCollateValue);
  }
  if (!FGeneratedExpr.isEmpty()) {
    // The name part comes with its own blank; without a name the phrase brings the blank.
    Builder.Append(FGeneratedConstraintName.isEmpty() ? QString()
                                                      : QLatin1Char(' ') + ConstraintNamePart(FGeneratedConstraintName).trimmed());
    Builder.AppendKeyword(QStringLiteral(" GENERATED ALWAYS AS ("));
    Builder.Append(FGeneratedExpr + QLatin1Char(')'));
    if (!FGeneratedStorage.isEmpty()) {
      Builder.Append(QStringLiteral(" "));
      Builder.AppendKeyword(FGeneratedStorage);
    }
  }
  for (const std::unique_ptr<TForeignKeyColumnConstraint> &ForeignKey : FForeignKeys)
    Builder.Append(QLatin1Char(' ') + ForeignKey->Text());
  // The checks that were not written early: those with a name, or all of them where no name comes
  // before.
  for (const std::unique_ptr<TCheckConstraint> &Check : FCheckConstraints)
    if (!WrittenEarly(*Check))
      Builder.Append(QLatin1Char(' ') + Check->Text());
  for (const QString &Name : FUnusedConstraintNames)
    Builder.Append(QLatin1Char(' ') + ConstraintNamePart(Name).trimmed());
  return Builder.ToString();
}

TCreateTableStmt::TCreateTableStmt() : TSQLStmt(scCreateTable) {}

TCreateTableStmt::~TCreateTableStmt() = default;

void TCreateTableStmt::SetAsSelectStmt(std::unique_ptr<TSQLStmt> Value) { AssignNode(FAsSelectStmt, std::move(Value)); }

void TCreateTableStmt::SetPrimaryKeyConflictClause(const QString &Value) {
  CheckConflictClause(Value);
  FPrimaryKeyConflictClause = Value;
}

bool TCreateTableStmt::WithoutRowid() const {
  return std::find(FTableOptions.begin(), FTableOptions.end(), toWithoutRowid) != FTableOptions.end();
}

void TCreateTableStmt::SetWithoutRowid(bool Value) { SetOption(toWithoutRowid, Value); }

bool TCreateTableStmt::Strict() const {
  return std::find(FTableOptions.begin(), FTableOptions.end(), toStrict) != FTableOptions.end();
}

void TCreateTableStmt::SetStrict(bool Value) { SetOption(toStrict, Value); }

// Adds an option at the end if it is not there yet, so setting it twice does not write it twice.
// The options are written in the order they were set: strict first and without rowid second gives
// "STRICT, WITHOUT ROWID".
void TCreateTableStmt::SetOption(TTableOption Option, bool Value) {
  const auto Found = std::find(FTableOptions.begin(), FTableOptions.end(), Option);
  if (Value && Found == FTableOptions.end())
    FTableOptions.push_back(Option);
  else if (!Value && Found != FTableOptions.end())
    FTableOptions.erase(Found);
}

QString TCreateTableStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("CREATE "));
  if (FTemporary)
    Builder.AppendKeyword(QStringLiteral("TEMPORARY "));
  else if (FTemp)
    Builder.AppendKeyword(QStringLiteral("TEMP "));
  Builder.AppendKeyword(QStringLiteral("TABLE "));
  if (FIfNotExists)
    Builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
  AppendQualifier(Builder, FDatabaseName);
  Builder.AppendIdentifier(FTableName);
  // A table made from a query takes its columns from it. Column definitions, constraints and table
  // options are not written in this form.
  if (FAsSelectStmt != nullptr) {
    Builder.AppendKeyword(QStringLiteral(" AS "));
    Builder.Append(FAsSelectStmt->Text());
    return Builder.ToString();
  }
  const QString Line = CrLf() + Spaces(IndentWidth());
  Builder.Append(QStringLiteral("("));
  // A single column stays on the line of the opening parenthesis; several get a line each.
  if (FColumnDefs.Count() == 1) {
    Builder.Append(FColumnDefs.Items(0)->Text());
  } else {
    for (qsizetype Index = 0; Index < FColumnDefs.Count(); ++Index) {
      if (Index > 0)
        Builder.Append(QStringLiteral(", "));
      Builder.Append(Line + FColumnDefs.Items(Index)->Text());
    }
  }
  // Each kind's constraints are taken in their lists' order: first at the places the written order gives,
  // then the rest grouped by kind.
  std::vector<std::pair<TTableConstraintKind, qsizetype>> Order;
  // Counts as placed from the start when there are no key columns, so no empty PRIMARY KEY is
  // written.
  bool PrimaryKeyPlaced = FPrimaryKeyColumns.IsEmpty();
  // Both arrays are indexed by TTableConstraintKind, so its values must run from 0 to 3 in the
  // order primary key, foreign key, check, unique. A new kind needs an entry in each.
  qsizetype Next[4] = {0, 0, 0, 0};
  const qsizetype Counts[4] = {1, FForeignKeys.Count(), FCheckConstraints.Count(), FUniqueConstraints.Count()};
  const auto PlaceNext = [&](TTableConstraintKind Kind) {
    if (Kind == tckPrimaryKey) {
      if (!PrimaryKeyPlaced)
        Order.emplace_back(Kind, 0);
      PrimaryKeyPlaced = true;
    } else if (Next[Kind] < Counts[Kind]) {
      Order.emplace_back(Kind, Next[Kind]++);
    }
  };
  // Given the order check, primary key and a table with two checks and one foreign key, this
  // places check 0 and the key. The steps below add foreign key 0 and check 1. An entry whose list
  // is used up is passed over, so constraints may be removed or added after the order was
  // recorded.
  for (const TTableConstraintKind Kind : FConstraintOrder)
    PlaceNext(Kind);
  PlaceNext(tckPrimaryKey);
  for (const TTableConstraintKind Kind : {tckForeignKey, tckCheck, tckUnique})
    while (Next[Kind] < Counts[Kind])
      PlaceNext(Kind);
  // SQLite gives the last CONSTRAINT name of the last column to an unnamed CHECK that comes right after it.
  // The first constraint that is no such check is then written first; the order within each kind stays.
  const auto IsUnnamedCheck = [this](const std::pair<TTableConstraintKind, qsizetype> &Item) {
    return Item.first == tckCheck && FCheckConstraints.Items(Item.second)->ConstraintName().isEmpty();
  };
  if (!Order.empty() && IsUnnamedCheck(Order.front()) && FColumnDefs.Count() > 0 &&
      FColumnDefs.Items(FColumnDefs.Count() - 1)->WritesConstraintName()) {
    // Moves one constraint to the front and shifts the ones before it back by one: check 0, check
    // 1, unique 0 becomes unique 0, check 0, check 1. If the table has nothing but unnamed checks,
    // there is nothing to put first and the order stays.
    const auto Other = std::find_if_not(Order.begin(), Order.end(), IsUnnamedCheck);
    if (Other != Order.end())
      std::rotate(Order.begin(), Other, Other + 1);
  }
  for (const auto &[Kind, Index] : Order) {
    Builder.Append(QStringLiteral(", ") + Line);
    switch (Kind) {
    case tckPrimaryKey:
      Builder.Append(ConstraintNamePart(FPrimaryKeyConstraintName));
      Builder.AppendKeyword(QStringLiteral("PRIMARY KEY"));
      Builder.Append(QLatin1Char('(') + IndexColumnTexts(FPrimaryKeyColumns));
      // SQLite's table constraint takes AUTOINCREMENT inside the parentheses, after the columns,
      // and the conflict clause outside.
      if (FPrimaryKeyAutoincrement)
        Builder.AppendKeyword(QStringLiteral(" AUTOINCREMENT"));
      Builder.Append(QStringLiteral(")"));
      AppendConflictClause(Builder, FPrimaryKeyConflictClause);
      break;
    case tckForeignKey:
      Builder.Append(FForeignKeys.Items(Index)->Text());
      break;
    case tckCheck:
      Builder.Append(FCheckConstraints.Items(Index)->Text());
      break;
    case tckUnique:
      Builder.Append(FUniqueConstraints.Items(Index)->Text());
      break;
    }
  }
  // A CONSTRAINT name that names nothing changes no meaning where it stands last.
  for (const QString &Name : FUnusedConstraintNames)
    Builder.Append(QStringLiteral(", ") + Line + ConstraintNamePart(Name).trimmed());
  Builder.Append(QStringLiteral(")"));
  // The first option follows the closing parenthesis after a blank, the others after a comma.
  for (size_t Index = 0; Index < FTableOptions.size(); ++Index) {
    Builder.Append(Index == 0 ? QStringLiteral(" ") : QStringLiteral(", "));
    Builder.AppendKeyword(FTableOptions[Index] == toStrict ? QStringLiteral("STRICT") : QStringLiteral("WITHOUT ROWID"));
  }
  return Builder.ToString();
}

TAlterTableStmt::TAlterTableStmt() : TSQLStmt(scAlterTable) {}

TAlterTableStmt::~TAlterTableStmt() = default;

void TAlterTableStmt::SetColumnDef(std::unique_ptr<TColumnDef> Value) { AssignNode(FColumnDef, std::move(Value)); }

QString TAlterTableStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("ALTER TABLE "));
  AppendQualifier(Builder, FDatabaseName);
  Builder.AppendIdentifier(FTableName);
  // With the rename flag, a new table name means that the table is renamed; without one the old
  // and new column names are used. The later branches are reached only when the flag is off, and
  // with no flag set just the table is named.
  if (FIsRename && !FNewTableName.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" RENAME TO "));
    Builder.AppendIdentifier(FNewTableName);
  } else if (FIsRename) {
    Builder.AppendKeyword(QStringLiteral(" RENAME "));
    if (FUseColumn)
      Builder.AppendKeyword(QStringLiteral("COLUMN "));
    Builder.AppendIdentifier(FOldColumnName);
    Builder.AppendKeyword(QStringLiteral(" TO "));
    // SQLite writes the new name into the table's stored SQL quoted exactly when it is quoted here.
    if (FNewColumnNameBare && StaysBare(FNewColumnName))
      Builder.Append(FNewColumnName);
    else
      Builder.AppendIdentifier(FNewColumnName);
  } else if (FIsAddColumn && FColumnDef != nullptr) {
    Builder.AppendKeyword(QStringLiteral(" ADD "));
    if (FUseColumn)
      Builder.AppendKeyword(QStringLiteral("COLUMN "));
    Builder.Append(FColumnDef->Text());
  } else if (FIsDropColumn) {
    Builder.AppendKeyword(QStringLiteral(" DROP "));
    if (FUseColumn)
      Builder.AppendKeyword(QStringLiteral("COLUMN "));
    // Quoting leaves a name that is already quoted as it was stored.
    Builder.AppendIdentifier(FColumnName);
  }
  return Builder.ToString();
}

// ---------------------------------------------------------------------------------------------------------
// Index, view, trigger, virtual-table and utility statements.
// ---------------------------------------------------------------------------------------------------------

namespace {

// True when Text holds anything but blanks and comments.
bool HasSQLToken(QStringView Text) {
  // Stops at the first character that is neither blank nor part of a comment. A comment without an
  // end runs to the end of the text and counts as no token.
  qsizetype Pos = 0;
  while (Pos < Text.size()) {
    const char16_t U = Text[Pos].unicode();
    const char16_t Next = Pos + 1 < Text.size() ? Text[Pos + 1].unicode() : char16_t(0);
    if (IsBlank(U)) {
      ++Pos;
    } else if (U == u'-' && Next == u'-') {
      const qsizetype End = Text.indexOf(QLatin1Char('\n'), Pos + 2);
      Pos = End < 0 ? Text.size() : End + 1;
    } else if (U == u'/' && Next == u'*') {
      const qsizetype End = Text.indexOf(QLatin1String("*/"), Pos + 2);
      Pos = End < 0 ? Text.size() : End + 2;
    } else {
      return true;
    }
  }
  return false;
}

// The plain-text body of a trigger must leave the trigger one statement: nothing in it may end the trigger
// ("; END ;") or leave a quote or comment open across the closing END.
bool IsSafeTriggerBody(const QString &Body) {
  TFragmentRules Rules;
  Rules.AllowEmpty = true;
  Rules.AllowSemicolon = true;
  Rules.AllowOpenLineComment = true;
  // The scan comes first and refuses open quotes, open block comments and unbalanced parentheses,
  // which would blur where a statement ends.
  if (!IsSafeFragment(Body, Rules))
    return false;
  // Puts the body into a small trigger and counts the statements that come out. "SELECT 1; END;
  // SELECT 2;" passes the scan above, but its END closes the trigger early and leaves a second
  // statement, so it is refused. The line break before END closes a "--" comment at the end of the
  // body.
  const QString Trigger =
      QStringLiteral("CREATE TRIGGER x INSERT ON y BEGIN\r\n") + Body + QStringLiteral("\r\nEND;");
  int Statements = 0;
  ForEachSQLStatement(Trigger, [&Statements](QStringView Statement) {
    if (HasSQLToken(Statement))
      ++Statements;
    return Statements <= 1;
  });
  return Statements == 1;
}

bool IsTriggerBodyStatement(const TSQLStmt *Statement) {
  switch (Statement->SQLCommand()) {
  case scSelect:
  case scInsert:
  case scUpdate:
  case scDelete:
  case scWith:
    return true;
  // Any other kind makes SetTriggerBody treat the body as plain text and not as a list of
  // statements.
  default:
    return false;
  }
}

// A comma outside quotes and parentheses would split one argument into two. An empty argument is
// allowed, because splitting a text can yield one.
void CheckModuleArgument(const QString &Value) {
  TFragmentRules Rules;
  Rules.AllowEmpty = true;
  Rules.AllowTopLevelComma = false;
  if (!IsSafeFragment(Value, Rules))
    RaiseInvalid("module argument", Value);
}

// Reads decimal digits only and fails beyond the 64-bit range: 9223372036854775807 is accepted,
// 9223372036854775808 is not.
bool IsInt64(const QString &Value) {
  bool Converted = false;
  (void)Value.toLongLong(&Converted);
  return Converted;
}

bool HasQuoteCharacter(const QString &Value) {
  return std::any_of(Value.begin(), Value.end(), [](QChar C) {
    return QStringView(u"'\"`[]").contains(C) || C.unicode() == 0;
  });
}

// Integers and values with quote characters go in unchanged; any other is put in single quotes, so
// WAL becomes 'WAL'. No escaping is needed at that point, since a value that gets there holds no
// quote.
QString PragmaValueText(const QString &Value) {
  if (IsInt64(Value) || HasQuoteCharacter(Value))
    return Value;
  return QLatin1Char('\'') + Value + QLatin1Char('\'');
}

// "Keyword [FullWord]Name": a statement of one keyword, its optional long-form word and one quoted name.
QString KeywordAndName(const QString &Keyword, bool FullForm, const QString &FullWord, const QString &Name) {
  // The keyword and the long-form word must each end with a blank, as nothing is put between them
  // and the name.
  TSQLBuilder Builder;
  Builder.AppendKeyword(Keyword);
  if (FullForm)
    Builder.AppendKeyword(FullWord);
  Builder.AppendIdentifier(Name);
  return Builder.ToString();
}

} // namespace

// Begins with an empty condition and not a null one. Text() therefore decides on the WHERE clause
// by the condition's text, which covers both.
TCreateIndexStmt::TCreateIndexStmt() : TSQLStmt(scCreateIndex), FWhere(std::make_unique<TExpr>()) {}

TCreateIndexStmt::~TCreateIndexStmt() = default;

void TCreateIndexStmt::SetWhere(std::unique_ptr<TExpr> Value) { AssignNode(FWhere, std::move(Value)); }

QString TCreateIndexStmt::Text() const {
  // Built apart from the rest, because it is used either in the one-line form, whose length is
  // measured first, or in the form with several lines.
  TSQLBuilder Head;
  Head.AppendKeyword(QStringLiteral("CREATE "));
  if (FUnique)
    Head.AppendKeyword(QStringLiteral("UNIQUE "));
  Head.AppendKeyword(QStringLiteral("INDEX "));
  if (FIfNotExists)
    Head.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
  AppendQualifier(Head, FDatabaseName);
  Head.AppendIdentifier(FIndexName);
  const QString WhereText = TextOf(FWhere.get());
  const QString OnTable = TSQLBuilder::GetAsKeyword(QStringLiteral("ON ")) + TSQLBuilder::GetAsIdentifier(FTableName);
  // A single column without a condition goes on one line if the whole statement fits; a length
  // equal to the limit still fits. In all other cases ON starts a second line.
  if (FColumns.Count() == 1 && WhereText.trimmed().isEmpty()) {
    const QString OneLine = Head.ToString() + QLatin1Char(' ') + OnTable + QLatin1Char('(') +
                            FColumns.Items(0)->Text() + QLatin1Char(')');
    if (OneLine.size() <= SQLFormatOptions().LineWidth)
      return OneLine;
  }
  TSQLBuilder Builder;
  Builder.Append(Head.ToString() + CrLf() + OnTable + QLatin1Char('('));
  if (FColumns.Count() == 1) {
    Builder.Append(FColumns.Items(0)->Text());
  } else {
    const QString Line = CrLf() + Spaces(IndentWidth());
    for (qsizetype Index = 0; Index < FColumns.Count(); ++Index)
      Builder.Append((Index > 0 ? QStringLiteral(", ") : QString()) + Line + FColumns.Items(Index)->Text());
  }
  Builder.Append(QStringLiteral(")"));
  if (!WhereText.isEmpty()) {
    Builder.Append(CrLf());
    Builder.AppendKeyword(QStringLiteral("WHERE"));
    Builder.Append(CrLf() + Spaces(IndentWidth()));
    AppendAligned(Builder, WhereText);
  }
  return Builder.ToString();
}

TCreateViewStmt::TCreateViewStmt() : TSQLStmt(scCreateView), FSelectStmt(std::make_unique<TSelectStmt>()) {}

TCreateViewStmt::~TCreateViewStmt() = default;

// The query is held either as a tree or as text. Setting the tree clears the text, and
// SetSelectSQL drops the tree.
void TCreateViewStmt::SetSelectStmt(std::unique_ptr<TSQLStmt> Value) {
  AssignNode(FSelectStmt, std::move(Value));
  FSelectSQL.clear();
}

// Keeps the query as text, without a parser. One closing semicolon is allowed and cut off with
// what follows: "SELECT 1; -- done" is stored as "SELECT 1". The members change at the very end,
// so a refused text leaves the view as it was.
void TCreateViewStmt::SetSelectSQL(const QString &Value) {
  TFragmentRules Rules;
  Rules.AllowEmpty = true;
  Rules.AllowSemicolon = true;
  Rules.AllowOpenLineComment = true;
  const TFragmentScan Scan = ScanFragment(Value, Rules);
  if (!Scan.Valid)
    RaiseInvalid("view query", Value);
  QString Query = Value;
  if (Scan.FirstSemicolon >= 0) {
    // Behind the first semicolon only blanks, comments and further semicolons could be harmless; a
    // token there, even another semicolon, is refused, as a view holds one query.
    if (HasSQLToken(QStringView(Value).mid(Scan.FirstSemicolon + 1)))
      RaiseInvalid("view query", Value);
    Query = Value.left(Scan.FirstSemicolon);
  }
  FSelectStmt.reset();
  FSelectSQL = Query;
}

QString TCreateViewStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("CREATE "));
  if (FTemporary)
    Builder.AppendKeyword(QStringLiteral("TEMPORARY "));
  else if (FTemp)
    Builder.AppendKeyword(QStringLiteral("TEMP "));
  Builder.AppendKeyword(QStringLiteral("VIEW "));
  if (FIfNotExists)
    Builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
  AppendQualifier(Builder, FDatabaseName);
  Builder.AppendIdentifier(FViewName);
  if (!FColumns.isEmpty()) {
    Builder.Append(QStringLiteral("("));
    if (FColumns.size() == 1) {
      Builder.AppendIdentifier(FColumns.front());
    } else {
      for (qsizetype Index = 0; Index < FColumns.size(); ++Index) {
        if (Index > 0)
          Builder.Append(QStringLiteral(", "));
        Builder.Append(CrLf() + Spaces(IndentWidth()));
        Builder.AppendIdentifier(FColumns[Index]);
      }
    }
    Builder.Append(QStringLiteral(")"));
  }
  Builder.Append(CrLf());
  Builder.AppendKeyword(QStringLiteral("AS"));
  Builder.Append(CrLf());
  // A query held as text gets a line break after it, which ends a "--" comment that runs to its
  // end. SetSelectSQL allows such a comment for this reason.
  if (FSelectStmt != nullptr)
    Builder.Append(FSelectStmt->Text());
  else
    Builder.Append(FSelectSQL + CrLf() + Spaces(IndentWidth()));
  return Builder.ToString();
}

TCreateTriggerStmt::TCreateTriggerStmt()
    : TSQLStmt(scCreateTrigger), FWhenExpression(std::make_unique<TExpr>()),
      FStatements(std::make_unique<TSQLStmtList>()) {
  // A change of the statement list makes the plain-text body obsolete, so it is cleared. The
  // callback holds the address of this object, so it must not outlive it.
  FStatements->SetOnChanged([this] { FTriggerBody.clear(); });
}

// Taken off before the members are destroyed. A list that reported a change while being freed
// would otherwise reach into FTriggerBody when that may already be gone.
TCreateTriggerStmt::~TCreateTriggerStmt() { FStatements->SetOnChanged(nullptr); }

void TCreateTriggerStmt::SetWhenClause(const QString &Value) {
  CheckPhrase(Value, {"BEFORE", "AFTER", "INSTEAD OF"}, "trigger time");
  FWhenClause = Value;
}

void TCreateTriggerStmt::SetDatabaseEvent(const QString &Value) {
  CheckPhrase(Value, {"DELETE", "INSERT", "UPDATE", "UPDATE OF"}, "trigger event");
  FDatabaseEvent = Value;
}

void TCreateTriggerStmt::SetWhenExpression(std::unique_ptr<TExpr> Value) {
  AssignNode(FWhenExpression, std::move(Value));
}

void TCreateTriggerStmt::SetTriggerAction(const QString &Value) {
  CheckPhrase(Value, {"FOR EACH ROW", "FOR EACH STATEMENT"}, "trigger action");
  FTriggerAction = Value;
}

// Statements take precedence over the plain text. The break after the text keeps a closing "--"
// comment from swallowing what follows.
QString TCreateTriggerStmt::TriggerBody() const {
  if (FStatements->IsEmpty())
    return FTriggerBody + CrLf();
  return FStatements->Text();
}

// Tries the parser first and keeps the body as statements if it holds at least one and all are of
// a kind a trigger body takes. Otherwise the text is kept as it is, provided that it cannot end
// the trigger early. If that fails too, the call throws before anything has been changed.
void TCreateTriggerStmt::SetTriggerBody(const QString &Value) {
  const TSQLTreeParser Parser = SQLTreeParser();
  if (Parser == nullptr)
    throw Exception(QStringLiteral("Could not parse trigger body: no SQL parser is installed"));
  TSQLStmtList Parsed;
  QString ErrorMessage;
  const bool Successful = Parser(Value, Parsed, ErrorMessage);
  const bool Usable = Successful && !Parsed.IsEmpty() &&
                      std::all_of(Parsed.begin(), Parsed.end(), [](const std::unique_ptr<TSQLStmt> &Statement) {
                        return IsTriggerBodyStatement(Statement.get());
                      });
  if (Usable) {
    FStatements->Clear();
    // The list returned by ExtractAll lives until the loop ends, so its elements can be moved out
    // one by one.
    for (std::unique_ptr<TSQLStmt> &Statement : Parsed.ExtractAll())
      FStatements->Add(std::move(Statement));
    return;
  }
  if (!IsSafeTriggerBody(Value))
    RaiseInvalid("trigger body", Value);
  // Clearing comes before the assignment, because the list's change callback empties FTriggerBody.
  FStatements->Clear();
  FTriggerBody = Value;
}

QString TCreateTriggerStmt::Text() const {
  // A temporary trigger qualifies its table, any other trigger its own name.
  const bool IsTemporary = FTemporary || FTemp;
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("CREATE "));
  if (FTemporary)
    Builder.AppendKeyword(QStringLiteral("TEMPORARY "));
  else if (FTemp)
    Builder.AppendKeyword(QStringLiteral("TEMP "));
  Builder.AppendKeyword(QStringLiteral("TRIGGER "));
  if (FIfNotExists)
    Builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
  if (!IsTemporary)
    AppendQualifier(Builder, FDatabaseName);
  Builder.AppendIdentifier(FTriggerName);
  Builder.Append(QStringLiteral(" "));
  if (!FWhenClause.isEmpty()) {
    Builder.AppendKeyword(FWhenClause);
    Builder.Append(QStringLiteral(" "));
  }
  Builder.AppendKeyword(FDatabaseEvent);
  // The column list is written with UPDATE OF alone; for other events stored columns are ignored.
  if (IsOneOfPhrases(FDatabaseEvent, {"UPDATE OF"}))
    Builder.Append(QLatin1Char(' ') + JoinIdentifiers(FColumns));
  Builder.AppendKeyword(QStringLiteral(" ON "));
  // A schema given for the table itself takes precedence. Otherwise a temporary trigger puts its
  // own schema name here.
  if (!FTableDatabaseName.isEmpty())
    AppendQualifier(Builder, FTableDatabaseName);
  else if (IsTemporary)
    AppendQualifier(Builder, FDatabaseName);
  Builder.AppendIdentifier(FTableName);
  if (!FTriggerAction.isEmpty()) {
    Builder.Append(QStringLiteral(" "));
    Builder.AppendKeyword(FTriggerAction);
  }
  // The constructor creates an empty expression, so the items decide and not the pointer alone.
  // WHEN without a condition would be a syntax error.
  if (FWhenExpression != nullptr && !FWhenExpression->Items().IsEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" WHEN "));
    AppendAligned(Builder, FWhenExpression->Text());
  }
  Builder.AppendKeyword(CrLf() + QStringLiteral("BEGIN") + CrLf());
  Builder.Append(IndentLines(TriggerBody(), IndentWidth(), true));
  Builder.Append(CrLf());
  Builder.AppendKeyword(QStringLiteral("END"));
  return Builder.ToString();
}

TCreateVirtualTableStmt::TCreateVirtualTableStmt() : TSQLStmt(scCreateVirtualTable) {}

TCreateVirtualTableStmt::~TCreateVirtualTableStmt() = default;

// All arguments are checked before the list is replaced, so one bad argument leaves the old list
// whole.
void TCreateVirtualTableStmt::SetArguments(const QStringList &Value) {
  for (const QString &Argument : Value)
    CheckModuleArgument(Argument);
  FArguments = Value;
}

void TCreateVirtualTableStmt::AddArgument(const QString &Value) {
  CheckModuleArgument(Value);
  FArguments.append(Value);
}

// Splits at the delimiter where it stands outside quotes, brackets and parentheses. With a comma,
// the text a, b(1, 2), 'x,y' gives three arguments: a, b(1, 2) and 'x,y'. Open quotes and
// unbalanced parentheses are not reported here but by SetArguments, which checks every piece.
void TCreateVirtualTableStmt::SetArgumentsText(const QString &Text, QChar Delimiter) {
  QStringList Items;
  qsizetype Start = 0;
  int Depth = 0;
  char16_t Close = 0;
  for (qsizetype Pos = 0; Pos < Text.size(); ++Pos) {
    const char16_t U = Text[Pos].unicode();
    if (Close != 0) {
      // A doubled quote inside a quoted text closes and reopens at once, with no character in
      // between, so it needs no case of its own.
      if (U == Close)
        Close = 0;
      continue;
    }
    if (U == u'\'' || U == u'"' || U == u'`')
      Close = U;
    else if (U == u'[')
      Close = u']';
    else if (U == u'(')
      ++Depth;
    else if (U == u')')
      --Depth;
    else if (U == Delimiter.unicode() && Depth == 0) {
      Items.append(Text.mid(Start, Pos - Start).trimmed());
      Start = Pos + 1;
    }
  }
  // The rest after the last delimiter is added even when it is empty. An empty text therefore
  // gives one empty argument, not an empty list, and is written as "()".
  Items.append(Text.mid(Start).trimmed());
  SetArguments(Items);
}

QString TCreateVirtualTableStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("CREATE VIRTUAL TABLE "));
  if (FIfNotExists)
    Builder.AppendKeyword(QStringLiteral("IF NOT EXISTS "));
  AppendQualifier(Builder, FDatabaseName);
  Builder.AppendIdentifier(FTableName);
  Builder.AppendKeyword(QStringLiteral(" USING "));
  Builder.AppendIdentifier(FModuleName);
  // A module named without arguments stays without parentheses.
  if (FArguments.isEmpty())
    return Builder.ToString();
  Builder.Append(QStringLiteral("("));
  if (FArguments.size() == 1) {
    Builder.Append(FArguments.front());
  } else {
    Builder.Append(CrLf());
    for (qsizetype Index = 0; Index < FArguments.size(); ++Index) {
      if (Index > 0)
        Builder.Append(QStringLiteral(", ") + CrLf());
      Builder.Append(Spaces(IndentWidth()) + FArguments[Index]);
    }
  }
  Builder.Append(QStringLiteral(")"));
  return Builder.ToString();
}

// Shared by the four DROP statements. Head must end with a blank, as the optional IF EXISTS and
// the name follow directly.
QString TDropStmt::DropText(const char *Head, const QString &ObjectName) const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QLatin1String(Head));
  if (FIfExists)
    Builder.AppendKeyword(QStringLiteral("IF EXISTS "));
  AppendQualifier(Builder, FDatabaseName);
  Builder.AppendIdentifier(ObjectName);
  return Builder.ToString();
}

QString TDropIndexStmt::Text() const { return DropText("DROP INDEX ", FIndexName); }

QString TDropTableStmt::Text() const { return DropText("DROP TABLE ", FTableName); }

QString TDropTriggerStmt::Text() const { return DropText("DROP TRIGGER ", FTriggerName); }

QString TDropViewStmt::Text() const { return DropText("DROP VIEW ", FViewName); }

// Takes the text of an expression, not a bare path: a literal file name has to come with its
// single quotes, because Text() adds none.
void TVacuumStmt::SetFileName(const QString &Value) {
  CheckExpressionText(Value, "file name");
  FFileName = Value;
}

QString TVacuumStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("VACUUM"));
  if (!FSchemaName.isEmpty()) {
    Builder.Append(QStringLiteral(" "));
    Builder.AppendIdentifier(FSchemaName);
  }
  if (!FFileName.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" INTO "));
    Builder.Append(FFileName);
  }
  return Builder.ToString();
}

void TBeginStmt::SetTransactionKind(const QString &Value) {
  CheckPhrase(Value, {"DEFERRED", "IMMEDIATE", "EXCLUSIVE"}, "transaction kind");
  FTransactionKind = Value;
}

QString TBeginStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("BEGIN"));
  if (!FTransactionKind.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" "));
    Builder.AppendKeyword(FTransactionKind);
  }
  if (FFullForm)
    Builder.AppendKeyword(QStringLiteral(" TRANSACTION"));
  return Builder.ToString();
}

QString TCommitStmt::Text() const {
  TSQLBuilder Builder;
  // One class serves both words, and the command the statement was created with tells which is
  // written.
  Builder.AppendKeyword(SQLCommand() == scEnd ? QStringLiteral("END") : QStringLiteral("COMMIT"));
  if (FFullForm)
    Builder.AppendKeyword(QStringLiteral(" TRANSACTION"));
  return Builder.ToString();
}

QString TRollbackStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("ROLLBACK "));
  if (FFullForm)
    Builder.AppendKeyword(QStringLiteral("TRANSACTION "));
  // With a name the statement goes back to that savepoint and leaves the transaction open; without
  // one it ends the transaction. The word SAVEPOINT is optional and changes nothing.
  if (!FSavepointName.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral("TO "));
    if (FFullSavepoint)
      Builder.AppendKeyword(QStringLiteral("SAVEPOINT "));
    Builder.AppendIdentifier(FSavepointName);
  }
  return Builder.ToString();
}

QString TSavepointStmt::Text() const {
  return KeywordAndName(QStringLiteral("SAVEPOINT "), false, QString(), FSavepointName);
}

QString TReleaseStmt::Text() const {
  return KeywordAndName(QStringLiteral("RELEASE "), FFullForm, QStringLiteral("SAVEPOINT "), FSavepointName);
}

void TAttachStmt::SetFileName(const QString &Value) {
  CheckExpressionText(Value, "file name");
  FFileName = Value;
}

// Stored as bytes and written back as a blob literal, so the spelling of the literal passed in is
// not kept.
void TAttachStmt::SetEncryptionKey(const QString &Text) { FEncryptionKey = LiteralToBytes(Text); }

void TAttachStmt::SetDatabaseExpr(const QString &Value) {
  CheckExpressionText(Value, "schema expression");
  FDatabaseExpr = Value;
}

void TAttachStmt::SetEncryptionKeyExpr(const QString &Value) {
  CheckExpressionText(Value, "key expression");
  FEncryptionKeyExpr = Value;
}

QString TAttachStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("ATTACH "));
  if (FFullForm)
    Builder.AppendKeyword(QStringLiteral("DATABASE "));
  Builder.Append(FFileName);
  Builder.AppendKeyword(QStringLiteral(" AS "));
  // An expression for the schema takes precedence and is written as it is; the plain name is
  // quoted.
  if (!FDatabaseExpr.isEmpty())
    Builder.Append(FDatabaseExpr);
  else
    Builder.AppendIdentifier(FDatabaseName);
  // Key bytes take precedence over a key expression. With neither, the KEY part is left out.
  if (!FEncryptionKey.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" KEY "));
    Builder.Append(BytesToBlobLiteral(FEncryptionKey));
  } else if (!FEncryptionKeyExpr.isEmpty()) {
    Builder.AppendKeyword(QStringLiteral(" KEY "));
    Builder.Append(FEncryptionKeyExpr);
  }
  return Builder.ToString();
}

void TDetachStmt::SetDatabaseExpr(const QString &Value) {
  CheckExpressionText(Value, "schema expression");
  FDatabaseExpr = Value;
}

QString TDetachStmt::Text() const {
  // The common case is a plain name, written with quoting. An expression must go in unchanged,
  // which the shared helper does not do.
  if (FDatabaseExpr.isEmpty())
    return KeywordAndName(QStringLiteral("DETACH "), FFullForm, QStringLiteral("DATABASE "), FDatabaseName);
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("DETACH "));
  if (FFullForm)
    Builder.AppendKeyword(QStringLiteral("DATABASE "));
  Builder.Append(FDatabaseExpr);
  return Builder.ToString();
}

QString TAnalyzeStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("ANALYZE "));
  if (!FDatabaseName.isEmpty())
    Builder.AppendIdentifier(FDatabaseName);
  if (!FTableName.isEmpty()) {
    Builder.Append(QStringLiteral("."));
    Builder.AppendIdentifier(FTableName);
  }
  return Builder.ToString();
}

QString TReindexStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("REINDEX "));
  AppendQualifier(Builder, FDatabaseName);
  // REINDEX without a name rebuilds every index; an empty quoted name would name nothing.
  if (!FObjectName.isEmpty())
    Builder.AppendIdentifier(FObjectName);
  return Builder.ToString();
}

void TPragmaStmt::SetValue(const QString &Value) {
  if (!Value.isEmpty() && !IsInt64(Value) && HasQuoteCharacter(Value) && !IsQuotedIdentifier(Value))
    RaiseInvalid("pragma value", Value);
  FValue = Value;
}

QString TPragmaStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("PRAGMA "));
  AppendQualifier(Builder, FDatabaseName);
  Builder.AppendIdentifier(FPragmaName);
  if (!FValue.isEmpty()) {
    // Both forms mean the same to SQLite. The flag keeps the one that was chosen.
    if (FUseParen)
      Builder.Append(QLatin1Char('(') + PragmaValueText(FValue) + QLatin1Char(')'));
    else
      Builder.Append(QStringLiteral(" = ") + PragmaValueText(FValue));
  }
  return Builder.ToString();
}

TExplainStmt::TExplainStmt() : TSQLStmt(scExplain) {}

TExplainStmt::~TExplainStmt() = default;

void TExplainStmt::SetStatement(std::unique_ptr<TSQLStmt> Value) { AssignNode(FStatement, std::move(Value)); }

// The explained statement is written with its own layout, and its first line continues the line of
// EXPLAIN.
QString TExplainStmt::Text() const {
  TSQLBuilder Builder;
  Builder.AppendKeyword(QStringLiteral("EXPLAIN "));
  if (FQueryPlan)
    Builder.AppendKeyword(QStringLiteral("QUERY PLAN "));
  Builder.Append(TextOf(FStatement.get()));
  return Builder.ToString();
}
