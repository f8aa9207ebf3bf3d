/*
 * Checks how a window placement is written as text, turned into a plan for the monitors present,
 * and applied to forms. The text and plan tests call free functions with fixed rectangles and need
 * no form. The form tests put a fake settings service in place first, because a form looks up its
 * entry by its name once placement persistence is on. The fake's list is both the input and the
 * observed output, so a test can edit a saved line and reopen a form from it.
 */
#include "Orlo.UI.FormPlacement.h"

#include "Orlo.UI.Settings.Intf.h"

#include "Orlo.System.Services.Testing.h"
#include "Platform.Classes.h"
#include "Platform.Interfaces.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {
// Both accessors work on the same List, so a change made through the returned pointer and a list
// assigned as a whole are equally visible to the test.
class TFakePlacementSettings : public IInterface, public IPlacementSettings {
public:
  TStringList *GetPlacements() override { return &List; }
  void SetPlacements(const TStringList &Value) override { List.Assign(Value); }
  TStringList List;
};

/// A form with placement persistence and a fake settings service holding its list.
struct TPlacementFixture {
  // Must stay declared before Override, whose initializer passes this pointer on.
  std::shared_ptr<TFakePlacementSettings> Settings = std::make_shared<TFakePlacementSettings>();
  TServiceOverride Override{IPlacementSettings::IID, Settings};
};

TWindowPlacement Placement(int ShowCmd, const QRect &Normal) {
  TWindowPlacement P;
  P.ShowCmd = ShowCmd;
  P.SetNormalRect(Normal);
  return P;
}

// The monitors touch at x = 1920: the left one covers 0 to 1919 and the right one starts at 1920,
// with a smaller height.
const QList<QRect> TwoMonitors = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1600, 900)};
} // namespace

TEST(FormPlacement, TextIs88DigitsFromTheLength) {
  // 88 hex digits are 44 bytes, and 44 is 0x2C, stored low byte first as 2C000000.
  const QString Text = PlacementToText(Placement(3, QRect(10, 20, 300, 200)));
  EXPECT_EQ(Text.size(), 88);
  EXPECT_TRUE(Text.startsWith(QStringLiteral("2C000000")));
  // Lower-case digits must be read as well as the upper-case ones that are written.
  const TWindowPlacement Back = PlacementFromText(Text.toLower());
  EXPECT_EQ(Back.ShowCmd, 3);
  EXPECT_EQ(Back.NormalRect(), QRect(10, 20, 300, 200));
  EXPECT_EQ(Back.MinX, -1);
  EXPECT_EQ(BufferToHex(nullptr, 0), QString());
}

TEST(FormPlacement, MalformedTextIsRefused) {
  const QString Good = PlacementToText(Placement(1, QRect(0, 0, 10, 10)));
  // In turn: one byte short, one byte long, the right length with a digit that is not hexadecimal,
  // and empty. They share one error message.
  const QString Cases[] = {Good.left(86), Good + QStringLiteral("00"), Good.left(87) + QLatin1Char('G'),
                           QString()};
  for (const QString &Text : Cases) {
    SCOPED_TRACE(Text.toStdString());
    try {
      PlacementFromText(Text);
      ADD_FAILURE() << "no exception";
    } catch (const Exception &E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Invalid buffer size"));
    }
  }
}

TEST(FormPlacement, PlansFollowTheReferenceMonitor) {
  {
    SCOPED_TRACE("maximized with the main form on the right monitor takes its bounds first");
    const TPlacementPlan Plan = PlanPlacement(Placement(3, QRect(100, 100, 400, 300)), TwoMonitors, QRect(2000, 50, 800, 600));
    ASSERT_TRUE(Plan.PreBounds.has_value());
    EXPECT_EQ(*Plan.PreBounds, TwoMonitors[1]);
    EXPECT_TRUE(Plan.Maximized);
  }
  {
    SCOPED_TRACE("maximized on the primary monitor sets no bounds");
    const TPlacementPlan Plan = PlanPlacement(Placement(3, QRect(100, 100, 400, 300)), TwoMonitors, std::nullopt);
    EXPECT_FALSE(Plan.PreBounds.has_value());
    EXPECT_TRUE(Plan.Maximized);
  }
  {
    SCOPED_TRACE("normal rectangle moves to the main form's monitor, keeping its offset");
    // The offset from the left monitor is 100, so the new left edge is 1920 + 100 = 2020.
    const TPlacementPlan Plan = PlanPlacement(Placement(1, QRect(100, 50, 400, 300)), TwoMonitors, QRect(2000, 50, 800, 600));
    EXPECT_FALSE(Plan.Maximized);
    EXPECT_EQ(Plan.Normal, QRect(2020, 50, 400, 300));
  }
  {
    SCOPED_TRACE("10 pixels over the right edge is centred with its size kept");
    // 1530 + 400 = 1930 passes the edge at 1920. Centring gives (1920 - 400) / 2 = 760 and (1080 -
    // 300) / 2 = 390.
    const TPlacementPlan Plan = PlanPlacement(Placement(1, QRect(1530, 100, 400, 300)), TwoMonitors, std::nullopt);
    EXPECT_EQ(Plan.Normal, QRect(760, 390, 400, 300));
  }
  {
    SCOPED_TRACE("wholly on the monitor stays put");
    // 1520 + 400 = 1920 ends exactly at the edge, which still counts as inside.
    const TPlacementPlan Plan = PlanPlacement(Placement(1, QRect(1520, 100, 400, 300)), TwoMonitors, std::nullopt);
    EXPECT_EQ(Plan.Normal, QRect(1520, 100, 400, 300));
  }
  // The rectangle has 20 columns on the left monitor and 80 on the right, so the larger share
  // wins. The next one touches neither monitor and goes to the closer.
  EXPECT_EQ(NearestMonitor(TwoMonitors, QRect(1900, 0, 100, 100)), 1);
  EXPECT_EQ(NearestMonitor(TwoMonitors, QRect(5000, 5000, 10, 10)), 1);
  EXPECT_EQ(NearestMonitor({}, QRect(0, 0, 1, 1)), -1);
}

TEST(FormPlacement, SavedOnCloseAndRestoredNormalAfterMinimized) {
  TPlacementFixture Fixture;
  {
    TOrloForm Form;
    Form.SetPersistPlacement(true);
    Form.SetName(QStringLiteral("TSomeViewModel"));
    Form.setGeometry(40, 50, 300, 200);
    Form.show();
    Form.close();
  }
  ASSERT_EQ(Fixture.Settings->List.Count(), 1);
  const QString Line = Fixture.Settings->List.Strings(0);
  ASSERT_TRUE(Line.startsWith(QStringLiteral("TSomeViewModel=2C000000")));
  TWindowPlacement Stored = PlacementFromText(Line.section(QLatin1Char('='), 1));
  EXPECT_EQ(Stored.NormalRect(), QRect(40, 50, 300, 200));
  // Turns the saved entry into a minimized one while its normal rectangle stays, so the second
  // form must open at that rectangle and not minimized.
  Stored.ShowCmd = 2;
  Fixture.Settings->List.SetStrings(0, QStringLiteral("TSomeViewModel=") + PlacementToText(Stored));

  TOrloForm Again;
  Again.SetPersistPlacement(true);
  Again.SetName(QStringLiteral("TSomeViewModel"));
  Again.show();
  EXPECT_FALSE(Again.isMinimized());
  EXPECT_EQ(Again.geometry(), QRect(40, 50, 300, 200));
}

TEST(FormPlacement, CorruptEntryIsDroppedAndTheFormOpens) {
  TPlacementFixture Fixture;
  // Also malformed, but under another name: a form drops its own entry and leaves the others
  // alone.
  Fixture.Settings->List.Add(QStringLiteral("Other=2C00"));
  Fixture.Settings->List.Add(QStringLiteral("TBrokenViewModel=2C000000ZZ"));
  TOrloForm Form;
  Form.SetPersistPlacement(true);
  Form.resize(320, 240);
  EXPECT_NO_THROW(Form.SetName(QStringLiteral("TBrokenViewModel")));
  EXPECT_NO_THROW(Form.show());
  EXPECT_TRUE(Form.isVisible());
  EXPECT_EQ(Form.size(), QSize(320, 240));
  EXPECT_EQ(Fixture.Settings->List.Lines(), QStringList{QStringLiteral("Other=2C00")});
}

TEST(MultiScreen, MaximizedPlacementOnTheRightScreen) {
  if (QGuiApplication::screens().size() != 2) {
    // With the variable set, a missing second screen is a failure, so a broken setup cannot pass
    // as a skipped test.
    if (qEnvironmentVariableIsSet("TM_EXPECT_MULTISCREEN"))
      FAIL() << "the two-screen configuration was not applied";
    GTEST_SKIP() << "needs the two-screen offscreen configuration";
  }
  TPlacementFixture Fixture;
  const QRect Right = QGuiApplication::screens().at(1)->geometry();
  Fixture.Settings->List.Add(QStringLiteral("TWide=") +
                             PlacementToText(Placement(3, QRect(Right.left() + 100, 100, 400, 300))));
  TOrloForm Form;
  Form.SetPersistPlacement(true);
  Form.SetName(QStringLiteral("TWide"));
  // Named while hidden: the form takes the right screen's bounds before it is maximized there.
  EXPECT_EQ(Form.geometry(), Right);
  Form.show();
  EXPECT_TRUE(Form.isMaximized());
  EXPECT_EQ(Form.screen(), QGuiApplication::screens().at(1));
}
