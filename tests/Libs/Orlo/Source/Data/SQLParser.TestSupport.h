// Helpers of the grammar tests: parsing and writing back, a readable shape of expression trees, and Debian's
// SQLite (loaded with dlopen over a fixture schema) as the judge of what is valid SQL and what it means.
#pragma once

#include "Orlo.SQLite3.BaseParser.Terminals.h"
#include "Orlo.SQLite3.BaseParser.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace SQLParserTest {

/// Text as UTF-8, so that test failures print readable strings.
inline std::string Str(const QString &Text) { return Text.toStdString(); }

/// A parser that has parsed SQL.
inline std::unique_ptr<TSQLiteBaseParser> Parse(const QString &SQL) {
  auto Parser = std::make_unique<TSQLiteBaseParser>();
  Parser->SetSource(SQL);
  Parser->Execute();
  return Parser;
}

/// The text of the first error of a parse ("" when it succeeded).
inline QString FirstError(const TSQLiteBaseParser &Parser) {
  if (Parser.Successful())
    return QString();
  const TCocoError &Error = Parser.Errors().front();
  return Parser.ErrorStr(Error.ErrorCode, Error.Data);
}

/// The result of parsing SQL and writing it back.
struct TWritten {
  bool Successful = false;
  qsizetype Count = 0;
  QString Text;  ///< the statement list's text (every statement with ";" and CR LF)
  QString Error; ///< the first error's text
};

inline TWritten ParseAndWrite(const QString &SQL) {
  const std::unique_ptr<TSQLiteBaseParser> Parser = Parse(SQL);
  TWritten Result;
  Result.Successful = Parser->Successful();
  Result.Count = Parser->SQLList().Count();
  Result.Error = FirstError(*Parser);
  if (Result.Successful)
    Result.Text = Parser->SQLList().Text();
  return Result;
}

/// The written text of the single statement of SQL, without the list's ";" and line break; the empty text when
/// SQL is not exactly one statement.
inline QString WriteOne(const QString &SQL) {
  const std::unique_ptr<TSQLiteBaseParser> Parser = Parse(SQL);
  if (!Parser->Successful() || Parser->SQLList().Count() != 1)
    return QString();
  return Parser->SQLList().Items(0)->Text();
}

/// A readable form of an item list: items separated by blanks; a nested expression in "{ }", a window
/// definition as "W{ }", an ordering term as "O{ expr | collate | dir | nulls }", RAISE as "R{kind message}", a
/// statement as "Q{...}" (its kind number). Identifiers are written "I:x", collations "C:x", functions "F:x",
/// strings "S:'x'", parameters "P:?1", stNumber "N:x"; keywords, operators, numbers and punctuation as written.
inline QString Shape(const TSQLBaseItemList &Items);

inline QString ShapeOf(const TSQLBase *Node) {
  if (const auto *Expr = dynamic_cast<const TExpr *>(Node))
    return QStringLiteral("{") + Shape(Expr->Items()) + QStringLiteral("}");
  if (const auto *Window = dynamic_cast<const TWindowDefn *>(Node))
    return QStringLiteral("W{") + Shape(Window->Items()) + QStringLiteral("}");
  if (const auto *Term = dynamic_cast<const TOrderingTerm *>(Node)) {
    QString Text = QStringLiteral("O{") + (Term->Expr() ? Shape(Term->Expr()->Items()) : QString());
    for (const QString &Part : {Term->Collate(), Term->OrderDir(), Term->Nulls()})
      if (!Part.isEmpty())
        Text += QStringLiteral(" | ") + Part;
    return Text + QStringLiteral("}");
  }
  if (const auto *Raise = dynamic_cast<const TRaise *>(Node))
    return QStringLiteral("R{") + Raise->RaiseKind() +
           (Raise->ErrorMessage().isEmpty() ? QString() : QLatin1Char(' ') + Raise->ErrorMessage()) +
           QStringLiteral("}");
  if (const auto *Statement = dynamic_cast<const TSQLStmt *>(Node))
    return QStringLiteral("Q{%1}").arg(int(Statement->SQLCommand()));
  if (const auto *Item = dynamic_cast<const TSQLItem *>(Node)) {
    switch (Item->SQLToken()) {
    case stIdentifier:
      return QStringLiteral("I:") + Item->Value();
    case stCollateOption:
      return QStringLiteral("C:") + Item->Value();
    case stFunction:
      return QStringLiteral("F:") + Item->Value();
    case stStringLiteral:
      return QStringLiteral("S:") + Item->Value();
    case stBindParam:
      return QStringLiteral("P:") + Item->Value();
    case stNumber:
      return QStringLiteral("N:") + Item->Value();
    default:
      return Item->Value();
    }
  }
  return QStringLiteral("?");
}

inline QString Shape(const TSQLBaseItemList &Items) {
  QStringList Parts;
  for (const std::unique_ptr<TSQLBase> &Item : Items)
    Parts.append(ShapeOf(Item.get()));
  return Parts.join(QLatin1Char(' '));
}

/// The shape of the expression of the only result column of "SELECT " + Expression, read before anything
/// writes (and so flattens) it; "<error: ...>" when that does not parse.
inline QString ExpressionShape(const QString &Expression) {
  const std::unique_ptr<TSQLiteBaseParser> Parser = Parse(QStringLiteral("SELECT ") + Expression);
  if (!Parser->Successful())
    return QStringLiteral("<error: ") + FirstError(*Parser) + QStringLiteral(">");
  const auto *Select = dynamic_cast<const TSelectStmt *>(Parser->SQLList().Items(0));
  if (Select == nullptr || Select->SelectCore()->Columns().Count() != 1 ||
      Select->SelectCore()->Columns().Items(0)->Expr() == nullptr)
    return QStringLiteral("<not one expression>");
  return Shape(Select->SelectCore()->Columns().Items(0)->Expr()->Items());
}

/// The statement of a parse that succeeded with exactly one statement of class T, or nullptr (with a test
/// failure).
template <class T> const T *OnlyStatement(const TSQLiteBaseParser &Parser) {
  EXPECT_TRUE(Parser.Successful()) << Str(FirstError(Parser));
  EXPECT_EQ(Parser.SQLList().Count(), 1);
  if (Parser.SQLList().Count() != 1)
    return nullptr;
  const auto *Statement = dynamic_cast<const T *>(Parser.SQLList().Items(0));
  EXPECT_NE(Statement, nullptr) << "statement of another class";
  return Statement;
}

/// The schema every oracle statement is prepared against: rowid and WITHOUT ROWID tables, a STRICT table,
/// generated columns, indexes, a view, a trigger, FTS5 and R-tree tables.
inline const char *FixtureSchema() {
  return "CREATE TABLE t(id INTEGER PRIMARY KEY, a, b, c, name TEXT, x, y, n, data);"
         "CREATE TABLE u(id INTEGER PRIMARY KEY, b, c, t_id REFERENCES t(id));"
         "CREATE TABLE t1(id, a, c);"
         "CREATE TABLE one(v);"
         "CREATE TABLE t2(id, b, c);"
         "CREATE TABLE kv(k TEXT PRIMARY KEY, v) WITHOUT ROWID;"
         "CREATE TABLE st(id INTEGER PRIMARY KEY, v TEXT NOT NULL, w ANY) STRICT;"
         "CREATE TABLE g(a INT, b INT GENERATED ALWAYS AS (a * 2) STORED, c AS (a + 1));"
         "CREATE TABLE \"odd \"\"name\"\"\"(\"col\nx\" INT, [we[ird] TEXT, `back``q` REAL);"
         "CREATE UNIQUE INDEX t_a ON t(a);"
         "CREATE INDEX t_bc ON t(b, c DESC);"
         "CREATE INDEX u_b ON u(b);"
         "CREATE VIEW v AS SELECT id, a FROM t;"
         "CREATE VIRTUAL TABLE ft USING fts5(body, title);"
         "CREATE VIRTUAL TABLE rt USING rtree(id, minx, maxx);"
         "CREATE TABLE kw(\"key\", \"order\", \"replace\", \"temp\");"
         "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END;";
}

/// Debian's libsqlite3.so.0, opened with dlopen, with one in-memory database holding `FixtureSchema`.
class TOracle {
public:
  static TOracle &Instance() {
    static TOracle Oracle;
    return Oracle;
  }

  /// True when the library was loaded and the fixture schema was created.
  bool Ready() const { return FDb != nullptr; }
  /// What went wrong while loading, or the empty text.
  const QString &LoadError() const { return FLoadError; }

  /// The empty text when SQL is exactly one statement that SQLite prepares over the fixture schema
  /// (sqlite3_prepare_v2, nothing but blanks and comments after it); otherwise SQLite's reason.
  QString PrepareError(const QString &SQL) {
    const QByteArray Bytes = SQL.toUtf8();
    void *Statement = nullptr;
    const char *Tail = nullptr;
    QString Result;
    if (FPrepare(FDb, Bytes.constData(), int(Bytes.size()), &Statement, &Tail) != 0)
      Result = QString::fromUtf8(FErrMsg(FDb));
    else if (Statement == nullptr)
      Result = QStringLiteral("no statement");
    else if (!IsBlankTail(Tail))
      Result = QStringLiteral("text after the statement: ") + QString::fromUtf8(Tail);
    FFinalize(Statement);
    return Result;
  }

  /// The program of EXPLAIN SQL, one line per instruction (opcode and operands), or "<error>" and the reason.
  std::string Program(const QString &SQL) {
    const QByteArray Bytes = (QStringLiteral("EXPLAIN ") + SQL).toUtf8();
    void *Statement = nullptr;
    if (FPrepare(FDb, Bytes.constData(), int(Bytes.size()), &Statement, nullptr) != 0 || Statement == nullptr) {
      FFinalize(Statement);
      return "<error> " + std::string(FErrMsg(FDb));
    }
    QStringList Lines;
    while (FStep(Statement) == 100) {
      QStringList Columns;
      // addr, opcode, p1, p2, p3, p4, p5 (the comment column is left out)
      for (int Column = 1; Column <= 6; ++Column) {
        const auto *Text = reinterpret_cast<const char *>(FColumnText(Statement, Column));
        Columns.append(Text != nullptr ? QString::fromUtf8(Text) : QString());
      }
      Lines.append(Columns.join(QLatin1Char('|')));
    }
    FFinalize(Statement);
    return Str(Lines.join(QLatin1Char('\n')));
  }

  /// What a schema statement made: in a new in-memory database with the fixture schema, runs SQL and describes
  /// Object with pragma table_list, table_xinfo, index_list, index_xinfo and foreign_key_list (and the object's
  /// kind from the schema table). "<error> ..." when SQL fails.
  std::string Describe(const QString &SQL, const QString &Object) {
    void *Db = nullptr;
    if (FOpen(":memory:", &Db) != 0)
      return "<error> cannot open :memory:";
    std::string Result;
    char *Error = nullptr;
    const QByteArray Bytes = SQL.toUtf8();
    if (FExec(Db, FixtureSchema(), nullptr, nullptr, &Error) != 0 ||
        FExec(Db, Bytes.constData(), nullptr, nullptr, &Error) != 0) {
      Result = "<error> " + std::string(Error != nullptr ? Error : "");
      FFree(Error);
      FClose(Db);
      return Result;
    }
    QString Name = Object;
    Name.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString Literal = QLatin1Char('\'') + Name + QLatin1Char('\'');
    const QString Queries[] = {
        QStringLiteral("SELECT type, tbl_name FROM sqlite_schema WHERE name = %1").arg(Literal),
        QStringLiteral("SELECT type, tbl_name FROM sqlite_temp_schema WHERE name = %1").arg(Literal),
        QStringLiteral("SELECT * FROM pragma_table_list WHERE name = %1").arg(Literal),
        QStringLiteral("SELECT * FROM pragma_table_xinfo(%1)").arg(Literal),
        QStringLiteral("SELECT * FROM pragma_index_list(%1)").arg(Literal),
        QStringLiteral("SELECT * FROM pragma_index_xinfo(%1)").arg(Literal),
        QStringLiteral("SELECT * FROM pragma_foreign_key_list(%1)").arg(Literal),
    };
    for (const QString &Query : Queries)
      Result += Rows(Db, Query) + "\n";
    FClose(Db);
    return Result;
  }

private:
  // Every row of Query, its columns joined by "|", rows by ";".
  std::string Rows(void *Db, const QString &Query) {
    const QByteArray Bytes = Query.toUtf8();
    void *Statement = nullptr;
    if (FPrepare(Db, Bytes.constData(), int(Bytes.size()), &Statement, nullptr) != 0 || Statement == nullptr) {
      FFinalize(Statement);
      return "<error> " + std::string(FErrMsg(Db));
    }
    std::string Result;
    while (FStep(Statement) == 100) {
      for (int Column = 0; Column < FColumnCount(Statement); ++Column) {
        const auto *Text = reinterpret_cast<const char *>(FColumnText(Statement, Column));
        Result += (Column > 0 ? "|" : "") + std::string(Text != nullptr ? Text : "<null>");
      }
      Result += ";";
    }
    FFinalize(Statement);
    return Result;
  }

  TOracle() {
    FHandle = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (FHandle == nullptr) {
      FLoadError = QStringLiteral("libsqlite3.so.0 not found");
      return;
    }
    Bind(FOpen, "sqlite3_open");
    Bind(FExec, "sqlite3_exec");
    Bind(FFree, "sqlite3_free");
    Bind(FErrMsg, "sqlite3_errmsg");
    Bind(FFinalize, "sqlite3_finalize");
    Bind(FPrepare, "sqlite3_prepare_v2");
    Bind(FStep, "sqlite3_step");
    Bind(FColumnText, "sqlite3_column_text");
    Bind(FColumnCount, "sqlite3_column_count");
    Bind(FClose, "sqlite3_close");
    if (!FOpen || !FExec || !FFree || !FErrMsg || !FFinalize || !FPrepare || !FStep || !FColumnText || !FColumnCount ||
        !FClose) {
      FLoadError = QStringLiteral("libsqlite3.so.0 lacks an entry point");
      return;
    }
    void *Db = nullptr;
    if (FOpen(":memory:", &Db) != 0) {
      FLoadError = QStringLiteral("cannot open :memory:");
      return;
    }
    char *Error = nullptr;
    if (FExec(Db, FixtureSchema(), nullptr, nullptr, &Error) != 0) {
      FLoadError = QStringLiteral("fixture schema failed: ") + QString::fromUtf8(Error != nullptr ? Error : "");
      FFree(Error);
      return;
    }
    FDb = Db;
  }

  static bool IsBlankTail(const char *Tail) {
    // Only blanks may follow; a comment after the statement does not occur in the tests' texts.
    for (; Tail != nullptr && *Tail != '\0'; ++Tail)
      if (*Tail != ' ' && *Tail != '\t' && *Tail != '\r' && *Tail != '\n' && *Tail != ';')
        return false;
    return true;
  }

  template <class TFunction> void Bind(TFunction &Function, const char *Name) {
    Function = reinterpret_cast<TFunction>(dlsym(FHandle, Name));
  }

  void *FHandle = nullptr;
  void *FDb = nullptr;
  QString FLoadError;
  int (*FOpen)(const char *, void **) = nullptr;
  int (*FExec)(void *, const char *, int (*)(void *, int, char **, char **), void *, char **) = nullptr;
  void (*FFree)(void *) = nullptr;
  const char *(*FErrMsg)(void *) = nullptr;
  int (*FFinalize)(void *) = nullptr;
  int (*FPrepare)(void *, const char *, int, void **, const char **) = nullptr;
  int (*FStep)(void *) = nullptr;
  const unsigned char *(*FColumnText)(void *, int) = nullptr;
  int (*FColumnCount)(void *) = nullptr;
  int (*FClose)(void *) = nullptr;
};

/// How the oracle compares the meaning of the source and the written text: by their EXPLAIN programs (queries
/// and data changes), by what they create (schema statements: `TOracle::Describe` of the object), or not.
enum TMeaningCheck { mcProgram, mcSchema, mcPrepareOnly };

/// Checks one seed statement against SQLite: SQLite must prepare it (the seeds are valid SQL); the parser
/// must accept it as exactly one statement; the written text must prepare, write back to the same text when
/// parsed again, and compile to the same EXPLAIN program as the seed (mcProgram) or create the same Object
/// (mcSchema).
inline void CheckAgainstOracle(const QString &SQL, TMeaningCheck Meaning, const QString &Object = QString()) {
  TOracle &Oracle = TOracle::Instance();
  ASSERT_TRUE(Oracle.Ready()) << Str(Oracle.LoadError());
  ASSERT_EQ(Str(Oracle.PrepareError(SQL)), "") << "the seed itself is not valid SQLite";
  const std::unique_ptr<TSQLiteBaseParser> Parser = Parse(SQL);
  ASSERT_TRUE(Parser->Successful()) << Str(Parser->Listing());
  ASSERT_EQ(Parser->SQLList().Count(), 1);
  const QString Written = Parser->SQLList().Items(0)->Text();
  EXPECT_EQ(Str(Oracle.PrepareError(Written)), "") << "written: " << Str(Written);
  EXPECT_EQ(Str(WriteOne(Written)), Str(Written)) << "writing again gives another text";
  if (Meaning == mcProgram) {
    EXPECT_EQ(Oracle.Program(Written), Oracle.Program(SQL)) << "written: " << Str(Written);
  } else if (Meaning == mcSchema) {
    const std::string Expected = Oracle.Describe(SQL, Object);
    EXPECT_EQ(Expected.rfind("<error>", 0), std::string::npos) << Expected;
    EXPECT_EQ(Oracle.Describe(Written, Object), Expected) << "written: " << Str(Written);
  }
}

/// `CheckAgainstOracle` for every seed of Seeds (texts of one statement each), traced by the seed's text.
template <class TSeeds> void CheckSeedsAgainstOracle(const TSeeds &Seeds, TMeaningCheck Meaning) {
  for (const char *Seed : Seeds) {
    SCOPED_TRACE(Seed);
    CheckAgainstOracle(QString::fromUtf8(Seed), Meaning);
  }
}

/// A text that must not parse, with the text and column of its first error.
struct TParseErrorCase {
  const char *Name;
  QString SQL;
  QString Error;
  qint32 Col;
};

/// A text that must not parse, with its first error and the number of statements built all the same.
struct TParseErrorCountCase {
  const char *Name;
  QString SQL;
  QString Error;
  qint32 Col;
  qsizetype Count;
};

/// A statement and the text it is written back as.
struct TWrittenCase {
  const char *Name;
  QString SQL;
  QString Written;
};

/// Checks a table of texts that must not parse (`TParseErrorCase` or, checking the Count of statements still
/// listed too, `TParseErrorCountCase`): the first error's text and column, traced by the case's name.
template <class TCases> void ExpectParseErrors(const TCases &Cases) {
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto Parser = Parse(C.SQL);
    ASSERT_FALSE(Parser->Successful());
    EXPECT_EQ(Str(FirstError(*Parser)), Str(C.Error));
    EXPECT_EQ(Parser->Errors().front().Col, C.Col);
    if constexpr (requires { C.Count; }) {
      EXPECT_EQ(Parser->SQLList().Count(), C.Count);
    }
  }
}

/// Checks a table of statements written back (see `WriteOne`).
template <class TCases> void ExpectWrittenBack(const TCases &Cases) {
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Str(WriteOne(C.SQL)), Str(C.Written));
  }
}

} // namespace SQLParserTest
