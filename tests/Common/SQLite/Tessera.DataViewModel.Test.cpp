// The Data tab's view model on a real database file: opening in the saved column order, refreshing in place
// after another connection's change, rebuilding after a schema change, forgetting a broken layout, and the
// AutoRefreshData switch; the main window's state as the tab asks it.
#include "Tessera.DataViewModel.h"

#include "DesignViewModel.TestSupport.h"
#include "Tessera.ColumnsCache.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.Settings.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.DataSet.Data.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.System.Services.Testing.h"

#include "Platform.Classes.h"
#include "Platform.DB.h"

#include <gtest/gtest.h>

namespace {

/// The main window as the tab asks it.
class TFakeWindowState : public IInterface, public ITesseraWindowState {
public:
  bool IsMainWindowActive() override { return Active; }
  bool IsGridEditorActive() override { return Editing; }
  bool Active = true;
  bool Editing = false;
};

class DataViewModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeColumnsCache();
    InitializeTesseraSettings();
    Settings = dynamic_cast<TTesseraSettings *>(GetService(ITesseraBaseSettings::IID).get());
    ASSERT_NE(Settings, nullptr);
    Cache = dynamic_cast<TColumnsCache *>(Settings->ColumnsCache());
    ASSERT_NE(Cache, nullptr);
    Settings->SetAutoRefreshData(true);
    Db = std::make_unique<DesignTest::TDesignDb>(
        QStringLiteral("create table t(id integer primary key, name text, amount real);"
                       "insert into t values (1, 'one', 1.5), (2, 'two', 2.5), (3, 'three', 3.5);"));
    Db->Db->SetAliasName(QStringLiteral("sample"));
    TBaseTableInfo *Info = nullptr;
    ASSERT_TRUE(Db->Model->FindTable(QStringLiteral("t"), Info));
    Table = Info;
  }
  void TearDown() override {
    ViewModel.reset();
    Db.reset();
    FinalizeTesseraSettings();
    FinalizeColumnsCache();
  }

  TTesseraDataViewModel &Model() {
    if (!ViewModel)
      ViewModel = std::make_unique<TTesseraDataViewModel>();
    return *ViewModel;
  }
  TDLTable *DataSet() { return Model().DataSet(); }
  QString TableName() const { return QuoteQualifiedName(QStringLiteral("t")); }
  /// "name" for a visible field, "(name)" for a hidden one, in field order. The table dataset reads the rowid as
  /// a hidden column of its own.
  QStringList Columns() {
    QStringList Result;
    for (int Index = 0; Index < DataSet()->FieldCount(); ++Index) {
      const TField *Field = DataSet()->Fields()[Index];
      Result << (Field->Visible() ? Field->FieldName() : QLatin1Char('(') + Field->FieldName() + QLatin1Char(')'));
    }
    return Result;
  }
  QString Current(const char *Name) { return DataSet()->FieldByName(QString::fromLatin1(Name))->AsString(); }
  /// Lets the periodic check notice the connection's recorded change marks and the queued refresh run.
  void NoticeChanges() {
    Db->Db->CheckForChanges();
    Model().CheckForRefresh();
    DesignTest::Settle();
  }

  std::shared_ptr<TFakeWindowState> Window = std::make_shared<TFakeWindowState>();
  TServiceOverride WindowOverride{ITesseraWindowState::IID, Window};
  TTesseraSettings *Settings = nullptr;
  TColumnsCache *Cache = nullptr;
  std::unique_ptr<DesignTest::TDesignDb> Db;
  QObject *Table = nullptr;
  std::unique_ptr<TTesseraDataViewModel> ViewModel;
};

} // namespace

TEST_F(DataViewModelTest, ASelectedTableOpensInTheSavedColumnOrder) {
  Cache->SetColumns(QStringLiteral("sample"), TableName(), QStringList{QStringLiteral("amount"), QStringLiteral("name")});
  Model().SetCurrentObject(Table);
  EXPECT_TRUE(Model().RefreshPending());
  ASSERT_TRUE(DesignTest::Settle());
  ASSERT_TRUE(DataSet()->Active());
  EXPECT_EQ(Columns(), (QStringList{QStringLiteral("amount"), QStringLiteral("name"), QStringLiteral("(rowid)")}))
      << "the key (the rowid) is there, hidden";
  EXPECT_EQ(Current("name"), QStringLiteral("one"));
}

TEST_F(DataViewModelTest, ShowRecordNumbersPutsTheRecordNumberFirstWithoutALayout) {
  Model().SetShowRecordNumbers(true);
  Model().SetCurrentObject(Table);
  ASSERT_TRUE(DesignTest::Settle());
  ASSERT_TRUE(DataSet()->Active());
  EXPECT_EQ(Columns(), (QStringList{QString(RecordNumberFieldName), QStringLiteral("(rowid)"), QStringLiteral("id"),
                                    QStringLiteral("name"), QStringLiteral("amount")}));
  EXPECT_EQ(DataSet()->Fields()[0]->DisplayLabel(), QStringLiteral("RecNo"));
}

// Another connection changes the row shown and adds one before it: the rows are read again in place (the same
// fields) and the row with the same key stays current. While a cell is edited nothing is reloaded.
TEST_F(DataViewModelTest, AnotherConnectionsUpdateRefreshesInPlaceOnTheSameKey) {
  Model().SetCurrentObject(Table);
  ASSERT_TRUE(DesignTest::Settle());
  ASSERT_TRUE(DataSet()->Locate(QStringLiteral("id"), 2, {}));
  const TField *NameField = DataSet()->FieldByName(QStringLiteral("name"));

  TDLSQLiteDatabase Other;
  Other.SetSQLite3Driver(&DesignTest::SharedDriver());
  Other.SetFileName(Db->Db->FileName());
  Other.SetConnected(true);
  Other.Execute(QStringLiteral("update t set name = 'changed' where id = 2; insert into t values (0, 'zero', 0)"));

  Window->Editing = true;
  NoticeChanges();
  EXPECT_FALSE(Model().RefreshPending());
  EXPECT_EQ(Current("name"), QStringLiteral("two")) << "not reloaded while a cell is edited";

  Window->Editing = false;
  NoticeChanges();
  ASSERT_TRUE(DataSet()->Active());
  EXPECT_EQ(DataSet()->FieldByName(QStringLiteral("name")), NameField) << "refreshed in place, fields kept";
  EXPECT_EQ(Current("id"), QStringLiteral("2"));
  EXPECT_EQ(Current("name"), QStringLiteral("changed"));
  EXPECT_EQ(DataSet()->RecNo(), 3) << "the new row 0 comes first";
}

TEST_F(DataViewModelTest, AnAlterRebuildsTheFields) {
  Cache->SetColumns(QStringLiteral("sample"), TableName(), QStringList{QStringLiteral("name"), QStringLiteral("id")});
  Model().SetCurrentObject(Table);
  ASSERT_TRUE(DesignTest::Settle());
  ASSERT_TRUE(DataSet()->Locate(QStringLiteral("id"), 3, {}));
  Db->Db->Execute(QStringLiteral("alter table t add column extra text default 'x'"));
  NoticeChanges();
  ASSERT_TRUE(DataSet()->Active());
  EXPECT_EQ(Columns(), (QStringList{QStringLiteral("name"), QStringLiteral("id"), QStringLiteral("(rowid)")}))
      << "a layout that does not list the new column leaves it out";
  EXPECT_EQ(Current("name"), QStringLiteral("three"));

  Cache->SetColumns(QStringLiteral("sample"), TableName(), QStringList());
  Db->Db->Execute(QStringLiteral("alter table t add column more integer"));
  NoticeChanges();
  EXPECT_EQ(Columns(), (QStringList{QStringLiteral("(rowid)"), QStringLiteral("id"), QStringLiteral("name"),
                                    QStringLiteral("amount"), QStringLiteral("extra"), QStringLiteral("more")}));
}

// A layout that lists a column twice cannot be built: it is forgotten and the table opens with its own columns.
TEST_F(DataViewModelTest, ABrokenLayoutIsForgottenAndTheTableStillOpens) {
  Cache->SetColumns(QStringLiteral("sample"), TableName(), QStringList{QStringLiteral("name"), QStringLiteral("name")});
  Model().SetCurrentObject(Table);
  ASSERT_TRUE(DesignTest::Settle());
  ASSERT_TRUE(DataSet()->Active());
  EXPECT_EQ(Columns(),
            (QStringList{QStringLiteral("(rowid)"), QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("amount")}));
  EXPECT_EQ(Cache->Find(QStringLiteral("sample"), TableName()), nullptr);
  EXPECT_EQ(DataSet()->RecordCount(), 3);
}

TEST_F(DataViewModelTest, WithAutoRefreshDataOffNothingOpensUntilRefresh) {
  Settings->SetAutoRefreshData(false);
  Model().SetCurrentObject(Table);
  ASSERT_TRUE(DesignTest::Settle());
  EXPECT_FALSE(DataSet()->Active());
  EXPECT_EQ(DataSet()->TableName(), TableName());
  Model().Refresh();
  ASSERT_TRUE(DataSet()->Active());
  EXPECT_EQ(Current("name"), QStringLiteral("one"));

  // A later change is not picked up on its own either.
  Db->Db->Execute(QStringLiteral("update t set name = 'uno' where id = 1"));
  NoticeChanges();
  EXPECT_EQ(Current("name"), QStringLiteral("one"));
}

// A refresh asked while another window is active does nothing; a database node keeps the table shown; no object
// closes the dataset.
TEST_F(DataViewModelTest, InactiveWindowsDatabaseNodesAndNoObject) {
  Window->Active = false;
  Model().SetCurrentObject(Table);
  ASSERT_TRUE(DesignTest::Settle());
  EXPECT_FALSE(DataSet()->Active());
  Model().Refresh();
  EXPECT_FALSE(DataSet()->Active()) << "nor by the button while another window is active";
  Window->Active = true;
  Model().Refresh();
  ASSERT_TRUE(DataSet()->Active());

  Model().SetCurrentObject(Db->Model.get());
  EXPECT_TRUE(DataSet()->Active());
  EXPECT_EQ(DataSet()->TableName(), TableName());
  Model().SetCurrentObject(nullptr);
  EXPECT_FALSE(DataSet()->Active());

  // Without a main window to ask, nothing is read.
  const TServiceOverride NoWindow(ITesseraWindowState::IID, nullptr);
  Model().SetCurrentObject(Table);
  ASSERT_TRUE(DesignTest::Settle());
  Model().Refresh();
  EXPECT_FALSE(DataSet()->Active());
}

// The SQL tab's run marks the connection busy; messages handled during it must not reload the rows from it.
TEST_F(DataViewModelTest, NothingIsReloadedWhileTheUsersSQLRunsOnTheConnection) {
  Model().SetCurrentObject(Table);
  ASSERT_TRUE(DesignTest::Settle());
  Db->Db->Execute(QStringLiteral("update t set name = 'changed' where id = 1"));
  Db->Db->CheckForChanges();
  Model().CheckForRefresh();
  ASSERT_TRUE(Model().RefreshPending());
  // The refresh queued before the run comes due during it, and so do the checks.
  Db->Db->SetBusy(true);
  DesignTest::Settle();
  NoticeChanges();
  EXPECT_FALSE(Model().RefreshPending());
  DataSet()->First();
  EXPECT_EQ(Current("name"), QStringLiteral("one"));
  // After the run the change is seen.
  Db->Db->SetBusy(false);
  NoticeChanges();
  DataSet()->First();
  EXPECT_EQ(Current("name"), QStringLiteral("changed"));
}
