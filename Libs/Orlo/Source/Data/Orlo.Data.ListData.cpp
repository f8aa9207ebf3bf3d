/*
 * Keeps a dataset's records in one vector of owning pointers. Records come in through Append,
 * Insert and SetItems, which pass each one to Adopt before storing it, and leave by being freed or
 * through TakeAll, which gives up ownership. Positions are checked against the vector's own size.
 */
#include "Orlo.Data.ListData.h"

#include <algorithm>

TDLListData::TDLListData(TDataSet *DataSet) : TDLDataSetData(DataSet) {}

TDLListData::~TDLListData() = default;

void TDLListData::CheckIndex(qint64 Index, qint64 Limit) {
  if (Index < 0 || Index >= Limit)
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

TDLRecData *TDLListData::GetItems(qint64 Index) const {
  CheckIndex(Index, ListCount());
  return FList[size_t(Index)].get();
}

void TDLListData::SetItems(qint64 Index, std::unique_ptr<TDLRecData> Value) {
  ORLO_ASSERT(Value != nullptr);
  // The index is checked before Adopt, so a bad position raises before the record is tied to this
  // container.
  CheckIndex(Index, ListCount());
  Adopt(*Value);
  FList[size_t(Index)] = std::move(Value);
}

qint64 TDLListData::GetCount() const { return qint64(FList.size()); }

void TDLListData::Delete(qint64 Index) {
  CheckIndex(Index, ListCount());
  FList.erase(FList.begin() + Index);
}

qint64 TDLListData::Append(std::unique_ptr<TDLRecData> Item) {
  ORLO_ASSERT(Item != nullptr);
  Adopt(*Item);
  FList.push_back(std::move(Item));
  return ListCount();
}

void TDLListData::Insert(qint64 Index, std::unique_ptr<TDLRecData> Item) {
  ORLO_ASSERT(Item != nullptr);
  // The limit is one above the count so that Index = Count passes and appends.
  CheckIndex(Index, ListCount() + 1);
  Adopt(*Item);
  FList.insert(FList.begin() + Index, std::move(Item));
}

void TDLListData::Clear() { FList.clear(); }

std::vector<std::unique_ptr<TDLRecData>> TDLListData::TakeAll() {
  std::vector<std::unique_ptr<TDLRecData>> Result;
  // The swap moves the pointers out without freeing any record.
  Result.swap(FList);
  return Result;
}

bool TDLListData::Sortable() const { return false; }

void TDLListData::Sort(TField *Field, bool Ascending) {
  if (!Field)
    return;
  FSortField = Field;
  FAscending = Ascending;
  std::stable_sort(FList.begin(), FList.end(),
                   [Field, Ascending](const std::unique_ptr<TDLRecData> &A, const std::unique_ptr<TDLRecData> &B) {
                     ORLO_ASSERT(A != nullptr);
                     const int Order = A->CompareTo(B.get(), Field);
                     // Descending order tests for greater instead of negating the ascending test:
                     // equal records must compare false both ways, or the sort's ordering rule
                     // breaks and ties lose their order.
                     return Ascending ? Order < 0 : Order > 0;
                   });
}
