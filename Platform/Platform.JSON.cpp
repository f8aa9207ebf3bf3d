/*
 * Turns JSON text into an owned tree of values and writes such a tree back as compact ASCII.
 * Reading is recursive descent: the parser's methods share one read position and one error slot,
 * and a null result travels up through the callers, destroying partly built containers on the way.
 * Writing starts from an empty string in ToJSON, to which each value's WriteTo appends, containers
 * recursing into their children. Numbers stay literal text throughout, and one grammar check
 * serves both parsed literals and those passed in by callers.
 */
#include "Platform.JSON.h"

#include "Platform.SysUtils.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace {

// Each level of nesting costs stack frames in the recursive parser, so deep input must end in an
// error before the stack runs out. The outermost container is level 1: level 512 passes, level 513
// is refused.
constexpr int MaxNestingDepth = 512;

// Walks the grammar once from left to right: optional minus, integer part, optional fraction,
// optional exponent. "-0.5e+3" passes; "+1", ".5", "1." and "1e" fail. Each bound test must come
// before the indexing, because a view has no terminator to stop on.
bool IsJSONNumberLiteral(QStringView Text) {
  qsizetype Pos = 0;
  const qsizetype Len = Text.size();
  auto IsDigit = [&Text](qsizetype At) { return Text[At] >= QLatin1Char('0') && Text[At] <= QLatin1Char('9'); };
  if (Pos < Len && Text[Pos] == QLatin1Char('-'))
    ++Pos;
  if (Pos >= Len || !IsDigit(Pos))
    return false;
  // A leading zero stands alone: for "012" Pos stops at 1, neither the fraction nor the exponent
  // matches the next digit, and the final length test rejects the text.
  if (Text[Pos] == QLatin1Char('0'))
    ++Pos;
  else
    while (Pos < Len && IsDigit(Pos))
      ++Pos;
  if (Pos < Len && Text[Pos] == QLatin1Char('.')) {
    ++Pos;
    if (Pos >= Len || !IsDigit(Pos))
      return false;
    while (Pos < Len && IsDigit(Pos))
      ++Pos;
  }
  if (Pos < Len && (Text[Pos] == QLatin1Char('e') || Text[Pos] == QLatin1Char('E'))) {
    ++Pos;
    if (Pos < Len && (Text[Pos] == QLatin1Char('+') || Text[Pos] == QLatin1Char('-')))
      ++Pos;
    if (Pos >= Len || !IsDigit(Pos))
      return false;
    while (Pos < Len && IsDigit(Pos))
      ++Pos;
  }
  return Pos == Len;
}

// Expects text that already passed IsJSONNumberLiteral. It judges spelling, not value, so "1.0"
// and "1e3" do not count as integers.
bool IsIntegerLiteral(QStringView Text) {
  return !Text.contains(QLatin1Char('.')) && !Text.contains(QLatin1Char('e')) && !Text.contains(QLatin1Char('E'));
}

// Good for a single Parse call, since position and error are not reset. It holds only a view, so
// the characters must outlive the parser.
class TJSONParser {
public:
  explicit TJSONParser(QStringView AText) : FText(AText) {}

  std::unique_ptr<TJSONValue> Parse(QString *ErrorText) {
    SkipWhiteSpace();
    std::unique_ptr<TJSONValue> Result = ParseValue(0);
    if (Result) {
      SkipWhiteSpace();
      if (FPos < FText.size())
        Fail(QStringLiteral("unexpected text after the value"));
    }
    // The error slot decides, not Result: with trailing text, as in "1 2", Result already holds a
    // value, which is destroyed when null is returned.
    if (FError.isEmpty())
      return Result;
    if (ErrorText)
      *ErrorText = ErrorMessage();
    return nullptr;
  }

private:
  QString ErrorMessage() const {
    int Line = 1;
    qsizetype LineStart = 0;
    for (qsizetype Index = 0; Index < FErrorPos && Index < FText.size(); ++Index)
      if (FText[Index] == QLatin1Char('\n')) {
        ++Line;
        LineStart = Index + 1;
      }
    return QStringLiteral("Invalid JSON: %1 at line %2, column %3").arg(FError).arg(Line).arg(FErrorPos - LineStart + 1);
  }

  // Records only the first failure, together with the current FPos, so a caller must move FPos to
  // the place to be reported before calling. The null result lets value-parsing methods return the
  // call directly.
  std::unique_ptr<TJSONValue> Fail(const QString &Reason) {
    if (FError.isEmpty()) {
      FError = Reason;
      FErrorPos = FPos;
    }
    return nullptr;
  }

  bool AtEnd() const { return FPos >= FText.size(); }
  // Does no bound check; AtEnd must have been ruled out first.
  QChar Current() const { return FText[FPos]; }

  void SkipWhiteSpace() {
    while (!AtEnd()) {
      const char16_t C = Current().unicode();
      if (C != u' ' && C != u'\t' && C != u'\n' && C != u'\r')
        return;
      ++FPos;
    }
  }

  // Advances only on a full match and does not look at what follows: "nullx" yields null here, and
  // the leftover "x" is then refused by the caller.
  bool ConsumeWord(QStringView Word) {
    if (FText.mid(FPos).startsWith(Word)) {
      FPos += Word.size();
      return true;
    }
    return false;
  }

  // Expects white space to be skipped already and picks the kind from the first character. Depth
  // is the number of containers around this value, so a nested container gets one more. On success
  // FPos stands just past the value.
  std::unique_ptr<TJSONValue> ParseValue(int Depth) {
    if (AtEnd())
      return Fail(QStringLiteral("unexpected end of text"));
    const char16_t C = Current().unicode();
    if (C == u'{')
      return ParseObject(Depth + 1);
    if (C == u'[')
      return ParseArray(Depth + 1);
    if (C == u'"') {
      std::optional<QString> Text = ParseString();
      if (!Text)
        return nullptr;
      return std::make_unique<TJSONString>(*Text);
    }
    if (C == u'-' || (C >= u'0' && C <= u'9'))
      return ParseNumber();
    if (ConsumeWord(u"true"))
      return std::make_unique<TJSONBool>(true);
    if (ConsumeWord(u"false"))
      return std::make_unique<TJSONBool>(false);
    if (ConsumeWord(u"null"))
      return std::make_unique<TJSONNull>();
    return Fail(QStringLiteral("unexpected character"));
  }

  // Collects the whole run of characters a number may contain and checks it afterwards, so "1-2"
  // is reported as one invalid number instead of a 1 followed by stray text.
  std::unique_ptr<TJSONValue> ParseNumber() {
    const qsizetype Start = FPos;
    while (!AtEnd()) {
      const char16_t C = Current().unicode();
      if (!((C >= u'0' && C <= u'9') || C == u'-' || C == u'+' || C == u'.' || C == u'e' || C == u'E'))
        break;
      ++FPos;
    }
    const QStringView Literal = FText.mid(Start, FPos - Start);
    if (!IsJSONNumberLiteral(Literal)) {
      // Makes the error point at the start of the number, not at its end.
      FPos = Start;
      return Fail(QStringLiteral("invalid number"));
    }
    return TJSONNumber::FromLiteral(Literal.toString());
  }

  std::optional<int> HexDigit(char16_t C) const {
    if (C >= u'0' && C <= u'9')
      return C - u'0';
    if (C >= u'a' && C <= u'f')
      return C - u'a' + 10;
    if (C >= u'A' && C <= u'F')
      return C - u'A' + 10;
    return std::nullopt;
  }

  // Entered with FPos on the opening quote and left just past the closing one. The optional keeps
  // a valid empty string apart from a failure, whose reason is already recorded.
  std::optional<QString> ParseString() {
    ++FPos; // the opening quote
    QString Result;
    while (true) {
      if (AtEnd()) {
        Fail(QStringLiteral("unterminated string"));
        return std::nullopt;
      }
      const char16_t C = Current().unicode();
      if (C == u'"') {
        ++FPos;
        return Result;
      }
      // JSON allows control characters in a string only as escapes, so a raw tab or line break
      // between the quotes is an error.
      if (C < 0x20) {
        Fail(QStringLiteral("control character in string"));
        return std::nullopt;
      }
      if (C != u'\\') {
        Result.append(Current());
        ++FPos;
        continue;
      }
      ++FPos;
      if (AtEnd()) {
        Fail(QStringLiteral("unterminated string"));
        return std::nullopt;
      }
      const char16_t E = Current().unicode();
      ++FPos;
      switch (E) {
      case u'"':
        Result.append(QLatin1Char('"'));
        break;
      case u'\\':
        Result.append(QLatin1Char('\\'));
        break;
      case u'/':
        Result.append(QLatin1Char('/'));
        break;
      case u'b':
        Result.append(QChar(u'\b'));
        break;
      case u'f':
        Result.append(QChar(u'\f'));
        break;
      case u'n':
        Result.append(QChar(u'\n'));
        break;
      case u'r':
        Result.append(QChar(u'\r'));
        break;
      case u't':
        Result.append(QChar(u'\t'));
        break;
      // Reads exactly four digits into one UTF-16 code unit: for 0041, Code runs 0, 0, 4, 65,
      // which is "A". A character outside the basic plane arrives as two escapes, whose surrogates
      // are appended one after the other.
      case u'u': {
        char16_t Code = 0;
        for (int Index = 0; Index < 4; ++Index) {
          const std::optional<int> Digit = AtEnd() ? std::nullopt : HexDigit(Current().unicode());
          if (!Digit) {
            Fail(QStringLiteral("invalid \\u escape"));
            return std::nullopt;
          }
          Code = static_cast<char16_t>(Code * 16 + *Digit);
          ++FPos;
        }
        Result.append(QChar(Code));
        break;
      }
      default:
        // FPos is already past the escape letter; stepping back makes the error point at it.
        FPos -= 1;
        Fail(QStringLiteral("invalid escape"));
        return std::nullopt;
      }
    }
  }

  std::unique_ptr<TJSONValue> ParseArray(int Depth) {
    if (Depth > MaxNestingDepth)
      return Fail(QStringLiteral("nesting too deep"));
    ++FPos;
    auto Result = std::make_unique<TJSONArray>();
    SkipWhiteSpace();
    // The empty array is settled before the loop, so that inside it a value must follow each
    // comma: in "[1,]" ParseValue meets the bracket and fails.
    if (!AtEnd() && Current() == QLatin1Char(']')) {
      ++FPos;
      return Result;
    }
    while (true) {
      SkipWhiteSpace();
      std::unique_ptr<TJSONValue> Item = ParseValue(Depth);
      if (!Item)
        return nullptr;
      Result->Add(std::move(Item));
      SkipWhiteSpace();
      if (AtEnd())
        return Fail(QStringLiteral("unterminated array"));
      if (Current() == QLatin1Char(']')) {
        ++FPos;
        return Result;
      }
      if (Current() != QLatin1Char(','))
        return Fail(QStringLiteral("expected ',' or ']'"));
      ++FPos;
    }
  }

  // Follows ParseArray's pattern, with a quoted name and a colon before each value. After a comma
  // the loop insists on another name, so a trailing comma before the closing brace is an error.
  std::unique_ptr<TJSONValue> ParseObject(int Depth) {
    if (Depth > MaxNestingDepth)
      return Fail(QStringLiteral("nesting too deep"));
    ++FPos;
    auto Result = std::make_unique<TJSONObject>();
    SkipWhiteSpace();
    if (!AtEnd() && Current() == QLatin1Char('}')) {
      ++FPos;
      return Result;
    }
    while (true) {
      SkipWhiteSpace();
      if (AtEnd() || Current() != QLatin1Char('"'))
        return Fail(QStringLiteral("expected a member name"));
      std::optional<QString> Name = ParseString();
      if (!Name)
        return nullptr;
      SkipWhiteSpace();
      if (AtEnd() || Current() != QLatin1Char(':'))
        return Fail(QStringLiteral("expected ':'"));
      ++FPos;
      SkipWhiteSpace();
      std::unique_ptr<TJSONValue> Value = ParseValue(Depth);
      if (!Value)
        return nullptr;
      Result->AddPair(*Name, std::move(Value));
      SkipWhiteSpace();
      if (AtEnd())
        return Fail(QStringLiteral("unterminated object"));
      if (Current() == QLatin1Char('}')) {
        ++FPos;
        return Result;
      }
      if (Current() != QLatin1Char(','))
        return Fail(QStringLiteral("expected ',' or '}'"));
      ++FPos;
    }
  }

  QStringView FText;
  qsizetype FPos = 0;
  // Empty means no failure so far, so each reason given to Fail must be non-empty text.
  QString FError;
  qsizetype FErrorPos = 0;
};

} // namespace

TJSONValue::~TJSONValue() = default;

QString TJSONValue::Value() const { return QString(); }

QString TJSONValue::ToJSON() const {
  QString Out;
  WriteTo(Out);
  return Out;
}

void TJSONNull::WriteTo(QString &Out) const { Out.append(QLatin1String("null")); }

QString TJSONBool::Value() const { return FValue ? QStringLiteral("true") : QStringLiteral("false"); }

void TJSONBool::WriteTo(QString &Out) const { Out.append(Value()); }

TJSONNumber::TJSONNumber(qint64 AValue) : TJSONValue(TJSONKind::Number), FText(QString::number(AValue)) {}

TJSONNumber::TJSONNumber(quint64 AValue) : TJSONValue(TJSONKind::Number), FText(QString::number(AValue)) {}

TJSONNumber::TJSONNumber(double AValue) : TJSONValue(TJSONKind::Number) {
  // Without this test the literal would become "nan" or "inf", which the JSON grammar has no form
  // for.
  if (!std::isfinite(AValue))
    throw EConvertError(QStringLiteral("Invalid floating point value"));
  // Shortest form writes 0.1 as "0.1", not as a long expansion. Very large or small values may get
  // an exponent, which makes them non-integers for TryAsInt64 and TryAsUInt64.
  FText = QString::number(AValue, 'g', QLocale::FloatingPointShortest);
}

std::unique_ptr<TJSONNumber> TJSONNumber::FromLiteral(const QString &Text) {
  if (!IsJSONNumberLiteral(Text))
    throw EConvertError(QStringLiteral("'%1' is not a valid JSON number").arg(Text));
  // Plain new is needed because std::make_unique cannot reach the private constructor.
  return std::unique_ptr<TJSONNumber>(new TJSONNumber(TLiteral{}, Text));
}

double TJSONNumber::AsDouble() const {
  bool Ok = false;
  const double Result = FText.toDouble(&Ok);
  if (Ok)
    return Result;
  // Only overflow fails for a valid literal; underflow reads as zero.
  return FText.startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
}

// Result is written only on success. "9223372036854775807" fits; one more makes the conversion
// fail and leaves Result untouched.
bool TJSONNumber::TryAsInt64(qint64 &Result) const {
  if (!IsIntegerLiteral(FText))
    return false;
  bool Ok = false;
  const qint64 Value = FText.toLongLong(&Ok);
  if (Ok)
    Result = Value;
  return Ok;
}

// The sign test turns away "-0" too, although TryAsInt64 reads it as 0.
bool TJSONNumber::TryAsUInt64(quint64 &Result) const {
  if (!IsIntegerLiteral(FText) || FText.startsWith(QLatin1Char('-')))
    return false;
  bool Ok = false;
  const quint64 Value = FText.toULongLong(&Ok);
  if (Ok)
    Result = Value;
  return Ok;
}

void TJSONNumber::WriteTo(QString &Out) const { Out.append(FText); }

void TJSONString::WriteTo(QString &Out) const { WriteJSONString(FValue, Out); }

// The element is allocated on its own, so the reference survives later Add calls and lasts as long
// as the array.
const TJSONValue &TJSONArray::Items(qsizetype Index) const {
  ORLO_ASSERT(Index >= 0 && Index < Count());
  return *FItems[static_cast<size_t>(Index)];
}

void TJSONArray::Add(std::unique_ptr<TJSONValue> Item) {
  ORLO_ASSERT(Item != nullptr);
  FItems.push_back(std::move(Item));
}

void TJSONArray::WriteTo(QString &Out) const {
  Out.append(QLatin1Char('['));
  bool First = true;
  for (const std::unique_ptr<TJSONValue> &Item : FItems) {
    if (!First)
      Out.append(QLatin1Char(','));
    First = false;
    Item->WriteTo(Out);
  }
  Out.append(QLatin1Char(']'));
}

// The name lives inside the vector's storage, so a later AddPair may reallocate it and invalidate
// this reference; copy the name if it must outlast the change.
const QString &TJSONObject::Names(qsizetype Index) const {
  ORLO_ASSERT(Index >= 0 && Index < Count());
  return FPairs[static_cast<size_t>(Index)].first;
}

const TJSONValue &TJSONObject::Values(qsizetype Index) const {
  ORLO_ASSERT(Index >= 0 && Index < Count());
  return *FPairs[static_cast<size_t>(Index)].second;
}

// Scans from the front, so the cost grows with the number of members. The object keeps ownership
// of what the pointer refers to.
const TJSONValue *TJSONObject::GetValue(QStringView Name) const {
  for (const auto &Pair : FPairs)
    if (Pair.first == Name)
      return Pair.second.get();
  return nullptr;
}

void TJSONObject::AddPair(const QString &Name, std::unique_ptr<TJSONValue> Value) {
  ORLO_ASSERT(Value != nullptr);
  FPairs.emplace_back(Name, std::move(Value));
}

void TJSONObject::AddPair(const QString &Name, const QString &Value) {
  AddPair(Name, std::make_unique<TJSONString>(Value));
}

void TJSONObject::AddPair(const QString &Name, bool Value) { AddPair(Name, std::make_unique<TJSONBool>(Value)); }

void TJSONObject::WriteTo(QString &Out) const {
  Out.append(QLatin1Char('{'));
  bool First = true;
  for (const auto &Pair : FPairs) {
    if (!First)
      Out.append(QLatin1Char(','));
    First = false;
    WriteJSONString(Pair.first, Out);
    Out.append(QLatin1Char(':'));
    Pair.second->WriteTo(Out);
  }
  Out.append(QLatin1Char('}'));
}

void WriteJSONString(QStringView Text, QString &Out) {
  static constexpr char HexDigits[] = "0123456789ABCDEF";
  // Counts the two quotes but no escapes, so text that needs escaping can still make Out grow.
  Out.reserve(Out.size() + Text.size() + 2);
  Out.append(QLatin1Char('"'));
  for (const QChar C : Text) {
    const char16_t Code = C.unicode();
    if (Code == u'"' || Code == u'\\' || Code == u'/') {
      Out.append(QLatin1Char('\\'));
      Out.append(C);
    } else if (Code < 32 || Code > 127) {
      Out.append(QLatin1String("\\u"));
      for (int Shift = 12; Shift >= 0; Shift -= 4)
        Out.append(QLatin1Char(HexDigits[(Code >> Shift) & 0xF]));
    } else {
      Out.append(C);
    }
  }
  Out.append(QLatin1Char('"'));
}

// Clearing first means a reused ErrorText is empty after success and cannot show an earlier
// failure.
std::unique_ptr<TJSONValue> ParseJSONValue(QStringView Text, QString *ErrorText) {
  if (ErrorText)
    ErrorText->clear();
  return TJSONParser(Text).Parse(ErrorText);
}
