// The tree model base: its observer list (duplicates allowed, one entry removed at a time), the "Selection"
// announcements of the non-owning selection list, and the text-change event.
#include "Orlo.UI.TreeViewAdapter.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace TreeViewAdapterTest {

/// The smallest tree: a root with no children.
class TFlatAdapter : public TTreeViewAdapter {
  Q_OBJECT
public:
  QObject *GetRoot() const override { return FRoot; }
  void SetRoot(QObject *Value) override { FRoot = Value; }
  // Empty texts and a zero count are enough, since the tests look at notifications and the
  // selection and never at the items of the tree.
  QString GetText(QObject *) const override { return QString(); }
  QString GetName(QObject *) const override { return QString(); }
  QString GetIconName(QObject *) const override { return QString(); }
  QObject *GetItem(QObject *, int) const override { return nullptr; }
  int GetItemCount(QObject *) const override { return 0; }
  /// Passes a change on, as a descendant does.
  void Report(QObject *Item, TOrloCollectionNotification Action) { NotifyObservers(Item, Action); }

private:
  // A plain reference to the root; this class never deletes it.
  QObject *FRoot = nullptr;
};

// Receives the three kinds of event and keeps them in order of arrival, so that tests can compare
// counts, senders and items afterwards. The stored pointers are only for comparison and are not
// owned.
class TRecorder : public QObject {
  Q_OBJECT
public:
  void Observe(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
    Calls.append(TCall{Sender, Item, Action});
  }
  void PropertyChanged(QObject *, const QString &Name) { Announced.append(Name); }
  void TextChanged(QObject *Sender, QObject *Item) { Texts.append(qMakePair(Sender, Item)); }

  struct TCall {
    QObject *Sender;
    QObject *Item;
    TOrloCollectionNotification Action;
  };
  QList<TCall> Calls;
  QStringList Announced;
  QList<QPair<QObject *, QObject *>> Texts;
};

} // namespace TreeViewAdapterTest

using namespace TreeViewAdapterTest;

TEST(TreeViewAdapter, ObserversMayRepeatAndAreRemovedOneEntryAtATime) {
  TFlatAdapter Adapter;
  TRecorder First;
  TRecorder Second;
  // One event value serves for adding twice and for removing, because RemoveObserver finds an
  // entry by equality of the event.
  const TOrloCollectionNotifyEvent FirstEvent(&First, &TRecorder::Observe);
  ITreeViewAdapter &Tree = Adapter;
  Tree.AddObserver(FirstEvent);
  Tree.AddObserver(TOrloCollectionNotifyEvent(&Second, &TRecorder::Observe));
  Tree.AddObserver(FirstEvent);
  QObject Item;
  Adapter.Report(&Item, qnAdded);
  // First has two entries and is called twice in a round, Second once. After one removal the next
  // round brings the totals to 3 and 2; after the other entry is gone too, the last round raises
  // only Second, to 3.
  ASSERT_EQ(First.Calls.size(), 2);
  EXPECT_EQ(First.Calls[0].Sender, &Adapter);
  EXPECT_EQ(First.Calls[0].Item, &Item);
  EXPECT_EQ(First.Calls[0].Action, qnAdded);
  EXPECT_EQ(Second.Calls.size(), 1);

  Tree.RemoveObserver(FirstEvent);
  Adapter.Report(nullptr, qnListModified);
  EXPECT_EQ(First.Calls.size(), 3);
  EXPECT_EQ(Second.Calls.size(), 2);
  Tree.RemoveObserver(FirstEvent);
  Tree.RemoveObserver(FirstEvent); // no longer there: nothing happens
  Adapter.Report(nullptr, qnModified);
  EXPECT_EQ(First.Calls.size(), 3);
  EXPECT_EQ(Second.Calls.size(), 3);
  // The one entry left is that of Second.
  EXPECT_EQ(Adapter.TreeObserverCount(), 1);
}

TEST(TreeViewAdapter, AnObserverMayRemoveItselfDuringARound) {
  TFlatAdapter Adapter;
  TRecorder Later;
  int Calls = 0;
  // Removes its own entry from within the handler, while the adapter is still going through its
  // observers. Later stands behind it in the list and would be skipped if the removal shifted the
  // entries under the running round.
  struct TSelfRemover : QObject {
    TFlatAdapter *Owner = nullptr;
    int *Count = nullptr;
    void Observe(QObject *, QObject *, TOrloCollectionNotification) {
      ++*Count;
      // A newly built event matches the one registered, since receiver and method are the same.
      Owner->RemoveObserver(TOrloCollectionNotifyEvent(this, &TSelfRemover::Observe));
    }
  } Remover;
  Remover.Owner = &Adapter;
  Remover.Count = &Calls;
  Adapter.AddObserver(TOrloCollectionNotifyEvent(&Remover, &TSelfRemover::Observe));
  Adapter.AddObserver(TOrloCollectionNotifyEvent(&Later, &TRecorder::Observe));
  Adapter.Report(nullptr, qnListModified);
  Adapter.Report(nullptr, qnListModified);
  // The remover hears the first round only, whereas Later hears both.
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Later.Calls.size(), 2);
}

TEST(TreeViewAdapter, SelectionChangesAnnounceSelectionButUpdateBracketsDoNot) {
  TFlatAdapter Adapter;
  TRecorder Recorder;
  // The qualified name selects the list of property observers; the adapter keeps its tree
  // observers separately.
  Adapter.TNotifyPropertyChanged::AddObserver(TPropertyChangedEvent(&Recorder, &TRecorder::PropertyChanged));
  QObject A, B, C;
  TOrloObjectListBase *Selection = Adapter.GetSelection();
  // The interface getter and the adapter's own accessor must hand out the same list, or changes
  // through one would be missed by the other.
  ASSERT_EQ(Selection, Adapter.Selection());

  Selection->BeginUpdate();
  Selection->Add(&A);
  Selection->Add(&B);
  Selection->Add(&C);
  // The open bracket does not hold announcements back: BeginUpdate adds none and the three Add
  // calls give one each. EndUpdate then adds the fourth.
  EXPECT_EQ(Recorder.Announced.size(), 3);
  Selection->EndUpdate();
  EXPECT_EQ(Recorder.Announced, QStringList(4, QStringLiteral("Selection")));

  Recorder.Announced.clear();
  // Swapping the ends turns A, B, C into C, B, A. It counts as one change although two positions
  // are written.
  Selection->Exchange(0, 2);
  EXPECT_EQ(Recorder.Announced, QStringList{QStringLiteral("Selection")});
  EXPECT_EQ(Selection->GetItem(0), &C);

  Recorder.Announced.clear();
  Selection->Remove(&B);
  Selection->Extract(&A);
  EXPECT_EQ(Recorder.Announced.size(), 2);
  // Recorder is declared after Adapter and so is destroyed first; the entry is taken out while
  // both still exist.
  Adapter.TNotifyPropertyChanged::RemoveObserver(TPropertyChangedEvent(&Recorder, &TRecorder::PropertyChanged));
}

TEST(TreeViewAdapter, FreeingTheModelOrClearingTheSelectionLeavesTheObjectsAlive) {
  // A QPointer becomes null when its object is deleted, so isNull tells whether the list or the
  // adapter has freed it.
  QPointer<QObject> A = new QObject;
  QPointer<QObject> B = new QObject;
  {
    TFlatAdapter Adapter;
    Adapter.Selection()->Add(A.data());
    Adapter.Selection()->Add(B.data());
    Adapter.Selection()->Clear();
    EXPECT_FALSE(A.isNull());
    // A goes back in so that the list is not empty when the adapter is destroyed at the end of the
    // block. B covers the case of being dropped by Clear alone.
    Adapter.Selection()->Add(A.data());
  }
  EXPECT_FALSE(A.isNull());
  EXPECT_FALSE(B.isNull());
  // The selection owns nothing, so the test has to delete both objects itself.
  delete A.data();
  delete B.data();
}

TEST(TreeViewAdapter, TextChangeReachesTheHandlerWithTheModelAsSender) {
  TFlatAdapter Adapter;
  QObject Item;
  Adapter.DoTextChange(&Item); // no handler: nothing happens
  TRecorder Recorder;
  ITreeViewAdapter &Tree = Adapter;
  Tree.SetOnTextChange(TTextChangeEvent(&Recorder, &TRecorder::TextChanged));
  EXPECT_TRUE(Tree.GetOnTextChange() == TTextChangeEvent(&Recorder, &TRecorder::TextChanged));
  Adapter.DoTextChange(&Item);
  ASSERT_EQ(Recorder.Texts.size(), 1);
  EXPECT_EQ(Recorder.Texts[0].first, &Adapter);
  EXPECT_EQ(Recorder.Texts[0].second, &Item);
  // A default-built event takes the handler away again, so the change after it leaves the count at
  // 1.
  Tree.SetOnTextChange(TTextChangeEvent());
  Adapter.DoTextChange(&Item);
  EXPECT_EQ(Recorder.Texts.size(), 1);
}

#include "Orlo.UI.TreeViewAdapter.Test.moc"
