/*
 * Keeps the observers, text handler and selection of a tree model, while descendants supply the
 * objects. Structure changes go out through NotifyObservers and single text changes through
 * DoTextChange. Changes of the selection list return through SelectionChanged, which the
 * constructor hooks up, and leave as a property change.
 */
#include "Orlo.UI.TreeViewAdapter.h"

#include <algorithm>

TTreeViewAdapter::TTreeViewAdapter(QObject *Parent)
    : TNotifyPropertyChanged(Parent), FSelection(std::make_unique<TOrloObjectListBase>(false)) {
  FSelection->AddObserver(TOrloCollectionNotifyEvent(this, &TTreeViewAdapter::SelectionChanged));
}

TTreeViewAdapter::~TTreeViewAdapter() {
  // This body runs before the members are destroyed, so FSelection is still valid here and its own
  // destruction no longer reaches SelectionChanged.
  FSelection->RemoveObserver(TOrloCollectionNotifyEvent(this, &TTreeViewAdapter::SelectionChanged));
}

void TTreeViewAdapter::DoTextChange(QObject *Item) {
  if (FOnTextChange)
    FOnTextChange(this, Item);
}

TOrloObjectListBase *TTreeViewAdapter::GetSelection() const { return FSelection.get(); }

void TTreeViewAdapter::AddObserver(const TOrloCollectionNotifyEvent &Event) { FObservers.push_back(Event); }

void TTreeViewAdapter::RemoveObserver(const TOrloCollectionNotifyEvent &Event) {
  const auto Found = std::find(FObservers.begin(), FObservers.end(), Event);
  if (Found != FObservers.end())
    FObservers.erase(Found);
}

void TTreeViewAdapter::NotifyObservers(QObject *Item, TOrloCollectionNotification Action) {
  const std::vector<TOrloCollectionNotifyEvent> Round = FObservers;
  for (const TOrloCollectionNotifyEvent &Observer : Round)
    Observer(this, Item, Action);
}

void TTreeViewAdapter::SelectionChanged(QObject *, QObject *, TOrloCollectionNotification Action) {
  if (Action == qnBeginUpdate || Action == qnEndUpdate)
    return;
  NotifyPropertyChanged(QStringLiteral("Selection"));
}
