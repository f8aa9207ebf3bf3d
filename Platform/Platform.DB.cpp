#include "Platform.DB.h"

#include <QMetaEnum>

#include <array>

namespace {

[[noreturn]] void RaiseIndexError(int Index) {
  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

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
  const char *Key = Enum.valueToKey(static_cast<int>(FieldType));
  return Key ? QString::fromLatin1(Key) : QString();
}

QString FieldTypeToDisplayName(TFieldType FieldType) { return FieldTypeToName(FieldType).mid(2); }

QString EDatabaseError::ClassName() const { return QStringLiteral("EDatabaseError"); }

// ---------------------------------------------------------------------------------------------------------
// TParam

TParam::TParam(TParams *Collection, const QString &Name, TFieldType DataType, TParamType ParamType)
    : FCollection(Collection), FName(Name), FDataType(DataType), FParamType(ParamType) {}

TParam::~TParam() = default;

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

void TParam::Clear() { FValue = QVariant(); }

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

void TParams::Assign(const TParams &Source) {
  if (&Source == this)
    return;
  Clear();
  for (const auto &Item : Source.FItems)
    Add()->Assign(*Item);
}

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
    : FOwner(Owner), FName(Name), FDataType(DataType), FSize(Size), FRequired(Required), FFieldNo(FieldNo) {}

TFieldDef::~TFieldDef() = default;

TFieldDefs::TFieldDefs() = default;
TFieldDefs::~TFieldDefs() = default;

TFieldDef *TFieldDefs::Items(int Index) const { return ItemAt(FItems, Index); }

void TFieldDefs::Add(const QString &Name, TFieldType DataType, int Size, bool Required) {
  if (Name.isEmpty())
    throw EDatabaseError(QStringLiteral("Field name missing"));
  FItems.push_back(NewFieldDef(Name, DataType, Size, Required, Count() + 1));
}

TFieldDef *TFieldDefs::AddFieldDef() {
  FItems.push_back(NewFieldDef());
  return FItems.back().get();
}

void TFieldDefs::Delete(int Index) { DeleteAt(FItems, Index); }

void TFieldDefs::Clear() { FItems.clear(); }

int TFieldDefs::IndexOf(const QString &Name) const {
  return IndexOfName(FItems, Name, [](const TFieldDef &Def) { return Def.Name(); });
}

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
// TField, TFloatField, the field-class table, TFields, TDataSet

TField::TField(QObject *Owner) : QObject(Owner) {}

TField::~TField() = default;

TFloatField::TFloatField(QObject *Owner) : TField(Owner) { SetDataType(ftFloat); }

TFloatField::~TFloatField() = default;

void TFloatField::SetPrecision(int Value) { FPrecision = (Value < 2 || Value > 15) ? 15 : Value; }

namespace {

std::array<TFieldClass, FieldTypeCount> StartingFieldClasses() {
  std::array<TFieldClass, FieldTypeCount> Start{};
  Start.fill(&TField::staticMetaObject);
  Start[ftUnknown] = nullptr;
  for (TFieldType FloatType : {ftFloat, ftCurrency, ftExtended, ftSingle})
    Start[FloatType] = &TFloatField::staticMetaObject;
  return Start;
}

std::array<TFieldClass, FieldTypeCount> &FieldClassTable() {
  static std::array<TFieldClass, FieldTypeCount> Table = StartingFieldClasses();
  return Table;
}

bool ValidFieldType(TFieldType FieldType) { return static_cast<int>(FieldType) < FieldTypeCount; }

} // namespace

TFieldClass DefaultFieldClass(TFieldType FieldType) {
  return ValidFieldType(FieldType) ? FieldClassTable()[FieldType] : nullptr;
}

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

TField *TFields::Add(std::unique_ptr<TField> Field) {
  if (!Field)
    return nullptr;
  if (Field->FieldName().isEmpty())
    throw EDatabaseError(QStringLiteral("Field name missing"));
  if (IndexOf(Field->FieldName()) >= 0)
    throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(Field->FieldName()));
  Field->FDataSet = FDataSet;
  FItems.push_back(std::move(Field));
  return FItems.back().get();
}

void TFields::Clear() { FItems.clear(); }

int TFields::IndexOf(const QString &Name) const {
  return IndexOfName(FItems, Name, [](const TField &Field) { return Field.FieldName(); });
}

TField *TFields::FindField(const QString &Name) const {
  const int Index = IndexOf(Name);
  return Index < 0 ? nullptr : FItems[static_cast<size_t>(Index)].get();
}

TDataSet::TDataSet(QObject *Owner) : QObject(Owner) {}

TDataSet::~TDataSet() = default;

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

std::unique_ptr<TFieldDefs> TDataSet::CreateFieldDefs() { return std::make_unique<TFieldDefs>(); }

// ---------------------------------------------------------------------------------------------------------
// TIndexDef, TIndexDefs

TIndexDef::TIndexDef(TIndexDefs *Owner) : FOwner(Owner) {}

TIndexDef::TIndexDef(TIndexDefs *Owner, const QString &Name, const QString &Fields, TIndexOptions Options)
    : FOwner(Owner), FName(Name), FFields(Fields), FOptions(Options) {}

TIndexDef::~TIndexDef() = default;

TIndexDefs::TIndexDefs() = default;
TIndexDefs::~TIndexDefs() = default;

TIndexDef *TIndexDefs::Items(int Index) const { return ItemAt(FItems, Index); }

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
