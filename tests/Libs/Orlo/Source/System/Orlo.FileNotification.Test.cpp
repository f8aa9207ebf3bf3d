/*
 * Runs TOrloFileNotification against real files in temporary folders and checks which changes
 * reach its OnChanged event. A test sets the file or folder, the options and the event, then
 * starts the watcher, because settings are read at the start. Changes are mostly made by a shell
 * process, and WaitUntil then waits for the counter to move. That something is not reported can't
 * be waited for, so those tests make a further change that must be reported and check the counts
 * after it. Logged warnings and open descriptors are checked as well.
 */
#include "Orlo.FileNotification.h"

#include "TestEventWait.h"
#include "TestLogCapture.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

/// Counts the watcher's OnChanged events and remembers on which thread they came.
class TChangeCounter : public QObject {
public:
  void Changed(QObject *Sender) {
    ++Count;
    LastSender = Sender;
    // The flag is never reset, so a single event on a wrong thread is enough to fail the check at
    // the end of a test.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
      OffMainThread = true;
  }
  // The event points at this counter, so the tests declare the counter before the watcher, and the
  // watcher is destroyed first.
  TNotifyEvent Event() { return TNotifyEvent(this, &TChangeCounter::Changed); }

  int Count = 0;
  QObject *LastSender = nullptr;
  bool OffMainThread = false;
};

/// Changes files from another process, as an outside program would.
void RunShell(const QString &Script) {
  // Returns only after the script has ended. A failed assertion here leaves this helper but not
  // the calling test, which goes on with its own checks.
  const TestSupport::TProcessResult Shell =
      TestSupport::RunProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), Script});
  ASSERT_EQ(Shell.ExitCode, 0) << Script.toStdString() << Shell.Error.toStdString();
}

// Keeps the shell from splitting or expanding the path. The path itself must not contain an
// apostrophe, which would end the quoting.
QString Quoted(const QString &Path) { return QLatin1Char('\'') + Path + QLatin1Char('\''); }

/// Gives the file a modification time long past, so that the next write surely changes it.
void MakeOld(const QString &Path) {
  const QByteArray Native = QFile::encodeName(Path);
  // The first entry is the access time and the second the modification time, both a billion
  // seconds after the epoch.
  const struct timespec Times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Native.constData(), Times, 0), 0);
}

/// A watcher in folder mode over Folder that counts every change: used to know that the system has seen a
/// change before checking that another watcher did not report it.
class TSentinel {
public:
  explicit TSentinel(const QString &Folder) {
    FWatcher.SetDirectory(Folder);
    // Size is added to the default kinds of change and folder names are left out, as the tests
    // that use the sentinel change only files.
    FWatcher.SetOptions(foNotifyFilename | foNotifyLastWrite | foNotifySize);
    FWatcher.SetOnChanged(FCounter.Event());
    FWatcher.SetEnabled(true);
  }
  int Count() const { return FCounter.Count; }

private:
  // Declared before the watcher so that it is destroyed after it, as the watcher's event points
  // here.
  TChangeCounter FCounter;
  TOrloFileNotification FWatcher;
};

} // namespace

TEST(FileNotification, NewWatcherHasDefaultsAndWatchesNothing) {
  TOrloFileNotification Watcher;
  EXPECT_EQ(Watcher.Options(), foNotifyFilename | foNotifyDirname | foNotifyLastWrite);
  EXPECT_FALSE(Watcher.Enabled());
  EXPECT_FALSE(Watcher.Subtree());

  Watcher.SetDirectory(QStringLiteral("/tmp"));
  Watcher.SetFileName(QStringLiteral("/tmp/a.db"));
  // A watcher has either a folder or a file: setting one clears the other, so the last setter
  // wins. Here the file name has just replaced "/tmp", and further down the folder replaces the
  // file name.
  EXPECT_EQ(Watcher.Directory(), QString());
  Watcher.SetFileName(QStringLiteral("/tmp/a.db"));
  EXPECT_EQ(Watcher.FileName(), QStringLiteral("/tmp/a.db"));
  Watcher.SetDirectory(QStringLiteral("/tmp"));
  EXPECT_EQ(Watcher.FileName(), QString());

  // Each option stands for one bit. The defaults add up to 1 + 2 + 16 = 19, the other five options
  // to 4 + 8 + 32 + 64 + 256 = 364, and no options give 0.
  EXPECT_EQ(OptionsToNotifyFilter(Watcher.Options()), 1u + 2u + 16u);
  EXPECT_EQ(OptionsToNotifyFilter(foNotifyAttributes | foNotifySize | foNotifyLastAccess | foNotifyCreation |
                                  foNotifySecurity),
            4u + 8u + 32u + 64u + 256u);
  EXPECT_EQ(OptionsToNotifyFilter({}), 0u);
}

TEST(FileNotification, FileModeReportsChangesByAnotherProcess) {
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QString Path = Folder.filePath(QStringLiteral("watched.db"));
  ASSERT_TRUE(TestSupport::WriteFile(Path, QByteArray("a")));
  // Done before the watcher starts, so that this change of the time is not itself counted.
  MakeOld(Path);

  TChangeCounter Counter;
  TOrloFileNotification Watcher;
  Watcher.SetFileName(Path);
  Watcher.SetOnChanged(Counter.Event());
  Watcher.SetEnabled(true);
  ASSERT_TRUE(Watcher.Enabled());

  // Each step must bring at least one new event.
  const auto ExpectChange = [&](const char *Step, const std::function<void()> &Change) {
    SCOPED_TRACE(Step);
    // Compared with the count before the step and not with a fixed number, because one step may
    // bring more than one event: "Replace", for instance, writes a second file and then renames
    // it.
    const int Before = Counter.Count;
    Change();
    EXPECT_TRUE(WaitUntil([&] { return Counter.Count > Before; }));
  };
  // Wraps the script without running it, so that ExpectChange can read the counter first.
  const auto Shell = [&](const QString &Script) { return [Script] { RunShell(Script); }; };

  ExpectChange("Append", Shell(QStringLiteral("printf x >> %1").arg(Quoted(Path))));
  EXPECT_EQ(Counter.LastSender, &Watcher);
  // Deleting and creating the file again are changes of their own, and the new file is still watched.
  ExpectChange("Delete", Shell(QStringLiteral("rm %1").arg(Quoted(Path))));
  ExpectChange("Create", Shell(QStringLiteral("printf y > %1").arg(Quoted(Path))));
  // Changes only the times, neither content nor size, so this step depends on the last-write
  // option, which is on by default.
  ExpectChange("Touch", [&] { MakeOld(Path); });
  ExpectChange("AppendToNewFile", Shell(QStringLiteral("printf x >> %1").arg(Quoted(Path))));
  // So is a file put in its place by a rename.
  ExpectChange("Replace", Shell(QStringLiteral("printf z > %1.tmp && mv %1.tmp %1").arg(Quoted(Path))));
  EXPECT_FALSE(Counter.OffMainThread);
}

TEST(FileNotification, FileModeWatchesTheWalFileButNoOtherFile) {
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QString Path = Folder.filePath(QStringLiteral("data.db"));
  const QString Other = Folder.filePath(QStringLiteral("other.db"));
  // The "-wal" file exists before the start, so the append below is a plain write and not the
  // creation of a file.
  for (const QString &File : {Path, Path + QStringLiteral("-wal"), Other}) {
    ASSERT_TRUE(TestSupport::WriteFile(File, QByteArray("a")));
    MakeOld(File);
  }

  TChangeCounter Counter;
  TOrloFileNotification Watcher;
  Watcher.SetFileName(Path);
  Watcher.SetOnChanged(Counter.Event());
  Watcher.Start();

  // The shell joins the quoted path and the suffix into one word, as in '/dir/data.db'-wal.
  RunShell(QStringLiteral("printf x >> %1-wal").arg(Quoted(Path)));
  ASSERT_TRUE(WaitUntil([&] { return Counter.Count >= 1; }));

  // Other files of the folder, the "-shm" file included, are not the watched file: the change that follows
  // them is reported alone.
  const int Before = Counter.Count;
  // The watched file is written last, so its event shows that the writes to the other two files
  // have already gone by.
  RunShell(QStringLiteral("printf x >> %1; printf x >> %2-shm; printf x >> %2")
               .arg(Quoted(Other), Quoted(Path)));
  ASSERT_TRUE(WaitUntil([&] { return Counter.Count > Before; }));
  EXPECT_EQ(Counter.Count, Before + 1);
}

TEST(FileNotification, FolderModeReportsFilesAndSubfolders) {
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  // Two levels deep, to show that the watch reaches below the direct subfolders.
  ASSERT_TRUE(QDir().mkpath(Folder.filePath(QStringLiteral("deep/er"))));

  TChangeCounter Counter;
  TOrloFileNotification Watcher;
  Watcher.SetDirectory(Folder.path());
  // Off by default, and the steps inside "deep/er" and "later" depend on it. Like the other
  // settings it has to be set before the watcher is enabled.
  Watcher.SetSubtree(true);
  Watcher.SetOnChanged(Counter.Event());
  Watcher.SetEnabled(true);

  RunShell(QStringLiteral("printf x > %1").arg(Quoted(Folder.filePath(QStringLiteral("new.txt")))));
  ASSERT_TRUE(WaitUntil([&] { return Counter.Count >= 1; }));
  EXPECT_EQ(Counter.LastSender, &Watcher);

  // A folder that existed at start and one made later are both part of the subtree.
  RunShell(QStringLiteral("printf x > %1").arg(Quoted(Folder.filePath(QStringLiteral("deep/er/f.txt")))));
  ASSERT_TRUE(WaitUntil([&] { return Counter.Count >= 2; }));
  RunShell(QStringLiteral("mkdir %1").arg(Quoted(Folder.filePath(QStringLiteral("later")))));
  ASSERT_TRUE(WaitUntil([&] { return Counter.Count >= 3; }));
  // Written only after the event for mkdir has arrived, because a folder made after the start must
  // first be taken into the watch.
  RunShell(QStringLiteral("printf x > %1").arg(Quoted(Folder.filePath(QStringLiteral("later/f.txt")))));
  ASSERT_TRUE(WaitUntil([&] { return Counter.Count >= 4; }));
  EXPECT_FALSE(Counter.OffMainThread);
}

TEST(FileNotification, BurstOfChangesGivesFewEvents) {
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  TChangeCounter Counter;
  TOrloFileNotification Watcher;
  Watcher.SetDirectory(Folder.path());
  Watcher.SetOnChanged(Counter.Event());
  Watcher.SetEnabled(true);

  // Another process makes ten changes, 10 ms apart, while the owner's thread is busy waiting for it: each
  // change reaches the window as a message of its own, and the queued messages end in one debounce.
  RunShell(QStringLiteral("for i in 0 1 2 3 4 5 6 7 8 9; do printf x >> %1; sleep 0.01; done")
               .arg(Quoted(Folder.filePath(QStringLiteral("f.txt")))));
  ASSERT_TRUE(WaitUntil([&] { return Counter.Count >= 1; }));

  // Make sure everything of the burst has been handled: a later change is reported on its own.
  const int AfterBurst = Counter.Count;
  RunShell(QStringLiteral("printf x > %1").arg(Quoted(Folder.filePath(QStringLiteral("last.txt")))));
  ASSERT_TRUE(WaitUntil([&] { return Counter.Count > AfterBurst; }));
  // How many events the ten writes give depends on timing, so the test asks only for fewer events
  // than writes and not for exactly one.
  EXPECT_LT(AfterBurst, 10);
}

TEST(FileNotification, DisabledOrStoppedWatcherReportsNothing) {
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QString Path = Folder.filePath(QStringLiteral("data.db"));
  ASSERT_TRUE(TestSupport::WriteFile(Path, QByteArray("a")));

  TChangeCounter NeverStarted;
  TOrloFileNotification Idle;
  // Fully set up but never enabled, whereas Halted below is enabled and then disabled again.
  // Neither may report anything.
  Idle.SetFileName(Path);
  Idle.SetOnChanged(NeverStarted.Event());

  TChangeCounter Stopped;
  TOrloFileNotification Halted;
  Halted.SetDirectory(Folder.path());
  Halted.SetOnChanged(Stopped.Event());
  Halted.SetEnabled(true);
  Halted.SetEnabled(false);
  EXPECT_FALSE(Halted.Enabled());

  // Started after Halted was disabled and before the files change, in the same folder, so it sees
  // the changes that the other two must not report.
  TSentinel Sentinel(Folder.path());
  // Changes the existing file and also creates a new one, so both a write and a new name would be
  // there to report.
  RunShell(QStringLiteral("printf x >> %1; printf x > %1.new").arg(Quoted(Path)));
  ASSERT_TRUE(WaitUntil([&] { return Sentinel.Count() >= 1; }));
  EXPECT_EQ(NeverStarted.Count, 0);
  EXPECT_EQ(Stopped.Count, 0);
}

TEST(FileNotification, NewSettingsTakeEffectOnRestart) {
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QString First = Folder.filePath(QStringLiteral("first.db"));
  const QString Second = Folder.filePath(QStringLiteral("second.db"));
  ASSERT_TRUE(TestSupport::WriteFile(First, QByteArray("a")));
  ASSERT_TRUE(TestSupport::WriteFile(Second, QByteArray("a")));
  MakeOld(First);
  MakeOld(Second);

  TChangeCounter Counter;
  TOrloFileNotification Watcher;
  // Last-write is left out on purpose of the set, so the appends below are noticed by the change
  // in size.
  Watcher.SetOptions(foNotifyFilename | foNotifySize);
  Watcher.SetFileName(First);
  Watcher.SetOnChanged(Counter.Event());
  Watcher.SetEnabled(true);
  // Enabling a running watcher again must change nothing, in particular not double the events: the
  // count below has to be exactly 1.
  Watcher.SetEnabled(true);
  // Stored at once but not used by the running watch, which keeps to the first file until Stop and
  // Start.
  Watcher.SetFileName(Second);

  // Still the first file: the change of the second one goes unreported, the first one's is reported alone.
  RunShell(QStringLiteral("printf x >> %1; printf x >> %2").arg(Quoted(Second), Quoted(First)));
  ASSERT_TRUE(WaitUntil([&] { return Counter.Count >= 1; }));
  EXPECT_EQ(Counter.Count, 1);

  Watcher.Stop();
  Watcher.Start();
  RunShell(QStringLiteral("printf x >> %1").arg(Quoted(Second)));
  // One event was counted before the restart, so a second one can come only from the second file.
  ASSERT_TRUE(WaitUntil([&] { return Counter.Count >= 2; }));
}

TEST(FileNotification, UnwatchableFolderIsLoggedAsWarning) {
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QString Missing = Folder.filePath(QStringLiteral("missing"));
  const QString File = Folder.filePath(QStringLiteral("file.txt"));
  ASSERT_TRUE(TestSupport::WriteFile(File, QByteArray("x")));
  struct Case {
    const char *Name;
    QString Directory;
    QString FileName;
    QString Warning;
  };
  // A file is watched through its folder, so the warning for "/a.db" in the missing folder names
  // the folder and is the same text as in the first case. In the last case neither setter is
  // called, which gives a message of its own.
  const Case Cases[] = {
      {"MissingFolder", Missing, QString(),
       QStringLiteral("Warning: Cannot watch folder \"%1\" for changes: No such file or directory").arg(Missing)},
      {"FileAsFolder", File, QString(),
       QStringLiteral("Warning: Cannot watch folder \"%1\" for changes: Not a directory").arg(File)},
      {"FileInMissingFolder", QString(), Missing + QStringLiteral("/a.db"),
       QStringLiteral("Warning: Cannot watch folder \"%1\" for changes: No such file or directory").arg(Missing)},
      {"NoFolder", QString(), QString(),
       QStringLiteral("Warning: Cannot watch a folder for changes: no folder was given")},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Made anew for each case: the first and third cases expect the same warning, and a shared log
    // would let the third pass on the message of the first.
    TTestLogCapture Log;
    TOrloFileNotification Watcher;
    if (!C.Directory.isEmpty())
      Watcher.SetDirectory(C.Directory);
    if (!C.FileName.isEmpty())
      Watcher.SetFileName(C.FileName);
    Watcher.SetEnabled(true);
    // Enabled tells what was asked for, not whether the folder could be watched, so a failed start
    // leaves it true.
    EXPECT_TRUE(Watcher.Enabled());
    EXPECT_TRUE(Log.Messages().contains(C.Warning)) << Log.Messages().join(QLatin1Char('\n')).toStdString();
    Watcher.SetEnabled(false);
    EXPECT_FALSE(Watcher.Enabled());
  }
}

TEST(FileNotification, StartingAndStoppingLeavesNoDescriptorOpen) {
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  ASSERT_TRUE(QDir().mkpath(Folder.filePath(QStringLiteral("sub/deeper"))));
  const QString File = Folder.filePath(QStringLiteral("data.db"));
  ASSERT_TRUE(TestSupport::WriteFile(File, QByteArray("a")));
  const auto OpenDescriptors = [] {
    // Linux lists the open descriptors of the process here as links. Many lead to pipes, sockets
    // or other things that are no files on disk, which QDir lists only with the System flag. The
    // descriptor opened for the listing itself may be counted too, but equally before and after.
    const QDir Descriptors(QStringLiteral("/proc/self/fd"));
    return Descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
  };
  // Every way a watch starts and ends: stopped, or ended by the watcher's destruction; watchable or not.
  const auto StartAndStopAll = [&] {
    // With the subtree the folders "sub" and "sub/deeper" are watched too, so there is more to
    // release.
    for (const bool Subtree : {false, true}) {
      TOrloFileNotification Stopped;
      Stopped.SetDirectory(Folder.path());
      Stopped.SetSubtree(Subtree);
      Stopped.Start();
      Stopped.Stop();
    }
    // Left running on purpose, so that its destructor has to close what Start opened.
    TOrloFileNotification Destroyed;
    Destroyed.SetFileName(File);
    Destroyed.Start();
    TOrloFileNotification Unwatchable;
    Unwatchable.SetDirectory(Folder.filePath(QStringLiteral("missing")));
    Unwatchable.Start();
    Unwatchable.Stop();
  };
  // One run before the baseline is taken, so that descriptors opened once and kept for the life of
  // the process are not taken for a leak.
  StartAndStopAll();
  const qsizetype Before = OpenDescriptors();
  // A descriptor lost in each round adds up to three, which makes a leak stand out from the
  // baseline.
  for (int Round = 0; Round < 3; ++Round)
    StartAndStopAll();
  EXPECT_EQ(OpenDescriptors(), Before);
}

TEST(FileNotification, RemovedFolderIsLoggedAndReportedAsChange) {
  QTemporaryDir Parent;
  ASSERT_TRUE(Parent.isValid());
  const QString Folder = Parent.filePath(QStringLiteral("gone"));
  const QString Path = Folder + QStringLiteral("/data.db");
  // Nothing else in the test makes the folder "gone", so this call has to create it along with the
  // file.
  ASSERT_TRUE(TestSupport::WriteFile(Path, QByteArray("a")));

  TTestLogCapture Log;
  TChangeCounter Counter;
  TOrloFileNotification Watcher;
  Watcher.SetFileName(Path);
  Watcher.SetOnChanged(Counter.Event());
  Watcher.SetEnabled(true);
  // Removes the file and then the folder, which takes away the very thing the watch is set on.
  RunShell(QStringLiteral("rm -r %1").arg(Quoted(Folder)));
  ASSERT_TRUE(WaitUntil([&] { return Counter.Count >= 1; }));
  const QString Warning =
      QStringLiteral("Warning: Folder \"%1\" is no longer watched for changes: it was removed or unmounted")
          .arg(Folder);
  // Waited for separately, as the event may arrive before the warning is logged.
  EXPECT_TRUE(WaitUntil([&] { return Log.Messages().contains(Warning); }))
      << Log.Messages().join(QLatin1Char('\n')).toStdString();
  // Losing the folder does not switch the watcher off; the owner still has to stop it.
  EXPECT_TRUE(Watcher.Enabled());
}
