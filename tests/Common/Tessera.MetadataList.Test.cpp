// The list of open databases over real database files: opening and finding by file and alias, closing, the
// selection and its hand-over across refreshes and designer applies, forwarded events, the layout cache and the
// type mappings that follow the settings.
#include "Tessera.MetadataList.h"

#include "TesseraFakeSettings.h"

#include "Orlo.Binding.Action.h"
#include "Orlo.Binding.ActionHandlers.h"
#include "Orlo.Binding.Properties.h"
#include "Orlo.SQLite3.DatabaseExt.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.SQLite3.Types.h"
#include "Orlo.System.Services.Testing.h"
#include "Tessera.LayoutCache.Intf.h"
#include "TestSupport.h"

#include "Platform.DB.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

/// Records the list's announcements and the events it forwards.
class TRecorder : public QObject {
  Q_OBJECT
public:
  // The sending object is dropped and only the property name is kept, because the tests check
  // which properties were announced and in what order.
  void PropertyChanged(QObject *, const QString &PropertyName) { Announced.append(PropertyName); }
  void Executed(QObject *Sender, const QString &SQL) { Statements.append({Sender, SQL}); }
  void Changed(QObject *Sender) { ChangedModels.append(Sender); }
  void Refreshed(QObject *Sender) { RefreshedModels.append(Sender); }
  // Keeps the item and the action but not the sending list. When the list reports on itself it
  // also comes as the item, so the sort test can look for the list there.
  void ListChanged(QObject *, QObject *Item, TOrloCollectionNotification Action) {
    ListNotifications.append({Item, Action});
  }

  // Names stay in order of arrival and add up until a test clears them. A test therefore clears
  // the list just before the step it wants to watch.
  QStringList Announced;
  QList<QPair<QObject *, QString>> Statements;
  // These pointers are only compared with known objects and never followed, so it does no harm if
  // an entry outlives the model it names.
  QList<QObject *> ChangedModels;
  QList<QObject *> RefreshedModels;
  QList<QPair<QObject *, TOrloCollectionNotification>> ListNotifications;
};

/// Stands in for the Design tab's view: fires its apply events around a designer's apply.
class TDesignView : public QObject {
  Q_OBJECT
  Q_PROPERTY(TApplyChangesEvent BeforeApply READ BeforeApply WRITE SetBeforeApply)
  Q_PROPERTY(TApplyChangesEvent AfterApply READ AfterApply WRITE SetAfterApply)
public:
  // Returns the stored event itself, so a test can raise it the way a view would, by calling the
  // result: View.BeforeApply()(&View, nullptr, &Target).
  const TApplyChangesEvent &BeforeApply() const { return FBeforeApply; }
  void SetBeforeApply(const TApplyChangesEvent &Value) { FBeforeApply = Value; }
  const TApplyChangesEvent &AfterApply() const { return FAfterApply; }
  void SetAfterApply(const TApplyChangesEvent &Value) { FAfterApply = Value; }

private:
  TApplyChangesEvent FBeforeApply;
  TApplyChangesEvent FAfterApply;
};

/// Stands in for the object tree: shows the item it is given.
class TTreeView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject *Selected READ Selected WRITE SetSelected)
public:
  QObject *Selected() const { return FSelected; }
  void SetSelected(QObject *Value) { FSelected = Value; }

private:
  // A plain pointer that neither owns nor watches its object. It becomes null only when somebody
  // writes null through SetSelected, which is what lets the last test see whether the binding
  // cleared it.
  QObject *FSelected = nullptr;
};

// Gives each test a fresh temporary folder, fake settings and an empty list. Tests run real SQL
// against real files, so what they see is the list, its models and the engine working together.
class MetadataListTest : public ::testing::Test {
protected:
  // Runs once before the first test of the suite. The library is loaded only if the driver does
  // not have it yet, so another suite in the same process may have loaded it before. A failed load
  // is reported here, not in the single tests.
  static void SetUpTestSuite() {
    TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
    if (!Driver->sqlite3drv_driver_present()) {
      ASSERT_TRUE(Driver->sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0")));
    }
  }

  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    // Created here and not in the member's initializer, so the list starts its life after the fake
    // settings are already being served. A test may also reset it early to check what its
    // destruction leaves behind.
    List = std::make_unique<TMetadataList>();
  }

  /// A new database file Name in the temporary folder, built by Script.
  QString MakeFile(const QString &Name, const QString &Script = QStringLiteral("create table t(id integer primary key, a text)")) {
    const QString Path = Dir.filePath(Name);
    // A connection of its own, outside the list, builds the file. The list thus meets the file as
    // a finished database and none of the building statements reach its events.
    TDLSQLiteDatabase Db;
    Db.SetSQLite3Driver(SQLite3DriverList().SQLite3Driver());
    Db.SetFileName(Path);
    Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    // An empty Script leaves the new database without tables of its own.
    if (!Script.isEmpty())
      Db.Execute(Script);
    // Closed before the path is returned, so that the list's later connection does not share the
    // file with this one.
    Db.Close();
    return Path;
  }

  /// Opens a new file Name (made by Script) under Alias and answers its model.
  TDLSQLiteMetadata *Open(const QString &Name, const QString &Alias,
                          const QString &Script = QStringLiteral("create table t(id integer primary key, a text)")) {
    // Errors from the open pass through to the test. If the file is already open under another
    // alias, the list selects that entry and drops the new alias, so the lookup below would answer
    // null.
    List->OpenDatabase(MakeFile(Name, Script), Alias, false, QByteArray());
    return List->FindAlias(Alias);
  }

  // Collects the aliases in list order, so one comparison checks both which databases are open and
  // where each one stands.
  QStringList Aliases() const {
    QStringList Result;
    for (TDLSQLiteMetadata *Model : *List)
      Result.append(Model->AliasName());
    return Result;
  }

  // Looks the table up in the model as it is now, and answers null if it is not found or is not a
  // TSQLiteTableInfo. Name may be qualified or quoted as in SQL, such as temp.t2 or "new table".
  // Tests call it again after a refresh because an earlier pointer may be stale.
  static TSQLiteTableInfo *Table(TDLSQLiteMetadata *Model, const QString &Name) {
    TBaseTableInfo *Info = nullptr;
    return Model->FindTable(Name, Info) ? qobject_cast<TSQLiteTableInfo *>(Info) : nullptr;
  }

  // The order of these members matters. SettingsServed is built from Settings, so it must come
  // after it. Destruction runs backwards, so List goes first, while the recorder, the folder and
  // the settings it may still refer to exist.
  std::shared_ptr<TFakeBaseSettings> Settings = std::make_shared<TFakeBaseSettings>();
  TServiceOverride SettingsServed{ITesseraBaseSettings::IID, Settings};
  QTemporaryDir Dir;
  TRecorder Recorder;
  std::unique_ptr<TMetadataList> List;
};

} // namespace

TEST_F(MetadataListTest, OpensADatabaseAndMakesItCurrent) {
  // Set before the open, because a new connection takes the switch as it stands at that moment.
  // Alpha is opened with it on and Beta, further down, with it off.
  Settings->SetAutoInstallGenericCollations(true);
  TDLSQLiteMetadata *Model = Open(QStringLiteral("a.db"), QStringLiteral("Alpha"));
  ASSERT_NE(Model, nullptr);
  ASSERT_EQ(List->Count(), 1);
  ASSERT_EQ(List->Databases()->Count(), 1);
  TDLSQLiteDatabase *Database = Model->Database();
  // The model does not have a private connection: it is the same object that the list keeps in
  // Databases, which is why the two counts go up together.
  EXPECT_EQ(Database, List->Databases()->Items(0));
  EXPECT_TRUE(Database->GetConnected());
  EXPECT_TRUE(Database->AutoInstallGenericCollations());
  EXPECT_FALSE(Database->OpenReadOnly());
  EXPECT_NE(qobject_cast<TDLSQLiteDatabaseExt *>(Database), nullptr);
  // The open refreshed the model.
  EXPECT_NE(Table(Model, QStringLiteral("t")), nullptr);
  EXPECT_EQ(List->CurrentMetadata(), Model);
  EXPECT_EQ(List->CurrentItem(), Model);
  // A database that is selected itself lies in no table or view, so there is no current object
  // although item and database are both set.
  EXPECT_EQ(List->CurrentObject(), nullptr);

  // Read-only, from the settings' collations switch as it is now.
  Settings->SetAutoInstallGenericCollations(false);
  List->OpenDatabase(MakeFile(QStringLiteral("b.db")), QStringLiteral("Beta"), true, QByteArray());
  // The alias was given as "Beta" and is asked for as "beta": letter case does not count for
  // aliases, unlike for file names in the next test.
  TDLSQLiteMetadata *Second = List->FindAlias(QStringLiteral("beta"));
  ASSERT_NE(Second, nullptr);
  EXPECT_TRUE(Second->Database()->OpenReadOnly());
  EXPECT_FALSE(Second->Database()->AutoInstallGenericCollations());
  EXPECT_EQ(List->CurrentMetadata(), Second);
  // The flag has to reach the engine and not just the property, so a write is tried and must fail.
  EXPECT_THROW(Second->Database()->Execute(QStringLiteral("create table x(a)")), ESQLiteException);
}

TEST_F(MetadataListTest, FindsAnOpenFileByItsCanonicalPathWithLetterCaseCounting) {
  const QString Path = MakeFile(QStringLiteral("data.db"));
  // Needs a file system that tells letter case apart. Otherwise data.db and DATA.db would be one
  // file and the OtherLetterCase case would make no sense.
  const QString Upper = MakeFile(QStringLiteral("DATA.db"));
  ASSERT_TRUE(QFile::link(Path, Dir.filePath(QStringLiteral("link.db"))));
  // The folder has to exist, because the path through sub/.. can only be resolved to data.db if
  // each folder on the way is there.
  ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("sub")));
  List->OpenDatabase(Path, QStringLiteral("Data"), false, QByteArray());
  TDLSQLiteMetadata *Model = List->FindAlias(QStringLiteral("Data"));
  ASSERT_NE(Model, nullptr);

  struct Case {
    const char *Name;
    QString FileName;
    bool Same;
  };
  const Case Cases[] = {
      {"SamePath", Path, true},
      {"ThroughASymbolicLink", Dir.filePath(QStringLiteral("link.db")), true},
      {"WithDotSegments", Dir.path() + QStringLiteral("/sub/../data.db"), true},
      {"OtherLetterCase", Upper, false},
      {"MissingFile", Dir.filePath(QStringLiteral("none.db")), false},
      {"Memory", QStringLiteral(":memory:"), false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Only data.db is open here, so the result is its model or nothing. Both lookups must agree in
    // each case, including for a missing file, which has no canonical path to compare.
    EXPECT_EQ(List->GetMetadata(C.FileName) == Model, C.Same);
    EXPECT_EQ(List->FindAliasByFileName(C.FileName) == Model, C.Same);
  }

  // Opening the file again, through the link, selects the open one and makes no second connection.
  Open(QStringLiteral("other.db"), QStringLiteral("Other"));
  // Opening other.db moved the selection away from data.db. Finding data.db current again
  // afterwards therefore shows that this call selected it, and not that it had stayed selected.
  List->OpenDatabase(Dir.filePath(QStringLiteral("link.db")), QStringLiteral("Again"), false, QByteArray());
  EXPECT_EQ(List->Count(), 2);
  EXPECT_EQ(List->Databases()->Count(), 2);
  EXPECT_EQ(List->CurrentMetadata(), Model);
  // The alias of the second open is dropped: the entry keeps the one it was first opened with,
  // "Data".
  EXPECT_EQ(List->FindAlias(QStringLiteral("Again")), nullptr);

  // The file whose name differs only in letter case is another database.
  List->OpenDatabase(Upper, QStringLiteral("Upper"), false, QByteArray());
  EXPECT_EQ(List->Count(), 3);
  EXPECT_NE(List->CurrentMetadata(), Model);
  EXPECT_EQ(List->CurrentMetadata()->Database()->FileName(), Upper);
}

TEST_F(MetadataListTest, EveryMemoryOpenIsANewDatabaseFoundByItsAlias) {
  List->OpenDatabase(QStringLiteral(":memory:"), QStringLiteral("Scratch"), false, QByteArray());
  // The name in capitals also means a memory database. Taken as a file name it would name a
  // missing file, and the open would raise an error.
  List->OpenDatabase(QStringLiteral(":MEMORY:"), QStringLiteral("Other"), false, QByteArray());
  ASSERT_EQ(List->Count(), 2);
  TDLSQLiteMetadata *First = List->FindAlias(QStringLiteral("scratch"));
  TDLSQLiteMetadata *Second = List->FindAlias(QStringLiteral("OTHER"));
  ASSERT_NE(First, nullptr);
  ASSERT_NE(Second, nullptr);
  EXPECT_NE(First, Second);
  EXPECT_EQ(List->CurrentMetadata(), Second);
  // With two memory databases open the name cannot tell them apart, so a search by file name
  // answers neither. The alias is the only way to them.
  EXPECT_EQ(List->GetMetadata(QStringLiteral(":memory:")), nullptr);

  // Two separate databases: a table made in one is not in the other.
  First->Database()->Execute(QStringLiteral("create table only_here(a)"));
  EXPECT_NE(Table(First, QStringLiteral("only_here")), nullptr);
  EXPECT_EQ(Table(Second, QStringLiteral("only_here")), nullptr);
  // The alias is compared as plain text. Brackets are not removed as they would be around an SQL
  // identifier.
  EXPECT_EQ(List->FindAlias(QStringLiteral("[Scratch]")), nullptr);
}

TEST_F(MetadataListTest, AFatalOpenErrorLeavesTheListAsItWas) {
  TDLSQLiteMetadata *Model = Open(QStringLiteral("a.db"), QStringLiteral("A"));
  // A table is selected instead of the database, so a failed open that reset the selection to the
  // database would be noticed.
  List->SetCurrentItem(Table(Model, QStringLiteral("t")));
  // An open connection holds a binding to the settings. The count taken before the failures shows
  // whether a half-made connection left one behind.
  const int Bindings = PropertyBinding().BindingCount();

  const QString Garbage = Dir.filePath(QStringLiteral("garbage.db"));
  // The file exists but does not begin with the header of an SQLite database, so it fails in
  // another way than the missing file in the same loop.
  ASSERT_TRUE(TestSupport::WriteFile(Garbage, QByteArray(8192, 'x')));
  for (const QString &FileName : {Dir.filePath(QStringLiteral("missing.db")), Garbage}) {
    SCOPED_TRACE(FileName.toStdString());
    try {
      List->OpenDatabase(FileName, QStringLiteral("Broken"), false, QByteArray());
      // Reached only if the open returns normally. Without this line a missing exception would go
      // unnoticed, since the checks in the handler would simply not run.
      ADD_FAILURE() << "no exception";
    } catch (const ESQLiteException &E) {
      EXPECT_TRUE(E.IsFatal());
    }
    EXPECT_EQ(List->Count(), 1);
    EXPECT_EQ(List->Databases()->Count(), 1);
    EXPECT_EQ(List->FindAlias(QStringLiteral("Broken")), nullptr);
    EXPECT_EQ(List->CurrentMetadata(), Model);
    EXPECT_EQ(List->CurrentItem(), Table(Model, QStringLiteral("t")));
    EXPECT_EQ(PropertyBinding().BindingCount(), Bindings);
  }
}

TEST_F(MetadataListTest, ANonFatalOpenErrorKeepsTheUnconnectedEntry) {
  TDLSQLiteMetadata *Model = Open(QStringLiteral("a.db"), QStringLiteral("A"));
  // A folder exists but the engine cannot open it as a database.
  const QString Folder = Dir.filePath(QStringLiteral("folder.db"));
  // The name is taken by a folder, so it is found on disk and is not treated like the missing file
  // of the test before. The engine still cannot open it.
  ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("folder.db")));
  try {
    List->OpenDatabase(Folder, QStringLiteral("Folder"), false, QByteArray());
    ADD_FAILURE() << "no exception";
  } catch (const ESQLiteException &E) {
    // This flag decides what happens to the entry. After a fatal error it is removed again; after
    // this one it stays in both lists under its alias, without a connection, and the selection
    // does not move to it.
    EXPECT_FALSE(E.IsFatal());
  }
  ASSERT_EQ(List->Count(), 2);
  EXPECT_EQ(List->Databases()->Count(), 2);
  TDLSQLiteMetadata *Failed = List->FindAlias(QStringLiteral("Folder"));
  ASSERT_NE(Failed, nullptr);
  EXPECT_FALSE(Failed->Database()->GetConnected());
  EXPECT_EQ(List->CurrentMetadata(), Model);
}

TEST_F(MetadataListTest, ClosingSelectsTheDatabaseBefore) {
  struct Case {
    const char *Name;
    int Closed;
    QStringList Left;
    QString Current;
  };
  // The neighbour before the closed one takes over, or the new first one if there was none. From
  // a, b, c: closing index 1 selects a, closing index 2 selects b, and closing index 0 has nothing
  // before it and selects b, now at index 0.
  const Case Cases[] = {
      {"Second", 1, {QStringLiteral("a"), QStringLiteral("c")}, QStringLiteral("a")},
      {"First", 0, {QStringLiteral("b"), QStringLiteral("c")}, QStringLiteral("b")},
      {"Last", 2, {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case leaves two databases open, so the next one starts by clearing them. The case name
    // is part of the file names, which gives every round files of its own in the shared folder.
    List->CloseAllDatabases();
    for (const char *Alias : {"a", "b", "c"})
      Open(QString::fromLatin1(Alias) + QStringLiteral("-") + QString::fromLatin1(C.Name) + QStringLiteral(".db"),
           QString::fromLatin1(Alias));
    // A table inside the database is selected and not the database itself, so the close has to
    // work out from the current item which database is meant.
    List->SetCurrentItem(Table(List->Items(C.Closed), QStringLiteral("t")));
    List->CloseCurrentDatabase();
    EXPECT_EQ(Aliases(), C.Left);
    EXPECT_EQ(List->Databases()->Count(), 2);
    ASSERT_NE(List->CurrentMetadata(), nullptr);
    EXPECT_EQ(List->CurrentMetadata()->AliasName(), C.Current);
    EXPECT_EQ(List->CurrentItem(), List->CurrentMetadata());
  }

  // The last case left a and b open, so two closes empty the list and the selection ends as null.
  List->CloseCurrentDatabase();
  List->CloseCurrentDatabase();
  EXPECT_EQ(List->Count(), 0);
  EXPECT_EQ(List->Databases()->Count(), 0);
  EXPECT_EQ(List->CurrentItem(), nullptr);
  EXPECT_EQ(List->CurrentMetadata(), nullptr);
  // Nothing to close: nothing happens.
  List->CloseCurrentDatabase();
}

TEST_F(MetadataListTest, SortDatabasesOrdersByAliasIgnoringCase) {
  for (const bool Sort : {true, false}) {
    SCOPED_TRACE(Sort ? "On" : "Off");
    // The list is emptied before the switch changes, so each round shows how databases are placed
    // as they are opened, not how an existing list is reordered.
    List->CloseAllDatabases();
    Settings->SetSortDatabases(Sort);
    const QString Suffix = Sort ? QStringLiteral("-on.db") : QStringLiteral("-off.db");
    const TOrloCollectionNotifyEvent ListObserver(&Recorder, &TRecorder::ListChanged);
    // Qualified on purpose: the list also has an AddObserver for property changes, and this one
    // must register with the collection's own observers.
    List->TOrloObjectListBase::AddObserver(ListObserver);
    Recorder.ListNotifications.clear();
    Open(QStringLiteral("b") + Suffix, QStringLiteral("b"));
    // An open ends by telling the observers that the list changed, with the list as the item.
    ASSERT_FALSE(Recorder.ListNotifications.isEmpty());
    // Takes the last entry and not the first, because opening may report other changes before this
    // closing one.
    EXPECT_EQ(Recorder.ListNotifications.last(), qMakePair(static_cast<QObject *>(List.get()), qnListModified));
    List->TOrloObjectListBase::RemoveObserver(ListObserver);
    Open(QStringLiteral("A") + Suffix, QStringLiteral("A"));
    Open(QStringLiteral("c") + Suffix, QStringLiteral("c"));
    // The databases are opened as b, A, c. With sorting they stand as A, b, c; without it they
    // keep the order in which they were opened.
    EXPECT_EQ(Aliases(), Sort ? QStringList({QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")})
                              : QStringList({QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c")}));
    // A renamed alias takes its place in the order.
    List->FindAlias(QStringLiteral("A"))->Database()->SetAliasName(QStringLiteral("d"));
    // A becomes d. Sorted, it moves from the first place to the last, giving b, c, d. Unsorted, it
    // stays in the second place, giving b, d, c.
    EXPECT_EQ(Aliases(), Sort ? QStringList({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")})
                              : QStringList({QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("c")}));
  }
}

TEST_F(MetadataListTest, SelectionKeepsItemObjectAndDatabaseConsistent) {
  TDLSQLiteMetadata *First = Open(QStringLiteral("a.db"), QStringLiteral("A"));
  TDLSQLiteMetadata *Second = Open(QStringLiteral("b.db"), QStringLiteral("B"),
                                   QStringLiteral("create table t(id integer primary key, a text);"
                                                  "create index ia on t(a);"
                                                  "create view v as select a from t;"));
  List->AddObserver(TPropertyChangedEvent(&Recorder, &TRecorder::PropertyChanged));
  // Opening B made it current. Going back to A first means that the next selection changes the
  // database, the object and the item, so all three must be announced.
  List->SetCurrentItem(First);

  // A column of the other database's table: its table and that database, announced database first.
  TSQLiteTableInfo *T = Table(Second, QStringLiteral("t"));
  ASSERT_NE(T, nullptr);
  Recorder.Announced.clear();
  // Items(0) is the column id and Items(1) is the column a. A column counts as part of its table,
  // so the table becomes the current object.
  List->SetCurrentItem(T->Fields()->Items(1));
  EXPECT_EQ(Recorder.Announced,
            QStringList({QStringLiteral("CurrentMetadata"), QStringLiteral("CurrentObject"), QStringLiteral("CurrentItem")}));
  EXPECT_EQ(List->CurrentObject(), T);
  EXPECT_EQ(List->CurrentMetadata(), Second);

  TBaseViewInfo *View = nullptr;
  ASSERT_TRUE(Second->FindView(QStringLiteral("v"), View));
  struct Case {
    const char *Name;
    QObject *Item;
    // Expected CurrentObject: the table or view that the item is or belongs to. A folder directly
    // under a database or a schema group gives the database's model instead, while the database or
    // the group itself gives null.
    QObject *Object;
    TDLSQLiteMetadata *Database;
  };
  const Case Cases[] = {
      {"Table", T, T, Second},
      {"IndexFolder", T->Indexes(), T, Second},
      {"Index", T->Indexes()->Items(0), T, Second},
      {"ForeignKeyFolder", T->ForeignKeys(), T, Second},
      {"ViewColumnFolder", View->Fields(), View, Second},
      {"View", View, View, Second},
      {"Database", First, nullptr, First},
      {"TablesFolder", First->Tables(), First, First},
      {"SchemaGroup", Second->AttachedDatabases()->Items(0), nullptr, Second},
      {"SchemaGroupViews", Second->AttachedDatabases()->Items(0)->Views(), Second, Second},
      {"Nothing", nullptr, nullptr, nullptr},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // The cases run one after the other without a reset, so each selection also has to replace
    // what the case before left. The last one clears all three values.
    List->SetCurrentItem(C.Item);
    EXPECT_EQ(List->CurrentItem(), C.Item);
    EXPECT_EQ(List->CurrentObject(), C.Object);
    EXPECT_EQ(List->CurrentMetadata(), C.Database);
  }

  // Choosing a database selects the database itself.
  List->SetCurrentItem(T);
  List->SetCurrentMetadata(First);
  EXPECT_EQ(List->CurrentItem(), First);
  EXPECT_EQ(List->CurrentObject(), nullptr);
  // The same value again announces nothing.
  Recorder.Announced.clear();
  // First is already both the current item and the current database, so neither call has anything
  // to change.
  List->SetCurrentItem(First);
  List->SetCurrentMetadata(First);
  EXPECT_TRUE(Recorder.Announced.isEmpty());
  List->RemoveObserver(TPropertyChangedEvent(&Recorder, &TRecorder::PropertyChanged));
}

TEST_F(MetadataListTest, NamesAndSelectsItemsByAliasAndName) {
  TDLSQLiteMetadata *Model = Open(QStringLiteral("a.db"), QStringLiteral("Main Db"));
  // Filled with other text beforehand, so the test can tell that both are emptied when the
  // database itself is selected, and not just left alone.
  QString Alias = QStringLiteral("x");
  QString Name = QStringLiteral("y");
  List->GetCurrentItemName(Alias, Name);
  EXPECT_TRUE(Alias.isEmpty());
  EXPECT_TRUE(Name.isEmpty());

  // Alias and object name both match regardless of letter case. The names read back below are the
  // stored ones, "Main Db" and "t", not the spelling used for the search.
  List->SelectItem(QStringLiteral("main db"), QStringLiteral("T"));
  EXPECT_EQ(List->CurrentItem(), Table(Model, QStringLiteral("t")));
  List->GetCurrentItemName(Alias, Name);
  EXPECT_EQ(Alias, QStringLiteral("Main Db"));
  EXPECT_EQ(Name, QStringLiteral("t"));

  // Unknown alias or object: nothing changes.
  List->SelectItem(QStringLiteral("nope"), QStringLiteral("t"));
  // The alias is right and only the object is unknown. Even so the selection does not fall back to
  // the database but stays on t.
  List->SelectItem(QStringLiteral("Main Db"), QStringLiteral("nope"));
  EXPECT_EQ(List->CurrentItem(), Table(Model, QStringLiteral("t")));
}

// Each step changes the schema through the list's own connection and then looks at the selection
// at once, so the refresh must be finished when Execute returns.
TEST_F(MetadataListTest, ARefreshSelectsTheCurrentTableAgainByName) {
  TDLSQLiteMetadata *Model = Open(QStringLiteral("a.db"), QStringLiteral("A"),
                                  QStringLiteral("create table t(id integer primary key, a text);"
                                                 "create table u(id integer primary key, p references u(id));"));
  TDLSQLiteDatabase *Db = Model->Database();
  List->SetAfterRefresh(TNotifyEvent(&Recorder, &TRecorder::Refreshed));
  List->AddObserver(TPropertyChangedEvent(&Recorder, &TRecorder::PropertyChanged));
  const TOrloCollectionNotifyEvent ListObserver(&Recorder, &TRecorder::ListChanged);
  List->TOrloObjectListBase::AddObserver(ListObserver);

  // A column was current: its table is selected after the refresh.
  List->SetCurrentItem(Table(Model, QStringLiteral("t"))->Fields()->Items(1));
  // Selecting the column was announced as well. Clearing here leaves only what the refresh causes.
  Recorder.Announced.clear();
  Db->Execute(QStringLiteral("alter table t add column b integer"));
  ASSERT_NE(Table(Model, QStringLiteral("t")), nullptr);
  // The columns are id, a and the new b. The table is looked up again because the refresh may have
  // replaced the object.
  EXPECT_EQ(Table(Model, QStringLiteral("t"))->Fields()->Count(), 3);
  EXPECT_EQ(List->CurrentItem(), Table(Model, QStringLiteral("t")));
  EXPECT_TRUE(Recorder.Announced.contains(QStringLiteral("CurrentItem")));
  // Exactly one entry: one schema change leads to one refresh of this model.
  EXPECT_EQ(Recorder.RefreshedModels, QList<QObject *>{Model});
  // The list's observers hear that this database changed.
  ASSERT_FALSE(Recorder.ListNotifications.isEmpty());
  // The observer was added after the open, so the first entry belongs to this refresh. The item is
  // the changed model, not the list as after an open.
  EXPECT_EQ(Recorder.ListNotifications.first(), qMakePair(static_cast<QObject *>(Model), qnModified));

  // The table itself, changed by the refresh, is announced again.
  Recorder.Announced.clear();
  Db->Execute(QStringLiteral("alter table t add column c integer"));
  EXPECT_EQ(List->CurrentItem(), Table(Model, QStringLiteral("t")));
  EXPECT_TRUE(Recorder.Announced.contains(QStringLiteral("CurrentItem")));

  // Another table added: the current one is found again unchanged and not announced anew.
  Recorder.Announced.clear();
  Db->Execute(QStringLiteral("create table other(a)"));
  EXPECT_NE(Table(Model, QStringLiteral("other")), nullptr);
  EXPECT_EQ(List->CurrentItem(), Table(Model, QStringLiteral("t")));
  // Not a single property may be announced. Otherwise every new table would make views reload a
  // selection that has not changed.
  EXPECT_TRUE(Recorder.Announced.isEmpty());

  // A table that refers to itself.
  List->SetCurrentItem(Table(Model, QStringLiteral("u")));
  Recorder.Announced.clear();
  // The index changes u, so u must be announced again. Its column p refers to u itself, so
  // following the references from u leads straight back to u, and finding the table again has to
  // cope with that.
  Db->Execute(QStringLiteral("create index iu on u(p)"));
  EXPECT_EQ(List->CurrentItem(), Table(Model, QStringLiteral("u")));
  EXPECT_TRUE(Recorder.Announced.contains(QStringLiteral("CurrentItem")));

  // A data change refreshes nothing and keeps the selection.
  Recorder.Announced.clear();
  Db->Execute(QStringLiteral("insert into u(p) values (null)"));
  EXPECT_EQ(List->CurrentItem(), Table(Model, QStringLiteral("u")));
  EXPECT_TRUE(Recorder.Announced.isEmpty());

  // The current table dropped: the database becomes current.
  Db->Execute(QStringLiteral("drop table u"));
  EXPECT_EQ(Table(Model, QStringLiteral("u")), nullptr);
  // There is no u left to find by name. The selection goes to its database and not to null, so the
  // user stays in the same place in the list.
  EXPECT_EQ(List->CurrentItem(), Model);
  EXPECT_EQ(List->CurrentObject(), nullptr);
  EXPECT_EQ(List->CurrentMetadata(), Model);
  List->RemoveObserver(TPropertyChangedEvent(&Recorder, &TRecorder::PropertyChanged));
  List->TOrloObjectListBase::RemoveObserver(ListObserver);
}

TEST_F(MetadataListTest, ADesignerApplySelectsTheAppliedObjectWhenTheBracketCloses) {
  TDLSQLiteMetadata *Model = Open(QStringLiteral("a.db"), QStringLiteral("A"));
  TDLSQLiteDatabase *Db = Model->Database();
  TDesignView View;
  // Property and handler are given by name. The binding puts the list's handler into the view's
  // event, so raising the event below reaches the list without either class knowing the other.
  ActionBinding().Add(&View, QStringLiteral("BeforeApply"), List.get(), QStringLiteral("EditorBeforeApplyChanges"));
  ActionBinding().Add(&View, QStringLiteral("AfterApply"), List.get(), QStringLiteral("EditorAfterApplyChanges"));
  List->SetCurrentItem(Table(Model, QStringLiteral("t")));

  struct Case {
    const char *Name;
    QString Script;
    QString TargetName;
    bool Temporary;
    // The same table written as an SQL name for the lookup. TargetName is the bare name: t2
    // becomes temp.t2 because of its schema, and new table needs quotes because of the space.
    QString Selected;
  };
  const Case Cases[] = {
      {"TemporaryTable", QStringLiteral("create temp table t2(a)"), QStringLiteral("t2"), true, QStringLiteral("temp.t2")},
      {"MainTable", QStringLiteral("create table \"new table\"(a)"), QStringLiteral("new table"), false,
       QStringLiteral("\"new table\"")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A loose description that belongs to no model. The list can only use its name and its
    // temporary flag to find the real table after the refresh, so the selected object is never
    // this one.
    TSQLiteTableInfo Target;
    Target.SetTableName(C.TargetName);
    Target.SetIsTemporary(C.Temporary);
    // Raising the event locks the model. The script then runs without a refresh, and the one lock
    // must be paired with the AfterApply below.
    View.BeforeApply()(&View, nullptr, &Target);
    EXPECT_EQ(Model->LockCount(), 1);
    Db->Execute(C.Script);
    // Inside the bracket the model waits.
    EXPECT_EQ(Table(Model, C.Selected), nullptr);
    // Order matters here: releasing the lock lets the waiting refresh run, and only then does the
    // new table exist in the model and can be selected.
    View.AfterApply()(&View, nullptr, &Target);
    EXPECT_EQ(Model->LockCount(), 0);
    TSQLiteTableInfo *Applied = Table(Model, C.Selected);
    ASSERT_NE(Applied, nullptr);
    EXPECT_EQ(List->CurrentItem(), Applied);
    EXPECT_EQ(List->CurrentObject(), Applied);
  }

  // No target: the refresh keeps the current object, found again by its name.
  TSQLiteTableInfo *Current = Table(Model, QStringLiteral("\"new table\""));
  View.BeforeApply()(&View, nullptr, nullptr);
  Db->Execute(QStringLiteral("drop table t"));
  View.AfterApply()(&View, nullptr, nullptr);
  EXPECT_EQ(Table(Model, QStringLiteral("t")), nullptr);
  // Compared with the pointer taken before the refresh: a table that the change did not touch
  // keeps its object.
  EXPECT_EQ(List->CurrentItem(), Current);
}

TEST_F(MetadataListTest, ForwardsExecutionAndChangeEventsOfEveryDatabase) {
  TDLSQLiteMetadata *First = Open(QStringLiteral("a.db"), QStringLiteral("A"));
  TDLSQLiteMetadata *Second = Open(QStringLiteral("b.db"), QStringLiteral("B"));
  // Set after both opens, so statements run while opening are not recorded and the counts below
  // start from zero.
  List->SetAfterExecute(TSQLEvent(&Recorder, &TRecorder::Executed));
  List->SetOnChange(TNotifyEvent(&Recorder, &TRecorder::Changed));

  First->Database()->Execute(QStringLiteral("insert into t(a) values ('x')"));
  Second->Database()->Execute(QStringLiteral("create table s(a)"));
  ASSERT_EQ(Recorder.Statements.size(), 2);
  // The sender of a statement is the connection, while the sender of a change is the model, as the
  // check of ChangedModels shows.
  EXPECT_EQ(Recorder.Statements[0].first, First->Database());
  EXPECT_EQ(Recorder.Statements[0].second, QStringLiteral("insert into t(a) values ('x')"));
  EXPECT_EQ(Recorder.Statements[1].first, Second->Database());
  // The connection's own writes do not move the data version: only the schema change is a change.
  EXPECT_EQ(Recorder.ChangedModels, QList<QObject *>{Second});

  // A database taken out of the list no longer reports to it.
  std::unique_ptr<TDLSQLiteMetadata> Taken(List->Extract(First));
  // Extract gives the model to the caller without destroying it and takes the list's handlers off
  // it and its connection. Handlers left in place would go on reporting to a list it no longer
  // belongs to.
  EXPECT_FALSE(First->Database()->AfterExecute().IsAssigned());
  EXPECT_FALSE(First->OnChange().IsAssigned());
  First->Database()->Execute(QStringLiteral("create table z(a)"));
  // Outside the list the model still follows its own connection and refreshes itself. Only the
  // reports to the list have stopped.
  EXPECT_NE(Table(First, QStringLiteral("z")), nullptr);
  EXPECT_EQ(Recorder.Statements.size(), 2);
  EXPECT_EQ(Recorder.ChangedModels.size(), 1);
  // Ownership goes back to the list, which sets its handlers again. The pointer must be released
  // here, or the model would be deleted twice.
  List->Add(Taken.release());
  EXPECT_TRUE(First->Database()->AfterExecute().IsAssigned());
}

TEST_F(MetadataListTest, KeepsLayoutsPerExactAliasAndServesThemThroughTheRegistry) {
  Open(QStringLiteral("a.db"), QStringLiteral("Db"));
  Open(QStringLiteral("b.db"), QStringLiteral("Other"));
  LayoutCache()->SetLayout(QStringLiteral("Db"), QStringLiteral("<db/>"));
  LayoutCache()->SetLayout(QStringLiteral("Other"), QStringLiteral("<other/>"));
  // Stored through the registry's service and read from the list: both lead to the same cache.
  EXPECT_EQ(List->GetLayout(QStringLiteral("Db")), QStringLiteral("<db/>"));
  // Layouts are kept under the alias exactly as written, so "db" finds nothing here although
  // FindAlias would find the database.
  EXPECT_TRUE(LayoutCache()->GetLayout(QStringLiteral("db")).isEmpty());

  // Closing a database drops its layout.
  List->SetCurrentItem(List->FindAlias(QStringLiteral("Db")));
  List->CloseCurrentDatabase();
  EXPECT_TRUE(LayoutCache()->GetLayout(QStringLiteral("Db")).isEmpty());
  EXPECT_EQ(LayoutCache()->GetLayout(QStringLiteral("Other")), QStringLiteral("<other/>"));

  // Without a list the registry has no layout cache to give.
  List.reset();
  try {
    // The list is what provides this service. Once it is gone the call must raise an exception
    // instead of returning a cache that no longer exists.
    LayoutCache();
    ADD_FAILURE() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Service factory not found for {A866EA1B-3556-4C6C-88EC-D117AC9A533B}"));
  }
}

TEST_F(MetadataListTest, TypeMappingChangesReachEveryOpenConnection) {
  TDLTypeMappingsExt Mappings;
  Mappings.Add(std::make_unique<TDLTypeMappingExt>(QStringLiteral("MONEY"), ftCurrency));
  // Set before the opens, so that both new connections start with the MONEY mapping.
  Settings->SetTypeMappings(&Mappings);
  TDLSQLiteMetadata *First = Open(QStringLiteral("a.db"), QStringLiteral("A"));
  TDLSQLiteMetadata *Second = Open(QStringLiteral("b.db"), QStringLiteral("B"));
  // Remembered to check later that an update fills this same table and does not put another one in
  // its place.
  TDLTypeMappings *FirstTable = First->Database()->TypeMappings();
  for (TDLSQLiteMetadata *Model : {First, Second}) {
    ASSERT_EQ(Model->Database()->TypeMappings()->Count(), 1);
    EXPECT_EQ(Model->Database()->TypeMappings()->Items(0)->DeclaredType(), QStringLiteral("MONEY"));
  }

  // The longer list goes through the settings, and both connections must show it without being
  // reopened. The new mapping comes second, after MONEY.
  Mappings.Add(std::make_unique<TDLTypeMappingExt>(QStringLiteral("flag"), ftBoolean));
  Settings->SetTypeMappings(&Mappings);
  for (TDLSQLiteMetadata *Model : {First, Second}) {
    TDLTypeMappings *Table = Model->Database()->TypeMappings();
    ASSERT_EQ(Table->Count(), 2);
    EXPECT_EQ(Table->Items(1)->DeclaredType(), QStringLiteral("flag"));
    EXPECT_EQ(Table->Items(1)->DataType(), ftBoolean);
  }
  // The connection keeps its own table: the content was copied, not the settings' list handed over.
  EXPECT_EQ(First->Database()->TypeMappings(), FirstTable);

  // A closed database's connection is no longer bound.
  const int Bindings = PropertyBinding().BindingCount();
  List->SetCurrentItem(First);
  List->CloseCurrentDatabase();
  // Each open connection holds one binding to the settings, so closing one database lowers the
  // count by exactly one.
  EXPECT_EQ(PropertyBinding().BindingCount(), Bindings - 1);
  Mappings.Clear();
  Settings->SetTypeMappings(&Mappings);
  // An empty list is a change like any other and empties the connection's table. Only Second is
  // asked, because First went with the close.
  EXPECT_EQ(Second->Database()->TypeMappings()->Count(), 0);
}

TEST_F(MetadataListTest, FollowsTheDestructionOfTheCurrentItem) {
  TDLSQLiteMetadata *Model = Open(QStringLiteral("a.db"), QStringLiteral("A"));
  // An object that belongs to no database may be selected too. It becomes the current item, but
  // object and database stay null because nothing above it can be found.
  auto Loose = std::make_unique<QObject>();
  List->SetCurrentItem(Loose.get());
  EXPECT_EQ(List->CurrentObject(), nullptr);
  EXPECT_EQ(List->CurrentMetadata(), nullptr);
  Loose.reset();
  // The selection noticed the deletion and gave up the pointer by itself; nobody called
  // SetCurrentItem.
  EXPECT_EQ(List->CurrentItem(), nullptr);

  // This folder belongs to the model, so closing the databases destroys the selected item together
  // with its table and its database. All three values must end as null.
  List->SetCurrentItem(Table(Model, QStringLiteral("t"))->Indexes());
  List->CloseAllDatabases();
  EXPECT_EQ(List->CurrentItem(), nullptr);
  EXPECT_EQ(List->CurrentObject(), nullptr);
  EXPECT_EQ(List->CurrentMetadata(), nullptr);
  EXPECT_EQ(List->Databases()->Count(), 0);
}

// Destroys the list while as much as possible still hangs on it: two open databases, a selected
// column, an observer, an action binding and two property bindings. What remains outside must not
// point to anything that is gone.
TEST_F(MetadataListTest, GoesWithOpenDatabasesBindingsAndObserversInPlace) {
  auto Observer = std::make_unique<TRecorder>();
  TDLSQLiteMetadata *Model = Open(QStringLiteral("a.db"), QStringLiteral("A"));
  Open(QStringLiteral("b.db"), QStringLiteral("B"));
  List->SetCurrentItem(Table(Model, QStringLiteral("t"))->Fields()->Items(0));
  List->AddObserver(TPropertyChangedEvent(Observer.get(), &TRecorder::PropertyChanged));
  TDesignView View;
  ActionBinding().Add(&View, QStringLiteral("AfterApply"), List.get(), QStringLiteral("EditorAfterApplyChanges"));
  // Two views bound to the selection by name.
  TTreeView Tree;
  TTreeView Other;
  // A new binding hands over the current value at once, so Tree already shows the table before the
  // selection changes again.
  PropertyBinding().Add(List.get(), QStringLiteral("CurrentObject"), &Tree, QStringLiteral("Selected"));
  PropertyBinding().Add(List.get(), QStringLiteral("CurrentMetadata"), &Other, QStringLiteral("Selected"));
  EXPECT_EQ(Tree.Selected(), Table(Model, QStringLiteral("t")));
  EXPECT_EQ(Other.Selected(), Model);
  List->SetCurrentItem(List->FindAlias(QStringLiteral("B")));
  // B itself is now selected. That is a database without a current object, so the binding passes
  // null on to Tree.
  EXPECT_EQ(Tree.Selected(), nullptr);
  EXPECT_EQ(Other.Selected(), List->FindAlias(QStringLiteral("B")));
  // Back to the column, so that both views hold pointers to objects which the list's destruction
  // will delete.
  List->SetCurrentItem(Table(Model, QStringLiteral("t"))->Fields()->Items(0));
  // Includes four bindings that must go with the list: one to the settings for each of the two
  // connections, and one for each of the two views.
  const int Bindings = PropertyBinding().BindingCount();
  EXPECT_EQ(TMetadataList::Instance(), List.get());

  Observer->Announced.clear();
  List.reset();
  EXPECT_EQ(TMetadataList::Instance(), nullptr);
  // The observer must hear nothing while the list is being taken down, since it could otherwise
  // ask a half-destroyed list for its selection.
  EXPECT_TRUE(Observer->Announced.isEmpty());
  // Nothing dangles in the views: the objects they were handed are gone, and so is what they show.
  EXPECT_EQ(Tree.Selected(), nullptr);
  // The view stores a plain pointer and cannot notice a deletion, so the null has to come from the
  // binding.
  EXPECT_EQ(Other.Selected(), nullptr);
  // The settings outlive the connections they were bound to; the views' bindings went with the list.
  EXPECT_EQ(PropertyBinding().BindingCount(), Bindings - 4);
  // The settings object lives on in the fixture, so a binding left on it would later write into a
  // deleted connection.
  EXPECT_TRUE(PropertyBinding().BindingsOf(Settings.get()).empty());
  // The view's event no longer leads to the list.
  View.AfterApply()(&View, nullptr, nullptr);
}

#include "Tessera.MetadataList.Test.moc"
