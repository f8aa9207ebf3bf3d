/*
 * Checks an object list that notifies observers of its changes and may own its items. Most tests
 * fill a list with named items, attach a recorder that turns each notification into text, perform
 * an operation and compare the log, the contents and the lifetime of the items. Owning decides
 * much of the behaviour: an owning list frees its items, forwards their property changes and is
 * copied by cloning, while a non-owning list only refers to them. Cloning creates objects by
 * class, so the item and list classes have to be registered before the tests run.
 */
#include "Orlo.System.Collections.h"

#include "Orlo.System.NotifyProperty.h"
#include "Orlo.System.Rtti.h"
#include "Platform.Interfaces.h"
#include "Platform.SysUtils.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// A list item with two properties that announces a change only when the value really differs, so
// setting an equal value adds nothing to a recorder's log.
class TTestItem : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(int Size READ Size WRITE SetSize)
public:
  Q_INVOKABLE TTestItem() = default;
  explicit TTestItem(const QString &AName, int ASize = 0) : FName(AName), FSize(ASize) {}

  QString Name() const { return FName; }
  void SetName(const QString &Value) {
    if (Value == FName)
      return;
    // Stored before the notification, so an observer that reads the name sees the new one:
    // renaming a to z is logged as Modified(z).
    FName = Value;
    NotifyPropertyChanged(QStringLiteral("Name"));
  }
  int Size() const { return FSize; }
  void SetSize(int Value) {
    if (Value == FSize)
      return;
    FSize = Value;
    NotifyPropertyChanged(QStringLiteral("Size"));
  }

private:
  QString FName;
  int FSize = 0;
};

// Serves as a narrower item class for a list of TTestItem.
class TTestItemDerived : public TTestItem {
  Q_OBJECT
public:
  Q_INVOKABLE TTestItemDerived() = default;
};

// Never registered for creation, so it cannot be cloned.
class TUnclonableItem : public QObject {
  Q_OBJECT
public:
  Q_INVOKABLE TUnclonableItem() = default;
};

class TTestItemList : public TOrloObjectList<TTestItem> {
  Q_OBJECT
public:
  Q_INVOKABLE TTestItemList() = default;
  // With false the list only refers to its items, and whoever created them has to keep them alive
  // and free them.
  explicit TTestItemList(bool AOwnsObjects) : TOrloObjectList<TTestItem>(AOwnsObjects) {}
};

// Indexed by the value of the notification, so the order has to follow the enumeration; a value
// added there needs its name here.
const char *const KindNames[] = {"Added",        "Removed",     "Extracted", "Modified",
                                 "ListModified", "BeginUpdate", "EndUpdate"};

// Reads the name at the moment of the notification, so an item renamed from a to a2 and then
// deleted gives Removed(a2). A null item gives the bare kind, and an object of another class shows
// as a question mark.
QString Describe(QObject *Item, TOrloCollectionNotification Action) {
  QString Text = QString::fromLatin1(KindNames[Action]);
  if (auto *TestItem = qobject_cast<TTestItem *>(Item))
    Text += QLatin1Char('(') + TestItem->Name() + QLatin1Char(')');
  else if (Item)
    Text += QStringLiteral("(?)");
  return Text;
}

// Records every notification as "Kind(item name)"; OnCall may act during a round.
class TRecorder : public QObject {
public:
  explicit TRecorder(QString Prefix = QString()) : FPrefix(std::move(Prefix)) {}

  // Builds a new event on each call, yet these compare equal, so RemoveObserver can be given a
  // fresh one to find the observer added earlier.
  TOrloCollectionNotifyEvent Event() { return TOrloCollectionNotifyEvent(this, &TRecorder::Changed); }

  QStringList Log;
  QObject *LastSender = nullptr;
  std::function<void(QObject *Item, TOrloCollectionNotification Action)> OnCall;

private:
  void Changed(QObject *Sender, QObject *Item, TOrloCollectionNotification Action) {
    LastSender = Sender;
    // Logged before OnCall runs, so a notification stays on record even when OnCall raises an
    // exception.
    Log.append(FPrefix + Describe(Item, Action));
    if (OnCall)
      OnCall(Item, Action);
  }

  // Tells recorders apart when several observe the same list.
  QString FPrefix;
};

QStringList Texts(std::initializer_list<const char *> Items) {
  QStringList Result;
  for (const char *Item : Items)
    Result.append(QString::fromLatin1(Item));
  return Result;
}

class OrloObjectList : public ::testing::Test {
protected:
  // Both the items and the list class are registered, because the tests clone single items as well
  // as a whole list.
  static void SetUpTestSuite() {
    RegisterClass<TTestItem>();
    RegisterClass<TTestItemDerived>();
    RegisterClass<TTestItemList>();
  }

  // An owning list holding a, b, c (sizes 1, 2, 3).
  void Fill(TTestItemList &List) {
    // Count is read before the item goes in, which gives a size 1, b size 2 and c size 3. The
    // items are handed over as raw pointers, so a list that does not own them would leak them.
    for (const char *Name : {"a", "b", "c"})
      List.Add(new TTestItem(QString::fromLatin1(Name), List.Count() + 1));
  }
};

TEST_F(OrloObjectList, NotifiesInTheOrderOfEachOperation) {
  // An action gets a list filled with a, b, c and an item x that is not in it; Expected is the
  // full log, in order.
  struct TCase {
    const char *Name;
    std::function<void(TTestItemList &List, TTestItem &Outsider)> Action;
    QStringList Expected;
  };
  // Outside an update, Add, Insert, Remove and Extract send only the item's notification, while
  // Delete adds ListModified. Remove and Extract notify even for an absent item, so only their
  // result tells that nothing was found. Inside an update the item notifications still come at
  // once, but ListModified is held back and sent once, just before EndUpdate.
  const TCase Cases[] = {
      {"Add", [](TTestItemList &L, TTestItem &) { L.Add(new TTestItem(QStringLiteral("d"))); }, Texts({"Added(d)"})},
      {"Insert", [](TTestItemList &L, TTestItem &) { L.Insert(0, new TTestItem(QStringLiteral("d"))); },
       Texts({"Added(d)"})},
      {"Delete", [](TTestItemList &L, TTestItem &) { L.Delete(1); }, Texts({"Removed(b)", "ListModified"})},
      {"Remove", [](TTestItemList &L, TTestItem &) { EXPECT_EQ(L.Remove(L.Items(1)), 1); }, Texts({"Removed(b)"})},
      {"RemoveAbsent", [](TTestItemList &L, TTestItem &X) { EXPECT_EQ(L.Remove(&X), -1); }, Texts({"Removed(x)"})},
      {"Extract",
       [](TTestItemList &L, TTestItem &) {
         // Extract gives the item back to the caller, who has to free it.
         std::unique_ptr<TTestItem> Item(L.Extract(L.Items(1)));
         EXPECT_EQ(Item->Name(), QStringLiteral("b"));
       },
       Texts({"Extracted(b)"})},
      {"ExtractAbsent", [](TTestItemList &L, TTestItem &X) { EXPECT_EQ(L.Extract(&X), nullptr); },
       Texts({"Extracted(x)"})},
      {"Exchange", [](TTestItemList &L, TTestItem &) { L.Exchange(0, 2); }, Texts({"ListModified"})},
      {"Sort", [](TTestItemList &L, TTestItem &) { L.Sort([](const TTestItem *, const TTestItem *) { return 0; }); },
       Texts({"ListModified"})},
      {"Clear", [](TTestItemList &L, TTestItem &) { L.Clear(); },
       Texts({"BeginUpdate", "Removed(c)", "Removed(b)", "Removed(a)", "ListModified", "EndUpdate"})},
      {"ClearEmpty",
       [](TTestItemList &L, TTestItem &) {
         L.Clear();
         // Clearing an empty list still opens and closes an update but sends no ListModified, as
         // nothing changed.
         L.Clear();
       },
       Texts({"BeginUpdate", "Removed(c)", "Removed(b)", "Removed(a)", "ListModified", "EndUpdate", "BeginUpdate",
              "EndUpdate"})},
      {"CopyFrom",
       [](TTestItemList &L, TTestItem &) {
         // Source owns x and y and frees them when the action ends, so the list under test must
         // have taken clones.
         TTestItemList Source;
         Source.Add(new TTestItem(QStringLiteral("x")));
         Source.Add(new TTestItem(QStringLiteral("y")));
         L.CopyFrom(Source);
       },
       Texts({"BeginUpdate", "Removed(c)", "Removed(b)", "Removed(a)", "Added(x)", "Added(y)", "ListModified",
              "EndUpdate"})},
      {"ItemPropertyChange", [](TTestItemList &L, TTestItem &) { L.Items(0)->SetName(QStringLiteral("z")); },
       Texts({"Modified(z)"})},
      {"SetItem", [](TTestItemList &L, TTestItem &) { L.SetItems(1, new TTestItem(QStringLiteral("d"))); },
       QStringList()},
      {"AddInsideUpdate",
       [](TTestItemList &L, TTestItem &) {
         L.BeginUpdate();
         L.Add(new TTestItem(QStringLiteral("d")));
         L.EndUpdate();
       },
       Texts({"BeginUpdate", "Added(d)", "ListModified", "EndUpdate"})},
      {"DeleteInsideUpdate",
       [](TTestItemList &L, TTestItem &) {
         L.BeginUpdate();
         L.Delete(0);
         // Index 0 again, because b has moved into the place of a.
         L.Delete(0);
         L.EndUpdate();
       },
       Texts({"BeginUpdate", "Removed(a)", "Removed(b)", "ListModified", "EndUpdate"})},
      {"ExtractAndRemoveInsideUpdate",
       [](TTestItemList &L, TTestItem &) {
         L.BeginUpdate();
         // The extracted item is no longer the list's to free, whereas Remove below frees b
         // itself.
         delete L.Extract(L.Items(0));
         L.Remove(L.Items(0));
         L.EndUpdate();
       },
       Texts({"BeginUpdate", "Extracted(a)", "Removed(b)", "ListModified", "EndUpdate"})},
      {"ExchangeInsideUpdate",
       [](TTestItemList &L, TTestItem &) {
         L.BeginUpdate();
         L.Exchange(0, 1);
         L.EndUpdate();
       },
       Texts({"BeginUpdate", "ListModified", "EndUpdate"})},
      {"ItemPropertyChangeInsideUpdate",
       [](TTestItemList &L, TTestItem &) {
         L.BeginUpdate();
         // Inside an update a property change is not sent as Modified; it only counts towards the
         // closing ListModified.
         L.Items(0)->SetSize(10);
         L.EndUpdate();
       },
       Texts({"BeginUpdate", "ListModified", "EndUpdate"})},
      {"ClearInsideUpdate",
       [](TTestItemList &L, TTestItem &) {
         L.BeginUpdate();
         // Clear joins the update already open, so there is no second BeginUpdate and EndUpdate
         // pair.
         L.Clear();
         L.EndUpdate();
       },
       Texts({"BeginUpdate", "Removed(c)", "Removed(b)", "Removed(a)", "ListModified", "EndUpdate"})},
      {"NestedUpdate",
       [](TTestItemList &L, TTestItem &) {
         L.BeginUpdate();
         L.BeginUpdate();
         L.Add(new TTestItem(QStringLiteral("d")));
         // Closes only the inner level and sends nothing, so e still belongs to the same update
         // and ListModified comes once.
         L.EndUpdate();
         L.Add(new TTestItem(QStringLiteral("e")));
         L.EndUpdate();
       },
       Texts({"BeginUpdate", "Added(d)", "Added(e)", "ListModified", "EndUpdate"})},
      {"EmptyUpdate",
       [](TTestItemList &L, TTestItem &) {
         L.BeginUpdate();
         L.EndUpdate();
       },
       Texts({"BeginUpdate", "EndUpdate"})},
      {"EndUpdateWithoutBegin",
       [](TTestItemList &L, TTestItem &) {
         // An unmatched call must leave the lock at 0. The Add that follows shows that the list
         // still notifies as it does outside an update.
         L.EndUpdate();
         EXPECT_EQ(L.UpdateLock(), 0);
         L.Add(new TTestItem(QStringLiteral("d")));
       },
       Texts({"Added(d)"})},
      {"SetItemInsideUpdate",
       [](TTestItemList &L, TTestItem &) {
         L.BeginUpdate();
         // Replacing an item through the indexed setter is silent, and even inside an update it
         // causes no ListModified.
         L.SetItems(0, new TTestItem(QStringLiteral("d")));
         L.EndUpdate();
       },
       Texts({"BeginUpdate", "EndUpdate"})},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TTestItemList List;
    Fill(List);
    TTestItem Outsider(QStringLiteral("x"));
    TRecorder Recorder;
    // Attached after the list is filled, so the log does not begin with the adding of a, b and c.
    List.AddObserver(Recorder.Event());
    Case.Action(List, Outsider);
    EXPECT_EQ(Recorder.Log, Case.Expected);
    EXPECT_EQ(List.UpdateLock(), 0);
    // The SetItem case expects an empty log, which leaves LastSender null, so the sender is
    // checked only when something was sent.
    if (!Recorder.Log.isEmpty()) {
      EXPECT_EQ(Recorder.LastSender, &List);
    }
  }
}

TEST_F(OrloObjectList, RemovedItemIsStillInTheListWhileObserversHearOfIt) {
  TTestItemList List;
  Fill(List);
  // A QPointer becomes null when its object is destroyed, which shows whether and when the list
  // freed b.
  QPointer<TTestItem> B = List.Items(1);
  TRecorder Recorder;
  List.AddObserver(Recorder.Event());
  // Neither a valid index nor the -1 of a failed search, so a callback that never ran cannot pass
  // for either.
  int IndexSeen = -2;
  Recorder.OnCall = [&](QObject *Item, TOrloCollectionNotification Action) {
    if (Action == qnRemoved) {
      EXPECT_FALSE(B.isNull());
      IndexSeen = List.IndexOf(Item);
    }
  };
  List.Delete(1);
  EXPECT_EQ(IndexSeen, 1);
  EXPECT_TRUE(B.isNull()) << "an owning list frees a deleted item";
  EXPECT_EQ(List.Count(), 2);

  // Added items are in the list when observers hear of them.
  Recorder.OnCall = [&](QObject *Item, TOrloCollectionNotification) { IndexSeen = List.IndexOf(Item); };
  List.Add(new TTestItem(QStringLiteral("d")));
  // The list held a and c after the deletion, so d is found at index 2.
  EXPECT_EQ(IndexSeen, 2);
}

TEST_F(OrloObjectList, ForwardsPropertyChangesOfOwnedItemsOnly) {
  TTestItemList List;
  Fill(List);
  TRecorder Recorder;
  List.AddObserver(Recorder.Event());

  // Extracted: no longer watched.
  std::unique_ptr<TTestItem> A(List.Extract(List.Items(0)));
  Recorder.Log.clear();
  A->SetName(QStringLiteral("a2"));
  EXPECT_TRUE(Recorder.Log.isEmpty());

  // Put in with the indexed setter: the new item is watched, the replaced one is freed.
  QPointer<TTestItem> Old = List.Items(0);
  auto *Replacement = new TTestItem(QStringLiteral("r"));
  // With a extracted, index 0 is b, which the owning list frees as it takes the replacement.
  List.SetItems(0, Replacement);
  EXPECT_TRUE(Old.isNull());
  Replacement->SetName(QStringLiteral("r2"));
  EXPECT_EQ(Recorder.Log, Texts({"Modified(r2)"}));

  // The same through IObjectList.
  Recorder.Log.clear();
  // A dynamic cast from the QObject side finds the interface the way code that knows only a
  // QObject would.
  IObjectList *Intf = dynamic_cast<IObjectList *>(static_cast<QObject *>(&List));
  ASSERT_NE(Intf, nullptr);
  auto *Second = new TTestItem(QStringLiteral("s"));
  Intf->SetItem(1, Second);
  Second->SetSize(7);
  EXPECT_EQ(Recorder.Log, Texts({"Modified(s)"}));

  // No longer owning: no longer watched; owning again: watched again.
  Recorder.Log.clear();
  // Giving up ownership also ends the watching of the items already in the list.
  List.SetOwnsObjects(false);
  Second->SetSize(8);
  EXPECT_TRUE(Recorder.Log.isEmpty());
  // Ownership has to be back before the test ends as well, since otherwise nobody would free the
  // items still in the list.
  List.SetOwnsObjects(true);
  Second->SetSize(9);
  EXPECT_EQ(Recorder.Log, Texts({"Modified(s)"}));
}

TEST_F(OrloObjectList, NonOwningListNeitherWatchesNorFreesItems) {
  // These live on the stack, so a list that tried to free them would corrupt memory.
  TTestItem A(QStringLiteral("a")), B(QStringLiteral("b"));
  {
    TTestItemList List(false);
    TRecorder Recorder;
    List.AddObserver(Recorder.Event());
    List.Add(&A);
    List.Add(&B);
    A.SetName(QStringLiteral("a2"));
    TTestItem C(QStringLiteral("c"));
    List.SetItems(1, &C);
    C.SetName(QStringLiteral("c2"));
    List.Delete(0);
    // Delete has moved C to index 0. Putting B in its place matters because C is destroyed before
    // the list, which would otherwise hold a dangling pointer.
    List.SetItems(0, &B);
    // The renamings leave no Modified and the two indexed replacements leave no trace, so only the
    // two Adds and the Delete are logged.
    EXPECT_EQ(Recorder.Log, Texts({"Added(a)", "Added(b)", "Removed(a2)", "ListModified"}));
  }
  // The items outlive the list that referred to them.
  EXPECT_EQ(A.Name(), QStringLiteral("a2"));
  EXPECT_EQ(B.Name(), QStringLiteral("b"));
}

TEST_F(OrloObjectList, ObserverRemovingObserversDuringARoundDoesNotDisturbOthers) {
  TTestItemList List;
  TRecorder First(QStringLiteral("1:")), Second(QStringLiteral("2:")), Third(QStringLiteral("3:")),
      Late(QStringLiteral("L:"));
  QStringList Log;
  List.AddObserver(First.Event());
  List.AddObserver(Second.Event());
  List.AddObserver(Third.Event());
  // Runs in the middle of a round, changing the observer list while it is being walked. Third must
  // still get its turn, neither skipped nor called twice.
  First.OnCall = [&](QObject *, TOrloCollectionNotification) {
    List.RemoveObserver(First.Event());
    List.RemoveObserver(Second.Event());
    List.AddObserver(Late.Event());
  };
  List.Add(new TTestItem(QStringLiteral("a")));
  EXPECT_EQ(First.Log, Texts({"1:Added(a)"}));
  EXPECT_TRUE(Second.Log.isEmpty()) << "removed before its turn";
  EXPECT_EQ(Third.Log, Texts({"3:Added(a)"}));
  EXPECT_TRUE(Late.Log.isEmpty()) << "added during the round: first called in the next round";

  // In this second round only Third and Late are left, and Late is called for the first time.
  List.Add(new TTestItem(QStringLiteral("b")));
  EXPECT_EQ(First.Log.size(), 1);
  EXPECT_EQ(Third.Log, Texts({"3:Added(a)", "3:Added(b)"}));
  EXPECT_EQ(Late.Log, Texts({"L:Added(b)"}));

  // An observer that removes itself and the one after it, then every observer: the round ends quietly.
  Third.OnCall = [&](QObject *, TOrloCollectionNotification) {
    List.RemoveObserver(Third.Event());
    List.RemoveObserver(Late.Event());
  };
  // Delete sends Removed and then ListModified. Third leaves on the first of them, so Removed(a)
  // stays its last entry, and Late hears neither.
  List.Delete(0);
  EXPECT_EQ(Third.Log.last(), QStringLiteral("3:Removed(a)"));
  EXPECT_EQ(Late.Log, Texts({"L:Added(b)"}));
}

TEST_F(OrloObjectList, AddsEachObserverOnce) {
  TTestItemList List;
  TRecorder Recorder;
  List.AddObserver(Recorder.Event());
  // An equal event is already present, so this adds nothing, and a single RemoveObserver below is
  // enough to silence the recorder.
  List.AddObserver(Recorder.Event());
  List.Add(new TTestItem(QStringLiteral("a")));
  EXPECT_EQ(Recorder.Log, Texts({"Added(a)"}));
  List.RemoveObserver(Recorder.Event());
  List.Add(new TTestItem(QStringLiteral("b")));
  EXPECT_EQ(Recorder.Log.size(), 1);
}

TEST_F(OrloObjectList, ClearClosesItsUpdateWhenAnObserverRaises) {
  TTestItemList List;
  Fill(List);
  TRecorder Recorder;
  List.AddObserver(Recorder.Event());
  Recorder.OnCall = [](QObject *, TOrloCollectionNotification Action) {
    // Raises at the first removal, that of c, since Clear works from the end. BeginUpdate has
    // passed by then, so Clear has to close the update while the exception leaves it.
    if (Action == qnRemoved)
      throw EListError(QStringLiteral("observer failed"));
  };
  try {
    List.Clear();
    FAIL() << "no exception";
  } catch (const EListError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("observer failed"));
  }
  // The closing notifications reach the observer even though it has just raised, and ListModified
  // is sent although c is still in the list.
  EXPECT_EQ(Recorder.Log, Texts({"BeginUpdate", "Removed(c)", "ListModified", "EndUpdate"}));
  EXPECT_EQ(List.UpdateLock(), 0);
  EXPECT_EQ(List.Count(), 3) << "the item is removed only after its observers heard of it";
}

TEST_F(OrloObjectList, CopyFromClonesOwnedItemsAndSharesReferences) {
  TTestItemList Owning;
  Fill(Owning);

  // Starts as non-owning to show that CopyFrom takes over the ownership of its source along with
  // the items.
  TTestItemList Target(false);
  Target.CopyFrom(Owning);
  EXPECT_TRUE(Target.OwnsObjects());
  ASSERT_EQ(Target.Count(), 3);
  for (int Index = 0; Index < 3; ++Index) {
    SCOPED_TRACE(Index);
    // Different objects with equal properties, which is what makes them clones and not shared
    // references.
    EXPECT_NE(Target.Items(Index), Owning.Items(Index));
    EXPECT_TRUE(SameObject(Target.Items(Index), Owning.Items(Index)));
  }
  // The clones are owned and watched by the target.
  TRecorder Recorder;
  Target.AddObserver(Recorder.Event());
  Target.Items(2)->SetName(QStringLiteral("c2"));
  EXPECT_EQ(Recorder.Log, Texts({"Modified(c2)"}));
  EXPECT_EQ(Owning.Items(2)->Name(), QStringLiteral("c"));

  // Refers to two items that Owning keeps alive, so Owning has to outlive both this list and its
  // copy.
  TTestItemList References(false);
  References.Add(Owning.Items(0));
  References.Add(Owning.Items(2));
  TTestItemList Copy;
  Fill(Copy);
  // The copy frees its own a, b and c, then holds the very same pointers as the source and stops
  // owning.
  Copy.CopyFrom(References);
  EXPECT_FALSE(Copy.OwnsObjects());
  ASSERT_EQ(Copy.Count(), 2);
  EXPECT_EQ(Copy.Items(0), Owning.Items(0));
  EXPECT_EQ(Copy.Items(1), Owning.Items(2));

  // Onto itself: nothing changes.
  Owning.CopyFrom(Owning);
  EXPECT_EQ(Owning.Count(), 3);
  EXPECT_EQ(Owning.Items(0)->Name(), QStringLiteral("a"));
}

TEST_F(OrloObjectList, CopyFromKeepsTheListWhenCloningFails) {
  // The base list accepts any QObject, so items of two unrelated classes can share one source.
  TOrloObjectListBase Source;
  Source.Add(new TTestItem(QStringLiteral("x")));
  // Stands second, so the failure comes after a first item that can be cloned.
  Source.Add(new TUnclonableItem);
  TTestItemList Target;
  Fill(Target);
  TRecorder Recorder;
  Target.AddObserver(Recorder.Event());
  try {
    Target.CopyFrom(Source);
    FAIL() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Constructor not found for class TUnclonableItem"));
  }
  // No Removed between the two: cloning happens before the old items are touched, and with nothing
  // changed there is no ListModified.
  EXPECT_EQ(Recorder.Log, Texts({"BeginUpdate", "EndUpdate"}));
  ASSERT_EQ(Target.Count(), 3);
  EXPECT_EQ(Target.Items(0)->Name(), QStringLiteral("a"));
}

TEST_F(OrloObjectList, CopyFromRefusesReferencesToTheItemsItOwns) {
  // Copying would free the owned items first and then refer to them.
  TTestItemList Owning;
  Fill(Owning);
  TTestItemList References(false);
  References.Add(Owning.Items(2));
  TRecorder Recorder;
  Owning.AddObserver(Recorder.Event());
  try {
    Owning.CopyFrom(References);
    FAIL() << "no exception";
  } catch (const EListError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Cannot copy references to items the list owns"));
  }
  // Refused before BeginUpdate, unlike a failed cloning, which has already opened its update.
  EXPECT_TRUE(Recorder.Log.isEmpty());
  EXPECT_TRUE(Owning.OwnsObjects());
  ASSERT_EQ(Owning.Count(), 3);
  EXPECT_EQ(References.Items(0)->Name(), QStringLiteral("c")) << "the referenced item is still alive";

  // A non-owning list may take them, and an owning list may take references to items it does not own.
  TTestItemList Other(false);
  Other.CopyFrom(References);
  EXPECT_EQ(Other.Items(0), Owning.Items(2));
  TTestItemList Unrelated;
  Fill(Unrelated);
  // Frees the a, b and c this list owned, which is harmless to the reference because it points
  // into another list.
  Unrelated.CopyFrom(References);
  EXPECT_FALSE(Unrelated.OwnsObjects());
  EXPECT_EQ(Unrelated.Items(0), Owning.Items(2));
}

TEST_F(OrloObjectList, CopyPropertiesAcceptsListsOnly) {
  TTestItemList Source;
  Fill(Source);
  TTestItemList Target;
  Target.CopyProperties(&Source);
  EXPECT_EQ(Target.Count(), 3);

  TTestItem NotAList;
  // An object that is no list and a null pointer are refused with the same exception. The casts
  // give both elements one type, which the loop over the braces needs.
  for (QObject *Bad : {static_cast<QObject *>(&NotAList), static_cast<QObject *>(nullptr)}) {
    try {
      Target.CopyProperties(Bad);
      FAIL() << "no exception";
    } catch (const EInvalidCast &E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Invalid class typecast"));
    }
  }
  // The items copied earlier survive both refusals.
  EXPECT_EQ(Target.Count(), 3);
}

TEST_F(OrloObjectList, CloneOfAListClonesItsItems) {
  TTestItemList Source;
  Fill(Source);
  // The list itself is created by its class and then receives clones of the items, not the
  // source's pointers.
  std::unique_ptr<TTestItemList> Clone = CloneObjectAs(&Source);
  ASSERT_NE(Clone, nullptr);
  ASSERT_EQ(Clone->Count(), 3);
  EXPECT_NE(Clone->Items(0), Source.Items(0));
  EXPECT_TRUE(SameObject(Clone.get(), &Source));
  // Swapping a and b keeps the same set of items, so the comparison below can fail only because
  // position counts.
  Clone->Exchange(0, 1);
  EXPECT_FALSE(SameObject(Clone.get(), &Source)) << "equal items in another order";
}

TEST_F(OrloObjectList, SortsStablyAndKeepsOrderWhenTheComparerRaises) {
  TTestItemList List;
  for (const auto &[Name, Size] : {std::pair{"a", 2}, {"b", 1}, {"c", 2}, {"d", 1}})
    List.Add(new TTestItem(QString::fromLatin1(Name), Size));
  // Sizes are small, so the difference cannot overflow. The items of size 1 are b and d, those of
  // size 2 are a and c, and each pair keeps its order, giving b, d, a, c.
  List.Sort([](const TTestItem *A, const TTestItem *B) { return A->Size() - B->Size(); });
  QStringList Order;
  for (TTestItem *Item : List)
    Order.append(Item->Name());
  EXPECT_EQ(Order, Texts({"b", "d", "a", "c"}));

  TRecorder Recorder;
  List.AddObserver(Recorder.Event());
  // A comparer that raises must leave the list as it was: the exception passes through, no
  // ListModified is sent and the order stays b, d, a, c.
  EXPECT_THROW(List.Sort([](const TTestItem *, const TTestItem *) -> int { throw std::runtime_error("compare"); }),
               std::runtime_error);
  EXPECT_TRUE(Recorder.Log.isEmpty());
  Order.clear();
  for (TTestItem *Item : List)
    Order.append(Item->Name());
  EXPECT_EQ(Order, Texts({"b", "d", "a", "c"}));
}

TEST_F(OrloObjectList, ItemClassAcceptsOnlyTheTypeAndItsDescendants) {
  TTestItemList List;
  EXPECT_EQ(List.ItemClass(), &TTestItem::staticMetaObject);
  // QObject is an ancestor of the item type, so the request is ignored without an error and the
  // item class stays as it was.
  List.SetItemClass(&QObject::staticMetaObject);
  EXPECT_EQ(List.ItemClass(), &TTestItem::staticMetaObject);
  List.SetItemClass(&TTestItemDerived::staticMetaObject);
  EXPECT_EQ(List.ItemClass(), &TTestItemDerived::staticMetaObject);

  TOrloObjectListBase Base;
  // The untyped list starts from QObject, so it can be narrowed to TTestItem.
  EXPECT_EQ(Base.ItemClass(), &QObject::staticMetaObject);
  EXPECT_TRUE(Base.OwnsObjects());
  Base.SetItemClass(&TTestItem::staticMetaObject);
  EXPECT_EQ(Base.ItemClass(), &TTestItem::staticMetaObject);
}

TEST_F(OrloObjectList, RejectsInvalidIndexesWithTheListError) {
  TTestItemList List;
  Fill(List);
  // Offered to Insert and SetItems, both of which must refuse it, so it stays the test's own and
  // is deleted at the end.
  auto *Pending = new TTestItem(QStringLiteral("p"));
  struct TCase {
    const char *Name;
    std::function<void()> Action;
    const char *Message;
  };
  const TCase Cases[] = {
      {"Delete", [&] { List.Delete(3); }, "List index out of bounds (3)"},
      {"DeleteNegative", [&] { List.Delete(-1); }, "List index out of bounds (-1)"},
      {"Insert", [&] { List.Insert(4, Pending); }, "List index out of bounds (4)"},
      {"GetItem", [&] { List.Items(5); }, "List index out of bounds (5)"},
      {"SetItem", [&] { List.SetItems(3, Pending); }, "List index out of bounds (3)"},
      {"Exchange", [&] { List.Exchange(0, 3); }, "List index out of bounds (3)"},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    try {
      Case.Action();
      // Records the failure and goes on, whereas FAIL would leave the test and skip the remaining
      // cases.
      ADD_FAILURE() << "no exception";
    } catch (const EListError &E) {
      EXPECT_EQ(E.Message(), QString::fromLatin1(Case.Message));
    }
    EXPECT_EQ(List.Count(), 3);
  }
  delete Pending;

  TTestItemList References(false);
  try {
    // Passing a unique_ptr hands over ownership, which a non-owning list cannot accept, so it
    // raises and stays empty.
    References.Add(std::make_unique<TTestItem>(QStringLiteral("u")));
    FAIL() << "no exception";
  } catch (const EListError &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Cannot add an owned object to a list that does not own its items"));
  }
  EXPECT_EQ(References.Count(), 0);
}

TEST_F(OrloObjectList, ServesTheObjectListInterface) {
  TTestItemList List;
  IObjectList *Intf = dynamic_cast<IObjectList *>(static_cast<QObject *>(&List));
  ASSERT_NE(Intf, nullptr);
  EXPECT_EQ(Intf->Add(new TTestItem(QStringLiteral("a"))), 0);
  EXPECT_EQ(Intf->Add(new TTestItem(QStringLiteral("b"))), 1);
  EXPECT_EQ(Intf->GetCount(), 2);
  EXPECT_EQ(qobject_cast<TTestItem *>(Intf->GetItem(1))->Name(), QStringLiteral("b"));
  // Works on the same list, so b moves to index 0 there too.
  Intf->Delete(0);
  EXPECT_EQ(List.Items(0)->Name(), QStringLiteral("b"));
  Intf->Clear();
  EXPECT_EQ(List.Count(), 0);
  EXPECT_NE(dynamic_cast<ICopyProperties *>(static_cast<QObject *>(&List)), nullptr);
}

} // namespace

#include "Orlo.System.Collections.Test.moc"

namespace {
// A list that refuses a second item of the same name, as the extension list refuses duplicates.
class TUniqueNameList : public TOrloObjectList<TTestItem> {
public:
  // Overrides the overload for raw pointers. Its -1 tells the caller that the item was not taken
  // and is still the caller's to free. The item must be a TTestItem, as the cast does not check
  // it.
  int Add(QObject *Item) override {
    for (TTestItem *Existing : *this)
      if (Existing->Name() == static_cast<TTestItem *>(Item)->Name())
        return -1;
    return TOrloObjectList<TTestItem>::Add(Item);
  }
  using TOrloObjectList<TTestItem>::Add;
};
} // namespace

TEST_F(OrloObjectList, OwnedItemRefusedByADescendantIsFreedNotLeaked) {
  TUniqueNameList List;
  // Watches the item without owning it, so its fate can still be seen after the unique_ptr has
  // been moved away.
  QPointer<TTestItem> Refused = new TTestItem(QStringLiteral("a"));
  std::unique_ptr<QObject> Owned(Refused.data());
  EXPECT_EQ(List.Add(std::make_unique<TTestItem>(QStringLiteral("a"))), 0);
  // Names the base class to reach its overload for an owned QObject. That still ends in the
  // override above, which refuses the second a, so the overload has to pass on the -1 and free the
  // item.
  EXPECT_EQ(List.TOrloObjectListBase::Add(std::move(Owned)), -1);
  EXPECT_TRUE(Refused.isNull()) << "the refused item is freed by its owner, not leaked";
  EXPECT_EQ(List.Count(), 1);
}
