// A dataset over an array of rows that implements only the platform's hook interface: the fixture for the
// record-buffer protocol, the event order, bookmarks, data links and master/detail.
#pragma once

#include "Platform.DB.h"
#include "Platform.Variants.h"

#include <QBuffer>

#include <cstring>
#include <vector>

// Keeps the rows in memory and hands them to TDataSet as record buffers, each a copy of a row's
// values with its id and bookmark flag. FCur is the cursor: -1 stands before the first row and
// StoredCount() behind the last. Edits change only a buffer until InternalPost copies it back into
// FRows. Bookmarks hold a row's id, not its position, so they survive inserts and deletes of other
// rows.
class TArrayDataSet : public TDataSet {
  Q_OBJECT
public:
  struct TColumn {
    QString Name;
    TFieldType Type;
  };

  explicit TArrayDataSet(QObject *Owner = nullptr) : TDataSet(Owner) {}
  // Closes here because the base destructor could no longer reach the overrides of this class,
  // such as InternalClose.
  ~TArrayDataSet() override { Close(); }

  void SetColumns(const std::vector<TColumn> &Columns) { FColumns = Columns; }
  /// Appends a stored row (the values of the columns, in order).
  void AddRow(const QVariantList &Values) { FRows.push_back({++FLastId, Values}); }
  qsizetype StoredCount() const { return qsizetype(FRows.size()); }
  QVariant Stored(qsizetype Row, int Column) const { return FRows[size_t(Row)].Values.value(Column); }
  /// When set, the next post fails with this message and stores nothing.
  QString FailNextPost;

protected:
  struct TRow {
    qint64 Id = 0;
    QVariantList Values;
  };

  class TArrayBuffer : public TRecordBuffer {
  public:
    QVariantList Values;
    qint64 Id = 0;
    TBookmarkFlag Flag = bfCurrent;
  };

  static TArrayBuffer *Buf(TRecordBuffer *Buffer) { return static_cast<TArrayBuffer *>(Buffer); }
  static TBookmark IdToBookmark(qint64 Id) { return TBookmark(reinterpret_cast<const char *>(&Id), sizeof(Id)); }
  // A bookmark of another size gives 0, an id that RowOfId does not find.
  static qint64 BookmarkToId(const TBookmark &Bookmark) {
    qint64 Id = 0;
    if (Bookmark.size() == sizeof(Id))
      std::memcpy(&Id, Bookmark.constData(), sizeof(Id));
    return Id;
  }
  qsizetype RowOfId(qint64 Id) const {
    for (size_t Row = 0; Row < FRows.size(); ++Row)
      if (FRows[Row].Id == Id)
        return qsizetype(Row);
    return -1;
  }

  // The buffer that field reads and writes go to in the current state.
  TArrayBuffer *CurrentBuffer() const {
    switch (State()) {
    case dsCalcFields:
      return Buf(CalcBuffer());
    case dsFilter:
      return FFilterBuffer;
    // The old values are those still stored under the active record's id. They are copied into one
    // shared buffer, which the next read of old values overwrites.
    case dsOldValue: {
      TArrayBuffer *Active = Buf(ActiveBuffer());
      const qsizetype Row = Active ? RowOfId(Active->Id) : -1;
      if (Row < 0)
        return nullptr;
      FOldBuffer.Values = FRows[size_t(Row)].Values;
      return &FOldBuffer;
    }
    default:
      return Buf(ActiveBuffer());
    }
  }

  bool Accepts(TArrayBuffer *Buffer) {
    if (!Filtered())
      return true;
    // Set before the state changes, so that field reads in the filter handler see this record and
    // not the active one.
    FFilterBuffer = Buffer;
    const bool Result = WithTempState(dsFilter, [this] { return RunFilterRecord(); });
    FFilterBuffer = nullptr;
    return Result;
  }

  void Fill(TArrayBuffer *Buffer, qsizetype Row) {
    Buffer->Values = FRows[size_t(Row)].Values;
    // With 3 fields and 2 stored values the third becomes null, so a calculated field has a slot
    // to write to.
    while (Buffer->Values.size() < FieldCount())
      Buffer->Values.append(QVariant());
    Buffer->Id = FRows[size_t(Row)].Id;
    Buffer->Flag = bfCurrent;
  }

  std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override { return std::make_unique<TArrayBuffer>(); }

  // Moves the cursor until a row passes the filter or the rows end. With 3 rows, the cursor at -1
  // and row 0 filtered out, gmNext rejects row 0 and returns row 1.
  TGetResult GetRecord(TRecordBuffer *Buffer, TGetMode GetMode, bool DoCheck) override {
    const qsizetype Count = StoredCount();
    for (;;) {
      switch (GetMode) {
      case gmNext:
        if (FCur >= Count - 1) {
          // Parks behind the last row, so that a following gmPrior comes back to it: with 3 rows
          // the cursor goes to 3, then to 2.
          FCur = Count;
          return grEOF;
        }
        ++FCur;
        break;
      case gmPrior:
        if (FCur <= 0) {
          FCur = -1;
          return grBOF;
        }
        --FCur;
        break;
      case gmCurrent:
        if (FCur < 0 || FCur >= Count) {
          if (DoCheck)
            throw EDatabaseError(QStringLiteral("Record not found"));
          return grError;
        }
        break;
      }
      Fill(Buf(Buffer), FCur);
      if (Accepts(Buf(Buffer))) {
        // Runs only for a row that has passed, so the filter is evaluated before this calculation.
        GetCalcFields(Buffer);
        return grOK;
      }
      // A current row that fails the filter sends the search backwards, to grBOF if no earlier row
      // passes. Staying with gmCurrent would test the same row forever.
      if (GetMode == gmCurrent)
        GetMode = gmPrior;
    }
  }

  void InternalInitFieldDefs() override {
    FieldDefs().Clear();
    for (const TColumn &Column : FColumns)
      FieldDefs().Add(Column.Name, Column.Type);
  }
  void InternalOpen() override {
    InternalInitFieldDefs();
    if (DefaultFields())
      CreateFields();
    FOpen = true;
    FCur = -1;
  }
  void InternalClose() override {
    FOpen = false;
    FCur = -1;
  }
  bool IsCursorOpen() const override { return FOpen; }
  // First and last park outside the rows, so that the next gmNext or gmPrior lands on the
  // outermost row.
  void InternalFirst() override { FCur = -1; }
  void InternalLast() override { FCur = StoredCount(); }
  void InternalGotoBookmark(const TBookmark &Bookmark) override {
    const qsizetype Row = RowOfId(BookmarkToId(Bookmark));
    if (Row < 0)
      throw EDatabaseError(QStringLiteral("Bookmark not found"));
    FCur = Row;
  }
  void InternalSetToRecord(TRecordBuffer *Buffer) override { InternalGotoBookmark(IdToBookmark(Buf(Buffer)->Id)); }
  void InternalInitRecord(TRecordBuffer *Buffer) override {
    Buf(Buffer)->Values = QVariantList(FieldCount());
    Buf(Buffer)->Id = 0;
  }
  void ClearCalcFields(TRecordBuffer *Buffer) override {
    for (int Index = 0; Index < FieldCount(); ++Index)
      if (Fields()[Index]->Calculated() && Index < Buf(Buffer)->Values.size())
        Buf(Buffer)->Values[Index] = QVariant();
  }
  void InternalPost() override {
    if (!FailNextPost.isEmpty()) {
      // The message is cleared before the throw, so only one post fails and a retry can succeed.
      const QString Message = FailNextPost;
      FailNextPost.clear();
      throw EDatabaseError(Message);
    }
    TArrayBuffer *Active = Buf(ActiveBuffer());
    QVariantList Values = Active->Values;
    // Calculated values are blanked in the copy that gets stored, not in the active buffer.
    for (int Index = 0; Index < FieldCount(); ++Index)
      if (Fields()[Index]->Calculated())
        Values[Index] = QVariant();
    // An edited row keeps its id, so bookmarks to it stay valid. The cursor must stand on the
    // active record here, as FCur picks the row.
    if (State() == dsEdit) {
      FRows[size_t(FCur)].Values = Values;
      return;
    }
    const TRow Row{++FLastId, Values};
    // A buffer flagged bfEOF is appended. Otherwise the new row goes in at the cursor and pushes
    // the row there back; a cursor of -1 counts as 0.
    if (Active->Flag == bfEOF) {
      FRows.push_back(Row);
      FCur = StoredCount() - 1;
    } else
      FRows.insert(FRows.begin() + std::max<qsizetype>(FCur, 0), Row);
  }
  void InternalDelete() override {
    FRows.erase(FRows.begin() + FCur);
    // After the erase the cursor is already on the following row. Only deleting the last row moves
    // it back: from 2 to 1 with 3 rows, to -1 when none is left.
    if (FCur >= StoredCount())
      FCur = StoredCount() - 1;
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer *Buffer) const override { return Buffer ? Buf(Buffer)->Flag : bfCurrent; }
  void SetBookmarkFlag(TRecordBuffer *Buffer, TBookmarkFlag Value) override { Buf(Buffer)->Flag = Value; }
  void GetBookmarkData(TRecordBuffer *Buffer, TBookmark &Data) const override { Data = IdToBookmark(Buf(Buffer)->Id); }
  void SetBookmarkData(TRecordBuffer *Buffer, const TBookmark &Data) override { Buf(Buffer)->Id = BookmarkToId(Data); }

  // Record numbers among the records that pass the filter.
  qint64 GetRecordCount() const override {
    // Accepts switches the state for a moment and so is not const. The rows are tested in a local
    // buffer, which leaves the cursor and the active record alone.
    auto *Self = const_cast<TArrayDataSet *>(this);
    TArrayBuffer Probe;
    qint64 Count = 0;
    for (qsizetype Row = 0; Row < StoredCount(); ++Row) {
      Self->Fill(&Probe, Row);
      Count += Self->Accepts(&Probe) ? 1 : 0;
    }
    return Count;
  }
  // Counts from 1 and skips filtered rows; -1 means no active record, an insert in progress or a
  // record that the filter hides.
  qint64 GetRecNo() const override {
    TArrayBuffer *Active = Buf(ActiveBuffer());
    if (!Active || State() == dsInsert)
      return -1;
    auto *Self = const_cast<TArrayDataSet *>(this);
    TArrayBuffer Probe;
    qint64 Number = 0;
    for (qsizetype Row = 0; Row < StoredCount(); ++Row) {
      Self->Fill(&Probe, Row);
      if (Self->Accepts(&Probe)) {
        ++Number;
        if (Probe.Id == Active->Id)
          return Number;
      }
    }
    return -1;
  }
  void SetRecNoValue(qint64 Value) override {
    CheckBrowseMode();
    TArrayBuffer Probe;
    qint64 Number = 0;
    for (qsizetype Row = 0; Row < StoredCount(); ++Row) {
      Fill(&Probe, Row);
      // Only accepted rows raise the number: if the second of 3 rows is filtered out, Value 2
      // selects the third. A number out of range changes nothing and fires no scroll events.
      if (Accepts(&Probe) && ++Number == Value) {
        DoBeforeScroll();
        FCur = Row;
        Resync(TResyncMode(rmExact) | rmCenter);
        DoAfterScroll();
        return;
      }
    }
  }

  bool GetFieldData(TField *Field, void *Buffer) override {
    TArrayBuffer *Target = CurrentBuffer();
    const int Index = Field->Index();
    if (!Target || Index < 0 || Index >= Target->Values.size() || VarIsNull(Target->Values[Index]))
      return false;
    // A null Buffer only asks whether the field has a value.
    if (Buffer)
      VariantToFieldBuffer(Field->DataType(), Target->Values[Index], Buffer);
    return true;
  }
  void SetFieldData(TField *Field, const void *Buffer) override {
    if (TArrayBuffer *Target = CurrentBuffer()) {
      const int Index = Field->Index();
      if (Index >= 0 && Index < Target->Values.size())
        Target->Values[Index] = FieldBufferToVariant(Field->DataType(), Buffer);
    }
    DataEvent(deFieldChange, Field);
  }

public:
  bool BookmarkValid(const TBookmark &Bookmark) override { return RowOfId(BookmarkToId(Bookmark)) >= 0; }
  int CompareBookmarks(const TBookmark &A, const TBookmark &B) override {
    const qsizetype RA = RowOfId(BookmarkToId(A)), RB = RowOfId(BookmarkToId(B));
    // Compares positions, not ids: a row inserted at the front has the highest id but sorts first.
    // An unknown bookmark has position -1 and sorts before all rows.
    return RA < RB ? -1 : RA > RB ? 1 : 0;
  }

  // A blob stream over the active record's value; writes back at close.
  class TArrayBlobStream : public QBuffer {
  public:
    TArrayBlobStream(TArrayDataSet *Owner, TField *Field, TBlobStreamMode Mode) : FOwner(Owner), FField(Field), FMode(Mode) {}
    // The destructor of QBuffer would not reach this override, so a stream destroyed while open
    // writes back here.
    ~TArrayBlobStream() override { TArrayBlobStream::close(); }
    void close() override {
      // The check for an open stream keeps a second close from writing again.
      if (isOpen() && FMode != bmRead)
        FOwner->SetFieldData(FField, &buffer());
      QBuffer::close();
    }

  private:
    // Used when the stream closes, so the dataset and the field must outlive it.
    TArrayDataSet *FOwner;
    TField *FField;
    TBlobStreamMode FMode;
  };

  std::unique_ptr<QIODevice> CreateBlobStream(TField *Field, TBlobStreamMode Mode) override {
    if (Mode != bmRead && !IsWriteState(State()))
      throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    auto Stream = std::make_unique<TArrayBlobStream>(this, Field, Mode);
    if (Mode != bmWrite) {
      QByteArray Bytes;
      if (TArrayBuffer *Target = CurrentBuffer())
        Bytes = VarIsNull(Target->Values.value(Field->Index())) ? QByteArray() : VarToBytes(Target->Values.value(Field->Index()));
      // Has to come before open, since QBuffer ignores setData while it is open.
      Stream->setData(Bytes);
    }
    Stream->open(Mode == bmRead ? QIODevice::ReadOnly : Mode == bmWrite ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite);
    return Stream;
  }

private:
  std::vector<TColumn> FColumns;
  std::vector<TRow> FRows;
  qint64 FLastId = 0;
  qsizetype FCur = -1;
  bool FOpen = false;
  TArrayBuffer *FFilterBuffer = nullptr;
  mutable TArrayBuffer FOldBuffer;
};
