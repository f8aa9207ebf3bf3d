/*
 * Parses SQL text and turns a failed parse into an error text fit for display. `SetSQL` stores the
 * text and runs the parser; the message methods then build the listing from that stored text, mask
 * keys in it and shorten it.
 */
#include "Orlo.SQLite3.HelperParser.h"

#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Orlo.SQLite3.Types.h"
#include "Platform.SysUtils.h"

#include <QRegularExpression>
#include <QStringList>

QString FriendlyErrorMessage(const QString &Listing) {
  static const QRegularExpression LineBreak(QStringLiteral("\r\n|\r|\n"));
  QStringList Lines = Listing.split(LineBreak);
  qsizetype Marker = -1;
  for (qsizetype Index = 0; Index < Lines.size(); ++Index) {
    if (Lines[Index].startsWith(QLatin1String("****"))) {
      Marker = Index;
      break;
    }
  }
  if (Marker < 0)
    return QString();
  Lines.erase(Lines.begin() + Marker + 1, Lines.end());
  constexpr qsizetype MaxLines = 15;
  // Cuts from the front, so the marker line survives: with the marker at index 17, 18 lines remain
  // and the first 3 go.
  if (Lines.size() > MaxLines)
    Lines.erase(Lines.begin(), Lines.end() - MaxLines);
  QString Result;
  for (const QString &Line : Lines)
    Result += Line + QStringLiteral("\r\n");
  return Result;
}

QString MaskedErrorListing(const TSQLiteBaseParser &Grammar, const QString &Source) {
  if (Grammar.Successful())
    return QString();
  const QString Masked = RedactEncryptionKeys(Source);
  // The listing echoes the source lines; a key must not reach a message box or a log through it.
  return Masked == Source ? Grammar.Listing() : Grammar.ListingOf(Masked);
}

void TSQLiteHelperParser::SetSQL(const QString &Value) {
  // A null `FSQL` equals an empty Value, so the null test lets a first empty text still be parsed.
  if (Value == FSQL && !FSQL.isNull())
    return;
  FSQL = Value;
  SetSource(Value);
  Execute();
}

QString TSQLiteHelperParser::ErrorMessage() const { return MaskedErrorListing(*this, FSQL); }

QString TSQLiteHelperParser::FriendlyErrorMessage() const { return ::FriendlyErrorMessage(ErrorMessage()); }

std::unique_ptr<TSQLStmt> ParseSingleStatement(const QString &Text) {
  TSQLiteHelperParser Parser;
  Parser.SetSQL(Text);
  // Two statements parse successfully but still raise, with nothing after the prefix.
  if (Parser.Successful() && Parser.SQLList().Count() == 1)
    return Parser.SQLList().Extract(0);
  throw Exception(QStringLiteral("Parsing unsuccessful: ") + Parser.FriendlyErrorMessage());
}
