/*
 * Edits a property that holds an object list, as a grid with a column of buttons beside it. The
 * property editor builds the widgets and hands them to a helper, which puts the list behind a
 * dataset and must be set up before it binds a source. A cell edit passes from the delegate
 * through the proxy to the source model, which writes the dataset; buttons and keys act on the
 * dataset through the helper. Grid and dataset follow each other's current row, with a flag that
 * stops the echo, and two more flags keep the helper from posting during commits and pastes. Rows
 * count from 0 in the grid but from 1 in the dataset.
 */
#include "Orlo.UI.ObjectEditor.ObjectList.h"

#include "Orlo.Button.h"
#include "Orlo.ObjectDataSet.h"
#include "Orlo.UI.Settings.Intf.h"
#include "Orlo.UI.UxGuide.Intf.h"

#include "Orlo.Binding.Properties.h"
#include "Orlo.Localization.h"
#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.System.JSON.Serialization.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.h"

#include "Platform.SysUtils.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QIdentityProxyModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

const QString MimePrefix = QStringLiteral("application/x-orlo-");

// The editor interface passes containers as plain objects; this one must be a widget, which is
// asserted and not handled as an error.
QWidget *AsWidget(QObject *Obj) {
  auto *W = qobject_cast<QWidget *>(Obj);
  ORLO_ASSERT(W != nullptr);
  return W;
}

// A null field counts as not Boolean, so callers may pass the result of a column lookup unchecked.
bool IsBooleanField(const TField *Field) { return Field && Field->DataType() == ftBoolean; }

/// The message of an exception, also of one that is no `Exception`.
QString MessageOf(const std::exception &Error) {
  if (const auto *E = dynamic_cast<const Exception *>(&Error))
    return E->Message();
  return QString::fromLocal8Bit(Error.what());
}

/// A layout measure of the user-interface guide, or Fallback when the guide is not registered.
int Measure(int (IUxGuide::*Metric)(), int Fallback) {
  if (const std::shared_ptr<IUxGuide> Guide = FindService<IUxGuide>())
    return ((*Guide).*Metric)();
  return Fallback;
}

} // namespace

// --- TOrloListGrid

/// Shows Boolean columns as check boxes and turns every write into a guarded commit whose failure is reported.
class TOrloListGrid::TProxy : public QIdentityProxyModel {
public:
  explicit TProxy(TOrloListGrid *Grid) : QIdentityProxyModel(Grid), FGrid(Grid) {}

  QVariant data(const QModelIndex &Index, int Role) const override {
    if (Index.isValid() && IsBooleanField(FGrid->DataModel()->ColumnField(Index.column()))) {
      // The check state is derived from the source model's display text: "true" in any case is
      // checked, while any other text, including an empty one, is unchecked.
      const QString Text = QIdentityProxyModel::data(Index, Qt::DisplayRole).toString();
      if (Role == Qt::CheckStateRole)
        return Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ? Qt::Checked : Qt::Unchecked;
      // The text is withheld so that the cell shows only its check box.
      if (Role == Qt::DisplayRole || Role == Qt::EditRole)
        return QVariant();
    }
    return QIdentityProxyModel::data(Index, Role);
  }

  Qt::ItemFlags flags(const QModelIndex &Index) const override {
    Qt::ItemFlags Result = QIdentityProxyModel::flags(Index);
    if (!Index.isValid() || !IsBooleanField(FGrid->DataModel()->ColumnField(Index.column())))
      return Result;
    // Editability must be read before the flag is cleared below. A writable Boolean cell ends up
    // checkable but not editable, so no text editor opens on it; a read-only one is neither.
    const bool Writable = Result.testFlag(Qt::ItemIsEditable) && !FGrid->ColumnIsReadOnly(Index.column());
    Result &= ~Qt::ItemIsEditable;
    if (Writable)
      Result |= Qt::ItemIsUserCheckable;
    return Result;
  }

  bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override {
    QVariant Written = Value;
    // A check box delivers a state, not a text: Qt::Checked becomes "True" and any other state
    // "False", which is then written under the edit role like typed text.
    if (Role == Qt::CheckStateRole && IsBooleanField(FGrid->DataModel()->ColumnField(Index.column())))
      Written = Value.toInt() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    else if (Role != Qt::EditRole)
      return false;
    // The source model cancels a refused post, so the record keeps its stored value; the error is shown here
    // because it must not travel through Qt's event handling.
    const QScopedValueRollback Committing(FGrid->FCommitting, true);
    try {
      // Writing the field can call the helper's `FieldChanged`, which would post on its own; the
      // flag set above makes it leave the post to the source model.
      return sourceModel()->setData(mapToSource(Index), Written, Qt::EditRole);
    } catch (const std::exception &Error) {
      FGrid->ReportError(Error);
      return false;
    }
  }

private:
  TOrloListGrid *FGrid;
};

/// Follows the dataset's moves.
class TOrloListGrid::TLink : public TDataLink {
public:
  explicit TLink(TOrloListGrid *Grid) : FGrid(Grid) {}

protected:
  void DataSetScrolled(int) override { FGrid->FollowDataSet(); }

private:
  TOrloListGrid *FGrid;
};

namespace {

/// The cell editors of a list grid: pick-list columns are combo boxes (editable for `plDropDown`), read-only
/// columns get none, Boolean columns are edited by their check box.
class TListGridDelegate : public QStyledItemDelegate {
public:
  explicit TListGridDelegate(TOrloListGrid *Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

  QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override {
    TField *Field = FGrid->DataModel()->ColumnField(Index.column());
    // Returning null means that no editor opens. Boolean cells are toggled through the proxy's
    // check state instead.
    if (!Field || IsBooleanField(Field) || FGrid->ColumnIsReadOnly(Index.column()))
      return nullptr;
    TPickListProperty *PickList = PickListOf(Field);
    // A radio group does not fit a cell, so such a property falls back to the standard editor, as
    // a column without a pick list does.
    if (!PickList || PickList->EditorType == plRadioGroup)
      return QStyledItemDelegate::createEditor(Parent, Option, Index);
    auto *Combo = new QComboBox(Parent);
    Combo->setObjectName(QStringLiteral("PickList"));
    Combo->setEditable(PickList->EditorType == plDropDown);
    Combo->setMaxVisibleItems(20);
    // The items are fetched once per editor, so a list that depends on other fields of the row is
    // current when the cell is opened.
    Combo->addItems(ItemsOf(PickList));
    return Combo;
  }

  void setEditorData(QWidget *Editor, const QModelIndex &Index) const override {
    auto *Combo = qobject_cast<QComboBox *>(Editor);
    if (!Combo) {
      QStyledItemDelegate::setEditorData(Editor, Index);
      return;
    }
    const QString Text = Index.data(Qt::EditRole).toString();
    if (Combo->isEditable()) {
      // An editable combo box takes the text as it is, even when the list does not contain it.
      Combo->setEditText(Text);
      return;
    }
    // Matches the whole text regardless of case. A text that is not in the list gives -1, which
    // leaves the combo box with no current item.
    Combo->setCurrentIndex(Combo->findText(Text, Qt::MatchFixedString));
  }

  void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override {
    if (auto *Combo = qobject_cast<QComboBox *>(Editor)) {
      // The model here is the grid's proxy, so this write takes the guarded path in
      // `TProxy::setData` and a refused value is reported there.
      Model->setData(Index, Combo->currentText(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(Editor, Model, Index);
  }

private:
  TPickListProperty *PickListOf(const TField *Field) const {
    // The pick list is found by field name in the view model that `BindSource` gave the grid.
    // Before that, or for a property of another kind, the result is null.
    TObjectViewModel *ViewModel = FGrid->ViewModel();
    return ViewModel ? qobject_cast<TPickListProperty *>(ViewModel->GetPropertyByName(Field->FieldName())) : nullptr;
  }

  // With OnGetItems the items are computed each time the list opens: from the record being edited (as a
  // temporary object) while the dataset edits or inserts, else from the current object.
  QStringList ItemsOf(TPickListProperty *PickList) const {
    if (!PickList->OnGetItems)
      return PickList->Items();
    TBaseObjectDataSet *DataSet = FGrid->ObjectDataSet();
    if (!DataSet)
      return PickList->Items();
    QStringList Items;
    if (DataSet->State() == dsEdit || DataSet->State() == dsInsert) {
      // The temporary object carries the values not yet posted. It is destroyed at the end of this
      // block, so a handler must not keep the pointer.
      const std::unique_ptr<QObject> Row = DataSet->ActiveRecordToObject();
      PickList->OnGetItems(nullptr, Row.get(), Items);
    } else {
      PickList->OnGetItems(nullptr, DataSet->GetCurrent(), Items);
    }
    return Items;
  }

  TOrloListGrid *FGrid;
};

} // namespace

TOrloListGrid::TOrloListGrid(QWidget *Parent) : TDataSetGrid(Parent), FLink(std::make_unique<TLink>(this)) {
  FProxy = new TProxy(this);
  FProxy->setSourceModel(DataModel());
  // The view does not own its delegate, so the former one is deleted here, after it has been
  // replaced.
  QAbstractItemDelegate *Former = itemDelegate();
  setItemDelegate(new TListGridDelegate(this));
  delete Former;
  setModel(FProxy);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetImmediateEditor(false);
  connect(FProxy, &QAbstractItemModel::modelAboutToBeReset, this, [this] { RowsAboutToReset(); });
  // Connected after setModel, so this slot runs after the view and its selection model have
  // handled the same reset; a selection restored before them would be cleared again.
  connect(FProxy, &QAbstractItemModel::modelReset, this, [this] { RowsReset(); });
  // setModel creates a new selection model, so this connection must come after it. The handler
  // carries the user's row change to the dataset, but only while it is browsing, so a record being
  // edited is not left this way.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &Current) {
    TDataSet *DataSet = FLink->DataSet();
    if (FSyncing || !Current.isValid() || !DataSet || DataSet->State() != dsBrowse)
      return;
    // Row 0 is record 1. Skipping an equal position and holding FSyncing during the move keeps
    // `FollowDataSet` from answering with another row change.
    if (DataSet->RecNo() != Current.row() + 1) {
      const QScopedValueRollback Syncing(FSyncing, true);
      DataSet->SetRecNo(Current.row() + 1);
    }
  });
}

TOrloListGrid::~TOrloListGrid() {
  // The base destructor resets the rows; this part of the grid must not hear of it any more.
  FProxy->disconnect(this);
  selectionModel()->disconnect(this);
  FLink->SetDataSource(nullptr);
}

void TOrloListGrid::SetViewModel(std::unique_ptr<TObjectViewModel> Value) { FViewModel = std::move(Value); }

void TOrloListGrid::SetImmediateEditor(bool Value) {
  // The triggers are rebuilt from scratch, so switching off also removes CurrentChanged, which
  // opens the editor as soon as a cell becomes current. Double click is left out because
  // `mouseDoubleClickEvent` hands it to OnDblClick.
  FImmediateEditor = Value;
  EditTriggers Triggers = QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed;
  if (Value)
    Triggers |= QAbstractItemView::CurrentChanged;
  setEditTriggers(Triggers);
}

TBaseObjectDataSet *TOrloListGrid::ObjectDataSet() const {
  // Null also when the grid shows a dataset of another kind, so callers that need objects must
  // check the result.
  return DataSource() ? qobject_cast<TBaseObjectDataSet *>(DataSource()->DataSet()) : nullptr;
}

bool TOrloListGrid::ColumnIsReadOnly(int Column) const {
  // Either source can lock a column: the grid's own column setting or the ReadOnly attribute of
  // the view model's property. A column without a field or view model counts as writable here.
  if (ColumnReadOnly(Column))
    return true;
  const TField *Field = DataModel()->ColumnField(Column);
  if (!Field || !FViewModel)
    return false;
  const TProperty *P = FViewModel->GetPropertyByName(Field->FieldName());
  return P && AttributeIsTrue(P->GetValue(QStringLiteral("ReadOnly")));
}

void TOrloListGrid::Resync() {
  // The link is not told when the grid gets another data source; it catches up here and in
  // `RowsReset`.
  if (FLink->DataSource() != DataSource())
    FLink->SetDataSource(DataSource());
  DataModel()->Reload();
}

// Gives the rows in ascending order, on which moving and deleting rely when they take the first
// and last entry. Without a selection it gives the dataset's current row: with record 5 current
// and nothing selected, the result is {4}.
QList<int> TOrloListGrid::SelectedRowIndexes() const {
  QList<int> Result;
  for (const QModelIndex &Index : selectionModel()->selectedRows())
    Result.append(Index.row());
  std::sort(Result.begin(), Result.end());
  if (!Result.isEmpty())
    return Result;
  const TDataSet *DataSet = DataSource() ? DataSource()->DataSet() : nullptr;
  if (DataSet && DataSet->Active() && !DataSet->IsEmpty() && DataSet->RecNo() > 0)
    Result.append(static_cast<int>(DataSet->RecNo() - 1));
  return Result;
}

// Replaces the selection. Rows out of range are skipped, so numbers saved before a reload may be
// passed even if the list has become shorter.
void TOrloListGrid::SelectRows(const QList<int> &Rows) {
  QItemSelection Selection;
  for (int Row : Rows)
    if (Row >= 0 && Row < model()->rowCount())
      Selection.select(model()->index(Row, 0), model()->index(Row, std::max(0, model()->columnCount() - 1)));
  selectionModel()->select(Selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TOrloListGrid::FollowDataSet() {
  TDataSet *DataSet = FLink->DataSet();
  if (FSyncing || !DataSet || DataSet->State() != dsBrowse || DataSet->RecNo() < 1)
    return;
  const int Row = static_cast<int>(DataSet->RecNo() - 1);
  // The dataset can already be on a record that the model has not loaded; `RowsReset` sets the
  // current row once it has.
  if (Row >= model()->rowCount() || currentIndex().row() == Row)
    return;
  const QScopedValueRollback Syncing(FSyncing, true);
  // Keeps the current column. With no current cell the column is -1, which the maximum turns into
  // 0.
  const QModelIndex Target = model()->index(Row, std::max(0, currentIndex().column()));
  // A move into the selection keeps it (a multi-row selection being reordered); any other selects the row.
  const bool Selected = selectionModel()->isRowSelected(Row, QModelIndex());
  selectionModel()->setCurrentIndex(Target, Selected ? QItemSelectionModel::NoUpdate
                                                     : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TOrloListGrid::RowsAboutToReset() {
  // The selection is lost in a reset, so it is kept as row numbers. It is restored by position,
  // not by object, so code that reorders or deletes rows must correct the selection afterwards.
  FSavedRows.clear();
  for (const QModelIndex &Index : selectionModel()->selectedRows())
    FSavedRows.append(Index.row());
}

void TOrloListGrid::RowsReset() {
  if (FLink->DataSource() != DataSource())
    FLink->SetDataSource(DataSource());
  TDataSet *DataSet = DataSource() ? DataSource()->DataSet() : nullptr;
  // Moving the current row below would otherwise reach the currentRowChanged handler and could
  // move the dataset while its rows are being rebuilt.
  const QScopedValueRollback Syncing(FSyncing, true);
  // NoUpdate sets only the current cell; the selection itself is restored separately from the
  // saved rows.
  if (DataSet && DataSet->Active() && DataSet->RecNo() >= 1 && DataSet->RecNo() <= model()->rowCount())
    selectionModel()->setCurrentIndex(model()->index(static_cast<int>(DataSet->RecNo() - 1), 0),
                                      QItemSelectionModel::NoUpdate);
  SelectRows(FSavedRows);
}

void TOrloListGrid::ReportError(const std::exception &Error) {
  MessageDlg(MessageOf(Error), mtError, TMsgDlgButtons{mbOK}, 0);
}

void TOrloListGrid::keyPressEvent(QKeyEvent *Event) {
  // A key that an open cell editor passed on (Enter, which commits it) belongs to that editor.
  if (state() != QAbstractItemView::EditingState && OnKeyDown && OnKeyDown(Event)) {
    // A handler that returns true has used up the key; one that returns false leaves it to the
    // normal grid handling.
    Event->accept();
    return;
  }
  TDataSetGrid::keyPressEvent(Event);
}

void TOrloListGrid::mouseDoubleClickEvent(QMouseEvent *Event) {
  if (!OnDblClick) {
    TDataSetGrid::mouseDoubleClickEvent(Event);
    return;
  }
  Event->accept();
  OnDblClick();
}

void TOrloListGrid::CopySelection(const QString &MimeType) {
  TBaseObjectDataSet *DataSet = ObjectDataSet();
  if (MimeType.isEmpty() || !DataSet || !DataSet->Active() || DataSet->IsEmpty())
    return;
  QJsonArray Objects;
  QStringList Lines;
  for (int Row : SelectedRowIndexes()) {
    // A row without an object behind it cannot be serialized and is left out of both the objects
    // and the text.
    if (Row >= DataSet->GetObjectCount())
      continue;
    const QObject *Obj = DataSet->GetObject(Row);
    Objects.append(QJsonDocument::fromJson(TSerializer::ObjectToJSONString(Obj).toUtf8()).object());
    QStringList Cells;
    // Reads the cells from the source model, because the proxy returns no text for Boolean
    // columns. The text form thus has one line per row with tabs between the cells, for pasting
    // into other programs.
    for (int Column = 0; Column < model()->columnCount(); ++Column)
      Cells << DataModel()->index(Row, Column).data().toString();
    Lines << Cells.join(u'\t');
  }
  QJsonObject Payload;
  Payload.insert(QStringLiteral("ItemClass"), ClassName(DataSet->GetItemClass()));
  Payload.insert(QStringLiteral("Objects"), Objects);
  // The clipboard takes ownership of the data object. It carries both forms, and `PasteData` reads
  // only the one under MimeType.
  auto *Data = new QMimeData;
  Data->setData(MimeType, QJsonDocument(Payload).toJson(QJsonDocument::Compact));
  Data->setText(Lines.join(u'\n'));
  QGuiApplication::clipboard()->setMimeData(Data);
}

int TOrloListGrid::PasteData(const QString &MimeType) {
  TBaseObjectDataSet *DataSet = ObjectDataSet();
  const QMimeData *Data = QGuiApplication::clipboard()->mimeData();
  // A clipboard without this format is no error and pastes nothing; data in the format but without
  // an object array raises an exception instead.
  if (MimeType.isEmpty() || !DataSet || !Data || !Data->hasFormat(MimeType))
    return 0;
  const QMetaObject *ItemClass = DataSet->GetItemClass();
  const QJsonDocument Document = QJsonDocument::fromJson(Data->data(MimeType));
  if (!Document.isObject() || !Document.object().value(QStringLiteral("Objects")).isArray())
    throw Exception(Res(QStringLiteral("The clipboard holds no objects to paste")));
  // Every object is checked and read before the first one is written, so a refused paste changes nothing.
  std::vector<std::unique_ptr<QObject>> Pasted;
  for (const QJsonValue &Value : Document.object().value(QStringLiteral("Objects")).toArray()) {
    const QString TypeName = Value.toObject().value(QStringLiteral("Type")).toString();
    const QMetaObject *Class = GetClass(TypeName);
    // Classes derived from the item class are accepted, so a list of mixed descendants can be
    // copied and pasted. An unregistered or foreign class refuses the whole paste.
    if (!Class || !ItemClass || !Class->inherits(ItemClass))
      throw Exception(Res(QStringLiteral("Cannot paste objects of class %s into a list of %s objects"),
                          {TypeName.isEmpty() ? QStringLiteral("?") : TypeName, ClassName(ItemClass)}));
    std::unique_ptr<QObject> Obj = CreateClassInstance(Class);
    TSerializer::JSONStringToObject(QString::fromUtf8(QJsonDocument(Value.toObject()).toJson(QJsonDocument::Compact)),
                                    Obj.get());
    Pasted.push_back(std::move(Obj));
  }
  // Filling a record changes one field after another. Without this flag `FieldChanged` would post
  // at the first of them, before the rest are set.
  const QScopedValueRollback Pasting(FPasting, true);
  // Settles an edit still open in the dataset before new records are appended.
  DataSet->CheckBrowseMode();
  DataSet->DisableControls();
  try {
    for (const std::unique_ptr<QObject> &Obj : Pasted) {
      DataSet->Append();
      try {
        DataSet->ObjectToActiveRecord(Obj.get());
        DataSet->Post();
      } catch (...) {
        // Takes the dataset out of the insert state before the exception goes on; the outer
        // handler then balances DisableControls.
        DataSet->Cancel();
        throw;
      }
    }
  } catch (...) {
    DataSet->EnableControls();
    throw;
  }
  DataSet->EnableControls();
  return static_cast<int>(Pasted.size());
}

// Returns true only after the rows are deleted; an unsuitable dataset or a declined question gives
// false. A failing delete raises its exception to the caller, with the controls enabled again.
bool TOrloListGrid::PromptDeleteSelectedRows() {
  TDataSet *DataSet = DataSource() ? DataSource()->DataSet() : nullptr;
  if (!DataSet || !DataSet->Active() || DataSet->IsEmpty() || !DataSet->CanModify())
    return false;
  const QList<int> Rows = SelectedRowIndexes();
  if (Rows.isEmpty())
    return false;
  const QString Question = Rows.size() > 1
                               ? Res(QStringLiteral("Delete the %d selected records?"), {qint64(Rows.size())})
                               : Res(QStringLiteral("Delete record?"));
  if (MessageDlg(Question, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
    return false;
  DataSet->DisableControls();
  try {
    // From the last row up, so that the rows still to go keep their numbers.
    for (auto Row = Rows.crbegin(); Row != Rows.crend(); ++Row) {
      // For rows 1 and 3 this goes to record 4, deletes it, then goes to record 2, whose number
      // has not changed.
      DataSet->SetRecNo(*Row + 1);
      DataSet->Delete();
    }
  } catch (...) {
    DataSet->EnableControls();
    throw;
  }
  DataSet->EnableControls();
  // Resets restore the selection by row number, so the records that moved up into the freed places
  // could be selected and be hit by the next delete.
  selectionModel()->clearSelection();
  return true;
}

// --- TListPropertyHelper

TListPropertyHelper::TListPropertyHelper(QObject *Owner) : TPropertyEditorHelper(Owner) {}

TListPropertyHelper::~TListPropertyHelper() {
  // The grid is owned by the row widget and this helper by the editor helper, so the grid may
  // already be gone; hence the check. Detaching it first keeps it from following the dataset as
  // that closes.
  if (FGrid)
    FGrid->SetDataSource(nullptr);
  if (FObjectDataSet) {
    // The handlers point at this object and are cleared before the close, so that no event calls
    // into a helper being destroyed.
    FObjectDataSet->AfterScroll = TDataSetNotifyEvent();
    FObjectDataSet->AfterPost = TDataSetNotifyEvent();
    FObjectDataSet->AfterDelete = TDataSetNotifyEvent();
    try {
      FObjectDataSet->Close();
      FObjectDataSet->SetItems(nullptr);
    } catch (const std::exception &) {
      // Closing an in-memory dataset does not fail; nothing may escape a destructor anyway.
    }
  }
  if (FDataSource)
    FDataSource->SetDataSet(nullptr);
}

// Takes ownership of the dataset and the data source but not of the grid. It must run before
// `BindSource`, which uses all of them.
void TListPropertyHelper::Setup(TOrloListGrid *Grid, std::unique_ptr<TBaseObjectDataSet> DataSet,
                                std::unique_ptr<TDataSource> Source, TObjectEditorContextPtr Context) {
  FGrid = Grid;
  FObjectDataSet = std::move(DataSet);
  FDataSource = std::move(Source);
  FContext = std::move(Context);
  FDataSource->SetDataSet(FObjectDataSet.get());
  FObjectDataSet->AfterScroll = TDataSetNotifyEvent(this, &TListPropertyHelper::DataSetScrolled);
  FObjectDataSet->AfterPost = TDataSetNotifyEvent(this, &TListPropertyHelper::DataSetChanged);
  FObjectDataSet->AfterDelete = TDataSetNotifyEvent(this, &TListPropertyHelper::DataSetChanged);
  FGrid->SetDataSource(FDataSource.get());
  FGrid->OnDblClick = [this] { ModifyClick(); };
  FGrid->OnKeyDown = [this](QKeyEvent *Event) { return KeyDown(Event); };
  // Another program can change the clipboard at any time, so the Paste button is refreshed on each
  // change. The handler ignores its argument, which is why null will do.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { DataSetScrolled(nullptr); });
}

// Does nothing without a source object, or when the named property holds no object list.
void TListPropertyHelper::BindSource() {
  if (!Source() || !FObjectDataSet)
    return;
  auto *List = qobject_cast<TOrloObjectListBase *>(Source()->property(PropertyName().toLatin1().constData()).value<QObject *>());
  if (!List)
    return;
  // The list goes in before the item class is asked for; the view model, the columns and the
  // clipboard format below all build on that class.
  FObjectDataSet->SetItems(List);
  const QMetaObject *ItemClass = FObjectDataSet->GetItemClass();
  std::unique_ptr<TObjectViewModel> ViewModel = TObjectEditor::CreateViewModel(ItemClass, FContext);
  // An item class whose view model defines no properties still gets columns, taken from its
  // published properties.
  if (ViewModel->Properties().Count() == 0)
    ViewModel->AddPublishedProperties(ItemClass);
  FGrid->SetViewModel(std::move(ViewModel));
  FObjectDataSet->ApplyEditorColumnAttributes(FContext);
  for (int Index = 0; Index < FObjectDataSet->FieldCount(); ++Index)
    FObjectDataSet->Fields()[Index]->SetOnChange(TFieldNotifyEvent(this, &TListPropertyHelper::FieldChanged));
  if (!FObjectDataSet->Active())
    FObjectDataSet->Open();
  // Named from the item class and its fields, so that only lists of one kind exchange rows.
  FClipboardFormat.clear();
  if (FAllowCopyPaste) {
    // For items of class TItem with the fields Name and Size, the format becomes
    // "application/x-orlo-ORLO_TItem_2_Name_Size". A list with one more field gets another name,
    // and its rows are not offered here.
    QStringList Parts{QStringLiteral("ORLO_") + ClassName(ItemClass), QString::number(FObjectDataSet->FieldCount())};
    for (int Index = 0; Index < FObjectDataSet->FieldCount(); ++Index)
      Parts << FObjectDataSet->Fields()[Index]->FieldName();
    FClipboardFormat = MimePrefix + Parts.join(u'_');
  }
  FGrid->Resync();
  EnableButtons();
}

// Empties the grid but keeps the dataset for the next `BindSource`. Clearing the format also
// disables Paste and makes the copy and paste clicks do nothing.
void TListPropertyHelper::UnbindSource() {
  if (!FObjectDataSet)
    return;
  FObjectDataSet->Close();
  FObjectDataSet->SetItems(nullptr);
  FClipboardFormat.clear();
  if (FGrid)
    FGrid->Resync();
  EnableButtons();
}

void TListPropertyHelper::FieldChanged(TField *Sender) {
  if (IsBooleanField(Sender) && Sender->IsNull()) {
    Sender->SetAsBoolean(true);
    return; // the change above comes back here and posts
  }
  // Every cell edit is written to its object at once; the grid's own commits and pastes post by themselves.
  if (FGrid && (FGrid->Pasting() || FGrid->Committing()))
    return;
  const TDataSetState State = FObjectDataSet->State();
  if (State == dsEdit || State == dsInsert)
    FObjectDataSet->Post();
}

// Gathers many scrolls into one refresh: the first queues it, and further ones return until it has
// run. Deleting ten rows thus updates the buttons once, after control is back in the event loop,
// and a refresh still queued when the helper is destroyed is dropped.
void TListPropertyHelper::DataSetScrolled(TDataSet *) {
  if (FEnablePending)
    return;
  FEnablePending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FEnablePending = false;
        EnableButtons();
      },
      Qt::QueuedConnection);
}

// Handles both posts and deletes, the two events that alter the list, so that the owning editor
// learns of the change.
void TListPropertyHelper::DataSetChanged(TDataSet *Sender) {
  NotifyOwner();
  DataSetScrolled(Sender);
}

void TListPropertyHelper::NotifyOwner() {
  // The parent is the editor helper given at construction. The grid check keeps the owner from
  // being called once the widgets are gone.
  if (auto *Owner = qobject_cast<TObjectEditorHelper *>(parent()); Owner && Source() && !FGrid.isNull())
    Owner->UpdateButtons(Source(), PropertyName());
}

void TListPropertyHelper::EnableButtons() {
  const bool Open = FObjectDataSet && FObjectDataSet->Active();
  const bool HasRecords = Open && !FObjectDataSet->IsEmpty();
  // Without a selection this is the current row, so the move buttons work on it too.
  const QList<int> Selected = HasRecords && FGrid ? FGrid->SelectedRowIndexes() : QList<int>();
  const qint64 Count = HasRecords ? FObjectDataSet->RecordCount() : 0;
  const auto Enable = [](TOrloButton *Button, bool Value) {
    if (Button)
      Button->setEnabled(Value);
  };
  Enable(FAddButton, true);
  Enable(FInsertButton, true);
  Enable(FDeleteButton, HasRecords);
  Enable(FModifyButton, HasRecords);
  Enable(FCopyButton, HasRecords);
  // Moving needs room for the whole selection: with 5 records and rows {0, 2} selected, Move Up is
  // off because row 0 is at the top, while Move Down is on because row 2 is above row 4.
  Enable(FMoveUpButton, HasRecords && !Selected.isEmpty() && Selected.first() > 0);
  Enable(FMoveDownButton, HasRecords && !Selected.isEmpty() && Selected.last() < Count - 1);
  const QMimeData *Data = QGuiApplication::clipboard()->mimeData();
  Enable(FPasteButton, !FClipboardFormat.isEmpty() && Data && Data->hasFormat(FClipboardFormat));
}

// Adds first and asks afterwards: the record is posted at once so that an object exists for the
// nested editor, and it is deleted again if the user cancels.
void TListPropertyHelper::AddRecord(bool Append) {
  if (!FObjectDataSet || !FObjectDataSet->Active())
    return;
  if (Append)
    FObjectDataSet->Append();
  else
    FObjectDataSet->Insert();
  FObjectDataSet->Post();
  QObject *Added = FObjectDataSet->GetCurrent();
  FGrid->Resync();
  if (!Added)
    return;
  if (!TObjectEditor::EditObject(Added, FContext)) {
    // The position is looked up again, because the current record may have changed while the
    // editor was open. An object no longer in the list gives a negative index and needs no delete.
    const int Index = FObjectDataSet->IndexOfObject(Added);
    if (Index >= 0) {
      FObjectDataSet->SetRecNo(Index + 1);
      FObjectDataSet->Delete();
    }
  }
  FGrid->Resync();
  NotifyOwner();
  EnableButtons();
}

void TListPropertyHelper::AddClick() { AddRecord(true); }
void TListPropertyHelper::InsertClick() { AddRecord(false); }

void TListPropertyHelper::ModifyClick() {
  if (!FObjectDataSet || !FObjectDataSet->Active() || FObjectDataSet->IsEmpty())
    return;
  // Finishes a cell edit in progress, so the nested editor starts from the values just typed.
  FObjectDataSet->CheckBrowseMode();
  if (QObject *Current = FObjectDataSet->GetCurrent()) {
    // With OK the nested editor has applied its changes to the object, which the dataset follows.
    TObjectEditor::EditObject(Current, FContext);
    FGrid->Resync();
    NotifyOwner();
  }
}

void TListPropertyHelper::DeleteClick() {
  if (!FGrid)
    return;
  try {
    // No explicit notice to the owner is needed here, as each delete raises AfterDelete, which
    // leads to `DataSetChanged`.
    if (FGrid->PromptDeleteSelectedRows())
      FGrid->Resync();
  } catch (const std::exception &Error) {
    MessageDlg(MessageOf(Error), mtError, TMsgDlgButtons{mbOK}, 0);
  }
  EnableButtons();
}

// Moves the selected rows by one place, up for -1 and down for 1, and keeps them selected. It is
// all or nothing: if the outermost row has no room, no row moves.
void TListPropertyHelper::MoveSelection(int Direction) {
  if (!FObjectDataSet || !FObjectDataSet->Active() || FObjectDataSet->IsEmpty())
    return;
  QList<int> Indexes = FGrid->SelectedRowIndexes();
  if (Indexes.isEmpty())
    return;
  const qint64 Count = FObjectDataSet->RecordCount();
  if ((Direction < 0 && Indexes.first() <= 0) || (Direction > 0 && Indexes.last() >= Count - 1))
    return;
  FObjectDataSet->DisableControls();
  try {
    if (Direction < 0) {
      // Upwards the rows go from first to last. For rows {1, 2} record 2 is exchanged with 1, then
      // 3 with 2, giving {0, 1}; the other order would carry the unselected record between them.
      for (int &Index : Indexes) {
        FObjectDataSet->Exchange(Index + 1, Index);
        --Index;
      }
    } else {
      // Downwards the order is reversed for the same reason: rows {1, 2} exchange records 3 and 4,
      // then 2 and 3, giving {2, 3}.
      for (auto Index = Indexes.rbegin(); Index != Indexes.rend(); ++Index) {
        FObjectDataSet->Exchange(*Index + 1, *Index + 2);
        ++*Index;
      }
    }
  } catch (...) {
    FObjectDataSet->EnableControls();
    throw;
  }
  FObjectDataSet->EnableControls();
  FGrid->Resync();
  // The reload restored the old row numbers, so the new ones are selected now. This must precede
  // the move of the dataset, since `FollowDataSet` keeps a multiple selection only if the target
  // row is already part of it.
  FGrid->SelectRows(Indexes);
  FObjectDataSet->SetRecNo(Indexes.last() + 1);
  NotifyOwner();
  EnableButtons();
}

void TListPropertyHelper::MoveUpClick() { MoveSelection(-1); }
void TListPropertyHelper::MoveDownClick() { MoveSelection(1); }

void TListPropertyHelper::CopyClick() {
  if (FGrid && !FClipboardFormat.isEmpty())
    FGrid->CopySelection(FClipboardFormat);
  EnableButtons();
}

void TListPropertyHelper::PasteClick() {
  if (!FGrid || FClipboardFormat.isEmpty())
    return;
  try {
    if (FGrid->PasteData(FClipboardFormat) > 0) {
      FGrid->Resync();
      NotifyOwner();
    }
  } catch (const std::exception &Error) {
    MessageDlg(MessageOf(Error), mtError, TMsgDlgButtons{mbOK}, 0);
  }
  EnableButtons();
}

// Returns true when the key has been used. The grid does not call it while a cell editor is open,
// so it need not tell typing from commands.
bool TListPropertyHelper::KeyDown(QKeyEvent *Event) {
  if (!FObjectDataSet)
    return false;
  switch (Event->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    ModifyClick();
    return true;
  case Qt::Key_Escape:
    // Escape is taken only to cancel a pending edit or insert; otherwise it passes on to the grid.
    if (FObjectDataSet->State() != dsEdit && FObjectDataSet->State() != dsInsert)
      return false;
    FObjectDataSet->Cancel();
    return true;
  case Qt::Key_Down:
    if (!FObjectDataSet->Active())
      return false;
    // Down moves normally until the last record: with 3 records it passes through at records 1 and
    // 2, and at record 3 or in an empty list it adds a new one.
    if (!FObjectDataSet->IsEmpty() && FObjectDataSet->RecNo() < FObjectDataSet->RecordCount())
      return false;
    AddClick();
    return true;
  case Qt::Key_Insert:
    InsertClick();
    return true;
  case Qt::Key_Delete:
    // While a record is being edited, Delete does not remove rows.
    if (FObjectDataSet->State() != dsBrowse)
      return false;
    DeleteClick();
    return true;
  default:
    return false;
  }
}

// --- TVclObjectListPropertyEditor

bool TVclObjectListPropertyEditor::HandlesProperty(const QMetaProperty &Prop, TProperty *) const {
  if (PropertyKind(Prop) != TTypeKind::tkClass)
    return false;
  // For a property that points to a QObject class this is the class's meta-object; it can be null,
  // which the next line treats as not handled.
  const QMetaObject *Class = Prop.metaType().metaObject();
  return Class && Class->inherits(&TOrloObjectListBase::staticMetaObject);
}

void TVclObjectListPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &PropertyName,
                                                     TProperty *Property, QObject *Container,
                                                     TObjectEditorHelper *Helper) const {
  ORLO_ASSERT(!PropertyName.isEmpty());
  QWidget *Row = AsWidget(Container);
  auto *RowLayout = qobject_cast<QBoxLayout *>(Row->layout());
  ORLO_ASSERT(RowLayout != nullptr);

  // The helper becomes the parent because `NotifyOwner` finds the owning editor through it. The
  // widgets belong to the row instead.
  auto *Editor = new TListPropertyHelper(Helper);
  auto *Grid = new TOrloListGrid(Row);
  Grid->setObjectName(QStringLiteral("Grid_") + PropertyName);
  RowLayout->addWidget(Grid, 1);
  Editor->Setup(Grid, std::make_unique<TDLObjectDataSet>(), std::make_unique<TDataSource>(), Helper->Context());
  // The setting is optional: without the service or the published property the grid keeps the
  // value from its constructor, which is off.
  if (const auto Settings = FindService<IUISettings>()) {
    auto *SettingsObject = dynamic_cast<QObject *>(Settings.get());
    if (SettingsObject && FindPublishedProperty(SettingsObject->metaObject(), u"ImmediateEditor"))
      PropertyBinding().Add(SettingsObject, QStringLiteral("ImmediateEditor"), Grid, QStringLiteral("ImmediateEditor"));
  }

  auto *Panel = new QWidget(Row);
  Panel->setObjectName(QStringLiteral("ButtonPanel_") + PropertyName);
  auto *Column = new QVBoxLayout(Panel);
  Column->setContentsMargins(0, 0, 0, 0);
  Column->setSpacing(0);
  // Each measure falls back to the number given here when no guide is registered.
  const int Spacing = Measure(&IUxGuide::GetSpacingUnrelatedControlsHorz, 10);
  const int ButtonGap = Measure(&IUxGuide::GetSpacingBetweenButtonsVert, 6);
  const int ButtonHeight = Measure(&IUxGuide::GetCommandButtonHeight, 23);
  int Width = Measure(&IUxGuide::GetCommandButtonWidth, 75);
  const auto Add = [&](const char *Name, const QString &Caption, void (TListPropertyHelper::*Click)()) {
    auto *Button = new TOrloButton(Panel);
    Button->setObjectName(QString::fromLatin1(Name));
    Button->SetCaption(Caption);
    Button->setFixedHeight(ButtonHeight);
    QObject::connect(Button, &QPushButton::clicked, Editor, [Editor, Click] { (Editor->*Click)(); });
    Column->addWidget(Button);
    Column->addSpacing(ButtonGap);
    // The width grows to the longest caption. With the fallbacks, a caption 70 pixels wide needs
    // 70 + 2 * 10 = 90, so all buttons become 90 wide instead of 75.
    Width = std::max(Width, Button->fontMetrics().horizontalAdvance(Button->text()) + 2 * Spacing);
    return Button;
  };
  Editor->FAddButton = Add("btnAdd", Res(QStringLiteral("Add")), &TListPropertyHelper::AddClick);
  Editor->FInsertButton = Add("btnInsert", Res(QStringLiteral("Insert")), &TListPropertyHelper::InsertClick);
  Editor->FDeleteButton = Add("btnDelete", Res(QStringLiteral("Delete")), &TListPropertyHelper::DeleteClick);
  Editor->FModifyButton = Add("btnModify", Res(QStringLiteral("Modify")), &TListPropertyHelper::ModifyClick);
  Editor->FMoveUpButton = Add("btnMoveUp", Res(QStringLiteral("Move Up")), &TListPropertyHelper::MoveUpClick);
  Editor->FMoveDownButton = Add("btnMoveDown", Res(QStringLiteral("Move Down")), &TListPropertyHelper::MoveDownClick);
  Editor->FCopyButton = Add("btnCopy", Res(QStringLiteral("Copy")), &TListPropertyHelper::CopyClick);
  Editor->FPasteButton = Add("btnPaste", Res(QStringLiteral("Paste")), &TListPropertyHelper::PasteClick);
  Column->addStretch(1);
  // The extra spacing is the left margin set below: a button width of 90 gives a panel of 100, of
  // which 10 separate it from the grid.
  Panel->setFixedWidth(Width + Spacing);
  // A second pass is needed because the final width is known only after the last button has been
  // measured.
  for (TOrloButton *Button : Panel->findChildren<TOrloButton *>())
    Button->setFixedWidth(Width);
  Column->setContentsMargins(Spacing, 0, 0, 0);
  RowLayout->addWidget(Panel);

  const bool Sortable = AttributeIsTrue(Property->GetValue(QStringLiteral("Sortable")));
  // The buttons are hidden, not left out, so the helper can enable or disable them without knowing
  // which ones are shown.
  Editor->FMoveUpButton->setVisible(Sortable);
  Editor->FMoveDownButton->setVisible(Sortable);
  const bool CopyPaste = AttributeIsTrue(Property->GetValue(QStringLiteral("AllowCopyPaste")));
  // `BindSource` builds the clipboard format only if copy and paste are allowed, so the flag has
  // to be set before a source is bound.
  Editor->SetAllowCopyPaste(CopyPaste);
  Editor->FCopyButton->setVisible(CopyPaste);
  Editor->FPasteButton->setVisible(CopyPaste);
  // No list is open yet, so this leaves only Add and Insert enabled until `BindSource` refreshes
  // the state.
  Editor->EnableButtons();
  Panel->setVisible(!AttributeIsTrue(Property->GetValue(QStringLiteral("ReadOnly"))));
  // `BindSource` uses this name to find the list on the source object.
  Editor->SetPropertyName(PropertyName);
}
