// Watches a folder or one file for changes and tells its owner, on the owner's thread, through OnChanged.
#pragma once

#include "Orlo.System.ThreadAllocHWND.h"
#include "Platform.Events.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

class TDirThread;
class TThreadTimer;

/// The message a watch thread posts to its watcher's hidden window for a change (`WM_USER` + 100); WParam
/// identifies the watch that posted it.
inline constexpr quint32 WM_FILENOTIFY = WM_USER + 100;

/// A watcher of a folder's contents (`Directory`) or of one file (`FileName`; changes to its SQLite "-wal"
/// companion count as changes of the file). While enabled, a watch thread waits on the system's change
/// notification (inotify on the folder, so a file that is deleted and created again, or replaced by a rename,
/// keeps being watched) and posts `WM_FILENOTIFY` to the watcher's hidden window; a 1 ms debounce timer on the
/// owner's thread turns a burst of such messages into one `OnChanged`. In file mode a change counts only when a
/// fresh look at the file (and at its "-wal" file) differs from the last one in what `Options` selects; the
/// file coming into or going out of existence always counts. Create, start, stop and destroy the watcher on one
/// thread with an event loop (the main thread): its window, its timer and `OnChanged` belong to that thread.
/// An owner passed to the constructor destroys the watcher with itself.
class TOrloFileNotification : public QObject {
  Q_OBJECT
  Q_PROPERTY(TOrloFileNotifyOptions Options READ Options WRITE SetOptions)
  Q_PROPERTY(bool Subtree READ Subtree WRITE SetSubtree)
  Q_PROPERTY(QString Directory READ Directory WRITE SetDirectory)
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
public:
  /// The kinds of change to report, each standing for one change-notification filter flag
  /// (`OptionsToNotifyFilter`).
  enum TOrloFileNotifyOption {
    foNotifyFilename = 0x01,   ///< A file is created, deleted or renamed (in file mode also: replaced).
    foNotifyDirname = 0x02,    ///< A subfolder is created, deleted or renamed (folder mode only).
    foNotifyAttributes = 0x04, ///< Permission bits or file type change.
    foNotifySize = 0x08,       ///< The size changes.
    foNotifyLastWrite = 0x10,  ///< The modification time changes.
    foNotifyLastAccess = 0x20, ///< The access time changes.
    foNotifyCreation = 0x40,   ///< The birth time changes (a file is created anew).
    foNotifySecurity = 0x80,   ///< Owner or permissions change (folder mode only).
  };
  Q_DECLARE_FLAGS(TOrloFileNotifyOptions, TOrloFileNotifyOption)
  Q_FLAG(TOrloFileNotifyOptions)

  /// A stopped watcher with `Options` [foNotifyFilename, foNotifyDirname, foNotifyLastWrite], no subtree and
  /// neither a folder nor a file. Its hidden window and timer belong to the calling thread.
  explicit TOrloFileNotification(QObject *AOwner = nullptr);
  /// Stops watching (joining the watch thread) and destroys the window and the timer.
  ~TOrloFileNotification() override;
  TOrloFileNotification(const TOrloFileNotification &) = delete;
  TOrloFileNotification &operator=(const TOrloFileNotification &) = delete;

  /// Fired on the owner's thread, with the watcher as sender, after a burst of changes has been handled.
  const TNotifyEvent &OnChanged() const { return FOnChanged; }
  void SetOnChanged(const TNotifyEvent &Value) { FOnChanged = Value; }

  /// The changes to report. Stored only: a running watch keeps the options it was started with.
  TOrloFileNotifyOptions Options() const { return FOptions; }
  void SetOptions(TOrloFileNotifyOptions Value) { FOptions = Value; }
  /// Watch the folder's whole subtree, subfolders created later included (folder mode only). Stored only.
  bool Subtree() const { return FSubtree; }
  void SetSubtree(bool Value) { FSubtree = Value; }
  /// The folder to watch. Setting a different value empties `FileName`. Stored only.
  QString Directory() const { return FDirectory; }
  void SetDirectory(const QString &Value);
  /// The one file to watch (file mode when not empty). Setting a different value empties `Directory`.
  /// Stored only.
  QString FileName() const { return FFileName; }
  void SetFileName(const QString &Value);

  /// True between `Start` and `Stop`, also when the folder could not be watched (which is logged as a
  /// warning: no change is then ever reported).
  bool Enabled() const { return FStarted; }
  /// `Start` or `Stop`; nothing when Value equals `Enabled`.
  void SetEnabled(bool Value);

  /// Starts a watch thread with the current folder or file, options and subtree setting; nothing when
  /// started. A folder that cannot be watched (missing, not a folder, no access, empty path, no inotify
  /// resources left) is logged as a warning and the watcher still counts as started. Never throws for such
  /// folders.
  void Start();
  /// Ends the watch thread and drops changes not yet reported; nothing when stopped.
  void Stop();

protected:
  /// Fires `OnChanged` when it is assigned. Descendants may override it.
  virtual void DoChanged();

private:
  void WndProc(TMessage &Message);
  void NotifyTimerTick(QObject *Sender);

  bool FStarted = false;
  bool FSubtree = false;
  TOrloFileNotifyOptions FOptions = TOrloFileNotifyOptions(foNotifyFilename | foNotifyDirname | foNotifyLastWrite);
  QString FDirectory;
  QString FFileName;
  TNotifyEvent FOnChanged;
  std::unique_ptr<TDirThread> FDirThread;
  std::unique_ptr<THiddenWindow> FHandle;
  std::mutex FLock;
  std::unique_ptr<TThreadTimer> FFileNotifyTimer;
  /// Numbers the watches, so that messages a stopped watch left in the queue are recognised and dropped.
  quintptr FWatchNumber = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TOrloFileNotification::TOrloFileNotifyOptions)

using TOrloFileNotifyOption = TOrloFileNotification::TOrloFileNotifyOption;
using TOrloFileNotifyOptions = TOrloFileNotification::TOrloFileNotifyOptions;

inline constexpr TOrloFileNotifyOption foNotifyFilename = TOrloFileNotification::foNotifyFilename;
inline constexpr TOrloFileNotifyOption foNotifyDirname = TOrloFileNotification::foNotifyDirname;
inline constexpr TOrloFileNotifyOption foNotifyAttributes = TOrloFileNotification::foNotifyAttributes;
inline constexpr TOrloFileNotifyOption foNotifySize = TOrloFileNotification::foNotifySize;
inline constexpr TOrloFileNotifyOption foNotifyLastWrite = TOrloFileNotification::foNotifyLastWrite;
inline constexpr TOrloFileNotifyOption foNotifyLastAccess = TOrloFileNotification::foNotifyLastAccess;
inline constexpr TOrloFileNotifyOption foNotifyCreation = TOrloFileNotification::foNotifyCreation;
inline constexpr TOrloFileNotifyOption foNotifySecurity = TOrloFileNotification::foNotifySecurity;

/// The sum of the change-notification filter flag values of the options: 1 file name, 2 folder name,
/// 4 attributes, 8 size, 16 last write, 32 last access, 64 creation, 256 security.
quint32 OptionsToNotifyFilter(TOrloFileNotifyOptions Options);
