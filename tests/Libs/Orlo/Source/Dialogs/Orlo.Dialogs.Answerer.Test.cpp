// View models ask their questions through the dialog services; the scripted answerer replies without windows.
#include "Orlo.Button.h"

#include "Orlo.UI.Dialogs.Intf.h"
#include "Orlo.UI.MapFields.Intf.h"

#include "Orlo.MemDataSet.h"

#include "TestSupport.DialogAnswerer.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using TestSupport::TDialogAnswerer;

namespace {
/// A view model in the manner of the program's: it confirms, asks how to go on and maps pasted columns.
class TPasteViewModel : public QObject {
  Q_OBJECT
public:
  // Asks three questions in a fixed order: message, option, mapping. A refusal at either of the
  // first two returns early, so an empty Steps tells the tests that the mapping was not completed.
  Q_INVOKABLE void Paste() {
    if (MessageDlg(QStringLiteral("Paste 3 rows into \"orders\"?"), mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
      return;
    // The last two arguments are indexes into the options: 1 makes Append the default and 2 makes
    // Cancel the cancel button. That is why the choice is compared with 2 next.
    const int Choice = OptionDialog()->GetOption(QStringLiteral("Paste"), QStringLiteral("Existing rows?"),
                                                 {QStringLiteral("Replace"), QStringLiteral("Append"),
                                                  QStringLiteral("Cancel")},
                                                 1, 2);
    if (Choice == 2)
      return;
    // Both datasets are empty, with no fields added. The field lists come from the scripted answer
    // alone.
    TDLMemDataSet Source, Dest;
    Mapped = MapFields()->DataMapFields(&Source, &Dest, SourceFields, DestFields, QStringLiteral("Columns:"));
    Steps << QStringLiteral("choice %1").arg(Choice);
  }

  bool Mapped = false;
  QStringList SourceFields, DestFields, Steps;
};
} // namespace

TEST(DialogAnswerer, AnswersAViewModelWithoutWindows) {
  TDialogAnswerer Answerer;
  // The answers must be in place before Paste runs, since it asks its questions synchronously and
  // goes on with whatever it gets.
  Answerer.AnswerMessage(mrYes);
  Answerer.AnswerOption(1);
  Answerer.AnswerMapping(true, {QStringLiteral("a")}, {QStringLiteral("b")});
  TPasteViewModel ViewModel;
  // The call goes by name through the meta-object, which works because Paste is invokable. The
  // result says that the method was found and called, not how its questions ended.
  ASSERT_TRUE(QMetaObject::invokeMethod(&ViewModel, "Paste"));
  EXPECT_TRUE(ViewModel.Mapped);
  EXPECT_EQ(ViewModel.SourceFields, QStringList{QStringLiteral("a")});
  EXPECT_EQ(ViewModel.DestFields, QStringList{QStringLiteral("b")});
  EXPECT_EQ(ViewModel.Steps, QStringList{QStringLiteral("choice 1")});
  ASSERT_EQ(Answerer.Questions.size(), 3u);
  EXPECT_EQ(Answerer.Questions[0].Service, QStringLiteral("MessageDlg"));
  EXPECT_EQ(Answerer.Questions[0].Kind, mtConfirmation);
  EXPECT_EQ(Answerer.Questions[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  // Paste passes no default button, so this is the one chosen for a Yes/No set.
  EXPECT_EQ(Answerer.Questions[0].DefaultButton, mbYes);
  EXPECT_EQ(Answerer.Questions[1].Options.size(), 3);
  EXPECT_EQ(Answerer.Questions[2].Text, QStringLiteral("Columns:"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// EXPECT_NONFATAL_FAILURE needs exactly one failure with the given text inside its statement. The
// answerer is created within that block, so failures raised at its destruction would count too.
TEST(DialogAnswerer, AnUnexpectedQuestionFailsAndIsCancelled) {
  TPasteViewModel ViewModel;
  EXPECT_NONFATAL_FAILURE(
      {
        TDialogAnswerer Answerer;
        ViewModel.Paste();
      },
      "unexpected MessageDlg");
  // The unanswered question did not come back as mrYes, so Paste returned early. In the second
  // block the message is answered, which moves the unexpected question on to GetOption.
  EXPECT_TRUE(ViewModel.Steps.isEmpty());
  EXPECT_NONFATAL_FAILURE(
      {
        TDialogAnswerer Answerer;
        Answerer.AnswerMessage(mrYes);
        ViewModel.Paste();
      },
      "unexpected GetOption");
}

TEST(DialogAnswerer, AnExceptionEscapingAClickIsShownAsAnErrorBox) {
  TDialogAnswerer Answerer;
  // Scripted before the click, because the error box is requested while the mouse event is still
  // being handled.
  Answerer.AnswerMessage(mrOk);
  TOrloButton Button;
  Button.SetCaption(QStringLiteral("Drop"));
  // The handler throws straight out of the click. The exception's message must become the text of
  // an error box with a single OK button instead of leaving through the event code.
  struct TThrower {
    void Click(QObject *) { throw Exception(QStringLiteral("Table \"t\" is locked")); }
  } Thrower;
  Button.SetOnClick(TNotifyEvent(&Thrower, &TThrower::Click));
  Button.resize(80, 24);
  Button.show();
  QTest::mouseClick(&Button, Qt::LeftButton);
  ASSERT_EQ(Answerer.Questions.size(), 1u);
  EXPECT_EQ(Answerer.Questions[0].Kind, mtError);
  EXPECT_EQ(Answerer.Questions[0].Text, QStringLiteral("Table \"t\" is locked"));
  EXPECT_EQ(Answerer.Questions[0].Buttons, TMsgDlgButtons{mbOK});
}

#include "Orlo.Dialogs.Answerer.Test.moc"
