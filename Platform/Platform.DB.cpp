/*
 * Moves a cursor over records that a descendant supplies through `GetRecord` and the Internal
 * hooks, and keeps a sliding window of record buffers for the controls that show them. Fields read
 * and write the active record through typed buffers given to `GetFieldData` and `SetFieldData`.
 * Changes travel as data events from the dataset to its data sources and on to their data links,
 * which show their own part of the window. The dataset's state decides which calls are accepted:
 * editing starts with `Edit`, `Insert` or `Append` and ends in `Post` or `Cancel`. Parameters,
 * index definitions and connections stand beside this path.
 */
#include "Platform.DB.h"

#include "Platform.Variants.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMetaEnum>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include <array>

namespace {

// Marked noreturn so that `GetDataSet` can end with this call and needs no return value after it.
[[noreturn]] void RaiseIndexError(int Index) {
  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

// The list keeps ownership; the pointer answered dies with the item, for example at `Delete`,
// `Clear` or `Assign`.
template <typename Item> Item *ItemAt(const std::vector<std::unique_ptr<Item>> &Items, int Index) {
  if (Index < 0 || Index >= static_cast<int>(Items.size()))
    RaiseIndexError(Index);
  return Items[static_cast<size_t>(Index)].get();
}

template <typename Item> void DeleteAt(std::vector<std::unique_ptr<Item>> &Items, int Index) {
  if (Index < 0 || Index >= static_cast<int>(Items.size()))
    RaiseIndexError(Index);
  Items.erase(Items.begin() + Index);
}

// The position of the first item whose name (NameOf) equals Name in ASCII case, or -1.
template <typename Item, typename NameOfItem>
int IndexOfName(const std::vector<std::unique_ptr<Item>> &Items, const QString &Name, NameOfItem NameOf) {
  for (size_t Index = 0; Index < Items.size(); ++Index)
    if (SameTextAscii(NameOf(*Items[Index]), Name))
      return static_cast<int>(Index);
  return -1;
}

} // namespace

QString FieldTypeToName(TFieldType FieldType) {
  const QMetaEnum Enum = QMetaEnum::fromType<PlatformDB::TFieldType>();
  // `valueToKey` answers null for a number that is not in the enumeration, and the name is then
  // empty.
  const char *Key = Enum.valueToKey(static_cast<int>(FieldType));
  return Key ? QString::fromLatin1(Key) : QString();
}

// Cuts the two-letter prefix: ftInteger becomes "Integer". The empty name of an unknown number
// stays empty.
QString FieldTypeToDisplayName(TFieldType FieldType) { return FieldTypeToName(FieldType).mid(2); }

QString EDatabaseError::ClassName() const { return QStringLiteral("EDatabaseError"); }

// ---------------------------------------------------------------------------------------------------------
// TParam

TParam::TParam(TParams *Collection, const QString &Name, TFieldType DataType, TParamType ParamType)
    : FCollection(Collection), FName(Name), FDataType(DataType), FParamType(ParamType) {}

TParam::~TParam() = default;

// The type is derived from the value only while it is still ftUnknown. A first value of int 5
// makes the parameter ftInteger, and a later text keeps that type and changes only the value. An
// invalid value leaves ftUnknown in place but still marks the parameter as bound.
void TParam::SetValue(const QVariant &Value) {
  if (FDataType == ftUnknown && Value.isValid()) {
    switch (Value.typeId()) {
    case QMetaType::Bool:
      FDataType = ftBoolean;
      break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
      FDataType = ftInteger;
      break;
    // Unsigned 32-bit values go to the 64-bit type because 4294967295 does not fit a signed 32-bit
    // integer.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
      FDataType = ftLargeint;
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      FDataType = ftFloat;
      break;
    case QMetaType::QString:
    case QMetaType::QChar:
      FDataType = ftWideString;
      break;
    case QMetaType::QByteArray:
      FDataType = ftBlob;
      break;
    default:
      // These two types have no constant id to use as a case label, so they are compared by meta
      // type. A value of any other type leaves ftUnknown, and the next value gets a new chance to
      // set it.
      if (Value.metaType() == QMetaType::fromType<TDateTime>())
        FDataType = ftDateTime;
      else if (Value.metaType() == QMetaType::fromType<TCurrency>())
        FDataType = ftCurrency;
      break;
    }
  }
  FValue = Value;
  FBound = true;
}

bool TParam::IsNull() const { return !FValue.isValid() || FValue.isNull(); }

// Drops the value only: the data type and the bound mark stay, so the parameter becomes a typed
// null.
void TParam::Clear() { FValue = QVariant(); }

// Unlike `SetValue` this replaces the type each time, so the last typed setter called decides what
// the parameter is.
void TParam::SetTyped(TFieldType Type, const QVariant &Value) {
  FDataType = Type;
  FValue = Value;
  FBound = true;
}

QString TParam::AsString() const { return IsNull() ? QString() : FValue.toString(); }
void TParam::SetAsString(const QString &Value) { SetTyped(ftString, Value); }
QString TParam::AsWideString() const { return AsString(); }
void TParam::SetAsWideString(const QString &Value) { SetTyped(ftWideString, Value); }
int TParam::AsInteger() const { return IsNull() ? 0 : FValue.toInt(); }
void TParam::SetAsInteger(int Value) { SetTyped(ftInteger, Value); }
qint64 TParam::AsLargeInt() const { return IsNull() ? 0 : FValue.toLongLong(); }
void TParam::SetAsLargeInt(qint64 Value) { SetTyped(ftLargeint, Value); }
// Date-times and currencies are unwrapped by hand before the general conversion. `AsDateTime` and
// `AsCurrency` build on this method, so a null parameter reads there as a value made from 0.0.
double TParam::AsFloat() const {
  if (IsNull())
    return 0.0;
  if (FValue.metaType() == QMetaType::fromType<TDateTime>())
    return FValue.value<TDateTime>().Value;
  if (FValue.metaType() == QMetaType::fromType<TCurrency>())
    return FValue.value<TCurrency>().ToDouble();
  return FValue.toDouble();
}
void TParam::SetAsFloat(double Value) { SetTyped(ftFloat, Value); }
// A stored currency is handed out as it is, which spares it the detour through a double; other
// values take that detour.
TCurrency TParam::AsCurrency() const {
  if (!IsNull() && FValue.metaType() == QMetaType::fromType<TCurrency>())
    return FValue.value<TCurrency>();
  return TCurrency::FromDouble(AsFloat());
}
void TParam::SetAsCurrency(TCurrency Value) { SetTyped(ftCurrency, QVariant::fromValue(Value)); }
bool TParam::AsBoolean() const { return IsNull() ? false : FValue.toBool(); }
void TParam::SetAsBoolean(bool Value) { SetTyped(ftBoolean, Value); }
TDateTime TParam::AsDateTime() const { return TDateTime(AsFloat()); }
void TParam::SetAsDateTime(TDateTime Value) { SetTyped(ftDateTime, QVariant::fromValue(Value)); }
void TParam::SetAsDate(TDateTime Value) { SetTyped(ftDate, QVariant::fromValue(Value)); }
void TParam::SetAsTime(TDateTime Value) { SetTyped(ftTime, QVariant::fromValue(Value)); }
QByteArray TParam::AsBytes() const { return IsNull() ? QByteArray() : FValue.toByteArray(); }
void TParam::SetAsBlob(const QByteArray &Value) { SetTyped(ftBlob, Value); }

// Copies everything but the owning collection: the parameter stays a member of its own list.
void TParam::Assign(const TParam &Source) {
  if (&Source == this)
    return;
  FName = Source.FName;
  FDataType = Source.FDataType;
  FParamType = Source.FParamType;
  FSize = Source.FSize;
  FBound = Source.FBound;
  FValue = Source.FValue;
}

// ---------------------------------------------------------------------------------------------------------
// TParams

TParams::TParams() = default;
TParams::~TParams() = default;

TParam *TParams::Items(int Index) const { return ItemAt(FItems, Index); }

TParam *TParams::Add() {
  FItems.push_back(std::make_unique<TParam>(this));
  return FItems.back().get();
}

TParam *TParams::CreateParam(TFieldType FieldType, const QString &ParamName, TParamType ParamType) {
  FItems.push_back(std::make_unique<TParam>(this, ParamName, FieldType, ParamType));
  return FItems.back().get();
}

void TParams::Delete(int Index) { DeleteAt(FItems, Index); }

void TParams::Clear() { FItems.clear(); }

TParam *TParams::FindParam(const QString &Value) const {
  for (const auto &Item : FItems)
    if (SameTextAscii(Item->Name(), Value))
      return Item.get();
  return nullptr;
}

TParam *TParams::ParamByName(const QString &Value) const {
  TParam *Result = FindParam(Value);
  if (!Result)
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(Value));
  return Result;
}

// The test for the same object comes first because `Clear` would otherwise destroy the items about
// to be copied. The parameters are made anew, so pointers to the earlier ones are invalid
// afterwards.
void TParams::Assign(const TParams &Source) {
  if (&Source == this)
    return;
  Clear();
  for (const auto &Item : Source.FItems)
    Add()->Assign(*Item);
}

// Despite the name, a match copies the whole parameter: type, direction, size and bound mark go
// along with the value. Parameters without a counterpart of the same name stay as they are, and
// none are added.
void TParams::AssignValues(const TParams &Value) {
  for (const auto &Item : Value.FItems)
    if (TParam *Target = FindParam(Item->Name()); Target && Target != Item.get())
      Target->Assign(*Item);
}

// ---------------------------------------------------------------------------------------------------------
// TFieldDef, TFieldDefs

TFieldDef::TFieldDef(TFieldDefs *Owner) : FOwner(Owner), FFieldNo(Owner ? Owner->Count() + 1 : 0) {}

TFieldDef::TFieldDef(TFieldDefs *Owner, const QString &Name, TFieldType DataType, int Size, bool Required,
                     int FieldNo)
    : FOwner(Owner), FName(Name), FDataType(DataType), FSize(Size), FFieldNo(FieldNo) {
  SetRequired(Required);
}

TFieldDef::~TFieldDef() = default;

TFieldDefs::TFieldDefs() = default;
TFieldDefs::~TFieldDefs() = default;

TFieldDef *TFieldDefs::Items(int Index) const { return ItemAt(FItems, Index); }

// Duplicate names are not refused here. They come to light in `CreateFields`, where `TFields::Add`
// raises on the second field of that name.
void TFieldDefs::Add(const QString &Name, TFieldType DataType, int Size, bool Required) {
  if (Name.isEmpty())
    throw EDatabaseError(QStringLiteral("Field name missing"));
  FItems.push_back(NewFieldDef(Name, DataType, Size, Required, Count() + 1));
}

// The definition is constructed before it joins the list, so the `Count() + 1` in its constructor
// numbers the first one 1, the second 2. Its name is still empty and has to be set before fields
// are made from it.
TFieldDef *TFieldDefs::AddFieldDef() {
  FItems.push_back(NewFieldDef());
  return FItems.back().get();
}

void TFieldDefs::Delete(int Index) { DeleteAt(FItems, Index); }

void TFieldDefs::Clear() { FItems.clear(); }

int TFieldDefs::IndexOf(const QString &Name) const {
  return IndexOfName(FItems, Name, [](const TFieldDef &Def) { return Def.Name(); });
}

// Raises for an unknown name; `IndexOf` is the way to ask without an exception.
TFieldDef *TFieldDefs::Find(const QString &Name) const {
  const int Index = IndexOf(Name);
  if (Index < 0)
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(Name));
  return FItems[static_cast<size_t>(Index)].get();
}

std::unique_ptr<TFieldDef> TFieldDefs::NewFieldDef() { return std::make_unique<TFieldDef>(this); }

std::unique_ptr<TFieldDef> TFieldDefs::NewFieldDef(const QString &Name, TFieldType DataType, int Size,
                                                   bool Required, int FieldNo) {
  return std::make_unique<TFieldDef>(this, Name, DataType, Size, Required, FieldNo);
}

// ---------------------------------------------------------------------------------------------------------
// Field buffers

TRecordBuffer::~TRecordBuffer() = default;

// Wider than `IsEditState`: it also covers the states in which calculated fields, filter values
// and new values are written. `TField::SetData` and `SetAsBytes` test this one, while
// `UpdateRecord` and the data links test for real editing.
bool IsWriteState(TDataSetState State) {
  switch (State) {
  case dsEdit:
  case dsInsert:
  case dsSetKey:
  case dsCalcFields:
  case dsFilter:
  case dsNewValue:
  case dsInternalCalc:
    return true;
  default:
    return false;
  }
}

bool IsEditState(TDataSetState State) { return State == dsEdit || State == dsInsert || State == dsSetKey; }

// This mapping is the contract behind the untyped buffer pointers. `FieldBufferToVariant`,
// `VariantToFieldBuffer`, `TFieldValueBuffer::Data` and a descendant's `GetFieldData` must agree
// on it, because a pointer to the wrong type would be read as something else. An ftSmallint, for
// example, travels as a full qint32, so a descendant that wrote two bytes would leave the other
// half unset.
TFieldBufferKind FieldBufferKind(TFieldType FieldType) {
  switch (FieldType) {
  case ftString:
  case ftWideString:
  case ftFixedChar:
  case ftFixedWideChar:
  case ftGuid:
    return TFieldBufferKind::Text;
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftAutoInc:
  case ftShortint:
  case ftByte:
    return TFieldBufferKind::Int32;
  case ftLargeint:
  // An unsigned 32-bit value can exceed the qint32 range, hence the 64-bit buffer.
  case ftLongWord:
    return TFieldBufferKind::Int64;
  case ftBoolean:
    return TFieldBufferKind::Boolean;
  case ftFloat:
  case ftExtended:
  case ftSingle:
  case ftBCD:
  case ftFMTBcd:
    return TFieldBufferKind::Double;
  case ftCurrency:
    return TFieldBufferKind::Currency;
  case ftDate:
  case ftTime:
  case ftDateTime:
  case ftTimeStamp:
    return TFieldBufferKind::DateTime;
  case ftBlob:
  case ftMemo:
  case ftWideMemo:
  case ftFmtMemo:
  case ftGraphic:
  case ftBytes:
  case ftVarBytes:
  case ftParadoxOle:
  case ftDBaseOle:
  case ftTypedBinary:
  case ftOraBlob:
  case ftOraClob:
    return TFieldBufferKind::Bytes;
  // Types without a buffer form read as an invalid variant, and writing a value to them raises.
  default:
    return TFieldBufferKind::None;
  }
}

// Buffer must point to the C++ type that belongs to the field type's kind; the casts are not
// checked. A null pointer answers an invalid variant, which the callers treat as null.
QVariant FieldBufferToVariant(TFieldType FieldType, const void *Buffer) {
  if (!Buffer)
    return QVariant();
  switch (FieldBufferKind(FieldType)) {
  case TFieldBufferKind::Text:
    return *static_cast<const QString *>(Buffer);
  case TFieldBufferKind::Int32:
    return QVariant(*static_cast<const qint32 *>(Buffer));
  case TFieldBufferKind::Int64:
    return QVariant(*static_cast<const qint64 *>(Buffer));
  case TFieldBufferKind::Boolean:
    // Booleans travel as 16 bits, and every non-zero pattern counts as true;
    // `VariantToFieldBuffer` writes 1 or 0.
    return QVariant(*static_cast<const quint16 *>(Buffer) != 0);
  case TFieldBufferKind::Double:
    return QVariant(*static_cast<const double *>(Buffer));
  case TFieldBufferKind::Currency:
    return QVariant::fromValue(*static_cast<const TCurrency *>(Buffer));
  case TFieldBufferKind::DateTime:
    return QVariant::fromValue(*static_cast<const TDateTime *>(Buffer));
  case TFieldBufferKind::Bytes:
    return *static_cast<const QByteArray *>(Buffer);
  case TFieldBufferKind::None:
    break;
  }
  return QVariant();
}

// The counterpart of `FieldBufferToVariant`. It assigns to an object that already exists, so for
// text and bytes Buffer must point to a constructed `QString` or `QByteArray`, not to raw memory.
// Null values are sorted out before this call, as `SetAsVariantValue` does.
void VariantToFieldBuffer(TFieldType FieldType, const QVariant &Value, void *Buffer) {
  if (!Buffer)
    return;
  switch (FieldBufferKind(FieldType)) {
  case TFieldBufferKind::Text:
    *static_cast<QString *>(Buffer) = VarToStr(Value);
    break;
  case TFieldBufferKind::Int32:
    *static_cast<qint32 *>(Buffer) = VarToInt(Value);
    break;
  case TFieldBufferKind::Int64:
    *static_cast<qint64 *>(Buffer) = VarToInt64(Value);
    break;
  case TFieldBufferKind::Boolean:
    *static_cast<quint16 *>(Buffer) = VarToBool(Value) ? 1 : 0;
    break;
  case TFieldBufferKind::Double:
    *static_cast<double *>(Buffer) = VarToDouble(Value);
    break;
  case TFieldBufferKind::Currency:
    *static_cast<TCurrency *>(Buffer) = VarToCurrency(Value);
    break;
  case TFieldBufferKind::DateTime:
    *static_cast<TDateTime *>(Buffer) = VarToDateTime(Value);
    break;
  case TFieldBufferKind::Bytes:
    *static_cast<QByteArray *>(Buffer) = VarToBytes(Value);
    break;
  case TFieldBufferKind::None:
    throw EVariantTypeCastError(VarTypeName(Value), FieldTypeToDisplayName(FieldType));
  }
}

namespace {

// One value in every buffer form; `Data` points to the member for a field type.
struct TFieldValueBuffer {
  QString Text;
  qint32 Int32 = 0;
  qint64 Int64 = 0;
  quint16 Boolean = 0;
  double Double = 0;
  TCurrency Currency;
  TDateTime DateTime;
  QByteArray Bytes;

  // A null answer means that the type has no buffer form: `GetAsVariant` then reports no value,
  // and `SetAsVariantValue` raises.
  void *Data(TFieldType FieldType) {
    switch (FieldBufferKind(FieldType)) {
    case TFieldBufferKind::Text:
      return &Text;
    case TFieldBufferKind::Int32:
      return &Int32;
    case TFieldBufferKind::Int64:
      return &Int64;
    case TFieldBufferKind::Boolean:
      return &Boolean;
    case TFieldBufferKind::Double:
      return &Double;
    case TFieldBufferKind::Currency:
      return &Currency;
    case TFieldBufferKind::DateTime:
      return &DateTime;
    case TFieldBufferKind::Bytes:
      return &Bytes;
    case TFieldBufferKind::None:
      break;
    }
    return nullptr;
  }
};

// Formats Value with a numeric format of "0" (digit), "#" (optional digit), "." (decimal point) and ","
// (thousands grouping), written with the default locale's separators and sign; other characters before and
// after the digits are copied.
QString FormatNumber(double Value, const QString &Format) {
  // Only the part before the first semicolon counts. With "#,##0.00" the value 1234567.5 becomes
  // the digits "1234567.50", then the whole part is grouped to "1,234,567", and the result is
  // "1,234,567.50" in a locale with those separators.
  const QString Section = Format.section(u';', 0, 0);
  qsizetype First = -1, Last = -1;
  for (qsizetype I = 0; I < Section.size(); ++I)
    if (QStringView(u"0#.,").contains(Section[I])) {
      if (First < 0)
        First = I;
      Last = I;
    }
  // Without any placeholder the section is plain text and is shown in place of the number.
  if (First < 0)
    return Section;
  const QString Prefix = Section.left(First), Suffix = Section.mid(Last + 1);
  const QString Body = Section.mid(First, Last - First + 1);
  const qsizetype Point = Body.indexOf(u'.');
  const QString IntPart = Point < 0 ? Body : Body.left(Point), FracPart = Point < 0 ? QString() : Body.mid(Point + 1);
  const int MaxDecimals = int(FracPart.count(u'0') + FracPart.count(u'#'));
  const int MinDecimals = int(FracPart.count(u'0'));
  const int MinIntDigits = int(IntPart.count(u'0'));
  const bool Grouping = IntPart.contains(u',');
  QString Digits = QString::number(std::fabs(Value), 'f', MaxDecimals);
  QString Whole = Digits.section(u'.', 0, 0), Fraction = Digits.section(u'.', 1);
  // Zeros are cut only down to the number of "0" placeholders: with "0.0#" the value 1.5 goes from
  // "1.50" to "1.5", and 2 goes from "2.00" to "2.0".
  while (Fraction.size() > MinDecimals && Fraction.endsWith(u'0'))
    Fraction.chop(1);
  // A whole part without a "0" placeholder hides a lone zero, so "#.00" shows 0.5 as ".50".
  if (Whole == QLatin1String("0") && MinIntDigits == 0)
    Whole.clear();
  while (Whole.size() < MinIntDigits)
    Whole.prepend(u'0');
  if (Grouping)
    for (qsizetype I = Whole.size() - 3; I > 0; I -= 3)
      Whole.insert(I, u',');
  const QLocale Locale;
  if (Grouping)
    Whole.replace(u',', Locale.groupSeparator());
  QString Result = Whole;
  if (!Fraction.isEmpty())
    Result += Locale.decimalPoint() + Fraction;
  // "#" with the value 0 has lost all its digits by now; a single zero is shown instead of
  // nothing.
  if (Result.isEmpty())
    Result = QStringLiteral("0");
  // The sign is judged by the rounded digits, so -0.001 with "0.00" shows "0.00" and not a
  // negative zero.
  const bool Negative = Value < 0 && Result.contains(QRegularExpression(QStringLiteral("[1-9]")));
  return Prefix + (Negative ? Locale.negativeSign() : QString()) + Result + Suffix;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TField and its classes

TField::TField(QObject *Owner) : QObject(Owner) {}

TField::~TField() = default;

// Looked up by name at each call, so it stays right after `Move` and `Delete`; -1 without a
// dataset.
int TField::Index() const { return FDataSet ? FDataSet->Fields().IndexOf(FFieldName) : -1; }

// Answers false when the field is null. A null Buffer asks only whether there is a value, which is
// how `GetIsNull` uses it, so a descendant's `GetFieldData` has to accept one.
bool TField::GetData(void *Buffer) const {
  if (!FDataSet)
    return false;
  return FDataSet->GetFieldData(const_cast<TField *>(this), Buffer);
}

// The gate for buffered writes; a null Buffer makes the field null. The state is tested before the
// read-only flag, so writing in browse state reports the missing edit mode even for a read-only
// field.
void TField::SetData(const void *Buffer) {
  if (!FDataSet)
    throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
  const TDataSetState State = FDataSet->State();
  if (!IsWriteState(State))
    throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
  // A read-only field still has to take search keys, filter values and calculated results, so
  // those states pass.
  if (FReadOnly && State != dsSetKey && State != dsFilter && State != dsCalcFields && State != dsInternalCalc)
    throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(DisplayName()));
  FDataSet->SetFieldData(this, Buffer);
}

void TField::Change() { FOnChange(this); }

bool TField::CanModify() const {
  if (FReadOnly || Calculated() || !FDataSet)
    return false;
  return FDataSet->CanModify();
}

void TField::Clear() { SetData(nullptr); }

// Reads along the normal path while the dataset is in another state, from which a descendant's
// `GetFieldData` can tell which version of the value is wanted.
QVariant TField::ValueInState(TDataSetState State) const {
  if (!FDataSet)
    return QVariant();
  return FDataSet->WithTempState(State, [this] { return GetAsVariant(); });
}

QVariant TField::OldValue() const { return ValueInState(dsOldValue); }
QVariant TField::NewValue() const { return ValueInState(dsNewValue); }
QVariant TField::CurValue() const { return ValueInState(dsCurValue); }

// The typed getters and `GetText` go through this method, so a class that overrides it, as the
// blob fields do, changes what all of them see.
QVariant TField::GetAsVariant() const {
  TFieldValueBuffer Buffer;
  void *Data = Buffer.Data(FDataType);
  if (!Data || !GetData(Data))
    return QVariant();
  return FieldBufferToVariant(FDataType, Data);
}

void TField::SetAsVariantValue(const QVariant &Value) {
  if (VarIsNull(Value)) {
    SetData(nullptr);
    return;
  }
  TFieldValueBuffer Buffer;
  void *Data = Buffer.Data(FDataType);
  if (!Data)
    throw EVariantTypeCastError(VarTypeName(Value), FieldTypeToDisplayName(FDataType));
  // The conversion runs on the local buffer before `SetData`, so a value that cannot be converted
  // raises and leaves the record untouched.
  VariantToFieldBuffer(FDataType, Value, Data);
  SetData(Data);
}

bool TField::GetIsNull() const { return !GetData(nullptr); }

QString TField::GetAsString() const { return VarToStr(GetAsVariant()); }

// A text field keeps an empty text as a value of its own, different from null; for a number or a
// date there is no such value.
void TField::SetAsStringValue(const QString &Value) {
  // An empty text makes a non-text field null.
  if (Value.isEmpty() && FieldBufferKind(FDataType) != TFieldBufferKind::Text)
    SetAsVariantValue(QVariant());
  else
    SetAsVariantValue(Value);
}

// This and the next typed getters turn null into zero, false or a default value. A caller that
// must tell null from 0 has to ask for null separately.
qint32 TField::GetAsInteger() const {
  const QVariant Value = GetAsVariant();
  return VarIsNull(Value) ? 0 : VarToInt(Value);
}

qint64 TField::GetAsLargeInt() const {
  const QVariant Value = GetAsVariant();
  return VarIsNull(Value) ? 0 : VarToInt64(Value);
}

double TField::GetAsFloat() const {
  const QVariant Value = GetAsVariant();
  return VarIsNull(Value) ? 0.0 : VarToDouble(Value);
}

TCurrency TField::GetAsCurrency() const {
  const QVariant Value = GetAsVariant();
  return VarIsNull(Value) ? TCurrency() : VarToCurrency(Value);
}

bool TField::GetAsBoolean() const {
  const QVariant Value = GetAsVariant();
  return VarIsNull(Value) ? false : VarToBool(Value);
}

TDateTime TField::GetAsDateTime() const {
  const QVariant Value = GetAsVariant();
  return VarIsNull(Value) ? TDateTime() : VarToDateTime(Value);
}

QString TField::GetText(bool DisplayText) const {
  const QVariant Value = GetAsVariant();
  if (VarIsNull(Value))
    return QString();
  // The edit format applies only when text for editing is asked for and such a format is set;
  // otherwise the display format serves both uses.
  const QString Format = DisplayText || FEditFormat.isEmpty() ? FDisplayFormat : FEditFormat;
  if (Format.isEmpty())
    return GetAsString();
  return FormatValue(Value, Format);
}

// The base class has no use for a format; the number and date-time classes override this to apply
// it.
QString TField::FormatValue(const QVariant &Value, const QString &Format) const {
  Q_UNUSED(Format);
  return VarToStr(Value);
}

TFloatField::TFloatField(QObject *Owner) : TField(Owner) { SetDataType(ftFloat); }

TFloatField::~TFloatField() = default;

// A value outside 2 to 15 is not moved to the nearer bound but becomes 15: both 1 and 20 give 15.
void TFloatField::SetPrecision(int Value) { FPrecision = (Value < 2 || Value > 15) ? 15 : Value; }

QString TFloatField::FormatValue(const QVariant &Value, const QString &Format) const {
  return FormatNumber(VarToDouble(Value), Format);
}

TCurrencyField::TCurrencyField(QObject *Owner) : TFloatField(Owner) { SetDataType(ftCurrency); }
TCurrencyField::~TCurrencyField() = default;

TIntegerField::TIntegerField(QObject *Owner) : TField(Owner) { SetDataType(ftInteger); }
TIntegerField::~TIntegerField() = default;
QString TIntegerField::FormatValue(const QVariant &Value, const QString &Format) const {
  return FormatNumber(VarToDouble(Value), Format);
}

TLargeintField::TLargeintField(QObject *Owner) : TField(Owner) { SetDataType(ftLargeint); }
TLargeintField::~TLargeintField() = default;
QString TLargeintField::FormatValue(const QVariant &Value, const QString &Format) const {
  return FormatNumber(VarToDouble(Value), Format);
}

TBooleanField::TBooleanField(QObject *Owner) : TField(Owner) { SetDataType(ftBoolean); }
TBooleanField::~TBooleanField() = default;

TDateTimeField::TDateTimeField(QObject *Owner) : TField(Owner) { SetDataType(ftDateTime); }
TDateTimeField::~TDateTimeField() = default;
// The value counts days from 30 December 1899, and its fraction is the time of day, taken without
// sign. So 2.5 is 1 January 1900 at 12:00, and -1.25 is 29 December 1899 at 06:00: one whole day
// back, then a quarter of a day forward.
QString TDateTimeField::FormatValue(const QVariant &Value, const QString &Format) const {
  const double Days = VarToDateTime(Value).Value;
  const double Whole = std::trunc(Days);
  const qint64 Millis = std::llround(std::fabs(Days - Whole) * 86400000.0);
  const QDateTime Moment(QDate(1899, 12, 30).addDays(qint64(Whole)), QTime(0, 0).addMSecs(int(Millis % 86400000)));
  return Moment.toString(Format);
}

TStringField::TStringField(QObject *Owner) : TField(Owner) { SetDataType(ftString); }
TStringField::~TStringField() = default;

TWideStringField::TWideStringField(QObject *Owner) : TStringField(Owner) { SetDataType(ftWideString); }
TWideStringField::~TWideStringField() = default;

TGuidField::TGuidField(QObject *Owner) : TStringField(Owner) {
  SetDataType(ftGuid);
  SetSize(38);
}
TGuidField::~TGuidField() = default;

// Values are stored in the one text form that the GUID type produces, whatever form came in. An
// empty text means null here, unlike in the other text fields, and is caught before the
// conversion.
void TGuidField::SetAsVariantValue(const QVariant &Value) {
  if (VarIsNull(Value) || (VarIsStr(Value) && Value.toString().isEmpty())) {
    SetData(nullptr);
    return;
  }
  QString Text = VarToGuidValue(Value).ToString();
  SetData(&Text);
}

TBlobField::TBlobField(QObject *Owner) : TField(Owner) { SetDataType(ftBlob); }
TBlobField::~TBlobField() = default;

// A dataset that offers blob streams is read through one; the base `CreateBlobStream` answers
// null, and then the value comes through the field buffer as a `QByteArray`. A null field gives
// empty bytes on the buffer path.
QByteArray TBlobField::AsBytes() const {
  TDataSet *Owner = DataSet();
  if (!Owner)
    return QByteArray();
  if (std::unique_ptr<QIODevice> Stream = Owner->CreateBlobStream(const_cast<TBlobField *>(this), bmRead))
    return Stream->readAll();
  QByteArray Bytes;
  return GetData(&Bytes) ? Bytes : QByteArray();
}

// The stream path does not pass through `SetData`, so the checks for dataset, state and read-only
// are made here first. Here a read-only field is refused in every state, without the exceptions
// that `SetData` grants.
void TBlobField::SetAsBytes(const QByteArray &Value) {
  TDataSet *Owner = DataSet();
  if (!Owner)
    throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
  if (!IsWriteState(Owner->State()))
    throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
  if (ReadOnly())
    throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(DisplayName()));
  if (std::unique_ptr<QIODevice> Stream = Owner->CreateBlobStream(this, bmWrite)) {
    // A short write raises instead of leaving a truncated value unnoticed.
    if (Stream->write(Value) != Value.size())
      throw EInOutError(QStringLiteral("Could not write the value of field '%1'").arg(DisplayName()));
    Stream->close();
    return;
  }
  SetData(&Value);
}

QString TBlobField::GetAsString() const { return IsNull() ? QString() : BytesToText(AsBytes()); }

// An empty text is stored as an empty blob and not as null, unlike the base class's rule for
// non-text fields.
void TBlobField::SetAsStringValue(const QString &Value) { SetAsBytes(TextToBytes(Value)); }

QVariant TBlobField::GetAsVariant() const { return IsNull() ? QVariant() : QVariant(AsBytes()); }

// Text is encoded by the field class, so a wide memo stores it in another form than a plain blob;
// other values are converted to bytes directly.
void TBlobField::SetAsVariantValue(const QVariant &Value) {
  if (VarIsNull(Value)) {
    SetData(nullptr);
    return;
  }
  SetAsBytes(VarIsStr(Value) ? TextToBytes(Value.toString()) : VarToBytes(Value));
}

// Shows a marker instead of the contents, which are not loaded for it: lower case for a null
// field, upper case for one with a value. The memo class follows the same scheme.
QString TBlobField::GetText(bool DisplayText) const {
  Q_UNUSED(DisplayText);
  return IsNull() ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
}

QString TBlobField::BytesToText(const QByteArray &Bytes) const { return QString::fromUtf8(Bytes); }

QByteArray TBlobField::TextToBytes(const QString &Text) const { return Text.toUtf8(); }

TMemoField::TMemoField(QObject *Owner) : TBlobField(Owner) { SetDataType(ftMemo); }
TMemoField::~TMemoField() = default;

// A memo's variant holds text where the plain blob's holds bytes, so `RecordMatches` compares
// memos as text.
QVariant TMemoField::GetAsVariant() const { return IsNull() ? QVariant() : QVariant(GetAsString()); }

QString TMemoField::GetText(bool DisplayText) const {
  Q_UNUSED(DisplayText);
  return IsNull() ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
}

TWideMemoField::TWideMemoField(QObject *Owner) : TMemoField(Owner) { SetDataType(ftWideMemo); }
TWideMemoField::~TWideMemoField() = default;

// The bytes are taken as UTF-16 units in the machine's byte order. An odd last byte is left out: 5
// bytes give 2 units.
QString TWideMemoField::BytesToText(const QByteArray &Bytes) const {
  return QString(reinterpret_cast<const QChar *>(Bytes.constData()), Bytes.size() / 2);
}

QByteArray TWideMemoField::TextToBytes(const QString &Text) const {
  // Two bytes for each UTF-16 unit and no terminator, so "abc" becomes 6 bytes. The constructor
  // copies them, and the result does not depend on Text.
  return QByteArray(reinterpret_cast<const char *>(Text.constData()), Text.size() * 2);
}

// ---------------------------------------------------------------------------------------------------------
// The field-class table, TFields

namespace {

// Types start with plain `TField`, apart from the four floating types and ftUnknown. The null
// entry for ftUnknown is what makes `CreateFields` raise for a field of that type.
std::array<TFieldClass, FieldTypeCount> StartingFieldClasses() {
  std::array<TFieldClass, FieldTypeCount> Start{};
  Start.fill(&TField::staticMetaObject);
  Start[ftUnknown] = nullptr;
  for (TFieldType FloatType : {ftFloat, ftCurrency, ftExtended, ftSingle})
    Start[FloatType] = &TFloatField::staticMetaObject;
  return Start;
}

std::array<TFieldClass, FieldTypeCount> &FieldClassTable() {
  // Built at the first call, so registrations made during static initialization in other files
  // already find a filled table.
  static std::array<TFieldClass, FieldTypeCount> Table = StartingFieldClasses();
  return Table;
}

bool ValidFieldType(TFieldType FieldType) { return static_cast<int>(FieldType) < FieldTypeCount; }

} // namespace

TFieldClass DefaultFieldClass(TFieldType FieldType) {
  return ValidFieldType(FieldType) ? FieldClassTable()[FieldType] : nullptr;
}

// The class must descend from `TField`, because `NewFieldOfClass` casts the new object without a
// further check. Null is accepted and makes the type one that `CreateFields` refuses by default; a
// type outside the table is ignored.
void SetDefaultFieldClass(TFieldType FieldType, TFieldClass Class) {
  if (Class && !Class->inherits(&TField::staticMetaObject))
    throw EArgumentException(QStringLiteral("%1 is not a field class").arg(QString::fromLatin1(Class->className())));
  if (ValidFieldType(FieldType))
    FieldClassTable()[FieldType] = Class;
}

void ResetDefaultFieldClasses() { FieldClassTable() = StartingFieldClasses(); }

TFields::TFields(TDataSet *DataSet) : FDataSet(DataSet) {}

TFields::~TFields() = default;

TField *TFields::Fields(int Index) const { return ItemAt(FItems, Index); }

// Takes ownership. Names must be present and unique without regard to ASCII case, since fields are
// found by name and a second one could not be reached. A refused field is destroyed with the
// argument.
TField *TFields::Add(std::unique_ptr<TField> Field) {
  if (!Field)
    return nullptr;
  if (Field->FieldName().isEmpty())
    throw EDatabaseError(QStringLiteral("Field name missing"));
  if (IndexOf(Field->FieldName()) >= 0)
    throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(Field->FieldName()));
  // From here on the field can reach its data; before this link is set, `GetData` answers false
  // and `SetData` raises.
  Field->FDataSet = FDataSet;
  FItems.push_back(std::move(Field));
  return FItems.back().get();
}

void TFields::Clear() { FItems.clear(); }

void TFields::Delete(int Index) {
  // Called for its range check alone; the pointer is not used.
  ItemAt(FItems, Index);
  FItems.erase(FItems.begin() + Index);
}

// Both indexes are checked before anything moves. NewIndex is the position in the finished list:
// moving 0 to 2 in A, B, C, D first leaves B, C, D and then gives B, C, A, D.
void TFields::Move(int CurIndex, int NewIndex) {
  ItemAt(FItems, CurIndex);
  ItemAt(FItems, NewIndex);
  std::unique_ptr<TField> Field = std::move(FItems[static_cast<size_t>(CurIndex)]);
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, std::move(Field));
}

int TFields::IndexOf(const QString &Name) const {
  return IndexOfName(FItems, Name, [](const TField &Field) { return Field.FieldName(); });
}

TField *TFields::FindField(const QString &Name) const {
  const int Index = IndexOf(Name);
  return Index < 0 ? nullptr : FItems[static_cast<size_t>(Index)].get();
}

// ---------------------------------------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet(QObject *Owner) : QObject(Owner) {}

TDataSet::~TDataSet() {
  // The hooks cannot be reached from here: descendants close in their own destructors. The sources are told
  // that the dataset is gone.
  const QList<TDataSource *> Sources = FDataSources;
  // The list is emptied before the sources are told, so event handlers that run meanwhile find no
  // source attached here. Each source loses its pointer first and therefore turns inactive in
  // `UpdateState`.
  FDataSources.clear();
  for (TDataSource *Source : Sources) {
    Source->FDataSet = nullptr;
    Source->UpdateState();
  }
  FBuffers.clear();
}

TFieldDefs &TDataSet::FieldDefs() {
  if (!FFieldDefs)
    FFieldDefs = CreateFieldDefs();
  return *FFieldDefs;
}

TField *TDataSet::FieldByName(const QString &Name) const {
  TField *Field = FindField(Name);
  if (!Field)
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(Name));
  return Field;
}

// Names are separated by semicolons; spaces around them and empty parts are dropped, so "ID;
// Name;" gives two fields. An unknown name raises, and an empty text gives an empty list.
QList<TField *> TDataSet::GetFieldList(const QString &FieldNames) const {
  QList<TField *> Result;
  for (const QString &Part : FieldNames.split(u';')) {
    const QString Name = Part.trimmed();
    if (!Name.isEmpty())
      Result.append(FieldByName(Name));
  }
  return Result;
}

std::unique_ptr<TFieldDefs> TDataSet::CreateFieldDefs() { return std::make_unique<TFieldDefs>(); }

// The protocol's defaults: an empty dataset.
std::unique_ptr<TRecordBuffer> TDataSet::AllocRecordBuffer() { return nullptr; }
void TDataSet::FreeRecordBuffer(std::unique_ptr<TRecordBuffer> &Buffer) { Buffer.reset(); }
// Without records, next meets the end and prior the beginning. For the current record DoCheck
// chooses between an exception and grError; `Resync` passes false where it wants to try
// neighbouring records.
TGetResult TDataSet::GetRecord(TRecordBuffer *, TGetMode GetMode, bool DoCheck) {
  if (GetMode == gmNext)
    return grEOF;
  if (GetMode == gmPrior)
    return grBOF;
  if (DoCheck)
    throw EDatabaseError(QStringLiteral("Record not found"));
  return grError;
}
// The definitions are filled first because `CreateFields` builds the fields from them. Fields that
// existed before opening are kept and used as they are.
void TDataSet::InternalOpen() {
  InternalInitFieldDefs();
  if (FDefaultFields)
    CreateFields();
}
void TDataSet::InternalClose() {
  if (FDefaultFields)
    DestroyFields();
}
// `OpenCursor` asks this after a failure to decide whether `InternalClose` is due, so a descendant
// has to answer true as soon as it holds something to close.
bool TDataSet::IsCursorOpen() const { return false; }
void TDataSet::InternalInitFieldDefs() {}
void TDataSet::InternalHandleException() {}
void TDataSet::InternalFirst() {}
void TDataSet::InternalLast() {}
void TDataSet::InternalGotoBookmark(const TBookmark &) { throw EDatabaseError(QStringLiteral("Bookmark not found")); }
void TDataSet::InternalSetToRecord(TRecordBuffer *) {}
void TDataSet::InternalInitRecord(TRecordBuffer *) {}
void TDataSet::InternalEdit() {}
void TDataSet::InternalInsert() {}
void TDataSet::InternalPost() {}
void TDataSet::InternalCancel() {}
void TDataSet::InternalDelete() {}
void TDataSet::InternalAddRecord(TRecordBuffer *, bool) {}
void TDataSet::InternalRefresh() {}
// With bfCurrent, `SetCurrentRecord` places the cursor by the buffer itself. A descendant that
// supports inserting has to store the flags, since new records are marked by them.
TBookmarkFlag TDataSet::GetBookmarkFlag(TRecordBuffer *) const { return bfCurrent; }
void TDataSet::SetBookmarkFlag(TRecordBuffer *, TBookmarkFlag) {}
void TDataSet::GetBookmarkData(TRecordBuffer *, TBookmark &Data) const { Data.clear(); }
void TDataSet::SetBookmarkData(TRecordBuffer *, const TBookmark &) {}
qint64 TDataSet::GetRecordCount() const { return -1; }
qint64 TDataSet::GetRecNo() const { return -1; }
void TDataSet::SetRecNoValue(qint64) {}
bool TDataSet::GetCanModify() const { return true; }
TFieldClass TDataSet::GetFieldClass(TFieldType FieldType) const { return DefaultFieldClass(FieldType); }
void TDataSet::ClearCalcFields(TRecordBuffer *) {}
void TDataSet::CalculateFields(TRecordBuffer *) { OnCalcFields(this); }
bool TDataSet::GetFieldData(TField *, void *) { return false; }
// Stores nothing but announces the change. A descendant that stores the value needs the same event
// afterwards: it sets the modified mark, without which `CheckBrowseMode` cancels the edit instead
// of posting it.
void TDataSet::SetFieldData(TField *Field, const void *) { DataEvent(deFieldChange, Field); }
bool TDataSet::BookmarkValid(const TBookmark &) { return false; }
int TDataSet::CompareBookmarks(const TBookmark &, const TBookmark &) { return 0; }
std::unique_ptr<QIODevice> TDataSet::CreateBlobStream(TField *, TBlobStreamMode) { return nullptr; }
TDataSource *TDataSet::GetDataSource() const { return nullptr; }

// The Do methods only call their event. When they run is decided by the operations below, and a
// descendant that overrides one has to call it on for the event to fire.
void TDataSet::DoBeforeOpen() { BeforeOpen(this); }
void TDataSet::DoAfterOpen() { AfterOpen(this); }
void TDataSet::DoBeforeClose() { BeforeClose(this); }
void TDataSet::DoAfterClose() { AfterClose(this); }
void TDataSet::DoBeforeInsert() { BeforeInsert(this); }
void TDataSet::DoAfterInsert() { AfterInsert(this); }
void TDataSet::DoBeforeEdit() { BeforeEdit(this); }
void TDataSet::DoAfterEdit() { AfterEdit(this); }
void TDataSet::DoBeforePost() { BeforePost(this); }
void TDataSet::DoAfterPost() { AfterPost(this); }
void TDataSet::DoBeforeCancel() { BeforeCancel(this); }
void TDataSet::DoAfterCancel() { AfterCancel(this); }
void TDataSet::DoBeforeDelete() { BeforeDelete(this); }
void TDataSet::DoAfterDelete() { AfterDelete(this); }
void TDataSet::DoBeforeScroll() { BeforeScroll(this); }
void TDataSet::DoAfterScroll() { AfterScroll(this); }
void TDataSet::DoBeforeRefresh() { BeforeRefresh(this); }
void TDataSet::DoAfterRefresh() { AfterRefresh(this); }
void TDataSet::DoOnNewRecord() { OnNewRecord(this); }

// Answers an object without a parent, which the caller owns, or null when the class has no
// constructor that takes a `QObject*` and is known to the meta-object system.
TField *NewFieldOfClass(TFieldClass Class) {
  if (!Class)
    return nullptr;
  // The lookup by signature text is done once per class and thread. A failed lookup is kept too,
  // as a negative index.
  thread_local QHash<const QMetaObject *, int> Constructors;
  auto Found = Constructors.constFind(Class);
  if (Found == Constructors.constEnd()) {
    const QByteArray Signature = QByteArray(Class->className()) + "(QObject*)";
    Found = Constructors.insert(Class, Class->indexOfConstructor(Signature.constData()));
  }
  if (*Found < 0)
    return nullptr;
  // What QMetaObject::newInstance does once the constructor is found.
  QObject *Made = nullptr;
  QObject *Owner = nullptr;
  // The first entry receives the new object, the following ones point to the constructor's
  // arguments. A negative answer from `static_metacall` means that the call was carried out.
  void *Args[] = {&Made, &Owner};
  if (Class->static_metacall(QMetaObject::CreateInstance, *Found, Args) >= 0)
    return nullptr;
  return static_cast<TField *>(Made);
}

void TDataSet::CreateFields() {
  TFieldDefs &Defs = FieldDefs();
  for (int Index = 0; Index < Defs.Count(); ++Index) {
    const TFieldDef *Def = Defs[Index];
    const TFieldClass Class = GetFieldClass(Def->DataType());
    TField *Made = NewFieldOfClass(Class);
    if (!Made)
      throw EDatabaseError(QStringLiteral("Field '%1' is of an unknown type").arg(Def->Name()));
    // Owned from here, so an exception in the setters or in `FFields.Add` does not leak the field.
    // Fields already added stay in the list until `OpenCursor` clears them in its failure path.
    std::unique_ptr<TField> Field(Made);
    Field->SetFieldName(Def->Name());
    // Overwrites the type set by the class's constructor: an ftSingle definition is served by
    // `TFloatField`, which starts as ftFloat.
    Field->FDataType = Def->DataType();
    Field->SetSize(Def->Size());
    Field->SetRequired(Def->Required());
    FFields.Add(std::move(Field));
  }
}

void TDataSet::DestroyFields() { FFields.Clear(); }

void TDataSet::CheckActive() const {
  if (!Active())
    throw EDatabaseError(QStringLiteral("Dataset not open"));
}

void TDataSet::CheckInactive() const {
  if (Active())
    throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

void TDataSet::CheckCanModify() const {
  if (!CanModify())
    throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

// Each real change of state clears the modified mark, so a fresh edit starts unmodified. Setting
// the same state again does nothing and sends no event.
void TDataSet::SetState(TDataSetState Value) {
  if (FState == Value)
    return;
  FState = Value;
  FModified = false;
  DataEvent(deUpdateState);
}

// On opening, the state changes only after the cursor is open, so a failure leaves the dataset
// inactive. On closing, the state changes first: sources and links let go of the data before its
// buffers are freed.
void TDataSet::SetActive(bool Value) {
  if (Active() == Value)
    return;
  if (Value) {
    DoBeforeOpen();
    OpenCursor();
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty())
      DoAfterScroll();
    return;
  }
  DoBeforeClose();
  SetState(dsInactive);
  CloseCursor();
  DoAfterClose();
}

void TDataSet::OpenCursor() {
  // Remembers whether the fields come from this opening; only those are destroyed on closing.
  FDefaultFields = FFields.Count() == 0;
  try {
    InternalOpen();
    // The window must serve the link with the largest demand, with one record as the minimum.
    int Needed = 1;
    for (const TDataSource *Source : FDataSources)
      for (const TDataLink *Link : Source->FDataLinks)
        Needed = std::max(Needed, Link->BufferCount());
    AllocateBuffers(Needed);
    ClearBuffers();
    InternalFirst();
    if (GetNextRecord())
      GetNextRecords();
    // `ActivateBuffers` cleared the flag while the first record was read, yet the dataset does
    // stand at its beginning.
    FBOF = true;
  } catch (...) {
    // Undoes the opening step by step and then passes on the first exception. One raised by
    // `InternalClose` goes to `InternalHandleException` and does not replace it.
    FreeBuffers();
    try {
      if (IsCursorOpen())
        InternalClose();
    } catch (...) {
      InternalHandleException();
    }
    if (FDefaultFields)
      DestroyFields();
    FDefaultFields = false;
    throw;
  }
}

void TDataSet::CloseCursor() {
  // The buffers go back while the descendant's cursor still exists. An exception in
  // `InternalClose` does not stop the closing, so the fields are cleaned up in any case.
  FreeBuffers();
  try {
    InternalClose();
  } catch (...) {
    InternalHandleException();
  }
  if (FDefaultFields)
    DestroyFields();
  FDefaultFields = false;
}

void TDataSet::AllocateBuffers(int Count) {
  // One buffer more than the window holds: the slot at `FActiveBufferCount` is the scratch buffer
  // into which the next record is read. A window of 10 therefore has 11 buffers. This method only
  // adds; `UpdateBufferCount` removes.
  const size_t Wanted = size_t(Count) + 1;
  while (FBuffers.size() < Wanted)
    FBuffers.push_back(AllocRecordBuffer());
  FBufferCount = Count;
}

void TDataSet::FreeBuffers() {
  for (auto &Buffer : FBuffers)
    FreeRecordBuffer(Buffer);
  FBuffers.clear();
  FBufferCount = 0;
  ClearBuffers();
}

TRecordBuffer *TDataSet::Buffer(int Index) const {
  return Index >= 0 && size_t(Index) < FBuffers.size() ? FBuffers[size_t(Index)].get() : nullptr;
}

// Null when the window is empty, so callers can use the answer as the test for a current record.
TRecordBuffer *TDataSet::ActiveBuffer() const {
  return FActiveRecord < FActiveBufferCount ? Buffer(FActiveRecord) : nullptr;
}

// Declares the window empty but keeps the buffers for reuse. Being at the beginning and at the end
// at once is the mark of no records, and -1 says that the cursor matches no buffer.
void TDataSet::ClearBuffers() {
  FActiveBufferCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::ActivateBuffers() {
  FActiveBufferCount = 1;
  FActiveRecord = 0;
  FBOF = false;
  FEOF = false;
}

// Takes one buffer to a new place and shifts those between; only the pointers move, not the record
// data. With a, b, c, d the move from 0 to 3 gives b, c, d, a, and from 3 to 0 gives d, a, b, c.
void TDataSet::MoveBuffer(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex)
    return;
  auto Begin = FBuffers.begin();
  if (CurIndex < NewIndex)
    std::rotate(Begin + CurIndex, Begin + CurIndex + 1, Begin + NewIndex + 1);
  else
    std::rotate(Begin + NewIndex, Begin + CurIndex, Begin + CurIndex + 1);
}

// `FCurrentRecord` remembers which buffer the descendant's cursor stands on, so repeated calls
// cost nothing. It must be forgotten with `CursorPosChanged` whenever buffers or cursor move by
// another way.
void TDataSet::SetCurrentRecord(int Index) {
  if (FCurrentRecord == Index)
    return;
  TRecordBuffer *Target = Buffer(Index);
  switch (GetBookmarkFlag(Target)) {
  case bfCurrent:
  case bfInserted:
    InternalSetToRecord(Target);
    break;
  // A new record flagged for the beginning or the end has no stored record to go to, so the cursor
  // goes to that end of the data.
  case bfBOF:
    InternalFirst();
    break;
  case bfEOF:
    InternalLast();
    break;
  }
  FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
  if (FActiveBufferCount > 0)
    SetCurrentRecord(FActiveRecord);
}

// Reads the record after the last buffer into the scratch slot, having first put the cursor on
// that last buffer. The window then grows by one or, when full, gives up its first record: r1, r2,
// r3 plus scratch r4 is rotated to r2, r3, r4 with r1 as the new scratch. The caller adjusts
// `FActiveRecord`.
bool TDataSet::GetNextRecord() {
  TGetMode Mode = gmNext;
  if (FActiveBufferCount > 0) {
    SetCurrentRecord(FActiveBufferCount - 1);
    if (FState == dsInsert && FCurrentRecord == FActiveRecord && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      Mode = gmCurrent;
  }
  const bool Result = GetRecord(Buffer(FActiveBufferCount), Mode, true) == grOK;
  if (Result) {
    if (FActiveBufferCount == 0)
      ActivateBuffers();
    else if (FActiveBufferCount < FBufferCount)
      ++FActiveBufferCount;
    else
      MoveBuffer(0, FActiveBufferCount);
    FCurrentRecord = FActiveBufferCount - 1;
  } else
    CursorPosChanged();
  return Result;
}

// The mirror of `GetNextRecord`: the scratch buffer is rotated to the front, and in a full window
// the last record becomes the scratch.
bool TDataSet::GetPriorRecord() {
  if (FActiveBufferCount > 0)
    SetCurrentRecord(0);
  const bool Result = GetRecord(Buffer(FActiveBufferCount), gmPrior, true) == grOK;
  if (Result) {
    if (FActiveBufferCount == 0)
      ActivateBuffers();
    else {
      MoveBuffer(FActiveBufferCount, 0);
      if (FActiveBufferCount < FBufferCount) {
        ++FActiveBufferCount;
        // All records moved down one place, so the index follows to keep the same record active.
        // In a full window it stays, and the caller decides.
        ++FActiveRecord;
      }
    }
    FCurrentRecord = 0;
  } else
    CursorPosChanged();
  return Result;
}

// Fills the window up to its size or to the end of the data, and answers how many records came in.
int TDataSet::GetNextRecords() {
  int Result = 0;
  while (FActiveBufferCount < FBufferCount && GetNextRecord())
    ++Result;
  return Result;
}

int TDataSet::GetPriorRecords() {
  int Result = 0;
  while (FActiveBufferCount < FBufferCount && GetPriorRecord())
    ++Result;
  return Result;
}

void TDataSet::First() {
  // Settles a pending edit while its buffer still exists; the next steps clear the window.
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalFirst();
    if (GetNextRecord())
      GetNextRecords();
  } catch (...) {
    // The old window is already gone, so the controls are told even though the move failed. `Last`
    // does the same.
    FBOF = true;
    DataEvent(deDataSetChange);
    throw;
  }
  FBOF = true;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

// The window is filled backwards. Each further record shifts the active index by one, so in a
// window of 3 it ends at 2, on the last record.
void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    if (GetPriorRecord())
      GetPriorRecords();
  } catch (...) {
    FEOF = true;
    DataEvent(deDataSetChange);
    throw;
  }
  FEOF = true;
  DataEvent(deDataSetChange);
  DoAfterScroll();
}

// Answers the distance really moved, with its sign: asked for 5 with only 2 records ahead, it
// answers 2 and sets the end flag. The event before scrolling comes in any case, the one after it
// only when the dataset was not already at that end.
qint64 TDataSet::MoveBy(qint64 Distance) {
  CheckBrowseMode();
  qint64 Result = 0;
  DoBeforeScroll();
  if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
    FBOF = false;
    FEOF = false;
    const int OldCount = FActiveBufferCount;
    qint64 ScrollSize = 0;
    // A changed number of records needs a full redraw. Otherwise links get the shift of the
    // window: one step down past the last row of a full window gives -1, since every kept record
    // moved up one place.
    auto Notify = [&] {
      if (FActiveBufferCount != OldCount)
        DataEvent(deDataSetChange);
      else
        DataEvent(deDataSetScroll, nullptr, ScrollSize);
    };
    try {
      while (Distance > 0) {
        // Inside the window the move is only a change of index; a record is fetched when the edge
        // is reached.
        if (FActiveRecord < FActiveBufferCount - 1)
          ++FActiveRecord;
        else {
          const bool Full = FActiveBufferCount >= FBufferCount;
          if (!GetNextRecord()) {
            FEOF = true;
            break;
          }
          if (Full)
            --ScrollSize;
          FActiveRecord = FActiveBufferCount - 1;
        }
        --Distance;
        ++Result;
      }
      while (Distance < 0) {
        if (FActiveRecord > 0)
          --FActiveRecord;
        else {
          const bool Full = FActiveBufferCount >= FBufferCount;
          if (!GetPriorRecord()) {
            FBOF = true;
            break;
          }
          if (Full)
            ++ScrollSize;
          FActiveRecord = 0;
        }
        ++Distance;
        --Result;
      }
    } catch (...) {
      // Part of the way may be done when reading fails, so the controls are brought up to date
      // before the exception goes on.
      Notify();
      throw;
    }
    Notify();
    DoAfterScroll();
  }
  return Result;
}

// Rebuilds the window around the place where the descendant's cursor stands. Without rmExact a
// missing record is replaced by the next one, or else by the prior one; this is how the record
// after a deleted one becomes active. When none is left, the window is emptied.
void TDataSet::Resync(TResyncMode Mode) {
  TRecordBuffer *Scratch = Buffer(FActiveBufferCount);
  if (Mode.testFlag(rmExact)) {
    CursorPosChanged();
    // Raised before the window is touched, so its records are still there when the exact record is
    // gone.
    if (GetRecord(Scratch, gmCurrent, true) != grOK)
      throw EDatabaseError(QStringLiteral("Record not found"));
  } else if (GetRecord(Scratch, gmCurrent, false) != grOK && GetRecord(Scratch, gmNext, false) != grOK &&
             GetRecord(Scratch, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange);
    return;
  }
  // The number of records wanted above the active one: with rmCenter and 9 buffers it is 4,
  // otherwise the old row, so that the record appears where the user last saw it.
  int Count = Mode.testFlag(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  MoveBuffer(FActiveBufferCount, 0);
  ActivateBuffers();
  FCurrentRecord = 0;
  try {
    while (Count > 0 && GetPriorRecord())
      --Count;
    // The rows below are filled first. If the data ends early, the rest is filled from above,
    // which can move the active record further down.
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    DataEvent(deDataSetChange);
    throw;
  }
  DataEvent(deDataSetChange);
}

// Recomputes the window size after a link or source came, went or changed its demand. No buffers
// means the dataset is closed, and `OpenCursor` will do the count. When the window grows, records
// are fetched only in browse state; in other states the new buffers stay unused for now.
void TDataSet::UpdateBufferCount() {
  if (FBuffers.empty())
    return;
  int Needed = 1;
  for (const TDataSource *Source : FDataSources)
    for (const TDataLink *Link : Source->FDataLinks)
      Needed = std::max(Needed, Link->BufferCount());
  if (Needed == FBufferCount)
    return;
  if (Needed > FBufferCount) {
    AllocateBuffers(Needed);
    if (FState == dsBrowse && FActiveBufferCount > 0) {
      GetNextRecords();
      GetPriorRecords();
    }
    return;
  }
  // Shrinking: drop buffers before the active one until it fits, then the ones after it.
  const int Drop = std::max(0, FActiveRecord - Needed + 1);
  // Buffers are rotated to the back, where the loop below frees them. With the active record at 7
  // and 5 buffers needed, 3 are moved, and the active record becomes 4, the last of the new
  // window.
  for (int Index = 0; Index < Drop; ++Index)
    MoveBuffer(0, int(FBuffers.size()) - 1);
  FActiveRecord -= Drop;
  FActiveBufferCount = std::min(FActiveBufferCount - Drop, Needed);
  CursorPosChanged();
  while (FBuffers.size() > size_t(Needed) + 1) {
    FreeRecordBuffer(FBuffers.back());
    FBuffers.pop_back();
  }
  FBufferCount = Needed;
}

// Brings the dataset back from editing before it moves. Links hear of it first, so a master link
// can settle its detail dataset.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  switch (FState) {
  case dsEdit:
  case dsInsert:
    UpdateRecord();
    // Tested only after `UpdateRecord`, in which controls hand in their pending input and may set
    // the mark. An unchanged record is cancelled, so an untouched new record vanishes when the
    // user leaves it.
    if (FModified)
      Post();
    else
      Cancel();
    break;
  case dsSetKey:
    Post();
    break;
  default:
    break;
  }
}

void TDataSet::UpdateRecord() {
  if (!IsEditState(FState))
    throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
  DataEvent(deUpdateRecord);
}

// Skipped when neither a handler nor a calculated field exists. In the dsCalcFields state fields
// accept writes, and `DataEvent` starts no further calculation, which would otherwise recurse
// without end.
void TDataSet::GetCalcFields(TRecordBuffer *Target) {
  bool HasCalculated = OnCalcFields.IsAssigned();
  for (int Index = 0; !HasCalculated && Index < FFields.Count(); ++Index)
    HasCalculated = FFields[Index]->Calculated() || FFields[Index]->FieldKind() == fkInternalCalc;
  if (!HasCalculated)
    return;
  TRecordBuffer *SavedCalc = FCalcBuffer;
  FCalcBuffer = Target;
  // Puts the calculation buffer back when an exception leaves the method too, and lets calls nest.
  struct TRestore {
    TDataSet *Owner;
    TRecordBuffer *Saved;
    ~TRestore() { Owner->FCalcBuffer = Saved; }
  } Restore{this, SavedCalc};
  WithTempState(dsCalcFields, [&] { CalculateFields(Target); });
}

// The flag bfInserted is the starting point; `Insert` into an empty dataset and `Append` replace
// it with one for the beginning or the end.
void TDataSet::InitRecord(TRecordBuffer *Target) {
  InternalInitRecord(Target);
  ClearCalcFields(Target);
  SetBookmarkFlag(Target, bfInserted);
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert)
    return;
  // There is no record to edit, so a new one is started instead.
  if (FActiveBufferCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  // The hook works on the record under the descendant's cursor, which may stand on another buffer
  // after filling the window.
  UpdateCursorPos();
  InternalEdit();
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange);
  DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
}

// The handler for new records runs in dsInsert, so it can give fields their starting values. If it
// raises, the new record is dropped and the window is read again.
void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync({});
    throw;
  }
  // Starting values do not count as the user's change, so the record is still cancelled if nothing
  // else is entered.
  FModified = false;
  DataEvent(deDataSetChange);
  DoAfterInsert();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // Taken while the old record is still active; it later tells where the new record belongs.
  const TBookmark OldCurrent = GetBookmark();
  const bool WasEmpty = FActiveBufferCount == 0;
  // The scratch buffer becomes the new record: r1, r2, r3 with r2 active turns into r1, new, r2,
  // r3. In a full window r3 then lies in the scratch place and is out of view.
  MoveBuffer(FActiveBufferCount, FActiveRecord);
  TRecordBuffer *Target = Buffer(FActiveRecord);
  InitRecord(Target);
  if (WasEmpty)
    SetBookmarkFlag(Target, bfBOF);
  else
    SetBookmarkData(Target, OldCurrent);
  if (FActiveBufferCount < FBufferCount)
    ++FActiveBufferCount;
  // The buffers moved: the descendant's cursor is placed again from the buffer's bookmark at post.
  CursorPosChanged();
  InternalInsert();
  EndInsertAppend();
}

// Starts from an empty window with the new record alone. Its flag bfEOF sends the cursor to the
// end, so `GetPriorRecords` places the last stored records before it: r8, r9, new in a window of
// 3, with the new one active.
void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer *Target = Buffer(0);
  InitRecord(Target);
  SetBookmarkFlag(Target, bfEOF);
  FActiveBufferCount = 1;
  FBOF = false;
  GetPriorRecords();
  CursorPosChanged();
  InternalInsert();
  EndInsertAppend();
}

// Raises outside the edit and key states; in dsSetKey it only collects the controls' input. If
// `InternalPost` raises, the state is still edit or insert, and the user can correct the record
// and try again.
void TDataSet::Post() {
  UpdateRecord();
  if (FState != dsEdit && FState != dsInsert)
    return;
  DataEvent(deCheckBrowseMode);
  DoBeforePost();
  UpdateCursorPos();
  InternalPost();
  SetState(dsBrowse);
  Resync({});
  DoAfterPost();
}

// Does nothing outside edit and insert. `Resync` replaces the changed buffer by the stored record.
void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert)
    return;
  DataEvent(deCheckBrowseMode);
  DoBeforeCancel();
  UpdateCursorPos();
  InternalCancel();
  SetState(dsBrowse);
  Resync({});
  DoAfterCancel();
}

void TDataSet::Delete() {
  CheckActive();
  // A record not yet posted has nothing stored to delete, so it is cancelled.
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (FActiveBufferCount == 0)
    throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
  DataEvent(deCheckBrowseMode);
  DoBeforeDelete();
  DoBeforeScroll();
  UpdateCursorPos();
  InternalDelete();
  // Deleting is also allowed while editing, so the state has to be set back before the window is
  // rebuilt.
  SetState(dsBrowse);
  Resync({});
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  DoBeforeRefresh();
  UpdateCursorPos();
  InternalRefresh();
  Resync({});
  DoAfterRefresh();
}

void TDataSet::AddRecordValues(const QVariantList &Values, bool AppendIt) {
  if (AppendIt)
    Append();
  else
    Insert();
  try {
    // The shorter of the two lists decides, so surplus values are ignored and the remaining fields
    // keep their starting values. A calculated field uses up its position: the value given for it
    // is skipped, not passed to the next field.
    for (int Index = 0; Index < std::min(int(Values.size()), FFields.Count()); ++Index)
      if (TField *Field = FFields[Index]; !Field->Calculated())
        Field->SetAsVariant(Values[Index]);
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

// Calls nest. Only the outermost one notes the state, which `EnableControls` compares to decide
// what the controls have missed.
void TDataSet::DisableControls() {
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0)
    return;
  // The withheld events are made up for by at most two: one when the state differs, and one for
  // the data or the layout when the dataset was open before and still is. A call too many is
  // ignored above.
  if (--FDisableCount == 0) {
    if (FDisableState != FState)
      DataEvent(deUpdateState);
    if (FDisableState != dsInactive && FState != dsInactive)
      DataEvent(FEnableEvent);
  }
}

// A new record has no place among the stored ones yet; its flag is not bfCurrent, so it has no
// bookmark.
bool TDataSet::BookmarkAvailable() const {
  return (FState == dsBrowse || FState == dsEdit || FState == dsInsert) && !IsEmpty() &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  TBookmark Result;
  if (BookmarkAvailable())
    GetBookmarkData(ActiveBuffer(), Result);
  return Result;
}

// An empty bookmark is ignored, which lets callers pass on what `GetBookmark` gave them without a
// check. With rmExact a record that cannot be read again raises instead of landing on a neighbour.
void TDataSet::GotoBookmark(const TBookmark &Bookmark) {
  if (Bookmark.isEmpty())
    return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(Bookmark);
  Resync(TResyncMode(rmExact) | rmCenter);
  DoAfterScroll();
}

// Only stores the text after settling a pending edit; the records in the window are not read again
// here.
void TDataSet::SetFilterText(const QString &Value) {
  if (FFilterText == Value)
    return;
  if (Active())
    CheckBrowseMode();
  FFilterText = Value;
}

void TDataSet::SetFiltered(bool Value) {
  if (FFiltered == Value)
    return;
  if (Active()) {
    // A pending edit is posted or cancelled under the old setting, then the window is read again
    // from the start under the new one.
    CheckBrowseMode();
    FFiltered = Value;
    First();
  } else
    FFiltered = Value;
}

void TDataSet::SetFilterOptions(TFilterOptions Value) {
  if (FFilterOptions == Value)
    return;
  if (Active())
    CheckBrowseMode();
  FFilterOptions = Value;
}

void TDataSet::SetOnFilterRecord(const TFilterRecordEvent &Value) {
  if (Active())
    CheckBrowseMode();
  FOnFilterRecord = Value;
  if (Active() && FFiltered)
    First();
}

bool TDataSet::RunFilterRecord() {
  if (!FFiltered || !FOnFilterRecord)
    return true;
  // A handler that leaves the argument alone accepts the record.
  bool Accept = true;
  FOnFilterRecord(this, Accept);
  return Accept;
}

// Values must hold one entry per field, which `KeyValueList` makes sure of. Two nulls match, a
// null and a value do not.
bool TDataSet::RecordMatches(const QList<TField *> &KeyFields, const QVariantList &Values,
                             TLocateOptions Options) const {
  for (qsizetype Index = 0; Index < KeyFields.size(); ++Index) {
    const TField *Field = KeyFields[Index];
    const QVariant &Key = Values[Index];
    const QVariant Value = Field->AsVariant();
    if (VarIsNull(Key) || VarIsNull(Value)) {
      if (VarIsNull(Key) != VarIsNull(Value))
        return false;
      continue;
    }
    if (FieldBufferKind(Field->DataType()) == TFieldBufferKind::Text || VarIsStr(Value)) {
      const Qt::CaseSensitivity Case = Options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
      const QString Text = VarToStr(Value), Wanted = VarToStr(Key);
      // The options concern text only. With loPartialKey the key "Sm" finds "Smith"; without it
      // the whole text has to be equal.
      if (Options.testFlag(loPartialKey) ? !Text.startsWith(Wanted, Case) : Text.compare(Wanted, Case) != 0)
        return false;
      continue;
    }
    if (!VarSameValue(Value, Key))
      return false;
  }
  return true;
}

namespace {

// One field takes the variant as it is; several need a list in the order of the fields. Two fields
// with a list of one value raise before the dataset is moved.
QVariantList KeyValueList(const QList<TField *> &Fields, const QVariant &KeyValues) {
  QVariantList Values;
  if (Fields.size() == 1)
    Values.append(KeyValues);
  else
    Values = KeyValues.toList();
  if (Values.size() != Fields.size())
    throw EDatabaseError(QStringLiteral("The number of key values does not match the number of key fields"));
  return Values;
}

} // namespace

// Walks the records from the first one and stays on the first match. Names and values are resolved
// before the walk, so an error there leaves the position alone; without a match the walk ends back
// on the saved bookmark.
bool TDataSet::Locate(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options) {
  CheckBrowseMode();
  const QList<TField *> Fields = GetFieldList(KeyFields);
  const QVariantList Values = KeyValueList(Fields, KeyValues);
  if (IsEmpty())
    return false;
  const TBookmark Saved = GetBookmark();
  bool Found = false;
  const TDataSetControlsDisabled Quiet(this);
  First();
  while (!Eof() && !Found) {
    Found = RecordMatches(Fields, Values, Options);
    if (!Found)
      Next();
  }
  if (!Found)
    GotoBookmark(Saved);
  return Found;
}

// Unlike `Locate` this returns to the old record after a match as well, and compares text exactly.
// One result field gives its value, several give a list in their order, and no match gives an
// invalid variant, which is the same answer as a match on a null field.
QVariant TDataSet::Lookup(const QString &KeyFields, const QVariant &KeyValues, const QString &ResultFields) {
  CheckBrowseMode();
  const QList<TField *> Fields = GetFieldList(KeyFields);
  const QList<TField *> Results = GetFieldList(ResultFields);
  const QVariantList Values = KeyValueList(Fields, KeyValues);
  if (IsEmpty())
    return QVariant();
  const TBookmark Saved = GetBookmark();
  QVariant Result;
  const TDataSetControlsDisabled Quiet(this);
  First();
  while (!Eof()) {
    if (RecordMatches(Fields, Values, {})) {
      if (Results.size() == 1)
        Result = Results.first()->AsVariant();
      else {
        QVariantList List;
        for (const TField *Field : Results)
          List.append(Field->AsVariant());
        Result = List;
      }
      break;
    }
    Next();
  }
  GotoBookmark(Saved);
  return Result;
}

void TDataSet::DataEvent(TDataEvent Event, TField *Field, qint64 Info) {
  if (Event == deFieldChange && Field) {
    // A change to a calculated field does not make the record modified, since there is nothing to
    // store.
    if (Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc)
      FModified = true;
    if (FState != dsSetKey && FState != dsCalcFields && FState != dsFilter) {
      // Recalculated before the field's change event, so that its handler reads calculated values
      // that fit the new input.
      if (TRecordBuffer *Active = ActiveBuffer())
        GetCalcFields(Active);
      Field->Change();
    }
  }
  // While controls are disabled events are dropped, not queued. Closing or a new layout is
  // remembered so that `EnableControls` sends the stronger event.
  if (FDisableCount == 0)
    NotifyDataSources(Event, Field, Info);
  else if ((Event == deUpdateState && FState == dsInactive) || Event == deLayoutChange)
    FEnableEvent = deLayoutChange;
}

void TDataSet::NotifyDataSources(TDataEvent Event, TField *Field, qint64 Info) {
  // Works on a copy, because a handler may detach sources; the test before each call skips one
  // that has gone meanwhile.
  const QList<TDataSource *> Sources = FDataSources;
  for (TDataSource *Source : Sources)
    if (FDataSources.contains(Source))
      Source->DataEvent(Event, Field, Info);
}

void TDataSet::AddDataSource(TDataSource *Source) {
  if (!FDataSources.contains(Source))
    FDataSources.append(Source);
  // The links of the new source may need more rows than the window has.
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource *Source) {
  FDataSources.removeAll(Source);
  UpdateBufferCount();
}

// ---------------------------------------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(QObject *Owner) : QObject(Owner) {}

TDataSource::~TDataSource() {
  // The handlers are removed first, since detaching below changes states and would call them with
  // a source being destroyed.
  OnStateChange = TNotifyEvent();
  OnDataChange = {};
  OnUpdateData = TNotifyEvent();
  if (FDataSet)
    FDataSet->RemoveDataSource(this);
  FDataSet = nullptr;
  const QList<TDataLink *> Links = FDataLinks;
  FDataLinks.clear();
  for (TDataLink *Link : Links) {
    Link->FDataSource = nullptr;
    Link->UpdateState();
  }
}

// The source leaves the old dataset before joining the new one, so each dataset sizes its window
// for the links it really has. The state is compared last, when the pointer is final.
void TDataSource::SetDataSet(TDataSet *Value) {
  if (FDataSet == Value)
    return;
  if (FDataSet)
    FDataSet->RemoveDataSource(this);
  FDataSet = Value;
  if (FDataSet)
    FDataSet->AddDataSource(this);
  UpdateState();
}

void TDataSource::SetEnabled(bool Value) {
  FEnabled = Value;
  UpdateState();
}

// A request, not a command: without automatic editing, or outside browse state, nothing happens.
// `TDataLink::Edit` therefore answers by the state reached.
void TDataSource::Edit() {
  if (FAutoEdit && FState == dsBrowse && FDataSet)
    FDataSet->Edit();
}

void TDataSource::UpdateState() { SetState(FEnabled && FDataSet ? FDataSet->State() : dsInactive); }

// Links learn of the new state before the handlers, so a handler finds them up to date. Coming
// from inactive there is data for the first time, hence the additional data event.
void TDataSource::SetState(TDataSetState Value) {
  if (FState == Value)
    return;
  const TDataSetState Prior = FState;
  FState = Value;
  NotifyDataLinks(deUpdateState, nullptr, 0);
  OnStateChange(this);
  if (Prior == dsInactive)
    OnDataChange(this, nullptr);
}

void TDataSource::DataEvent(TDataEvent Event, TField *Field, qint64 Info) {
  // State events take the way over `UpdateState`, so a disabled source stays inactive for its
  // links even though the dataset is open.
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (FState == dsInactive)
    return;
  NotifyDataLinks(Event, Field, Info);
  switch (Event) {
  case deFieldChange:
  case deRecordChange:
    OnDataChange(this, Field);
    break;
  case deDataSetChange:
  case deDataSetScroll:
  case deLayoutChange:
    OnDataChange(this, nullptr);
    break;
  // The links have written their input to the fields by now, so the handler has the last word on
  // the record before it is posted.
  case deUpdateRecord:
    OnUpdateData(this);
    break;
  default:
    break;
  }
}

void TDataSource::NotifyDataLinks(TDataEvent Event, TField *Field, qint64 Info) {
  const QList<TDataLink *> Links = FDataLinks;
  for (TDataLink *Link : Links)
    if (FDataLinks.contains(Link))
      Link->DataEvent(Event, Field, Info);
}

void TDataSource::AddDataLink(TDataLink *Link) {
  if (!FDataLinks.contains(Link))
    FDataLinks.append(Link);
  if (FDataSet)
    FDataSet->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink *Link) {
  FDataLinks.removeAll(Link);
  if (FDataSet)
    FDataSet->UpdateBufferCount();
}

// ---------------------------------------------------------------------------------------------------------
// TDataLink, TDetailDataLink, TMasterDataLink

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
  if (FDataSource)
    FDataSource->RemoveDataLink(this);
  FDataSource = nullptr;
}

void TDataLink::SetDataSource(TDataSource *Value) {
  if (FDataSource == Value)
    return;
  if (FDataSource)
    FDataSource->RemoveDataLink(this);
  FDataSource = Value;
  if (FDataSource)
    FDataSource->AddDataLink(this);
  UpdateState();
}

TDataSet *TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool Value) {
  if (FReadOnly == Value)
    return;
  FReadOnly = Value;
  UpdateState();
}

void TDataLink::SetBufferCount(int Value) {
  Value = std::max(1, Value);
  if (FBufferCount == Value)
    return;
  FBufferCount = Value;
  // The dataset gets its window to the new size first, because `UpdateRange` fits the link's rows
  // into it.
  if (TDataSet *Target = DataSet())
    Target->UpdateBufferCount();
  if (FActive)
    UpdateRange();
}

// Counted from the link's own first row: record 7 of the dataset is row 2 for a link that starts
// at 5.
int TDataLink::ActiveRecord() const {
  const TDataSet *Target = DataSet();
  return FActive && Target ? Target->ActiveRecord() - FFirstRecord : 0;
}

// Switches the dataset's active buffer without an event or a cursor move, for everyone who reads
// from the dataset. A control that only wants another row's values has to set the old row again
// afterwards.
void TDataLink::SetActiveRecord(int Value) {
  TDataSet *Target = DataSet();
  if (!FActive || !Target || Target->FActiveBufferCount == 0)
    return;
  Target->FActiveRecord = std::clamp(Value + FFirstRecord, 0, Target->FActiveBufferCount - 1);
}

int TDataLink::RecordCount() const {
  const TDataSet *Target = DataSet();
  if (!FActive || !Target)
    return 0;
  // With 12 loaded records, a first row of 5 and room for 10, the link shows 7.
  return std::clamp(Target->ActiveBufferCount() - FFirstRecord, 0, FBufferCount);
}

bool TDataLink::Edit() {
  if (FDataSource && !FReadOnly)
    FDataSource->Edit();
  // The dataset's change of state has come back through the source by now and set the flag, so it
  // tells whether editing really started.
  return FEditing;
}

// The flag stops a second entry, and while it is set `DataEvent` holds back the record changes
// that the link's own writes cause; otherwise the control would reload while it is still handing
// in its input.
void TDataLink::UpdateRecord() {
  if (FUpdating)
    return;
  FUpdating = true;
  struct TReset {
    bool &Flag;
    ~TReset() { Flag = false; }
  } Reset{FUpdating};
  UpdateData();
}

// The defaults narrow down step by step: layout and scroll events end here, and this one ends in
// `RecordChanged` with a null field, meaning the whole record. A simple control needs to override
// only that last method.
void TDataLink::DataSetChanged() { RecordChanged(nullptr); }
void TDataLink::DataSetScrolled(int Distance) {
  Q_UNUSED(Distance);
  DataSetChanged();
}
void TDataLink::LayoutChanged() { DataSetChanged(); }
void TDataLink::RecordChanged(TField *Field) { Q_UNUSED(Field); }
void TDataLink::FocusControl(TField *Field) { Q_UNUSED(Field); }

// Activity is settled before editing, so a link that starts to edit already has its rows. A
// read-only link does not report editing.
void TDataLink::UpdateState() {
  SetActive(FDataSource && FDataSource->State() != dsInactive);
  SetEditing(FDataSource && IsEditState(FDataSource->State()) && !FReadOnly);
}

void TDataLink::SetActive(bool Value) {
  if (FActive == Value)
    return;
  FActive = Value;
  // The rows are placed before `ActiveChanged`, whose overrides may already ask for the active
  // row.
  FFirstRecord = 0;
  if (Value)
    UpdateRange();
  ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
  if (FEditing == Value)
    return;
  FEditing = Value;
  EditingChanged();
}

// Chooses which rows of the dataset's window the link shows, moving them as little as possible.
// With 10 records, 4 rows and a first row of 0, the active record 7 moves the first row to 4. A
// first row of 8 is pulled back to 6, so no row stays empty while there are records above.
void TDataLink::UpdateRange() {
  const TDataSet *Target = DataSet();
  if (!Target)
    return;
  const int Count = Target->ActiveBufferCount();
  const int Active = Target->ActiveRecord();
  FFirstRecord = std::min(FFirstRecord, std::max(0, Count - FBufferCount));
  if (Active < FFirstRecord)
    FFirstRecord = Active;
  if (Active >= FFirstRecord + FBufferCount)
    FFirstRecord = Active - FBufferCount + 1;
  FFirstRecord = std::max(0, FFirstRecord);
}

void TDataLink::DataEvent(TDataEvent Event, TField *Field, qint64 Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive)
    return;
  switch (Event) {
  case deFieldChange:
  case deRecordChange:
    if (!FUpdating)
      RecordChanged(Field);
    break;
  case deDataSetChange:
  case deDataSetScroll:
  case deLayoutChange: {
    // A scroll shifted the dataset's buffers by Info places; the link's window moves by what it takes to keep
    // the active record inside.
    const int Shifted = FFirstRecord + (Event == deDataSetScroll ? int(Info) : 0);
    // In a window of 10 with rows 6 to 9 shown and 9 active, a step down arrives as Info -1. The
    // first row becomes 5, `UpdateRange` sets it back to 6, and the link is told a distance of 1:
    // its contents moved by one row.
    FFirstRecord = Shifted;
    UpdateRange();
    if (Event == deDataSetScroll)
      DataSetScrolled(FFirstRecord - Shifted);
    else if (Event == deLayoutChange)
      LayoutChanged();
    else
      DataSetChanged();
    break;
  }
  case deUpdateRecord:
    UpdateRecord();
    break;
  case deCheckBrowseMode:
    CheckBrowseMode();
    break;
  case deFocusControl:
    FocusControl(Field);
    break;
  default:
    break;
  }
}

TDataSet *TDetailDataLink::GetDetailDataSet() const { return nullptr; }

TMasterDataLink::TMasterDataLink(TDataSet *DataSet) : FDetail(DataSet) {}

TMasterDataLink::~TMasterDataLink() {
  OnMasterChange = {};
  OnMasterDisable = {};
}

// The names are resolved at once if the link is active, so a wrong name raises here; otherwise
// when it becomes active.
void TMasterDataLink::SetFieldNames(const QString &Value) {
  if (FFieldNames == Value)
    return;
  FFieldNames = Value;
  ActiveChanged();
}

// Looks the field names up again, since the master's fields may have been made anew. An open
// detail dataset is then told either that the master values changed or that there is no usable
// master.
void TMasterDataLink::ActiveChanged() {
  FFields.clear();
  if (Active()) {
    try {
      FFields = DataSet()->GetFieldList(FFieldNames);
    } catch (...) {
      FFields.clear();
      throw;
    }
  }
  if (FDetail && FDetail->Active()) {
    if (Active() && !FFields.isEmpty())
      OnMasterChange(this);
    else
      OnMasterDisable(this);
  }
}

// Runs when the master is about to leave its record: pending input in the detail still belongs to
// the old master record and has to be settled first.
void TMasterDataLink::CheckBrowseMode() {
  if (FDetail && FDetail->Active())
    FDetail->CheckBrowseMode();
}

void TMasterDataLink::LayoutChanged() { ActiveChanged(); }

// A null field stands for the whole record. A change to one field matters only if it is among the
// linking ones, which spares the detail needless reloads, and keys being typed for a search are
// ignored.
void TMasterDataLink::RecordChanged(TField *Field) {
  if (DataSource() && DataSource()->State() != dsSetKey && FDetail && FDetail->Active() && !FFields.isEmpty() &&
      (!Field || FFields.contains(Field)))
    OnMasterChange(this);
}

// ---------------------------------------------------------------------------------------------------------
// TIndexDef, TIndexDefs

TIndexDef::TIndexDef(TIndexDefs *Owner) : FOwner(Owner) {}

TIndexDef::TIndexDef(TIndexDefs *Owner, const QString &Name, const QString &Fields, TIndexOptions Options)
    : FOwner(Owner), FName(Name), FFields(Fields), FOptions(Options) {}

TIndexDef::~TIndexDef() = default;

TIndexDefs::TIndexDefs() = default;
TIndexDefs::~TIndexDefs() = default;

TIndexDef *TIndexDefs::Items(int Index) const { return ItemAt(FItems, Index); }

// Neither empty nor duplicate names are refused here; with duplicates `Find` answers the first.
void TIndexDefs::Add(const QString &Name, const QString &Fields, TIndexOptions Options) {
  FItems.push_back(std::make_unique<TIndexDef>(this, Name, Fields, Options));
}

TIndexDef *TIndexDefs::AddIndexDef() {
  FItems.push_back(std::make_unique<TIndexDef>(this));
  return FItems.back().get();
}

void TIndexDefs::Delete(int Index) { DeleteAt(FItems, Index); }

void TIndexDefs::Clear() { FItems.clear(); }

int TIndexDefs::IndexOf(const QString &Name) const {
  return IndexOfName(FItems, Name, [](const TIndexDef &Def) { return Def.Name(); });
}

TIndexDef *TIndexDefs::Find(const QString &Name) const {
  const int Index = IndexOf(Name);
  if (Index < 0)
    throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(Name));
  return FItems[static_cast<size_t>(Index)].get();
}

// ---------------------------------------------------------------------------------------------------------
// TCustomConnection

TCustomConnection::TCustomConnection(QObject *Owner) : QObject(Owner) {}

TCustomConnection::~TCustomConnection() = default;

bool TCustomConnection::GetConnected() const { return false; }

// `GetConnected` is the only record of the state, so a descendant has to override it. Clients are
// told after connecting and before disconnecting, so the connection is there during both calls.
// When `DoConnect` raises, no client hears of it.
void TCustomConnection::SetConnected(bool Value) {
  if (Value == GetConnected())
    return;
  if (Value) {
    FBeforeConnect(this);
    DoConnect();
    SendConnectEvent(true);
    FAfterConnect(this);
    return;
  }
  FBeforeDisconnect(this);
  SendConnectEvent(false);
  DoDisconnect();
  FAfterDisconnect(this);
}

void TCustomConnection::Open() { SetConnected(true); }

void TCustomConnection::Close() { SetConnected(false); }

// A client has one entry; registering again replaces its event. Only the pointer is kept, and the
// methods below follow it, so a client has to unregister before it is destroyed.
void TCustomConnection::RegisterClient(QObject *Client, const TConnectChangeEvent &Event) {
  if (!Client)
    return;
  for (TClient &Entry : FClients)
    if (Entry.Client == Client) {
      Entry.Event = Event;
      return;
    }
  FClients.append(TClient{Client, Event});
}

void TCustomConnection::UnRegisterClient(QObject *Client) {
  FClients.removeIf([Client](const TClient &Entry) { return Entry.Client == Client; });
}

QObject *TCustomConnection::Client(int Index) const {
  if (Index < 0 || Index >= FClients.size())
    RaiseIndexError(Index);
  return FClients.at(Index).Client;
}

int TCustomConnection::GetDataSetCount() const {
  int Result = 0;
  for (const TClient &Entry : FClients)
    if (Entry.Client->inherits("TDataSet"))
      ++Result;
  return Result;
}

QObject *TCustomConnection::GetDataSet(int Index) const {
  int Position = 0;
  for (const TClient &Entry : FClients)
    if (Entry.Client->inherits("TDataSet") && Position++ == Index)
      return Entry.Client;
  RaiseIndexError(Index);
}

void TCustomConnection::DoConnect() {}

void TCustomConnection::DoDisconnect() {}

void TCustomConnection::SendConnectEvent(bool Connecting) {
  // A copy: a client may unregister itself from its event.
  const QList<TClient> Clients = FClients;
  for (const TClient &Entry : Clients)
    Entry.Event(this, Connecting);
}
