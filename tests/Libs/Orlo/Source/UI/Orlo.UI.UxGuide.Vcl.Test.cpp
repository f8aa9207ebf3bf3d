/*
 * Checks the layout metrics derived from the main form's font or, without a main form, from the
 * screen resolution, along with the scaling helpers and the notifier that repeats alignment calls.
 * A guide picks up a new form or font when CheckModified runs, so the tests call it after each
 * change and before reading values. Observers then hear of a real change, and the notifier listens
 * to the shared UxGuide() service for such announcements.
 */
#include "Orlo.UI.UxGuide.Vcl.h"

#include "Orlo.UI.Scaling.h"
#include "Orlo.UI.UxGuideNotify.h"

#include "Orlo.System.NotifyProperty.Intf.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
/// Records the announcements of one object.
class TAnnouncements : public QObject {
public:
  void Changed(QObject *, const QString &PropertyName) { Names.append(PropertyName); }
  QStringList Names;
};

bool MultiScreenExpected() { return qEnvironmentVariableIsSet("TM_EXPECT_MULTISCREEN"); }
} // namespace

TEST(UxGuide, MetricsWithoutMainFormAt96Dpi) {
  // The fixed numbers below hold at 96 dpi, so another resolution stops the test here.
  ASSERT_EQ(ScreenLogPixelsX(), 96);
  TUxGuide Guide;
  EXPECT_EQ(Guide.GetHorzBaseUnits(), 8);
  EXPECT_EQ(Guide.GetVertBaseUnits(), 16);
  EXPECT_EQ(Guide.GetCommandButtonWidth(), 100);
  EXPECT_EQ(Guide.GetCommandButtonHeight(), 24);
  EXPECT_EQ(Guide.GetTextLabelHeight(), 16);
  EXPECT_EQ(Guide.GetTextBoxHeight(), 24);
  EXPECT_EQ(Guide.GetComboBoxHeight(), 24);
  // One dialog unit is two pixels in both directions (8 / 4 and 16 / 8), so a margin of 14 pixels
  // is 7 units.
  EXPECT_EQ(Guide.GetSpacingDialogBoxMarginHorz(), 14);
  EXPECT_EQ(Guide.GetSpacingDialogBoxMarginVert(), 14);
  EXPECT_EQ(Guide.GetDefaultMemoHeight(), 240);
  EXPECT_EQ(Guide.GetDefaultGridHeight(), 240);
  EXPECT_EQ(Guide.GetDefaultSplitterWidth(), 5);
  EXPECT_EQ(Guide.GetDefaultSplitterHeight(), 5);
}

TEST(UxGuide, HorizontalUnitRoundsHalvesToEven) {
  struct Case {
    int Width;
    int Expected;
  };
  // The values fit (width / 26 + 1) / 2: 364 gives 7.5 and goes up to 8, 0 gives 0.5 and goes down
  // to 0, so both ties end on an even number.
  for (const Case &C : {Case{338, 7}, Case{351, 7}, Case{364, 8}, Case{390, 8}, Case{0, 0}}) {
    SCOPED_TRACE(C.Width);
    EXPECT_EQ(HorzBaseUnitsFromAlphabetWidth(C.Width), C.Expected);
  }
}

TEST(UxGuide, MinimumSizesHoldForTinyFonts) {
  QWidget Form;
  QFont Tiny = Form.font();
  Tiny.setPixelSize(2);
  Form.setFont(Tiny);
  TUxGuide Guide;
  Guide.SetMainForm(&Form);
  Guide.CheckModified();
  // Confirms that the font really is tiny, so that the sizes below come from the minimums and not
  // from the units.
  EXPECT_LT(Guide.GetHorzBaseUnits(), 4);
  EXPECT_EQ(Guide.GetCommandButtonWidth(), 75);
  EXPECT_EQ(Guide.GetCommandButtonHeight(), 24);
  EXPECT_EQ(Guide.GetDefaultSplitterWidth(), 5);
}

TEST(UxGuide, MainFormFontGivesUnitsAndAnnouncesOncePerChange) {
  QWidget Form;
  QFont Font = Form.font();
  Font.setPixelSize(13);
  Form.setFont(Font);
  TUxGuide Guide;
  TAnnouncements Seen;
  // Attached before the form is set, so the first change is recorded as well.
  Guide.AddObserver(TPropertyChangedEvent(&Seen, &TAnnouncements::Changed));
  Guide.SetMainForm(&Form);
  Guide.CheckModified();
  const QFontMetrics Metrics(Form.font());
  EXPECT_EQ(Guide.GetHorzBaseUnits(),
            HorzBaseUnitsFromAlphabetWidth(Metrics.horizontalAdvance(
                QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))));
  EXPECT_EQ(Guide.GetVertBaseUnits(), Metrics.height());
  EXPECT_EQ(Seen.Names, QStringList{QStringLiteral("BaseUnits")});
  // Nothing has changed since the last check, so no second announcement may follow.
  Guide.CheckModified();
  EXPECT_EQ(Seen.Names.size(), 1);
  Font.setPixelSize(26);
  Form.setFont(Font);
  Guide.CheckModified();
  EXPECT_EQ(Seen.Names.size(), 2);
  EXPECT_EQ(Guide.GetMainFont().pixelSize(), 26);
}

TEST(UxGuide, MainFormGoneFallsBackToSystemUnits) {
  TUxGuide Guide;
  {
    QWidget Form;
    QFont Font = Form.font();
    Font.setPixelSize(30);
    Form.setFont(Font);
    Guide.SetMainForm(&Form);
    Guide.CheckModified();
    EXPECT_NE(Guide.GetVertBaseUnits(), 16);
  }
  // The form was destroyed at the end of the block while the guide lives on, so the guide must
  // have let go of it by itself.
  EXPECT_EQ(Guide.GetMainForm(), nullptr);
  Guide.CheckModified();
  EXPECT_EQ(Guide.GetHorzBaseUnits(), 8);
  EXPECT_EQ(Guide.GetVertBaseUnits(), 16);
}

TEST(UxGuide, ServiceIsRegisteredOnce) {
  EXPECT_EQ(UxGuide().get(), UxGuide().get());
  // TUxGuideNotify depends on announcements, so the service must offer this interface too.
  EXPECT_NE(std::dynamic_pointer_cast<INotifyPropertyChanged>(UxGuide()), nullptr);
}

TEST(Scaling, PercentAndMulDiv) {
  struct Case {
    int Dpi;
    int Percent;
  };
  // Percentages round up to the next step of 25 and never fall below 100: 97 / 96 is just over 100
  // and gives 125, 264 / 96 is exactly 275, and 265 moves on to 300.
  for (const Case &C : {Case{72, 100}, Case{96, 100}, Case{97, 125}, Case{120, 125}, Case{121, 150},
                        Case{144, 150}, Case{168, 175}, Case{192, 200}, Case{264, 275}, Case{265, 300}}) {
    SCOPED_TRACE(C.Dpi);
    EXPECT_EQ(ScalePercentForDpi(C.Dpi), C.Percent);
  }
  EXPECT_EQ(MulDiv(7, 16, 8), 14);
  // Halves round away from zero, 2.5 to 3 and -2.5 to -3. A zero divisor gives 0.
  EXPECT_EQ(MulDiv(5, 1, 2), 3);
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(MulDiv(1, 1, 0), 0);
}

namespace {
class TAlignTarget : public QObject {
public:
  void Align(QObject *Sender) { Calls.append(Sender); }
  QList<QObject *> Calls;
};
} // namespace

TEST(UxGuideNotify, RunsAtOnceAndAfterEveryAnnouncement) {
  TAlignTarget Target;
  TUxGuideNotify Notify;
  const TControlAlignProc Proc(&Target, &TAlignTarget::Align);
  Notify.Add(&Target, Proc);
  ASSERT_EQ(Target.Calls.size(), 1);
  EXPECT_EQ(Target.Calls.first(), &Target);
  // The same pair is kept twice, so the announcement below makes two calls and takes the count
  // from 2 to 4.
  Notify.Add(&Target, Proc);
  EXPECT_EQ(Target.Calls.size(), 2);
  // Any announcement of the service, not only "BaseUnits", re-runs every pair.
  auto Notifier = std::dynamic_pointer_cast<INotifyPropertyChanged>(UxGuide());
  Notifier->NotifyPropertyChanged(nullptr, QStringLiteral("Anything"));
  EXPECT_EQ(Target.Calls.size(), 4);
  // One removal takes out both copies. Removing an absent pair, as at the end, does nothing.
  Notify.Remove(&Target, Proc);
  EXPECT_EQ(Notify.Count(), 0);
  Notifier->NotifyPropertyChanged(nullptr, QStringLiteral("BaseUnits"));
  EXPECT_EQ(Target.Calls.size(), 4);
  Notify.Remove(&Target, Proc);
}

TEST(MultiScreen, PrimaryScreenAt144DpiScalesTo150Percent) {
  if (QGuiApplication::screens().size() != 2) {
    if (MultiScreenExpected())
      FAIL() << "the two-screen configuration was not applied";
    GTEST_SKIP() << "needs the two-screen offscreen configuration";
  }
  // 144 / 96 = 1.5, so the units grow from 8 and 16 to 12 and 24. The small icon is 32, not the 24
  // that plain scaling of 16 would give.
  EXPECT_EQ(ScreenLogPixelsX(), 144);
  EXPECT_EQ(GetScreenScalePercent(), 150);
  EXPECT_EQ(GetSmallIconSize(), 32);
  EXPECT_EQ(GetLargeIconSize(), 48);
  TUxGuide Guide;
  EXPECT_EQ(Guide.GetHorzBaseUnits(), 12);
  EXPECT_EQ(Guide.GetVertBaseUnits(), 24);
}
