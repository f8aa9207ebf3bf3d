/*
 * Stores one dataset record as a byte string and a flag byte per field, and limits the memory
 * taken by loaded blobs across the process. A container fixes the field order when it is built;
 * records size their arrays from it and must not outlive it. Loaders write by position into shared
 * small-value storage, while field writes go to a byte array per field; both kinds of read look at
 * the field's block reference first to find the bytes. Once a container adopts a record, its
 * reloadable blobs enter a process-wide list, which empties the oldest records when the total
 * passes the limit.
 */
#include "Orlo.DataSet.Data.h"

#include "Orlo.System.DataCompare.h"
#include "Orlo.System.DataConversion.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// The three bits are independent: a blob can be not null (1) while its bytes are not loaded (2
// clear). `SaveToStream` writes the flag byte as it is, so changing these values changes the
// stream form.
constexpr quint8 FlagHasData = 1;
constexpr quint8 FlagFullData = 2;
constexpr quint8 FlagModified = 4;
// The largest value storage a record keeps for its next value once the value is gone.
constexpr qsizetype KeptValueCapacity = 256;
// Loaded values up to this size go into the record's value block; the block holds at most BlockLimit bytes
// (a value rewritten larger again and again goes to its own storage once the block is full).
constexpr qsizetype BlockValueLimit = 64;
constexpr qsizetype BlockLimit = 4096;
// A block larger than this is let go when the record is emptied.
constexpr qsizetype KeptBlockCapacity = 1024;

bool IsBlobType(TFieldType Type) { return Type == ftBlob || Type == ftGraphic; }

// These types pass through field buffers as a `QString`; the other types use a fixed-size value.
bool IsTextType(TFieldType Type) {
  return Type == ftString || Type == ftWideString || Type == ftMemo || Type == ftWideMemo;
}

// The message states the condition that should have held, so it reads as the opposite of what
// happened.
[[noreturn]] void RaiseUnsupported(TFieldType Type) {
  RaiseAssertionFailed(qPrintable(QStringLiteral("field type %1 has a buffer form").arg(FieldTypeToName(Type))),
                       __FILE__, __LINE__);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TBookmarkData

TBookmarkData::TBookmarkData(TDLRecData *RecData) : FRecData(RecData) {}

TBookmarkData::~TBookmarkData() = default;

void TBookmarkData::UpdateBookmark(qint64 CurRec) { Q_UNUSED(CurRec); }

// ---------------------------------------------------------------------------------------------------------
// TDLRecData

TDLRecData::TDLRecData(TDLDataSetData *DataSetData, TBookmarkDataClass BookmarkClass) : FDataSetData(DataSetData) {
  ORLO_ASSERT(DataSetData != nullptr);
  ORLO_ASSERT(BookmarkClass != nullptr);
  // The arrays are sized once, from the container's field count at this moment. A zero flag byte
  // means null, not loaded and not modified.
  FFlags.resize(std::max(DataSetData->FieldCount(), 0));
  std::fill(FFlags.begin(), FFlags.end(), quint8(0));
  FRawData.resize(std::max(DataSetData->FieldCount(), 0));
  FBlockRefs.resize(std::max(DataSetData->FieldCount(), 0));
  std::fill(FBlockRefs.begin(), FBlockRefs.end(), TBlockRef());
  FBookmarkData = BookmarkClass(this);
}

// The blob list holds plain pointers. Without this removal its next count would call into a
// destroyed record.
TDLRecData::~TDLRecData() {
  BlobCache().Remove(this);
  FLiveMark = 0;
}

// Turns a field into its index in the record's arrays. An unknown field, or an index beyond this
// record's own arrays, raises instead of reaching foreign memory.
int TDLRecData::Position(const TField *Field) const {
  Q_ASSERT(IsLiveRecData());
  ORLO_ASSERT(Field != nullptr);
  const int Result = FDataSetData->GetFieldIndex(Field);
  if (Result < 0 || Result >= FieldCount())
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(Field->FieldName()));
  return Result;
}

// The setters that ask this return without an error, so copying a whole row leaves the row number
// alone; `SetIndex` is what writes it.
bool TDLRecData::IsRecNoField(const TField *Field) const {
  // Only a container with a row-number column has one to protect.
  return Field && FDataSetData->RecNoPosition() >= 0 &&
         Field->FieldName().compare(RecNoFieldName, Qt::CaseInsensitive) == 0;
}

// Gives room for exactly Size bytes, not initialised, which the caller must fill at once: a later
// call may move the block. References therefore hold offsets, not pointers. Example: an 8-byte
// inline value rewritten with 5 bytes stays in place and its recorded size becomes 5; writing 8
// bytes again then takes new room, and the old room stays unused until `Init`.
char *TDLRecData::ValueBuffer(int Pos, qsizetype Size) {
  TBlockRef &Ref = FBlockRefs[Pos];
  if (Size <= BlockValueLimit) {
    if (Ref.Place != TValuePlace::RawData && Size <= Ref.Size) {
      // In place (data() copies a block shared with another record first).
      Ref.Size = qint32(Size);
      return Ref.Place == TValuePlace::Inline ? FInline + Ref.Offset : FBlock.data() + Ref.Offset;
    }
    if (FInlineUsed + Size <= InlineValueBytes) {
      if (!FRawData[size_t(Pos)].isNull())
        FRawData[size_t(Pos)] = QByteArray();
      // Inline room is handed out in order and is not given back value by value; only `Init`
      // starts again at 0.
      Ref.Offset = FInlineUsed;
      Ref.Size = qint32(Size);
      Ref.Place = TValuePlace::Inline;
      FInlineUsed += qint32(Size);
      return FInline + Ref.Offset;
    }
    // The block at least doubles when it grows, to avoid a copy per value: with a capacity of 64,
    // 60 bytes used and 8 wanted, it reserves 128.
    const qsizetype Offset = FBlock.size();
    if (Offset + Size <= BlockLimit) {
      if (FBlock.capacity() < Offset + Size)
        FBlock.reserve(std::max({Offset + Size, 2 * FBlock.capacity(), BlockValueLimit}));
      FBlock.resize(Offset + Size);
      if (!FRawData[size_t(Pos)].isNull())
        FRawData[size_t(Pos)] = QByteArray();
      Ref.Offset = qint32(Offset);
      Ref.Size = qint32(Size);
      Ref.Place = TValuePlace::Block;
      return FBlock.data() + Offset;
    }
  }
  // The reset reference sends later reads to the field's own array; with the old one they would
  // still find the previous inline or block bytes.
  Ref = TBlockRef();
  // For 100 bytes a slot of up to 256 is reused, for 1000 bytes one of up to 2000. A slot shared
  // with another array is replaced, since resizing it would first copy bytes about to be
  // overwritten.
  QByteArray &Slot = FRawData[size_t(Pos)];
  // A slot much larger than the value (a blob before) is let go rather than kept for small values.
  if (Slot.isDetached() && Size <= Slot.capacity() && Slot.capacity() <= std::max(KeptValueCapacity, 2 * Size))
    Slot.resize(Size);
  else
    Slot = QByteArray(Size, Qt::Uninitialized);
  return Slot.data();
}

// Drops the bytes only; the flags are the caller's business. Small storage that is not shared is
// kept for the next value.
void TDLRecData::EmptyValue(int Pos) {
  FBlockRefs[Pos] = TBlockRef();
  QByteArray &Slot = FRawData[size_t(Pos)];
  if (Slot.isDetached() && Slot.capacity() <= KeptValueCapacity)
    Slot.resize(0);
  else
    Slot = QByteArray();
}

// Copies nothing, so the view holds only until the record is next written to or destroyed.
QByteArrayView TDLRecData::ViewAt(int Pos) const {
  const TBlockRef &Ref = FBlockRefs[Pos];
  if (Ref.Place != TValuePlace::RawData)
    return QByteArrayView(PlacedData(Ref), Ref.Size);
  return QByteArrayView(FRawData[size_t(Pos)]);
}

// Inline and block bytes are copied out, so the result stays valid after the record changes; a
// value in its own array is shared without a copy.
QByteArray TDLRecData::ValueAt(int Pos) const {
  const TBlockRef &Ref = FBlockRefs[Pos];
  if (Ref.Place == TValuePlace::RawData)
    return FRawData[size_t(Pos)];
  return Ref.Size > 0 ? QByteArray(PlacedData(Ref), Ref.Size) : QByteArray();
}

// As `ValueAt`, but inline and block bytes are borrowed, which spares an allocation per read. The
// result must be used up before the record changes and must not be handed to a caller.
QByteArray TDLRecData::TransientValueAt(int Pos) const {
  const TBlockRef &Ref = FBlockRefs[Pos];
  if (Ref.Place == TValuePlace::RawData)
    return FRawData[size_t(Pos)];
  return Ref.Size > 0 ? QByteArray::fromRawData(PlacedData(Ref), Ref.Size) : QByteArray();
}

void TDLRecData::SetSlot(int Pos, const QByteArray &Value) {
  FBlockRefs[Pos] = TBlockRef();
  FRawData[size_t(Pos)] = Value;
}

// The loader's way in, by position. It replaces the null and loaded flags but leaves the modified
// flag. HasData with Size 0 gives an empty value that is not null.
void TDLRecData::LoadValue(int Pos, const void *Buffer, qsizetype Size, bool HasData, bool FullData) {
  ORLO_ASSERT(Pos >= 0 && Pos < FieldCount());
  if (Pos == FDataSetData->RecNoPosition())
    return;
  if (Buffer && Size > 0)
    std::memcpy(ValueBuffer(Pos, Size), Buffer, size_t(Size));
  else
    EmptyValue(Pos);
  quint8 &Flags = FFlags[size_t(Pos)];
  // The flags must be final before `RegisterBlob`, which reads them.
  Flags = quint8(Flags & ~(FlagHasData | FlagFullData));
  if (HasData)
    Flags |= FlagHasData;
  if (FullData) {
    Flags |= FlagFullData;
    RegisterBlob(Pos);
  }
}

// Widens each byte to one UTF-16 unit, so the text must hold only characters below 128: "Ab" (41
// 62) is stored as 41 00 62 00. An empty or missing text is stored as empty, not as null.
void TDLRecData::LoadAsciiText(int Pos, const char *Text, qsizetype Length) {
  ORLO_ASSERT(Pos >= 0 && Pos < FieldCount());
  if (Pos == FDataSetData->RecNoPosition())
    return;
  if (Text && Length > 0) {
    // UTF-16 little-endian: the byte, then 0.
    char *Out = ValueBuffer(Pos, 2 * Length);
    for (qsizetype I = 0; I < Length; ++I) {
      Out[2 * I] = Text[I];
      Out[2 * I + 1] = 0;
    }
  } else {
    EmptyValue(Pos);
  }
  FFlags[size_t(Pos)] |= FlagHasData | FlagFullData;
  RegisterBlob(Pos);
}

// Prepares the record for another row. It no longer counts as held, so its blobs stay out of the
// blob list until a container adopts it again.
void TDLRecData::Recycle() {
  BlobCache().Remove(this);
  FHeld = false;
  FIndex = 0;
  FBookmarkFlag = bfCurrent;
  Init();
}

TFieldType TDLRecData::TypeAt(int Pos) const { return FDataSetData->FieldTypeAt(Pos); }

// The shared end of the field setters. It marks the value as loaded but leaves the null and
// modified flags to the caller.
void TDLRecData::StoreRaw(int Pos, const QByteArray &Value) {
  SetSlot(Pos, Value);
  FFlags[size_t(Pos)] |= FlagFullData;
  RegisterBlob(Pos);
}

// Needs the bytes and flags already in place. Adding can trigger a discard at once, and a blob
// that alone exceeds the limit is then dropped again, so callers must not count on the bytes
// afterwards.
void TDLRecData::RegisterBlob(int Pos) {
  // Only records a container holds and can load again; never a value being edited.
  if (FHeld && IsBlobType(TypeAt(Pos)) && !ViewAt(Pos).isEmpty() &&
      (FFlags[size_t(Pos)] & FlagModified) == 0 && FDataSetData->CanReloadBlobs())
    BlobCache().Add(this);
}

// Writes the number both to the index and, as 8 little-endian bytes, to the row-number column if
// there is one. `Init` empties that column, so the index must be set again after it.
void TDLRecData::SetIndex(qint64 Value) {
  FIndex = Value;
  const int Pos = FDataSetData->RecNoPosition();
  if (Pos >= 0 && Pos < FieldCount()) {
    qToLittleEndian(Value, ValueBuffer(Pos, 8));
    FFlags[size_t(Pos)] |= FlagHasData;
  }
}

// The bytes are copied without conversion, so both fields must have the same stored type.
void TDLRecData::CopyField(const TDLRecData &Source, TField *DestField, TField *SourceField) {
  if (IsRecNoField(DestField))
    return;
  const int Dest = Position(DestField);
  const int From = Source.Position(SourceField);
  // The value first, then the flags: a value the source has not fully loaded stays marked as not loaded.
  StoreRaw(Dest, Source.ValueAt(From));
  FFlags[size_t(Dest)] = Source.FFlags[size_t(From)] | FlagModified;
}

QByteArray TDLRecData::GetNativeData(TField *Field) const { return GetRawData(Field); }

void TDLRecData::SetNativeData(TField *Field, const QByteArray &Value) {
  if (IsRecNoField(Field))
    return;
  const int Pos = Position(Field);
  // Set before `StoreRaw`, so that an edited blob is not entered in the list of discardable ones.
  FFlags[size_t(Pos)] |= FlagModified;
  StoreRaw(Pos, Value);
}

// Empties every value but leaves the index and the held state as they are.
void TDLRecData::Init() {
  Q_ASSERT(IsLiveRecData());
  std::fill(FFlags.begin(), FFlags.end(), quint8(0));
  for (int Pos = 0; Pos < FieldCount(); ++Pos)
    EmptyValue(Pos);
  // Only valid once all references are reset: a reference left over would point into room that is
  // handed out again.
  FInlineUsed = 0;
  // A block still shared after `Assign` is just let go here; resizing it would copy it first.
  if (FBlock.isDetached() && FBlock.capacity() <= KeptBlockCapacity)
    FBlock.resize(0);
  else
    FBlock = QByteArray();
}

// Offsets can be copied as they stand because the inline bytes and the block keep their layout.
// The index, the bookmark and the held state are not taken over.
void TDLRecData::Assign(const TDLRecData &Source) {
  if (&Source == this)
    return;
  ORLO_ASSERT(Source.FieldCount() == FieldCount());
  // The value block is shared until either record writes into it.
  FBlock = Source.FBlock;
  std::memcpy(FInline, Source.FInline, size_t(Source.FInlineUsed));
  FInlineUsed = Source.FInlineUsed;
  for (qsizetype Pos = 0; Pos < FFlags.size(); ++Pos) {
    // The modified mark also protects the copied blobs from `DiscardBlobs`. A value not loaded in
    // the source stays marked as not loaded.
    FFlags[Pos] = Source.FFlags[Pos] | FlagModified;
    FRawData[Pos] = Source.FRawData[Pos];
    FBlockRefs[Pos] = Source.FBlockRefs[Pos];
  }
}

// Matches fields by name, so the two datasets may differ in order and number of fields. Fields
// that either container does not know are skipped, where `Position` would raise.
void TDLRecData::CopyFrom(const TDLRecData *Source) {
  if (!Source || !Source->FDataSetData || !Source->FDataSetData->DataSet() || !Source->FDataSetData->DataSet()->Active())
    return;
  TDataSet *From = Source->FDataSetData->DataSet();
  TDataSet *To = FDataSetData->DataSet();
  if (!To)
    return;
  for (int Index = 0; Index < From->FieldCount(); ++Index) {
    TField *SourceField = From->Fields()[Index];
    if (TField *DestField = To->FindField(SourceField->FieldName());
        DestField && FDataSetData->GetFieldIndex(DestField) >= 0 && Source->FDataSetData->GetFieldIndex(SourceField) >= 0)
      CopyField(*Source, DestField, SourceField);
  }
}

// False means null and leaves Buffer untouched; a null Buffer only asks whether there is a value.
// Buffer must match the container's type for the field: a `QString` for texts, otherwise the type
// in the matching case.
bool TDLRecData::GetField(TField *Field, void *Buffer) const {
  const int Pos = Position(Field);
  const TFieldType Type = TypeAt(Pos);
  const bool HasData = GetHasData(Field);
  if (!HasData || !Buffer)
    return HasData;
  // Borrowed bytes suffice here, as each case decodes them into Buffer before the method returns.
  const QByteArray Raw = TransientValueAt(Pos);
  if (IsTextType(Type)) {
    *static_cast<QString *>(Buffer) = BytesToString(Raw);
    return true;
  }
  switch (Type) {
  case ftInteger:
    *static_cast<qint32 *>(Buffer) = BytesToInteger(Raw);
    break;
  case ftLargeint:
    *static_cast<qint64 *>(Buffer) = BytesToInt64(Raw);
    break;
  case ftBoolean:
    *static_cast<quint8 *>(Buffer) = Raw.size() == 1 ? quint8(Raw[0]) : quint8(0);
    break;
  case ftFloat:
    *static_cast<double *>(Buffer) = BytesToDouble(Raw);
    break;
  case ftCurrency:
    *static_cast<TCurrency *>(Buffer) = BytesToCurrency(Raw);
    break;
  case ftDate:
  case ftTime:
  case ftDateTime:
    *static_cast<TDateTime *>(Buffer) = BytesToDateTime(Raw);
    break;
  case ftGuid:
    *static_cast<TGUID *>(Buffer) = BytesToGUID(Raw);
    break;
  // Blobs and graphics end here too; they are read through `GetBlobData`.
  default:
    RaiseUnsupported(Type);
  }
  return true;
}

// A null Buffer stores null, while a Buffer holding an empty text stores an empty value that is
// not null.
void TDLRecData::SetField(TField *Field, const void *Buffer) {
  if (IsRecNoField(Field))
    return;
  const int Pos = Position(Field);
  const TFieldType Type = TypeAt(Pos);
  QByteArray Value;
  // The value is converted and its type checked before anything in the record changes, so a raised
  // error leaves the old value and flags.
  if (Buffer) {
    if (IsTextType(Type))
      Value = StringToBytes(*static_cast<const QString *>(Buffer));
    else
      switch (Type) {
      case ftInteger:
        Value = IntegerToBytes(*static_cast<const qint32 *>(Buffer));
        break;
      case ftLargeint:
        Value = Int64ToBytes(*static_cast<const qint64 *>(Buffer));
        break;
      case ftBoolean:
        Value = QByteArray(1, char(*static_cast<const quint8 *>(Buffer)));
        break;
      case ftFloat:
        Value = DoubleToBytes(*static_cast<const double *>(Buffer));
        break;
      case ftCurrency:
        Value = CurrencyToBytes(*static_cast<const TCurrency *>(Buffer));
        break;
      case ftDate:
      case ftTime:
      case ftDateTime:
        Value = DateTimeToBytes(*static_cast<const TDateTime *>(Buffer));
        break;
      case ftGuid:
        Value = GUIDToBytes(*static_cast<const TGUID *>(Buffer));
        break;
      default:
        RaiseUnsupported(Type);
      }
  } else if (!IsTextType(Type) && FieldBufferKind(Type) == TFieldBufferKind::None)
    RaiseUnsupported(Type);
  quint8 &Flags = FFlags[size_t(Pos)];
  // Example: flags 3 (not null, loaded) with a null Buffer become 6 (loaded, modified): the null
  // is itself an edited value.
  Flags = quint8((Flags & ~FlagHasData) | (Buffer ? FlagHasData : 0) | FlagModified);
  StoreRaw(Pos, Value);
}

QByteArray TDLRecData::GetBlobData(TField *Field) const { return ValueAt(Position(Field)); }

// Replaces the bytes and marks them as loaded; the null and modified flags are set separately.
void TDLRecData::SetBlobData(TField *Field, const QByteArray &Value) {
  if (IsRecNoField(Field))
    return;
  SetRawData(Field, Value);
}

void TDLRecData::UpdateBookmark(qint64 CurRec) { FBookmarkData->UpdateBookmark(CurRec); }

// The row-number column counts as not null even before `SetIndex` has filled it.
bool TDLRecData::GetHasData(TField *Field) const {
  if (IsRecNoField(Field))
    return true;
  return (FFlags[size_t(Position(Field))] & FlagHasData) != 0;
}

// Changes the flag alone, not the bytes. The text field classes use it after writing an empty
// text, to keep that apart from null.
void TDLRecData::SetHasData(TField *Field, bool Value) {
  quint8 &Flags = FFlags[size_t(Position(Field))];
  Flags = quint8(Value ? (Flags | FlagHasData) : (Flags & ~FlagHasData));
}

bool TDLRecData::GetModified(TField *Field) const { return (FFlags[size_t(Position(Field))] & FlagModified) != 0; }

void TDLRecData::SetModified(TField *Field, bool Value) {
  if (IsRecNoField(Field))
    return;
  quint8 &Flags = FFlags[size_t(Position(Field))];
  Flags = quint8(Value ? (Flags | FlagModified) : (Flags & ~FlagModified));
}

// Blobs in this record can be discarded again from here on.
void TDLRecData::ClearModifiedFlag() {
  Q_ASSERT(IsLiveRecData());
  for (quint8 &Flags : FFlags)
    Flags = quint8(Flags & ~FlagModified);
}

// False with `GetHasData` true means that a value exists but its bytes still have to be fetched.
bool TDLRecData::GetFullData(TField *Field) const { return (FFlags[size_t(Position(Field))] & FlagFullData) != 0; }

void TDLRecData::SetFullData(TField *Field, bool Value) {
  quint8 &Flags = FFlags[size_t(Position(Field))];
  Flags = quint8(Value ? (Flags | FlagFullData) : (Flags & ~FlagFullData));
}

quint8 TDLRecData::GetFlags(TField *Field) const { return FFlags[size_t(Position(Field))]; }

QByteArray TDLRecData::GetRawData(TField *Field) const { return ValueAt(Position(Field)); }

// Does not mark the field as modified, unlike `SetNativeData`.
void TDLRecData::SetRawData(TField *Field, const QByteArray &Value) { StoreRaw(Position(Field), Value); }

void TDLRecData::SetData(TField *Field, const void *Buffer, qsizetype Size) {
  if (IsRecNoField(Field))
    return;
  const int Pos = Position(Field);
  StoreRaw(Pos, Buffer && Size > 0 ? QByteArray(static_cast<const char *>(Buffer), Size) : QByteArray());
}

// The null flag stays, so the field still reads as having a value that must be loaded again.
void TDLRecData::DiscardData(TField *Field) {
  const int Pos = Position(Field);
  SetSlot(Pos, QByteArray());
  FFlags[size_t(Pos)] = quint8(FFlags[size_t(Pos)] & ~FlagFullData);
}

// Takes the bytes as text whatever the field's type and does not look at the null flag.
QString TDLRecData::GetAsString(TField *Field) const { return BytesToString(GetRawData(Field)); }

void TDLRecData::SetAsString(TField *Field, const QString &Value) {
  if (IsRecNoField(Field))
    return;
  SetRawData(Field, StringToBytes(Value));
}

bool TDLRecData::GetAsBoolean(TField *Field) const {
  const QByteArray Raw = GetRawData(Field);
  return Raw.size() == 1 && Raw[0] != 0;
}

void TDLRecData::SetAsBoolean(TField *Field, bool Value) {
  if (IsRecNoField(Field))
    return;
  SetRawData(Field, BooleanToBytes(Value));
}

int TDLRecData::CompareTo(const TDLRecData *Dest, TField *Field) const {
  const int Order = CompareValues(Dest, Field);
  return Order < 0 ? -1 : Order > 0 ? 1 : 0;
}

// Null sorts before any value: null against a value gives 0 - 1 = -1, and two nulls are equal. The
// other record finds the field through its own container, but its bytes are read by this record's
// type, so both must agree.
int TDLRecData::CompareValues(const TDLRecData *Dest, TField *Field) const {
  ORLO_ASSERT(Dest != nullptr);
  ORLO_ASSERT(Field != nullptr);
  const bool Mine = GetHasData(Field), Theirs = Dest->GetHasData(Field);
  const int Result = int(Mine) - int(Theirs);
  if (Result != 0 || !Mine)
    return Result;
  const int Pos = Position(Field);
  const QByteArray A = TransientValueAt(Pos);
  const QByteArray B = Dest->TransientValueAt(Dest->Position(Field));
  auto Doubles = [](double X, double Y) { return X == Y ? 0 : X > Y ? 1 : -1; };
  switch (TypeAt(Pos)) {
  case ftInteger:
    return CompareInteger(BytesToInteger(A), BytesToInteger(B));
  case ftLargeint:
    return CompareInt64(BytesToInt64(A), BytesToInt64(B));
  case ftBoolean:
    // The bytes are widened to int first, so the difference cannot wrap: 0 against 255 gives -255.
    return int(A.size() == 1 ? quint8(A[0]) : 0) - int(B.size() == 1 ? quint8(B[0]) : 0);
  case ftFloat:
  case ftDate:
  case ftTime:
  case ftDateTime:
    // Dates and times are stored as day numbers in a double, so they order like floats.
    return Doubles(BytesToDouble(A), BytesToDouble(B));
  case ftCurrency:
    return CompareCurrency(BytesToCurrency(A), BytesToCurrency(B));
  // Texts, GUIDs and blobs go on to the byte comparison below.
  default:
    break;
  }
  // By bytes; an empty value sorts after a non-empty one.
  if (A.isEmpty() || B.isEmpty())
    return A.isEmpty() == B.isEmpty() ? 0 : A.isEmpty() ? 1 : -1;
  return CompareBytes(A, B);
}

// Reads everything into temporary arrays first, so an error part-way leaves the record unchanged.
// The stream holds no field count or types; the record must have the same fields as the one saved.
void TDLRecData::LoadFromStream(QIODevice &Stream) {
  Q_ASSERT(IsLiveRecData());
  QVarLengthArray<quint8, 16> Flags(FFlags.size());
  QVarLengthArray<QByteArray, 8> Values(FRawData.size());
  auto ReadExactly = [&Stream](char *Data, qint64 Size) {
    if (Size > 0 && Stream.read(Data, Size) != Size)
      throw EInOutError(QStringLiteral("Stream read error"));
  };
  for (qsizetype Pos = 0; Pos < Flags.size(); ++Pos) {
    char Flag = 0;
    ReadExactly(&Flag, 1);
    Flags[Pos] = quint8(Flag);
    char Length[4];
    ReadExactly(Length, 4);
    const qint32 Size = qFromLittleEndian<qint32>(Length);
    // Refuses a bad length before memory is reserved for it. A sequential device may not have
    // received all its bytes yet, so there only a negative length is refused and a short read is
    // caught by `ReadExactly`.
    if (Size < 0 || Size > Stream.bytesAvailable() + (Stream.isSequential() ? Size : 0))
      throw EInOutError(QStringLiteral("Stream read error"));
    if (Size > 0) {
      Values[Pos].resize(Size);
      ReadExactly(Values[Pos].data(), Size);
    }
  }
  // Element by element: both arrays keep their size (a moved-in QVarLengthArray of Qt 6.4 would leak the
  // heap storage of the one it replaces).
  for (qsizetype Pos = 0; Pos < Flags.size(); ++Pos) {
    FFlags[Pos] = Flags[Pos];
    SetSlot(int(Pos), Values[Pos]);
  }
}

// Per field: the flag byte, the length in 4 little-endian bytes, then the value. A loaded text
// "Ab" gives 03, 04 00 00 00, 41 00 62 00: 9 bytes.
void TDLRecData::SaveToStream(QIODevice &Stream) const {
  Q_ASSERT(IsLiveRecData());
  for (qsizetype Pos = 0; Pos < FFlags.size(); ++Pos) {
    const char Flag = char(FFlags[Pos]);
    char Length[4];
    const QByteArrayView Value = ViewAt(int(Pos));
    qToLittleEndian<qint32>(qint32(Value.size()), Length);
    if (Stream.write(&Flag, 1) != 1 || Stream.write(Length, 4) != 4 ||
        Stream.write(Value.data(), Value.size()) != Value.size())
      throw EInOutError(QStringLiteral("Stream write error"));
  }
}

// Reads the size through the view, since a small blob may lie in the inline bytes or the block.
// Edited blobs count too, although `DiscardBlobs` keeps them.
qint64 TDLRecData::TotalBlobSize() const {
  qint64 Result = 0;
  for (qsizetype Pos = 0; Pos < FRawData.size(); ++Pos)
    if (IsBlobType(TypeAt(int(Pos))))
      Result += ViewAt(int(Pos)).size();
  return Result;
}

// An edited blob exists only in this record and could not be loaded again, so it stays. The null
// flag is kept, and the cleared loaded flag tells readers to fetch the bytes.
void TDLRecData::DiscardBlobs() {
  for (qsizetype Pos = 0; Pos < FRawData.size(); ++Pos)
    if (IsBlobType(TypeAt(int(Pos))) && (FFlags[Pos] & FlagModified) == 0) {
      SetSlot(int(Pos), QByteArray());
      FFlags[Pos] = quint8(FFlags[Pos] & ~FlagFullData);
    }
}

// ---------------------------------------------------------------------------------------------------------
// TBlobCache

TBlobCache::TBlobCache() = default;

TBlobCache::~TBlobCache() = default;

// Created at first use and destroyed at process end. Record destructors call it, so records must
// be gone before then. It takes no lock.
TBlobCache &BlobCache() {
  static TBlobCache Cache;
  return Cache;
}

void TBlobCache::Add(TDLRecData *Data) {
  if (!FEnabled || !Data)
    return;
  if (!FIndex.count(Data)) {
    // New records go to the end, so the list runs from oldest to newest. The index keeps each
    // record's list position, which lets `Remove` work without a search.
    FIndex.emplace(Data, FList.insert(FList.end(), Data));
    FModified = true;
  }
  DiscardOldBlobs();
}

// A record that is not listed is ignored, so callers need not check. No new count is needed, as
// the total can only fall.
void TBlobCache::Remove(TDLRecData *Data) {
  const auto Found = FIndex.find(Data);
  if (Found == FIndex.end())
    return;
  FList.erase(Found->second);
  FIndex.erase(Found);
}

// Adds up sizes from the newest record back. With a limit of 100 and sizes 20, 50, 40, 30 (oldest
// first) the sum runs 30, 70, 120: the records of 50 and 20 lose their blobs, the newer two keep
// them.
void TBlobCache::DiscardOldBlobs() {
  // Nothing has joined the list since the last count.
  if (!FModified)
    return;
  qint64 Sum = 0;
  for (auto Entry = FList.end(); Entry != FList.begin();) {
    --Entry;
    Sum += (*Entry)->TotalBlobSize();
    if (Sum > FLimit) {
      // This record and every older one lose their blobs and leave the list.
      const auto End = std::next(Entry);
      for (auto Old = FList.begin(); Old != End;) {
        (*Old)->DiscardBlobs();
        // The index entry goes first, because its key is read through the list entry erased next.
        FIndex.erase(*Old);
        Old = FList.erase(Old);
      }
      // Entry itself has just been erased, so the outer loop must not step on from it.
      break;
    }
  }
  FModified = false;
}

// ---------------------------------------------------------------------------------------------------------
// TDLDataSetData

TDLDataSetData::TDLDataSetData(TDataSet *DataSet) : FDataSet(DataSet) {
  // Without a dataset the container has no fields.
  if (!DataSet)
    return;
  for (int Index = 0; Index < DataSet->FieldCount(); ++Index) {
    const TField *Field = DataSet->Fields()[Index];
    // Names must be unique because they serve as the key to a position. The positions are a
    // snapshot: fields added to the dataset later are not picked up.
    if (FFields.contains(Field->FieldName()))
      throw EListError(QStringLiteral("Duplicates not allowed"));
    FFields.insert(Field->FieldName(), Index);
    FFieldPointers.insert(Field, Index);
    FFieldNames.push_back(Field->FieldName());
    FFieldTypes.push_back(Field->DataType());
    if (FRecNoPosition < 0 && Field->FieldName().compare(RecNoFieldName, Qt::CaseInsensitive) == 0)
      FRecNoPosition = Index;
  }
}

TDLDataSetData::~TDLDataSetData() = default;

void TDLDataSetData::UpdateBufferCount() {}

// This base container keeps no records: the item passed in is destroyed when the call ends, and -1
// reports that it has no position. `Insert` drops its item the same way.
qint64 TDLDataSetData::Append(std::unique_ptr<TDLRecData> Item) {
  Q_UNUSED(Item);
  return -1;
}

void TDLDataSetData::Insert(qint64 Index, std::unique_ptr<TDLRecData> Item) {
  Q_UNUSED(Index);
  Q_UNUSED(Item);
}

void TDLDataSetData::RecordUpdated() {}

// With false, `RegisterBlob` lists nothing, so blobs that could not be fetched again are not
// discarded.
bool TDLDataSetData::CanReloadBlobs() const { return false; }

// The held mark must come first, since `RegisterBlob` tests it. The loop then enters blobs loaded
// before the record was adopted.
void TDLDataSetData::Adopt(TDLRecData &Item) {
  Item.FHeld = true;
  for (int Pos = 0; Pos < Item.FieldCount(); ++Pos)
    Item.RegisterBlob(Pos);
}

TFieldTypes TDLDataSetData::SupportedTypes() {
  return {ftString, ftInteger, ftBoolean, ftFloat,    ftCurrency, ftDate,    ftTime,    ftDateTime,
          ftBlob,   ftMemo,    ftGraphic, ftWideString, ftLargeint, ftGuid, ftWideMemo};
}

TFieldType TDLDataSetData::DataTypeToSupportedDataType(TFieldType DataType) {
  return MapDataType(SupportedTypes(), DataType);
}

// A supported type maps to itself; the others go to a wider relative, so ftSmallint becomes
// ftLargeint even where ftInteger is supported. The result is not checked against Supported, and
// ftUnknown means that there is no stored form.
TFieldType TDLDataSetData::MapDataType(TFieldTypes Supported, TFieldType DataType) {
  if (Supported.Contains(DataType))
    return DataType;
  switch (DataType) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftAutoInc:
    return ftLargeint;
  // Decimal numbers become doubles, which hold about 15 significant digits.
  case ftBCD:
  case ftFMTBcd:
    return ftFloat;
  case ftBytes:
  case ftVarBytes:
  case ftFmtMemo:
  case ftParadoxOle:
  case ftDBaseOle:
  case ftTypedBinary:
  case ftOraBlob:
  case ftVariant:
    return ftBlob;
  case ftDataSet:
  case ftInterface:
  case ftIDispatch:
    return ftUnknown;
  case ftOraClob:
    return ftMemo;
  default:
    return ftWideString;
  }
}

int TDLDataSetData::GetFieldIndex(const TField *Field) const {
  if (!Field)
    return -1;
  // Every field read and write asks this: the fields the container was made for are found by their address
  // (a field renamed since, or another one at the same address, by its name).
  if (const auto It = FFieldPointers.constFind(Field);
      It != FFieldPointers.cend() && FFieldNames[size_t(*It)] == Field->FieldName())
    return *It;
  // This also finds a field of another dataset that has the same name.
  return GetFieldIndex(Field->FieldName());
}

// -1 for an unknown name; `Position` turns it into an error, while `CopyFrom` skips the field.
int TDLDataSetData::GetFieldIndex(const QString &Name) const { return FFields.value(Name, -1); }
