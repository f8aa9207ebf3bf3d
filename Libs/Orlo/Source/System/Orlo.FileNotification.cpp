/*
 * Watches a folder, or one file through its folder, with inotify on a background thread and raises
 * a single change event for a burst of changes. The component starts the thread with its current
 * settings; the thread reduces the events it reads to a posted message carrying the watch number;
 * the message handler drops messages of earlier watches and restarts a timer, whose tick raises
 * the event. For a file, folder events only prompt a comparison of stored and fresh snapshots of
 * the file and its "-wal" companion. A folder or file name set while a watch runs takes effect at
 * the next start.
 */
#include "Orlo.FileNotification.h"

#include "Orlo.System.Logging.h"
#include "Orlo.System.ThreadTimer.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The change-notification filter flags, which the watch thread works with.
constexpr quint32 FilterFileName = 1;
constexpr quint32 FilterDirName = 2;
constexpr quint32 FilterAttributes = 4;
constexpr quint32 FilterSize = 8;
constexpr quint32 FilterLastWrite = 16;
constexpr quint32 FilterLastAccess = 32;
constexpr quint32 FilterCreation = 64;
constexpr quint32 FilterSecurity = 256;

// A rename within a watched folder arrives as two events, moved-from with the old name and
// moved-to with the new one.
constexpr quint32 NameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr quint32 SelfEvents = IN_DELETE_SELF | IN_MOVE_SELF;

constexpr quint32 DebounceInterval = 1;

// The suffix SQLite gives its write-ahead log. Commits can reach that file well before the
// database file, so watching the database file alone would miss them.
const char *const WalSuffix = "-wal";

// What is remembered of a file between two looks. The default values stand for a file that could
// not be read, which lets absence be compared like any other state.
struct TFileSnapshot {
  bool Exists = false;
  qint64 Size = 0;
  quint32 Attributes = 0;
  qint64 LastWriteTime = 0;
  qint64 CreationTime = 0;
  qint64 LastAccessTime = 0;
  // Which file the name stands for: a file replaced by another under the same name is a different file.
  quint64 Device = 0;
  quint64 Inode = 0;
};

qint64 Nanoseconds(const struct statx_timestamp &Time) { return qint64(Time.tv_sec) * 1000000000 + Time.tv_nsec; }

TFileSnapshot TakeFileSnapshot(const QByteArray &Path) {
  TFileSnapshot Snapshot;
  struct statx Info {};
  // Any failure, not just a missing file, gives the empty snapshot. Links are followed, so the
  // values describe the target.
  if (statx(AT_FDCWD, Path.constData(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &Info) != 0)
    return Snapshot;
  Snapshot.Exists = true;
  Snapshot.Size = qint64(Info.stx_size);
  Snapshot.Attributes = Info.stx_mode;
  Snapshot.LastWriteTime = Nanoseconds(Info.stx_mtime);
  // Not every file system records a birth time; the constant 0 then never counts as a change.
  Snapshot.CreationTime = (Info.stx_mask & STATX_BTIME) ? Nanoseconds(Info.stx_btime) : 0;
  Snapshot.LastAccessTime = Nanoseconds(Info.stx_atime);
  // Packs both device numbers into one value, the major in the upper half: 8 and 1 give
  // 0x800000001.
  Snapshot.Device = (quint64(Info.stx_dev_major) << 32) | Info.stx_dev_minor;
  Snapshot.Inode = Info.stx_ino;
  return Snapshot;
}

// True when Fresh differs from Stored in what Filter selects (existence always counts); Stored then becomes
// Fresh.
bool FileSnapshotChanged(TFileSnapshot &Stored, const TFileSnapshot &Fresh, quint32 Filter) {
  const bool Changed = Stored.Exists != Fresh.Exists ||
                       ((Filter & FilterFileName) && (Stored.Device != Fresh.Device || Stored.Inode != Fresh.Inode)) ||
                       ((Filter & FilterAttributes) && Stored.Attributes != Fresh.Attributes) ||
                       ((Filter & FilterSize) && Stored.Size != Fresh.Size) ||
                       ((Filter & FilterLastWrite) && Stored.LastWriteTime != Fresh.LastWriteTime) ||
                       ((Filter & FilterLastAccess) && Stored.LastAccessTime != Fresh.LastAccessTime) ||
                       ((Filter & FilterCreation) && Stored.CreationTime != Fresh.CreationTime);
  // A file that vanished leaves the empty snapshot here, so its return counts as a second change.
  if (Changed)
    Stored = Fresh;
  return Changed;
}

// The inotify events that can carry a change of the kinds Filter selects.
quint32 InotifyMask(quint32 Filter) {
  // Asked for whatever the filter says, so that removing or moving the watched folder is noticed.
  quint32 Mask = SelfEvents;
  if (Filter & (FilterFileName | FilterDirName))
    Mask |= NameEvents;
  if (Filter & (FilterSize | FilterLastWrite))
    Mask |= IN_MODIFY;
  // This event covers time stamps set explicitly as well as permissions and ownership, hence the
  // several filters that need it.
  if (Filter & (FilterAttributes | FilterLastWrite | FilterLastAccess | FilterSecurity))
    Mask |= IN_ATTRIB;
  if (Filter & FilterLastAccess)
    Mask |= IN_ACCESS;
  if (Filter & FilterCreation)
    Mask |= IN_CREATE | IN_MOVED_TO;
  return Mask;
}

// Whether an event in folder mode is one the filter asks for: names of files and of folders are told apart.
bool FolderEventCounts(quint32 EventMask, quint32 Filter) {
  // An overflow means the kernel dropped events, so a change has to be assumed.
  if (EventMask & (IN_Q_OVERFLOW | SelfEvents))
    return true;
  if (EventMask & NameEvents) {
    const bool IsFolder = EventMask & IN_ISDIR;
    if (IsFolder ? (Filter & FilterDirName) : (Filter & FilterFileName))
      return true;
    // With only the creation filter set, new and moved-in files count, while new folders,
    // deletions and moves out do not.
    if (!IsFolder && (Filter & FilterCreation) && (EventMask & (IN_CREATE | IN_MOVED_TO)))
      return true;
  }
  if ((EventMask & IN_MODIFY) && (Filter & (FilterSize | FilterLastWrite)))
    return true;
  if ((EventMask & IN_ATTRIB) &&
      (Filter & (FilterAttributes | FilterLastWrite | FilterLastAccess | FilterSecurity)))
    return true;
  return (EventMask & IN_ACCESS) && (Filter & FilterLastAccess);
}

void LogWarning(const QString &Text) { TLogging::Log(QStringLiteral("Warning: ") + Text); }

// Error is passed by value, taken before anything else can change errno.
void LogCannotWatch(const QByteArray &Folder, int Error) {
  LogWarning(QStringLiteral("Cannot watch folder \"%1\" for changes: %2")
                 .arg(QFile::decodeName(Folder), qt_error_string(Error)));
}

} // namespace

/// The watch thread: waits on the folder's inotify descriptor and a kill descriptor, never on a time-out.
class TDirThread {
public:
  TDirThread(const QString &Directory, const QString &FileName, bool Subtree, quint32 NotifyFilter,
             const HWND &Handle, quintptr WatchNumber);
  ~TDirThread();
  // The running thread holds a pointer to this object, so it must stay where it was built.
  TDirThread(const TDirThread &) = delete;
  TDirThread &operator=(const TDirThread &) = delete;

private:
  bool OpenWatch();
  bool AddWatch(const QByteArray &Folder, bool Root);
  void AddSubtree(const QByteArray &Folder);
  void Execute();
  // Handles the events read in one go; true when they hold a change to report.
  bool HandleEvents(const char *Buffer, ssize_t Length);
  bool SnapshotsChanged();

  QString prDirectory;
  QString prFileName;
  // An eventfd, because it can be waited on together with the inotify descriptor; -1 while not
  // open.
  int prKillEvent = -1;
  bool prSubtree = false;
  quint32 prNotifyFilter = 0;
  HWND prHandle;
  quintptr FWatchNumber = 0;
  int FNotify = -1;
  int FRootWatch = -1;
  // Folder and file names are kept as encoded bytes, the form in which inotify delivers names.
  QByteArray FFolder;
  QByteArray FName;
  QByteArray FWalName;
  TFileSnapshot FFileSnapshot;
  TFileSnapshot FWalSnapshot;
  // Folder path by watch descriptor. Events carry only a bare name, so the full path of a new
  // subfolder is built from here. Once the thread runs, only the thread touches it.
  std::unordered_map<int, QByteArray> FFolders;
  std::thread FThread;
};

TDirThread::TDirThread(const QString &Directory, const QString &FileName, bool Subtree, quint32 NotifyFilter,
                       const HWND &Handle, quintptr WatchNumber)
    : prDirectory(Directory), prFileName(FileName), prSubtree(Subtree), prNotifyFilter(NotifyFilter),
      prHandle(Handle), FWatchNumber(WatchNumber) {
  // On failure the object lives on without a thread or open descriptors and simply posts nothing.
  if (!OpenWatch()) {
    if (FNotify >= 0)
      ::close(FNotify);
    FNotify = -1;
    return;
  }
  prKillEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (prKillEvent < 0) {
    LogCannotWatch(FFolder, errno);
    ::close(FNotify);
    FNotify = -1;
    return;
  }
  try {
    // Started last, so the thread finds all fields set and needs no lock to read them.
    FThread = std::thread([this] { Execute(); });
  } catch (const std::system_error &Error) {
    // Like a folder that cannot be watched: logged, and the descriptors are not left open.
    LogCannotWatch(FFolder, Error.code().value());
    ::close(prKillEvent);
    prKillEvent = -1;
    ::close(FNotify);
    FNotify = -1;
  }
}

TDirThread::~TDirThread() {
  if (FThread.joinable()) {
    const quint64 One = 1;
    // Makes the kill descriptor readable, which wakes the poll in Execute; an interrupted write is
    // repeated, since the join below would otherwise wait forever.
    while (::write(prKillEvent, &One, sizeof One) < 0 && errno == EINTR) {
    }
    FThread.join();
  }
  // Closed only after the join, because the thread uses both descriptors until it ends.
  if (prKillEvent >= 0)
    ::close(prKillEvent);
  if (FNotify >= 0)
    ::close(FNotify);
}

bool TDirThread::OpenWatch() {
  const bool FileMode = !prFileName.isEmpty();
  QString Folder = prDirectory;
  if (FileMode) {
    const QFileInfo File(prFileName);
    // The folder is watched instead of the file, since a watch on the file itself would stay with
    // the old inode when another file replaces it. "/data/a.db" gives folder "/data" and names
    // "a.db" and "a.db-wal".
    Folder = File.absolutePath();
    FName = QFile::encodeName(File.fileName());
    FWalName = FName + WalSuffix;
    // Folder and security changes say nothing about one file; a file has no subtree.
    prNotifyFilter &= ~(FilterDirName | FilterSecurity);
    prSubtree = false;
  }
  if (Folder.isEmpty()) {
    LogWarning(QStringLiteral("Cannot watch a folder for changes: no folder was given"));
    return false;
  }
  FFolder = QFile::encodeName(QFileInfo(Folder).absoluteFilePath());
  // Non-blocking is essential: the inner read loop of Execute ends only when a read on the empty
  // queue fails.
  FNotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (FNotify < 0) {
    LogCannotWatch(FFolder, errno);
    return false;
  }
  // Failing on the root ends the attempt; a subfolder that cannot be watched is only logged.
  if (!AddWatch(FFolder, true))
    return false;
  if (prSubtree)
    AddSubtree(FFolder);
  if (FileMode) {
    // The first look is taken after the watch is in place, so that no change falls between the two.
    FFileSnapshot = TakeFileSnapshot(FFolder + '/' + FName);
    FWalSnapshot = TakeFileSnapshot(FFolder + '/' + FWalName);
  }
  return true;
}

bool TDirThread::AddWatch(const QByteArray &Folder, bool Root) {
  quint32 Mask = InotifyMask(prNotifyFilter) | IN_ONLYDIR;
  // New folders must be noticed under any filter so that they can be watched too;
  // FolderEventCounts later drops these events if the filter did not ask for them.
  if (prSubtree)
    Mask |= IN_CREATE | IN_MOVED_TO;
  const int Watch = inotify_add_watch(FNotify, Folder.constData(), Mask);
  if (Watch < 0) {
    LogCannotWatch(Folder, errno);
    return false;
  }
  if (Root)
    FRootWatch = Watch;
  // inotify returns the same descriptor for a folder it already watches, so adding a folder twice
  // just rewrites its entry.
  FFolders[Watch] = Folder;
  return true;
}

// Runs on the constructing thread for the first walk, and on the watch thread for folders that
// appear later.
void TDirThread::AddSubtree(const QByteArray &Folder) {
  QDirIterator Folders(QFile::decodeName(Folder), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                       QDirIterator::Subdirectories);
  while (Folders.hasNext()) {
    const QString Path = Folders.next();
    // Links to folders are not descended into, as the system's own subtree watch does not follow them.
    if (!Folders.fileInfo().isSymLink())
      AddWatch(QFile::encodeName(Path), false);
  }
}

void TDirThread::Execute() {
  // The alignment allows the bytes to be read in place as event records.
  alignas(inotify_event) std::array<char, 64 * 1024> Buffer;
  std::array<pollfd, 2> Waits{pollfd{FNotify, POLLIN, 0}, pollfd{prKillEvent, POLLIN, 0}};
  for (;;) {
    if (::poll(Waits.data(), Waits.size(), -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    // Tested before the events, so a stop takes precedence over changes still waiting.
    if (Waits[1].revents != 0)
      break;
    if (Waits[0].revents & (POLLERR | POLLHUP | POLLNVAL))
      break;
    bool Changed = false;
    // Drains the queue completely, so a burst leads to at most one message per wake-up.
    for (;;) {
      const ssize_t Length = ::read(FNotify, Buffer.data(), Buffer.size());
      if (Length < 0 && errno == EINTR)
        continue;
      if (Length <= 0)
        break;
      // HandleEvents stands on the left so that it runs for every buffer, even after a change was
      // found: it also keeps the folder watches up to date.
      Changed = HandleEvents(Buffer.data(), Length) || Changed;
    }
    // In file mode the file itself decides, once per batch of events.
    if (Changed && !prFileName.isEmpty())
      Changed = SnapshotsChanged();
    if (Changed)
      PostMessage(prHandle, WM_FILENOTIFY, FWatchNumber, 0);
  }
}

bool TDirThread::HandleEvents(const char *Buffer, ssize_t Length) {
  const bool FileMode = !prFileName.isEmpty();
  bool Changed = false;
  for (ssize_t Offset = 0; Offset < Length;) {
    const auto *Event = reinterpret_cast<const inotify_event *>(Buffer + Offset);
    // Records vary in length: the name field, padding included, takes len bytes after the fixed
    // part.
    Offset += ssize_t(sizeof(inotify_event) + Event->len);
    // No name means that the event concerns the watched folder itself.
    const QByteArray Name(Event->len > 0 ? Event->name : "");
    // The kernel has already dropped this watch, so its descriptor must leave the map as well.
    if (Event->mask & IN_IGNORED) {
      if (Event->wd == FRootWatch)
        LogWarning(QStringLiteral("Folder \"%1\" is no longer watched for changes: it was removed or unmounted")
                       .arg(QFile::decodeName(FFolder)));
      FFolders.erase(Event->wd);
      continue;
    }
    if (prSubtree && (Event->mask & IN_ISDIR) && (Event->mask & (IN_CREATE | IN_MOVED_TO))) {
      const auto Parent = FFolders.find(Event->wd);
      if (Parent != FFolders.end()) {
        const QByteArray Path = Parent->second + '/' + Name;
        // The watch is placed before the walk: folders made inside the new one are found either by
        // the walk or through a later event. With parent "/data" and name "new" the path is
        // "/data/new".
        if (AddWatch(Path, false))
          AddSubtree(Path);
      }
    }
    if (FileMode) {
      const bool SelfEvent = Event->wd == FRootWatch && (Event->mask & SelfEvents);
      // These events only call for a look at the snapshots; whether anything is reported is
      // decided there.
      if ((Event->mask & IN_Q_OVERFLOW) || SelfEvent || Name == FName || Name == FWalName)
        Changed = true;
    } else if (FolderEventCounts(Event->mask, prNotifyFilter)) {
      Changed = true;
    }
  }
  return Changed;
}

bool TDirThread::SnapshotsChanged() {
  // Both comparisons run before the results are joined. Skipping the second after a hit would
  // leave its snapshot stale, and the same change would be reported again with the next batch.
  const bool FileChanged =
      FileSnapshotChanged(FFileSnapshot, TakeFileSnapshot(FFolder + '/' + FName), prNotifyFilter);
  const bool WalChanged =
      FileSnapshotChanged(FWalSnapshot, TakeFileSnapshot(FFolder + '/' + FWalName), prNotifyFilter);
  return FileChanged || WalChanged;
}

quint32 OptionsToNotifyFilter(TOrloFileNotifyOptions Options) {
  static constexpr std::array<std::pair<TOrloFileNotifyOption, quint32>, 8> Flags{{
      {foNotifyFilename, FilterFileName},
      {foNotifyDirname, FilterDirName},
      {foNotifyAttributes, FilterAttributes},
      {foNotifySize, FilterSize},
      {foNotifyLastWrite, FilterLastWrite},
      {foNotifyLastAccess, FilterLastAccess},
      {foNotifyCreation, FilterCreation},
      {foNotifySecurity, FilterSecurity},
  }};
  quint32 Filter = 0;
  // The flags are distinct bits and each is tested once, so adding equals or-ing: size and last
  // write give 8 + 16 = 24.
  for (const auto &[Option, Flag] : Flags)
    if (Options.testFlag(Option))
      Filter += Flag;
  return Filter;
}

TOrloFileNotification::TOrloFileNotification(QObject *AOwner)
    : QObject(AOwner), FHandle(ThreadAllocateHWnd(TWndMethod(this, &TOrloFileNotification::WndProc))),
      FFileNotifyTimer(std::make_unique<TThreadTimer>()) {
  FFileNotifyTimer->SetInterval(DebounceInterval);
  FFileNotifyTimer->SetOnTimer(TNotifyEvent(this, &TOrloFileNotification::NotifyTimerTick));
}

// Ends the thread while the window handle and the timer still exist, as the thread posts to that
// handle.
TOrloFileNotification::~TOrloFileNotification() { Stop(); }

void TOrloFileNotification::SetDirectory(const QString &Value) {
  if (Value == FDirectory)
    return;
  FDirectory = Value;
  // Folder and file exclude each other, and a non-empty file name selects file mode, so it has to
  // go when a folder is set. Setting the same folder again returns earlier and clears nothing.
  FFileName.clear();
}

void TOrloFileNotification::SetFileName(const QString &Value) {
  if (Value == FFileName)
    return;
  FFileName = Value;
  FDirectory.clear();
}

void TOrloFileNotification::SetEnabled(bool Value) {
  if (Value == FStarted)
    return;
  if (Value)
    Start();
  else
    Stop();
}

void TOrloFileNotification::Start() {
  const std::lock_guard<std::mutex> Guard(FLock);
  if (FStarted)
    return;
  // Raised before the thread is made, so its messages carry the new number and those of earlier
  // watches no longer match.
  ++FWatchNumber;
  FDirThread = std::make_unique<TDirThread>(FDirectory, FFileName, FSubtree, OptionsToNotifyFilter(FOptions),
                                            FHandle->Handle(), FWatchNumber);
  FStarted = true;
}

void TOrloFileNotification::Stop() {
  const std::lock_guard<std::mutex> Guard(FLock);
  if (!FStarted)
    return;
  // Destroying the thread object joins the thread, so nothing more is posted after this line.
  FDirThread.reset();
  FStarted = false;
  // Cancels a tick still pending from a message already handled, which would otherwise raise the
  // event after the stop.
  FFileNotifyTimer->SetEnabled(false);
}

void TOrloFileNotification::DoChanged() { FOnChanged(this); }

void TOrloFileNotification::WndProc(TMessage &Message) {
  if (Message.Msg != WM_FILENOTIFY)
    return;
  // A message of an earlier watch may still be queued after that watch was stopped.
  if (!FStarted || Message.WParam != FWatchNumber)
    return;
  // Switching off and on restarts the interval, so messages in quick succession end in one event
  // after the last of them.
  FFileNotifyTimer->SetEnabled(false);
  FFileNotifyTimer->SetEnabled(true);
}

void TOrloFileNotification::NotifyTimerTick(QObject *) {
  // Makes the timer fire once per burst. It is switched off before the event is raised, so a
  // message handled meanwhile can arm it again without being undone.
  FFileNotifyTimer->SetEnabled(false);
  DoChanged();
}
