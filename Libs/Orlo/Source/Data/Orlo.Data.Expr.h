// The filter-expression language of the engine's datasets: its scanner and its parser-evaluator.
#pragma once

#include "Orlo.CocoR.Base.h"
#include "Orlo.System.Exceptions.h"

#include "Platform.Events.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

/// A filter expression that does not parse. The message is the text of the first error ("EOF expected").
class EDLExprError : public ECustomException {
public:
  using ECustomException::ECustomException;
  QString ClassName() const override;
};

/// The symbols of the filter language (the scanner's token kinds).
enum TDLExprSymbol {
  esEOF = 0,
  esIdent = 1,
  esInteger = 2,
  esFloat = 3,
  esString = 4,
  esEqual = 5,
  esGreater = 6,
  esLess = 7,
  esNotEqual = 8,
  esGreaterEqual = 9,
  esLessEqual = 10,
  esAnd = 11,
  esOr = 12,
  esIs = 13,
  esNot = 14,
  esNull = 15,
  esLike = 16,
  esPlus = 17,
  esMinus = 18,
  esBetween = 19,
  esIn = 20,
  esComma = 21,
  esStar = 22,
  esSlash = 23,
  esTrue = 24,
  esFalse = 25,
  esLeftParen = 26,
  esRightParen = 27,
  esNoSymbol = 28,
  /// Error codes without a symbol.
  esInvalidFactor = 29,
  esInvalidTerm = 30,
  esBadNumber = 201,
  esTooDeep = 202
};

/// The scanner of the filter language. Between tokens only blanks (U+0020) are skipped; tabs, line breaks and
/// other control characters are tokens of their own that no rule accepts (`esNoSymbol`). Identifiers are
/// plain (letters and most punctuation), double-quoted or bracketed (their text keeps the quotes or brackets);
/// keywords (AND BETWEEN FALSE IN IS LIKE NOT NULL OR TRUE) are identifiers whose whole text matches one
/// without regard to case. Numbers: digits (integer), with "." and a fraction, or "." and digits (float),
/// either with an exponent "E" (upper case only), an optional sign and digits (float). Strings: single quotes,
/// a doubled quote inside stands for one. A token that runs into the end of the text unfinished is lost: the
/// end of the text is scanned instead.
class TDLExprScanner : public TCocoRScanner {
public:
  TDLExprScanner();
  TCocoToken Get() override;

private:
  TCocoToken IdentifierToken(qsizetype Start, qsizetype End);
  TCocoToken NumberToken(qsizetype Start);
  TCocoToken StringToken(qsizetype Start);
  TCocoToken QuotedIdentifierToken(qsizetype Start);
  TCocoToken BracketedIdentifierToken(qsizetype Start);
  TCocoToken LostToken();

  QHash<QString, int> FKeywords;
};

/// The value of an identifier: (its text as written, brackets or quotes included; the value, null on entry).
using TGetIdentifierEvent = TMethod<void(const QString &Ident, QVariant &Value)>;
/// A LIKE decided by the owner: (the value, the pattern, the result, false on entry).
using TCustomLikeEvent = TMethod<void(const QVariant &Source, const QVariant &Pattern, bool &Result)>;

/// A filter expression: parsed once into a small tree when first evaluated after its text changed, then
/// evaluated as often as asked (once per record). Standard precedence, from the tightest: NOT, unary minus
/// and plus; * and /; + and -; the comparisons = <> < > <= >=, IS [NOT] NULL, [NOT] LIKE, BETWEEN ... AND ...,
/// IN (a list "x IN 1, 2, 3" or "x IN (1, 2, 3)"); AND; OR. Operators of one level apply from left to right.
/// A syntax error or text left after the expression raises `EDLExprError` with the first error's text and
/// gives no value. One thread at a time.
///
/// Values follow the variant rules of `Platform.Variants` (comparisons, arithmetic, AND/OR); a comparison
/// with null is false, except <> which is the negation of =. A text compared with a date-time is read with
/// `DateFormat` and `TimeFormat` (a text that does not read raises `EConvertError`). LIKE of a null value or
/// pattern is false; otherwise `OnCustomLike` decides when assigned, else `MatchesLike` (case-insensitively
/// when `CaseInsensitive`). Integer literals are 32-bit integers, or 64-bit ones when they do not fit.
class TDLExpr : public TCocoRGrammar {
public:
  TDLExpr();
  ~TDLExpr() override;

  /// The text; setting it discards the parsed tree.
  const QString &Expression() const { return FExpression; }
  void SetExpression(const QString &Value);
  /// Parses the expression now unless it is parsed already; raises `EDLExprError` for a syntax error.
  void Compile();
  /// Compiles when needed and evaluates; the result is also kept in `Value`. Runtime errors of the value rules
  /// (`EVariantError`, `EConvertError`) and of the identifier handler pass to the caller; `Value` is then null.
  QVariant Evaluate();
  /// The result of the last evaluation.
  const QVariant &Value() const { return FValue; }

  const TGetIdentifierEvent &OnGetIdentifier() const { return FOnGetIdentifier; }
  void SetOnGetIdentifier(const TGetIdentifierEvent &Value) { FOnGetIdentifier = Value; }
  const TCustomLikeEvent &OnCustomLike() const { return FOnCustomLike; }
  void SetOnCustomLike(const TCustomLikeEvent &Value) { FOnCustomLike = Value; }
  bool CaseInsensitive() const { return FCaseInsensitive; }
  void SetCaseInsensitive(bool Value) { FCaseInsensitive = Value; }
  /// The date format of texts compared with dates ("yyyy-mm-dd": y year, m month, d day); the date separator
  /// is its first character that is not a lower-case ASCII letter (kept when there is none).
  const QString &DateFormat() const { return FDateFormat; }
  void SetDateFormat(const QString &Value);
  QChar DateSeparator() const { return FDateSeparator; }
  /// The time format ("hh:mm:ss.zzz": h hour, m or n minute, s second, z millisecond) and its separator.
  const QString &TimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(const QString &Value);
  QChar TimeSeparator() const { return FTimeSeparator; }
  QChar DecimalSeparator() const { return FDecimalSeparator; }
  void SetDecimalSeparator(QChar Value) { FDecimalSeparator = Value; }

  /// The text of an error code: "EOF expected", "ident expected", ..., "invalid Factor", "invalid Term".
  QString ErrorStr(int ErrorCode, const QString &Data) const override;

protected:
  void BeforeParse() override;
  void RootRule() override;

private:
  struct TNode;
  int NewNode();
  int OrExpr();
  int AndExpr();
  int Comparison();
  int Additive();
  int Multiplicative();
  int Unary();
  int Primary();
  QVariant Eval(int Node);
  QVariant EvalChain(const TNode &Node);
  bool Compare(const QVariant &A, const QVariant &B, int Op);
  bool Like(const QVariant &Source, const QVariant &Pattern);
  QVariant DateOperand(const QVariant &Value, const QVariant &Other) const;

  QString FExpression;
  bool FCompiled = false;
  std::vector<TNode> FNodes;
  int FRoot = -1;
  QVariant FValue;
  TGetIdentifierEvent FOnGetIdentifier;
  TCustomLikeEvent FOnCustomLike;
  bool FCaseInsensitive = false;
  QString FDateFormat;
  QChar FDateSeparator = u'-';
  QString FTimeFormat;
  QChar FTimeSeparator = u':';
  QChar FDecimalSeparator = u'.';
};
