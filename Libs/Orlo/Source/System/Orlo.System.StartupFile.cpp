/*
 * Works out the executable's path and derives its folder and the start-up file from it. An
 * override kept under a mutex comes first, then Qt's answer once the application object exists,
 * then the /proc link.
 */
#include "Orlo.System.StartupFile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <mutex>

namespace {

struct TExecutableState {
  std::mutex Lock;
  QString FileName;
};

TExecutableState &ExecutableState() {
  static TExecutableState State;
  return State;
}

} // namespace

QString ExecutableFileName() {
  {
    TExecutableState &State = ExecutableState();
    const std::lock_guard<std::mutex> Guard(State.Lock);
    if (!State.FileName.isEmpty())
      return State.FileName;
  }
  if (QCoreApplication::instance())
    return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void SetExecutableFileName(const QString &FileName) {
  TExecutableState &State = ExecutableState();
  const std::lock_guard<std::mutex> Guard(State.Lock);
  State.FileName = FileName;
}

QString ExecutableFolder() {
  const QString FileName = ExecutableFileName();
  // Without a slash lastIndexOf gives -1, so the folder is empty; "/opt/app/run" gives
  // "/opt/app/".
  return FileName.left(FileName.lastIndexOf(QLatin1Char('/')) + 1);
}

QString StartupFileName() { return ExecutableFileName() + QStringLiteral(".ini"); }
