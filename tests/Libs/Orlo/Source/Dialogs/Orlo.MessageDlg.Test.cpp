/*
 * Checks the message box on two levels. Forms from BuildMessageForm are inspected without running
 * them, for layout, captions, results and clipboard text. MessageDlg, MessageDlgAt and
 * ShowMemoMessage block until their window closes, so their tests first hand an action to
 * WhenModal and then make the call. The action looks at the window, ends it and leaves its
 * findings in captured locals, which are read after the call returns.
 */
#include "Orlo.MessageDlg.h"

#include "DialogsTestSupport.h"
#include "Tessera.MemoMessage.h"

#include "Orlo.Button.h"
#include "Orlo.Labels.h"
#include "Orlo.Memo.h"
#include "Orlo.UI.UxGuide.Intf.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace DialogsTest;

namespace {
// findChildren goes through the object tree in child order, not by position on screen. The form
// test therefore compares x coordinates separately.
QList<TOrloButton *> FormButtons(const QWidget *Form) { return Form->findChildren<TOrloButton *>(); }
} // namespace

TEST(MessageDlg, KeysAndTheCloseBoxAnswerAsTheButtonsSay) {
  // When StaysOpen is set, the key or click must leave the box visible, and Expected is then the
  // answer of the close box.
  struct TCase {
    const char *Name;
    TMsgDlgButtons Buttons;
    Qt::Key Key;
    bool StaysOpen;
    int Expected;
  };
  // Abort/Retry/Ignore has no cancel button, so Esc does nothing, yet closing the window still
  // answers mrCancel. With Yes/No, Esc takes the No button.
  const TCase Cases[] = {
      {"YesNoEnterAnswersYes", {mbYes, mbNo}, Qt::Key_Return, false, mrYes},
      {"YesNoEscAnswersNo", {mbYes, mbNo}, Qt::Key_Escape, false, mrNo},
      {"AbortRetryIgnoreEnterAnswersRetry", {mbAbort, mbRetry, mbIgnore}, Qt::Key_Return, false, mrRetry},
      {"AbortRetryIgnoreEscDoesNothingCloseBoxAnswersCancel", {mbAbort, mbRetry, mbIgnore}, Qt::Key_Escape, true,
       mrCancel},
      {"OKCancelEscAnswersCancel", {mbOK, mbCancel}, Qt::Key_Escape, false, mrCancel},
      {"HelpDoesNotClose", {mbOK, mbHelp}, Qt::Key_H, true, mrCancel},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    bool StillOpen = false;
    WhenModal([&](QWidget *Form) {
      // Key_H only marks the Help case: the button is clicked and no key is sent.
      if (C.Key == Qt::Key_H)
        Form->findChild<TOrloButton *>(QStringLiteral("Help"))->click();
      else
        QTest::keyClick(Form, C.Key);
      // Visibility is read before the fallback close, otherwise it would always be false. Without
      // that close, a box that ignored the key would keep MessageDlg from returning.
      StillOpen = Form->isVisible();
      if (StillOpen)
        Form->close();
    });
    EXPECT_EQ(MessageDlg(QStringLiteral("Go on?"), mtConfirmation, C.Buttons, 0), C.Expected);
    EXPECT_EQ(StillOpen, C.StaysOpen);
  }
}

TEST(MessageDlg, DefaultAndCancelButtonsFollowTheChosenSet) {
  struct TCase {
    const char *Name;
    TMsgDlgButtons Buttons;
    const char *Default;
    const char *Cancel;
  };
  // A null Cancel means that no button of the set may act as the cancel button.
  const TCase Cases[] = {
      {"YesNo", {mbYes, mbNo}, "Yes", "No"},
      {"OKCancel", {mbOK, mbCancel}, "OK", "Cancel"},
      {"YesNoCancel", {mbYes, mbNo, mbCancel}, "Yes", "Cancel"},
      {"AbortRetryIgnore", {mbAbort, mbRetry, mbIgnore}, "Retry", nullptr},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto Form = BuildMessageForm(QStringLiteral("x"), mtWarning, C.Buttons, DefaultMessageButton(C.Buttons));
    // The names are collected in lists so that a second default or cancel button fails the
    // comparison as surely as a missing one.
    QStringList Defaults, Cancels;
    for (const TOrloButton *Button : FormButtons(Form.get())) {
      if (Button->Default())
        Defaults << Button->objectName();
      if (Button->Cancel())
        Cancels << Button->objectName();
    }
    EXPECT_EQ(Defaults, QStringList{QString::fromLatin1(C.Default)});
    EXPECT_EQ(Cancels, C.Cancel ? QStringList{QString::fromLatin1(C.Cancel)} : QStringList());
  }
}

TEST(MessageDlg, FormShapeIconAndButtons) {
  // With an empty button set the requested default mbOK has nothing to apply to, and no button is
  // added for it.
  const auto Empty = BuildMessageForm(QStringLiteral("Done"), mtInformation, {}, mbOK);
  EXPECT_TRUE(FormButtons(Empty.get()).isEmpty());
  // The box keeps a shape at least twice as wide as it is high, even for a one-word message.
  EXPECT_GE(Empty->width(), 2 * Empty->height());
  EXPECT_NE(Empty->findChild<QWidget *>(QStringLiteral("Image")), nullptr);
  EXPECT_EQ(Empty->windowTitle(), QStringLiteral("Information"));

  // mtCustom is the type without an icon. All twelve buttons are requested at once, so the lists
  // below pin the name, caption and result of each one.
  const auto Custom = BuildMessageForm(QStringLiteral("x"), mtCustom, {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry,
                                                                       mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,
                                                                       mbClose},
                                       mbOK);
  EXPECT_EQ(Custom->findChild<QWidget *>(QStringLiteral("Image")), nullptr);
  QStringList Names, Captions;
  QList<int> Results;
  // Starts at -1 so that a first button at x = 0 would pass. Each later button must then lie to
  // the right of the one before it.
  int Left = -1;
  for (const TOrloButton *Button : FormButtons(Custom.get())) {
    Names << Button->objectName();
    Captions << Button->Caption();
    Results << Button->ModalResult();
    EXPECT_GT(Button->x(), Left);
    Left = Button->x();
  }
  EXPECT_EQ(Names, QStringList({"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll",
                                "YesToAll", "Help", "Close"}));
  EXPECT_EQ(Captions, QStringList({"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All",
                                   "Yes to &All", "&Help", "&Close"}));
  // The results pair with the names by position: Yes is 6, No is 7, OK is 1. Help carries 0, which
  // fits the Help case above, where a click leaves the box open.
  EXPECT_EQ(Results, QList<int>({6, 7, 1, 2, 3, 4, 5, 12, 13, 14, 0, 8}));

  // A long line wraps at half the screen width and the box grows in height instead.
  const auto Long = BuildMessageForm(QStringLiteral("word ").repeated(300),
                                     mtWarning, {mbOK}, mbOK);
  const auto *Label = Long->findChild<TOrloLabel *>(QStringLiteral("Message"));
  ASSERT_NE(Label, nullptr);
  EXPECT_LE(Label->width(), QGuiApplication::primaryScreen()->geometry().width() / 2);
  // The text has 1500 characters and no line break, so a height of more than three font heights
  // can come only from wrapping.
  EXPECT_GT(Label->height(), 3 * Label->fontMetrics().height());
}

// Markup in a message must appear literally, so that text taken from data cannot change the look
// of the box. A short message gets no scroll area at all.
TEST(MessageDlg, MessageIsPlainTextAndATallOneScrolls) {
  const auto Form = BuildMessageForm(QStringLiteral("<b>x</b>"), mtError, {mbOK}, mbOK);
  EXPECT_EQ(Form->Message()->textFormat(), Qt::PlainText);
  EXPECT_EQ(Form->Message()->text(), QStringLiteral("<b>x</b>"));
  EXPECT_EQ(Form->findChild<QScrollArea *>(), nullptr);

  QStringList Lines;
  // 400 lines are meant to exceed the available screen height, which brings in the scroll area
  // checked below.
  for (int Index = 0; Index < 400; ++Index)
    Lines << QStringLiteral("line %1").arg(Index);
  const auto Tall = BuildMessageForm(Lines.join(QLatin1Char('\n')), mtError, {mbOK}, mbOK);
  const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(Tall->height(), Screen.height());
  auto *Scroll = Tall->findChild<QScrollArea *>(QStringLiteral("MessageScroll"));
  ASSERT_NE(Scroll, nullptr);
  // The message label itself is the scrolled widget, so Message() stays valid for both short and
  // tall boxes.
  EXPECT_EQ(Scroll->widget(), Tall->Message());
  const TOrloButton *OK = Tall->findChild<TOrloButton *>(QStringLiteral("OK"));
  ASSERT_NE(OK, nullptr);
  // Only the text scrolls away; the button must stay within the height of the box, or the user
  // could not reach it.
  EXPECT_LE(OK->geometry().bottom(), Tall->height());
}

TEST(MessageDlg, CtrlCCopiesTheBoxAsSevenLines) {
  const auto Form = BuildMessageForm(QStringLiteral("Drop the table?"), mtConfirmation, {mbYes, mbNo}, mbYes);
  // The clipboard is emptied first, so that the check after Ctrl+Shift+C proves that this
  // combination copies nothing.
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(Form.get(), Qt::Key_C, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
  QTest::keyClick(Form.get(), Qt::Key_C, Qt::ControlModifier);
  const QString Dashes = QString(27, QLatin1Char('-'));
  // The seven lines are a rule, the title, a rule, the text, a rule, the captions and a rule.
  // Captions lose their ampersand and are each followed by three spaces, so "&Yes" and "&No" give
  // "Yes   No   ".
  const QString Expected = Dashes + "\r\nConfirm\r\n" + Dashes + "\r\nDrop the table?\r\n" + Dashes +
                           "\r\nYes   No   \r\n" + Dashes + "\r\n";
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Expected);
  // The final line break leaves an empty last part, which SkipEmptyParts removes; otherwise the
  // count would be 8.
  EXPECT_EQ(QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), 7);
}

TEST(MessageDlg, PositionIsKeptWhenGiven) {
  int Left = -1;
  int Top = -1;
  WhenModal([&](QWidget *Form) {
    // The position is read while the box is on screen, before Return closes it and ends the call.
    Left = Form->x();
    Top = Form->y();
    QTest::keyClick(Form, Qt::Key_Return);
  });
  EXPECT_EQ(MessageDlgAt(QStringLiteral("x"), mtWarning, {mbOK}, 0, 30, 40, QString()), mrOk);
  EXPECT_EQ(Left, 30);
  EXPECT_EQ(Top, 40);
}

TEST(MemoMessage, ShowsTheTextUnderItsTitleWithACloseButton) {
  const auto Guide = UxGuide();
  // Set after the last check inside the action. It shows, once ShowMemoMessage has returned, that
  // the right window was seen and examined.
  bool Checked = false;
  WhenModal([&](QWidget *Window) {
    auto *Form = qobject_cast<TfrmMemoMessage *>(Window);
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Report"));
    EXPECT_EQ(Form->lblTitle->text(), QStringLiteral("Checked 3 tables:"));
    EXPECT_EQ(Form->mmoMessage->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_TRUE(Form->mmoMessage->isReadOnly());
    // The size is given in base units of the UX guide, 90 across and 22 down, so the check follows
    // the font in use instead of fixed pixels.
    EXPECT_EQ(Form->width(), 90 * Guide->GetHorzBaseUnits());
    EXPECT_EQ(Form->height(), 22 * Guide->GetVertBaseUnits());
    EXPECT_EQ(Form->btnClose->Caption(), QStringLiteral("Close"));
    Checked = true;
    QTest::keyClick(Form, Qt::Key_Escape);
  });
  ShowMemoMessage(QStringLiteral("Report"), QStringLiteral("Checked 3 tables:"), QStringLiteral("a\nb"));
  EXPECT_TRUE(Checked);
}
