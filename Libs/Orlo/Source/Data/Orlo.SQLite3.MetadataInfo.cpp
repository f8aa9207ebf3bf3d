/*
 * Keeps the in-memory description of SQLite schema items in step with itself and with the CREATE
 * text generated from it. A setter or list change reaches NotifyPropertyChanged, which in tables,
 * views and virtual tables runs the inherited announcement and then either counts the change in an
 * open update bracket or rebuilds the script. The owned lists and string lists report through
 * observers and OnChange handlers, which the constructors connect and the destructors disconnect
 * before the lists go. Column renames and deletions are carried from the table into its
 * constraints, keys and trigger column lists. Code making several changes at once should wrap them
 * in BeginUpdate and EndUpdate, so that the script is built once.
 */
#include "Orlo.SQLite3.MetadataInfo.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.SQLGen.h"

namespace {

// Line ending of the DDL texts, the same on every platform.
const QString CrLf = QStringLiteral("\r\n");

// Shared by the list observers to keep an item's owner equal to the object whose list holds it. An
// item that leaves, whether removed or extracted, loses its owner, so it does not keep pointing at
// a holder it no longer belongs to. Other actions leave the owner alone.
void WireOwner(QObject *Item, TOrloCollectionNotification Action, QObject *Owner) {
  auto *Cloneable = qobject_cast<TCloneableItem *>(Item);
  // qobject_cast gives null for a null Item as well as for one of another class, so both end here.
  if (Cloneable == nullptr)
    return;
  if (Action == qnAdded)
    Cloneable->SetOwner(Owner);
  else if (Action == qnRemoved || Action == qnExtracted)
    Cloneable->SetOwner(nullptr);
}

// Fills the existing list instead of replacing it, so its observers and the pointers handed out by
// the accessors stay valid. A null Source means "no items".
void CopyListFrom(TOrloObjectListBase &Target, const TOrloObjectListBase *Source) {
  if (Source == nullptr) {
    Target.Clear();
    return;
  }
  Target.CopyFrom(*Source);
}

// Writes into the existing string list, which keeps its OnChange handler connected; a null Source
// empties it.
void AssignLines(TMetadataStringList &Target, const TStringList *Source) {
  if (Source == nullptr)
    Target.Clear();
  else
    Target.SetLines(Source->Lines());
}

// The single display form for plain name lists (child and parent keys, trigger columns, view
// columns), so they all quote alike.
QString JoinNamesIfNeeded(const QStringList &Names) { return JoinIdentifierList(Names, false, QLatin1Char(',')); }

// Renames every line equal to OldName (ASCII case ignored).
void RenameLines(TMetadataStringList &Lines, const QString &OldName, const QString &NewName) {
  for (qsizetype Index = 0; Index < Lines.Count(); ++Index)
    if (SameTextLower(Lines.Strings(Index), OldName))
      Lines.SetStrings(Index, NewName);
}

// Removes every line equal to Name (ASCII case ignored), from the last to the first.
void DeleteLines(TMetadataStringList &Lines, const QString &Name) {
  // Walking backwards keeps the indexes still to be visited valid after a Delete, so two equal
  // neighbours are both removed.
  for (qsizetype Index = Lines.Count() - 1; Index >= 0; --Index)
    if (SameTextLower(Lines.Strings(Index), Name))
      Lines.Delete(Index);
}

// Counterpart of RenameLines for lists of column objects. Going through SetFieldName also applies
// its rule that a non-empty name empties the expression.
template <typename T>
void RenameIndexFields(const TOrloObjectList<T> &Fields, const QString &OldName, const QString &NewName) {
  for (T *Field : Fields)
    if (SameTextLower(Field->FieldName(), OldName))
      Field->SetFieldName(NewName);
}

template <typename T> void DeleteIndexFields(TOrloObjectList<T> &Fields, const QString &Name) {
  // Counts down because Delete shifts later items forward. With fields a, b, b and Name "B", index
  // 2 goes, then index 1, and a remains; counting up would step over the second b.
  for (int Index = Fields.Count() - 1; Index >= 0; --Index)
    if (SameTextLower(Fields.Items(Index)->FieldName(), Name))
      Fields.Delete(Index);
}

// The announcement step of a table, view or virtual table: count inside a bracket, else rebuild.
template <typename TInfo> void AfterAnnouncement(TInfo &Info, TGeneratedSQLLock &Lock, const QString &Name) {
  // The objects an item depends on take no part in its generated SQL (the schema model sets them for every
  // table and view after each refresh), and neither does the list that holds it.
  if (Name == QLatin1String("References") || Name == QLatin1String("Owner"))
    return;
  // The bracket is tested before the name, so inside a bracket even a "GeneratedSQL" announcement
  // is counted.
  if (Lock.LockCount != 0) {
    ++Lock.UpdateCount;
    return;
  }
  // UpdateGeneratedSQL announces "GeneratedSQL" itself and that announcement comes back here.
  // Without this test a changed text would trigger another rebuild from within its own
  // announcement.
  if (Name != QLatin1String("GeneratedSQL"))
    Info.UpdateGeneratedSQL();
}

// Brackets nest. Only the outermost one resets the change count, so an inner BeginUpdate does not
// lose changes counted before it.
void BeginLock(TGeneratedSQLLock &Lock) {
  if (Lock.LockCount == 0)
    Lock.UpdateCount = 0;
  ++Lock.LockCount;
}

// True when the outermost bracket closed after a counted change.
bool EndLock(TGeneratedSQLLock &Lock) {
  // An EndUpdate without an open bracket is ignored, and the count cannot become negative.
  if (Lock.LockCount <= 0)
    return false;
  --Lock.LockCount;
  // Example: Begin, Begin, three changes, End, End. The first End leaves LockCount at 1 and
  // returns false; the second reaches 0 with UpdateCount 3 and returns true, giving one rebuild
  // for three changes.
  if (Lock.LockCount != 0 || Lock.UpdateCount <= 0)
    return false;
  // Both counters are back at zero before the caller rebuilds, so an exception from building the
  // text leaves the bracket properly closed.
  Lock.UpdateCount = 0;
  return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Index columns, indexes, constraints, foreign keys, triggers, columns
// ---------------------------------------------------------------------------------------------------------

TSQLiteIndexFieldInfo::TSQLiteIndexFieldInfo() = default;

// Works with SetExpression to keep name and expression exclusive. SetFieldName("a") calls
// SetExpression with an empty text, which does not call back because it only clears the name for a
// non-empty expression.
void TSQLiteIndexFieldInfo::SetFieldName(const QString &Value) {
  TBaseIndexFieldInfo::SetFieldName(Value);
  if (!FieldName().isEmpty())
    SetExpression(QString());
}

void TSQLiteIndexFieldInfo::SetExpression(const QString &Value) {
  // This early return also ends the exchange with SetFieldName when the expression is already
  // empty.
  if (FExpression == Value)
    return;
  FExpression = Value;
  NotifyPropertyChanged(QStringLiteral("Expression"));
  // Setting "a + b" on a column named a stores the expression and then empties the name;
  // SetFieldName sees an empty name and leaves the new expression alone.
  if (!FExpression.isEmpty())
    SetFieldName(QString());
}

TSQLitePrimaryKeyFieldInfo::TSQLitePrimaryKeyFieldInfo() = default;

// Makes the inherited column list create SQLite columns, which carry the collation and expression
// that the base class does not have. It has to match CreateIndexField.
TSQLiteIndexInfo::TSQLiteIndexInfo() { IndexFields()->SetItemClass(&TSQLiteIndexFieldInfo::staticMetaObject); }

// Uniqueness has no field of its own. Changing one flag in a copy of the options keeps the other
// options and leaves the announcement to SetOptions.
void TSQLiteIndexInfo::SetUnique(bool Value) {
  TIndexOptions NewOptions = Options();
  NewOptions.setFlag(ixUnique, Value);
  SetOptions(NewOptions);
}

std::unique_ptr<TBaseIndexFieldInfo> TSQLiteIndexInfo::CreateIndexField() const {
  return std::make_unique<TSQLiteIndexFieldInfo>();
}

QString TSQLiteIndexInfo::GetIndexFieldsDisplay() const {
  QStringList Texts;
  for (const TBaseIndexFieldInfo *Field : *IndexFields()) {
    const auto *SQLiteField = qobject_cast<const TSQLiteIndexFieldInfo *>(Field);
    // A column that is not a TSQLiteIndexFieldInfo has no expression and falls through to its
    // name. Expressions are not quoted, since quoting would turn them into an identifier: a column
    // name followed by lower(email) shows as "name, lower(email)".
    if (SQLiteField != nullptr && !SQLiteField->Expression().isEmpty())
      Texts.append(SQLiteField->Expression());
    else
      Texts.append(QuoteIdentifierIfNeeded(Field->FieldName()));
  }
  return Texts.join(QStringLiteral(", "));
}

TSQLiteUniqueConstraintInfo::TSQLiteUniqueConstraintInfo() : FFields(std::make_unique<TSQLiteIndexFieldInfoList>()) {
  FFields->AddObserver(TOrloCollectionNotifyEvent(this, &TSQLiteUniqueConstraintInfo::FieldsChanged));
}

TSQLiteUniqueConstraintInfo::~TSQLiteUniqueConstraintInfo() {
  // The member list is destroyed after this body, when the object is no longer a complete
  // constraint. Removing the observer first keeps notifications from that destruction away from
  // FieldsChanged.
  FFields->RemoveObserver(TOrloCollectionNotifyEvent(this, &TSQLiteUniqueConstraintInfo::FieldsChanged));
}

void TSQLiteUniqueConstraintInfo::SetFields(const TOrloObjectListBase *Value) { CopyListFrom(*FFields, Value); }

QString TSQLiteUniqueConstraintInfo::FieldsDisplay() const {
  QStringList Texts;
  for (const TSQLiteIndexFieldInfo *Field : *FFields)
    Texts.append(Field->Expression().isEmpty() ? QuoteIdentifierIfNeeded(Field->FieldName()) : QString());
  return Texts.join(QStringLiteral(", "));
}

// The owner is set before the announcement, so whoever reacts to it finds the item already
// attached. FieldsDisplay is derived from the list and therefore announced along with it.
void TSQLiteUniqueConstraintInfo::FieldsChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
  Q_UNUSED(Sender);
  WireOwner(Item, Action, this);
  if (!ChangesContents(Action))
    return;
  NotifyPropertyChanged(QStringLiteral("Fields"));
  NotifyPropertyChanged(QStringLiteral("FieldsDisplay"));
}

TSQLiteCheckConstraintInfo::TSQLiteCheckConstraintInfo() = default;

TSQLiteForeignKeyInfo::TSQLiteForeignKeyInfo()
    : FChildKey(std::make_unique<TMetadataStringList>()), FParentKey(std::make_unique<TMetadataStringList>()) {
  // Edits made directly on the list returned by ChildKey() are announced too, not only those made
  // through SetChildKey. The handler captures this, so it must not outlive the object.
  FChildKey->SetOnChange([this] {
    NotifyPropertyChanged(QStringLiteral("ChildKey"));
    NotifyPropertyChanged(QStringLiteral("ChildKeyDisplay"));
  });
  FParentKey->SetOnChange([this] {
    NotifyPropertyChanged(QStringLiteral("ParentKey"));
    NotifyPropertyChanged(QStringLiteral("ParentKeyDisplay"));
  });
}

TSQLiteForeignKeyInfo::~TSQLiteForeignKeyInfo() {
  // The handlers are cleared while the object is still whole, because the lists live on until the
  // members are destroyed.
  FChildKey->SetOnChange(nullptr);
  FParentKey->SetOnChange(nullptr);
}

// The parent columns belong to the previous parent table, so a different name drops them. Setting
// the same name again returns early and keeps them.
void TSQLiteForeignKeyInfo::SetParentTableName(const QString &Value) {
  if (FParentTableName == Value)
    return;
  FParentTableName = Value;
  NotifyPropertyChanged(QStringLiteral("ParentTableName"));
  FParentKey->Clear();
}

void TSQLiteForeignKeyInfo::SetChildKey(const TStringList *Value) { AssignLines(*FChildKey, Value); }

void TSQLiteForeignKeyInfo::SetParentKey(const TStringList *Value) { AssignLines(*FParentKey, Value); }

QString TSQLiteForeignKeyInfo::ChildKeyDisplay() const { return JoinNamesIfNeeded(FChildKey->Lines()); }

QString TSQLiteForeignKeyInfo::ParentKeyDisplay() const { return JoinNamesIfNeeded(FParentKey->Lines()); }

TSQLiteColumnForeignKeyInfo::TSQLiteColumnForeignKeyInfo() = default;

TSQLiteTriggerInfo::TSQLiteTriggerInfo() : FColumns(std::make_unique<TMetadataStringList>()) {
  FColumns->SetOnChange([this] {
    NotifyPropertyChanged(QStringLiteral("Columns"));
    NotifyPropertyChanged(QStringLiteral("ColumnsDisplay"));
  });
}

// Drops the handler that captured this before the list itself is destroyed.
TSQLiteTriggerInfo::~TSQLiteTriggerInfo() { FColumns->SetOnChange(nullptr); }

void TSQLiteTriggerInfo::SetColumns(const TStringList *Value) { AssignLines(*FColumns, Value); }

QString TSQLiteTriggerInfo::ColumnsDisplay() const { return JoinNamesIfNeeded(FColumns->Lines()); }

void TSQLiteTriggerInfo::SetDatabaseEvent(const QString &Value) {
  if (FDatabaseEvent == Value)
    return;
  FDatabaseEvent = Value;
  NotifyPropertyChanged(QStringLiteral("DatabaseEvent"));
  // Runs of blanks and letter case do not matter: "update   of" simplifies to "update of" and
  // keeps the columns, while "UPDATE" clears them. Set the event before the columns, or the
  // columns may be lost.
  if (!SameTextLower(FDatabaseEvent.simplified(), QStringLiteral("UPDATE OF")))
    FColumns->Clear();
}

TSQLiteFieldInfo::TSQLiteFieldInfo() = default;

// ---------------------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------------------

TSQLiteTableInfo::TSQLiteTableInfo()
    : FPrimaryKeyColumns(std::make_unique<TSQLitePrimaryKeyFieldInfoList>()),
      FUniqueConstraints(std::make_unique<TSQLiteUniqueConstraintInfoList>()),
      FCheckConstraints(std::make_unique<TSQLiteCheckConstraintInfoList>()),
      FForeignKeys(std::make_unique<TSQLiteForeignKeyInfoList>()) {
  // The inherited lists only need their item classes here. The classes must agree with
  // CreateField, CreateIndex and CreateTrigger, and the casts to TSQLiteTriggerInfo elsewhere rely
  // on the trigger class.
  Fields()->SetItemClass(&TSQLiteFieldInfo::staticMetaObject);
  Indexes()->SetItemClass(&TSQLiteIndexInfo::staticMetaObject);
  Triggers()->SetItemClass(&TSQLiteTriggerInfo::staticMetaObject);
  // One observer serves the four own lists; OwnListChanged tells them apart by Sender.
  const TOrloCollectionNotifyEvent Observer(this, &TSQLiteTableInfo::OwnListChanged);
  FPrimaryKeyColumns->AddObserver(Observer);
  FUniqueConstraints->AddObserver(Observer);
  FCheckConstraints->AddObserver(Observer);
  FForeignKeys->AddObserver(Observer);
}

TSQLiteTableInfo::~TSQLiteTableInfo() {
  // Built from the same object and method as in the constructor, which is what identifies the
  // observer to remove.
  const TOrloCollectionNotifyEvent Observer(this, &TSQLiteTableInfo::OwnListChanged);
  FForeignKeys->RemoveObserver(Observer);
  FCheckConstraints->RemoveObserver(Observer);
  FUniqueConstraints->RemoveObserver(Observer);
  FPrimaryKeyColumns->RemoveObserver(Observer);
  // The lists are released here, after the observers are gone and while the table still exists as
  // the owner of their items.
  FForeignKeys.reset();
  FCheckConstraints.reset();
  FUniqueConstraints.reset();
  FPrimaryKeyColumns.reset();
}

void TSQLiteTableInfo::SetForeignKeys(const TOrloObjectListBase *Value) { CopyListFrom(*FForeignKeys, Value); }

void TSQLiteTableInfo::SetUniqueConstraints(const TOrloObjectListBase *Value) {
  CopyListFrom(*FUniqueConstraints, Value);
}

void TSQLiteTableInfo::SetCheckConstraints(const TOrloObjectListBase *Value) {
  CopyListFrom(*FCheckConstraints, Value);
}

void TSQLiteTableInfo::SetPrimaryKeyColumns(const TOrloObjectListBase *Value) {
  CopyListFrom(*FPrimaryKeyColumns, Value);
}

void TSQLiteTableInfo::BeginUpdate() { BeginLock(FLock); }

void TSQLiteTableInfo::EndUpdate() {
  if (EndLock(FLock))
    UpdateGeneratedSQL();
}

// Reading can change state: the first read after a deferred build writes the text into the cache
// and drops the builder, and later reads return the cache. That is why both members are mutable,
// and why even this const method belongs on the main thread.
QString TSQLiteTableInfo::GeneratedSQL() const {
  if (FPendingSQL != nullptr) {
    FGeneratedSQL = FPendingSQL->Text();
    FPendingSQL.reset();
  }
  return FGeneratedSQL;
}

void TSQLiteTableInfo::UpdateGeneratedSQL() {
  // Building the statements is where a failure shows; writing them cannot fail.
  auto Built = std::make_unique<TTableGeneratedSQL>(this);
  // Both tests are needed. While a first script is pending, FGeneratedSQL is still empty, so the
  // null test is what sends a second change to the comparison below instead of announcing a first
  // script again.
  if (FPendingSQL == nullptr && FGeneratedSQL.isEmpty()) {
    // The first script of the table: it differs from none (a script is never empty), so the change is
    // announced now and the text written when first read. A schema model loads thousands of tables whose
    // scripts are mostly never shown.
    FPendingSQL = std::move(Built);
    // Announced after the builder is stored, so a listener that reads GeneratedSQL at once gets
    // the script.
    NotifyPropertyChanged(QStringLiteral("GeneratedSQL"));
    return;
  }
  const QString Text = Built->Text();
  // Compares through the getter, not the field, so that a pending first script is written out
  // before the comparison.
  if (Text == GeneratedSQL())
    return;
  // Reached only after building has succeeded, so an exception leaves the earlier text in place.
  // The field is set before the announcement for listeners that read it back.
  FGeneratedSQL = Text;
  NotifyPropertyChanged(QStringLiteral("GeneratedSQL"));
}

// Listeners hear of the property first and of "GeneratedSQL" afterwards. If the rebuild raises,
// the property change has already been announced.
void TSQLiteTableInfo::NotifyPropertyChanged(const QString &PropertyName) {
  TBaseTableInfo::NotifyPropertyChanged(PropertyName);
  AfterAnnouncement(*this, FLock, PropertyName);
}

// Uses the stored SQL of the table and its parts, not GeneratedSQL. A table with one index gives
// the table statement, ";", CR LF, an empty line, then the index statement, ";" and CR LF.
QString TSQLiteTableInfo::GetDDLText() const {
  QString Text = SQL() + QLatin1Char(';') + CrLf;
  for (const TBaseIndexInfo *Index : *Indexes())
    Text += CrLf + Index->SQL() + QLatin1Char(';') + CrLf;
  for (const TBaseTriggerInfo *Trigger : *Triggers())
    Text += CrLf + Trigger->SQL() + QLatin1Char(';') + CrLf;
  return Text;
}

// Empties the lists in place, so pointers obtained from the accessors remain usable. Changes are
// announced one by one, and a surrounding update bracket reduces the rebuilds to one.
void TSQLiteTableInfo::Clear() {
  TBaseTableInfo::Clear();
  SetIsShadow(false);
  SetPrimaryKeyConflictClause(QString());
  SetPrimaryKeyConstraintName(QString());
  FPrimaryKeyColumns->Clear();
  FUniqueConstraints->Clear();
  FCheckConstraints->Clear();
  FForeignKeys->Clear();
}

// Opens no bracket of its own, so a caller wanting a single rebuild has to provide one. Renaming
// "ID" to "Key" turns a child-key line "id" into "Key", because the comparison ignores case while
// the new name is written exactly as given.
void TSQLiteTableInfo::FieldRenamed(QObject *Sender, const QString &OldName, const QString &NewName) {
  TBaseTableInfo::FieldRenamed(Sender, OldName, NewName);
  for (const TSQLiteUniqueConstraintInfo *Unique : *FUniqueConstraints)
    RenameIndexFields(*Unique->Fields(), OldName, NewName);
  for (const TSQLiteForeignKeyInfo *ForeignKey : *FForeignKeys)
    RenameLines(*ForeignKey->ChildKey(), OldName, NewName);
  RenameIndexFields(*FPrimaryKeyColumns, OldName, NewName);
  for (const TBaseTriggerInfo *Trigger : *Triggers())
    if (const auto *SQLiteTrigger = qobject_cast<const TSQLiteTriggerInfo *>(Trigger))
      RenameLines(*SQLiteTrigger->Columns(), OldName, NewName);
}

// Removes entries from inside the constraints, not the constraints themselves: UNIQUE (a, b)
// becomes UNIQUE (a) when b is deleted.
void TSQLiteTableInfo::FieldDeleted(const QString &FieldName) {
  TBaseTableInfo::FieldDeleted(FieldName);
  for (const TSQLiteUniqueConstraintInfo *Unique : *FUniqueConstraints)
    DeleteIndexFields(*Unique->Fields(), FieldName);
  for (const TSQLiteForeignKeyInfo *ForeignKey : *FForeignKeys)
    DeleteLines(*ForeignKey->ChildKey(), FieldName);
  DeleteIndexFields(*FPrimaryKeyColumns, FieldName);
  for (const TBaseTriggerInfo *Trigger : *Triggers())
    if (const auto *SQLiteTrigger = qobject_cast<const TSQLiteTriggerInfo *>(Trigger))
      DeleteLines(*SQLiteTrigger->Columns(), FieldName);
}

// The three factories return the SQLite classes through base-class pointers, and the caller owns
// the result. They need to stay in line with the item classes set in the constructor.
std::unique_ptr<TBaseIndexInfo> TSQLiteTableInfo::CreateIndex() const { return std::make_unique<TSQLiteIndexInfo>(); }

std::unique_ptr<TBaseFieldInfo> TSQLiteTableInfo::CreateField() const { return std::make_unique<TSQLiteFieldInfo>(); }

std::unique_ptr<TBaseTriggerInfo> TSQLiteTableInfo::CreateTrigger() const {
  return std::make_unique<TSQLiteTriggerInfo>();
}

void TSQLiteTableInfo::OwnListChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
  // Ownership is updated for every action, even those that ChangesContents filters out of the
  // announcements below.
  WireOwner(Item, Action, this);
  if (!ChangesContents(Action))
    return;
  // The lists are recognised by address. A further list attached to this observer needs its own
  // branch here, otherwise its changes are neither announced nor lead to a rebuild.
  if (Sender == FPrimaryKeyColumns.get())
    NotifyPropertyChanged(QStringLiteral("PrimaryKeyColumns"));
  else if (Sender == FUniqueConstraints.get())
    NotifyPropertyChanged(QStringLiteral("UniqueConstraints"));
  else if (Sender == FCheckConstraints.get())
    NotifyPropertyChanged(QStringLiteral("CheckConstraints"));
  else if (Sender == FForeignKeys.get())
    NotifyPropertyChanged(QStringLiteral("ForeignKeys"));
}

// ---------------------------------------------------------------------------------------------------------
// Views
// ---------------------------------------------------------------------------------------------------------

TSQLiteViewInfo::TSQLiteViewInfo()
    : FColumns(std::make_unique<TMetadataStringList>()), FTriggers(std::make_unique<TSQLiteTriggerInfoList>()) {
  // A column edit makes two announcements, and outside a bracket each of them rebuilds the script;
  // the second rebuild finds the same text and announces nothing.
  FColumns->SetOnChange([this] {
    NotifyPropertyChanged(QStringLiteral("Columns"));
    NotifyPropertyChanged(QStringLiteral("ColumnsDisplay"));
  });
  FTriggers->AddObserver(TOrloCollectionNotifyEvent(this, &TSQLiteViewInfo::TriggersChanged));
}

TSQLiteViewInfo::~TSQLiteViewInfo() {
  // Both callbacks are disconnected before the triggers are released, so destroying them cannot
  // start a rebuild of a view that is going away.
  FColumns->SetOnChange(nullptr);
  FTriggers->RemoveObserver(TOrloCollectionNotifyEvent(this, &TSQLiteViewInfo::TriggersChanged));
  FTriggers.reset();
}

void TSQLiteViewInfo::SetColumns(const TStringList *Value) { AssignLines(*FColumns, Value); }

QString TSQLiteViewInfo::ColumnsDisplay() const { return JoinNamesIfNeeded(FColumns->Lines()); }

void TSQLiteViewInfo::SetTriggers(const TOrloObjectListBase *Value) { CopyListFrom(*FTriggers, Value); }

void TSQLiteViewInfo::BeginUpdate() { BeginLock(FLock); }

void TSQLiteViewInfo::EndUpdate() {
  if (EndLock(FLock))
    UpdateGeneratedSQL();
}

// Unlike the table, the view writes its text at once, with no deferred first script. The field is
// assigned only after building has succeeded and the text differs, so a failure keeps the old
// script and an unchanged one stays silent.
void TSQLiteViewInfo::UpdateGeneratedSQL() {
  const QString Text = GetViewGeneratedSQL(this);
  if (Text == FGeneratedSQL)
    return;
  FGeneratedSQL = Text;
  NotifyPropertyChanged(QStringLiteral("GeneratedSQL"));
}

// The inherited announcement comes before the count or rebuild, in the same order as for tables.
void TSQLiteViewInfo::NotifyPropertyChanged(const QString &PropertyName) {
  TBaseViewInfo::NotifyPropertyChanged(PropertyName);
  AfterAnnouncement(*this, FLock, PropertyName);
}

// Like the table's DDL text, made from stored statements, with an empty line before each trigger.
QString TSQLiteViewInfo::GetDDLText() const {
  QString Text = SQL() + QLatin1Char(';') + CrLf;
  for (const TSQLiteTriggerInfo *Trigger : *FTriggers)
    Text += CrLf + Trigger->SQL() + QLatin1Char(';') + CrLf;
  return Text;
}

void TSQLiteViewInfo::Clear() {
  TBaseViewInfo::Clear();
  SetAsClause(QString());
  FTriggers->Clear();
}

// Attaches or detaches the trigger first, then announces, which outside a bracket also rebuilds
// the view's script.
void TSQLiteViewInfo::TriggersChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
  Q_UNUSED(Sender);
  WireOwner(Item, Action, this);
  if (ChangesContents(Action))
    NotifyPropertyChanged(QStringLiteral("Triggers"));
}

// ---------------------------------------------------------------------------------------------------------
// Virtual tables
// ---------------------------------------------------------------------------------------------------------

TSQLiteVirtualTableInfo::TSQLiteVirtualTableInfo() : FFields(std::make_unique<TBaseFieldInfoList>()) {
  // This list holds plain base columns, so no SQLite item class is set for it.
  FFields->AddObserver(TOrloCollectionNotifyEvent(this, &TSQLiteVirtualTableInfo::FieldsChanged));
}

TSQLiteVirtualTableInfo::~TSQLiteVirtualTableInfo() {
  // FFields is destroyed only after this body, so its observer has to be gone by then.
  FFields->RemoveObserver(TOrloCollectionNotifyEvent(this, &TSQLiteVirtualTableInfo::FieldsChanged));
}

void TSQLiteVirtualTableInfo::SetFields(const TOrloObjectListBase *Value) { CopyListFrom(*FFields, Value); }

void TSQLiteVirtualTableInfo::BeginUpdate() { BeginLock(FLock); }

void TSQLiteVirtualTableInfo::EndUpdate() {
  if (EndLock(FLock))
    UpdateGeneratedSQL();
}

// Follows the view's pattern: build, compare, store, announce. The announcement returns through
// NotifyPropertyChanged, where its name stops a further rebuild.
void TSQLiteVirtualTableInfo::UpdateGeneratedSQL() {
  const QString Text = GetCreateVirtualTableSQL(this);
  if (Text == FGeneratedSQL)
    return;
  FGeneratedSQL = Text;
  NotifyPropertyChanged(QStringLiteral("GeneratedSQL"));
}

void TSQLiteVirtualTableInfo::NotifyPropertyChanged(const QString &PropertyName) {
  TMetadataBaseItem::NotifyPropertyChanged(PropertyName);
  AfterAnnouncement(*this, FLock, PropertyName);
}

QString TSQLiteVirtualTableInfo::GetName() const { return FTableName; }

QString TSQLiteVirtualTableInfo::GetDDLText() const { return FSQL + QLatin1Char(';') + CrLf; }

// Goes through the setters so that listeners learn of the emptied values. Outside a bracket the
// announced changes rebuild the script one after the other, from a partly cleared table; a bracket
// postpones this until all parts are empty.
void TSQLiteVirtualTableInfo::Clear() {
  TMetadataBaseItem::Clear();
  SetSQL(QString());
  SetTableName(QString());
  FFields->Clear();
  SetModuleArguments(QString());
  SetModuleName(QString());
}

// Same order as the other list observers: owner first, then the announcement.
void TSQLiteVirtualTableInfo::FieldsChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
  Q_UNUSED(Sender);
  WireOwner(Item, Action, this);
  if (ChangesContents(Action))
    NotifyPropertyChanged(QStringLiteral("Fields"));
}

// Has to run before items of these classes are cloned or created by their lists. A new item class
// in this unit needs its own line here.
void InitializeSQLiteMetadataInfo() {
  RegisterClass<TSQLiteIndexFieldInfo>();
  RegisterClass<TSQLitePrimaryKeyFieldInfo>();
  RegisterClass<TSQLiteIndexInfo>();
  RegisterClass<TSQLiteUniqueConstraintInfo>();
  RegisterClass<TSQLiteCheckConstraintInfo>();
  RegisterClass<TSQLiteForeignKeyInfo>();
  RegisterClass<TSQLiteColumnForeignKeyInfo>();
  RegisterClass<TSQLiteTriggerInfo>();
  RegisterClass<TSQLiteFieldInfo>();
  RegisterClass<TSQLiteTableInfo>();
  RegisterClass<TSQLiteViewInfo>();
  RegisterClass<TSQLiteVirtualTableInfo>();
}
