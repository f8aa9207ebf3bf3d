#include "Orlo.Binding.Base.h"

#include "Platform.SysUtils.h"

#include <algorithm>
#include <cstdint>

TSourceBindInfo::TSourceBindInfo(QObject *ASource, const QString &ASourcePropertyName)
    : FSource(ASource), FSourcePropertyName(ASourcePropertyName) {}

TSourceBindInfo::~TSourceBindInfo() = default;

bool TSourceBindInfo::References(const QObject *Obj) const { return Obj == FSource; }

void TSourceBindInfo::ClearObjectReferences(const QObject *) {}

int TSourceBindInfo::BucketOf(const QObject *Obj) {
  return static_cast<int>((reinterpret_cast<std::uintptr_t>(Obj) >> 4) & 255);
}

TSourceBindInfoHashList::TSourceBindInfoHashList() = default;

TSourceBindInfoHashList::~TSourceBindInfoHashList() { Clear(); }

void TSourceBindInfoHashList::Add(TSourceBindInfoPtr Item) {
  if (!Item)
    return;
  const int Index = Item->Hash();
  FLists.at(Index).push_back(std::move(Item));
}

TSourceBindInfoPtr TSourceBindInfoHashList::Extract(const TSourceBindInfo *Item) {
  if (!Item)
    return nullptr;
  std::vector<TSourceBindInfoPtr> &List = FLists.at(Item->Hash());
  const auto Found = std::find_if(List.begin(), List.end(), [Item](const auto &Entry) { return Entry.get() == Item; });
  if (Found == List.end())
    return nullptr;
  TSourceBindInfoPtr Result = std::move(*Found);
  List.erase(Found);
  return Result;
}

void TSourceBindInfoHashList::Remove(const TSourceBindInfo *Item) {
  if (const TSourceBindInfoPtr Taken = Extract(Item))
    Taken->MarkRemoved();
}

void TSourceBindInfoHashList::Clear() {
  for (std::vector<TSourceBindInfoPtr> &List : FLists) {
    std::vector<TSourceBindInfoPtr> Taken;
    Taken.swap(List);
    for (const TSourceBindInfoPtr &Item : Taken)
      Item->MarkRemoved();
  }
}

int TSourceBindInfoHashList::Count() const {
  size_t Result = 0;
  for (const std::vector<TSourceBindInfoPtr> &List : FLists)
    Result += List.size();
  return static_cast<int>(Result);
}

std::vector<TSourceBindInfoPtr> TSourceBindInfoHashList::AllItems() const {
  std::vector<TSourceBindInfoPtr> Result;
  Result.reserve(static_cast<size_t>(Count()));
  for (const std::vector<TSourceBindInfoPtr> &List : FLists)
    Result.insert(Result.end(), List.begin(), List.end());
  return Result;
}

void TBindInfoList::RemoveReference(const QObject *Obj) {
  for (int Index = BucketCount - 1; Index >= 0; --Index) {
    const std::vector<TSourceBindInfoPtr> Entries = Bucket(Index);
    for (auto Entry = Entries.rbegin(); Entry != Entries.rend(); ++Entry) {
      if ((*Entry)->References(Obj))
        Remove(Entry->get());
    }
  }
}

void TBindInfoList::ClearObjectReferences(const QObject *Obj) {
  const std::vector<TSourceBindInfoPtr> Entries = AllItems();
  for (auto Entry = Entries.rbegin(); Entry != Entries.rend(); ++Entry) {
    if (!(*Entry)->IsRemoved())
      (*Entry)->ClearObjectReferences(Obj);
  }
}

std::vector<TSourceBindInfoPtr> TBindInfoList::Filter(const QObject *Source, const QString &SourcePropertyName) const {
  std::vector<TSourceBindInfoPtr> Result;
  const std::vector<TSourceBindInfoPtr> &List = Bucket(TSourceBindInfo::BucketOf(Source));
  for (auto Entry = List.rbegin(); Entry != List.rend(); ++Entry) {
    if ((*Entry)->Source() != Source)
      continue;
    if (!SourcePropertyName.isEmpty() && !SameTextAscii((*Entry)->SourcePropertyName(), SourcePropertyName))
      continue;
    Result.push_back(*Entry);
  }
  return Result;
}

TSourceBindInfoPtr TBindInfoList::FindFirst(const QObject *Source, const QString &SourcePropertyName) const {
  const std::vector<TSourceBindInfoPtr> &List = Bucket(TSourceBindInfo::BucketOf(Source));
  for (auto Entry = List.rbegin(); Entry != List.rend(); ++Entry) {
    if ((*Entry)->Source() == Source && SameTextAscii((*Entry)->SourcePropertyName(), SourcePropertyName))
      return *Entry;
  }
  return nullptr;
}

bool TBindInfoList::HasSource(const QObject *Source) const {
  const std::vector<TSourceBindInfoPtr> &List = Bucket(TSourceBindInfo::BucketOf(Source));
  return std::any_of(List.begin(), List.end(), [Source](const auto &Entry) { return Entry->Source() == Source; });
}
