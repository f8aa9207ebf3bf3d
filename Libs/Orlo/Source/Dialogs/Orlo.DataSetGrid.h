// A small grid over a dataset: an item model whose rows are the records and whose columns are the visible
// fields, edits posted through the dataset, and a table view with per-column editors.
#pragma once

#include "Platform.DB.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QTableView>

#include <memory>

/// The item model of a dataset. It reads every record when the dataset changes (it suits small datasets such
/// as dialogs' own lists), keeping the dataset's position, once the event loop is idle after the change; `setData` moves to the row's record, edits the field
/// and posts. Main thread.
class TDataSetTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TDataSetTableModel(QObject *Parent = nullptr);
  ~TDataSetTableModel() override;

  /// The data source shown (not owned); null shows nothing.
  TDataSource *DataSource() const;
  void SetDataSource(TDataSource *Value);
  /// The field of a column (visible fields in field order), or null.
  TField *ColumnField(int Column) const;
  /// Reads the records again now (the dataset must not be in the middle of a walk of its records).
  void Reload();
  /// Reads the records again once the event loop is idle (what the dataset's events do).
  void ScheduleReload();

  int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &Index) const override;
  /// Writes Value into the field of the record of Index.row() and posts; false when the dataset cannot be
  /// modified. An error of the dataset passes to the caller after the edit is cancelled.
  bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;

private:
  class TLink;
  /// Moves the dataset to the record of Row (0-based); false when there is none.
  bool GotoRow(int Row) const;

  std::unique_ptr<TLink> FLink;
  QList<TField *> FColumns;
  QList<QStringList> FRows;
  bool FReading = false;
  bool FReloadPending = false;
};

/// A table view over a `TDataSetTableModel`: whole-row selection, columns stretched to the width, and per
/// column either a fixed-list drop-down (only listed values can be chosen) or no editor. Main thread.
class TDataSetGrid : public QTableView {
  Q_OBJECT
public:
  explicit TDataSetGrid(QWidget *Parent = nullptr);
  ~TDataSetGrid() override;

  TDataSetTableModel *DataModel() const { return FModel; }
  TDataSource *DataSource() const { return FModel->DataSource(); }
  void SetDataSource(TDataSource *Value) { FModel->SetDataSource(Value); }
  /// Column's editor becomes a drop-down of Items showing at most DropDownRows rows.
  void SetColumnPickList(int Column, const QStringList &Items, int DropDownRows);
  /// The pick list of Column (empty when it has none).
  QStringList ColumnPickList(int Column) const { return FPickLists.value(Column); }
  int DropDownRows(int Column) const { return FDropDownRows.value(Column, 0); }
  /// A read-only column has no editor.
  void SetColumnReadOnly(int Column, bool Value);
  bool ColumnReadOnly(int Column) const { return FReadOnly.value(Column, false); }

private:
  TDataSetTableModel *FModel = nullptr;
  QHash<int, QStringList> FPickLists;
  QHash<int, int> FDropDownRows;
  QHash<int, bool> FReadOnly;
};
