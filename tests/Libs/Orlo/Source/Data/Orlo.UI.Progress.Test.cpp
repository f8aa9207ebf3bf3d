// Tests of the progress sink and the nesting busy cursor.
#include "Orlo.UI.Progress.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Records what the hook is asked to do; removes the hook and any open pair when the test ends.
class WaitCursorTest : public ::testing::Test {
protected:
  void SetUp() override { Install(Calls); }
  void TearDown() override {
    // The count belongs to no fixture object, so a pair left open by a failed test would carry
    // over into the next one. Pairs are closed before the hook goes, while Calls still exists to
    // take the "restore".
    while (WaitCursorCount() > 0)
      EndWaitCursor();
    SetWaitCursorHook(TWaitCursorHook());
  }
  // Both callbacks hold Log by reference, so Log must outlive every call made through the hook.
  static void Install(std::vector<const char *> &Log) {
    SetWaitCursorHook({[&Log] { Log.push_back("wait"); }, [&Log] { Log.push_back("restore"); }});
  }

  std::vector<const char *> Calls;
};

class TRecordingProgress : public IProgress {
public:
  void DoProgress(const QString &Message, qint32 Value, qint32 Total) override {
    Last = QStringLiteral("%1 %2/%3").arg(Message).arg(Value).arg(Total);
  }
  QString Last;
};

} // namespace

TEST_F(WaitCursorTest, NestedPairsSetAndRestoreTheCursorOnce) {
  BeginWaitCursor();
  BeginWaitCursor();
  BeginWaitCursor();
  EXPECT_EQ(Calls, (std::vector<const char *>{"wait"}));
  EndWaitCursor();
  EndWaitCursor();
  // Two ends take the count from 3 to 1, and the cursor stays until it reaches 0.
  EXPECT_EQ(Calls, (std::vector<const char *>{"wait"}));
  EXPECT_EQ(WaitCursorCount(), 1);
  EndWaitCursor();
  EXPECT_EQ(Calls, (std::vector<const char *>{"wait", "restore"}));
  EXPECT_EQ(WaitCursorCount(), 0);
}

TEST_F(WaitCursorTest, AnEndWithoutBeginIsIgnored) {
  EndWaitCursor();
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(WaitCursorCount(), 0);
  // Had the stray end left the count at -1, this begin would only bring it to 0 and no "wait"
  // would be logged.
  BeginWaitCursor();
  EndWaitCursor();
  EXPECT_EQ(Calls, (std::vector<const char *>{"wait", "restore"}));
}

TEST_F(WaitCursorTest, TheHookThatShowedTheCursorRestoresIt) {
  BeginWaitCursor();
  std::vector<const char *> Later;
  // Swaps the hook while the count is 1, so the pair is open across the change.
  Install(Later);
  EndWaitCursor();
  EXPECT_EQ(Calls, (std::vector<const char *>{"wait", "restore"}));
  EXPECT_TRUE(Later.empty());
}

TEST_F(WaitCursorTest, AScopeClosesItsPairWhenAnOperationRaises) {
  try {
    // Unwinding destroys Inner, then Outer, before the handler is entered: the count goes 2, 1, 0
    // with a single "restore".
    const TWaitCursorScope Outer;
    const TWaitCursorScope Inner;
    throw std::runtime_error("refresh failed");
  } catch (const std::runtime_error &) {
  }
  EXPECT_EQ(Calls, (std::vector<const char *>{"wait", "restore"}));
  EXPECT_EQ(WaitCursorCount(), 0);
}

TEST_F(WaitCursorTest, WithoutHookOnlyTheCountRuns) {
  SetWaitCursorHook(TWaitCursorHook());
  BeginWaitCursor();
  EXPECT_EQ(WaitCursorCount(), 1);
  EndWaitCursor();
  EXPECT_EQ(WaitCursorCount(), 0);
  EXPECT_TRUE(Calls.empty());
}

TEST(Progress, GetProgressIsNeverNullAndReturnsTheInstalledSink) {
  SetProgress(nullptr);
  const std::shared_ptr<IProgress> Default = GetProgress();
  ASSERT_NE(Default, nullptr);
  Default->DoProgress(QStringLiteral("Reading metadata objects"), 1, 0);
  // The default sink is kept between calls, not made anew for each one.
  EXPECT_EQ(GetProgress(), Default);
  auto Panel = std::make_shared<TRecordingProgress>();
  SetProgress(Panel);
  GetProgress()->DoProgress(QStringLiteral("Adding new tables"), 2, 5);
  EXPECT_EQ(Panel->Last, QStringLiteral("Adding new tables 2/5"));
  SetProgress(nullptr);
  const std::shared_ptr<IProgress> Fresh = GetProgress();
  ASSERT_NE(Fresh, nullptr);
  // Panel is still held here, so Fresh cannot have reused its address.
  EXPECT_NE(Fresh, std::shared_ptr<IProgress>(Panel));
}
