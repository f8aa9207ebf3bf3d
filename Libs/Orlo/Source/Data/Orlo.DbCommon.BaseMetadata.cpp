/*
 * Holds a database schema in memory as observable objects: tables with columns, indexes and
 * triggers, and views with columns. Parents watch their child lists, set or clear the owner of
 * items that come and go and raise property notifications; a table also carries column renames and
 * removals into its index columns. A refresh runs the table step, divides the tables into user and
 * system sublists, runs the view step and gathers the errors into one exception. Separate
 * functions sort items by kind and name and move referenced items ahead of those that refer to
 * them.
 */
#include "Orlo.DbCommon.BaseMetadata.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.System.Exceptions.h"

#include <algorithm>
#include <vector>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// A null Item or one that is no TCloneableItem fails the cast and is left alone, so list observers
// can pass on what they get without a test.
void SetItemOwner(QObject *Item, QObject *Owner) {
  if (auto *Cloneable = qobject_cast<TCloneableItem *>(Item))
    Cloneable->SetOwner(Owner);
}

// Sets the owner of an item entering or leaving a list; other kinds change nothing.
void WireOwner(QObject *Item, TOrloCollectionNotification Action, QObject *Owner) {
  if (Action == qnAdded)
    SetItemOwner(Item, Owner);
  else if (Action == qnRemoved || Action == qnExtracted)
    SetItemOwner(Item, nullptr);
}

// Replaces Target's items by clones of Source's (or empties Target for a null Source).
void CopyListFrom(TOrloObjectListBase &Target, const TOrloObjectListBase *Source) {
  // CopyFrom takes a reference, so null has to be handled first; it means an empty list, which
  // lets the property setters accept null.
  if (Source == nullptr) {
    Target.Clear();
    return;
  }
  Target.CopyFrom(*Source);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TMetadataStringList
// ---------------------------------------------------------------------------------------------------------

TMetadataStringList::TMetadataStringList(QObject *Parent) : TStringList(Parent) {}

// Add, Insert and Delete report a change on each call, while SetStrings, Clear and SetLines
// compare first and stay silent when the contents would remain the same.
qsizetype TMetadataStringList::Add(const QString &S) {
  const qsizetype Index = TStringList::Add(S);
  Changed();
  return Index;
}

void TMetadataStringList::Insert(qsizetype Index, const QString &S) {
  TStringList::Insert(Index, S);
  Changed();
}

void TMetadataStringList::Delete(qsizetype Index) {
  TStringList::Delete(Index);
  Changed();
}

void TMetadataStringList::SetStrings(qsizetype Index, const QString &Value) {
  if (Strings(Index) == Value)
    return;
  TStringList::SetStrings(Index, Value);
  Changed();
}

void TMetadataStringList::Clear() {
  if (Count() == 0)
    return;
  TStringList::Clear();
  Changed();
}

void TMetadataStringList::SetLines(const QStringList &Value) {
  if (Lines() == Value)
    return;
  TStringList::SetLines(Value);
  Changed();
}

// A temporary list splits the text so that SetLines can compare lines; a text that yields the
// current lines fires no change.
void TMetadataStringList::SetText(const QString &Value) {
  TStringList Parsed;
  Parsed.SetText(Value);
  SetLines(Parsed.Lines());
}

void TMetadataStringList::CopyProperties(QObject *Source) {
  Q_UNUSED(Source);
  Changed();
}

void TMetadataStringList::Changed() {
  if (FOnChange)
    FOnChange();
}

// ---------------------------------------------------------------------------------------------------------
// TCloneableItem, TBaseConstraintInfo, TMetadataBaseItem
// ---------------------------------------------------------------------------------------------------------

TCloneableItem::TCloneableItem() = default;

// Setting the owner that the item already has is silent, so wiring an item again raises no second
// notification.
void TCloneableItem::SetOwner(QObject *Value) {
  if (FOwner == Value)
    return;
  FOwner = Value;
  NotifyPropertyChanged(QStringLiteral("Owner"));
}

bool TCloneableItem::TrackObservers() const { return false; }

void TCloneableItem::NotifyPropertyChanged(const QString &PropertyName) {
  TNotifyPropertyChanged::NotifyPropertyChanged(PropertyName);
}

// The owner is written straight to the field, so copying raises no "Owner" notification. A Source
// of another class, or null, changes nothing.
void TCloneableItem::CopyProperties(QObject *Source) {
  if (const auto *Item = qobject_cast<const TCloneableItem *>(Source))
    FOwner = Item->Owner();
}

TBaseConstraintInfo::TBaseConstraintInfo() = default;

TMetadataBaseItem::TMetadataBaseItem() : FReferences(std::make_unique<TCloneableItemList>(false)) {
  FReferences->AddObserver(TOrloCollectionNotifyEvent(this, &TMetadataBaseItem::ReferencesChanged));
}

// The observer is taken off before the members are destroyed, so the list cannot call back into an
// object whose destruction has begun.
TMetadataBaseItem::~TMetadataBaseItem() {
  FReferences->RemoveObserver(TOrloCollectionNotifyEvent(this, &TMetadataBaseItem::ReferencesChanged));
}

void TMetadataBaseItem::SetReferences(const TOrloObjectListBase *Value) {
  // The list names objects that others own: it takes the same references, never clones, whatever the
  // ownership of Value.
  if (Value == FReferences.get())
    return;
  // The update is closed on the failure path too; otherwise the list would be left inside an open
  // update. A failure midway keeps the references added so far.
  FReferences->BeginUpdate();
  try {
    // The item's own list was ruled out above, since this Clear would empty the source before it
    // is read.
    FReferences->Clear();
    if (Value != nullptr)
      for (int Index = 0; Index < Value->Count(); ++Index)
        FReferences->Add(Value->GetItem(Index));
  } catch (...) {
    FReferences->EndUpdate();
    throw;
  }
  FReferences->EndUpdate();
}

bool TMetadataBaseItem::TrackObservers() const { return true; }

// FDDL keeps the last text to compare with. The new text is stored before "DDL" is announced, so
// observers already read the current one.
void TMetadataBaseItem::RefreshDDL() {
  const QString Text = GetDDLText();
  if (Text == FDDL)
    return;
  FDDL = Text;
  NotifyPropertyChanged(QStringLiteral("DDL"));
}

QString TMetadataBaseItem::GetName() const { return QString(); }

// Rank of the kind of item for CompareMetadataItems, lower first: tables answer 1, views 2,
// indexes 3 and triggers 4; a class without its own rank has 0.
qint32 TMetadataBaseItem::GetSortOrder() const { return 0; }

QString TMetadataBaseItem::GetDDLText() const { return QString(); }

void TMetadataBaseItem::Clear() { FReferences->Clear(); }

// The flag stops recursion: a "References" handler that changes the list again triggers no nested
// notification. It has to be reset on the exception path as well, or the item would never report a
// reference change again.
void TMetadataBaseItem::ReferencesChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
  Q_UNUSED(Sender);
  Q_UNUSED(Item);
  Q_UNUSED(Action);
  if (FNotifyingReferences)
    return;
  FNotifyingReferences = true;
  try {
    NotifyPropertyChanged(QStringLiteral("References"));
  } catch (...) {
    FNotifyingReferences = false;
    throw;
  }
  FNotifyingReferences = false;
}

// ---------------------------------------------------------------------------------------------------------
// Columns and index columns
// ---------------------------------------------------------------------------------------------------------

TBaseFieldInfo::TBaseFieldInfo() = default;

void TBaseFieldInfo::SetFieldName(const QString &Value) {
  // The comparison is exact, so going from id to ID counts as a rename.
  if (FFieldName == Value)
    return;
  // The old name is copied before it is overwritten because DoRename needs both. The rename event
  // precedes the property notification, so the owning table has already updated its index columns
  // when "FieldName" observers run.
  const QString OldName = FFieldName;
  FFieldName = Value;
  DoRename(OldName, Value);
  NotifyPropertyChanged(QStringLiteral("FieldName"));
}

// A scale counts only together with a size: DECIMAL with size 10 and scale 2 gives DECIMAL(10, 2),
// size 10 alone gives DECIMAL(10), and scale 2 without a size gives just DECIMAL.
QString TBaseFieldInfo::FullSQLType() const {
  QString Result = FSQLType;
  if (FSize.isEmpty())
    return Result;
  Result += QLatin1Char('(') + FSize;
  if (!FScale.isEmpty())
    Result += QStringLiteral(", ") + FScale;
  return Result + QLatin1Char(')');
}

void TBaseFieldInfo::DoRename(const QString &OldName, const QString &NewName) {
  if (FOnRename)
    FOnRename(this, OldName, NewName);
}

TBaseIndexFieldInfo::TBaseIndexFieldInfo() = default;

void TBaseIndexFieldInfo::SetFieldName(const QString &Value) { SetField(FFieldName, Value, "FieldName"); }

// ---------------------------------------------------------------------------------------------------------
// Indexes, triggers, views
// ---------------------------------------------------------------------------------------------------------

TBaseIndexInfo::TBaseIndexInfo() : FIndexFields(std::make_unique<TBaseIndexFieldInfoList>()) {
  FIndexFields->AddObserver(TOrloCollectionNotifyEvent(this, &TBaseIndexInfo::IndexFieldsChanged));
}

TBaseIndexInfo::~TBaseIndexInfo() {
  FIndexFields->RemoveObserver(TOrloCollectionNotifyEvent(this, &TBaseIndexInfo::IndexFieldsChanged));
}

void TBaseIndexInfo::SetIndexFields(const TOrloObjectListBase *Value) { CopyListFrom(*FIndexFields, Value); }

void TBaseIndexInfo::SetOptions(TIndexOptions Value) { SetField(FOptions, Value, "Options"); }

// Primary is tested first and wins: an index with both flags reads PRIMARY KEY. With neither flag
// the text is empty.
QString TBaseIndexInfo::OptionsStr() const {
  if (FOptions.testFlag(ixPrimary))
    return QStringLiteral("PRIMARY KEY");
  if (FOptions.testFlag(ixUnique))
    return QStringLiteral("UNIQUE");
  return QString();
}

QString TBaseIndexInfo::GetName() const { return FIndexName; }

qint32 TBaseIndexInfo::GetSortOrder() const { return 3; }

// The inherited Clear drops the references; the index's own values are then reset through their
// setters rather than by writing the fields.
void TBaseIndexInfo::Clear() {
  TMetadataBaseItem::Clear();
  FIndexFields->Clear();
  SetIndexName(QString());
  SetOptions(TIndexOptions());
  SetSQL(QString());
}

std::unique_ptr<TBaseIndexFieldInfo> TBaseIndexInfo::CreateIndexField() const {
  return std::make_unique<TBaseIndexFieldInfo>();
}

// Built anew on each call, in the order of the list; an index without columns gives an empty
// string.
QString TBaseIndexInfo::GetIndexFieldsDisplay() const {
  QStringList Names;
  for (const TBaseIndexFieldInfo *Field : *FIndexFields)
    Names.append(QuoteIdentifierIfNeeded(Field->FieldName()));
  return Names.join(QStringLiteral(", "));
}

void TBaseIndexInfo::IndexFieldsChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
  Q_UNUSED(Sender);
  WireOwner(Item, Action, this);
  NotifyPropertyChanged(QStringLiteral("IndexFields"));
  // The display text is derived from the columns, so it is announced with them; a control bound to
  // it would otherwise keep the old text.
  NotifyPropertyChanged(QStringLiteral("IndexFieldsDisplay"));
}

TBaseTriggerInfo::TBaseTriggerInfo() = default;

QString TBaseTriggerInfo::GetName() const { return FTriggerName; }

qint32 TBaseTriggerInfo::GetSortOrder() const { return 4; }

void TBaseTriggerInfo::Clear() {
  TMetadataBaseItem::Clear();
  SetSQL(QString());
  SetTriggerName(QString());
  SetIsTemporary(false);
}

TBaseViewInfo::TBaseViewInfo() : FFields(std::make_unique<TBaseFieldInfoList>()) {
  FFields->AddObserver(TOrloCollectionNotifyEvent(this, &TBaseViewInfo::FieldsChanged));
}

TBaseViewInfo::~TBaseViewInfo() {
  FFields->RemoveObserver(TOrloCollectionNotifyEvent(this, &TBaseViewInfo::FieldsChanged));
}

void TBaseViewInfo::SetFields(const TOrloObjectListBase *Value) { CopyListFrom(*FFields, Value); }

// List is replaced, not extended; the names follow the column order and are not quoted.
void TBaseViewInfo::GetFieldNames(QStringList &List) const {
  List.clear();
  for (const TBaseFieldInfo *Field : *FFields)
    List.append(Field->FieldName());
}

QString TBaseViewInfo::GetName() const { return FViewName; }

qint32 TBaseViewInfo::GetSortOrder() const { return 2; }

void TBaseViewInfo::Clear() {
  TMetadataBaseItem::Clear();
  SetSQL(QString());
  SetViewName(QString());
  FFields->Clear();
  SetIsTemporary(false);
}

std::unique_ptr<TBaseFieldInfo> TBaseViewInfo::CreateField() const { return std::make_unique<TBaseFieldInfo>(); }

QString TBaseViewInfo::GetFullViewName() const { return FViewName; }

QString TBaseViewInfo::GetNativeFullViewName() const { return FViewName; }

// Unlike the table's FieldsChanged, this hooks no rename handler and has no indexes to adjust.
void TBaseViewInfo::FieldsChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
  Q_UNUSED(Sender);
  WireOwner(Item, Action, this);
  NotifyPropertyChanged(QStringLiteral("Fields"));
}

// ---------------------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------------------

TBaseTableInfo::TBaseTableInfo()
    : FFields(std::make_unique<TBaseFieldInfoList>()), FIndexes(std::make_unique<TBaseIndexInfoList>()),
      FTriggers(std::make_unique<TBaseTriggerInfoList>()) {
  // FieldsChanged also works on FIndexes, so all three lists exist before the first observer is
  // attached.
  FFields->AddObserver(TOrloCollectionNotifyEvent(this, &TBaseTableInfo::FieldsChanged));
  FIndexes->AddObserver(TOrloCollectionNotifyEvent(this, &TBaseTableInfo::IndexesChanged));
  FTriggers->AddObserver(TOrloCollectionNotifyEvent(this, &TBaseTableInfo::TriggersChanged));
}

TBaseTableInfo::~TBaseTableInfo() {
  FTriggers->RemoveObserver(TOrloCollectionNotifyEvent(this, &TBaseTableInfo::TriggersChanged));
  FIndexes->RemoveObserver(TOrloCollectionNotifyEvent(this, &TBaseTableInfo::IndexesChanged));
  FFields->RemoveObserver(TOrloCollectionNotifyEvent(this, &TBaseTableInfo::FieldsChanged));
}

void TBaseTableInfo::SetFields(const TOrloObjectListBase *Value) { CopyListFrom(*FFields, Value); }

void TBaseTableInfo::SetIndexes(const TOrloObjectListBase *Value) { CopyListFrom(*FIndexes, Value); }

void TBaseTableInfo::SetTriggers(const TOrloObjectListBase *Value) { CopyListFrom(*FTriggers, Value); }

void TBaseTableInfo::GetFieldNames(QStringList &List) const {
  List.clear();
  for (const TBaseFieldInfo *Field : *FFields)
    List.append(Field->FieldName());
}

// Linear search that answers the first match, or null when no column matches. The field stays in
// the table's list, so the caller must not delete it.
TBaseFieldInfo *TBaseTableInfo::FieldByName(const QString &FieldName) const {
  for (TBaseFieldInfo *Field : *FFields)
    if (SameIdentifier(Field->FieldName(), FieldName))
      return Field;
  return nullptr;
}

QString TBaseTableInfo::GetName() const { return FTableName; }

qint32 TBaseTableInfo::GetSortOrder() const { return 1; }

void TBaseTableInfo::Clear() {
  TMetadataBaseItem::Clear();
  SetTableName(QString());
  FFields->Clear();
  FIndexes->Clear();
  FTriggers->Clear();
  SetIsSystemTable(false);
  SetIsTemporary(false);
}

void TBaseTableInfo::DoFieldRename(const QString &OldName, const QString &NewName) {
  if (FOnFieldRename)
    FOnFieldRename(this, OldName, NewName);
}

void TBaseTableInfo::DoFieldDelete(const QString &FieldName) {
  if (FOnFieldDelete)
    FOnFieldDelete(this, FieldName);
}

// The event comes first: its handler finds the field under the new name but the index columns
// still under the old one. Then every matching column in every index is renamed, so the indexes
// keep pointing at an existing field.
void TBaseTableInfo::FieldRenamed(QObject *Sender, const QString &OldName, const QString &NewName) {
  Q_UNUSED(Sender);
  DoFieldRename(OldName, NewName);
  for (const TBaseIndexInfo *Index : *FIndexes)
    for (TBaseIndexFieldInfo *Field : *Index->IndexFields())
      if (SameTextLower(Field->FieldName(), OldName))
        Field->SetFieldName(NewName);
}

// The handler of the delete event runs while the index columns are still in place. An index that
// loses its last column here stays in the table, empty.
void TBaseTableInfo::FieldDeleted(const QString &FieldName) {
  DoFieldDelete(FieldName);
  for (const TBaseIndexInfo *Index : *FIndexes) {
    TBaseIndexFieldInfoList &Fields = *Index->IndexFields();
    // Runs backwards because Delete shifts the later columns down. With columns a, b, b and b
    // deleted, positions 2 and 1 go in turn; counting up would remove position 1 and then step
    // past the second b.
    for (int Position = Fields.Count() - 1; Position >= 0; --Position)
      if (SameTextLower(Fields.Items(Position)->FieldName(), FieldName))
        Fields.Delete(Position);
  }
}

std::unique_ptr<TBaseFieldInfo> TBaseTableInfo::CreateField() const { return std::make_unique<TBaseFieldInfo>(); }

std::unique_ptr<TBaseTriggerInfo> TBaseTableInfo::CreateTrigger() const { return std::make_unique<TBaseTriggerInfo>(); }

QString TBaseTableInfo::GetFullTableName() const { return FTableName; }

QString TBaseTableInfo::GetNativeFullTableName() const { return FTableName; }

void TBaseTableInfo::FieldsChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
  Q_UNUSED(Sender);
  if (auto *Field = qobject_cast<TBaseFieldInfo *>(Item)) {
    if (Action == qnAdded) {
      Field->SetOwner(this);
      // Routes renames of this field to FieldRenamed. The field has one handler, so one set
      // earlier is replaced.
      Field->SetOnRename(TRenameEvent(this, &TBaseTableInfo::FieldRenamed));
    } else if (Action == qnRemoved || Action == qnExtracted) {
      Field->SetOwner(nullptr);
      // The handler is cut because an extracted field can live on, and renaming it later must not
      // touch this table's indexes. The item must still exist at this point, as its name is read
      // next.
      Field->SetOnRename(TRenameEvent());
      FieldDeleted(Field->FieldName());
    }
  }
  // Raised for whatever action arrives, and after the index columns were adjusted, so observers
  // see fields and indexes in step.
  NotifyPropertyChanged(QStringLiteral("Fields"));
}

void TBaseTableInfo::IndexesChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
  Q_UNUSED(Sender);
  WireOwner(Item, Action, this);
  // Unlike "Fields", this is raised only for the actions that ChangesContents accepts.
  if (ChangesContents(Action))
    NotifyPropertyChanged(QStringLiteral("Indexes"));
}

void TBaseTableInfo::TriggersChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
  Q_UNUSED(Sender);
  WireOwner(Item, Action, this);
  if (ChangesContents(Action))
    NotifyPropertyChanged(QStringLiteral("Triggers"));
}

// ---------------------------------------------------------------------------------------------------------
// Dependency order
// ---------------------------------------------------------------------------------------------------------

bool SortByReferences(QList<QObject *> &List, const std::function<int(const QObject *, const QObject *)> &Compare,
                      const std::function<bool(const QObject *, const QObject *)> &References) {
  // The basic order comes from Compare. The sort is stable, so ties keep their incoming order, and
  // the passes below disturb the result only where a reference demands it.
  std::stable_sort(List.begin(), List.end(),
                   [&Compare](const QObject *A, const QObject *B) { return Compare(A, B) < 0; });
  // Bounds the passes, because circular references never settle: two items that refer to each
  // other swap in each pass until the limit of 4 ends the loop with false. With [A, B] where only
  // A refers to B, pass 1 gives [B, A], pass 2 moves nothing, and 2 < 4 answers true.
  const qsizetype Limit = 2 * List.size();
  qsizetype Passes = 0;
  bool Moved = true;
  while (Moved && (Passes == 0 || Passes < Limit)) {
    Moved = false;
    ++Passes;
    const qsizetype Count = List.size();
    for (qsizetype I = 0; I < Count; ++I)
      for (qsizetype J = I + 1; J < List.size(); ++J)
        if (References(List.at(I), List.at(J))) {
          List.move(J, I);
          Moved = true;
        }
  }
  return Passes < Limit;
}

// Sorts by kind and name, then moves each item's direct references ahead of it; the result tells
// whether the order settled within the pass limit.
bool SortByReferences(QList<QObject *> &List) {
  return SortByReferences(List, &CompareMetadataItems, &MetadataItemReferences);
}

namespace {

// What `CompareMetadataItems` reads of an item.
struct TMetadataSortKey {
  // Not const, because SortMetadataItems writes the pointer back into its list.
  QObject *Item = nullptr;
  const QMetaObject *Class = nullptr;
  qint32 SortOrder = 0;
  QString Name;
};

// Object must be a TMetadataBaseItem, as the cast result is used right after the assertion. With
// WithName false the name stays empty, which spares the unquoting when only class and rank are
// needed.
TMetadataSortKey SortKeyOf(const QObject *Object, bool WithName) {
  const auto *Item = qobject_cast<const TMetadataBaseItem *>(Object);
  ORLO_ASSERT(Item != nullptr);
  TMetadataSortKey Key;
  Key.Item = const_cast<QObject *>(Object);
  // This is the class of the actual object, so two different descendants of one base count as
  // different classes.
  Key.Class = Item->metaObject();
  Key.SortOrder = Item->SortOrder();
  if (WithName)
    Key.Name = UnquoteIdentifier(Item->Name());
  return Key;
}

// Folds only A to Z and compares other characters by their UTF-16 value, so the order does not
// depend on the locale. "Tab" against "table" is equal over three characters, then the shorter one
// comes first (-1); "abC" against "ABD" is decided by c < d.
int CompareNamesIgnoringAsciiCase(const QString &NameA, const QString &NameB) {
  for (qsizetype Index = 0; Index < qMin(NameA.size(), NameB.size()); ++Index) {
    char16_t CharA = NameA.at(Index).unicode();
    char16_t CharB = NameB.at(Index).unicode();
    if (CharA >= u'A' && CharA <= u'Z')
      CharA = char16_t(CharA + (u'a' - u'A'));
    if (CharB >= u'A' && CharB <= u'Z')
      CharB = char16_t(CharB + (u'a' - u'A'));
    if (CharA != CharB)
      return CharA < CharB ? -1 : 1;
  }
  return NameA.size() == NameB.size() ? 0 : (NameA.size() < NameB.size() ? -1 : 1);
}

// Names decide only within one class. A table (1) against a view (2) gives -1 whatever they are
// called.
int CompareSortKeys(const TMetadataSortKey &A, const TMetadataSortKey &B) {
  if (A.Class != B.Class)
    return A.SortOrder - B.SortOrder;
  return CompareNamesIgnoringAsciiCase(A.Name, B.Name);
}

} // namespace

// The keys are made without names, so names are fetched and unquoted only when both items have the
// same class and the comparison needs them.
int CompareMetadataItems(const QObject *A, const QObject *B) {
  const TMetadataSortKey KeyA = SortKeyOf(A, false);
  const TMetadataSortKey KeyB = SortKeyOf(B, false);
  if (KeyA.Class != KeyB.Class)
    return KeyA.SortOrder - KeyB.SortOrder;
  return CompareNamesIgnoringAsciiCase(UnquoteIdentifier(qobject_cast<const TMetadataBaseItem *>(A)->Name()),
                                       UnquoteIdentifier(qobject_cast<const TMetadataBaseItem *>(B)->Name()));
}

// Decides whether a table reports "Indexes" and "Triggers". An action that is not listed here
// answers false, so a new kind of change has to be added to be reported.
bool ChangesContents(TOrloCollectionNotification Action) {
  switch (Action) {
  case qnAdded:
  case qnRemoved:
  case qnExtracted:
  case qnModified:
  case qnListModified:
    return true;
  default:
    return false;
  }
}

// Gives the order of CompareMetadataItems but unquotes each name once instead of in every
// comparison. The list keeps the same pointers and only their positions change.
void SortMetadataItems(QList<QObject *> &List) {
  std::vector<TMetadataSortKey> Keys;
  Keys.reserve(static_cast<size_t>(List.size()));
  for (const QObject *Object : List)
    Keys.push_back(SortKeyOf(Object, true));
  std::stable_sort(Keys.begin(), Keys.end(),
                   [](const TMetadataSortKey &A, const TMetadataSortKey &B) { return CompareSortKeys(A, B) < 0; });
  for (qsizetype Index = 0; Index < List.size(); ++Index)
    List[Index] = Keys[static_cast<size_t>(Index)].Item;
}

// Looks at direct references only; a chain from A over B to C is resolved by the repeated passes
// of SortByReferences.
bool MetadataItemReferences(const QObject *A, const QObject *B) {
  const auto *ItemA = qobject_cast<const TMetadataBaseItem *>(A);
  ORLO_ASSERT(ItemA != nullptr);
  return ItemA->References()->IndexOf(B) >= 0;
}

// ---------------------------------------------------------------------------------------------------------
// TBaseMetadata
// ---------------------------------------------------------------------------------------------------------

TBaseMetadata::TBaseMetadata(QObject *AOwner)
    : QObject(AOwner), FTables(std::make_unique<TBaseTableInfoList>()),
      FUserTables(std::make_unique<TBaseTableInfoList>(false)),
      FSystemTables(std::make_unique<TSystemTableInfoList>(false)), FViews(std::make_unique<TBaseViewInfoList>()) {
  // Only the two owning lists are observed. If the sublists were too, clearing them in SplitTables
  // would run WireOwner and could take the owner from tables that are still in FTables.
  FTables->AddObserver(TOrloCollectionNotifyEvent(this, &TBaseMetadata::ListChanged));
  FViews->AddObserver(TOrloCollectionNotifyEvent(this, &TBaseMetadata::ListChanged));
}

TBaseMetadata::~TBaseMetadata() {
  FViews->RemoveObserver(TOrloCollectionNotifyEvent(this, &TBaseMetadata::ListChanged));
  FTables->RemoveObserver(TOrloCollectionNotifyEvent(this, &TBaseMetadata::ListChanged));
  // The sublists go first so that they never hold freed tables.
  FUserTables.reset();
  FSystemTables.reset();
  FTables.reset();
  FViews.reset();
}

// Sums over FTables, so the indexes of system tables are included.
qint32 TBaseMetadata::IndexCount() const {
  qint32 Count = 0;
  for (const TBaseTableInfo *Table : *FTables)
    Count += Table->Indexes()->Count();
  return Count;
}

qint32 TBaseMetadata::TriggerCount() const {
  qint32 Count = 0;
  for (const TBaseTableInfo *Table : *FTables)
    Count += Table->Triggers()->Count();
  return Count;
}

namespace {

// Both names go through FullObjectName so that they are in the same form when compared.
bool SameFullName(const QString &Candidate, const QString &Searched) {
  return SameObjectName(FullObjectName(Candidate), FullObjectName(Searched), false);
}

} // namespace

// Answers the first match. TableInfo is set to null at the start, so after a failed search it
// holds no leftover pointer.
bool TBaseMetadata::FindTable(const QString &TableName, TBaseTableInfo *&TableInfo) const {
  TableInfo = nullptr;
  for (TBaseTableInfo *Table : *FTables)
    if (SameFullName(Table->TableName(), TableName)) {
      TableInfo = Table;
      return true;
    }
  return false;
}

bool TBaseMetadata::FindView(const QString &ViewName, TBaseViewInfo *&ViewInfo) const {
  ViewInfo = nullptr;
  for (TBaseViewInfo *View : *FViews)
    if (SameFullName(View->ViewName(), ViewName)) {
      ViewInfo = View;
      return true;
    }
  return false;
}

// TableInfo must not be used after this call.
void TBaseMetadata::RemoveTable(TBaseTableInfo *TableInfo) {
  // The sublists must not keep a freed table.
  FUserTables->Extract(TableInfo);
  FSystemTables->Extract(TableInfo);
  FTables->Remove(TableInfo);
}

// Errors do not stop the refresh: the steps collect them, and one exception lists them all at the
// end, so what was loaded stays in the lists when it is raised.
void TBaseMetadata::RefreshSchema() {
  QStringList Errors;
  RefreshObjects(Errors);
  QString Text;
  for (const QString &Line : Errors)
    Text += Line + CrLf;
  // Each entry adds a line break, so even an empty error text makes Text non-empty and raises the
  // exception.
  if (!Text.isEmpty())
    throw ECustomException(QStringLiteral("The following errors were encountered while refreshing schema: ") + CrLf +
                           CrLf + Text);
}

// Rebuilds both sublists from FTables and has to run again whenever tables were loaded, since
// adding to FTables alone does not update them. Each table lands in exactly one of the two.
void TBaseMetadata::SplitTables() {
  FUserTables->Clear();
  FSystemTables->Clear();
  for (TBaseTableInfo *Table : *FTables) {
    if (Table->IsSystemTable())
      FSystemTables->Add(Table);
    else
      FUserTables->Add(Table);
  }
}

// Loads nothing and adds no error here, so RefreshSchema then leaves FTables as it was and raises
// nothing.
void TBaseMetadata::RefreshTables(QStringList &Errors) { Q_UNUSED(Errors); }

void TBaseMetadata::RefreshViews(QStringList &Errors) { Q_UNUSED(Errors); }

// List is left as passed, so earlier entries remain; GetTriggerNames, in contrast, empties its
// list.
void TBaseMetadata::GetTableNames(QStringList &List, bool SystemTables) {
  Q_UNUSED(List);
  Q_UNUSED(SystemTables);
}

void TBaseMetadata::GetViewNames(QStringList &List) { Q_UNUSED(List); }

// Answers null here, as CreateViewInfo does, so the result needs a test before use;
// CreateFieldInfo does make an object.
std::unique_ptr<TBaseTableInfo> TBaseMetadata::CreateTableInfo() const { return nullptr; }

std::unique_ptr<TBaseViewInfo> TBaseMetadata::CreateViewInfo() const { return nullptr; }

// Like the other DDL queries here, answers an empty string for any name instead of raising an
// error.
QString TBaseMetadata::GetTableDDL(const QString &FullName) {
  Q_UNUSED(FullName);
  return QString();
}

QString TBaseMetadata::GetViewDDL(const QString &FullName) {
  Q_UNUSED(FullName);
  return QString();
}

QString TBaseMetadata::GetObjectDDL(const QString &OwnerName, const QString &ObjectName) {
  Q_UNUSED(OwnerName);
  Q_UNUSED(ObjectName);
  return QString();
}

QString TBaseMetadata::GetTriggerDDL(const QString &OwnerName, const QString &ObjectName, bool IsTemporary) {
  Q_UNUSED(OwnerName);
  Q_UNUSED(ObjectName);
  Q_UNUSED(IsTemporary);
  return QString();
}

void TBaseMetadata::GetTriggerNames(const QString &TableName, QStringList &TriggerNames) {
  Q_UNUSED(TableName);
  TriggerNames.clear();
}

void TBaseMetadata::GetTemporaryTriggerNames(const QString &TableName, QStringList &TriggerNames) {
  Q_UNUSED(TableName);
  TriggerNames.clear();
}

bool TBaseMetadata::IsSystemTable(const QString &TableName) {
  Q_UNUSED(TableName);
  return false;
}

bool TBaseMetadata::IsTemporaryTable(const QString &TableName) {
  Q_UNUSED(TableName);
  return false;
}

bool TBaseMetadata::IsTemporaryView(const QString &ViewName) {
  Q_UNUSED(ViewName);
  return false;
}

std::unique_ptr<TBaseFieldInfo> TBaseMetadata::CreateFieldInfo() const { return std::make_unique<TBaseFieldInfo>(); }

// The order matters: SplitTables needs the loaded tables, and with the split done before the
// views, the view step already finds current sublists.
void TBaseMetadata::RefreshObjects(QStringList &Errors) {
  RefreshTables(Errors);
  SplitTables();
  RefreshViews(Errors);
}

// The sublists are emptied before FTables so that they never point at tables already freed. The
// two refresh options go back to ignoring errors and leaving out system tables.
void TBaseMetadata::Clear() {
  FUserTables->Clear();
  FSystemTables->Clear();
  FTables->Clear();
  FViews->Clear();
  FIgnoreRefreshErrors = true;
  FIncludeSystemTables = false;
}

void TBaseMetadata::Refresh() { RefreshSchema(); }

// Tables are searched first, so a table hides a view of the same name. When nothing is found Obj
// keeps its previous value, unlike in FindTable, so only the result tells whether it is valid.
bool TBaseMetadata::FindObject(const QString &ObjectName, TMetadataBaseItem *&Obj) const {
  TBaseTableInfo *Table = nullptr;
  if (FindTable(ObjectName, Table)) {
    Obj = Table;
    return true;
  }
  TBaseViewInfo *View = nullptr;
  if (FindView(ObjectName, View)) {
    Obj = View;
    return true;
  }
  return false;
}

// Tables and views get this object as owner on entering their list and lose it on leaving; no
// property notification is raised.
void TBaseMetadata::ListChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
  Q_UNUSED(Sender);
  WireOwner(Item, Action, this);
}

void InitializeBaseMetadata() {
  RegisterClass<TMetadataStringList>();
  RegisterClass<TCloneableItem>();
  RegisterClass<TBaseConstraintInfo>();
  RegisterClass<TMetadataBaseItem>();
  RegisterClass<TBaseFieldInfo>();
  RegisterClass<TBaseIndexFieldInfo>();
  RegisterClass<TBaseIndexInfo>();
  RegisterClass<TBaseTriggerInfo>();
  RegisterClass<TBaseViewInfo>();
}
