// The main view model's database commands, remembered databases, keys, extensions and library switch, driven
// headless with scripted dialogs on small database files made by the sqlite3 program.
#include "Tessera.MainViewModel.h"

#include "TesseraMainViewModelFakes.h"

#include "Orlo.Data.Utils.h"
#include "Orlo.SQLite3.DatabaseExt.h"
#include "Orlo.SQLite3.Driver.Hack.Extensions.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Extensions.h"
#include "Orlo.SQLite3.ExtensionsExt.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.RecordSet.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.StartupFile.h"
#include "Orlo.System.Services.Testing.h"
#include "Orlo.UI.OpenDialog.Intf.h"
#include "Tessera.ColumnsCache.h"
#include "Tessera.DatabaseDialogs.Intf.h"
#include "Tessera.DbCache.h"
#include "Tessera.DbCacheSettings.Intf.h"
#include "Tessera.ExtensionOptions.h"
#include "Tessera.Folders.h"
#include "Tessera.MetadataList.h"
#include "Tessera.Settings.h"
#include "Tessera.SettingsFile.h"

#include "TestSupport.DialogAnswerer.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include <unistd.h>

using TestSupport::TDialogAnswerer;

namespace {

// The path comes from the build through TM_SQLCIPHER4_PATH and is a null string when that macro is
// not defined. The encryption tests check isEmpty() first and skip themselves or drop their
// SQLCipher 4 case, so a build without the library can still run the remaining tests.
QString SQLCipher4() {
#if defined(TM_SQLCIPHER4_PATH)
  return QStringLiteral(TM_SQLCIPHER4_PATH);
#else
  return QString();
#endif
}

// Works like SQLCipher4(), but an empty result is handled differently by the callers: the tests
// about remembered databases and about loading extensions assert that a path is present and fail
// without it, while the test that combines an extension with an encrypted schema skips.
QString TestExtension() {
#if defined(TM_TEST_EXTENSION_PATH)
  return QStringLiteral(TM_TEST_EXTENSION_PATH);
#else
  return QString();
#endif
}

// A bare library name without a folder, so the dynamic loader's own search decides which file is
// opened.
const QString DebianSQLCipher = QStringLiteral("libsqlcipher.so.0");
// Looks for the file at its fixed x86-64 multiarch path instead of loading it. Where the library
// sits in another folder this gives false, and the Debian case is left out of the encryption round
// trip.
bool HasDebianSQLCipher() { return QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/libsqlcipher.so.0")); }

/// The main view model's settings with the three remembered lists.
class TFakeDatabaseSettings : public TFakeMainSettings, public ITesseraDbCacheSettings {
public:
  // The three setters all go through Copy, so the pointer passed in is not kept, and a test may
  // hand over a list that lives on its stack, as Planted does in the extension test.
  void SetDbCache(const TOrloObjectListBase *Value) override { Copy(FDbCache, Value); }
  TOrloObjectListBase *DbCache() const override { return &FDbCache; }
  void SetAutoExtensions(const TOrloObjectListBase *Value) override { Copy(FAutoExtensions, Value); }
  TOrloObjectListBase *AutoExtensions() const override { return &FAutoExtensions; }
  TOrloObjectListBase *ColumnsCache() const override { return &FColumnsCache; }
  void SetColumnsCache(const TOrloObjectListBase *Value) override { Copy(FColumnsCache, Value); }

  // Typed access to the same object that DbCache() hands out through the base class, so a test
  // sees what the view model stored without casting.
  TDbCache &Cache() { return FDbCache; }
  TColumnsCache &Columns() { return FColumnsCache; }

private:
  // A null Value empties the target; any other list is copied with CopyFrom. After the call the
  // settings therefore hold exactly the new list and nothing is left from an earlier one.
  static void Copy(TOrloObjectListBase &Target, const TOrloObjectListBase *Value) {
    if (Value)
      Target.CopyFrom(*Value);
    else
      Target.Clear();
  }
  // The three lists are mutable because the getters are const and yet return non-const pointers to
  // them. The view model can change a list through such a pointer without calling a setter.
  mutable TDbCache FDbCache;
  mutable TExtensionListExt FAutoExtensions;
  mutable TColumnsCache FColumnsCache;
};

/// One question the database dialogs were asked.
struct TDbQuestion {
  // Name of the method that asked, spelled as in the queued answers.
  QString Dialog;
  QString Caption;
  // Prompts in the order the dialog received them. InputPassword gives the key prompt and then the
  // confirmation; InputAliasPassword puts the alias prompt in front. The tests compare the whole
  // list, so the order counts.
  QStringList Prompts;
  QStringList Aliases;
  // What the dialog was offered before it was answered: the default alias for PickAlias, the
  // incoming alias for the two dialogs that choose a schema, and the file name for the extension
  // options. It stays empty for InputPassword.
  QString Proposed;
  bool Confirm = false;
};

/// The database dialogs answered from a queue: each answer names its dialog; an unexpected question fails the
/// test and is cancelled.
class TScriptedDatabaseDialogs : public IInterface, public ITesseraDatabaseDialogs {
public:
  // The object registers itself as the dialogs service through FOverride. It lives on the test's
  // stack, so the shared pointer gets a deleter that does nothing; a normal one would delete an
  // object that was never allocated with new.
  TScriptedDatabaseDialogs()
      : FOverride(IID, std::shared_ptr<IInterface>(static_cast<IInterface *>(this), [](IInterface *) {})) {}
  // An answer left in the queue means that an expected dialog did not appear, and that fails the
  // test here. Because the check runs at the end of the scope, putting the object in an inner
  // block limits it to the commands in that block.
  ~TScriptedDatabaseDialogs() override { EXPECT_TRUE(FAnswers.empty()) << FAnswers.size() << " answers unused"; }

  /// Answers the next dialog Dialog; Ok false cancels. Text: alias, key or file; Alias: the chosen alias.
  void Answer(const QString &Dialog, bool Ok, const QString &Text = QString(), const QString &Alias = QString(),
              bool Auto = false, const QString &EntryPoint = QString()) {
    // The braces fill TAnswer in field order, and the omitted last field KeepProposed stays false.
    // Which values are read depends on the dialog: PickAlias takes its alias from Text, while
    // SelectAttachedDatabase and InputAliasPassword take it from Alias.
    FAnswers.push_back({Dialog, Ok, Text, Alias, Auto, EntryPoint});
  }
  /// Accepts the next alias dialog with the alias it proposes.
  void AcceptAlias() { FAnswers.push_back({QStringLiteral("PickAlias"), true, QString(), QString(), false, {}, true}); }

  // The question is recorded before an answer is looked up, so cancelled and unexpected dialogs
  // count in Questions too. On a cancel the method returns false and leaves Alias as it was.
  bool PickAlias(const QStringList &Aliases, const QString &DefaultAlias, QString &Alias) override {
    Questions.push_back({QStringLiteral("PickAlias"), QString(), {}, Aliases, DefaultAlias, false});
    const TAnswer *A = Next(QStringLiteral("PickAlias"));
    if (!A || !A->Ok)
      return false;
    Alias = A->KeepProposed ? DefaultAlias : A->Text;
    return true;
  }
  // The choice is read from Alias and not from Text, so a scripted answer has to pass it as the
  // fourth argument of Answer and leave the third one empty.
  bool SelectAttachedDatabase(const QStringList &Aliases, QString &Alias) override {
    Questions.push_back({QStringLiteral("SelectAttachedDatabase"), QString(), {}, Aliases, Alias, false});
    const TAnswer *A = Next(QStringLiteral("SelectAttachedDatabase"));
    if (!A || !A->Ok)
      return false;
    Alias = A->Alias;
    return true;
  }
  // Accepting with an empty Text is not the same as cancelling: the method returns true and hands
  // back an empty key, which the tests use to decrypt a database. A cancel returns false and
  // leaves Text alone.
  bool InputPassword(const QString &Caption, const QString &Prompt, const QString &ConfirmPrompt, QString &Text,
                     bool Confirm) override {
    Questions.push_back({QStringLiteral("InputPassword"), Caption, {Prompt, ConfirmPrompt}, {}, QString(), Confirm});
    const TAnswer *A = Next(QStringLiteral("InputPassword"));
    if (!A || !A->Ok)
      return false;
    Text = A->Text;
    return true;
  }
  // One answer supplies both results: the schema comes from Alias and the key from Text. The
  // recorded question holds the alias that was passed in, since it is stored before Alias is
  // overwritten.
  bool InputAliasPassword(const QString &Caption, const QString &AliasPrompt, const QString &KeyPrompt,
                          const QString &ConfirmPrompt, const QStringList &Aliases, QString &Alias, QString &Key,
                          bool Confirm) override {
    Questions.push_back(
        {QStringLiteral("InputAliasPassword"), Caption, {AliasPrompt, KeyPrompt, ConfirmPrompt}, Aliases, Alias, Confirm});
    const TAnswer *A = Next(QStringLiteral("InputAliasPassword"));
    if (!A || !A->Ok)
      return false;
    Alias = A->Alias;
    Key = A->Text;
    return true;
  }
  // An accepted answer overwrites all three options, so an answer without an entry point clears
  // whatever the dialog was opened with. That is how the tests ask for the default entry point.
  bool EditExtensionOptions(TExtensionOptions &Options) override {
    Questions.push_back({QStringLiteral("EditExtensionOptions"), QString(), {}, {}, Options.FileName().Value, false});
    const TAnswer *A = Next(QStringLiteral("EditExtensionOptions"));
    if (!A || !A->Ok)
      return false;
    Options.SetFileName(TFileName(A->Text));
    Options.SetAuto(A->Auto);
    Options.SetEntryPoint(A->EntryPoint);
    return true;
  }
  // There is no way to script this dialog. Each call is recorded, fails the test and comes back as
  // cancelled, so the command under test can still run to its end.
  bool InputGenericText(const QString &Caption, const QString &Prompt, const QStringList *, QString &) override {
    Questions.push_back({QStringLiteral("InputGenericText"), Caption, {Prompt}, {}, QString(), false});
    ADD_FAILURE() << "unexpected text question";
    return false;
  }

  // Grows over the life of the object and is not cleared between commands, so the indexes and
  // sizes used in the tests count from its construction.
  std::vector<TDbQuestion> Questions;

private:
  struct TAnswer {
    QString Dialog;
    bool Ok = false;
    QString Text;
    QString Alias;
    bool Auto = false;
    QString EntryPoint;
    // Set by AcceptAlias: PickAlias then returns the alias it was offered and ignores Text, so the
    // test need not work out the proposal beforehand.
    bool KeepProposed = false;
  };
  // Answers are consumed strictly in the order they were queued. When the front answer belongs to
  // another dialog it is not removed, so the mismatch is reported here and the leftover is
  // reported again by the destructor.
  const TAnswer *Next(const QString &Dialog) {
    if (FAnswers.empty() || FAnswers.front().Dialog != Dialog) {
      ADD_FAILURE() << "unexpected dialog " << Dialog.toStdString();
      return nullptr;
    }
    // The answer is copied before pop_front, which destroys the queued element. The returned
    // pointer refers to FLast and is valid until the next successful call overwrites it.
    FLast = FAnswers.front();
    FAnswers.pop_front();
    return &FLast;
  }
  TServiceOverride FOverride;
  std::deque<TAnswer> FAnswers;
  TAnswer FLast;
};

using TestSupport::FileDigest;
using TestSupport::RunSQLite3;

/// The rows of SQL on a connection, one line per row, columns joined by "|".
QStringList Rows(TDLSQLiteDatabase *Database, const QString &SQL) {
  QStringList Result;
  // SQL that cannot run, such as a call to a function the connection does not know, ends in an
  // Exception from here. The extension tests use this to show that an extension is gone.
  const std::shared_ptr<IRecordSet> Set = Database->GetRecordSet(SQL);
  for (int Row = 0; Row < Set->GetRecordCount(); ++Row) {
    QStringList Columns;
    for (int Column = 0; Column < Set->GetNames().size(); ++Column)
      Columns << Set->GetValue(Row, Column);
    // Values are compared as text: "select tm_test_ext(), count(*)" on the three-row table gives
    // the single line "tm_test_ext|3". A query without rows gives an empty list.
    Result << Columns.join(QLatin1Char('|'));
  }
  return Result;
}

/// The schema names and files of a connection as `pragma database_list` gives them ("name=file").
QStringList SchemaList(TDLSQLiteDatabase *Database) {
  QStringList Result;
  // Only the name column is collected. SQLite lists main first and the attached schemas after it
  // in the order they were attached; temp appears only once the temporary schema is in use, so the
  // expected lists leave it out.
  const std::shared_ptr<IRecordSet> Set = Database->GetRecordSet(QStringLiteral("pragma database_list"));
  for (int Row = 0; Row < Set->GetRecordCount(); ++Row)
    Result << Set->GetValueByName(Row, QStringLiteral("name"));
  return Result;
}

// Each test gets its own fake settings and two temporary folders: Work for the database files it
// creates and FData for the program's user data. The view model finds the settings through the
// service overrides, so they have to be in place before a test constructs one.
class MainViewModelDatabases : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FData.isValid());
    // User data is looked up below XDG_DATA_HOME, so pointing it at a temporary folder keeps the
    // tests away from the real data of whoever runs them.
    FDataHome = std::make_unique<TestSupport::TScopedEnv>("XDG_DATA_HOME", FData.path().toUtf8());
    // Other tests run the whole start-up and shutdown, which forgets the classes: register them again.
    InitializeMainViewModel();
    InitializeDbCache();
    InitializeColumnsCache();
    RegisterClass<MainViewModelStandIns::TTesseraDesignViewModel>();
    InitializeFileAssociations();
    // One object serves all three interface ids, so a value written through one of them is visible
    // through the others. Settings is a member of the fixture, and therefore the shared pointer
    // must not delete it.
    const std::shared_ptr<IInterface> Service(static_cast<IInterface *>(&Settings), [](IInterface *) {});
    for (const TGUID &IID : {ITesseraBaseSettings::IID, IKeyValueSettings::IID, ITesseraDbCacheSettings::IID})
      FOverrides.push_back(std::make_unique<TServiceOverride>(IID, Service));
    // Every test starts with the plain library. Encryption tests replace this name before they
    // construct the view model, or switch afterwards with the view model's own SetSQLiteLibrary.
    Settings.SetSQLiteLibrary(QStringLiteral("libsqlite3.so.0"));
  }
  void TearDown() override {
    // The driver belongs to a list that is shared beyond one test. An automatic extension left
    // registered would also be loaded into the connections of the tests that follow, so the
    // registrations are reset, provided a driver of this type is loaded and has some.
    if (auto *Driver = dynamic_cast<TSQLite3DriverHackExtensions *>(SQLite3DriverList().SQLite3Driver());
        Driver && Driver->DriverLoaded() && Driver->AutoExtensions()->Count() > 0)
      Driver->sqlite3drv_reset_auto_extension();
    // The overrides point at Settings, so they are removed while that member still exists.
    FOverrides.clear();
    UnregisterClass(&MainViewModelStandIns::TTesseraDesignViewModel::staticMetaObject);
    FinalizeFileAssociations();
  }

  /// A database file in the work folder holding table t (three rows) and a view.
  QString MakeDatabase(const QString &Name, const QString &Extra = QString()) {
    // Name may contain a subfolder, as in "sub/a.db", but that folder has to exist already.
    const QString File = Work.filePath(Name);
    // The sqlite3 program makes the file, so its content does not depend on the library under test
    // and starts out unencrypted. Extra is appended to the same script and must be complete SQL.
    // Table t ends up with ids 1 to 3, which is why so many tests expect a count of 3.
    RunSQLite3(File, QStringLiteral("create table t(id integer primary key, name text);"
                                    "insert into t(name) values ('one'),('two'),('three');"
                                    "create view v as select name from t;") +
                         Extra);
    return File;
  }

  // Gives null when no database is current. Most tests use the result directly, so they first have
  // to make sure that a database is open.
  static TDLSQLiteDatabase *Current(TTesseraMainViewModel &ViewModel) {
    return ViewModel.CurrentMetadata() ? ViewModel.CurrentMetadata()->Database() : nullptr;
  }
  // The names come in the order of the metadata list, and the tests compare the whole list, so a
  // database that moved, vanished or came twice is noticed.
  static QStringList Aliases(TTesseraMainViewModel &ViewModel) {
    QStringList Names;
    ViewModel.GetAliasNames(Names);
    return Names;
  }

  TFakeDatabaseSettings Settings;
  QTemporaryDir Work;

private:
  QTemporaryDir FData;
  // Declared after FData and therefore destroyed before it: the variable is released before the
  // folder it names is deleted.
  std::unique_ptr<TestSupport::TScopedEnv> FDataHome;
  std::vector<std::unique_ptr<TServiceOverride>> FOverrides;
};

} // namespace

// DefaultAliasName is static and gets the names in use as an argument, so its rules are checked as
// a table without opening anything. The folder and the last extension are cut off, an empty rest
// becomes "database", and a taken name gets the first free counter.
TEST(MainViewModelAliases, DefaultAliasFromTheFileNameMadeUnique) {
  struct Case {
    const char *Name;
    QString FileName;
    // Names already taken, compared without regard to case and without their quoting: both "SHOP"
    // and "[shop]" block "shop", and the result is "shop(1)".
    QStringList InUse;
    QString Expected;
  };
  // Two rows traced: "/data/a.b.db" loses its folder and ".db" and gives "a.b". For "/x/shop.db3"
  // with "shop" and "shop(1)" in use, the plain name and counter 1 are both taken, so the result
  // is "shop(2)".
  const Case Cases[] = {
      {"FileWithoutFolderAndLastExtension", QStringLiteral("/data/shop.db3"), {}, QStringLiteral("shop")},
      {"OnlyTheLastExtensionGoes", QStringLiteral("/data/a.b.db"), {}, QStringLiteral("a.b")},
      {"NoExtension", QStringLiteral("/data.d/plain"), {}, QStringLiteral("plain")},
      {"OnlyAnExtension", QStringLiteral("/data/.db"), {}, QStringLiteral("database")},
      {"Memory", QStringLiteral(":MEMORY:"), {}, QStringLiteral("memory")},
      {"FirstCounter", QStringLiteral("/x/shop.db3"), {QStringLiteral("SHOP")}, QStringLiteral("shop(1)")},
      {"SecondCounter", QStringLiteral("/x/shop.db3"), {QStringLiteral("shop"), QStringLiteral("shop(1)")},
       QStringLiteral("shop(2)")},
      {"QuotedNameInUse", QStringLiteral("/x/shop.db3"), {QStringLiteral("[shop]")}, QStringLiteral("shop(1)")},
      {"MemoryTaken", QStringLiteral(":memory:"), {QStringLiteral("memory")}, QStringLiteral("memory(1)")},
      {"SchemasInUse", QStringLiteral("/x/main.db"), {QStringLiteral("main"), QStringLiteral("temp")},
       QStringLiteral("main(1)")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TTesseraMainViewModel::DefaultAliasName(C.FileName, C.InUse), C.Expected);
  }
}

TEST_F(MainViewModelDatabases, AliasesAreAskedWithTheirCountersAndFilesMatchByExactPath) {
  // This file and the next one differ only in case, so the test needs a file system that tells
  // such names apart.
  const QString Lower = MakeDatabase(QStringLiteral("a.db"));
  const QString Upper = MakeDatabase(QStringLiteral("A.db"));
  ASSERT_TRUE(QDir(Work.path()).mkdir(QStringLiteral("sub")));
  const QString Other = MakeDatabase(QStringLiteral("sub/a.db"));
  TTesseraMainViewModel ViewModel;
  TScriptedDatabaseDialogs Dialogs;

  // Each of the three opens asks for one alias, so three answers are queued before the first of
  // them.
  Dialogs.AcceptAlias();
  Dialogs.AcceptAlias();
  Dialogs.AcceptAlias();
  ViewModel.OpenDatabase(Lower, QString(), false);
  ViewModel.OpenDatabase(Upper, QString(), false);
  ViewModel.OpenDatabase(Other, QString(), false);
  // "a.db" and "A.db" are two files, and the aliases took their counters ignoring case.
  EXPECT_EQ(Aliases(ViewModel), (QStringList{QStringLiteral("a"), QStringLiteral("A(1)"), QStringLiteral("a(2)")}));
  ASSERT_EQ(Dialogs.Questions.size(), 3u);
  // The first file takes "a". "A" equals it when case is ignored and becomes "A(1)". For the third
  // file "a" is taken, "a(1)" equals "A(1)", and so "a(2)" is the first free name.
  EXPECT_EQ(Dialogs.Questions[2].Proposed, QStringLiteral("a(2)"));
  EXPECT_EQ(Dialogs.Questions[2].Aliases, (QStringList{QStringLiteral("a"), QStringLiteral("A(1)")}));

  // The same file by another name only becomes current again, and moves to the top of the recent list.
  ViewModel.OpenDatabase(Work.path() + QStringLiteral("/./sub/../A.db"), QString(), false);
  // The path with "./sub/.." resolves to A.db, which is already open. No answer is queued for this
  // open, so an alias dialog would fail the test.
  EXPECT_EQ(ViewModel.CurrentMetadata()->AliasName(), QStringLiteral("A(1)"));
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 3);
  // The recent list holds canonical paths, newest first. Before the repeated open the order was
  // sub/a.db, A.db, a.db; now A.db has moved to the front and was not added a second time.
  EXPECT_EQ(Settings.RecentDatabases()->Lines(),
            (QStringList{QFileInfo(Upper).canonicalFilePath(), QFileInfo(Other).canonicalFilePath(),
                         QFileInfo(Lower).canonicalFilePath()}));

  // A cancelled alias opens nothing; with the default alias setting no dialog is shown.
  const QString Fourth = MakeDatabase(QStringLiteral("d.db"));
  Dialogs.Answer(QStringLiteral("PickAlias"), false);
  ViewModel.OpenDatabase(Fourth, QString(), false);
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 3);
  Settings.SetUseDefaultAlias(true);
  ViewModel.OpenDatabase(Fourth, QString(), false);
  EXPECT_EQ(ViewModel.CurrentMetadata()->AliasName(), QStringLiteral("d"));
  // Three accepted dialogs and one cancelled one make four. The last open adds none, because the
  // default alias is taken without asking.
  EXPECT_EQ(Dialogs.Questions.size(), 4u);
}

// A file that is already open is only made current again, but that rule must not apply to
// ":memory:", where each open is separate storage.
TEST_F(MainViewModelDatabases, EveryNewInMemoryDatabaseIsANewOne) {
  TTesseraMainViewModel ViewModel;
  TScriptedDatabaseDialogs Dialogs;
  Dialogs.AcceptAlias();
  Dialogs.AcceptAlias();
  ViewModel.acFileNewMemoryExecute(nullptr);
  // The table marks the first database. If the second command returned the same connection, the
  // count of schema entries below would be 1 instead of 0.
  Current(ViewModel)->Execute(QStringLiteral("create table only_in_first(x)"));
  ViewModel.acFileNewMemoryExecute(nullptr);
  EXPECT_EQ(Aliases(ViewModel), (QStringList{QStringLiteral("memory"), QStringLiteral("memory(1)")}));
  EXPECT_EQ(Rows(Current(ViewModel), QStringLiteral("select count(*) from sqlite_master")), QStringList{QStringLiteral("0")});
  // Both databases share the name ":memory:", and the recent list removes duplicates, so one line
  // remains.
  EXPECT_EQ(Settings.RecentDatabases()->Lines(), QStringList{QStringLiteral(":memory:")});
}

TEST_F(MainViewModelDatabases, CloseAllAsksBeforeDroppingInMemoryTables) {
  Settings.SetUseDefaultAlias(true);
  const QString File = MakeDatabase(QStringLiteral("kept.db"));
  struct Case {
    const char *Name;
    bool Tables;
    int Answer; // -1: no question expected
    int OpenAfter;
  };
  // OpenAfter counts scratch and kept.db together. In the first row kept.db holds a table and
  // still no question comes, since only tables in memory are lost on closing. Closing the message
  // box counts as No, so both databases stay open.
  const Case Cases[] = {
      {"EmptyInMemoryClosesAtOnce", false, -1, 0},
      {"NoKeepsEverything", true, mrNo, 2},
      {"ClosedBox", true, mrCancel, 2},
      {"YesClosesAll", true, mrYes, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new view model for each row keeps databases that an earlier row left open out of the
    // count.
    TTesseraMainViewModel ViewModel;
    ViewModel.OpenDatabase(QStringLiteral(":memory:"), QStringLiteral("scratch"), false);
    if (C.Tables) {
      Current(ViewModel)->Execute(QStringLiteral("create table notes(x)"));
      Current(ViewModel)->Execute(QStringLiteral("insert into notes values (1)"));
    }
    ViewModel.OpenDatabase(File, QString(), false);
    TDialogAnswerer Answerer;
    if (C.Answer >= 0)
      Answerer.AnswerMessage(C.Answer);
    ViewModel.acFileCloseAllExecute(nullptr);
    EXPECT_EQ(ViewModel.MetadataList()->Count(), C.OpenAfter);
    if (C.Answer < 0)
      continue;
    ASSERT_EQ(Answerer.Questions.size(), 1u);
    EXPECT_EQ(Answerer.Questions[0].Text,
              QStringLiteral("The in-memory database scratch holds tables that are lost when it is closed.\r\n\r\n"
                             "Close all databases?"));
    EXPECT_EQ(Answerer.Questions[0].Kind, mtConfirmation);
    // With No as the default button, pressing Enter without reading keeps the tables.
    EXPECT_EQ(Answerer.Questions[0].DefaultButton, mbNo);
    if (C.OpenAfter == 0)
      continue;
    // After a refusal the entry alone would not prove much: a reopened in-memory database would
    // carry the same alias but be empty. The row inserted earlier must still be there.
    for (TDLSQLiteMetadata *Model : *ViewModel.MetadataList()) {
      if (Model->AliasName() == QStringLiteral("scratch")) {
        EXPECT_EQ(Rows(Model->Database(), QStringLiteral("select count(*) from notes")),
                  QStringList{QStringLiteral("1")});
      }
    }
  }
}

TEST_F(MainViewModelDatabases, NewDatabaseIsCreatedOnlyWhereNoFileIs) {
  const QString Existing = MakeDatabase(QStringLiteral("existing.db"));
  const QByteArray Before = FileDigest(Existing);
  TTesseraMainViewModel ViewModel;
  TScriptedDatabaseDialogs Dialogs;
  TestSupport::TQueuedOpenDialog FileDialog;
  // The file dialog is expected to start in the folder stored under this key, which is checked
  // through InitialDir below. The fake settings also act as the key-value store here.
  KeyValueSettings()->SetValues(QStringLiteral("LastDatabaseFolder"), Work.path());

  FileDialog.Files = {Existing};
  // The failure line is reached only if the command returns normally, so the test requires the
  // exception and then checks its exact text.
  try {
    ViewModel.acFileNewExecute(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("File already exists: ") + Existing);
  }
  // An unchanged digest shows that the existing file was refused before anything was written to
  // it.
  EXPECT_EQ(FileDigest(Existing), Before);
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 0);
  EXPECT_TRUE(FileDialog.IsSave);
  // The dialog must accept a name that does not exist yet, since that is the normal case for a new
  // database. The refusal of existing files is therefore made by the command and not by this
  // option.
  EXPECT_FALSE(FileDialog.Options.Contains(ofFileMustExist));
  EXPECT_EQ(FileDialog.DefaultExt, QStringLiteral(".db3"));
  EXPECT_EQ(FileDialog.InitialDir, Work.path());

  // Cancelling the alias leaves no empty file behind.
  const QString Fresh = Work.filePath(QStringLiteral("fresh.db3"));
  FileDialog.Files = {Fresh};
  // The file name is accepted and the alias is then cancelled, so a file created too early would
  // be left on disk.
  Dialogs.Answer(QStringLiteral("PickAlias"), false);
  ViewModel.acFileNewExecute(nullptr);
  EXPECT_FALSE(QFileInfo::exists(Fresh));

  FileDialog.Files = {Fresh};
  Dialogs.AcceptAlias();
  ViewModel.acFileNewExecute(nullptr);
  ASSERT_EQ(ViewModel.MetadataList()->Count(), 1);
  EXPECT_EQ(ViewModel.CurrentMetadata()->AliasName(), QStringLiteral("fresh"));
  // SQLite may leave a new file empty until the first write. Creating a table forces one, and the
  // separate sqlite3 program then confirms that it reached the chosen file.
  Current(ViewModel)->Execute(QStringLiteral("create table x(a)"));
  EXPECT_EQ(RunSQLite3(Fresh, QStringLiteral("select name from sqlite_master;")), QStringLiteral("x"));
}

TEST_F(MainViewModelDatabases, RecentListKeepsTenWithoutDuplicatesAndAMissingFileIsOnlyReported) {
  Settings.SetUseDefaultAlias(true);
  TTesseraMainViewModel ViewModel;
  QStringList Files;
  // Twelve files are two more than the list holds. After opening r0 to r11 it contains r11 down to
  // r2, and the two oldest have dropped out.
  for (int Index = 0; Index < 12; ++Index)
    Files << MakeDatabase(QStringLiteral("r%1.db").arg(Index));
  for (const QString &File : Files)
    ViewModel.OpenDatabase(File, QString(), false);
  // r5 is already open and listed, so it only moves to the front: the order becomes r5, r11, r10
  // and so on, still with ten entries. That is why the second entry is file 11.
  ViewModel.OpenRecentDatabase(nullptr, Files[5]);
  const QStringList Recent = Settings.RecentDatabases()->Lines();
  ASSERT_EQ(Recent.size(), 10);
  EXPECT_EQ(Recent.first(), QFileInfo(Files[5]).canonicalFilePath());
  // removeDuplicates works on a temporary copy and returns how many entries it removed, so 0 means
  // that the list had none.
  EXPECT_EQ(QStringList(Recent).removeDuplicates(), 0);
  EXPECT_EQ(Recent[1], QFileInfo(Files[11]).canonicalFilePath());

  const QString Gone = Work.filePath(QStringLiteral("gone.db"));
  TDialogAnswerer Answerer;
  Answerer.AnswerMessage(mrOk);
  // A missing recent file ends in a warning and not in an exception. It must not enter the list
  // either, so the list is compared with the copy taken before.
  ViewModel.OpenRecentDatabase(nullptr, Gone);
  ASSERT_EQ(Answerer.Questions.size(), 1u);
  EXPECT_EQ(Answerer.Questions[0].Text, QStringLiteral("File not found:\r\n\r\n") + Gone);
  EXPECT_EQ(Answerer.Questions[0].Kind, mtWarning);
  EXPECT_EQ(Settings.RecentDatabases()->Lines(), Recent);
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 12);
}

TEST_F(MainViewModelDatabases, AttachAndDetachShowInTheSchemaList) {
  const QString Main = MakeDatabase(QStringLiteral("main.db"));
  const QString Extra = MakeDatabase(QStringLiteral("extra.db"));
  TTesseraMainViewModel ViewModel;
  TScriptedDatabaseDialogs Dialogs;
  TestSupport::TQueuedOpenDialog FileDialog;
  Dialogs.AcceptAlias();
  ViewModel.OpenDatabase(Main, QString(), false);

  // The same file is queued twice, one entry for each attach. SQLite allows this as long as the
  // schema names differ.
  FileDialog.Files = {Extra, Extra};
  Dialogs.AcceptAlias();
  ViewModel.acFileAttachExecute(nullptr);
  EXPECT_TRUE(FileDialog.Options.Contains(ofFileMustExist));
  // The second attach of the same file proposes another name; "main" and "temp" count as taken.
  Dialogs.AcceptAlias();
  ViewModel.acFileAttachExecute(nullptr);
  // One question came from opening main.db and two from the attaches, so the indexes 1 and 2 below
  // belong to the attaches.
  ASSERT_EQ(Dialogs.Questions.size(), 3u);
  EXPECT_EQ(Dialogs.Questions[1].Proposed, QStringLiteral("extra"));
  EXPECT_TRUE(Dialogs.Questions[1].Aliases.contains(QStringLiteral("main")));
  EXPECT_TRUE(Dialogs.Questions[1].Aliases.contains(QStringLiteral("temp")));
  EXPECT_EQ(Dialogs.Questions[2].Proposed, QStringLiteral("extra(1)"));
  EXPECT_EQ(SchemaList(Current(ViewModel)),
            (QStringList{QStringLiteral("main"), QStringLiteral("extra"), QStringLiteral("extra(1)")}));

  Dialogs.Answer(QStringLiteral("SelectAttachedDatabase"), true, QString(), QStringLiteral("extra"));
  ViewModel.acFileDetachExecute(nullptr);
  // Only attached schemas are offered; main is missing from the choices because SQLite cannot
  // detach it.
  EXPECT_EQ(Dialogs.Questions.back().Aliases, (QStringList{QStringLiteral("extra"), QStringLiteral("extra(1)")}));
  EXPECT_EQ(SchemaList(Current(ViewModel)), (QStringList{QStringLiteral("main"), QStringLiteral("extra(1)")}));
  // A cancelled choice must leave the connection as it was, so the schema list is compared again
  // with the same expected value.
  Dialogs.Answer(QStringLiteral("SelectAttachedDatabase"), false);
  ViewModel.acFileDetachExecute(nullptr);
  EXPECT_EQ(SchemaList(Current(ViewModel)), (QStringList{QStringLiteral("main"), QStringLiteral("extra(1)")}));
}

TEST_F(MainViewModelDatabases, CloseAndRenameKeepTheColumnLayoutsInStep) {
  Settings.SetUseDefaultAlias(true);
  const QString First = MakeDatabase(QStringLiteral("first.db"));
  const QString Second = MakeDatabase(QStringLiteral("second.db"));
  TTesseraMainViewModel ViewModel;
  ViewModel.OpenDatabase(First, QString(), false);
  ViewModel.OpenDatabase(Second, QString(), false);
  TColumnsCache &Columns = Settings.Columns();
  // Column layouts are found by alias and table name together. Both databases have a table t, so
  // only the alias keeps these two entries apart, and a rename has to move the right one.
  Columns.SetColumns(QStringLiteral("first"), QStringLiteral("t"), QStringList{QStringLiteral("name")});
  Columns.SetColumns(QStringLiteral("second"), QStringLiteral("t"), QStringList{QStringLiteral("id")});
  ViewModel.MetadataList()->SetLayout(QStringLiteral("second"), QStringLiteral("layout of second"));

  // The description is updated through the event loop, not during the open itself. Waiting for the
  // old name first makes sure that the later wait sees the change made by the rename.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return ViewModel.DatabaseDescription() == QStringLiteral("Database: second"); }, 3000));

  TScriptedDatabaseDialogs Dialogs;
  Dialogs.Answer(QStringLiteral("PickAlias"), true, QStringLiteral("renamed"));
  ViewModel.acFileRenameAliasExecute(nullptr);
  // The header names the database by its new alias.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return ViewModel.DatabaseDescription() == QStringLiteral("Database: renamed"); }, 1000))
      << ViewModel.DatabaseDescription().toStdString();
  EXPECT_EQ(Dialogs.Questions[0].Proposed, QStringLiteral("second"));
  // The dialog receives the current alias of the database among the names in use, as well as that
  // of the other one.
  EXPECT_EQ(Dialogs.Questions[0].Aliases, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
  EXPECT_EQ(Current(ViewModel)->AliasName(), QStringLiteral("renamed"));
  EXPECT_NE(Columns.Find(QStringLiteral("renamed"), QStringLiteral("t")), nullptr);
  EXPECT_EQ(Columns.Find(QStringLiteral("second"), QStringLiteral("t")), nullptr);
  EXPECT_EQ(ViewModel.MetadataList()->GetLayout(QStringLiteral("renamed")), QStringLiteral("layout of second"));

  // The renamed database is the current one and is closed here. Its column entry goes with it, and
  // the entry of "first" has to survive.
  ViewModel.acFileCloseExecute(nullptr);
  EXPECT_EQ(Columns.Count(), 1);
  EXPECT_NE(Columns.Find(QStringLiteral("first"), QStringLiteral("t")), nullptr);
  EXPECT_EQ(Aliases(ViewModel), QStringList{QStringLiteral("first")});

  ViewModel.OpenDatabase(Second, QString(), false);
  // Closing everything has to drop the remaining column entries too, or they would be applied to a
  // later database that happens to get the same alias.
  ViewModel.acFileCloseAllExecute(nullptr);
  EXPECT_EQ(Columns.Count(), 0);
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 0);
}

TEST_F(MainViewModelDatabases, RememberedDatabasesReopenWithSchemasExtensionsAndLayouts) {
  ASSERT_FALSE(TestExtension().isEmpty());
  Settings.SetUseDefaultAlias(true);
  const QString Main = MakeDatabase(QStringLiteral("main.db"));
  const QString Extra = MakeDatabase(QStringLiteral("extra.db"));
  const QString Missing = MakeDatabase(QStringLiteral("missing.db"));
  {
    // The first view model ends with this block. What the second one knows can then only come from
    // the settings and the files, as after a restart of the program.
    TTesseraMainViewModel ViewModel;
    ViewModel.OpenDatabase(Missing, QString(), false);
    ViewModel.OpenDatabase(Main, QStringLiteral("shop"), false);
    ViewModel.AttachDatabase(Extra);
    qobject_cast<TDLSQLiteDatabaseExt *>(Current(ViewModel))
        ->LoadExtension(TestExtension(), QStringLiteral("sqlite3_tmtestext_init"));
    ViewModel.MetadataList()->SetLayout(QStringLiteral("shop"), QStringLiteral("{\"layout\":1}"));
    Settings.Columns().SetColumns(QStringLiteral("shop"), QStringLiteral("t"), QStringList{QStringLiteral("name")});
    // Neither this entry nor the next can match: "shop" has no table "dropped", and no open
    // database is called "closed". Storing removes both and keeps one of the three.
    Settings.Columns().SetColumns(QStringLiteral("shop"), QStringLiteral("dropped"), QStringList{QStringLiteral("x")});
    Settings.Columns().SetColumns(QStringLiteral("closed"), QStringLiteral("t"), QStringList{QStringLiteral("x")});
    ViewModel.StoreOpenDatabases();
  }
  ASSERT_EQ(Settings.Cache().Count(), 2);
  // Items are stored in the order of opening, so index 0 is missing.db and index 1 is "shop" with
  // its attached schema.
  const TDbCacheItem *Stored = Settings.Cache().Items(1);
  EXPECT_EQ(Stored->AliasName(), QStringLiteral("shop"));
  EXPECT_EQ(Stored->EncryptionKey(), QString());
  ASSERT_EQ(Stored->DbItems()->Count(), 1);
  EXPECT_EQ(Stored->DbItems()->Items(0)->AliasName(), QStringLiteral("extra"));
  EXPECT_EQ(Stored->DbItems()->Items(0)->EncryptionKey(), QString());
  // Only the layouts of tables an open database still has stay.
  EXPECT_EQ(Settings.Columns().Count(), 1);

  // A remembered file that disappeared between two runs must not stop the remaining databases from
  // opening.
  ASSERT_TRUE(QFile::remove(Missing));
  TTesseraMainViewModel Restarted;
  Restarted.OpenCachedDatabases();
  ASSERT_EQ(Aliases(Restarted), QStringList{QStringLiteral("shop")});
  TDLSQLiteDatabase *Database = Current(Restarted);
  EXPECT_EQ(SchemaList(Database), (QStringList{QStringLiteral("main"), QStringLiteral("extra")}));
  // One query checks two things: the function exists only if the extension was loaded again, and
  // the count of 3 needs the attached schema under its old name.
  EXPECT_EQ(Rows(Database, QStringLiteral("select tm_test_ext(), count(*) from extra.t")),
            QStringList{QStringLiteral("tm_test_ext|3")});
  EXPECT_EQ(Restarted.MetadataList()->GetLayout(QStringLiteral("shop")), QStringLiteral("{\"layout\":1}"));
}

TEST_F(MainViewModelDatabases, KeysAreWrittenOnlyWhenRemembered) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "the build has no SQLCipher 4";
  Settings.SetUseDefaultAlias(true);
  // The library name is set before the view model is constructed, so the databases below are
  // opened with the encrypting library from the start.
  Settings.SetSQLiteLibrary(SQLCipher4());
  const QString Secret = MakeDatabase(QStringLiteral("secret.db"));
  const QString Attached = MakeDatabase(QStringLiteral("attached.db"));
  {
    TTesseraMainViewModel ViewModel;
    ASSERT_TRUE(ViewModel.SupportsEncryption());
    ViewModel.OpenDatabase(Secret, QString(), false);
    ViewModel.AttachDatabase(Attached);
    TScriptedDatabaseDialogs Dialogs;
    // With an attached schema there is more than one key to set, so the command asks for alias and
    // key together. A database without attached schemas gets the simpler InputPassword, as
    // EncryptAndDecrypt shows.
    Dialogs.Answer(QStringLiteral("InputAliasPassword"), true, QStringLiteral("main key"), QStringLiteral("main"));
    Dialogs.Answer(QStringLiteral("InputAliasPassword"), true, QStringLiteral("x'0102'"), QStringLiteral("attached"));
    ViewModel.acFileSetEncryptionKeyExecute(nullptr);
    ViewModel.acFileSetEncryptionKeyExecute(nullptr);
    EXPECT_EQ(Dialogs.Questions[0].Aliases, (QStringList{QStringLiteral("main"), QStringLiteral("attached")}));
    EXPECT_EQ(Dialogs.Questions[0].Prompts,
              (QStringList{QStringLiteral("Alias:"), QStringLiteral("Enter Encryption Key:"),
                           QStringLiteral("Confirm Encryption Key:")}));

    ViewModel.StoreOpenDatabases();
    ASSERT_EQ(Settings.Cache().Count(), 1);
    // With remembering off, both stored items have an empty key although the open connections use
    // one.
    EXPECT_EQ(Settings.Cache().Items(0)->EncryptionKey(), QString());
    EXPECT_EQ(Settings.Cache().Items(0)->DbItems()->Items(0)->EncryptionKey(), QString());

    Settings.SetRememberEncryptionKeys(true);
    ViewModel.StoreOpenDatabases();
    // A key typed as text is stored as the blob literal of its bytes. The second key was already
    // typed as a blob literal and is stored unchanged.
    EXPECT_EQ(Settings.Cache().Items(0)->EncryptionKey(), BytesToBlobLiteral(QByteArray("main key")));
    EXPECT_EQ(Settings.Cache().Items(0)->DbItems()->Items(0)->EncryptionKey(), QStringLiteral("x'0102'"));
  }
  // The plain sqlite3 program must not be able to count the rows, otherwise the file was not
  // encrypted and the reopening below would prove nothing.
  EXPECT_NE(RunSQLite3(Secret, QStringLiteral("select count(*) from t;")), QStringLiteral("3"));

  // The restart opens both without asking anything.
  TTesseraMainViewModel Restarted;
  // The queue is empty, so a question during the restart fails the test.
  TScriptedDatabaseDialogs NoDialogs;
  Restarted.OpenCachedDatabases();
  ASSERT_EQ(Restarted.MetadataList()->Count(), 1);
  EXPECT_EQ(Rows(Current(Restarted), QStringLiteral("select count(*) from t union all select count(*) from attached.t")),
            (QStringList{QStringLiteral("3"), QStringLiteral("3")}));
}

namespace {

/// Encrypts and decrypts the single database of ViewModel through the key command; the rows and schema must
/// survive both ways and the file must be unreadable to plain SQLite in between.
void EncryptAndDecrypt(TTesseraMainViewModel &ViewModel, const QString &File) {
  // The schema is taken before encryption and sorted by name, so the comparison after decryption
  // does not depend on the order of the entries.
  const QString Schema = RunSQLite3(File, QStringLiteral("select sql from sqlite_master order by name;"));
  TScriptedDatabaseDialogs Dialogs;
  Dialogs.Answer(QStringLiteral("InputPassword"), true, QStringLiteral("s3cret"));
  ViewModel.acFileSetEncryptionKeyExecute(nullptr);
  ASSERT_EQ(Dialogs.Questions.size(), 1u);
  EXPECT_EQ(Dialogs.Questions[0].Caption, QStringLiteral("Set/Modify Encryption Key"));
  EXPECT_EQ(Dialogs.Questions[0].Prompts,
            (QStringList{QStringLiteral("Enter Encryption Key:"), QStringLiteral("Confirm Encryption Key:")}));
  EXPECT_TRUE(Dialogs.Questions[0].Confirm);
  // The sqlite3 program prints no count when it cannot read the file, so an empty output shows
  // that the content on disk really is encrypted.
  EXPECT_TRUE(RunSQLite3(File, QStringLiteral("select count(*) from t;")).isEmpty());
  TDLSQLiteDatabase *Database = ViewModel.CurrentMetadata()->Database();
  // The open connection must go on working after the key change, without closing and reopening by
  // the user.
  EXPECT_EQ(Rows(Database, QStringLiteral("select group_concat(name) from t")),
            QStringList{QStringLiteral("one,two,three")});

  // Accepting the dialog with an empty key removes the encryption. Cancelling it would have left
  // the key in place.
  Dialogs.Answer(QStringLiteral("InputPassword"), true, QString());
  ViewModel.acFileSetEncryptionKeyExecute(nullptr);
  EXPECT_EQ(RunSQLite3(File, QStringLiteral("select group_concat(name) from t;")), QStringLiteral("one,two,three"));
  EXPECT_EQ(RunSQLite3(File, QStringLiteral("select sql from sqlite_master order by name;")), Schema);
  EXPECT_EQ(RunSQLite3(File, QStringLiteral("pragma integrity_check;")), QStringLiteral("ok"));
}

} // namespace

TEST_F(MainViewModelDatabases, PlainToEncryptedToPlainKeepsRowsAndSchema) {
  struct Case {
    const char *Name;
    QString Library;
  };
  // The cases depend on what the build and the machine offer, so the list is filled at run time,
  // and the test is skipped when neither library is found.
  std::vector<Case> Cases;
  if (!SQLCipher4().isEmpty())
    Cases.push_back({"SQLCipher4", SQLCipher4()});
  if (HasDebianSQLCipher())
    Cases.push_back({"DebianSQLCipher3", DebianSQLCipher});
  if (Cases.empty())
    GTEST_SKIP() << "no encrypting library";
  Settings.SetUseDefaultAlias(true);
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Settings.SetSQLiteLibrary(C.Library);
    // The file name contains the name of the case, so each library works on a file of its own. The
    // index adds an object to the schema that has to survive both conversions.
    const QString File = MakeDatabase(QStringLiteral("keys-%1.db").arg(QLatin1String(C.Name)),
                                      QStringLiteral("create index i on t(name);"));
    TTesseraMainViewModel ViewModel;
    ASSERT_TRUE(ViewModel.SupportsEncryption());
    ViewModel.OpenDatabase(File, QString(), false);
    EncryptAndDecrypt(ViewModel, File);
  }
}

TEST_F(MainViewModelDatabases, DefaultKeyCaptionsFollowTheSetting) {
  TTesseraMainViewModel ViewModel;
  TScriptedDatabaseDialogs Dialogs;
  // No database is open and the plain library is in use, yet the command works, because it only
  // changes a setting. The blob literal must come back exactly as typed.
  Dialogs.Answer(QStringLiteral("InputPassword"), true, QStringLiteral("x'AB'"));
  ViewModel.acFileSetDefaultEncryptionKeyExecute(nullptr);
  EXPECT_EQ(Settings.DefaultEncryptionKey(), QStringLiteral("x'AB'"));
  Dialogs.Answer(QStringLiteral("InputPassword"), false);
  ViewModel.acFileSetDefaultEncryptionKeyExecute(nullptr);
  EXPECT_EQ(Settings.DefaultEncryptionKey(), QStringLiteral("x'AB'"));
  ASSERT_EQ(Dialogs.Questions.size(), 2u);
  EXPECT_EQ(Dialogs.Questions[0].Caption, QStringLiteral("Set Default Encryption Key"));
  // The caption depends on the stored key: the first call finds none and says "Set", the second
  // finds one and says "Modify". The cancelled second call leaves the stored key alone.
  EXPECT_EQ(Dialogs.Questions[1].Caption, QStringLiteral("Modify Default Encryption Key"));
  EXPECT_TRUE(Dialogs.Questions[1].Confirm);
}

TEST_F(MainViewModelDatabases, LibrarySwitchReopensEveryDatabaseUnderItsAlias) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "the build has no SQLCipher 4";
  Settings.SetUseDefaultAlias(true);
  const QString Plain = MakeDatabase(QStringLiteral("plain.db"));
  const QString Extra = MakeDatabase(QStringLiteral("extra.db"));
  const QString Secret = MakeDatabase(QStringLiteral("secret.db"));
  TTesseraMainViewModel ViewModel;
  ViewModel.OpenDatabase(Plain, QString(), false);
  ViewModel.AttachDatabase(Extra);
  TMetadataBaseItem *Table = nullptr;
  // FindObject returns the view v here, whatever the variable is called. Choosing an object other
  // than the table t makes it visible whether the selection was really restored by name.
  ASSERT_TRUE(ViewModel.CurrentMetadata()->FindObject(QStringLiteral("v"), Table));
  ViewModel.MetadataList()->SetCurrentItem(Table);

  // The open connections belong to the old library, so they have to be closed and opened again
  // with the new one. Alias, attached schema and selection must be carried across.
  ViewModel.SetSQLiteLibrary(SQLCipher4());
  EXPECT_EQ(Settings.SQLiteLibrary(), SQLCipher4());
  EXPECT_TRUE(ViewModel.SupportsEncryption());
  EXPECT_TRUE(ViewModel.DriverDescription().startsWith(QStringLiteral("SQLite library: libsqlcipher.so 3.42")))
      << ViewModel.DriverDescription().toStdString();
  ASSERT_EQ(Aliases(ViewModel), QStringList{QStringLiteral("plain")});
  EXPECT_EQ(SchemaList(Current(ViewModel)), (QStringList{QStringLiteral("main"), QStringLiteral("extra")}));
  // The selected item is selected again.
  auto *Selected = qobject_cast<TMetadataBaseItem *>(ViewModel.MetadataList()->CurrentObject());
  // The item is fetched anew and compared by name. The pointer from before the switch belongs to
  // metadata of the closed connection and is not used again.
  ASSERT_NE(Selected, nullptr);
  EXPECT_EQ(Selected->Name(), QStringLiteral("v"));

  // An encrypted database and an encrypted attached schema come back with their keys, which the settings do not
  // remember, when switching to another copy of the library.
  ViewModel.OpenDatabase(Secret, QString(), false);
  ViewModel.AttachDatabase(MakeDatabase(QStringLiteral("secret-extra.db")));
  {
    TScriptedDatabaseDialogs Dialogs;
    Dialogs.Answer(QStringLiteral("InputAliasPassword"), true, QStringLiteral("k1"), QStringLiteral("main"));
    Dialogs.Answer(QStringLiteral("InputAliasPassword"), true, QStringLiteral("k2"), QStringLiteral("secret-extra"));
    ViewModel.acFileSetEncryptionKeyExecute(nullptr);
    ViewModel.acFileSetEncryptionKeyExecute(nullptr);
  }
  // A copy under another path counts as a different library, so the switch reopens everything
  // without needing a second build of the library.
  const QString Copy = Work.filePath(QStringLiteral("libsqlcipher-copy.so"));
  ASSERT_TRUE(QFile::copy(SQLCipher4(), Copy));
  // Write access is limited to the owner, since a library that others may write is refused, as a
  // later test shows.
  QFile::setPermissions(Copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ViewModel.SetSQLiteLibrary(Copy);
  ASSERT_EQ(Aliases(ViewModel), (QStringList{QStringLiteral("plain"), QStringLiteral("secret")}));
  TDLSQLiteDatabase *Reopened = ViewModel.MetadataList()->FindAlias(QStringLiteral("secret"))->Database();
  // The alias contains a hyphen and therefore has to be quoted in SQL. Both counts succeed only if
  // the main file and the attached schema each got their own key back.
  EXPECT_EQ(Rows(Reopened, QStringLiteral("select count(*) from t union all select count(*) from \"secret-extra\".t")),
            (QStringList{QStringLiteral("3"), QStringLiteral("3")}));
  // The keys survived the switch in memory: the item stored for "secret" still has none.
  EXPECT_EQ(Settings.Cache().Items(1)->EncryptionKey(), QString());

  // And back to Debian's SQLite: the plain ones reopen, the encrypted one is reported and left out.
  TDialogAnswerer Answerer;
  Answerer.AnswerMessage(mrOk);
  // The plain library cannot open "secret", and exactly one message is queued for it. The switch
  // itself still succeeds and keeps the database that needs no key.
  ViewModel.SetSQLiteLibrary(QStringLiteral("libsqlite3.so.0"));
  EXPECT_FALSE(ViewModel.SupportsEncryption());
  EXPECT_EQ(Aliases(ViewModel), QStringList{QStringLiteral("plain")});
  ASSERT_EQ(Answerer.Questions.size(), 1u);
  EXPECT_TRUE(Answerer.Questions[0].Text.contains(QStringLiteral("encryption"))) << Answerer.Questions[0].Text.toStdString();
}

TEST_F(MainViewModelDatabases, RepairBracketCarriesKeysAndTheSelection) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "the build has no SQLCipher 4";
  Settings.SetUseDefaultAlias(true);
  Settings.SetSQLiteLibrary(SQLCipher4());
  const QString Secret = MakeDatabase(QStringLiteral("secret.db"));
  TTesseraMainViewModel ViewModel;
  ViewModel.OpenDatabase(Secret, QString(), false);
  {
    TScriptedDatabaseDialogs Dialogs;
    Dialogs.Answer(QStringLiteral("InputPassword"), true, QStringLiteral("k"));
    ViewModel.acFileSetEncryptionKeyExecute(nullptr);
  }
  TMetadataBaseItem *Table = nullptr;
  ASSERT_TRUE(ViewModel.CurrentMetadata()->FindObject(QStringLiteral("t"), Table));
  ViewModel.MetadataList()->SetCurrentItem(Table);
  // The two calls form a pair around a repair. The first closes every database so that the files
  // are free, which gives the count of 0, and the second reopens what the first one noted.
  ViewModel.BeforeRepairDatabase(nullptr);
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 0);
  ViewModel.AfterRepairDatabase(nullptr);
  ASSERT_EQ(Aliases(ViewModel), QStringList{QStringLiteral("secret")});
  // The dialogs object is already gone and the key was not typed again, so it must have been
  // carried over from the first call.
  EXPECT_EQ(Rows(Current(ViewModel), QStringLiteral("select count(*) from t")), QStringList{QStringLiteral("3")});
  ASSERT_NE(qobject_cast<TMetadataBaseItem *>(ViewModel.MetadataList()->CurrentObject()), nullptr);
  EXPECT_EQ(qobject_cast<TMetadataBaseItem *>(ViewModel.MetadataList()->CurrentObject())->Name(), QStringLiteral("t"));
}

TEST_F(MainViewModelDatabases, ExtensionsLoadIntoTheConnectionOrAutomaticallyAndUnload) {
  ASSERT_FALSE(TestExtension().isEmpty());
  Settings.SetUseDefaultAlias(true);
  TTesseraMainViewModel ViewModel;
  TScriptedDatabaseDialogs Dialogs;

  // Without a database only automatic extensions are allowed; a missing file fails.
  TDialogAnswerer Answerer;
  Answerer.AnswerMessage(mrOk);
  // The answer describes an extension for the connection, with automatic loading off. No
  // connection exists, so the command refuses it with a message.
  Dialogs.Answer(QStringLiteral("EditExtensionOptions"), true, TestExtension(), QString(), false,
                 QStringLiteral("sqlite3_tmtestext_init"));
  ViewModel.acLoadExtensionExecute(nullptr);
  EXPECT_EQ(Answerer.Questions.back().Text, QStringLiteral("Only auto extensions are allowed if no database is opened."));
  const QString Missing = Work.filePath(QStringLiteral("missing.so"));
  // The same situation with a missing file gives the file error and not the message from before,
  // so the file is checked first.
  Dialogs.Answer(QStringLiteral("EditExtensionOptions"), true, Missing);
  try {
    ViewModel.acLoadExtensionExecute(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Could not open file: %1.").arg(Missing));
  }

  const QString Main = MakeDatabase(QStringLiteral("main.db"));
  ViewModel.OpenDatabase(Main, QString(), false);
  ViewModel.AttachDatabase(MakeDatabase(QStringLiteral("extra.db")));
  const QStringList Schemas{QStringLiteral("main"), QStringLiteral("extra")};
  Dialogs.Answer(QStringLiteral("EditExtensionOptions"), true, TestExtension(), QString(), false,
                 QStringLiteral("sqlite3_tmtestext_init"));
  ViewModel.acLoadExtensionExecute(nullptr);
  EXPECT_EQ(Rows(Current(ViewModel), QStringLiteral("select tm_test_ext()")), QStringList{QStringLiteral("tm_test_ext")});
  // The folder of the chosen file is remembered under this key.
  EXPECT_EQ(KeyValueSettings()->GetValues(QStringLiteral("LastExtensionDirectory")),
            QFileInfo(TestExtension()).absolutePath());

  // Unloading one extension of the connection reconnects it without that one; its schemas stay.
  TSQLiteExtension Loaded(TestExtension(), QStringLiteral("SQLITE3_TMTESTEXT_INIT"), false);
  // The view model gets a pointer to a local object, which therefore has to live as long as it is
  // set. Its entry point is in capitals while the extension was loaded in small letters, so the
  // match ignores case.
  ViewModel.SetCurrentExtension(&Loaded);
  // SQLite has no call that removes a loaded extension from an open connection. The connection is
  // closed and opened again without it, and the attached schema has to be restored along the way.
  ViewModel.acUnloadExtensionExecute(nullptr);
  EXPECT_THROW(Rows(Current(ViewModel), QStringLiteral("select tm_test_ext()")), Exception);
  EXPECT_EQ(SchemaList(Current(ViewModel)), Schemas);

  // An automatic one reconnects every open database, which keeps its attached schema.
  Dialogs.Answer(QStringLiteral("EditExtensionOptions"), true, TestExtension(), QString(), true,
                 QStringLiteral("sqlite3_tmtestext_init"));
  ViewModel.acLoadExtensionExecute(nullptr);
  auto *Driver = dynamic_cast<TSQLite3DriverHackExtensions *>(SQLite3DriverList().SQLite3Driver());
  ASSERT_NE(Driver, nullptr);
  // The extension is now registered with the driver itself and not with a single connection.
  // Connections that were already open get it only by reconnecting.
  EXPECT_EQ(Driver->AutoExtensions()->Count(), 1);
  EXPECT_EQ(SchemaList(Current(ViewModel)), Schemas);
  EXPECT_EQ(Rows(Current(ViewModel), QStringLiteral("select tm_test_ext()")), QStringList{QStringLiteral("tm_test_ext")});
  // Copies the driver's list into the settings. The stored copy is not touched by the unloading
  // below, and that is what lets LoadAutoExtensions bring the extension back later.
  ViewModel.StoreAutoExtensions();
  EXPECT_EQ(Settings.AutoExtensions()->Count(), 1);

  TSQLiteExtension Automatic(TestExtension(), QStringLiteral("SQLITE3_TMTESTEXT_INIT"), true);
  ViewModel.SetCurrentExtension(&Automatic);
  ViewModel.acUnloadExtensionExecute(nullptr);
  // Withdraws the pointer to the local object once the command has used it.
  ViewModel.SetCurrentExtension(nullptr);
  EXPECT_EQ(Driver->AutoExtensions()->Count(), 0);
  EXPECT_EQ(SchemaList(Current(ViewModel)), Schemas);
  EXPECT_THROW(Rows(Current(ViewModel), QStringLiteral("select tm_test_ext()")), Exception);

  // The stored automatic list comes back; a file others may write is refused.
  ViewModel.LoadAutoExtensions();
  EXPECT_EQ(Driver->AutoExtensions()->Count(), 1);
  // Clears the registration just restored, so that the count of 0 further down shows that the next
  // file was refused and is not hidden by the earlier one.
  Driver->sqlite3drv_reset_auto_extension();
  const QString Loose = Work.filePath(QStringLiteral("libloose.so"));
  ASSERT_TRUE(QFile::copy(TestExtension(), Loose));
  // Write permission for others is the only relevant difference from the extension that loaded
  // before; the content is the same.
  QFile::setPermissions(Loose, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther |
                                   QFileDevice::ReadOther);
  TExtensionListExt Planted;
  Planted.Add(std::make_unique<TSQLiteExtension>(Loose, QStringLiteral("sqlite3_tmtestext_init"), true));
  Settings.SetAutoExtensions(&Planted);
  Answerer.AnswerMessage(mrOk);
  ViewModel.LoadAutoExtensions();
  EXPECT_EQ(Driver->AutoExtensions()->Count(), 0);
  // The refusal names the file, so the user can see which stored entry was not loaded.
  EXPECT_TRUE(Answerer.Questions.back().Text.contains(Loose));
}

// Without an entry point the engine's own rule picks the routine: sqlite3_extension_init, else one named after
// the file (libtmtestext.so: sqlite3_tmtestext_init); an automatic extension is stored under the routine found.
TEST_F(MainViewModelDatabases, ExtensionsWithoutAnEntryPointUseTheEnginesDefault) {
  ASSERT_FALSE(TestExtension().isEmpty());
  Settings.SetUseDefaultAlias(true);
  TTesseraMainViewModel ViewModel;
  TScriptedDatabaseDialogs Dialogs;
  ViewModel.OpenDatabase(MakeDatabase(QStringLiteral("main.db")), QString(), false);

  // The empty last argument leaves the choice of the routine to the default rule.
  Dialogs.Answer(QStringLiteral("EditExtensionOptions"), true, TestExtension(), QString(), false, QString());
  ViewModel.acLoadExtensionExecute(nullptr);
  const QStringList Answer{QStringLiteral("tm_test_ext")};
  EXPECT_EQ(Rows(Current(ViewModel), QStringLiteral("select tm_test_ext()")), Answer);

  // The second database has a new connection without the extension, which was loaded only into the
  // first one. The function can work there only through the automatic registration made next.
  ViewModel.OpenDatabase(MakeDatabase(QStringLiteral("other.db")), QString(), false);
  Dialogs.Answer(QStringLiteral("EditExtensionOptions"), true, TestExtension(), QString(), true, QString());
  ViewModel.acLoadExtensionExecute(nullptr);
  auto *Driver = dynamic_cast<TSQLite3DriverHackExtensions *>(SQLite3DriverList().SQLite3Driver());
  ASSERT_NE(Driver, nullptr);
  ASSERT_EQ(Driver->AutoExtensions()->Count(), 1);
  EXPECT_EQ(Driver->AutoExtensions()->Items(0)->EntryPoint(), QStringLiteral("sqlite3_tmtestext_init"));
  EXPECT_EQ(Rows(Current(ViewModel), QStringLiteral("select tm_test_ext()")), Answer);

  // A library with neither routine is refused by name and nothing is registered.
  const QString Plain = Work.filePath(QStringLiteral("libplain.so"));
  // The copy keeps its code but changes its name. The rule now derives sqlite3_plain_init from
  // "libplain.so", and the library, which still has its routine under the old name, does not
  // contain that.
  ASSERT_TRUE(QFile::copy(TestExtension(), Plain));
  Dialogs.Answer(QStringLiteral("EditExtensionOptions"), true, Plain, QString(), true, QString());
  try {
    ViewModel.acLoadExtensionExecute(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Exception &E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral("sqlite3_plain_init"))) << E.Message().toStdString();
    EXPECT_TRUE(E.Message().contains(Plain)) << E.Message().toStdString();
  }
  // The one registration is the one from before, so the failed attempt neither added an entry nor
  // removed the existing one.
  EXPECT_EQ(Driver->AutoExtensions()->Count(), 1);
}

TEST_F(MainViewModelDatabases, BadFilesGiveAMessageAndLeaveNoEntryAndNoChange) {
  const QString NotADatabase = Work.filePath(QStringLiteral("text.db"));
  // The line of 43 bytes repeated 40 times gives 1720 bytes, well beyond the 100-byte header of
  // SQLite. The file is therefore rejected for its content and not because it is too short.
  ASSERT_TRUE(TestSupport::WriteFile(NotADatabase, QByteArray("This is a plain text file, not a database.\n").repeated(40)));
  const QString ReadOnly = MakeDatabase(QStringLiteral("readonly.db"));
  QFile::setPermissions(ReadOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  const QByteArray TextBefore = FileDigest(NotADatabase);
  const QByteArray ReadOnlyBefore = FileDigest(ReadOnly);

  Settings.SetUseDefaultAlias(true);
  TTesseraMainViewModel ViewModel;
  TestSupport::TQueuedOpenDialog FileDialog;
  FileDialog.Files = {NotADatabase};
  try {
    ViewModel.acFileOpenExecute(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Exception &E) {
    EXPECT_TRUE(E.Message().contains(NotADatabase)) << E.Message().toStdString();
    EXPECT_TRUE(E.Message().contains(QStringLiteral("not a database"))) << E.Message().toStdString();
  }
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 0);
  // A file that failed to open must not appear in the recent list, where it would be offered
  // again.
  EXPECT_EQ(Settings.RecentDatabases()->Count(), 0);

  // File permissions do not hold back the superuser: the file then only opens read-only when asked to.
  if (getuid() == 0) {
    ViewModel.OpenDatabase(ReadOnly, QString(), true);
  } else {
    FileDialog.Files = {ReadOnly};
    // The normal open command gives no read-only request. The database must open all the same and
    // be recognised as read-only from the file's permissions.
    ViewModel.acFileOpenExecute(nullptr);
  }
  ASSERT_EQ(ViewModel.MetadataList()->Count(), 1);
  EXPECT_TRUE(Current(ViewModel)->DatabaseReadOnly(QStringLiteral("main")));
  // The write has to fail as an exception instead of being dropped silently.
  EXPECT_THROW(Current(ViewModel)->Execute(QStringLiteral("insert into t(name) values ('four')")), Exception);
  ViewModel.acFileCloseAllExecute(nullptr);

  EXPECT_EQ(FileDigest(NotADatabase), TextBefore);
  EXPECT_EQ(FileDigest(ReadOnly), ReadOnlyBefore);
  // This is checked after closing, when SQLite has removed its side files. A journal left behind
  // would mean that a write had been started on one of the two files.
  EXPECT_EQ(QDir(Work.path()).entryList({QStringLiteral("*-journal"), QStringLiteral("*-wal")}, QDir::Files),
            QStringList());
}

TEST_F(MainViewModelDatabases, AFileLockedByAnotherProcessIsReportedAndLeftAlone) {
  const QString Locked = MakeDatabase(QStringLiteral("locked.db"));
  const QByteArray Before = FileDigest(Locked);
  QProcess Holder;
  Holder.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), Locked});
  ASSERT_TRUE(Holder.waitForStarted());
  // The select prints its word only after the exclusive lock has been taken. Reading that word
  // tells the test that the lock is held, so no fixed waiting time is needed.
  Holder.write("begin exclusive; select 'held';\n");
  ASSERT_TRUE(Holder.waitForReadyRead(10000));
  ASSERT_EQ(Holder.readAllStandardOutput().trimmed(), QByteArray("held"));

  Settings.SetUseDefaultAlias(true);
  TTesseraMainViewModel ViewModel;
  try {
    ViewModel.OpenDatabase(Locked, QString(), false);
    ADD_FAILURE() << "no error";
  } catch (const Exception &E) {
    EXPECT_TRUE(E.Message().contains(Locked)) << E.Message().toStdString();
    // The message has to give the reason as well as the file name, so that the user can tell a
    // locked file from a damaged one.
    EXPECT_TRUE(E.Message().contains(QStringLiteral("locked"))) << E.Message().toStdString();
  }
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 0);
  // The lock is given up by a rollback and the program ends before the digest is taken, so the
  // comparison covers the opening attempt and a holder that wrote nothing.
  Holder.write("rollback;\n.quit\n");
  Holder.closeWriteChannel();
  Holder.waitForFinished(10000);
  EXPECT_EQ(FileDigest(Locked), Before);
}

TEST_F(MainViewModelDatabases, AnEncryptedFileAsksItsKeyAndAWrongOneLeavesNoEntry) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "the build has no SQLCipher 4";
  Settings.SetUseDefaultAlias(true);
  Settings.SetSQLiteLibrary(SQLCipher4());
  const QString Secret = MakeDatabase(QStringLiteral("secret.db"));
  TTesseraMainViewModel ViewModel;
  {
    TScriptedDatabaseDialogs Dialogs;
    ViewModel.OpenDatabase(Secret, QString(), false);
    Dialogs.Answer(QStringLiteral("InputPassword"), true, QStringLiteral("right"));
    ViewModel.acFileSetEncryptionKeyExecute(nullptr);
    // Closing releases the file, so the digest below describes its final encrypted state and the
    // next open has to start from disk.
    ViewModel.acFileCloseAllExecute(nullptr);
  }
  const QByteArray Before = FileDigest(Secret);
  TScriptedDatabaseDialogs Dialogs;
  TestSupport::TQueuedOpenDialog FileDialog;
  FileDialog.Files = {Secret, Secret};
  // A wrong key ends the command with an exception; the user is not asked a second time within the
  // same open.
  Dialogs.Answer(QStringLiteral("InputPassword"), true, QStringLiteral("wrong"));
  try {
    ViewModel.acFileOpenExecute(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Exception &E) {
    EXPECT_TRUE(E.Message().contains(Secret)) << E.Message().toStdString();
  }
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 0);
  EXPECT_EQ(Dialogs.Questions[0].Caption, QStringLiteral("Enter Encryption Key to access the database"));
  // An existing key is only entered, so no confirmation is requested. Setting a new key asks for
  // it twice, because a typing error would lock the user out.
  EXPECT_FALSE(Dialogs.Questions[0].Confirm);
  EXPECT_EQ(FileDigest(Secret), Before);

  // The same file opens with the right key afterwards, which shows that the failed attempt left
  // neither a connection nor an entry in the way.
  Dialogs.Answer(QStringLiteral("InputPassword"), true, QStringLiteral("right"));
  ViewModel.acFileOpenExecute(nullptr);
  ASSERT_EQ(ViewModel.MetadataList()->Count(), 1);
  EXPECT_EQ(Rows(Current(ViewModel), QStringLiteral("select count(*) from t")), QStringList{QStringLiteral("3")});
}

// The demo database is built; "Open Demo Database" takes it from the common data folder, or, in a build that
// was not installed, from the Data folder beside the program; without either the message names both places and
// nothing opens.
TEST_F(MainViewModelDatabases, DemoDatabaseIsBuiltAndLookedForInTheCommonDataFolderThenBesideTheProgram) {
#if defined(TM_DEMO_DATABASE)
  const QString Demo = QStringLiteral(TM_DEMO_DATABASE);
  EXPECT_EQ(RunSQLite3(Demo, QStringLiteral("pragma integrity_check;")), QStringLiteral("ok"));
  EXPECT_EQ(RunSQLite3(Demo, QStringLiteral("select count(*) from order_totals;")), QStringLiteral("4"));
  EXPECT_EQ(RunSQLite3(Demo, QStringLiteral("select count(*) from sqlite_master where type = 'trigger';")),
            QStringLiteral("1"));
#endif
  const QString Installed = GetCommonDataFolder() + QStringLiteral("Data/dbdemos.db3");
  // An installed database would be found first and the error path could not be reached, so the
  // test steps aside instead of touching the installed file.
  if (QFileInfo::exists(Installed))
    GTEST_SKIP() << "a demo database is installed in " << Installed.toStdString();
  Settings.SetUseDefaultAlias(true);
  TTesseraMainViewModel ViewModel;
  const QString Beside = ExecutableFolder() + QStringLiteral("Data/dbdemos.db3");
  // A file left by an interrupted run would make the first open succeed. The assertion reports it
  // before the test draws a wrong conclusion.
  ASSERT_FALSE(QFileInfo::exists(Beside)) << "left over: " << Beside.toStdString();
  try {
    ViewModel.acFileOpenDemoExecute(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Exception &E) {
    EXPECT_TRUE(E.Message().contains(Installed)) << E.Message().toStdString();
    EXPECT_TRUE(E.Message().contains(Beside)) << E.Message().toStdString();
  }
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 0);
  // SQLite creates a missing file when it is opened for writing, so the search must not open a
  // path that does not exist.
  EXPECT_FALSE(QFileInfo::exists(Installed));

  ASSERT_TRUE(QDir().mkpath(QFileInfo(Beside).absolutePath()));
  // The guard also runs when an assertion leaves the test early. The file is deleted first,
  // because rmdir removes only an empty folder and so leaves one alone that holds anything else.
  const auto Remove = qScopeGuard([&Beside] {
    QFile::remove(Beside);
    QDir().rmdir(QFileInfo(Beside).absolutePath());
  });
  RunSQLite3(Beside, QStringLiteral("create table customer(id integer primary key, name text);"
                                    "insert into customer(name) values ('Ann'),('Bob');"));
  ViewModel.acFileOpenDemoExecute(nullptr);
  ASSERT_EQ(ViewModel.MetadataList()->Count(), 1);
  // Canonical paths are compared, so a symbolic link on the way to the program's folder does not
  // matter.
  EXPECT_EQ(QFileInfo(Current(ViewModel)->FileName()).canonicalFilePath(), QFileInfo(Beside).canonicalFilePath());
  EXPECT_EQ(Rows(Current(ViewModel), QStringLiteral("select count(*) from customer")),
            QStringList{RunSQLite3(Beside, QStringLiteral("select count(*) from customer;"))});
  // The guard is declared after the view model and runs before its destructor, so the database is
  // closed here before its file is deleted.
  ViewModel.acFileCloseAllExecute(nullptr);
}

// A file the plain library reads as "not a database" may be encrypted: the cipher library found beside the
// program is offered; declined, nothing opens and the library stays; accepted, the library switches and the key
// is asked.
TEST_F(MainViewModelDatabases, AnEncryptedFileUnderThePlainLibraryOffersTheCipherLibraryThenAsksTheKey) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "the build has no SQLCipher 4";
  Settings.SetUseDefaultAlias(true);
  const QString Secret = MakeDatabase(QStringLiteral("secret.db"));
  {
    // The encrypting library is needed only to prepare the file. The plain one is set again after
    // this block, before the view model under test is constructed.
    Settings.SetSQLiteLibrary(SQLCipher4());
    TTesseraMainViewModel Maker;
    TScriptedDatabaseDialogs Dialogs;
    Maker.OpenDatabase(Secret, QString(), false);
    Dialogs.Answer(QStringLiteral("InputPassword"), true, QStringLiteral("right"));
    Maker.acFileSetEncryptionKeyExecute(nullptr);
    Maker.acFileCloseAllExecute(nullptr);
  }
  const QString Plain = QStringLiteral("libsqlite3.so.0");
  Settings.SetSQLiteLibrary(Plain);
  const QString Beside = ExecutableFolder() + QStringLiteral("libsqlcipher.so");
  ASSERT_FALSE(QFileInfo::exists(Beside)) << "left over: " << Beside.toStdString();
  ASSERT_TRUE(QFile::copy(SQLCipher4(), Beside));
  // The copy lies in the program's own folder, where a later test would find it too, so it is
  // removed however this test ends.
  const auto Remove = qScopeGuard([&Beside] { QFile::remove(Beside); });
  const QByteArray Before = FileDigest(Secret);

  TTesseraMainViewModel ViewModel;
  ASSERT_FALSE(ViewModel.SupportsEncryption());
  TDialogAnswerer Answerer;
  TScriptedDatabaseDialogs Dialogs;
  TestSupport::TQueuedOpenDialog FileDialog;
  FileDialog.Files = {Secret, Secret};
  Answerer.AnswerMessage(mrNo);
  // The declined offer ends the command quietly, without an exception. The single message has to
  // name the file, the likely reason and the library that would be used.
  ViewModel.acFileOpenExecute(nullptr);
  ASSERT_EQ(Answerer.Questions.size(), 1u);
  const QString Offer = Answerer.Questions[0].Text;
  EXPECT_TRUE(Offer.contains(Secret)) << Offer.toStdString();
  EXPECT_TRUE(Offer.contains(QStringLiteral("encrypted"))) << Offer.toStdString();
  EXPECT_TRUE(Offer.contains(Beside)) << Offer.toStdString();
  EXPECT_TRUE(Answerer.Questions[0].Buttons == (TMsgDlgButtons{mbYes, mbNo}));
  EXPECT_EQ(ViewModel.MetadataList()->Count(), 0);
  EXPECT_EQ(Settings.SQLiteLibrary(), Plain);
  EXPECT_FALSE(ViewModel.SupportsEncryption());
  // The key dialog belongs to the encrypting library, so after a No it must not appear.
  EXPECT_TRUE(Dialogs.Questions.empty());

  Answerer.AnswerMessage(mrYes);
  Dialogs.Answer(QStringLiteral("InputPassword"), true, QStringLiteral("right"));
  ViewModel.acFileOpenExecute(nullptr);
  // The full path of the copy is stored, so the next start uses the same library without offering
  // it again.
  EXPECT_EQ(Settings.SQLiteLibrary(), Beside);
  EXPECT_TRUE(ViewModel.SupportsEncryption());
  ASSERT_EQ(Dialogs.Questions.size(), 1u);
  EXPECT_EQ(Dialogs.Questions[0].Caption, QStringLiteral("Enter Encryption Key to access the database"));
  ASSERT_EQ(ViewModel.MetadataList()->Count(), 1);
  EXPECT_EQ(Rows(Current(ViewModel), QStringLiteral("select count(*) from t")), QStringList{QStringLiteral("3")});
  ViewModel.acFileCloseAllExecute(nullptr);
  // Neither attempt wrote to the file: not the failed one with the plain library, nor the
  // successful one that only read from it.
  EXPECT_EQ(FileDigest(Secret), Before);
  // The guard deletes the copied library before the view model is destroyed, so the driver is
  // switched back to the plain library while the file still exists.
  ViewModel.SetSQLiteLibrary(Plain);
}

TEST_F(MainViewModelDatabases, EncryptedRememberedAndRecentDatabasesOpenWithTheAskedOrDefaultKey) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "the build has no SQLCipher 4";
  Settings.SetUseDefaultAlias(true);
  Settings.SetSQLiteLibrary(SQLCipher4());
  const QString Secret = MakeDatabase(QStringLiteral("secret.db"));
  TTesseraMainViewModel ViewModel;
  TScriptedDatabaseDialogs Dialogs;
  // The alias "vault" differs from "secret", which the file name would give. This shows below
  // whether an open used the remembered alias or the default one.
  ViewModel.OpenDatabase(Secret, QStringLiteral("vault"), false);
  Dialogs.Answer(QStringLiteral("InputPassword"), true, QStringLiteral("k"));
  ViewModel.acFileSetEncryptionKeyExecute(nullptr);
  // The databases are stored before they are closed. The list then still holds the entry for
  // "vault" although nothing is open any more.
  ViewModel.StoreOpenDatabases();
  ViewModel.acFileCloseAllExecute(nullptr);

  // Keys are not remembered: the remembered database asks for its key and keeps its alias.
  Dialogs.Answer(QStringLiteral("InputPassword"), true, QStringLiteral("k"));
  ViewModel.OpenCachedDatabases();
  ASSERT_EQ(Aliases(ViewModel), QStringList{QStringLiteral("vault")});
  EXPECT_EQ(Dialogs.Questions.back().Caption, QStringLiteral("Enter Encryption Key to access the database"));
  EXPECT_EQ(Rows(Current(ViewModel), QStringLiteral("select count(*) from t")), QStringList{QStringLiteral("3")});
  ViewModel.acFileCloseAllExecute(nullptr);

  // A recent database that does not open without a key is tried once more with the default key.
  Settings.SetDefaultEncryptionKey(QStringLiteral("'k'"));
  const size_t Asked = Dialogs.Questions.size();
  ViewModel.OpenRecentDatabase(nullptr, Secret);
  ASSERT_EQ(Aliases(ViewModel), QStringList{QStringLiteral("secret")});
  // The number of questions has not grown, so the second attempt took the key from the setting.
  // The alias is now "secret", because the recent list remembers a path and no alias.
  EXPECT_EQ(Dialogs.Questions.size(), Asked);
  EXPECT_EQ(Rows(Current(ViewModel), QStringLiteral("select count(*) from t")), QStringList{QStringLiteral("3")});
}

namespace {

/// One run of the program on the real settings object: the settings file is read (when it exists), the main
/// window's first show reopens what it remembers, Body works on the view model, and at the end the view model
/// stores its databases and the settings file is written.
void RunWithSettingsFile(const QString &SettingsPath, const std::function<void(TTesseraMainViewModel &, TTesseraSettings &)> &Body) {
  // The settings object is created before the view model and finalized after it, because the view
  // model reads it at the start and writes to it at the end.
  InitializeTesseraSettings();
  TTesseraSettings &Settings = *TesseraSettings();
  // On the first run there is no file and the defaults apply. When there is one, it has to be read
  // completely.
  if (QFileInfo::exists(SettingsPath)) {
    EXPECT_TRUE(LoadSettingsFile(Settings, SettingsPath).Complete);
  }
  {
    // The inner block ends the view model before the settings are saved. Saving earlier would miss
    // the databases that it stores on its way out.
    TTesseraMainViewModel ViewModel;
    ViewModel.MainViewAfterInitialization(&ViewModel);
    Body(ViewModel, Settings);
  }
  SaveSettingsFile(Settings, SettingsPath);
  FinalizeTesseraSettings();
}

} // namespace

// This is a plain test and not one of the fixture, whose overrides would put the fake settings in
// place of the real object. The registrations that the fixture normally does are therefore
// repeated here.
TEST(MainViewModelRestart, EncryptedDatabaseReopensWithoutAPromptAndTheFileHoldsNoKeyText) {
  if (SQLCipher4().isEmpty())
    GTEST_SKIP() << "the build has no SQLCipher 4";
  QTemporaryDir Data;
  const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", Data.path().toUtf8());
  InitializeMainViewModel();
  InitializeDbCache();
  InitializeColumnsCache();
  RegisterClass<MainViewModelStandIns::TTesseraDesignViewModel>();
  InitializeFileAssociations();
  const QString SettingsPath = Data.filePath(QStringLiteral("Settings.json"));
  const QString Secret = Data.filePath(QStringLiteral("secret.db"));
  const QString Attached = Data.filePath(QStringLiteral("attached.db"));
  for (const QString &File : {Secret, Attached})
    RunSQLite3(File, QStringLiteral("create table t(x); insert into t values (1),(2),(3);"));
  const QString MainKey = QStringLiteral("Zebra-Key-42");

  // Remembering comes first, and its second run decrypts both files again. The pass without
  // remembering therefore starts from plain files, as the first one did.
  for (const bool Remember : {true, false}) {
    SCOPED_TRACE(Remember ? "KeysRemembered" : "KeysNotRemembered");
    // Without the old file each pass starts with default settings and cannot pick up databases
    // remembered by the pass before.
    QFile::remove(SettingsPath);
    RunWithSettingsFile(SettingsPath, [&](TTesseraMainViewModel &ViewModel, TTesseraSettings &Settings) {
      ViewModel.SetSQLiteLibrary(SQLCipher4());
      Settings.SetUseDefaultAlias(true);
      Settings.SetRememberOpenDatabases(true);
      Settings.SetRememberEncryptionKeys(Remember);
      TScriptedDatabaseDialogs Dialogs;
      ViewModel.OpenDatabase(Secret, QString(), false);
      ViewModel.AttachDatabase(Attached);
      Dialogs.Answer(QStringLiteral("InputAliasPassword"), true, MainKey, QStringLiteral("main"));
      Dialogs.Answer(QStringLiteral("InputAliasPassword"), true, QStringLiteral("Second-Key"), QStringLiteral("attached"));
      ViewModel.acFileSetEncryptionKeyExecute(nullptr);
      ViewModel.acFileSetEncryptionKeyExecute(nullptr);
    });
    const QByteArray Text = TestSupport::ReadFile(SettingsPath);
    ASSERT_FALSE(Text.isEmpty());
    // Both keys are searched for as typed and as hexadecimal digits, since a text key can also be
    // written as a blob literal of its bytes.
    for (const QByteArray &Leak : {MainKey.toUtf8(), MainKey.toUtf8().toHex().toUpper(), QByteArray("Second-Key"),
                                   QByteArray("Second-Key").toHex().toUpper()})
      EXPECT_FALSE(Text.contains(Leak)) << Leak.constData();
    // The marker has to be in the file exactly when keys are remembered, so the check works in
    // both directions.
    EXPECT_EQ(Text.contains("TMPROT1:"), Remember);
    // Without stored keys the next run would have to ask for them, so the restart is tried only in
    // the first pass.
    if (!Remember)
      break;

    // The next run opens the database and its attached schema without a question, then decrypts both again.
    RunWithSettingsFile(SettingsPath, [&](TTesseraMainViewModel &ViewModel, TTesseraSettings &Settings) {
      EXPECT_EQ(Settings.SQLiteLibrary(), SQLCipher4());
      // No scripted dialogs exist while the databases are reopened; they are created further down,
      // after this check. An assertion in here leaves only the lambda, and the settings are still
      // saved afterwards.
      ASSERT_EQ(ViewModel.MetadataList()->Count(), 1);
      EXPECT_EQ(Rows(ViewModel.CurrentMetadata()->Database(),
                     QStringLiteral("select count(*) from t union all select count(*) from attached.t")),
                (QStringList{QStringLiteral("3"), QStringLiteral("3")}));
      TScriptedDatabaseDialogs Dialogs;
      // An empty key decrypts, and with an attached schema each file has to be named separately by
      // its alias.
      Dialogs.Answer(QStringLiteral("InputAliasPassword"), true, QString(), QStringLiteral("main"));
      Dialogs.Answer(QStringLiteral("InputAliasPassword"), true, QString(), QStringLiteral("attached"));
      ViewModel.acFileSetEncryptionKeyExecute(nullptr);
      ViewModel.acFileSetEncryptionKeyExecute(nullptr);
    });
    // The plain sqlite3 program can read the file again, which is the state the next pass relies
    // on.
    EXPECT_EQ(RunSQLite3(Secret, QStringLiteral("select count(*) from t;")), QStringLiteral("3"));
  }
  FinalizeFileAssociations();
  UnregisterClass(&MainViewModelStandIns::TTesseraDesignViewModel::staticMetaObject);
}

TEST_F(MainViewModelDatabases, ReconnectingForAnAutomaticExtensionKeepsAnEncryptedAttachedSchema) {
  if (SQLCipher4().isEmpty() || TestExtension().isEmpty())
    GTEST_SKIP() << "the build has no SQLCipher 4 or no test extension";
  Settings.SetUseDefaultAlias(true);
  Settings.SetSQLiteLibrary(SQLCipher4());
  TTesseraMainViewModel ViewModel;
  ViewModel.OpenDatabase(MakeDatabase(QStringLiteral("main.db")), QString(), false);
  ViewModel.AttachDatabase(MakeDatabase(QStringLiteral("locked-away.db")));
  TScriptedDatabaseDialogs Dialogs;
  // Only the attached schema gets a key and the main file stays plain. The reconnect must
  // therefore keep a key for each schema and not just one for the connection.
  Dialogs.Answer(QStringLiteral("InputAliasPassword"), true, QStringLiteral("k"), QStringLiteral("locked-away"));
  ViewModel.acFileSetEncryptionKeyExecute(nullptr);
  Dialogs.Answer(QStringLiteral("EditExtensionOptions"), true, TestExtension(), QString(), true,
                 QStringLiteral("sqlite3_tmtestext_init"));
  ViewModel.acLoadExtensionExecute(nullptr);
  // The function proves that the connection was renewed with the extension, and the count proves
  // that the encrypted schema came back with its key, all without another key question.
  EXPECT_EQ(Rows(Current(ViewModel), QStringLiteral("select tm_test_ext(), count(*) from \"locked-away\".t")),
            QStringList{QStringLiteral("tm_test_ext|3")});
}

TEST_F(MainViewModelDatabases, ALibraryThatDoesNotLoadLeavesThePreviousOneWithEveryDatabase) {
  Settings.SetUseDefaultAlias(true);
  TTesseraMainViewModel ViewModel;
  ViewModel.OpenDatabase(MakeDatabase(QStringLiteral("kept.db")), QString(), false);
  const QString NotALibrary = Work.filePath(QStringLiteral("libnotsqlite.so"));
  ASSERT_TRUE(TestSupport::WriteFile(NotALibrary, QByteArray("not a shared library")));
  // Others have no write access, so the file passes the permission check and the attempt really
  // gets as far as loading it.
  QFile::setPermissions(NotALibrary, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  TDialogAnswerer Answerer;
  Answerer.AnswerMessage(mrOk);
  ViewModel.SetSQLiteLibrary(NotALibrary);
  ASSERT_EQ(Answerer.Questions.size(), 1u);
  EXPECT_TRUE(Answerer.Questions[0].Text.contains(NotALibrary));
  // The failed name must not be stored, or the next start would try the same unusable file. The
  // setting and the view model both have to report the old library.
  EXPECT_EQ(Settings.SQLiteLibrary(), QStringLiteral("libsqlite3.so.0"));
  EXPECT_EQ(ViewModel.SQLiteLibrary(), QStringLiteral("libsqlite3.so.0"));
  EXPECT_TRUE(SQLite3DriverList().SQLite3Driver()->DriverLoaded());
  ASSERT_EQ(Aliases(ViewModel), QStringList{QStringLiteral("kept")});
  // Reading rows shows that the database has a working connection again and is not just listed.
  EXPECT_EQ(Rows(Current(ViewModel), QStringLiteral("select count(*) from t")), QStringList{QStringLiteral("3")});

  // A file others may write is not even tried.
  QFile::setPermissions(NotALibrary, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther);
  ViewModel.SetSQLiteLibrary(NotALibrary);
  // The number of messages is still one: this refusal shows no dialog, and the open database is
  // not disturbed.
  EXPECT_EQ(Answerer.Questions.size(), 1u);
  EXPECT_EQ(Aliases(ViewModel), QStringList{QStringLiteral("kept")});
}

// Command state reads the connection; while the SQL tab runs the user's SQL on it, the pass waits for the run.
TEST_F(MainViewModelDatabases, CommandStateWaitsWhileTheUsersSQLRuns) {
  TTesseraMainViewModel ViewModel;
  TScriptedDatabaseDialogs Dialogs;
  Dialogs.AcceptAlias();
  ViewModel.OpenDatabase(MakeDatabase(QStringLiteral("busy.db")), QString(), false);
  TDLSQLiteDatabase *Database = Current(ViewModel);
  ASSERT_NE(Database, nullptr);
  // Opening a database also triggers passes through the event loop. They get time to finish here,
  // so the count taken next does not change by itself.
  QTest::qWait(50);
  const int Before = ViewModel.EnableActionsCount();
  Database->SetBusy(true);
  // Both ways of asking for a pass are tried, the direct one and the delayed one. The wait that
  // follows gives the delayed one ample time to run if it were not held back.
  ViewModel.EnableActions();
  ViewModel.EnableActionsAsync();
  QTest::qWait(300);
  EXPECT_EQ(ViewModel.EnableActionsCount(), Before);
  Database->SetBusy(false);
  // Nothing asks for a new pass after the connection is free. The count can rise only because the
  // requests made during the run were kept and not thrown away.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ViewModel.EnableActionsCount() > Before; }, 2000))
      << "the pass runs once the run has ended";
}

TEST_F(MainViewModelDatabases, ARefreshOfAnotherDatabaseLeavesTheSelectionAlone) {
  Settings.SetUseDefaultAlias(true);
  const QString First = MakeDatabase(QStringLiteral("first.db"));
  const QString Second = MakeDatabase(QStringLiteral("second.db"));
  TTesseraMainViewModel ViewModel;
  ViewModel.OpenDatabase(First, QString(), false);
  TDLSQLiteMetadata *FirstModel = ViewModel.CurrentMetadata();
  ViewModel.OpenDatabase(Second, QString(), false);
  TDLSQLiteMetadata *SecondModel = ViewModel.CurrentMetadata();
  ASSERT_NE(FirstModel, SecondModel);
  TMetadataBaseItem *Table = nullptr;
  ASSERT_TRUE(FirstModel->FindObject(QStringLiteral("t"), Table));
  // Selecting an item of the first database also makes that database current, although the second
  // one was opened last.
  ViewModel.MetadataList()->SetCurrentItem(Table);
  ASSERT_EQ(ViewModel.CurrentObject(), Table);

  SecondModel->Database()->Execute(QStringLiteral("create table added(x)"));
  SecondModel->Refresh();
  // This lookup overwrites Table with an item of the second database, so the item of the first one
  // has to be fetched again before the comparison.
  EXPECT_TRUE(SecondModel->FindObject(QStringLiteral("added"), Table));
  EXPECT_EQ(ViewModel.CurrentMetadata(), FirstModel);
  ASSERT_TRUE(FirstModel->FindObject(QStringLiteral("t"), Table));
  EXPECT_EQ(ViewModel.CurrentObject(), Table);

  // A refresh of the selected database still selects the saved object in it anew.
  FirstModel->Database()->Execute(QStringLiteral("create table more(x)"));
  // The refresh reads the schema anew, so the table is looked up again afterwards and not compared
  // through the earlier pointer. The selection has to point at the item that is valid now.
  FirstModel->Refresh();
  EXPECT_EQ(ViewModel.CurrentMetadata(), FirstModel);
  ASSERT_TRUE(FirstModel->FindObject(QStringLiteral("t"), Table));
  EXPECT_EQ(ViewModel.CurrentObject(), Table);
}
