// The main window made by its view factory from a real main view model: the bindings group by group, the tabs,
// and the command state of the view model as the window's widgets and a small database drive it.
#include "Tessera.MainViewFactory.h"

#include "Tessera.MainView.h"
#include "Tessera.MainViewModel.h"
#include "Tessera.MetadataList.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.Settings.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.DbCommon.TypeMapping.h"
#include "Orlo.DbCommon.TypeMappingExt.h"
#include "Orlo.Graphics.Font.h"
#include "Orlo.SQLite3.DataSet.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.SQLite3.SQLClasses.h"
#include "Orlo.SQLite3.SQLGen.h"
#include "Orlo.StatusBar.h"
#include "Orlo.SynMemo.h"
#include "Orlo.System.Async.h"
#include "Orlo.System.Collections.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.Testing.h"
#include "Tessera.ObjectTree.h"
#include "Orlo.UI.Actions.h"
#include "Orlo.UI.ViewForm.Vcl.h"
#include "Orlo.UI.ViewFactory.h"
#include "Tessera.CompletionProposal.h"

#include "TestSupport.DialogAnswerer.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace MainViewFactoryStandIns {

/// The Design tab's view model: its real class lives in a library above the views.
class TTesseraDesignViewModel : public TViewModel {
  Q_OBJECT
public:
  // Q_INVOKABLE puts the constructor into the meta-object, so an instance can be made through
  // QMetaObject without naming the type. SetUp registers the class for the same purpose.
  Q_INVOKABLE explicit TTesseraDesignViewModel(QObject *Parent = nullptr) : TViewModel(Parent) {}
};

/// A tab view model of no known kind and without a view factory.
class TUnknownTabViewModel : public TViewModel {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TUnknownTabViewModel(QObject *Parent = nullptr) : TViewModel(Parent) {}
};

/// A data grid as the main window recognises it, with the filter row's focus as a published switch.
class TFakeGrid : public QWidget {
  Q_OBJECT
  Q_PROPERTY(TField *SelectedField READ SelectedField)
  Q_PROPERTY(bool FilterRowFocused MEMBER FilterRowFocused)
public:
  using QWidget::QWidget;
  // No field is ever selected in this grid. The GridWithRows case uses it and expects
  // acImageEditor to be disabled although the dataset has rows.
  TField *SelectedField() const { return nullptr; }
  // The property has no NOTIFY signal, so writing the member announces nothing. Set it before the
  // grid is handed to the view model, as the FilterRow case does.
  bool FilterRowFocused = false;
};

} // namespace MainViewFactoryStandIns

using namespace MainViewFactoryStandIns;

namespace {

// Key values as the actions hold them. A modifier bit is or-ed onto the letter's character code:
// 'C' is 0x43, so CtrlC is 0x4043, and CtrlV is 0x4056. A case that expects 0 expects the action
// to have no shortcut.
constexpr TShortCut Del = 0x2E;
constexpr TShortCut CtrlC = 0x4000 | 'C';
constexpr TShortCut CtrlV = 0x4000 | 'V';

// Several rounds are run because work handled in one round may queue more. Nothing here waits for
// time to pass, so results that hang on a timer, such as the delayed descriptions in the status
// bar, need QTest::qWaitFor instead.
void RunDeferredCalls() {
  for (int Round = 0; Round < 5; ++Round)
    QCoreApplication::processEvents();
}

/// A settings object served as every settings interface, a main view model and its window made by the factory,
/// and a database file with two tables, a view and an FTS5 table.
class MainViewFactory : public ::testing::Test {
protected:
  // Prepares the settings but makes no window, so that a test can change settings first and then
  // see what binding alone does with them.
  void SetUp() override {
    ASSERT_TRUE(Work.isValid());
    // The registration is process-wide and outlives the fixture, so TearDown takes it back.
    RegisterClass<TTesseraDesignViewModel>();
    Settings = std::make_unique<TTesseraSettings>();
    Settings->SetSQLiteLibrary(QStringLiteral("libsqlite3.so.0"));
    // The aliasing constructor with an empty owner gives a shared_ptr that points at the settings
    // without owning them. Settings stays the owner, so this pointer and its copies in the
    // overrides dangle once Settings is reset.
    const std::shared_ptr<IInterface> Served(std::shared_ptr<IInterface>(), static_cast<IInterface *>(Settings.get()));
    // One override for each interface id, all serving the same object: a value written through
    // Settings is what code reads whichever of these interfaces it asks for.
    for (const TGUID &IID : {ITesseraBaseSettings::IID, IUISettings::IID, ITesseraUISettings::IID,
                             IKeyValueSettings::IID, IPlacementSettings::IID})
      Overrides.push_back(std::make_unique<TServiceOverride>(IID, Served));
  }

  // The order matters: the view model and the window go while the settings are still served, then
  // the overrides, and last the settings object that the overrides point to without owning it.
  void TearDown() override {
    // Both are QPointers, so they are null when a test or an accepted close has already deleted
    // the object, and deleting null does nothing.
    delete ViewModel.data();
    delete Form.data();
    Overrides.clear();
    Settings.reset();
    UnregisterClass(&TTesseraDesignViewModel::staticMetaObject);
    // These values are process-wide. The settings tests change several of them through the
    // bindings, and without the reset the next test in the same process would start from those
    // values.
    SetIdentifierQuoteChars(QStringLiteral("[]"));
    SQLFormatOptions() = TSQLFormatOptions();
    StorageOptions() = TStorageOptions();
    SetMaxBlobSize(100000);
    SetGridThumbTracking(true);
    SetAsyncShutdown(false);
  }

  /// The view model and its window, as the program makes them.
  void MakeWindow() {
    // An ASSERT in this helper returns from the helper alone, not from the test that called it.
    ViewModel = new TTesseraMainViewModel();
    for (TOrloAction *Action : *ViewModel->Actions())
      if (!Action->OnExecute()) {
        // An action without a handler gets one that notes its name, and its disabled reason is
        // cleared, so that the enabled states checked later come from the command rules and not
        // from a missing handler. The lambda holds the fixture, which is why the view model must
        // be gone before the fixture is.
        Action->SetOnExecute(TNotifyEvent(this, Action, [this, Action](QObject *) { Executed << Action->Name(); }));
        Action->SetDisabledReason(QString());
      }
    Form = qobject_cast<QWidget *>(TViewFactory::CreateView(ViewModel));
    ASSERT_TRUE(Form);
    // Fetched anew for each window: the pointer is not owned and is stale once the form is
    // deleted.
    Panel = TTesseraMainViewPanel::Instance();
    ASSERT_TRUE(Panel);
    // Lets the work queued while binding run, so that tests start from a settled window.
    RunDeferredCalls();
  }

  /// Opens the fixture database and answers its model.
  TDLSQLiteMetadata *OpenFixture(const QString &Name = QStringLiteral("shop.db")) {
    const QString File = Work.filePath(Name);
    // WriteOnly truncates, and SQLite takes an empty file for a new database. The rule table opens
    // shop.db again for case after case in the same directory; without the truncation the second
    // "create table t1" would fail because the table exists.
    QFile(File).open(QIODevice::WriteOnly);
    // The alias is the name up to its first dot: "shop.db" gives "shop", which the status test
    // later expects in "Database: shop".
    ViewModel->MetadataList()->OpenDatabase(File, Name.section(QLatin1Char('.'), 0, 0), false, QByteArray());
    // Relies on a newly opened database becoming the current one.
    TDLSQLiteMetadata *Metadata = ViewModel->CurrentMetadata();
    TDLSQLiteDatabase *Db = Metadata->Database();
    Db->Execute(QStringLiteral("create table t1(id integer primary key, a text, b blob)"));
    Db->Execute(QStringLiteral("create table t2(id integer primary key)"));
    Db->Execute(QStringLiteral("create view v1 as select * from t1"));
    Db->Execute(QStringLiteral("insert into t1(a) values ('x'), ('y')"));
    // The statements went straight to the connection, so the schema model must be read again
    // before Tables() and Views() can list the new objects.
    Metadata->Refresh();
    return Metadata;
  }

  static QObject *Named(TOrloObjectListBase *List, const char *Name) {
    // Compares names exactly and gives the first match, or null when there is none. The cast is
    // not checked, so the list must hold nothing but metadata items.
    for (int Index = 0; Index < List->Count(); ++Index)
      if (qobject_cast<TMetadataBaseItem *>(List->GetItem(Index))->Name() == QLatin1String(Name))
        return List->GetItem(Index);
    return nullptr;
  }

  TOrloAction *Action(const char *Name) const { return ViewModel->Actions()->GetItemByName(QLatin1String(Name)); }

  // Declared first and therefore destroyed last, after the members that may still use files in the
  // directory.
  QTemporaryDir Work;
  std::unique_ptr<TTesseraSettings> Settings;
  std::vector<std::unique_ptr<TServiceOverride>> Overrides;
  // Guarded pointers, because tests delete the view model themselves or have it freed by closing
  // the window. They turn null then, which tests and TearDown rely on.
  QPointer<TTesseraMainViewModel> ViewModel;
  QPointer<QWidget> Form;
  // Set by MakeWindow and owned by neither the fixture nor the test.
  TTesseraMainViewPanel *Panel = nullptr;
  QStringList Executed;
};

} // namespace

// The values are written before the window exists, so no change notification can carry them: they
// arrive only if binding applies the current values at once.
TEST_F(MainViewFactory, SettingsValuesAreAppliedWhenBinding) {
  Settings->SetQuoteChars(qcDoubleQuotes);
  Settings->SetCapitalization(cpLowerCase);
  Settings->SetTabWidth(4);
  Settings->SetMaxBlobSize(5000);
  Settings->SetThumbTracking(false);
  Settings->SetTimeType(ttNumeric);
  Settings->SetNumTimeType(ntUnixTimeSec);
  Settings->SetGuidType(gtTextWithBraces);
  Settings->SetCellSelect(true);
  Settings->SetShowImages(true);
  Settings->SetDblClickOpensRecordEditor(true);
  MakeWindow();

  // The string holds an opening and a closing character. For double quotes both are the same,
  // hence two quotes; the bracket style is "[]".
  EXPECT_EQ(IdentifierQuoteChars(), QStringLiteral("\"\""));
  EXPECT_EQ(SQLFormatOptions().KeywordCase, lcLowerCase);
  EXPECT_EQ(SQLFormatOptions().FunctionCase, lcLowerCase);
  EXPECT_EQ(SQLFormatOptions().Indent, 4);
  EXPECT_EQ(MaxBlobSize(), 5000);
  EXPECT_FALSE(GridThumbTracking());
  EXPECT_EQ(StorageOptions().TimeType, ttNumeric);
  EXPECT_EQ(StorageOptions().NumTimeType, ntUnixTimeSec);
  EXPECT_EQ(StorageOptions().GuidType, gtTextWithBraces);
  EXPECT_TRUE(ViewModel->CellSelect());
  // The caption offers the mode to switch to, not the one in force: with cell select on it names
  // row select.
  EXPECT_EQ(Action("acToggleCellSelect")->Caption(), QStringLiteral("Switch to Row Select Mode"));
  EXPECT_TRUE(ViewModel->ShowImages());
  EXPECT_TRUE(ViewModel->DblClickOpensRecordEditor());
  EXPECT_EQ(GetCompletionProposal()->Font()->Name(), Settings->EditorFont()->Name());
}

// Follows a setting through to generated SQL. The same call gives [main].[my t] with upper-case
// keywords first, then "main"."my t" with lower-case ones, with nothing but the two settings
// changed in between.
TEST_F(MainViewFactory, QuotePairAndKeywordCaseReachSQLGeneration) {
  MakeWindow();
  EXPECT_EQ(GetDropTableSQL(QStringLiteral("main"), QStringLiteral("my t")), QStringLiteral("DROP TABLE IF EXISTS [main].[my t]"));
  Settings->SetQuoteChars(qcDoubleQuotes);
  Settings->SetCapitalization(cpLowerCase);
  EXPECT_EQ(GetDropTableSQL(QStringLiteral("main"), QStringLiteral("my t")),
            QStringLiteral("drop table if exists \"main\".\"my t\""));
  // The two settings always act, also when written with the value they hold.
  SetIdentifierQuoteChars(QStringLiteral("[]"));
  // The global pair was reset behind the setting's back while the setting still holds double
  // quotes. The check below therefore passes only if an equal write is acted on instead of being
  // dropped as no change.
  Settings->SetQuoteChars(qcDoubleQuotes);
  ViewModel->SetQuoteChars(qcDoubleQuotes);
  EXPECT_EQ(IdentifierQuoteChars(), QStringLiteral("\"\""));
}

TEST_F(MainViewFactory, TitleFollowsTheViewModel) {
  MakeWindow();
  EXPECT_EQ(Form->windowTitle(), ViewModel->Title());
  EXPECT_TRUE(Form->windowTitle().startsWith(QStringLiteral("Tessera Meridian 5.4")));
  ViewModel->SetTitle(QStringLiteral("Other"));
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Other"));
}

TEST_F(MainViewFactory, StatusTextsReachTheWindow) {
  MakeWindow();
  EXPECT_EQ(Panel->DriverLabelCaption(), ViewModel->DriverDescription());
  // The database text is delayed, so it is waited for, while the driver text is there as soon as
  // the window is. The 2000 ms are an upper limit, not a fixed pause.
  EXPECT_TRUE(QTest::qWaitFor([this] { return Panel->DatabaseLabelCaption() == QStringLiteral("No database"); }, 2000));
  // These three are read back without running the event loop, so their bindings must pass a change
  // on at once.
  ViewModel->SetQueryStatus(QStringLiteral("Busy"));
  ViewModel->SetRecordNumberStatus(QStringLiteral("Record 1 of 2"));
  ViewModel->SetRowsAffectedStatus(QStringLiteral("3 rows"));
  EXPECT_EQ(Panel->QueryStatus(), QStringLiteral("Busy"));
  EXPECT_EQ(Panel->RecordNumberStatus(), QStringLiteral("Record 1 of 2"));
  EXPECT_EQ(Panel->RowsAffectedStatus(), QStringLiteral("3 rows"));

  // The descriptions follow the current database and object once 100 ms have passed without a change.
  TDLSQLiteMetadata *Metadata = OpenFixture();
  ViewModel->MetadataList()->SetCurrentItem(Named(Metadata->Tables(), "t1"));
  // The database and file texts are compared after this without another wait, so they must have
  // arrived by the time the item label has text.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Panel->ItemLabelCaption().isEmpty(); }, 2000));
  EXPECT_EQ(Panel->ItemLabelCaption(), QStringLiteral("Table: t1"));
  EXPECT_EQ(Panel->DatabaseLabelCaption(), QStringLiteral("Database: shop"));
  EXPECT_EQ(Panel->FileDescription(), QStringLiteral("File: ") + Work.filePath(QStringLiteral("shop.db")));
  ViewModel->MetadataList()->SetCurrentItem(Named(Metadata->Views(), "v1"));
  // Waits for the exact text, because the label still shows "Table: t1" and a test for "not empty"
  // would succeed too early.
  EXPECT_TRUE(QTest::qWaitFor([this] { return Panel->ItemLabelCaption() == QStringLiteral("View: v1"); }, 2000));
}

TEST_F(MainViewFactory, CurrentItemSelectionAndCellSelectGoBothWays) {
  MakeWindow();
  TDLSQLiteMetadata *Metadata = OpenFixture();
  QObject *T1 = Named(Metadata->Tables(), "t1");
  QObject *T2 = Named(Metadata->Tables(), "t2");
  ViewModel->MetadataList()->SetCurrentItem(T1);
  // First from the view model to the window, then back: a choice made in the window must change
  // both the list's current item and the view model's current object.
  EXPECT_EQ(Panel->CurrentItem(), T1);
  Panel->SetCurrentItem(T2);
  EXPECT_EQ(ViewModel->MetadataList()->CurrentItem(), T2);
  EXPECT_EQ(ViewModel->CurrentObject(), T2);

  // The tree's selection: the same list object with new content, announced by the window.
  auto *Selected = qobject_cast<TOrloObjectListBase *>(Panel->Selection());
  ASSERT_TRUE(Selected);
  Selected->Clear();
  Selected->Add(T1);
  Selected->Add(T2);
  // The list object stays the same and only its content changed, so comparing pointers would show
  // no difference. The window has to announce the property by hand for the binding to read it
  // again.
  Panel->NotifyPropertyChanged(Panel, QStringLiteral("Selection"));
  EXPECT_EQ(ViewModel->SelectedTableCount(), 2);
  // The count is right at once, but the captions are set in the deferred pass and need the event
  // loop.
  RunDeferredCalls();
  EXPECT_EQ(Action("acReindexTable")->Caption(), QStringLiteral("Reindex Selected Tables"));
  Selected->Clear();
  Panel->NotifyPropertyChanged(Panel, QStringLiteral("Selection"));
  EXPECT_EQ(ViewModel->SelectedTableCount(), 0);

  Settings->SetCellSelect(true);
  EXPECT_TRUE(ViewModel->CellSelect());
  // The setting was switched on above and reached the view model; now the change starts in the
  // view model and must be written back to the setting.
  ViewModel->SetCellSelect(false);
  EXPECT_FALSE(Settings->CellSelect());
  EXPECT_EQ(Action("acToggleCellSelect")->Caption(), QStringLiteral("Switch to Cell Select Mode"));
}

TEST_F(MainViewFactory, DesignModifiedDisablesTheUserInterface) {
  MakeWindow();
  OpenFixture();
  // Lets the pass caused by opening the database finish, so that acVacuum is known to be enabled
  // before the design is marked as modified. Otherwise its being disabled later would prove
  // nothing.
  RunDeferredCalls();
  EXPECT_TRUE(Action("acVacuum")->Enabled());
  ViewModel->SetDesignModified(true);
  RunDeferredCalls();
  EXPECT_TRUE(Panel->DisableUI());
  EXPECT_EQ(Panel->QueryStatus(), QStringLiteral("Modified - click apply to save changes."));
  EXPECT_FALSE(Action("acVacuum")->Enabled());
  EXPECT_FALSE(Action("acFileOpen")->Enabled());
  EXPECT_TRUE(Action("acRunAnalyzer")->Enabled()) << "its rule does not ask for an unmodified design";
  // Taking the flag back must undo the whole effect: the window is usable, the status reads
  // "Ready" and acVacuum is enabled again.
  ViewModel->SetDesignModified(false);
  RunDeferredCalls();
  EXPECT_FALSE(Panel->DisableUI());
  EXPECT_EQ(Panel->QueryStatus(), QStringLiteral("Ready"));
  EXPECT_TRUE(Action("acVacuum")->Enabled());
}

TEST_F(MainViewFactory, EveryTabViewModelHasATabAndLaterSQLTabsArePagesOfTheSQLTab) {
  MakeWindow();
  for (const TViewModel *Tab : *ViewModel->ViewModels())
    EXPECT_TRUE(Tab->FViewContainer) << ClassName(Tab).toStdString();

  auto Added = std::make_unique<TTesseraSQLViewModel>();
  // The raw pointer is taken before the move, because Add takes over ownership and leaves Added
  // empty.
  TTesseraSQLViewModel *SQLTab = Added.get();
  ViewModel->ViewModels()->Add(std::unique_ptr<TViewModel>(std::move(Added)));
  // Guarded, so that the removal below can be seen to destroy the page.
  QPointer<QObject> Page = SQLTab->FViewContainer;
  ASSERT_TRUE(Page);
  // Index 7 has to be the first SQL tab, so this depends on the order in which the main view model
  // makes its tabs.
  auto *FirstPage = qobject_cast<QWidget *>(ViewModel->ViewModels()->Items(7)->FViewContainer);
  ASSERT_TRUE(FirstPage);
  EXPECT_EQ(qobject_cast<QWidget *>(Page.data())->parentWidget(), FirstPage->parentWidget())
      << "both SQL tabs are pages of one page control";
  ViewModel->ViewModels()->Remove(SQLTab);
  EXPECT_FALSE(Page);
  EXPECT_TRUE(FirstPage);

  // A class without a view factory must end in an exception. The expected message names the class
  // without its namespace, although it is declared inside MainViewFactoryStandIns.
  try {
    ViewModel->ViewModels()->Add(std::unique_ptr<TViewModel>(std::make_unique<TUnknownTabViewModel>()));
    FAIL() << "a tab view model without a view factory must be refused";
  } catch (const std::exception &E) {
    EXPECT_STREQ(E.what(), "View factory class not found for TUnknownTabViewModel");
  }
}

TEST_F(MainViewFactory, TheTreeModelLivesWhileEitherHoldsIt) {
  // A weak pointer watches the model without becoming a holder itself, which would keep it alive
  // and spoil the check.
  std::weak_ptr<QObject> Made;
  bool ListAliveAtDestruction = false;
  // Must be installed before MakeWindow. The model notes, while it is being destroyed, whether the
  // metadata list it was made for still exists; a model outliving its list would leave the flag
  // false.
  TTesseraMainViewModel::SetTreeViewAdapterFactory([&](TMetadataList *List) {
    auto Model = std::make_shared<QObject>();
    QPointer<TMetadataList> Watched(List);
    QObject::connect(Model.get(), &QObject::destroyed, [&ListAliveAtDestruction, Watched] {
      ListAliveAtDestruction = !Watched.isNull();
    });
    Made = Model;
    return Model;
  });
  MakeWindow();
  // The factory is static and its lambda refers to locals of this test, so it is taken back as
  // soon as the window is made and before an assertion can leave the test.
  TTesseraMainViewModel::SetTreeViewAdapterFactory({});
  ASSERT_FALSE(Made.expired());
  EXPECT_EQ(Panel->TreeViewAdapter(), Made.lock().get());
  // The view model is deleted while the window lives on. The model can expire here only if the
  // window drops its share too.
  delete ViewModel.data();
  EXPECT_TRUE(Made.expired()) << "the window lets go when the view model announces the model gone";
  EXPECT_TRUE(ListAliveAtDestruction);
  EXPECT_EQ(Panel->TreeViewAdapter(), nullptr);
}

TEST_F(MainViewFactory, TypeMappingsReachEveryConnectionAndAnEqualTableChangesNothing) {
  MakeWindow();
  TDLSQLiteMetadata *Metadata = OpenFixture();
  ViewModel->MetadataList()->SetCurrentItem(Named(Metadata->Tables(), "t2"));
  int Fired = 0;
  // Counts the announcements, so that one change can be told from none and from several.
  ViewModel->SetOnTypeMappingsChanged(TNotifyEvent(this, &Fired, [&Fired](QObject *) { ++Fired; }));
  // With at least two mappings, the shortened table below still has one left.
  ASSERT_GT(ViewModel->TypeMappings()->Count(), 1);

  TDLTypeMappingsExt Same;
  // A separate object with equal content: the view model has to compare what the tables hold, not
  // their addresses, to stay silent.
  Same.Assign(*ViewModel->TypeMappings());
  ViewModel->SetTypeMappings(&Same);
  EXPECT_EQ(Fired, 0);

  TDLTypeMappingsExt Fewer;
  Fewer.Assign(*ViewModel->TypeMappings());
  // One mapping less is enough to make the tables differ. The same count must then be found in the
  // view model and in the open connection.
  Fewer.Delete(0);
  ViewModel->SetTypeMappings(&Fewer);
  EXPECT_EQ(Fired, 1);
  EXPECT_EQ(ViewModel->TypeMappings()->Count(), Fewer.Count());
  EXPECT_EQ(Metadata->Database()->TypeMappings()->Count(), Fewer.Count());
  ASSERT_TRUE(ViewModel->CurrentObject());
  // Compared by name, because reading the schema again may replace the item objects, so a pointer
  // kept from before could not be relied on.
  EXPECT_EQ(qobject_cast<TMetadataBaseItem *>(ViewModel->CurrentObject())->Name(), QStringLiteral("t2"))
      << "the schema model was read again and the same item selected";
}

TEST_F(MainViewFactory, TheFormsCloseAsksTheViewModel) {
  MakeWindow();
  Form->show();
  TDLSQLiteMetadata *Metadata = OpenFixture();
  // An open transaction is what makes the close ask a question. Without it there would be nothing
  // to answer.
  Metadata->Database()->Execute(QStringLiteral("begin"));
  {
    // The answerer has to exist before close() is called, since the question comes up during the
    // closing. Its own block ends it before the next one is made with a different answer.
    TestSupport::TDialogAnswerer Answerer;
    Answerer.AnswerOption(2);
    Form->close();
    RunDeferredCalls();
    EXPECT_TRUE(Form->isVisible()) << "a cancelled close keeps the window";
    EXPECT_TRUE(ViewModel);
    ASSERT_EQ(Answerer.Questions.size(), 1u);
    EXPECT_EQ(Answerer.Questions[0].Caption, QStringLiteral("Active transaction"));
  }
  {
    TestSupport::TDialogAnswerer Answerer;
    // Option 1 lets the close go on, where option 2 above cancelled it. The transaction is still
    // open, so the second attempt meets the same situation.
    Answerer.AnswerOption(1);
    Form->close();
    RunDeferredCalls();
  }
  // The window is hidden but must still exist here, since it is asked for its visibility. TearDown
  // deletes it, while the view model is already gone.
  EXPECT_FALSE(Form->isVisible());
  EXPECT_FALSE(ViewModel) << "an accepted close frees the view model";
}

// --- command state ------------------------------------------------------------------------------------

namespace {

// What a case's setup may work with. Nothing in it is owned: Selection, Host and DataSet are
// locals of one round of the loop, and Metadata is null when the case opens no database.
struct TStateContext {
  TTesseraMainViewModel *VM;
  TTesseraMainViewPanel *Panel;
  TDLSQLiteMetadata *Metadata;
  TOrloObjectListBase *Selection;
  QWidget *Host;
  TDLSQLDataSet *DataSet;
};

struct TExpected {
  const char *Action;
  bool Enabled;
};

// One row of the rule table. Setup brings the window into a state and the lists name what is
// checked afterwards. An empty list means that the aspect is not checked, not that nothing is
// expected.
struct TStateCase {
  const char *Name;
  bool OpenDatabase;
  std::function<void(TStateContext &)> Setup;
  std::vector<TExpected> Enabled;
  std::vector<std::pair<const char *, bool>> Visible;
  std::vector<std::pair<const char *, const char *>> Captions;
  std::vector<std::pair<const char *, TShortCut>> Shortcuts;
};

// Selects the named tables or views, tables being searched first. A null Current leaves the
// current item as it is. The case must have opened its database, because Metadata is used without
// a check.
void SelectObjects(TStateContext &C, std::initializer_list<const char *> Names, const char *Current) {
  QList<QObject *> Found;
  for (const char *Name : Names) {
    QObject *Item = nullptr;
    for (TOrloObjectListBase *List : {static_cast<TOrloObjectListBase *>(C.Metadata->Tables()),
                                      static_cast<TOrloObjectListBase *>(C.Metadata->Views())})
      for (int Index = 0; Index < List->Count() && !Item; ++Index)
        if (qobject_cast<TMetadataBaseItem *>(List->GetItem(Index))->Name() == QLatin1String(Name))
          Item = List->GetItem(Index);
    // Leaves this helper alone. The case then goes on without its selection, so look at this
    // failure before the ones that follow it.
    ASSERT_TRUE(Item) << Name;
    Found << Item;
    if (Current && QLatin1String(Name) == QLatin1String(Current))
      C.VM->MetadataList()->SetCurrentItem(Item);
  }
  // The object tree answers a new current item with its own selection from the event loop; the selection of
  // the case is given after that.
  RunDeferredCalls();
  for (QObject *Item : Found)
    C.Selection->Add(Item);
  C.VM->SetSelection(C.Selection);
}

} // namespace

// Each case gets a new window and, if it asks for one, a fresh database, so that no state carries
// over from one row to the next.
TEST_F(MainViewFactory, CommandStateFollowsTheRuleTable) {
  const std::vector<TStateCase> Cases = {
      {"NoDatabase", false, [](TStateContext &) {},
       {{"acFileOpen", true}, {"acFileClose", false}, {"acVacuum", false}, {"acBeginTransaction", false},
        {"acRunAnalyzer", false}, {"acCopyItem", false}, {"acDeleteItem_Menu", false}, {"acCopyText", false},
        {"acFind", false}},
       {{"acRecordEditor", true}},
       {{"acRenameTable", "Rename Table"}, {"acReindexTable", "Reindex Table"}, {"acEmptyTable", "Empty Table"},
        {"acDeleteItem", "Delete"}, {"acDeleteItem_Menu", "Delete"}},
       {{"acDeleteItem", Del}, {"acDeleteSelectedRows", Del}, {"acCopyRecords", CtrlC}, {"acPasteItem", CtrlV}}},
      {"OneTableSelectedInTheTree", true,
       [](TStateContext &C) {
         SelectObjects(C, {"t1"}, "t1");
         // With the tree as active control acDeleteItem is enabled. The next case sets no active
         // control and expects it disabled, while acDeleteItem_Menu stays enabled there.
         C.VM->SetActiveControl(C.Panel->TreeView());
       },
       {{"acFileClose", true}, {"acVacuum", true}, {"acRepair", true}, {"acRenameTable", true},
        {"acReindexTable", true}, {"acEmptyTable", true}, {"acDeleteItem", true}, {"acDeleteItem_Menu", true},
        {"acCopyItem", true}, {"acBeginTransaction", true}, {"acCommit", false}, {"acFileDetach", false}},
       {},
       {{"acRenameTable", "Rename Table t1"}, {"acReindexTable", "Reindex Table t1"},
        {"acEmptyTable", "Empty Table t1"}, {"acDeleteItem", "Delete Table t1"},
        {"acDeleteItem_Menu", "Delete Table t1"}},
       {}},
      {"TwoObjectsSelectedOutsideTheTree", true,
       [](TStateContext &C) { SelectObjects(C, {"t1", "v1"}, "v1"); },
       {{"acDeleteItem", false}, {"acDeleteItem_Menu", true}, {"acRenameTable", false}, {"acCopyItem", true}},
       {},
       {{"acReindexTable", "Reindex Table"}, {"acDeleteItem", "Delete Selected Objects"},
        {"acRenameTable", "Rename Table"}},
       {}},
      {"TwoTablesSelected", true, [](TStateContext &C) { SelectObjects(C, {"t1", "t2"}, "t1"); },
       {}, {},
       {{"acReindexTable", "Reindex Selected Tables"}, {"acEmptyTable", "Empty Selected Tables"},
        {"acDeleteItem", "Delete Selected Objects"}},
       {}},
      {"InMemoryDatabase", false,
       [](TStateContext &C) {
         // The case opens the database itself, since the fixture's one is a file. Vacuum remains
         // possible in memory, while repair, backup and the analyzer are expected to be disabled.
         C.VM->MetadataList()->OpenDatabase(QStringLiteral(":memory:"), QStringLiteral("memory"), false, QByteArray());
       },
       {{"acVacuum", true}, {"acRepair", false}, {"acBackup", false}, {"acRunAnalyzer", false}}, {}, {}, {}},
      {"Transaction", true, [](TStateContext &C) { C.Metadata->Database()->Execute(QStringLiteral("begin")); },
       {{"acBeginTransaction", false}, {"acCommit", true}, {"acRollback", true}, {"acReleaseSavepoint", false}},
       {}, {}, {}},
      {"Savepoint", true,
       [](TStateContext &C) { C.Metadata->Database()->Execute(QStringLiteral("savepoint sp1")); },
       {{"acReleaseSavepoint", true}, {"acRollbackToSavepoint", true}, {"acCommit", true}}, {}, {}, {}},
      {"AttachedSchema", true,
       [](TStateContext &C) { C.Metadata->Database()->Execute(QStringLiteral("attach ':memory:' as aux")); },
       {{"acFileDetach", true}}, {}, {}, {}},
      {"DesignModified", true,
       [](TStateContext &C) {
         // The same selection and active control as in OneTableSelectedInTheTree, where these
         // item, vacuum and transaction commands are enabled. The modified design is therefore the
         // one difference that disables them here.
         SelectObjects(C, {"t1"}, "t1");
         C.VM->SetActiveControl(C.Panel->TreeView());
         C.VM->SetDesignModified(true);
       },
       {{"acVacuum", false}, {"acFileOpen", false}, {"acCopyItem", false}, {"acDeleteItem", false},
        {"acRenameTable", false}, {"acBeginTransaction", false}, {"acRunAnalyzer", true}},
       {}, {}, {}},
      {"GridWithRows", true,
       [](TStateContext &C) {
         C.DataSet->SetDatabase(C.Metadata->Database());
         C.DataSet->SetSQLStr(QStringLiteral("select * from t1"));
         C.DataSet->Open();
         C.VM->SetCurrentDataSet(C.DataSet);
         // The grid is a child of Host and is destroyed with it at the end of the round, after the
         // view model has been told to forget it.
         auto *Grid = new TFakeGrid(C.Host);
         C.VM->SetCurrentGrid(Grid);
         C.VM->SetActiveControl(Grid);
       },
       {{"acCopyRecords", true}, {"acPasteRecords", true}, {"acDeleteSelectedRows", true}, {"acRecordEditor", true},
        {"acExportToJSON", true}, {"acFind", true}, {"acGenerateSelectStatementToClipboard", true},
        {"acImageEditor", false}, {"acCopyText", false}},
       {{"acRecordEditor", true}, {"acCopyRecords", true}}, {},
       {{"acDeleteSelectedRows", Del}, {"acCopyRecords", CtrlC}, {"acPasteRecords", CtrlV}}},
      {"FilterRow", true,
       [](TStateContext &C) {
         C.DataSet->SetDatabase(C.Metadata->Database());
         C.DataSet->SetSQLStr(QStringLiteral("select * from t1"));
         C.DataSet->Open();
         C.VM->SetCurrentDataSet(C.DataSet);
         auto *Grid = new TFakeGrid(C.Host);
         // Set before the grid is handed over, because the property announces no change. The
         // record commands are then disabled and the listed shortcuts cleared to 0, which leaves
         // those keys to the filter row.
         Grid->FilterRowFocused = true;
         C.VM->SetCurrentGrid(Grid);
       },
       {{"acCopyRecords", false}, {"acRecordEditor", false}, {"acExportToJSON", false}, {"acSelectColumns", true},
        {"acFind", false}},
       {{"acRecordEditor", false}, {"acCopyRecords", false}, {"acSetCellsToNull", false}, {"acCloneRecord", false}},
       {},
       {{"acDeleteItem", 0}, {"acDeleteSelectedRows", 0}, {"acDeleteText", 0}, {"acCopyRecords", 0},
        {"acPasteRecords", 0}, {"acCutText", 0}, {"acCopyText", 0}, {"acPasteText", 0}, {"acCopyItem", 0},
        {"acPasteItem", 0}}},
      {"TextFocus", true,
       [](TStateContext &C) {
         // A table is selected on purpose: with the focus in a text editor acCopyItem and
         // acDeleteItem must be disabled in spite of it, and CtrlC belongs to acCopyText.
         SelectObjects(C, {"t1"}, "t1");
         auto *Editor = new QPlainTextEdit(C.Host);
         C.VM->SetActiveControl(Editor);
         C.VM->SetSelectedSQL(QStringLiteral(" select 1 "));
       },
       {{"acCopyText", true}, {"acPasteText", true}, {"acCutText", true}, {"acFind", true}, {"acReplace", true},
        {"acCopyItem", false}, {"acDeleteItem", false}, {"acExecuteSQL", true}, {"acFormatSQL", true}, {"acStopQuery", false}},
       {}, {},
       {{"acCopyText", CtrlC}, {"acCutText", 0x4000 | 'X'}}},
      {"SQLMemoViewportFocus", true,
       [](TStateContext &C) {
         SelectObjects(C, {"t1"}, "t1");
         auto *Memo = new TOrloSynMemo(C.Host);
         // In a scroll area the focus may be reported for the viewport, a child of the memo. The
         // view model has to recognise the memo from there for acFind and acReplace to be enabled.
         C.VM->SetActiveControl(Memo->viewport());
       },
       {{"acFind", true}, {"acReplace", true}, {"acCopyItem", false}},
       {}, {}, {}},
      {"ReadOnlySQLMemoFocus", true,
       [](TStateContext &C) {
         SelectObjects(C, {"t1"}, "t1");
         auto *Memo = new TOrloSynMemo(C.Host);
         // Differs from the case before in the read-only memo: searching stays possible, replacing
         // does not.
         Memo->setReadOnly(true);
         C.VM->SetActiveControl(Memo->viewport());
       },
       {{"acFind", true}, {"acReplace", false}},
       {}, {}, {}},
      {"GridEditing", true,
       [](TStateContext &C) {
         C.DataSet->SetDatabase(C.Metadata->Database());
         C.DataSet->SetSQLStr(QStringLiteral("select * from t1"));
         C.DataSet->Open();
         C.DataSet->Edit();
         C.VM->SetCurrentDataSet(C.DataSet);
         auto *Grid = new TFakeGrid(C.Host);
         C.VM->SetCurrentGrid(Grid);
         // The line edit is a child of the grid, as a cell's editor would be. Although it is a
         // text control, acCopyText is expected to be disabled, and the listed shortcuts are
         // cleared.
         C.VM->SetActiveControl(new QLineEdit(Grid));
         C.VM->SetIsGridEditing(true);
       },
       {{"acCopyRecords", false}, {"acPasteRecords", false}, {"acRecordEditor", true}, {"acCopyText", false}},
       {{"acRecordEditor", true}}, {},
       {{"acCopyRecords", 0}, {"acDeleteSelectedRows", 0}, {"acPasteText", 0}}},
      {"ObjectsOfTwoDatabases", true,
       [](TStateContext &C) {
         SelectObjects(C, {"t1"}, nullptr);
         const QString Other = C.Metadata->Database()->FileName() + QStringLiteral(".2");
         // As in OpenFixture, the file is emptied first, so the create statement below works on a
         // new database.
         QFile(Other).open(QIODevice::WriteOnly);
         C.VM->MetadataList()->OpenDatabase(Other, QStringLiteral("other"), false, QByteArray());
         // Opening made the second database current, so this is its model, while C.Metadata still
         // stands for the first.
         TDLSQLiteMetadata *Second = C.VM->CurrentMetadata();
         Second->Database()->Execute(QStringLiteral("create table t1(x)"));
         Second->Refresh();
         C.Selection->Add(Second->Tables()->GetItem(0));
         // The selection now holds two tables named t1, one from each database. The changed list
         // is handed over again before the state is judged.
         C.VM->SetSelection(C.Selection);
       },
       {{"acCopyItem", false}}, {}, {}, {}},
      {"ObjectsOnTheClipboard", true,
       [](TStateContext &C) { C.VM->SetClipboardHasObjects(true); },
       {{"acPasteItem", true}}, {}, {}, {}},
  };

  for (const TStateCase &Case : Cases) {
    // Adds the case's name to failures inside the round; the checks themselves would report just
    // the action.
    SCOPED_TRACE(Case.Name);
    MakeWindow();
    QWidget Host;
    TOrloObjectListBase Selection(false);
    TDLSQLDataSet DataSet;
    TStateContext Context{ViewModel, Panel, Case.OpenDatabase ? OpenFixture() : nullptr, &Selection, &Host,
                          &DataSet};
    Case.Setup(Context);
    // Command state is worked out in a deferred pass, so checking before this would see the state
    // from before the setup.
    RunDeferredCalls();
    for (const TExpected &E : Case.Enabled) {
      ASSERT_TRUE(Action(E.Action)) << E.Action;
      EXPECT_EQ(Action(E.Action)->Enabled(), E.Enabled) << E.Action;
    }
    for (const auto &[Name, Visible] : Case.Visible)
      EXPECT_EQ(Action(Name)->Visible(), Visible) << Name;
    for (const auto &[Name, Caption] : Case.Captions)
      EXPECT_EQ(Action(Name)->Caption(), QString::fromUtf8(Caption)) << Name;
    for (const auto &[Name, Key] : Case.Shortcuts)
      EXPECT_EQ(Action(Name)->Shortcut(), Key) << Name;

    // Selection, Host and DataSet end with this round, and the view model must not keep pointers
    // to them. They are taken away while they still exist, then the dataset is closed.
    ViewModel->SetCurrentDataSet(nullptr);
    ViewModel->SetSelection(nullptr);
    ViewModel->SetActiveControl(nullptr);
    ViewModel->SetCurrentGrid(nullptr);
    DataSet.Close();
    // The guarded pointers become null here, so the next MakeWindow starts afresh and TearDown
    // finds nothing left to delete after the last case.
    delete ViewModel.data();
    delete Form.data();
  }
}

TEST_F(MainViewFactory, ABurstOfChangesMakesOnePass) {
  MakeWindow();
  TDLSQLiteMetadata *Metadata = OpenFixture();
  RunDeferredCalls();
  // Read after the queue has been emptied, so that a pass still due from opening the database is
  // not counted as part of the burst.
  const int Before = ViewModel->EnableActionsCount();
  QObject *T1 = Named(Metadata->Tables(), "t1");
  QObject *T2 = Named(Metadata->Tables(), "t2");
  // Five setters take turns, ten calls each, and the values differ from call to call so that the
  // calls are real changes. The extension is T2 for 0, T1 for 5 and T2 for 10; the modified flag
  // is true for 4 and false for 9, and ends false at 49.
  for (int Change = 0; Change < 50; ++Change) {
    switch (Change % 5) {
    case 0:
      ViewModel->SetCurrentExtension(Change % 2 ? T1 : T2);
      break;
    case 1:
      ViewModel->SetSelectedSQL(QStringLiteral("select %1").arg(Change));
      break;
    case 2:
      ViewModel->SetIsGridEditing(Change % 2 == 0);
      break;
    case 3:
      ViewModel->SetCurrentSQLLine(QString::number(Change));
      break;
    default:
      ViewModel->SetDesignModified(Change % 2 == 0);
      break;
    }
  }
  EXPECT_EQ(ViewModel->EnableActionsCount(), Before) << "no pass inside the burst";
  RunDeferredCalls();
  // Fifty changes add exactly one to the counter: the first request has to queue a pass and the
  // later ones must join it.
  EXPECT_EQ(ViewModel->EnableActionsCount(), Before + 1);
}

TEST_F(MainViewFactory, TheClipboardFlagFollowsTheClipboard) {
  MakeWindow();
  // Not deleted here, because the clipboard takes ownership in setMimeData.
  auto *Data = new QMimeData();
  Data->setData(QStringLiteral("application/x-tessera-objects"), QByteArray("object TClipObjects\r\nend\r\n"));
  QGuiApplication::clipboard()->setMimeData(Data);
  // Waits instead of checking at once, since news of a clipboard change may come through the event
  // loop.
  EXPECT_TRUE(QTest::qWaitFor([this] { return ViewModel->ClipboardHasObjects(); }, 2000));
  // Plain text replaces the whole clipboard content, so the objects format is gone and the flag
  // must fall back to false.
  QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
  EXPECT_TRUE(QTest::qWaitFor([this] { return !ViewModel->ClipboardHasObjects(); }, 2000));
}

TEST_F(MainViewFactory, RecordNumberStatusShowsTheRowAndTheCount) {
  MakeWindow();
  TDLSQLiteMetadata *Metadata = OpenFixture();
  TDLSQLDataSet DataSet;
  DataSet.SetDatabase(Metadata->Database());
  DataSet.SetSQLStr(QStringLiteral("select * from t1"));
  DataSet.Open();
  ViewModel->SetCurrentDataSet(&DataSet);
  RunDeferredCalls();
  // With two rows in t1 the dataset knows its count after opening, which is the condition for the
  // "of 2" text.
  ASSERT_TRUE(DataSet.ValidRecordCount());
  EXPECT_EQ(Panel->RecordNumberStatus(), QStringLiteral("Record 1 of 2"));
  DataSet.Next();
  RunDeferredCalls();
  EXPECT_TRUE(Panel->RecordNumberStatus().startsWith(QStringLiteral("Record 2 of")));
  DataSet.Close();
  RunDeferredCalls();
  EXPECT_EQ(Panel->RecordNumberStatus(), QString());

  // Rows not counted: the rows seen, never a guess as a count; read to their end, the count.
  DataSet.SetSQLStr(QStringLiteral("with recursive n(x) as (select 1 union all select x + 1 from n where x < 900)"
                                   " select x from n"));
  // The recursive query starts at 1 and adds one while x is below 900, so it yields the 900 rows 1
  // to 900, more than are read on opening.
  DataSet.Open();
  RunDeferredCalls();
  ASSERT_FALSE(DataSet.ValidRecordCount());
  // The number is taken from the dataset instead of being written out, because how many rows are
  // read on opening is the dataset's affair.
  EXPECT_EQ(Panel->RecordNumberStatus(), QStringLiteral("Record 1 of more than %1").arg(DataSet.LastRecNo()));
  // Going to the last row reads the rest, so the count becomes known and the wording changes from
  // "more than" to the exact number.
  DataSet.Last();
  RunDeferredCalls();
  EXPECT_EQ(Panel->RecordNumberStatus(), QStringLiteral("Record 900 of 900"));
  DataSet.Close();
  // The dataset is a local and ends before TearDown deletes the view model, so the view model has
  // to let go of it here.
  ViewModel->SetCurrentDataSet(nullptr);
}

#include "Tessera.MainViewFactory.Test.moc"
