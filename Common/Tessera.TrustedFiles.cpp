/*
 * Decides from a single stat call, so type, owner and mode all describe the same file.
 */
#include "Tessera.TrustedFiles.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

bool IsTrustedLibrary(const QString &LibraryName) {
  if (LibraryName.isEmpty())
    return false;
  if (!LibraryName.contains(QLatin1Char('/')))
    return true;
  struct stat Info {};
  if (stat(QFile::encodeName(LibraryName).constData(), &Info) != 0)
    return false;
  if (!S_ISREG(Info.st_mode))
    return false;
  if (Info.st_uid != getuid() && Info.st_uid != 0)
    return false;
  // Mode 0755 passes; 0775 fails on the group bit.
  return (Info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
