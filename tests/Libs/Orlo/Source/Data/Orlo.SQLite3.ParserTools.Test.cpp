/*
 * Checks the free functions that wrap the parser for single statements, scripts and filter
 * expressions, together with the helper parser. The functions fail in different ways: some raise
 * an Exception carrying the error listing, others return null or an empty text, and the tests fix
 * which one does what. Several expected texts are built by calling ParseSQLStmt on each statement,
 * so the formatting tests depend on the generated statement text without spelling it out.
 */
#include "Orlo.SQLite3.ParserTools.h"

#include "Orlo.SQLite3.HelperParser.h"
#include "Orlo.SQLite3.Parser.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

namespace {

std::string Str(const QString &Text) { return Text.toStdString(); }

// The message of the Exception (exactly that class) that Action raises; a marker text when none is raised.
template <class TAction> QString GeneralExceptionText(TAction &&Action) {
  try {
    Action();
  } catch (const Exception &E) {
    // The handler also catches derived classes, so the class name is compared as well. A mismatch
    // is recorded without stopping, and the message is still returned for the caller's checks.
    EXPECT_EQ(Str(E.ClassName()), "Exception");
    return E.Message();
  }
  return QStringLiteral("<no exception>");
}

} // namespace

TEST(FriendlyErrorMessage, CutsAfterFirstMarkerKeepingFifteenLines) {
  QStringList Long;
  for (int Line = 1; Line <= 20; ++Line)
    Long.append(QStringLiteral("line %1").arg(Line));
  Long.append(QStringLiteral("*****  ^ first"));
  Long.append(QStringLiteral("*****  ^ second"));
  QStringList Kept = Long.mid(6, 15);
  // A listing without a marker gives an empty text, even when it has content. The third case also
  // shows a bare line feed coming out as CR LF.
  struct TCase {
    QString Listing;
    QString Expected;
  } Cases[] = {
      {QString(), QString()},
      {QStringLiteral("    1  SELECT 1\r\n\r\n    0 errors\r\n"), QString()},
      {QStringLiteral("    1  SELECT\n*****  ^ x\r\n    2  more\r\n"),
       QStringLiteral("    1  SELECT\r\n*****  ^ x\r\n")},
      {Long.join(QStringLiteral("\r\n")), Kept.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Str(Case.Listing));
    EXPECT_EQ(Str(FriendlyErrorMessage(Case.Listing)), Str(Case.Expected));
  }
}

TEST(ParseSingleStatement, OneStatementOrGeneralException) {
  std::unique_ptr<TSQLStmt> Statement = ParseSingleStatement(QStringLiteral("DELETE FROM t WHERE a = 1"));
  ASSERT_NE(Statement, nullptr);
  EXPECT_EQ(Statement->SQLCommand(), scDelete);

  // Two valid statements produce no error listing, so the message ends right after its prefix.
  EXPECT_EQ(Str(GeneralExceptionText([] { ParseSingleStatement(QStringLiteral("SELECT 1; SELECT 2")); })),
            "Parsing unsuccessful: ");
  // Here the listing is shortened to end with the marker line, unlike the message of ParseSQLStmt,
  // which keeps the error count.
  const QString Message = GeneralExceptionText([] { ParseSingleStatement(QStringLiteral("SELECT FROM")); });
  EXPECT_TRUE(Message.startsWith(QLatin1String("Parsing unsuccessful:     1  SELECT FROM\r\n*****"))) << Str(Message);
  EXPECT_TRUE(Message.endsWith(QLatin1String("\r\n")));
  EXPECT_FALSE(Message.contains(QLatin1String(" error"))) << "the count line is cut off";
}

TEST(HelperParser, ParsesOnlyNewTextsAndMasksKeys) {
  TSQLiteHelperParser Parser;
  Parser.SetSQL(QStringLiteral("SELECT 1"));
  ASSERT_TRUE(Parser.Successful());
  ASSERT_EQ(Parser.SQLList().Count(), 1);
  // Taking the statement out of the list leaves a visible trace: if setting the same text parsed
  // it again, the count below would be 1 instead of 0.
  Parser.SQLList().Extract(0);
  Parser.SetSQL(QStringLiteral("SELECT 1"));
  EXPECT_EQ(Parser.SQLList().Count(), 0) << "the same text is not parsed again";
  EXPECT_TRUE(Parser.ErrorMessage().isEmpty());

  // A different text is parsed again. The stray WHERE makes it fail, so the listing has to show
  // the line with the key.
  Parser.SetSQL(QStringLiteral("ATTACH 'a.db' AS a KEY 'hunter2' WHERE"));
  ASSERT_FALSE(Parser.Successful());
  EXPECT_FALSE(Parser.ErrorMessage().contains(QLatin1String("hunter2")));
  EXPECT_TRUE(Parser.FriendlyErrorMessage().contains(QLatin1String("KEY '***'"))) << Str(Parser.FriendlyErrorMessage());
}

TEST(ParserTools, TryParseSQLStmt) {
  // The old text proves that Error is cleared on success as well as on a failure that has no
  // listing.
  QString Error = QStringLiteral("stale");
  std::unique_ptr<TSQLStmt> One = TryParseSQLStmt(QStringLiteral("UPDATE t SET a = 1"), Error);
  ASSERT_NE(One, nullptr);
  EXPECT_EQ(One->SQLCommand(), scUpdate);
  EXPECT_TRUE(Error.isEmpty());

  Error = QStringLiteral("stale");
  // Null with an empty Error means that the text parsed but was not exactly one statement. Callers
  // have to test the pointer, not Error.
  EXPECT_EQ(TryParseSQLStmt(QStringLiteral("SELECT 1; SELECT 2"), Error), nullptr);
  EXPECT_TRUE(Error.isEmpty());

  EXPECT_EQ(TryParseSQLStmt(QStringLiteral("SELECT 1 +"), Error), nullptr);
  EXPECT_TRUE(Error.startsWith(QLatin1String("    1  SELECT 1 +\r\n*****"))) << Str(Error);
  EXPECT_TRUE(Error.endsWith(QLatin1String("    1 error\r\n"))) << Str(Error);

  // This variant gives the same null but drops the listing, for callers that need no reason.
  EXPECT_EQ(ParseSQLStmtOrNil(QStringLiteral("SELECT 1 +")), nullptr);
  EXPECT_NE(ParseSQLStmtOrNil(QStringLiteral("SELECT 1")), nullptr);
}

TEST(ParserTools, ParseSQLStmtRaisesWithListing) {
  EXPECT_NE(ParseSQLStmt(QStringLiteral("VACUUM")), nullptr);
  const QString Message = GeneralExceptionText([] { ParseSQLStmt(QStringLiteral("SELECT 1 +")); });
  EXPECT_TRUE(Message.startsWith(QLatin1String("Parsing unsuccessful:     1  SELECT 1 +\r\n*****"))) << Str(Message);
  EXPECT_TRUE(Message.endsWith(QLatin1String("    1 error\r\n")));
  EXPECT_EQ(Str(GeneralExceptionText([] { ParseSQLStmt(QStringLiteral("SELECT 1; SELECT 2")); })),
            "Parsing unsuccessful: ");
  const QString Keyed = GeneralExceptionText([] { ParseSQLStmt(QStringLiteral("ATTACH 'a' AS b KEY 'pw' (")); });
  EXPECT_FALSE(Keyed.contains(QLatin1String("'pw'"))) << Str(Keyed);
}

TEST(ParserTools, Semicolons) {
  // Only the very last character counts. A blank after the semicolon hides it, so "SELECT 1; "
  // receives a second one.
  struct TCase {
    QString Text;
    QString Appended;
  } Cases[] = {
      {QString(), QStringLiteral(";")},
      {QStringLiteral("SELECT 1;"), QStringLiteral("SELECT 1;")},
      {QStringLiteral("SELECT 1"), QStringLiteral("SELECT 1;")},
      {QStringLiteral("SELECT 1; "), QStringLiteral("SELECT 1; ;")},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Str(Case.Text));
    EXPECT_EQ(AppendSemicolon(Case.Text), Case.Appended);
  }
  // The second argument is a length, not an index: with 2 the text looked at is "a;", with 3 it
  // ends in b. Zero and a length beyond the text give false.
  EXPECT_TRUE(EndsWithSemicolon(QStringLiteral("a;b"), 2));
  EXPECT_FALSE(EndsWithSemicolon(QStringLiteral("a;b"), 3));
  EXPECT_FALSE(EndsWithSemicolon(QStringLiteral(";"), 0));
  EXPECT_FALSE(EndsWithSemicolon(QStringLiteral(";"), 2));
}

TEST(ParserTools, FormatSQLScriptRegeneratesAndKeepsComments) {
  // Each statement is regenerated from its tree and closed with a semicolon and an empty line,
  // including the last one, which had no semicolon in the source.
  EXPECT_EQ(Str(FormatSQLScript(QStringLiteral("select a from t; delete from t"))),
            Str(ParseSQLStmt(QStringLiteral("select a from t"))->Text() + QStringLiteral(";\r\n\r\n") +
                ParseSQLStmt(QStringLiteral("delete from t"))->Text() + QStringLiteral(";\r\n\r\n")));

  // Comments cannot stay inside regenerated text, so those found within a statement move in front
  // of it, each on its own line and in source order. The one after the last semicolon stays at the
  // end.
  const QString Formatted = FormatSQLScript(QStringLiteral("-- first\nselect a /* inside */ from t;\n"
                                                           "/* second */ delete from t -- gone?\n;\n-- last"));
  const QString Select = ParseSQLStmt(QStringLiteral("select a from t"))->Text();
  const QString Delete = ParseSQLStmt(QStringLiteral("delete from t"))->Text();
  EXPECT_EQ(Str(Formatted), Str(QStringLiteral("-- first\r\n/* inside */\r\n") + Select +
                                QStringLiteral(";\r\n\r\n/* second */\r\n-- gone?\r\n") + Delete +
                                QStringLiteral(";\r\n\r\n-- last\r\n")));
  // The result parses again to the same statements.
  EXPECT_EQ(Str(FormatSQLScript(Formatted)), Str(Formatted));
}

TEST(ParserTools, BlankTextsGiveEmptyAnswers) {
  for (const QString &SQL : {QString(), QStringLiteral(" \r\n\t ")}) {
    QString Error = QStringLiteral("x");
    EXPECT_EQ(TryParseSQLStmt(SQL, Error), nullptr);
    EXPECT_TRUE(Error.isEmpty());
    EXPECT_EQ(ParseSQLStmtOrNil(SQL), nullptr);
    // For a blank script formatting returns an empty text, while ParseSQLStmt below raises because
    // it must deliver a statement.
    EXPECT_TRUE(FormatSQLScript(SQL).isEmpty());
    try {
      ParseSQLStmt(SQL);
      // ADD_FAILURE does not leave the function, so the second blank text is still tested.
      ADD_FAILURE() << "no exception";
    } catch (const Exception &E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Parsing unsuccessful: "));
    }
  }
}

TEST(ParserTools, FormatSQLScriptRaisesWithListing) {
  const QString Message = GeneralExceptionText([] { FormatSQLScript(QStringLiteral("SELECT 1;\nSELECT FROM t")); });
  // This message is the bare listing, without the "Parsing unsuccessful: " prefix that
  // ParseSQLStmt puts in front.
  EXPECT_TRUE(Message.startsWith(QLatin1String("    1  SELECT 1;\r\n    2  SELECT FROM t\r\n*****"))) << Str(Message);
  EXPECT_TRUE(Message.endsWith(QLatin1String(" error\r\n")) || Message.endsWith(QLatin1String(" errors\r\n")));
}

TEST(ParserTools, FilterToSQLExpression) {
  const QStringList NoFields;
  // An empty result stands for a refused filter as well as a blank one. The constants are
  // rewritten, TRUE to (not 0) and FALSE to 0, and "= NULL" and "<> NULL" become IS tests, but ==
  // and != stay as written. A filter that uses a name listed in Fields is refused, and letter case
  // does not matter there: "B" matches b.
  struct TCase {
    QString Filter;
    QStringList Fields;
    QString Expected;
  } Cases[] = {
      {QStringLiteral("a = TRUE AND b = NULL"), NoFields, QStringLiteral("a = (not 0) AND b IS NULL")},
      {QStringLiteral("a = false OR b <> NULL"), NoFields, QStringLiteral("a = 0 OR b IS NOT NULL")},
      {QStringLiteral("a == NULL OR b != NULL"), NoFields, QStringLiteral("a == NULL OR b != NULL")},
      {QStringLiteral("a = TRUE AND b = NULL"), {QStringLiteral("B")}, QString()},
      {QStringLiteral("a = TRUE AND b = NULL"), {QStringLiteral("a")}, QString()},
      {QStringLiteral("name = 'TRUE'"), NoFields, QStringLiteral("name = 'TRUE'")},
      {QStringLiteral("a IN (SELECT x FROM other)"), NoFields, QStringLiteral("a IN (SELECT x FROM other)")},
      {QString(), NoFields, QString()},
      {QStringLiteral("   "), NoFields, QString()},
      // Anything but one expression is refused: the text is pasted into a WHERE clause.
      {QStringLiteral("1=1 UNION SELECT * FROM other"), NoFields, QString()},
      {QStringLiteral("a = 1); DELETE FROM t; --"), NoFields, QString()},
      {QStringLiteral("a = 1; DELETE FROM t"), NoFields, QString()},
      {QStringLiteral("a = 1;"), NoFields, QString()},
      {QStringLiteral("a = 1 ORDER BY b"), NoFields, QString()},
      {QStringLiteral("a = 1 LIMIT 1"), NoFields, QString()},
      {QStringLiteral("a = 1 GROUP BY b"), NoFields, QString()},
      {QStringLiteral("a = 1 -- note"), NoFields, QString()},
      {QStringLiteral("a = (1"), NoFields, QString()},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Str(Case.Filter));
    EXPECT_EQ(Str(FilterToSQLExpression(Case.Filter, Case.Fields)), Str(Case.Expected));
  }
}
