// The record container that keeps all records of a dataset in one owned list and sorts them by one field.
#pragma once

#include "Orlo.DataSet.Data.h"

#include <memory>
#include <vector>

/// All records in one owned list (removing or replacing a record frees it). The paged containers and the memory
/// container derive from it; record creation and bookmarks stay theirs. Main thread.
class TDLListData : public TDLDataSetData {
public:
  /// An empty list for DataSet; no sort field.
  explicit TDLListData(TDataSet *DataSet);
  ~TDLListData() override;

  /// The record at Index; a position outside the list raises `EListError` "List index out of bounds (<n>)".
  TDLRecData *GetItems(qint64 Index) const override;
  /// Replaces the record at Index (the old one is freed); a null Value raises the assertion error.
  void SetItems(qint64 Index, std::unique_ptr<TDLRecData> Value) override;
  qint64 GetCount() const override;
  void Delete(qint64 Index) override;
  /// Adds at the end; answers the new count (the record's 1-based position).
  qint64 Append(std::unique_ptr<TDLRecData> Item) override;
  /// Inserts before Index (Index = Count appends); a position outside 0 to Count raises `EListError`.
  void Insert(qint64 Index, std::unique_ptr<TDLRecData> Item) override;
  void Clear() override;
  /// False.
  bool Sortable() const override;

  /// Nothing for a null Field (the previous sort field stays); otherwise remembers the field and direction and
  /// orders the records by `TDLRecData::CompareTo` on Field, reversed when Ascending is false (so nulls come
  /// first ascending and last descending). The sort is stable. Records keep their index and bookmark.
  virtual void Sort(TField *Field, bool Ascending);
  TField *SortField() const { return FSortField; }
  bool Ascending() const { return FAscending; }

protected:
  /// The number of records in the list. The list's own operations check positions against it, not against
  /// `GetCount`, which a descendant may answer otherwise (a paged container answers its owner's count).
  qint64 ListCount() const { return qint64(FList.size()); }
  /// Raises `EListError` unless 0 <= Index < Limit.
  static void CheckIndex(qint64 Index, qint64 Limit);
  /// Hands every record over to the caller and leaves the list empty.
  std::vector<std::unique_ptr<TDLRecData>> TakeAll();

private:
  std::vector<std::unique_ptr<TDLRecData>> FList;
  TField *FSortField = nullptr;
  bool FAscending = true;
};
