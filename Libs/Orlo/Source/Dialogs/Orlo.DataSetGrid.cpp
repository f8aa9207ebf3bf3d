/*
 * Shows the records of a dataset in a table view and writes edited cells back. The model keeps a
 * text copy of all rows, since reading a record means moving the dataset's cursor; the link turns
 * dataset events into one queued reload that refills the copy. An edit travels from the delegate
 * through setData to the dataset, and then into the copied cell. FReading marks the times when the
 * model itself moves or edits the dataset, so that the events this causes do not start another
 * reload.
 */
#include "Orlo.DataSetGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>

class TDataSetTableModel::TLink : public TDataLink {
public:
  explicit TLink(TDataSetTableModel *Model) : FModel(Model) {}

protected:
  // Reading the records moves the cursor, so it never runs inside the dataset's own events (a caller walking
  // the records would lose its place): the model reads them when the event loop is next idle.
  void ActiveChanged() override { FModel->ScheduleReload(); }
  void DataSetChanged() override { FModel->ScheduleReload(); }
  // Moving the cursor changes no cell text, so the copied rows stay valid and no reload is needed.
  void DataSetScrolled(int) override {}
  void LayoutChanged() override { FModel->ScheduleReload(); }
  void RecordChanged(TField *) override { FModel->ScheduleReload(); }
  void EditingChanged() override { FModel->ScheduleReload(); }

private:
  // Not owned; the model owns this link and so outlives it.
  TDataSetTableModel *FModel;
};

TDataSetTableModel::TDataSetTableModel(QObject *Parent)
    : QAbstractTableModel(Parent), FLink(std::make_unique<TLink>(this)) {}

// Detached first, so that no dataset event reaches a model that is being destroyed.
TDataSetTableModel::~TDataSetTableModel() { FLink->SetDataSource(nullptr); }

TDataSource *TDataSetTableModel::DataSource() const { return FLink->DataSource(); }

void TDataSetTableModel::SetDataSource(TDataSource *Value) {
  FLink->SetDataSource(Value);
  // Reads at once instead of waiting for the event loop, so the rows are there when the call
  // returns.
  Reload();
}

// Gives null for a column out of range, which the callers test for.
TField *TDataSetTableModel::ColumnField(int Column) const { return FColumns.value(Column); }

// Gathers a burst of events into one reload: ten changed records before the event loop runs again
// still queue a single call. With the model as context, Qt discards the call if the model is
// destroyed first.
void TDataSetTableModel::ScheduleReload() {
  if (FReading || FReloadPending)
    return;
  FReloadPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Reset before reading, so a reload that throws does not block later ones.
        FReloadPending = false;
        Reload();
      },
      Qt::QueuedConnection);
}

void TDataSetTableModel::Reload() {
  if (FReading)
    return;
  FReading = true;
  beginResetModel();
  FColumns.clear();
  FRows.clear();
  TDataSet *DataSet = FLink->DataSet();
  if (DataSet && DataSet->Active()) {
    // Hidden fields are skipped, so a column number is not a field number: with fields A, B, C and
    // B hidden, column 1 is C.
    for (int Index = 0; Index < DataSet->FieldCount(); ++Index)
      if (DataSet->Fields()[Index]->Visible())
        FColumns.append(DataSet->Fields()[Index]);
    // An empty dataset, or one in another state than browse, gives columns without rows.
    if (DataSet->State() == dsBrowse && !DataSet->IsEmpty()) {
      const TBookmark Position = DataSet->GetBookmark();
      // Keeps other controls from following the cursor through all the records; both ways out of
      // the block call EnableControls to balance it.
      DataSet->DisableControls();
      try {
        DataSet->First();
        while (!DataSet->Eof()) {
          QStringList Row;
          for (TField *Field : FColumns)
            Row.append(Field->DisplayText());
          FRows.append(Row);
          DataSet->Next();
        }
        if (!Position.isEmpty())
          DataSet->GotoBookmark(Position);
      } catch (...) {
        // The reset has to be ended and the flag lowered before the error passes on, or the view
        // would stay in mid-reset and further reloads would be ignored.
        DataSet->EnableControls();
        endResetModel();
        FReading = false;
        throw;
      }
      // Called while FReading is still set, so events raised here do not queue another reload.
      DataSet->EnableControls();
    }
  }
  endResetModel();
  FReading = false;
}

int TDataSetTableModel::rowCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : int(FRows.size()); }

int TDataSetTableModel::columnCount(const QModelIndex &Parent) const {
  return Parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TDataSetTableModel::data(const QModelIndex &Index, int Role) const {
  if (!Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::EditRole))
    return QVariant();
  // Editing starts from the display text as well. A row or column out of range yields an empty
  // string, not an error.
  return FRows.value(Index.row()).value(Index.column());
}

QVariant TDataSetTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Role != Qt::DisplayRole)
    return QVariant();
  // Row numbers count from 1, so section 0 shows 1.
  if (Orientation == Qt::Vertical)
    return Section + 1;
  const TField *Field = FColumns.value(Section);
  return Field ? Field->DisplayLabel() : QVariant();
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex &Index) const {
  if (!Index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags Result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TField *Field = FColumns.value(Index.column());
  if (Field && Field->CanModify())
    Result |= Qt::ItemIsEditable;
  return Result;
}

// Finds a record by its position counted from the first one, so it relies on the dataset having
// the same order as at the last reload. Moves the cursor and leaves it there; setData raises
// FReading around the call.
bool TDataSetTableModel::GotoRow(int Row) const {
  TDataSet *DataSet = FLink->DataSet();
  if (!DataSet || !DataSet->Active() || Row < 0 || Row >= FRows.size())
    return false;
  DataSet->First();
  DataSet->MoveBy(Row);
  return !DataSet->Eof() || Row == FRows.size() - 1;
}

// Edits the record behind the cell and posts it at once. Returns false when the field cannot be
// modified or the row is not found; an error from the dataset cancels the edit and is passed on.
// Afterwards the cursor stays on the edited record.
bool TDataSetTableModel::setData(const QModelIndex &Index, const QVariant &Value, int Role) {
  if (Role != Qt::EditRole || !Index.isValid())
    return false;
  TField *Field = FColumns.value(Index.column());
  TDataSet *DataSet = FLink->DataSet();
  if (!Field || !DataSet || !Field->CanModify())
    return false;
  FReading = true;
  const bool Found = GotoRow(Index.row());
  FReading = false;
  if (!Found)
    return false;
  // The view is committing an editor: the row is updated in place instead of resetting the model.
  FReading = true;
  try {
    DataSet->Edit();
    Field->SetAsString(Value.toString());
    DataSet->Post();
  } catch (...) {
    DataSet->Cancel();
    FReading = false;
    throw;
  }
  FReading = false;
  // Reads the text back from the field, because its display form can differ from what was typed.
  // GotoRow has already checked the row against FRows.
  FRows[Index.row()][Index.column()] = Field->DisplayText();
  emit dataChanged(Index, Index);
  return true;
}

namespace {
/// The editors of a `TDataSetGrid`: a fixed-list combo box for pick-list columns, none for read-only ones.
class TGridDelegate : public QStyledItemDelegate {
public:
  explicit TGridDelegate(TDataSetGrid *Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

  QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override {
    // Without an editor the view cannot start editing, so this blocks columns whose field could be
    // modified.
    if (FGrid->ColumnReadOnly(Index.column()))
      return nullptr;
    const QStringList Items = FGrid->ColumnPickList(Index.column());
    if (Items.isEmpty())
      return QStyledItemDelegate::createEditor(Parent, Option, Index);
    auto *Combo = new QComboBox(Parent);
    Combo->setObjectName(QStringLiteral("PickList"));
    Combo->setEditable(false);
    Combo->addItems(Items);
    Combo->setMaxVisibleItems(FGrid->DropDownRows(Index.column()));
    return Combo;
  }
  void setEditorData(QWidget *Editor, const QModelIndex &Index) const override {
    if (auto *Combo = qobject_cast<QComboBox *>(Editor)) {
      const QString Text = Index.data(Qt::EditRole).toString();
      // MatchFixedString ignores letter case, so a stored "yes" selects the item "Yes".
      int Found = Combo->findText(Text, Qt::MatchFixedString);
      // Text that is not in the list selects the first item.
      Combo->setCurrentIndex(Found < 0 ? 0 : Found);
      return;
    }
    QStyledItemDelegate::setEditorData(Editor, Index);
  }
  void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override {
    if (auto *Combo = qobject_cast<QComboBox *>(Editor)) {
      Model->setData(Index, Combo->currentText(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(Editor, Model, Index);
  }

private:
  TDataSetGrid *FGrid;
};
} // namespace

// Model and delegate are children of the grid, which frees them.
TDataSetGrid::TDataSetGrid(QWidget *Parent) : QTableView(Parent), FModel(new TDataSetTableModel(this)) {
  setModel(FModel);
  setItemDelegate(new TGridDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  // The columns share the full width between them, so the user cannot resize them by hand.
  horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

TDataSetGrid::~TDataSetGrid() { FModel->SetDataSource(nullptr); }

// Column is the model's column number, which counts visible fields only. A second call replaces
// the former list, and an empty list brings back the standard editor.
void TDataSetGrid::SetColumnPickList(int Column, const QStringList &Items, int DropDownRows) {
  FPickLists.insert(Column, Items);
  FDropDownRows.insert(Column, DropDownRows);
}

// Affects the grid's editors only; the model's flags and setData still go by the field.
void TDataSetGrid::SetColumnReadOnly(int Column, bool Value) { FReadOnly.insert(Column, Value); }
