// The private parser with which the syntax tree and the parse tools parse one text, and its short error text.
#pragma once

#include "Orlo.SQLite3.BaseParser.h"

#include <QString>

#include <memory>

class TSQLStmt;

/// The error listing shortened for a message box: the lines of Listing (split at CR LF, CR or LF) up to and
/// including the first line that begins with "****", of which at most the last 15 are kept, each followed by
/// CR LF. Empty when no line begins with "****". Any thread.
QString FriendlyErrorMessage(const QString &Listing);

/// A parser that remembers the text it parsed last. The statements it produced stay owned by it until a
/// caller extracts them from `SQLList`. One thread at a time.
class TSQLiteHelperParser : public TSQLiteBaseParser {
public:
  /// The text parsed last (empty before the first parse).
  const QString &SQL() const { return FSQL; }
  /// Parses Value unless it equals the text parsed last (exact comparison). Never raises for bad SQL.
  void SetSQL(const QString &Value);
  /// The whole error listing of the last parse (empty after a successful one), with encryption keys
  /// replaced by '***' so that the text may be shown or logged.
  QString ErrorMessage() const;
  /// `FriendlyErrorMessage` of `ErrorMessage`.
  QString FriendlyErrorMessage() const;

private:
  QString FSQL;
};

/// Parses Text as exactly one statement and hands it to the caller. Raises `Exception` "Parsing unsuccessful: "
/// followed by the short error listing (`FriendlyErrorMessage`, empty when the text parsed but did not hold
/// exactly one statement). Any thread; the parser it uses is freed before returning.
std::unique_ptr<TSQLStmt> ParseSingleStatement(const QString &Text);

/// The error listing of Grammar's last parse over Source with encryption keys masked: the base's listing
/// when masking changes nothing, otherwise the listing written over the masked text. Empty after a
/// successful parse.
QString MaskedErrorListing(const TSQLiteBaseParser &Grammar, const QString &Source);
