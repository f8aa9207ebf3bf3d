// The scanner of the SQL dialect: turns SQL text into the terminal symbols of the grammar.
#pragma once

#include "Orlo.CocoR.Base.h"

/// Scans SQL text with SQLite's own token rules (version 3.40), so that every token boundary, every comment
/// and every unrecognized token is where SQLite sees it, and returns the terminal numbers of
/// Orlo.SQLite3.BaseParser.Terminals.h:
/// - blanks: space, tab, line feed, form feed, carriage return (a vertical tab only inside a run of them) and
///   U+FEFF where a token may start; every other control character is `syNoToken`;
/// - comments: "--" up to the next line feed or the end (neither the line feed nor a carriage return just
///   before it is part of the comment; a lone carriage return does not end it); "/*" up to "*/" or the end (a "/*"
///   that ends the text is "/" and "*"); they are added to `Comments` and produce no token;
/// - words: a letter, "_" or any non-ASCII character, then letters, digits, "_", "$" and non-ASCII; a word
///   that is a keyword (ASCII case ignored) gives its keyword terminal, any other `syIdent`;
/// - quoted names "...", `...` (the quote doubled inside) and [...] (no escape) give `syIdent`; line breaks
///   are allowed inside; '...' (doubled '' inside) gives `syStringLiteral`;
/// - x'..' or X'..' with an even number of hexadecimal digits gives `syBlobLiteral`;
/// - numbers: digits with an optional fraction and exponent, or ".5"-style fractions, give
///   `syIntegerLiteral` or `syFloatingPointLiteral`; 0x or 0X and hexadecimal digits give `syIntegerLiteral`;
///   a number directly followed by word characters is one `syNoToken` ("1abc", "1e", "0x");
/// - parameters: "?" and digits; ":", "@", "$" or "#" and word characters, with "::" inside and a
///   trailing "(...)" as Tcl variables allow ("$a::b(c)"); "#" followed by a digit is `syNoToken`;
/// - operators: ; . ( ) , * + - ~ & / % = == != <> < <= << > >= >> | || -> ->>; a lone "!" is `syNoToken`;
/// - a quoted token left open runs to the end of the text as one `syNoToken`; so does a bad blob literal,
///   up to its closing quote.
/// Never raises. One thread at a time (its parser's).
class TSQLiteBaseParserScanner : public TCocoRScanner {
public:
  /// A scanner over the empty text.
  TSQLiteBaseParserScanner() = default;
  ~TSQLiteBaseParserScanner() override = default;

  /// See the class. Returns `syEOF` at the end of the text and on every further call.
  TCocoToken Get() override;
};
