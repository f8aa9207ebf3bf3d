/*
 * Shows a table in a modal window and hands back one column's value from the row the user
 * confirms. SelectTableValue builds the form, opens the query, moves to the present value, runs
 * the dialog and then reads the field from the row left current. Rows flow from the query through
 * the data source to the grid. A header click is handled in two halves that share the remembered
 * value: the press stores it, and the click looks it up again in the re-sorted rows.
 */
#include "Tessera.TableValueSelector.h"

#include "Orlo.DBGrid.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.Settings.Intf.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

std::function<void(TfrmTableValueSelector *Form)> TfrmTableValueSelector::OnBeforeShow;

TfrmTableValueSelector::TfrmTableValueSelector(QWidget *Parent)
    : TViewForm(Parent), FDataSource(std::make_unique<TDataSource>()), FQuery(std::make_unique<TDLQuery>()) {
  setObjectName(QStringLiteral("TableValueSelector"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::WindowTitleHint);
  resize(640, 480);
  auto *Layout = new QHBoxLayout(this);
  FDataGrid = new TOrloDBGrid(this);
  FDataGrid->setObjectName(QStringLiteral("DataGrid"));
  FDataGrid->SetReadOnly(true);
  Layout->addWidget(FDataGrid, 1);
  auto *Buttons = new QVBoxLayout;
  FOKButton = new QPushButton(QStringLiteral("OK"), this);
  FOKButton->setDefault(true);
  FCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  FCancelButton->setProperty("Cancel", true);
  Buttons->addWidget(FOKButton);
  Buttons->addWidget(FCancelButton);
  Buttons->addStretch(1);
  Layout->addLayout(Buttons);
  connect(FOKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
  FQuery->SetReadOnly(true);
  FDataSource->SetDataSet(FQuery.get());
  FDataGrid->SetDataSource(FDataSource.get());
  // Binding a data source turns sorting off.
  FDataGrid->SetSorting(true);
  // A new sort re-reads the rows; the row the user was on stays current. The press comes before the grid's own
  // click handling re-reads the rows.
  connect(FDataGrid->horizontalHeader(), &QHeaderView::sectionPressed, this, [this] { RememberValue(); });
  // Qt runs directly connected slots in the order of connection, so this one follows any connected
  // earlier to the same signal.
  connect(FDataGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] { SortChanged(); });
  // The grid options follow the settings object.
  if (const auto Settings = FindService<IUISettings>())
    if (auto *Object = dynamic_cast<QObject *>(Settings.get()))
      for (const char *Name : {"ShowFilter", "ShowCellHints", "CellAutoHeight", "ShowImages", "ShowNullValues",
                               "ShowHyperlinks", "HighlightSuspiciousValues"}) {
        // An invalid value means the settings object has no such property; the grid then keeps its
        // own setting.
        const QVariant Value = Object->property(Name);
        if (Value.isValid())
          FDataGrid->setProperty(Name, Value);
      }
}

// The flag, not the value, says whether something was remembered, because a NULL in the column is
// a value to return to, unlike a closed query or an unknown field.
void TfrmTableValueSelector::RememberValue() {
  TField *Field = FQuery->Active() ? FQuery->FindField(FFieldName) : nullptr;
  FRememberedValue = Field ? Field->Value() : QVariant();
  FValueRemembered = Field != nullptr;
}

// Members go in reverse order of declaration, the query before the data source, and the grid, a
// child widget, goes later still in the base destructor. Unlinking them first keeps the grid and
// data source from holding pointers to destroyed objects.
TfrmTableValueSelector::~TfrmTableValueSelector() {
  FDataGrid->SetDataSource(nullptr);
  FDataSource->SetDataSet(nullptr);
}

QString TfrmTableValueSelector::SelectStatement(const QString &TableName) {
  return QStringLiteral("select * from ") + QuoteRawName(TableName);
}

void TfrmTableValueSelector::SortChanged() {
  if (!FValueRemembered || !FQuery->Active())
    return;
  // Clearing the flag uses the value up, so a click with no new press behind it moves nothing.
  FValueRemembered = false;
  FQuery->Locate(FFieldName, FRememberedValue, {});
}

bool TfrmTableValueSelector::SelectTableValue(TDLSQLiteDatabase *Database, const QString &TableName,
                                              const QString &FieldName, QVariant &Value) {
  if (!Database || FieldName.isEmpty())
    return false;
  auto Form = std::make_unique<TfrmTableValueSelector>(QApplication::activeWindow());
  Form->setWindowTitle(QStringLiteral("Select foreign key ") + QuoteRawNameIfNeeded(TableName) + u'.' +
                       QuoteRawNameIfNeeded(FieldName));
  Form->FFieldName = FieldName;
  {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt stacks override cursors, so each one set needs its own restore. The destructor does that
    // even when Open throws, and the block ends before the dialog runs, so the user does not get
    // the wait cursor there.
    struct TRestoreCursor {
      ~TRestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
    } Restore;
    Form->FQuery->SetDatabase(Database);
    Form->FQuery->SetSQLStr(SelectStatement(TableName));
    Form->FQuery->Open();
    // The result is not checked: the window still opens when no row holds the present value.
    Form->FQuery->Locate(FieldName, Value, {});
  }
  if (OnBeforeShow)
    OnBeforeShow(Form.get());
  if (Form->exec() != QDialog::Accepted)
    return false;
  TField *Field = Form->FQuery->FindField(FieldName);
  if (!Field)
    return false;
  const QVariant Picked = Field->Value();
  // A NULL and an empty string can compare equal as variants, so nullness is compared too;
  // otherwise picking an empty text over a NULL would count as no change.
  if (Picked == Value && Picked.isNull() == Value.isNull())
    return false;
  Value = Picked;
  return true;
}
