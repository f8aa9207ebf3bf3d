/*
 * Checks the option dialog first through its service and then as a form. The service call blocks,
 * so each case registers an action that presses, clicks or closes, and the returned option index
 * is compared afterwards. The form test shows the dialog without a modal loop to examine button
 * order, roles and width.
 */
#include "Orlo.UI.Dialogs.Vcl.h"

#include "DialogsTestSupport.h"

#include "Orlo.Button.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace DialogsTest;

namespace {
// The position in this list is the answer: 0 applies, 1 does not and 2 cancels.
const QStringList ApplyOptions{QStringLiteral("Apply"), QStringLiteral("Do not apply"), QStringLiteral("Cancel")};
} // namespace

TEST(OptionDialog, KeysClicksAndTheCloseBoxAnswer) {
  enum TAction { Enter, Esc, ClickMiddle, CloseBox };
  struct TCase {
    const char *Name;
    int CancelAction;
    TAction Action;
    bool StaysOpen;
    int Expected;
  };
  // CancelAction does two jobs. It names the button that Esc presses, and it is the answer of the
  // close box. With -1 there is no such button, so Esc is ignored and closing answers -1.
  const TCase Cases[] = {
      {"EnterAnswersTheDefault", 2, Enter, false, 0},
      {"EscAnswersTheCancelButton", 2, Esc, false, 2},
      {"ClickAnswersItsIndex", 2, ClickMiddle, false, 1},
      {"CloseBoxAnswersCancelAction", 2, CloseBox, false, 2},
      {"CloseBoxAnswersMinusOneWithoutCancelButton", -1, CloseBox, false, -1},
      {"EscDoesNothingWithoutCancelButton", -1, Esc, true, -1},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    bool StillOpen = false;
    // Stays at -1 if the action never ran, which keeps that apart from a dialog that has no cancel
    // button.
    int CancelButtons = -1;
    WhenModal([&](QWidget *Form) {
      CancelButtons = 0;
      for (const TOrloButton *Button : Form->findChildren<TOrloButton *>())
        CancelButtons += Button->Cancel();
      switch (C.Action) {
      case Enter:
        QTest::keyClick(Form, Qt::Key_Return);
        break;
      case Esc:
        QTest::keyClick(Form, Qt::Key_Escape);
        break;
      case ClickMiddle:
        // Button names count from zero, so Option1 is the second button, "Do not apply", and its
        // answer is 1.
        QTest::mouseClick(Form->findChild<TOrloButton *>(QStringLiteral("Option1")), Qt::LeftButton);
        break;
      case CloseBox:
        Form->close();
        break;
      }
      // Read before the fallback close, which is needed so that GetOption returns in the case
      // where Esc does nothing.
      StillOpen = Form->isVisible();
      if (StillOpen)
        Form->close();
    });
    EXPECT_EQ(OptionDialog()->GetOption(QStringLiteral("Changes"), QStringLiteral("Apply pending changes?"),
                                        ApplyOptions, 0, C.CancelAction),
              C.Expected);
    EXPECT_EQ(StillOpen, C.StaysOpen);
    EXPECT_EQ(CancelButtons, C.CancelAction >= 0 ? 1 : 0);
  }
}

TEST(OptionDialog, ButtonsInOptionOrderAndTheRowSetsTheWidth) {
  TfrmOptionDialog Form(nullptr, QStringLiteral("Changes"), QStringLiteral("Apply pending changes?"), ApplyOptions, 1,
                        2);
  Form.show();
  // The layout has to be carried out before positions and widths are read, hence the show and the
  // event pass.
  QCoreApplication::processEvents();
  ASSERT_EQ(Form.Buttons().size(), 3);
  for (int Index = 0; Index < 3; ++Index) {
    SCOPED_TRACE(Index);
    EXPECT_EQ(Form.Buttons()[Index]->Caption(), ApplyOptions[Index]);
    EXPECT_EQ(Form.Buttons()[Index]->Default(), Index == 1);
    // Apply and "Do not apply" share mrOk, so the modal result alone cannot tell which option was
    // picked.
    EXPECT_EQ(Form.Buttons()[Index]->ModalResult(), Index == 2 ? mrCancel : mrOk);
  }
  EXPECT_LT(Form.Buttons()[0]->x(), Form.Buttons()[1]->x());
  // The right edge of the last button is translated into the form's coordinates, because x() is
  // relative to the button's parent.
  const int Row = Form.Buttons()[2]->mapTo(&Form, QPoint(Form.Buttons()[2]->width(), 0)).x();
  EXPECT_GT(Form.width(), Row);
  // The space right of the row must stay below four button heights: the buttons, not the short
  // question, set the width.
  EXPECT_LT(Form.width() - Row, 4 * Form.Buttons()[0]->height());
  Form.hide();
}
