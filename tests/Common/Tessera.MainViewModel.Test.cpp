/*
 * Exercises the main view model from construction through close query to destruction, mostly
 * against a fake settings object held in the service registry. The fixture replaces that registry
 * entry and the user data folder for the length of a test, and takes back the static hooks that
 * tests install. The close query tests script the dialog answers first, build a view model, put
 * its tabs, data sets or databases into the wanted state and then call ViewCloseQuery. They judge
 * the outcome by the CanClose flag, the questions recorded and the files or rows left behind. The
 * SQLite driver, the completion proposal and the code templates are shared by the whole process,
 * so what one view model loads or wires there is seen outside it.
 */
#include "Tessera.MainViewModel.h"

#include "TesseraMainViewModelFakes.h"

#include "Orlo.DataSearch.h"
#include "Orlo.MemDataSet.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SynSearch.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.Testing.h"
#include "Orlo.UI.Actions.h"
#include "Orlo.UI.Menus.h"
#include "Tessera.AutoComplete.h"
#include "Tessera.CompletionProposal.h"
#include "Tessera.Folders.h"
#include "Tessera.MetadataList.h"
#include "Tessera.SQLViewModel.h"
#include "Tessera.ScriptingViewModel.h"
#include "Tessera.Settings.h"

#include "Platform.DB.h"

#include "TestSupport.DialogAnswerer.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

using TestSupport::TDialogAnswerer;

namespace {

// This is the library path of a Debian-style x86-64 system. The driver test copies the file to
// make libraries with chosen permissions, and asserts first that it exists.
const QString SystemSQLite = QStringLiteral("/usr/lib/x86_64-linux-gnu/libsqlite3.so.0");

// Goes through ISO text, so the result has whole seconds, as a stored time has. DaysAgo(14.5) lies
// 14.5 * 86400000 = 1252800000 ms before now.
TDateTime DaysAgo(double Days) {
  const QDateTime Now = QDateTime::currentDateTime();
  return TTesseraMainViewModel::ParseLastUpdateCheck(
      Now.addMSecs(-static_cast<qint64>(Days * 86400000.0)).toString(Qt::ISODate));
}

/// A settings object in the service registry, the stand-in Design tab and a private user data folder.
class MainViewModel : public ::testing::Test {
protected:
  // The order matters: the data folder must be redirected before anything reads or writes settings
  // files, and the settings service must be registered before a test builds a view model.
  void SetUp() override {
    ASSERT_TRUE(FData.isValid());
    FDataHome = std::make_unique<TestSupport::TScopedEnv>("XDG_DATA_HOME", FData.path().toUtf8());
    // Other tests run the whole start-up and shutdown, which forgets the classes: register them again.
    InitializeMainViewModel();
    RegisterClass<MainViewModelStandIns::TTesseraDesignViewModel>();
    InitializeFileAssociations();
    // Settings is a member of the fixture, so the shared pointer gets a deleter that does nothing;
    // the default one would delete an object that was not allocated on its own.
    const std::shared_ptr<IInterface> Service(static_cast<IInterface *>(&Settings), [](IInterface *) {});
    // The same object answers for two interfaces: one for the typed settings, the other for values
    // looked up by key.
    FOverrides.push_back(std::make_unique<TServiceOverride>(ITesseraBaseSettings::IID, Service));
    FOverrides.push_back(std::make_unique<TServiceOverride>(IKeyValueSettings::IID, Service));
    Settings.SetSQLiteLibrary(QStringLiteral("libsqlite3.so.0"));
    // An empty time counts as never checked, so no time from an earlier test decides whether a
    // check is due.
    TTesseraMainViewModel::SetLastUpdateCheck(TDateTime());
  }
  // The hooks are static and outlive the view models, while the lambdas in them capture locals of
  // the test by reference. They are emptied here so that no later test calls into variables that
  // are gone.
  void TearDown() override {
    TTesseraMainViewModel::SetUpdateCheckStarter({});
    TTesseraMainViewModel::SetSplashShower({});
    TTesseraMainViewModel::SetTreeViewAdapterFactory({});
    SetOneInstanceFactory({});
    // The overrides refer to Settings, so they are withdrawn while that member still exists.
    FOverrides.clear();
    UnregisterClass(&MainViewModelStandIns::TTesseraDesignViewModel::staticMetaObject);
    FinalizeFileAssociations();
  }

  /// Runs the deferred calls queued so far.
  static void RunDeferredCalls() {
    // A deferred call may queue another one, so the queue is worked through several times. Events
    // for deferred deletion are not covered by this; StartAndCloseCycle sends those itself.
    for (int Round = 0; Round < 5; ++Round)
      QCoreApplication::processEvents();
  }

  // The folder name is joined without a separator, so this relies on GetUserDataFolder() ending in
  // a slash.
  QString SettingsFile(const QString &Name) const { return GetUserDataFolder() + QStringLiteral("Settings/") + Name; }
  // Sorted by name, so tests can compare the whole list. A folder that was never created gives an
  // empty list too, so an empty result means that nothing was written, not that the folder exists.
  QStringList SettingsFolderFiles() const {
    return QDir(GetUserDataFolder() + QStringLiteral("Settings")).entryList(QDir::Files, QDir::Name);
  }

  // Index 7 is the SQL tab's place in the order that the construction test pins down. The cast
  // gives null if another kind of tab stands there, so a changed order shows up as a null pointer
  // in the callers.
  static TTesseraSQLViewModel *FirstSQLTab(TTesseraMainViewModel &ViewModel) {
    return qobject_cast<TTesseraSQLViewModel *>(ViewModel.ViewModels()->Items(7));
  }
  static TTesseraScriptingViewModel *ScriptingTab(TTesseraMainViewModel &ViewModel) {
    return qobject_cast<TTesseraScriptingViewModel *>(ViewModel.ViewModels()->Items(8));
  }
  // Adds the tab at the end, behind the scripting tab, which matters for the numbering of saved
  // files. The list takes ownership; the returned pointer is only for use while the view model
  // lives.
  static TTesseraSQLViewModel *AddSQLTab(TTesseraMainViewModel &ViewModel) {
    auto Tab = std::make_unique<TTesseraSQLViewModel>();
    TTesseraSQLViewModel *Result = Tab.get();
    ViewModel.ViewModels()->Add(std::unique_ptr<TViewModel>(std::move(Tab)));
    return Result;
  }

  // Declared before the overrides, and so destroyed after them, because they point at this object.
  TFakeMainSettings Settings;
  QTemporaryDir Work;

private:
  QTemporaryDir FData;
  // Declared after FData, so the environment variable is restored before the folder it names is
  // removed.
  std::unique_ptr<TestSupport::TScopedEnv> FDataHome;
  std::vector<std::unique_ptr<TServiceOverride>> FOverrides;
};

} // namespace

// The tab order is part of the contract: the fixture's helpers find the SQL and scripting tabs by
// index 7 and 8 of this list.
TEST_F(MainViewModel, ConstructionMakesTheNineTabsInOrderAndWiresTheShared) {
  TTesseraMainViewModel ViewModel;

  QStringList Classes;
  for (const TViewModel *Tab : *ViewModel.ViewModels())
    Classes << ClassName(Tab);
  EXPECT_EQ(Classes, (QStringList{QStringLiteral("TTesseraDbPropertiesViewModel"),
                                  QStringLiteral("TTesseraExtensionsViewModel"), QStringLiteral("TTesseraSchemaViewModel"),
                                  QStringLiteral("TTesseraDataViewModel"), QStringLiteral("TTesseraDDLViewModel"),
                                  QStringLiteral("TTesseraDesignViewModel"),
                                  QStringLiteral("TTesseraQueryBuilderViewModel"), QStringLiteral("TTesseraSQLViewModel"),
                                  QStringLiteral("TTesseraScriptingViewModel")}));
  EXPECT_EQ(ViewModel.Title(), QStringLiteral("Tessera Meridian 5.4 (x64)"));
  EXPECT_TRUE(TViewModel::IsMainViewModel(ViewModel.metaObject()));
  for (const char *Menu : {"MainMenu", "ToolbarMenu", "TreePopupMenu", "DataPopupMenu", "MainDataPopupMenu",
                           "SQLPopupMenu", "SQLTabPopupMenu", "ScriptingPopupMenu", "ScriptingOutputPopupMenu",
                           "TextPopupMenu", "ExtensionPopupMenu", "Actions", "MetadataList", "ViewModels"}) {
    SCOPED_TRACE(Menu);
    EXPECT_NE(ViewModel.property(Menu).value<QObject *>(), nullptr);
  }
  // An exact count, so adding or removing an action means changing this number as well.
  EXPECT_EQ(ViewModel.Actions()->Count(), 126);
  EXPECT_GT(ViewModel.MainMenu()->Count(), 0);
  EXPECT_GT(ViewModel.ExtensionPopupMenu()->Count(), 0);
  EXPECT_NE(ViewModel.SynSearch(), nullptr);
  EXPECT_NE(ViewModel.DataSearch(), nullptr);
  // No factory was installed in this test, so there is no component for single instances.
  EXPECT_EQ(ViewModel.OneInstance(), nullptr);

  // Completion and code templates follow the settings from now on.
  TCompletionProposal *Proposal = GetCompletionProposal();
  // The proposal is a global object that the view model hooks its handlers into;
  // DestructionFreesInTheFixedOrder checks that they are taken out again.
  EXPECT_TRUE(Proposal->OnGetDatabases().IsAssigned());
  EXPECT_TRUE(Proposal->OnGetFieldNames().IsAssigned());
  EXPECT_EQ(Proposal->TimerInterval(), 700);
  EXPECT_FALSE(Proposal->AutoInvoke());
  EXPECT_EQ(GlobalAutoComplete()->Text(), Settings.CodeTemplates());
  // Nothing is called on the view model here: the change alone has to reach the proposal through
  // the settings object.
  Settings.SetCodeCompletionEnabled(false);
  EXPECT_FALSE(Proposal->Enabled());
}

// These names are looked up as strings at run time, so a renamed property would still compile and
// only fail where a view binds to it. Needs no instance, since the static meta-object is enough.
TEST(MainViewModelClass, PublishesWhatTheViewsBindByName) {
  const char *const Names[] = {
      "Actions", "MainMenu", "ToolbarMenu", "TreePopupMenu", "DataPopupMenu", "MainDataPopupMenu", "SQLPopupMenu",
      "SQLTabPopupMenu", "ScriptingPopupMenu", "ScriptingOutputPopupMenu", "TextPopupMenu", "ExtensionPopupMenu",
      "DatabaseDescription", "ItemDescription", "FileDescription", "DriverDescription", "QueryStatus",
      "RecordNumberStatus", "RowsAffectedStatus", "MetadataList", "ViewModels", "TreeViewAdapter", "Selection",
      "CurrentMetadata", "CurrentObject", "CurrentGrid", "IsGridEditing", "SelectedViewModel", "CurrentDataSet",
      "CurrentField", "CurrentExtension", "SQL", "SelectedSQL", "CurrentSQLLine", "DesignModified", "ActiveControl",
      "LastPopupTab", "Script", "ScriptLanguage", "DblClickOpensRecordEditor", "SQLiteLibrary", "SortDatabases",
      "CellSelect", "ShowImages", "MaxBlobSize", "ThumbTracking", "TabWidth", "Capitalization", "QuoteChars",
      "TimeType", "NumTimeType", "GuidType", "TypeMappings", "FileAssociations", "SupportsEncryption",
      "SupportsEncryptionV2", "CanSetEncryptionKey", "OnClose", "OnExecute", "OnTypeMappingsChanged",
      "OnViewTreePanel", "OnLoadIntoSQLBuilder", "Title"};
  for (const char *Name : Names)
    EXPECT_TRUE(FindPublishedProperty(&TTesseraMainViewModel::staticMetaObject, QString::fromLatin1(Name)))
        << Name;
  // indexOfMethod wants the full normalized signature and gives -1 when nothing matches. The
  // parameter list is therefore chosen by name, with (QObject*) as the default: ViewCloseQuery
  // becomes ViewCloseQuery(QObject*,bool&). A changed parameter type fails here just like a
  // changed name.
  for (const char *Method : {"MainViewAfterInitialization", "MainViewAfterLoadSettings", "ViewClose",
                             "ViewCloseQuery", "CheckForUpdatesIfDue", "CountAttachedSchemas"})
    EXPECT_GE(TTesseraMainViewModel::staticMetaObject.indexOfMethod(
                  QMetaObject::normalizedSignature(
                      (QByteArray(Method) + (QByteArray(Method) == "ViewCloseQuery"         ? "(QObject*,bool&)"
                                             : QByteArray(Method) == "CheckForUpdatesIfDue" ? "()"
                                             : QByteArray(Method) == "CountAttachedSchemas" ? "(TDLSQLiteDatabase*)"
                                                                                            : "(QObject*)"))
                          .constData())),
              0)
        << Method;
}

TEST_F(MainViewModel, TypeMappingsAreTheViewModelsOwnCopy) {
  TTesseraMainViewModel ViewModel;
  // The pointers must differ while the contents agree, which is why the comparison of contents
  // goes through SameObject.
  EXPECT_NE(ViewModel.TypeMappings(), Settings.TypeMappings());
  EXPECT_TRUE(SameObject(ViewModel.TypeMappings(), Settings.TypeMappings()));
  EXPECT_NE(ViewModel.FileAssociations(), Settings.FileAssociations());
}

TEST_F(MainViewModel, DriverTextWithAndWithoutAUsableLibrary) {
  ASSERT_TRUE(QFile::exists(SystemSQLite));
  const QString Loose = Work.filePath(QStringLiteral("libsqlite3-loose.so"));
  const QString GroupWritable = Work.filePath(QStringLiteral("libsqlite3-group.so"));
  ASSERT_TRUE(QFile::copy(SystemSQLite, Loose));
  ASSERT_TRUE(QFile::copy(SystemSQLite, GroupWritable));
  // Permissions are set explicitly after the copy, because a copy takes over those of the source.
  // This file differs from the accepted one in that others may write to it.
  QFile::setPermissions(Loose, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                   QFileDevice::WriteOther);
  QFile::setPermissions(GroupWritable, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                           QFileDevice::WriteGroup);
  const QString Own = Work.filePath(QStringLiteral("libsqlite3-own.so"));
  ASSERT_TRUE(QFile::copy(SystemSQLite, Own));
  // The group may read but not write here, which is still accepted; the GroupWritable copy adds
  // just the write bit to this.
  QFile::setPermissions(Own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);

  struct Case {
    const char *Name;
    QString Library;
    // What the setting holds once the view model is built. It differs from Library only in the
    // empty case, where the default name is filled in.
    QString StoredSetting;
    // Only the start is compared: the file name without its folder, then the major version 3, so
    // the test does not depend on the exact SQLite release.
    QString DescriptionStart;
  };
  const Case Cases[] = {
      {"EmptyMeansTheSystemLibrary", QString(), QStringLiteral("libsqlite3.so.0"),
       QStringLiteral("SQLite library: libsqlite3.so.0 3.")},
      {"OwnFile", Own, Own, QStringLiteral("SQLite library: libsqlite3-own.so 3.")},
      {"WorldWritableFile", Loose, Loose, QStringLiteral("SQLite library: <none>")},
      {"GroupWritableFile", GroupWritable, GroupWritable, QStringLiteral("SQLite library: <none>")},
      {"MissingFile", Work.filePath(QStringLiteral("none.so")), Work.filePath(QStringLiteral("none.so")),
       QStringLiteral("SQLite library: <none>")},
      {"NotALibrary", QStringLiteral("libnotsqlite-at-all.so.0"), QStringLiteral("libnotsqlite-at-all.so.0"),
       QStringLiteral("SQLite library: <none>")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Settings.SetSQLiteLibrary(C.Library);
    TTesseraMainViewModel ViewModel;
    EXPECT_EQ(Settings.SQLiteLibrary(), C.StoredSetting);
    EXPECT_EQ(ViewModel.SQLiteLibrary(), C.StoredSetting);
    EXPECT_TRUE(ViewModel.DriverDescription().startsWith(C.DescriptionStart)) << ViewModel.DriverDescription().toStdString();
    EXPECT_EQ(SQLite3DriverList().SQLite3Driver()->DriverLoaded(), !C.DescriptionStart.endsWith(QStringLiteral("<none>")));
    if (!SQLite3DriverList().SQLite3Driver()->DriverLoaded()) {
      EXPECT_FALSE(ViewModel.SupportsEncryption());
      EXPECT_FALSE(ViewModel.SupportsEncryptionV2());
    }
  }
  // Giving a file to another user needs root, so this case is left out for ordinary users. Own was
  // accepted in the table above with the same permissions, so the owner alone makes the
  // difference.
  if (getuid() == 0) {
    SCOPED_TRACE("OwnedByAnotherUser");
    ASSERT_EQ(chown(QFile::encodeName(Own).constData(), 65534, 65534), 0);
    Settings.SetSQLiteLibrary(Own);
    TTesseraMainViewModel ViewModel;
    EXPECT_EQ(ViewModel.DriverDescription(), QStringLiteral("SQLite library: <none>"));
  }
  // The driver is shared by the process and the last case left it unloaded. Building one more view
  // model with the system library loads it again for the tests that follow.
  Settings.SetSQLiteLibrary(QStringLiteral("libsqlite3.so.0"));
  TTesseraMainViewModel Restore;
  EXPECT_TRUE(SQLite3DriverList().SQLite3Driver()->DriverLoaded());
}

TEST_F(MainViewModel, UpdateCheckIsDueOnlyPastItsInterval) {
  // TDateTime counts in days, so plain subtraction moves it: 14.5 days before 46000.5 is 45986.0.
  const TDateTime Now(46000.5);
  struct Case {
    const char *Name;
    double DaysSinceLastCheck;
    bool NeverChecked;
    int Days;
    bool Due;
  };
  // The comparison is strict: 14.5 elapsed days are past an interval of 14, exactly 14.0 are not.
  // An interval of 0 switches the check off and wins even over a time that was never set.
  const Case Cases[] = {
      {"HalfADayPast", 14.5, false, 14, true},     {"ExactlyTheInterval", 14.0, false, 14, false},
      {"JustBefore", 13.99, false, 14, false},     {"SwitchedOff", 400.0, false, 0, false},
      {"NeverCheckedIsDue", 0.0, true, 14, true},  {"NeverCheckedButOff", 0.0, true, 0, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const TDateTime Last = C.NeverChecked ? TDateTime() : TDateTime(Now.Value - C.DaysSinceLastCheck);
    EXPECT_EQ(TTesseraMainViewModel::IsUpdateCheckDue(Now, Last, C.Days), C.Due);
  }

  // Once after start-up, from the stored time.
  struct Run {
    const char *Name;
    QString Stored;
    int Expected;
  };
  // Half a day of distance on both sides of the interval keeps the outcome the same despite the
  // seconds that the test takes and the fraction lost in the text form.
  const QString HalfPast = TTesseraMainViewModel::FormatLastUpdateCheck(DaysAgo(14.5));
  const QString NotYet = TTesseraMainViewModel::FormatLastUpdateCheck(DaysAgo(13.5));
  const Run Runs[] = {
      {"StoredHalfADayPast", HalfPast, 1},
      {"StoredNotYet", NotYet, 0},
      {"UnreadableCountsAsNever", QStringLiteral("not a date"), 1},
  };
  for (const Run &R : Runs) {
    SCOPED_TRACE(R.Name);
    int Started = 0;
    // Replaces the real check with a counter, so a run can be observed without starting one. Each
    // round installs a new lambda, because the previous counter has gone out of scope.
    TTesseraMainViewModel::SetUpdateCheckStarter([&Started] { ++Started; });
    Settings.SetCheckUpdateDays(14);
    // Written as raw text into the key-value store, so the unreadable case gets past the formatter
    // and has to be coped with on reading.
    Settings.Values.insert(QStringLiteral("LastUpdateCheck"), R.Stored);
    {
      TTesseraMainViewModel ViewModel;
      // Construction may only queue the check; it starts once the event loop runs.
      EXPECT_EQ(Started, 0);
      RunDeferredCalls();
      EXPECT_EQ(Started, R.Expected);
    }
  }
}

// The stored time may be ISO text or the short form of the current locale, but it is written back
// as ISO only. Text that is neither, or a date that does not exist, reads as 0, which counts as
// never checked.
TEST_F(MainViewModel, LastUpdateCheckIsReadInBothFormsAndWrittenAsIso) {
  const QDateTime Moment(QDate(2026, 3, 14), QTime(15, 9, 26));
  const QString Iso = QStringLiteral("2026-03-14T15:09:26");
  EXPECT_EQ(TTesseraMainViewModel::FormatLastUpdateCheck(TTesseraMainViewModel::ParseLastUpdateCheck(Iso)), Iso);
  const QString Regional = QLocale().toString(Moment, QLocale::ShortFormat);
  // The short form can lose the seconds or the century, so the expected value is what the locale
  // itself reads back, not Moment.
  const QDateTime ReadBack = QLocale().toDateTime(Regional, QLocale::ShortFormat);
  ASSERT_TRUE(ReadBack.isValid());
  EXPECT_EQ(TTesseraMainViewModel::FormatLastUpdateCheck(TTesseraMainViewModel::ParseLastUpdateCheck(Regional)),
            ReadBack.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
  EXPECT_EQ(TTesseraMainViewModel::ParseLastUpdateCheck(QString()).Value, 0);
  EXPECT_EQ(TTesseraMainViewModel::ParseLastUpdateCheck(QStringLiteral("2026-13-45")).Value, 0);

  // Building and destroying one view model is enough to turn the stored regional text into ISO.
  Settings.Values.insert(QStringLiteral("LastUpdateCheck"), Regional);
  { TTesseraMainViewModel ViewModel; }
  EXPECT_EQ(Settings.Values.value(QStringLiteral("LastUpdateCheck")), ReadBack.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
}

// Untitled tabs are written to the Settings folder without a question. The number runs over the
// untitled documents in tab order: the SQL tab is 1, an untitled scripting tab uses up 2 although
// its file is called Script.script, and the added SQL tab gets 3. If the scripting tab has a file
// of its own it takes no number, and the added tab becomes Query_2.sql.
TEST_F(MainViewModel, UntitledDocumentsAreAutoSavedWithRunningNumbers) {
  struct Case {
    const char *Name;
    bool ScriptingTitled;
    QStringList Files;
  };
  const Case Cases[] = {
      {"ScriptingUntitled", false,
       {QStringLiteral("Query_1.sql"), QStringLiteral("Query_3.sql"), QStringLiteral("Script.script")}},
      {"ScriptingTitled", true, {QStringLiteral("Query_1.sql"), QStringLiteral("Query_2.sql")}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Files from the previous case would otherwise turn up in the list that is compared below.
    QDir(GetUserDataFolder() + QStringLiteral("Settings")).removeRecursively();
    TDialogAnswerer Answerer;
    TTesseraMainViewModel ViewModel;
    TTesseraSQLViewModel *Later = AddSQLTab(ViewModel);
    Later->SetSQL(QStringLiteral("select 3"));
    // Marked as saved on purpose: an untitled tab is still written, because its contents exist
    // nowhere else.
    Later->SetSaved(true);
    if (C.ScriptingTitled) {
      const QString Script = Work.filePath(QStringLiteral("job.lua"));
      ASSERT_TRUE(TestSupport::WriteFile(Script, "print(1)"));
      ASSERT_TRUE(ScriptingTab(ViewModel)->LoadFromFile(Script));
    }
    bool CanClose = true;
    ViewModel.ViewCloseQuery(&ViewModel, CanClose);
    EXPECT_TRUE(CanClose);
    EXPECT_TRUE(Answerer.Questions.empty());
    EXPECT_EQ(SettingsFolderFiles(), C.Files);
    // Reads the file of the added tab, whose number depends on whether the scripting tab took one.
    // The last expected file name tells the two cases apart.
    EXPECT_EQ(TestSupport::ReadFile(SettingsFile(C.Files.last() == QStringLiteral("Script.script")
                                                     ? QStringLiteral("Query_3.sql")
                                                     : QStringLiteral("Query_2.sql"))),
              QByteArray("\xEF\xBB\xBFselect 3"));
  }
}

// Answers are given by their position in the option list: 0 saves, 1 discards and 2 cancels. Only
// Cancel keeps the window open, and only Save touches the file.
TEST_F(MainViewModel, ModifiedDocumentsAreSavedOnlyWhenTheUserSaysSo) {
  struct Case {
    const char *Name;
    bool AutoSave;
    int Answer; // -1: no question expected
    bool CanClose;
    bool Written;
  };
  const Case Cases[] = {
      {"Save", false, 0, true, true},
      {"Discard", false, 1, true, false},
      {"Cancel", false, 2, false, false},
      // Automatic saving is for the editors' own contents: a file of the user's is still asked about.
      {"AutoSaveSave", true, 0, true, true},
      {"AutoSaveDiscard", true, 1, true, false},
      {"AutoSaveCancel", true, 2, false, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QDir(GetUserDataFolder() + QStringLiteral("Settings")).removeRecursively();
    Settings.FAutoSaveFiles = C.AutoSave;
    const QString File = Work.filePath(QStringLiteral("q.sql"));
    ASSERT_TRUE(TestSupport::WriteFile(File, "old"));
    TDialogAnswerer Answerer;
    if (C.Answer >= 0)
      Answerer.AnswerOption(C.Answer);
    TTesseraMainViewModel ViewModel;
    FirstSQLTab(ViewModel)->SetFileName(File);
    FirstSQLTab(ViewModel)->SetSQL(QStringLiteral("new"));
    // Gives the scripting tab a file as well. Otherwise it would be an untitled document and leave
    // a Script.script in the folder that is expected to be empty.
    ASSERT_TRUE(ScriptingTab(ViewModel)->LoadFromFile(File));

    bool CanClose = true;
    ViewModel.ViewCloseQuery(&ViewModel, CanClose);
    EXPECT_EQ(CanClose, C.CanClose);
    if (C.Answer >= 0) {
      ASSERT_EQ(Answerer.Questions.size(), 1u);
      EXPECT_EQ(Answerer.Questions[0].Caption, QStringLiteral("Unsaved files"));
      EXPECT_EQ(Answerer.Questions[0].Text, QStringLiteral("Save all modified files?"));
      EXPECT_EQ(Answerer.Questions[0].Options,
                (QStringList{QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")}));
    }
    // A script without an encoding of its own is written as UTF-8 with its mark.
    EXPECT_EQ(TestSupport::ReadFile(File), C.Written ? QByteArray("\xEF\xBB\xBFnew") : QByteArray("old"));
    EXPECT_TRUE(SettingsFolderFiles().isEmpty());
  }
}

// Discard concerns only the tab with a file of its own, whose text on disk stays as it was. The
// untitled tab is still written as Query_1.sql, since it is not part of the question.
TEST_F(MainViewModel, DiscardingWithAutoSaveStillKeepsTheUntitledEditorContents) {
  Settings.FAutoSaveFiles = true;
  const QString File = Work.filePath(QStringLiteral("mine.sql"));
  ASSERT_TRUE(TestSupport::WriteFile(File, "old"));
  TDialogAnswerer Answerer;
  Answerer.AnswerOption(1);
  TTesseraMainViewModel ViewModel;
  FirstSQLTab(ViewModel)->SetSQL(QStringLiteral("select 1"));
  TTesseraSQLViewModel *Own = AddSQLTab(ViewModel);
  Own->SetFileName(File);
  Own->SetSQL(QStringLiteral("delete from t"));
  const QString Script = Work.filePath(QStringLiteral("job.lua"));
  ASSERT_TRUE(TestSupport::WriteFile(Script, "print(1)"));
  ASSERT_TRUE(ScriptingTab(ViewModel)->LoadFromFile(Script));

  bool CanClose = true;
  ViewModel.ViewCloseQuery(&ViewModel, CanClose);
  EXPECT_TRUE(CanClose);
  ASSERT_EQ(Answerer.Questions.size(), 1u);
  EXPECT_EQ(Answerer.Questions[0].Text, QStringLiteral("Save all modified files?"));
  EXPECT_EQ(TestSupport::ReadFile(File), QByteArray("old"));
  EXPECT_EQ(SettingsFolderFiles(), QStringList{QStringLiteral("Query_1.sql")});
  EXPECT_EQ(TestSupport::ReadFile(SettingsFile(QStringLiteral("Query_1.sql"))), QByteArray("\xEF\xBB\xBFselect 1"));
}

namespace {
/// Answers the option dialog with Discard, asking for a second close query while the first one waits for the
/// answer, as a termination signal does while the question is on the screen.
class TReenteringOptionDialog : public IInterface, public IOptionDialog {
public:
  // Registers itself as the option dialog for as long as it lives. The deleter does nothing
  // because the object sits on the test's stack. FOverride is the last member, so the dialog is
  // registered after the others are set and withdrawn before they go.
  explicit TReenteringOptionDialog(TTesseraMainViewModel &ViewModel)
      : FViewModel(ViewModel),
        FOverride(IID, std::shared_ptr<IInterface>(static_cast<IInterface *>(this), [](IInterface *) {})) {}
  int GetOption(const QString &, const QString &, const QStringList &, int, int) override {
    // Counted before the nested query, so a nested question would arrive with Asked at 2 and be
    // answered at once instead of recursing without end.
    ++Asked;
    if (Asked == 1) {
      bool Inner = true;
      FViewModel.ViewCloseQuery(&FViewModel, Inner);
      InnerCanClose = Inner;
    }
    // The position of Discard in the option list.
    return 1;
  }
  int Asked = 0;
  bool InnerCanClose = true;

private:
  TTesseraMainViewModel &FViewModel;
  TServiceOverride FOverride;
};
} // namespace

TEST_F(MainViewModel, ACloseQueryAskedWhileOneIsOpenAsksNothingAndRefuses) {
  const QString File = Work.filePath(QStringLiteral("q.sql"));
  ASSERT_TRUE(TestSupport::WriteFile(File, "old"));
  TTesseraMainViewModel ViewModel;
  FirstSQLTab(ViewModel)->SetFileName(File);
  FirstSQLTab(ViewModel)->SetSQL(QStringLiteral("new"));
  ASSERT_TRUE(ScriptingTab(ViewModel)->LoadFromFile(File));
  // Declared after the view model it refers to, so it is withdrawn and destroyed first.
  TReenteringOptionDialog Dialog(ViewModel);
  bool CanClose = true;
  ViewModel.ViewCloseQuery(&ViewModel, CanClose);
  // One question in total shows that the nested query did not ask; it only set its own flag to
  // false and left the outer one to finish with its answer.
  EXPECT_EQ(Dialog.Asked, 1);
  EXPECT_FALSE(Dialog.InnerCanClose);
  EXPECT_TRUE(CanClose);
  EXPECT_EQ(TestSupport::ReadFile(File), QByteArray("old"));
  // Once the first is over, the next close query asks again.
  CanClose = true;
  ViewModel.ViewCloseQuery(&ViewModel, CanClose);
  // Discarding leaves the tab modified, so the second query has something to ask about. It also
  // shows that the mark of a running query is cleared when the query ends.
  EXPECT_EQ(Dialog.Asked, 2);
}

TEST_F(MainViewModel, AFailedSaveKeepsTheWindowOpen) {
  TDialogAnswerer Answerer;
  Answerer.AnswerOption(0);
  Answerer.AnswerMessage(mrOk);
  TTesseraMainViewModel ViewModel;
  // The proc file system does not let even root create a folder, so this save fails for every
  // user.
  FirstSQLTab(ViewModel)->SetFileName(QStringLiteral("/proc/no-such-folder/q.sql"));
  FirstSQLTab(ViewModel)->SetSQL(QStringLiteral("select 1"));
  TTesseraSQLViewModel *Later = AddSQLTab(ViewModel);
  Later->SetSQL(QStringLiteral("select 2"));
  bool CanClose = true;
  ViewModel.ViewCloseQuery(&ViewModel, CanClose);
  EXPECT_FALSE(CanClose);
  // The first question is whether to save, the second the error message. The added untitled tab
  // would have been written to the Settings folder, so the empty folder shows that the visit
  // stopped before it.
  ASSERT_EQ(Answerer.Questions.size(), 2u);
  EXPECT_EQ(Answerer.Questions[1].Text, QStringLiteral("Failed to create folder: /proc/no-such-folder"));
  EXPECT_TRUE(SettingsFolderFiles().isEmpty()) << "the visit ends at the first failed save";
}

// Apply posts the record and returns the data set to browsing. Declining lets the window close but
// leaves the record in edit state, so it is not cancelled behind the user's back. A post that
// throws shows its message and counts as a refusal to close.
TEST_F(MainViewModel, RowsBeingEditedAreAskedForFirst) {
  struct Case {
    const char *Name;
    int Answer;
    bool FailingPost;
    bool CanClose;
    TDataSetState StateAfter;
  };
  const Case Cases[] = {
      {"Apply", 0, false, true, dsBrowse},
      {"DoNotApply", 1, false, true, dsEdit},
      {"Cancel", 2, false, false, dsEdit},
      {"ApplyThatFails", 0, true, false, dsEdit},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Lives outside the view model and is declared before it, so the tab that points at it is
    // destroyed first.
    TDLMemDataSet DataSet;
    DataSet.FieldDefs().Add(QStringLiteral("Id"), ftInteger, 0);
    DataSet.Open();
    DataSet.AppendRecord({1});
    DataSet.Edit();
    DataSet.FieldByName(QStringLiteral("Id"))->SetAsInteger(2);
    if (C.FailingPost)
      DataSet.BeforePost = TDataSetNotifyEvent(&DataSet, &DataSet, [](TDataSet *) {
        // Stands in for a constraint of the database: an exception in BeforePost stops the post
        // and leaves the data set in dsEdit.
        throw Exception(QStringLiteral("FOREIGN KEY constraint failed"));
      });
    TDialogAnswerer Answerer;
    Answerer.AnswerOption(C.Answer);
    if (C.FailingPost)
      Answerer.AnswerMessage(mrOk);
    TTesseraMainViewModel ViewModel;
    ViewModel.ViewModels()->Add(new MainViewModelStandIns::TDataTabWithDataSet(&DataSet));
    // Documents that need nothing: the close query goes on past the first step only when it may.
    bool CanClose = true;
    ViewModel.ViewCloseQuery(&ViewModel, CanClose);
    EXPECT_EQ(CanClose, C.CanClose);
    ASSERT_GE(Answerer.Questions.size(), 1u);
    EXPECT_EQ(Answerer.Questions[0].Caption, QStringLiteral("Pending changes"));
    EXPECT_EQ(Answerer.Questions[0].Text, QStringLiteral("Apply pending changes?"));
    EXPECT_EQ(Answerer.Questions[0].Options,
              (QStringList{QStringLiteral("Apply"), QStringLiteral("Do not apply"), QStringLiteral("Cancel")}));
    if (C.FailingPost) {
      ASSERT_EQ(Answerer.Questions.size(), 2u);
      EXPECT_EQ(Answerer.Questions[1].Text, QStringLiteral("FOREIGN KEY constraint failed"));
    }
    EXPECT_EQ(DataSet.State(), C.StateAfter);
    ViewModel.ViewModels()->Items(7)->setProperty("DataSet", QVariant::fromValue(static_cast<TDataSet *>(nullptr)));
  }
}

// One answer applies to both databases. With Commit the inserted row stays, with Rollback table p
// is empty again, and Cancel leaves both transactions open. If a commit fails, its message is
// shown and the window stays open.
TEST_F(MainViewModel, OpenTransactionsAreCommittedOrRolledBackInListOrder) {
  struct Case {
    const char *Name;
    int Answer;
    bool FailingCommit;
    bool CanClose;
    bool InTransactionAfter;
    // Compared only where the transaction is over, so the value has no effect in the Cancel and
    // CommitThatFails cases.
    qint64 RowsAfter;
  };
  const Case Cases[] = {
      {"Commit", 0, false, true, false, 1},
      {"Rollback", 1, false, true, false, 0},
      {"Cancel", 2, false, false, true, 1},
      {"CommitThatFails", 0, true, false, true, 1},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    QTemporaryDir Folder;
    TTesseraMainViewModel ViewModel;
    std::vector<TDLSQLiteDatabase *> Connections;
    for (const char *Name : {"a.db", "b.db"}) {
      // SQLite accepts a file of zero bytes as an empty database.
      ASSERT_TRUE(TestSupport::WriteFile(Folder.filePath(QString::fromLatin1(Name)), QByteArray()));
      ViewModel.MetadataList()->OpenDatabase(Folder.filePath(QString::fromLatin1(Name)), QString::fromLatin1(Name),
                                             false, QByteArray());
      TDLSQLiteDatabase *Db = ViewModel.CurrentMetadata()->Database();
      Db->Execute(QStringLiteral("create table p(id integer primary key)"));
      // A deferred foreign key is checked at commit and not at the insert, which is what lets the
      // failing case get as far as the commit.
      Db->Execute(QStringLiteral("create table c(p references p(id) deferrable initially deferred)"));
      Db->Execute(QStringLiteral("pragma foreign_keys = on"));
      Db->Execute(QStringLiteral("begin"));
      // Row 5 in c has no parent in p, so its commit fails; row 5 in p violates nothing.
      Db->Execute(C.FailingCommit ? QStringLiteral("insert into c values (5)") : QStringLiteral("insert into p values (5)"));
      Connections.push_back(Db);
    }
    ASSERT_EQ(ViewModel.MetadataList()->Count(), 2);
    TDialogAnswerer Answerer;
    Answerer.AnswerOption(C.Answer);
    if (C.FailingCommit)
      Answerer.AnswerMessage(mrOk);
    bool CanClose = true;
    ViewModel.ViewCloseQuery(&ViewModel, CanClose);
    EXPECT_EQ(CanClose, C.CanClose);
    ASSERT_GE(Answerer.Questions.size(), 1u);
    EXPECT_EQ(Answerer.Questions[0].Caption, QStringLiteral("Active transaction"));
    EXPECT_EQ(Answerer.Questions[0].Text, QStringLiteral("Commit or rollback active transactions?"));
    EXPECT_EQ(Answerer.Questions[0].Options,
              (QStringList{QStringLiteral("Commit"), QStringLiteral("Rollback"), QStringLiteral("Cancel")}));
    if (C.FailingCommit) {
      // Both databases would fail, yet only one message follows the question: the first failure
      // ends the round. SQLite keeps a transaction open when a deferred constraint stops its
      // commit, so the first connection is still in one.
      ASSERT_EQ(Answerer.Questions.size(), 2u);
      EXPECT_TRUE(Answerer.Questions[1].Text.contains(QStringLiteral("FOREIGN KEY"))) << Answerer.Questions[1].Text.toStdString();
      EXPECT_TRUE(Connections[0]->InTransaction());
    } else {
      for (TDLSQLiteDatabase *Db : Connections) {
        EXPECT_EQ(Db->InTransaction(), C.InTransactionAfter);
        if (!Db->InTransaction())
        {
          QStringList Count;
          Db->GetValues(QStringLiteral("select count(*) from p"), Count);
          EXPECT_EQ(Count, QStringList{QString::number(C.RowsAfter)});
        }
      }
    }
    // Ends what Cancel and the failed commit left open, while the view model and its connections
    // still exist.
    for (TDLSQLiteDatabase *Db : Connections)
      if (Db->InTransaction())
        Db->Rollback();
  }
}

TEST_F(MainViewModel, SingleInstanceHandsTheCommandLineToTheComponent) {
  // Only observes the component; the view model receives ownership from the factory.
  TFakeOneInstance *Made = nullptr;
  SetOneInstanceFactory([&Made] {
    auto Instance = std::make_unique<TFakeOneInstance>();
    Made = Instance.get();
    return Instance;
  });
  Settings.FSingleInstance = true;
  TTesseraMainViewModel ViewModel;
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(ViewModel.OneInstance(), Made);
  EXPECT_TRUE(Made->Halt);
  EXPECT_TRUE(Made->Started.IsAssigned());
  EXPECT_EQ(Made->InitializeCount, 1);
  // The program name at index 0 is dropped, so the component gets only the actual arguments.
  EXPECT_EQ(Made->InitializedWith, QCoreApplication::arguments().mid(1));
}

// Both hooks append to one list, which makes their order visible.
TEST_F(MainViewModel, SplashIsShownOnceAfterTheSingleInstanceStep) {
  QStringList Steps;
  SetOneInstanceFactory([&Steps] {
    Steps << QStringLiteral("OneInstance");
    return std::make_unique<TFakeOneInstance>();
  });
  TTesseraMainViewModel::SetSplashShower([&Steps] { Steps << QStringLiteral("Splash"); });
  Settings.FSingleInstance = true;
  {
    TTesseraMainViewModel ViewModel;
    EXPECT_EQ(Steps, (QStringList{QStringLiteral("OneInstance"), QStringLiteral("Splash")}));
  }
  Steps.clear();
  // With an empty hook the step is skipped, and construction goes on without a splash.
  TTesseraMainViewModel::SetSplashShower({});
  TTesseraMainViewModel ViewModel;
  EXPECT_EQ(Steps, QStringList{QStringLiteral("OneInstance")});
}

TEST_F(MainViewModel, ScriptingTabTakesTheStoredLanguageAndFile) {
  const QString Script = Work.filePath(QStringLiteral("last.lua"));
  ASSERT_TRUE(TestSupport::WriteFile(Script, "print('hi')"));
  Settings.FScriptLanguage = QStringLiteral("Lua");
  Settings.FScriptFile = Script;
  {
    TTesseraMainViewModel ViewModel;
    EXPECT_EQ(ScriptingTab(ViewModel)->ScriptLanguage(), QStringLiteral("Lua"));
    EXPECT_EQ(ScriptingTab(ViewModel)->Script(), QStringLiteral("print('hi')"));
    EXPECT_EQ(ScriptingTab(ViewModel)->FileName(), Script);
  }
  // A stored file that no longer exists is not an error: the tab simply stays untitled.
  Settings.FScriptFile = Work.filePath(QStringLiteral("gone.lua"));
  TTesseraMainViewModel ViewModel;
  EXPECT_TRUE(ScriptingTab(ViewModel)->FileName().isEmpty());
}

// Each owned object reports its own destruction, so the list shows the real order. A member moved
// within the destructor changes the list and fails the test.
TEST_F(MainViewModel, DestructionFreesInTheFixedOrder) {
  QStringList Freed;
  auto Adapter = std::make_shared<QObject>();
  QObject::connect(Adapter.get(), &QObject::destroyed, [&Freed] { Freed << QStringLiteral("TreeViewAdapter"); });
  TTesseraMainViewModel::SetTreeViewAdapterFactory([&Adapter](TMetadataList *) {
    // Moves the test's share out, so that the view model holds the last one and its release
    // destroys the adapter. A plain copy would keep the object alive and no entry would appear.
    // The factory can supply the adapter only once for that reason.
    std::shared_ptr<QObject> Share = std::move(Adapter);
    return Share;
  });
  SetOneInstanceFactory([&Freed] {
    return std::make_unique<TFakeOneInstance>([&Freed] { Freed << QStringLiteral("OneInstance"); });
  });
  Settings.FSingleInstance = true;
  auto ViewModel = std::make_unique<TTesseraMainViewModel>();
  // Listed in the expected order of destruction, since Expected is built from the same array
  // below.
  const char *const Owned[] = {"MetadataList",       "Actions",           "MainMenu",          "ToolbarMenu",
                               "TreePopupMenu",      "DataPopupMenu",     "MainDataPopupMenu", "SQLPopupMenu",
                               "SQLTabPopupMenu",    "ScriptingPopupMenu", "ScriptingOutputPopupMenu",
                               "TextPopupMenu",      "ViewModels",        "ExtensionPopupMenu", "TypeMappings",
                               "FileAssociations"};
  for (const char *Name : Owned) {
    QObject *Object = ViewModel->property(Name).value<QObject *>();
    ASSERT_NE(Object, nullptr) << Name;
    QObject::connect(Object, &QObject::destroyed, [&Freed, Name] { Freed << QString::fromLatin1(Name); });
  }
  QObject::connect(ViewModel->SynSearch(), &QObject::destroyed, [&Freed] { Freed << QStringLiteral("SynSearch"); });
  QObject::connect(ViewModel->DataSearch(), &QObject::destroyed, [&Freed] { Freed << QStringLiteral("DataSearch"); });
  EXPECT_TRUE(GetCompletionProposal()->OnGetTableNames().IsAssigned());

  ViewModel.reset();

  QStringList Expected{QStringLiteral("TreeViewAdapter")};
  for (const char *Name : Owned)
    Expected << QString::fromLatin1(Name);
  Expected << QStringLiteral("SynSearch") << QStringLiteral("DataSearch") << QStringLiteral("OneInstance");
  EXPECT_EQ(Freed, Expected);
  // The proposal outlives the view model, so handlers left in it would call into a destroyed
  // object.
  EXPECT_FALSE(GetCompletionProposal()->OnGetTableNames().IsAssigned());
  EXPECT_FALSE(GetCompletionProposal()->OnGetFieldNames().IsAssigned());
}

TEST_F(MainViewModel, StartAndCloseCycle) {
  TDialogAnswerer Answerer;
  // Allocated on the heap because ViewClose leads to the object's deletion. The QPointer turns
  // null when that happens, which is how the test sees it.
  QPointer<TTesseraMainViewModel> ViewModel = new TTesseraMainViewModel();
  RunDeferredCalls();
  ViewModel->MainViewAfterInitialization(ViewModel);
  ViewModel->MainViewAfterLoadSettings(ViewModel);
  EXPECT_EQ(ViewModel->QueryStatus(), QStringLiteral("Ready"));
  bool CanClose = true;
  ViewModel->ViewCloseQuery(ViewModel, CanClose);
  EXPECT_TRUE(CanClose);
  ViewModel->ViewClose(ViewModel);
  // Deferred deletions are not delivered by a plain processEvents, so they are sent here
  // explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(ViewModel.isNull());
}

TEST_F(MainViewModel, NoDataFolderForAutoSaveKeepsTheWindowOpen) {
  TDialogAnswerer Answerer;
  Answerer.AnswerMessage(mrOk);
  TTesseraMainViewModel ViewModel;
  // The variables are removed only after construction, so just the close query meets the lack of a
  // data folder. Both guards are declared after the view model and put the variables back before
  // it is destroyed.
  const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", std::nullopt);
  const TestSupport::TScopedEnv Home("HOME", std::nullopt);
  bool CanClose = true;
  ViewModel.ViewCloseQuery(&ViewModel, CanClose);
  EXPECT_FALSE(CanClose);
  // The only question is the error message: untitled contents that cannot be stored keep the
  // window open instead of being lost.
  ASSERT_EQ(Answerer.Questions.size(), 1u);
  EXPECT_EQ(Answerer.Questions[0].Kind, mtError);
}

// Runs without the fixture, against the real settings object, to show that the names the view
// model looks up exist there too. It therefore does its own registration and undoes it at the end
// in reverse order.
TEST(MainViewModelWithSettings, ReadsTheSettingsObjectByItsPublishedNames) {
  QTemporaryDir Data;
  const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", Data.path().toUtf8());
  InitializeMainViewModel();
  RegisterClass<MainViewModelStandIns::TTesseraDesignViewModel>();
  InitializeFileAssociations();
  InitializeTesseraSettings();
  TTesseraSettings *Settings = TesseraSettings();
  ASSERT_NE(Settings, nullptr);
  // Left empty so that the view model has to fill in the default library name.
  Settings->SetSQLiteLibrary(QString());
  {
    TTesseraMainViewModel ViewModel;
    EXPECT_EQ(Settings->SQLiteLibrary(), QStringLiteral("libsqlite3.so.0"));
    EXPECT_TRUE(ViewModel.DriverDescription().startsWith(QStringLiteral("SQLite library: libsqlite3.so.0")));
    EXPECT_EQ(GlobalAutoComplete()->Text(), Settings->CodeTemplates());
    EXPECT_EQ(GetCompletionProposal()->TimerInterval(), Settings->CodeCompletionDelay());
    EXPECT_TRUE(SameObject(ViewModel.TypeMappings(), Settings->TypeMappings()));
    // The block ends after this, so the value is read once the view model is gone but before the
    // settings are finalized.
    TTesseraMainViewModel::SetLastUpdateCheck(TTesseraMainViewModel::ParseLastUpdateCheck(QStringLiteral("2026-01-02T03:04:05")));
  }
  EXPECT_EQ(Settings->GetValues(QStringLiteral("LastUpdateCheck")), QStringLiteral("2026-01-02T03:04:05"));
  FinalizeTesseraSettings();
  FinalizeFileAssociations();
  UnregisterClass(&MainViewModelStandIns::TTesseraDesignViewModel::staticMetaObject);
}

TEST_F(MainViewModel, CountsAttachedSchemasWithoutMainAndTemp) {
  TTesseraMainViewModel ViewModel;
  // Without a database there is nothing to count, so null gives 0.
  EXPECT_EQ(ViewModel.CountAttachedSchemas(nullptr), 0);
  const QString File = Work.filePath(QStringLiteral("a.db"));
  ASSERT_TRUE(TestSupport::WriteFile(File, QByteArray()));
  ViewModel.MetadataList()->OpenDatabase(File, QStringLiteral("a"), false, QByteArray());
  TDLSQLiteDatabase *Db = ViewModel.CurrentMetadata()->Database();
  EXPECT_EQ(ViewModel.CountAttachedSchemas(Db), 0);
  // Begins like the name of the temp schema but is an ordinary attachment, so only a comparison of
  // the whole name counts it.
  Db->Execute(QStringLiteral("attach ':memory:' as \"Temp2\""));
  Db->Execute(QStringLiteral("attach ':memory:' as aux"));
  // SQLite lists the temp schema once it is in use. There are then four schemas, main, temp, Temp2
  // and aux, and leaving out the first two gives 2.
  Db->Execute(QStringLiteral("create temp table t(x)"));
  EXPECT_EQ(ViewModel.CountAttachedSchemas(Db), 2);
}
