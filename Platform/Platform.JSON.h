// The run-time library's JSON values: an ordered document model, its compact ASCII writer and a strict reader.
#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

/// The six kinds of JSON value.
enum class TJSONKind { Null, Boolean, Number, String, Array, Object };

/// A JSON value. Values are owned through `std::unique_ptr`; arrays and objects own their elements. Not
/// copyable. Any thread, one thread per document.
class TJSONValue {
public:
  virtual ~TJSONValue();
  TJSONValue(const TJSONValue &) = delete;
  TJSONValue &operator=(const TJSONValue &) = delete;

  /// Which of the six kinds the value is.
  TJSONKind Kind() const { return FKind; }
  /// True for the literal null.
  bool IsNull() const { return FKind == TJSONKind::Null; }

  /// The text of the value: a string's text, a number's literal as written, "true" or "false"; the empty
  /// text for null, arrays and objects.
  virtual QString Value() const;

  /// The value as compact JSON text (no white space between tokens). The text is plain ASCII: '"' and '\'
  /// are escaped as usual, "/" is written "\/", and every UTF-16 code unit below 32 or above 127 is written
  /// as "\u" with four upper-case hexadecimal digits (a character outside the basic plane as its two
  /// surrogates).
  QString ToJSON() const;
  /// Appends the compact text of the value to Out.
  virtual void WriteTo(QString &Out) const = 0;

protected:
  explicit TJSONValue(TJSONKind AKind) : FKind(AKind) {}

private:
  TJSONKind FKind;
};

/// The JSON literal null.
class TJSONNull : public TJSONValue {
public:
  TJSONNull() : TJSONValue(TJSONKind::Null) {}
  void WriteTo(QString &Out) const override;
};

/// The JSON literals true and false.
class TJSONBool : public TJSONValue {
public:
  explicit TJSONBool(bool AValue) : TJSONValue(TJSONKind::Boolean), FValue(AValue) {}
  /// True for the literal true.
  bool AsBoolean() const { return FValue; }
  QString Value() const override;
  void WriteTo(QString &Out) const override;

private:
  bool FValue;
};

/// A JSON number, kept as its literal text so that integers of any size and the reader's input survive
/// unchanged.
class TJSONNumber : public TJSONValue {
public:
  /// The decimal text of AValue.
  explicit TJSONNumber(qint64 AValue);
  /// The decimal text of AValue.
  explicit TJSONNumber(quint64 AValue);
  /// The shortest text that reads back to the same double. Value must be finite (JSON has no NaN or
  /// infinity): raises `EConvertError` "Invalid floating point value" otherwise.
  explicit TJSONNumber(double AValue);
  /// A number from its literal text. The text must be a JSON number literal (the reader guarantees it);
  /// raises `EConvertError` "'<Text>' is not a valid JSON number" otherwise.
  static std::unique_ptr<TJSONNumber> FromLiteral(const QString &Text);

  /// The literal text.
  QString Value() const override { return FText; }
  /// The value as a double; a literal beyond the double range gives an infinity.
  double AsDouble() const;
  /// True when the literal is an integer (no fraction, no exponent) that fits in 64 signed bits; then Result
  /// holds it.
  bool TryAsInt64(qint64 &Result) const;
  /// True when the literal is an integer (no fraction, no exponent) that fits in 64 unsigned bits.
  bool TryAsUInt64(quint64 &Result) const;
  void WriteTo(QString &Out) const override;

private:
  struct TLiteral {};
  TJSONNumber(TLiteral, const QString &Text) : TJSONValue(TJSONKind::Number), FText(Text) {}

  QString FText;
};

/// A JSON string.
class TJSONString : public TJSONValue {
public:
  explicit TJSONString(const QString &AValue) : TJSONValue(TJSONKind::String), FValue(AValue) {}
  QString Value() const override { return FValue; }
  void WriteTo(QString &Out) const override;

private:
  QString FValue;
};

/// A JSON array: an ordered list of owned values.
class TJSONArray : public TJSONValue {
public:
  TJSONArray() : TJSONValue(TJSONKind::Array) {}

  /// The number of elements.
  qsizetype Count() const { return static_cast<qsizetype>(FItems.size()); }
  /// The element at Index (0 <= Index < Count, checked by an assertion).
  const TJSONValue &Items(qsizetype Index) const;
  /// Appends Item (must not be empty) and takes ownership of it.
  void Add(std::unique_ptr<TJSONValue> Item);
  void WriteTo(QString &Out) const override;

private:
  std::vector<std::unique_ptr<TJSONValue>> FItems;
};

/// A JSON object: members in the order they were added or read. Duplicate names are kept as they are; look-up
/// by name finds the first.
class TJSONObject : public TJSONValue {
public:
  TJSONObject() : TJSONValue(TJSONKind::Object) {}

  /// The number of members, duplicates included.
  qsizetype Count() const { return static_cast<qsizetype>(FPairs.size()); }
  /// The name of the member at Index (0 <= Index < Count, checked by an assertion).
  const QString &Names(qsizetype Index) const;
  /// The value of the member at Index (0 <= Index < Count, checked by an assertion).
  const TJSONValue &Values(qsizetype Index) const;
  /// The value of the first member whose name equals Name exactly (letter case counts); nullptr when none.
  const TJSONValue *GetValue(QStringView Name) const;

  /// Appends a member and takes ownership of Value (must not be empty). Names are not checked for
  /// duplicates.
  void AddPair(const QString &Name, std::unique_ptr<TJSONValue> Value);
  /// Appends a string member.
  void AddPair(const QString &Name, const QString &Value);
  /// Appends a true or false member.
  void AddPair(const QString &Name, bool Value);
  void WriteTo(QString &Out) const override;

private:
  std::vector<std::pair<QString, std::unique_ptr<TJSONValue>>> FPairs;
};

/// Appends Text as a JSON string literal, quotes included, escaped as `TJSONValue::ToJSON` describes.
void WriteJSONString(QStringView Text, QString &Out);

/// Parses Text, which must hold exactly one JSON value (RFC 8259) with optional white space around it (space,
/// tab, line feed, carriage return; a byte-order mark is not white space). Returns the value, owned by the
/// caller, or nullptr when the text is not valid JSON; then ErrorText (when given) says what is wrong and
/// where ("Invalid JSON: <reason> at line <l>, column <c>", columns counted in UTF-16 code units from 1).
/// Members keep their order and duplicates. Nesting deeper than 512 arrays and objects is refused. Never
/// throws for bad input.
std::unique_ptr<TJSONValue> ParseJSONValue(QStringView Text, QString *ErrorText = nullptr);
