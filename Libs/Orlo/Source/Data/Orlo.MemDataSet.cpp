/*
 * Keeps a dataset's records in memory and identifies each one by a number that travels as a 4-byte
 * bookmark. The container numbers record data as it makes them and later finds a record by
 * searching for its number, so a record may change position without spoiling its bookmark. Zero
 * stands for no record, which works because numbering starts at 1. The dataset supplies this
 * container through CreateRecs and derives field definitions from its fields when it has none.
 */
#include "Orlo.MemDataSet.h"

#include "Platform.SysUtils.h"

#include <QtEndian>

namespace {

// The number is put into little-endian order first, so 258 gives the bytes 02 01 00 00 on any
// processor.
TBookmark NumberToBookmark(quint32 Number) {
  const quint32 Stored = qToLittleEndian(Number);
  return TBookmark(reinterpret_cast<const char *>(&Stored), sizeof(Stored));
}

// The number of a 4-byte bookmark; 0 (no record) for any other size.
quint32 BookmarkToNumber(const TBookmark &Bookmark) {
  if (Bookmark.size() != 4)
    return 0;
  return qFromLittleEndian<quint32>(Bookmark.constData());
}

// The cast relies on CreateRecData having attached a TMemBookmarkData; record data with another
// bookmark class must not get here.
quint32 NumberOf(const TDLRecData *RecData) {
  return static_cast<const TMemBookmarkData *>(RecData->BookmarkData())->Number();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TMemBookmarkData

void TMemBookmarkData::UpdateBookmark(qint64 CurRec) {
  TDLDataSetData *Container = RecData()->DataSetData();
  // A position outside 0 to Count() - 1 keeps the present number instead of resetting it to 0.
  if (CurRec < 0 || CurRec >= Container->Count())
    return;
  if (TDLRecData *Item = Container->GetItems(CurRec))
    FBookmarkData = NumberOf(Item);
}

TBookmark TMemBookmarkData::GetBookmarkPtr() const { return NumberToBookmark(FBookmarkData); }

void TMemBookmarkData::GetBookmarkData(TBookmark &Data) const { Data = NumberToBookmark(FBookmarkData); }

void TMemBookmarkData::SetBookmarkData(const TBookmark &Data) { FBookmarkData = BookmarkToNumber(Data); }

TBookmark TMemBookmarkData::GetBookmark() const { return NumberToBookmark(FBookmarkData); }

void TMemBookmarkData::SetBookmark(const TBookmark &Value) {
  ORLO_ASSERT(Value.size() == 4);
  FBookmarkData = BookmarkToNumber(Value);
}

// ---------------------------------------------------------------------------------------------------------
// TDLMemDataSetData

TDLMemDataSetData::TDLMemDataSetData(TDataSet *DataSet) : TDLListData(DataSet) {}

TDLMemDataSetData::~TDLMemDataSetData() = default;

std::unique_ptr<TDLRecData> TDLMemDataSetData::CreateRecData(TDLRecDataClass RecDataClass) {
  std::unique_ptr<TDLRecData> Result = RecDataClass(this, &MakeBookmarkData<TMemBookmarkData>);
  // The counter is raised before use, so the first record gets 1. Deleting does not lower it:
  // after 1, 2 and 3 are made and 3 is deleted, the next record gets 4.
  static_cast<TMemBookmarkData *>(Result->BookmarkData())->SetNumber(++FLastBookmark);
  return Result;
}

qint64 TDLMemDataSetData::GetBookmarkIndex(const TBookmark &Bookmark) const {
  const quint32 Number = BookmarkToNumber(Bookmark);
  // A bookmark of the wrong size decodes to 0 and ends here, without a walk through the list.
  if (Number == 0)
    return -1;
  for (qint64 Index = 0; Index < Count(); ++Index)
    if (NumberOf(GetItems(Index)) == Number)
      return Index;
  return -1;
}

bool TDLMemDataSetData::BookmarkValid(const TBookmark &Bookmark) const {
  return Bookmark.size() == 4 && GetBookmarkIndex(Bookmark) >= 0;
}

int TDLMemDataSetData::CompareBookmarks(const TBookmark &Bookmark1, const TBookmark &Bookmark2) const {
  // Equality is tested first, so two empty bookmarks give 0 and the tests below see at most one
  // empty side.
  if (Bookmark1 == Bookmark2)
    return 0;
  if (Bookmark1.isEmpty())
    return -1;
  if (Bookmark2.isEmpty())
    return 1;
  const quint32 A = BookmarkToNumber(Bookmark1), B = BookmarkToNumber(Bookmark2);
  // The order is that of creation, not of position: record 5 compares greater than record 2 even
  // when sorting has put it first. The numbers are compared, not subtracted, because 1 - 2 would
  // wrap to a large unsigned value.
  return A < B ? -1 : (A > B ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------------
// TDLMemDataSet

TDLMemDataSet::TDLMemDataSet(QObject *Owner) : TDLDataSet(Owner) {}

TDLMemDataSet::~TDLMemDataSet() {
  // An exception must not leave a destructor, since that would end the program, so one from Close
  // is handled here.
  try {
    Close();
  } catch (...) {
    InternalHandleException();
  }
}

void TDLMemDataSet::CreateDataSet() {
  for (int Index = 0; Index < FieldCount(); ++Index) {
    const TField *Field = Fields()[Index];
    FieldDefs().Add(Field->FieldName(), Field->DataType(), Field->Size(), Field->Required());
  }
}

bool TDLMemDataSet::Sortable() const { return true; }

void TDLMemDataSet::InternalInitFieldDefs() {
  // The test keeps definitions that are already there, such as those from an earlier CreateDataSet
  // call, from being added a second time.
  if (FieldDefs().Count() == 0)
    CreateDataSet();
}

std::unique_ptr<TDLDataSetData> TDLMemDataSet::CreateRecs() { return std::make_unique<TDLMemDataSetData>(this); }

void TDLMemDataSet::InternalRefresh() { CheckActive(); }

bool TDLMemDataSet::FilterChangeReopens() const { return false; }
