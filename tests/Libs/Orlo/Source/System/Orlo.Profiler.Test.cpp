/*
 * Exercises the profiler from its containers up to its report, its purge of old files, and its
 * start and stop. The timing tests use a hand-moved clock at 1000 ticks per second: a bracket
 * opens at one value of Now, closes when its handle is ended or released, and leaves exact ticks
 * in an entry found by title. The switches, the installed profiler, the executable name and the
 * current directory are process-wide, so tests that change them put them back.
 */
#include "Orlo.Profiler.h"

#include "Orlo.Containers.Hash.h"
#include "Orlo.Containers.LIFO.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.StartupFile.h"

#include "Platform.SysUtils.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

class TKeyedItem : public TIndexableObject {
public:
  TKeyedItem(const QString &Key, int *Destroyed = nullptr) : FKey(Key), FDestroyed(Destroyed) {}
  ~TKeyedItem() override {
    if (FDestroyed)
      ++*FDestroyed;
  }
  QString GetKeyValue() const override { return FKey; }

private:
  QString FKey;
  int *FDestroyed;
};

/// A counter the test moves by hand, so that timings are exact.
struct TFakeClock {
  qint64 Now = 0;
  TProfilerCounter Counter() {
    // The closure keeps a pointer to this clock, so the clock must outlive each profiler that
    // reads it; the tests declare Clock before Profiler, which destroys them in the needed order.
    return [this] { return Now; };
  }
};

/// Turns the profiling switch on (and logging's switch as the profiler's start does) for one test.
class TScopedProfiling {
public:
  // The logging switch is saved before the body runs, so nothing SetProfilingEnabled does can
  // reach the saved value. The destructor returns logging to it, but sets profiling to off
  // whatever it was before.
  TScopedProfiling() : FLogging(TLogging::LoggingEnabled()) { SetProfilingEnabled(true); }
  ~TScopedProfiling() {
    SetProfilingEnabled(false);
    TLogging::SetLoggingEnabled(FLogging);
  }
  TScopedProfiling(const TScopedProfiling &) = delete;
  TScopedProfiling &operator=(const TScopedProfiling &) = delete;

private:
  bool FLogging;
};

// The title is the two bracket strings joined by one space, so an empty second string leaves a
// trailing space, as in "B ". A missing title gives null, which passes through the cast.
const TProfilerEntry *Entry(const TProfiler &Profiler, const QString &Title) {
  return static_cast<const TProfilerEntry *>(Profiler.LogData().GetItem(Title));
}

// setFileTime needs an open file, and ReadWrite creates a missing one. No content is written.
bool SetModified(const QString &Path, const QDateTime &Time) {
  QFile File(Path);
  return File.open(QIODevice::ReadWrite) && File.setFileTime(Time, QFileDevice::FileModificationTime);
}

} // namespace

// A one-character key keeps its slot at levels 0 and 3, while the same two characters move from
// 0x46 at level 0 to 0x52 at level 1. For the character 0x0141 just the low byte counts, giving
// 0x41.
TEST(ProfilerContainers, HashKeyRotatesPerLevel) {
  struct Case {
    const char *Name;
    QString Key;
    int Level;
    int Slot;
  };
  const Case Cases[] = {
      {"EmptyKey", QString(), 0, 0},
      {"OneCharLevel0", QStringLiteral("A"), 0, 65},
      {"OneCharLevel3", QStringLiteral("A"), 3, 65},
      {"OneCharHighByteIgnored", QString(QChar(0x0141)), 2, 0x41},
      {"TwoCharsLevel0", QStringLiteral("AB"), 0, 0x46},
      {"TwoCharsLevel1", QStringLiteral("AB"), 1, 0x52},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(HashKey(C.Key, C.Level), C.Slot);
  }
}

TEST(ProfilerContainers, HashContainerFindsWalksAndOwnsItems) {
  int Destroyed = 0;
  {
    THashContainer Container(true);
    auto *First = new TKeyedItem(QStringLiteral("k"), &Destroyed);
    auto *Other = new TKeyedItem(QStringLiteral("other"), &Destroyed);
    // Shares its key with First on purpose: duplicates are kept side by side, and GetFirst and
    // GetNext return them in the order they were added.
    auto *Second = new TKeyedItem(QStringLiteral("k"), &Destroyed);
    Container.Add(First);
    Container.Add(Other);
    Container.Add(Second);
    EXPECT_EQ(Container.GetCount(), 3);
    EXPECT_EQ(Container.GetFirst(QStringLiteral("k")), First);
    EXPECT_EQ(Container.GetNext(First), Second);
    EXPECT_EQ(Container.GetNext(Second), nullptr);
    EXPECT_EQ(Container.GetItem(QStringLiteral("K")), nullptr) << "keys compare with letter case";

    std::vector<QString> Keys;
    // Three items are stored, but the callback sets Continue to true after the first (1 < 2) and
    // to false after the second (2 < 2), so the third is not visited.
    Container.ForEach(TIndexedForEachMethod(&Keys, &Keys,
                                            [&Keys](TIndexableObject *Item, void *, bool &Continue) {
                                              Keys.push_back(Item->GetKeyValue());
                                              Continue = Keys.size() < 2;
                                            }),
                      nullptr);
    EXPECT_EQ(Keys.size(), 2u) << "clearing Continue stops the walk";

    Container.Remove(First);
    EXPECT_EQ(Destroyed, 1);
    EXPECT_EQ(Container.GetCount(), 2);
    EXPECT_EQ(Container.GetFirst(QStringLiteral("k")), Second);
    // Has the same key as Second, which is still stored, so an unchanged count shows that Remove
    // matches the object and not its key.
    TKeyedItem Stranger(QStringLiteral("k"));
    Container.Remove(&Stranger);
    EXPECT_EQ(Container.GetCount(), 2) << "removing an absent item does nothing";

    Container.Clear();
    EXPECT_EQ(Destroyed, 3);
    EXPECT_EQ(Container.GetCount(), 0);
    Container.Add(new TKeyedItem(QStringLiteral("late"), &Destroyed));
  }
  EXPECT_EQ(Destroyed, 4) << "destruction frees what is left";
}

TEST(ProfilerContainers, LIFOPopsInReverseOrderAndFreesWhenOwning) {
  int Destroyed = 0;
  TKeyedItem A(QStringLiteral("a")), B(QStringLiteral("b"));
  TLIFO<TKeyedItem> Stack;
  EXPECT_TRUE(Stack.Empty());
  EXPECT_EQ(Stack.Pop(), nullptr);
  Stack.Push(&A);
  Stack.Push(&B);
  EXPECT_EQ(Stack.Peek(), &B);
  EXPECT_EQ(Stack.Pop(), &B);
  EXPECT_EQ(Stack.Pop(), &A);
  EXPECT_TRUE(Stack.Empty());

  {
    TLIFO<TKeyedItem> Owning(true);
    Owning.Push(new TKeyedItem(QStringLiteral("x"), &Destroyed));
    Owning.Push(new TKeyedItem(QStringLiteral("y"), &Destroyed));
    EXPECT_EQ(Owning.Count(), 2);
  }
  EXPECT_EQ(Destroyed, 2);
}

// Total time runs from begin to end, and own time leaves out nested brackets. A is open from 0 to
// 35 and B from 5 to 15, so A has 35 in total and 35 - 10 = 25 of its own, while B has 10 for
// both.
TEST(Profiler, NestedBracketsSplitOwnAndTotalTime) {
  const TScopedProfiling Profiling;
  TFakeClock Clock;
  auto Profiler = std::make_shared<TProfiler>(Clock.Counter(), 1000);
  {
    auto A = Profiler->BeginProc(QStringLiteral("A"), QStringLiteral("p"));
    ASSERT_NE(A, nullptr);
    Clock.Now = 5;
    {
      auto B = Profiler->BeginProc(QStringLiteral("B"), QString());
      Clock.Now = 15;
    }
    Clock.Now = 35;
  }
  const TProfilerEntry *A = Entry(*Profiler, QStringLiteral("A p"));
  const TProfilerEntry *B = Entry(*Profiler, QStringLiteral("B "));
  ASSERT_NE(A, nullptr);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(A->TotalTime(), 35);
  EXPECT_EQ(A->Time(), 25);
  EXPECT_EQ(B->TotalTime(), 10);
  EXPECT_EQ(B->Time(), 10);

  // Each handle is released at the end of its round, after the clock has moved 2 ticks. The three
  // rounds raise A from 25 to 31 own ticks and from 35 to 41 in total.
  for (int Round = 0; Round < 3; ++Round) {
    auto Call = Profiler->BeginProc(QStringLiteral("A"), QStringLiteral("p"));
    Clock.Now += 2;
  }
  EXPECT_EQ(A->Calls(), 4) << "brackets of the same title make one entry";
  EXPECT_EQ(Profiler->LogData().GetCount(), 2);

  const QStringList Lines = Profiler->ReportLines();
  ASSERT_EQ(Lines.size(), 3);
  EXPECT_EQ(Lines[0], QString::fromUtf8("Procedure,Calls,Counter,Time(\u03BCs),Time/Call(\u03BCs),Percent,"
                                        "TotalTime(\u03BCs),OwnPercent"));
  // 1000 ticks per second: A's own 31 ticks are 31000 µs of 41 own ticks in all; total 41 ticks.
  EXPECT_TRUE(Lines.contains(QStringLiteral("\"A p\",4,31,31000.00,7750.00,75.61,41000.00,75.61")))
      << Lines.join(QLatin1Char('\n')).toStdString();
  // Percent is the share of the own ticks of all entries, here 10 / 41 = 24.39. OwnPercent is an
  // entry's own time over its total time, so B, with nothing nested inside, has 100.00.
  EXPECT_TRUE(Lines.contains(QStringLiteral("\"B \",1,10,10000.00,10000.00,24.39,10000.00,100.00")));
}

TEST(Profiler, ZeroTimesGiveZeroPercentAndTitlesAreQuoted) {
  const TScopedProfiling Profiling;
  TFakeClock Clock;
  auto Profiler = std::make_shared<TProfiler>(Clock.Counter(), 1000);
  // The returned handle is a temporary that dies at the end of this statement, so the bracket
  // closes with no tick passed. Both percentages would then divide zero by zero, and the report
  // gives 0.00 for them.
  Profiler->BeginProc(QStringLiteral("say \"hi\""), QStringLiteral("x"));
  const QStringList Lines = Profiler->ReportLines();
  ASSERT_EQ(Lines.size(), 2);
  EXPECT_EQ(Lines[1], QStringLiteral("\"say \"\"hi\"\" x\",1,0,0.00,0.00,0.00,0.00,0.00"));
}

TEST(Profiler, OutOfOrderEndRaisesAndLeavesTheBracketOpen) {
  const TScopedProfiling Profiling;
  TFakeClock Clock;
  auto Profiler = std::make_shared<TProfiler>(Clock.Counter(), 1000);
  auto Outer = Profiler->BeginCall(QStringLiteral("Outer"), QStringLiteral("1"));
  auto Inner = Profiler->BeginCall(QStringLiteral("Inner"), QStringLiteral("2"));
  try {
    Outer->End();
    FAIL() << "ending the outer bracket first must fail";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Expected \"Outer 1\", found \"Inner 2\" on stack"));
  }
  EXPECT_EQ(Entry(*Profiler, QStringLiteral("Outer 1")), nullptr) << "a failed end is not counted";
  Clock.Now = 4;
  Inner->End();
  Clock.Now = 10;
  Outer->End();
  // Outer ran from 0 to 10 with Inner taking 0 to 4, so 6 ticks are its own. The failed End
  // neither stopped nor restarted it.
  EXPECT_EQ(Entry(*Profiler, QStringLiteral("Outer 1"))->Time(), 6);

  // A handle released out of order cannot raise: it leaves the stack uncounted, and the rest goes on.
  auto First = Profiler->BeginCall(QStringLiteral("First"), QString());
  auto Second = Profiler->BeginCall(QStringLiteral("Second"), QString());
  First.reset();
  Second.reset();
  EXPECT_EQ(Entry(*Profiler, QStringLiteral("First ")), nullptr);
  EXPECT_NE(Entry(*Profiler, QStringLiteral("Second ")), nullptr);
  auto Third = Profiler->BeginCall(QStringLiteral("Third"), QString());
  Third->End();
  EXPECT_NE(Entry(*Profiler, QStringLiteral("Third ")), nullptr);
}

TEST(Profiler, GivesNoBracketWhenOffOrOffTheMainThread) {
  auto Profiler = std::make_shared<TProfiler>();
  EXPECT_EQ(Profiler->BeginProc(QStringLiteral("A"), QString()), nullptr) << "off by default";

  const TScopedProfiling Profiling;
  // A null handle is also the starting value of FromWorker, so Asked is what shows that the worker
  // ran at all.
  bool Asked = false;
  std::shared_ptr<IFunctionCall> FromWorker;
  std::unique_ptr<QThread> Worker(QThread::create([&Profiler, &FromWorker, &Asked] {
    FromWorker = Profiler->BeginCall(QStringLiteral("W"), QString());
    Asked = true;
  }));
  Worker->start();
  Worker->wait();
  ASSERT_TRUE(Asked);
  EXPECT_EQ(FromWorker, nullptr);
}

TEST(Profiler, WritesUtf8ReportOnlyWhenSomethingWasRecorded) {
  const QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const TScopedProfiling Profiling;
  {
    auto Empty = std::make_shared<TProfiler>();
    Empty->SetFolder(Folder.path());
    Empty->SetFileName(QStringLiteral("empty.csv"));
    Empty->WriteReport();
    EXPECT_FALSE(QFileInfo::exists(Folder.filePath(QStringLiteral("empty.csv"))));
  }
  TFakeClock Clock;
  auto Profiler = std::make_shared<TProfiler>(Clock.Counter(), 1000);
  Profiler->SetFolder(Folder.path());
  Profiler->SetFileName(QStringLiteral("run.csv"));
  // The name is taken beforehand, so the report must go to run_2.csv and leave the older content
  // alone.
  ASSERT_TRUE(TestSupport::WriteFile(Folder.filePath(QStringLiteral("run.csv")), "older run"));
  Profiler->BeginProc(QStringLiteral("Step"), QString());
  Profiler->WriteReport();
  EXPECT_EQ(TestSupport::ReadFile(Folder.filePath(QStringLiteral("run.csv"))), QByteArray("older run"));
  const QByteArray Bytes = TestSupport::ReadFile(Folder.filePath(QStringLiteral("run_2.csv")));
  EXPECT_TRUE(Bytes.startsWith("\xEF\xBB\xBFProcedure,Calls,Counter,Time(\xCE\xBCs)")) << Bytes.toStdString();
  EXPECT_TRUE(Bytes.endsWith("\"Step \",1,0,0.00,0.00,0.00,0.00,0.00\n"));

  auto Unwritable = std::make_shared<TProfiler>(Clock.Counter(), 1000);
  // A regular file is used as the folder, so creating a file below it fails whatever the user's
  // rights are.
  Unwritable->SetFolder(Folder.filePath(QStringLiteral("run.csv")));
  Unwritable->SetFileName(QStringLiteral("x.csv"));
  Unwritable->BeginProc(QStringLiteral("Step"), QString());
  try {
    Unwritable->WriteReport();
    FAIL() << "a report in a non-folder cannot be saved";
  } catch (const EInOutError &E) {
    EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Cannot create file \"%1").arg(Folder.path()))) << E.what();
  }
}

// Files eight days old must go and one six days old must stay, so the age limit lies between those
// values.
TEST(Profiler, PurgeRemovesOldEntriesWithoutFollowingLinks) {
  const QTemporaryDir Root;
  ASSERT_TRUE(Root.isValid());
  const QDateTime Now = QDateTime::currentDateTime();
  const QString Folder = Root.filePath(QStringLiteral("Profiling"));
  const QString Outside = Root.filePath(QStringLiteral("outside"));
  ASSERT_TRUE(TestSupport::WriteFile(Folder + QStringLiteral("/old.csv"), "old"));
  ASSERT_TRUE(TestSupport::WriteFile(Folder + QStringLiteral("/any name"), "old"));
  ASSERT_TRUE(TestSupport::WriteFile(Folder + QStringLiteral("/new.csv"), "new"));
  ASSERT_TRUE(TestSupport::WriteFile(Folder + QStringLiteral("/sub/old.csv"), "old"));
  ASSERT_TRUE(TestSupport::WriteFile(Outside + QStringLiteral("/target.csv"), "precious"));
  for (const QString &Path : {Folder + QStringLiteral("/old.csv"), Folder + QStringLiteral("/any name"),
                              Folder + QStringLiteral("/sub/old.csv"), Outside + QStringLiteral("/target.csv")})
    ASSERT_TRUE(SetModified(Path, Now.addDays(-8)));
  ASSERT_TRUE(SetModified(Folder + QStringLiteral("/new.csv"), Now.addDays(-6)));
  // The link is created just now while its target is eight days old, so judging by the target's
  // age would delete it.
  ASSERT_TRUE(QFile::link(Outside + QStringLiteral("/target.csv"), Folder + QStringLiteral("/link.csv")));
  ASSERT_TRUE(QFile::link(Outside + QStringLiteral("/target.csv"), Folder + QStringLiteral("/old-link.csv")));
  // The first value is the access time and the second the modification time. AT_SYMLINK_NOFOLLOW
  // sets them on the link itself, which SetModified cannot do because opening the path reaches the
  // target.
  const timespec EightDaysAgo[2] = {{Now.addDays(-8).toSecsSinceEpoch(), 0}, {Now.addDays(-8).toSecsSinceEpoch(), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Folder + QStringLiteral("/old-link.csv")).constData(), EightDaysAgo,
                        AT_SYMLINK_NOFOLLOW),
            0);
  // Its target folder holds an eight-day-old file, which would vanish if the purge entered a
  // folder through a link.
  ASSERT_TRUE(QFile::link(Outside, Root.filePath(QStringLiteral("LinkedFolder"))));

  DeleteOldProfilerFiles(Folder, Now);
  EXPECT_FALSE(QFileInfo::exists(Folder + QStringLiteral("/old.csv")));
  EXPECT_FALSE(QFileInfo::exists(Folder + QStringLiteral("/any name")));
  EXPECT_TRUE(QFileInfo::exists(Folder + QStringLiteral("/new.csv")));
  EXPECT_TRUE(QFileInfo::exists(Folder + QStringLiteral("/sub/old.csv"))) << "no sub-folders";
  EXPECT_TRUE(QFileInfo(Folder + QStringLiteral("/link.csv")).isSymLink()) << "a new link is judged by itself";
  EXPECT_FALSE(QFileInfo(Folder + QStringLiteral("/old-link.csv")).isSymLink()) << "an old link goes";
  EXPECT_TRUE(QFileInfo::exists(Outside + QStringLiteral("/target.csv"))) << "its target stays";

  DeleteOldProfilerFiles(Root.filePath(QStringLiteral("LinkedFolder")), Now);
  EXPECT_TRUE(QFileInfo::exists(Outside + QStringLiteral("/target.csv"))) << "a linked folder is not purged";
}

TEST(Profiler, StartsFromTheStartupFileAndWritesNothingWhenIdle) {
  const QTemporaryDir Root;
  ASSERT_TRUE(Root.isValid());
  // The data folder is taken from this variable, so the profiler's files stay inside the temporary
  // root.
  const TestSupport::TScopedEnv DataHome("XDG_DATA_HOME", Root.filePath(QStringLiteral("data")).toUtf8());
  const QString Exe = Root.filePath(QStringLiteral("bin/prog"));
  SetExecutableFileName(Exe);
  const bool WasLogging = TLogging::LoggingEnabled();
  TLogging::SetLoggingEnabled(false);
  const QString Folder = Root.filePath(QStringLiteral("data/Profiling"));

  // The settings are read from the executable's own path with .ini appended. With Enabled=0 the
  // start creates neither a profiler nor its folder.
  ASSERT_TRUE(TestSupport::WriteFile(Exe + QStringLiteral(".ini"), "[Profiler]\nEnabled=0\n"));
  StartProfiler();
  EXPECT_EQ(ProfilerInstance(), nullptr);
  EXPECT_FALSE(QFileInfo::exists(Folder));

  ASSERT_TRUE(TestSupport::WriteFile(Folder + QStringLiteral("/stale.csv"), "old"));
  ASSERT_TRUE(SetModified(Folder + QStringLiteral("/stale.csv"), QDateTime::currentDateTime().addDays(-8)));
  // Section and key are now in lower case, so the lookup must ignore letter case.
  ASSERT_TRUE(TestSupport::WriteFile(Exe + QStringLiteral(".ini"), "[profiler]\nenabled=1\n"));
  StartProfiler();
  ASSERT_NE(ProfilerInstance(), nullptr);
  EXPECT_TRUE(ProfilingEnabled());
  EXPECT_TRUE(TLogging::LoggingEnabled());
  EXPECT_EQ(TLogging::GlobalProfiler(), std::static_pointer_cast<IProfiler>(ProfilerInstance()));
  EXPECT_EQ(ProfilerInstance()->Folder(), Folder + QLatin1Char('/'));
  EXPECT_TRUE(ProfilerInstance()->FileName().endsWith(QStringLiteral(".csv")));
  EXPECT_FALSE(QFileInfo::exists(Folder + QStringLiteral("/stale.csv")));

  StopProfiler();
  EXPECT_EQ(ProfilerInstance(), nullptr);
  EXPECT_EQ(TLogging::GlobalProfiler(), nullptr);
  EXPECT_FALSE(ProfilingEnabled());
  EXPECT_TRUE(QDir(Folder).entryList(QDir::Files).isEmpty()) << "nothing recorded, no report";

  TLogging::SetLoggingEnabled(WasLogging);
  SetExecutableFileName(QString());
}

TEST(Profiler, InstalledProfilerIsReachedThroughTheLoggingFront) {
  const TScopedProfiling Profiling;
  TFakeClock Clock;
  auto Profiler = std::make_shared<TProfiler>(Clock.Counter(), 1000);
  TLogging::SetGlobalProfiler(Profiler);
  {
    const std::shared_ptr<IProfiler> Installed = TLogging::GlobalProfiler();
    ASSERT_NE(Installed, nullptr);
    auto Bracket = Installed->BeginProc(QStringLiteral("Refresh"), QStringLiteral("tree"));
    ASSERT_NE(Bracket, nullptr);
    Clock.Now = 3;
  }
  // Uninstalling keeps later tests from reaching a profiler whose clock is a local variable here.
  // The local pointer keeps the entries readable.
  TLogging::SetGlobalProfiler(nullptr);
  const TProfilerEntry *Refresh = Entry(*Profiler, QStringLiteral("Refresh tree"));
  ASSERT_NE(Refresh, nullptr);
  EXPECT_EQ(Refresh->TotalTime(), 3);
}

TEST(Profiler, WithoutReportFileWritesNothingIntoTheCurrentFolder) {
  const TScopedProfiling Profiling;
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QString Previous = QDir::currentPath();
  // A relative path would resolve against this empty folder, so a stray report would show up in
  // the listing below.
  ASSERT_TRUE(QDir::setCurrent(Folder.path()));
  {
    TFakeClock Clock;
    auto Profiler = std::make_shared<TProfiler>(Clock.Counter(), 1000);
    Profiler->BeginProc(QStringLiteral("Step"), QString());
    Profiler->WriteReport();
  }
  // The profiler has gone by now, so the check below covers its destructor too. Leaving the
  // temporary folder comes before its removal at the end of the test.
  QDir::setCurrent(Previous);
  EXPECT_TRUE(QDir(Folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}
