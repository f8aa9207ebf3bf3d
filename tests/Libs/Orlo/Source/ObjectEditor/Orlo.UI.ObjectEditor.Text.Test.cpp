/*
 * Checks the text-like editors of an object editor: memos, file name, name list, highlighter row
 * and folder dialog. A test passes a function that fills the view model; TEditorFixture builds the
 * editor from it and binds it to its own Source. By default edits land in the helper's buffer and
 * reach Source only through Apply, while a fixture that calls Unbuffered writes to Source at once.
 * Highlighter and dialog hooks are shared by the whole process, so a test installs them before the
 * editor needs them and resets them at the end.
 */
#include "TextEditorTestClasses.h"

#include "Orlo.Button.h"
#include "Orlo.Edit.h"
#include "Orlo.Memo.h"
#include "Orlo.SynEdit.Hooks.h"
#include "Orlo.SynMemo.h"
#include "Orlo.System.Services.Testing.h"
#include "Orlo.UI.ObjectEditor.Text.h"

#include <Qsci/qscilexersql.h>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "DialogsTestSupport.h"

#include <gtest/gtest.h>

using namespace TextEditorTest;

namespace {

/// Builds the view model from a list of (descriptor kind, name, attributes).
class TTextsContext : public TObjectEditorContext {
public:
  std::function<void(TObjectViewModel &)> Build;
  // Ignores the class it is asked for, so every class gets the descriptors from Build. Build must
  // be set by then, since calling an empty std::function throws.
  std::unique_ptr<TObjectViewModel> CreateViewModel(const QMetaObject *) override {
    auto VM = std::make_unique<TObjectViewModel>();
    Build(*VM);
    return VM;
  }
};

/// An editor of a T built into a plain widget and bound to its own source.
template <typename T = TTexts> struct TEditorFixture {
  // Registers T, builds the view and only then binds Source. Hooks and services used during
  // building must therefore be in place before the fixture is constructed.
  explicit TEditorFixture(std::function<void(TObjectViewModel &)> Build) {
    RegisterClass<T>();
    auto Context = std::make_shared<TTextsContext>();
    Context->Build = std::move(Build);
    TObjectEditor::MakeObjectView(&T::staticMetaObject, &Panel, Context, Helper);
    Helper->SetSource(&Source);
  }
  // Unbinds while the members are still alive, so the helper has let go of Source before the panel
  // and Source are destroyed.
  ~TEditorFixture() { Helper->SetSource(nullptr); }
  T &Buffer() const { return *static_cast<T *>(Helper->Buffer()); }
  template <typename C> C *Find(const QString &Name) const { return Panel.findChild<C *>(Name); }
  // Needs btnApply, so it fits only fixtures that keep their buffering.
  void Apply() const { Find<TOrloButton>(QStringLiteral("btnApply"))->click(); }

  T Source;
  QWidget Panel;
  TObjectEditorHelper *Helper = nullptr;
};

/// Switches buffering off: no OK, Cancel or Apply.
void Unbuffered(TObjectViewModel &VM) {
  VM.ShowOkButton = false;
  VM.ShowCancelButton = false;
  VM.ShowApplyButton = false;
}

/// Hooks in a SQL highlighter and a theme that counts its applications, for the life of the object.
struct THighlighterHooks {
  // The theme hook keeps this, so the object must stay where it is and outlive the editors that
  // may call the hook. Create it before the fixture: the highlighter is made and first themed
  // while the fixture is constructed.
  THighlighterHooks() {
    SynEditHooks().CreateSQLiteHighlighter = [](QObject *Owner) { return new QsciLexerSQL(Owner); };
    SynEditHooks().ApplyEditorThemeToHighlighter = [this](QsciLexer *Highlighter) {
      ++ThemeApplied;
      Themed = Highlighter;
    };
  }
  // Resets the whole hook record, which also drops the lambda holding this.
  ~THighlighterHooks() { SynEditHooks() = TSynEditHooks(); }
  int ThemeApplied = 0;
  QsciLexer *Themed = nullptr;
};

} // namespace

// A plain memo without "Syntax", a highlighted memo with line numbers for SQL, and no gutter when asked.
TEST(TextEditorTest, SyntaxAndGutterAttributesChooseTheMemo) {
  struct Case {
    const char *Name;
    const char *Attributes;
    // Expects a TOrloSynMemo if true and a TOrloMemo if false; Highlighted and Gutter are checked
    // only for the first.
    bool Syntax;
    bool Highlighted;
    bool Gutter;
    bool ReadOnly;
  };
  // sql and SQL both highlight, so the case of the name does not matter here. Syntax=Text still
  // chooses the syntax memo with its gutter but gives it no highlighter.
  const Case Cases[] = {
      {"Plain", "Label=Script,MultiLine=True", false, false, false, false},
      {"PlainReadOnly", "Label=Script,MultiLine=True,ReadOnly=True", false, false, false, true},
      {"SQL", "Label=Script,MultiLine=True,Syntax=sql", true, true, true, false},
      {"SQLWithoutGutter", "Label=Script,MultiLine=True,Syntax=SQL,ShowGutter=False", true, true, false, false},
      {"SQLReadOnly", "Label=Script,MultiLine=True,Syntax=SQL,ReadOnly=True", true, true, true, true},
      {"TextSyntax", "Label=Script,MultiLine=True,Syntax=Text", true, false, true, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // New for each case, so ThemeApplied starts at 0 and can be compared with exactly one
    // application.
    THighlighterHooks Hooks;
    TEditorFixture<> F([&C](TObjectViewModel &VM) {
      VM.Add<TStringProperty>(QStringLiteral("Script"), QString::fromLatin1(C.Attributes));
    });
    QWidget *Memo = F.Find<QWidget>(QStringLiteral("Edit_Script"));
    ASSERT_NE(Memo, nullptr);
    auto *Syn = qobject_cast<TOrloSynMemo *>(Memo);
    EXPECT_EQ(Syn != nullptr, C.Syntax);
    EXPECT_EQ(qobject_cast<TOrloMemo *>(Memo) != nullptr, !C.Syntax);
    EXPECT_EQ(F.Find<QWidget>(QStringLiteral("Row_Script"))->property("HeightUnits").toInt(), 10);
    EXPECT_EQ(Memo->property("ReadOnly").toBool(), C.ReadOnly);
    if (!Syn)
      continue;
    EXPECT_EQ(Syn->Highlighter() != nullptr, C.Highlighted);
    EXPECT_EQ(Hooks.ThemeApplied, C.Highlighted ? 1 : 0);
    EXPECT_EQ(Syn->Gutter()->Visible(), C.Gutter);
    // A hidden gutter must also give up its width, or the text would stay indented.
    EXPECT_EQ(Syn->Gutter()->Width() > 0, C.Gutter);
    if (C.Gutter) {
      EXPECT_TRUE(Syn->Gutter()->ShowLineNumbers());
      EXPECT_EQ(Syn->Gutter()->DigitCount(), 10);
    }
    EXPECT_EQ(Syn->FIdent, QStringLiteral("TextEditorTest::TTexts.Script"));
    EXPECT_EQ(Syn->BorderStyle(), 0);
  }
}

// Typing in the memo changes the buffer only; Apply copies it; a change of the source shows in the memo.
TEST(TextEditorTest, MemoEditsTheBufferAndFollowsIt) {
  TEditorFixture<> F([](TObjectViewModel &VM) {
    VM.Add<TStringProperty>(QStringLiteral("Script"), QStringLiteral("MultiLine=True,Syntax=SQL"));
  });
  auto *Memo = F.Find<TOrloSynMemo>(QStringLiteral("Edit_Script"));
  ASSERT_NE(Memo, nullptr);
  Memo->setFocus();
  QTest::keyClicks(Memo, QStringLiteral("select 1"));
  // Each key stroke has already reached the buffer here, with no change of focus needed to commit
  // it.
  EXPECT_EQ(F.Buffer().Script(), QStringLiteral("select 1"));
  EXPECT_TRUE(F.Source.Script().isEmpty());
  F.Apply();
  EXPECT_EQ(F.Source.Script(), QStringLiteral("select 1"));
  F.Buffer().SetScript(QStringLiteral("select 2"));
  EXPECT_EQ(Memo->Text(), QStringLiteral("select 2"));
}

// A string list is edited line by line; the buffer's list is the buffer's own and the source gets a copy.
TEST(TextEditorTest, StringListIsEditedLineByLine) {
  TEditorFixture<> F([](TObjectViewModel &VM) { VM.Add<TProperty>(QStringLiteral("Lines"), QStringLiteral("Label=Lines")); });
  auto *Memo = F.Find<TOrloMemo>(QStringLiteral("Edit_Lines"));
  ASSERT_NE(Memo, nullptr);
  // The line break at the end closes the second line and does not start a third, so the list has
  // two entries.
  Memo->SetText(QStringLiteral("one\ntwo\n"));
  EXPECT_EQ(F.Buffer().Lines()->Lines(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
  EXPECT_TRUE(F.Source.Lines()->Lines().isEmpty());
  F.Apply();
  EXPECT_EQ(F.Source.Lines()->Lines(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
  // Apply copies the contents and not the pointer. With a shared list, later edits of the buffer
  // would change the source without Apply.
  EXPECT_NE(F.Source.Lines(), F.Buffer().Lines());
  TStringList Three;
  Three.SetLines({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  F.Buffer().SetLines(&Three);
  EXPECT_EQ(Memo->toPlainText(), QStringLiteral("a\nb\nc"));
}

// While open, a memo follows the editor settings (font, tab width, smart tabs, word wrap); once the editor is
// gone, a settings change touches nothing. A change of the stored highlighters themes the highlighter again.
TEST(TextEditorTest, MemoFollowsTheEditorSettingsAndHighlighters) {
  auto Settings = std::make_shared<TFakeEditorSettings>();
  // Must precede the fixture, as the memo already has its font and tab width from this service
  // once the fixture is constructed.
  TServiceOverride Override(IUISettings::IID, Settings);
  THighlighterHooks Hooks;
  TOrloSyntaxHighlighterList Highlighters;
  // Publishes the address of a local, which is why the end of the test sets the list back to
  // nullptr.
  SetSyntaxHighlighterList(&Highlighters);
  {
    // The inner block ends the editor's life before that of the settings and the highlighter list,
    // so the part after it can change both with no memo left.
    TEditorFixture<> F([](TObjectViewModel &VM) {
      VM.Add<TStringProperty>(QStringLiteral("Script"), QStringLiteral("MultiLine=True,Syntax=SQL"));
    });
    auto *Memo = F.Find<TOrloSynMemo>(QStringLiteral("Edit_Script"));
    ASSERT_NE(Memo, nullptr);
    EXPECT_EQ(Memo->Font().family(), QStringLiteral("Monospace"));
    EXPECT_EQ(Memo->TabWidth(), 4);
    EXPECT_FALSE(Memo->SmartTabs());
    EXPECT_TRUE(Memo->WordWrap());
    TFont Serif;
    Serif.SetName(QStringLiteral("Serif"));
    Serif.SetSize(17);
    Serif.SetStyle(fsBold);
    Settings->SetEditorFont(&Serif);
    Settings->SetTabWidth(8);
    Settings->SetWordWrap(false);
    EXPECT_EQ(Memo->Font().family(), QStringLiteral("Serif"));
    EXPECT_EQ(Memo->Font().pointSize(), 17);
    EXPECT_TRUE(Memo->Font().bold());
    // A lexer keeps fonts of its own for its styles, and these are what the text is drawn with, so
    // setting the memo font alone would not show.
    EXPECT_EQ(Memo->Highlighter()->font(0).pointSize(), 17);
    EXPECT_EQ(Memo->TabWidth(), 8);
    EXPECT_FALSE(Memo->WordWrap());

    // Building the memo and changing the font may have themed it already, so only the difference
    // is checked.
    const int Before = Hooks.ThemeApplied;
    Highlighters.Changed();
    EXPECT_EQ(Hooks.ThemeApplied, Before + 1);
    EXPECT_EQ(Hooks.Themed, Memo->Highlighter());
  }
  // The memo is gone now. A listener still attached would run on a destroyed object here or in
  // Changed below.
  Settings->EditorFont()->SetSize(9);
  const int Before = Hooks.ThemeApplied;
  Highlighters.Changed();
  EXPECT_EQ(Hooks.ThemeApplied, Before);
  SetSyntaxHighlighterList(nullptr);
}

// The dialog is set up from the descriptor in order; a chosen file reaches the edit and the buffer; a cancelled
// dialog changes nothing; a read-only property keeps its button.
TEST(TextEditorTest, FileNameBrowsesThroughTheOpenDialogService) {
  auto Dialog = std::make_shared<TFakeOpenDialog>();
  TServiceOverride Override(IOpenDialog::IID, Dialog);
  TEditorFixture<TPaths> F([](TObjectViewModel &VM) {
    Unbuffered(VM);
    auto *P = VM.Add<TFileNameProperty>(QStringLiteral("File"), QStringLiteral("Label=File"));
    P->DefaultExt = QStringLiteral("db");
    P->Filter = QStringLiteral("Databases|*.db");
    P->InitialDir = QStringLiteral("/tmp");
    P->Title = QStringLiteral("Open a database");
  });
  auto *Edit = F.Find<QLineEdit>(QStringLiteral("Edit_File"));
  auto *Browse = F.Find<TOrloButton>(QStringLiteral("Browse_File"));
  ASSERT_NE(Edit, nullptr);
  ASSERT_NE(Browse, nullptr);
  // The list is compared whole, so a setter that is missing, repeated or out of order fails. These
  // calls happen while the editor is built, before any click.
  EXPECT_EQ(Dialog->Calls, (QStringList{QStringLiteral("DefaultExt=db"), QStringLiteral("Filter=Databases|*.db"),
                                        QStringLiteral("InitialDir=/tmp"), QStringLiteral("Options"),
                                        QStringLiteral("OptionsEx"), QStringLiteral("Title=Open a database")}));
  // Leaves only the calls made by the click: the current text is handed over first, then the
  // dialog runs.
  Dialog->Calls.clear();
  Edit->setText(QStringLiteral("/data/old, copy.db"));
  Dialog->Answer = QString();
  Browse->click();
  EXPECT_EQ(Dialog->Calls, (QStringList{QStringLiteral("FileName=/data/old, copy.db"), QStringLiteral("Execute")}));
  EXPECT_EQ(Edit->text(), QStringLiteral("/data/old, copy.db"));
  EXPECT_EQ(F.Source.File().Value, QStringLiteral("/data/old, copy.db"));

  // 3 + 400 + 3 gives a path of 406 characters, which must come back uncut.
  const QString Long = QStringLiteral("/x/") + QString(400, u'n') + QStringLiteral(".db");
  Dialog->Answer = Long;
  Browse->click();
  EXPECT_EQ(Edit->text(), Long);
  EXPECT_EQ(F.Source.File().Value, Long);
}

TEST(TextEditorTest, FileNameNeedsItsDescriptorAndHonoursReadOnly) {
  auto Dialog = std::make_shared<TFakeOpenDialog>();
  TServiceOverride Override(IOpenDialog::IID, Dialog);
  TEditorFixture<TPaths> F([](TObjectViewModel &VM) {
    Unbuffered(VM);
    VM.Add<TFileNameProperty>(QStringLiteral("File"), QStringLiteral("Label=File,ReadOnly=True"));
  });
  EXPECT_TRUE(F.Find<QLineEdit>(QStringLiteral("Edit_File"))->isReadOnly());
  EXPECT_FALSE(F.Find<TOrloButton>(QStringLiteral("Browse_File"))->isHidden());

  auto Context = std::make_shared<TTextsContext>();
  // Describes the file property with a plain TProperty. The editor needs a TFileNameProperty for
  // its dialog settings, so building the view throws before any source is bound.
  Context->Build = [](TObjectViewModel &VM) { VM.Add<TProperty>(QStringLiteral("File"), QStringLiteral("Label=F")); };
  QWidget Panel;
  TObjectEditorHelper *Helper = nullptr;
  EXPECT_THROW(TObjectEditor::MakeObjectView(&TPaths::staticMetaObject, &Panel, Context, Helper), EInvalidCast);
}

// Names are shown quoted and joined; a name with a comma keeps it when the text is written back; the text input
// turns "a, b" into two names; a read-only list has no button.
TEST(TextEditorTest, FieldListWithoutItemsUsesTheTextInput) {
  QStringList Asked;
  // Plays the text input: it notes its arguments, then answers through Value, which comes in
  // holding the current text. Returning true means accepted.
  FieldListDialogs().InputGenericText = [&Asked](const QString &Caption, const QString &Prompt,
                                                 const QStringList &Values, QString &Value) {
    Asked << Caption << Prompt << QString::number(Values.size()) << Value;
    // A bare name and a bracketed one can be mixed; the brackets keep b c together as one name.
    Value = QStringLiteral("a, [b c]");
    return true;
  };
  TEditorFixture<> F([](TObjectViewModel &VM) {
    VM.Add<TFieldListProperty>(QStringLiteral("Columns"), QStringLiteral("Label=Key columns"));
  });
  F.Buffer().SetColumns({QStringLiteral("x,y"), QStringLiteral("z")});
  auto *Edit = F.Find<TOrloEdit>(QStringLiteral("Edit_Columns"));
  ASSERT_NE(Edit, nullptr);
  EXPECT_TRUE(Edit->isReadOnly());
  EXPECT_EQ(Edit->text(), QStringLiteral("[x,y], [z]"));
  auto *Helper = F.Helper->findChild<TFieldListHelper *>();
  ASSERT_NE(Helper, nullptr);
  // Writes back the text just read. Splitting at every comma would turn [x,y], [z] into three
  // names.
  Helper->SetValue(Helper->Value());
  EXPECT_EQ(F.Buffer().Columns(), (QStringList{QStringLiteral("x,y"), QStringLiteral("z")}));

  F.Find<TOrloButton>(QStringLiteral("Browse_Columns"))->click();
  EXPECT_EQ(Asked, (QStringList{QStringLiteral("Key columns"), QStringLiteral("Key columns"), QStringLiteral("0"),
                                QStringLiteral("[x,y], [z]")}));
  EXPECT_EQ(F.Buffer().Columns(), (QStringList{QStringLiteral("a"), QStringLiteral("b c")}));
  EXPECT_EQ(Edit->text(), QStringLiteral("[a], [b c]"));
  F.Apply();
  EXPECT_EQ(F.Source.Columns(), (QStringList{QStringLiteral("a"), QStringLiteral("b c")}));
  // The hook refers to the local Asked, so it is removed before the test ends.
  FieldListDialogs() = TFieldListDialogs();

  TEditorFixture<> ReadOnly([](TObjectViewModel &VM) {
    VM.Add<TFieldListProperty>(QStringLiteral("Columns"), QStringLiteral("Label=Columns,ReadOnly=True"));
  });
  EXPECT_TRUE(ReadOnly.Find<TOrloButton>(QStringLiteral("Browse_Columns"))->isHidden());
}

// With an item supplier the field selection runs over the names it gives for the buffer; no names, no dialog.
TEST(TextEditorTest, FieldListWithItemsUsesTheFieldSelection) {
  QStringList Supplied = {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("born")};
  QObject *SuppliedFor = nullptr;
  int Selections = 0;
  FieldListDialogs().SelectFields = [&Selections](const QStringList &Names, const QStringList &DisplayNames,
                                                  QStringList &Selected, const QString &Caption) {
    ++Selections;
    EXPECT_EQ(Names, DisplayNames);
    EXPECT_EQ(Caption, QStringLiteral("Select Columns"));
    EXPECT_EQ(Selected, QStringList{QStringLiteral("id")});
    // Picks born before id, against the order supplied, to show that the chosen order is kept.
    Selected = QStringList{Names[2], Names[0]};
    return true;
  };
  TEditorFixture<> F([&Supplied, &SuppliedFor](TObjectViewModel &VM) {
    TProperty *P = VM.Add<TFieldListProperty>(QStringLiteral("Columns"), QStringLiteral("Label=Columns"));
    P->OnGetItems = [&Supplied, &SuppliedFor](QObject *, QObject *Source, QStringList &Items) {
      SuppliedFor = Source;
      Items = Supplied;
    };
  });
  F.Buffer().SetColumns({QStringLiteral("id")});
  auto *Browse = F.Find<TOrloButton>(QStringLiteral("Browse_Columns"));
  Browse->click();
  // The supplier is given the buffer and not Source, so it sees changes that have not been
  // applied.
  EXPECT_EQ(SuppliedFor, F.Helper->Buffer());
  EXPECT_EQ(Selections, 1);
  EXPECT_EQ(F.Buffer().Columns(), (QStringList{QStringLiteral("born"), QStringLiteral("id")}));

  // With nothing to choose from, the click ends without the dialog, so the counter stays at 1.
  Supplied.clear();
  F.Buffer().SetColumns({QStringLiteral("id")});
  Browse->click();
  EXPECT_EQ(Selections, 1);
  FieldListDialogs() = TFieldListDialogs();
}

// A plain list of names (a QStringList property) is read and written like a string list.
TEST(TextEditorTest, FieldListOfAPlainNameList) {
  FieldListDialogs().InputGenericText = [](const QString &, const QString &, const QStringList &, QString &Value) {
    EXPECT_EQ(Value, QStringLiteral("[k1], [k 2]"));
    // Inside double quotes a doubled quote stands for one, so the two names are x"y and z.
    Value = QStringLiteral("\"x\"\"y\", z");
    return true;
  };
  TEditorFixture<TPaths> F([](TObjectViewModel &VM) {
    Unbuffered(VM);
    VM.Add<TFieldListProperty>(QStringLiteral("Keys"), QStringLiteral("Label=Keys"));
  });
  // Sets the field directly, without a setter, so the editor is told to read it again with
  // Refresh.
  F.Source.FKeys = {QStringLiteral("k1"), QStringLiteral("k 2")};
  F.Helper->findChild<TFieldListHelper *>()->Refresh();
  EXPECT_EQ(F.Find<TOrloEdit>(QStringLiteral("Edit_Keys"))->text(), QStringLiteral("[k1], [k 2]"));
  F.Find<TOrloButton>(QStringLiteral("Browse_Keys"))->click();
  EXPECT_EQ(F.Source.FKeys, (QStringList{QStringLiteral("x\"y"), QStringLiteral("z")}));
  FieldListDialogs() = TFieldListDialogs();
}

// Without a text-input hook the input query asks; cancelling it changes nothing.
TEST(TextEditorTest, FieldListFallsBackToTheInputQuery) {
  TEditorFixture<> F([](TObjectViewModel &VM) {
    VM.Add<TFieldListProperty>(QStringLiteral("Columns"), QStringLiteral("Label=Columns"));
  });
  F.Buffer().SetColumns({QStringLiteral("id")});
  DialogsTest::WhenModal([](QWidget *Form) {
    auto *Edit = Form->findChild<QLineEdit *>(QStringLiteral("Edit_Value"));
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->text(), QStringLiteral("[id]"));
    // Changed before Escape, so an editor that took the text in spite of the cancel would fail the
    // check below.
    Edit->setText(QStringLiteral("p, q"));
    QTest::keyClick(Form, Qt::Key_Escape);
  });
  F.Find<TOrloButton>(QStringLiteral("Browse_Columns"))->click();
  EXPECT_EQ(F.Buffer().Columns(), QStringList{QStringLiteral("id")});
  DialogsTest::WhenModal([](QWidget *Form) {
    Form->findChild<QLineEdit *>(QStringLiteral("Edit_Value"))->setText(QStringLiteral("p, q"));
    Form->findChild<TOrloButton *>(QStringLiteral("btnOK"))->click();
  });
  F.Find<TOrloButton>(QStringLiteral("Browse_Columns"))->click();
  EXPECT_EQ(F.Buffer().Columns(), (QStringList{QStringLiteral("p"), QStringLiteral("q")}));
}

TEST(TextEditorTest, HighlighterListRowHasAModifyButtonOnly) {
  for (const bool ReadOnly : {false, true}) {
    SCOPED_TRACE(ReadOnly);
    TEditorFixture<> F([ReadOnly](TObjectViewModel &VM) {
      VM.Add<TProperty>(QStringLiteral("Highlighters"),
                        ReadOnly ? QStringLiteral("Label=Colours,ReadOnly=True") : QStringLiteral("Label=Colours"));
    });
    // A read-only row keeps the button in the panel but hides it, so it is found in both runs.
    auto *Modify = F.Find<TOrloButton>(QStringLiteral("btnModify"));
    ASSERT_NE(Modify, nullptr);
    EXPECT_EQ(Modify->isHidden(), ReadOnly);
    EXPECT_EQ(Modify->Caption(), QStringLiteral("Modify"));
    EXPECT_EQ(F.Find<QWidget>(QStringLiteral("Row_Highlighters"))->property("HeightUnits").toInt(), 10);
  }
}

// The folder dialog starts in the given folder; a chosen folder comes back whole, a cancelled dialog empties it.
TEST(TextEditorTest, BrowseForFolderAnswersTheChosenFolder) {
  QTemporaryDir Root;
  ASSERT_TRUE(Root.isValid());
  const QString Chosen = Root.path() + QStringLiteral("/a, b");
  ASSERT_TRUE(QDir().mkpath(Chosen));
  DialogsTest::WhenModal([&Root, &Chosen](QWidget *Window) {
    auto *Dialog = qobject_cast<QFileDialog *>(Window);
    ASSERT_NE(Dialog, nullptr);
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Pick a folder"));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(Dialog->directory()).canonicalPath(), QDir(Root.path()).canonicalPath());
    Dialog->selectFile(Chosen);
    // accept is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(Dialog, "accept");
  });
  // Passed both ways: the start folder goes in and the chosen one comes out.
  QString Folder = Root.path();
  EXPECT_TRUE(BrowseForFolder(QStringLiteral("Pick a folder"), Folder));
  EXPECT_EQ(QDir(Folder).canonicalPath(), QDir(Chosen).canonicalPath());

  DialogsTest::WhenModal([](QWidget *Window) { qobject_cast<QDialog *>(Window)->reject(); });
  // Folder still holds the folder chosen above, so the empty result shows that a cancel clears it
  // and does not just leave it.
  EXPECT_FALSE(BrowseForFolder(QStringLiteral("Pick a folder"), Folder));
  EXPECT_TRUE(Folder.isEmpty());
}
