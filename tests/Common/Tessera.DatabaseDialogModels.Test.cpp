// The models behind the database dialogs, without windows: alias validation, the attached-database list, the
// entry-point guess of the extension options, the one-text answer and the key dialogs' OK rule.
#include "Tessera.ExtensionOptions.h"
#include "Tessera.GenericTextInputViewModel.h"
#include "Tessera.PasswordInputViewModel.h"
#include "Tessera.PickAlias.h"
#include "Tessera.SelectAttachedDatabase.h"
#include "TesseraDatabaseDialogsAnswerer.h"

#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

// An alias is refused when it is blank or already in use, with one exception: the proposed alias
// stays valid although it is in the list.
TEST(PickAlias, ValidatesAgainstTheAliasesInUse) {
  TPickAliasContext Context({QStringLiteral("db"), QStringLiteral("x")}, QStringLiteral("db"));
  struct Case {
    const char *Name;
    QString Alias;
    QString Error;
  };
  // Names are compared without regard to case, so X collides with x, and DB still counts as the
  // proposal db. Three blanks are treated like an empty alias.
  const Case Cases[] = {
      {"TheProposal", QStringLiteral("db"), QString()},
      {"TheProposalInOtherLetterCase", QStringLiteral("DB"), QString()},
      {"AnotherAliasInUse", QStringLiteral("X"), QStringLiteral("Alias already exists")},
      {"Blanks", QStringLiteral("   "), QStringLiteral("Alias is blank")},
      {"Empty", QString(), QStringLiteral("Alias is blank")},
      {"New", QStringLiteral("y"), QString()},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TPickAlias Pick;
    Pick.SetAlias(C.Alias);
    // Starts with an old message, so the valid rows pass only if Validate clears the list itself.
    QStringList Errors{QStringLiteral("stale")};
    Context.Validate(&Pick, Errors);
    EXPECT_EQ(Errors, C.Error.isEmpty() ? QStringList() : QStringList{C.Error});
    EXPECT_EQ(Context.IsValid(&Pick), C.Error.isEmpty());
  }
  EXPECT_EQ(Context.GetValidatorRows(), 1);
  TPickAlias Pick;
  Context.SetDefault(&Pick);
  EXPECT_EQ(Pick.Alias(), QStringLiteral("db"));

  const std::unique_ptr<TObjectViewModel> ViewModel = Context.CreateViewModel(&TPickAlias::staticMetaObject);
  ASSERT_NE(ViewModel, nullptr);
  EXPECT_EQ(ViewModel->Title, QStringLiteral("Select Alias"));
  EXPECT_FALSE(ViewModel->ShowApplyButton);
  ASSERT_NE(ViewModel->GetPropertyByName(QStringLiteral("Alias")), nullptr);
  EXPECT_EQ(ViewModel->GetPropertyByName(QStringLiteral("Alias"))->GetValue(QStringLiteral("Label")),
            QStringLiteral("Alias"));
  // The context builds a view model only for its own options class; for another class it returns
  // null, which callers have to expect.
  EXPECT_EQ(Context.CreateViewModel(&TSelectAttachedDatabase::staticMetaObject), nullptr);
}

// The reserved names are dropped in any letter case, so TEMP goes as well. The whole name is
// compared, which keeps Main2, and the remaining aliases stay in their given order.
TEST(SelectAttachedDatabase, NeverOffersMainOrTemp) {
  TSelectAttachedDatabaseContext Context(
      {QStringLiteral("main"), QStringLiteral("aux"), QStringLiteral("TEMP"), QStringLiteral("Main2")});
  EXPECT_EQ(Context.Aliases(), QStringList({QStringLiteral("aux"), QStringLiteral("Main2")}));
  const std::unique_ptr<TObjectViewModel> ViewModel =
      Context.CreateViewModel(&TSelectAttachedDatabase::staticMetaObject);
  // The context returns the base type; the alias property with its pick list is reached through
  // the derived view model.
  auto *Typed = dynamic_cast<TSelectAttachedDatabaseViewModel *>(ViewModel.get());
  ASSERT_NE(Typed, nullptr);
  EXPECT_EQ(Typed->Title, QStringLiteral("Select Attached Database"));
  ASSERT_NE(Typed->AliasProperty(), nullptr);
  EXPECT_EQ(Typed->AliasProperty()->EditorType, plDropDownList);
  EXPECT_EQ(Typed->AliasProperty()->Items(), Context.Aliases());
}

TEST(ExtensionOptions, GuessesTheEntryPointFromTheLibrary) {
  // The macro has to expand to a string literal, since it is joined with the slash at compile
  // time.
  const QString Folder = QStringLiteral(TM_ENTRY_POINT_LIBRARIES "/");
  struct Case {
    const char *Name;
    QString File;
    QString EntryPoint;
  };
  // Fixed names are tried before the one derived from the file name. For libgeo_tools-2.1.so the
  // derived name drops lib, the underscore and the version, which leaves geotools; Foo.Bar.so is
  // cut at the first dot and put in lower case, which leaves foo. A derived name counts only if
  // the library exports it.
  const Case Cases[] = {
      {"GenericNameWinsOverDerived", QStringLiteral("libboth.so"), QStringLiteral("sqlite3_extension_init")},
      {"IcuNameWinsOverDerived", QStringLiteral("libicu_plus.so"), QStringLiteral("sqlite3_icu_init")},
      {"DerivedFromLibNameWithVersion", QStringLiteral("libgeo_tools-2.1.so"), QStringLiteral("sqlite3_geotools_init")},
      {"DerivedCutAtFirstDot", QStringLiteral("Foo.Bar.so"), QStringLiteral("sqlite3_foo_init")},
      {"DerivedButNotExported", QStringLiteral("Foo.Baz.so"), QString()},
      {"MissingFile", QStringLiteral("missing.so"), QString()},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TExtensionOptions Options;
    // Set beforehand to show that a new file name discards the old entry point, even when the
    // guess finds nothing and leaves it empty.
    Options.SetEntryPoint(QStringLiteral("typed"));
    Options.SetFileName(TFileName(Folder + C.File));
    EXPECT_EQ(Options.EntryPoint(), C.EntryPoint);
  }
  // This function only forms the name from the path. Whether a library really exports it is
  // decided when the file name is set.
  EXPECT_EQ(TExtensionOptions::DerivedEntryPoint(QStringLiteral("/x/libfoo.so.1")), QStringLiteral("sqlite3_foo_init"));

  // The same file name again keeps an entry point the user typed.
  TExtensionOptions Options;
  Options.SetFileName(TFileName(Folder + QStringLiteral("libboth.so")));
  Options.SetEntryPoint(QStringLiteral("sqlite3_both_init"));
  // A second guess would give sqlite3_extension_init here, as in the first row above.
  Options.SetFileName(TFileName(Folder + QStringLiteral("libboth.so")));
  EXPECT_EQ(Options.EntryPoint(), QStringLiteral("sqlite3_both_init"));
}

TEST(ExtensionOptions, ValidationAndEditor) {
  TExtensionOptionsContext Context;
  TExtensionOptions Options;
  QStringList Errors;
  Context.Validate(&Options, Errors);
  EXPECT_EQ(Errors, QStringList{QStringLiteral("File name is required")});
  // The engine finds the initialisation routine of a library loaded without one itself.
  Options.SetFileName(TFileName(QStringLiteral("/nowhere/libx.so")));
  // The library cannot be opened, so no entry point is guessed. Validation still accepts the
  // options, because it asks only for a file name and not for an existing file.
  ASSERT_TRUE(Options.EntryPoint().isEmpty());
  // Errors still holds the message from the first call, so the empty result also shows that
  // Validate starts afresh.
  Context.Validate(&Options, Errors);
  EXPECT_EQ(Errors, QStringList());
  EXPECT_TRUE(Context.IsValid(&Options));
  Options.SetEntryPoint(QStringLiteral("sqlite3_x_init"));
  EXPECT_TRUE(Context.IsValid(&Options));

  TExtensionOptionsViewModel ViewModel;
  EXPECT_EQ(ViewModel.Title, QStringLiteral("Select extension options"));
  EXPECT_FALSE(ViewModel.ShowApplyButton);
  auto *File = qobject_cast<TFileNameProperty *>(ViewModel.GetPropertyByName(QStringLiteral("FileName")));
  ASSERT_NE(File, nullptr);
  EXPECT_EQ(File->DefaultExt, QStringLiteral(".so"));
  // The pattern *.so.* admits versioned names such as libfoo.so.1, which *.so alone would miss.
  EXPECT_EQ(File->Filter, QStringLiteral("Shared libraries (*.so)|*.so;*.so.*|All files (*.*)|*.*"));
  // The file dialog is asked to insist on an existing file, a condition that Validate does not
  // check.
  EXPECT_TRUE(File->Options.Contains(ofFileMustExist));
  EXPECT_EQ(File->GetValue(QStringLiteral("Label")), QStringLiteral("File Name"));
  EXPECT_EQ(ViewModel.GetPropertyByName(QStringLiteral("EntryPoint"))->GetValue(QStringLiteral("Label")),
            QStringLiteral("Entry Point"));
  EXPECT_EQ(ViewModel.GetPropertyByName(QStringLiteral("Auto"))->GetValue(QStringLiteral("Label")),
            QStringLiteral("Auto"));
}

// The answer is the typed text without a pick list, and the selected entry with one.
TEST(GenericTextInput, AnswersTheTextOrThePickedEntry) {
  {
    TGenericTextInputViewModel Free(QStringLiteral("C"), QStringLiteral("P"), nullptr, QStringLiteral("abc"));
    EXPECT_FALSE(Free.HasPickList());
    EXPECT_EQ(Free.Text(), QStringLiteral("abc"));
    Free.SetText(QString());
    EXPECT_EQ(Free.Answer(), QString()) << "an empty text is a valid answer";
  }
  {
    const QStringList Empty;
    // A list without entries counts as no list, so the user can still type an answer.
    TGenericTextInputViewModel EmptyList(QStringLiteral("C"), QStringLiteral("P"), &Empty, QStringLiteral("abc"));
    EXPECT_FALSE(EmptyList.HasPickList());
    EXPECT_EQ(EmptyList.Answer(), QStringLiteral("abc"));
  }
  const QStringList Values{QStringLiteral("sp1"), QStringLiteral("sp2")};
  {
    TGenericTextInputViewModel Listed(QStringLiteral("C"), QStringLiteral("P"), &Values, QStringLiteral("sp2"));
    EXPECT_TRUE(Listed.HasPickList());
    // The initial text is looked up in the list and selects sp2 at index 1. From then on the
    // answer follows the index, not that text.
    EXPECT_EQ(Listed.ItemIndex(), 1);
    Listed.SetItemIndex(0);
    EXPECT_EQ(Listed.Answer(), QStringLiteral("sp1"));
  }
  // The lookup respects case, so SP2 selects nothing. The answer is then empty; the unmatched text
  // is not handed back.
  TGenericTextInputViewModel Unlisted(QStringLiteral("C"), QStringLiteral("P"), &Values, QStringLiteral("SP2"));
  EXPECT_EQ(Unlisted.ItemIndex(), -1);
  EXPECT_EQ(Unlisted.Answer(), QString());
}

TEST(PasswordInput, OkOnlyWhileBothEntriesMatch) {
  TPasswordInputViewModel ViewModel(QStringLiteral("Set Default Encryption Key"), QStringLiteral("Enter Encryption Key"),
                                    QStringLiteral("Confirm Encryption Key"), true);
  // Counts changes of the state, not edits: a turns OK off, A leaves it off, and the matching a
  // turns it on again, which makes 2.
  QSignalSpy OkChanges(&ViewModel, &TPasswordInputViewModel::OkEnabledChanged);
  EXPECT_TRUE(ViewModel.OkEnabled()) << "before the first change";
  ViewModel.SetPassword(QStringLiteral("a"));
  EXPECT_FALSE(ViewModel.OkEnabled());
  ViewModel.SetConfirmValue(QStringLiteral("A"));
  EXPECT_FALSE(ViewModel.OkEnabled()) << "letter case counts";
  ViewModel.SetConfirmValue(QStringLiteral("a"));
  EXPECT_TRUE(ViewModel.OkEnabled());
  EXPECT_EQ(OkChanges.count(), 2);
  EXPECT_EQ(ViewModel.Prompts(), QStringList({QStringLiteral("Enter Encryption Key"), QStringLiteral("Confirm Encryption Key")}));

  // With confirmation switched off the second prompt is not offered, and a password alone leaves
  // OK enabled.
  TPasswordInputViewModel Single(QStringLiteral("C"), QStringLiteral("Key"), QStringLiteral("Again"), false);
  Single.SetPassword(QStringLiteral("x"));
  EXPECT_TRUE(Single.OkEnabled());
  EXPECT_EQ(Single.Prompts(), QStringList{QStringLiteral("Key")});

  // The key is no published property: nothing that walks the properties can read it.
  const QMetaObject *Meta = ViewModel.metaObject();
  // propertyCount includes inherited properties, so those of the base classes are read too. The
  // password is still "a" at this point, which is the value looked for.
  for (int Index = 0; Index < Meta->propertyCount(); ++Index) {
    const QVariant Value = Meta->property(Index).read(&ViewModel);
    EXPECT_NE(Value.toString(), QStringLiteral("a")) << Meta->property(Index).name();
  }
}

// This constructor also takes a list of aliases and a prompt for it, so there are three prompts:
// database, key and confirmation.
TEST(PasswordInput, AliasDialogPicksTheFirstAliasAndOffersAllPrompts) {
  TPasswordInputViewModel ViewModel(QStringLiteral("Set Encryption Key"), QStringLiteral("Database"),
                                    QStringLiteral("Enter Encryption Key"), QStringLiteral("Confirm Encryption Key"),
                                    {QStringLiteral("main"), QStringLiteral("aux")}, true);
  EXPECT_TRUE(ViewModel.HasAliases());
  EXPECT_EQ(ViewModel.Alias(), QStringLiteral("main"));
  ViewModel.SetAliasIndex(1);
  EXPECT_EQ(ViewModel.Alias(), QStringLiteral("aux"));
  // An index outside the two aliases is no error; the alias is then empty and does not stay at
  // aux.
  ViewModel.SetAliasIndex(7);
  EXPECT_EQ(ViewModel.Alias(), QString());
  EXPECT_EQ(ViewModel.Prompts().size(), 3);
}

TEST(DatabaseDialogsService, TheScriptedAnswererStandsInForTheDialogs) {
  // Has to run before the answerer exists, because the same call returns its dialogs from then on.
  EXPECT_THROW(TesseraDatabaseDialogs(), Exception) << "no dialogs are registered in this program";
  TestSupport::TDatabaseDialogsAnswerer Answerer;
  // The answers are prepared in the order in which the dialogs are called below: password, alias,
  // extension.
  Answerer.AnswerPassword(QStringLiteral("k"));
  Answerer.Cancel(QStringLiteral("PickAlias"));
  Answerer.AnswerExtension(QStringLiteral("/x/libx.so"), QStringLiteral("sqlite3_x_init"), true);
  const std::shared_ptr<ITesseraDatabaseDialogs> Dialogs = TesseraDatabaseDialogs();
  QString Password;
  EXPECT_TRUE(Dialogs->InputPassword(QStringLiteral("Set Encryption Key"), QStringLiteral("Enter Encryption Key"),
                                     QStringLiteral("Confirm Encryption Key"), Password, true));
  EXPECT_EQ(Password, QStringLiteral("k"));
  QString Alias = QStringLiteral("unchanged");
  // A cancelled dialog returns false and leaves the caller's variable as it was, so callers must
  // test the result before using Alias.
  EXPECT_FALSE(Dialogs->PickAlias({QStringLiteral("a")}, QStringLiteral("a(1)"), Alias));
  EXPECT_EQ(Alias, QStringLiteral("unchanged"));
  TExtensionOptions Options;
  EXPECT_TRUE(Dialogs->EditExtensionOptions(Options));
  EXPECT_EQ(Options.EntryPoint(), QStringLiteral("sqlite3_x_init"));
  EXPECT_TRUE(Options.Auto());
  // Each call is recorded in order, the cancelled one included, so index 1 is the alias question
  // with its proposal a(1).
  ASSERT_EQ(Answerer.Questions.size(), 3u);
  EXPECT_EQ(Answerer.Questions[1].Value, QStringLiteral("a(1)"));
  EXPECT_TRUE(Answerer.Questions[0].Confirm);
}
