// One record in memory (values as byte arrays with a flag byte per field), the abstract bookmark each record
// container specializes, the process-wide blob cache, and the abstract record container.
#pragma once

#include "Platform.DB.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QIODevice>
#include <QLatin1String>
#include <QString>
#include <QVarLengthArray>

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class TDLRecData;
class TDLDataSetData;

/// The name of the row-number column: a read-only large-integer field that views add to show record numbers;
/// record data fill it from the record's index. Compared without regard to case.
inline constexpr QLatin1String RecNoFieldName{"{57B7525E-9944-428E-A7B5-2C932F2035E7}"};
/// The same column under the name the grids use.
inline constexpr QLatin1String RecordNumberFieldName = RecNoFieldName;

/// The bookmark of one record, in the form its container gives it; each container specializes it. Owned by
/// its record data.
class TBookmarkData {
public:
  /// A bookmark of RecData (not owned; the record owns this object).
  explicit TBookmarkData(TDLRecData *RecData);
  virtual ~TBookmarkData();
  TBookmarkData(const TBookmarkData &) = delete;
  TBookmarkData &operator=(const TBookmarkData &) = delete;

  TDLRecData *RecData() const { return FRecData; }
  /// The record now stands at container position CurRec; nothing here.
  virtual void UpdateBookmark(qint64 CurRec);
  /// The bookmark as the container's `GetBookmarkIndex` expects it.
  virtual TBookmark GetBookmarkPtr() const = 0;
  /// Copies the bookmark into Data.
  virtual void GetBookmarkData(TBookmark &Data) const = 0;
  /// Takes the bookmark from Data.
  virtual void SetBookmarkData(const TBookmark &Data) = 0;
  /// The bookmark as bytes.
  virtual TBookmark GetBookmark() const = 0;
  virtual void SetBookmark(const TBookmark &Value) = 0;
  virtual int GetBookmarkSize() const = 0;

private:
  TDLRecData *FRecData;
};

/// Makes the bookmark object of a record: the "class" of a container's bookmarks.
using TBookmarkDataClass = std::unique_ptr<TBookmarkData> (*)(TDLRecData *RecData);
/// `TBookmarkDataClass` for the bookmark class B.
template <typename B> std::unique_ptr<TBookmarkData> MakeBookmarkData(TDLRecData *RecData) {
  return std::make_unique<B>(RecData);
}
/// Makes a record data tied to a container and a bookmark class: the "class" of a dataset's record data.
using TDLRecDataClass = std::unique_ptr<TDLRecData> (*)(TDLDataSetData *DataSetData, TBookmarkDataClass BookmarkClass);
/// `TDLRecDataClass` for the record data class R.
template <typename R>
std::unique_ptr<TDLRecData> MakeRecData(TDLDataSetData *DataSetData, TBookmarkDataClass BookmarkClass) {
  return std::make_unique<R>(DataSetData, BookmarkClass);
}

/// One record in memory: a stored value (a byte array; empty is the empty value) and a flag byte per field
/// of its container's dataset, a bookmark object and a record index. Every record buffer of an engine dataset
/// and every record in a container is one. Owned by its container (held records) or its dataset (buffers).
/// Main thread.
///
/// Flag bits: 1 has data (not null), 2 fully loaded, 4 modified; other bits are kept as they are.
///
/// Stored forms (little-endian) and the buffer forms of `GetField`/`SetField` (a pointer to the C++ type):
/// - ftString, ftWideString, ftMemo, ftWideMemo: UTF-16 code units, 2 bytes each (all text is UTF-16);
///   buffer `QString`;
/// - ftInteger: 4 bytes; buffer `qint32` (a stored length of 1 to 4 bytes fills the low bytes, else 0);
/// - ftLargeint: 8 bytes; buffer `qint64` (1 to 8 bytes fill the low bytes, else 0);
/// - ftBoolean: 1 byte, 0 or 1; buffer `quint8` (only a 1-byte value is read, as it is; else 0);
/// - ftFloat: 8-byte double; ftDate, ftTime, ftDateTime: the day number as an 8-byte double; ftCurrency: the
///   scaled 64-bit integer of `TCurrency`; buffers `double`, `TDateTime`, `TCurrency` (exactly 8 bytes, else 0);
/// - ftGuid: the 16 memory-order bytes; buffer `TGUID` (exactly 16 bytes, else the all-zero GUID);
/// - ftBlob, ftGraphic: the bytes as they are; read and written only as bytes (`GetBlobData`, `GetRawData`).
/// The dataset converts to the platform's buffer forms where they differ (Boolean, GUID, memo).
///
/// Every access names a field by its `TField`; its position is looked up by name in the container's index.
/// A field the container does not know raises `EDatabaseError` "Field '<name>' not found" and changes nothing.
///
/// The row-number column (`RecNoFieldName`): writes through `SetField`, `SetAsString`, `SetAsBoolean`,
/// `SetBlobData`, `SetNativeData`, `SetData` and `SetModified` are ignored; it always has data; `SetIndex`
/// fills it.
class TDLRecData : public TRecordBuffer {
public:
  /// A record of DataSetData's layout with a bookmark of BookmarkClass; both must be given (assertion error).
  /// All flags clear, all values empty, index 0, bookmark flag bfCurrent.
  TDLRecData(TDLDataSetData *DataSetData, TBookmarkDataClass BookmarkClass);
  /// Leaves the blob cache.
  ~TDLRecData() override;

  TDLDataSetData *DataSetData() const { return FDataSetData; }
  TBookmarkFlag BookmarkFlag() const { return FBookmarkFlag; }
  void SetBookmarkFlag(TBookmarkFlag Value) { FBookmarkFlag = Value; }
  TBookmarkData *BookmarkData() const { return FBookmarkData.get(); }
  /// The record's number as the container or the filter last assigned it.
  qint64 Index() const { return FIndex; }
  /// The number of fields (flag bytes and values).
  int FieldCount() const { return int(FFlags.size()); }

  /// Stores Index; fills the row-number column with it (8 bytes, has data).
  virtual void SetIndex(qint64 Value);
  /// DestField takes SourceField's value and flag byte (of Source) with the modified bit set.
  virtual void CopyField(const TDLRecData &Source, TField *DestField, TField *SourceField);
  /// The stored value (descendants give their own native form).
  virtual QByteArray GetNativeData(TField *Field) const;
  /// Stores the value (`SetRawData`) and sets the modified flag.
  virtual void SetNativeData(TField *Field, const QByteArray &Value);
  /// Every flag byte 0, every value empty.
  virtual void Init();
  /// Every field takes Source's value and flag byte with the modified bit set. The bookmark flag, bookmark and
  /// index stay. Source must have the same layout (assertion error otherwise).
  virtual void Assign(const TDLRecData &Source);
  /// Copies by field name: each field of Source's dataset that has a field of the same name in this record's
  /// dataset (`CopyField`). Nothing when Source, its container or its dataset is missing or inactive.
  virtual void CopyFrom(const TDLRecData *Source);
  /// The has-data flag; with data and a Buffer, writes the value in the buffer form (class comment). A type
  /// without a buffer form raises the assertion error.
  virtual bool GetField(TField *Field, void *Buffer) const;
  /// Sets has-data to (Buffer != null) and the modified flag; stores the buffer's value (or the empty value
  /// for a null Buffer). A type without a buffer form raises the assertion error and changes nothing.
  virtual void SetField(TField *Field, const void *Buffer);
  virtual QByteArray GetBlobData(TField *Field) const;
  virtual void SetBlobData(TField *Field, const QByteArray &Value);
  /// Passes the position to the bookmark object.
  virtual void UpdateBookmark(qint64 CurRec);

  bool GetHasData(TField *Field) const;
  void SetHasData(TField *Field, bool Value);
  bool GetModified(TField *Field) const;
  void SetModified(TField *Field, bool Value);
  /// Clears the modified bit of every field.
  void ClearModifiedFlag();
  bool GetFullData(TField *Field) const;
  void SetFullData(TField *Field, bool Value);
  /// The flag byte of a field.
  quint8 GetFlags(TField *Field) const;
  QByteArray GetRawData(TField *Field) const;
  /// Stores the value and sets the fully-loaded flag (has-data and modified stay). A non-empty blob or graphic
  /// value of a record held by a container that can load blobs again registers with the blob cache.
  void SetRawData(TField *Field, const QByteArray &Value);
  /// `SetRawData` with a copy of Size bytes at Buffer (empty for Size <= 0 or no buffer); ignored for the
  /// row-number column.
  void SetData(TField *Field, const void *Buffer, qsizetype Size);
  /// Empties the value and clears the fully-loaded flag (has-data stays).
  void DiscardData(TField *Field);
  /// The row loader's write of one value by its container position: Size bytes at Buffer (none for a value
  /// left out), the has-data and fully-loaded flags as given; the modified flag stays. The row-number column
  /// is left alone.
  void LoadValue(int Position, const void *Buffer, qsizetype Size, bool HasData, bool FullData);
  /// `LoadValue` of a text given as Length bytes that are all ASCII (below 0x80): stored as their UTF-16 code
  /// units, with data and fully loaded. The caller checks the bytes.
  void LoadAsciiText(int Position, const char *Text, qsizetype Length);
  /// Makes a record its container took back like a new one of the same layout (`Init`, index 0, bookmark flag
  /// bfCurrent, held by no container), so that the loader can fill it again instead of making another. Value
  /// storage of small values is kept for the next values.
  void Recycle();
  /// The stored bytes read as UTF-16 (an odd last byte makes a character of its own).
  QString GetAsString(TField *Field) const;
  /// Stores the UTF-16 bytes of Value (`SetRawData`).
  void SetAsString(TField *Field, const QString &Value);
  bool GetAsBoolean(TField *Field) const;
  void SetAsBoolean(TField *Field, bool Value);
  /// Three-way comparison (-1, 0, 1) of Field's value with Dest's: a null sorts before any value; integers, Booleans,
  /// floats, dates and currency by value (an unordered pair of doubles gives -1); other types by their bytes,
  /// then by length, an empty value after a non-empty one. Descendants that know more of their values order
  /// them their own way.
  virtual int CompareTo(const TDLRecData *Dest, TField *Field) const;
  /// Reads the flags and values written by `SaveToStream` for every field. A stream that ends early raises
  /// `EInOutError` "Stream read error" and leaves the record as it was.
  void LoadFromStream(QIODevice &Stream);
  /// For each field in order: the flag byte, the value's length (32-bit little-endian) and its bytes.
  void SaveToStream(QIODevice &Stream) const;
  /// The sum of the stored lengths of the blob and graphic fields.
  qint64 TotalBlobSize() const;
  /// Discards the values of the blob and graphic fields (not those whose modified bit is set).
  void DiscardBlobs();

  /// Debug aid: true while the object is alive (the mark is cleared by the destructor).
  bool IsLiveRecData() const { return FLiveMark == LiveMark; }

protected:
  /// The field's position; raises "Field '<name>' not found" when the container does not know it.
  int Position(const TField *Field) const;
  /// True when Field is the row-number column.
  bool IsRecNoField(const TField *Field) const;
  /// The field type at a position.
  TFieldType TypeAt(int Position) const;

private:
  friend class TDLDataSetData;
  friend class TBlobCache;

  static constexpr quint32 LiveMark = 0x4C495645;
  int CompareValues(const TDLRecData *Dest, TField *Field) const;
  void StoreRaw(int Position, const QByteArray &Value);
  // Size writable bytes for the value the loader writes at Position: a small value goes into the record's
  // value block, a larger one into the value's own storage (reused when not shared and fitting). The value's
  // previous bytes are gone.
  char *ValueBuffer(int Position, qsizetype Size);
  // Empties the value at Position, keeping small unshared storage for the next value.
  void EmptyValue(int Position);
  // The value at Position as its own byte array (a copy of a value in the value block).
  QByteArray ValueAt(int Position) const;
  // The value at Position for a read within the call: a value in the value block is not copied, so the
  // answer must not outlive the record or a write to it.
  QByteArray TransientValueAt(int Position) const;
  QByteArrayView ViewAt(int Position) const;
  // Stores Value as the value at Position, outside the value block.
  void SetSlot(int Position, const QByteArray &Value);

  // Where a value lies: in FRawData, or at Offset in FInline or in FBlock.
  enum class TValuePlace : quint8 { RawData, Inline, Block };
  struct TBlockRef {
    qint32 Offset = 0;
    qint32 Size = 0;
    TValuePlace Place = TValuePlace::RawData;
  };
  const char *PlacedData(const TBlockRef &Ref) const {
    return Ref.Place == TValuePlace::Inline ? FInline + Ref.Offset : FBlock.constData() + Ref.Offset;
  }
  void RegisterBlob(int Position);

  quint32 FLiveMark = LiveMark;
  TDLDataSetData *FDataSetData;
  TBookmarkFlag FBookmarkFlag = bfCurrent;
  // Held inline for the usual field counts: a window of a table makes hundreds of records at a time.
  QVarLengthArray<quint8, 16> FFlags;
  QVarLengthArray<QByteArray, 8> FRawData;
  // The small values the loader wrote, back to back: in the record itself while they fit, then in one
  // allocation, rather than one allocation each.
  static constexpr int InlineValueBytes = 96;
  char FInline[InlineValueBytes];
  qint32 FInlineUsed = 0;
  QByteArray FBlock;
  QVarLengthArray<TBlockRef, 16> FBlockRefs;
  std::unique_ptr<TBookmarkData> FBookmarkData;
  qint64 FIndex = 0;
  bool FHeld = false;
};

/// Bounds the memory taken by blob and graphic values: records that registered a blob are kept in the order
/// they first registered; when the newest records' blobs together pass the limit, the blobs of the record that
/// crosses it and of all older ones are discarded (their fully-loaded flag cleared, so that their dataset loads
/// them again) and those records leave the list. Only records held by containers that can load blobs again are
/// registered, never record buffers, never fields being edited. One per process (`BlobCache`); main thread.
class TBlobCache {
public:
  TBlobCache();
  ~TBlobCache();
  TBlobCache(const TBlobCache &) = delete;
  TBlobCache &operator=(const TBlobCache &) = delete;

  /// Adds Data (when not yet in the list), then trims. Nothing while disabled.
  void Add(TDLRecData *Data);
  /// Removes Data without touching it (a record leaves when it is destroyed).
  void Remove(TDLRecData *Data);
  /// The trim described in the class comment; nothing when no record was added since the last one.
  void DiscardOldBlobs();
  /// The number of records in the list.
  qsizetype Count() const { return qsizetype(FList.size()); }
  bool Contains(const TDLRecData *Data) const { return FIndex.count(Data) != 0; }

  /// On at start.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  /// 268435456 bytes (256 MiB) at start.
  qint64 Limit() const { return FLimit; }
  void SetLimit(qint64 Value) { FLimit = Value; }

private:
  std::list<TDLRecData *> FList;
  std::unordered_map<const TDLRecData *, std::list<TDLRecData *>::iterator> FIndex;
  bool FModified = false;
  bool FEnabled = true;
  qint64 FLimit = 268435456;
};

/// The process's blob cache.
TBlobCache &BlobCache();

/// The records of an open dataset: answers the dataset's questions about positions, bookmarks and supported
/// field types. Made by the dataset at open, after its fields; freed at close. Main thread.
///
/// "Class-level" operations (`SupportedTypes`, `DataTypeToSupportedDataType`) are static functions that each
/// descendant declares again with its own set.
class TDLDataSetData {
public:
  /// A container for DataSet (not owned); indexes the dataset's current fields by exact name (a duplicate
  /// name raises `EListError` "Duplicates not allowed").
  explicit TDLDataSetData(TDataSet *DataSet);
  virtual ~TDLDataSetData();
  TDLDataSetData(const TDLDataSetData &) = delete;
  TDLDataSetData &operator=(const TDLDataSetData &) = delete;

  TDataSet *DataSet() const { return FDataSet; }

  /// The record at a 0-based position; null when the container cannot produce it.
  virtual TDLRecData *GetItems(qint64 Index) const = 0;
  /// Replaces the record at a position (the old one is freed).
  virtual void SetItems(qint64 Index, std::unique_ptr<TDLRecData> Value) = 0;
  virtual qint64 GetCount() const = 0;
  qint64 Count() const { return GetCount(); }
  /// Called by the dataset before every fetch; nothing here.
  virtual void UpdateBufferCount();
  /// Removes (frees) every record.
  virtual void Clear() = 0;
  /// A record data of RecDataClass tied to this container and its bookmark class.
  virtual std::unique_ptr<TDLRecData> CreateRecData(TDLRecDataClass RecDataClass) = 0;
  /// The 0-based position of a bookmark's record, -1 when not found.
  virtual qint64 GetBookmarkIndex(const TBookmark &Bookmark) const = 0;
  /// Removes and frees the record at a position.
  virtual void Delete(qint64 Index) = 0;
  /// Adds a record at the end and answers its 1-based position; the base frees it and answers -1.
  virtual qint64 Append(std::unique_ptr<TDLRecData> Item);
  /// Inserts a record before a position; the base frees it.
  virtual void Insert(qint64 Index, std::unique_ptr<TDLRecData> Item);
  virtual bool Sortable() const = 0;
  virtual bool AllRecordsLoaded() const = 0;
  virtual int GetBookmarkSize() const = 0;
  virtual bool BookmarkValid(const TBookmark &Bookmark) const = 0;
  virtual int CompareBookmarks(const TBookmark &Bookmark1, const TBookmark &Bookmark2) const = 0;
  /// Called by the dataset after every post and delete; nothing here.
  virtual void RecordUpdated();
  /// True when the container can load discarded blob values again (by key); only then do its records
  /// register with the blob cache. False here.
  virtual bool CanReloadBlobs() const;

  /// ftString, ftInteger, ftBoolean, ftFloat, ftCurrency, ftDate, ftTime, ftDateTime, ftBlob, ftMemo,
  /// ftGraphic, ftWideString, ftLargeint, ftGuid, ftWideMemo.
  static TFieldTypes SupportedTypes();
  /// `MapDataType(SupportedTypes(), DataType)`.
  static TFieldType DataTypeToSupportedDataType(TFieldType DataType);
  /// A type in Supported unchanged; otherwise: small integers and ftAutoInc give ftLargeint; BCD types
  /// ftFloat; binary, OLE and ftVariant types ftBlob; ftDataSet, ftInterface and ftIDispatch ftUnknown; ftOraClob
  /// ftMemo; every other type ftWideString.
  static TFieldType MapDataType(TFieldTypes Supported, TFieldType DataType);

  /// The field's position by its exact name, -1 when the index does not know it.
  int GetFieldIndex(const TField *Field) const;
  int GetFieldIndex(const QString &Name) const;
  /// The number of indexed fields.
  int FieldCount() const { return int(FFieldTypes.size()); }
  /// The type of the field at a position (as it was when the container was made).
  TFieldType FieldTypeAt(int Position) const { return FFieldTypes[size_t(Position)]; }
  /// The position of the row-number column, -1 without one.
  int RecNoPosition() const { return FRecNoPosition; }

protected:
  /// Marks a record as held by this container; a record with blob values then registers with the blob cache
  /// when the container can load blobs again. Descendants call it for every record they take.
  void Adopt(TDLRecData &Item);

private:
  TDataSet *FDataSet;
  QHash<QString, int> FFields;
  QHash<const TField *, int> FFieldPointers;
  std::vector<QString> FFieldNames;
  std::vector<TFieldType> FFieldTypes;
  int FRecNoPosition = -1;
};
