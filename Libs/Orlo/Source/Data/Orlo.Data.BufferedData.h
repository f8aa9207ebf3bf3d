// The record containers of the SQL datasets: a window of consecutive records of a larger result, loaded on
// demand, with bookmarks that survive the window moving.
#pragma once

#include "Orlo.Data.ListData.h"

#include "Platform.Events.h"

#include <QByteArray>

#include <limits>
#include <memory>
#include <vector>

class TDLBufferedData;

/// The number of records a paged container loads at once, unless a dataset sets another limit.
inline constexpr qint64 DataPageSize = 512;

/// Asks the owner to replace the window's records with at most Limit records numbered from Offset (0-based)
/// onwards, in order: it clears the container and appends each record (the dataset's `AddRecData` with append).
using TLoadRecordsEvent = TMethod<void(TDLBufferedData *Sender, qint64 Offset, qint64 Limit)>;

/// A window of consecutive records of a result that may be far larger. A request for a record outside the
/// window moves the window (`EnsureLoaded`) and asks `OnLoadRecords` for the records; at most 2 x `Limit`
/// records are held at a time. The container has no count of its own: `Count` is the owner's unfiltered count,
/// which the owner must answer itself. Positions are 0-based; record indexes (`TDLRecData::Index`) 1-based.
/// Errors of the loader pass to the caller of the request that caused the load. Main thread.
class TDLBufferedData : public TDLListData {
public:
  /// An empty window at offset 0 with `DataPageSize` records a load, no smart buffering.
  explicit TDLBufferedData(TDataSet *DataSet);
  ~TDLBufferedData() override;

  /// Moves the window onto Index when needed; null when the record is still outside it (before the first
  /// record or past the end of the data). When the owner counts no records at all, the loader is asked for
  /// every record from offset 0 first.
  TDLRecData *GetItems(qint64 Index) const override;
  /// Moves the window onto Index and replaces the record there.
  void SetItems(qint64 Index, std::unique_ptr<TDLRecData> Value) override;
  /// The owner's unfiltered count (the window's count when the owner is no engine dataset).
  qint64 GetCount() const override;
  /// `Limit` := max(`Limit`, 2 x the dataset's buffer count), so that a window covers what a grid shows twice.
  void UpdateBufferCount() override;
  /// Moves the window onto Index, frees the record there and renumbers the window.
  void Delete(qint64 Index) override;
  /// Adds a record at the end of the window (a window already holding 2 x `Limit` records is emptied first);
  /// the record's index and the answer are its 1-based record number, `Offset` + the window's new count.
  qint64 Append(std::unique_ptr<TDLRecData> Item) override;
  /// Empties an over-full window as `Append` does, moves the window onto Index unless Index lies in it or
  /// just past its last record, inserts there (past the end of the data: after the last record) and
  /// renumbers.
  void Insert(qint64 Index, std::unique_ptr<TDLRecData> Item) override;
  /// Empties the window (its offset stays), so that the next request loads the records again.
  void InvalidateWindow();
  /// Empties the window; its records are kept as spare records (`TakeSpareRecord`), up to 2 x `Limit`.
  void Clear() override;
  /// Takes the window's records out, in order, leaving the window empty at its offset; they are not kept as
  /// spare records (hand them back with `KeepSpare` or `PlaceWindow`).
  std::vector<std::unique_ptr<TDLRecData>> TakeWindow() { return TakeAll(); }
  /// Keeps records this container made as spare records, as `Clear` keeps an emptied window's.
  void KeepSpare(std::vector<std::unique_ptr<TDLRecData>> Records);
  /// Makes Records (made by this container), in order, the window that starts at record number Offset; the
  /// window held before is emptied first. Every record is numbered and bookmarked as `Append` does.
  void PlaceWindow(qint64 Offset, std::vector<std::unique_ptr<TDLRecData>> Records);
  /// A record of an emptied window made like new (`TDLRecData::Recycle`) for the loader to fill; null when
  /// none is left. Its record data class and bookmark class are those the container's records were made with.
  std::unique_ptr<TDLRecData> TakeSpareRecord();
  /// The number of spare records kept.
  qsizetype SpareCount() const { return qsizetype(FSpare.size()); }
  /// True when the owner's count equals the window's.
  bool AllRecordsLoaded() const override;
  bool Sortable() const override;
  /// Sorts the window when it holds every record; otherwise the assertion error.
  void Sort(TField *Field, bool Ascending) override;
  /// Off unless the owner can load discarded blob values again (`SetCanReloadBlobs`).
  bool CanReloadBlobs() const override { return FCanReloadBlobs; }
  void SetCanReloadBlobs(bool Value) { FCanReloadBlobs = Value; }

  /// The base container's types without ftInteger (integers are held as ftLargeint).
  static TFieldTypes SupportedTypes();
  static TFieldType DataTypeToSupportedDataType(TFieldType DataType);

  /// The record number (0-based) of the window's first record. A negative value raises "Invalid offset"; a
  /// different value empties the window.
  qint64 Offset() const { return FOffset; }
  void SetOffset(qint64 Value);
  /// Records a load; a different value empties the window.
  qint64 Limit() const { return FLimit; }
  void SetLimit(qint64 Value);
  /// Places new windows by the direction of travel (see `EnsureLoaded`).
  bool SmartBuffering() const { return FSmartBuffering; }
  void SetSmartBuffering(bool Value) { FSmartBuffering = Value; }
  /// The highest 1-based end of a loaded window seen; only grows (the owner's loader may raise it too).
  qint64 LastRecNo() const { return FLastRecNo; }
  void SetLastRecNo(qint64 Value) { FLastRecNo = Value; }
  const TLoadRecordsEvent &OnLoadRecords() const { return FOnLoadRecords; }
  void SetOnLoadRecords(const TLoadRecordsEvent &Value) { FOnLoadRecords = Value; }
  /// The number of records in the window.
  qint64 LoadedCount() const { return ListCount(); }
  /// True when `Offset` <= Index < `Offset` + the loaded count.
  bool InWindow(qint64 Index) const;

  /// Makes sure the record at Index is in the window and answers whether it is. A record outside the window
  /// gets a new window start B: with smart buffering, travel forwards takes one half-window step back off
  /// (down to none) and travel backwards adds one (up to two), and B := Index - `Limit` x steps / 2; without,
  /// B := Index - `Limit` / 2; then B is kept within Index - `Limit` + 1 .. and 0 .. INT64_MAX - `Limit`, the
  /// offset set to B and the loader asked for `Limit` records from there.
  bool EnsureLoaded(qint64 Index);

protected:
  /// Calls `OnLoadRecords` when assigned.
  virtual void DoLoadRecords(qint64 Offset, qint64 Limit);
  /// Sets every record's index to its 1-based record number.
  void Renumber();
  /// The window's item at a record number already in the window.
  TDLRecData *WindowItem(qint64 Index) const { return TDLListData::GetItems(Index - FOffset); }

private:
  void ClearOverfullWindow();

  qint64 FOffset = 0;
  qint64 FLimit = DataPageSize;
  bool FSmartBuffering = false;
  int FBackSteps = 0;
  qint64 FLastRecNo = 0;
  TLoadRecordsEvent FOnLoadRecords;
  bool FCanReloadBlobs = false;
  mutable bool FCounting = false;
  std::vector<std::unique_ptr<TDLRecData>> FSpare;
};

/// The common base of the paged containers' bookmarks; their copy to a raw buffer (`GetBookmarkData`) is never
/// used and raises the assertion error.
class TBufferedBookmarkData : public TBookmarkData {
public:
  using TBookmarkData::TBookmarkData;
  void GetBookmarkData(TBookmark &Data) const override;
};

/// The bookmark of a read-only window's record: its 1-based record number as 8 bytes, little-endian.
class TBufferedReadOnlyBookmarkData : public TBufferedBookmarkData {
public:
  using TBufferedBookmarkData::TBufferedBookmarkData;

  /// The number := CurRec + 1.
  void UpdateBookmark(qint64 CurRec) override;
  TBookmark GetBookmarkPtr() const override { return GetBookmark(); }
  /// Takes the number of an 8-byte bookmark; 0 (no record) for another size.
  void SetBookmarkData(const TBookmark &Data) override;
  TBookmark GetBookmark() const override;
  /// Takes the number of an 8-byte bookmark; another size raises the assertion error.
  void SetBookmark(const TBookmark &Value) override;
  int GetBookmarkSize() const override { return 8; }

  quint64 Number() const { return FBookmarkData; }
  void SetNumber(quint64 Value) { FBookmarkData = Value; }

private:
  quint64 FBookmarkData = 1;
};

/// The container of a dataset that cannot be modified: records are identified by their record number.
class TDLBufferedReadOnlyData : public TDLBufferedData {
public:
  using TDLBufferedData::TDLBufferedData;

  std::unique_ptr<TDLRecData> CreateRecData(TDLRecDataClass RecDataClass) override;
  /// Raises "Dataset is read-only".
  void Delete(qint64 Index) override;
  /// As the base; the record's bookmark number becomes its record number.
  qint64 Append(std::unique_ptr<TDLRecData> Item) override;
  int GetBookmarkSize() const override { return 8; }
  /// The bookmark's number - 1; -1 for a bookmark that is not 8 bytes long.
  qint64 GetBookmarkIndex(const TBookmark &Bookmark) const override;
  /// 8 bytes, a number other than 0 and not above the dataset's record count.
  bool BookmarkValid(const TBookmark &Bookmark) const override;
  /// 0 for equal bookmarks, -1 when only the first is empty, 1 when the second is, else the numbers compared.
  int CompareBookmarks(const TBookmark &Bookmark1, const TBookmark &Bookmark2) const override;
};

/// An editable bookmark as bytes (little-endian): the bookmark marker (4 bytes), the container's update count
/// when it was encoded (4), the 1-based record number (8), the length K of the key (4) and the key (K bytes).
/// The key is the marker followed, per key field, by 0 for null or by 1, the value's length (4 bytes) and its
/// stored bytes, so that two different keys never encode alike.
class TBookmarkRec {
public:
  static constexpr quint32 Marker = 0x4B4D4254; // "TBMK"
  static constexpr int HeaderSize = 20;

  TBookmarkRec() = default;
  /// Keeps Data only when it is a valid bookmark (`FromBytes`).
  explicit TBookmarkRec(const QByteArray &Data) : FData(FromBytes(Data)) {}

  static TBookmarkRec Encode(quint32 UpdateCount, quint64 RecNo, const QByteArray &Key);
  /// Data's bookmark (header and key, any further bytes dropped); empty when Data does not start with the
  /// marker, its key length is not positive or Data is shorter than the header and key.
  static QByteArray FromBytes(const QByteArray &Data);

  bool IsValid() const { return FData.size() >= HeaderSize; }
  quint32 UpdateCount() const;
  /// 0 when invalid.
  quint64 RecNo() const;
  /// Empty when invalid.
  QByteArray Key() const;
  const QByteArray &Data() const { return FData; }
  /// With the same update count, the record numbers compared; otherwise the keys compared byte by byte over
  /// the shorter length (0 when one is a prefix of the other). -1, 0 or 1.
  int CompareTo(const TBookmarkRec &Other) const;

private:
  QByteArray FData;
};

/// The bookmark of an editable window's record: its 1-based record number and, encoded whenever it is read,
/// the record's key bytes.
class TBufferedEditableBookmarkData : public TBufferedBookmarkData {
public:
  using TBufferedBookmarkData::TBufferedBookmarkData;

  /// The record number := CurRec + 1.
  void UpdateBookmark(qint64 CurRec) override;
  TBookmark GetBookmarkPtr() const override { return GetBookmark(); }
  /// Takes only the record number of the bookmark (0 for an invalid one).
  void SetBookmarkData(const TBookmark &Data) override;
  /// The bookmark encoded now: the container's update count, the record number and the key bytes.
  TBookmark GetBookmark() const override;
  void SetBookmark(const TBookmark &Value) override { SetBookmarkData(Value); }
  int GetBookmarkSize() const override { return 8; }

  /// The key bytes from the record's current values (`TBookmarkRec`); a key field name the dataset does not
  /// have raises the field-not-found error.
  QByteArray GetKeyValue() const;
  quint64 RecNo() const { return FRecNo; }
  void SetRecNo(quint64 Value) { FRecNo = Value; }

private:
  quint64 FRecNo = 0;
  mutable QByteArray FBookmarkData;
};

/// The container of a dataset that can be modified: records are identified by their key fields
/// (`KeyFieldNames` of the owner), so that a bookmark finds its record again after writes moved it.
class TDLBufferedEditableData : public TDLBufferedData {
public:
  using TDLBufferedData::TDLBufferedData;

  std::unique_ptr<TDLRecData> CreateRecData(TDLRecDataClass RecDataClass) override;
  /// Counts a write: every bookmark encoded before it is then found by key.
  void RecordUpdated() override { ++FUpdateCount; }
  /// As the base; the record's bookmark number becomes its record number.
  qint64 Append(std::unique_ptr<TDLRecData> Item) override;
  /// As the base; the record's bookmark number becomes Index + 1.
  void Insert(qint64 Index, std::unique_ptr<TDLRecData> Item) override;
  int GetBookmarkSize() const override { return 8; }
  /// A bookmark encoded at the current update count gives its record number - 1. Otherwise its key is
  /// searched: at the position found last, the one after and the one before it, then the whole window, then
  /// every record from the first (loading window after window). -1 when not found.
  qint64 GetBookmarkIndex(const TBookmark &Bookmark) const override;
  bool BookmarkValid(const TBookmark &Bookmark) const override { return TBookmarkRec(Bookmark).IsValid(); }
  /// 0 for equal bookmarks, -1 when the first is empty, 1 when the second is, else `TBookmarkRec::CompareTo`.
  int CompareBookmarks(const TBookmark &Bookmark1, const TBookmark &Bookmark2) const override;

  quint32 UpdateCount() const { return FUpdateCount; }
  qint64 LastBookmarkIndex() const { return FLastBookmarkIndex; }

private:
  bool KeyMatches(qint64 Index, const QByteArray &Key) const;

  quint32 FUpdateCount = 0;
  mutable qint64 FLastBookmarkIndex = -1;
};
