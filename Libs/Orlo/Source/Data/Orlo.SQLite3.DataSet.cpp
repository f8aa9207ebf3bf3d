/*
 * Runs SQL text on an SQLite connection and shows the rows of its last statement as a dataset that
 * keeps one window of rows in memory. An open runs the leading statements, traces the columns of
 * the last one to their table, picks a key, and loads the first window; later windows come through
 * LoadRecords, by key where possible and by offset otherwise. The row base, the window keys and
 * the end-reached flag tie these reads together, so edits and failures must reset them. TDLTable
 * writes its own SELECT before each open; TDLQuery adds parameters, a filter condition and a
 * master link.
 */
#include "Orlo.SQLite3.DataSet.h"

#include "Orlo.Data.FloatField.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.DataTypes.Storage.h"
#include "Orlo.SQLite3.DatabaseExt.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Parser.h"
#include "Orlo.SQLite3.QueryQueue.h"
#include "Orlo.SQLite3.RecData.h"
#include "Orlo.SQLite3.SQLClasses.Tree.h"
#include "Orlo.System.DataConversion.h"

#include "Platform.SysUtils.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

constexpr int SqliteRow = 100;
constexpr int SqliteInterrupt = 9;
// The engine copies a bound text at once.
void (*const Transient)(void *) = reinterpret_cast<void (*)(void *)>(-1);

// The text without trailing semicolons (trimmed first).
QString StripTrailingSemicolons(const QString &Text) {
  // Trims once and then drops the semicolons at the end, so "select 1;; " becomes "select 1".
  // Callers wrap the result in a subselect or append a clause to it, and a semicolon left there
  // would end the statement too early.
  QString Result = Text.trimmed();
  while (Result.endsWith(QLatin1Char(';')))
    Result.chop(1);
  return Result;
}

// Characters below 128 other than digits, ASCII letters and "_" are left out of a hidden column's name.
QString CleanNamePart(const QString &Text) {
  QString Result;
  // The percent sign is among the characters left out, which matters to Preprocess: it fills the
  // name in two arg() steps, and a "%3" inside a table name would otherwise be taken for the place
  // of the counter.
  for (const QChar C : UnquoteIdentifier(Text))
    if (C.unicode() >= 128 || (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') ||
        C == u'_')
      Result.append(C);
  return Result;
}

// ChooseKey stores names folded this way and CanReloadField looks them up the same way; the two
// must keep using one folding.
QString FoldName(const QString &Name) { return Name.toLower(); }

// A stored value read as a number: an integer, a float, or a text that is a number in the engine's form.
bool StoredNumber(const QVariant &Value, double &Number) {
  switch (Value.typeId()) {
  case QMetaType::LongLong:
  case QMetaType::Int:
  case QMetaType::Double:
    Number = Value.toDouble();
    return true;
  // The whole text has to be a number: "1.5" gives 1.5, while "1.5 kg" and an empty text give
  // false. NULL and blobs fall to the default branch and give false too.
  case QMetaType::QString: {
    bool Ok = false;
    Number = Value.toString().toDouble(&Ok);
    return Ok;
  }
  default:
    return false;
  }
}

// Doubles inner quotes and encloses the text, so O'Neil becomes 'O''Neil'.
QString SingleQuoted(const QString &Text) {
  QString Result = Text;
  Result.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + Result + QLatin1Char('\'');
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TDLSQLDataSet

TDLSQLDataSet::TDLSQLDataSet(QObject *Owner) : TDLDataSet(Owner) {
  SetCacheBlobs(true);
  SetCanModifyData(false);
}

// An exception must not leave a destructor, so a failing Close is handed to the handler instead.
// The LIKE statement is released last because Close itself may still use the dataset's full state.
TDLSQLDataSet::~TDLSQLDataSet() {
  try {
    Close();
  } catch (...) {
    InternalHandleException();
  }
  FreeLikeStatement();
}

// Everything prepared or remembered for the old connection goes before the pointer changes: a
// pending edit is cancelled, the rows are closed, the LIKE statement is freed, and the leading
// statements count as not yet run, since the new connection has not seen them.
void TDLSQLDataSet::SetDatabase(TDLSQLiteDatabase *Value) {
  if (FDatabase == Value)
    return;
  if (State() == dsEdit || State() == dsInsert)
    Cancel();
  Close();
  FreeLikeStatement();
  ForgetStatementsRun();
  FDatabase = Value;
}

void TDLSQLDataSet::SetSmartBuffering(bool Value) {
  FSmartBuffering = Value;
  if (TDLBufferedData *Recs = Buffered())
    Recs->SetSmartBuffering(Value);
}

// The same text is a no-op and leaves an open dataset open. A new text closes it and drops what
// was derived from the old one: the statement shown, its table and the record of leading
// statements already run.
void TDLSQLDataSet::SetSQLStr(const QString &Value) {
  if (Value == FSQLStr)
    return;
  Close();
  FSQLStr = Value;
  FCurrentSQL.clear();
  FInternalTableName.clear();
  ForgetStatementsRun();
  ResetInitialized();
}

// Makes the next open run the leading statements of the text again, starting with the first.
void TDLSQLDataSet::ForgetStatementsRun() {
  FStatementsRun = 0;
  FStatementsRunText.clear();
}

TDLBufferedData *TDLSQLDataSet::Buffered() const {
  // The container this dataset made, while it is the dataset's container (asked for every row loaded).
  TDLDataSetData *Current = Recs();
  // The cast is repeated only when the container pointer differs from the one it was made for.
  // Without a container the cast of null gives null, so callers have to test the result.
  if (Current != FBufferedFor) {
    FBufferedFor = Current;
    FBuffered = dynamic_cast<TDLBufferedData *>(Current);
  }
  return FBuffered;
}

qint64 TDLSQLDataSet::LastRecNo() const {
  const TDLBufferedData *Recs = Buffered();
  return Recs ? Recs->LastRecNo() : 0;
}

void TDLSQLDataSet::SetLastRecNo(qint64 Value) {
  if (TDLBufferedData *Recs = Buffered())
    Recs->SetLastRecNo(Value);
}

void TDLSQLDataSet::MarkEofReached() { FEofReached = true; }

// Only ever raises the number of rows seen. Rows counts from the start of the running statement
// and FRowBase is that statement's first row in the result: a window starting at row 200 that has
// stepped 30 rows makes it 230.
void TDLSQLDataSet::NoteRowsStepped(qint64 Rows) {
  TDLBufferedData *Recs = Buffered();
  if (Recs && Recs->LastRecNo() < FRowBase + Rows)
    Recs->SetLastRecNo(FRowBase + Rows);
}

// Accepts a key only when it belongs to the next row in sequence, so FWindowKeys[I] is the key of
// row FKeysBase + I. With a base of 100 and 5 keys held, only row 105 is taken. A row skipped here
// leaves the list shorter than the window, and LoadRecords then drops the whole list.
void TDLSQLDataSet::NoteKey(qint64 Row, qint64 Key) {
  if (FRowBase + Row == FKeysBase + qint64(FWindowKeys.size()))
    FWindowKeys.push_back(Key);
}

void TDLSQLDataSet::CheckDatabase() {
  // Raises without a database; with one, it asks for the connection to be open before anything is
  // prepared.
  if (!FDatabase)
    throw Exception(QStringLiteral("Database not assigned."));
  FDatabase->SetConnected(true);
}

std::unique_ptr<TFieldDefs> TDLSQLDataSet::CreateFieldDefs() { return std::make_unique<TSQLiteFieldDefs>(); }

TDLRecDataClass TDLSQLDataSet::GetRecDataClass() const { return &MakeSQLiteRecData; }

TFieldType TDLSQLDataSet::DataTypeToSupportedDataType(TFieldType DataType) const {
  return TDLBufferedData::DataTypeToSupportedDataType(DataType);
}

TFieldTypes TDLSQLDataSet::SupportedFieldTypes() const { return TDLBufferedData::SupportedTypes(); }

void TDLSQLDataSet::BindParams(TSQLHandle *) {}

QString TDLSQLDataSet::StrippedSQL() const { return StripTrailingSemicolons(FCurrentSQL); }

// Extends a SELECT of one table with a hidden rowid column, so that its rows can be found again
// for editing, reloading and paging. It gives up early, leaving the statement as it is, for a
// view, for several tables, or when a column cannot be traced to the table. The column records are
// extended first and the new select list is built from them, so both have the same order.
void TDLSQLDataSet::Preprocess(QString &SQL) {
  SQL = SQL.trimmed();
  FDatabase->GetFieldInfoFromSQL(SQL, FFieldInfoRecs, FTableInfoRecs, this);
  if (FTableInfoRecs.size() != 1)
    return;
  const TTableInfoRec &Source = FTableInfoRecs.first();
  // Kept for ChooseKey, which would otherwise ask the same question again in this open: -1 is not
  // asked, 0 is no view, 1 is a view.
  FSourceIsView = FDatabase->ViewExists(QuoteObjectName(Source.DatabaseName, Source.TableName)) ? 1 : 0;
  if (FSourceIsView == 1)
    return;
  // Only columns traced to the table can be written back by name.
  for (const TFieldInfoRec &Info : std::as_const(FFieldInfoRecs))
    if (Info.TableIndex != 0 || Info.FieldName.isEmpty())
      return;
  QString SelectList, Rest;
  TSQLiteParser::GetParser(SQL)->SplitSelectStatement(SelectList, Rest);
  if (Rest.isEmpty())
    return;
  const qsizetype Original = FFieldInfoRecs.size();
  int Counter = 0;
  for (qint32 T = 0; T < FTableInfoRecs.size(); ++T) {
    TTableInfoRec &Table = FTableInfoRecs[T];
    // Nothing to add when the statement already selects the rowid, or when the table has no rowid
    // name to select.
    if (Table.RowIDIndex >= 0 || Table.RowIDField.isEmpty())
      continue;
    // For table orders in main the first hidden column is named "tessera.main_orders_rowid_0".
    // RemoveHiddenRowIDFields recognises the field by this prefix and the "_rowid_" part, so the
    // two places must change together.
    const QString Name = QStringLiteral("tessera.%1_%2_rowid_%3")
                             .arg(CleanNamePart(Table.DatabaseName), CleanNamePart(Table.TableName))
                             .arg(Counter++);
    TFieldInfoRec Info;
    Info.TableIndex = T;
    Info.FieldName = Table.RowIDField;
    Info.OriginalFieldName = Name;
    Info.FieldAlias = Name;
    Info.FinalName = Name;
    Info.DeclaredType = QStringLiteral("INTEGER");
    Info.DataType = ftLargeint;
    Info.Hidden = true;
    // The index is the position the record is about to take, so it has to be read before the
    // append.
    Table.RowIDIndex = static_cast<qint32>(FFieldInfoRecs.size());
    FFieldInfoRecs.append(Info);
  }
  if (FFieldInfoRecs.size() == Original)
    return;
  QStringList Columns;
  // The list names each column explicitly and gives it its final name as alias, so the rewritten
  // statement returns the same names as the original. An aliased table must be addressed by its
  // alias, because the engine does not accept the table's own name once it has one.
  for (const TFieldInfoRec &Info : std::as_const(FFieldInfoRecs)) {
    const TTableInfoRec &Table = FTableInfoRecs[Info.TableIndex];
    const QString Qualifier = Table.TableAlias.isEmpty() ? QuoteObjectName(Table.DatabaseName, Table.TableName)
                                                         : QuoteIdentifier(Table.TableAlias);
    Columns.append(Qualifier + QLatin1Char('.') + QuoteRawName(Info.FieldName) + QLatin1Char(' ') +
                   QuoteRawName(Info.FinalName));
  }
  const QString Rewritten = QStringLiteral("select ") + Columns.join(QStringLiteral(", ")) + QLatin1Char(' ') + Rest;
  // The rewritten text is used only if the engine accepts it.
  if (FDatabase->IsValidSQL(Rewritten)) {
    SQL = Rewritten;
    // Persistent fields get a hidden field for each hidden column; the next open removes it again.
    if (!DefaultFields() && FieldCount() > 0)
      for (qsizetype I = Original; I < FFieldInfoRecs.size(); ++I) {
        const TFieldInfoRec &Info = FFieldInfoRecs[I];
        if (FindField(Info.FinalName))
          continue;
        const TTableInfoRec &Table = FTableInfoRecs[Info.TableIndex];
        auto Field = std::make_unique<TLargeintField>();
        Field->SetFieldName(Info.FinalName);
        Field->SetFieldKind(fkData);
        Field->SetOrigin(QuoteQualifiedColumnName(Table.TableName) + QLatin1Char('.') +
                         QuoteIdentifier(Info.FieldName));
        // The rowid is there to identify the row, not to be typed in, so the field is both
        // read-only and hidden.
        Field->SetReadOnly(true);
        Field->SetVisible(false);
        Fields().Add(std::move(Field));
      }
    return;
  }
  // The statement stays as written: the hidden columns are not in it, and its rows cannot be identified.
  FFieldInfoRecs.resize(Original);
  for (TTableInfoRec &Table : FTableInfoRecs)
    if (Table.RowIDIndex >= Original)
      Table.RowIDIndex = -1;
  FCanModifyResult = false;
  FFieldInfoRecs.clear();
  FTableInfoRecs.clear();
}

// Decides how a row is identified, and with that whether the result can be edited. A table with
// the rowid in its result uses the rowid, which also allows paging by key and reloading single
// fields. Another table uses the key found by the column analysis. A view with an INSTEAD OF
// trigger uses all its columns. In the remaining cases the key stays empty and the result is
// read-only.
void TDLSQLDataSet::ChooseKey() {
  SetKeyFieldNames(QString());
  SetOriginKeyFieldNames(QString());
  FInternalTableName.clear();
  FKeyColumn.clear();
  // Every result is cleared first, so each early return below means "no key" rather than the key
  // of the last statement.
  FReloadable.clear();
  if (FTableInfoRecs.size() != 1 || FFieldInfoRecs.isEmpty())
    return;
  const TTableInfoRec &Table = FTableInfoRecs.first();
  FInternalTableName = QuoteObjectNameIfNeeded(Table.DatabaseName, Table.TableName);
  // Preprocess may have looked the source up already in this open.
  const bool IsView =
      FSourceIsView >= 0 ? FSourceIsView == 1 : FDatabase->ViewExists(FInternalTableName);
  if (FDatabase->TableExists(FInternalTableName) && !IsView) {
    // Two names are kept for one column: the name in the result, which the dataset and WindowSQL
    // use, and the name in the table, which statements against the table need.
    if (Table.RowIDIndex >= 0 && Table.RowIDIndex < FFieldInfoRecs.size()) {
      const TFieldInfoRec &Key = FFieldInfoRecs[Table.RowIDIndex];
      SetKeyFieldNames(QuoteRawName(Key.FinalName));
      SetOriginKeyFieldNames(QuoteRawName(Key.FieldName));
      FKeyColumn = Key.FinalName;
      for (const TFieldInfoRec &Info : std::as_const(FFieldInfoRecs))
        FReloadable.insert(FoldName(Info.FinalName));
    } else {
      SetKeyFieldNames(Table.KeyFieldNames);
      SetOriginKeyFieldNames(Table.OriginKeyFieldNames);
    }
    return;
  }
  if (!IsView)
    return;
  // The engine refuses to write to a view that has no INSTEAD OF trigger: its rows are read-only.
  if (!FDatabase->HasInsteadOfTrigger(FInternalTableName))
    return;
  // A view is keyed by all its columns, each a plain column or aliased.
  QStringList Keys;
  for (const TFieldInfoRec &Info : std::as_const(FFieldInfoRecs)) {
    const bool Plain = !Info.FieldAlias.isEmpty() ||
                       (Info.FieldName == Info.OriginalFieldName && !HasTableQualifier(Info.OriginalFieldName));
    // One column that is neither plain nor aliased makes the whole key unusable, since a key of
    // some of the columns could match several rows of the view.
    if (!Plain || Info.FinalName.isEmpty())
      return;
    Keys.append(QuoteRawName(Info.FinalName));
  }
  SetKeyFieldNames(Keys.join(QLatin1Char(';')));
  SetOriginKeyFieldNames(Keys.join(QLatin1Char(';')));
}

bool TDLSQLDataSet::CanReloadField(const TField *Field) const {
  return FReloadable.contains(FoldName(Field->FieldName()));
}

// Prepares and opens the one statement whose rows are shown. The order matters: the column
// analysis may rewrite the text, the key is chosen from that analysis, and the run mode depends on
// the final text. The handle must be prepared before the base open, because InternalInitFieldDefs
// reads the columns from it.
void TDLSQLDataSet::OpenStatement(const QString &Statement) {
  QString Text = Statement;
  FFieldInfoRecs.clear();
  FTableInfoRecs.clear();
  FCanModifyResult = true;
  FSourceIsView = -1;
  if (FDatabase->IsSimpleSelect(Text)) {
    try {
      if (FAllowPreprocess)
        Preprocess(Text);
      else
        FDatabase->GetFieldInfoFromSQL(Text.trimmed(), FFieldInfoRecs, FTableInfoRecs, this);
    } catch (const Exception &) {
      // A statement that cannot be analysed is still opened. Without column records ChooseKey
      // finds no table, so its rows are read-only.
      FFieldInfoRecs.clear();
      FTableInfoRecs.clear();
    }
  }
  if (!FTableInfoRecs.isEmpty() && FFieldInfoRecs.isEmpty())
    ORLO_ASSERT(!"column information without columns");
  FCurrentSQL = Text;
  ChooseKey();
  // Editing needs all four: a statement that kept its rowid where one was wanted, a known source,
  // a key, and a source the connection can modify.
  SetCanModifyData(FCanModifyResult && !FInternalTableName.isEmpty() && !KeyFieldNames().isEmpty() &&
                   FDatabase->CanModifyTable(FInternalTableName));
  // How the windows are read.
  const bool Cursor = FDatabase->HasSQLCursor(FCurrentSQL);
  // Window wraps a SELECT and fetches part of it, Rerun runs another row-returning statement again
  // and skips to the wanted row, and Once runs a statement a single time and keeps all its rows.
  if (Cursor && FDatabase->IsSelectSQL(FCurrentSQL))
    FRunMode = TRunMode::Window;
  else if (Cursor)
    FRunMode = TRunMode::Rerun;
  else
    FRunMode = TRunMode::Once;
  // Paging by key works only if the rows come in key order. WindowSQL adds that order itself,
  // which it must not do to a statement that has an ORDER BY of its own.
  if (FRunMode != TRunMode::Window || FDatabase->HasOrderBy(FCurrentSQL))
    FKeyColumn.clear();
  FEofReached = false;
  FLastRecordLoaded = -1;
  FWindowKeys.clear();
  FSQLHandle = FDatabase->CreateSQLHandle(FCurrentSQL);
  FDatabase->Prepare(FSQLHandle.get());
  try {
    // The statement that runs once is this handle's: its parameters are bound here, not per window.
    if (FRunMode == TRunMode::Once && FSQLHandle->Prepared())
      BindParams(FSQLHandle.get());
    TDLDataSet::InternalOpen();
    if (TDLBufferedData *Recs = Buffered())
      LoadRecords(0, FRunMode == TRunMode::Once ? std::numeric_limits<qint64>::max() / 2 : Recs->Limit());
  } catch (...) {
    // A handle left behind would make InternalInitFieldDefs describe the failed statement.
    FSQLHandle.reset();
    throw;
  }
  // Later windows prepare handles of their own in LoadRecords, so no statement stays open between
  // reads.
  FSQLHandle.reset();
}

void TDLSQLDataSet::RemoveHiddenRowIDFields() {
  // Runs from the last field to the first because deleting one moves those behind it. A visible
  // field is kept even if its name matches.
  for (int I = FieldCount() - 1; I >= 0; --I) {
    const TField *Field = Fields()[I];
    if (!Field->Visible() && Field->FieldName().startsWith(QLatin1String("tessera.")) &&
        Field->FieldName().contains(QLatin1String("_rowid_")))
      Fields().Delete(I);
  }
}

namespace {

// The catalog bracket of the connection around an open, closed in every case.
class TCatalogBracket {
public:
  // The pointer is a QPointer, so a connection destroyed during the open is not called at the end.
  explicit TCatalogBracket(TDLSQLiteDatabase *Database) : FDatabase(Database) {
    if (FDatabase)
      FDatabase->BeginCatalogBracket();
  }
  ~TCatalogBracket() {
    if (FDatabase)
      FDatabase->EndCatalogBracket();
  }
  TCatalogBracket(const TCatalogBracket &) = delete;
  TCatalogBracket &operator=(const TCatalogBracket &) = delete;

private:
  QPointer<TDLSQLiteDatabase> FDatabase;
};

} // namespace

// Runs the leading statements that have not run yet and opens the last one. Take three statements,
// of which the second fails: the first open leaves FStatementsRun at 1, and the next one starts
// with the second statement and does not repeat the first. After a success only the third is
// opened again.
void TDLSQLDataSet::InternalOpen() {
  const TCatalogBracket Bracket(FDatabase.data());
  FRanOnce = false;
  // The hidden fields belong to the previous statement; Preprocess adds new ones if this one needs
  // them.
  RemoveHiddenRowIDFields();
  // Must come before FSQLStr is read: for a table, the initialization is what writes that text.
  CheckInitialized();
  if (!FKeepOrderClause)
    FOrderClause.clear();
  CheckDatabase();
  auto Script = std::make_unique<TSQLiteSQLHandle>(FSQLStr, FDatabase.data());
  QStringList Items = Script->Items();
  Script.reset();
  // Every statement but the last runs once for the text, the first open that reaches it; the last is the one
  // shown, read again by every open.
  qsizetype Last = Items.size() - 1;
  // Blank items at the end, such as the one after a closing semicolon, must not count as the
  // statement to show.
  while (Last >= 0 && IsBlankSQL(Items[Last]))
    --Last;
  if (FStatementsRunText != FSQLStr) {
    FStatementsRunText = FSQLStr;
    FStatementsRun = 0;
  }
  for (qsizetype I = FStatementsRun; I < Last; ++I) {
    if (!IsBlankSQL(Items[I])) {
      FRanOnce = true;
      FDatabase->Execute(Items[I]);
    }
    // Advanced only after the statement has succeeded, and for blank items as well, so that the
    // position stays in step with Items.
    FStatementsRun = I + 1;
  }
  // A text without any statement opens as an empty, read-only dataset whose end is already known,
  // so no window is requested for it.
  if (Last < 0) {
    FCurrentSQL.clear();
    FFieldInfoRecs.clear();
    FTableInfoRecs.clear();
    SetCanModifyData(false);
    FRunMode = TRunMode::Once;
    TDLDataSet::InternalOpen();
    FEofReached = true;
  } else
    OpenStatement(Items[Last]);
  // The request to keep the order holds for one open only.
  SetKeepOrderClause(false);
}

void TDLSQLDataSet::InternalRefresh() {
  // A statement that runs once (one that writes) gave its rows when it was opened: running it again to
  // refresh them would repeat its changes.
  if (FRunMode == TRunMode::Once) {
    CheckActive();
    return;
  }
  TDLDataSet::InternalRefresh();
}

void TDLSQLDataSet::InternalClose() {
  TDLDataSet::InternalClose();
  FEofReached = false;
  // A background count started for these rows may still arrive. Its callback compares this number
  // with the one it captured and ignores the result when they differ.
  ++FCountGeneration;
  FCountPending = false;
  FLastRecordLoaded = -1;
  // Keys and the loaded mark describe the closed rows; a later open must not page from them.
  FWindowKeys.clear();
  if (!FKeepOrderClause)
    FOrderClause.clear();
  FSQLHandle.reset();
  FDeclaredTypes.clear();
  FreeLikeStatement();
}

void TDLSQLDataSet::UpdateFieldDefs() {
  FieldDefs().Clear();
  InternalInitFieldDefs();
}

// Uses the prepared statement while one is being opened. Without a handle, as when the definitions
// are requested for a closed dataset, it prepares the statements of the text one after another and
// takes the columns of those that return rows. A handle that holds no prepared statement yields no
// definitions.
void TDLSQLDataSet::InternalInitFieldDefs() {
  if (FSQLHandle && FSQLHandle->Prepared()) {
    FDatabase->InitializeFieldDefs(FSQLHandle.get(), this);
    return;
  }
  if (FSQLHandle)
    return;
  CheckInitialized();
  CheckDatabase();
  auto Script = FDatabase->CreateSQLHandle(FSQLStr);
  while (!Script->Complete()) {
    FDatabase->Prepare(Script.get());
    if (Script->Prepared() && FDatabase->HasSQLCursor(Script->CurrentStatement()))
      FDatabase->InitializeFieldDefs(Script.get(), this);
  }
}

// The container asks for further rows through ContainerLoad, so reads after the open end up in
// LoadRecords as well. Blobs may be fetched later only if the rows can be found again, which is
// when ChooseKey filled FReloadable.
std::unique_ptr<TDLDataSetData> TDLSQLDataSet::CreateRecs() {
  std::unique_ptr<TDLBufferedData> Result;
  if (CanModify())
    Result = std::make_unique<TDLBufferedEditableData>(this);
  else
    Result = std::make_unique<TDLBufferedReadOnlyData>(this);
  Result->SetLimit(DataPageSize);
  Result->SetSmartBuffering(FSmartBuffering);
  Result->SetCanReloadBlobs(!FReloadable.isEmpty());
  Result->SetOnLoadRecords(TLoadRecordsEvent(this, &TDLSQLDataSet::ContainerLoad));
  return Result;
}

// Makes a field for a column that has none yet, which happens with persistent fields. A column of
// unknown type, or of a type without field class, becomes a wide memo. Returns nullptr if no field
// can be made, and the caller then skips the column.
TField *TDLSQLDataSet::CreateColumnField(const TFieldInfoRec &Info, int Position) {
  TFieldClass Class = DefaultFieldClass(Info.DataType == ftUnknown ? ftWideMemo : Info.DataType);
  if (!Class)
    Class = DefaultFieldClass(ftWideMemo);
  std::unique_ptr<TField> Made(NewFieldOfClass(Class));
  if (!Made)
    return nullptr;
  Made->SetFieldName(Info.FinalName);
  Made->SetFieldKind(fkData);
  Made->SetReadOnly(false);
  TField *Field = Fields().Add(std::move(Made));
  // Add appends, so the field is moved to the column's place; the clamp covers a position beyond
  // the fields that exist.
  Fields().Move(Fields().Count() - 1, std::clamp(Position, 0, Fields().Count() - 1));
  // Size and scale of the declared type; a type the mappings cannot read leaves the class's defaults.
  TFieldType Type = ftUnknown;
  int Size = 0, Scale = -1;
  try {
    FDatabase->SQLStrToDataType(Info.DeclaredType, Type, Size, Scale);
  } catch (const Exception &) {
    return Field;
  }
  Field->SetSize(Size);
  // For floating fields the declared size serves as the number of significant digits.
  if (auto *Float = qobject_cast<TFloatField *>(Field))
    Float->SetPrecision(Size);
  if (auto *Float = qobject_cast<TDLFloatField *>(Field))
    Float->SetScale(Scale);
  else if (auto *Currency = qobject_cast<TDLCurrencyField *>(Field))
    Currency->SetScale(Scale);
  return Field;
}

// Brings fields and definitions in line with the analysed columns: each column record gets a field
// if one can be made, each such field a definition, and hidden columns are marked in both. A
// column that already has a definition keeps it.
void TDLSQLDataSet::AfterCreateFields() {
  for (qsizetype I = 0; I < FFieldInfoRecs.size(); ++I) {
    const TFieldInfoRec &Info = FFieldInfoRecs[I];
    TField *Field = FindField(Info.FinalName);
    if (!Field)
      Field = CreateColumnField(Info, static_cast<int>(I));
    if (!Field)
      continue;
    Field->SetOrigin(Info.FieldName);
    TFieldDefs &Defs = FieldDefs();
    int DefIndex = Defs.IndexOf(Info.FinalName);
    if (DefIndex < 0) {
      // The definition is built from the field just found or made; the scale stays -1, meaning
      // none, for fields that have no scale.
      Defs.Add(Info.FinalName, Field->DataType(), Field->Size());
      DefIndex = Defs.Count() - 1;
      TFieldDef *Def = Defs.Items(DefIndex);
      const auto *Float = qobject_cast<const TFloatField *>(Field);
      Def->SetPrecision(Float ? Float->Precision() : 0);
      if (auto *SQLiteDef = dynamic_cast<TSQLiteFieldDef *>(Def)) {
        int Scale = -1;
        if (const auto *DLFloat = qobject_cast<const TDLFloatField *>(Field))
          Scale = DLFloat->Scale();
        else if (const auto *DLCurrency = qobject_cast<const TDLCurrencyField *>(Field))
          Scale = DLCurrency->Scale();
        SQLiteDef->SetScale(Scale);
        SQLiteDef->SetFullSQLType(Info.DeclaredType);
        QString TypeName, Size, ScaleText;
        FDatabase->SQLStrToDataType(Info.DeclaredType, TypeName, Size, ScaleText);
        SQLiteDef->SetSQLType(TypeName);
      }
    }
    if (Info.Hidden) {
      Field->SetVisible(false);
      Field->SetReadOnly(true);
      TFieldDef *Def = Defs.Items(DefIndex);
      Def->SetAttributes(Def->Attributes() | faHiddenCol | faRequired);
    }
  }
}

// Wraps the statement to fetch one window. Rows 200 to 299 are read as "... limit 100 offset 200",
// or by key as "... where key > ? ... limit 100", which spares the engine stepping over the first
// 200 rows. A user's order takes precedence over the key order. A negative Limit means no limit to
// the engine, which ReadOnToTheEnd relies on.
QString TDLSQLDataSet::WindowSQL(qint64 Offset, qint64 Limit, bool ByKey) const {
  QString Order;
  if (!FOrderClause.isEmpty())
    Order = QLatin1Char(' ') + FOrderClause;
  else if (!FKeyColumn.isEmpty())
    Order = QStringLiteral(" order by ") + QuoteRawName(FKeyColumn);
  // The line breaks around the statement are needed: if it ends in a "--" comment, a closing
  // bracket on the same line would become part of the comment.
  QString Result = QStringLiteral("select * from (\n") + StrippedSQL() + QStringLiteral("\n)");
  if (ByKey)
    Result += QStringLiteral(" where ") + QuoteRawName(FKeyColumn) + QStringLiteral(" > ?");
  Result += Order + QStringLiteral(" limit ") + QString::number(Limit);
  if (!ByKey && Offset > 0)
    Result += QStringLiteral(" offset ") + QString::number(Offset);
  return Result;
}

// Reads the rows from Offset on into the container, by the run mode set at open. Afterwards it
// settles whether the end of the result is known, and if it is not, it may start a count. On an
// exception the dataset is closed and the error passed on.
void TDLSQLDataSet::LoadRecords(qint64 Offset, qint64 Limit) {
  FAborted = false;
  ORLO_ASSERT(FDatabase);
  try {
    std::unique_ptr<TSQLHandle> Own;
    TSQLHandle *Handle = nullptr;
    qint64 From = 0;
    if (FRunMode == TRunMode::Once) {
      // A statement that writes runs once, at open: its rows stay in the window.
      if (!FSQLHandle)
        return;
      Handle = FSQLHandle.get();
      FRanOnce = true;
      FRowBase = 0;
      // Half the largest number stands for "all rows" and still leaves room for adding an offset
      // without overflow.
      Limit = std::numeric_limits<qint64>::max() / 2;
    } else {
      QVariant LastKey;
      // Looks up the key of the row just before Offset. With keys for rows 100 to 199, an Offset
      // of 200 takes entry 99, the key of row 199. An Offset at or before row 100, or beyond 200,
      // finds none, and the window is then read by its number.
      if (FLastRecordLoaded >= 0 && Offset > FKeysBase && Offset - FKeysBase <= qint64(FWindowKeys.size()))
        LastKey = FWindowKeys[size_t(Offset - FKeysBase - 1)];
      // A user's order rules out the key, because "greater than the last key" then no longer means
      // "after the last row".
      const bool ByKey = FRunMode == TRunMode::Window && !FKeyColumn.isEmpty() && FOrderClause.isEmpty() &&
                         !LastKey.isNull();
      QString SQL = FCurrentSQL;
      if (FRunMode == TRunMode::Window)
        SQL = WindowSQL(Offset, Limit, ByKey);
      else
        From = Offset;
      Own = FDatabase->CreateSQLHandle(SQL);
      FDatabase->Prepare(Own.get());
      Handle = Own.get();
      if (Handle->Prepared()) {
        BindParams(Handle);
        if (ByKey) {
          auto *SQLiteHandle = static_cast<TSQLiteSQLHandle *>(Handle);
          TSQLite3Driver *Driver = FDatabase->SQLite3Driver();
          // The key's "?" is the last parameter in the text and so has the highest number,
          // whatever parameters the statement itself has. The count of parameters is therefore its
          // index.
          const int Index = Driver->sqlite3_bind_parameter_count(SQLiteHandle->Statement());
          if (LastKey.typeId() == QMetaType::LongLong)
            Driver->sqlite3_bind_int64(SQLiteHandle->Statement(), Index, LastKey.toLongLong());
          else if (LastKey.typeId() == QMetaType::Double)
            Driver->sqlite3_bind_double(SQLiteHandle->Statement(), Index, LastKey.toDouble());
          else {
            const QString Text = LastKey.toString();
            // The length is given in bytes, two for each UTF-16 unit. Text lives only to the end
            // of this block, so the engine has to make its own copy.
            Driver->sqlite3_bind_text16(SQLiteHandle->Statement(), Index, Text.utf16(),
                                        static_cast<int>(Text.size() * 2), Transient);
          }
          ++FKeyWindows;
        }
      }
      // A window's statement starts at Offset and its own row 0 is that row; a statement run in
      // full starts at row 0 of the result. NoteRowsStepped and NoteKey add this base to what the
      // statement counts.
      FRowBase = FRunMode == TRunMode::Window ? Offset : 0;
      if (FInternalTableName.isEmpty())
        FDeclaredTypes.clear();
      else if (Handle->Prepared())
        FDatabase->GetDeclaredTypes(Handle, FDeclaredTypes);
    }
    FWindowKeys.clear();
    FKeysBase = FRowBase + From;
    // Both values are taken before the read, which changes them through NoteRowsStepped and
    // MarkEofReached.
    const qint64 Seen = LastRecNo();
    const bool EofBefore = FEofReached;
    FDatabase->LoadRecords(this, Handle, From, Limit);
    if (FEofReached && !EofBefore && FRunMode == TRunMode::Window && !FAborted) {
      // The window's statement ended: the rows end there, unless the window started past the rows seen and
      // found none, which tells only that the end lies before it.
      const qint64 Stepped = static_cast<TSQLiteSQLHandle *>(Handle)->LastSteppedRecNo();
      // With 100 rows seen, a window at 500 that finds nothing proves only that there are fewer
      // than 501 rows. A window at 100 that finds 30 sets the count to 130.
      if (Stepped == 0 && Offset > Seen)
        FEofReached = false;
      else
        SetLastRecNo(Offset + Stepped);
    }
    // A stopped read keeps the rows it got and ends the result there: reading on (another window, a count)
    // would run the statement again with nothing left to stop it.
    if (FAborted)
      FEofReached = true;
    // The window's statement is released before a count is started below.
    Own.reset();
    if (FRunMode == TRunMode::Once)
      FSQLHandle.reset();
    // Marks the keys as usable; -1, set after edits and failures, makes the next read go by number
    // instead.
    FLastRecordLoaded = Offset + Limit;
    // Keys are usable only when every row of the window gave one.
    if (TDLBufferedData *Recs = Buffered(); !Recs || qint64(FWindowKeys.size()) != Recs->LoadedCount())
      FWindowKeys.clear();
  } catch (...) {
    CloseAfterFailedRead();
    throw;
  }
  // The end is still open, so the total is worth counting. The background count is preferred; the
  // direct one runs on this connection and blocks until it is done, and a negative answer leaves
  // the total unknown.
  if (!FEofReached && FRecordCounting && FRunMode != TRunMode::Once && !StartBackgroundCount()) {
    const qint64 Count = FDatabase->GetRecordCount(FCurrentSQL);
    if (Count >= 0) {
      FEofReached = true;
      SetLastRecNo(Count);
    }
  }
}

// Leaves the dataset closed after a read that raised. Errors of the closing itself are swallowed,
// because the callers pass on the original error, which says more.
void TDLSQLDataSet::CloseAfterFailedRead() {
  ResetInitialized();
  FSQLHandle.reset();
  FLastRecordLoaded = -1;
  FWindowKeys.clear();
  try {
    Close();
  } catch (...) {
  }
}

// Prepares a statement for reading with its parameters bound, as LoadRecords does for a window.
// The handle can come back without a prepared statement, so a caller that steps it directly has to
// check.
std::unique_ptr<TSQLHandle> TDLSQLDataSet::OpenReadHandle(const QString &SQL) {
  std::unique_ptr<TSQLHandle> Handle = FDatabase->CreateSQLHandle(SQL);
  FDatabase->Prepare(Handle.get());
  if (Handle->Prepared()) {
    BindParams(Handle.get());
    if (FInternalTableName.isEmpty())
      FDeclaredTypes.clear();
    else
      FDatabase->GetDeclaredTypes(Handle.get(), FDeclaredTypes);
  }
  return Handle;
}

// Loads the last window and makes the total known. If the order can be reversed, it counts the
// rows and reads the last ones backwards; otherwise it reads on from the last row seen. Statements
// that run once are left alone, since all their rows are already loaded.
void TDLSQLDataSet::ReadToEnd() {
  TDLBufferedData *Recs = Buffered();
  if (FEofReached || !Recs || !FDatabase || FRunMode == TRunMode::Once || FCurrentSQL.isEmpty())
    return;
  FAborted = false;
  try {
    const QString Order =
        FRunMode == TRunMode::Window && FOrderClause.isEmpty() ? OrderFromTheEnd() : QString();
    if (!Order.isEmpty())
      ReadLastWindowFromTheEnd(*Recs, Order);
    else
      ReadOnToTheEnd(*Recs);
  } catch (...) {
    CloseAfterFailedRead();
    throw;
  }
  // The next window is found by its number.
  FLastRecordLoaded = -1;
  FWindowKeys.clear();
  FEofReached = true;
}

// An empty result means that no order is known that places every row uniquely. Reversing an order
// with ties could return the tied rows in a sequence that does not mirror the forward one.
QString TDLSQLDataSet::OrderFromTheEnd() {
  return FKeyColumn.isEmpty() ? QString() : QuoteRawName(FKeyColumn) + QStringLiteral(" desc");
}

// With 1030 rows and a window of 100, it counts 1030, reads 100 rows in reverse order, turns them
// round and places them at row 930. If the count cannot be run, it falls back to reading on to the
// end.
void TDLSQLDataSet::ReadLastWindowFromTheEnd(TDLBufferedData &Recs, const QString &Order) {
  const QString Body = QStringLiteral("select %2 from (\n") + StrippedSQL() + QStringLiteral("\n)");
  qint64 Count = 0;
  {
    const QString SQL = Body.arg(QStringLiteral("count(*)"));
    std::unique_ptr<TSQLHandle> Handle = OpenReadHandle(SQL);
    auto *Counting = static_cast<TSQLiteSQLHandle *>(Handle.get());
    if (!Counting->Statement())
      return ReadOnToTheEnd(Recs);
    TSQLite3Driver *Driver = FDatabase->SQLite3Driver();
    const int Rc = Driver->sqlite3_step(Counting->Statement());
    if (Rc == SqliteInterrupt) {
      // Stopped: the rows end where they were seen.
      FAborted = true;
      return;
    }
    if (Rc != SqliteRow) {
      // The statement is finalized before the error is raised. If CheckError does not raise, the
      // rows are still found the slow way.
      Counting->Finalize();
      FDatabase->CheckError(Rc, SQL);
      return ReadOnToTheEnd(Recs);
    }
    Count = Driver->sqlite3_column_int64(Counting->Statement(), 0);
  }
  // A result shorter than a window is read whole, and an empty one is not read at all.
  const qint64 Limit = std::min(Recs.Limit(), Count);
  Recs.KeepSpare(Recs.TakeWindow());
  if (Limit > 0) {
    // The last rows, from the end of the order backwards, then turned round.
    std::unique_ptr<TSQLHandle> Handle = OpenReadHandle(Body.arg(QStringLiteral("*")) + QStringLiteral(" order by ") +
                                                        Order + QStringLiteral(" limit ") + QString::number(Limit));
    // The rows come in backwards, so they are numbered from 0 while loading; PlaceWindow gives
    // them their real position afterwards.
    FRowBase = 0;
    FWindowKeys.clear();
    FKeysBase = 0;
    FDatabase->LoadRecords(this, Handle.get(), 0, Limit);
  }
  std::vector<std::unique_ptr<TDLRecData>> Rows = Recs.TakeWindow();
  std::reverse(Rows.begin(), Rows.end());
  const qint64 Loaded = qint64(Rows.size());
  // The position follows from the rows actually loaded, not from the number asked for, so the
  // window ends at Count even if the read returned fewer rows.
  Recs.PlaceWindow(std::max<qint64>(Count - Loaded, 0), std::move(Rows));
  SetLastRecNo(Count);
}

// Reads forward from the last row seen and keeps just the last two windows. With windows of 100,
// 250 rows seen and 380 in all, the reads return rows 250 to 349 and then 30 more. The last 70
// rows of the window before are put in front, and the result is a full window placed at row 280.
void TDLSQLDataSet::ReadOnToTheEnd(TDLBufferedData &Recs) {
  // At least 1, because the loop moves on by this number.
  const qint64 Limit = std::max<qint64>(Recs.Limit(), 1);
  const qint64 Start = LastRecNo();
  // One statement from the first row not seen to the end, read a window at a time into the container.
  std::unique_ptr<TSQLHandle> Handle;
  if (FRunMode == TRunMode::Window) {
    // A limit of -1 means all remaining rows, so one statement serves the whole loop.
    Handle = OpenReadHandle(WindowSQL(Start, -1, false));
    FRowBase = Start;
  } else {
    Handle = OpenReadHandle(FCurrentSQL);
    FRowBase = 0;
  }
  // The window that ends where the reading starts is the one before the first read.
  std::vector<std::unique_ptr<TDLRecData>> Before;
  // The window in memory can fill up the last one only if it ends exactly where the reading
  // starts; otherwise its rows would not be neighbours.
  if (Recs.LoadedCount() > 0 && Recs.Offset() + Recs.LoadedCount() == Start)
    Before = Recs.TakeWindow();
  else
    Recs.KeepSpare(Recs.TakeWindow());
  FWindowKeys.clear();
  FKeysBase = FRowBase;
  FEofReached = false;
  for (qint64 Next = Start;; Next += Limit) {
    Recs.SetOffset(Next);
    // The second number counts from the start of this statement, hence the row base is taken off.
    FDatabase->LoadRecords(this, Handle.get(), Next - FRowBase, Limit);
    // A window that is not full is the last one. If the total is an exact multiple of the window
    // size, the final read is empty and the window is made up of the rows before it.
    if (FEofReached || FAborted || Recs.LoadedCount() < Limit)
      break;
    // A full window: it becomes the one before, and the one before that is given back.
    Recs.KeepSpare(std::move(Before));
    Before = Recs.TakeWindow();
  }
  const qint64 End = FRowBase + static_cast<TSQLiteSQLHandle *>(Handle.get())->LastSteppedRecNo();
  // The last window: the rows of the last read, filled up with the last rows of the window before.
  std::vector<std::unique_ptr<TDLRecData>> Rows = Recs.TakeWindow();
  const size_t Wanted = size_t(Limit) > Rows.size() ? size_t(Limit) - Rows.size() : 0;
  const size_t Taken = std::min(Wanted, Before.size());
  std::vector<std::unique_ptr<TDLRecData>> Window;
  Window.reserve(Taken + Rows.size());
  for (size_t I = Before.size() - Taken; I < Before.size(); ++I)
    Window.push_back(std::move(Before[I]));
  for (std::unique_ptr<TDLRecData> &Row : Rows)
    Window.push_back(std::move(Row));
  // The moved rows were the last ones, so cutting the tail removes the emptied pointers and leaves
  // rows that can be reused.
  Before.resize(Before.size() - Taken);
  Recs.KeepSpare(std::move(Before));
  const qint64 Loaded = qint64(Window.size());
  Recs.PlaceWindow(std::max<qint64>(End - Loaded, 0), std::move(Window));
  SetLastRecNo(End);
}

// Counts the rows on another connection without blocking. True means that a count is on its way,
// also one started earlier, and the caller need not count itself. False means that it has to: the
// connection offers no background tasks, or the task was not accepted.
bool TDLSQLDataSet::StartBackgroundCount() {
  auto *Ext = qobject_cast<TDLSQLiteDatabaseExt *>(FDatabase.data());
  if (!Ext || FCurrentSQL.isEmpty())
    return false;
  if (FCountPending)
    return true;
  // The workers' connections are read-only and never see this connection's temporary objects; a count that
  // fails there leaves the count unknown, and the end is then found by reading.
  const quint64 Generation = FCountGeneration;
  // The dataset may be destroyed or closed before the count is done; the guarded pointer covers
  // the first case and the generation the second.
  QPointer<TDLSQLDataSet> Self(this);
  static const int Key = 0;
  auto Task = std::make_unique<TQueryTask>(
      QStringLiteral("select count(*) from (%1)").arg(FCurrentSQL),
      TNotifyEvent(this, &Key, [Self, Generation](QObject *Sender) {
        auto *Done = qobject_cast<TQueryTask *>(Sender);
        if (!Self || Self->FCountGeneration != Generation)
          return;
        Self->FCountPending = false;
        // A result is of no use if the task was cancelled or gave nothing, or if reading has found
        // the end in the meantime.
        if (!Done || Done->Cancelled() || Done->Result().isNull() || !Self->Active() || Self->FEofReached)
          return;
        const qint64 Count = Done->Result().toLongLong();
        // A count below the rows already seen contradicts them and is dropped.
        if (Count < Self->LastRecNo())
          return;
        Self->FEofReached = true;
        Self->SetLastRecNo(Count);
        emit Self->RecordCountArrived();
      }));
  std::unique_ptr<TBaseQueryTask> Base(Task.release());
  if (!Ext->RunAsyncTask(Base, false))
    return false;
  FCountPending = true;
  return true;
}

// Counts on this connection and waits for the result, for callers that need the exact total at
// once. If the count fails with a negative number, the total stays unknown.
void TDLSQLDataSet::CalcRecordCount() {
  if (ValidRecordCount() || !FDatabase || FCurrentSQL.isEmpty())
    return;
  const qint64 Count = FDatabase->GetRecordCount(FCurrentSQL);
  if (Count >= 0) {
    FEofReached = true;
    SetLastRecNo(Count);
  }
}

bool TDLSQLDataSet::ValidRecordCount() const { return FEofReached; }

qint64 TDLSQLDataSet::GetUnfilteredCount() const {
  const qint64 Last = LastRecNo();
  // While the end is unknown, twice the rows seen stands in for the total: 100 rows seen are
  // reported as 200, which leaves room to move on past them. Once the end is reached the number is
  // exact.
  return FEofReached ? Last : 2 * Last;
}

// Value is a complete clause including "order by", as it is appended to the statement unchanged.
// It is tried that way first: after a statement that already ends in an ORDER BY, a second one
// does not parse, and the rows are left as they are. An empty value brings back the default order.
void TDLSQLDataSet::SetOrderClause(const QString &Value) {
  FOrderClause = Value;
  if (!FDatabase || !Active() || FCurrentSQL.isEmpty())
    return;
  const QString Text = StrippedSQL() + QLatin1Char(' ') + Value;
  if (!Value.isEmpty() && !FDatabase->IsValidSQL(Text)) {
    // Stored, but the rows keep their order.
    return;
  }
  CheckBrowseMode();
  // Keys of the old order say nothing about positions in the new one.
  FLastRecordLoaded = -1;
  if (TDLBufferedData *Recs = Buffered()) {
    Recs->SetOffset(0);
    LoadRecords(0, Recs->Limit());
  }
  First();
}

// Sorting is possible in the container, or by the engine if the statement has no ORDER BY of its
// own.
bool TDLSQLDataSet::Sortable() const {
  if (const TDLDataSetData *Recs = this->Recs(); Recs && Recs->Sortable())
    return true;
  return Active() && FDatabase && !FCurrentSQL.isEmpty() && !TDLSQLiteDatabase::HasOrderBy(FCurrentSQL) &&
         FieldCount() > 0;
}

// Writes the record through the connection and then brings the window in line. The engine comes
// first in both branches, so if it raises, no local state has changed yet.
void TDLSQLDataSet::InternalPost() {
  CheckEditState();
  ORLO_ASSERT(FDatabase);
  if (State() == dsEdit) {
    FDatabase->PerformUpdate(this, FInternalTableName);
    if (FRefreshAfterPost)
      FDatabase->RefreshCurrentRecord(this, FInternalTableName);
    TDLDataSet::InternalPost();
  } else if (State() == dsInsert) {
    FDatabase->PerformInsert(this, FInternalTableName);
    // The rowid is known only now. Either the whole record is read back or just the new rowid is
    // put in, and one of them has to happen before the key values are saved below.
    if (FRefreshAfterPost)
      FDatabase->RefreshCurrentRecord(this, FInternalTableName);
    else
      TakeInsertedRowID();
    // The new row's keys, as read back (a rowid the engine gave it), are where the dataset goes after the post:
    // the next edit or delete must reach this row.
    SavePostedKeyValues();
    SetLastRecNo(LastRecNo() + 1);
    // The new row takes the place the statement gives it: the window is read again.
    if (TDLBufferedData *Recs = Buffered())
      Recs->InvalidateWindow();
    NotifyRecordUpdated();
    // Keeps the current row within 0 and the last row; the second test covers a count of 0, which
    // would give -1.
    const qint64 Count = GetUnfilteredCount();
    if (CurRec() >= Count)
      SetCurRec(Count - 1);
    if (CurRec() < 0)
      SetCurRec(0);
  }
  // Rows may have moved: the next window is found by its number, not by the last key.
  FLastRecordLoaded = -1;
}

// Puts the rowid the engine has just assigned into the new record. It applies only when the key is
// a single column that is the rowid or an alias of it; for any other key the last insert rowid
// would be a wrong value.
void TDLSQLDataSet::TakeInsertedRowID() {
  const QString &Keys = KeyFieldNames();
  const QString &Origins = OriginKeyFieldNames();
  if (Keys.isEmpty() || Keys.contains(QLatin1Char(';')) || Origins.contains(QLatin1Char(';')))
    return;
  const QString Origin = UnquoteIdentifier(Origins.trimmed());
  const QString RowID = FDatabase->GetRowIDFieldName(FInternalTableName);
  if (Origin.isEmpty() || (!SameColumnName(Origin, RowID) && !FDatabase->IsRowIDField(FInternalTableName, Origin)))
    return;
  TDLRecData *RecData = ActiveRecData();
  TField *Key = FindField(UnquoteIdentifier(Keys.trimmed()));
  // SetField takes the value through a pointer to a 64-bit integer, so only a field of that type
  // may receive it.
  if (!RecData || !Key || Key->DataType() != ftLargeint)
    return;
  const qint64 Value = FDatabase->GetLastInsertRowID();
  RecData->SetField(Key, &Value);
}

void TDLSQLDataSet::InternalDelete() {
  CheckBrowseMode();
  ORLO_ASSERT(FDatabase);
  FDatabase->PerformDelete(this, FInternalTableName);
  TDLDataSet::InternalDelete();
  // One row fewer, and those behind it move up; the next window is therefore found by number.
  SetLastRecNo(LastRecNo() - 1);
  FLastRecordLoaded = -1;
}

// Asks the container first. If the value was not loaded and the dataset is browsing, it is read
// from the database into the record and the container is asked again.
bool TDLSQLDataSet::RequestFullData(TField *Field) {
  if (TDLDataSet::RequestFullData(Field))
    return true;
  if (State() == dsBrowse && FDatabase)
    FDatabase->LoadField(this, Field);
  return TDLDataSet::RequestFullData(Field);
}

QVariant TDLSQLDataSet::GetActualValue(TField *Field) {
  if (auto *RecData = dynamic_cast<TDLSQLiteRecData *>(ActiveRecData()))
    return RecData->GetActualValue(Field);
  return Field->Value();
}

// Reads the row held by the container rather than the active record, which during an edit has the
// new values. There is no old value for an insert or for a position outside the rows.
QVariant TDLSQLDataSet::GetActualOldValue(TField *Field) {
  TDLDataSetData *Container = Recs();
  if (!Container || State() == dsInsert || CurRec() < 0)
    return QVariant();
  if (const qint64 Count = Container->Count(); Count >= 0 && CurRec() >= Count)
    return QVariant();
  if (auto *RecData = dynamic_cast<TDLSQLiteRecData *>(Container->GetItems(CurRec())))
    return RecData->GetActualValue(Field);
  return QVariant();
}

// Shows the value as stored, not as the field would convert it. A 16-byte blob in a GUID field
// shows as a GUID, other blobs and NULL as empty text. Dates stored as numbers are converted by
// the storage options, dates stored as text appear unchanged. A conversion error gives an empty
// text.
QString TDLSQLDataSet::GetActualDisplayValue(TField *Field) {
  try {
    const QVariant Value = GetActualValue(Field);
    if (Value.isNull() || Value.typeId() == QMetaType::QByteArray) {
      if (Field->DataType() == ftGuid && Value.typeId() == QMetaType::QByteArray && Value.toByteArray().size() == 16)
        return BytesToGUID(Value.toByteArray()).ToString();
      return QString();
    }
    const TFieldType Type = Field->DataType();
    if ((Type == ftDate || Type == ftTime || Type == ftDateTime) &&
        (Value.typeId() == QMetaType::LongLong || Value.typeId() == QMetaType::Double)) {
      const TDateTime Date = Value.typeId() == QMetaType::LongLong
                                 ? Int64ToDateTime(Value.toLongLong(), StorageOptions().NumTimeType)
                                 : NumberToDateTime(Value.toDouble(), StorageOptions().NumTimeType);
      if (Type == ftDate)
        return DateToSQLText(Date);
      if (Type == ftTime)
        return TimeToSQLText(Date);
      return DateTimeToSQLText(Date);
    }
    const QString Text = Value.toString();
    // Numbers of floating and currency fields as the field shows them; any other stored value as it is.
    double Number = 0;
    if (!StoredNumber(Value, Number))
      return Text;
    if (const auto *Currency = qobject_cast<const TCurrencyField *>(Field)) {
      const auto *DLCurrency = qobject_cast<const TDLCurrencyField *>(Field);
      const int Scale = DLCurrency && DLCurrency->Scale() >= 0 ? DLCurrency->Scale() : -1;
      // Rounds to the field's significant digits first, so that noise in the last binary digits
      // cannot affect the shown decimals: with 6 digits, 1234.5678 becomes 1234.57. A scale of -1
      // leaves the number of decimals to the system locale.
      const double Rounded = QString::number(Number, 'g', Currency->Precision()).toDouble();
      return QLocale::system().toCurrencyString(Rounded, QString(), Scale);
    }
    const auto *Float = qobject_cast<const TDLFloatField *>(Field);
    if (Float && Float->Precision() > 0 && (!Float->DisplayFormat().isEmpty() || Value.typeId() == QMetaType::QString))
      return Float->DisplayTextOf(Number);
    // A REAL shows as the engine writes it, whatever the column's type; an INTEGER as the integer it is.
    if (Value.typeId() == QMetaType::Double)
      return RealToSQLiteText(Number, Float && Float->Precision() > 0 ? Float->Precision() : 15);
    return Text;
  } catch (const Exception &) {
    return QString();
  }
}

QString TDLSQLDataSet::GetDeclaredType(TField *Field) const { return FDeclaredTypes.value(Field->FieldName()); }

// Writes the GUID the way this row stores it, as a blob literal or as text, so that a comparison
// in SQL matches: to the engine a blob is never equal to a text. Quote affects the text form only.
QString TDLSQLDataSet::GetGUIDFieldAsString(TField *Field, bool Quote) {
  if (Field->DataType() == ftGuid)
    if (auto *RecData = dynamic_cast<TDLSQLiteRecData *>(ActiveRecData()); RecData && RecData->GetHasData(Field)) {
      const QVariant Value = RecData->GetActualValue(Field);
      if (RecData->GetStorageClass(Field) == scBlob && Value.toByteArray().size() == 16)
        return BytesToBlobLiteral(Value.toByteArray());
      if (RecData->GetStorageClass(Field) == scText)
        return Quote ? SingleQuoted(Value.toString()) : Value.toString();
    }
  return TDLDataSet::GetGUIDFieldAsString(Field, Quote);
}

// The statement belongs to one connection, so it is freed on closing and before the database
// changes.
void TDLSQLDataSet::FreeLikeStatement() { FLikeHandle.reset(); }

// Lets the engine decide the match, so a filter on loaded rows follows the same LIKE rules as one
// in SQL: "abc" like "a%" returns 1, which is true. The result stays false without a connection or
// a prepared statement.
void TDLSQLDataSet::DoCustomLike(const QVariant &Source, const QVariant &Pattern, bool &Result) {
  Result = false;
  if (!FDatabase || !FDatabase->GetConnected())
    return;
  // One statement serves the whole filter pass; it is reset after every use so that it holds no lock.
  if (!FLikeHandle) {
    FLikeHandle = FDatabase->CreateSQLHandle(QStringLiteral("select ? like ?"));
    FDatabase->Prepare(FLikeHandle.get());
  }
  auto *Handle = static_cast<TSQLiteSQLHandle *>(FLikeHandle.get());
  if (!Handle->Statement())
    return;
  TSQLite3Driver *Driver = FDatabase->SQLite3Driver();
  sqlite3_stmt *Stmt = Handle->Statement();
  const QString A = Source.toString(), B = Pattern.toString();
  Driver->sqlite3_bind_text16(Stmt, 1, A.utf16(), static_cast<int>(A.size() * 2), Transient);
  Driver->sqlite3_bind_text16(Stmt, 2, B.utf16(), static_cast<int>(B.size() * 2), Transient);
  if (Driver->sqlite3_step(Stmt) == SqliteRow)
    Result = Driver->sqlite3_column_int64(Stmt, 0) == 1;
  Driver->sqlite3_reset(Stmt);
}

// Runs all statements of the text in order without showing rows. Each is prepared only after the
// one before it has run, so a statement may use a table created earlier in the same text. Setting
// the abort flag ends the loop after the current statement.
void TDLSQLDataSet::ExecuteStatements() {
  CheckDatabase();
  FAborted = false;
  FSQLHandle = FDatabase->CreateSQLHandle(FSQLStr);
  try {
    do {
      if (FSQLHandle->Complete())
        break;
      FDatabase->Prepare(FSQLHandle.get());
      if (FSQLHandle->Prepared()) {
        BindParams(FSQLHandle.get());
        FDatabase->ExecuteNext(FSQLHandle.get());
      }
    } while (!FAborted);
  } catch (...) {
    FSQLHandle.reset();
    throw;
  }
  FSQLHandle.reset();
}

void TDLSQLDataSet::ContainerLoad(TDLBufferedData *, qint64 Offset, qint64 Limit) { LoadRecords(Offset, Limit); }

// Translates the filter into an SQL condition. If that fails, it returns an empty text and
// remembers the filter, and FilterUntranslated then reports it so that it is applied to the loaded
// rows.
QString TDLSQLDataSet::ServerFilterCondition() {
  FHasUntranslatedFilter = false;
  if (!Filtered() || Filter().isEmpty())
    return QString();
  CheckDatabase();
  QString Result = FDatabase->FixFilterExpression(Filter(), this);
  if (Result.isEmpty()) {
    FUntranslatedFilter = Filter();
    FHasUntranslatedFilter = true;
  }
  return Result;
}

// Both closing and opening clear the user's order unless the keep flag is set. It is therefore set
// around the reopen and put back to its former value afterwards, also on an error.
void TDLSQLDataSet::ReopenForFilter(const std::function<void()> &Store) {
  const bool Keep = FKeepOrderClause;
  FKeepOrderClause = true;
  try {
    TDLDataSet::ReopenForFilter(Store);
  } catch (...) {
    FKeepOrderClause = Keep;
    throw;
  }
  FKeepOrderClause = Keep;
}

// Compares the texts, so the answer lapses as soon as the filter changes and the new one gets its
// own attempt at translation.
bool TDLSQLDataSet::FilterUntranslated() const { return FHasUntranslatedFilter && FUntranslatedFilter == Filter(); }

// Replaces the text without closing or resetting anything, unlike SetSQLStr. That makes it usable
// in the middle of an open, where TDLTable and TDLQuery write the final statement.
void TDLSQLDataSet::StoreSQLText(const QString &Value) {
  FSQLStr = Value;
  FCurrentSQL = Value;
}

// ---------------------------------------------------------------------------------------------------------
// TDLTable

TDLTable::TDLTable(QObject *Owner)
    : TDLSQLDataSet(Owner), FMasterParams(std::make_unique<TParams>()),
      FMasterLink(std::make_unique<TMasterDataLink>(this)) {
  FMasterLink->OnMasterChange = TMethod<void(TMasterDataLink *)>(this, &TDLTable::MasterChange);
  FMasterLink->OnMasterDisable = TMethod<void(TMasterDataLink *)>(this, &TDLTable::MasterChange);
}

// Closes here, not only in the base destructor, because by then the overrides of this class no
// longer take part and its own rowid field would not be removed.
TDLTable::~TDLTable() {
  try {
    Close();
  } catch (...) {
    InternalHandleException();
  }
  FMasterLink->SetDataSource(nullptr);
}

TDataSource *TDLTable::GetDataSource() const { return FMasterLink->DataSource(); }

// Index and descending fields refer to the old table and are cleared; the master link is kept.
void TDLTable::SetTableName(const QString &Value) {
  CheckInactive();
  FTableName = Value;
  ResetInitialized();
  StoreSQLText(QString());
  FIndexName.clear();
  FFieldsIndex = false;
  FDescFields.clear();
}

// Has the SELECT written again. An open table is refreshed at once and goes to its first row; a
// closed one picks up the change at the next open.
void TDLTable::Reinitialize() {
  ResetInitialized();
  if (Active()) {
    InternalRefresh();
    First();
  }
}

// Index name and field list share FIndexName, and FFieldsIndex tells which of the two it holds.
// Setting one therefore replaces the other.
void TDLTable::SetIndexName(const QString &Value) {
  if (Active())
    CheckBrowseMode();
  if (!FFieldsIndex && FIndexName == Value)
    return;
  FIndexName = Value;
  FFieldsIndex = false;
  Reinitialize();
}

void TDLTable::SetIndexFieldNames(const QString &Value) {
  if (Active())
    CheckBrowseMode();
  if (FFieldsIndex && FIndexName == Value)
    return;
  FIndexName = Value;
  FFieldsIndex = !Value.isEmpty();
  Reinitialize();
}

void TDLTable::SetDescFields(const QString &Value) {
  if (Active())
    CheckBrowseMode();
  if (FDescFields == Value)
    return;
  FDescFields = Value;
  Reinitialize();
}

void TDLTable::SetMasterSource(TDataSource *Value) {
  // Follows the chain of masters upwards. If B already takes its master from A, giving A the
  // master B arrives back at A and raises before anything is stored.
  for (TDataSource *Source = Value; Source && Source->DataSet();) {
    if (Source->DataSet() == this)
      throw Exception(QStringLiteral("Circular reference"));
    Source = Source->DataSet()->GetDataSource();
  }
  FMasterSource = Value;
  FMasterLink->SetDataSource(Value);
}

void TDLTable::SetMasterFields(const QString &Value) {
  FMasterFields = Value;
  FMasterLink->SetFieldNames(Value);
}

void TDLTable::SetLimit(qint64 Value) {
  if (Value == FLimit)
    return;
  FLimit = Value;
  Reinitialize();
}

void TDLTable::SetOffset(qint64 Value) {
  if (Value == FOffset)
    return;
  FOffset = Value;
  Reinitialize();
}

void TDLTable::SetShowRowID(bool Value) {
  if (Value == FShowRowID)
    return;
  FShowRowID = Value;
  if (Active()) {
    // A refresh is not enough, because visibility is set while definitions and fields are created.
    Close();
    Open();
  }
}

bool TDLTable::Exists() {
  if (Active())
    return true;
  return Database() && Database()->TableExists(FTableName);
}

void TDLTable::UpdateIndexDefs() {
  CheckDatabase();
  Database()->UpdateIndexDefs(FTableName, FIndexDefs);
  FPrimaryIndexFields.clear();
  for (int I = 0; I < FIndexDefs.Count(); ++I)
    if (FIndexDefs.Items(I)->Options().testFlag(ixPrimary))
      FPrimaryIndexFields = FIndexDefs.Items(I)->Fields();
}

void TDLTable::GetIndexNames(QStringList &List) {
  UpdateIndexDefs();
  List.clear();
  for (int I = 0; I < FIndexDefs.Count(); ++I)
    List.append(FIndexDefs.Items(I)->Name());
}

// The fields that set the order: the given list, or the fields of the named index. An index that
// is not in FIndexDefs gives an empty list.
QStringList TDLTable::IndexFieldList() const {
  QStringList Names;
  if (FFieldsIndex)
    SplitIdentifierList(FIndexName, Names, u';');
  else if (!FIndexName.isEmpty())
    if (const int Position = FIndexDefs.IndexOf(FIndexName); Position >= 0)
      SplitIdentifierList(FIndexDefs.Items(Position)->Fields(), Names, u';');
  return Names;
}

int TDLTable::IndexFieldCount() const { return static_cast<int>(IndexFieldList().size()); }

TField *TDLTable::GetIndexField(int Index) const {
  const QStringList Names = IndexFieldList();
  if (Index < 0 || Index >= Names.size())
    throw Exception(QStringLiteral("Index field missing"));
  return FieldByName(Names[Index]);
}

void TDLTable::SetIndexField(int Index, TField *Value) { GetIndexField(Index)->SetValue(Value->Value()); }

// The fields that master values are matched with, in this order of preference: the given field
// list, the named index, the primary key. The result is empty if the table has none of them.
QStringList TDLTable::LinkDetailFieldNames() {
  QStringList Names;
  if (FFieldsIndex) {
    SplitIdentifierList(FIndexName, Names, u';');
    return Names;
  }
  UpdateIndexDefs();
  if (!FIndexName.isEmpty()) {
    SplitIdentifierList(FIndexDefs.Find(FIndexName)->Fields(), Names, u';');
    return Names;
  }
  for (int I = 0; I < FIndexDefs.Count(); ++I)
    if (FIndexDefs.Items(I)->Options().testFlag(ixPrimary)) {
      SplitIdentifierList(FIndexDefs.Items(I)->Fields(), Names, u';');
      break;
    }
  return Names;
}

void TDLTable::GetDetailLinkFields(QList<TField *> &MasterFields, QList<TField *> &DetailFields) {
  MasterFields.clear();
  DetailFields.clear();
  TDataSet *Master = FMasterSource ? FMasterSource->DataSet() : nullptr;
  if (!Master || FMasterFields.isEmpty())
    return;
  CheckDatabase();
  const QStringList Names = LinkDetailFieldNames();
  QStringList Masters;
  SplitIdentifierList(FMasterFields, Masters, u';');
  for (const QString &Name : std::as_const(Masters))
    MasterFields.append(Master->FieldByName(Name));
  for (const QString &Name : std::as_const(Names))
    DetailFields.append(FieldByName(Name));
}

void TDLTable::PrepareMasterDetailLists() {
  SplitIdentifierList(FMasterFields, FMasterFieldsList, u';');
  // The catalog is read only for a link without field list: it then follows the named index or the key.
  if (FMasterFieldsList.isEmpty() || FFieldsIndex)
    SplitIdentifierList(IndexFieldNames(), FDetailFieldsList, u';');
  else
    FDetailFieldsList = LinkDetailFieldNames();
}

// The field lists of the link must be ready before the statement is written, since RebuildSQL
// builds the master condition from them.
void TDLTable::Initialize() {
  CheckDatabase();
  FPrimaryIndexFields.clear();
  PrepareMasterDetailLists();
  RebuildSQL();
  TDLSQLDataSet::Initialize();
}

// Writes the table's SELECT from its properties: columns, master condition, filter, order and
// limit, in the sequence SQL demands. The master values are collected as parameters at the same
// time, and BindParams later binds them in that order.
void TDLTable::RebuildSQL() {
  CheckDatabase();
  TDLSQLiteDatabase *Db = Database();
  QStringList RowIDs;
  RowIDs = RowIDFields();
  QStringList Columns;
  if (!DefaultFields())
    for (int I = 0; I < FieldCount(); ++I) {
      const TField *Field = Fields()[I];
      // The rowid is passed to GetSelectSQL separately, so a field for it must not be listed a
      // second time.
      if (Field->FieldKind() == fkData && !ContainsIdentifier(RowIDs, Field->FieldName()))
        Columns.append(Field->FieldName());
    }
  QString SQL = Db->GetSelectSQL(FTableName, Columns.isEmpty() ? nullptr : &Columns, &RowIDs);

  // The master condition: the master values are bound in their stored form.
  FMasterParams->Clear();
  QString Condition;
  TDataSet *Master = FMasterSource ? FMasterSource->DataSet() : nullptr;
  if (Master && Master->Active() && !FMasterFieldsList.isEmpty()) {
    // More detail fields than master fields are allowed, and the surplus is ignored. An index on
    // three columns can thus serve a link on the first one.
    if (FDetailFieldsList.size() < FMasterFieldsList.size())
      throw Exception(QStringLiteral("Master/detail link needs as many detail fields as master fields"));
    for (qsizetype I = 0; I < FMasterFieldsList.size(); ++I) {
      TField *Field = Master->FieldByName(FMasterFieldsList[I]);
      Condition += I == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
      // A comparison with NULL is never true in SQL, so a NULL master value needs IS NULL. It adds
      // no parameter, which keeps the parameters in step with the question marks: for values 7 and
      // NULL the text is "(a = ?) AND (b IS NULL )" with one parameter.
      if (Field->IsNull())
        Condition += QLatin1Char('(') + QuoteRawName(FDetailFieldsList[I]) + QStringLiteral(" IS NULL )");
      else {
        Condition += QLatin1Char('(') + QuoteRawName(FDetailFieldsList[I]) + QStringLiteral(" = ?)");
        FieldToParam(Field, FMasterParams->Add());
      }
    }
  }
  // After a master condition the filter is put in brackets. Without them an OR in the filter would
  // let in rows that belong to other master records.
  if (const QString Filter = ServerFilterCondition(); !Filter.isEmpty())
    Condition += Condition.isEmpty() ? QStringLiteral("\r\n WHERE ") + Filter
                                     : QStringLiteral("\r\n AND (") + Filter + QLatin1Char(')');
  QStringList Order;
  if (!IndexFieldNames().isEmpty()) {
    QStringList Names, Desc;
    SplitIdentifierList(IndexFieldNames(), Names, u';');
    SplitIdentifierList(FDescFields, Desc, u';');
    for (const QString &Name : std::as_const(Names))
      Order.append(QuoteRawName(Name) + (ContainsIdentifier(Desc, Name) ? QStringLiteral(" DESC") : QString()));
  } else if (!FIndexName.isEmpty()) {
    if (const TIndexDef *Def = FIndexDefs.Find(FIndexName)) {
      QStringList Names;
      SplitIdentifierList(Def->Fields(), Names, u';');
      for (const QString &Name : std::as_const(Names))
        Order.append(QuoteRawName(Name));
    }
  }
  QString Ordering;
  if (!Order.isEmpty())
    Ordering = QStringLiteral("\r\n ORDER BY ") + Order.join(QStringLiteral(", "));
  // The engine reads this form as offset, then count: "LIMIT 20, 10" skips 20 rows and returns 10.
  // With an offset alone, a negative FLimit sets no upper bound.
  QString Window;
  if (FLimit >= 0 || FOffset > 0)
    Window = QStringLiteral("\r\n LIMIT %1, %2 ").arg(FOffset).arg(FLimit);
  StoreSQLText(SQL + Condition + Ordering + Window);
}

void TDLTable::BindParams(TSQLHandle *Handle) {
  if (FMasterParams->Count() > 0)
    Database()->BindParams(Handle, FMasterParams.get());
}

bool TDLTable::GetServerFilter() const { return !FilterUntranslated(); }

// Extends the base's answer to tables sorted by fields or by an index, provided that order leaves
// no ties.
QString TDLTable::OrderFromTheEnd() {
  if (QString Order = TDLSQLDataSet::OrderFromTheEnd(); !Order.isEmpty())
    return Order;
  // The order RebuildSQL writes: the named fields (descending where DescFields says so), else the index's.
  const QStringList Names = IndexFieldList();
  if (Names.isEmpty())
    return QString();
  QStringList Desc;
  if (FFieldsIndex)
    SplitIdentifierList(FDescFields, Desc, u';');
  // Complete only with the rowid, or every column of a unique key (not partial) whose columns are NOT NULL or
  // are the rowid itself (INTEGER PRIMARY KEY), among the fields of the order.
  const QStringList RowIDs = RowIDFields();
  bool Complete = std::any_of(Names.begin(), Names.end(),
                              [&](const QString &Name) { return ContainsIdentifier(RowIDs, Name); });
  if (!Complete) {
    TIndexRecordArray Indexes;
    Database()->GetIndexes(FTableName, Indexes);
    for (const TIndexRecord &Index : Indexes) {
      // A partial index guarantees uniqueness for some of the rows only, and an index that is not
      // unique guarantees nothing.
      if (Index.Partial || !(Index.Options.testFlag(ixUnique) || Index.Options.testFlag(ixPrimary)))
        continue;
      QStringList Columns;
      Database()->GetIndexFields(FTableName, Index.IndexName, Columns);
      const bool RowIDKey = Index.IndexName.isEmpty();
      Complete = !Columns.isEmpty() && std::all_of(Columns.begin(), Columns.end(), [&](const QString &Column) {
        const int Def = FieldDefs().IndexOf(Column);
        // NOT NULL is required because a unique index admits several rows with NULL, and those
        // would be ties.
        return ContainsIdentifier(Names, Column) && (RowIDKey || (Def >= 0 && FieldDefs().Items(Def)->Required()));
      });
      if (Complete)
        break;
    }
  }
  if (!Complete)
    return QString();
  QStringList Order;
  // Each direction is turned round: "region, id DESC" becomes "region desc, id".
  for (const QString &Name : Names)
    Order.append(QuoteRawName(Name) + (ContainsIdentifier(Desc, Name) ? QString() : QStringLiteral(" desc")));
  return Order.join(QStringLiteral(", "));
}

// Several steps of an open need these names, so they are read once and kept until it ends. Outside
// an open they are read afresh, because the table may have changed.
QStringList TDLTable::RowIDFields() {
  if (FOpening && FOpenRowIDFields)
    return *FOpenRowIDFields;
  QStringList Result;
  Database()->GetRowIDFields(FTableName, Result);
  if (FOpening)
    FOpenRowIDFields = Result;
  return Result;
}

void TDLTable::InternalOpen() {
  // Clears the flag and the kept names when the open ends, also by an exception; names left behind
  // could describe an older form of the table.
  struct TOpening {
    TDLTable *Table;
    explicit TOpening(TDLTable *T) : Table(T) {
      Table->FOpening = true;
      Table->FOpenRowIDFields.reset();
    }
    ~TOpening() {
      Table->FOpening = false;
      Table->FOpenRowIDFields.reset();
    }
  } Opening(this);
  const TCatalogBracket Bracket(Database());
  TDLSQLDataSet::InternalOpen();
  // A table with row-id aliases has a rowid; only without them is the CREATE TABLE text read.
  FIsWithoutRowID = FOpenRowIDFields && !FOpenRowIDFields->isEmpty() ? false
                                                                      : Database()->IsWithoutRowID(FTableName);
}

// Removes the rowid field the table added for itself. The test for the same object protects a
// different field that has come to bear that name. The statement has to be written again at the
// next open, since master values and filter may have changed.
void TDLTable::InternalClose() {
  TDLSQLDataSet::InternalClose();
  if (FOwnRowIDField) {
    const int Index = Fields().IndexOf(FOwnRowIDField->FieldName());
    if (Index >= 0 && Fields()[Index] == FOwnRowIDField)
      Fields().Delete(Index);
  }
  FOwnRowIDField = nullptr;
  ResetInitialized();
}

bool TDLTable::FirstDefIsRowID() {
  return FieldDefs().Count() > 0 &&
         TDLSQLiteDatabase::ContainsRowIDField(RowIDFields(), FieldDefs().Items(0)->Name());
}

// The rowid counts as such only in the first position. It is always marked as required, and as
// hidden unless it is to be shown.
void TDLTable::InternalInitFieldDefs() {
  TDLSQLDataSet::InternalInitFieldDefs();
  if (!FirstDefIsRowID())
    return;
  TFieldDef *Def = FieldDefs().Items(0);
  Def->SetRequired(true);
  if (!FShowRowID)
    Def->SetAttributes(Def->Attributes() | faHiddenCol | faRequired);
}

void TDLTable::AfterCreateFields() {
  const bool RowID = FirstDefIsRowID();
  const QString First = RowID ? FieldDefs().Items(0)->Name() : QString();
  // Persistent fields leave the rowid out; the table makes a field of its own for it, removed at close.
  if (RowID && !FindField(First)) {
    auto Field = std::make_unique<TLargeintField>();
    Field->SetFieldName(First);
    Field->SetFieldKind(fkData);
    Field->SetOrigin(QuoteQualifiedName(FTableName) + QLatin1Char('.') + QuoteIdentifier(First));
    Field->SetReadOnly(true);
    // Added before the base method runs: that one makes a field for a column without one, and
    // InternalClose would not know it as the table's own. The pointer is kept for that removal.
    FOwnRowIDField = Fields().Add(std::move(Field));
    Fields().Move(Fields().Count() - 1, 0);
  }
  TDLSQLDataSet::AfterCreateFields();
  if (!RowID)
    return;
  if (TField *Field = FindField(First)) {
    Field->SetVisible(FShowRowID);
    Field->SetReadOnly(true);
  }
}

// A new detail record starts with the master's values in the linked fields, so that it belongs to
// the current master row and stays visible after posting.
void TDLTable::DoOnNewRecord() {
  TDataSet *Master = FMasterSource ? FMasterSource->DataSet() : nullptr;
  if (Master && Master->Active())
    for (qsizetype I = 0; I < FMasterFieldsList.size() && I < FDetailFieldsList.size(); ++I)
      FieldByName(FDetailFieldsList[I])->SetValue(Master->FieldByName(FMasterFieldsList[I])->Value());
  TDLSQLDataSet::DoOnNewRecord();
}

void TDLTable::MasterChange(TMasterDataLink *) { MasterChanged(); }

// The master values are part of the statement and its parameters, so moving the master means
// writing and reading again. Resetting has to come before the refresh, or the rows of the old
// master record would be read.
void TDLTable::MasterChanged() {
  if (!Active())
    return;
  CheckBrowseMode();
  ResetInitialized();
  InternalRefresh();
  First();
}

namespace {

std::unique_ptr<TIndexColumn> IndexColumnOf(const TIndexDef &Def, const QString &Field) {
  QStringList CaseInsensitive, Descending;
  SplitIdentifierList(Def.CaseInsFields(), CaseInsensitive, u';');
  SplitIdentifierList(Def.DescFields(), Descending, u';');
  return std::make_unique<TIndexColumn>(nullptr, QuoteRawName(Field),
                                        ContainsIdentifier(CaseInsensitive, Field) ? QStringLiteral("NOCASE") : QString(),
                                        ContainsIdentifier(Descending, Field) ? QStringLiteral("DESC") : QString());
}

} // namespace

// Builds CREATE TABLE and CREATE INDEX statements from the field and index definitions and
// executes them as one script. The first primary index becomes the key of the table itself, the
// others follow as indexes of their own.
void TDLTable::CreateTable() {
  CheckInactive();
  CheckDatabase();
  // Calls the base version on purpose: the one in TDLSQLDataSet would prepare a SELECT on a table
  // that does not exist yet.
  TDLDataSet::InternalInitFieldDefs();
  QString Schema, Name;
  SplitObjectName(FTableName, Schema, Name);
  Schema = SchemaOrMain(Schema);
  TCreateTableStmt Table;
  Table.SetDatabaseName(QuoteRawName(Schema));
  Table.SetTableName(QuoteRawName(Name));
  static const QStringList RowIDNames{QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")};
  for (int I = 0; I < FieldDefs().Count(); ++I) {
    const TFieldDef *Def = FieldDefs().Items(I);
    // A definition with one of the engine's rowid names becomes a real column only if there is
    // also a field for it.
    if (ContainsIdentifier(RowIDNames, Def->Name()) && !FindField(Def->Name()))
      continue;
    auto Column = std::make_unique<TColumnDef>();
    Column->SetColumnName(QuoteRawName(Def->Name()));
    Column->TypeName().Names() = Database()->DataTypeToSQLStr(Def->DataType()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Floating types may have a precision instead of a size. Size 0, precision 10 and scale 2 give
    // a type with (10,2).
    const int Size = Def->Size() != 0 ? Def->Size() : Def->Precision();
    if (Size != 0) {
      Column->TypeName().SetSize(QString::number(Size));
      // A scale below 0 means none: it is never written into the type.
      const auto *SQLiteDef = dynamic_cast<const TSQLiteFieldDef *>(Def);
      if (SQLiteDef && SQLiteDef->Scale() >= 0 && Def->DataType() != ftWideString && Def->DataType() != ftString)
        Column->TypeName().SetScale(QString::number(SQLiteDef->Scale()));
    }
    Column->SetNotNull(Def->Required());
    Table.ColumnDefs().Add(std::move(Column));
  }
  const TIndexDef *Primary = nullptr;
  for (int I = 0; I < FIndexDefs.Count() && !Primary; ++I)
    if (FIndexDefs.Items(I)->Options().testFlag(ixPrimary))
      Primary = FIndexDefs.Items(I);
  if (Primary) {
    if (!Primary->Name().isEmpty())
      Table.SetPrimaryKeyConstraintName(QuoteRawName(Primary->Name()));
    QStringList Fields;
    SplitIdentifierList(Primary->Fields(), Fields, u';');
    for (const QString &Field : std::as_const(Fields))
      Table.PrimaryKeyColumns().Add(IndexColumnOf(*Primary, Field));
  }
  Table.SetWithoutRowid(FIsWithoutRowID);
  QString Script = Table.Text() + QLatin1Char(';');
  for (int I = 0; I < FIndexDefs.Count(); ++I) {
    const TIndexDef *Def = FIndexDefs.Items(I);
    if (Def == Primary)
      continue;
    TCreateIndexStmt Index;
    Index.SetDatabaseName(QuoteRawName(Schema));
    Index.SetTableName(QuoteRawName(Name));
    Index.SetIndexName(QuoteRawName(Def->Name()));
    Index.SetUnique(Def->Options().testFlag(ixUnique));
    QStringList Fields;
    SplitIdentifierList(Def->Fields(), Fields, u';');
    for (const QString &Field : std::as_const(Fields))
      Index.Columns().Add(IndexColumnOf(*Def, Field));
    Script += QStringLiteral("\r\n") + Index.Text() + QLatin1Char(';');
  }
  Database()->Execute(Script);
  ResetInitialized();
}

void TDLTable::DeleteTable() {
  CheckInactive();
  CheckDatabase();
  Database()->ExecuteSingle(QStringLiteral("DROP TABLE ") + QuoteQualifiedName(FTableName));
}

// Deletes all rows but keeps the table. An open table is closed for it and opened again
// afterwards; if the delete raises, it stays closed.
void TDLTable::EmptyTable() {
  const bool WasActive = Active();
  if (WasActive) {
    CheckBrowseMode();
    Close();
  }
  CheckDatabase();
  Database()->ExecuteSingle(QStringLiteral("DELETE FROM ") + QuoteQualifiedName(FTableName));
  if (WasActive) {
    Open();
    DataEvent(deDataSetChange);
  }
}

// ---------------------------------------------------------------------------------------------------------
// TDLQuery

void TDLDataLink::RefreshDetail() {
  if (!FDataSet || !FDataSet->Active())
    return;
  // Controls stay quiet during closing and opening, so they do not show the empty state in
  // between.
  const TDataSetControlsDisabled Quiet(FDataSet);
  TDataSet *Master = DataSet();
  // Without an active master there are no values to bind, and the detail keeps its rows.
  if (Master && Master->Active() && Master->State() != dsSetKey) {
    FDataSet->Close();
    FDataSet->Open();
  }
}

void TDLDataLink::ActiveChanged() { RefreshDetail(); }

void TDLDataLink::RecordChanged(TField *Field) {
  // No field means that the record as a whole has changed. A change to a single field, as while
  // typing, does not run the query again.
  if (!Field)
    RefreshDetail();
}

void TDLDataLink::CheckBrowseMode() {
  if (FDataSet && FDataSet->Active())
    FDataSet->CheckBrowseMode();
}

TDLQuery::TDLQuery(QObject *Owner) : TDLSQLDataSet(Owner), FDataLink(std::make_unique<TDLDataLink>(this)) {
  FParamCheck = false;
}

TDLQuery::~TDLQuery() {
  try {
    Close();
  } catch (...) {
    InternalHandleException();
  }
  FDataLink->SetDataSource(nullptr);
}

// Closes and replaces text and parameters. SetSQLStr ignores a text equal to the current one, so
// forgetting the statements run has to happen here. Parameters are created at once only for a
// SELECT; for other texts Params does it on first use.
void TDLQuery::SetSQL(const QStringList &Value) {
  Close();
  // Setting the text, even the same text, asks for a new run of its statements.
  ForgetStatementsRun();
  FSQL = Value;
  const QString Text = FSQL.join(QLatin1Char('\n'));
  FParams.Clear();
  if (Database() && TDLSQLiteDatabase::IsSelectSQL(Text))
    CreateParamsFromSQL(Text);
  SetSQLStr(Text);
}

void TDLQuery::CreateParamsFromSQL(const QString &Text) {
  // Needs an open connection. Without one the list stays empty, and Params tries again at the next
  // call.
  if (Database() && Database()->GetConnected())
    Database()->CreateParams(Text, FParams);
}

TParams &TDLQuery::Params() {
  if (FParams.IsEmpty())
    CreateParamsFromSQL(SQLStr());
  return FParams;
}

void TDLQuery::SetDataSource(TDataSource *Value) {
  // Raises if the chain of masters leads back to this query, before the new source is stored.
  for (TDataSource *Source = Value; Source && Source->DataSet();) {
    if (Source->DataSet() == this)
      throw Exception(QStringLiteral("Circular reference"));
    Source = Source->DataSet()->GetDataSource();
  }
  FDataSource = Value;
  FDataLink->SetDataSource(Value);
  FCanAddWhereClause = -1;
}

void TDLQuery::SetSQLStr(const QString &Value) {
  TDLSQLDataSet::SetSQLStr(Value);
  FCanAddWhereClause = -1;
}

// The engine filters only if the statement can take a WHERE clause and the current filter could be
// translated.
bool TDLQuery::GetServerFilter() const { return CanAddWhereClause() && !FilterUntranslated(); }

// Tries it out: "WHERE 1=1" is added and the engine asked whether the text is still valid. "select
// * from t" passes; "select * from t where a = 1" does not, as a second WHERE is a syntax error.
// The answer is kept until text or data source changes, with -1 meaning not yet known.
bool TDLQuery::CanAddWhereClause() const {
  if (FCanAddWhereClause >= 0)
    return FCanAddWhereClause == 1;
  bool Result = false;
  if (Database()) {
    const QString Text = StripTrailingSemicolons(FSQL.join(QLatin1Char('\n')));
    // Only a plain SELECT of one table without WHERE, GROUP BY, HAVING, ORDER BY, LIMIT or a second arm
    // filters the same rows with a WHERE clause added: anything else is filtered on the loaded rows.
    Result = !Text.contains(QLatin1Char(';')) && TDLSQLiteDatabase::IsSimpleSelect(Text) &&
             Database()->IsValidSQL(Text + QStringLiteral("\r\n WHERE 1=1"));
  }
  FCanAddWhereClause = Result ? 1 : 0;
  return Result;
}

// Starts from the original text in FSQL at every open, so a filter condition replaces the previous
// one instead of being added to it.
void TDLQuery::InternalOpen() {
  QString Text = FSQL.isEmpty() ? SQLStr() : FSQL.join(QLatin1Char('\n'));
  if (CanAddWhereClause()) {
    if (const QString Condition = ServerFilterCondition(); !Condition.isEmpty())
      Text = StripTrailingSemicolons(Text) + QStringLiteral("\r\n WHERE ") + Condition;
  }
  StoreSQLText(Text);
  TDLSQLDataSet::InternalOpen();
}

// Used when there is no master to supply missing values: the first parameter without a value stops
// the run with its name.
void TDLQuery::CheckParams() {
  for (int I = 0; I < FParams.Count(); ++I) {
    TParam *Param = FParams.Items(I);
    if (!Param->Bound())
      throw Exception(QStringLiteral("Required param not set: ") + Param->Name());
  }
}

// With a master, each parameter that has no value of its own takes that of the master field with
// the same name, ":id" that of field id; values set by the caller are kept. Without a master every
// parameter must be set. An EXPLAIN statement skips this, so it can be run before values are
// known.
void TDLQuery::BindParams(TSQLHandle *Handle) {
  TParams &All = Params();
  if (!TSQLiteParser::GetParser(SQLStr())->IsExplainSQL()) {
    TDataSet *Master = FDataSource ? FDataSource->DataSet() : nullptr;
    if (Master) {
      for (int I = 0; I < All.Count(); ++I) {
        TParam *Param = All.Items(I);
        if (Param->Bound())
          continue;
        QString Name = Param->Name();
        // Field names have no colon, so the parameter's prefix is taken off before the lookup.
        if (Name.startsWith(QLatin1Char(':')))
          Name.remove(0, 1);
        TField *Field = Master->FieldByName(Name);
        Param->SetDataType(Field->DataType());
        Param->SetValue(Field->Value());
        // The next master record supplies a new value.
        Param->SetBound(false);
      }
    } else
      CheckParams();
  }
  if (Database() && All.Count() > 0)
    Database()->BindParams(Handle, &All);
}

// Creates the parameters from the whole text first if there are none yet; every statement run
// afterwards binds from that one list.
void TDLQuery::ExecSQL() {
  Params();
  ExecuteStatements();
}
