/*
 * Keeps an in-memory model of an SQLite schema in step with a connection. Database events reach
 * the handlers bound in BindDatabase; a connect or a changed schema version leads to Refresh,
 * where FDDLCache works out what was added, deleted or modified and those objects are rebuilt from
 * their stored statements. References and then the script in FDDL are derived from the finished
 * model, in that order, because the script is ordered by the references. Tables, Views and
 * VirtualTables hold the objects; the user, system, shadow and per-schema lists point at the same
 * ones, so Forget must run before an object is deleted.
 */
#include "Orlo.SQLite3.Metadata.h"

#include "Orlo.Binding.Action.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.DDLCache.h"
#include "Orlo.SQLite3.Parser.h"
#include "Orlo.SQLite3.ParserTools.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Orlo.System.AppException.h"
#include "Orlo.System.Exceptions.h"
#include "Orlo.UI.Progress.h"

#include "Platform.SysUtils.h"

#include <algorithm>
#include <exception>
#include <functional>

#include <QHash>
#include <QSet>

namespace {

const QString CrLf = QStringLiteral("\r\n");
// Both kinds are compared with TDDLItem::ItemType. Virtual tables also carry "table" there, so the
// refresh passes tell them apart with IsVirtual.
const QString TableType = QStringLiteral("table");
const QString ViewType = QStringLiteral("view");

// Value and Total stay 0 for messages that announce a step without counting anything.
void Progress(const QString &Message, qint32 Value = 0, qint32 Total = 0) {
  GetProgress()->DoProgress(Message, Value, Total);
}

// Works only inside a catch block, where std::current_exception still refers to the caught error.
QString CurrentMessage() { return ExceptionMessage(std::current_exception()); }

bool IsTempName(const QString &DatabaseName) { return SameIdentifier(DatabaseName, QStringLiteral("temp")); }

/// The schema of a model name ("main" for an unqualified one), unquoted.
QString SchemaOf(const QString &Name) {
  QString Schema;
  QString Object;
  SplitObjectName(Name, Schema, Object);
  return SchemaOrMain(Schema);
}

// Parses SQL and hands over the statement as the wanted type. Ownership leaves Stmt only after the
// cast has succeeded, so a statement of another kind is still freed when the exception is thrown.
template <typename TNode> std::unique_ptr<TNode> ParseAs(const QString &SQL) {
  std::unique_ptr<TSQLStmt> Stmt = ParseSQLStmt(SQL);
  auto *Node = dynamic_cast<TNode *>(Stmt.get());
  if (Node == nullptr)
    throw ECustomException(QStringLiteral("Unexpected statement: ") + SQL);
  Stmt.release();
  return std::unique_ptr<TNode>(Node);
}

// An absent clause, such as an index without WHERE, becomes the empty text.
QString ExprText(const TExpr *Expr) { return Expr != nullptr ? Expr->Text() : QString(); }

// Serves both CREATE INDEX columns and the columns of UNIQUE constraints. The expression text is
// set for each column, while names and collations are stored unquoted so that they can be compared
// with field names.
std::unique_ptr<TSQLiteIndexFieldInfo> IndexField(const TIndexColumn &Column) {
  auto Field = std::make_unique<TSQLiteIndexFieldInfo>();
  Field->SetExpression(Column.ExprText());
  Field->SetFieldName(UnquoteIdentifier(Column.ColumnName()));
  Field->SetCollate(UnquoteIdentifier(Column.Collation()));
  Field->SetSortOrder(Column.OrderDir());
  return Field;
}

QStringList Unquoted(const QStringList &Names) {
  QStringList Result;
  Result.reserve(Names.size());
  for (const QString &Name : Names)
    Result.append(UnquoteIdentifier(Name));
  return Result;
}

/// The stored statement of a model object, or the empty text.
QString StoredSQL(const QObject *Object) {
  if (const auto *Table = qobject_cast<const TBaseTableInfo *>(Object))
    return Table->SQL();
  if (const auto *View = qobject_cast<const TBaseViewInfo *>(Object))
    return View->SQL();
  if (const auto *Index = qobject_cast<const TBaseIndexInfo *>(Object))
    return Index->SQL();
  if (const auto *Trigger = qobject_cast<const TBaseTriggerInfo *>(Object))
    return Trigger->SQL();
  if (const auto *Virtual = qobject_cast<const TSQLiteVirtualTableInfo *>(Object))
    return Virtual->SQL();
  return QString();
}

// Extract takes the item off the list without deleting it, since these lists do not own their
// items. An item that is not in the list is left alone, so Forget can try list after list.
void RemoveFrom(TOrloObjectListBase *List, QObject *Item) {
  const int Index = List->IndexOf(Item);
  if (Index >= 0)
    List->Extract(Item);
}

/// The update bracket of an info object, closed in every case; a failure of the closing rebuild is kept
/// when nothing failed before it.
template <typename TInfo> bool Bracketed(TInfo *Info, const std::function<void()> &Body, QString &Error) {
  bool Failed = false;
  Info->BeginUpdate();
  try {
    Body();
  } catch (...) {
    Failed = true;
    Error = CurrentMessage();
  }
  try {
    Info->EndUpdate();
  } catch (...) {
    if (!Failed)
      Error = CurrentMessage();
    Failed = true;
  }
  return Failed;
}

} // namespace

// --- TAttachedDatabase ----------------------------------------------------------------------------------

TAttachedDatabase::TAttachedDatabase()
    : FTables(std::make_unique<TBaseTableInfoList>(false)), FUserTables(std::make_unique<TBaseTableInfoList>(false)),
      FSystemTables(std::make_unique<TSystemTableInfoList>(false)), FViews(std::make_unique<TBaseViewInfoList>(false)),
      FVirtualTables(std::make_unique<TSQLiteVirtualTableInfoList>(false)),
      FShadowTables(std::make_unique<TSQLiteTableInfoList>(false)) {}

// The lists were made as non-owning, so destroying a group leaves its tables and views alive in
// the metadata object.
TAttachedDatabase::~TAttachedDatabase() = default;

// --- TDLSQLiteMetadata: lifetime and connection ---------------------------------------------------------

TDLSQLiteMetadata::TDLSQLiteMetadata(QObject *AOwner)
    : TBaseMetadata(AOwner), FVirtualTables(std::make_unique<TSQLiteVirtualTableInfoList>()),
      FShadowTables(std::make_unique<TSQLiteTableInfoList>(false)), FDDLCache(std::make_unique<TDDLCache>()),
      FAttachedDatabases(std::make_unique<TAttachedDatabases>()) {
  // From here on each virtual table that enters or leaves the list has its owner set or cleared by
  // VirtualTablesChanged.
  FVirtualTables->AddObserver(TOrloCollectionNotifyEvent(this, &TDLSQLiteMetadata::VirtualTablesChanged));
}

// SetDatabase returns at once when no database is set, so the lists are cleared here as well. The
// observer goes before the last Clear of the virtual tables, so no notification reaches an object
// that is being destroyed. The user and system lists are emptied while the tables they point at
// still exist, since those belong to the base class.
TDLSQLiteMetadata::~TDLSQLiteMetadata() {
  SetDatabase(nullptr);
  FAttachedDatabases->Clear();
  FShadowTables->Clear();
  FVirtualTables->RemoveObserver(TOrloCollectionNotifyEvent(this, &TDLSQLiteMetadata::VirtualTablesChanged));
  FVirtualTables->Clear();
  UserTables()->Clear();
  SystemTables()->Clear();
}

void TDLSQLiteMetadata::VirtualTablesChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
  Q_UNUSED(Sender);
  auto *Info = qobject_cast<TCloneableItem *>(Item);
  if (Info == nullptr)
    return;
  if (Action == qnAdded)
    Info->SetOwner(this);
  else if ((Action == qnRemoved || Action == qnExtracted) && Info->Owner() == this)
    Info->SetOwner(nullptr);
}

// Switches the model to another connection. The old handlers are removed while FDatabase still
// names the old connection, because UnbindDatabase reads that field. The model is emptied before
// the new pointer is stored, and it stays empty here: the new connection fills it through its
// AfterConnect event or through a call of Refresh.
void TDLSQLiteMetadata::SetDatabase(TDLSQLiteDatabase *Value) {
  if (Value == FDatabase)
    return;
  if (FDatabase != nullptr) {
    UnbindDatabase();
    // Without this, the later destruction of the old connection would clear a model that by then
    // belongs to the new one.
    QObject::disconnect(FDestroyedConnection);
  }
  Clear();
  FDatabase = Value;
  if (Value != nullptr) {
    BindDatabase();
    // The connection going away clears the model first.
    FDestroyedConnection = QObject::connect(Value, &QObject::destroyed, this, [this] {
      Clear();
      FDatabase = nullptr;
    });
  }
}

// Events and handlers are tied together by name, so a renamed handler must be changed in these
// strings too. UnbindDatabase has to list the same four pairs, or a handler would stay bound to a
// connection the model has left.
void TDLSQLiteMetadata::BindDatabase() {
  TActionBinding &Binding = ActionBinding();
  Binding.Add(FDatabase, QStringLiteral("AfterConnect"), this, QStringLiteral("DatabaseAfterConnect"));
  Binding.Add(FDatabase, QStringLiteral("BeforeDisconnect"), this, QStringLiteral("DatabaseBeforeDisconnect"));
  Binding.Add(FDatabase, QStringLiteral("OnChange"), this, QStringLiteral("DatabaseChange"));
  Binding.Add(FDatabase, QStringLiteral("OnRenameAlias"), this, QStringLiteral("DatabaseRenameAlias"));
}

void TDLSQLiteMetadata::UnbindDatabase() {
  TActionBinding &Binding = ActionBinding();
  Binding.Remove(FDatabase, QStringLiteral("AfterConnect"), this, QStringLiteral("DatabaseAfterConnect"));
  Binding.Remove(FDatabase, QStringLiteral("BeforeDisconnect"), this, QStringLiteral("DatabaseBeforeDisconnect"));
  Binding.Remove(FDatabase, QStringLiteral("OnChange"), this, QStringLiteral("DatabaseChange"));
  Binding.Remove(FDatabase, QStringLiteral("OnRenameAlias"), this, QStringLiteral("DatabaseRenameAlias"));
}

QString TDLSQLiteMetadata::AliasName() const { return FDatabase != nullptr ? FDatabase->AliasName() : QString(); }

// Without a database the status is dsUnavailable, so callers need no null test of their own.
TDatabaseStatus TDLSQLiteMetadata::Status() const {
  return FDatabase != nullptr ? FDatabase->GetStatus() : dsUnavailable;
}

void TDLSQLiteMetadata::DatabaseAfterConnect(QObject *Sender) {
  Q_UNUSED(Sender);
  Refresh();
}

// The model is emptied while the connection is still open, so no object outlives the connection it
// was read from.
void TDLSQLiteMetadata::DatabaseBeforeDisconnect(QObject *Sender) {
  Q_UNUSED(Sender);
  Clear();
}

void TDLSQLiteMetadata::DatabaseRenameAlias(QObject *Sender) {
  Q_UNUSED(Sender);
  DoRenameAlias();
}

void TDLSQLiteMetadata::DatabaseChange(QObject *Sender) {
  Q_UNUSED(Sender);
  // Inside a BeginUpdate bracket the change is not lost: the outermost EndUpdate runs VersionTest,
  // which compares the versions then.
  if (FLockCount > 0)
    return;
  VersionTest();
}

void TDLSQLiteMetadata::BeginUpdate() { ++FLockCount; }

// Brackets may be nested, and only the call that brings the count back to 0 tests the versions.
// With two BeginUpdate calls, the first EndUpdate leaves 1 and does nothing more. A surplus call
// is ignored, so the count cannot go negative.
void TDLSQLiteMetadata::EndUpdate() {
  if (FLockCount <= 0)
    return;
  if (--FLockCount == 0)
    VersionTest();
}

// Decides how much work a change needs. A different schema version means that tables or other
// objects changed, so the model is refreshed before listeners are told. If only the data version
// differs, the model still fits and listeners are just notified, so that they can reload rows. If
// Refresh throws, FOnChange is not called.
void TDLSQLiteMetadata::VersionTest() {
  if (FDatabase == nullptr)
    return;
  if (FSchemaVersion != FDatabase->SchemaVersion()) {
    Refresh();
    if (FOnChange)
      FOnChange(this);
  } else if (FDataVersion != FDatabase->DataVersion()) {
    if (FOnChange)
      FOnChange(this);
  }
}

void TDLSQLiteMetadata::DoAfterRefresh() {
  if (FAfterRefresh)
    FAfterRefresh(this);
}

void TDLSQLiteMetadata::DoBeforeRefresh() {
  if (FBeforeRefresh)
    FBeforeRefresh(this);
}

void TDLSQLiteMetadata::DoRenameAlias() {
  if (FOnRenameAlias)
    FOnRenameAlias(this);
}

// --- Refresh --------------------------------------------------------------------------------------------

void TDLSQLiteMetadata::Refresh() {
  TWaitCursorScope WaitCursor;
  Progress(QStringLiteral("Refreshing metadata..."));
  DoBeforeRefresh();
  try {
    Progress(QStringLiteral("Reading metadata..."));
    if (FDatabase != nullptr) {
      // The versions are read before the catalogue. A change made between the two reads leaves an
      // older number stored here, so the next VersionTest sees a difference and refreshes again.
      FSchemaVersion = FDatabase->SchemaVersion();
      FDataVersion = FDatabase->DataVersion();
    }
    FDDLCache->Refresh(FDatabase);
    FModified = !FDDLCache->Added().empty() || !FDDLCache->Deleted().empty() || !FDDLCache->Modified().empty();
    if (FModified) {
      Progress(QStringLiteral("Refreshing schema..."));
      // Objects come first, because references are looked up among the finished tables and views,
      // and BuildDDLText needs the references to put a parent before its children.
      RefreshSchema();
      Progress(QStringLiteral("Refreshing references..."));
      RefreshReferences();
      Progress(QStringLiteral("Refreshing DDL..."));
      BuildDDLText();
    } else if (!FDDLCache->Errors().isEmpty()) {
      // A schema that could not be read is never reported as unchanged.
      QString Text;
      for (const QString &Line : FDDLCache->Errors())
        Text += Line + CrLf;
      throw ECustomException(QStringLiteral("The following errors were encountered while refreshing schema: ") + CrLf +
                             CrLf + Text);
    }
  } catch (...) {
    DoAfterRefresh();
    throw;
  }
  DoAfterRefresh();
}

// The cache's own errors are put first, followed by those of the object passes. The groups come
// last because they distribute the finished lists: filled earlier, they would lack new objects.
void TDLSQLiteMetadata::RefreshObjects(QStringList &Errors) {
  Errors.append(FDDLCache->Errors());
  TBaseMetadata::RefreshObjects(Errors);
  RefreshVirtualTables(Errors);
  RefreshAttachedDatabases();
}

// RunRefreshPass calls this from its catch blocks, so the exception is still the current one when
// HandleApplicationException runs. The message is collected in any case; IgnoreRefreshErrors only
// decides whether the error is also handled at once.
void TDLSQLiteMetadata::HandleObjectError(QStringList &Errors, const QString &Message) {
  Errors.append(Message);
  if (!IgnoreRefreshErrors())
    HandleApplicationException();
}

namespace {

/// One pass over a kind of object: frees the deleted ones, rebuilds the modified ones, adds the new ones.
struct TRefreshPass {
  TOrloObjectListBase *List;
  QString UpdatingText;
  QString AddingText;
  std::function<QString(QObject *)> NameOf;
  std::function<bool(const TDDLItem *)> Takes;
  std::function<void(QObject *)> Forget;
  std::function<void(QObject *, const TDDLItem *)> Build;
  /// Makes a new info, opens its update bracket and adds it to the list.
  std::function<QObject *(const TDDLItem *)> CreateAndAdd;
  /// Closes the bracket `CreateAndAdd` opened (after the build), so the generated SQL is built once.
  std::function<void(QObject *)> Close;
};

} // namespace

// Applies the cache's changes to one list, existing objects first and new ones after. A failing
// object is reported through HandleError and the pass goes on with the next, so one unreadable
// statement does not keep the others out of the model.
static void RunRefreshPass(const TDDLCache &Cache, const TRefreshPass &Pass, QStringList &Errors,
                           const std::function<void(QStringList &, const QString &)> &HandleError) {
  try {
    // When nothing was deleted or modified, the walk over the existing objects is skipped.
    if (!Cache.Deleted().empty() || !Cache.Modified().empty()) {
      const int Count = Pass.List->Count();
      // Runs from the end because Delete moves the later items down. Deleting index 3 of 5 moves
      // only index 4, which has been visited, and the walk goes on with 2. Progress still counts
      // upward: index 4 is reported as 1 of 5.
      for (int I = Count - 1; I >= 0; --I) {
        Progress(Pass.UpdatingText, Count - I, Count);
        QObject *Item = Pass.List->GetItem(I);
        const QString Key = AsciiLowerCase(Pass.NameOf(Item));
        const TDDLItem *Deleted = TDDLCache::FindResult(Cache.Deleted(), Key);
        // The key is a name alone, so Takes makes sure that the entry is of the kind this pass
        // handles. A table that was dropped must not remove a view from the list of views.
        if (Deleted != nullptr && Pass.Takes(Deleted)) {
          // The other lists hold plain pointers to the item, so they must let go of it before
          // Delete frees it.
          Pass.Forget(Item);
          Pass.List->Delete(I);
          continue;
        }
        const TDDLItem *Modified = TDDLCache::FindResult(Cache.Modified(), Key);
        // A modified object is rebuilt in place and keeps its address, so pointers held in other
        // lists stay valid.
        if (Modified != nullptr && Pass.Takes(Modified)) {
          try {
            Pass.Build(Item, Modified);
          } catch (...) {
            HandleError(Errors, CurrentMessage());
          }
        }
      }
    }
    const int Total = int(Cache.Added().size());
    int Counter = 0;
    for (const auto &Entry : Cache.Added()) {
      if (!Pass.Takes(Entry.second))
        continue;
      Progress(Pass.AddingText, ++Counter, Total);
      // The object is in the list before it is built, so it stays in the model, with whatever
      // could be read, even when Build fails.
      QObject *Info = Pass.CreateAndAdd(Entry.second);
      bool Built = true;
      try {
        Pass.Build(Info, Entry.second);
      } catch (...) {
        Built = false;
        HandleError(Errors, CurrentMessage());
      }
      try {
        Pass.Close(Info);
      } catch (...) {
        // After a failed build its error has already been reported, so a second one from closing
        // the bracket is dropped.
        if (Built)
          HandleError(Errors, CurrentMessage());
      }
    }
  } catch (...) {
    HandleError(Errors, CurrentMessage());
  }
}

// Refreshes the ordinary tables, shadow and system tables included; virtual tables have a pass of
// their own. The casts in the callbacks rely on Tables holding TSQLiteTableInfo objects, as
// CreateAndAdd makes them.
void TDLSQLiteMetadata::RefreshTables(QStringList &Errors) {
  TRefreshPass Pass;
  Pass.List = Tables();
  Pass.UpdatingText = QStringLiteral("Updating modified tables");
  Pass.AddingText = QStringLiteral("Adding new tables");
  Pass.NameOf = [](QObject *Item) { return static_cast<TBaseTableInfo *>(Item)->TableName(); };
  Pass.Takes = [](const TDDLItem *Item) { return Item->ItemType() == TableType && !Item->IsVirtual(); };
  Pass.Forget = [this](QObject *Item) { Forget(Item); };
  Pass.Build = [this](QObject *Item, const TDDLItem *DDLItem) {
    BuildTableInfo(static_cast<TSQLiteTableInfo *>(Item), DDLItem);
  };
  Pass.CreateAndAdd = [this](const TDDLItem *DDLItem) -> QObject * {
    auto Info = std::make_unique<TSQLiteTableInfo>();
    TSQLiteTableInfo *Result = Info.get();
    // The table enters the model inside a bracket that stays open through the build, so that its generated
    // SQL is built once.
    Result->BeginUpdate();
    Result->SetTableName(DDLItem->ShortName());
    Tables()->Add(std::unique_ptr<TBaseTableInfo>(std::move(Info)));
    return Result;
  };
  // Closes the outer bracket. BuildTableInfo opens and closes one of its own inside it through
  // Bracketed.
  Pass.Close = [](QObject *Item) { static_cast<TSQLiteTableInfo *>(Item)->EndUpdate(); };
  RunRefreshPass(*FDDLCache, Pass, Errors,
                 [this](QStringList &List, const QString &Message) { HandleObjectError(List, Message); });
  // New tables were appended at the end, so the list is sorted again after the pass.
  Tables()->Sort([](const TBaseTableInfo *A, const TBaseTableInfo *B) { return CompareMetadataItems(A, B); });
  // Has to wait until all tables are built, because a foreign key may name a parent that the pass
  // handles after the child.
  CompleteParentKeys();
}

// Works like RefreshTables, but there are no parent keys to complete. What a view refers to is
// worked out later, in RefreshReferences.
void TDLSQLiteMetadata::RefreshViews(QStringList &Errors) {
  TRefreshPass Pass;
  Pass.List = Views();
  Pass.UpdatingText = QStringLiteral("Updating modified views");
  Pass.AddingText = QStringLiteral("Adding new views");
  Pass.NameOf = [](QObject *Item) { return static_cast<TBaseViewInfo *>(Item)->ViewName(); };
  Pass.Takes = [](const TDDLItem *Item) { return Item->ItemType() == ViewType; };
  Pass.Forget = [this](QObject *Item) { Forget(Item); };
  Pass.Build = [this](QObject *Item, const TDDLItem *DDLItem) {
    BuildViewInfo(static_cast<TSQLiteViewInfo *>(Item), DDLItem);
  };
  Pass.CreateAndAdd = [this](const TDDLItem *DDLItem) -> QObject * {
    auto Info = std::make_unique<TSQLiteViewInfo>();
    TSQLiteViewInfo *Result = Info.get();
    Result->BeginUpdate();
    Result->SetViewName(DDLItem->ShortName());
    Views()->Add(std::unique_ptr<TBaseViewInfo>(std::move(Info)));
    return Result;
  };
  Pass.Close = [](QObject *Item) { static_cast<TSQLiteViewInfo *>(Item)->EndUpdate(); };
  RunRefreshPass(*FDDLCache, Pass, Errors,
                 [this](QStringList &List, const QString &Message) { HandleObjectError(List, Message); });
  Views()->Sort([](const TBaseViewInfo *A, const TBaseViewInfo *B) { return CompareMetadataItems(A, B); });
}

void TDLSQLiteMetadata::RefreshVirtualTables(QStringList &Errors) {
  TRefreshPass Pass;
  Pass.List = VirtualTables();
  Pass.UpdatingText = QStringLiteral("Updating modified virtual tables");
  Pass.AddingText = QStringLiteral("Adding new virtual tables");
  Pass.NameOf = [](QObject *Item) { return static_cast<TSQLiteVirtualTableInfo *>(Item)->TableName(); };
  // The counterpart of the test in RefreshTables: together they give each "table" entry to exactly
  // one of the two passes.
  Pass.Takes = [](const TDDLItem *Item) { return Item->ItemType() == TableType && Item->IsVirtual(); };
  Pass.Forget = [this](QObject *Item) { Forget(Item); };
  Pass.Build = [this](QObject *Item, const TDDLItem *DDLItem) {
    BuildVirtualTableInfo(static_cast<TSQLiteVirtualTableInfo *>(Item), DDLItem);
  };
  Pass.CreateAndAdd = [this](const TDDLItem *DDLItem) -> QObject * {
    auto Info = std::make_unique<TSQLiteVirtualTableInfo>();
    TSQLiteVirtualTableInfo *Result = Info.get();
    Result->BeginUpdate();
    Result->SetTableName(DDLItem->ShortName());
    VirtualTables()->Add(std::move(Info));
    return Result;
  };
  Pass.Close = [](QObject *Item) { static_cast<TSQLiteVirtualTableInfo *>(Item)->EndUpdate(); };
  RunRefreshPass(*FDDLCache, Pass, Errors,
                 [this](QStringList &List, const QString &Message) { HandleObjectError(List, Message); });
  VirtualTables()->Sort(
      [](const TSQLiteVirtualTableInfo *A, const TSQLiteVirtualTableInfo *B) { return CompareMetadataItems(A, B); });
}

// Takes an object that is about to be deleted out of the lists that merely point at it, including
// the references of other objects. The list that owns it is left to the caller. Waiting for
// RefreshReferences to rebuild the references would be too late, as they would hold a dangling
// pointer until then. A new list that points at model objects must be added here.
void TDLSQLiteMetadata::Forget(QObject *Item) {
  RemoveFrom(UserTables(), Item);
  RemoveFrom(SystemTables(), Item);
  RemoveFrom(ShadowTables(), Item);
  for (TAttachedDatabase *Group : *FAttachedDatabases) {
    RemoveFrom(Group->Tables(), Item);
    RemoveFrom(Group->UserTables(), Item);
    RemoveFrom(Group->SystemTables(), Item);
    RemoveFrom(Group->Views(), Item);
    RemoveFrom(Group->VirtualTables(), Item);
    RemoveFrom(Group->ShadowTables(), Item);
  }
  for (TBaseTableInfo *Table : *Tables())
    RemoveFrom(Table->References(), Item);
  for (TBaseViewInfo *View : *Views())
    RemoveFrom(View->References(), Item);
  for (TSQLiteVirtualTableInfo *Virtual : *VirtualTables())
    RemoveFrom(Virtual->References(), Item);
}

// Puts each table into exactly one of three lists. The system test comes first, so a table that is
// both system and shadow counts as a system table. The lists are rebuilt from nothing, which also
// covers a table whose flags changed in a rebuild.
void TDLSQLiteMetadata::SplitTables() {
  UserTables()->Clear();
  SystemTables()->Clear();
  ShadowTables()->Clear();
  for (TBaseTableInfo *Table : *Tables()) {
    auto *SQLiteTable = qobject_cast<TSQLiteTableInfo *>(Table);
    if (Table->IsSystemTable())
      SystemTables()->Add(Table);
    else if (SQLiteTable != nullptr && SQLiteTable->IsShadow())
      ShadowTables()->Add(SQLiteTable);
    else
      UserTables()->Add(Table);
  }
}

// Builds one group for each schema of the connection and puts the objects of that schema in it. A
// table appears in the group's Tables and again in its user, system or shadow list. The groups are
// made anew on each call, so pointers to a TAttachedDatabase do not survive a refresh. Without a
// database there are no groups.
void TDLSQLiteMetadata::RefreshAttachedDatabases() {
  FAttachedDatabases->Clear();
  QStringList Names;
  if (FDatabase != nullptr)
    FDatabase->GetDatabaseNames(Names);
  for (const QString &Name : Names) {
    auto Group = std::make_unique<TAttachedDatabase>();
    TAttachedDatabase *Target = Group.get();
    Target->SetDatabaseName(Name);
    FAttachedDatabases->Add(std::move(Group));
    Target->SetOwner(this);
    // SchemaOf takes an unqualified name as main, so "orders" goes to the group main and
    // "aux.orders" to the group aux.
    const auto InSchema = [&Name](const QString &ObjectName) { return SameTextLower(SchemaOf(ObjectName), Name); };
    for (TBaseTableInfo *Table : *Tables())
      if (InSchema(Table->TableName()))
        Target->Tables()->Add(Table);
    for (TBaseTableInfo *Table : *UserTables())
      if (InSchema(Table->TableName()))
        Target->UserTables()->Add(Table);
    for (TBaseTableInfo *Table : *SystemTables())
      if (InSchema(Table->TableName()))
        Target->SystemTables()->Add(Table);
    for (TBaseViewInfo *View : *Views())
      if (InSchema(View->ViewName()))
        Target->Views()->Add(View);
    for (TSQLiteVirtualTableInfo *Virtual : *VirtualTables())
      if (InSchema(Virtual->TableName()))
        Target->VirtualTables()->Add(Virtual);
    for (TSQLiteTableInfo *Shadow : *ShadowTables())
      if (InSchema(Shadow->TableName()))
        Target->ShadowTables()->Add(Shadow);
  }
}

// The pointing lists are emptied before the lists that own the objects, so none of them holds a
// freed object. The cache is cleared as well; otherwise the next Refresh would find no differences
// and leave the model empty.
void TDLSQLiteMetadata::Clear() {
  Progress(QStringLiteral("Deleting metadata objects"));
  FAttachedDatabases->Clear();
  ShadowTables()->Clear();
  TBaseMetadata::Clear();
  VirtualTables()->Clear();
  FDDLCache->Clear();
}

// Extends the inherited search by virtual tables, which are kept in a list of their own. Both
// sides are compared as full names, so "docs" also finds "main.docs". A table or view found by the
// base class wins.
bool TDLSQLiteMetadata::FindObject(const QString &ObjectName, TMetadataBaseItem *&Obj) const {
  if (TBaseMetadata::FindObject(ObjectName, Obj))
    return true;
  const QString Full = FullObjectName(ObjectName);
  for (TSQLiteVirtualTableInfo *Virtual : *VirtualTables())
    if (SameObjectName(FullObjectName(Virtual->TableName()), Full, false)) {
      Obj = Virtual;
      return true;
    }
  return false;
}

// --- Forwarded operations -------------------------------------------------------------------------------

void TDLSQLiteMetadata::GetTableNames(QStringList &List, bool SystemTables) {
  Q_UNUSED(List);
  Q_UNUSED(SystemTables);
  ::RaiseAssertionFailed("GetTableNames(List, SystemTables) is not supported", __FILE__, __LINE__);
}

// Asks the connection itself and leaves List untouched when it is closed or its database does not
// exist. The overloads with a DatabaseName answer from FDDLCache, so they give the state of the
// last refresh.
void TDLSQLiteMetadata::GetViewNames(QStringList &List) {
  if (FDatabase != nullptr && FDatabase->GetConnected() && FDatabase->Exists())
    FDatabase->GetViewNames(List);
}

void TDLSQLiteMetadata::GetTableNames(const QString &DatabaseName, QStringList &TableNames, bool IncludeSystemTables) {
  FDDLCache->GetTableNames(DatabaseName, TableNames, IncludeSystemTables);
}

void TDLSQLiteMetadata::GetViewNames(const QString &DatabaseName, QStringList &ViewNames) {
  FDDLCache->GetViewNames(DatabaseName, ViewNames);
}

void TDLSQLiteMetadata::GetVirtualTableNames(const QString &DatabaseName, QStringList &ViewNames) {
  FDDLCache->GetVirtualTableNames(DatabaseName, ViewNames);
}

std::unique_ptr<TBaseTableInfo> TDLSQLiteMetadata::CreateTableInfo() const {
  return std::make_unique<TSQLiteTableInfo>();
}

std::unique_ptr<TBaseViewInfo> TDLSQLiteMetadata::CreateViewInfo() const { return std::make_unique<TSQLiteViewInfo>(); }

// ParseTableDDL casts the result to TSQLiteFieldInfo without a check, so this must go on returning
// that class or one derived from it.
std::unique_ptr<TBaseFieldInfo> TDLSQLiteMetadata::CreateFieldInfo() const {
  return std::make_unique<TSQLiteFieldInfo>();
}

// Answers from the cache without a query, and with the empty text for an unknown table.
// GetObjectDDL and GetTriggerDDL ask the database instead.
QString TDLSQLiteMetadata::GetTableDDL(const QString &FullName) {
  const TDDLItem *Item = FDDLCache->GetTableDDL(FullName);
  return Item != nullptr ? Item->SQL() : QString();
}

QString TDLSQLiteMetadata::GetViewDDL(const QString &FullName) {
  const TDDLItem *Item = FDDLCache->GetViewDDL(FullName);
  return Item != nullptr ? Item->SQL() : QString();
}

QString TDLSQLiteMetadata::GetObjectDDL(const QString &OwnerName, const QString &ObjectName) {
  return FDatabase != nullptr ? FDatabase->GetObjectDDL(OwnerName, ObjectName) : QString();
}

QString TDLSQLiteMetadata::GetTriggerDDL(const QString &OwnerName, const QString &ObjectName, bool IsTemporary) {
  return FDatabase != nullptr ? FDatabase->GetTriggerDDL(OwnerName, ObjectName, IsTemporary) : QString();
}

void TDLSQLiteMetadata::GetTriggerNames(const QString &TableName, QStringList &TriggerNames) {
  if (FDatabase != nullptr)
    FDatabase->GetTriggerNames(TableName, TriggerNames);
}

void TDLSQLiteMetadata::GetTemporaryTriggerNames(const QString &TableName, QStringList &TriggerNames) {
  if (FDatabase != nullptr)
    FDatabase->GetTemporaryTriggerNames(TableName, TriggerNames);
}

bool TDLSQLiteMetadata::IsSystemTable(const QString &TableName) { return TDLSQLiteDatabase::IsSystemTable(TableName); }

// Goes by the schema written in the name: "temp.t" is temporary, while a bare "t" counts as main
// and is not, even if a temp table of that name exists.
bool TDLSQLiteMetadata::IsTemporaryTable(const QString &TableName) {
  return SameTextLower(SchemaOf(TableName), QStringLiteral("temp"));
}

bool TDLSQLiteMetadata::IsTemporaryView(const QString &ViewName) {
  return SameTextLower(SchemaOf(ViewName), QStringLiteral("temp"));
}

// --- Building objects from their stored DDL -------------------------------------------------------------

void TDLSQLiteMetadata::BuildTableInfo(TSQLiteTableInfo *TableInfo, const TDDLItem *Item) {
  QString Error;
  const bool Failed = Bracketed(
      TableInfo,
      [&] {
        TableInfo->SetTableName(Item->ShortName());
        // Must precede ParseTableDDL, which takes the statement from the table and not from Item.
        TableInfo->SetSQL(Item->SQL());
        TableInfo->SetIsShadow(Item->IsFtsShadow() || Item->IsRtreeShadow());
        TableInfo->SetIsTemporary(IsTempName(Item->DatabaseName()));
        TableInfo->SetIsSystemTable(Item->IsSystem());
        std::exception_ptr Failure;
        try {
          ParseTableDDL(TableInfo);
          BuildIndexes(TableInfo, Item);
          BuildTriggers(TableInfo, Item);
        } catch (...) {
          Failure = std::current_exception();
        }
        // The fallback starts the columns, indexes and triggers afresh, because the failed attempt
        // may have filled some of them. If it fails too, its error replaces the first one. The
        // rethrow follows in both cases, so RefreshDDL is not reached from a table that was only
        // partly understood.
        if (Failure) {
          try {
            LoadFieldsFromDatabase(TableInfo->TableName(), TableInfo->Fields());
            BuildIndexes(TableInfo, Item);
            BuildTriggers(TableInfo, Item);
          } catch (...) {
            Failure = std::current_exception();
          }
          std::rethrow_exception(Failure);
        }
        TableInfo->RefreshDDL();
      },
      Error);
  if (Failed)
    throw ECustomException(QStringLiteral("Error refreshing schema for table \"") + TableInfo->TableName() +
                           QStringLiteral("\": ") + Error);
}

// Turns the CREATE TABLE text into fields, keys and constraints. Columns must come before the
// table-level constraints, since the latter look up fields by name to mark them. Names are stored
// unquoted, so later lookups do not depend on how the statement wrote them.
void TDLSQLiteMetadata::ParseTableDDL(TSQLiteTableInfo *Table) {
  // A modified table still holds its former constraints. They are dropped before parsing, so that
  // they neither double nor survive a parse that fails.
  Table->SetPrimaryKeyConflictClause(QString());
  Table->SetPrimaryKeyConstraintName(QString());
  Table->PrimaryKeyColumns()->Clear();
  Table->CheckConstraints()->Clear();
  Table->UniqueConstraints()->Clear();
  Table->ForeignKeys()->Clear();
  const std::unique_ptr<TCreateTableStmt> Node = ParseAs<TCreateTableStmt>(Table->SQL());
  Table->SetWithoutRowID(Node->WithoutRowid());
  Table->SetStrict(Node->Strict());
  // Such a statement has no column definitions to read, so the exception sends BuildTableInfo to
  // the columns reported by the database.
  if (Node->AsSelectStmt() != nullptr)
    throw ECustomException(QStringLiteral("Could not extract column information"));

  // Used for both ways of writing a key: a column's REFERENCES clause passes that one column as
  // the child, a FOREIGN KEY constraint passes its own column list. When the clause names no
  // parent columns, ParentKey stays empty here and CompleteParentKeys fills it later.
  const auto AddForeignKey = [Table](const TForeignKeyConstraint &Constraint, const QStringList &ChildNames) {
    auto Key = std::make_unique<TSQLiteForeignKeyInfo>();
    Key->SetConstraintName(UnquoteIdentifier(Constraint.ConstraintName()));
    Key->ChildKey()->SetLines(Unquoted(ChildNames));
    if (const TForeignKeyClause *Clause = Constraint.ForeignKeyClause()) {
      Key->SetParentTableName(UnquoteIdentifier(Clause->ParentTable()));
      Key->ParentKey()->SetLines(Unquoted(Clause->ParentColumns()));
      Key->SetOnDeleteAction(Clause->OnDeleteAction());
      Key->SetOnUpdateAction(Clause->OnUpdateAction());
      Key->SetMatchIdentifier(Clause->MatchIdentifier());
      Key->SetDeferrable(Clause->Deferrable());
      Key->SetInitially(Clause->Initially());
    }
    Table->ForeignKeys()->Add(std::move(Key));
  };
  const auto AddCheck = [Table](const TCheckConstraint &Constraint) {
    auto Check = std::make_unique<TSQLiteCheckConstraintInfo>();
    Check->SetConstraintName(UnquoteIdentifier(Constraint.ConstraintName()));
    // Prefers the text of the parsed expression and falls back to the raw text when the parser
    // gave no expression.
    Check->SetExpression(Constraint.Expr() != nullptr ? Constraint.Expr()->Text() : Constraint.ExprText());
    Table->CheckConstraints()->Add(std::move(Check));
  };

  Table->Fields()->Clear();
  for (const auto &Column : Node->ColumnDefs()) {
    std::unique_ptr<TBaseFieldInfo> Base = CreateFieldInfo();
    auto *Field = static_cast<TSQLiteFieldInfo *>(Base.get());
    Field->SetFieldName(UnquoteIdentifier(Column->ColumnName()));
    Field->SetSQLType(Column->TypeName().Name());
    Field->SetSize(Column->TypeName().Size());
    Field->SetPrecision(Column->TypeName().Precision());
    Field->SetScale(Column->TypeName().Scale());
    Field->SetPKDisplay(Column->PrimaryKey());
    Field->SetFKDisplay(QString());
    // A PRIMARY KEY written at the column is recorded as a key of one column, so readers of
    // PrimaryKeyColumns find it in the same place as a table-level key.
    if (Column->PrimaryKey()) {
      auto Key = std::make_unique<TSQLitePrimaryKeyFieldInfo>();
      Key->SetFieldName(UnquoteIdentifier(Column->ColumnName()));
      Key->SetCollate(QString());
      Key->SetSortOrder(Column->PrimaryKeyOrderDir());
      Key->SetAutoincrement(Column->PrimaryKeyAutoincrement());
      Table->PrimaryKeyColumns()->Add(std::move(Key));
      Table->SetPrimaryKeyConflictClause(Column->PrimaryKeyConflictClause());
      Table->SetPrimaryKeyConstraintName(UnquoteIdentifier(Column->PrimaryKeyConstraintName()));
    }
    Field->SetNotNull(Column->NotNull());
    Field->SetNotNullConstraintName(UnquoteIdentifier(Column->NotNullConstraintName()));
    Field->SetNotNullConflictClause(Column->NotNullConflictClause());
    Field->SetUnique(Column->Unique());
    Field->SetUniqueConstraintName(UnquoteIdentifier(Column->UniqueConstraintName()));
    Field->SetUniqueConflictClause(Column->UniqueConflictClause());
    Field->SetCollateConstraintName(UnquoteIdentifier(Column->CollateConstraintName()));
    Field->SetCollateValue(Column->CollateValue());
    Field->SetDefaultConstraintName(UnquoteIdentifier(Column->DefaultConstraintName()));
    // An invalid value means that the column has no default. Booleans are written out by hand
    // because QVariant would turn them into lower-case "true" and "false".
    const QVariant &Default = Column->DefaultValue();
    if (!Default.isValid())
      Field->SetDefaultValue(QString());
    else if (Default.typeId() == QMetaType::Bool)
      Field->SetDefaultValue(Default.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    else
      Field->SetDefaultValue(Default.toString());
    Field->SetGeneratedConstraintName(UnquoteIdentifier(Column->GeneratedConstraintName()));
    Field->SetGeneratedExpr(Column->GeneratedExpr());
    Field->SetGeneratedStorage(Column->GeneratedStorage());
    for (const auto &Key : Column->ForeignKeys())
      AddForeignKey(*Key, QStringList{Column->ColumnName()});
    for (const auto &Check : Column->CheckConstraints())
      AddCheck(*Check);
    Table->Fields()->Add(std::move(Base));
  }

  if (!Node->PrimaryKeyColumns().IsEmpty()) {
    Table->SetPrimaryKeyConstraintName(UnquoteIdentifier(Node->PrimaryKeyConstraintName()));
    Table->SetPrimaryKeyConflictClause(Node->PrimaryKeyConflictClause());
    for (const auto &Column : Node->PrimaryKeyColumns()) {
      auto Key = std::make_unique<TSQLitePrimaryKeyFieldInfo>();
      Key->SetExpression(Column->ExprText());
      Key->SetFieldName(UnquoteIdentifier(Column->ColumnName()));
      Key->SetCollate(UnquoteIdentifier(Column->Collation()));
      Key->SetSortOrder(Column->OrderDir());
      Key->SetAutoincrement(false);
      const QString FieldName = Key->FieldName();
      Table->PrimaryKeyColumns()->Add(std::move(Key));
      // A key column given by an expression has no name and so marks no field. For a named one the
      // field already exists, because the column loop has run.
      if (!FieldName.isEmpty())
        if (TBaseFieldInfo *Field = Table->FieldByName(FieldName))
          Field->SetPKDisplay(true);
    }
  }
  for (const auto &Key : Node->ForeignKeys())
    AddForeignKey(*Key, Key->Columns());
  for (const auto &Check : Node->CheckConstraints())
    AddCheck(*Check);
  for (const auto &Unique : Node->UniqueConstraints()) {
    auto Constraint = std::make_unique<TSQLiteUniqueConstraintInfo>();
    Constraint->SetConstraintName(UnquoteIdentifier(Unique->ConstraintName()));
    Constraint->SetConflictClause(Unique->ConflictClause());
    for (const auto &Column : Unique->Columns())
      Constraint->Fields()->Add(IndexField(*Column));
    Table->UniqueConstraints()->Add(std::move(Constraint));
  }

  // Collects for each child column the parent columns it points to, for display. A column used by
  // two foreign keys shows both targets, joined by a comma.
  for (TSQLiteForeignKeyInfo *Key : *Table->ForeignKeys()) {
    const QStringList Child = Key->ChildKey()->Lines();
    const QStringList Parent = Key->ParentKey()->Lines();
    // Child and parent columns are paired by position. A key without parent columns has 1 child
    // and 0 parents, and Parent[0] would be out of range.
    if (Child.size() != Parent.size())
      continue;
    for (qsizetype I = 0; I < Child.size(); ++I) {
      auto *Field = static_cast<TSQLiteFieldInfo *>(Table->FieldByName(Child[I]));
      if (Field == nullptr)
        continue;
      QString Display = Field->FKDisplay();
      if (!Display.isEmpty())
        Display += QStringLiteral(", ");
      Field->SetFKDisplay(Display + QuoteObjectNameIfNeeded(Key->ParentTableName(), Parent[I]));
    }
  }
}

// Clears first because BuildTableInfo may call this a second time in its fallback. A statement
// that cannot be parsed throws before its index is added, so the list holds no half-built index.
void TDLSQLiteMetadata::BuildIndexes(TSQLiteTableInfo *TableInfo, const TDDLItem *Item) {
  TableInfo->Indexes()->Clear();
  for (const TDDLItem *IndexItem : Item->Indexes()) {
    // The engine's own indexes of PRIMARY KEY and UNIQUE constraints have no SQL: the constraints bring them.
    if (IndexItem->SQL().isEmpty())
      continue;
    auto Index = std::make_unique<TSQLiteIndexInfo>();
    Index->SetIndexName(IndexItem->Name());
    Index->SetSQL(IndexItem->SQL());
    if (!IndexItem->SQL().isEmpty()) {
      const std::unique_ptr<TCreateIndexStmt> Node = ParseAs<TCreateIndexStmt>(IndexItem->SQL());
      if (Node->Unique())
        Index->SetUnique(true);
      Index->SetWhere(ExprText(Node->Where()));
      for (const auto &Column : Node->Columns())
        Index->IndexFields()->Add(std::unique_ptr<TBaseIndexFieldInfo>(IndexField(*Column)));
    }
    TableInfo->Indexes()->Add(std::unique_ptr<TBaseIndexInfo>(std::move(Index)));
  }
}

// The trigger's own schema decides whether it is temporary, since a temp trigger may belong to a
// table in another schema.
void TDLSQLiteMetadata::BuildTriggers(TSQLiteTableInfo *TableInfo, const TDDLItem *Item) {
  TableInfo->Triggers()->Clear();
  for (const TDDLItem *TriggerItem : Item->Triggers()) {
    auto Trigger = std::make_unique<TSQLiteTriggerInfo>();
    Trigger->SetTriggerName(TriggerItem->ShortName());
    Trigger->SetIsTemporary(IsTempName(TriggerItem->DatabaseName()));
    BuildTriggerInfo(Trigger.get(), TriggerItem);
    TableInfo->Triggers()->Add(std::unique_ptr<TBaseTriggerInfo>(std::move(Trigger)));
  }
}

// Shared by table and view triggers. The name and the temporary flag are set by the caller;
// without a stored statement nothing beyond the empty SQL is filled in.
void TDLSQLiteMetadata::BuildTriggerInfo(TSQLiteTriggerInfo *TriggerInfo, const TDDLItem *Item) {
  TriggerInfo->SetSQL(Item->SQL());
  if (Item->SQL().isEmpty())
    return;
  const std::unique_ptr<TCreateTriggerStmt> Node = ParseAs<TCreateTriggerStmt>(Item->SQL());
  TriggerInfo->Columns()->SetLines(Node->Columns());
  TriggerInfo->SetTriggerBody(Node->TriggerBody());
  TriggerInfo->SetWhenClause(Node->WhenClause());
  TriggerInfo->SetDatabaseEvent(Node->DatabaseEvent());
  TriggerInfo->SetTriggerAction(Node->TriggerAction());
  TriggerInfo->SetWhenExpression(ExprText(Node->WhenExpression()));
}

// Fills a view in an order that keeps as much as possible when a step fails: columns and triggers
// are in place before the statement is parsed, so a parse error costs just the AS clause and the
// column list. AsClause is what RefreshReferences later searches for table names.
void TDLSQLiteMetadata::BuildViewInfo(TSQLiteViewInfo *ViewInfo, const TDDLItem *Item) {
  QString Error;
  const bool Failed = Bracketed(
      ViewInfo,
      [&] {
        ViewInfo->SetViewName(Item->ShortName());
        ViewInfo->SetSQL(Item->SQL());
        ViewInfo->SetIsTemporary(IsTemporaryView(ViewInfo->ViewName()));
        try {
          // The columns come from the database, because a view's statement declares no column
          // types.
          LoadFieldsFromDatabase(ViewInfo->ViewName(), ViewInfo->Fields());
        } catch (...) {
          // A view whose columns cannot be read keeps what was read.
        }
        ViewInfo->Triggers()->Clear();
        const bool Temporary = IsTempName(Item->DatabaseName());
        for (const TDDLItem *TriggerItem : Item->Triggers()) {
          auto Trigger = std::make_unique<TSQLiteTriggerInfo>();
          Trigger->SetTriggerName(TriggerItem->ShortName());
          Trigger->SetIsTemporary(Temporary);
          BuildTriggerInfo(Trigger.get(), TriggerItem);
          ViewInfo->Triggers()->Add(std::move(Trigger));
        }
        const std::unique_ptr<TCreateViewStmt> Node = ParseAs<TCreateViewStmt>(ViewInfo->SQL());
        // The parsed SELECT is preferred; if the parser kept only its text, that text is used, so
        // the references can still be looked for.
        ViewInfo->SetAsClause(Node->SelectStmt() != nullptr ? Node->SelectStmt()->Text() : Node->SelectSQL());
        ViewInfo->Columns()->SetLines(Node->Columns());
        ViewInfo->RefreshDDL();
      },
      Error);
  if (Failed)
    throw ECustomException(QStringLiteral("Error refreshing schema for view \"") + ViewInfo->ViewName() +
                           QStringLiteral("\": ") + Error);
}

// The module name and its arguments come ready from the cache item. The parser is used only to
// confirm that the statement is a CREATE VIRTUAL TABLE. The columns are asked from the database,
// because the module defines them and the arguments need not be column definitions.
void TDLSQLiteMetadata::BuildVirtualTableInfo(TSQLiteVirtualTableInfo *Info, const TDDLItem *Item) {
  QString Error;
  const bool Failed = Bracketed(
      Info,
      [&] {
        Info->SetTableName(Item->ShortName());
        Info->SetSQL(Item->SQL());
        Info->RefreshDDL();
        Info->SetModuleName(Item->ModuleName());
        Info->SetModuleArguments(Item->ModuleArguments());
        if (TSQLiteParser::GetParser(Item->SQL())->GetSQLCommand() != scCreateVirtualTable)
          ::RaiseAssertionFailed("GetSQLCommand() == scCreateVirtualTable", __FILE__, __LINE__);
        LoadFieldsFromDatabase(Info->TableName(), Info->Fields());
      },
      Error);
  if (Failed)
    throw ECustomException(QStringLiteral("Error refreshing schema for table \"") + Info->TableName() +
                           QStringLiteral("\": ") + Error);
}

// Replaces Fields with the columns the database reports. The list is cleared before the connection
// is tested, so it is empty, not outdated, when this throws. Constraints are not read here, apart
// from NOT NULL and the default value.
void TDLSQLiteMetadata::LoadFieldsFromDatabase(const QString &ObjectName, TBaseFieldInfoList *Fields) {
  Fields->Clear();
  if (FDatabase == nullptr)
    throw ECustomException(QStringLiteral("Database not connected."));
  TFieldRecordArray Records;
  FDatabase->GetFields(ObjectName, Records);
  for (const TFieldRecord &Record : Records) {
    std::unique_ptr<TBaseFieldInfo> Field = CreateFieldInfo();
    Field->SetFieldName(Record.FieldName);
    Field->SetSQLType(Record.SQLType);
    // Size and scale as the declared type writes them (empty when it has none), so that a table rebuilt from
    // these columns keeps its declared types.
    QString TypeName;
    QString Size;
    QString Scale;
    FDatabase->SQLStrToDataType(Record.FullSQLType, TypeName, Size, Scale);
    Field->SetSize(Size);
    // Size and precision are the same first number: DECIMAL(10,2) gives size 10, precision 10 and
    // scale 2.
    Field->SetPrecision(Size);
    Field->SetScale(Scale);
    Field->SetNotNull(Record.Required);
    Field->SetDefaultValue(Record.DefaultValue);
    Fields->Add(std::move(Field));
  }
}

// --- References and the DDL text ------------------------------------------------------------------------

namespace {

/// The schemas an unqualified name of a temp object is looked up in, in the engine's order: temp, main, then
/// the attached ones.
QStringList ResolutionOrder(TDLSQLiteDatabase *Database) {
  QStringList Names;
  if (Database != nullptr)
    Database->GetDatabaseNames(Names);
  QStringList Result{QStringLiteral("temp"), QStringLiteral("main")};
  for (const QString &Name : Names)
    if (!SameTextLower(Name, QStringLiteral("temp")) && !SameTextLower(Name, QStringLiteral("main")))
      Result.append(Name);
  return Result;
}

/// The key under which a model name is found: qualified (main when unqualified), both parts quoted, ASCII
/// letters folded; two names that `FindTable` takes for the same give the same key.
QString NameKey(const QString &Name) { return AsciiLowerCase(QuoteQualifiedName(FullObjectName(Name))); }

/// Tables and views by `NameKey`, the first of a name winning as in `FindTable` and `FindView`.
struct TNameIndex {
  QHash<QString, TBaseTableInfo *> Tables;
  QHash<QString, TBaseViewInfo *> Views;
  TNameIndex(const TBaseTableInfoList &TableList, const TBaseViewInfoList &ViewList) {
    for (TBaseTableInfo *Table : TableList) {
      const QString Key = NameKey(Table->TableName());
      if (!Tables.contains(Key))
        Tables.insert(Key, Table);
    }
    for (TBaseViewInfo *View : ViewList) {
      const QString Key = NameKey(View->ViewName());
      if (!Views.contains(Key))
        Views.insert(Key, View);
    }
  }
  TBaseTableInfo *Table(const QString &Name) const { return Tables.value(NameKey(Name), nullptr); }
  TBaseViewInfo *View(const QString &Name) const { return Views.value(NameKey(Name), nullptr); }
};

/// Orders Objects (already sorted by kind and name) so that every object follows the objects it references,
/// keeping the sorted order otherwise; objects referencing each other in a circle keep their order. Linear in
/// the objects and their references.
void OrderByReferences(QList<QObject *> &Objects) {
  QHash<const QObject *, int> State; // 1 while placing, 2 placed
  QList<QObject *> Result;
  Result.reserve(Objects.size());
  // References may lead to objects left out of the script, such as shadow tables. They are not
  // placed, or they would enter the script after all.
  QSet<const QObject *> Members(Objects.cbegin(), Objects.cend());
  std::function<void(QObject *)> Place = [&](QObject *Object) {
    // State 1 ends the recursion when objects reference each other in a circle; state 2 prevents
    // an object from being written twice.
    if (State.value(Object) != 0)
      return;
    State.insert(Object, 1);
    if (const auto *Item = qobject_cast<const TMetadataBaseItem *>(Object))
      for (TCloneableItem *Reference : *Item->References())
        if (Members.contains(Reference))
          Place(Reference);
    State.insert(Object, 2);
    Result.append(Object);
  };
  for (QObject *Object : Objects)
    Place(Object);
  Objects = Result;
}

// Appends at the end and does not sort; SortNames puts the names in order once all are collected.
// The first spelling of a name is kept.
void AddUniqueSorted(QStringList &List, const QString &Name) {
  for (const QString &Existing : List)
    if (SameTextLower(Existing, Name))
      return;
  List.append(Name);
}

// Folded comparison makes the order of references independent of letter case and of the order in
// which the statement mentions the names.
void SortNames(QStringList &List) {
  std::sort(List.begin(), List.end(),
            [](const QString &A, const QString &B) { return AsciiLowerCase(A) < AsciiLowerCase(B); });
}

} // namespace

// A foreign key that names only the parent table refers to that table's primary key. For "customer
// REFERENCES customers", with id as the primary key of customers, ParentKey becomes id. Keys with
// parent columns are left alone, and so is a key whose parent is not in the model.
void TDLSQLiteMetadata::CompleteParentKeys() {
  const TNameIndex Index(*Tables(), *Views());
  for (TBaseTableInfo *Base : *Tables()) {
    auto *Table = qobject_cast<TSQLiteTableInfo *>(Base);
    if (Table == nullptr)
      continue;
    const QString Schema = SchemaOf(Table->TableName());
    for (TSQLiteForeignKeyInfo *Key : *Table->ForeignKeys()) {
      if (Key->ParentKey()->Count() > 0)
        continue;
      // A foreign key's parent lives in the schema of its table.
      auto *SQLiteParent =
          qobject_cast<TSQLiteTableInfo *>(Index.Table(QuoteRawObjectName(Schema, Key->ParentTableName())));
      if (SQLiteParent == nullptr)
        continue;
      QStringList Names;
      for (TSQLitePrimaryKeyFieldInfo *Column : *SQLiteParent->PrimaryKeyColumns())
        Names.append(UnquoteIdentifier(Column->FieldName()));
      for (const QString &Name : Names)
        Key->ParentKey()->Add(Name);
    }
  }
}

// Rebuilds the references of tables and views after the objects are complete. A table refers to
// the parents of its foreign keys, a view to the tables and views named in its SELECT. Names that
// match nothing in the model are dropped without an error, since a statement may well name objects
// that do not exist.
void TDLSQLiteMetadata::RefreshReferences() {
  const TNameIndex Index(*Tables(), *Views());
  for (TBaseTableInfo *Base : *Tables()) {
    Base->References()->Clear();
    auto *Table = qobject_cast<TSQLiteTableInfo *>(Base);
    if (Table == nullptr)
      continue;
    QStringList Names;
    for (TSQLiteForeignKeyInfo *Key : *Table->ForeignKeys())
      AddUniqueSorted(Names, Key->ParentTableName());
    SortNames(Names);
    const QString Schema = SchemaOf(Table->TableName());
    for (const QString &Name : Names)
      if (TBaseTableInfo *Parent = Index.Table(QuoteRawObjectName(Schema, Name)))
        Base->References()->Add(Parent);
  }
  const QStringList TempOrder = ResolutionOrder(FDatabase);
  for (TBaseViewInfo *Base : *Views()) {
    Base->References()->Clear();
    auto *View = qobject_cast<TSQLiteViewInfo *>(Base);
    if (View == nullptr || View->AsClause().isEmpty())
      continue;
    QStringList Found;
    TSQLiteParser::GetParser(View->AsClause())->GetTableNames(Found);
    QStringList Names;
    for (const QString &Name : Found)
      AddUniqueSorted(Names, Name);
    SortNames(Names);
    const QString Schema = SchemaOf(View->ViewName());
    const bool Temp = SameTextLower(Schema, QStringLiteral("temp"));
    for (const QString &Name : Names) {
      QString NameSchema;
      QString Object;
      SplitObjectName(Name, NameSchema, Object);
      // A qualified name has one candidate. An unqualified name in an ordinary view is looked up
      // in the view's own schema alone, while in a temp view each schema is tried in resolution
      // order. If temp.t and main.t both exist, a temp view that reads "t" therefore refers to
      // temp.t.
      QStringList Candidates;
      if (!NameSchema.isEmpty())
        Candidates.append(QuoteRawObjectName(NameSchema, Object));
      else if (!Temp)
        Candidates.append(QuoteRawObjectName(Schema, Object));
      else
        for (const QString &Each : TempOrder)
          Candidates.append(QuoteRawObjectName(Each, Object));
      // The first candidate that exists ends the search, so a name adds at most one reference.
      for (const QString &Candidate : Candidates) {
        TBaseTableInfo *Table = Index.Table(Candidate);
        TBaseViewInfo *Other = Table == nullptr ? Index.View(Candidate) : nullptr;
        if (Table != nullptr) {
          // "t" and "main.t" in the same view are different names but the same table, so the
          // object itself is tested before it is added.
          if (Base->References()->IndexOf(Table) < 0)
            Base->References()->Add(Table);
          break;
        }
        if (Other != nullptr) {
          if (Base->References()->IndexOf(Other) < 0)
            Base->References()->Add(Other);
          break;
        }
      }
    }
  }
}

void TDLSQLiteMetadata::GetReferences(const QString &TableName, const QString &FieldName, TReferenceList &List) {
  TBaseTableInfo *Table = nullptr;
  if (FindTable(TableName, Table))
    GetReferences(Table, FieldName, List);
}

// Finds the foreign keys of other tables that point at TableInfo; a table's key to itself is not
// counted. With an empty FieldName all of them are given, otherwise those whose parent columns
// contain that field. Matches are appended, so List keeps what it held before. The keys still
// belong to their tables and go away when those are rebuilt.
void TDLSQLiteMetadata::GetReferences(TBaseTableInfo *TableInfo, const QString &FieldName, TReferenceList &List) {
  if (TableInfo == nullptr)
    return;
  const QString Target = FullObjectName(TableInfo->TableName());
  for (TBaseTableInfo *Base : *Tables()) {
    if (Base == TableInfo)
      continue;
    auto *Table = qobject_cast<TSQLiteTableInfo *>(Base);
    if (Table == nullptr)
      continue;
    const QString Schema = SchemaOf(Table->TableName());
    for (TSQLiteForeignKeyInfo *Key : *Table->ForeignKeys()) {
      // The parent name carries no schema of its own, so it is completed with the schema of the
      // child table. A key in aux to "t" thus does not match main.t.
      if (!SameObjectName(QuoteRawObjectName(Schema, Key->ParentTableName()), Target, false))
        continue;
      if (!FieldName.isEmpty() && !ContainsIdentifier(Key->ParentKey()->Lines(), FieldName))
        continue;
      List.append(TReferenceEntry{Table->TableName(), Key});
    }
  }
}

// An unknown table gives 0, the same as a table that nobody refers to.
int TDLSQLiteMetadata::GetReferenceCount(const QString &TableName, const QString &FieldName) {
  TReferenceList List;
  GetReferences(TableName, FieldName, List);
  return int(List.size());
}

// Writes one script with the statements of all user objects. Tables, virtual tables and views are
// collected with their indexes and triggers, sorted, and then reordered so that referenced objects
// come first. The sort has to precede OrderByReferences, which keeps the order it is given
// wherever references do not force another.
void TDLSQLiteMetadata::BuildDDLText() {
  QList<QObject *> Objects;
  const int TableCount = Tables()->Count();
  for (int I = 0; I < TableCount; ++I) {
    Progress(QStringLiteral("Refreshing table DDL"), I + 1, TableCount);
    TBaseTableInfo *Table = Tables()->Items(I);
    // System tables are made by the engine itself and have no place in a script.
    if (Table->IsSystemTable())
      continue;
    // The shadow tables of full-text and R-tree tables are created by their virtual table.
    if (const auto *SQLiteTable = qobject_cast<TSQLiteTableInfo *>(Table);
        SQLiteTable != nullptr && SQLiteTable->IsShadow())
      continue;
    Objects.append(Table);
    for (TBaseIndexInfo *Index : *Table->Indexes())
      Objects.append(Index);
    for (TBaseTriggerInfo *Trigger : *Table->Triggers())
      Objects.append(Trigger);
  }
  const int VirtualCount = VirtualTables()->Count();
  for (int I = 0; I < VirtualCount; ++I) {
    Progress(QStringLiteral("Refreshing virtual table DDL"), I + 1, VirtualCount);
    Objects.append(VirtualTables()->Items(I));
  }
  const int ViewCount = Views()->Count();
  for (int I = 0; I < ViewCount; ++I) {
    Progress(QStringLiteral("Refreshing view DDL"), I + 1, ViewCount);
    TBaseViewInfo *View = Views()->Items(I);
    Objects.append(View);
    if (auto *SQLiteView = qobject_cast<TSQLiteViewInfo *>(View))
      for (TSQLiteTriggerInfo *Trigger : *SQLiteView->Triggers())
        Objects.append(Trigger);
  }
  SortMetadataItems(Objects);
  OrderByReferences(Objects);
  QString Text;
  for (const QObject *Object : Objects) {
    QString SQL = StoredSQL(Object);
    // An index the engine made for a constraint has no statement of its own.
    if (SQL.isEmpty())
      continue;
    // When the last line begins with "--", a semicolon appended to it would be part of the comment
    // and the statement would not end. A line break is added first in that case. For a text
    // without line breaks LastBreak is -1, and mid(0) tests the whole statement.
    const qsizetype LastBreak = std::max(SQL.lastIndexOf(QLatin1Char('\n')), SQL.lastIndexOf(QLatin1Char('\r')));
    if (SQL.mid(LastBreak + 1).trimmed().startsWith(QLatin1String("--")))
      SQL += CrLf;
    Text += SQL + QLatin1Char(';') + CrLf + CrLf;
  }
  FDDL = Text;
  Progress(QStringLiteral("Finished refreshing DDL"));
}

void InitializeSQLiteMetadata() {
  RegisterClass<TAttachedDatabase>();
  RegisterClass<TDLSQLiteMetadata>();
}
