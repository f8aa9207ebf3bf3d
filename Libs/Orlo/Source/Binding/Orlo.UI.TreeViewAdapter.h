// The user-interface-neutral tree model between a schema tree and the tree control that shows it.
#pragma once

#include "Orlo.UI.TreeViewAdapter.Intf.h"

#include "Orlo.System.Collections.h"
#include "Orlo.System.NotifyProperty.h"

#include <QString>

#include <memory>
#include <vector>

/// The base of tree models: answers every question from the underlying objects when it is asked and holds no
/// nodes. A descendant answers the root, children, texts, names and icon names, and passes changes of its
/// objects on through `NotifyObservers` (structure) and `DoTextChange` (the text of one object).
///
/// The selection is a list that does not own its objects; every change of its contents (added, removed,
/// extracted, modified, list modified) announces "Selection", its update brackets announce nothing. The
/// interface `ITreeViewAdapter` does not govern the model's lifetime: its creator frees it. Main thread only;
/// observers are called synchronously, in the order they were added.
class TTreeViewAdapter : public TNotifyPropertyChanged, public ITreeViewAdapter {
  Q_OBJECT
  Q_PROPERTY(TOrloObjectListBase *Selection READ Selection)
  Q_PROPERTY(QObject *Root READ Root WRITE SetRoot)
  Q_PROPERTY(TTextChangeEvent OnTextChange READ OnTextChange WRITE SetOnTextChange)
public:
  /// An empty selection, no observers and no text handler.
  explicit TTreeViewAdapter(QObject *Parent = nullptr);
  /// Unhooks from the selection and frees it (never the selected objects) and the observer list.
  ~TTreeViewAdapter() override;

  TTreeViewAdapter(const TTreeViewAdapter &) = delete;
  TTreeViewAdapter &operator=(const TTreeViewAdapter &) = delete;

  /// The selected objects (owned list of `QObject` items; it does not own its objects).
  TOrloObjectListBase *Selection() const { return FSelection.get(); }
  /// `GetRoot` / `SetRoot`.
  QObject *Root() const { return GetRoot(); }
  /// The text-change handler; unassigned at creation.
  const TTextChangeEvent &OnTextChange() const { return FOnTextChange; }
  void SetOnTextChange(const TTextChangeEvent &Value) override { FOnTextChange = Value; }

  // The tree, answered by descendants.
  QObject *GetRoot() const override = 0;
  void SetRoot(QObject *Value) override = 0;
  QString GetText(QObject *Item) const override = 0;
  QString GetName(QObject *Item) const override = 0;
  QString GetIconName(QObject *Item) const override = 0;
  QObject *GetItem(QObject *Parent, int Index) const override = 0;
  int GetItemCount(QObject *Parent) const override = 0;

  /// Fires `OnTextChange` with this model as sender and Item; nothing without a handler.
  virtual void DoTextChange(QObject *Item);

  TOrloObjectListBase *GetSelection() const override;
  /// Appends Event (also when it is registered already).
  void AddObserver(const TOrloCollectionNotifyEvent &Event) override;
  /// Removes the first entry equal to Event (same method of the same object); nothing when absent.
  void RemoveObserver(const TOrloCollectionNotifyEvent &Event) override;
  TTextChangeEvent GetOnTextChange() const override { return FOnTextChange; }

  // The property observers of `TNotifyPropertyChanged` (the interface's names are taken by the tree's).
  using TNotifyPropertyChanged::AddObserver;
  using TNotifyPropertyChanged::RemoveObserver;

  /// The number of entries in the observer list.
  int TreeObserverCount() const { return static_cast<int>(FObservers.size()); }

protected:
  /// Calls every observer in the order they were added with this model as sender, Item and Action. The round
  /// works on a copy of the list, so an observer may add or remove observers; an observer's exception ends
  /// the round and passes to the caller.
  void NotifyObservers(QObject *Item, TOrloCollectionNotification Action);

private:
  void SelectionChanged(QObject *Sender, QObject *Item, TOrloCollectionNotification Action);

  std::unique_ptr<TOrloObjectListBase> FSelection;
  std::vector<TOrloCollectionNotifyEvent> FObservers;
  TTextChangeEvent FOnTextChange;
};
