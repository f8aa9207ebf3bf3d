/*
 * Connects the base dataset's buffers and cursor to a record container, FRecs, which a descendant
 * supplies through CreateRecs. GetRecord copies the container record at the zero-based position
 * FCurRec into a buffer, edits change that buffer, and InternalPost writes it back. Field access
 * asks ActiveRecData which record counts at the moment, so filters and searches can read container
 * records directly by setting FFilterBuffer or FSearchBuffer while the active buffer stays put.
 * The container must exist before a buffer is allocated, and a filter expression is set before the
 * container is created. Changing a filter on an open, filtered dataset either reopens it or
 * renumbers the records in place.
 */
#include "Orlo.DataSet.h"

#include "Orlo.Data.Blobs.h"
#include "Orlo.Data.Like.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.System.AppException.h"
#include "Orlo.System.Exceptions.h"

#include "Platform.Variants.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

// The cast is unchecked, so it holds only for buffers made by AllocRecordBuffer. A null pointer
// stays null.
TDLRecData *RecDataOf(TRecordBuffer *Buffer) { return static_cast<TDLRecData *>(Buffer); }

// These types are searched as text, without trailing blanks. Memo types belong here although their
// values are handed over as bytes, because a search compares what AsVariant returns.
bool IsTextFieldType(TFieldType Type) {
  switch (Type) {
  case ftString:
  case ftWideString:
  case ftFixedChar:
  case ftFixedWideChar:
  case ftMemo:
  case ftWideMemo:
  case ftFmtMemo:
    return true;
  default:
    return false;
  }
}

bool IsBinaryFieldType(TFieldType Type) {
  switch (Type) {
  case ftBlob:
  case ftGraphic:
  case ftBytes:
  case ftVarBytes:
  case ftTypedBinary:
  case ftParadoxOle:
  case ftDBaseOle:
  case ftOraBlob:
    return true;
  default:
    return false;
  }
}

// Types whose value the record data keeps only as bytes (the platform's buffer form is QByteArray).
bool IsByteValueType(TFieldType Type) {
  return Type == ftBlob || Type == ftGraphic || Type == ftMemo || Type == ftWideMemo;
}

// QMetaType::ULongLong is not in the list, so LocateRecord leaves such a key in its own type
// instead of converting it to a signed 64-bit value.
bool IsIntegerVariant(const QVariant &Value) {
  switch (Value.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::LongLong:
    return true;
  default:
    return false;
  }
}

// Only the space character is cut, not tabs or line ends: "ab  " becomes "ab", and a text of
// nothing but spaces becomes empty.
QString WithoutTrailingBlanks(const QString &Text) {
  qsizetype End = Text.size();
  while (End > 0 && Text[End - 1] == u' ')
    --End;
  return Text.left(End);
}

// Used for both the key and the field value, so the two sides are trimmed and folded by the same
// rule and can be compared directly.
QString LocateText(const QVariant &Value, TLocateOptions Options) {
  const QString Text = WithoutTrailingBlanks(VarToStr(Value));
  return Options.testFlag(loCaseInsensitive) ? Text.toCaseFolded() : Text;
}

bool SameArrayValue(const QVariant &Key, const QVariant &Value);

QVariantList BytesAsList(const QByteArray &Bytes) {
  QVariantList Result;
  Result.reserve(Bytes.size());
  // The step through quint8 keeps a byte in the range 0 to 255. Where char is signed, 0xFF would
  // otherwise turn into -1 and not match 255 in a list.
  for (const char Byte : Bytes)
    Result.append(int(quint8(Byte)));
  return Result;
}

// Blob keys must have the value's kind and value; lists compare element by element.
bool SameArrayValue(const QVariant &Key, const QVariant &Value) {
  const bool KeyIsList = Key.typeId() == QMetaType::QVariantList;
  const bool ValueIsList = Value.typeId() == QMetaType::QVariantList;
  // A byte array set against a list is expanded first, so the bytes 01 FF match the list [1, 255].
  // Elements are compared by recursion, which lets lists be nested.
  if (KeyIsList || ValueIsList) {
    const QVariantList A = KeyIsList ? Key.toList()
                                     : (Key.typeId() == QMetaType::QByteArray ? BytesAsList(Key.toByteArray())
                                                                              : QVariantList{});
    const QVariantList B = ValueIsList ? Value.toList()
                                       : (Value.typeId() == QMetaType::QByteArray ? BytesAsList(Value.toByteArray())
                                                                                  : QVariantList{});
    if (A.size() != B.size())
      return false;
    for (qsizetype Index = 0; Index < A.size(); ++Index)
      if (!SameArrayValue(A[Index], B[Index]))
        return false;
    return true;
  }
  // Different types are comparable only when both are numeric, so an int may equal a double, but a
  // string is not converted to match a number.
  if (Key.metaType() != Value.metaType() && !(VarIsNumeric(Key) && VarIsNumeric(Value)))
    return false;
  // Values that cannot be compared count as different, so one odd record does not end the whole
  // search with an exception.
  try {
    return VarSameValue(Key, Value);
  } catch (const EVariantError &) {
    return false;
  }
}

// Reads the value through the field, so the caller must have pointed FSearchBuffer at the record
// to test, as LocateRecord does.
bool FieldMatches(TField *Field, const QVariant &Key, TLocateOptions Options) {
  const QVariant Value = Field->AsVariant();
  // Null matches null and nothing else; in particular, a null field does not match an empty text
  // key.
  if (VarIsNull(Value))
    return VarIsNull(Key);
  if (VarIsNull(Key))
    return false;
  const TFieldType Type = Field->DataType();
  if (IsTextFieldType(Type)) {
    const QString Text = LocateText(Value, Options);
    // The key is taken as it stands because LocateRecord has already trimmed and folded it. With
    // loCaseInsensitive and loPartialKey, the value "Abc " becomes "abc" and is matched by the key
    // "AB", which arrives as "ab".
    const QString Wanted = Key.toString();
    // Every text starts with the empty text, so an empty partial key is refused here; otherwise it
    // would match the first record with a value.
    if (Options.testFlag(loPartialKey))
      return !Wanted.isEmpty() && Text.startsWith(Wanted);
    return Text == Wanted;
  }
  if (IsBinaryFieldType(Type))
    return SameArrayValue(Key, Value);
  try {
    return VarCompareValue(Value, Key) == vrEqual;
  } catch (const EVariantError &) {
    return false;
  }
}

// Inner apostrophes are doubled, so it's becomes 'it''s'.
QString QuotedText(const QString &Text) {
  QString Result = Text;
  Result.replace(u'\'', QStringLiteral("''"));
  return u'\'' + Result + u'\'';
}

// Restores a pointer member on leaving a scope.
struct TPointerRestore {
  // A reference to the member itself, with the value it had at construction. The destructor also
  // runs on an early return or an exception, and nested uses put back the outer record rather than
  // null.
  TDLRecData *&Target;
  TDLRecData *Saved;
  ~TPointerRestore() { Target = Saved; }
};

// Only the addresses of these two constants are used. Distinct objects have distinct addresses,
// which keeps the two handlers of one dataset apart.
const char IdentifierHandlerKey = 0;
const char LikeHandlerKey = 0;

} // namespace

QString EBookmarkError::ClassName() const { return QStringLiteral("EBookmarkError"); }

// ---------------------------------------------------------------------------------------------------------
// Lifecycle

TDLDataSet::TDLDataSet(QObject *Owner) : TDataSet(Owner) {}

// The evaluator comes without an expression, so whoever needs a result must set one first, as
// InternalOpen and FilterRecord do. The const_cast is there because the handlers call non-const
// methods.
TDLExpr &TDLDataSet::Expr() const {
  // Made at first use: most datasets never filter, and the evaluator is costly to make.
  if (FExpr)
    return *FExpr;
  auto *Self = const_cast<TDLDataSet *>(this);
  FExpr = std::make_unique<TDLExpr>();
  FExpr->SetOnGetIdentifier(TGetIdentifierEvent(Self, &IdentifierHandlerKey,
                                                [Self](const QString &Ident, QVariant &Value) {
                                                  Self->GetFilterIdentifier(Ident, Value);
                                                }));
  // The handler dispatches at call time, so a descendant's override decides.
  FExpr->SetOnCustomLike(TCustomLikeEvent(Self, &LikeHandlerKey,
                                          [Self](const QVariant &Source, const QVariant &Pattern, bool &Result) {
                                            Self->DoCustomLike(Source, Pattern, Result);
                                          }));
  // Covers options set before the evaluator existed; later changes are passed on by
  // SetFilterOptions.
  FExpr->SetCaseInsensitive(FilterOptions().testFlag(foCaseInsensitive));
  // Fixed formats make a filter text mean the same under every regional setting.
  FExpr->SetDateFormat(QStringLiteral("yyyy-mm-dd"));
  FExpr->SetTimeFormat(QStringLiteral("hh:mm:ss.zzz"));
  FExpr->SetDecimalSeparator(u'.');
  return *FExpr;
}

TDLDataSet::~TDLDataSet() {
  // An exception leaving a destructor would end the program, so it is reported here. The
  // descendant's part is already destroyed at this point, so virtual calls made during Close reach
  // this class's versions; a descendant that needs its own must close in its own destructor.
  try {
    Close();
  } catch (...) {
    HandleApplicationException();
  }
  FOldBuffer.reset();
}

// A descendant has to return a container: InternalOpen allocates a record buffer right afterwards,
// and that asserts FRecs.
std::unique_ptr<TDLDataSetData> TDLDataSet::CreateRecs() { return nullptr; }

void TDLDataSet::AfterCreateFields() {}

void TDLDataSet::CalcRecordCount() {}

// Without key field names, posting and refreshing do not search for the record again. A descendant
// that wants this must fill FKeyFieldNames after this call has cleared it.
void TDLDataSet::Initialize() {
  FInitialized = true;
  FKeyFieldNames.clear();
}

void TDLDataSet::ResetInitialized() { FInitialized = false; }

void TDLDataSet::CheckInitialized() {
  if (!FInitialized)
    Initialize();
}

bool TDLDataSet::IsCursorOpen() const { return FRecs != nullptr; }

// The definitions are derived from the fields already present, replacing whatever definitions were
// there.
void TDLDataSet::InternalInitFieldDefs() {
  TFieldDefs &Defs = FieldDefs();
  Defs.Clear();
  for (int Index = 0; Index < FieldCount(); ++Index) {
    const TField *Field = Fields()[Index];
    Defs.Add(Field->FieldName(), Field->DataType(), Field->Size(), Field->Required());
  }
}

void TDLDataSet::InternalOpen() {
  InternalInitFieldDefs();
  if (DefaultFields())
    CreateFields();
  AfterCreateFields();
  // A filter that does not parse keeps the dataset closed instead of filtering on part of it.
  if (FExpr || !Filter().isEmpty())
    Expr().SetExpression(Filter());
  // Compiled only when this class will evaluate the text itself. A server filter, or one that is
  // switched off, has its expression set but not compiled.
  if (Filtered() && !Filter().isEmpty() && !GetServerFilter())
    Expr().Compile();
  // From here on the cursor counts as open. The bookmark size and the buffer allocation below both
  // depend on the container, so this cannot move further down.
  FRecs = CreateRecs();
  SetBookmarkSize(FRecs ? FRecs->GetBookmarkSize() : 0);
  // -1 stands before the first record, so the first gmNext lands on position 0.
  FCurRec = -1;
  // A spare buffer in which ActiveRecData rebuilds the stored record when old values are asked
  // for. release() hands the ownership over to FOldBuffer.
  std::unique_ptr<TRecordBuffer> Old = AllocRecordBuffer();
  FOldBuffer.reset(RecDataOf(Old.release()));
}

void TDLDataSet::InternalClose() {
  // The spare buffer goes and the borrowed record pointers are cleared before the container, so
  // nothing is left pointing at records that FRecs.reset() destroys.
  FOldBuffer.reset();
  FFilterBuffer = nullptr;
  FSearchBuffer = nullptr;
  FRecs.reset();
  TDataSet::InternalClose();
  FCurRec = -1;
}

void TDLDataSet::InternalHandleException() { HandleApplicationException(); }

void TDLDataSet::DoAfterOpen() {
  // Counted before the base call, so code that runs on opening already sees the filtered count and
  // record numbers.
  RecountFiltered();
  TDataSet::DoAfterOpen();
}

void TDLDataSet::DoBeforeClose() {
  TDataSet::DoBeforeClose();
  if (State() != dsEdit && State() != dsInsert)
    return;
  // The user's change cannot be kept: say so, then drop the edit so that the close goes on.
  try {
    Post();
  } catch (...) {
    HandleApplicationException();
    // Cancel can fail as well. That is reported too and not passed on, since the close must still
    // go through.
    try {
      Cancel();
    } catch (...) {
      HandleApplicationException();
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Record buffers

std::unique_ptr<TDLRecData> TDLDataSet::NewRecData() {
  // Records are made by the container, using the factory from GetRecDataClass, so a container must
  // be open.
  ORLO_ASSERT(FRecs != nullptr);
  return FRecs->CreateRecData(GetRecDataClass());
}

std::unique_ptr<TRecordBuffer> TDLDataSet::AllocRecordBuffer() {
  ORLO_ASSERT(FRecs != nullptr);
  return NewRecData();
}

void TDLDataSet::FreeRecordBuffer(std::unique_ptr<TRecordBuffer> &Buffer) { Buffer.reset(); }

TDLRecDataClass TDLDataSet::GetRecDataClass() const { return &MakeRecData<TDLRecData>; }

bool TDLDataSet::GetActiveRecData(TDLRecData *&RecData) {
  RecData = ActiveRecData();
  return RecData != nullptr;
}

// Decides which record field reads and writes work on. The order matters: calculation comes first,
// then the record being filtered, then the one being searched, and only then the dataset state.
// The pointer is borrowed, and null means there is no record.
TDLRecData *TDLDataSet::ActiveRecData() {
  // Calculated fields read the record they are computed for, also during a filtered fetch.
  if (State() == dsCalcFields)
    return RecDataOf(CalcBuffer());
  // Both tests are needed: FFiltering stays set during a whole filtered fetch, while FFilterBuffer
  // is set only while FilterRecord tests a record.
  if (FFiltering && FFilterBuffer)
    return FFilterBuffer;
  if (FSearchBuffer)
    return FSearchBuffer;
  switch (State()) {
  case dsBrowse:
  case dsEdit:
  case dsInsert:
  case dsNewValue:
  case dsCurValue:
    return RecDataOf(ActiveBuffer());
  case dsFilter:
    return FFilterBuffer;
  case dsOldValue: {
    TDLRecData *Active = RecDataOf(ActiveBuffer());
    // A record being inserted has no old values.
    if (!FOldBuffer || !Active || Active->BookmarkFlag() != bfCurrent)
      return nullptr;
    // The container keeps the stored values until InternalPost overwrites them, so reading the
    // record again gives the state before the edit. The cursor must first be moved to the active
    // record.
    UpdateCursorPos();
    return GetRecord(FOldBuffer.get(), gmCurrent, false) == grOK ? FOldBuffer.get() : nullptr;
  }
  default:
    return nullptr;
  }
}

// Takes a zero-based position and returns the container's own record, not a copy, so changing it
// changes the stored data. Null means that there is no such record.
TDLRecData *TDLDataSet::ItemAt(qint64 Position) const {
  if (!FRecs || Position < 0)
    return nullptr;
  // Only an exact count bounds the positions; past a count that is room to scroll the container decides.
  if (ValidRecordCount() || FRecs->AllRecordsLoaded())
    if (const qint64 Count = FRecs->Count(); Count >= 0 && Position >= Count)
      return nullptr;
  return FRecs->GetItems(Position);
}

void TDLDataSet::AddRecData(std::unique_ptr<TDLRecData> RecData, bool Append) {
  ORLO_ASSERT(FRecs != nullptr);
  if (Append) {
    FRecs->Append(std::move(RecData));
    return;
  }
  // Keeps the insert position between 0 and the count: with 5 records, -1 becomes 0 and 9 becomes
  // 5. The inner max turns a negative, unknown count into 0, because std::clamp is undefined when
  // the upper bound lies below the lower one.
  FRecs->Insert(std::clamp<qint64>(FCurRec, 0, std::max<qint64>(FRecs->Count(), 0)), std::move(RecData));
}

void TDLDataSet::NotifyRecordUpdated() {
  if (FRecs)
    FRecs->RecordUpdated();
}

// ---------------------------------------------------------------------------------------------------------
// Fetching and positions

TGetResult TDLDataSet::GetRecord(TRecordBuffer *Buffer, TGetMode GetMode, bool DoCheck) {
  // Steps until the filter accepts a record or the records end. Every way out must call
  // EndFiltering, or the nesting count stays raised and FFiltering never goes off.
  BeginFiltering();
  try {
    for (;;) {
      const TGetResult Result = InternalGetRecord(RecDataOf(Buffer), GetMode, DoCheck);
      if (Result != grOK) {
        EndFiltering();
        return Result;
      }
      if (FilterRecord(RecDataOf(Buffer))) {
        EndFiltering();
        return grOK;
      }
      // Reading the current record again would return the same rejected one for ever, so the
      // search goes backwards: if position 3 is rejected, 2 is tried next, and so on down to
      // grBOF.
      if (GetMode == gmCurrent)
        GetMode = gmPrior;
    }
  } catch (...) {
    EndFiltering();
    throw;
  }
}

TGetResult TDLDataSet::InternalGetRecord(TDLRecData *Buffer, TGetMode GetMode, bool DoCheck) {
  if (!FRecs)
    return grError;
  FRecs->UpdateBufferCount();
  // A negative count means the number of records is not known, and zero ends the fetch in every
  // mode.
  qint64 Count = GetUnfilteredCount();
  if (Count == 0)
    return grEOF;
  // A count that is not exact bounds nothing: the records themselves (and their real end) do.
  const bool Exact = Count >= 0 && (ValidRecordCount() || FRecs->AllRecordsLoaded());
  TGetResult Result = grOK;
  switch (GetMode) {
  case gmNext:
    // With an exact count of 3 the position goes from -1 to 0, 1 and 2, and then grEOF is returned
    // without moving. Without an exact count the step is taken first and the record lookup below
    // decides whether it was valid.
    if (Exact ? FCurRec < Count - 1 : FCurRec < CurRecAppended)
      ++FCurRec;
    else
      Result = grEOF;
    break;
  case gmPrior:
    if (FCurRec > 0 && !Exact && (Count < 0 || FCurRec >= Count)) {
      // Stepping back from past the records seen so far lands on the last record of the real end.
      ReadToEnd();
      Count = GetUnfilteredCount();
      if (Count == 0)
        return grEOF;
    }
    if (FCurRec > 0) {
      // Stepping back from after the last record lands on the last one.
      if (Count >= 0 && FCurRec > Count)
        FCurRec = Count;
      --FCurRec;
    } else
      Result = grBOF;
    break;
  case gmCurrent:
    // Unlike the moving modes, this one can fail: a position before the first or past the last
    // record is an error, which becomes an exception when DoCheck is set.
    if (FCurRec < 0 || (Exact && FCurRec >= Count))
      Result = grError;
    break;
  }
  if (Result != grOK) {
    if (Result == grError && DoCheck)
      throw EDatabaseError(QStringLiteral("Record not found"));
    return Result;
  }
  TDLRecData *Item = ItemAt(FCurRec);
  if (!Item && !ValidRecordCount()) {
    // The position lies past the end of the records, which was not known yet.
    ReadToEnd();
    // Now that the real end is known, a backward step is pulled onto the last record: position 99
    // with 40 records becomes 39. With no records the minimum is -1, which is reported as grBOF.
    if (GetMode == gmPrior && ValidRecordCount()) {
      FCurRec = std::min(FCurRec, GetUnfilteredCount() - 1);
      if (FCurRec < 0) {
        FCurRec = -1;
        return grBOF;
      }
      Item = ItemAt(FCurRec);
    }
  }
  if (!Item) {
    // Leaves the position just past the last counted record, so a following gmPrior steps back
    // onto that record.
    FCurRec = GetUnfilteredCount();
    return grEOF;
  }
  // The buffer gets a copy, so edits stay out of the container until they are posted. Calculated
  // fields come last because they are worked out from the values just copied.
  Buffer->Assign(*Item);
  Buffer->SetBookmarkFlag(bfCurrent);
  Buffer->UpdateBookmark(FCurRec);
  GetCalcFields(Buffer);
  return grOK;
}

void TDLDataSet::InternalFirst() { FCurRec = -1; }

void TDLDataSet::InternalLast() {
  if (!ValidRecordCount())
    ReadToEnd();
  const qint64 Count = GetUnfilteredCount();
  // The position goes one past the last record, not onto it, because the gmPrior that follows
  // steps back by one. With 5 records that is 5, then 4.
  FCurRec = ValidRecordCount() && Count >= 0 ? Count : CurRecAfterLast;
}

qint64 TDLDataSet::GetUnfilteredCount() const { return FRecs ? FRecs->Count() : 0; }

// Turns the zero-based position into a number counted from 1. It returns 0 while editing or when
// there are no records, and 1 for a cursor that still stands before the first record.
qint64 TDLDataSet::GetUnfilteredRecNo() const {
  if (State() == dsEdit || State() == dsInsert || GetRecordCount() <= 0)
    return 0;
  if (State() != dsCalcFields) {
    try {
      const_cast<TDLDataSet *>(this)->UpdateCursorPos();
    } catch (...) {
      return 1;
    }
  }
  // Positions from CurRecAppended upwards are markers, used when the count is not exact, so no
  // number can be derived from them.
  if (FCurRec >= CurRecAppended)
    return -1;
  return FCurRec == -1 ? 1 : FCurRec + 1;
}

qint64 TDLDataSet::GetRecordCount() const { return FilteredCount(); }

qint64 TDLDataSet::GetRecNo() const { return FilteredRecNo(); }

void TDLDataSet::SetRecNoValue(qint64 Value) {
  if (Value <= 0)
    return;
  const qint64 Count = GetRecordCount();
  // Past a count that is not exact the record may well exist; past the end the move lands on the last one.
  if ((ValidRecordCount() && Count >= 0 && Count < Value) || Value == GetRecNo())
    return;
  // A pending edit is posted first, as every other move does.
  CheckBrowseMode();
  FCurRec = Value - 1;
  Resync({});
  DoAfterScroll();
}

// When a descendant returns true, the filter text is neither compiled on opening nor evaluated per
// record here. An assigned OnFilterRecord handler is still called.
bool TDLDataSet::GetServerFilter() const { return false; }

TFieldType TDLDataSet::DataTypeToSupportedDataType(TFieldType DataType) const {
  return TDLDataSetData::DataTypeToSupportedDataType(DataType);
}

TFieldTypes TDLDataSet::SupportedFieldTypes() const { return TDLDataSetData::SupportedTypes(); }

bool TDLDataSet::Sortable() const { return false; }

// True means that Count() is exact. A descendant that returns false makes the cursor code call
// ReadToEnd when it needs the real end, so it should override both.
bool TDLDataSet::ValidRecordCount() const { return true; }

void TDLDataSet::ReadToEnd() {}

bool TDLDataSet::GetCanModify() const { return FCanModify && !FReadOnly; }

TFieldClass TDLDataSet::GetFieldClass(TFieldType FieldType) const {
  return SupportedFieldTypes().Contains(FieldType) ? DefaultFieldClass(FieldType) : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Field values

bool TDLDataSet::GetFieldData(TField *Field, void *Buffer) {
  // The result tells whether the field has a value. A null Buffer asks only that, and nothing is
  // copied.
  TDLRecData *RecData = ActiveRecData();
  if (!RecData)
    return false;
  const TFieldType Type = Field->DataType();
  const bool HasData = RecData->GetHasData(Field);
  if (!HasData || !Buffer)
    return HasData;
  // The stored form and the caller's form differ for some types: a Boolean is one byte in the
  // record and 16 bits outside, a GUID is handed over as a QString, and blob and memo values as a
  // QByteArray. For the last two, Buffer must point to an already constructed object, since it is
  // assigned to.
  switch (Type) {
  case ftBoolean: {
    quint8 Stored = 0;
    RecData->GetField(Field, &Stored);
    *static_cast<quint16 *>(Buffer) = Stored;
    break;
  }
  case ftGuid: {
    TGUID Value;
    RecData->GetField(Field, &Value);
    *static_cast<QString *>(Buffer) = Value.ToString();
    break;
  }
  default:
    if (IsByteValueType(Type))
      *static_cast<QByteArray *>(Buffer) = RecData->GetBlobData(Field);
    else
      RecData->GetField(Field, Buffer);
    break;
  }
  return true;
}

void TDLDataSet::SetFieldData(TField *Field, const void *Buffer) {
  if (TDLRecData *RecData = ActiveRecData()) {
    const TFieldType Type = Field->DataType();
    if (!Buffer)
      RecData->SetField(Field, nullptr);
    else if (Type == ftBoolean) {
      // Any nonzero value is stored as 1, so a caller's 0xFFFF for true reads back as 1.
      const quint8 Stored = *static_cast<const quint16 *>(Buffer) != 0 ? 1 : 0;
      RecData->SetField(Field, &Stored);
    } else if (Type == ftGuid) {
      // Parsed before anything is stored: a malformed text leaves the record as it was.
      const TGUID Value = TGUID::Parse(*static_cast<const QString *>(Buffer));
      RecData->SetField(Field, &Value);
    } else if (IsByteValueType(Type)) {
      RecData->SetBlobData(Field, *static_cast<const QByteArray *>(Buffer));
      RecData->SetHasData(Field, true);
      RecData->SetModified(Field, true);
    } else
      RecData->SetField(Field, Buffer);
  }
  // Sent even when no record was active to take the value. A GUID text that fails to parse leaves
  // the method before this point.
  DataEvent(deFieldChange, Field);
}

// Without an active record the answer is false, so false alone does not prove that there is a
// value.
bool TDLDataSet::FieldIsNull(TField *Field) {
  TDLRecData *RecData = ActiveRecData();
  return RecData && !RecData->GetHasData(Field);
}

bool TDLDataSet::GetRawFieldData(TField *Field, QByteArray &Data) {
  TDLRecData *RecData = ActiveRecData();
  if (!RecData)
    return false;
  // Data is filled for a null field too, so only the result tells whether it counts as a value.
  // Without a record, Data is left untouched.
  Data = RecData->GetRawData(Field);
  return RecData->GetHasData(Field);
}

void TDLDataSet::SetRawFieldData(TField *Field, const QByteArray &Data, bool NotNull) {
  if (TDLRecData *RecData = ActiveRecData()) {
    RecData->SetRawData(Field, Data);
    // The caller decides whether the field is null; empty data with NotNull set is a value, not a
    // null.
    RecData->SetHasData(Field, NotNull);
  }
  DataEvent(deFieldChange, Field);
}

bool TDLDataSet::GetNativeFieldData(TField *Field, QByteArray &Data) {
  TDLRecData *RecData = ActiveRecData();
  if (!RecData)
    return false;
  Data = RecData->GetNativeData(Field);
  return RecData->GetHasData(Field);
}

void TDLDataSet::SetNativeFieldData(TField *Field, const QByteArray &Data, bool NotNull) {
  if (TDLRecData *RecData = ActiveRecData()) {
    RecData->SetNativeData(Field, Data);
    RecData->SetHasData(Field, NotNull);
  }
  DataEvent(deFieldChange, Field);
}

// Loads nothing in this class and only reports whether the data is complete. CopyRecord takes
// false as a failure, so a descendant that loads values late must fetch them here.
bool TDLDataSet::RequestFullData(TField *Field) { return HasFullData(Field); }

bool TDLDataSet::HasFullData(TField *Field) {
  TDLRecData *RecData = ActiveRecData();
  return RecData && RecData->GetFullData(Field);
}

void TDLDataSet::DiscardData(TField *Field) {
  if (TDLRecData *RecData = ActiveRecData())
    RecData->DiscardData(Field);
}

void TDLDataSet::DiscardData(const TFieldTypes &FieldTypes) {
  for (int Index = 0; Index < FieldCount(); ++Index)
    if (TField *Field = Fields()[Index]; FieldTypes.Contains(Field->DataType()))
      DiscardData(Field);
}

QString TDLDataSet::GetGUIDFieldAsString(TField *Field, bool Quote) {
  const QString Text = Field->AsString();
  return Quote ? QuotedText(Text) : Text;
}

QString GetGUIDFieldText(TField *Field, bool Quote) {
  // Lets the dataset choose the form of the text; a field of another kind of dataset falls back to
  // its plain string.
  if (auto *DataSet = qobject_cast<TDLDataSet *>(Field->DataSet()))
    return DataSet->GetGUIDFieldAsString(Field, Quote);
  const QString Text = Field->AsString();
  return Quote ? QuotedText(Text) : Text;
}

std::unique_ptr<QIODevice> TDLDataSet::CreateBlobStream(TField *Field, TBlobStreamMode Mode) {
  auto *BlobField = qobject_cast<TBlobField *>(Field);
  if (!BlobField)
    throw ECustomException(QStringLiteral("Not a blob field"));
  return std::make_unique<TDLBlobStream>(BlobField, Mode);
}

// ---------------------------------------------------------------------------------------------------------
// Editing

void TDLDataSet::CheckEditState() {
  // User edits need CanModify. The calculation, filter, key and new-value states pass without that
  // test, so values can be set there in a read-only dataset as well. Any other state, browsing
  // included, is refused.
  switch (State()) {
  case dsEdit:
    if (!CanModify())
      throw ECustomException(QStringLiteral("Can not edit"));
    return;
  case dsInsert:
    if (!CanModify())
      throw ECustomException(QStringLiteral("Can not insert"));
    return;
  case dsSetKey:
  case dsCalcFields:
  case dsFilter:
  case dsNewValue:
  case dsInternalCalc:
    return;
  default:
    throw ECustomException(QStringLiteral("Not editing"));
  }
}

void TDLDataSet::InternalEdit() {
  // Clears the marks of earlier changes, so that after this call the flags show what the present
  // edit has changed.
  if (TDLRecData *RecData = ActiveRecData())
    RecData->ClearModifiedFlag();
}

void TDLDataSet::InternalInitRecord(TRecordBuffer *Buffer) { RecDataOf(Buffer)->Init(); }

void TDLDataSet::InternalPost() {
  ORLO_ASSERT(Active());
  ORLO_ASSERT(FRecs != nullptr);
  TDLRecData *Posted = ActiveRecData();
  ORLO_ASSERT(Posted != nullptr);
  // Taken while the posted record is still the active one; DoAfterPost uses the values to find the
  // record again.
  SavePostedKeyValues();
  if (State() == dsEdit) {
    TDLRecData *Item = ItemAt(FCurRec);
    ORLO_ASSERT(Item != nullptr);
    // Overwrites the stored record in place, so its position does not change and FCurRec must
    // still stand on the edited record.
    Item->Assign(*Posted);
  } else if (State() == dsInsert) {
    // The container takes ownership of what it is given, so it gets a new record and the edit
    // buffer stays with the dataset.
    std::unique_ptr<TDLRecData> Record = NewRecData();
    Record->Assign(*Posted);
    if (Posted->BookmarkFlag() == bfEOF) {
      FRecs->Append(std::move(Record));
      const qint64 Count = GetUnfilteredCount();
      // After appending to 4 records the count is 5 and the position becomes 4. Without an exact
      // count the marker CurRecAppended takes its place.
      FCurRec = ValidRecordCount() && Count >= 0 ? Count - 1 : CurRecAppended;
    } else
      FRecs->Insert(std::clamp<qint64>(FCurRec, 0, std::max<qint64>(FRecs->Count(), 0)), std::move(Record));
  }
  NotifyRecordUpdated();
}

void TDLDataSet::InternalAddRecord(TRecordBuffer *Buffer, bool Append) {
  TDLRecData *RecData = ActiveRecData();
  ORLO_ASSERT(RecData != nullptr);
  RecData->Assign(*RecDataOf(Buffer));
  // InternalPost reads this flag to choose between appending and inserting at the current
  // position.
  RecData->SetBookmarkFlag(Append ? bfEOF : bfInserted);
  InternalPost();
}

void TDLDataSet::InternalDelete() {
  ORLO_ASSERT(FRecs != nullptr);
  FRecs->Delete(FCurRec);
  NotifyRecordUpdated();
  const qint64 Count = GetUnfilteredCount();
  // After deleting the last of 3 records the position goes from 2 to 1; after deleting the only
  // one it becomes -1. In other cases the next record moves into the same position.
  if (Count >= 0 && FCurRec >= Count)
    --FCurRec;
  // Otherwise the active buffer would go on showing the values of the deleted record.
  if (Count == 0)
    if (TRecordBuffer *Active = ActiveBuffer())
      InternalInitRecord(Active);
}

void TDLDataSet::SavePostedKeyValues() {
  FPostedKeyValues.clear();
  if (!FKeyFieldNames.isEmpty() && ActiveRecData())
    FPostedKeyValues = GetFieldValues(this, FKeyFieldNames);
}

void TDLDataSet::DoAfterPost() {
  // The values are moved out before anything else runs, so a post started by later handlers works
  // with its own set. The clear() is needed because a moved-from container has no guaranteed
  // content.
  const TVariantDynArray Keys = std::move(FPostedKeyValues);
  FPostedKeyValues.clear();
  if (!FKeyFieldNames.isEmpty() && !Keys.isEmpty())
    LocateRecord(FKeyFieldNames, Keys, {});
  TDataSet::DoAfterPost();
}

void TDLDataSet::InternalRefresh() {
  CheckActive();
  TVariantDynArray Keys;
  // The keys must be read before Close, which destroys the records. If the record no longer exists
  // after reopening, the cursor stays where Open left it.
  if (!FKeyFieldNames.isEmpty() && ActiveRecData())
    Keys = GetFieldValues(this, FKeyFieldNames);
  const TDataSetControlsDisabled Guard(this);
  Close();
  Open();
  if (!Keys.isEmpty())
    LocateRecord(FKeyFieldNames, Keys, {});
}

// ---------------------------------------------------------------------------------------------------------
// Bookmarks

TBookmark TDLDataSet::GetBookmark() {
  if (!BookmarkAvailable())
    return {};
  return RecDataOf(ActiveBuffer())->BookmarkData()->GetBookmark();
}

void TDLDataSet::GetBookmarkData(TRecordBuffer *Buffer, TBookmark &Data) const {
  RecDataOf(Buffer)->BookmarkData()->GetBookmarkData(Data);
}

TBookmarkFlag TDLDataSet::GetBookmarkFlag(TRecordBuffer *Buffer) const {
  return Buffer ? RecDataOf(Buffer)->BookmarkFlag() : bfCurrent;
}

void TDLDataSet::SetBookmarkFlag(TRecordBuffer *Buffer, TBookmarkFlag Value) {
  RecDataOf(Buffer)->SetBookmarkFlag(Value);
}

void TDLDataSet::SetBookmarkData(TRecordBuffer *Buffer, const TBookmark &Data) {
  // An insert into a dataset without a current bookmark keeps the buffer's own.
  if (!Data.isEmpty())
    RecDataOf(Buffer)->BookmarkData()->SetBookmark(Data);
}

// Moves FCurRec only on success. A bookmark that is unknown, or whose record the filter rejects,
// leaves the position as it was.
bool TDLDataSet::SeekBookmark(const TBookmark &Bookmark) {
  ORLO_ASSERT(FRecs != nullptr);
  const qint64 Index = FRecs->GetBookmarkIndex(Bookmark);
  if (Index == -1)
    return false;
  TDLRecData *Item = ItemAt(Index);
  if (!Item || !FilterRecord(Item))
    return false;
  FCurRec = Index;
  return true;
}

void TDLDataSet::InternalGotoBookmark(const TBookmark &Bookmark) {
  if (!SeekBookmark(Bookmark))
    throw EBookmarkError(QStringLiteral("Bookmark not found"));
}

void TDLDataSet::InternalSetToRecord(TRecordBuffer *Buffer) {
  if (Buffer)
    InternalGotoBookmark(RecDataOf(Buffer)->BookmarkData()->GetBookmarkPtr());
}

// Applies the same tests as SeekBookmark, filter included, so a record hidden by the filter has no
// valid bookmark. The cursor does not move.
bool TDLDataSet::BookmarkValid(const TBookmark &Bookmark) {
  if (!FRecs || !FRecs->BookmarkValid(Bookmark))
    return false;
  const qint64 Index = FRecs->GetBookmarkIndex(Bookmark);
  if (Index == -1)
    return false;
  TDLRecData *Item = ItemAt(Index);
  return Item && FilterRecord(Item);
}

int TDLDataSet::CompareBookmarks(const TBookmark &Bookmark1, const TBookmark &Bookmark2) {
  return FRecs ? FRecs->CompareBookmarks(Bookmark1, Bookmark2) : 0;
}

TBookmark TDLDataSet::GetBookmarkForRecNo(qint64 RecNo) {
  // RecNo counts from 1 and ItemAt from 0; a RecNo of 0 becomes -1 and gives an empty bookmark.
  TDLRecData *Item = ItemAt(RecNo - 1);
  return Item ? Item->BookmarkData()->GetBookmark() : TBookmark();
}

void TDLDataSet::TryGotoBookmark(const TBookmark &Bookmark) {
  if (Bookmark.isEmpty())
    return;
  CheckBrowseMode();
  DoBeforeScroll();
  UpdateCursorPos();
  // The result is ignored on purpose of not raising an error: if the record is not found, Resync
  // reads again around the position that UpdateCursorPos has set.
  SeekBookmark(Bookmark);
  Resync(rmCenter);
  DoAfterScroll();
}

// ---------------------------------------------------------------------------------------------------------
// Filtering

bool TDLDataSet::FilterSet() const { return Filtered() && (!Filter().isEmpty() || OnFilterRecord().IsAssigned()); }

bool TDLDataSet::FilterActive() const { return Active() && FilterSet(); }

void TDLDataSet::BeginFiltering() {
  if (!FilterSet())
    return;
  // Calls nest, because GetRecord opens a level and FilterRecord opens another inside it. Only the
  // outermost pair switches FFiltering on and off.
  if (FFilteringCount == 0)
    FFiltering = true;
  ++FFilteringCount;
}

void TDLDataSet::EndFiltering() {
  if (!FilterSet() || FFilteringCount == 0)
    return;
  if (--FFilteringCount == 0)
    FFiltering = false;
}

bool TDLDataSet::FilterRecord(TDLRecData *RecData) {
  if (!FilterSet())
    return true;
  BeginFiltering();
  // Remembers the record of an outer call, so a filter handler that causes another record to be
  // tested gets its own record back afterwards.
  TPointerRestore Restore{FFilterBuffer, FFilterBuffer};
  FFilterBuffer = RecData;
  bool Accept = true;
  try {
    if (!Filter().isEmpty() && !GetServerFilter()) {
      // Setting the expression is skipped while the text is unchanged, as this runs once for every
      // record tested.
      if (Expr().Expression() != Filter())
        Expr().SetExpression(Filter());
      const QVariant Value = Expr().Evaluate();
      // A null or non-numeric result rejects the record, so a comparison that comes out as null
      // does not let it through.
      Accept = !VarIsNull(Value) && VarIsNumeric(Value) && VarToBool(Value);
    }
    // The handler starts from the expression's verdict and has the last word. It is called even
    // when the expression has already rejected the record.
    if (OnFilterRecord().IsAssigned())
      OnFilterRecord()(this, Accept);
  } catch (...) {
    EndFiltering();
    throw;
  }
  EndFiltering();
  return Accept;
}

void TDLDataSet::GetFilterIdentifier(const QString &Ident, QVariant &Value) {
  QString Name = Ident;
  // [Order No] becomes Order No, and double quotes are removed the same way. The length test keeps
  // a lone quote, which both starts and ends with itself, from being cut.
  if (Name.size() >= 2 && ((Name.startsWith(u'[') && Name.endsWith(u']')) || (Name.startsWith(u'"') && Name.endsWith(u'"'))))
    Name = Name.mid(1, Name.size() - 2);
  if (!Name.isEmpty())
    Value = FieldByName(Name)->AsVariant();
}

void TDLDataSet::DoCustomLike(const QVariant &Source, const QVariant &Pattern, bool &Result) {
  QString Text = VarToStr(Source), Mask = VarToStr(Pattern);
  if (Expr().CaseInsensitive()) {
    Text = Text.toCaseFolded();
    Mask = Mask.toCaseFolded();
  }
  Result = MatchesLike(Text, Mask, u'%', u'_');
}

// With an active filter this is the number stored by the last RecountFiltered; nothing is counted
// here.
qint64 TDLDataSet::FilteredCount() const { return FilterActive() ? FFilteredCount : GetUnfilteredCount(); }

qint64 TDLDataSet::FilteredRecNo() const {
  if (!FilterActive())
    return GetUnfilteredRecNo();
  TDLRecData *Item = ItemAt(FCurRec);
  // The number given by RecountFiltered, counted from 1 among the accepted records; a rejected
  // record holds -1.
  return Item ? Item->Index() : -1;
}

void TDLDataSet::RecountFiltered() {
  if (!Filtered())
    return;
  CalcRecordCount();
  BeginFiltering();
  try {
    qint64 Count = 0;
    // The count is asked for again at each step, so records that appear while the loop is reading
    // are included.
    for (qint64 Position = 0; Position < GetUnfilteredCount(); ++Position) {
      TDLRecData *Item = ItemAt(Position);
      if (!Item)
        break;
      // If the first and third of three records pass, they are numbered 1 and 2, the second gets
      // -1, and the filtered count is 2.
      Item->SetIndex(FilterRecord(Item) ? ++Count : -1);
    }
    // Stored only after a complete walk, so a filter that fails halfway leaves the earlier count
    // in place.
    FFilteredCount = Count;
  } catch (...) {
    EndFiltering();
    throw;
  }
  EndFiltering();
}

void TDLDataSet::CheckFilterText(const QString &Text) const {
  if (Text.isEmpty() || GetServerFilter())
    return;
  // A separate evaluator is used, so a text that does not compile raises its error while the
  // current filter is still untouched.
  TDLExpr Probe;
  Probe.SetExpression(Text);
  Probe.Compile();
}

bool TDLDataSet::FilterChangeReopens() const { return true; }

void TDLDataSet::ReopenForFilter(const std::function<void()> &Store) {
  Close();
  // The change is stored while the dataset is closed, so Open parses and applies the new filter
  // from the start.
  Store();
  ResetInitialized();
  Open();
}

void TDLDataSet::ApplyFilterChange(const std::function<void()> &Store, const std::function<void()> &Restore) {
  const TDataSetControlsDisabled Guard(this);
  // A pending edit is settled under the old filter, before the change can hide its record.
  CheckBrowseMode();
  if (FilterChangeReopens()) {
    ReopenForFilter(Store);
    First();
    return;
  }
  // The records stay: count and number them again, and put the previous filter back when that fails.
  try {
    Store();
    ResetInitialized();
    RecountFiltered();
    First();
  } catch (...) {
    // The old filter must be back before recounting, since the failed attempt may already have
    // renumbered some records.
    Restore();
    RecountFiltered();
    First();
    throw;
  }
}

void TDLDataSet::SetFilterText(const QString &Value) {
  if (Value == Filter())
    return;
  if (!Active() || !Filtered()) {
    TDataSet::SetFilterText(Value);
    Expr().SetExpression(Value);
    ResetInitialized();
    return;
  }
  CheckFilterText(Value);
  // A copy is needed because the lambdas capture by reference and Filter() changes as soon as the
  // new text is stored.
  const QString Old = Filter();
  ApplyFilterChange(
      [&] {
        TDataSet::SetFilterText(Value);
        Expr().SetExpression(Value);
      },
      [&] {
        TDataSet::SetFilterText(Old);
        Expr().SetExpression(Old);
      });
}

void TDLDataSet::SetFiltered(bool Value) {
  if (Value == Filtered())
    return;
  if (!Active()) {
    TDataSet::SetFiltered(Value);
    ResetInitialized();
    return;
  }
  // Only switching on needs the check; switching off evaluates no text.
  if (Value)
    CheckFilterText(Filter());
  ApplyFilterChange([&] { TDataSet::SetFiltered(Value); }, [&] { TDataSet::SetFiltered(!Value); });
}

void TDLDataSet::SetFilterOptions(TFilterOptions Value) {
  TDataSet::SetFilterOptions(Value);
  // An evaluator that does not exist yet picks the option up in Expr() when it is made.
  if (FExpr)
    FExpr->SetCaseInsensitive(Value.testFlag(foCaseInsensitive));
}

void TDLDataSet::SetOnFilterRecord(const TFilterRecordEvent &Value) {
  if (!Active() || !Filtered()) {
    TDataSet::SetOnFilterRecord(Value);
    return;
  }
  const TFilterRecordEvent Old = OnFilterRecord();
  ApplyFilterChange([&] { TDataSet::SetOnFilterRecord(Value); }, [&] { TDataSet::SetOnFilterRecord(Old); });
}

// ---------------------------------------------------------------------------------------------------------
// Search

void TDLDataSet::GetFieldList(QList<TField *> *List, const QString &FieldNames) const {
  if (!List)
    return;
  // List positions count from 1, and NextListItem moves Index on. Empty names are skipped, so
  // "A;;B" gives A and B in that order, which LocateRecord relies on to pair fields with values.
  qsizetype Index = 1;
  while (Index <= FieldNames.size()) {
    const QString Name = NextListItem(FieldNames, Index, u';');
    if (!Name.isEmpty())
      List->append(FieldByName(Name));
  }
}

bool TDLDataSet::LocateRecord(const QString &KeyFields, const TVariantDynArray &KeyValues, TLocateOptions Options) {
  const TDataSetControlsDisabled Guard(this);
  QList<TField *> KeyFieldList;
  GetFieldList(&KeyFieldList, KeyFields);
  // Each field needs exactly one value, so lists of different length find nothing and raise no
  // error.
  if (KeyFieldList.size() != KeyValues.size() || !FRecs)
    return false;
  // The keys are brought into comparable form once, on a copy, instead of once per record: with
  // loCaseInsensitive the text "Abc " becomes "abc", and an int 5 becomes a 64-bit 5.
  TVariantDynArray Keys = KeyValues;
  for (qsizetype Index = 0; Index < Keys.size(); ++Index) {
    QVariant &Key = Keys[Index];
    if (VarIsNull(Key))
      continue;
    if (IsTextFieldType(KeyFieldList[Index]->DataType()))
      Key = LocateText(Key, Options);
    else if (IsIntegerVariant(Key))
      Key = QVariant(VarToInt64(Key));
  }
  auto Matches = [&](TDLRecData *RecData) {
    TPointerRestore Restore{FSearchBuffer, FSearchBuffer};
    // From here the fields read RecData through ActiveRecData, so records are tested without
    // moving the cursor or filling buffers.
    FSearchBuffer = RecData;
    for (qsizetype Index = 0; Index < KeyFieldList.size(); ++Index)
      if (!FieldMatches(KeyFieldList[Index], Keys[Index], Options))
        return false;
    return true;
  };
  // The current record first: a repeated search that stands on a match costs one record.
  if (TDLRecData *Current = RecDataOf(ActiveBuffer());
      Current && State() == dsBrowse && Current->BookmarkFlag() == bfCurrent && Matches(Current))
    return true;
  const qint64 Count = GetUnfilteredCount();
  // With an unknown, negative count the loop runs on until ItemAt finds no further record.
  for (qint64 Position = 0; Count < 0 || Position < Count; ++Position) {
    TDLRecData *Item = ItemAt(Position);
    if (!Item)
      break;
    // The filter is asked first, so a search cannot land on a hidden record.
    if (!FilterRecord(Item) || !Matches(Item))
      continue;
    // The position must be set before Resync, which fills the buffers around it.
    FCurRec = Position;
    CursorPosChanged();
    Resync(TResyncMode(rmExact) | rmCenter);
    return true;
  }
  return false;
}

bool TDLDataSet::Locate(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options) {
  CheckBrowseMode();
  DoBeforeScroll();
  // A single value and a list of values are both turned into an array here, so a key of one or of
  // several fields takes the same path.
  const bool Result = LocateRecord(KeyFields, VarToVariantDynArray(KeyValues), Options);
  if (Result)
    DoAfterScroll();
  return Result;
}

QVariant TDLDataSet::Lookup(const QString &KeyFields, const QVariant &KeyValues, const QString &ResultFields) {
  CheckBrowseMode();
  // The cursor stays on the record found, and this method calls no scroll handlers for that move.
  if (!LocateRecord(KeyFields, VarToVariantDynArray(KeyValues), {}) || ResultFields.isEmpty())
    return QVariant();
  QList<TField *> Results;
  GetFieldList(&Results, ResultFields);
  // One result field gives its plain value; several give a list in the order of ResultFields.
  if (Results.size() == 1)
    return Results.first()->AsVariant();
  QVariantList Values;
  for (const TField *Field : std::as_const(Results))
    Values.append(Field->AsVariant());
  return Values;
}

// ---------------------------------------------------------------------------------------------------------
// Copying

void TDLDataSet::CopyRecord(TDataSet *Source) {
  if (!Source || !Source->Active())
    throw ECustomException(QStringLiteral("Source dataset closed"));
  Append();
  try {
    auto *EngineSource = qobject_cast<TDLDataSet *>(Source);
    for (int Index = 0; Index < Source->FieldCount(); ++Index) {
      TField *SourceField = Source->Fields()[Index];
      // Fields are paired by name, so their order may differ, and a source field without a
      // counterpart is skipped.
      TField *DestField = FindField(SourceField->FieldName());
      if (!DestField)
        continue;
      if (EngineSource) {
        // A null value has nothing left to load.
        if (!EngineSource->FieldIsNull(SourceField) && !EngineSource->RequestFullData(SourceField))
          throw ECustomException(QStringLiteral("Could not load data for field [%1]").arg(SourceField->FieldName()));
        TDLRecData *From = EngineSource->ActiveRecData();
        TDLRecData *To = ActiveRecData();
        ORLO_ASSERT(From != nullptr && To != nullptr);
        // Between two datasets of this kind the value goes straight from record to record, without
        // a conversion through a variant.
        To->CopyField(*From, DestField, SourceField);
        continue;
      }
      const TFieldType DestType = DestField->DataType();
      const TFieldType SourceType = SourceField->DataType();
      if ((DestType == ftString || DestType == ftMemo) && (SourceType == ftWideString || SourceType == ftWideMemo))
        DestField->SetAsString(SourceField->AsWideString());
      else
        DestField->SetAsVariant(SourceField->AsVariant());
    }
    Post();
  } catch (...) {
    // Drops the appended record, so a copy that fails halfway leaves no partly filled record in
    // edit, and the caller still gets the error.
    Cancel();
    throw;
  }
}

void TDLDataSet::CopyRecs(TDataSet *Source) {
  if (!Source || !Source->Active())
    throw ECustomException(QStringLiteral("Source dataset closed"));
  Open();
  const TDataSetControlsDisabled Guard(Source);
  const TBookmark Saved = Source->GetBookmark();
  // The copy starts at the first record wherever Source stood, and the bookmark saved above brings
  // it back after the last one.
  Source->First();
  while (!Source->Eof()) {
    CopyRecord(Source);
    Source->Next();
  }
  Source->GotoBookmark(Saved);
}

void TDLDataSet::AssignFields(const TFields &SourceFields) {
  Close();
  Fields().Clear();
  FieldDefs().Clear();
  for (int Index = 0; Index < SourceFields.Count(); ++Index) {
    const TField *Field = SourceFields[Index];
    if (!Field->Visible())
      continue;
    const TFieldType Type = Field->DataType();
    // Only these types carry their size over; the others are defined with size 0. No field is
    // marked as required, whatever the source says.
    const bool Sized = Type == ftString || Type == ftWideString || Type == ftGuid || Type == ftWideMemo;
    FieldDefs().Add(Field->FieldName(), DataTypeToSupportedDataType(Type), Sized ? Field->Size() : 0, false);
  }
}
