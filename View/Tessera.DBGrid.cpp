/*
 * Extends the grid with a button on the current cell that opens an editor for its value: a pick
 * from the parent table for a foreign-key column, otherwise a registered text, picture or hex
 * editor. `HasEditButton` decides whether the button shows, `EditFieldValue` what a click does.
 * The foreign keys are read from the metadata list when first needed and then cached; rebuilt
 * columns, a column refresh or a newly set metadata list mark the cache stale. `PlaceEditButton`
 * moves the button after changes of current cell, scroll position or geometry.
 */
#include "Tessera.DBGrid.h"

#include "Tessera.MetadataList.h"
#include "Tessera.TableValueSelector.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.Services.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.MetadataInfo.h"

#include <QBuffer>
#include <QImageReader>
#include <QToolButton>

#include <map>

namespace {

// A local static is created on first use, so registering an editor during static initialization
// does not depend on the order of source files.
std::map<TFieldValueEditor, TFieldValueEditorProc> &FieldValueEditors() {
  static std::map<TFieldValueEditor, TFieldValueEditorProc> Editors;
  return Editors;
}

// False means that no editor is registered for Kind and nothing was called; `EditFieldValue`
// ignores the result, so the click then has no effect.
bool RunFieldValueEditor(TFieldValueEditor Kind, TField *Field) {
  auto &Editors = FieldValueEditors();
  const auto It = Editors.find(Kind);
  if (It == Editors.end() || !It->second)
    return false;
  It->second(Field);
  return true;
}

bool IsTextType(TFieldType Type) {
  return Type == ftString || Type == ftMemo || Type == ftWideString || Type == ftWideMemo;
}

} // namespace

// An empty Proc removes the entry, so `IsFieldValueEditorRegistered` only has to look for the key.
void RegisterFieldValueEditor(TFieldValueEditor Kind, TFieldValueEditorProc Proc) {
  if (Proc)
    FieldValueEditors()[Kind] = std::move(Proc);
  else
    FieldValueEditors().erase(Kind);
}

bool IsFieldValueEditorRegistered(TFieldValueEditor Kind) { return FieldValueEditors().count(Kind) != 0; }

// Qt recognises the format from the content without decoding the whole image, so damaged data
// behind a good header can still count as a picture. Which formats are known depends on the
// installed image plugins.
std::function<bool(const QByteArray &Bytes)> IsSupportedImageProc = [](const QByteArray &Bytes) {
  QByteArray Copy = Bytes;
  QBuffer Buffer(&Copy);
  Buffer.open(QIODevice::ReadOnly);
  return !QImageReader::imageFormat(&Buffer).isEmpty();
};

TSQLiteDBGrid::TSQLiteDBGrid(QWidget *Parent) : TOrloDBGrid(Parent) {
  // A child of the viewport, so the button shares the coordinates that `visualRect` returns.
  FEditButton = new QToolButton(viewport());
  FEditButton->setObjectName(QStringLiteral("EditButton"));
  FEditButton->setText(QStringLiteral("\u2026"));
  FEditButton->setFocusPolicy(Qt::NoFocus);
  FEditButton->hide();
  connect(FEditButton, &QToolButton::clicked, this, [this] { EditButtonClick(); });
  // A new field layout (the dataset opened, closed or changed) asks for the foreign keys again.
  connect(GridModel(), &TOrloGridModel::ColumnsRebuilt, this, [this] {
    FForeignKeysInitialized = false;
    PlaceEditButton();
  });
}

TSQLiteDBGrid::~TSQLiteDBGrid() = default;

void TSQLiteDBGrid::SetShowEditButtons(bool Value) {
  if (FShowEditButtons == Value)
    return;
  FShowEditButtons = Value;
  RefreshColumns();
  PlaceEditButton();
}

void TSQLiteDBGrid::SetMetadataList(TMetadataList *Value) {
  FMetadataList = Value;
  FForeignKeysInitialized = false;
  PlaceEditButton();
}

void TSQLiteDBGrid::RefreshColumns() {
  TOrloDBGrid::RefreshColumns();
  FForeignKeysInitialized = false;
}

void TSQLiteDBGrid::LoadForeignKeys(TField *Field) {
  // Marks the attempt, not its success, so a dataset without usable keys is not searched again at
  // each move of the current cell.
  FForeignKeysInitialized = true;
  if (!FMetadataList)
    return;
  FForeignKeys.clear();
  auto *DataSet = Field ? qobject_cast<TDLSQLDataSet *>(Field->DataSet()) : nullptr;
  // Only a dataset over exactly one table gets keys; a join of two tables has none and therefore
  // no lookup columns.
  if (!DataSet || DataSet->TableInfoRecs().size() != 1)
    return;
  const TTableInfoRec &Table = DataSet->TableInfoRecs().first();
  const QString TableName = QuoteRawObjectNameIfNeeded(Table.DatabaseName, Table.TableName);
  for (int I = 0; I < FMetadataList->Count(); ++I) {
    TDLSQLiteMetadata *Metadata = FMetadataList->Items(I);
    // The list may cover several databases, and a table of the same name in another one must not
    // supply the keys.
    if (!Metadata || Metadata->Database() != DataSet->Database())
      continue;
    TMetadataBaseItem *Object = nullptr;
    if (!Metadata->FindObject(TableName, Object))
      continue;
    auto *Info = qobject_cast<TSQLiteTableInfo *>(Object);
    if (!Info)
      continue;
    for (TSQLiteForeignKeyInfo *Key : *Info->ForeignKeys()) {
      auto Data = std::make_unique<TForeignKeyData>();
      Data->ChildColumns = Key->ChildKey()->Lines();
      Data->ParentTable = Key->ParentTableName();
      Data->ParentColumns = Key->ParentKey()->Lines();
      // A key that names no parent columns refers to the parent's primary key.
      TMetadataBaseItem *Parent = nullptr;
      if (Data->ParentColumns.isEmpty() &&
          Metadata->FindObject(QuoteRawObjectNameIfNeeded(Table.DatabaseName, Data->ParentTable), Parent))
        if (auto *ParentInfo = qobject_cast<TSQLiteTableInfo *>(Parent))
          for (TSQLitePrimaryKeyFieldInfo *Column : *ParentInfo->PrimaryKeyColumns())
            Data->ParentColumns.append(Column->FieldName());
      FForeignKeys.push_back(std::move(Data));
    }
  }
}

// Field matters only while the cache is stale; after that the list is returned as it stands,
// whichever field is passed.
const std::vector<std::unique_ptr<TForeignKeyData>> &TSQLiteDBGrid::ForeignKeys(TField *Field) {
  if (!FForeignKeysInitialized)
    LoadForeignKeys(Field);
  return FForeignKeys;
}

// Maps a result field back to its table column, the name that foreign keys use: with a record
// whose FinalName is "C" and FieldName "CustomerId", field "C" gives "CustomerId". The result is
// empty when no record matches.
QString TSQLiteDBGrid::SourceColumn(TField *Field) const {
  auto *DataSet = qobject_cast<TDLSQLDataSet *>(Field->DataSet());
  if (!DataSet)
    return QString();
  for (const TFieldInfoRec &Info : DataSet->FieldInfoRecs())
    if (SameIdentifier(Info.FinalName, Field->FieldName()))
      return Info.FieldName;
  return QString();
}

bool TSQLiteDBGrid::IsForeignKeyField(TField *Field) {
  if (!Field)
    return false;
  const auto &Keys = ForeignKeys(Field);
  if (Keys.empty() || !qobject_cast<TDLSQLDataSet *>(Field->DataSet()))
    return false;
  const QString Column = SourceColumn(Field);
  if (Column.isEmpty())
    return false;
  // Only single-column keys count. A key over columns A and B makes neither of them a lookup
  // column, since one picked value could not fill both.
  for (const auto &Key : Keys)
    if (Key->ChildColumns.size() == 1 && SameIdentifier(Key->ChildColumns.first(), Column))
      return true;
  return false;
}

bool TSQLiteDBGrid::IsLookupColumn(int Column) { return IsForeignKeyField(GridModel()->ColumnField(Column)); }

bool TSQLiteDBGrid::HasEditButton(int Column) {
  TField *Field = GridModel()->ColumnField(Column);
  if (!Field || !Field->DataSet() || !Field->DataSet()->CanModify())
    return false;
  const TFieldType Type = Field->DataType();
  if (IsTextType(Type) && IsFieldValueEditorRegistered(TFieldValueEditor::Text))
    return true;
  if ((Type == ftBlob || Type == ftGraphic) && (IsFieldValueEditorRegistered(TFieldValueEditor::Picture) ||
                                                IsFieldValueEditorRegistered(TFieldValueEditor::Hex)))
    return true;
  // Other types, such as integers, get a button only through a foreign key.
  return IsForeignKeyField(Field);
}

void TSQLiteDBGrid::EditButtonClick() {
  if (IsFilterRowFocused())
    return;
  // The click comes from the event loop, which no error may cross: it is shown (or logged without a message
  // service) and the field stays as it was.
  try {
    EditFieldValue(SelectedField());
  } catch (const std::exception &E) {
    const QString Message = QString::fromUtf8(E.what());
    if (FindService<IMessageDialog>())
      MessageDlg(Message, mtError, {mbOK}, 0);
    else
      TLogging::Log(QStringLiteral("TSQLiteDBGrid: ") + Message);
  }
}

void TSQLiteDBGrid::EditFieldValue(TField *Field) {
  if (!Field)
    return;
  // Tested first, so a text column that is also a foreign key opens the selector, not the text
  // editor. The test also loads the key cache that `SelectForeignKeyValue` asserts.
  if (IsForeignKeyField(Field)) {
    SelectForeignKeyValue(Field);
    return;
  }
  switch (Field->DataType()) {
  case ftString:
  case ftMemo:
  case ftWideString:
  case ftWideMemo:
    RunFieldValueEditor(TFieldValueEditor::Text, Field);
    break;
  case ftBlob: {
    auto *DataSet = qobject_cast<TDLDataSet *>(Field->DataSet());
    // The full value is requested before its bytes are examined, except in a record still being
    // inserted.
    if (DataSet && DataSet->State() != dsInsert)
      DataSet->RequestFullData(Field);
    // A null blob skips the image test and goes to the hex editor.
    const bool Picture = !Field->IsNull() && IsSupportedImageProc(Field->Value().toByteArray());
    RunFieldValueEditor(Picture ? TFieldValueEditor::Picture : TFieldValueEditor::Hex, Field);
    break;
  }
  case ftGraphic:
    RunFieldValueEditor(TFieldValueEditor::Picture, Field);
    break;
  default:
    break;
  }
}

void TSQLiteDBGrid::SelectForeignKeyValue(TField *Field) {
  Q_ASSERT(FForeignKeysInitialized);
  auto *DataSet = qobject_cast<TDLSQLDataSet *>(Field->DataSet());
  if (!DataSet)
    return;
  const QString Column = SourceColumn(Field);
  // Copies: a refresh while the selector is open may rebuild the list.
  std::vector<TForeignKeyData> Keys;
  for (const auto &Key : FForeignKeys)
    if (Key->ChildColumns.size() == 1 && SameIdentifier(Key->ChildColumns.first(), Column))
      Keys.push_back(*Key);
  for (const TForeignKeyData &Key : Keys) {
    // Read again for each key, so if the column belongs to two keys, the second selector receives
    // what the first one stored.
    QVariant Value = Field->Value();
    const QString ParentColumn = Key.ParentColumns.isEmpty() ? QString() : Key.ParentColumns.first();
    if (TfrmTableValueSelector::SelectTableValue(DataSet->Database(), Key.ParentTable, ParentColumn, Value)) {
      // The dataset must be in an edit state before the field is assigned; when the selector
      // returns false, no edit is started here.
      DataSet->Edit();
      Field->SetValue(Value);
    }
  }
}

void TSQLiteDBGrid::PlaceEditButton() {
  const QModelIndex Current = currentIndex();
  // `HasEditButton` comes last because it may load the foreign keys, which is not needed while the
  // buttons are off or the grid is read-only.
  if (!FShowEditButtons || !Current.isValid() || ReadOnly() || !HasEditButton(Current.column())) {
    FEditButton->hide();
    return;
  }
  const QRect Cell = visualRect(Current);
  // Slightly wider than high but never wider than the cell: a cell 100 wide and 20 high gets a
  // 24-pixel button. As `QRect::right()` is the last pixel inside, a cell starting at 50 has right
  // 149, and the button runs from 126 to 149.
  const int Width = qMin(Cell.height() + 4, Cell.width());
  FEditButton->setGeometry(Cell.right() - Width + 1, Cell.top(), Width, Cell.height());
  FEditButton->show();
  FEditButton->raise();
}

void TSQLiteDBGrid::currentChanged(const QModelIndex &Current, const QModelIndex &Previous) {
  TOrloDBGrid::currentChanged(Current, Previous);
  PlaceEditButton();
}

// The base class scrolls first, so that `visualRect` already gives the new place of the cell.
void TSQLiteDBGrid::scrollContentsBy(int Dx, int Dy) {
  TOrloDBGrid::scrollContentsBy(Dx, Dy);
  PlaceEditButton();
}

// Again the base class goes first, since the button is placed from the updated geometry.
void TSQLiteDBGrid::updateGeometries() {
  TOrloDBGrid::updateGeometries();
  PlaceEditButton();
}
