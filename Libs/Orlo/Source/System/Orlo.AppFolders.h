// The data-folder service: where library units find the per-user and the all-users data folders.
#pragma once

#include "Platform.Types.h"

#include <QString>

#include <memory>

/// The data folders of the program. Both answers end with "/". Implementations may be called from any thread.
class IAppFolders {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{9E11EBD3-F901-4349-920E-CE48531CCDAB}");

  virtual ~IAppFolders() = default;
  /// The folder for data shared by all users. Throws ECustomException when it cannot be determined.
  virtual QString GetCommonDataPath() = 0;
  /// The folder for the current user's data. Throws ECustomException when it cannot be determined (no home).
  virtual QString GetUserDataPath() = 0;
};

/// The base folder service: the bare XDG folders (`GetCommonAppDataFolder`, `GetAppDataFolder`) with "/"
/// added and `GetAppDir` appended, or the executable's folder when `IsPortable`. The folders are computed anew
/// on every call; nothing is created.
class TAppFolders : public IAppFolders {
public:
  /// False in this class.
  virtual bool IsPortable();
  /// The application's relative sub-folder below the shell folder, ending with "/", or empty. Empty here.
  virtual QString GetAppDir();
  /// Portable: `ExecutableFolder()`; otherwise `GetCommonAppDataFolder()` + "/" + `GetAppDir()`.
  QString GetCommonDataPath() override;
  /// Portable: `ExecutableFolder()`; otherwise `GetAppDataFolder()` + "/" + `GetAppDir()`. Throws
  /// ECustomException when there is no usable home.
  QString GetUserDataPath() override;
};

/// The process-wide folder service, or nullptr before `RegisterOrloSystem` sets the base `TAppFolders` and
/// after `UnregisterOrloSystem` clears it. The application replaces it with its own service right after
/// `RegisterOrloSystem` (see Tessera.Registration.h). Any thread.
std::shared_ptr<IAppFolders> AppFolders();
/// Replaces the process-wide folder service (nullptr clears it). The previous one is released.
void SetAppFolders(const std::shared_ptr<IAppFolders> &Folders);

/// The unit's initialization: installs a base `TAppFolders` as `AppFolders`. Called by `RegisterOrloSystem`.
void InitializeAppFolders();
/// The unit's finalization: clears `AppFolders`. Called by `UnregisterOrloSystem`.
void FinalizeAppFolders();
