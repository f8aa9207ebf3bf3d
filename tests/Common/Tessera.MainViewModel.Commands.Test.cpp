// The main view model's tab, SQL file, SQL builder, script, transaction and savepoint commands and the names it
// gives the SQL completion, driven headless through the action list with scripted dialogs on small temporary
// databases.
#include "Tessera.MainViewModel.h"

#include "TesseraDatabaseDialogsAnswerer.h"
#include "TesseraMainViewModelFakes.h"

#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.System.FileTools.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.Testing.h"
#include "Orlo.UI.Actions.h"
#include "Orlo.UI.OpenDialog.Intf.h"
#include "Orlo.UI.ViewFactory.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Tessera.CompletionProposal.h"
#include "Tessera.DataViewModel.h"
#include "Tessera.SchemaViewModel.h"
#include "Tessera.Folders.h"
#include "Tessera.MetadataList.h"
#include "Tessera.QueryBuilderViewModel.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.ScriptingViewModel.h"

#include "Platform.Classes.h"
#include "Platform.SysUtils.h"

#include "TestSupport.DialogAnswerer.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using TestSupport::TDatabaseDialogsAnswerer;
using TestSupport::TDialogAnswerer;
using TestSupport::TQueuedOpenDialog;

namespace {

int CounterCalls = 0;

/// A view factory that only says a tab's view exists (it never builds one).
class TTabViewFactory : public TViewFactory {
public:
  explicit TTabViewFactory(const QMetaObject *Class) : FClass(Class) {}
  const QMetaObject *ViewModelClass() const override { return FClass; }
  QObject *CreateViewContainer(TViewModel *) const override { return nullptr; }
  void BindViewModelToView(TViewModel *, TViewModel *, QObject *) const override {}

private:
  const QMetaObject *FClass;
};

/// Registers views for the given tab classes while it lives (the registry is emptied again afterwards).
class TRegisteredTabViews {
public:
  explicit TRegisteredTabViews(std::initializer_list<const QMetaObject *> Classes) { Add(Classes); }
  ~TRegisteredTabViews() {
    FinalizeViewFactories();
    InitializeViewFactories();
  }
  TRegisteredTabViews(const TRegisteredTabViews &) = delete;
  TRegisteredTabViews &operator=(const TRegisteredTabViews &) = delete;
  void Add(std::initializer_list<const QMetaObject *> Classes) {
    for (const QMetaObject *Class : Classes) {
      FFactories.push_back(std::make_unique<TTabViewFactory>(Class));
      TViewFactory::RegisterViewFactoryClass(FFactories.back().get());
    }
  }

private:
  std::vector<std::unique_ptr<TTabViewFactory>> FFactories;
};

// counter(): counts its calls; a view over it shows whether a statement was run.
void CounterFunction(sqlite3_context *, int, sqlite3_value **) { ++CounterCalls; }

class MainViewModelCommands : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FData.isValid());
    ASSERT_TRUE(Work.isValid());
    FDataHome = std::make_unique<TestSupport::TScopedEnv>("XDG_DATA_HOME", FData.path().toUtf8());
    InitializeMainViewModel();
    RegisterClass<MainViewModelStandIns::TTesseraDesignViewModel>();
    InitializeFileAssociations();
    const std::shared_ptr<IInterface> Service(static_cast<IInterface *>(&Settings), [](IInterface *) {});
    FOverrides.push_back(std::make_unique<TServiceOverride>(ITesseraBaseSettings::IID, Service));
    FOverrides.push_back(std::make_unique<TServiceOverride>(IKeyValueSettings::IID, Service));
    Settings.SetSQLiteLibrary(QStringLiteral("libsqlite3.so.0"));
    Settings.SetUseDefaultAlias(true);
  }
  void TearDown() override {
    FOverrides.clear();
    UnregisterClass(&MainViewModelStandIns::TTesseraDesignViewModel::staticMetaObject);
    FinalizeFileAssociations();
  }

  static void RunDeferredCalls() {
    for (int Round = 0; Round < 5; ++Round)
      QCoreApplication::processEvents();
  }

  /// Runs the command Name as the main window does.
  static void Run(TTesseraMainViewModel &ViewModel, const char *Name) {
    TOrloAction *Action = ViewModel.Actions()->GetItemByName(QLatin1String(Name));
    ASSERT_NE(Action, nullptr) << Name;
    ASSERT_TRUE(static_cast<bool>(Action->OnExecute())) << Name << " has no handler";
    Action->OnExecute()(Action);
  }

  /// A file in the work folder holding Text.
  QString WriteFile(const QString &Name, const QString &Text) {
    const QString Path = Work.filePath(Name);
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile File(Path);
    EXPECT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
    File.write(Text.toUtf8());
    return Path;
  }

  /// Opens a new database file, runs Script on it and returns its connection (the current one).
  TDLSQLiteDatabase *OpenDatabase(TTesseraMainViewModel &ViewModel, const QString &Script) {
    const QString Path = WriteFile(QStringLiteral("db%1.db").arg(++FDatabaseCount), QString());
    ViewModel.OpenDatabase(Path, QString(), false);
    TDLSQLiteDatabase *Database = ViewModel.CurrentMetadata() ? ViewModel.CurrentMetadata()->Database() : nullptr;
    EXPECT_NE(Database, nullptr);
    if (Database && !Script.isEmpty())
      Database->Execute(Script);
    return Database;
  }

  static QList<TTesseraSQLViewModel *> SQLTabs(TTesseraMainViewModel &ViewModel) {
    QList<TTesseraSQLViewModel *> Tabs;
    for (TViewModel *Tab : *ViewModel.ViewModels())
      if (auto *SQLTab = qobject_cast<TTesseraSQLViewModel *>(Tab))
        Tabs << SQLTab;
    return Tabs;
  }
  static QString SelectedClass(TTesseraMainViewModel &ViewModel) {
    return ClassName(ViewModel.ViewModels()->Selected());
  }
  static TViewModel *TabOf(TTesseraMainViewModel &ViewModel, const char *Class) {
    return ViewModel.FindViewModel(TTesseraMainViewModel::TabClass(Class));
  }

  TFakeMainSettings Settings;
  QTemporaryDir Work;

private:
  QTemporaryDir FData;
  std::unique_ptr<TestSupport::TScopedEnv> FDataHome;
  std::vector<std::unique_ptr<TServiceOverride>> FOverrides;
  int FDatabaseCount = 0;
};

} // namespace

TEST_F(MainViewModelCommands, TabHelpersFindShowAndCreateTabs) {
  TTesseraMainViewModel ViewModel;
  TViewModelList *Tabs = ViewModel.ViewModels();
  EXPECT_EQ(ViewModel.FindViewModel(&TViewModel::staticMetaObject), Tabs->Items(0)) << "derived classes count";
  EXPECT_EQ(ViewModel.FindViewModel(nullptr), nullptr);

  // The view commands select the tab of their class; the SQL one the first SQL tab.
  ViewModel.NewSQLTab();
  struct Case {
    const char *Action;
    const char *Class;
  };
  const Case Cases[] = {
      {"acViewDatabaseTab", "TTesseraDbPropertiesViewModel"}, {"acViewExtensionsTab", "TTesseraExtensionsViewModel"},
      {"acViewSchemaTab", "TTesseraSchemaViewModel"},         {"acViewDataTab", "TTesseraDataViewModel"},
      {"acViewDDLTab", "TTesseraDDLViewModel"},               {"acViewDesignTab", "TTesseraDesignViewModel"},
      {"acViewSQLBuilderTab", "TTesseraQueryBuilderViewModel"}, {"acViewSQLTab", "TTesseraSQLViewModel"},
      {"acViewScriptingTab", "TTesseraScriptingViewModel"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Action);
    Run(ViewModel, C.Action);
    EXPECT_EQ(SelectedClass(ViewModel), QLatin1String(C.Class));
  }
  Run(ViewModel, "acViewSQLTab");
  EXPECT_EQ(Tabs->Selected(), SQLTabs(ViewModel).first());
  EXPECT_EQ(Tabs->Count(), 10);

  // A missing tab: `GetViewModel` makes one without selecting it, `ShowViewModel` selects the one it finds.
  TViewModel *Design = TabOf(ViewModel, "TTesseraDesignViewModel");
  Tabs->Remove(Design);
  Design = ViewModel.GetViewModel(TTesseraMainViewModel::TabClass("TTesseraDesignViewModel"));
  ASSERT_NE(Design, nullptr);
  EXPECT_EQ(Tabs->IndexOf(Design), Tabs->Count() - 1);
  EXPECT_NE(Tabs->Selected(), Design);
  EXPECT_EQ(ViewModel.GetViewModel(Design->metaObject()), Design);
  EXPECT_EQ(ViewModel.ShowViewModel(Design->metaObject()), Design);
  EXPECT_EQ(Tabs->Selected(), Design);
  EXPECT_EQ(Tabs->Count(), 10);
}

// The run, format and results commands act on the selected SQL tab and on no other.
TEST_F(MainViewModelCommands, RunCommandsGoToTheSelectedSQLTabOnly) {
  TTesseraMainViewModel ViewModel;
  ASSERT_NE(OpenDatabase(ViewModel, QStringLiteral("create table t(a)")), nullptr);
  TTesseraSQLViewModel *First = SQLTabs(ViewModel).first();
  TTesseraSQLViewModel *Second = ViewModel.NewSQLTab();
  QList<QObject *> Started;
  QList<QObject *> Shown;
  for (TTesseraSQLViewModel *Tab : {First, Second}) {
    Tab->SetMetadata(ViewModel.CurrentMetadata());
    Tab->SetSQL(QStringLiteral("select a from t"));
    Tab->SetCurrentSQLLine(QStringLiteral("select a from t"));
    Tab->SetOnGetCurrentSQLStatement(
        TGetSQLEvent(nullptr, Tab, [](QObject *, QString &SQL) { SQL = QStringLiteral("select a from t"); }));
    Tab->SetOnQueryStarted(TNotifyEvent(nullptr, Tab, [&Started](QObject *Sender) { Started << Sender; }));
    Tab->SetOnShowSQLResults(TNotifyEvent(nullptr, Tab, [&Shown](QObject *Sender) { Shown << Sender; }));
  }
  for (const char *Action : {"acExecuteSQL", "acExecuteCurrentSQLLine", "acExecuteCurrentSQLStatement"}) {
    SCOPED_TRACE(Action);
    Started.clear();
    ViewModel.ViewModels()->SetSelected(TabOf(ViewModel, "TTesseraSchemaViewModel"));
    Run(ViewModel, Action);
    EXPECT_TRUE(Started.isEmpty());
    ViewModel.ViewModels()->SetSelected(Second);
    Run(ViewModel, Action);
    EXPECT_EQ(Started, QList<QObject *>{Second});
  }

  Run(ViewModel, "acFormatSQL");
  EXPECT_NE(Second->SQL(), QStringLiteral("select a from t"));
  EXPECT_EQ(First->SQL(), QStringLiteral("select a from t"));

  // Show Results brings the first SQL tab forward when another kind of tab is selected.
  ViewModel.ViewModels()->SetSelected(TabOf(ViewModel, "TTesseraScriptingViewModel"));
  Run(ViewModel, "acViewSQLResults");
  EXPECT_EQ(ViewModel.ViewModels()->Selected(), First);
  EXPECT_EQ(Shown, QList<QObject *>{First});
}

// Files are the same file only by their canonical path, letter case counting; an open file's tab is selected
// instead of opening the file twice; another file takes the last empty SQL tab before a new one is made.
TEST_F(MainViewModelCommands, SQLFilesReuseTheirTabOrTheLastEmptyOne) {
  TTesseraMainViewModel ViewModel;
  const QString First = WriteFile(QStringLiteral("q/a.sql"), QStringLiteral("select 1;"));
  const QString Upper = WriteFile(QStringLiteral("q/A.sql"), QStringLiteral("select 2;"));
  const QString Other = WriteFile(QStringLiteral("b.sql"), QStringLiteral("select 3;"));

  ViewModel.OpenSQLFile(First);
  ASSERT_EQ(SQLTabs(ViewModel).size(), 1) << "the empty first SQL tab takes the file";
  TTesseraSQLViewModel *FirstTab = SQLTabs(ViewModel).first();
  EXPECT_EQ(FirstTab->SQL(), QStringLiteral("select 1;"));

  ViewModel.OpenSQLFile(Upper);
  ASSERT_EQ(SQLTabs(ViewModel).size(), 2) << "another file, however alike its name";
  TTesseraSQLViewModel *UpperTab = SQLTabs(ViewModel).last();
  EXPECT_EQ(UpperTab->SQL(), QStringLiteral("select 2;"));

  ViewModel.OpenSQLFile(Work.filePath(QStringLiteral("q/../q/./a.sql")));
  EXPECT_EQ(SQLTabs(ViewModel).size(), 2);
  EXPECT_EQ(ViewModel.ViewModels()->Selected(), FirstTab);

  // Edits not yet saved stay when the file is opened again.
  FirstTab->SetSQL(QStringLiteral("select 1; -- edited"));
  ViewModel.ViewModels()->SetSelected(UpperTab);
  ViewModel.OpenSQLFile(First);
  EXPECT_EQ(ViewModel.ViewModels()->Selected(), FirstTab);
  EXPECT_EQ(FirstTab->SQL(), QStringLiteral("select 1; -- edited"));

  TTesseraSQLViewModel *EmptyOne = ViewModel.NewSQLTab();
  TTesseraSQLViewModel *EmptyTwo = ViewModel.NewSQLTab();
  EmptyTwo->SetSQL(QStringLiteral("  \n "));
  ViewModel.ViewModels()->SetSelected(FirstTab);
  ViewModel.OpenSQLFile(Other);
  EXPECT_EQ(SQLTabs(ViewModel).size(), 4);
  EXPECT_EQ(EmptyTwo->SQL(), QStringLiteral("select 3;"));
  EXPECT_EQ(ViewModel.ViewModels()->Selected(), EmptyTwo);
  EXPECT_TRUE(EmptyOne->SQL().isEmpty());

  // "Open SQL Script" asks with the SQL tab's dialog; a cancel opens nothing.
  TQueuedOpenDialog Dialog;
  Dialog.Files = {Upper, QString()};
  Run(ViewModel, "acOpenSQLScript");
  EXPECT_EQ(ViewModel.ViewModels()->Selected(), UpperTab);
  EXPECT_FALSE(Dialog.IsSave);
  Run(ViewModel, "acOpenSQLScript");
  EXPECT_EQ(SQLTabs(ViewModel).size(), 4);

  // The recent-scripts menu goes the same way.
  ViewModel.OpenRecentSQLScript(nullptr, Other);
  EXPECT_EQ(ViewModel.ViewModels()->Selected(), EmptyTwo);
}

// The close commands do their work once control returns to the event loop, once per burst; a tab that refuses
// stays, and "Close Other SQL Tabs" keeps the tab it was started from.
TEST_F(MainViewModelCommands, CloseCommandsRunLaterAndKeepTabsThatRefuse) {
  TTesseraMainViewModel ViewModel;
  TTesseraSQLViewModel *First = SQLTabs(ViewModel).first();
  TTesseraSQLViewModel *Refusing = ViewModel.NewSQLTab();
  TTesseraSQLViewModel *Third = ViewModel.NewSQLTab();
  TTesseraSQLViewModel *Popup = ViewModel.NewSQLTab();
  TTesseraSQLViewModel *Last = ViewModel.NewSQLTab();
  Refusing->SetSQL(QStringLiteral("select 'unsaved'"));
  QObject PopupPage;
  QObject OtherPage;
  Popup->FViewContainer = &PopupPage;
  Third->FViewContainer = &OtherPage;

  // The selected tab: asked for twice before the loop runs, closed once.
  ViewModel.ViewModels()->SetSelected(Last);
  Run(ViewModel, "acCloseSQLTab");
  Run(ViewModel, "acCloseSQLTab");
  EXPECT_EQ(SQLTabs(ViewModel).size(), 5) << "nothing closes before the event loop runs";
  RunDeferredCalls();
  EXPECT_EQ(SQLTabs(ViewModel), (QList<TTesseraSQLViewModel *>{First, Refusing, Third, Popup}));

  // The tab whose popup menu was opened.
  ViewModel.SetLastPopupTab(&OtherPage);
  Run(ViewModel, "acCloseSQLTabFromTab");
  RunDeferredCalls();
  EXPECT_EQ(SQLTabs(ViewModel), (QList<TTesseraSQLViewModel *>{First, Refusing, Popup}));

  // Every other tab, from the last to the first; the unsaved one asks and is kept on Cancel.
  TDialogAnswerer Answers;
  Answers.AnswerMessage(mrCancel);
  ViewModel.SetLastPopupTab(&PopupPage);
  const int PassesBefore = ViewModel.EnableActionsCount();
  Run(ViewModel, "acCloseOtherSQLTabsFromTab");
  RunDeferredCalls();
  EXPECT_EQ(SQLTabs(ViewModel), (QList<TTesseraSQLViewModel *>{Refusing, Popup}));
  ASSERT_EQ(Answers.Questions.size(), 1u);
  EXPECT_EQ(Answers.Questions[0].Text, QStringLiteral("Save SQL script?"));
  EXPECT_GT(ViewModel.EnableActionsCount(), PassesBefore);
}

// ALTER and ROLLBACK statements give the Design tab its object again, from the refreshed schema, unless it holds
// changes not applied; other statements leave it alone.
TEST_F(MainViewModelCommands, AlterAndRollbackReloadTheDesignTabUnlessModified) {
  struct Case {
    const char *Name;
    QString SQL;
    bool Modified;
    bool Reloads;
  };
  const Case Cases[] = {
      {"Alter", QStringLiteral("alter table t add column c"), false, true},
      {"Rollback", QStringLiteral("rollback"), false, true},
      {"Select", QStringLiteral("select * from t"), false, false},
      {"AlterWhileModified", QStringLiteral("alter table t rename to u"), true, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TTesseraMainViewModel ViewModel;
    ViewModel.MetadataList()->SetAfterExecute(TSQLEvent(&ViewModel, &TTesseraMainViewModel::AfterExecuteSQL));
    TDLSQLiteDatabase *Database = OpenDatabase(ViewModel, QStringLiteral("create table t(a)"));
    ASSERT_NE(Database, nullptr);
    if (C.SQL == QLatin1String("rollback"))
      Database->Execute(QStringLiteral("begin"));
    // Opening probes the file with a rolled back savepoint: its reload runs before the case starts.
    RunDeferredCalls();
    auto *Design = qobject_cast<MainViewModelStandIns::TTesseraDesignViewModel *>(
        TabOf(ViewModel, "TTesseraDesignViewModel"));
    ASSERT_NE(Design, nullptr);
    QObject Shown;
    Design->SetSourceObject(&Shown);
    Design->SourcesGiven.clear();
    Design->FModified = C.Modified;
    const int PassesBefore = ViewModel.EnableActionsCount();

    Database->Execute(C.SQL);
    RunDeferredCalls();

    if (C.Reloads)
      EXPECT_EQ(Design->SourcesGiven, (QList<QObject *>{nullptr, &Shown}));
    else
      EXPECT_TRUE(Design->SourcesGiven.isEmpty());
    EXPECT_EQ(Design->SourceObject(), &Shown);
    EXPECT_GT(ViewModel.EnableActionsCount(), PassesBefore) << "every statement asks for a command-state pass";
  }
}

TEST_F(MainViewModelCommands, TransactionsFollowTheConnectionState) {
  TTesseraMainViewModel ViewModel;
  // Without a database the commands do nothing.
  Run(ViewModel, "acBeginTransaction");
  Run(ViewModel, "acCommit");

  TDLSQLiteDatabase *Database = OpenDatabase(ViewModel, QStringLiteral("create table t(a)"));
  ASSERT_NE(Database, nullptr);
  Run(ViewModel, "acBeginTransaction");
  EXPECT_TRUE(Database->InTransaction());
  Run(ViewModel, "acBeginTransaction");
  EXPECT_TRUE(Database->InTransaction()) << "a second begin inside the transaction does nothing";
  Database->Execute(QStringLiteral("insert into t values (1)"));
  Run(ViewModel, "acRollback");
  EXPECT_FALSE(Database->InTransaction());
  EXPECT_EQ(Database->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("0"));
  Run(ViewModel, "acRollback");
  Run(ViewModel, "acBeginTransaction");
  Database->Execute(QStringLiteral("insert into t values (2)"));
  Run(ViewModel, "acCommit");
  EXPECT_FALSE(Database->InTransaction());
  EXPECT_EQ(Database->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("1"));
}

// Savepoint names are quoted wherever they reach SQL; release and rollback-to name only savepoints the
// connection holds, with the only one preset.
TEST_F(MainViewModelCommands, SavepointsAreQuotedAndOnlyKnownOnesReleased) {
  TTesseraMainViewModel ViewModel;
  TDLSQLiteDatabase *Database = OpenDatabase(ViewModel, QStringLiteral("create table t(a)"));
  ASSERT_NE(Database, nullptr);
  TDatabaseDialogsAnswerer Dialogs;

  Dialogs.AnswerText(QStringLiteral("my sp"));
  Run(ViewModel, "acSavepoint");
  ASSERT_EQ(Database->SavepointCount(), 1);
  EXPECT_EQ(Database->Savepoints(0), QStringLiteral("my sp"));
  EXPECT_EQ(Dialogs.Questions.back().Caption, QStringLiteral("Savepoint"));
  EXPECT_EQ(Dialogs.Questions.back().Prompts, QStringList{QStringLiteral("Savepoint name")});

  // A single savepoint is preset and offered alone.
  Dialogs.AnswerText(QStringLiteral("my sp"));
  Run(ViewModel, "acReleaseSavepoint");
  EXPECT_EQ(Dialogs.Questions.back().Value, QStringLiteral("my sp"));
  EXPECT_EQ(Dialogs.Questions.back().Items, QStringList{QStringLiteral("my sp")});
  EXPECT_EQ(Database->SavepointCount(), 0);
  EXPECT_FALSE(Database->InTransaction());

  // Two savepoints: nothing preset, outermost first; rollback-to keeps the savepoint and undoes the rows.
  Database->Execute(QStringLiteral("savepoint \"a]b\"; insert into t values (1); savepoint inner_one;"
                                   "insert into t values (2)"));
  Dialogs.AnswerText(QStringLiteral("a]b"));
  Run(ViewModel, "acRollbackToSavepoint");
  EXPECT_TRUE(Dialogs.Questions.back().Value.isEmpty());
  EXPECT_EQ(Dialogs.Questions.back().Items, (QStringList{QStringLiteral("a]b"), QStringLiteral("inner_one")}));
  EXPECT_EQ(Database->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("0"));
  ASSERT_EQ(Database->SavepointCount(), 1);

  // A name the connection does not hold is refused, and nothing of it runs.
  Dialogs.AnswerText(QStringLiteral("a]b; drop table t"));
  try {
    Run(ViewModel, "acReleaseSavepoint");
    ADD_FAILURE() << "an unknown savepoint was accepted";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Savepoint not found: a]b; drop table t"));
  }
  EXPECT_EQ(Database->SavepointCount(), 1);
  EXPECT_TRUE(Database->TableExists(QStringLiteral("t")));

  // A cancelled dialog changes nothing.
  Dialogs.Cancel(QStringLiteral("InputGenericText"));
  Run(ViewModel, "acReleaseSavepoint");
  EXPECT_EQ(Database->SavepointCount(), 1);
  Database->Execute(QStringLiteral("rollback"));
}

TEST_F(MainViewModelCommands, LoadIntoSQLBuilderTakesOnlyAValidSelect) {
  TTesseraMainViewModel ViewModel;
  TDLSQLiteDatabase *Database = OpenDatabase(ViewModel, QStringLiteral("create table t(a)"));
  ASSERT_NE(Database, nullptr);
  TTesseraSQLViewModel *Tab = SQLTabs(ViewModel).first();
  QString AtCaret;
  Tab->SetOnGetCurrentSQLStatement(TGetSQLEvent(nullptr, &AtCaret, [&AtCaret](QObject *, QString &SQL) { SQL = AtCaret; }));
  QStringList Loaded;
  ViewModel.SetOnLoadIntoSQLBuilder(
      TSQLEvent(nullptr, &Loaded, [&Loaded](QObject *, const QString &SQL) { Loaded << SQL; }));
  ViewModel.ViewModels()->SetSelected(Tab);

  struct Case {
    const char *Name;
    QString Statement;
    QString Error;
  };
  const Case Cases[] = {
      {"Blank", QStringLiteral("  "), QString()},
      {"Insert", QStringLiteral("insert into t values (1)"), QStringLiteral("Not a valid SELECT SQL")},
      {"Update", QStringLiteral("update t set a = 1"), QStringLiteral("Not a valid SELECT SQL")},
      {"UnknownTable", QStringLiteral("select * from nosuch"), QStringLiteral("no such table: nosuch")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    AtCaret = C.Statement;
    Tab->SetSQL(C.Statement);
    Tab->SetSelectedSQL(C.Statement);
    try {
      Run(ViewModel, "acLoadIntoSQLBuilder");
      EXPECT_TRUE(C.Error.isEmpty());
    } catch (const Exception &E) {
      EXPECT_TRUE(E.Message().contains(C.Error)) << E.Message().toStdString();
      EXPECT_FALSE(C.Error.isEmpty());
    }
    EXPECT_TRUE(Loaded.isEmpty());
    EXPECT_EQ(ViewModel.ViewModels()->Selected(), Tab);
  }

  AtCaret = QStringLiteral("select a from t");
  Tab->SetSelectedSQL(AtCaret);
  Run(ViewModel, "acLoadIntoSQLBuilder");
  EXPECT_EQ(Loaded, QStringList{AtCaret});
  EXPECT_EQ(SelectedClass(ViewModel), QStringLiteral("TTesseraQueryBuilderViewModel"));
}

TEST_F(MainViewModelCommands, BuildSQLFillsAnEmptySQLTab) {
  TTesseraMainViewModel ViewModel;
  auto *Builder = qobject_cast<TTesseraQueryBuilderViewModel *>(TabOf(ViewModel, "TTesseraQueryBuilderViewModel"));
  ASSERT_NE(Builder, nullptr);
  Builder->SetSQL(QStringLiteral("SELECT [t].[a] FROM [t]"));

  // Only from the SQL Builder tab.
  Run(ViewModel, "acBuildSQL");
  EXPECT_TRUE(SQLTabs(ViewModel).first()->SQL().isEmpty());

  ViewModel.ViewModels()->SetSelected(Builder);
  Run(ViewModel, "acBuildSQL");
  EXPECT_EQ(SQLTabs(ViewModel).first()->SQL(), Builder->SQL());
  EXPECT_EQ(ViewModel.ViewModels()->Selected(), SQLTabs(ViewModel).first());

  ViewModel.ViewModels()->SetSelected(Builder);
  Run(ViewModel, "acBuildSQL");
  ASSERT_EQ(SQLTabs(ViewModel).size(), 2) << "the first tab is no longer empty";
  EXPECT_EQ(SQLTabs(ViewModel).last()->SQL(), Builder->SQL());
}

TEST_F(MainViewModelCommands, LayoutFilesAreSavedAndLoadedThroughTheSQLBuilderTab) {
  TTesseraMainViewModel ViewModel;
  auto *Builder = qobject_cast<TTesseraQueryBuilderViewModel *>(TabOf(ViewModel, "TTesseraQueryBuilderViewModel"));
  ASSERT_NE(Builder, nullptr);
  Builder->SetLayout(QStringLiteral("<layout a='1'/>"));
  EXPECT_FALSE(Builder->Saved());
  const QString File = Work.filePath(QStringLiteral("new/folder/layout.xml"));
  TQueuedOpenDialog Dialog;
  Dialog.Files = {File, QString(), File};

  Run(ViewModel, "acSaveLayout");
  EXPECT_EQ(ViewModel.ViewModels()->Selected(), Builder);
  EXPECT_TRUE(Dialog.IsSave);
  EXPECT_TRUE(Dialog.Options.Contains(ofOverwritePrompt));
  EXPECT_TRUE(Builder->Saved());
  EXPECT_EQ(LoadTextFromFile(File), QStringLiteral("<layout a='1'/>"));
  EXPECT_EQ(Settings.GetValues(QStringLiteral("LastLayoutFolder")), QFileInfo(File).absolutePath());
  EXPECT_EQ(Dialog.DefaultExt, QStringLiteral("xml")) << "a name typed without suffix gets this one";

  Builder->SetLayout(QString());
  Run(ViewModel, "acLoadLayout");
  EXPECT_TRUE(Builder->Layout().isEmpty()) << "a cancelled dialog loads nothing";
  Run(ViewModel, "acLoadLayout");
  EXPECT_FALSE(Dialog.IsSave);
  EXPECT_EQ(Builder->Layout(), QStringLiteral("<layout a='1'/>"));
  EXPECT_TRUE(Builder->Saved());
}

// The SQL files and the script of one run are opened again at the next; files gone in between are skipped.
TEST_F(MainViewModelCommands, SQLFilesAndScriptSurviveTheRun) {
  const QString First = WriteFile(QStringLiteral("one.sql"), QStringLiteral("select 1;"));
  const QString Second = WriteFile(QStringLiteral("two.sql"), QStringLiteral("select 2;"));
  const QString Script = WriteFile(QStringLiteral("run.lua"), QStringLiteral("print(1)"));
  Settings.FSQLFiles.SetLines({First, Work.filePath(QStringLiteral("gone.sql")), Second});
  Settings.FScriptFile = Script;
  Settings.FScriptLanguage = QStringLiteral("Lua");
  {
    TTesseraMainViewModel ViewModel;
    auto *Scripting = qobject_cast<TTesseraScriptingViewModel *>(TabOf(ViewModel, "TTesseraScriptingViewModel"));
    ASSERT_NE(Scripting, nullptr);
    EXPECT_EQ(Scripting->Script(), QStringLiteral("print(1)"));
    EXPECT_EQ(Scripting->ScriptLanguage(), QStringLiteral("Lua"));
    EXPECT_EQ(Scripting->FileName(), Script);

    ViewModel.MainViewAfterInitialization(nullptr);
    const QList<TTesseraSQLViewModel *> Tabs = SQLTabs(ViewModel);
    ASSERT_EQ(Tabs.size(), 2);
    EXPECT_EQ(Tabs[0]->FileName(), First);
    EXPECT_EQ(Tabs[1]->FileName(), Second);

    // At close the untitled script is kept in the settings folder and remembered there.
    ASSERT_TRUE(QFile::remove(Second));
    Scripting->SetScriptLanguage(QStringLiteral("Pascal"));
    Scripting->New();
    bool CanClose = true;
    ViewModel.ViewCloseQuery(nullptr, CanClose);
    EXPECT_TRUE(CanClose);
  }
  EXPECT_EQ(Settings.FSQLFiles.Lines(), QStringList{First});
  EXPECT_EQ(Settings.FScriptLanguage, QStringLiteral("Pascal"));
  EXPECT_EQ(Settings.FScriptFile, GetUserDataFolder() + QStringLiteral("Settings/Script.script"));
}

// The comment command reaches the focused editor only when it is an SQL editor.
TEST_F(MainViewModelCommands, CommentTextGoesToAFocusedSQLEditorOnly) {
  TTesseraMainViewModel ViewModel;
  MainViewModelStandIns::TOrloSynMemo SQLEditor;
  MainViewModelStandIns::TOrloSynSQLiteSyn SQLHighlighter;
  SQLEditor.FHighlighter = &SQLHighlighter;
  MainViewModelStandIns::TOrloSynMemo ScriptEditor;
  QObject OtherHighlighter;
  ScriptEditor.FHighlighter = &OtherHighlighter;
  QObject Grid;

  for (QObject *Control : {static_cast<QObject *>(&ScriptEditor), &Grid, static_cast<QObject *>(nullptr)}) {
    ViewModel.SetActiveControl(Control);
    Run(ViewModel, "acCommentText");
  }
  EXPECT_TRUE(ScriptEditor.Toggled.isEmpty());
  ViewModel.SetActiveControl(&SQLEditor);
  Run(ViewModel, "acCommentText");
  EXPECT_EQ(SQLEditor.Toggled, QStringList{QStringLiteral("--")});
  // The focus may rest on the editor's viewport.
  QObject Viewport(&SQLEditor);
  ViewModel.SetActiveControl(&Viewport);
  Run(ViewModel, "acCommentText");
  EXPECT_EQ(SQLEditor.Toggled.size(), 2);
}

// Column names for completion come from preparing "select * from" the name quoted as one name: a view is not
// run, and text that is more than a name runs nothing.
TEST_F(MainViewModelCommands, CompletionNamesNeverRunStatements) {
  TTesseraMainViewModel ViewModel;
  TDLSQLiteDatabase *Database = OpenDatabase(ViewModel, QString());
  ASSERT_NE(Database, nullptr);
  TSQLite3Driver *Driver = SQLite3DriverList().SQLite3Driver();
  ASSERT_EQ(Driver->sqlite3_create_function(Database->Handle(), "counter", 0, 1, nullptr, &CounterFunction, nullptr,
                                            nullptr),
            0);
  Database->Execute(QStringLiteral("create table \"my t\"(a, b); insert into \"my t\" values (1, 2), (3, 4);"
                                   "create view v as select counter() as n, a from \"my t\";"
                                   "create index i on \"my t\"(a); create trigger g after insert on \"my t\" begin"
                                   " select 1; end; savepoint s1"));
  CounterCalls = 0;
  TCompletionProposal *Proposal = GetCompletionProposal();
  TStringList Names;
  const auto FieldNames = [&](const QString &TableName) {
    Names.SetLines({QStringLiteral("stale")});
    Proposal->OnGetFieldNames()(Proposal, TableName, &Names);
    return Names.Lines();
  };
  EXPECT_EQ(FieldNames(QStringLiteral("v")), (QStringList{QStringLiteral("n"), QStringLiteral("a")}));
  EXPECT_EQ(CounterCalls, 0) << "the view was run";
  EXPECT_EQ(FieldNames(QStringLiteral("my t")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(FieldNames(QStringLiteral("main.\"my t\"")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_TRUE(FieldNames(QStringLiteral("\"my t\"; delete from \"my t\"")).isEmpty());
  EXPECT_TRUE(FieldNames(QStringLiteral("v where counter()")).isEmpty());
  EXPECT_EQ(CounterCalls, 0);
  EXPECT_EQ(Database->GetStringValue(QStringLiteral("select count(*) from \"my t\"")), QStringLiteral("2"));

  struct Case {
    const char *Name;
    TStringsEvent Event;
    QString Expected;
  };
  const Case Cases[] = {
      {"Databases", Proposal->OnGetDatabases(), QStringLiteral("main")},
      {"Savepoints", Proposal->OnGetSavepoints(), QStringLiteral("s1")},
      {"Tables", Proposal->OnGetTableNames(), QStringLiteral("[my t]")},
      {"Views", Proposal->OnGetViewNames(), QStringLiteral("v")},
      {"Indexes", Proposal->OnGetIndexNames(), QStringLiteral("i")},
      {"Triggers", Proposal->OnGetTriggerNames(), QStringLiteral("g")},
      {"Collations", Proposal->OnGetCollations(), QStringLiteral("NOCASE")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Names.SetLines({QStringLiteral("stale")});
    C.Event(Proposal, &Names);
    EXPECT_TRUE(Names.Lines().contains(C.Expected)) << Names.Text().toStdString();
    EXPECT_FALSE(Names.Lines().contains(QStringLiteral("stale")));
  }
  Database->Execute(QStringLiteral("rollback"));
}

// Every command of the catalogue either has a handler or is disabled with the reason the user sees; the commands of
// tabs whose views are not built yet say so, and follow once a view is there.
TEST_F(MainViewModelCommands, EveryCommandRunsOrSaysWhyItCannot) {
  TRegisteredTabViews Views{&TTesseraDataViewModel::staticMetaObject, &TTesseraSQLViewModel::staticMetaObject};
  TTesseraMainViewModel ViewModel;
  ViewModel.EnableActions();
  for (TOrloAction *Action : *ViewModel.Actions()) {
    SCOPED_TRACE(Action->Name().toStdString());
    if (Action->DisabledReason().isEmpty()) {
      EXPECT_TRUE(static_cast<bool>(Action->OnExecute())) << "a command without a handler must say why";
    } else {
      EXPECT_FALSE(Action->Enabled());
    }
  }

  struct Case {
    const char *Action;
    const char *Reason;
  };
  const QString Builder = QStringLiteral("The SQL Builder is not available in this version.");
  const QString Scripting = QStringLiteral("Scripting is not available in this version.");
  const Case Cases[] = {
      {"acViewDatabaseTab", "The Database tab is not available in this version."},
      {"acViewExtensionsTab", "The Extensions tab is not available in this version."},
      {"acViewSchemaTab", "The Schema tab is not available in this version."},
      {"acViewDDLTab", "The DDL tab is not available in this version."},
      {"acViewDesignTab", "The Design tab is not available in this version."},
      {"acViewSQLBuilderTab", "The SQL Builder tab is not available in this version."},
      {"acViewScriptingTab", "The Scripting tab is not available in this version."},
      {"acBuildSQL", "The SQL Builder is not available in this version."},
      {"acBuildAndExecuteSQL", "The SQL Builder is not available in this version."},
      {"acLoadIntoSQLBuilder", "The SQL Builder is not available in this version."},
      {"acSaveLayout", "The SQL Builder is not available in this version."},
      {"acLoadLayout", "The SQL Builder is not available in this version."},
      {"acNewScript", "Scripting is not available in this version."},
      {"acOpenScript", "Scripting is not available in this version."},
      {"acSaveScript", "Scripting is not available in this version."},
      {"acSaveScriptAs", "Scripting is not available in this version."},
      {"acExecuteScript", "Scripting is not available in this version."},
      {"acExportToHTML", "\"Export To HTML\" is not available in this version."},
      {"acFind", "\"Find\" is not available in this version."},
      {"acViewDataTab", ""},
      {"acViewSQLTab", ""},
      {"acViewSQLResults", ""},
      {"acNewSQLTab", ""},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Action);
    TOrloAction *Action = ViewModel.Actions()->GetItemByName(QLatin1String(C.Action));
    ASSERT_NE(Action, nullptr);
    EXPECT_EQ(Action->DisabledReason(), QLatin1String(C.Reason));
    EXPECT_EQ(Action->Enabled(), *C.Reason == 0);
  }

  // Once the Schema tab has its view, its command runs again.
  Views.Add({&TTesseraSchemaViewModel::staticMetaObject});
  ViewModel.EnableActions();
  TOrloAction *Schema = ViewModel.Actions()->GetItemByName(QStringLiteral("acViewSchemaTab"));
  EXPECT_TRUE(Schema->DisabledReason().isEmpty());
  EXPECT_TRUE(Schema->Enabled());
}

// Build and Execute runs only the statement it built: with an SQL tab selected nothing is built, and the tab's own
// text (which may change the database) is not run.
TEST_F(MainViewModelCommands, BuildAndExecuteRunsOnlyWhatItBuilt) {
  TTesseraMainViewModel ViewModel;
  TDLSQLiteDatabase *Database = OpenDatabase(ViewModel, QString());
  ASSERT_NE(Database, nullptr);
  TTesseraSQLViewModel *Tab = SQLTabs(ViewModel).first();
  Tab->SetMetadata(ViewModel.CurrentMetadata());
  Tab->SetSQL(QStringLiteral("create table made(a)"));
  ViewModel.ViewModels()->SetSelected(Tab);
  Run(ViewModel, "acBuildAndExecuteSQL");
  QStringList Tables;
  Database->GetTableNames(Tables, false);
  EXPECT_FALSE(Tables.contains(QStringLiteral("made"))) << Tables.join(u',').toStdString();
  EXPECT_EQ(SQLTabs(ViewModel).size(), 1);

  // From the SQL Builder tab the built statement goes into an empty SQL tab, which is selected to run it.
  auto *Builder = qobject_cast<TTesseraQueryBuilderViewModel *>(TabOf(ViewModel, "TTesseraQueryBuilderViewModel"));
  ASSERT_NE(Builder, nullptr);
  Builder->SetSQL(QStringLiteral("select 1 as one"));
  ViewModel.ViewModels()->SetSelected(Builder);
  Run(ViewModel, "acBuildAndExecuteSQL");
  ASSERT_EQ(SQLTabs(ViewModel).size(), 2);
  EXPECT_EQ(SQLTabs(ViewModel).last()->SQL(), Builder->SQL());
  EXPECT_EQ(ViewModel.ViewModels()->Selected(), SQLTabs(ViewModel).last());
}

// A dropped file is taken by its kind: an SQL file opens in an SQL tab, a database file opens (or is selected when
// it is open already); scripts and delimited text are refused with a message while they cannot be handled, and
// other files are ignored. Objects dropped on another database are refused with a message too.
TEST_F(MainViewModelCommands, DroppedFilesOpenByTheirKind) {
  TTesseraMainViewModel ViewModel;
  const QString Script = WriteFile(QStringLiteral("drop/q.sql"), QStringLiteral("select 42;"));
  const QString DatabaseFile = Work.filePath(QStringLiteral("drop/shop.db"));
  TestSupport::RunSQLite3(DatabaseFile, QStringLiteral("create table items(id integer primary key);"));
  const QString Text = WriteFile(QStringLiteral("drop/rows.csv"), QStringLiteral("a,b\n1,2\n"));
  const QString Lua = WriteFile(QStringLiteral("drop/job.lua"), QStringLiteral("print(1)"));
  const QString Other = WriteFile(QStringLiteral("drop/notes.txt"), QStringLiteral("hello"));

  ViewModel.DropFile(nullptr, Script);
  EXPECT_EQ(SQLTabs(ViewModel).first()->SQL(), QStringLiteral("select 42;"));
  EXPECT_EQ(ViewModel.ViewModels()->Selected(), SQLTabs(ViewModel).first());

  ViewModel.DropFile(nullptr, DatabaseFile);
  ASSERT_EQ(ViewModel.MetadataList()->Count(), 1);
  ASSERT_NE(ViewModel.CurrentMetadata(), nullptr);
  EXPECT_EQ(QFileInfo(ViewModel.CurrentMetadata()->Database()->FileName()).canonicalFilePath(), QFileInfo(DatabaseFile).canonicalFilePath());
  OpenDatabase(ViewModel, QString());
  ASSERT_EQ(ViewModel.MetadataList()->Count(), 2);
  ViewModel.DropFile(nullptr, DatabaseFile);
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 2) << "an open file is selected, not opened twice";
  EXPECT_EQ(QFileInfo(ViewModel.CurrentMetadata()->Database()->FileName()).canonicalFilePath(), QFileInfo(DatabaseFile).canonicalFilePath());

  TDialogAnswerer Answers;
  for (const QString &Refused : {Text, Lua}) {
    Answers.AnswerMessage(mrOk);
    ViewModel.DropFile(nullptr, Refused);
  }
  ViewModel.DropFile(nullptr, Other);
  Answers.AnswerMessage(mrOk);
  ViewModel.CopyObjects(nullptr, {}, nullptr, nullptr);
  ASSERT_EQ(Answers.Questions.size(), 3u);
  EXPECT_EQ(Answers.Questions[0].Text, QStringLiteral("Importing text files is not available in this version."));
  EXPECT_EQ(Answers.Questions[1].Text,
            QStringLiteral("Scripts cannot be opened: scripting is not available in this version."));
  EXPECT_EQ(Answers.Questions[2].Text,
            QStringLiteral("Copying objects between databases is not available in this version."));
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 2);
  EXPECT_EQ(SQLTabs(ViewModel).size(), 1);
}

// The command line a later start hands over: one existing database file is opened, or selected when it is open;
// anything else opens nothing, and a file that does not open is reported, never raised.
TEST_F(MainViewModelCommands, AHandedOverCommandLineOpensOneDatabaseFile) {
  TTesseraMainViewModel ViewModel;
  const QString Broken = WriteFile(QStringLiteral("cli/broken.db"), QStringLiteral("this is no database at all......"));
  const QString File = Work.filePath(QStringLiteral("cli/shop.db"));
  TestSupport::RunSQLite3(File, QStringLiteral("create table items(id integer primary key);"));

  struct Case {
    const char *Name;
    QStringList Arguments;
    int Open;
  };
  const Case Cases[] = {
      {"TwoArguments", {QStringLiteral("-ns"), File}, 0},
      {"MissingFile", {Work.filePath(QStringLiteral("cli/none.db"))}, 0},
      {"None", {}, 0},
      {"OneFile", {File}, 1},
      {"SameFileAgain", {File}, 1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    ViewModel.HandleCommandLine(C.Arguments);
    EXPECT_EQ(ViewModel.MetadataList()->Count(), C.Open);
  }
  OpenDatabase(ViewModel, QString());
  ViewModel.HandleCommandLine({File});
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 2);
  EXPECT_EQ(QFileInfo(ViewModel.CurrentMetadata()->Database()->FileName()).canonicalFilePath(), QFileInfo(File).canonicalFilePath());

  TDialogAnswerer Answers;
  Answers.AnswerMessage(mrOk);
  EXPECT_NO_THROW(ViewModel.HandleCommandLine({Broken}));
  ASSERT_EQ(Answers.Questions.size(), 1u);
  EXPECT_EQ(Answers.Questions[0].Kind, mtError);
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 2);
}

// ATTACH and DETACH run in an SQL tab reach the schema model of the database, and the list of open databases tells
// its observers (the object tree) that the model changed: for an attached file with tables and for an empty one.
TEST_F(MainViewModelCommands, AttachAndDetachRunInAnSQLTabReachTheSchemaModel) {
  TTesseraMainViewModel ViewModel;
  ASSERT_NE(OpenDatabase(ViewModel, QStringLiteral("create table t(a)")), nullptr);
  TDLSQLiteMetadata *Model = ViewModel.CurrentMetadata();
  TTesseraSQLViewModel *Tab = SQLTabs(ViewModel).first();
  Tab->SetMetadata(Model);
  const QString Filled = Work.filePath(QStringLiteral("filled.db"));
  TestSupport::RunSQLite3(Filled, QStringLiteral("create table orders(id integer primary key);"));
  const QString Empty = Work.filePath(QStringLiteral("empty.db"));
  TestSupport::RunSQLite3(Empty, QStringLiteral("pragma user_version = 1;"));
  int Modified = 0;
  QObject Observer;
  ViewModel.MetadataList()->TOrloObjectListBase::AddObserver(TOrloCollectionNotifyEvent(
      &Observer, &Observer, [&](QObject *, QObject *Item, TOrloCollectionNotification Action) {
        if (Item == Model && Action == qnModified)
          ++Modified;
      }));
  const auto Schemas = [Model] {
    QStringList Names;
    for (TAttachedDatabase *Group : *Model->AttachedDatabases())
      if (Group->DatabaseName() != QLatin1String("temp"))
        Names << Group->DatabaseName();
    return Names.join(u',');
  };
  const auto Run = [Tab](const QString &SQL) {
    Tab->SetSQL(SQL);
    Tab->SetSelectedSQL(SQL);
    Tab->ExecuteSQL();
  };
  struct Case {
    const char *Name;
    QString SQL;
    const char *Schemas;
  };
  const Case Cases[] = {
      {"AttachFilled", QStringLiteral("ATTACH DATABASE '%1' AS filled").arg(Filled), "main,filled"},
      {"AttachEmpty", QStringLiteral("attach database '%1' as \"empty one\"").arg(Empty), "main,filled,empty one"},
      {"DetachEmpty", QStringLiteral("detach \"empty one\""), "main,filled"},
      {"DetachFilled", QStringLiteral("detach database filled"), "main"},
      {"AttachTheSameFile", QStringLiteral("attach '%1' as twin").arg(Model->Database()->FileName()), "main,twin"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const int Before = Modified;
    Run(C.SQL);
    RunDeferredCalls();
    EXPECT_EQ(Schemas(), QLatin1String(C.Schemas));
    EXPECT_GT(Modified, Before) << "the tree hears of the change";
  }
  TMetadataBaseItem *Found = nullptr;
  EXPECT_FALSE(Model->FindObject(QStringLiteral("filled.orders"), Found));
  EXPECT_TRUE(Model->FindObject(QStringLiteral("twin.t"), Found)) << "a schema with the same tables as main";
}
