/*
 * Keeps one process-wide folder service behind a mutex and supplies its base implementation.
 * Callers get their own shared_ptr, so a service still in use outlives its replacement by
 * SetAppFolders.
 */
#include "Orlo.AppFolders.h"

#include "Orlo.System.StartupFile.h"
#include "ShFolderPath.h"

#include "Platform.SysUtils.h"

#include <mutex>
#include <utility>

namespace {

struct TAppFoldersState {
  std::mutex Lock;
  std::shared_ptr<IAppFolders> Folders;
};

TAppFoldersState &AppFoldersState() {
  static TAppFoldersState State;
  return State;
}

} // namespace

bool TAppFolders::IsPortable() { return false; }

QString TAppFolders::GetAppDir() { return QString(); }

QString TAppFolders::GetCommonDataPath() {
  if (IsPortable())
    return ExecutableFolder();
  return IncludeTrailingPathDelimiter(GetCommonAppDataFolder()) + GetAppDir();
}

QString TAppFolders::GetUserDataPath() {
  if (IsPortable())
    return ExecutableFolder();
  return IncludeTrailingPathDelimiter(GetAppDataFolder()) + GetAppDir();
}

std::shared_ptr<IAppFolders> AppFolders() {
  TAppFoldersState &State = AppFoldersState();
  const std::lock_guard<std::mutex> Guard(State.Lock);
  return State.Folders;
}

void SetAppFolders(const std::shared_ptr<IAppFolders> &Folders) {
  // Declared before the guard and so destroyed after it: if this was the last reference, the old
  // service's destructor runs with the mutex released and could itself call AppFolders without a
  // deadlock.
  std::shared_ptr<IAppFolders> Old;
  TAppFoldersState &State = AppFoldersState();
  const std::lock_guard<std::mutex> Guard(State.Lock);
  Old = std::exchange(State.Folders, Folders);
}

void InitializeAppFolders() { SetAppFolders(std::make_shared<TAppFolders>()); }

void FinalizeAppFolders() { SetAppFolders(nullptr); }
