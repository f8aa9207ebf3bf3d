// The six database dialogs on a real X server: shown through the dialogs service, driven by keys and the mouse,
// read back from the screen and saved as PNG files.
#include "Orlo.Dialogs.AliasPasswordInput.h"
#include "Orlo.Dialogs.GenericTextInput.h"
#include "Orlo.Dialogs.PasswordInput.h"
#include "Tessera.DatabaseDialogs.h"

#include "Tessera.ExtensionOptions.h"
#include "Tessera.PickAlias.h"
#include "Tessera.SelectAttachedDatabase.h"

#include "Orlo.Button.h"
#include "Orlo.CheckBox.h"
#include "Orlo.Controls.Registration.h"
#include "Orlo.Data.Registration.h"
#include "Orlo.Dialogs.Registration.h"
#include "Orlo.EditorModel.Registration.h"
#include "Orlo.UI.ObjectEditor.Vcl.h"
#include "Orlo.UI.OpenDialog.Vcl.h"

#include "DialogsTestSupport.h"
#include "UITestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

using DialogsTest::WhenModal;

namespace {

/// The share of pixels of Image that differ from its top-left pixel.
double DrawnShare(const QImage &Image) {
  // A null image has no pixel to read and an area of zero to divide by. The share of 0 also fails
  // the lower bound that Capture sets.
  if (Image.isNull())
    return 0;
  // The corner pixel stands for the background, so a window painted in one colour gives exactly 0.
  const QRgb Background = Image.pixel(0, 0);
  // The comparison adds 0 or 1 for each pixel: 250 differing pixels in an image of 100 by 50 give
  // 250 / 5000 = 0.05.
  qint64 Drawn = 0;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      Drawn += Image.pixel(X, Y) != Background;
  return static_cast<double>(Drawn) / (qint64(Image.width()) * Image.height());
}

/// Waits until Window is on the screen, reads it back from the screen and saves it as Name.png.
void Capture(QWidget *Window, const char *Name) {
  // A failed ASSERT leaves only this helper. The handler that called it goes on and still closes
  // its dialog, so the blocked dialog call can return.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
  Window->activateWindow();
  // The wait runs the event loop, which lets the activation and the last repaints reach the screen
  // before it is read.
  QTest::qWait(150);
  // For a top-level window geometry() is in screen coordinates and leaves out the frame, which is
  // what grabbing from window 0, the whole screen, needs.
  const QRect Area = Window->geometry();
  const QImage Shot =
      QGuiApplication::primaryScreen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).toImage();
  EXPECT_EQ(Shot.size(), Area.size());
  // In a window of 420 by 150 more than 1260 of the 63000 pixels must differ from the corner, so a
  // blank window fails.
  EXPECT_GT(DrawnShare(Shot), 0.02);
  // The directory macro is glued to "/" at compile time and must be a string literal. QImage::save
  // creates no directories, so the folder has to exist beforehand.
  EXPECT_TRUE(Shot.save(QStringLiteral(TM_SCREENSHOT_DIR "/") + QString::fromLatin1(Name) + QStringLiteral(".png")));
}

// The search goes through all levels below Form and matches both type and object name. EXPECT is
// used because ASSERT works only in functions returning void.
template <typename T> T *Child(QWidget *Form, const char *Name) {
  T *Result = Form->findChild<T *>(QString::fromLatin1(Name));
  EXPECT_NE(Result, nullptr) << Name;
  return Result;
}

TDatabaseDialogsVcl &Dialogs() {
  // Built at the first call from a test rather than during static initialization, and then shared
  // by the tests that follow.
  static TDatabaseDialogsVcl Instance;
  return Instance;
}

// On another platform plugin the grabs would not come from an X screen. The tests assert this
// first, so a wrong platform fails them instead of skipping them.
bool OnScreen() { return QGuiApplication::platformName() == QStringLiteral("xcb"); }

} // namespace

TEST(DatabaseDialogsScreen, GenericTextInputFreeTextAndPickList) {
  ASSERT_TRUE(OnScreen()) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  // The handler has to be in place before the dialog is opened, because the call below returns
  // only once the handler has closed the dialog.
  WhenModal([](QWidget *Form) {
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Pragma Value"));
    EXPECT_EQ(Child<QLabel>(Form, "lblPrompt")->text(), QStringLiteral("cache_size"));
    // Uses findChild directly, since Child would record a failure for the null that is expected
    // here.
    EXPECT_EQ(Form->findChild<QComboBox *>(QStringLiteral("cbValues")), nullptr);
    auto *Edit = Child<QLineEdit>(Form, "edValue");
    EXPECT_TRUE(QTest::qWaitFor([Edit] { return Edit->hasFocus(); }, 2000));
    // The field opens with -2000. Without the selection the typed text would be added to it
    // instead of replacing it.
    Edit->selectAll();
    QTest::keyClicks(Edit, QStringLiteral("-4000"));
    Capture(Form, "GenericTextInput");
    QTest::keyClick(Edit, Qt::Key_Return);
  });
  // Value goes in as the text to edit and comes out as the answer.
  QString Value = QStringLiteral("-2000");
  EXPECT_TRUE(Dialogs().InputGenericText(QStringLiteral("Pragma Value"), QStringLiteral("cache_size"), nullptr, Value));
  EXPECT_EQ(Value, QStringLiteral("-4000"));

  // A pick list without the current value opens with nothing picked; Esc leaves the value alone.
  const QStringList Savepoints{QStringLiteral("sp1"), QStringLiteral("sp2")};
  WhenModal([](QWidget *Form) {
    auto *Combo = Child<QComboBox>(Form, "cbValues");
    EXPECT_EQ(Form->findChild<QLineEdit *>(QStringLiteral("edValue")), nullptr);
    EXPECT_FALSE(Combo->isEditable());
    EXPECT_EQ(Combo->currentIndex(), -1);
    Capture(Form, "GenericTextInputPickList");
    QTest::keyClick(Form, Qt::Key_Escape);
  });
  // "sp9" is in neither entry of the list, which is what makes the combo box open at index -1.
  Value = QStringLiteral("sp9");
  EXPECT_FALSE(Dialogs().InputGenericText(QStringLiteral("Release Savepoint"), QStringLiteral("Savepoint"), &Savepoints,
                                          Value));
  EXPECT_EQ(Value, QStringLiteral("sp9"));

  // OK with nothing picked answers the empty text.
  WhenModal([](QWidget *Form) { Child<TOrloButton>(Form, "btnOK")->click(); });
  // Value still holds "sp9" here, so nothing is picked again. This time the dialog is accepted,
  // and the result is true with an empty text, unlike Esc, which gives false and keeps "sp9".
  EXPECT_TRUE(Dialogs().InputGenericText(QStringLiteral("Release Savepoint"), QStringLiteral("Savepoint"), &Savepoints,
                                         Value));
  EXPECT_EQ(Value, QString());
}

TEST(DatabaseDialogsScreen, PasswordInputMasksAndNeedsAMatchingConfirmation) {
  ASSERT_TRUE(OnScreen());
  WhenModal([](QWidget *Form) {
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Set Default Encryption Key"));
    auto *Key = Child<QLineEdit>(Form, "edValue");
    auto *Confirm = Child<QLineEdit>(Form, "edConfirmValue");
    auto *Ok = Child<TOrloButton>(Form, "btnOK");
    auto *Show = Child<TOrloCheckBox>(Form, "cbShowChars");
    EXPECT_EQ(Show->text(), QStringLiteral("Show characters"));
    EXPECT_FALSE(Show->isChecked());
    EXPECT_EQ(Key->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Confirm->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Ok->isEnabled()) << "before the first change";
    EXPECT_TRUE(QTest::qWaitFor([Key] { return Key->hasFocus(); }, 2000));
    // Key_A without Shift types a small "a", while keyClicks with "A" types the capital. The two
    // fields then hold "a" and "A" and OK goes off; replacing the capital by Key_A makes them
    // equal again.
    QTest::keyClick(Key, Qt::Key_A);
    EXPECT_FALSE(Ok->isEnabled());
    QTest::keyClicks(Confirm, QStringLiteral("A"));
    EXPECT_FALSE(Ok->isEnabled()) << "letter case counts";
    QTest::keyClick(Confirm, Qt::Key_Backspace);
    QTest::keyClick(Confirm, Qt::Key_A);
    EXPECT_TRUE(Ok->isEnabled());
    // The prompts share one width.
    EXPECT_EQ(Child<QLabel>(Form, "lblPrompt")->width(), Child<QLabel>(Form, "lblConfirmPrompt")->width());
    Capture(Form, "PasswordInput");
    // The click goes near the left edge, onto the box itself. The middle of a wide check box can
    // lie beyond its text, where a click does not count.
    QTest::mouseClick(Show, Qt::LeftButton, {}, QPoint(4, Show->height() / 2));
    EXPECT_EQ(Key->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(Confirm->echoMode(), QLineEdit::Normal);
    // The second click clears the box, and the fields must go back to masking.
    QTest::mouseClick(Show, Qt::LeftButton, {}, QPoint(4, Show->height() / 2));
    EXPECT_EQ(Key->echoMode(), QLineEdit::Password);
    QTest::keyClick(Key, Qt::Key_Return);
  });
  QString Password;
  EXPECT_TRUE(Dialogs().InputPassword(QStringLiteral("Set Default Encryption Key"), QStringLiteral("Enter Encryption Key"),
                                      QStringLiteral("Confirm Encryption Key"), Password, true));
  EXPECT_EQ(Password, QStringLiteral("a"));

  // Without confirmation the second row is hidden; cancelling keeps the old value.
  WhenModal([](QWidget *Form) {
    EXPECT_FALSE(Child<QWidget>(Form, "pnlConfirmValue")->isVisible());
    QTest::keyClicks(Child<QLineEdit>(Form, "edValue"), QStringLiteral("secret"));
    QTest::keyClick(Form, Qt::Key_Escape);
  });
  // Password still holds "a" from the first round, so the check below shows that the typed
  // "secret" was dropped on Esc.
  EXPECT_FALSE(Dialogs().InputPassword(QStringLiteral("Encryption Key"), QStringLiteral("Enter Encryption Key"),
                                       QString(), Password, false));
  EXPECT_EQ(Password, QStringLiteral("a"));
}

TEST(DatabaseDialogsScreen, AliasPasswordInputStartsWithTheFirstAlias) {
  ASSERT_TRUE(OnScreen());
  WhenModal([](QWidget *Form) {
    auto *Alias = Child<QComboBox>(Form, "cbAlias");
    EXPECT_EQ(Alias->currentText(), QStringLiteral("main"));
    EXPECT_TRUE(QTest::qWaitFor([Alias] { return Alias->hasFocus(); }, 2000));
    EXPECT_EQ(Child<QLineEdit>(Form, "edPassword")->echoMode(), QLineEdit::Password);
    // The three prompts have texts of very different length, so equal widths mean that they were
    // all set to a common one.
    const int Width = Child<QLabel>(Form, "lblAlias")->width();
    EXPECT_EQ(Child<QLabel>(Form, "lblPrompt")->width(), Width);
    EXPECT_EQ(Child<QLabel>(Form, "lblConfirmPrompt")->width(), Width);
    // Down on the closed list moves from "main" to "aux", so the result below is a choice made and
    // not the default.
    QTest::keyClick(Alias, Qt::Key_Down);
    EXPECT_EQ(Alias->currentText(), QStringLiteral("aux"));
    QTest::keyClicks(Child<QLineEdit>(Form, "edPassword"), QStringLiteral("k1"));
    QTest::keyClicks(Child<QLineEdit>(Form, "edConfirmValue"), QStringLiteral("k1"));
    Capture(Form, "AliasPasswordInput");
    Child<TOrloButton>(Form, "btnOK")->click();
  });
  // Alias goes in empty, and the dialog starts with the first entry of the list.
  QString Alias, Password;
  EXPECT_TRUE(Dialogs().InputAliasPassword(QStringLiteral("Set Encryption Key"), QStringLiteral("Database"),
                                           QStringLiteral("Enter Encryption Key"),
                                           QStringLiteral("Confirm the Encryption Key of the Database"),
                                           {QStringLiteral("main"), QStringLiteral("aux")}, Alias, Password, true));
  EXPECT_EQ(Alias, QStringLiteral("aux"));
  EXPECT_EQ(Password, QStringLiteral("k1"));
}

// The proposal "db" is itself in the list of names in use and is still accepted. "X" is refused
// because of "x", so the comparison ignores case, and "X2" is free again.
TEST(DatabaseDialogsScreen, SelectAliasRefusesAnAliasInUse) {
  ASSERT_TRUE(OnScreen());
  WhenModal([](QWidget *Form) {
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Select Alias"));
    auto *Edit = Child<QLineEdit>(Form, "Edit_Alias");
    auto *Ok = Child<TOrloButton>(Form, "btnOK");
    auto *Validator = Child<QLabel>(Form, "Validator");
    EXPECT_EQ(Edit->text(), QStringLiteral("db"));
    EXPECT_TRUE(Ok->isEnabled()) << "the proposal is acceptable as it is";
    Edit->selectAll();
    QTest::keyClicks(Edit, QStringLiteral("X"));
    EXPECT_FALSE(Ok->isEnabled());
    EXPECT_EQ(Validator->text(), QStringLiteral("Alias already exists"));
    // The object editor's form takes its size from the screen, not from its one row.
    Form->resize(420, 150);
    Capture(Form, "SelectAlias");
    // The cursor stands behind the "X", so the field now holds "X2".
    QTest::keyClicks(Edit, QStringLiteral("2"));
    EXPECT_TRUE(Ok->isEnabled());
    Ok->click();
  });
  QString Alias;
  EXPECT_TRUE(Dialogs().PickAlias({QStringLiteral("db"), QStringLiteral("x")}, QStringLiteral("db"), Alias));
  EXPECT_EQ(Alias, QStringLiteral("X2"));
}

// "main" and "temp" are left out of the four schemas, and the other two keep their order.
TEST(DatabaseDialogsScreen, SelectAttachedDatabaseOffersOnlyAttachedOnes) {
  ASSERT_TRUE(OnScreen());
  WhenModal([](QWidget *Form) {
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Select Attached Database"));
    auto *Combo = Child<QComboBox>(Form, "Edit_Alias");
    EXPECT_FALSE(Combo->isEditable());
    QStringList Items;
    for (int Index = 0; Index < Combo->count(); ++Index)
      Items << Combo->itemText(Index);
    EXPECT_EQ(Items, QStringList({QStringLiteral("aux"), QStringLiteral("archive")}));
    // Index 1 is not the entry the dialog starts with, so "archive" in the result proves that the
    // choice was carried out of the dialog.
    Combo->setCurrentIndex(1);
    Form->resize(420, 150);
    Capture(Form, "SelectAttachedDatabase");
    Child<TOrloButton>(Form, "btnOK")->click();
  });
  QString Alias;
  EXPECT_TRUE(Dialogs().SelectAttachedDatabase(
      {QStringLiteral("main"), QStringLiteral("temp"), QStringLiteral("aux"), QStringLiteral("archive")}, Alias));
  EXPECT_EQ(Alias, QStringLiteral("archive"));
}

// The keys go where the focus is: a dialog that opens without it in the alias field would type nowhere.
TEST(DatabaseDialogsScreen, SelectAliasTakesTheKeysInItsFieldAtOnce) {
  ASSERT_TRUE(OnScreen());
  WhenModal([](QWidget *Form) {
    auto *Edit = Child<QLineEdit>(Form, "Edit_Alias");
    const bool Focused = QTest::qWaitFor([Edit] { return Edit->hasFocus(); }, 2000);
    EXPECT_TRUE(Focused) << "focus on " << (QApplication::focusWidget()
                                                ? QApplication::focusWidget()->objectName().toStdString()
                                                : std::string("nothing"));
    // Esc closes the dialog so that PickAlias can return. The test then fails on its result
    // instead of hanging.
    if (!Focused) {
      QTest::keyClick(Form, Qt::Key_Escape);
      return;
    }
    // The keys go to whatever widget has the focus and not to Edit by name, as they would for a
    // user. Ctrl+A first selects "db", so "shop" replaces it.
    QWidget *Focus = QApplication::focusWidget();
    QTest::keyClick(Focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Focus, QStringLiteral("shop"));
    QTest::keyClick(Focus, Qt::Key_Return);
  });
  QString Alias;
  EXPECT_TRUE(Dialogs().PickAlias({QStringLiteral("db"), QStringLiteral("x")}, QStringLiteral("db"), Alias));
  EXPECT_EQ(Alias, QStringLiteral("shop"));
}

// With one attached database there is nothing to choose: Enter detaches it.
TEST(DatabaseDialogsScreen, SelectAttachedDatabaseStartsWithTheFirstOne) {
  ASSERT_TRUE(OnScreen());
  // The expected entry is the first one that is neither "main" nor "temp": "aux" in the first
  // case, "archive" in the second.
  const struct {
    const char *Name;
    QStringList Schemas;
    QString Expected;
  } Cases[] = {
      {"One", {QStringLiteral("main"), QStringLiteral("temp"), QStringLiteral("aux")}, QStringLiteral("aux")},
      {"Two", {QStringLiteral("main"), QStringLiteral("archive"), QStringLiteral("aux")}, QStringLiteral("archive")},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Case is captured by reference, which holds because the dialog opens and closes within the
    // same round of the loop.
    WhenModal([&Case](QWidget *Form) {
      auto *Combo = Child<QComboBox>(Form, "Edit_Alias");
      EXPECT_EQ(Combo->currentText(), Case.Expected);
      EXPECT_TRUE(Child<TOrloButton>(Form, "btnOK")->isEnabled());
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Form, Qt::Key_Return);
      // If Enter did not close the dialog, Esc does, and the call returns false instead of
      // blocking the run.
      if (Form->isVisible())
        QTest::keyClick(Form, Qt::Key_Escape);
    });
    QString Alias;
    EXPECT_TRUE(Dialogs().SelectAttachedDatabase(Case.Schemas, Alias));
    EXPECT_EQ(Alias, Case.Expected);
  }
}

TEST(DatabaseDialogsScreen, ExtensionOptionsGuessTheEntryPoint) {
  ASSERT_TRUE(OnScreen());
  WhenModal([](QWidget *Form) {
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Select extension options"));
    auto *File = Child<QLineEdit>(Form, "Edit_FileName");
    auto *EntryPoint = Child<QLineEdit>(Form, "Edit_EntryPoint");
    EXPECT_EQ(Form->findChild<TOrloButton *>(QStringLiteral("btnApply")), nullptr);
    File->setFocus();
    QTest::keyClicks(File, QStringLiteral(TM_EXTENSION_LIBRARY));
    // Tab leaves the file field, and the entry point is then filled in by the dialog. The test
    // never types it, and waits up to two seconds for it.
    QTest::keyClick(File, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([EntryPoint] { return EntryPoint->text() == QStringLiteral("sqlite3_extension_init"); },
                                2000));
    Form->resize(560, 200);
    Capture(Form, "ExtensionOptions");
    Child<TOrloButton>(Form, "btnOK")->click();
  });
  TExtensionOptions Options;
  EXPECT_TRUE(Dialogs().EditExtensionOptions(Options));
  EXPECT_EQ(Options.FileName().Value, QStringLiteral(TM_EXTENSION_LIBRARY));
  EXPECT_EQ(Options.EntryPoint(), QStringLiteral("sqlite3_extension_init"));
}

int main(int argc, char **argv) {
  // The registrations are handed over as a function and run when RunAllWidgetTests calls it. Those
  // of the Orlo libraries come before the Tessera ones.
  return UITestSupport::RunAllWidgetTests(argc, argv, [] {
    RegisterOrloData();
    RegisterOrloControls();
    RegisterOrloDialogs();
    TOpenDialogVcl::SetNativeDialogs(false);
    RegisterOrloEditorModel();
    RegisterOrloObjectEditor();
    RegisterPickAlias();
    RegisterSelectAttachedDatabase();
    RegisterExtensionOptions();
    RegisterDatabaseDialogs();
  });
}
