// Helpers of the syntax-tree tests: Debian's SQLite as the judge of written SQL, layout templates written once
// for both keyword cases and both quote pairs, and a compact way to build expressions.
#pragma once

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Platform.SysUtils.h"

#include <QString>
#include <QStringList>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace SQLTreeTest {

/// Text as UTF-8, so that test failures print readable strings.
inline std::string Str(const QString &Text) { return Text.toStdString(); }

/// libsqlite3.so.0 opened with dlopen; prepares statements in fresh in-memory databases.
class TPrepareEngine {
public:
  static TPrepareEngine &Instance() {
    static TPrepareEngine Engine;
    return Engine;
  }

  bool Loaded() const { return FPrepare != nullptr; }

  /// Opens a new ":memory:" database, runs Setup (any number of statements), then prepares SQL with
  /// sqlite3_prepare_v2. Returns the empty text when SQL is exactly one statement that SQLite accepts,
  /// otherwise the reason.
  QString PrepareError(const QString &Setup, const QString &SQL) {
    if (!Loaded())
      return QStringLiteral("libsqlite3.so.0 not loaded");
    void *Db = nullptr;
    if (FOpen(":memory:", &Db) != 0) {
      FClose(Db);
      return QStringLiteral("cannot open :memory:");
    }
    QString Result;
    char *Error = nullptr;
    const QByteArray SetupBytes = Setup.toUtf8();
    if (!Setup.isEmpty() && FExec(Db, SetupBytes.constData(), nullptr, nullptr, &Error) != 0) {
      Result = QStringLiteral("setup failed: ") + QString::fromUtf8(Error != nullptr ? Error : "");
      FFree(Error);
      FClose(Db);
      return Result;
    }
    const QByteArray Bytes = SQL.toUtf8();
    void *Statement = nullptr;
    const char *Tail = nullptr;
    if (FPrepare(Db, Bytes.constData(), int(Bytes.size()), &Statement, &Tail) != 0)
      Result = QString::fromUtf8(FErrMsg(Db));
    else if (Statement == nullptr)
      Result = QStringLiteral("no statement");
    else if (!QByteArray(Tail).trimmed().isEmpty())
      Result = QStringLiteral("text after the statement: ") + QString::fromUtf8(Tail);
    FFinalize(Statement);
    FClose(Db);
    return Result;
  }

private:
  TPrepareEngine() {
    FHandle = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (FHandle == nullptr)
      return;
    Bind(FOpen, "sqlite3_open");
    Bind(FClose, "sqlite3_close");
    Bind(FExec, "sqlite3_exec");
    Bind(FFree, "sqlite3_free");
    Bind(FErrMsg, "sqlite3_errmsg");
    Bind(FFinalize, "sqlite3_finalize");
    Bind(FPrepare, "sqlite3_prepare_v2");
    if (!FOpen || !FClose || !FExec || !FFree || !FErrMsg || !FFinalize)
      FPrepare = nullptr;
  }

  template <class TFunction> void Bind(TFunction &Function, const char *Name) {
    Function = reinterpret_cast<TFunction>(dlsym(FHandle, Name));
  }

  void *FHandle = nullptr;
  int (*FOpen)(const char *, void **) = nullptr;
  int (*FClose)(void *) = nullptr;
  int (*FExec)(void *, const char *, int (*)(void *, int, char **, char **), void *, char **) = nullptr;
  void (*FFree)(void *) = nullptr;
  const char *(*FErrMsg)(void *) = nullptr;
  int (*FFinalize)(void *) = nullptr;
  int (*FPrepare)(void *, const char *, int, void **, const char **) = nullptr;
};

/// Sets the keyword and function case and the quote pair for its lifetime, then restores the previous ones.
class TFormatScope {
public:
  TFormatScope(TSQLLetterCase Case, bool Brackets)
      : FKeywordCase(SQLFormatOptions().KeywordCase), FFunctionCase(SQLFormatOptions().FunctionCase),
        FIndent(SQLFormatOptions().Indent), FPair(IdentifierQuoteChars()) {
    SQLFormatOptions().KeywordCase = Case;
    SQLFormatOptions().FunctionCase = Case;
    SetIdentifierQuoteChars(Brackets ? QStringLiteral("[]") : QStringLiteral("\"\""));
  }
  ~TFormatScope() {
    SQLFormatOptions().KeywordCase = FKeywordCase;
    SQLFormatOptions().FunctionCase = FFunctionCase;
    SQLFormatOptions().Indent = FIndent;
    SetIdentifierQuoteChars(FPair);
  }
  TFormatScope(const TFormatScope &) = delete;
  TFormatScope &operator=(const TFormatScope &) = delete;

private:
  TSQLLetterCase FKeywordCase;
  TSQLLetterCase FFunctionCase;
  int FIndent;
  QString FPair;
};

/// One of the four writing variants.
struct TVariant {
  TSQLLetterCase Case;
  bool Brackets;
  const char *Name;
};

inline const TVariant (&Variants())[4] {
  static const TVariant All[4] = {{lcUpperCase, true, "upper case, brackets"},
                                  {lcLowerCase, true, "lower case, brackets"},
                                  {lcUpperCase, false, "upper case, double quotes"},
                                  {lcLowerCase, false, "lower case, double quotes"}};
  return All;
}

/// The text a layout template stands for in one variant. The template is written for upper case and
/// brackets with LF line breaks: "\n" becomes CR LF; "[name]" is a quoted name (double quotes in the other
/// pair); '...' is a literal kept as it is; "{...}" is text whose letter case never changes (the braces are
/// dropped); every other ASCII letter follows the keyword case.
inline QString Layout(const QString &Template, TSQLLetterCase Case, bool Brackets) {
  QString Result;
  qsizetype Pos = 0;
  while (Pos < Template.size()) {
    const QChar C = Template[Pos];
    if (C == QLatin1Char('\n')) {
      Result += QStringLiteral("\r\n");
      ++Pos;
    } else if (C == QLatin1Char('{')) {
      const qsizetype End = Template.indexOf(QLatin1Char('}'), Pos + 1);
      Result += Template.mid(Pos + 1, End - Pos - 1);
      Pos = End + 1;
    } else if (C == QLatin1Char('[')) {
      const qsizetype End = Template.indexOf(QLatin1Char(']'), Pos + 1);
      const QString Inner = Template.mid(Pos + 1, End - Pos - 1);
      Result += Brackets ? QLatin1Char('[') + Inner + QLatin1Char(']') : QLatin1Char('"') + Inner + QLatin1Char('"');
      Pos = End + 1;
    } else if (C == QLatin1Char('\'')) {
      const qsizetype End = Template.indexOf(QLatin1Char('\''), Pos + 1);
      Result += Template.mid(Pos, End - Pos + 1);
      Pos = End + 1;
    } else {
      Result += (Case == lcLowerCase && C.unicode() >= u'A' && C.unicode() <= u'Z') ? QChar(C.unicode() + 32) : C;
      ++Pos;
    }
  }
  return Result;
}

/// The token kind a word of `Items` stands for.
inline TSQLToken KindOfWord(const QString &Word, QString &Value) {
  Value = Word;
  const auto Prefixed = [&](const char *Prefix) {
    if (!Word.startsWith(QLatin1String(Prefix)))
      return false;
    Value = Word.mid(2);
    return true;
  };
  if (Prefixed("F:"))
    return stFunction;
  if (Prefixed("C:"))
    return stCollateOption;
  if (Prefixed("O:"))
    return stOperator;
  if (Prefixed("N:"))
    return stNumber;
  if (Prefixed("I:"))
    return stIdentifier;
  if (Word == QLatin1String("("))
    return stOpenParen;
  if (Word == QLatin1String(")"))
    return stCloseParen;
  if (Word == QLatin1String(","))
    return stComma;
  if (Word == QLatin1String("."))
    return stDot;
  if (Word == QLatin1String("*"))
    return stAll;
  const QChar First = Word.front();
  if (Word.startsWith(QLatin1String("x'")))
    return stBlobLiteral;
  if (First == QLatin1Char('\''))
    return stStringLiteral;
  if (First == QLatin1Char('?') || First == QLatin1Char(':') || First == QLatin1Char('@') ||
      First == QLatin1Char('$'))
    return stBindParam;
  if (First.isDigit())
    return Word.contains(QLatin1Char('.')) ? stFloatingPointLiteral : stIntegerLiteral;
  if (First.isLower() || First == QLatin1Char('_'))
    return stIdentifier;
  if (First.isUpper())
    return stKeyword;
  return stOperator;
}

/// Appends the tokens of Words (separated by single blanks) to List: lower-case words are identifiers, upper-
/// case words keywords, F:name a function, C:name a collation, I:Name an identifier, O:* an operator, N:x an
/// stNumber, numbers, 'strings', x'blobs', parameters and punctuation their own kinds, "*" stAll, any other
/// text an operator.
inline void AddItems(TSQLList &List, const QString &Words) {
  for (const QString &Word : Words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    QString Value;
    const TSQLToken Kind = KindOfWord(Word, Value);
    List.Add(Kind, Value);
  }
}

/// A new expression of the tokens of Words (see `AddItems`).
inline std::unique_ptr<TExpr> Expr(const QString &Words) {
  auto Result = std::make_unique<TExpr>();
  AddItems(*Result, Words);
  return Result;
}

/// Sets the LIMIT and OFFSET keywords (as written) and their expressions (see `Expr`) of Statement.
template <class TStatement>
void SetLimitAndOffset(TStatement &Statement, const QString &Limit, const QString &LimitWords, const QString &Offset,
                       const QString &OffsetWords) {
  Statement.SetLimit(Limit);
  Statement.SetLimitExpr(Expr(LimitWords));
  Statement.SetOffset(Offset);
  Statement.SetOffsetExpr(Expr(OffsetWords));
}

/// Runs Check once per variant, with the variant's options set.
inline void ForEachVariant(const std::function<void(const TVariant &)> &Check) {
  for (const TVariant &Variant : Variants()) {
    TFormatScope Scope(Variant.Case, Variant.Brackets);
    Check(Variant);
  }
}

/// A FROM clause of the one table Name.
inline std::unique_ptr<TJoinSource> FromTable(const QString &Name) {
  auto Source = std::make_unique<TSingleSourceTable>();
  Source->SetTableName(Name);
  auto From = std::make_unique<TJoinSource>();
  From->SetSingleSource(std::move(Source));
  return From;
}

/// A SELECT statement of Core, reading FROM Table unless Table is empty.
inline std::unique_ptr<TSelectStmt> SelectWithFrom(std::unique_ptr<TSelectCore> Core, const QString &Table) {
  if (!Table.isEmpty())
    Core->SetJoinSource(FromTable(Table));
  auto Statement = std::make_unique<TSelectStmt>();
  Statement->SetSelectCore(std::move(Core));
  return Statement;
}

/// Installs a parser for the lifetime of the object and restores the previous one.
class TParserScope {
public:
  explicit TParserScope(TSQLTreeParser Parser) : FPrevious(SQLTreeParser()) { SetSQLTreeParser(Parser); }
  ~TParserScope() { SetSQLTreeParser(FPrevious); }
  TParserScope(const TParserScope &) = delete;
  TParserScope &operator=(const TParserScope &) = delete;

private:
  TSQLTreeParser FPrevious;
};

/// One case of a layout table: a statement and the layout template (see `Layout`) of its text.
struct TLayoutCase {
  const char *Name;
  std::function<std::unique_ptr<TSQLStmt>()> Build;
  const char *Layout;
};

/// Checks every case of a layout table in every variant: the written text must match the case's layout, and
/// SQLite must accept it after Setup.
template <class TCases> void ExpectLayoutsAcceptedBySQLite(const TCases &Cases, const char *Setup) {
  ASSERT_TRUE(TPrepareEngine::Instance().Loaded());
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    ForEachVariant([&](const TVariant &Variant) {
      SCOPED_TRACE(Variant.Name);
      const std::unique_ptr<TSQLStmt> Statement = C.Build();
      const QString Written = Statement->Text();
      EXPECT_EQ(Str(Written), Str(Layout(QString::fromUtf8(C.Layout), Variant.Case, Variant.Brackets)));
      EXPECT_EQ(Str(TPrepareEngine::Instance().PrepareError(QString::fromUtf8(Setup), Written)), "");
    });
  }
}

/// Checks a table of refused values (items with Name, Set and Message): Set must throw EArgumentException
/// with Message as its text.
template <class TCases> void ExpectArgumentRefusals(const TCases &Cases) {
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    try {
      C.Set();
      ADD_FAILURE() << "accepted";
    } catch (const EArgumentException &E) {
      EXPECT_EQ(Str(E.Message()), C.Message);
    }
  }
}

} // namespace SQLTreeTest
