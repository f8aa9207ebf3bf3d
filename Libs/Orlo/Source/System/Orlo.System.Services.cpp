/*
 * Answers service requests by interface identifier from two shared lists: registered factories and
 * temporary overrides. A request searches the overrides from newest to oldest, then the factories
 * in registration order. The first match settles it, even when its result is empty. Override and
 * scope objects take their additions back out when destroyed.
 */
#include "Orlo.System.Services.h"

#include "Orlo.System.Services.Testing.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<std::shared_ptr<const TServiceFactory>> &Registry() {
  static std::vector<std::shared_ptr<const TServiceFactory>> Factories;
  return Factories;
}

// A non-null Factory decides what the entry serves, and IID and Service are then ignored. Owner is
// only compared as an address, to find the entry again for removal.
struct TOverrideEntry {
  const TServiceOverride *Owner = nullptr;
  TGUID IID;
  std::shared_ptr<IInterface> Service;
  std::shared_ptr<const TServiceFactory> Factory;
};

std::vector<TOverrideEntry> &Overrides() {
  static std::vector<TOverrideEntry> Entries;
  return Entries;
}

// The newest override that serves IID, or null.
const TOverrideEntry *FindOverride(const TGUID &IID) {
  const std::vector<TOverrideEntry> &Entries = Overrides();
  for (auto It = Entries.rbegin(); It != Entries.rend(); ++It) {
    if (It->Factory ? It->Factory->ClassType().Implements(IID) : It->IID == IID)
      return &*It;
  }
  return nullptr;
}

} // namespace

TServiceClass::TServiceClass(const QString &AClassName, const QList<TGUID> &AInterfaces)
    : FClassName(AClassName), FInterfaces(AInterfaces) {}

bool TServiceClass::Implements(const TGUID &IID) const { return FInterfaces.contains(IID); }

TServiceFactory::~TServiceFactory() = default;

void RegisterServiceFactory(std::shared_ptr<const TServiceFactory> Factory) {
  // Keeps null out of the registry, since FindService dereferences each element unchecked.
  if (!Factory)
    return;
  Registry().push_back(std::move(Factory));
}

std::shared_ptr<IInterface> FindService(const TGUID &IID) {
  if (const TOverrideEntry *Entry = FindOverride(IID))
    return Entry->Factory ? Entry->Factory->CreateService() : Entry->Service;
  for (const std::shared_ptr<const TServiceFactory> &Factory : Registry()) {
    if (Factory->ClassType().Implements(IID))
      return Factory->CreateService();
  }
  return nullptr;
}

std::shared_ptr<IInterface> GetService(const TGUID &IID) {
  std::shared_ptr<IInterface> Result = FindService(IID);
  if (!Result)
    throw Exception(QStringLiteral("Service factory not found for ") + IID.ToString());
  return Result;
}

void FinalizeServiceRegistry() { Registry().clear(); }

TServiceOverride::TServiceOverride(const TGUID &IID, std::shared_ptr<IInterface> Service) {
  Overrides().push_back(TOverrideEntry{this, IID, std::move(Service), nullptr});
}

TServiceOverride::TServiceOverride(std::shared_ptr<const TServiceFactory> Factory) {
  // An entry with a null Factory would count as an override of the default TGUID.
  if (!Factory)
    return;
  Overrides().push_back(TOverrideEntry{this, TGUID(), nullptr, std::move(Factory)});
}

TServiceOverride::~TServiceOverride() {
  std::vector<TOverrideEntry> &Entries = Overrides();
  // Matching by owner rather than popping the last entry lets overrides end in any order.
  Entries.erase(std::remove_if(Entries.begin(), Entries.end(),
                               [this](const TOverrideEntry &Entry) { return Entry.Owner == this; }),
                Entries.end());
}

TServiceRegistryScope::TServiceRegistryScope() : FCount(Registry().size()) {}

TServiceRegistryScope::~TServiceRegistryScope() {
  std::vector<std::shared_ptr<const TServiceFactory>> &Factories = Registry();
  // Resizing must only shrink: with FCount 3 and a registry emptied meanwhile, it would append
  // three null factories.
  if (Factories.size() > FCount)
    Factories.resize(FCount);
}
