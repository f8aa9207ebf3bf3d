// The object-list property editor: a grid over the owned object list of a property (one row per object, one
// column per published property of the item class) with buttons to add, insert, delete, modify, reorder, copy
// and paste.
#pragma once

#include "Orlo.DataSetGrid.h"
#include "Orlo.UI.ObjectEditor.h"

#include <QPointer>

#include <functional>
#include <memory>

class QKeyEvent;
class TBaseObjectDataSet;
class TOrloButton;

/// The grid of an object-list editor over a `TBaseObjectDataSet`: rows may be selected together, Boolean columns
/// are check boxes whose click is written to the object at once, and the view model of the item class (owned by
/// the grid) makes columns pick lists or read-only. The rows follow the dataset; selection and current row
/// survive the dataset's refreshes by position. Cell edits and check-box clicks that the dataset refuses are
/// cancelled (the record keeps its stored value) and reported through the message box. Main thread.
class TOrloListGrid : public TDataSetGrid {
  Q_OBJECT
  Q_PROPERTY(bool ImmediateEditor READ ImmediateEditor WRITE SetImmediateEditor)
public:
  explicit TOrloListGrid(QWidget *Parent = nullptr);
  ~TOrloListGrid() override;

  /// The item class's view model (owned), or null.
  TObjectViewModel *ViewModel() const { return FViewModel.get(); }
  /// Takes Value and frees the view model held before.
  void SetViewModel(std::unique_ptr<TObjectViewModel> Value);
  /// True opens a cell's editor as soon as the cell becomes current.
  bool ImmediateEditor() const { return FImmediateEditor; }
  void SetImmediateEditor(bool Value);
  /// True when Column is read-only by itself or by its descriptor's "ReadOnly".
  bool ColumnIsReadOnly(int Column) const;
  /// The object dataset shown, or null.
  TBaseObjectDataSet *ObjectDataSet() const;

  /// Reads the rows again now (the selection is kept by position).
  void Resync();
  /// The selected rows (0-based) in ascending order; with no selection and at least one record, the current
  /// record's row alone.
  QList<int> SelectedRowIndexes() const;
  /// Selects exactly Rows (rows beyond the grid are skipped).
  void SelectRows(const QList<int> &Rows);
  /// Puts the objects of the selected rows on the clipboard under MimeType (JSON: the item class and each
  /// object's envelope), with their cells as tab-separated text beside it. Nothing without records.
  void CopySelection(const QString &MimeType);
  /// Appends, through the dataset, one record per object that the clipboard holds under MimeType and answers
  /// how many; 0 when the clipboard lacks MimeType. Raises before anything is written when the data is not a
  /// list of objects, or names a class that is not registered or not the item class or a descendant ("Cannot
  /// paste objects of class X into a list of Y objects"). While it runs, `Pasting` is true.
  int PasteData(const QString &MimeType);
  /// Asks "Delete record?" (one row) or "Delete the %d selected records?" through the message box and deletes
  /// the selected rows on Yes; true when it deleted. Nothing without records.
  bool PromptDeleteSelectedRows();
  /// True while `PasteData` runs.
  bool Pasting() const { return FPasting; }
  /// True while the grid itself writes a cell (it posts the record on its own).
  bool Committing() const { return FCommitting; }

  /// Called on a double click on a row instead of opening a cell editor.
  std::function<void()> OnDblClick;
  /// Called for every key the grid gets; true consumes it.
  std::function<bool(QKeyEvent *Event)> OnKeyDown;

protected:
  void keyPressEvent(QKeyEvent *Event) override;
  void mouseDoubleClickEvent(QMouseEvent *Event) override;

private:
  class TProxy;
  class TLink;
  friend class TProxy;
  friend class TLink;
  /// Makes the view's current row the dataset's record (after a move of the dataset).
  void FollowDataSet();
  void RowsAboutToReset();
  void RowsReset();
  /// Shows the dataset's error in the message box.
  void ReportError(const std::exception &Error);

  std::unique_ptr<TObjectViewModel> FViewModel;
  std::unique_ptr<TLink> FLink;
  TProxy *FProxy = nullptr;
  QList<int> FSavedRows;
  bool FImmediateEditor = false;
  bool FPasting = false;
  bool FCommitting = false;
  bool FSyncing = false;
};

/// The helper of one object-list property: binds the grid's dataset to the list of the buffer's property and
/// runs the buttons and the grid's keys. It owns the dataset and the data source.
class TListPropertyHelper : public TPropertyEditorHelper {
  Q_OBJECT
public:
  explicit TListPropertyHelper(QObject *Owner);
  /// Unhooks the dataset's events and frees it.
  ~TListPropertyHelper() override;

  /// Takes the grid (not owned), the dataset (owned), its data source (owned) and the enclosing editor's context.
  void Setup(TOrloListGrid *Grid, std::unique_ptr<TBaseObjectDataSet> DataSet, std::unique_ptr<TDataSource> Source,
             TObjectEditorContextPtr Context);
  /// Turns copy and paste on: the clipboard format is named when a list is bound.
  void SetAllowCopyPaste(bool Value) { FAllowCopyPaste = Value; }

  void AddClick();
  void InsertClick();
  void DeleteClick();
  void ModifyClick();
  void MoveUpClick();
  void MoveDownClick();
  void CopyClick();
  void PasteClick();
  /// The grid's keys: Enter modifies, Esc cancels a pending edit, Down on the last row adds, Insert inserts,
  /// Delete deletes; true when the key was used.
  bool KeyDown(QKeyEvent *Event);
  void EnableButtons();

  TOrloListGrid *Grid() const { return FGrid; }
  TBaseObjectDataSet *ObjectDataSet() const { return FObjectDataSet.get(); }
  /// The clipboard MIME type of this list ("application/x-orlo-ORLO_<item class>_<field count>_<field>..."),
  /// empty while copy and paste are off or no list is bound.
  const QString &ClipboardFormat() const { return FClipboardFormat; }

  QPointer<TOrloButton> FInsertButton, FAddButton, FDeleteButton, FModifyButton, FMoveUpButton, FMoveDownButton,
      FCopyButton, FPasteButton;

protected:
  /// Binds the dataset to the list of the source's property, builds the grid's view model and the fields, and
  /// opens the dataset.
  void BindSource() override;
  /// Closes the dataset and lets the list go.
  void UnbindSource() override;

private:
  /// Adds (or inserts) a record, then edits its object in a nested editor; a cancelled editor removes it again.
  void AddRecord(bool Append);
  void FieldChanged(TField *Sender);
  void DataSetScrolled(TDataSet *Sender);
  void DataSetChanged(TDataSet *Sender);
  /// Tells the enclosing editor that the property changed (OK and Apply follow it).
  void NotifyOwner();
  void MoveSelection(int Direction);

  QPointer<TOrloListGrid> FGrid;
  std::unique_ptr<TDataSource> FDataSource;
  std::unique_ptr<TBaseObjectDataSet> FObjectDataSet;
  TObjectEditorContextPtr FContext;
  QString FClipboardFormat;
  bool FAllowCopyPaste = false;
  bool FEnablePending = false;
};

/// The editor of owned object-list properties (a `TOrloObjectListBase` or descendant): the grid with a button
/// panel at its right. "Sortable" shows Move Up and Move Down, "AllowCopyPaste" Copy and Paste, "ReadOnly" hides
/// the panel (the grid's keys still work).
class TVclObjectListPropertyEditor : public TPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  /// Asserts that PropertyName is given and Container is a widget.
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
  bool RequiresSeparators() const override { return true; }
  /// The height of the editor's row in dialog units.
  int GetHeightUnits() const { return 11; }
};
