// The object tree over a small tree model made in the test: a model that fails while the tree is rebuilt
// leaves the expansion restored, the control painting again and the focus found again.
#include "Tessera.ObjectTree.h"

#include "Orlo.System.Logging.h"
#include "Orlo.UI.TreeViewAdapter.h"

#include "Platform.SysUtils.h"

#include <QHash>

#include <gtest/gtest.h>

#include <memory>

namespace ObjectTreeTest {

/// Root → A, B; A → A1; B → B1. Asking for B's children fails while Fail is set. It publishes the five
/// display options the tree follows.
class TSmallTree : public TTreeViewAdapter {
  Q_OBJECT
  Q_PROPERTY(bool ShowObjectDetails MEMBER FOption)
  Q_PROPERTY(bool GroupObjectsByType MEMBER FOption)
  Q_PROPERTY(bool GroupObjectsByAttached MEMBER FOption)
  Q_PROPERTY(bool ShowSystemTables MEMBER FOption)
  Q_PROPERTY(bool ShowShadowTables MEMBER FOption)
public:
  TSmallTree() {
    for (const char *Name : {"A", "B", "A1", "B1"}) {
      auto Object = std::make_unique<QObject>();
      Object->setObjectName(QLatin1String(Name));
      Objects.insert(QLatin1String(Name), Object.get());
      Owned.push_back(std::move(Object));
    }
    Children.insert(&Root, {Objects["A"], Objects["B"]});
    Children.insert(Objects["A"], {Objects["A1"]});
    Children.insert(Objects["B"], {Objects["B1"]});
  }
  QObject *GetRoot() const override { return const_cast<QObject *>(&Root); }
  void SetRoot(QObject *) override {}
  QString GetText(QObject *Item) const override { return Item->objectName() + QStringLiteral(" text"); }
  QString GetName(QObject *Item) const override { return Item->objectName(); }
  QString GetIconName(QObject *) const override { return QString(); }
  QObject *GetItem(QObject *Parent, int Index) const override { return Children.value(Parent).value(Index); }
  int GetItemCount(QObject *Parent) const override {
    if (Fail && Parent == Objects["B"])
      throw Exception(QStringLiteral("the model failed"));
    return static_cast<int>(Children.value(Parent).size());
  }

  QObject Root;
  QHash<QString, QObject *> Objects;
  QHash<const QObject *, QList<QObject *>> Children;
  std::vector<std::unique_ptr<QObject>> Owned;
  bool Fail = false;
  bool FOption = false;
};

} // namespace ObjectTreeTest

using namespace ObjectTreeTest;

TEST(ObjectTree, AFailingModelStillRestoresExpansionPaintingAndFocus) {
  TSmallTree Model;
  TTesseraObjectTree Tree;
  Tree.SetTreeViewAdapter(&Model);
  ASSERT_EQ(Tree.TreeViewAdapter(), &Model);
  Tree.RefreshTree();
  ASSERT_EQ(Tree.TreeModel()->NodeCount(), 4);
  // A rebuild keeps the expansion it found: none at first.
  EXPECT_TRUE(Tree.SaveExpanded().isEmpty());
  Tree.expand(Tree.TreeModel()->IndexOf(Tree.TreeModel()->FindNode(Model.Objects["A"])));
  Tree.SetCurrentItem(Model.Objects["A1"]);

  Model.Fail = true;
  EXPECT_THROW(Tree.RefreshTree(), Exception);
  EXPECT_TRUE(Tree.updatesEnabled());
  EXPECT_EQ(Tree.SaveExpanded(), QStringList{QStringLiteral("A")});

  // Through a notification the focus is found again in the nodes that were built.
  EXPECT_THROW(Tree.TreeViewAdapterNotify(&Model, nullptr, qnListModified), Exception);
  EXPECT_TRUE(Tree.updatesEnabled());
  EXPECT_EQ(Tree.CurrentItem(), Model.Objects["A1"]);
  EXPECT_EQ(Tree.FocusedNodePath(), QStringLiteral("A,A1"));

  Model.Fail = false;
  Tree.RefreshTree();
  EXPECT_EQ(Tree.TreeModel()->NodeCount(), 4);
  // Letting go of the model removes the tree's observer and text handler.
  Tree.SetTreeViewAdapter(nullptr);
  EXPECT_EQ(Model.TreeObserverCount(), 0);
  EXPECT_FALSE(Model.OnTextChange());
}

namespace ObjectTreeTest {

/// Keeps the log lines.
class TLines : public ILogger {
public:
  void Log(const QString &Msg, const QString &) override { Lines.append(Msg); }
  QStringList Lines;
};

/// Logging switched on for one test, with the lines kept.
class TLogCapture {
public:
  TLogCapture() : FWasEnabled(TLogging::LoggingEnabled()), FWasReady(TLogging::LoggingReady()) {
    TLogging::RegisterLogger(Lines);
    TLogging::SetLoggingEnabled(true);
    TLogging::SetLoggingReady(true);
  }
  ~TLogCapture() {
    TLogging::SetLoggingEnabled(FWasEnabled);
    TLogging::SetLoggingReady(FWasReady);
    TLogging::UnregisterLogger(Lines);
  }
  /// The kept lines without the thread stamp, those that start with Prefix.
  QStringList Starting(const QString &Prefix) const {
    QStringList Result;
    for (const QString &Line : Lines->Lines) {
      const qsizetype At = Line.indexOf(Prefix);
      if (At >= 0)
        Result.append(Line.mid(At));
    }
    return Result;
  }
  std::shared_ptr<TLines> Lines = std::make_shared<TLines>();

private:
  bool FWasEnabled;
  bool FWasReady;
};

} // namespace ObjectTreeTest

TEST(ObjectTree, TracesTheRebuildWithTheExpandedPaths) {
  TSmallTree Model;
  Model.Objects["A"]->setObjectName(QStringLiteral("A, \"first\""));
  TTesseraObjectTree Tree;
  Tree.SetTreeViewAdapter(&Model);
  Tree.RefreshTree();
  Tree.expand(Tree.TreeModel()->IndexOf(Tree.TreeModel()->FindNode(Model.Objects["A"])));
  Tree.expand(Tree.TreeModel()->IndexOf(Tree.TreeModel()->FindNode(Model.Objects["B"])));
  TLogCapture Log;
  Tree.RefreshTree();
  const QStringList Rebuild = Log.Starting(QStringLiteral("TTesseraMainViewPanel.RefreshTree"));
  ASSERT_EQ(Rebuild.size(), 3);
  EXPECT_TRUE(Rebuild[0].startsWith(QStringLiteral("TTesseraMainViewPanel.RefreshTree enter ")));
  EXPECT_EQ(Rebuild[1], QStringLiteral("TTesseraMainViewPanel.RefreshTree \"\"\"A, \"\"\"\"first\"\"\"\"\"\"\",B"));
  EXPECT_TRUE(Rebuild[2].startsWith(QStringLiteral("TTesseraMainViewPanel.RefreshTree exit  ")));
  // Every node is visited when the expansion is saved and loaded; each added top-level node is traced.
  EXPECT_EQ(Log.Starting(QStringLiteral("TTesseraMainViewPanel.SaveExpanded ")).size(), 2 * 5);
  EXPECT_EQ(Log.Starting(QStringLiteral("TTesseraMainViewPanel.LoadExpanded ")).size(), 2 * 5);
  EXPECT_EQ(Log.Starting(QStringLiteral("TTesseraMainViewPanel.TreeViewAdapterNotify.AddItem ")).size(), 2 * 2);
}

#include "Tessera.ObjectTree.Test.moc"
