/*
 * Converts the values of an SQL record between the bytes held in memory and the field types a
 * dataset shows, and orders two values as SQLite does. The base record holds the raw bytes and the
 * has-data flag, while a storage class for each field position is kept here and says how those
 * bytes decode. Bytes and class must therefore change together, or an integer could be read as
 * text. Text is held as UTF-16 code units, and the native data methods translate it to and from
 * the database's encoding. Typed reads and writes also depend on the current storage options for
 * dates and GUIDs.
 */
#include "Orlo.SQLite3.RecData.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.DataTypes.Storage.h"
#include "Orlo.System.DataConversion.h"

#include "Platform.SysUtils.h"

#include <QLocale>

#include <cmath>
#include <cstring>

namespace {

// This bound is exact as a double, while the largest qint64, one less, is not. Range tests use it
// before a cast to qint64, which is undefined for a real out of range.
constexpr double TwoPow63 = 9223372036854775808.0;

bool IsStringType(TFieldType Type) {
  return Type == ftString || Type == ftMemo || Type == ftWideString || Type == ftWideMemo;
}

bool IsDateType(TFieldType Type) { return Type == ftDate || Type == ftTime || Type == ftDateTime; }

// The text of a double in the user's locale, 15 significant digits, without thousands separators.
QString FloatText(double Value) {
  QLocale Locale = QLocale::system();
  Locale.setNumberOptions(Locale.numberOptions() | QLocale::OmitGroupSeparator);
  return Locale.toString(Value, 'g', 15);
}

// Blanks around the number are ignored and text that does not parse gives 0. Where the locale's
// decimal sign is a comma, "1,5" gives 1.5.
double TextToFloat(const QString &Text) {
  bool Ok = false;
  const double Result = QLocale::system().toDouble(Text.trimmed(), &Ok);
  return Ok ? Result : 0.0;
}

// Value changes only on success, so a default set by the caller survives a failed parse: "12 "
// gives 12, while "1.5" and an empty text return false.
bool TextToInt64(const QString &Text, qint64 &Value) {
  bool Ok = false;
  const qint64 Result = Text.trimmed().toLongLong(&Ok);
  if (Ok)
    Value = Result;
  return Ok;
}

// The GUID of a stored text: the registry form, or 36 characters without braces; none for anything else.
std::optional<TGUID> TextToGUID(const QString &Text) {
  if (Text.size() == 36)
    return TGUID::TryParse(QLatin1Char('{') + Text + QLatin1Char('}'));
  return TGUID::TryParse(Text);
}

// Runs a date conversion; any failure gives day 0.
template <typename F> TDateTime SafeDate(F &&Convert) {
  // Every exception ends here, so a stored number that no date can express does not make reading
  // the field fail.
  try {
    return Convert();
  } catch (...) {
    return TDateTime(0.0);
  }
}

int Sign(qint64 Value) { return Value < 0 ? -1 : Value > 0 ? 1 : 0; }

// An integer and a real compared by value without rounding the integer to a double first.
int CompareIntegerWithReal(qint64 Integer, double Real) {
  // NaN must be caught first: it would pass both range tests below and reach the cast. It sorts
  // below every integer.
  if (std::isnan(Real))
    return 1;
  if (Real < -TwoPow63)
    return 1;
  // The bounds differ on purpose: -2^63 is a valid qint64 and goes on to the cast, while 2^63 is
  // one past the largest.
  if (Real >= TwoPow63)
    return -1;
  // The cast cuts toward zero, and the fraction decides only between equal whole parts. For 5 and
  // 5.5 the fraction 0.5 gives -1; for -5 and -5.5 the fraction -0.5 gives 1. Comparing as qint64
  // also keeps 2^53 + 1 apart from the real 2^53, which a conversion to double would make equal.
  const auto Whole = qint64(Real);
  if (Integer != Whole)
    return Integer < Whole ? -1 : 1;
  const double Fraction = Real - std::trunc(Real);
  return Fraction > 0 ? -1 : Fraction < 0 ? 1 : 0;
}

int CompareReals(double A, double B) {
  // Two NaNs are equal and one NaN sorts below any other real. With < and > alone, NaN would seem
  // equal to everything and the order would not be consistent.
  if (std::isnan(A) || std::isnan(B))
    return std::isnan(A) == std::isnan(B) ? 0 : std::isnan(A) ? -1 : 1;
  return A < B ? -1 : A > B ? 1 : 0;
}

// Bytes compared as unsigned, then the shorter first.
int CompareRawBytes(const QByteArray &A, const QByteArray &B) {
  const qsizetype Common = std::min(A.size(), B.size());
  // With no common bytes the lengths alone decide, so an empty value comes before any other;
  // likewise "ab" comes before "abc".
  if (Common > 0)
    if (const int Order = std::memcmp(A.constData(), B.constData(), size_t(Common)); Order != 0)
      return Order < 0 ? -1 : 1;
  return Sign(qint64(A.size()) - qint64(B.size()));
}

// The rank of a storage class in SQLite's order of values.
int ClassRank(int Class) {
  // Integer and float share a rank, so a mixed pair is ordered by value and not by class.
  switch (Class) {
  case scNull:
    return 0;
  case scInteger:
  case scFloat:
    return 1;
  case scText:
    return 2;
  default:
    return 3;
  }
}

// Turns big-endian UTF-16 into little-endian and back, as the swap is its own inverse: 00 41
// becomes 41 00. An odd last byte stays in place because the loop needs a whole pair.
QByteArray SwapUtf16(const QByteArray &Bytes) {
  QByteArray Result = Bytes;
  for (qsizetype I = 0; I + 1 < Result.size(); I += 2)
    std::swap(Result[I], Result[I + 1]);
  return Result;
}

} // namespace

// Dates fall under text here, but SetField does not use this default for them: it takes the class
// from the storage options.
int DefaultStorageClass(TFieldType DataType) {
  switch (DataType) {
  case ftBoolean:
  case ftLargeint:
    return scInteger;
  case ftFloat:
  case ftCurrency:
    return scFloat;
  case ftBlob:
  case ftGraphic:
  case ftGuid:
    return scBlob;
  default:
    return scText;
  }
}

// One slot is made for each field, none if the count is negative. The slots need an explicit fill
// because null is 5, not 0.
TDLSQLiteRecData::TDLSQLiteRecData(TDLDataSetData *DataSetData, TBookmarkDataClass BookmarkClass)
    : TDLRecData(DataSetData, BookmarkClass), FStorageClass(std::max(FieldCount(), 0)) {
  std::fill(FStorageClass.begin(), FStorageClass.end(), int(scNull));
}

TDLSQLiteRecData::~TDLSQLiteRecData() = default;

int TDLSQLiteRecData::ClassAt(int Position) const { return FStorageClass[Position]; }

void TDLSQLiteRecData::SetClassAt(int Position, int Value) { FStorageClass[Position] = Value; }

int TDLSQLiteRecData::GetStorageClass(TField *Field) const { return ClassAt(Position(Field)); }

void TDLSQLiteRecData::SetStorageClass(TField *Field, int Value) { SetClassAt(Position(Field), Value); }

// The has-data flag outranks the class: without data the result is a null variant whatever class
// is recorded. Data whose class is null gives a null variant too.
QVariant TDLSQLiteRecData::GetActualValue(TField *Field) const {
  const int Pos = Position(Field);
  if (!GetHasData(Field))
    return QVariant();
  const QByteArray Raw = GetRawData(Field);
  switch (ClassAt(Pos)) {
  case scInteger:
    return QVariant(BytesToInt64(Raw));
  case scFloat:
    return QVariant(BytesToDouble(Raw));
  case scText:
    return QVariant(BytesToString(Raw));
  case scBlob:
    return QVariant(Raw);
  default:
    return QVariant();
  }
}

// An integer in a float field passes, but a float in an integer or Boolean field is reported. Data
// with a null class is not reported for any type.
bool TDLSQLiteRecData::IsSuspicious(TField *Field) const {
  const int Pos = Position(Field);
  if (!GetHasData(Field))
    return false;
  const int Class = ClassAt(Pos);
  const TFieldType Type = TypeAt(Pos);
  if (IsStringType(Type))
    return Class == scInteger || Class == scFloat || Class == scBlob;
  switch (Type) {
  case ftBoolean:
  case ftLargeint:
    return Class == scFloat || Class == scText || Class == scBlob;
  case ftFloat:
  case ftCurrency:
    return Class == scText || Class == scBlob;
  case ftDate:
  case ftTime:
  case ftDateTime:
    if (Class == scBlob)
      return true;
    // The text goes through the same conversion as in GetField, so the cell is marked when it
    // would show as day 0. Numbers are accepted in date fields.
    return Class == scText &&
           TextToDateTime(BytesToString(GetRawData(Field)), StorageOptions().NumTimeType).Value == 0.0;
  case ftBlob:
  case ftGraphic:
    return Class == scInteger || Class == scFloat || Class == scText;
  case ftGuid:
    if (Class == scInteger || Class == scFloat)
      return true;
    return Class == scText && !TextToGUID(BytesToString(GetRawData(Field))).has_value();
  default:
    return false;
  }
}

void TDLSQLiteRecData::SetIndex(qint64 Value) {
  TDLRecData::SetIndex(Value);
  // The position is negative or past the array when there is no such column to mark. Without the
  // class, GetActualValue would give null for the row number.
  if (const int RecNo = DataSetData()->RecNoPosition(); RecNo >= 0 && RecNo < int(FStorageClass.size()))
    SetClassAt(RecNo, scInteger);
}

void TDLSQLiteRecData::CopyField(const TDLRecData &Source, TField *DestField, TField *SourceField) {
  TDLRecData::CopyField(Source, DestField, SourceField);
  const int Pos = Position(DestField);
  // The class has to come from the same source field as the bytes. For plain record data the
  // has-data flag of the destination is tested, which is why the base copies first.
  if (const auto *SQLiteSource = dynamic_cast<const TDLSQLiteRecData *>(&Source))
    SetClassAt(Pos, SQLiteSource->GetStorageClass(SourceField));
  else
    SetClassAt(Pos, GetHasData(DestField) ? DefaultStorageClass(TypeAt(Pos)) : int(scNull));
}

QByteArray TDLSQLiteRecData::GetNativeData(TField *Field) const {
  const int Pos = Position(Field);
  const QByteArray Raw = GetRawData(Field);
  // Only text is recoded. An "A" held as 41 00 leaves as 41 for UTF-8 and as 00 41 for big-endian
  // UTF-16; without an encoding it leaves as it is held.
  if (ClassAt(Pos) != scText || !FEncoding)
    return Raw;
  switch (*FEncoding) {
  case teUTF8:
    return BytesToString(Raw).toUtf8();
  case teUTF16BE:
    return SwapUtf16(Raw);
  case teUTF16LE:
    break;
  }
  return Raw;
}

void TDLSQLiteRecData::SetNativeData(TField *Field, const QByteArray &Value) {
  if (IsRecNoField(Field))
    return;
  const int Pos = Position(Field);
  // Empty bytes are a value too (x'', ''); whether the field is null is its has-data flag.
  if (ClassAt(Pos) == scNull)
    SetClassAt(Pos, DefaultStorageClass(TypeAt(Pos)));
  QByteArray Raw = Value;
  // This reverses GetNativeData and relies on the class settled above. A class that was not null
  // is kept, so bytes written over an integer are still taken as an integer. Little-endian text
  // and other classes need no change.
  if (ClassAt(Pos) == scText && FEncoding) {
    if (*FEncoding == teUTF8)
      Raw = StringToBytes(QString::fromUtf8(Value));
    else if (*FEncoding == teUTF16BE)
      Raw = SwapUtf16(Value);
  }
  TDLRecData::SetNativeData(Field, Raw);
}

void TDLSQLiteRecData::Init() {
  TDLRecData::Init();
  std::fill(FStorageClass.begin(), FStorageClass.end(), int(scNull));
  // This must follow the fill, which would otherwise set the row number's class back to null.
  if (const int RecNo = DataSetData()->RecNoPosition(); RecNo >= 0 && RecNo < int(FStorageClass.size()))
    SetClassAt(RecNo, scInteger);
}

void TDLSQLiteRecData::Assign(const TDLRecData &Source) {
  const auto *SQLiteSource = dynamic_cast<const TDLSQLiteRecData *>(&Source);
  // The check stands before any copying because the class array and the encoding exist only in
  // this kind of record.
  ORLO_ASSERT(SQLiteSource != nullptr);
  TDLRecData::Assign(Source);
  FStorageClass = SQLiteSource->FStorageClass;
  FEncoding = SQLiteSource->FEncoding;
}

// Buffer must point to the type that belongs to the field: QString for text types, quint8 for
// Boolean, and double, TCurrency, TDateTime, qint64 or TGUID for the others handled here. A null
// Buffer only asks whether there is data. A value that cannot be converted still returns true,
// with a zero or empty result.
bool TDLSQLiteRecData::GetField(TField *Field, void *Buffer) const {
  const int Pos = Position(Field);
  const TFieldType Type = TypeAt(Pos);
  const bool HasData = GetHasData(Field);
  if (!HasData || !Buffer)
    return HasData;
  const int Class = ClassAt(Pos);
  const QByteArray Raw = GetRawData(Field);
  const TNumTimeType Kind = StorageOptions().NumTimeType;

  if (IsStringType(Type)) {
    QString &Text = *static_cast<QString *>(Buffer);
    switch (Class) {
    case scInteger:
      Text = QString::number(BytesToInt64(Raw));
      break;
    case scFloat:
      // Floats follow the locale while integers do not, so 1.5 can show as "1,5".
      Text = FloatText(BytesToDouble(Raw));
      break;
    case scText:
    case scBlob:
      Text = BytesToString(Raw);
      break;
    default:
      Text.clear();
    }
    return true;
  }

  switch (Type) {
  case ftBoolean: {
    bool Value = false;
    switch (Class) {
    case scInteger:
    case scBlob:
      Value = BytesToInt64(Raw) != 0;
      break;
    case scFloat:
      // Rounding comes before the test, so 0.4 reads as false and 0.6 as true.
      Value = std::nearbyint(BytesToDouble(Raw)) != 0.0;
      break;
    case scText: {
      const QString Text = BytesToString(Raw);
      qint64 Number = 0;
      // The number is tried first and the first letter counts only if that fails: "0" is false,
      // "2" and "true" are true, "yes" is false.
      if (TextToInt64(Text, Number))
        Value = Number != 0;
      else
        Value = !Text.isEmpty() && (Text[0] == QLatin1Char('t') || Text[0] == QLatin1Char('T'));
      break;
    }
    default:
      break;
    }
    *static_cast<quint8 *>(Buffer) = Value ? 1 : 0;
    return true;
  }
  case ftFloat:
  case ftCurrency: {
    double Value = 0.0;
    switch (Class) {
    case scInteger:
      Value = double(BytesToInt64(Raw));
      break;
    case scFloat:
    case scBlob:
      Value = BytesToDouble(Raw);
      break;
    case scText:
      Value = TextToFloat(BytesToString(Raw));
      break;
    default:
      break;
    }
    if (Type == ftFloat) {
      *static_cast<double *>(Buffer) = Value;
    } else {
      TCurrency Currency;
      try {
        Currency = TCurrency::FromDouble(Value);
      } catch (const EConvertError &) {
        // A stored number outside the currency range shows as 0, as other unreadable values do.
      }
      *static_cast<TCurrency *>(Buffer) = Currency;
    }
    return true;
  }
  case ftDate:
  case ftTime:
  case ftDateTime: {
    // A stored number does not carry its own unit, so Kind must be the one in force when it was
    // written.
    TDateTime Value(0.0);
    switch (Class) {
    case scInteger:
      Value = SafeDate([&] { return Int64ToDateTime(BytesToInt64(Raw), Kind); });
      break;
    case scFloat:
      Value = SafeDate([&] { return NumberToDateTime(BytesToDouble(Raw), Kind); });
      break;
    case scText:
    case scBlob:
      Value = TextToDateTime(BytesToString(Raw), Kind);
      break;
    default:
      break;
    }
    *static_cast<TDateTime *>(Buffer) = Value;
    return true;
  }
  case ftLargeint: {
    qint64 Value = 0;
    switch (Class) {
    case scInteger:
    case scBlob:
      Value = BytesToInt64(Raw);
      break;
    case scFloat: {
      const double D = std::nearbyint(BytesToDouble(Raw));
      // The range test guards the cast, and NaN fails it and gives 0. Halves go to the even
      // neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
      Value = D > -TwoPow63 && D < TwoPow63 ? qint64(D) : 0;
      break;
    }
    case scText:
      // The returned flag can be ignored because a failed parse leaves Value at 0.
      TextToInt64(BytesToString(Raw), Value);
      break;
    default:
      break;
    }
    *static_cast<qint64 *>(Buffer) = Value;
    return true;
  }
  case ftGuid: {
    TGUID Value;
    // Numbers, unreadable texts and blobs of any size but 16 bytes leave the null GUID.
    if (Class == scText)
      Value = TextToGUID(BytesToString(Raw)).value_or(TGUID());
    else if (Class == scBlob && Raw.size() == 16)
      Value = BytesToGUID(Raw);
    *static_cast<TGUID *>(Buffer) = Value;
    return true;
  }
  default:
    return TDLRecData::GetField(Field, Buffer);
  }
}

void TDLSQLiteRecData::SetField(TField *Field, const void *Buffer) {
  if (IsRecNoField(Field))
    return;
  const int Pos = Position(Field);
  const TFieldType Type = TypeAt(Pos);
  if (!Buffer) {
    TDLRecData::SetField(Field, nullptr);
    // With the class back at null, a later SetNativeData starts from the field type's default
    // class.
    SetClassAt(Pos, scNull);
    return;
  }
  // Writes past the base's SetField, so the has-data and modified flags must be set here along
  // with the bytes and their class.
  auto Store = [&](const QByteArray &Raw, int Class) {
    SetRawData(Field, Raw);
    SetHasData(Field, true);
    SetModified(Field, true);
    SetClassAt(Pos, Class);
  };
  if (IsDateType(Type)) {
    const TDateTime Value = *static_cast<const TDateTime *>(Buffer);
    const TStorageOptions Options = StorageOptions();
    if (Options.TimeType == ttNumeric) {
      switch (Options.NumTimeType) {
      case ntJulianDay:
        // Julian days carry the time of day as a fraction and so need a float: noon on 2000-01-01
        // is 2451545.0, the midnight before it 2451544.5. Unix times and ticks are whole counts
        // and are stored as integers.
        Store(DoubleToBytes(DateTimeToJulianDay(Value)), scFloat);
        break;
      case ntUnixTimeSec:
      case ntUnixTimeMilliSec:
      case ntUnixTimeMicroSec:
        Store(Int64ToBytes(DateTimeToUnixTime(Value, Options.NumTimeType)), scInteger);
        break;
      case ntBorland:
        Store(DoubleToBytes(Value.Value), scFloat);
        break;
      case ntMicrosoftTicks:
        Store(Int64ToBytes(DateTimeToMicrosoftTicks(Value)), scInteger);
        break;
      }
      return;
    }
    QString Text;
    // The choice between the ISO 8601 and the SQL text form affects date-times only; dates and
    // times have one text form each.
    if (Type == ftDate)
      Text = DateToSQLText(Value);
    else if (Type == ftTime)
      Text = TimeToSQLText(Value);
    else
      Text = Options.TimeType == ttTextISO8601 ? DateTimeToISO8601Text(Value) : DateTimeToSQLText(Value);
    Store(StringToBytes(Text), scText);
    return;
  }
  switch (Type) {
  case ftGuid: {
    const TGUID Value = *static_cast<const TGUID *>(Buffer);
    switch (StorageOptions().GuidType) {
    case gtBlob:
      Store(GUIDToBytes(Value), scBlob);
      break;
    case gtText:
      // Cuts the braces off the 38-character text; TextToGUID puts them back on reading.
      Store(StringToBytes(Value.ToString().mid(1, 36)), scText);
      break;
    case gtTextWithBraces:
      Store(StringToBytes(Value.ToString()), scText);
      break;
    }
    return;
  }
  case ftBoolean:
    // The engine's integer: 8 bytes, as the loader stores integers.
    Store(Int64ToBytes(*static_cast<const quint8 *>(Buffer) != 0 ? 1 : 0), scInteger);
    return;
  case ftCurrency:
    // Held as the engine's float, like every value read from a floating column.
    Store(DoubleToBytes(static_cast<const TCurrency *>(Buffer)->ToDouble()), scFloat);
    return;
  default:
    // The base writes the bytes of the remaining types, such as texts, 64-bit integers and floats,
    // so the class recorded here must describe the form it uses.
    SetClassAt(Pos, DefaultStorageClass(Type));
    TDLRecData::SetField(Field, Buffer);
  }
}

QByteArray TDLSQLiteRecData::GetBlobData(TField *Field) const {
  const int Pos = Position(Field);
  const TFieldType Type = TypeAt(Pos);
  // A number in a memo becomes text, so the reader does not get its 8 raw bytes: the integer 42
  // gives the 4 bytes of "42" in UTF-16.
  if (Type == ftMemo || Type == ftWideMemo) {
    const QByteArray Raw = GetRawData(Field);
    switch (ClassAt(Pos)) {
    case scInteger:
      return StringToBytes(QString::number(BytesToInt64(Raw)));
    case scFloat:
      return StringToBytes(FloatText(BytesToDouble(Raw)));
    case scText:
    case scBlob:
      return Raw;
    default:
      return {};
    }
  }
  return TDLRecData::GetBlobData(Field);
}

void TDLSQLiteRecData::SetBlobData(TField *Field, const QByteArray &Value) {
  if (IsRecNoField(Field))
    return;
  TDLRecData::SetBlobData(Field, Value);
  const int Pos = Position(Field);
  // The old class must not outlive the old bytes: a memo that held an integer becomes text.
  SetClassAt(Pos, DefaultStorageClass(TypeAt(Pos)));
}

int TDLSQLiteRecData::CompareTo(const TDLRecData *Dest, TField *Field) const {
  ORLO_ASSERT(Dest != nullptr);
  ORLO_ASSERT(Field != nullptr);
  const auto *Other = dynamic_cast<const TDLSQLiteRecData *>(Dest);
  if (!Other)
    return TDLRecData::CompareTo(Dest, Field);
  // A field without data counts as null even if an older class is still recorded for it.
  const int MyClass = GetHasData(Field) ? GetStorageClass(Field) : int(scNull);
  const int TheirClass = Other->GetHasData(Field) ? Other->GetStorageClass(Field) : int(scNull);
  // A value without a storage class of its own (a calculated field) is ordered by its field type.
  if ((MyClass == scNull && GetHasData(Field)) || (TheirClass == scNull && Other->GetHasData(Field)))
    return TDLRecData::CompareTo(Dest, Field);
  // Values of different rank never have their bytes compared: the integer 9 comes before the text
  // "1" because 1 is less than 2 in rank.
  if (const int Order = ClassRank(MyClass) - ClassRank(TheirClass); Order != 0)
    return Order < 0 ? -1 : 1;
  const QByteArray A = GetRawData(Field);
  const QByteArray B = Other->GetRawData(Field);
  switch (MyClass) {
  case scNull:
    return 0;
  case scInteger:
  case scFloat:
    // Two integers are compared as qint64, since as doubles 2^53 and 2^53 + 1 would be equal.
    if (MyClass == scInteger && TheirClass == scInteger) {
      const qint64 X = BytesToInt64(A), Y = BytesToInt64(B);
      return X < Y ? -1 : X > Y ? 1 : 0;
    }
    if (MyClass == scFloat && TheirClass == scFloat)
      return CompareReals(BytesToDouble(A), BytesToDouble(B));
    if (MyClass == scInteger)
      return CompareIntegerWithReal(BytesToInt64(A), BytesToDouble(B));
    // The helper takes the integer first, so the sides are swapped and the sign turned back. A NaN
    // here gives -1, below every integer, as in the opposite call.
    return -CompareIntegerWithReal(BytesToInt64(B), BytesToDouble(A));
  case scText:
    // The engine's binary collation compares UTF-8 bytes, which is the order of the code points; UTF-16 code
    // units would put characters above U+FFFF before U+E000 to U+FFFF.
    return CompareRawBytes(BytesToString(A).toUtf8(), BytesToString(B).toUtf8());
  default:
    return CompareRawBytes(A, B);
  }
}

std::unique_ptr<TDLRecData> MakeSQLiteRecData(TDLDataSetData *DataSetData, TBookmarkDataClass BookmarkClass) {
  return std::make_unique<TDLSQLiteRecData>(DataSetData, BookmarkClass);
}
