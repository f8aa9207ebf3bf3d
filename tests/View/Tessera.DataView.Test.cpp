// The Data tab's page as its factory binds it, headless: the selected table in the grid, the rowid column that
// follows the setting, Refresh with automatic refreshing off, the text form that follows the data source, and
// the bindings left out while their ends are missing.
#include "Tessera.DataView.h"

#include "Tessera.DBGrid.h"
#include "Tessera.DataTools.h"
#include "Tessera.DataViewModel.h"
#include "Tessera.MetadataList.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.Settings.h"

#include "Orlo.Button.h"
#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.PageControl.h"
#include "Orlo.RichEdit.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.DatabaseExt.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.Graphics.Font.h"
#include "Orlo.System.Services.Testing.h"
#include "Orlo.UI.UxGuide.Intf.h"
#include "Orlo.UI.ViewModel.h"

#include "Platform.Classes.h"
#include "Platform.DB.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace DataViewStandIns {

/// The main view model as the Data tab's bindings see it: the open databases and the type-mapping event, no
/// double-click handler yet.
class TMainStandIn : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(TMetadataList *MetadataList READ MetadataList)
  Q_PROPERTY(TNotifyEvent OnTypeMappingsChanged READ OnTypeMappingsChanged WRITE SetOnTypeMappingsChanged)
public:
  explicit TMainStandIn(TMetadataList *List) : FList(List) {}
  TMetadataList *MetadataList() const { return FList; }
  TNotifyEvent OnTypeMappingsChanged() const { return FOnTypeMappingsChanged; }
  void SetOnTypeMappingsChanged(const TNotifyEvent &Value) { FOnTypeMappingsChanged = Value; }

private:
  TMetadataList *FList;
  TNotifyEvent FOnTypeMappingsChanged;
};

} // namespace DataViewStandIns

using namespace DataViewStandIns;

namespace {

/// The main window as the tab asks it.
class TFakeWindowState : public IInterface, public ITesseraWindowState {
public:
  bool IsMainWindowActive() override { return Active; }
  bool IsGridEditorActive() override { return Editing; }
  bool Active = true;
  bool Editing = false;
};

class DataView : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
    if (!Driver->sqlite3drv_driver_present()) {
      ASSERT_TRUE(Driver->sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0")));
    }
  }

  void SetUp() override {
    ASSERT_TRUE(Work.isValid());
    Settings = std::make_unique<TTesseraSettings>();
    Settings->SetAutoRefreshData(true);
    Settings->SetShowRowid(false);
    const std::shared_ptr<IInterface> Served(std::shared_ptr<IInterface>(), static_cast<IInterface *>(Settings.get()));
    for (const TGUID &IID : {ITesseraBaseSettings::IID, IUISettings::IID, ITesseraUISettings::IID,
                             IKeyValueSettings::IID, ITesseraDbCacheSettings::IID})
      Overrides.push_back(std::make_unique<TServiceOverride>(IID, Served));
    Overrides.push_back(std::make_unique<TServiceOverride>(ITesseraWindowState::IID, Window));

    const QString Path = Work.filePath(QStringLiteral("shop.db"));
    {
      TDLSQLiteDatabase Db;
      Db.SetSQLite3Driver(SQLite3DriverList().SQLite3Driver());
      Db.SetFileName(Path);
      Db.CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
      Db.Execute(QStringLiteral("create table items(code text primary key, qty integer, note text);"
                                "insert into items values ('b2', 7, 'second'), ('a1', 3, 'first line\nsecond line'),"
                                " ('c3', null, 'third')"));
      Db.Close();
    }
    List = std::make_unique<TMetadataList>();
    List->OpenDatabase(Path, QStringLiteral("shop"), false, QByteArray());
    Model = List->FindAlias(QStringLiteral("shop"));
    ASSERT_TRUE(Model);
    Model->Refresh();
    TBaseTableInfo *Info = nullptr;
    ASSERT_TRUE(Model->FindTable(QStringLiteral("items"), Info));
    Items = Info;

    Main = std::make_unique<TMainStandIn>(List.get());
    ViewModel = std::make_unique<TTesseraDataViewModel>();
    Container = std::make_unique<TOrloTabSheet>();
    Container->resize(800, 500);
    TTesseraDataViewFactory::Class()->BindViewModelToView(ViewModel.get(), Main.get(), Container.get());
    View = Container->findChild<TTesseraDataView *>();
    ASSERT_TRUE(View);
  }

  void TearDown() override {
    Container.reset();
    ViewModel.reset();
    Main.reset();
    List.reset();
    Overrides.clear();
    Settings.reset();
  }

  TDLTable *DataSet() const { return ViewModel->DataSet(); }
  /// Waits for the queued refresh of a selection.
  bool Opened() {
    return QTest::qWaitFor([this] { return DataSet()->Active() && !ViewModel->RefreshPending(); }, 5000);
  }
  /// The grid's header texts.
  QStringList GridColumns() const {
    QStringList Result;
    const QAbstractItemModel *Rows = View->Grid()->model();
    for (int Column = 0; Column < Rows->columnCount(); ++Column)
      Result << Rows->headerData(Column, Qt::Horizontal).toString();
    return Result;
  }
  /// The texts of one grid row.
  QStringList GridRow(int Row) const {
    QStringList Result;
    const QAbstractItemModel *Rows = View->Grid()->model();
    for (int Column = 0; Column < Rows->columnCount(); ++Column)
      Result << Rows->index(Row, Column).data().toString();
    return Result;
  }
  /// The text table of the dataset as the text tools build it.
  QString ExpectedText() const {
    TStringList Lines;
    DataSetToStrings(DataSet(), &Lines, qint64(Settings->MaxTextSize()) * 1048576);
    return Lines.Text();
  }

  QTemporaryDir Work;
  std::shared_ptr<TFakeWindowState> Window = std::make_shared<TFakeWindowState>();
  std::unique_ptr<TTesseraSettings> Settings;
  std::vector<std::unique_ptr<TServiceOverride>> Overrides;
  std::unique_ptr<TMetadataList> List;
  TDLSQLiteMetadata *Model = nullptr;
  QObject *Items = nullptr;
  std::unique_ptr<TMainStandIn> Main;
  std::unique_ptr<TTesseraDataViewModel> ViewModel;
  std::unique_ptr<TOrloTabSheet> Container;
  TTesseraDataView *View = nullptr;
};

} // namespace

// The selection of the open-database list reaches the grid; the rowid column comes and goes with the setting
// alone; the settings reach the grid; a binding whose end is not published yet is left out and named.
TEST_F(DataView, TheSelectedTableShowsAndTheRowidFollowsTheSetting) {
  EXPECT_EQ(Container->Caption(), QStringLiteral("Data"));
  EXPECT_EQ(View->DataSource()->DataSet(), DataSet());
  EXPECT_EQ(View->MetadataList(), List.get());
  EXPECT_EQ(TTesseraDataViewFactory::SkippedBindings(),
            QStringList{QStringLiteral("TTesseraDataView.OnGridDblClick -> DataViewStandIns::TMainStandIn.GridDblClick")});

  List->SetCurrentObject(Items);
  ASSERT_TRUE(Opened());
  EXPECT_EQ(GridColumns(), (QStringList{QStringLiteral("code"), QStringLiteral("qty"), QStringLiteral("note")}));
  EXPECT_EQ(GridRow(0).mid(0, 2), (QStringList{QStringLiteral("b2"), QStringLiteral("7")}));

  Settings->SetShowRowid(true);
  ASSERT_TRUE(DataSet()->Active()) << "reopened";
  EXPECT_TRUE(DataSet()->FieldByName(QStringLiteral("rowid"))->Visible());
  ASSERT_TRUE(QTest::qWaitFor([this] { return GridColumns().size() == 4; }, 2000)) << GridColumns().join(u',').toStdString();
  EXPECT_EQ(GridColumns().first(), QStringLiteral("rowid"));
  EXPECT_EQ(GridRow(0).first(), QStringLiteral("1"));
  Settings->SetShowRowid(false);
  EXPECT_FALSE(DataSet()->FieldByName(QStringLiteral("rowid"))->Visible());
  ASSERT_TRUE(QTest::qWaitFor([this] { return GridColumns().size() == 3; }, 2000)) << GridColumns().join(u',').toStdString();

  TFont Font;
  Font.SetName(QStringLiteral("DejaVu Sans Mono"));
  Font.SetSize(13);
  Settings->SetEditorFont(&Font);
  EXPECT_EQ(View->TextResults()->font().family(), QStringLiteral("DejaVu Sans Mono"));
  EXPECT_EQ(View->TextResults()->font().pointSize(), 13);

  for (const bool Value : {false, true}) {
    Settings->SetShowFilter(Value);
    Settings->SetCellSelect(Value);
    Settings->SetShowNullValues(Value);
    EXPECT_EQ(View->Grid()->ShowFilter(), Value);
    EXPECT_EQ(View->Grid()->CellSelect(), Value);
    EXPECT_EQ(View->Grid()->ShowNullValues(), Value);
  }
}

// The bar is a command button high plus the smallest vertical spacing above and below; the grid keeps the
// smallest horizontal spacing on either side.
TEST_F(DataView, TheBarAndTheGridFollowTheLayoutMetrics) {
  const std::shared_ptr<IUxGuide> Guide = UxGuide();
  const int H = Guide->GetSpacingSmallestSpaceBetweenControlsHorz();
  const int V = Guide->GetSpacingSmallestSpaceBetweenControlsVert();
  Container->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Container.get()));
  EXPECT_EQ(View->TopPanel()->height(), Guide->GetCommandButtonHeight() + 2 * V);
  EXPECT_EQ(View->RefreshButton()->height(), Guide->GetCommandButtonHeight());
  EXPECT_EQ(View->RefreshButton()->y(), V);
  const QRect GridBox = View->Grid()->geometry();
  EXPECT_EQ(GridBox.left(), H);
  EXPECT_EQ(View->GridResultsPanel()->width() - GridBox.right() - 1, H);
  EXPECT_EQ(View->GridResultsPanel()->height() - GridBox.bottom() - 1, V);
  EXPECT_EQ(GridBox.top(), View->TopPanel()->height());
}

TEST_F(DataView, RefreshWithAutomaticRefreshingOffOpensTheTable) {
  Settings->SetAutoRefreshData(false);
  List->SetCurrentObject(Items);
  QTest::qWait(50);
  EXPECT_FALSE(DataSet()->Active());
  EXPECT_EQ(View->Grid()->model()->columnCount(), 0);

  Container->show();
  QTest::mouseClick(View->RefreshButton(), Qt::LeftButton);
  ASSERT_TRUE(DataSet()->Active());
  EXPECT_EQ(GridRow(0).mid(0, 2), (QStringList{QStringLiteral("b2"), QStringLiteral("7")}));
}

// Text mode hides the grid and shows the rows as text, which follows every open and close; a record being edited
// is left alone until it is posted; grid mode brings the grid back.
TEST_F(DataView, TheTextFormFollowsTheDataSource) {
  List->SetCurrentObject(Items);
  ASSERT_TRUE(Opened());
  EXPECT_TRUE(View->TextResults()->isHidden());
  EXPECT_FALSE(View->GridResultsPanel()->isHidden());

  Settings->SetShowResults(srText);
  EXPECT_EQ(View->ShowResults(), srText);
  EXPECT_FALSE(View->TextResults()->isHidden());
  EXPECT_TRUE(View->GridResultsPanel()->isHidden());
  const QString Text = View->TextResults()->toPlainText();
  EXPECT_EQ(Text, ExpectedText());
  EXPECT_TRUE(Text.contains(QStringLiteral("first line (more...)"))) << Text.toStdString();

  ViewModel->SetCurrentObject(nullptr);
  EXPECT_EQ(View->TextResults()->toPlainText(), QString()) << "a closed dataset shows nothing";
  List->SetCurrentObject(nullptr);
  List->SetCurrentObject(Items);
  ASSERT_TRUE(Opened());
  EXPECT_EQ(View->TextResults()->toPlainText(), ExpectedText());

  DataSet()->Edit();
  DataSet()->FieldByName(QStringLiteral("note"))->SetAsString(QStringLiteral("edited"));
  EXPECT_EQ(DataSet()->State(), dsEdit) << "showing the text must not end the edit";
  EXPECT_FALSE(View->TextResults()->toPlainText().contains(QStringLiteral("edited")));
  DataSet()->Post();
  EXPECT_TRUE(View->TextResults()->toPlainText().contains(QStringLiteral("edited")));

  Settings->SetShowResults(srGrid);
  EXPECT_TRUE(View->TextResults()->isHidden());
  EXPECT_FALSE(View->GridResultsPanel()->isHidden());
}

#include "Tessera.DataView.Test.moc"
