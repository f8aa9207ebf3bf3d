/*
 * Checks how the blob and memo fields of the memory dataset store, return and clear their values,
 * both directly and through blob streams. Each test starts from one record whose blob fields are
 * null, changes it between Edit() and Post(), and reads the result back. A stream opened for
 * writing hands its content to the field when it is released, so the moment of release matters in
 * the stream tests.
 */
#include "Orlo.Data.Blobs.h"

#include "DataSet.TestSupport.h"
#include "Orlo.System.Exceptions.h"

#include "Platform.Variants.h"

#include <gtest/gtest.h>

using namespace DataSetTest;

namespace {

// The dataset is open and on its only record, with Id 1. The null values matter, since several
// tests check that a field has stopped being null or still is.
std::unique_ptr<TDLMemDataSet> Documents() {
  return MakeDataSet({{"Id", ftLargeint}, {"Pic", ftBlob}, {"Note", ftMemo}, {"Wide", ftWideMemo}, {"Image", ftGraphic}},
                     {{qint64(1), QVariant(), QVariant(), QVariant(), QVariant()}});
}

// Returns the message of a refused stream, or an empty string if it could be opened. The stream is
// not kept, so it is released at once, and a successful bmWrite would store an empty value.
QString OpenFailure(TDataSet &DataSet, TField *Field, TBlobStreamMode Mode) {
  try {
    DataSet.CreateBlobStream(Field, Mode);
  } catch (const ECustomException &Error) {
    return Error.Message();
  }
  return QString();
}

} // namespace

TEST(DLBlobs, EngineFieldClassesAreRegistered) {
  auto Docs = Documents();
  EXPECT_NE(qobject_cast<TDLBlobField *>(Docs->FieldByName(QStringLiteral("Pic"))), nullptr);
  EXPECT_NE(qobject_cast<TDLMemoField *>(Docs->FieldByName(QStringLiteral("Note"))), nullptr);
  EXPECT_NE(qobject_cast<TDLWideMemoField *>(Docs->FieldByName(QStringLiteral("Wide"))), nullptr);
  auto *Image = qobject_cast<TDLGraphicField *>(Docs->FieldByName(QStringLiteral("Image")));
  ASSERT_NE(Image, nullptr);
  EXPECT_EQ(Image->DataType(), ftGraphic);
}

TEST(DLBlobs, NullAndEmptyBlobsDiffer) {
  auto Docs = Documents();
  TField *Pic = Docs->FieldByName(QStringLiteral("Pic"));
  EXPECT_TRUE(Pic->IsNull());
  EXPECT_TRUE(VarIsNull(Pic->AsVariant()));
  Docs->Edit();
  // An empty array is a value, not null; Clear() further down is what makes the field null again.
  static_cast<TBlobField *>(Pic)->SetAsBytes(QByteArray());
  Docs->Post();
  EXPECT_FALSE(Pic->IsNull());
  const QVariant Empty = Pic->AsVariant();
  EXPECT_FALSE(VarIsNull(Empty));
  EXPECT_EQ(Empty.typeId(), QMetaType::QByteArray);
  EXPECT_TRUE(Empty.toByteArray().isEmpty());

  Docs->Edit();
  // The length is given because the data begins with a zero byte, where a plain C string would
  // end.
  static_cast<TBlobField *>(Pic)->SetAsBytes(QByteArray("\x00\x01\xFF", 3));
  Docs->Post();
  EXPECT_EQ(Pic->AsVariant().toByteArray(), QByteArray("\x00\x01\xFF", 3));
  Docs->Edit();
  Pic->Clear();
  Docs->Post();
  EXPECT_TRUE(Pic->IsNull());
}

TEST(DLBlobs, WriteStreamNeedsAnEditableField) {
  auto Docs = Documents();
  TField *Pic = Docs->FieldByName(QStringLiteral("Pic"));
  EXPECT_EQ(OpenFailure(*Docs, Pic, bmWrite), QStringLiteral("Not editing "));
  EXPECT_EQ(OpenFailure(*Docs, Pic, bmReadWrite), QStringLiteral("Not editing "));
  EXPECT_TRUE(OpenFailure(*Docs, Pic, bmRead).isEmpty());
  Pic->SetDisplayLabel(QStringLiteral("Picture"));
  Pic->SetReadOnly(true);
  // The read-only refusal shows only in edit mode; outside it the answer would be "Not editing",
  // as above.
  Docs->Edit();
  EXPECT_EQ(OpenFailure(*Docs, Pic, bmWrite), QStringLiteral("Field is ReadOnly Picture"));
  EXPECT_EQ(OpenFailure(*Docs, Docs->FieldByName(QStringLiteral("Id")), bmRead), QStringLiteral("Not a blob field"));
  Docs->Cancel();
  // The refused streams must have left nothing in the field.
  EXPECT_TRUE(Pic->IsNull());
}

TEST(DLBlobs, WriteStreamReleasedUnwrittenStoresAnEmptyValue) {
  auto Docs = Documents();
  TField *Pic = Docs->FieldByName(QStringLiteral("Pic"));
  Docs->Edit();
  int Changes = 0;
  Pic->SetOnChange(TFieldNotifyEvent(Pic, "change", [&](TField *) { ++Changes; }));
  // reset() destroys the stream without a single write. The release alone stores the empty value,
  // which raises the change event once and marks the record as modified.
  Docs->CreateBlobStream(Pic, bmWrite).reset();
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(Docs->Modified());
  Docs->Post();
  EXPECT_FALSE(Pic->IsNull());
  EXPECT_TRUE(static_cast<TBlobField *>(Pic)->AsBytes().isEmpty());
}

TEST(DLBlobs, ReadWriteStreamAppendsToTheStoredValue) {
  auto Docs = Documents();
  auto *Pic = static_cast<TBlobField *>(Docs->FieldByName(QStringLiteral("Pic")));
  Docs->Edit();
  Pic->SetAsBytes(QByteArray("abc"));
  {
    // The stream sees the value set in this edit, though it is not posted yet. The block releases
    // it before Post(), so that its content is part of the posted record.
    std::unique_ptr<QIODevice> Stream = Docs->CreateBlobStream(Pic, bmReadWrite);
    EXPECT_EQ(Stream->readAll(), QByteArray("abc"));
    // Reading everything left the position at the end, so "def" lands behind "abc".
    Stream->write("def");
  }
  Docs->Post();
  EXPECT_EQ(Pic->AsBytes(), QByteArray("abcdef"));
}

TEST(DLBlobs, StreamReleasedAfterItsRecordWasLeftIsReported) {
  TReportedErrors Errors;
  auto Docs = Documents();
  auto *Pic = static_cast<TBlobField *>(Docs->FieldByName(QStringLiteral("Pic")));
  Docs->Edit();
  std::unique_ptr<QIODevice> Stream = Docs->CreateBlobStream(Pic, bmWrite);
  Stream->write("late");
  Docs->Cancel();
  Docs->Close();
  // The record that the stream belongs to is gone, so its content cannot be stored. The error must
  // not leave the destructor, and it goes to the application's exception handler, where Errors
  // records it.
  EXPECT_NO_THROW(Stream.reset());
  EXPECT_EQ(Errors.Messages.size(), 1);
}

TEST(DLBlobs, MemosKeepTheirWholeText) {
  auto Docs = Documents();
  TField *Note = Docs->FieldByName(QStringLiteral("Note"));
  TField *Wide = Docs->FieldByName(QStringLiteral("Wide"));
  // Nine characters repeated 40 times give 360, including some outside ASCII.
  const QString Long = QStringLiteral("Zürich \u263A ").repeated(40);
  Docs->Edit();
  Note->SetAsString(Long);
  Wide->SetAsString(Long);
  Docs->Post();
  EXPECT_EQ(Note->AsString(), Long);
  EXPECT_EQ(Note->DisplayText(), Long);
  EXPECT_EQ(Note->AsVariant(), QVariant(Long));
  EXPECT_EQ(Wide->AsWideString(), Long);
  EXPECT_EQ(Wide->DisplayText(), Long);
  // Memo texts are stored as UTF-16, as every text of the engine.
  QByteArray Raw;
  ASSERT_TRUE(Docs->GetRawFieldData(Note, Raw));
  // Two bytes for each UTF-16 unit make 720 bytes for the 360 characters, with no terminator.
  EXPECT_EQ(Raw.size(), Long.size() * 2);

  Docs->Edit();
  Note->Clear();
  Docs->Post();
  EXPECT_TRUE(Note->IsNull());
  EXPECT_TRUE(VarIsNull(Note->AsVariant()));
  EXPECT_TRUE(Note->DisplayText().isEmpty());
}

TEST(DLBlobs, BlobReadAsWideText) {
  auto Docs = Documents();
  auto *Pic = static_cast<TBlobField *>(Docs->FieldByName(QStringLiteral("Pic")));
  Docs->Edit();
  // Each pair of bytes is read as one UTF-16 unit, low byte first: 'A' and 0 give "A", 'B' and 0
  // give "B". The fifth byte has no partner and is dropped.
  Pic->SetAsBytes(QByteArray("A\0B\0C", 5));
  Docs->Post();
  EXPECT_EQ(Pic->AsWideString(), QStringLiteral("AB"));
}
