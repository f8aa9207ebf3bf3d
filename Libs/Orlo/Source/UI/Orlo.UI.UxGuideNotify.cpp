#include "Orlo.UI.UxGuideNotify.h"

#include "Orlo.UI.UxGuide.Intf.h"

#include "Orlo.System.NotifyProperty.Intf.h"

namespace {
std::shared_ptr<INotifyPropertyChanged> GuideNotifier() {
  return std::dynamic_pointer_cast<INotifyPropertyChanged>(UxGuide());
}
} // namespace

TUxGuideNotify::TUxGuideNotify(QObject *Parent) : QObject(Parent) {
  if (const auto Notifier = GuideNotifier())
    Notifier->AddObserver(TPropertyChangedEvent(this, &TUxGuideNotify::BaseUnitsChanged));
}

TUxGuideNotify::~TUxGuideNotify() {
  try {
    if (const auto Notifier = GuideNotifier())
      Notifier->RemoveObserver(TPropertyChangedEvent(this, &TUxGuideNotify::BaseUnitsChanged));
  } catch (...) {
    // The service may already be gone at shutdown; there is nothing left to unhook then.
  }
}

void TUxGuideNotify::Add(QObject *Target, const TControlAlignProc &Proc) {
  auto Item = std::make_unique<TNotifyItem>(Target, Proc);
  Item->Execute();
  FObservers.push_back(std::move(Item));
}

void TUxGuideNotify::Remove(QObject *Target, const TControlAlignProc &Proc) {
  for (auto Index = FObservers.size(); Index-- > 0;)
    if (FObservers[Index]->Target == Target && FObservers[Index]->Proc == Proc)
      FObservers.erase(FObservers.begin() + static_cast<std::ptrdiff_t>(Index));
}

void TUxGuideNotify::BaseUnitsChanged(QObject *, const QString &) {
  // A procedure may add or remove pairs; run over the pairs present when the change arrived.
  std::vector<TNotifyItem> Snapshot;
  for (const auto &Item : FObservers)
    Snapshot.push_back(*Item);
  for (const TNotifyItem &Item : Snapshot)
    Item.Execute();
}
