/*
 * Connects blob and memo fields to the record buffers of a TDLDataSet. A stream copies the field's
 * bytes into its own QBuffer when opened, collects writes there, and stores the result in the
 * record only when it is destroyed. The field classes choose how those bytes become text and how
 * null is determined, and InitializeDataBlobs registers them as the defaults for their field
 * types.
 */
#include "Orlo.Data.Blobs.h"

#include "Orlo.DataSet.Data.h"
#include "Orlo.DataSet.h"
#include "Orlo.System.AppException.h"
#include "Orlo.System.DataConversion.h"
#include "Orlo.System.Exceptions.h"

#include "Platform.Interfaces.h"

namespace {

QIODevice::OpenMode OpenModeOf(TBlobStreamMode Mode) {
  switch (Mode) {
  case bmRead:
    return QIODevice::ReadOnly;
  case bmWrite:
    return QIODevice::WriteOnly;
  case bmReadWrite:
    break;
  }
  return QIODevice::ReadWrite;
}

QString ReadAllAsUtf16(const TBlobField *Field) {
  const QByteArray Bytes = Field->AsBytes();
  // Two bytes make one character, so an odd last byte is dropped: 7 bytes give 3 characters. The
  // string copies the data, so it outlives Bytes.
  return QString(reinterpret_cast<const QChar *>(Bytes.constData()), Bytes.size() / 2);
}

bool OnEngineDataSet(const TField *Field) { return qobject_cast<TDLDataSet *>(Field->DataSet()) != nullptr; }

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TDLBlobStream

TDLBlobStream::TDLBlobStream(TBlobField *Field, TBlobStreamMode Mode)
    : FField(Field), FMode(Mode), FSystemAlloc(Field->DataType() != ftMemo && Field->DataType() != ftWideMemo) {
  FDataSet = qobject_cast<TDLDataSet *>(Field->DataSet());
  if (!FDataSet)
    throw EInvalidCast();
  TDLRecData *RecData = FDataSet->ActiveRecData();
  // Without an active record the stream opens empty and FBuffer stays null, so the destructor
  // discards whatever was written.
  if (!RecData) {
    open(OpenModeOf(Mode));
    return;
  }
  if (Mode == bmWrite || Mode == bmReadWrite) {
    if (Field->ReadOnly())
      throw ECustomException(QStringLiteral("Field is ReadOnly ") + Field->DisplayName());
    if (FDataSet->State() != dsEdit && FDataSet->State() != dsInsert)
      throw ECustomException(QStringLiteral("Not editing "));
  }
  // Remembered so the destructor can tell whether the dataset still stands on the same record.
  FBuffer = RecData;
  if (Mode == bmRead || Mode == bmReadWrite)
    setData(RecData->GetBlobData(Field));
  open(OpenModeOf(Mode));
  // Write mode empties the stored value at once and counts as modified, so a stream closed without
  // a write leaves an empty blob marked as having data. Read-write mode keeps the old bytes until
  // something is written.
  if (Mode == bmWrite) {
    FModified = true;
    RecData->SetBlobData(Field, QByteArray());
    RecData->SetHasData(Field, true);
  }
}

TDLBlobStream::~TDLBlobStream() {
  if (!FModified || !FBuffer)
    return;
  // An exception must not leave a destructor, so failures go to the application's handler instead.
  try {
    // The record may have been left (or freed) since the stream was opened: write only into the one it was
    // opened on.
    if (!FDataSet || !FField || !FDataSet->Active() || FDataSet->ActiveRecData() != FBuffer)
      throw ECustomException(QStringLiteral("The record of the blob stream is no longer current"));
    FBuffer->SetModified(FField, true);
    FBuffer->SetBlobData(FField, data());
    FBuffer->SetHasData(FField, true);
    FBuffer->SetModified(FField, true);
    // Sent last, when the record already holds the new bytes.
    FDataSet->DataEvent(deFieldChange, FField);
  } catch (...) {
    HandleApplicationException();
  }
}

qint64 TDLBlobStream::writeData(const char *Data, qint64 Size) {
  if (!FSystemAlloc) {
    // Memo texts grow in small steps so that many short texts stay compact.
    QByteArray &Content = buffer();
    const qint64 Needed = pos() + Size;
    // Capacity is rounded up to a multiple of 64: a write ending at byte 130 reserves 192.
    if (Needed > Content.capacity())
      Content.reserve(qsizetype((Needed + 63) / 64 * 64));
  }
  const qint64 Written = QBuffer::writeData(Data, Size);
  FModified = true;
  return Written;
}

bool BlobFieldIsNull(const TField *Field) {
  // The engine's dataset answers from its own null test; for a field on any other dataset, GetData
  // without a buffer decides.
  if (auto *DataSet = qobject_cast<TDLDataSet *>(Field->DataSet()))
    return DataSet->FieldIsNull(const_cast<TField *>(Field));
  return !Field->GetData(nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Field classes

TDLBlobField::TDLBlobField(QObject *Owner) : TBlobField(Owner) {}
TDLBlobField::~TDLBlobField() = default;

bool TDLBlobField::GetIsNull() const { return BlobFieldIsNull(this); }

QString TDLBlobField::GetAsWideString() const { return ReadAllAsUtf16(this); }

TDLGraphicField::TDLGraphicField(QObject *Owner) : TDLBlobField(Owner) { SetDataType(ftGraphic); }
TDLGraphicField::~TDLGraphicField() = default;

TDLMemoField::TDLMemoField(QObject *Owner) : TMemoField(Owner) {}
TDLMemoField::~TDLMemoField() = default;

bool TDLMemoField::GetIsNull() const { return BlobFieldIsNull(this); }

QString TDLMemoField::GetText(bool DisplayText) const {
  Q_UNUSED(DisplayText);
  return AsString();
}

QString TDLMemoField::BytesToText(const QByteArray &Bytes) const {
  // This test must match the one in TextToBytes, or text would be written with one conversion and
  // read back with another.
  return OnEngineDataSet(this) ? BytesToString(Bytes) : TMemoField::BytesToText(Bytes);
}

QByteArray TDLMemoField::TextToBytes(const QString &Text) const {
  return OnEngineDataSet(this) ? StringToBytes(Text) : TMemoField::TextToBytes(Text);
}

TDLWideMemoField::TDLWideMemoField(QObject *Owner) : TWideMemoField(Owner) {}
TDLWideMemoField::~TDLWideMemoField() = default;

bool TDLWideMemoField::GetIsNull() const { return BlobFieldIsNull(this); }

// Null is tested first, so the bytes are not fetched for a null field.
QString TDLWideMemoField::GetAsWideString() const { return IsNull() ? QString() : ReadAllAsUtf16(this); }

QString TDLWideMemoField::GetText(bool DisplayText) const {
  Q_UNUSED(DisplayText);
  return AsWideString();
}

void InitializeDataBlobs() {
  for (const TFieldType Type : {ftBlob, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftOraBlob})
    SetDefaultFieldClass(Type, &TDLBlobField::staticMetaObject);
  SetDefaultFieldClass(ftGraphic, &TDLGraphicField::staticMetaObject);
  SetDefaultFieldClass(ftMemo, &TDLMemoField::staticMetaObject);
  // ftOraClob joins the wide memos, so its bytes are read as UTF-16, while ftMemo goes through the
  // byte-to-text conversion of TDLMemoField.
  for (const TFieldType Type : {ftWideMemo, ftOraClob})
    SetDefaultFieldClass(Type, &TDLWideMemoField::staticMetaObject);
}
