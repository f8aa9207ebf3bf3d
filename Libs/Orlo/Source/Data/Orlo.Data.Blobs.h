// The stream over blob and memo values of the engine's datasets and the blob and memo field classes.
#pragma once

#include "Platform.DB.h"

#include <QBuffer>
#include <QPointer>

class TDLDataSet;
class TDLRecData;

/// An in-memory stream over one blob or memo value of the active record of a `TDLDataSet`, opened by the
/// dataset's `CreateBlobStream`. Read modes start with the stored bytes; bmWrite starts empty and marks the
/// value empty and not null at once. What was written (or truncated) is stored into the record when the stream
/// is destroyed, and the dataset raises its field-change event; a failure there goes to the application's
/// exception handler and is not thrown. Owned by the caller; main thread.
class TDLBlobStream : public QBuffer {
  Q_OBJECT
public:
  /// Opens a stream over Field's value. Raises `EInvalidCast` when the field's dataset is not a `TDLDataSet`;
  /// for bmWrite and bmReadWrite "Field is ReadOnly " + the display name for a read-only field and "Not
  /// editing " when the dataset is not in dsEdit or dsInsert. Without an active record the stream stays empty
  /// and writes nothing back.
  TDLBlobStream(TBlobField *Field, TBlobStreamMode Mode);
  ~TDLBlobStream() override;

  /// Marks the value written (it is stored at destruction) without shortening the content.
  void Truncate() { FModified = true; }
  /// True when the content was written or truncated.
  bool Modified() const { return FModified; }

protected:
  qint64 writeData(const char *Data, qint64 Size) override;

private:
  QPointer<TBlobField> FField;
  QPointer<TDLDataSet> FDataSet;
  TDLRecData *FBuffer = nullptr;
  TBlobStreamMode FMode = bmRead;
  bool FModified = false;
  bool FSystemAlloc = true;
};

/// True when Field has no value: the dataset's `FieldIsNull` for a `TDLDataSet`, else when the field reads
/// no data.
bool BlobFieldIsNull(const TField *Field);

/// The engine's binary field (ftBlob and the other binary types): null as the record data says; an empty value
/// that is not null is an empty byte array.
class TDLBlobField : public TBlobField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TDLBlobField(QObject *Owner = nullptr);
  ~TDLBlobField() override;

protected:
  bool GetIsNull() const override;
  /// The whole value read as UTF-16 (an odd last byte is dropped).
  QString GetAsWideString() const override;
};

/// The engine's picture field (ftGraphic).
class TDLGraphicField : public TDLBlobField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TDLGraphicField(QObject *Owner = nullptr);
  ~TDLGraphicField() override;
};

/// The engine's memo field (ftMemo). On a `TDLDataSet` its bytes are the stored UTF-16 text; elsewhere it
/// behaves as the platform's memo. Its display and edit text is the whole memo text.
class TDLMemoField : public TMemoField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TDLMemoField(QObject *Owner = nullptr);
  ~TDLMemoField() override;

protected:
  bool GetIsNull() const override;
  QString GetText(bool DisplayText) const override;
  QString BytesToText(const QByteArray &Bytes) const override;
  QByteArray TextToBytes(const QString &Text) const override;
};

/// The engine's wide memo field (ftWideMemo): UTF-16 bytes; its display and edit text is the whole text.
class TDLWideMemoField : public TWideMemoField {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TDLWideMemoField(QObject *Owner = nullptr);
  ~TDLWideMemoField() override;

protected:
  bool GetIsNull() const override;
  QString GetAsWideString() const override;
  QString GetText(bool DisplayText) const override;
};

/// Installs the blob and memo field classes in the platform's table of default field classes: `TDLBlobField`
/// for ftBlob, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary and ftOraBlob, `TDLGraphicField` for
/// ftGraphic, `TDLMemoField` for ftMemo, `TDLWideMemoField` for ftWideMemo and ftOraClob. Called by the
/// library's registration; main thread.
void InitializeDataBlobs();
