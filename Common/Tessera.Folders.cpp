/*
 * Answers where the program keeps its data, from one process-wide portable flag. Start-up fills
 * the flag from the start-up file and then installs the folder service. The two path getters build
 * a temporary service object on each call, so they follow the flag at that moment, whichever
 * instance is installed.
 */
#include "Tessera.Folders.h"

#include "Orlo.System.StartupFile.h"

#include "Platform.IniFiles.h"

#include <QFileInfo>

#include <atomic>
#include <memory>

namespace {

// Function-local, so the flag exists from its first use, even when another static initializer asks
// first.
std::atomic<bool> &PortableState() {
  static std::atomic<bool> State{false};
  return State;
}

} // namespace

bool PortableMode() { return PortableState().load(); }

void SetPortableMode(bool Value) { PortableState().store(Value); }

bool ReadPortableSwitch() {
  const TIniFile StartupFile(StartupFileName());
  return StartupFile.ReadBool(QStringLiteral("Settings"), QStringLiteral("Portable"), false);
}

QString TesseraAppDir() {
  if constexpr (sizeof(void *) == 8)
    return QStringLiteral("Tessera/Meridian 5 - 64bit/");
  else
    return QStringLiteral("Tessera/Meridian 5 - 32bit/");
}

bool TTesseraAppFolders::IsPortable() { return PortableMode(); }

QString TTesseraAppFolders::GetAppDir() { return TesseraAppDir(); }

QString GetUserDataFolder() { return TTesseraAppFolders().GetUserDataPath(); }

QString GetCommonDataFolder() { return TTesseraAppFolders().GetCommonDataPath(); }

void InitializeTesseraFolders() {
  SetPortableMode(ReadPortableSwitch());
  SetAppFolders(std::make_shared<TTesseraAppFolders>());
  // Checked after the flag is set, because an executable folder without write access matters in
  // portable mode alone.
  if (PortableMode() && !QFileInfo(ExecutableFolder()).isWritable())
    qWarning("Portable mode is on, but the program's folder %s is not writable: settings and logs cannot be "
             "saved there.",
             qUtf8Printable(ExecutableFolder()));
}

void FinalizeTesseraFolders() {
  SetAppFolders(std::make_shared<TAppFolders>());
  SetPortableMode(false);
}
