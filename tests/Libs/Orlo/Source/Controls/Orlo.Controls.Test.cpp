/*
 * Checks the rules that the wrapper controls add to their Qt base classes: sizes, event order,
 * accepted values and what happens with those out of range. Many cases write a value and read back
 * a different one, because the wrapper limits, replaces or ignores it. TEvents counts the handler
 * calls, and the tests separate changes made in code from those a user makes.
 */
#include "Orlo.Button.h"
#include "Orlo.ComboBox.h"
#include "Orlo.Controls.Utils.h"
#include "Orlo.Labels.h"
#include "Orlo.ListBox.h"
#include "Orlo.Memo.h"
#include "Orlo.PageControl.h"
#include "Orlo.RichEdit.h"
#include "Orlo.SpinEdit.h"
#include "Orlo.Splitter.h"
#include "Orlo.StatusBar.h"
#include "Orlo.TreeList.h"

#include "Orlo.UI.UxGuide.Intf.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
class TEvents : public QObject {
public:
  void Click(QObject *) { ++Clicks; }
  void Change(QObject *) { ++Changes; }
  // Stores the state at the moment of the call, since it may differ once the handler has returned.
  // The cast relies on the handler being connected to combo boxes only.
  void CloseUp(QObject *Sender) { DroppedInCloseUp = static_cast<TOrloComboBox *>(Sender)->IsDroppedDown(); }
  int Clicks = 0;
  int Changes = 0;
  bool DroppedInCloseUp = false;
};

// The expected width is the text plus three letters R plus 16, but no less than the guide's button
// width. With a text of 100 and an R of 20 that is 100 + 60 + 16 = 176.
int Expected(const QFont &Font, const QString &Shown) {
  const QFontMetrics M(Font);
  return std::max(M.horizontalAdvance(Shown) + 3 * M.horizontalAdvance(QLatin1Char('R')) + 16,
                  UxGuide()->GetCommandButtonWidth());
}
} // namespace

TEST(OrloButton, AutoWidthMeasuresTheShownCaption) {
  struct Case {
    const char *Caption;
    const char *Shown;
  };
  TOrloButton Button;
  QFont Wide = Button.font();
  Wide.setPixelSize(40);
  Button.setFont(Wide);
  Button.SetAutoWidth(true);
  // The width must follow what is drawn, not the raw caption: a single & disappears, && shows as
  // one &, and an & at the very end shows as an underscore that takes up room.
  for (const Case &C : {Case{"&Save", "Save"}, Case{"A&&B", "A&B"}, Case{"Exit&", "Exit_"},
                        Case{"Long caption that is wider", "Long caption that is wider"}}) {
    SCOPED_TRACE(C.Caption);
    Button.SetCaption(QString::fromUtf8(C.Caption));
    EXPECT_EQ(RemoveAcceleratorMarks(Button.Caption()), QString::fromUtf8(C.Shown));
    EXPECT_EQ(Button.width(), Expected(Wide, QString::fromUtf8(C.Shown)));
  }
  TOrloButton Empty;
  Empty.SetAutoWidth(true);
  EXPECT_EQ(Empty.width(), UxGuide()->GetCommandButtonWidth());
  // A font change resizes at once.
  Button.SetCaption(QStringLiteral("&Save"));
  QFont Wider = Wide;
  Wider.setPixelSize(60);
  Button.setFont(Wider);
  EXPECT_EQ(Button.width(), Expected(Wider, QStringLiteral("Save")));
}

TEST(OrloButton, ModalResultClosesTheDialogAfterOnClick) {
  QDialog Dialog;
  auto *Layout = new QVBoxLayout(&Dialog);
  auto *Ok = new TOrloButton(&Dialog);
  Layout->addWidget(Ok);
  Ok->SetModalResult(1);
  TEvents Events;
  Ok->SetOnClick(TNotifyEvent(&Events, &TEvents::Click));
  // exec() blocks until the dialog closes, so the click is queued first and arrives once the
  // dialog's own event loop runs.
  QTimer::singleShot(0, Ok, [Ok] { QTest::mouseClick(Ok, Qt::LeftButton); });
  EXPECT_EQ(Dialog.exec(), 1);
  // The handler has run although the same click closed the dialog.
  EXPECT_EQ(Events.Clicks, 1);
  Ok->SetFlat(true);
  EXPECT_EQ(Ok->focusPolicy(), Qt::NoFocus);
}

TEST(OrloComboBox, DroppedDownHoldsInCloseUpAndClickIsUserOnly) {
  TOrloComboBox Combo;
  Combo.SetItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
  TEvents Events;
  Combo.SetOnCloseUp(TNotifyEvent(&Events, &TEvents::CloseUp));
  Combo.SetOnClick(TNotifyEvent(&Events, &TEvents::Click));
  Combo.SetOnChange(TNotifyEvent(&Events, &TEvents::Change));
  Combo.show();
  EXPECT_FALSE(Combo.IsDroppedDown());
  Combo.showPopup();
  EXPECT_TRUE(Combo.IsDroppedDown());
  Combo.hidePopup();
  EXPECT_TRUE(Events.DroppedInCloseUp);
  // IsDroppedDown stays true through OnCloseUp and even after hidePopup returns. It turns false
  // only when the event loop has run.
  EXPECT_TRUE(Combo.IsDroppedDown());
  QCoreApplication::processEvents();
  EXPECT_FALSE(Combo.IsDroppedDown());

  // Choosing an item in code raises OnChange but not OnClick. The activated signal, which Qt sends
  // for a user's choice, is emitted by hand below to cause the click.
  Combo.SetItemIndex(1);
  EXPECT_EQ(Events.Clicks, 0);
  EXPECT_GE(Events.Changes, 1);
  emit Combo.activated(2);
  EXPECT_EQ(Events.Clicks, 1);

  struct Case {
    int Set;
    int Read;
    bool Editable;
  };
  // Both owner-draw styles are read back as csDropDown and leave the box editable; only
  // csDropDownList turns editing off.
  for (const Case &C : {Case{csDropDown, csDropDown, true}, Case{csDropDownList, csDropDownList, false},
                        Case{csOwnerDrawFixed, csDropDown, true}, Case{csOwnerDrawVariable, csDropDown, true}}) {
    SCOPED_TRACE(C.Set);
    Combo.SetStyle(C.Set);
    EXPECT_EQ(Combo.Style(), C.Read);
    EXPECT_EQ(Combo.isEditable(), C.Editable);
  }
  EXPECT_EQ(Combo.sizeAdjustPolicy(), QComboBox::AdjustToContents);
}

TEST(OrloComboBox, KeyPressCanChangeOrSwallowTheKey) {
  TOrloComboBox Combo;
  class TKeys : public QObject {
  public:
    // A null character swallows the key. Typing "axb" gives A, then nothing, then B.
    void Press(QObject *, QChar &Key) { Key = Key == QLatin1Char('x') ? QChar() : Key.toUpper(); }
  } Keys;
  Combo.SetOnKeyPress(TKeyPressEvent(&Keys, &TKeys::Press));
  Combo.show();
  QTest::keyClicks(&Combo, QStringLiteral("axb"));
  EXPECT_EQ(Combo.currentText(), QStringLiteral("AB"));
}

TEST(OrloLabel, ShowsDataAsPlainText) {
  TOrloLabel Label(QStringLiteral("<b>x</b>"));
  EXPECT_EQ(Label.textFormat(), Qt::PlainText);
  // The size has to allow for all eight characters of "<b>x</b>"; if the text were taken as
  // markup, only the x would be measured.
  EXPECT_EQ(Label.sizeHint().width(), QFontMetrics(Label.font()).horizontalAdvance(QStringLiteral("<b>x</b>")) +
                                          2 * Label.margin() + 2 * Label.frameWidth());
  QLineEdit Target;
  Label.SetFocusControl(&Target);
  EXPECT_EQ(Label.FocusControl(), &Target);
}

TEST(OrloSpinEdit, KeepsSixtyFourBitValues) {
  TOrloSpinEdit Spin;
  Spin.SetMin(0);
  Spin.SetMax(100);
  // The value lies beyond both the maximum of 100 and the 32-bit range, yet it is kept: SetValue
  // does not apply the limits.
  Spin.SetValue(5000000000LL);
  EXPECT_EQ(Spin.Value(), 5000000000LL);
  EXPECT_EQ(Spin.property("Value").toLongLong(), 5000000000LL);
  Spin.SetValue(50);
  // Stepping does apply them: 50 + 100 would be 150 and stops at 100.
  Spin.stepBy(100);
  EXPECT_EQ(Spin.Value(), 100);
  // With minimum and maximum both 0 there is no limit. The step of 5 would then pass the largest
  // 64-bit number, so it stops there instead of wrapping round.
  Spin.SetMax(0);
  Spin.SetValue(9223372036854775806LL);
  Spin.stepBy(5);
  EXPECT_EQ(Spin.Value(), 9223372036854775807LL);
}

TEST(OrloRichEdit, CaretCountsCharactersNotCodeUnits) {
  TOrloRichEdit Edit;
  EXPECT_EQ(Edit.CharCaretPos(), QPoint(0, 0));
  Edit.setPlainText(QStringLiteral("first\na\U0001F600b"));
  QTextCursor Cursor = Edit.textCursor();
  Cursor.movePosition(QTextCursor::End);
  Edit.setTextCursor(Cursor);
  EXPECT_EQ(Edit.CharCaretPos(), QPoint(3, 1));
  Edit.setPlainText(QStringLiteral("<b>x</b>"));
  EXPECT_EQ(Edit.toPlainText(), QStringLiteral("<b>x</b>"));
}

TEST(OrloWrappers, SmallRules) {
  TOrloMemo Memo;
  Memo.SetTabWidth(8);
  // The width asked for is ignored and 2 remains.
  EXPECT_EQ(Memo.TabWidth(), 2);
  EXPECT_FALSE(Memo.SmartTabs());

  TOrloSplitter Splitter;
  Splitter.SetAlign(alTop);
  EXPECT_EQ(Splitter.orientation(), Qt::Vertical);
  // An alignment the splitter does not take leaves the earlier one in place.
  Splitter.SetAlign(alClient);
  EXPECT_EQ(Splitter.Align(), alTop);
  Splitter.SetResizeStyle(rsLine);
  // rsLine is replaced by rsNone, while rsUpdate below is kept as given.
  EXPECT_EQ(Splitter.ResizeStyle(), rsNone);
  Splitter.SetResizeStyle(rsUpdate);
  EXPECT_EQ(Splitter.ResizeStyle(), rsUpdate);

  TOrloTreeList Tree;
  Tree.addTopLevelItem(new QTreeWidgetItem({QStringLiteral("a")}));
  Tree.addTopLevelItem(new QTreeWidgetItem({QStringLiteral("b")}));
  Tree.SetItemIndex(1);
  EXPECT_EQ(Tree.ItemIndex(), 1);
  // Two items have the indexes 0 and 1, so 2 clears the selection.
  Tree.SetItemIndex(2);
  EXPECT_EQ(Tree.ItemIndex(), -1);

  TOrloStatusBar Status;
  EXPECT_FALSE(Status.SimplePanel());
  // Simple text is taken only while SimplePanel is on. Adding a panel switches that mode off and
  // drops the text, but switching it on again keeps the panel.
  Status.SetSimpleText(QStringLiteral("ignored"));
  EXPECT_EQ(Status.SimpleText(), QString());
  Status.SetSimplePanel(true);
  Status.SetSimpleText(QStringLiteral("Ready"));
  EXPECT_EQ(Status.SimpleText(), QStringLiteral("Ready"));
  Status.AddPanel(QStringLiteral("1 row"), 80);
  EXPECT_FALSE(Status.SimplePanel());
  EXPECT_EQ(Status.SimpleText(), QString());
  Status.SetSimplePanel(true);
  EXPECT_EQ(Status.PanelCount(), 1);

  TOrloPageControl Pages;
  TEvents Events;
  Pages.SetOnChange(TNotifyEvent(&Events, &TEvents::Change));
  TOrloTabSheet *First = Pages.AddTab(QStringLiteral("First"));
  Pages.AddTab(QStringLiteral("Second"));
  Pages.setProperty("ActivePageIndex", 1);
  // ActivePageIndex and TabIndex are two names for the same page.
  EXPECT_EQ(Pages.property("TabIndex").toInt(), 1);
  EXPECT_EQ(First->Caption(), QStringLiteral("First"));
  EXPECT_GE(Events.Changes, 2);

  TOrloListBox List;
  List.SetItems({QStringLiteral("x"), QStringLiteral("y")});
  List.SetItemIndex(5);
  EXPECT_EQ(List.currentRow(), -1);
  List.SetItemIndex(1);
  EXPECT_EQ(List.currentRow(), 1);

  EXPECT_TRUE(IsDarkColor(QColor(0, 0, 0)));
  // The limit for grey lies between 164 and 165.
  EXPECT_TRUE(IsDarkColor(QColor(164, 164, 164)));
  EXPECT_FALSE(IsDarkColor(QColor(165, 165, 165)));

  QWidget Reference;
  Reference.setGeometry(0, 10, 100, 40);
  QWidget Control;
  Control.setGeometry(5, 0, 20, 20);
  CenterVertically(&Control, &Reference);
  // The middle of the reference is 10 + 40 / 2 = 30; half the control's height of 20 off that
  // gives 20. Without a reference the position stays.
  EXPECT_EQ(Control.y(), 20);
  CenterVertically(&Control, nullptr);
  EXPECT_EQ(Control.y(), 20);
}

TEST(ControlsUtils, SetControlMarginsMarksTheControlEvenWithZeroMargins) {
  struct TCase {
    int Left, Top, Right, Bottom;
  };
  // The row of zeros matters because the margins alone would look untouched; the property must be
  // set all the same.
  for (const TCase &C : {TCase{0, 0, 0, 0}, TCase{1, 2, 3, 4}}) {
    QWidget Control;
    SetControlMargins(&Control, C.Left, C.Top, C.Right, C.Bottom);
    EXPECT_TRUE(Control.property(AlignWithMarginsProperty).toBool());
    EXPECT_EQ(Control.contentsMargins(), QMargins(C.Left, C.Top, C.Right, C.Bottom));
  }
}
