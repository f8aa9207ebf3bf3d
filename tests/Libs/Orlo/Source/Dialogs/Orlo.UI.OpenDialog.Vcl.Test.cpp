/*
 * Checks the file dialog service, which wraps a QFileDialog. One test converts filter strings
 * through a static function, one sets up a dialog without running it, and one runs it modally
 * against a temporary folder. The kind, open or save, has to be set before the other properties.
 * In the modal test the overwrite question appears on top of the file dialog, so two actions are
 * nested.
 */
#include "Orlo.UI.OpenDialog.Vcl.h"

#include "DialogsTestSupport.h"

#include "Orlo.System.Services.h"

#include "TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace DialogsTest;

TEST(OpenDialog, FilterPairsBecomeNameFilters) {
  struct TCase {
    const char *Name;
    QString Filter;
    QStringList Expected;
  };
  // Text and pattern alternate between the bars. "Databases|*.db;*.sqlite" becomes "Databases
  // (*.db *.sqlite)", with semicolons turned into the spaces Qt expects and "*.*" into "*". A
  // pattern already in the description is not repeated, and a description without a pattern yields
  // no filter.
  const TCase Cases[] = {
      {"DescriptionsWithPatterns",
       QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"),
       {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")}},
      {"PlainDescriptionsAndPatternLists",
       QStringLiteral("Databases|*.db;*.sqlite|Anything|*.*"),
       {QStringLiteral("Databases (*.db *.sqlite)"), QStringLiteral("Anything (*)")}},
      {"Empty", QString(), {}},
      {"DescriptionWithoutPattern", QStringLiteral("Lonely"), {}},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TOpenDialogVcl::NameFilters(C.Filter), C.Expected);
  }
}

TEST(OpenDialog, SaveKindMustBeChosenFirst) {
  auto Dialog = GetService<IOpenDialog>();
  ASSERT_NE(Dialog, nullptr);
  Dialog->SetIsSaveDialog(true);
  // The leading dot is dropped, so the extension reads back as "db".
  Dialog->SetDefaultExt(QStringLiteral(".db"));
  EXPECT_EQ(Dialog->GetDefaultExt(), QStringLiteral("db"));
  try {
    Dialog->SetIsSaveDialog(false);
    FAIL() << "a late SetIsSaveDialog was accepted";
  } catch (const EAssertionFailed &E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral("Assertion failure")));
  }
  // The rejected call must leave the earlier choice in force, here and in the wrapped QFileDialog.
  EXPECT_TRUE(Dialog->GetIsSaveDialog());
  auto *Vcl = dynamic_cast<TOpenDialogVcl *>(Dialog.get());
  ASSERT_NE(Vcl, nullptr);
  EXPECT_EQ(Vcl->Dialog()->acceptMode(), QFileDialog::AcceptSave);
  // Each request gets a dialog of its own.
  EXPECT_NE(GetService<IOpenDialog>().get(), Dialog.get());
}

TEST(OpenDialog, OverwritePromptAsksBeforeReplacingAFile) {
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  ASSERT_TRUE(TestSupport::WriteFile(Folder.filePath(QStringLiteral("notes.txt")), "old"));
  // The existing file is in the way on both passes. The test never writes through the chosen name,
  // so the second pass meets the same conflict.
  for (const bool Replace : {false, true}) {
    SCOPED_TRACE(Replace ? "Replace" : "Keep");
    auto Dialog = GetService<IOpenDialog>();
    Dialog->SetIsSaveDialog(true);
    // The flag is added to the current options, so the defaults stay in effect.
    Dialog->SetOptions(Dialog->GetOptions() + TOpenOptions{ofOverwritePrompt});
    // Filter, folder and name set after the options keep the prompt.
    Dialog->SetDefaultExt(QStringLiteral("txt"));
    Dialog->SetFilter(QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
    Dialog->SetInitialDir(Folder.path());
    Dialog->SetFileName(QStringLiteral("notes.txt"));
    QString Question;
    WhenModal([&](QWidget *Window) {
      auto *Files = qobject_cast<QFileDialog *>(Window);
      ASSERT_NE(Files, nullptr);
      EXPECT_EQ(Files->nameFilters().size(), 2);
      // The inner action is registered before accept, which blocks while the question is open.
      // Passing Files as the window to skip keeps the poll from taking the file dialog for the
      // message box.
      WhenModal(
          [&](QWidget *Box) {
            auto *Message = qobject_cast<QMessageBox *>(Box);
            ASSERT_NE(Message, nullptr);
            Question = Message->text();
            Message->button(Replace ? QMessageBox::Yes : QMessageBox::No)->click();
          },
          Files);
      // QFileDialog::accept runs the overwrite check; it is public through the base class.
      static_cast<QDialog *>(Files)->accept();
      // Answering No leaves the file dialog open, so it has to be rejected for Execute to return,
      // which it then does with false.
      if (Files->isVisible())
        Files->reject();
    });
    EXPECT_EQ(Dialog->Execute(), Replace);
    EXPECT_TRUE(Question.contains(QStringLiteral("notes.txt"))) << Question.toStdString();
    if (Replace) {
      // Both paths are cleaned before comparing, so that redundant separators or dot segments make
      // no difference.
      EXPECT_EQ(QDir::cleanPath(Dialog->GetFileName()), QDir::cleanPath(Folder.filePath(QStringLiteral("notes.txt"))));
    }
  }
}
