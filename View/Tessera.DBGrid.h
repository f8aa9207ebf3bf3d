// The data grid the document views place: the row-operation grid plus the database schema. Columns that are the
// single child column of a foreign key are lookup columns, and editable text, BLOB and lookup columns get an
// ellipsis button that opens a value editor: the table value selector for a lookup column, or the text, picture
// or hex editor registered for the field's type.
#pragma once

#include "Orlo.DBGrid.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QToolButton;
class TMetadataList;

/// One foreign key of the table a grid shows.
class TForeignKeyData {
public:
  /// The referencing columns.
  QStringList ChildColumns;
  /// The referenced table's name (unquoted).
  QString ParentTable;
  /// The referenced columns (unquoted; empty for the parent's primary key).
  QStringList ParentColumns;
};

/// The value editors the grid's button opens for non-lookup columns. An editor writes into the field of the
/// dataset's current record, puts the dataset into edit mode only when the value changed, and never posts.
enum class TFieldValueEditor { Text, Picture, Hex };
using TFieldValueEditorProc = std::function<void(TField *Field)>;
/// Registers (or with an empty Proc removes) the editor of Kind. Main thread.
void RegisterFieldValueEditor(TFieldValueEditor Kind, TFieldValueEditorProc Proc);
/// True when an editor of Kind is registered.
bool IsFieldValueEditorRegistered(TFieldValueEditor Kind);
/// Tells whether BLOB bytes are a picture the picture editor can show; replaceable (the default asks Qt's
/// image readers).
extern std::function<bool(const QByteArray &Bytes)> IsSupportedImageProc;

/// The grid with foreign-key lookups. Main thread.
class TSQLiteDBGrid : public TOrloDBGrid {
  Q_OBJECT
  Q_PROPERTY(bool ShowEditButtons READ ShowEditButtons WRITE SetShowEditButtons)
public:
  explicit TSQLiteDBGrid(QWidget *Parent = nullptr);
  ~TSQLiteDBGrid() override;

  bool ShowEditButtons() const { return FShowEditButtons; }
  /// A changed value refreshes the columns.
  void SetShowEditButtons(bool Value);
  /// The open databases whose schema models tell the foreign keys (not owned).
  TMetadataList *MetadataList() const { return FMetadataList; }
  void SetMetadataList(TMetadataList *Value);

  /// The inherited refresh; the foreign keys are read again on the next question.
  void RefreshColumns() override;
  /// True when the column's field is a foreign-key field.
  bool IsLookupColumn(int Column);
  /// True when Field's source column is the only child column of some foreign key of the dataset's table.
  bool IsForeignKeyField(TField *Field);
  /// True when the column's dataset can be modified and its field is a lookup field, or a text or BLOB field
  /// whose editor is registered.
  bool HasEditButton(int Column);
  /// The ellipsis button was clicked: edits the selected field unless the filter row has focus.
  void EditButtonClick();
  /// Opens the value editor that fits Field.
  void EditFieldValue(TField *Field);
  /// The foreign keys read for the dataset (read now when not read since the last refresh).
  const std::vector<std::unique_ptr<TForeignKeyData>> &ForeignKeys(TField *Field);
  /// The ellipsis button over the current cell (hidden when the cell has none).
  QToolButton *EditButton() const { return FEditButton; }

protected:
  void currentChanged(const QModelIndex &Current, const QModelIndex &Previous) override;
  void scrollContentsBy(int Dx, int Dy) override;
  void updateGeometries() override;

private:
  void LoadForeignKeys(TField *Field);
  QString SourceColumn(TField *Field) const;
  void SelectForeignKeyValue(TField *Field);
  void PlaceEditButton();

  bool FShowEditButtons = false;
  std::vector<std::unique_ptr<TForeignKeyData>> FForeignKeys;
  bool FForeignKeysInitialized = false;
  TMetadataList *FMetadataList = nullptr;
  QToolButton *FEditButton = nullptr;
};
