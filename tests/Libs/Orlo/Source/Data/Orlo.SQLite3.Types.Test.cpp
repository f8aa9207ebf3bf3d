/*
 * Checks the helpers that turn an SQLite failure into a readable report: the text for a result
 * code, the cut of a statement to its first lines, and the masking of encryption keys.
 * AddSQLiteErrorInfo brings the last two together, since it writes the statement into the message
 * and into a parameter of the exception. Both places must therefore show the masked text.
 */
#include "Orlo.SQLite3.Types.h"

#include <gtest/gtest.h>

// Codes without a text of their own fall back to a message with the number, negative ones
// included. Extended codes are not reduced to their primary code: 266 is 10 + 256 and still reads
// "Unknown error, code 266".
TEST(SQLiteResultCodeText, GivesTheTextOfPrimaryCodesOnly) {
  const struct {
    int Code;
    const char *Text;
  } Cases[] = {
      {0, ""},
      {1, "SQL error or missing database"},
      {5, "The database file is locked"},
      {9, "Operation terminated by sqlite_interrupt()"},
      {19, "Abort due to constraint violation"},
      {25, "Second parameter to sqlite3_bind out of range"},
      {26, "File is encrypted or not a database"},
      {27, "Unknown error, code 27"},
      {100, "Unknown error, code 100"},
      {266, "Unknown error, code 266"},
      {-1, "Unknown error, code -1"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Code);
    EXPECT_EQ(SQLiteResultCodeText(Case.Code), QString::fromLatin1(Case.Text));
  }
}

// "\n", "\r" and "\r\n" each count as one line end and come out as "\r\n". The dots appear only
// when something was cut, so six lines get them and five do not.
TEST(FirstSQLLines, KeepsAtMostFiveLines) {
  const struct {
    const char *Name;
    QString SQL;
    QString Expected;
  } Cases[] = {
      {"SixLines", QStringLiteral("l1\nl2\nl3\nl4\nl5\nl6"), QStringLiteral("l1\r\nl2\r\nl3\r\nl4\r\nl5...")},
      {"FiveLines", QStringLiteral("l1\r\nl2\rl3\nl4\r\nl5"), QStringLiteral("l1\r\nl2\r\nl3\r\nl4\r\nl5")},
      {"TrimmedFirst", QStringLiteral("\r\n\t  select 1  \r\n\r\n"), QStringLiteral("select 1")},
      {"BlankFifthLine", QStringLiteral("a\nb\nc\nd\n  \nf"), QStringLiteral("a\r\nb\r\nc\r\nd...")},
      {"Empty", QString(), QString()},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(FirstSQLLines(Case.SQL), Case.Expected);
  }
}

// The whole key expression gives way to one '***', so 'a' || 'b' leaves no part behind and the ";"
// after it stays. An unterminated key is masked too.
TEST(RedactEncryptionKeys, HidesKeyValues) {
  const struct {
    const char *Name;
    const char *SQL;
    const char *Expected;
  } Cases[] = {
      {"AttachKey", "attach 'b.db' as aux key 'secret'", "attach 'b.db' as aux key '***'"},
      {"AttachBlobKeyNamedKey", "ATTACH DATABASE 'b.db' AS \"key\" KEY x'0102'",
       "ATTACH DATABASE 'b.db' AS \"key\" KEY '***'"},
      {"AttachKeyExpression", "attach 'b' || '.db' as aux key 'a' || 'b';", "attach 'b' || '.db' as aux key '***';"},
      {"AttachSchemaNamedKey", "attach 'k.db' as key", "attach 'k.db' as key"},
      {"AttachBoundKey", "attach ? as aux key ?", "attach ? as aux key ?"},
      {"PragmaKey", "pragma key = 'secret'", "pragma key = '***'"},
      {"PragmaSchemaRekey", "PRAGMA aux.rekey='x';select 1", "PRAGMA aux.rekey='***';select 1"},
      {"PragmaHexkeyCall", "pragma hexkey(\"616263\")", "pragma hexkey('***')"},
      {"PragmaSignedKey", "pragma key = -5", "pragma key = '***'"},
      {"PragmaQuotedName", "pragma \"main\".[hexrekey] = 'x'", "pragma \"main\".[hexrekey] = '***'"},
      {"BoundPragmaKey", "pragma key = :k", "pragma key = :k"},
      {"Script", "create table t(a);\npragma textkey = 'p'; explain pragma rekey = 'q'",
       "create table t(a);\npragma textkey = '***'; explain pragma rekey = '***'"},
      {"OtherPragmas", "pragma key_info; pragma cipher_page_size = 4096",
       "pragma key_info; pragma cipher_page_size = 4096"},
      {"InStringAndComment", "select 'pragma key = 1' -- pragma key = 2\n",
       "select 'pragma key = 1' -- pragma key = 2\n"},
      {"InBlockComment", "/* attach 'a' as b key 'c' */ select 1", "/* attach 'a' as b key 'c' */ select 1"},
      {"UnterminatedKey", "pragma key = 'sec", "pragma key = '***'"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(RedactEncryptionKeys(QString::fromUtf8(Case.SQL)), QString::fromUtf8(Case.Expected));
  }
}

TEST(AddSQLiteErrorInfo, AddsContextAndStatementWithoutKeys) {
  ESQLiteException E(QStringLiteral("boom"));
  // Set beforehand to show that parameters already present keep their value and their place at the
  // front.
  E.SetParam(QStringLiteral("ErrorCode"), QStringLiteral("1"));
  AddSQLiteErrorInfo(E, QStringLiteral("Sales"), QStringLiteral("/data/sales.db"),
                     QStringLiteral("pragma key = 'secret';\nl2\nl3\nl4\nl5\nl6"));
  // The message shows the statement masked, cut to five lines and with "\r\n" line ends.
  EXPECT_EQ(E.Message(),
            QStringLiteral("boom\r\n\r\nSQL Statement:\r\n\r\npragma key = '***';\r\nl2\r\nl3\r\nl4\r\nl5..."));
  EXPECT_EQ(E.Names(), (QStringList{QStringLiteral("ErrorCode"), QStringLiteral("Database Alias"),
                                    QStringLiteral("File"), QStringLiteral("SQL")}));
  EXPECT_EQ(E.GetParam(QStringLiteral("Database Alias")), QStringLiteral("Sales"));
  EXPECT_EQ(E.GetParam(QStringLiteral("File")), QStringLiteral("/data/sales.db"));
  // Unlike the message, the parameter keeps all six lines and their original line feeds; only the
  // key is masked.
  EXPECT_EQ(E.GetParam(QStringLiteral("SQL")), QStringLiteral("pragma key = '***';\nl2\nl3\nl4\nl5\nl6"));
  EXPECT_EQ(E.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("1"));
}

TEST(AddSQLiteErrorInfo, BlankOrMissingStatementAddsNoBlock) {
  const struct {
    const char *Name;
    QString SQL;
    // A blank statement is still stored as a parameter although it adds nothing to the message; an
    // empty one is not stored at all.
    bool HasSQLParam;
  } Cases[] = {
      {"Empty", QString(), false},
      {"Blank", QStringLiteral(" \r\n\t"), true},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ESQLiteException E(QStringLiteral("Database not connected."));
    AddSQLiteErrorInfo(E, QStringLiteral("A"), QStringLiteral("/f.db"), Case.SQL);
    EXPECT_EQ(E.Message(), QStringLiteral("Database not connected."));
    EXPECT_EQ(E.Names().contains(QStringLiteral("SQL")), Case.HasSQLParam);
    EXPECT_EQ(E.GetParam(QStringLiteral("Database Alias")), QStringLiteral("A"));
    // The function does not add an error code by itself; the one in the test above was set by its
    // caller.
    EXPECT_FALSE(E.Names().contains(QStringLiteral("ErrorCode")));
  }
}

// An exception of another class keeps its message and gets no parameters, even though a statement
// is passed along.
TEST(AddSQLiteErrorInfo, LeavesOtherExceptionsAlone) {
  ECustomException E(QStringLiteral("other"));
  AddSQLiteErrorInfo(E, QStringLiteral("A"), QStringLiteral("/f.db"), QStringLiteral("select 1"));
  EXPECT_EQ(E.Message(), QStringLiteral("other"));
  EXPECT_TRUE(E.Names().isEmpty());
  EXPECT_EQ(ESQLiteException().ClassName(), QStringLiteral("ESQLiteException"));
}
