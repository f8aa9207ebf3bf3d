/*
 * Stores binding entries in buckets picked from the source's address and answers look-ups by
 * scanning a single bucket. Every bucket is a pair of parallel vectors, entries and their source
 * addresses, so adding and removing must change both at the same position. Look-ups and clean-ups
 * walk from the newest entry to the oldest and hand out shared pointers, which keep an entry in
 * memory after it leaves the list; its removed mark then tells holders to skip it.
 */
#include "Orlo.Binding.Base.h"

#include "Platform.SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <functional>

TSourceBindInfo::TSourceBindInfo(QObject *ASource, const QString &ASourcePropertyName)
    : FSource(ASource), FSourcePropertyName(ASourcePropertyName) {}

TSourceBindInfo::~TSourceBindInfo() = default;

bool TSourceBindInfo::References(const QObject *Obj) const { return Obj == FSource; }

void TSourceBindInfo::ClearObjectReferences(const QObject *) {}

bool TSourceBindInfo::RemembersObject(const QObject *) const { return false; }

int TSourceBindInfo::BucketOf(const QObject *Obj) {
  // The low four bits are dropped because aligned heap objects rarely differ in them. For example,
  // address 0x1230 becomes 0x123, and masking with 255 leaves 0x23, bucket 35. Null lands in
  // bucket 0.
  return static_cast<int>((reinterpret_cast<std::uintptr_t>(Obj) >> 4) & 255);
}

TSourceBindInfoHashList::TSourceBindInfoHashList() = default;

TSourceBindInfoHashList::~TSourceBindInfoHashList() { Clear(); }

void TSourceBindInfoHashList::Add(TSourceBindInfoPtr Item) {
  if (!Item)
    return;
  const int Index = Item->Hash();
  // The source is read before Item is moved into the entry list, since the moved pointer is empty
  // afterwards.
  FSources.at(Index).push_back(Item->Source());
  FLists.at(Index).push_back(std::move(Item));
}

TSourceBindInfoPtr TSourceBindInfoHashList::Extract(const TSourceBindInfo *Item) {
  if (!Item)
    return nullptr;
  // The bucket is found through Item itself, so Item must still be in memory even when it is no
  // longer in the list.
  std::vector<TSourceBindInfoPtr> &List = FLists.at(Item->Hash());
  const auto Found = std::find_if(List.begin(), List.end(), [Item](const auto &Entry) { return Entry.get() == Item; });
  if (Found == List.end())
    return nullptr;
  // Taking the pointer out first keeps the entry alive through both erasures, so Item can still be
  // asked for its bucket. The position is computed from Found before the entry list is erased,
  // which would invalidate that iterator.
  TSourceBindInfoPtr Result = std::move(*Found);
  FSources.at(Item->Hash()).erase(FSources.at(Item->Hash()).begin() + (Found - List.begin()));
  List.erase(Found);
  return Result;
}

void TSourceBindInfoHashList::Remove(const TSourceBindInfo *Item) {
  if (const TSourceBindInfoPtr Taken = Extract(Item))
    Taken->MarkRemoved();
}

void TSourceBindInfoHashList::Clear() {
  for (std::vector<const QObject *> &Sources : FSources)
    Sources.clear();
  for (std::vector<TSourceBindInfoPtr> &List : FLists) {
    // The bucket is emptied by the swap before its entries are marked and released, so code run by
    // an entry's destructor no longer finds them here.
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

std::vector<TSourceBindInfoPtr> TBindInfoList::Select(const std::function<bool(const TSourceBindInfo &)> &Match) const {
  std::vector<TSourceBindInfoPtr> Result;
  // Runs backwards over buckets and entries: with A then B in bucket 3 and C in bucket 7, the
  // result is C, B, A.
  for (int Index = BucketCount - 1; Index >= 0; --Index) {
    const std::vector<TSourceBindInfoPtr> &List = Bucket(Index);
    for (auto Entry = List.rbegin(); Entry != List.rend(); ++Entry) {
      if (Match(**Entry))
        Result.push_back(*Entry);
    }
  }
  return Result;
}

void TBindInfoList::RemoveReference(const QObject *Obj) {
  // The loop runs over the selected copy, so erasing from the buckets does not disturb it.
  for (const TSourceBindInfoPtr &Entry : Select([Obj](const TSourceBindInfo &Info) { return Info.References(Obj); }))
    Remove(Entry.get());
}

void TBindInfoList::ClearObjectReferences(const QObject *Obj) {
  // Selected first: clearing writes targets, whose notifications may change the list.
  for (const TSourceBindInfoPtr &Entry :
       Select([Obj](const TSourceBindInfo &Info) { return Info.RemembersObject(Obj); })) {
    // Clearing an earlier entry may have removed this one from the list in the meantime.
    if (!Entry->IsRemoved())
      Entry->ClearObjectReferences(Obj);
  }
}

std::vector<TSourceBindInfoPtr> TBindInfoList::Filter(const QObject *Source, const QString &SourcePropertyName) const {
  std::vector<TSourceBindInfoPtr> Result;
  FilterInto(Source, SourcePropertyName, Result);
  return Result;
}

void TBindInfoList::FilterInto(const QObject *Source, const QString &SourcePropertyName,
                               std::vector<TSourceBindInfoPtr> &Result) const {
  // Emptied at the start, so a search without matches leaves no entries of a previous call in the
  // buffer.
  Result.clear();
  const int Index = TSourceBindInfo::BucketOf(Source);
  const std::vector<const QObject *> &Sources = BucketSources(Index);
  const std::vector<TSourceBindInfoPtr> &List = Bucket(Index);
  // The test comes before the decrement because the index is unsigned: three entries give 2, 1, 0,
  // and an empty bucket never enters the loop.
  for (size_t Position = Sources.size(); Position-- > 0;) {
    if (Sources[Position] != Source)
      continue;
    const TSourceBindInfoPtr &Entry = List[Position];
    if (!SourcePropertyName.isEmpty() && !SameTextAscii(Entry->SourcePropertyName(), SourcePropertyName))
      continue;
    Result.push_back(Entry);
  }
}

TSourceBindInfoPtr TBindInfoList::FindFirst(const QObject *Source, const QString &SourcePropertyName) const {
  const std::vector<TSourceBindInfoPtr> &List = Bucket(TSourceBindInfo::BucketOf(Source));
  for (auto Entry = List.rbegin(); Entry != List.rend(); ++Entry) {
    // The address is compared first, so names are compared only for entries of this source. Unlike
    // in the filter, an empty name is no wildcard here.
    if ((*Entry)->Source() == Source && SameTextAscii((*Entry)->SourcePropertyName(), SourcePropertyName))
      return *Entry;
  }
  return nullptr;
}

bool TBindInfoList::HasSource(const QObject *Source) const {
  const std::vector<const QObject *> &Sources = BucketSources(TSourceBindInfo::BucketOf(Source));
  return std::find(Sources.begin(), Sources.end(), Source) != Sources.end();
}
