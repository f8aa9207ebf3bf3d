// The engine's dataset: record buffers that are record data, a pluggable record container, filter expressions
// with a filtered count and numbering, search by key values and copying of records.
#pragma once

#include "Orlo.Data.Expr.h"
#include "Orlo.Data.Tools.h"
#include "Orlo.DataSet.Data.h"

#include "Platform.DB.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <limits>
#include <memory>

/// Raised when a bookmark names no record that can be shown ("Bookmark not found").
class EBookmarkError : public EDatabaseError {
public:
  using EDatabaseError::EDatabaseError;
  QString ClassName() const override;
};

/// The cursor position after a record was appended while the record count is not known.
inline constexpr qint64 CurRecAppended = std::numeric_limits<qint64>::max() - 1;
/// The cursor position after the last record while the record count is not known.
inline constexpr qint64 CurRecAfterLast = std::numeric_limits<qint64>::max();

/// The engine's dataset. Its record buffers are `TDLRecData` objects made by its record container, which a
/// descendant creates at open (`CreateRecs`); this class never creates one itself. Positions (`CurRec`), record
/// numbers and counts are 64-bit. Main thread.
///
/// Field reads and writes go to the record data that `GetActiveRecData` chooses: the record being computed in
/// dsCalcFields, the record being filtered while a filter is evaluated, the record being tested while a search
/// walks the records, otherwise the buffer of the current state.
///
/// Filtering: with `Filtered` set and a filter text or an `OnFilterRecord` handler, only the records that pass
/// are shown. The filter text is parsed once; a text that does not parse raises `EDLExprError` with the first
/// error when it is set on an open filtered dataset (nothing changes then) or when the dataset opens (the
/// dataset stays closed). The filtered count and numbers are built at every open.
///
/// Descendants must call `Close` in their own destructor.
class TDLDataSet : public TDataSet {
  Q_OBJECT
  Q_PROPERTY(QString FilterDateFormat READ FilterDateFormat WRITE SetFilterDateFormat)
  Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
public:
  explicit TDLDataSet(QObject *Owner = nullptr);
  /// Closes (a failing close is reported to the application's exception handler, never thrown).
  ~TDLDataSet() override;

  // Properties.
  /// Stored only: the loader reads the process-wide `MaxBlobSize()`. 0 at creation.
  int MaxBlobSize() const { return FMaxBlobSize; }
  void SetMaxBlobSize(int Value) { FMaxBlobSize = Value; }
  /// A read-only dataset refuses edits (`CanModify` is false).
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  /// The date format of texts compared with dates in the filter ("yyyy-mm-dd" at creation).
  QString FilterDateFormat() const { return Expr().DateFormat(); }
  void SetFilterDateFormat(const QString &Value) { Expr().SetDateFormat(Value); }
  /// ";"-separated names of the fields that identify a record; used to find a record again after post and
  /// refresh.
  const QString &KeyFieldNames() const { return FKeyFieldNames; }
  void SetKeyFieldNames(const QString &Value) { FKeyFieldNames = Value; }
  /// Stored only; the SQL datasets set and read it.
  const QString &OriginKeyFieldNames() const { return FOriginKeyFieldNames; }
  void SetOriginKeyFieldNames(const QString &Value) { FOriginKeyFieldNames = Value; }
  /// Stored only; false at creation.
  bool CacheBlobs() const { return FCacheBlobs; }
  void SetCacheBlobs(bool Value) { FCacheBlobs = Value; }
  /// True when the filter text is applied at the data source (`GetServerFilter`).
  bool ServerFilter() const { return GetServerFilter(); }
  /// The number of records that pass the active filter (as counted at open), else `UnfilteredCount`.
  qint64 FilteredCount() const;
  /// The record's number among those that pass the active filter (-1 when the cursor is on none), else
  /// `UnfilteredRecNo`.
  qint64 FilteredRecNo() const;
  qint64 UnfilteredCount() const { return GetUnfilteredCount(); }
  qint64 UnfilteredRecNo() const { return GetUnfilteredRecNo(); }
  /// The cursor's container position: -1 before the first record; at or beyond the count (or one of the
  /// sentinels `CurRecAppended`, `CurRecAfterLast`) after the last.
  qint64 CurRec() const { return FCurRec; }
  /// The record container; null while closed.
  TDLDataSetData *Recs() const { return FRecs.get(); }

  // Field values of the active record data.
  /// True only when there is an active record data and the field has no value.
  bool FieldIsNull(TField *Field);
  /// Copies the field's stored bytes into Data and answers the has-data flag; false, Data untouched, without
  /// an active record data.
  bool GetRawFieldData(TField *Field, QByteArray &Data);
  /// Stores the bytes with the has-data flag NotNull, then raises the field-change event (also without an
  /// active record, when nothing is stored).
  void SetRawFieldData(TField *Field, const QByteArray &Data, bool NotNull);
  /// As the raw forms, through the record data's native-data operations.
  bool GetNativeFieldData(TField *Field, QByteArray &Data);
  void SetNativeFieldData(TField *Field, const QByteArray &Data, bool NotNull);
  /// The record data that field reads and writes go to now; false (RecData null) when there is none.
  bool GetActiveRecData(TDLRecData *&RecData);
  TDLRecData *ActiveRecData();
  /// A new record data of this dataset's class, made by the container.
  std::unique_ptr<TDLRecData> NewRecData();
  /// Appends RecData to the container (Append) or inserts it at the cursor (position 0 before the first
  /// record). The connection's row loader uses it.
  void AddRecData(std::unique_ptr<TDLRecData> RecData, bool Append);
  /// Calls `Initialize` unless the set-up ran already.
  void CheckInitialized();
  /// Raises "Can not edit" (dsEdit) or "Can not insert" (dsInsert) when the data cannot be modified and
  /// "Not editing" in a state that is not an editing state.
  void CheckEditState();
  /// Tells the container that a record was written or deleted.
  void NotifyRecordUpdated();
  /// The bookmark of the container's record at 1-based position RecNo; empty when there is none.
  TBookmark GetBookmarkForRecNo(qint64 RecNo);
  /// Moves to the bookmark's record when it is found and shows it; stays otherwise. Never raises "Bookmark
  /// not found"; an empty bookmark does nothing.
  void TryGotoBookmark(const TBookmark &Bookmark);

  // Own virtual operations.
  /// Decides a LIKE of the filter: the LIKE matcher of the filter language (case-insensitively when the
  /// filter options say so). The SQL dataset lets the database decide.
  virtual void DoCustomLike(const QVariant &Source, const QVariant &Pattern, bool &Result);
  /// Marks the one-time set-up done and empties `KeyFieldNames`.
  virtual void Initialize();
  /// Forgets the set-up (something it depends on changed).
  virtual void ResetInitialized();
  /// The container's record count (0 without a container); negative while a descendant cannot tell.
  virtual qint64 GetUnfilteredCount() const;
  /// The cursor's 1-based container position; 0 while editing or without records; -1 while the cursor stands
  /// on a sentinel position (after an append or past the end of records not yet counted).
  virtual qint64 GetUnfilteredRecNo() const;
  /// False: the filter text is evaluated in memory.
  virtual bool GetServerFilter() const;
  /// The class of record data: `TDLRecData` here.
  virtual TDLRecDataClass GetRecDataClass() const;
  /// The container class's mapping of a field type to one it stores.
  virtual TFieldType DataTypeToSupportedDataType(TFieldType DataType) const;
  /// The field types the container class stores.
  virtual TFieldTypes SupportedFieldTypes() const;
  /// False here.
  virtual bool Sortable() const;
  /// Whether `RecordCount` is the exact number of records: true here; a descendant that holds only a window
  /// of its records answers true once it counted them or read to their end, and false while its count is
  /// only room to scroll. A count that is not exact is never a position nor a total to show.
  virtual bool ValidRecordCount() const;
  /// Makes the record count exact by reading (or counting) to the end of the records, leaving the last
  /// records in the container; errors pass to the caller. Nothing here: the count is always exact.
  virtual void ReadToEnd();
  /// Makes sure the active record holds Field's complete value; answers whether it does.
  virtual bool RequestFullData(TField *Field);
  /// True when there is an active record data whose fully-loaded flag for Field is set.
  virtual bool HasFullData(TField *Field);
  /// Drops the active record's value of Field and clears its fully-loaded flag.
  virtual void DiscardData(TField *Field);
  /// `DiscardData` for every field whose type is in FieldTypes.
  virtual void DiscardData(const TFieldTypes &FieldTypes);
  /// The field's text, in single quotes (inner quotes doubled) when Quote is true.
  virtual QString GetGUIDFieldAsString(TField *Field, bool Quote);

  // Filtering.
  /// Whether RecData passes the filter text and `OnFilterRecord`; true without an active filter. Runtime
  /// errors of the filter pass to the caller.
  bool FilterRecord(TDLRecData *RecData);
  /// Opens and closes a filtering section (nesting) while a filter is set.
  void BeginFiltering();
  void EndFiltering();
  void SetFilterText(const QString &Value) override;
  void SetFiltered(bool Value) override;
  void SetFilterOptions(TFilterOptions Value) override;
  void SetOnFilterRecord(const TFilterRecordEvent &Value) override;

  // Search and copying.
  using TDataSet::GetFieldList;
  /// Appends to List the field of each name in FieldNames (split outside brackets and double quotes, trimmed,
  /// unquoted); raises "Field '<name>' not found" for a missing one. Nothing for a null List.
  void GetFieldList(QList<TField *> *List, const QString &FieldNames) const;
  /// Checks browse mode, BeforeScroll, `LocateRecord`, and AfterScroll on success. Texts compare without case
  /// (loCaseInsensitive) or by prefix (loPartialKey) for every text type.
  bool Locate(const QString &KeyFields, const QVariant &KeyValues, TLocateOptions Options) override;
  /// Checks browse mode, `LocateRecord` without options and, when found, the values of ResultFields (one value
  /// or a list); null when nothing matches. The dataset stays on the found record.
  QVariant Lookup(const QString &KeyFields, const QVariant &KeyValues, const QString &ResultFields) override;
  /// Finds the first record whose KeyFields equal KeyValues, the current record first; moves there and answers
  /// true, or answers false with the position unchanged. A count of values that differs from the count of
  /// fields answers false. A key that does not convert to its field's type makes the record not match.
  bool LocateRecord(const QString &KeyFields, const TVariantDynArray &KeyValues, TLocateOptions Options);
  /// Appends Source's current record (fields matched by name) and posts it. Raises "Source dataset closed"
  /// for an inactive source; a failing copy cancels the append.
  void CopyRecord(TDataSet *Source);
  /// Opens this dataset and copies every record of Source (`CopyRecord`); Source keeps its position.
  void CopyRecs(TDataSet *Source);
  /// Closes the dataset and replaces its fields and field definitions by definitions for the visible fields
  /// of Fields (types mapped by `DataTypeToSupportedDataType`). The dataset stays closed.
  void AssignFields(const TFields &Fields);

  std::unique_ptr<QIODevice> CreateBlobStream(TField *Field, TBlobStreamMode Mode) override;
  TBookmark GetBookmark() override;
  bool BookmarkValid(const TBookmark &Bookmark) override;
  int CompareBookmarks(const TBookmark &Bookmark1, const TBookmark &Bookmark2) override;
  bool GetFieldData(TField *Field, void *Buffer) override;
  void SetFieldData(TField *Field, const void *Buffer) override;

protected:
  /// Makes the record container at open; null here (every concrete descendant overrides it).
  virtual std::unique_ptr<TDLDataSetData> CreateRecs();
  /// Called during open after the fields were made; nothing here.
  virtual void AfterCreateFields();
  /// Loads or counts all records before the filtered records are counted; nothing here.
  virtual void CalcRecordCount();
  /// Finds the record of Bookmark and moves there when it passes the filter.
  bool SeekBookmark(const TBookmark &Bookmark);
  /// Counts and numbers the records that pass the filter (only while `Filtered`).
  void RecountFiltered();
  /// True here: a changed filter closes and opens the dataset, which loads its records again. A dataset whose
  /// records live only in its container answers false; its records are then counted again instead.
  virtual bool FilterChangeReopens() const;
  /// Closes the dataset, runs Store (which sets the new filter) and opens it again; for a dataset whose filter
  /// change reopens it.
  virtual void ReopenForFilter(const std::function<void()> &Store);
  bool Initialized() const { return FInitialized; }
  /// Clears (or sets again) whether the data can be changed at all; true at creation.
  void SetCanModifyData(bool Value) { FCanModify = Value; }
  /// Moves the cursor to a container position (or a sentinel) without fetching; for descendants that load
  /// records themselves.
  void SetCurRec(qint64 Value) { FCurRec = Value; }
  /// True while the dataset is open and a filter text or filter event applies.
  bool IsFilterActive() const { return FilterActive(); }

  void DoAfterOpen() override;
  void DoAfterPost() override;
  void DoBeforeClose() override;
  bool GetCanModify() const override;
  TFieldClass GetFieldClass(TFieldType FieldType) const override;
  qint64 GetRecordCount() const override;
  qint64 GetRecNo() const override;
  void SetRecNoValue(qint64 Value) override;
  void InternalEdit() override;
  void InternalRefresh() override;
  std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
  void FreeRecordBuffer(std::unique_ptr<TRecordBuffer> &Buffer) override;
  void GetBookmarkData(TRecordBuffer *Buffer, TBookmark &Data) const override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer *Buffer) const override;
  void SetBookmarkFlag(TRecordBuffer *Buffer, TBookmarkFlag Value) override;
  void SetBookmarkData(TRecordBuffer *Buffer, const TBookmark &Data) override;
  void InternalAddRecord(TRecordBuffer *Buffer, bool Append) override;
  void InternalDelete() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(const TBookmark &Bookmark) override;
  void InternalInitRecord(TRecordBuffer *Buffer) override;
  void InternalPost() override;
  void InternalSetToRecord(TRecordBuffer *Buffer) override;
  TGetResult GetRecord(TRecordBuffer *Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  /// Rebuilds the field definitions from the existing fields (name, type, size, required).
  void InternalInitFieldDefs() override;
  /// Reports the exception being handled to the application's exception handler.
  void InternalHandleException() override;
  bool IsCursorOpen() const override;
  /// Keeps the key values of the active record, which the dataset goes back to after the post.
  void SavePostedKeyValues();

private:
  TGetResult InternalGetRecord(TDLRecData *Buffer, TGetMode GetMode, bool DoCheck);
  /// The container's record at a position; null when there is none.
  TDLRecData *ItemAt(qint64 Position) const;
  bool FilterSet() const;
  bool FilterActive() const;
  void GetFilterIdentifier(const QString &Ident, QVariant &Value);
  /// Applies a changed filter to an open dataset with the controls disabled: Store changes it; a dataset that
  /// reopens on a filter change is closed before and opened after it, any other is counted again (and Restore
  /// puts the previous filter back when that fails); then the first record.
  void ApplyFilterChange(const std::function<void()> &Store, const std::function<void()> &Restore);
  /// Raises `EDLExprError` when Text is set, would be evaluated in memory and does not parse.
  void CheckFilterText(const QString &Text) const;

  qint64 FCurRec = -1;
  std::unique_ptr<TDLDataSetData> FRecs;
  bool FInitialized = false;
  bool FReadOnly = false;
  QString FKeyFieldNames;
  std::unique_ptr<TDLRecData> FOldBuffer;
  TDLRecData *FFilterBuffer = nullptr;
  TDLRecData *FSearchBuffer = nullptr;
  bool FFiltering = false;
  // The filter's evaluator, made at first use (`Expr`).
  TDLExpr &Expr() const;
  mutable std::unique_ptr<TDLExpr> FExpr;
  int FFilteringCount = 0;
  int FMaxBlobSize = 0;
  QString FOriginKeyFieldNames;
  TVariantDynArray FPostedKeyValues;
  bool FCacheBlobs = false;
  qint64 FFilteredCount = 0;
  bool FCanModify = true;
};

/// The GUID field's text: the dataset's `GetGUIDFieldAsString` for a field of a `TDLDataSet`, else the field's
/// text, in single quotes when Quote is true.
QString GetGUIDFieldText(TField *Field, bool Quote);
