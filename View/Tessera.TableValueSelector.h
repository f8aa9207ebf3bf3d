// A modal window listing a table, from which the user picks the row whose column value becomes a cell's value.
#pragma once

#include "Orlo.UI.ViewForm.Vcl.h"

#include <QVariant>

#include <functional>
#include <memory>

class QPushButton;
class TDataSource;
class TDLQuery;
class TDLSQLiteDatabase;
class TOrloDBGrid;

/// The table value selector. Main thread.
class TfrmTableValueSelector : public TViewForm {
  Q_OBJECT
public:
  explicit TfrmTableValueSelector(QWidget *Parent = nullptr);
  ~TfrmTableValueSelector() override;

  /// Lists TableName (a raw name) on Database with the row whose FieldName column equals Value current, and
  /// shows the window modally. True when the user confirmed a row whose value differs from Value, which is then
  /// in Value. Query errors pass to the caller.
  static bool SelectTableValue(TDLSQLiteDatabase *Database, const QString &TableName, const QString &FieldName,
                               QVariant &Value);
  /// Called with the window once it is filled, just before it is shown (tests drive the modal window here).
  static std::function<void(TfrmTableValueSelector *Form)> OnBeforeShow;

  TOrloDBGrid *DataGrid() const { return FDataGrid; }
  TDLQuery *Query() const { return FQuery.get(); }
  QPushButton *OKButton() const { return FOKButton; }
  QPushButton *CancelButton() const { return FCancelButton; }
  /// The statement that lists TableName: the name always quoted.
  static QString SelectStatement(const QString &TableName);

private:
  void RememberValue();
  void SortChanged();

  QPushButton *FOKButton = nullptr;
  QPushButton *FCancelButton = nullptr;
  TOrloDBGrid *FDataGrid = nullptr;
  std::unique_ptr<TDataSource> FDataSource;
  std::unique_ptr<TDLQuery> FQuery;
  QString FFieldName;
  QVariant FRememberedValue;
  bool FValueRemembered = false;
};
