/*
 * Serves records by absolute position from a window of loaded records, where the record at
 * position P sits at list place P - FOffset. A request outside the window goes through
 * EnsureLoaded, which picks a new start, empties the window and calls the loader, and the loader
 * fills it again through Append. Emptied windows pass their records to a spare list that
 * TakeSpareRecord draws from. Positions are 0-based while record indexes and bookmark numbers are
 * 1-based, so the code converts by one at each crossing. Read-only containers find bookmarks by
 * number; editable ones fall back on key bytes once the update count has changed.
 */
#include "Orlo.Data.BufferedData.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.DataSet.h"

#include "Platform.SysUtils.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr qint64 MaxInt64 = std::numeric_limits<qint64>::max();

// A - B held at the ends of the 64-bit range instead of wrapping. Overflow with a positive B can
// only be downwards, so the minimum is the answer; with a negative B it can only be upwards.
qint64 SaturatingSub(qint64 A, qint64 B) {
  qint64 Result = 0;
  if (__builtin_sub_overflow(A, B, &Result))
    return B > 0 ? std::numeric_limits<qint64>::min() : MaxInt64;
  return Result;
}

void AppendUInt32(QByteArray &Data, quint32 Value) {
  char Bytes[4];
  qToLittleEndian(Value, Bytes);
  Data.append(Bytes, 4);
}

void AppendUInt64(QByteArray &Data, quint64 Value) {
  char Bytes[8];
  qToLittleEndian(Value, Bytes);
  Data.append(Bytes, 8);
}

// The caller must have checked that four bytes exist at Offset; nothing is checked here.
quint32 ReadUInt32(const QByteArray &Data, qsizetype Offset) {
  return qFromLittleEndian<quint32>(Data.constData() + Offset);
}

quint64 ReadUInt64(const QByteArray &Data, qsizetype Offset) {
  return qFromLittleEndian<quint64>(Data.constData() + Offset);
}

int Sign(qint64 Value) { return Value < 0 ? -1 : Value > 0 ? 1 : 0; }

} // namespace

// ----- TDLBufferedData -----

TDLBufferedData::TDLBufferedData(TDataSet *DataSet) : TDLListData(DataSet) {}

TDLBufferedData::~TDLBufferedData() = default;

// May call the loader, so a pointer obtained earlier from this container can be stale after asking
// for a position outside the window.
TDLRecData *TDLBufferedData::GetItems(qint64 Index) const {
  // Reading a record may move the window: the container's state changes under a const read.
  auto *Self = const_cast<TDLBufferedData *>(this);
  if (!Self->EnsureLoaded(Index)) {
    // An owner that counts records has already had its load in EnsureLoaded, so the position is
    // simply out of reach. A count of 0 may only mean that nothing was fetched yet, and gets one
    // attempt at loading everything.
    if (GetCount() != 0)
      return nullptr;
    // The offset goes to 0 before the load because Append numbers records from it.
    Self->SetOffset(0);
    Self->DoLoadRecords(0, MaxInt64);
    Self->FLastRecNo = std::max(FLastRecNo, LoadedCount());
    if (!InWindow(Index))
      return nullptr;
  }
  return WindowItem(Index);
}

// The base list knows only places inside the window, so the position is made relative after the
// window has moved, not before.
void TDLBufferedData::SetItems(qint64 Index, std::unique_ptr<TDLRecData> Value) {
  EnsureLoaded(Index);
  TDLListData::SetItems(Index - FOffset, std::move(Value));
}

qint64 TDLBufferedData::GetCount() const {
  const auto *Owner = qobject_cast<const TDLDataSet *>(DataSet());
  // An owner that answers from this container would ask again and again; the window's count stands in.
  if (!Owner || FCounting)
    return LoadedCount();
  // Set while the owner counts, so that a nested call from UnfilteredCount gets the window's count
  // instead of recursing. It is reset on the exception path too, or later calls would keep
  // answering with the window's count.
  FCounting = true;
  try {
    const qint64 Result = Owner->UnfilteredCount();
    FCounting = false;
    return Result;
  } catch (...) {
    FCounting = false;
    throw;
  }
}

// Writes FLimit directly rather than through SetLimit, so the loaded records stay. The limit only
// grows here: with 512, a buffer count of 100 changes nothing, and 300 gives 600.
void TDLBufferedData::UpdateBufferCount() {
  if (DataSet())
    FLimit = std::max(FLimit, 2 * qint64(DataSet()->BufferCount()));
}

void TDLBufferedData::Delete(qint64 Index) {
  EnsureLoaded(Index);
  TDLListData::Delete(Index - FOffset);
  // Records behind the deleted one moved up a place, so their indexes must be set again.
  Renumber();
}

void TDLBufferedData::ClearOverfullWindow() {
  if (LoadedCount() >= 2 * FLimit)
    Clear();
}

qint64 TDLBufferedData::Append(std::unique_ptr<TDLRecData> Item) {
  ClearOverfullWindow();
  // The raw pointer is taken first because Item is empty after the move; the list owns the record
  // from then on.
  TDLRecData *Record = Item.get();
  // With the offset at 744, the first record appended to an empty window gets number 745, which is
  // position 744 counted from 1.
  const qint64 Result = FOffset + TDLListData::Append(std::move(Item));
  Record->SetIndex(Result);
  return Result;
}

// With offset 744 and 512 records loaded, positions 744 to 1256 are inserted without a load, 1256
// going behind the last record.
void TDLBufferedData::Insert(qint64 Index, std::unique_ptr<TDLRecData> Item) {
  ClearOverfullWindow();
  // The position just past the window's last record is the window's own end: the window stays.
  if (Index < FOffset || Index > FOffset + LoadedCount())
    EnsureLoaded(Index);
  // A position the window could not be placed over lies past the end of the data: the record goes last.
  const qint64 Position = std::clamp<qint64>(SaturatingSub(Index, FOffset), 0, LoadedCount());
  TDLListData::Insert(Position, std::move(Item));
  Renumber();
}

void TDLBufferedData::InvalidateWindow() { Clear(); }

// Takes the records out of the list before recycling them; those the spare list has no room for
// are freed. FOffset is left alone.
void TDLBufferedData::Clear() { KeepSpare(TakeAll()); }

void TDLBufferedData::PlaceWindow(qint64 Offset, std::vector<std::unique_ptr<TDLRecData>> Records) {
  // The offset must be right before the appends, which number from it. SetOffset empties the
  // window only when the value changes, hence the separate Clear. Append is virtual, so derived
  // containers set their bookmark numbers here as well.
  SetOffset(Offset);
  Clear();
  for (std::unique_ptr<TDLRecData> &Record : Records)
    Append(std::move(Record));
  if (LoadedCount() > 0)
    FLastRecNo = std::max(FLastRecNo, FOffset + LoadedCount());
}

void TDLBufferedData::KeepSpare(std::vector<std::unique_ptr<TDLRecData>> Records) {
  // Room for two full loads, 1024 records at a limit of 512, with a ceiling of 131072. A negative
  // limit keeps none.
  const size_t Keep = size_t(std::clamp<qint64>(2 * FLimit, 0, 2 * 65536));
  for (std::unique_ptr<TDLRecData> &Record : Records) {
    if (FSpare.size() >= Keep)
      break;
    // Recycled on the way in, so a record taken from the spare list needs no further reset.
    Record->Recycle();
    FSpare.push_back(std::move(Record));
  }
}

std::unique_ptr<TDLRecData> TDLBufferedData::TakeSpareRecord() {
  if (FSpare.empty())
    return nullptr;
  // Ownership passes to the caller; the record kept last is handed out first.
  std::unique_ptr<TDLRecData> Result = std::move(FSpare.back());
  FSpare.pop_back();
  return Result;
}

bool TDLBufferedData::AllRecordsLoaded() const { return GetCount() == LoadedCount(); }

bool TDLBufferedData::Sortable() const { return AllRecordsLoaded(); }

void TDLBufferedData::Sort(TField *Field, bool Ascending) {
  // Sorting a part of the data would give positions that disagree with the owner's order, so a
  // partial window is refused.
  ORLO_ASSERT(AllRecordsLoaded());
  TDLListData::Sort(Field, Ascending);
}

TFieldTypes TDLBufferedData::SupportedTypes() {
  return {ftString, ftBoolean,    ftFloat,    ftCurrency, ftDate,    ftTime,    ftDateTime,
          ftBlob,   ftMemo,       ftGraphic,  ftWideString, ftLargeint, ftGuid, ftWideMemo};
}

TFieldType TDLBufferedData::DataTypeToSupportedDataType(TFieldType DataType) {
  return MapDataType(SupportedTypes(), DataType);
}

// The check comes first, so a refused value leaves the window and offset as they were. Records
// held under the old offset would be found at wrong positions, so a real change drops them.
void TDLBufferedData::SetOffset(qint64 Value) {
  if (Value < 0)
    throw Exception(QStringLiteral("Invalid offset"));
  if (Value != FOffset)
    Clear();
  FOffset = Value;
}

void TDLBufferedData::SetLimit(qint64 Value) {
  // Clear runs before the new limit is stored, so the number of spare records kept follows the old
  // limit.
  if (Value != FLimit)
    Clear();
  FLimit = Value;
}

bool TDLBufferedData::InWindow(qint64 Index) const { return Index >= FOffset && Index - FOffset < LoadedCount(); }

// Loads at most once and then reports whether Index was reached, so false is a normal answer past
// the end of the data. Without smart buffering, Index 1000 and a limit of 512 give a start of 744,
// leaving room on both sides.
bool TDLBufferedData::EnsureLoaded(qint64 Index) {
  if (!InWindow(Index)) {
    qint64 Start = 0;
    if (FSmartBuffering) {
      // The direction is judged against the current window's start. The step count carries over
      // between calls, so one change of direction shifts the placing by half a window rather than
      // all at once.
      if (FOffset < Index) {
        if (FBackSteps > 0)
          --FBackSteps;
      } else if (FBackSteps < 2) {
        ++FBackSteps;
      }
      // Limit x steps / 2, without forming the product.
      Start = SaturatingSub(Index, FBackSteps == 2 ? FLimit : FBackSteps == 1 ? FLimit / 2 : 0);
    } else {
      Start = SaturatingSub(Index, FLimit / 2);
    }
    // Keeps Index within the records asked for. After two backward steps at limit 512, Index 1000
    // gives 488, whose last record would be 999; raising the start to 489 makes 1000 the last one.
    Start = std::max(Start, SaturatingSub(Index, FLimit) + 1);
    Start = std::max<qint64>(Start, 0);
    // Leaves room for a whole load below the top of the range, so that start plus limit cannot
    // overflow.
    Start = std::min(Start, SaturatingSub(MaxInt64, std::max<qint64>(FLimit, 0)));
    SetOffset(Start);
    // The loader is asked even when the start equals the old offset and SetOffset emptied nothing;
    // it has to replace the records itself.
    DoLoadRecords(FOffset, FLimit);
  }
  if (LoadedCount() > 0)
    FLastRecNo = std::max(FLastRecNo, FOffset + LoadedCount());
  return InWindow(Index);
}

void TDLBufferedData::DoLoadRecords(qint64 Offset, qint64 Limit) {
  if (FOnLoadRecords.IsAssigned())
    FOnLoadRecords(this, Offset, Limit);
}

void TDLBufferedData::Renumber() {
  const qint64 Count = LoadedCount();
  // The base class's GetItems is named explicitly: it takes list places and never moves the
  // window, unlike the override.
  for (qint64 I = 0; I < Count; ++I)
    TDLListData::GetItems(I)->SetIndex(FOffset + I + 1);
}

// ----- bookmarks -----

void TBufferedBookmarkData::GetBookmarkData(TBookmark &Data) const {
  Q_UNUSED(Data);
  RaiseAssertionFailed("a paged container's bookmark is not copied to a raw buffer", __FILE__, __LINE__);
}

void TBufferedReadOnlyBookmarkData::UpdateBookmark(qint64 CurRec) { FBookmarkData = quint64(CurRec + 1); }

// Number 0 stands for no record, since record numbers start at 1.
void TBufferedReadOnlyBookmarkData::SetBookmarkData(const TBookmark &Data) {
  FBookmarkData = Data.size() == 8 ? ReadUInt64(Data, 0) : 0;
}

TBookmark TBufferedReadOnlyBookmarkData::GetBookmark() const {
  QByteArray Result;
  AppendUInt64(Result, FBookmarkData);
  return Result;
}

void TBufferedReadOnlyBookmarkData::SetBookmark(const TBookmark &Value) {
  ORLO_ASSERT(Value.size() == 8);
  FBookmarkData = ReadUInt64(Value, 0);
}

// ----- TDLBufferedReadOnlyData -----

std::unique_ptr<TDLRecData> TDLBufferedReadOnlyData::CreateRecData(TDLRecDataClass RecDataClass) {
  return RecDataClass(this, &MakeBookmarkData<TBufferedReadOnlyBookmarkData>);
}

void TDLBufferedReadOnlyData::Delete(qint64 Index) {
  Q_UNUSED(Index);
  throw Exception(QStringLiteral("Dataset is read-only"));
}

qint64 TDLBufferedReadOnlyData::Append(std::unique_ptr<TDLRecData> Item) {
  // Held before the move, because the bookmark can be numbered only once the base has placed the
  // record. A record with another bookmark class is left as it is.
  TDLRecData *Record = Item.get();
  const qint64 Result = TDLBufferedData::Append(std::move(Item));
  if (auto *Bookmark = dynamic_cast<TBufferedReadOnlyBookmarkData *>(Record->BookmarkData()))
    Bookmark->SetNumber(quint64(Result));
  return Result;
}

qint64 TDLBufferedReadOnlyData::GetBookmarkIndex(const TBookmark &Bookmark) const {
  if (Bookmark.size() != 8)
    return -1;
  const quint64 Number = ReadUInt64(Bookmark, 0);
  // Numbers above the signed maximum would turn negative in the conversion below, so they count as
  // not found, like 0.
  if (Number == 0 || Number > quint64(MaxInt64))
    return -1;
  return qint64(Number) - 1;
}

bool TDLBufferedReadOnlyData::BookmarkValid(const TBookmark &Bookmark) const {
  if (Bookmark.size() != 8)
    return false;
  const quint64 Number = ReadUInt64(Bookmark, 0);
  // A negative record count is raised to 0 before the unsigned conversion; -1 would otherwise
  // become a huge number and accept almost any bookmark.
  return Number != 0 && DataSet() && Number <= quint64(std::max<qint64>(DataSet()->RecordCount(), 0));
}

int TDLBufferedReadOnlyData::CompareBookmarks(const TBookmark &Bookmark1, const TBookmark &Bookmark2) const {
  if (Bookmark1 == Bookmark2)
    return 0;
  if (Bookmark1.isEmpty())
    return -1;
  if (Bookmark2.isEmpty())
    return 1;
  // A bookmark of the wrong size counts as 0 and so sorts before every numbered one.
  const quint64 A = Bookmark1.size() == 8 ? ReadUInt64(Bookmark1, 0) : 0;
  const quint64 B = Bookmark2.size() == 8 ? ReadUInt64(Bookmark2, 0) : 0;
  return A < B ? -1 : A > B ? 1 : 0;
}

// ----- TBookmarkRec -----

TBookmarkRec TBookmarkRec::Encode(quint32 UpdateCount, quint64 RecNo, const QByteArray &Key) {
  // The order of the appends fixes the layout: marker at 0, update count at 4, record number at 8,
  // key length at 16, key from 20. The reading methods use these offsets directly.
  TBookmarkRec Result;
  Result.FData.reserve(HeaderSize + Key.size());
  AppendUInt32(Result.FData, Marker);
  AppendUInt32(Result.FData, UpdateCount);
  AppendUInt64(Result.FData, RecNo);
  AppendUInt32(Result.FData, quint32(Key.size()));
  Result.FData.append(Key);
  return Result;
}

QByteArray TBookmarkRec::FromBytes(const QByteArray &Data) {
  if (Data.size() < HeaderSize || ReadUInt32(Data, 0) != Marker)
    return {};
  // Read as signed, so a length with the top bit set is negative and refused. The size test
  // subtracts the header rather than adding it to the length, which could overflow. A key length
  // of 4 in 30 bytes returns the first 24.
  const qint32 KeySize = qint32(ReadUInt32(Data, 16));
  if (KeySize <= 0 || Data.size() - HeaderSize < KeySize)
    return {};
  return Data.left(HeaderSize + KeySize);
}

quint32 TBookmarkRec::UpdateCount() const { return IsValid() ? ReadUInt32(FData, 4) : 0; }

quint64 TBookmarkRec::RecNo() const { return IsValid() ? ReadUInt64(FData, 8) : 0; }

QByteArray TBookmarkRec::Key() const { return IsValid() ? FData.mid(HeaderSize) : QByteArray(); }

int TBookmarkRec::CompareTo(const TBookmarkRec &Other) const {
  // Record numbers are comparable only while no write lies between the two encodings; after one,
  // the same number may mean another record.
  if (UpdateCount() == Other.UpdateCount()) {
    const quint64 A = RecNo();
    const quint64 B = Other.RecNo();
    return A < B ? -1 : A > B ? 1 : 0;
  }
  const QByteArray A = Key();
  const QByteArray B = Other.Key();
  const qsizetype Common = std::min(A.size(), B.size());
  // Bytes are compared as unsigned, so 0x80 sorts after 0x7F even where char is signed.
  for (qsizetype I = 0; I < Common; ++I)
    if (A[I] != B[I])
      return Sign(int(quint8(A[I])) - int(quint8(B[I])));
  return 0;
}

// ----- TBufferedEditableBookmarkData -----

void TBufferedEditableBookmarkData::UpdateBookmark(qint64 CurRec) { FRecNo = quint64(CurRec + 1); }

void TBufferedEditableBookmarkData::SetBookmarkData(const TBookmark &Data) { FRecNo = TBookmarkRec(Data).RecNo(); }

TBookmark TBufferedEditableBookmarkData::GetBookmark() const {
  const auto *Container = dynamic_cast<const TDLBufferedEditableData *>(RecData()->DataSetData());
  const quint32 UpdateCount = Container ? Container->UpdateCount() : 0;
  const QByteArray Encoded = TBookmarkRec::Encode(UpdateCount, FRecNo, GetKeyValue()).Data();
  // The stored copy is replaced only when the bytes differ, so repeated reads of an unchanged
  // record return the same data.
  if (Encoded != FBookmarkData)
    FBookmarkData = Encoded;
  return FBookmarkData;
}

// The leading marker keeps the key from being empty even without key fields, which FromBytes
// requires of a valid bookmark. A null field followed by a 4-byte value gives 4 + 1 + (1 + 4 + 4)
// = 14 bytes.
QByteArray TBufferedEditableBookmarkData::GetKeyValue() const {
  QByteArray Result;
  AppendUInt32(Result, TBookmarkRec::Marker);
  TDLRecData *Record = RecData();
  const auto *DataSet = qobject_cast<const TDLDataSet *>(Record->DataSetData()->DataSet());
  if (!DataSet)
    return Result;
  QStringList Names;
  SplitIdentifierList(DataSet->KeyFieldNames(), Names, QLatin1Char(';'));
  for (const QString &Name : Names) {
    TField *Field = DataSet->FieldByName(Name);
    if (Record->GetHasData(Field)) {
      const QByteArray Value = Record->GetRawData(Field);
      Result.append(char(1));
      // The length separates neighbouring values: without it "ab" then "c" would differ from "a"
      // then "bc" only by where the flag bytes fall.
      AppendUInt32(Result, quint32(Value.size()));
      Result.append(Value);
    } else {
      Result.append(char(0));
    }
  }
  return Result;
}

// ----- TDLBufferedEditableData -----

std::unique_ptr<TDLRecData> TDLBufferedEditableData::CreateRecData(TDLRecDataClass RecDataClass) {
  return RecDataClass(this, &MakeBookmarkData<TBufferedEditableBookmarkData>);
}

qint64 TDLBufferedEditableData::Append(std::unique_ptr<TDLRecData> Item) {
  TDLRecData *Record = Item.get();
  const qint64 Result = TDLBufferedData::Append(std::move(Item));
  if (auto *Bookmark = dynamic_cast<TBufferedEditableBookmarkData *>(Record->BookmarkData()))
    Bookmark->SetRecNo(quint64(Result));
  return Result;
}

void TDLBufferedEditableData::Insert(qint64 Index, std::unique_ptr<TDLRecData> Item) {
  // Taken before the move, since Item no longer holds the record afterwards.
  TDLRecData *Record = Item.get();
  TDLBufferedData::Insert(Index, std::move(Item));
  if (auto *Bookmark = dynamic_cast<TBufferedEditableBookmarkData *>(Record->BookmarkData()))
    Bookmark->SetRecNo(quint64(Index + 1));
}

// Goes through GetItems and so may move the window; callers that want no load test InWindow first.
bool TDLBufferedEditableData::KeyMatches(qint64 Index, const QByteArray &Key) const {
  TDLRecData *Record = GetItems(Index);
  if (!Record)
    return false;
  const auto *Bookmark = dynamic_cast<const TBufferedEditableBookmarkData *>(Record->BookmarkData());
  return Bookmark && Bookmark->GetKeyValue() == Key;
}

qint64 TDLBufferedEditableData::GetBookmarkIndex(const TBookmark &Bookmark) const {
  const TBookmarkRec Rec(Bookmark);
  // At an unchanged update count the number is trusted without loading or comparing anything:
  // record number 745 gives position 744.
  if (Rec.IsValid() && Rec.UpdateCount() == FUpdateCount && Rec.RecNo() != 0 && Rec.RecNo() <= quint64(MaxInt64)) {
    FLastBookmarkIndex = qint64(Rec.RecNo()) - 1;
    return FLastBookmarkIndex;
  }
  const QByteArray Key = Rec.Key();
  qint64 Found = -1;
  // Only an invalid bookmark has an empty key here, and it ends as not found without a search.
  if (!Key.isEmpty()) {
    // Near the last answer first: a bookmark is usually asked for again at or next to it.
    for (const qint64 Candidate : {FLastBookmarkIndex, FLastBookmarkIndex + 1, FLastBookmarkIndex - 1}) {
      if (Candidate >= 0 && InWindow(Candidate) && KeyMatches(Candidate, Key)) {
        Found = Candidate;
        break;
      }
    }
    if (Found < 0) {
      // The whole window is searched next because this needs no load.
      const qint64 Start = Offset();
      const qint64 End = Start + LoadedCount();
      for (qint64 Candidate = Start; Candidate < End && Found < 0; ++Candidate)
        if (InWindow(Candidate) && KeyMatches(Candidate, Key))
          Found = Candidate;
    }
    if (Found < 0) {
      // Every position of the data, window after window (the container's positions, whatever the filter).
      // The scan stops at the first position past the end of the data (records are consecutive).
      const qint64 Count = GetCount();
      // A negative count means the size is unknown, and then the first missing record ends the
      // scan. This step may load the entire result window by window and leaves the window where it
      // stopped.
      for (qint64 Candidate = 0; (Count < 0 || Candidate < Count) && Found < 0; ++Candidate) {
        if (!GetItems(Candidate))
          break;
        if (KeyMatches(Candidate, Key))
          Found = Candidate;
      }
    }
  }
  // A failed search stores -1, after which only position 0 of the three nearby candidates can pass
  // the test for the next key search.
  FLastBookmarkIndex = Found;
  return Found;
}

int TDLBufferedEditableData::CompareBookmarks(const TBookmark &Bookmark1, const TBookmark &Bookmark2) const {
  if (Bookmark1 == Bookmark2)
    return 0;
  if (Bookmark1.isEmpty())
    return -1;
  if (Bookmark2.isEmpty())
    return 1;
  return TBookmarkRec(Bookmark1).CompareTo(TBookmarkRec(Bookmark2));
}
