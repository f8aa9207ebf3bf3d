// The schema tree model over real database files: children, texts, names and icons for every combination of
// the six options, row counts (64-bit) and their cache, and the passes of the list of open databases.
#include "Tessera.TreeViewAdapter.SQLiteMetadata.h"

#include "TesseraFakeSettings.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.System.Services.Testing.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

class TreeModelTest : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
    // The driver list is shared by the process, so the library is loaded only if nothing has
    // loaded it before.
    if (!Driver->sqlite3drv_driver_present()) {
      ASSERT_TRUE(Driver->sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0")));
    }
  }

  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    List = std::make_unique<TMetadataList>();
  }

  // Builds a database file from a script of one or more statements and returns its path. The
  // connection is closed before returning, so the list under test opens the finished file with a
  // connection of its own.
  QString MakeFile(const QString &Name, const QString &Script) {
    const QString Path = Dir.filePath(Name);
    TDLSQLiteDatabase Db;
    Db.SetSQLite3Driver(SQLite3DriverList().SQLite3Driver());
    Db.SetFileName(Path);
    Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Db.Execute(Script);
    Db.Close();
    return Path;
  }

  std::shared_ptr<TFakeBaseSettings> Settings = std::make_shared<TFakeBaseSettings>();
  // Has to stay below Settings: members are initialized in the order of their declaration, and
  // this one takes its value from that pointer.
  TServiceOverride SettingsServed{ITesseraBaseSettings::IID, Settings};
  QTemporaryDir Dir;
  // Declared last and so destroyed first, which lets the open databases go before Dir deletes
  // their files.
  std::unique_ptr<TMetadataList> List;
};



/// One line per node below Item: depth, text, name and icon; the contents of column, index and trigger lists
/// are left out.
void Dump(const TTreeViewAdapterSQLiteMetadata &Model, QObject *Item, int Depth, QStringList &Lines) {
  for (int Index = 0; Index < Model.GetItemCount(Item); ++Index) {
    QObject *Child = Model.GetItem(Item, Index);
    const QString Text = Model.GetText(Child);
    Lines.append(QString(Depth * 2, QLatin1Char(' ')) + Text + QStringLiteral(" | ") + Model.GetName(Child) +
                 QStringLiteral(" | ") + Model.GetIconName(Child));
    // The lists themselves get a line, but their contents are not entered. That keeps the expected
    // output down to the structure the options control.
    if (Text != QLatin1String("Columns") && Text != QLatin1String("Indexes") && Text != QLatin1String("Triggers"))
      Dump(Model, Child, Depth + 1, Lines);
  }
  // Runs for each node that is entered, so the bounds check covers the root, databases, schemas,
  // groups and objects alike.
  EXPECT_EQ(Model.GetItem(Item, Model.GetItemCount(Item)), nullptr) << "past the last child";
}

/// The objects of one schema (or of a whole database) by kind, each as text and name.
struct TKinds {
  // The text and the name differ when the name needs quotes: the table of the fixture shows as my
  // table but is named [my table].
  QList<QPair<QString, QString>> User, Virtual, Views, System, Shadow;
};

struct TOptions {
  // The order matters, because the test fills these fields by position from the bits of a counter.
  // ExpectObjects does not look at Counts; the caller writes the expected count into the texts
  // instead.
  bool Details, ByType, ByAttached, System, Shadow, Counts;
};

/// What the tree must show for Kinds below a node at Depth - 1, from the rules of the tree, not from the model.
void ExpectObjects(const TKinds &Kinds, const TOptions &O, int Depth, QStringList &Lines) {
  const auto Line = [&Lines](int At, const QString &Text, const QString &Name, const char *Icon) {
    Lines.append(QString(At * 2, QLatin1Char(' ')) + Text + QStringLiteral(" | ") + Name + QStringLiteral(" | ") +
                 QLatin1String(Icon));
  };
  // Children is the number of lists below an object: 3 for tables, 2 for views, which have no
  // Indexes, and 0 for virtual tables, which stay leaves even when details are shown.
  const auto Run = [&](const QList<QPair<QString, QString>> &Objects, const char *Icon, int Children, int At) {
    for (const auto &[Text, Name] : Objects) {
      Line(At, Text, Name, Icon);
      if (!O.Details || Children == 0)
        continue;
      Line(At + 1, QStringLiteral("Columns"), QStringLiteral("Columns"), "pngColumns");
      if (Children == 3)
        Line(At + 1, QStringLiteral("Indexes"), QStringLiteral("Indexes"), "pngIndexes");
      Line(At + 1, QStringLiteral("Triggers"), QStringLiteral("Triggers"), "pngTrigger");
    }
  };
  struct TGroup {
    const char *Caption;
    const char *GroupIcon;
    const QList<QPair<QString, QString>> *Objects;
    const char *Icon;
    int Children;
    bool Shown;
  };
  // The rows stand in the order in which the tree shows the kinds, with or without headings.
  // System and shadow tables use the icons of ordinary tables.
  const TGroup Groups[] = {
      {"Tables", "pngTables", &Kinds.User, "pngTable", 3, true},
      {"Virtual Tables", "pngVirtualTables", &Kinds.Virtual, "pngVirtualTable", 0, true},
      {"Views", "pngViews", &Kinds.Views, "pngView", 2, true},
      {"System Tables", "pngTables", &Kinds.System, "pngTable", 3, O.System},
      {"Shadow Tables", "pngTables", &Kinds.Shadow, "pngTable", 3, O.Shadow},
  };
  for (const TGroup &Group : Groups) {
    // A hidden kind loses its heading as well as its objects.
    if (!Group.Shown)
      continue;
    // The heading takes the place of the objects at Depth and pushes them one level down. It is
    // expected even for a kind without objects, so Aux shows an empty "Virtual Tables".
    if (O.ByType) {
      Line(Depth, QLatin1String(Group.Caption), QLatin1String(Group.Caption), Group.GroupIcon);
      Run(*Group.Objects, Group.Icon, Group.Children, Depth + 1);
    } else {
      Run(*Group.Objects, Group.Icon, Group.Children, Depth);
    }
  }
}

QPair<QString, QString> Same(const char *Name) { return {QLatin1String(Name), QLatin1String(Name)}; }

/// Opens the fixture: "Aux" (one table) and "Main" (tables a, b and "my table", an index and a trigger on a,
/// a view, an FTS5 table with its shadow tables, sqlite_sequence, and the file of Aux attached as aux).
void OpenFixture(TreeModelTest &Test) {
  // Has to come first, because Main attaches this same file below.
  Test.List->OpenDatabase(Test.MakeFile(QStringLiteral("aux.db"), QStringLiteral("create table x(q)")),
                          QStringLiteral("Aux"), false, QByteArray());
  // The autoincrement column makes SQLite create sqlite_sequence, and the fts5 table brings its
  // own shadow tables. The single row inserted into b is what the record counter test later waits
  // for.
  Test.List->OpenDatabase(Test.MakeFile(QStringLiteral("main.db"),
                                        QStringLiteral("create table b(id integer primary key autoincrement, name text);"
                                                       "create table a(x, y);"
                                                       "create index a_x on a(x);"
                                                       "create trigger a_t after insert on a begin select 1; end;"
                                                       "create view v as select x from a;"
                                                       "create virtual table ft using fts5(body);"
                                                       "create table \"my table\"(\"the id\" integer);"
                                                       "insert into b(name) values('n');")),
                          QStringLiteral("Main"), false, QByteArray());
  TDLSQLiteMetadata *Main = Test.List->FindAlias(QStringLiteral("Main"));
  // On failure this leaves only the helper, not the calling test, which goes on with an incomplete
  // fixture.
  ASSERT_NE(Main, nullptr);
  // The refresh has to follow the attaching, so that the schema model is read again with the
  // objects of aux in it.
  Main->Database()->Attach(Test.Dir.filePath(QStringLiteral("aux.db")), QStringLiteral("aux"), QByteArray());
  Main->Refresh();
}

} // namespace

TEST_F(TreeModelTest, ShowsTheFixtureForEveryCombinationOfTheSixOptions) {
  OpenFixture(*this);
  TTreeViewAdapterSQLiteMetadata Model;
  Model.SetMetadataList(List.get());
  ASSERT_EQ(Model.GetRoot(), List.get());

  // The tables in the order the schema model lists them (by name, across schemas).
  QStringList Order;
  for (TBaseTableInfo *Table : *List->FindAlias(QStringLiteral("Main"))->UserTables())
    Order.append(Table->TableName());
  // Checked before the loop, so that a different sort order is reported once here and not as a
  // difference in every tree. The quoted table is sorted by its bare name, after b.
  ASSERT_EQ(Order, (QStringList{QStringLiteral("a"), QStringLiteral("aux.x"), QStringLiteral("b"),
                                QStringLiteral("[my table]")}));

  const QList<QPair<QString, QString>> Shadow = {Same("ft_config"), Same("ft_content"), Same("ft_data"),
                                                 Same("ft_docsize"), Same("ft_idx")};
  const QPair<QString, QString> MyTable{QStringLiteral("my table"), QStringLiteral("[my table]")};
  const TKinds AuxMain{{Same("x")}, {}, {}, {Same("sqlite_master")}, {}};
  // Used when schemas are not separated: objects of the attached file are mixed in with the others
  // and carry the prefix "aux.".
  const TKinds MainWhole{{Same("a"), Same("aux.x"), Same("b"), MyTable},
                         {Same("ft")},
                         {Same("v")},
                         {Same("aux.sqlite_master"), Same("sqlite_master"), Same("sqlite_sequence")},
                         Shadow};
  const TKinds MainMain{{Same("a"), Same("b"), MyTable},
                        {Same("ft")},
                        {Same("v")},
                        {Same("sqlite_master"), Same("sqlite_sequence")},
                        Shadow};
  // The prefix stays even when the objects stand below their own schema node.
  const TKinds MainAux{{Same("aux.x")}, {}, {}, {Same("aux.sqlite_master")}, {}};
  // Too large for a signed 32-bit integer, so a narrowed count would show up as a different
  // number.
  constexpr qint64 BigCount = 3'000'000'000LL;

  // Each bit switches one option: 5 is binary 000101 and turns on Details and ByAttached. The same
  // model serves all 64 rounds, so the test also covers changing options on a live model, not just
  // starting with them.
  for (int Bits = 0; Bits < 64; ++Bits) {
    const TOptions O{(Bits & 1) != 0, (Bits & 2) != 0, (Bits & 4) != 0,
                     (Bits & 8) != 0, (Bits & 16) != 0, (Bits & 32) != 0};
    SCOPED_TRACE(Bits);
    Model.SetShowObjectDetails(O.Details);
    Model.SetGroupObjectsByType(O.ByType);
    Model.SetGroupObjectsByAttached(O.ByAttached);
    Model.SetShowSystemTables(O.System);
    Model.SetShowShadowTables(O.Shadow);
    Model.SetShowRecordCounts(O.Counts);
    // Reports a count the way the record counter does. It follows SetShowRecordCounts because
    // switching the counts off empties the cache.
    if (O.Counts)
      Model.CounterRecordCount(nullptr, QStringLiteral("Main"), QStringLiteral("a"), BigCount);

    // Copies, so that the count written into the first table's text does not carry over to later
    // rounds.
    TKinds Whole = MainWhole;
    TKinds Schema = MainMain;
    if (O.Counts) {
      // The count shows in the text only; the name stays the object's name.
      Whole.User[0].first = QStringLiteral("a (3000000000)");
      Schema.User[0].first = QStringLiteral("a (3000000000)");
    }
    QStringList Expected;
    Expected.append(QStringLiteral("Aux | Aux | pngDatabaseConnected"));
    // The schema level appears even for Aux, which has nothing attached, and moves its objects
    // from depth 1 to depth 2.
    if (O.ByAttached) {
      Expected.append(QStringLiteral("  main | main | pngFileAttach"));
      ExpectObjects(AuxMain, O, 2, Expected);
    } else {
      ExpectObjects(AuxMain, O, 1, Expected);
    }
    Expected.append(QStringLiteral("Main | Main | pngDatabaseConnected"));
    if (O.ByAttached) {
      Expected.append(QStringLiteral("  main | main | pngFileAttach"));
      ExpectObjects(Schema, O, 2, Expected);
      Expected.append(QStringLiteral("  aux | aux | pngFileAttach"));
      ExpectObjects(MainAux, O, 2, Expected);
    } else {
      ExpectObjects(Whole, O, 1, Expected);
    }
    QStringList Lines;
    Dump(Model, Model.GetRoot(), 0, Lines);
    EXPECT_EQ(Lines, Expected);
  }
}

namespace {

/// Records what the model passes on and which texts it asks to re-read.
class TTreeRecorder : public QObject {
  Q_OBJECT
public:
  void Observe(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
    Calls.append(TCall{Sender, Item, Action});
  }
  // The sender is dropped, since these tests only ask which items were announced and how often.
  void TextChanged(QObject *, QObject *Item) { Texts.append(Item); }
  struct TCall {
    QObject *Sender;
    QObject *Item;
    TOrloCollectionNotification Action;
  };
  QList<TCall> Calls;
  QList<QObject *> Texts;
};

// Returns null both when the alias is not open and when the object is missing. Name has to be
// given in its quoted form, for example [my table].
TMetadataBaseItem *Find(TMetadataList &List, const char *Alias, const char *Name) {
  TMetadataBaseItem *Object = nullptr;
  TDLSQLiteMetadata *Database = List.FindAlias(QLatin1String(Alias));
  return Database && Database->FindObject(QLatin1String(Name), Object) ? Object : nullptr;
}

} // namespace

TEST_F(TreeModelTest, ItsRecordCounterFollowsTheListAndTheOption) {
  OpenFixture(*this);
  TTreeViewAdapterSQLiteMetadata Model;
  // Handing over the list passes it on to the record counter too, but counting stays off until the
  // option is switched on.
  Model.SetMetadataList(List.get());
  EXPECT_EQ(Model.RecordCounter()->MetadataList(), List.get());
  EXPECT_FALSE(Model.RecordCounter()->Enabled());
  Model.SetShowRecordCounts(true);
  EXPECT_TRUE(Model.RecordCounter()->Enabled());
  TMetadataBaseItem *B = Find(*List, "Main", "b");
  ASSERT_NE(B, nullptr);
  // The real counter delivers the count of b (one row) after its quiet second.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Model.GetText(B) == QStringLiteral("b (1)"); }, 15000))
      << Model.GetText(B).toStdString();
  Model.SetMetadataList(nullptr);
  EXPECT_EQ(Model.RecordCounter()->MetadataList(), nullptr) << "the counter lets go with the model";
}

TEST_F(TreeModelTest, RowCountsAreKeptPerAliasAndNameAndShowInTheTextOnly) {
  OpenFixture(*this);
  TTreeViewAdapterSQLiteMetadata Model;
  Model.SetMetadataList(List.get());
  TTreeRecorder Recorder;
  // Connected before any count arrives, so the recorder sees each text change the counts cause.
  Model.SetOnTextChange(TTextChangeEvent(&Recorder, &TTreeRecorder::TextChanged));
  Model.SetShowRecordCounts(true);
  TMetadataBaseItem *A = Find(*List, "Main", "a");
  TMetadataBaseItem *MyTable = Find(*List, "Main", "[my table]");
  TMetadataBaseItem *View = Find(*List, "Main", "v");
  TMetadataBaseItem *Virtual = Find(*List, "Main", "ft");
  TMetadataBaseItem *AuxX = Find(*List, "Aux", "x");
  // Stops here if a lookup failed, because the pointers are compared and handed to the model
  // below.
  ASSERT_TRUE(A && MyTable && View && Virtual && AuxX);

  // A count above 2^31 shows in full; one text change for that object alone.
  Model.CounterRecordCount(nullptr, QStringLiteral("Main"), QStringLiteral("a"), 4'294'967'301LL);
  // The count is 2^32 + 5, so cutting it to 32 bits would show 5 instead.
  EXPECT_EQ(Model.GetText(A), QStringLiteral("a (4294967301)"));
  EXPECT_EQ(Model.GetName(A), QStringLiteral("a"));
  EXPECT_EQ(Recorder.Texts, QList<QObject *>{A});

  struct Case {
    const char *Name;
    QString Alias;
    QString Object;
    qint64 Count;
    TMetadataBaseItem *Item;
    QString Text;
  };
  // The object is given in its quoted form but shown without quotes. The view's row expects "(0)",
  // because zero is a real count and differs from having none. The last row overwrites the large
  // count set above.
  const Case Cases[] = {
      {"QuotedNameShowsUnquoted", QStringLiteral("Main"), QStringLiteral("[my table]"), 12, MyTable,
       QStringLiteral("my table (12)")},
      {"View", QStringLiteral("Main"), QStringLiteral("v"), 0, View, QStringLiteral("v (0)")},
      {"VirtualTable", QStringLiteral("Main"), QStringLiteral("ft"), 7, Virtual, QStringLiteral("ft (7)")},
      {"SameNameInAnotherDatabase", QStringLiteral("Aux"), QStringLiteral("x"), 5, AuxX, QStringLiteral("x (5)")},
      {"ReplacesTheOlderCount", QStringLiteral("Main"), QStringLiteral("a"), 2, A, QStringLiteral("a (2)")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Cleared in each round, so the comparison below proves exactly one text change, and for the
    // right item.
    Recorder.Texts.clear();
    Model.CounterRecordCount(nullptr, C.Alias, C.Object, C.Count);
    EXPECT_EQ(Recorder.Texts, QList<QObject *>{C.Item});
    EXPECT_EQ(Model.GetText(C.Item), C.Text);
  }
  // The alias is part of the key: the count of Aux's x is not Main's aux.x.
  EXPECT_EQ(Model.GetText(Find(*List, "Main", "aux.x")), QStringLiteral("aux.x"));
  // An index is not an object of the database: its text never carries a count.
  TBaseIndexInfo *Index = qobject_cast<TBaseTableInfo *>(A)->Indexes()->Items(0);
  // The name of an index can reach the cache like any other name, but the text of the index
  // ignores it.
  Model.CounterRecordCount(nullptr, QStringLiteral("Main"), QStringLiteral("a_x"), 9);
  EXPECT_EQ(Model.GetText(Index), QStringLiteral("a_x"));

  // A count for a database or object that is not there is kept, shows nowhere and raises nothing.
  Recorder.Texts.clear();
  // Earlier calls have already filled the cache, so only the growth by the two new entries is
  // compared.
  const int Before = Model.CountCacheSize();
  Model.CounterRecordCount(nullptr, QStringLiteral("Closed"), QStringLiteral("t"), 1);
  Model.CounterRecordCount(nullptr, QStringLiteral("Main"), QStringLiteral("gone"), 1);
  EXPECT_TRUE(Recorder.Texts.isEmpty());
  EXPECT_EQ(Model.CountCacheSize(), Before + 2);

  // After the schema changed, a count reaches the object as it is now.
  TDLSQLiteMetadata *Main = List->FindAlias(QStringLiteral("Main"));
  // Executed directly on the connection, without a call to Refresh. The next lookup still has to
  // find b2, so the schema model must notice the change by itself.
  Main->Database()->Execute(QStringLiteral("alter table b rename to b2"));
  TMetadataBaseItem *Renamed = Find(*List, "Main", "b2");
  ASSERT_NE(Renamed, nullptr);
  Recorder.Texts.clear();
  Model.CounterRecordCount(nullptr, QStringLiteral("Main"), QStringLiteral("b2"), 3);
  // The old name no longer leads to an object, so this count causes no text change.
  Model.CounterRecordCount(nullptr, QStringLiteral("Main"), QStringLiteral("b"), 4);
  EXPECT_EQ(Recorder.Texts, QList<QObject *>{Renamed});
  EXPECT_EQ(Model.GetText(Renamed), QStringLiteral("b2 (3)"));

  // A change of the list prunes the counts of objects no open database has; the others stay.
  List->SetCurrentMetadata(List->FindAlias(QStringLiteral("Aux")));
  List->CloseCurrentDatabase();
  // -1 stands for no cached count, which keeps it apart from a table with 0 rows.
  EXPECT_EQ(Model.CachedCount(QStringLiteral("Aux"), QStringLiteral("x")), -1);
  EXPECT_EQ(Model.CachedCount(QStringLiteral("Closed"), QStringLiteral("t")), -1);
  EXPECT_EQ(Model.CachedCount(QStringLiteral("Main"), QStringLiteral("gone")), -1);
  EXPECT_EQ(Model.CachedCount(QStringLiteral("Main"), QStringLiteral("a")), 2);
  // A was looked up before the rename and the closing. Neither may replace the object of a table
  // that did not change.
  EXPECT_EQ(Model.GetText(A), QStringLiteral("a (2)"));

  // Switching the counts off empties the cache and asks for every table, view and virtual table's text.
  Recorder.Texts.clear();
  Model.SetShowRecordCounts(false);
  EXPECT_EQ(Model.CountCacheSize(), 0);
  EXPECT_EQ(Model.GetText(A), QStringLiteral("a"));
  EXPECT_EQ(Model.GetText(MyTable), QStringLiteral("my table"));
  EXPECT_TRUE(Recorder.Texts.contains(A));
  EXPECT_TRUE(Recorder.Texts.contains(View));
  EXPECT_TRUE(Recorder.Texts.contains(Virtual));
  // Main is the only database still open, so its three lists hold all the objects that could have
  // shown a count. The exact number also rules out announcing an item twice.
  EXPECT_EQ(Recorder.Texts.size(),
            Main->Tables()->Count() + Main->Views()->Count() + Main->VirtualTables()->Count());
}

TEST_F(TreeModelTest, ColumnsIndexesAndTriggersOfTablesAndViews) {
  OpenFixture(*this);
  TTreeViewAdapterSQLiteMetadata Model;
  Model.SetMetadataList(List.get());
  Model.SetShowObjectDetails(true);
  auto *Table = qobject_cast<TSQLiteTableInfo *>(Find(*List, "Main", "a"));
  auto *Typed = qobject_cast<TSQLiteTableInfo *>(Find(*List, "Main", "b"));
  auto *MyTable = qobject_cast<TSQLiteTableInfo *>(Find(*List, "Main", "[my table]"));
  auto *View = qobject_cast<TSQLiteViewInfo *>(Find(*List, "Main", "v"));
  // qobject_cast gives null for a missing object as well as for one of another class, so this one
  // check covers both.
  ASSERT_TRUE(Table && Typed && MyTable && View);
  ASSERT_EQ(Model.GetItemCount(Table), 3);
  // The nodes are the lists of the schema model themselves, not wrappers around them, so pointers
  // can be compared directly.
  EXPECT_EQ(Model.GetItem(Table, 0), Table->Fields());
  EXPECT_EQ(Model.GetItem(Table, 1), Table->Indexes());
  EXPECT_EQ(Model.GetItem(Table, 2), Table->Triggers());
  EXPECT_EQ(Model.GetText(Model.GetItem(Model.GetItem(Table, 1), 0)), QStringLiteral("a_x"));
  EXPECT_EQ(Model.GetIconName(Model.GetItem(Model.GetItem(Table, 1), 0)), QStringLiteral("pngIndexes"));
  EXPECT_EQ(Model.GetText(Model.GetItem(Model.GetItem(Table, 2), 0)), QStringLiteral("a_t"));
  EXPECT_EQ(Model.GetIconName(Model.GetItem(Model.GetItem(Table, 2), 0)), QStringLiteral("pngTrigger"));
  ASSERT_EQ(Model.GetItemCount(View), 2);
  // A view has no Indexes node, so its triggers move up to position 1.
  EXPECT_EQ(Model.GetItem(View, 1), View->Triggers());
  EXPECT_EQ(Model.GetItemCount(Find(*List, "Main", "ft")), 0);

  // The quote characters are shared by the process, so they are kept here and put back after the
  // loop for the tests that follow.
  const QString Saved = IdentifierQuoteChars();
  struct Case {
    const char *Name;
    QString Pair;
    QObject *Field;
    QString Text;
  };
  // Columns are quoted even when the name does not need it, as with [id]. A column without a
  // declared type keeps the colon and the blank after it.
  const Case Cases[] = {
      {"BracketsAlways", QStringLiteral("[]"), Typed->Fields()->Items(0), QStringLiteral("[id]: integer")},
      {"DoubleQuotes", QStringLiteral("\"\""), Typed->Fields()->Items(0), QStringLiteral("\"id\": integer")},
      {"NameWithABlank", QStringLiteral("[]"), MyTable->Fields()->Items(0), QStringLiteral("[the id]: integer")},
      {"NoDeclaredType", QStringLiteral("[]"), Table->Fields()->Items(1), QStringLiteral("[y]: ")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Set after the fields were fetched: the text has to be put together with the current pair
    // each time it is asked for, not stored in the item.
    SetIdentifierQuoteChars(C.Pair);
    EXPECT_EQ(Model.GetText(C.Field), C.Text);
    // For columns the name equals the text, type included, unlike tables, whose name stays free of
    // additions.
    EXPECT_EQ(Model.GetName(C.Field), C.Text);
    EXPECT_EQ(Model.GetIconName(C.Field), QStringLiteral("pngColumns"));
    EXPECT_EQ(Model.GetItemCount(C.Field), 0);
  }
  SetIdentifierQuoteChars(Saved);

  Model.SetShowObjectDetails(false);
  // The lists still exist in the schema model; the option alone hides them, from the count and
  // from direct access by index.
  EXPECT_EQ(Model.GetItemCount(Table), 0);
  EXPECT_EQ(Model.GetItem(Table, 0), nullptr);
  EXPECT_EQ(Model.GetItemCount(View), 0);
}

TEST_F(TreeModelTest, ADatabaseThatIsNotConnectedShowsTheAccessErrorImage) {
  OpenFixture(*this);
  // No list is assigned, because the icon depends on the item alone.
  TTreeViewAdapterSQLiteMetadata Model;
  TDLSQLiteMetadata *Aux = List->FindAlias(QStringLiteral("Aux"));
  EXPECT_EQ(Model.GetIconName(Aux), QStringLiteral("pngDatabaseConnected"));
  // Closes only the connection. The database stays in the list, which is the state the error image
  // stands for.
  Aux->Database()->Close();
  EXPECT_EQ(Model.GetIconName(Aux), QStringLiteral("pngDatabaseAccessError"));
  // Null is an accepted item and gives empty results, so a tree can ask without checking first.
  EXPECT_EQ(Model.GetIconName(nullptr), QString());
  EXPECT_EQ(Model.GetText(nullptr), QString());
  EXPECT_EQ(Model.GetItemCount(nullptr), 0);
}

TEST_F(TreeModelTest, PassesTheListsNotificationsOnAndFollowsTheListItIsGiven) {
  TTreeViewAdapterSQLiteMetadata Model;
  TTreeRecorder Recorder;
  // The observer and the list are in place before the databases are opened, so opening Aux is the
  // first thing recorded.
  Model.AddObserver(TOrloCollectionNotifyEvent(&Recorder, &TTreeRecorder::Observe));
  Model.SetMetadataList(List.get());
  OpenFixture(*this);
  ASSERT_FALSE(Recorder.Calls.isEmpty());
  // The model passes the notice on under its own name, so observers see the model as the sender
  // and not the list behind it.
  EXPECT_EQ(Recorder.Calls.first().Sender, &Model);
  EXPECT_EQ(Recorder.Calls.first().Action, qnAdded);
  EXPECT_EQ(Recorder.Calls.first().Item, List->FindAlias(QStringLiteral("Aux")));

  // A list that is replaced is no longer observed.
  TMetadataList Other;
  Model.SetMetadataList(&Other);
  // Emptied after the switch to Other, so anything recorded from here on could only come from the
  // old list closing its databases.
  Recorder.Calls.clear();
  List->CloseAllDatabases();
  EXPECT_TRUE(Recorder.Calls.isEmpty());
  EXPECT_EQ(Model.GetRoot(), &Other);

  // The root must be a list of open databases.
  QObject NotAList;
  // SetRoot takes a plain QObject, so a wrong class can only be found at run time and is reported
  // by an exception.
  EXPECT_THROW(Model.SetRoot(&NotAList), EInvalidCast);
  Model.SetRoot(nullptr);
  EXPECT_EQ(Model.GetRoot(), nullptr);
}

TEST_F(TreeModelTest, TheModelMayOutliveTheList) {
  auto Model = std::make_shared<TTreeViewAdapterSQLiteMetadata>();
  Model->SetMetadataList(List.get());
  OpenFixture(*this);
  // Destroys the list while the model still points to it. The model has to drop its pointer by
  // then, so that the calls below find no root and count no children.
  List.reset();
  EXPECT_EQ(Model->MetadataList(), nullptr);
  EXPECT_EQ(Model->GetItemCount(Model->GetRoot()), 0);
  // Destroyed explicitly inside the test: the model must not try to detach from a list that is
  // already gone.
  Model.reset();
}

namespace {

/// The six display settings, published as the settings object publishes them.
class TDisplaySettings : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(bool ShowObjectDetails MEMBER FShowObjectDetails)
  Q_PROPERTY(bool GroupObjectsByType MEMBER FGroupObjectsByType)
  Q_PROPERTY(bool GroupObjectsByAttached MEMBER FGroupObjectsByAttached)
  Q_PROPERTY(bool ShowRecordCounts MEMBER FShowRecordCounts)
  Q_PROPERTY(bool ShowSystemTables MEMBER FShowSystemTables)
  Q_PROPERTY(bool ShowShadowTables MEMBER FShowShadowTables)
public:
  // The values are mixed rather than all equal, so connecting a setting to the wrong option of the
  // model is likely to show. Assigning to a field announces nothing by itself.
  bool FShowObjectDetails = true;
  bool FGroupObjectsByType = false;
  bool FGroupObjectsByAttached = true;
  bool FShowRecordCounts = true;
  bool FShowSystemTables = false;
  bool FShowShadowTables = true;
};

} // namespace

TEST_F(TreeModelTest, TheCreatedModelFollowsTheDisplaySettings) {
  TDisplaySettings Display;
  // The current values are taken over at creation, without any notification. The model is declared
  // after Display and so is released first.
  std::shared_ptr<TTreeViewAdapterSQLiteMetadata> Model = CreateSchemaTreeModel(List.get(), &Display);
  EXPECT_EQ(Model->MetadataList(), List.get());
  EXPECT_TRUE(Model->ShowObjectDetails());
  EXPECT_FALSE(Model->GroupObjectsByType());
  EXPECT_TRUE(Model->GroupObjectsByAttached());
  EXPECT_TRUE(Model->ShowRecordCounts());
  EXPECT_FALSE(Model->ShowSystemTables());
  EXPECT_TRUE(Model->ShowShadowTables());
  Display.FGroupObjectsByType = true;
  // The notification carries only the property name, so the model has to read the new value from
  // Display. The name must match the declared property exactly.
  Display.NotifyPropertyChanged(QStringLiteral("GroupObjectsByType"));
  EXPECT_TRUE(Model->GroupObjectsByType());
}

#include "Tessera.TreeViewAdapter.SQLiteMetadata.Test.moc"
