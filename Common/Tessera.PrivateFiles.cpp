/*
 * Writes bytes to a new file next to the target name, with access for its owner alone, and returns
 * 0 or the first error number. On success the file stays, closed, under the name left in
 * Temporary.
 */
#include "Tessera.PrivateFiles.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString ErrnoText(int Error) { return QString::fromLocal8Bit(std::strerror(Error)); }

int WritePrivateTemporaryFile(const QString &FileName, const QByteArray &Bytes, QByteArray &Temporary) {
  // mkostemp replaces the six trailing X's with a name no other file has, and creates the file exclusively.
  Temporary = QFile::encodeName(FileName) + ".tmp-" + QByteArray(6, 'X');
  const int Handle = ::mkostemp(Temporary.data(), O_CLOEXEC);
  if (Handle < 0)
    return errno;
  int Error = 0;
  if (::fchmod(Handle, S_IRUSR | S_IWUSR) != 0)
    Error = errno;
  qsizetype Done = 0;
  // A write may take fewer bytes than asked: if 4 of 10 go out, the next call sends 6 from offset
  // 4.
  while (Error == 0 && Done < Bytes.size()) {
    const ssize_t Count = ::write(Handle, Bytes.constData() + Done, size_t(Bytes.size() - Done));
    if (Count < 0 && errno == EINTR)
      continue;
    if (Count < 0)
      Error = errno;
    else if (Count == 0)
      Error = EIO;
    else
      Done += Count;
  }
  if (Error == 0 && ::fsync(Handle) != 0)
    Error = errno;
  if (::close(Handle) != 0 && Error == 0)
    Error = errno;
  // Error already holds the code, so a failing unlink cannot change what is returned.
  if (Error != 0)
    ::unlink(Temporary.constData());
  return Error;
}
