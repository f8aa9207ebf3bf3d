/*
 * Presents a list of objects as a dataset whose fields come from the published properties of the
 * item class. Opening copies each object into a record; posting writes the record to its object
 * and reads it back, so the record shows what the property setters kept. Records and list share
 * positions, so `CurRec()` indexes both. `TDLObjectDataSet` supplies the list and observes it,
 * together with those items that report changes while the dataset is open. `FLocked` holds back
 * refreshes for changes the dataset makes to the list itself.
 */
#include "Orlo.ObjectDataSet.h"

#include "Orlo.System.JSON.Serialization.h"
#include "Orlo.System.NotifyProperty.Intf.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.SmartReferences.h"

#include "Platform.SysUtils.h"

#include <QMetaEnum>
#include <QScopedValueRollback>

namespace {

const QString RecNoName = QStringLiteral("RecNo");

[[noreturn]] void RaiseUnsupported(const QMetaProperty &Prop) {
  throw Exception(QStringLiteral("TDLObjectDataSet: Unsupported property type ") + QString::fromLatin1(Prop.name()) +
                  QStringLiteral(": ") + TypeKindName(PropertyKind(Prop)));
}

// Checked ahead of `PropertyKind` when fields are defined, so the string wrapper types get a text
// field whatever kind is reported for them.
bool IsStringType(const QMetaType &Type) {
  return Type == QMetaType::fromType<QString>() || Type == QMetaType::fromType<TIdentString>() ||
         Type == QMetaType::fromType<TFileName>() || Type == QMetaType::fromType<TDirectoryName>();
}

QString SetToText(const QMetaEnum &Enum, int Value) {
  QStringList Names;
  for (int I = 0; I < Enum.keyCount(); ++I) {
    const int Bit = Enum.value(I);
    // `Bit & (Bit - 1)` is zero only for a single bit, so zero keys and combined keys are passed
    // over. With a = 1, b = 2 and ab = 3, the value 3 gives "[a,b]", not "[a,b,ab]".
    if (Bit != 0 && (Bit & (Bit - 1)) == 0 && (Value & Bit) == Bit)
      Names << QString::fromLatin1(Enum.key(I));
  }
  return u'[' + Names.join(u',') + u']';
}

// The reverse of `SetToText`; brackets and blanks around names are optional. With a = 1 and b = 2,
// "[a, b]" gives 3, and an empty text gives 0. An unknown name throws, so no part of the set is
// applied.
int TextToSet(const QMetaEnum &Enum, QString Text) {
  Text = Text.trimmed();
  if (Text.startsWith(u'['))
    Text.remove(0, 1);
  if (Text.endsWith(u']'))
    Text.chop(1);
  int Result = 0;
  for (const QString &Name : Text.split(u',', Qt::SkipEmptyParts)) {
    bool Ok = false;
    const int Bit = Enum.keyToValue(Name.trimmed().toLatin1().constData(), &Ok);
    if (!Ok)
      throw EPropertyConvertError(QStringLiteral("Invalid property element: ") + Name.trimmed());
    Result |= Bit;
  }
  return Result;
}

// The text form of a text-like property value.
QString ValueToText(const QMetaProperty &Prop, const QVariant &Value, const QObject *Obj) {
  const QMetaType Type = Prop.metaType();
  if (Type == QMetaType::fromType<TIdentString>())
    return Value.value<TIdentString>().Value;
  if (Type == QMetaType::fromType<TFileName>())
    return Value.value<TFileName>().Value;
  if (Type == QMetaType::fromType<TDirectoryName>())
    return Value.value<TDirectoryName>().Value;
  switch (PropertyKind(Prop)) {
  case TTypeKind::tkEnumeration:
    // A value without a key yields a null pointer, which becomes an empty text; `RecordToObject`
    // in turn leaves the property alone when the text is empty.
    return QString::fromLatin1(Prop.enumerator().valueToKey(Value.toInt()));
  case TTypeKind::tkSet:
    return SetToText(Prop.enumerator(), Value.toInt());
  case TTypeKind::tkClass:
    // A nested object is shown as its JSON text, which `RecordToObject` loads back into the same
    // object.
    return TSerializer::ObjectToJSONString(Prop.read(Obj).value<QObject *>());
  case TTypeKind::tkChar:
  case TTypeKind::tkWChar:
    return Value.toString().left(1);
  default:
    return Value.toString();
  }
}

} // namespace

TFieldTypes TDLObjectDataSetData::SupportedTypes() {
  return TFieldTypes{ftString, ftInteger, ftBoolean, ftFloat,      ftCurrency, ftDate, ftTime,
                     ftDateTime, ftMemo,  ftWideString, ftLargeint, ftGuid,    ftWideMemo};
}

// --- TBaseObjectDataSet

TBaseObjectDataSet::TBaseObjectDataSet(QObject *Owner) : TDLDataSet(Owner) {}
TBaseObjectDataSet::~TBaseObjectDataSet() = default;

// Allowed only while closed, because the size decides the field types: above 0 gives bounded wide
// strings, otherwise wide memos.
void TBaseObjectDataSet::SetMaxStringSize(int Value) {
  CheckInactive();
  FMaxStringSize = Value;
}

std::unique_ptr<TDLDataSetData> TBaseObjectDataSet::CreateRecs() {
  return std::make_unique<TDLObjectDataSetData>(this);
}

bool TBaseObjectDataSet::FilterChangeReopens() const { return true; }

void TBaseObjectDataSet::InternalInitFieldDefs() {
  const QMetaObject *Class = GetItemClass();
  if (!Class)
    throw Exception(QStringLiteral("Unassigned object class"));
  TDLDataSet::InternalInitFieldDefs();
  // Definitions that exist after the base call win; the properties are then not looked at.
  if (FieldDefs().Count() > 0)
    return;
  // Added first because `NumberRecords` writes to field 0.
  if (FShowRecNo)
    FieldDefs().Add(RecNoName, ftInteger);
  const auto TextDef = [this](const QString &Name) {
    if (FMaxStringSize > 0)
      FieldDefs().Add(Name, ftWideString, FMaxStringSize);
    else
      FieldDefs().Add(Name, ftWideMemo);
  };
  for (const QMetaProperty &Prop : GetPublishedProperties(Class)) {
    const QString Name = QString::fromLatin1(Prop.name());
    const QMetaType Type = Prop.metaType();
    if (IsStringType(Type)) {
      TextDef(Name);
      continue;
    }
    switch (PropertyKind(Prop)) {
    case TTypeKind::tkInteger:
      FieldDefs().Add(Name, ftInteger);
      break;
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
      FieldDefs().Add(Name, ftWideString, 1);
      break;
    case TTypeKind::tkEnumeration:
      // `bool` arrives as an enumeration kind and has to be picked out before the text field for
      // the other enumerations.
      if (Type == QMetaType::fromType<bool>())
        FieldDefs().Add(Name, ftBoolean);
      else
        TextDef(Name);
      break;
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
    case TTypeKind::tkUString:
    case TTypeKind::tkSet:
    case TTypeKind::tkClass:
      TextDef(Name);
      break;
    case TTypeKind::tkFloat:
      if (Type == QMetaType::fromType<TCurrency>())
        FieldDefs().Add(Name, ftCurrency);
      else if (Type == QMetaType::fromType<TDateTime>())
        FieldDefs().Add(Name, ftDateTime);
      else if (Type == QMetaType::fromType<double>())
        FieldDefs().Add(Name, ftFloat);
      break; // other floating types get no field
    case TTypeKind::tkInt64:
      FieldDefs().Add(Name, ftLargeint);
      break;
    default:
      RaiseUnsupported(Prop);
    }
  }
}

// Copies by field name. The stored type follows the field, not the property, so `SetField` is
// handed the address of a variable of exactly that field type.
void TBaseObjectDataSet::ObjectToRecord(const QObject *Obj, TDLRecData *Rec) {
  const QMetaObject *Class = Obj->metaObject();
  for (int I = 0; I < FieldCount(); ++I) {
    TField *Field = Fields()[I];
    const std::optional<QMetaProperty> Prop = FindPublishedProperty(Class, Field->FieldName());
    // Fields without a property of the same name, such as a record number, are left as they are.
    if (!Prop)
      continue;
    const QVariant Value = Prop->read(Obj);
    switch (Field->DataType()) {
    case ftInteger: {
      const qint32 V = Value.toInt();
      Rec->SetField(Field, &V);
      break;
    }
    case ftLargeint: {
      const qint64 V = Value.toLongLong();
      Rec->SetField(Field, &V);
      break;
    }
    case ftBoolean: {
      const quint8 V = Value.toBool() ? 1 : 0;
      Rec->SetField(Field, &V);
      break;
    }
    case ftFloat: {
      const double V = Value.toDouble();
      Rec->SetField(Field, &V);
      break;
    }
    case ftCurrency: {
      const TCurrency V = Value.value<TCurrency>();
      Rec->SetField(Field, &V);
      break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      const TDateTime V = Value.value<TDateTime>();
      Rec->SetField(Field, &V);
      break;
    }
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: {
      const QString V = ValueToText(*Prop, Value, Obj);
      Rec->SetField(Field, &V);
      break;
    }
    default:
      RaiseUnsupported(*Prop);
    }
  }
}

// The reverse of `ObjectToRecord`, used for posting and for detached copies. Read-only properties
// are skipped, so edits to their fields never reach the object; after a post the record shows the
// object's value again.
void TBaseObjectDataSet::RecordToObject(TDLRecData *Rec, QObject *Obj) {
  const QMetaObject *Class = Obj->metaObject();
  for (int I = 0; I < FieldCount(); ++I) {
    TField *Field = Fields()[I];
    const std::optional<QMetaProperty> Prop = FindPublishedProperty(Class, Field->FieldName());
    if (!Prop || !Prop->isWritable())
      continue;
    const QMetaType Type = Prop->metaType();
    switch (Field->DataType()) {
    case ftInteger: {
      qint32 V = 0;
      Rec->GetField(Field, &V);
      Prop->write(Obj, QVariant(V));
      break;
    }
    case ftLargeint: {
      qint64 V = 0;
      Rec->GetField(Field, &V);
      Prop->write(Obj, QVariant::fromValue(V));
      break;
    }
    case ftBoolean: {
      quint8 V = 0;
      Rec->GetField(Field, &V);
      Prop->write(Obj, QVariant(V != 0));
      break;
    }
    case ftFloat: {
      double V = 0;
      Rec->GetField(Field, &V);
      Prop->write(Obj, QVariant(V));
      break;
    }
    case ftCurrency: {
      TCurrency V;
      Rec->GetField(Field, &V);
      Prop->write(Obj, QVariant::fromValue(V));
      break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      TDateTime V;
      Rec->GetField(Field, &V);
      Prop->write(Obj, QVariant::fromValue(V));
      break;
    }
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: {
      QString Text;
      Rec->GetField(Field, &Text);
      // The wrapper types are rebuilt explicitly, so the variant holds the property's own type.
      // Plain strings and the remaining kinds follow.
      if (Type == QMetaType::fromType<TIdentString>())
        Prop->write(Obj, QVariant::fromValue(TIdentString(Text)));
      else if (Type == QMetaType::fromType<TFileName>())
        Prop->write(Obj, QVariant::fromValue(TFileName(Text)));
      else if (Type == QMetaType::fromType<TDirectoryName>())
        Prop->write(Obj, QVariant::fromValue(TDirectoryName(Text)));
      else if (Type == QMetaType::fromType<QString>())
        Prop->write(Obj, QVariant(Text));
      else {
        switch (PropertyKind(*Prop)) {
        case TTypeKind::tkChar:
        case TTypeKind::tkWChar:
          // An empty text has no first character, so the property keeps its value.
          if (!Text.isEmpty())
            Prop->write(Obj, QVariant::fromValue(Text.at(0)));
          break;
        case TTypeKind::tkEnumeration:
          // Empty means no change here, whereas for a set it means the empty set.
          if (!Text.isEmpty()) {
            bool Ok = false;
            const int V = Prop->enumerator().keyToValue(Text.toLatin1().constData(), &Ok);
            if (!Ok)
              throw EPropertyConvertError(QStringLiteral("Invalid property element: ") + Text);
            Prop->write(Obj, QVariant(V));
          }
          break;
        case TTypeKind::tkSet:
          Prop->write(Obj, QVariant(TextToSet(Prop->enumerator(), Text.isEmpty() ? QStringLiteral("[]") : Text)));
          break;
        case TTypeKind::tkClass:
          // Loads the JSON into the object the property already holds; the pointer itself is not
          // replaced.
          TSerializer::JSONStringToObject(Text, Prop->read(Obj).value<QObject *>());
          break;
        default:
          RaiseUnsupported(*Prop);
        }
      }
      break;
    }
    default:
      RaiseUnsupported(*Prop);
    }
  }
}

// Writes 1-based positions into the first field: the record at index 0 gets 1. They have to be
// written again whenever records are rebuilt or change place, as `RefreshData` does.
void TBaseObjectDataSet::NumberRecords() {
  if (!FShowRecNo || FieldCount() == 0 || !Recs())
    return;
  TField *First = Fields()[0];
  for (qint64 I = 0; I < Recs()->Count(); ++I) {
    const qint32 V = static_cast<qint32>(I + 1);
    Recs()->GetItems(I)->SetField(First, &V);
  }
}

void TBaseObjectDataSet::InternalOpen() {
  TDLDataSet::InternalOpen();
  // Appending in list order is what makes record index and object index agree; `InternalPost`,
  // `InternalDelete` and `RefreshObject` rely on it.
  for (int I = 0; I < GetObjectCount(); ++I) {
    std::unique_ptr<TDLRecData> Rec = NewRecData();
    ObjectToRecord(GetObject(I), Rec.get());
    // Filling a record from its object is not an edit, so the flag is cleared.
    Rec->ClearModifiedFlag();
    Recs()->Append(std::move(Rec));
  }
  NumberRecords();
}

void TBaseObjectDataSet::InternalRefresh() { TDLDataSet::InternalRefresh(); }

void TBaseObjectDataSet::InternalInsert() {
  TDLDataSet::InternalInsert();
  // A temporary object supplies the start values of the new record. The list gets nothing until
  // `InternalPost`, so a cancelled insert leaves it unchanged.
  const std::unique_ptr<QObject> Defaults = CreateClassInstance(GetItemClass());
  if (TDLRecData *Rec = ActiveRecData())
    ObjectToRecord(Defaults.get(), Rec);
}

void TBaseObjectDataSet::InternalPost() {
  TDLRecData *Posted = ActiveRecData();
  ORLO_ASSERT(Posted != nullptr);
  if (State() == dsEdit) {
    QObject *Obj = GetCurrent();
    ORLO_ASSERT(Obj != nullptr);
    RecordToObject(Posted, Obj);
    // Read back because a setter may adjust or refuse a value.
    ObjectToRecord(Obj, Posted);
  } else if (State() == dsInsert) {
    // Held by the smart pointer until the list takes it: if a conversion throws, the object is
    // freed and the list stays as it was.
    std::unique_ptr<QObject> Obj = CreateClassInstance(GetItemClass());
    RecordToObject(Posted, Obj.get());
    ObjectToRecord(Obj.get(), Posted);
    const qint64 Position = CurRec();
    // With three objects, position 1 inserts before the second one, while position 3, a negative
    // position or an end-of-file record appends.
    if (Posted->BookmarkFlag() == bfEOF || Position < 0 || Position >= GetObjectCount())
      AddObject(std::move(Obj));
    else
      InsertObject(static_cast<int>(Position), std::move(Obj));
  }
  // Comes last, so a failed conversion or list change throws before the base class posts the
  // record.
  TDLDataSet::InternalPost();
}

void TBaseObjectDataSet::InternalDelete() {
  CheckBrowseMode();
  const qint64 Position = CurRec();
  // The object goes first, while `CurRec()` still points at the record that belongs to it.
  if (Position >= 0 && Position < GetObjectCount())
    DeleteObject(static_cast<int>(Position));
  TDLDataSet::InternalDelete();
}

// Returns a detached object, owned by the caller, with the active record's values, including those
// not yet posted. Without an active record it has the class defaults.
std::unique_ptr<QObject> TBaseObjectDataSet::ActiveRecordToObject() {
  std::unique_ptr<QObject> Obj = CreateClassInstance(GetItemClass());
  if (TDLRecData *Rec = ActiveRecData())
    RecordToObject(Rec, Obj.get());
  return Obj;
}

// Fills the record being edited or inserted from Obj. The object in the list changes only on post;
// the event makes bound controls show the new values.
void TBaseObjectDataSet::ObjectToActiveRecord(const QObject *Obj) {
  ORLO_ASSERT(Obj != nullptr && (State() == dsEdit || State() == dsInsert));
  TDLRecData *Rec = ActiveRecData();
  ORLO_ASSERT(Rec != nullptr);
  ObjectToRecord(Obj, Rec);
  DataEvent(deRecordChange);
}

// Compares addresses, not contents, in a linear search; -1 means the object is not in the list.
int TBaseObjectDataSet::IndexOfObject(const QObject *Obj) const {
  for (int I = 0; I < GetObjectCount(); ++I)
    if (GetObject(I) == Obj)
      return I;
  return -1;
}

void TBaseObjectDataSet::RefreshObject(QObject *Obj) {
  const qint64 SavedRecNo = RecNo();
  const int Index = IndexOfObject(Obj);
  // The list can be longer than the records while a refresh is still outstanding, so the index is
  // checked against both.
  if (Index >= 0 && Recs() && Index < Recs()->Count()) {
    TDLRecData *Rec = Recs()->GetItems(Index);
    ObjectToRecord(Obj, Rec);
    Rec->ClearModifiedFlag();
    // Record numbers start at 1, so index 2 is record 3. The cursor visits the changed record for
    // the resync and is put back below.
    SetRecNo(Index + 1);
    Resync({});
    DataEvent(deRecordChange);
  }
  if (SavedRecNo > 0 && SavedRecNo != RecNo())
    SetRecNo(SavedRecNo);
}

void TBaseObjectDataSet::RefreshData() {
  const qint64 SavedRecNo = RecNo();
  Refresh();
  NumberRecords();
  Resync({});
  // The place is restored by number, not by object. If record 5 was current and only 4 remain, the
  // cursor stays where the refresh left it.
  if (SavedRecNo > 0 && SavedRecNo <= RecordCount())
    SetRecNo(SavedRecNo);
}

// Rebuilds all fields and takes titles and visibility from the view model's attributes. Settings
// made earlier on the fields are lost, so this belongs before any manual adjustment. Without a
// view model nothing changes.
void TBaseObjectDataSet::ApplyEditorColumnAttributes(const TObjectEditorContextPtr &Context) {
  std::unique_ptr<TObjectViewModel> ViewModel = TObjectEditor::CreateViewModel(GetItemClass(), Context);
  if (!ViewModel)
    return;
  if (ViewModel->Properties().Count() == 0)
    ViewModel->AddPublishedProperties(GetItemClass());
  // Fields can be rebuilt only while closed; an open dataset is closed here and opened again at
  // the end.
  const bool WasActive = Active();
  if (WasActive)
    Close();
  Fields().Clear();
  FieldDefs().Clear();
  InternalInitFieldDefs();
  CreateFields();
  for (int I = 0; I < FieldCount(); ++I) {
    TField *Field = Fields()[I];
    TProperty *P = ViewModel->GetPropertyByName(Field->FieldName());
    // A field the view model does not know is hidden, not removed, so its data can still be read.
    if (!P) {
      Field->SetVisible(false);
      continue;
    }
    const QString Title = P->GetValue(QStringLiteral("ColumnTitle"));
    if (!Title.isEmpty())
      Field->SetDisplayLabel(Title);
    Field->SetVisible(!AttributeIsFalse(P->GetValue(QStringLiteral("ColumnVisible"))));
  }
  if (WasActive)
    Open();
}

// --- TDLObjectDataSet

TDLObjectDataSet::TDLObjectDataSet(QObject *Owner) : TBaseObjectDataSet(Owner) {
  // Works with `TrackObjectLifetime` in `SetItems`, so that the end of the list reaches
  // `ListDestroyed`.
  AddDestroyListener(TNotifyEvent(this, &TDLObjectDataSet::ListDestroyed));
}

TDLObjectDataSet::~TDLObjectDataSet() {
  // The base destructor closes through its own hooks only, so the items are let go here.
  ForgetItems();
  if (FItems)
    FItems->RemoveObserver(TOrloCollectionNotifyEvent(this, &TDLObjectDataSet::ListChanged));
  RemoveDestroyListener(TNotifyEvent(this, &TDLObjectDataSet::ListDestroyed));
  FItems = nullptr;
}

// For callers that cannot work without a list: throws instead of handing out null. The dataset
// does not own the list.
TOrloObjectListBase &TDLObjectDataSet::List() const {
  if (!FItems)
    throw Exception(QStringLiteral("Unassigned Items property of TDLObjectDataSet"));
  return *FItems;
}

// Null without a list, while closed, or when the cursor is outside the list.
QObject *TDLObjectDataSet::GetCurrent() {
  if (!FItems || !Active())
    return nullptr;
  const qint64 Position = CurRec();
  return Position >= 0 && Position < FItems->Count() ? FItems->GetItem(static_cast<int>(Position)) : nullptr;
}

const QMetaObject *TDLObjectDataSet::GetItemClass() const {
  // A class set explicitly takes precedence over the one the list reports, and allows fields to be
  // defined before a list is assigned.
  if (FItemClass)
    return FItemClass;
  return FItems ? FItems->ItemClass() : nullptr;
}

void TDLObjectDataSet::SetItemClass(const QMetaObject *Value) { FItemClass = Value; }

void TDLObjectDataSet::AddObject(std::unique_ptr<QObject> Obj) {
  TOrloObjectListBase &Target = List();
  // Keeps `ListChanged` from refreshing in the middle of a post. The rollback restores the former
  // value even when the list throws.
  const QScopedValueRollback Lock(FLocked, true);
  Target.Add(std::move(Obj));
}

void TDLObjectDataSet::InsertObject(int Index, std::unique_ptr<QObject> Obj) {
  TOrloObjectListBase &Target = List();
  const QScopedValueRollback Lock(FLocked, true);
  Target.Insert(Index, Obj.get());
  // Released only after `Insert` has returned; if it throws, Obj still owns the object and frees
  // it.
  Obj.release();
}

void TDLObjectDataSet::DeleteObject(int Index) {
  TOrloObjectListBase &Target = List();
  const QScopedValueRollback Lock(FLocked, true);
  Target.Delete(Index);
}

QObject *TDLObjectDataSet::GetObject(int Index) const { return List().GetItem(Index); }
int TDLObjectDataSet::GetObjectCount() const { return FItems ? FItems->Count() : 0; }
TOrloObjectListBase *TDLObjectDataSet::GetItems() const { return FItems; }

void TDLObjectDataSet::SetItems(TOrloObjectListBase *Value) {
  // Assigning the same list again is accepted even while open; a different one requires a closed
  // dataset.
  if (Value == FItems)
    return;
  CheckInactive();
  const TOrloCollectionNotifyEvent Observer(this, &TDLObjectDataSet::ListChanged);
  if (FItems)
    FItems->RemoveObserver(Observer);
  FItems = Value;
  if (!FItems)
    return;
  FItems->AddObserver(Observer);
  TrackObjectLifetime(FItems);
}

void TDLObjectDataSet::Exchange(qint64 RecNo1, qint64 RecNo2) {
  TOrloObjectListBase &Target = List();
  {
    const QScopedValueRollback Lock(FLocked, true);
    // Takes record numbers, the list takes indexes: exchanging records 1 and 3 swaps items 0 and
    // 2. The lock suppresses the refresh from the list's own notification, and a single one
    // follows below.
    Target.Exchange(static_cast<int>(RecNo1 - 1), static_cast<int>(RecNo2 - 1));
  }
  if (Active())
    RefreshData();
}

void TDLObjectDataSet::InternalOpen() {
  // The field definitions come first, so that a missing or unusable item class is reported as such.
  TBaseObjectDataSet::InternalOpen();
  // Called for its exception: with an explicit item class the base open succeeds even without a
  // list.
  List();
  for (int Index = 0; Index < FItems->Count(); ++Index)
    ObserveItem(FItems->GetItem(Index));
}

void TDLObjectDataSet::InternalClose() {
  // Items are observed only while the dataset is open; `InternalOpen` observes them anew.
  ForgetItems();
  TBaseObjectDataSet::InternalClose();
}

void TDLObjectDataSet::ObserveItem(QObject *Item) {
  auto *Observable = dynamic_cast<INotifyPropertyChanged *>(Item);
  // Items without change notification are shown too, but their changes appear only with the next
  // refresh.
  if (!Observable)
    return;
  // An item is registered once even if it is reported again, so one change causes one
  // `ItemChanged`.
  for (const QPointer<QObject> &Known : FObserved)
    if (Known == Item)
      return;
  Observable->AddObserver(TPropertyChangedEvent(this, &TDLObjectDataSet::ItemChanged));
  FObserved.emplace_back(Item);
}

void TDLObjectDataSet::ForgetItem(QObject *Item) {
  for (auto It = FObserved.begin(); It != FObserved.end(); ++It) {
    if (*It != Item)
      continue;
    if (auto *Observable = dynamic_cast<INotifyPropertyChanged *>(Item))
      Observable->RemoveObserver(TPropertyChangedEvent(this, &TDLObjectDataSet::ItemChanged));
    FObserved.erase(It);
    // Erasing invalidates the iterator, so the loop must end here.
    return;
  }
}

void TDLObjectDataSet::ForgetItems() {
  std::vector<QPointer<QObject>> Observed;
  // The member is emptied before observers are removed, so a second call, as from the destructor
  // after a close, finds nothing left to do. Items that were destroyed meanwhile read as null and
  // are skipped.
  Observed.swap(FObserved);
  const TPropertyChangedEvent Observer(this, &TDLObjectDataSet::ItemChanged);
  for (const QPointer<QObject> &Item : Observed)
    if (Item)
      if (auto *Observable = dynamic_cast<INotifyPropertyChanged *>(Item.data()))
        Observable->RemoveObserver(Observer);
}

void TDLObjectDataSet::ItemChanged(QObject *Sender, const QString &) {
  // Changes the dataset writes itself (while posting) arrive while it is editing or inserting.
  if (State() == dsBrowse)
    RefreshObject(Sender);
}

void TDLObjectDataSet::ListChanged(QObject *, QObject *Item, TOrloCollectionNotification Action) {
  switch (Action) {
  case qnAdded:
    if (Active())
      ObserveItem(Item);
    break;
  case qnRemoved:
  case qnExtracted:
    ForgetItem(Item);
    // The item is still in the list now, and Remove and Extract send nothing once it is gone: the records are
    // read again when the event loop is next idle (a deletion refreshes at once on its qnListModified too).
    if (!FLocked)
      ScheduleRefresh();
    return;
  case qnModified:
    // The item itself is observed while the dataset is open; its record is re-read from there.
    return;
  case qnBeginUpdate:
    // The flag pairs one `DisableControls` with one `EnableControls`: a repeated begin does not
    // disable twice, and an end without a begin is ignored.
    if (!FUpdateDisabled) {
      FUpdateDisabled = true;
      DisableControls();
    }
    break;
  case qnEndUpdate:
    if (FUpdateDisabled) {
      FUpdateDisabled = false;
      EnableControls();
    }
    break;
  case qnListModified:
    break;
  }
  // No refresh during the dataset's own list changes, nor while a record is being edited or
  // inserted.
  if (!FLocked && State() == dsBrowse)
    RefreshData();
}

void TDLObjectDataSet::ScheduleRefresh() {
  // Several removals in a row share one refresh: three items removed before the event loop runs
  // cause a single `RefreshData`.
  if (FRefreshQueued)
    return;
  FRefreshQueued = true;
  // With `this` as context, Qt drops the queued call if the dataset is destroyed first. The state
  // is tested when the call runs, since the dataset may have been closed or put into edit by then.
  QMetaObject::invokeMethod(
      this,
      [this] {
        FRefreshQueued = false;
        if (State() == dsBrowse)
          RefreshData();
      },
      Qt::QueuedConnection);
}

void TDLObjectDataSet::ListDestroyed(QObject *Sender) {
  // A list that was assigned earlier and has since been replaced is ignored.
  if (Sender != FItems || !FItems)
    return;
  // The list has freed its items already; they are forgotten without being touched.
  FObserved.clear();
  // Cleared before `Close`, so that closing finds neither list nor items and touches no freed
  // memory.
  FItems = nullptr;
  if (Active())
    Close();
}
