/*
 * Parses in a parser local to each call, never a cached one, so a statement can be taken out of
 * its list without disturbing another holder. The throwing and the quiet variant both go through
 * TryParseSQLStmt.
 */
#include "Orlo.SQLite3.ParserTools.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Parser.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Platform.SysUtils.h"

std::unique_ptr<TSQLStmt> TryParseSQLStmt(const QString &Text, QString &ErrorMessage) {
  ErrorMessage.clear();
  TSQLiteParser Parser;
  Parser.SetSQL(Text);
  if (!Parser.Successful() || Parser.SQLList().Count() != 1) {
    ErrorMessage = Parser.ErrorMessage();
    return nullptr;
  }
  // Extract hands the statement over, so it outlives the local parser.
  return Parser.SQLList().Extract(0);
}

std::unique_ptr<TSQLStmt> ParseSQLStmtOrNil(const QString &Text) {
  QString ErrorMessage;
  return TryParseSQLStmt(Text, ErrorMessage);
}

std::unique_ptr<TSQLStmt> ParseSQLStmt(const QString &Text) {
  QString ErrorMessage;
  std::unique_ptr<TSQLStmt> Statement = TryParseSQLStmt(Text, ErrorMessage);
  if (Statement == nullptr)
    throw Exception(QStringLiteral("Parsing unsuccessful: ") + ErrorMessage);
  return Statement;
}

bool EndsWithSemicolon(const QString &Text, qsizetype Index) {
  // For "a;" Index 2 reads Text[1]; an empty text gives Index 0, rejected before the read.
  return Index >= 1 && Index <= Text.size() && Text[Index - 1] == QLatin1Char(';');
}

QString AppendSemicolon(const QString &Text) {
  return EndsWithSemicolon(Text, Text.size()) ? Text : Text + QLatin1Char(';');
}

QString FormatSQLScript(const QString &Text) {
  // A blank script has nothing to format.
  if (TrimBlanksAndControls(Text).isEmpty())
    return QString();
  TSQLiteParser Parser;
  // Must precede SetSQL, which parses at once and would otherwise fall back to the normalized
  // text.
  Parser.SetNormalizeOnFailure(false);
  Parser.SetSQL(Text);
  if (!Parser.Successful())
    throw Exception(Parser.ErrorMessage());
  return Parser.FormattedScript();
}
