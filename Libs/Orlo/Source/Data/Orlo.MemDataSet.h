// The dataset whose records live only in memory, with permanent numbered bookmarks.
#pragma once

#include "Orlo.Data.ListData.h"
#include "Orlo.DataSet.h"

/// The bookmark of a memory record: its number (4 bytes, little-endian).
class TMemBookmarkData : public TBookmarkData {
public:
  using TBookmarkData::TBookmarkData;

  /// Takes the number of the container's record at CurRec (nothing when there is none).
  void UpdateBookmark(qint64 CurRec) override;
  TBookmark GetBookmarkPtr() const override;
  void GetBookmarkData(TBookmark &Data) const override;
  /// Takes the number from 4 bytes; other sizes give 0 (no record).
  void SetBookmarkData(const TBookmark &Data) override;
  TBookmark GetBookmark() const override;
  /// Takes exactly 4 bytes; any other size raises the assertion error.
  void SetBookmark(const TBookmark &Value) override;
  int GetBookmarkSize() const override { return 4; }

  quint32 Number() const { return FBookmarkData; }
  void SetNumber(quint32 Value) { FBookmarkData = Value; }

private:
  quint32 FBookmarkData = 0;
};

/// The records of a memory dataset: a list whose record data get bookmark numbers 1, 2, 3, ... in the order
/// they are made, never reused while the container lives, so that a bookmark stays valid across sorting,
/// inserting and deleting other records.
class TDLMemDataSetData : public TDLListData {
public:
  explicit TDLMemDataSetData(TDataSet *DataSet);
  ~TDLMemDataSetData() override;

  std::unique_ptr<TDLRecData> CreateRecData(TDLRecDataClass RecDataClass) override;
  /// The position of the record with the bookmark's number (linear search); -1 when none.
  qint64 GetBookmarkIndex(const TBookmark &Bookmark) const override;
  bool AllRecordsLoaded() const override { return true; }
  int GetBookmarkSize() const override { return 4; }
  /// Exactly 4 bytes naming a record that exists.
  bool BookmarkValid(const TBookmark &Bookmark) const override;
  /// 0 for the same bookmark, -1 when the first is empty, 1 when the second is, else the numbers compared.
  int CompareBookmarks(const TBookmark &Bookmark1, const TBookmark &Bookmark2) const override;
  /// The last bookmark number handed out (0 before the first).
  quint32 LastBookmark() const { return FLastBookmark; }

private:
  quint32 FLastBookmark = 0;
};

/// A dataset of records built in memory, with no database behind them. Its fields are made in code (or from
/// field definitions) before it opens. Main thread.
class TDLMemDataSet : public TDLDataSet {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TDLMemDataSet(QObject *Owner = nullptr);
  ~TDLMemDataSet() override;

  /// Adds one field definition per existing field (name, type, size, required), in field order, to the
  /// existing definitions. Also invokable by its scripting name "CreateTable".
  Q_INVOKABLE void CreateDataSet();
  Q_INVOKABLE void CreateTable() { CreateDataSet(); }
  /// True.
  bool Sortable() const override;

protected:
  /// Without definitions, the definitions that `CreateDataSet` adds; existing definitions stay.
  void InternalInitFieldDefs() override;
  std::unique_ptr<TDLDataSetData> CreateRecs() override;
  /// False: the records live only in the container, so a changed filter counts them again.
  bool FilterChangeReopens() const override;
  /// Nothing: the records are held here and are current already (reopening would drop them).
  void InternalRefresh() override;
};
