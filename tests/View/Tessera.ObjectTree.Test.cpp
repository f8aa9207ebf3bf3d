// The object tree over a small tree model made in the test: a model that fails while the tree is rebuilt
// leaves the expansion restored, the control painting again and the focus found again.
#include "Tessera.ObjectTree.h"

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

#include "Tessera.ObjectTree.Test.moc"
