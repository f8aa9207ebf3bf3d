/*
 * Drives the InputQuery and InputBox dialogs through their real controls and checks what the calls
 * return. A call doesn't return until its dialog closes, so each test first hands WhenModal a
 * lambda that inspects the form, edits the text and clicks a button. The result is compared after
 * that. Controls are found by object name, so the tests depend on names such as Edit_Value and
 * btnOK.
 */
#include "Orlo.Button.h"
#include "Orlo.Dialogs.InputQuery.h"
#include "Orlo.SynMemo.h"

#include "DialogsTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives null when the form has no such button, which is how the first test shows that there is no
// Apply button.
TOrloButton *Button(QWidget *Form, const char *Name) {
  return Form->findChild<TOrloButton *>(QString::fromLatin1(Name));
}

} // namespace

TEST(InputQueryTest, OkStaysOffUntilTheTextChangesAndReturnsTheNewText) {
  DialogsTest::WhenModal([](QWidget *Form) {
    EXPECT_EQ(Form->objectName(), QStringLiteral("TInputQuery_Editor"));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Rename"));
    // One page: no page list and no tabs; no Apply button.
    EXPECT_EQ(Form->findChild<QListWidget *>(), nullptr);
    // isVisibleTo tells whether the bar would show along with the form, so the answer doesn't
    // depend on the form being on the screen already.
    EXPECT_FALSE(Form->findChild<QTabWidget *>()->tabBar()->isVisibleTo(Form));
    EXPECT_EQ(Button(Form, "btnApply"), nullptr);
    auto *Label = Form->findChild<QLabel *>(QStringLiteral("Label_Value"));
    ASSERT_NE(Label, nullptr);
    EXPECT_EQ(Label->text(), QStringLiteral("New name"));
    auto *Edit = Form->findChild<QLineEdit *>(QStringLiteral("Edit_Value"));
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->text(), QStringLiteral("abc"));
    TOrloButton *Ok = Button(Form, "btnOK");
    EXPECT_FALSE(Ok->isEnabled());
    Edit->setFocus();
    // Puts the cursor at the end with nothing selected, so Backspace removes just the "c" and not
    // the whole text.
    Edit->end(false);
    QTest::keyClick(Edit, Qt::Key_Backspace);
    EXPECT_TRUE(Ok->isEnabled()); // "ab"
    QTest::keyClick(Edit, Qt::Key_C);
    // OK follows a comparison with the starting text, not the mere fact of an edit: typing the "c"
    // back turns it off again.
    EXPECT_FALSE(Ok->isEnabled()); // "abc" again
    QTest::keyClick(Edit, Qt::Key_Backspace);
    QTest::keyClick(Edit, Qt::Key_D);
    EXPECT_EQ(Edit->text(), QStringLiteral("abd"));
    EXPECT_TRUE(Ok->isEnabled());
    Ok->click();
  });
  EXPECT_EQ(InputBox(QStringLiteral("Rename"), QStringLiteral("New name"), QStringLiteral("abc")), QStringLiteral("abd"));
}

TEST(InputQueryTest, CancelReturnsTheDefault) {
  DialogsTest::WhenModal([](QWidget *Form) {
    Form->findChild<QLineEdit *>(QStringLiteral("Edit_Value"))->setText(QStringLiteral("changed"));
    Button(Form, "btnCancel")->click();
  });
  // The edit to "changed" is dropped and the default "abc" comes back.
  EXPECT_EQ(InputBox(QStringLiteral("Rename"), QStringLiteral("New name"), QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST(InputQueryTest, AcceptSameValueAndADifferentDefault) {
  DialogsTest::WhenModal([](QWidget *Form) {
    TOrloButton *Ok = Button(Form, "btnOK");
    EXPECT_TRUE(Ok->isEnabled());
    Ok->click();
  });
  QString Value = QStringLiteral("same");
  // The final true lets an unchanged value be accepted, so OK is on with no typing; the same
  // variable serves as value and default.
  EXPECT_TRUE(InputQuery(QStringLiteral("C"), QStringLiteral("P"), Value, Value, true));
  EXPECT_EQ(Value, QStringLiteral("same"));

  // A default other than the incoming value is shown and can be accepted at once; no prompt, no label.
  DialogsTest::WhenModal([](QWidget *Form) {
    EXPECT_EQ(Form->findChild<QLabel *>(QStringLiteral("Label_Value")), nullptr);
    EXPECT_EQ(Form->findChild<QLineEdit *>(QStringLiteral("Edit_Value"))->text(), QStringLiteral("default"));
    TOrloButton *Ok = Button(Form, "btnOK");
    EXPECT_TRUE(Ok->isEnabled());
    Ok->click();
  });
  Value = QStringLiteral("incoming");
  // "default" differs from "incoming", so OK is on at once without that flag, and accepting
  // overwrites Value.
  EXPECT_TRUE(InputQuery(QStringLiteral("C"), QString(), Value, QStringLiteral("default")));
  EXPECT_EQ(Value, QStringLiteral("default"));
}

TEST(InputQueryTest, MultilineKeepsLineBreaks) {
  DialogsTest::WhenModal([](QWidget *Form) {
    EXPECT_EQ(Form->findChild<QLineEdit *>(), nullptr);
    // The memo carries the same object name as the single-line edit it replaces, so only the type
    // tells them apart.
    auto *Memo = Form->findChild<TOrloSynMemo *>(QStringLiteral("Edit_Value"));
    ASSERT_NE(Memo, nullptr);
    EXPECT_FALSE(Memo->Gutter()->Visible());
    EXPECT_EQ(Memo->Highlighter(), nullptr);
    Memo->SetText(QStringLiteral("one\ntwo"));
    Button(Form, "btnOK")->click();
  });
  // The final true selects the memo; the text set in it comes back with its line break intact.
  EXPECT_EQ(InputBox(QStringLiteral("C"), QStringLiteral("P"), QString(), false, true), QStringLiteral("one\ntwo"));
}
