// The object tree in a real window under X with two open databases whose aliases and tables hold commas, quotes
// and blanks: node paths, expansion and the selected node across rebuilds, each notification kind, the
// announcements of a burst of focus changes, the drag rules and the drop list; a screenshot for review.
#include "Tessera.ObjectTree.h"

#include "Tessera.MetadataList.h"
#include "Tessera.TreeViewAdapter.SQLiteMetadata.h"
#include "TesseraFakeSettings.h"

#include "Orlo.Data.Registration.h"
#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.System.Collections.h"
#include "Orlo.System.NotifyProperty.h"
#include "Orlo.System.Services.Testing.h"

#include "UITestSupport.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

/// The key-value store the tree reads "SelectedNode" from.
class TKeyValues : public IInterface, public IKeyValueSettings {
public:
  // An unknown key gives an empty string, since QHash::value falls back to a default QString.
  // Tests that never store "SelectedNode" therefore run with an empty path.
  QString GetValues(const QString &Key) const override { return FValues.value(Key); }
  void SetValues(const QString &Key, const QString &Value) override { FValues.insert(Key, Value); }

private:
  QHash<QString, QString> FValues;
};

/// Counts the tree's announcements in order.
class TAnnouncements : public QObject {
  Q_OBJECT
public:
  // Keeps the property name and drops the sender, so a test compares names and their order with
  // one list comparison.
  void Changed(QObject *, const QString &Name) { Names.append(Name); }
  QStringList Names;
};

/// Records copy requests.
class TCopyRecorder : public QObject {
  Q_OBJECT
public:
  // The selection is copied into the record, so it can be checked after the drop has returned. The
  // object pointers are not owned and are good only while their databases stay open.
  void CopyObjects(QObject *Sender, const TObjectArray &Selection, QObject *Source, QObject *Target) {
    Calls.append({Sender, Selection, Source, Target});
  }
  struct TCall {
    QObject *Sender;
    TObjectArray Selection;
    QObject *Source;
    QObject *Target;
  };
  QList<TCall> Calls;
};

/// The tree with the drag loop of the window system replaced by a count.
class TTestTree : public TTesseraObjectTree {
  Q_OBJECT
public:
  using TTesseraObjectTree::TTesseraObjectTree;
  int DragsStarted = 0;

protected:
  // Counting without calling the base keeps a mouse move synchronous: once the event has been
  // sent, the count tells whether that move started a drag.
  void StartObjectDrag() override { ++DragsStarted; }
};

// Holds each character that forces quoting in a path: a comma, blanks and double quotes. As a path
// part it becomes "Sales, ""2024"" db", with the outer quotes added and the inner ones doubled.
const QString SalesAlias = QStringLiteral("Sales, \"2024\" db");

// Each test gets its own fixture, and with it a fresh temporary directory, list, model and tree.
// Members are built in declaration order, so both service overrides are in force before SetUp
// creates anything that may ask for them.
class ObjectTreeScreen : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
    // The driver list is shared by the whole process, so the library is loaded only when no driver
    // is present yet.
    if (!Driver->sqlite3drv_driver_present()) {
      ASSERT_TRUE(Driver->sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0")));
    }
  }

  void SetUp() override {
    // A failed assertion in SetUp skips the test body but still runs TearDown, which copes because
    // resetting a null pointer does nothing.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ASSERT_TRUE(Dir.isValid());
    List = std::make_unique<TMetadataList>();
    // The model gets a plain pointer to the list, so the list has to outlive it.
    Model = CreateSchemaTreeModel(List.get(), nullptr);
    Tree = std::make_unique<TTestTree>();
    Tree->resize(420, 600);
    // The model is attached while the list is still empty. The nodes of both databases thus reach
    // the tree through notifications, the same way as those opened later by a test.
    Tree->SetTreeViewAdapterShare(Model);
    Tree->SetOnCopyObjects(TCopyObjectsEvent(&Copies, &TCopyRecorder::CopyObjects));
    // Opened first, so it is the first top-level node; the tests compare that order. Two of its
    // three objects have names that need brackets, and "customers" is the plain one.
    Open(QStringLiteral("sales.db"), SalesAlias,
         QStringLiteral("create table \"order items\"(id integer primary key, qty integer);"
                        "create table customers(id integer primary key, name text);"
                        "create view \"big, orders\" as select * from \"order items\" where qty > 10;"));
    Open(QStringLiteral("plain.db"), QStringLiteral("Plain"), QStringLiteral("create table t(a);"));
    Tree->show();
    // Clicks and item rectangles need a window that is really on the screen, so no test starts
    // before it is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Tree.get()));
  }

  void TearDown() override {
    // Users go before what they use: tree, model, list. Doing it here also matters for Copies,
    // which is declared after Tree and would otherwise be destroyed first while the tree still
    // holds an event pointing at it.
    Tree.reset();
    Model.reset();
    List.reset();
  }

  // Builds the database file over a connection of its own and then opens it in the list under the
  // alias, so the list meets a finished schema.
  void Open(const QString &File, const QString &Alias, const QString &Script) {
    const QString Path = Dir.filePath(File);
    {
      // The inner block ends this connection before the list opens the same file, so the two never
      // overlap.
      TDLSQLiteDatabase Db;
      Db.SetSQLite3Driver(SQLite3DriverList().SQLite3Driver());
      Db.SetFileName(Path);
      Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
      Db.Execute(Script);
      Db.Close();
    }
    List->OpenDatabase(Path, Alias, false, QByteArray());
  }

  TDLSQLiteMetadata *Database(const QString &Alias) const { return List->FindAlias(Alias); }
  // Name is the form the metadata uses: bare for "customers", in brackets for "[order items]". An
  // unknown name gives null, but an unknown alias must not be passed, because the database is
  // dereferenced at once.
  QObject *Object(const QString &Alias, const QString &Name) const {
    TMetadataBaseItem *Found = nullptr;
    return Database(Alias)->FindObject(Name, Found) ? Found : nullptr;
  }
  // Looks the node up by its object each time. A rebuild may replace nodes, so tests ask again
  // instead of keeping a node pointer across one.
  TObjectTreeNode *Node(QObject *Object) const { return Tree->TreeModel()->FindNode(Object); }
  QModelIndex IndexOf(QObject *Object) const { return Tree->TreeModel()->IndexOf(Node(Object)); }
  QPoint PointOf(QObject *Object) const {
    const QModelIndex Index = IndexOf(Object);
    // Scrolling comes first because visualRect is in viewport coordinates. It may also open
    // collapsed parents, and a later call that scrolls makes an earlier point stale.
    Tree->scrollTo(Index);
    return Tree->visualRect(Index).center();
  }
  QStringList TopLevelTexts() const {
    QStringList Texts;
    for (const auto &Child : Tree->TreeModel()->Root()->Children)
      Texts.append(Child->Text);
    return Texts;
  }

  std::shared_ptr<TFakeBaseSettings> Settings = std::make_shared<TFakeBaseSettings>();
  // Serves the same instance the fixture holds, so a test can change a setting through Settings
  // while the code under test is using it.
  TServiceOverride SettingsServed{ITesseraBaseSettings::IID, Settings};
  std::shared_ptr<TKeyValues> KeyValues = std::make_shared<TKeyValues>();
  TServiceOverride KeyValuesServed{IKeyValueSettings::IID, KeyValues};
  QTemporaryDir Dir;
  std::unique_ptr<TMetadataList> List;
  std::shared_ptr<TTreeViewAdapterSQLiteMetadata> Model;
  std::unique_ptr<TTestTree> Tree;
  TCopyRecorder Copies;
};

} // namespace

TEST_F(ObjectTreeScreen, NodePathsQuoteCommasQuotesAndBlanks) {
  EXPECT_EQ(TopLevelTexts(), (QStringList{SalesAlias, QStringLiteral("Plain")}));
  // Top-level nodes come expanded.
  EXPECT_TRUE(Tree->isExpanded(IndexOf(Database(SalesAlias))));

  struct Case {
    const char *Name;
    QObject *Object;
    QString Path;
  };
  // A path joins the parts from the database down with commas and quotes a part only when it needs
  // it: "Plain,t" stays bare, while "[order items]" is quoted for its blank. The brackets belong
  // to the path, although the node's text is shown without them.
  const Case Cases[] = {
      {"AliasWithCommaQuotesAndBlanks", Database(SalesAlias), QStringLiteral("\"Sales, \"\"2024\"\" db\"")},
      {"TableWithABlank", Object(SalesAlias, QStringLiteral("[order items]")),
       QStringLiteral("\"Sales, \"\"2024\"\" db\",\"[order items]\"")},
      {"ViewWithACommaAndABlank", Object(SalesAlias, QStringLiteral("[big, orders]")),
       QStringLiteral("\"Sales, \"\"2024\"\" db\",\"[big, orders]\"")},
      {"PlainNames", Object(QStringLiteral("Plain"), QStringLiteral("t")), QStringLiteral("Plain,t")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Stops here when a lookup by name failed, rather than asking for the path of a null object.
    ASSERT_NE(C.Object, nullptr);
    EXPECT_EQ(Tree->NodePath(Node(C.Object)), C.Path);
  }
  // An empty part leaves nothing between its commas, and a tab forces quotes just as a blank does
  // but is kept as it is.
  EXPECT_EQ(JoinCommaText({QStringLiteral("a"), QString(), QStringLiteral("tab\there")}),
            QStringLiteral("a,,\"tab\there\""));

  // A row count changes the text, never the path.
  QObject *Items = Object(SalesAlias, QStringLiteral("[order items]"));
  // Three billion is above 2,147,483,647, so the text would come out wrong if the count passed
  // through a signed 32-bit integer.
  Model->CounterRecordCount(nullptr, SalesAlias, QStringLiteral("[order items]"), 3'000'000'000LL);
  EXPECT_EQ(Node(Items)->Text, QStringLiteral("order items (3000000000)"));
  EXPECT_EQ(Tree->NodePath(Node(Items)), QStringLiteral("\"Sales, \"\"2024\"\" db\",\"[order items]\""));
}

TEST_F(ObjectTreeScreen, ExpansionAndTheSelectedNodeSurviveARebuild) {
  Model->SetGroupObjectsByType(true); // the tree follows and rebuilds
  EXPECT_TRUE(Tree->GroupObjectsByType());
  TObjectTreeNode *Sales = Node(Database(SalesAlias));
  // Fatal on failure, because the first group is taken by position next.
  ASSERT_EQ(Sales->Children.size(), 3U);
  // Used only until the next rebuild. Afterwards the checks go by path, which does not depend on
  // node addresses.
  TObjectTreeNode *SalesTables = Sales->Children[0].get();
  EXPECT_EQ(SalesTables->Text, QStringLiteral("Tables"));
  Tree->expand(Tree->TreeModel()->IndexOf(SalesTables));
  // Top-level nodes start expanded, so Plain has to be closed to show that a collapsed node is
  // left out of the saved list and stays closed after a rebuild.
  Tree->collapse(IndexOf(Database(QStringLiteral("Plain"))));
  // Parents come before their children, in tree order.
  const QStringList Expected{QStringLiteral("\"Sales, \"\"2024\"\" db\""),
                             QStringLiteral("\"Sales, \"\"2024\"\" db\",Tables")};
  EXPECT_EQ(Tree->SaveExpanded(), Expected);

  // The node stored as "SelectedNode" is focused after the rebuild, which also makes its object current.
  const QString Customers = QStringLiteral("\"Sales, \"\"2024\"\" db\",Tables,customers");
  // Must be stored before the next line, since the tree looks the key up while it rebuilds.
  KeyValues->SetValues(QStringLiteral("SelectedNode"), Customers);
  Model->SetShowObjectDetails(true);
  EXPECT_TRUE(Tree->ShowObjectDetails());
  EXPECT_EQ(Tree->SaveExpanded(), Expected);
  EXPECT_EQ(Tree->FocusedNodePath(), Customers);
  EXPECT_EQ(Tree->CurrentItem(), Object(SalesAlias, QStringLiteral("customers")));
  // The selected node is brought into view: its collapsed parents open.
  Tree->LoadExpanded({QStringLiteral("Plain")});
  // Only Plain was asked for. The other two paths are the parents of "customers", which is still
  // stored as the selected node.
  EXPECT_EQ(Tree->SaveExpanded(), (QStringList{Expected[0], Expected[1], QStringLiteral("Plain")}));
  // A path that names no node is ignored.
  KeyValues->SetValues(QStringLiteral("SelectedNode"), QString());
  Tree->LoadExpanded({QStringLiteral("Nowhere,Tables"), QStringLiteral("Plain")});
  EXPECT_EQ(Tree->SaveExpanded(), QStringList{QStringLiteral("Plain")});

  // A column deep below a collapsed table is found as the selected node too.
  Model->SetGroupObjectsByType(false);
  // Without grouping the table sits directly under its database, and the object details switched
  // on above supply the "Columns" level. The last part is quoted because it holds a blank.
  const QString Column = QStringLiteral("Plain,t,Columns,\"[a]: \"");
  KeyValues->SetValues(QStringLiteral("SelectedNode"), Column);
  // The list is empty, so whatever is open afterwards was opened for the selected node.
  Tree->LoadExpanded({});
  EXPECT_EQ(Tree->FocusedNodePath(), Column);
  EXPECT_TRUE(Tree->isExpanded(IndexOf(Object(QStringLiteral("Plain"), QStringLiteral("t")))));

  // An icon used by many nodes is loaded once.
  const QStringList Names = Tree->TreeImageNames();
  // A set drops duplicates, so equal sizes mean that no image name occurs twice.
  EXPECT_EQ(QSet<QString>(Names.cbegin(), Names.cend()).size(), Names.size());
  // The name carries the icon width: at 16 pixels it is "pngTable_16".
  EXPECT_TRUE(Names.contains(QStringLiteral("pngTable_%1").arg(Tree->iconSize().width())));
}

TEST_F(ObjectTreeScreen, EachNotificationKindTouchesOnlyWhatChanged) {
  TObjectTreeModel *Items = Tree->TreeModel();
  QObject *Plain = Database(QStringLiteral("Plain"));
  QObject *Sales = Database(SalesAlias);

  // Added: a new top-level node at the end, expanded.
  Open(QStringLiteral("third.db"), QStringLiteral("Third"), QStringLiteral("create table q(a);"));
  EXPECT_EQ(TopLevelTexts(), (QStringList{SalesAlias, QStringLiteral("Plain"), QStringLiteral("Third")}));
  EXPECT_TRUE(Tree->isExpanded(IndexOf(Database(QStringLiteral("Third")))));

  // Modified: the database's subtree is refreshed in place; nodes are reused by position.
  Tree->SetCurrentItem(Object(QStringLiteral("Plain"), QStringLiteral("t")));
  // The addresses are kept on purpose: finding the same ones after the change proves that the
  // nodes were reused and not built again.
  TObjectTreeNode *PlainNode = Node(Plain);
  TObjectTreeNode *FirstChild = PlainNode->Children[0].get();
  const int Before = Items->NodeCount();
  // A refresh in place must not reset the model, since a reset makes a view drop its expansion and
  // selection.
  QSignalSpy Reset(Items, &QAbstractItemModel::modelReset);
  // Runs on the list's own connection. The checks follow without a turn of the event loop, so the
  // refresh has to be done when Execute returns.
  Database(QStringLiteral("Plain"))->Database()->Execute(QStringLiteral("create table u(b)"));
  EXPECT_EQ(Reset.count(), 0);
  EXPECT_EQ(Node(Plain), PlainNode);
  EXPECT_EQ(PlainNode->Children[0].get(), FirstChild);
  // Object details are off here, so the new table adds exactly one node and none for its column.
  EXPECT_EQ(Items->NodeCount(), Before + 1);
  QStringList Children;
  for (const auto &Child : PlainNode->Children)
    Children.append(Child->Text);
  EXPECT_EQ(Children, (QStringList{QStringLiteral("t"), QStringLiteral("u")}));
  // The focus is found again in the refreshed nodes.
  EXPECT_EQ(Tree->CurrentItem(), Object(QStringLiteral("Plain"), QStringLiteral("t")));
  EXPECT_EQ(Tree->FocusedNode(), Node(Object(QStringLiteral("Plain"), QStringLiteral("t"))));

  // Text change: exactly one node is told.
  QSignalSpy Changed(Items, &QAbstractItemModel::dataChanged);
  Model->SetShowRecordCounts(true);
  // Switching record counts on may report changes itself; clearing leaves only the signal caused
  // by the count below.
  Changed.clear();
  QObject *T = Object(QStringLiteral("Plain"), QStringLiteral("t"));
  Model->CounterRecordCount(nullptr, QStringLiteral("Plain"), QStringLiteral("t"), 42);
  ASSERT_EQ(Changed.count(), 1);
  // The first argument of dataChanged is the top left index, here the node of the table that was
  // counted.
  EXPECT_EQ(Changed.at(0).at(0).value<QModelIndex>(), IndexOf(T));
  EXPECT_EQ(Node(T)->Text, QStringLiteral("t (42)"));

  // Removed, another database: the current item stays focused.
  List->SetCurrentMetadata(Database(QStringLiteral("Third")));
  Tree->SetCurrentItem(T);
  // Closes whichever database was made current in the list, which is independent of the tree's
  // current item: Third goes while the tree stays on a table of Plain.
  List->CloseCurrentDatabase();
  EXPECT_EQ(TopLevelTexts(), (QStringList{SalesAlias, QStringLiteral("Plain")}));
  EXPECT_EQ(Tree->CurrentItem(), T);
  EXPECT_EQ(Tree->FocusedNode(), Node(T));

  // Removed, the current database: the current item is cleared.
  Tree->SetCurrentItem(Sales);
  // Makes sure something is selected first, or the count of zero after the close would prove
  // nothing.
  ASSERT_EQ(Tree->Selection()->Count(), 1);
  List->SetCurrentMetadata(Database(SalesAlias));
  // From here on Sales points to a closed database. It serves only as a key for the lookup below
  // and must not be dereferenced.
  List->CloseCurrentDatabase();
  EXPECT_EQ(TopLevelTexts(), QStringList{QStringLiteral("Plain")});
  EXPECT_EQ(Tree->CurrentItem(), nullptr);
  EXPECT_EQ(Items->FindNode(Sales), nullptr);
  // The selection no longer names the freed database.
  EXPECT_EQ(Tree->Selection()->Count(), 0);

  // List modified: the whole tree is rebuilt in the list's new order.
  Open(QStringLiteral("alpha.db"), QStringLiteral("Alpha"), QStringLiteral("create table a(x);"));
  // Opening appends, so Alpha stands after Plain until the list is sorted.
  EXPECT_EQ(TopLevelTexts(), (QStringList{QStringLiteral("Plain"), QStringLiteral("Alpha")}));
  Settings->SetSortDatabases(true);
  Reset.clear();
  List->AlphaSort();
  // Only a lower bound, so the test does not depend on how many resets one sort causes.
  EXPECT_GE(Reset.count(), 1);
  EXPECT_EQ(TopLevelTexts(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Plain")}));
  // Update brackets alone change nothing.
  Reset.clear();
  // Calls the handler directly, with no object and no change between the brackets, so a reset
  // could come only from the brackets themselves.
  Tree->TreeViewAdapterNotify(Model.get(), nullptr, qnBeginUpdate);
  Tree->TreeViewAdapterNotify(Model.get(), nullptr, qnEndUpdate);
  EXPECT_EQ(Reset.count(), 0);
}

TEST_F(ObjectTreeScreen, ABurstOfFocusChangesAnnouncesSelectionThenCurrentItemOnce) {
  TAnnouncements Announced;
  Tree->AddObserver(TPropertyChangedEvent(&Announced, &TAnnouncements::Changed));
  QObject *Items = Object(SalesAlias, QStringLiteral("[order items]"));
  QObject *Customers = Object(SalesAlias, QStringLiteral("customers"));
  QObject *T = Object(QStringLiteral("Plain"), QStringLiteral("t"));
  // Delivers what SetUp left pending. Otherwise those announcements would be mixed with the ones
  // of the burst.
  QCoreApplication::processEvents();
  Announced.Names.clear();
  Tree->SetCurrentItem(Items);
  // The middle change comes from a real click, so changes by mouse and by code are shown to share
  // one announcement. Processing events between these steps would split the burst.
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(Customers));
  Tree->SetCurrentItem(T);
  EXPECT_TRUE(Announced.Names.isEmpty()) << "announced from the event loop, not at once";
  QCoreApplication::processEvents();
  // Three focus changes give one pair of names, and the state read afterwards is that of the last
  // change.
  EXPECT_EQ(Announced.Names, (QStringList{QStringLiteral("Selection"), QStringLiteral("CurrentItem")}));
  EXPECT_EQ(Tree->CurrentItem(), T);
  ASSERT_EQ(Tree->Selection()->Count(), 1);
  EXPECT_EQ(Tree->Selection()->GetItem(0), T);

  // A click focuses the node and makes its object current.
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(Items));
  EXPECT_EQ(Tree->CurrentItem(), Items);
  // An object without a node clears the focus and the selection.
  QObject Stranger;
  Tree->SetCurrentItem(&Stranger);
  // Stranger belongs to no database, so the lookup finds no node to focus.
  EXPECT_EQ(Tree->FocusedNode(), nullptr);
  EXPECT_EQ(Tree->Selection()->Count(), 0);
  // The observer points at a local variable, so it has to be removed before the test returns.
  Tree->RemoveObserver(TPropertyChangedEvent(&Announced, &TAnnouncements::Changed));
}

TEST_F(ObjectTreeScreen, DragRulesFollowTheGroupingLevel) {
  struct Case {
    const char *Name;
    bool ByType;
    bool ByAttached;
    int Level;
  };
  // A database is at level 0 and its objects at level 1; each grouping puts one more level between
  // them. The drag level is therefore 1 plus the number of groupings in use, giving 1, 2, 2 and 3.
  const Case Cases[] = {
      {"Flat", false, false, 1},
      {"ByType", true, false, 2},
      {"ByAttached", false, true, 2},
      {"Both", true, true, 3},
  };
  QObject *Items = Object(SalesAlias, QStringLiteral("[order items]"));
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Both settings are assigned on each pass, so no case inherits a grouping from the one before.
    Model->SetGroupObjectsByType(C.ByType);
    Model->SetGroupObjectsByAttached(C.ByAttached);
    EXPECT_EQ(Tree->DragLevel(), C.Level);
    // Compares with the level of a real table, so the rule and the shape of the tree cannot drift
    // apart.
    EXPECT_EQ(Node(Items)->Level(), C.Level);
  }
  // Back to the flat tree, where tables are at level 1 again. The press point is taken after this
  // because regrouping moves the rows.
  Model->SetGroupObjectsByType(false);
  Model->SetGroupObjectsByAttached(false);

  // Pressing on a table, then moving straight right does not start a drag; moving diagonally does.
  const QPoint Press = PointOf(Items);
  QTest::mousePress(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Press);
  EXPECT_EQ(Tree->CurrentItem(), Items);
  // A move has no button that caused it, hence NoButton, but reports the left one as held.
  // sendEvent handles it before returning, so the count can be read at once.
  const auto Move = [this](const QPoint &To) {
    QMouseEvent Event(QEvent::MouseMove, To, Tree->viewport()->mapToGlobal(To), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(Tree->viewport(), &Event);
  };
  // The offsets are taken from the press point: 6 to the right alone and 3 down alone start
  // nothing, while 6 and 3 together do.
  Move(Press + QPoint(6, 0));
  EXPECT_EQ(Tree->DragsStarted, 0);
  Move(Press + QPoint(0, 3));
  EXPECT_EQ(Tree->DragsStarted, 0);
  Move(Press + QPoint(6, 3));
  EXPECT_EQ(Tree->DragsStarted, 1);
  QTest::mouseRelease(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, Press + QPoint(6, 3));
  // The distance is the one that has just started a drag; the missing button alone makes the
  // answer no.
  EXPECT_FALSE(Tree->CanStartDrag(Qt::NoButton, Press + QPoint(6, 3)));

  // A database node is not dragged.
  const QPoint OnDatabase = PointOf(Database(SalesAlias));
  QTest::mousePress(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, OnDatabase);
  // The same offset that worked on a table is refused here, because a database lies above the drag
  // level.
  EXPECT_FALSE(Tree->CanStartDrag(Qt::LeftButton, OnDatabase + QPoint(6, 3)));
  QTest::mouseRelease(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, OnDatabase);

  // Over a node of the same database the drop is refused; of another database, or empty space, accepted.
  Tree->SetCurrentItem(Items);
  // The source is judged by the focused node, which is why the table was made current first.
  EXPECT_FALSE(Tree->AcceptsDrop(Tree.get(), PointOf(Object(SalesAlias, QStringLiteral("customers")))));
  EXPECT_FALSE(Tree->AcceptsDrop(Tree.get(), PointOf(Database(SalesAlias))));
  EXPECT_TRUE(Tree->AcceptsDrop(Tree.get(), PointOf(Object(QStringLiteral("Plain"), QStringLiteral("t")))));
  // The few rows end well above the bottom of the window, so this point lies on no node.
  EXPECT_TRUE(Tree->AcceptsDrop(Tree.get(), QPoint(5, Tree->viewport()->height() - 2)));
  // The place would be accepted for a drag from the tree; it is refused because the source is
  // another object.
  EXPECT_FALSE(Tree->AcceptsDrop(&Copies, PointOf(Database(QStringLiteral("Plain")))));
}

TEST_F(ObjectTreeScreen, ADropCopiesEachObjectOnceAndNeverOneOfTheTarget) {
  // Column nodes exist only while object details are shown, and the test needs one to select.
  Model->SetShowObjectDetails(true);
  QObject *Items = Object(SalesAlias, QStringLiteral("[order items]"));
  QObject *Customers = Object(SalesAlias, QStringLiteral("customers"));
  QObject *T = Object(QStringLiteral("Plain"), QStringLiteral("t"));
  auto *ItemsTable = qobject_cast<TBaseTableInfo *>(Items);
  ASSERT_NE(ItemsTable, nullptr);
  // The field list is an object with a node of its own, and the columns are that node's children.
  TObjectTreeNode *ItemsColumns = Node(ItemsTable->Fields());
  ASSERT_NE(ItemsColumns, nullptr);
  Tree->expand(IndexOf(Items));
  Tree->expand(Tree->TreeModel()->IndexOf(ItemsColumns));

  // The focused table, one of its columns, another table of the same database and a table of the target.
  Tree->SetCurrentItem(Items);
  QItemSelectionModel *Selection = Tree->selectionModel();
  // The plain Select flag adds to the selection without moving the focus, so the focused table
  // still decides the source database.
  Selection->select(Tree->TreeModel()->IndexOf(ItemsColumns->Children[0].get()), QItemSelectionModel::Select);
  Selection->select(IndexOf(Customers), QItemSelectionModel::Select);
  Selection->select(IndexOf(T), QItemSelectionModel::Select);
  Selection->select(IndexOf(Database(SalesAlias)), QItemSelectionModel::Select); // above the drag level
  ASSERT_EQ(Tree->FocusedNode(), Node(Items));

  // Five nodes are selected. The column stands for its table, which is already in, the table "t"
  // belongs to the target, and the database is above the drag level, so two objects remain.
  Tree->DropObjects(Tree.get(), PointOf(T));
  ASSERT_EQ(Copies.Calls.size(), 1);
  // A reference into the list, so it must not be used after another call has been recorded.
  const TCopyRecorder::TCall &Call = Copies.Calls[0];
  EXPECT_EQ(Call.Sender, Tree.get());
  EXPECT_EQ(Call.Selection, (TObjectArray{Items, Customers}));
  EXPECT_EQ(Call.Source, Database(SalesAlias));
  EXPECT_EQ(Call.Target, Database(QStringLiteral("Plain")));

  // On a node of the focused node's own database, on empty space, or from elsewhere: nothing.
  Tree->DropObjects(Tree.get(), PointOf(Customers));
  // Empty space is accepted while dragging, but a drop there names no target database and copies
  // nothing.
  Tree->DropObjects(Tree.get(), QPoint(5, Tree->viewport()->height() - 2));
  Tree->DropObjects(&Copies, PointOf(T));
  EXPECT_EQ(Copies.Calls.size(), 1);

  // Only objects of the target selected: nothing is left to copy.
  Tree->SetCurrentItem(T);
  // This drop is valid: the focus is on "t" in Plain and the target is the other database, so it
  // makes the second recorded call.
  Tree->DropObjects(Tree.get(), PointOf(Database(SalesAlias)));
  Tree->SetCurrentItem(Items);
  Selection->clearSelection();
  Selection->select(IndexOf(T), QItemSelectionModel::Select);
  // Here the focus is in one database while the only selected object belongs to the target, so the
  // filtered selection is empty and no third call appears.
  Tree->DropObjects(Tree.get(), PointOf(T));
  EXPECT_EQ(Copies.Calls.size(), 2);
  EXPECT_EQ(Copies.Calls[1].Selection, TObjectArray{T});
}

// Tables, virtual tables, views and their columns, indexes and triggers each get a picture of the tree's size.
TEST_F(ObjectTreeScreen, EveryKindOfNodeHasAPicture) {
  // One object of each kind in a single database. The rtree table stands for virtual tables and
  // needs an SQLite library built with that module.
  Open(QStringLiteral("kinds.db"), QStringLiteral("Kinds"),
       QStringLiteral("create table items(id integer primary key, name text, price real);"
                      "create index items_name on items(name);"
                      "create trigger items_price after update on items begin select 1; end;"
                      "create view cheap as select * from items where price < 1;"
                      "create virtual table boxes using rtree(id, x0, x1);"));
  // Both layouts are walked, because grouping adds nodes that need pictures of their own.
  for (const bool Grouped : {true, false}) {
    SCOPED_TRACE(Grouped ? "grouped by type" : "ungrouped");
    Model->SetGroupObjectsByType(Grouped);
    Model->SetShowObjectDetails(true);
    Tree->expandAll();
    QCoreApplication::processEvents();
    // Failures are collected and reported together, so one run names every node without a picture.
    QStringList Missing;
    int Checked = 0;
    // The walk calls itself, which a lambda held in a plain auto variable cannot do by name; hence
    // std::function.
    std::function<void(const QModelIndex &)> Walk = [&](const QModelIndex &Parent) {
      const QAbstractItemModel *Rows = Tree->model();
      for (int Row = 0; Row < Rows->rowCount(Parent); ++Row) {
        const QModelIndex Index = Rows->index(Row, 0, Parent);
        const QIcon Icon = Index.data(Qt::DecorationRole).value<QIcon>();
        ++Checked;
        // An icon can be non-null and still give no pixmap, for instance when its file cannot be
        // read, so both are checked.
        if (Icon.isNull() || Icon.pixmap(16, 16).isNull())
          Missing << Index.data().toString();
        Walk(Index);
      }
    };
    // An invalid index stands for the invisible root, so the walk begins with the databases.
    Walk(QModelIndex());
    // Without this bound an empty tree would pass, having no node that lacks a picture.
    EXPECT_GT(Checked, 20);
    EXPECT_EQ(Missing, QStringList()) << Missing.join(QStringLiteral(", ")).toStdString();
  }
}

TEST_F(ObjectTreeScreen, WritesAScreenshot) {
  Model->SetGroupObjectsByType(true);
  Model->SetShowRecordCounts(true);
  Model->CounterRecordCount(nullptr, SalesAlias, QStringLiteral("[order items]"), 3'000'000'000LL);
  // The databases are open already, so opening their groups is enough to show the objects.
  for (const auto &Top : Tree->TreeModel()->Root()->Children)
    for (const auto &Group : Top->Children)
      Tree->expand(Tree->TreeModel()->IndexOf(Group.get()));
  Tree->SetCurrentItem(Object(SalesAlias, QStringLiteral("customers")));
  QCoreApplication::processEvents();
  // Gives the window time to finish drawing before it is grabbed.
  QTest::qWait(100);
  const QImage Shot = Tree->grab().toImage();
  ASSERT_FALSE(Shot.isNull());
  // QStringLiteral joins a prefix to its argument at compile time, so TM_SCREENSHOT_PATH has to
  // expand to a string literal.
  EXPECT_TRUE(Shot.save(QStringLiteral(TM_SCREENSHOT_PATH)));
}

// The registrations are handed over as a callback, which leaves it to RunAllWidgetTests when they
// run.
int main(int argc, char **argv) {
  return UITestSupport::RunAllWidgetTests(argc, argv, [] {
    RegisterOrloData();
    InitializeMetadataList();
  });
}

#include "Tessera.ObjectTree.Screen.Test.moc"
