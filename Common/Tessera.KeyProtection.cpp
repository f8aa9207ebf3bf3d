/*
 * Seals key texts with AES-256-GCM under a per-user master key file and opens them again. Sealing
 * obtains the master key, making folder and file on first use, encrypts, and returns marker plus
 * Base64; opening runs the same path backwards and leaves a missing master key missing. Failures
 * are logged and come back as an empty optional. The variants without a file name add the default
 * path and turn its exception into the same empty result.
 */
#include "Tessera.KeyProtection.h"

#include "Tessera.Folders.h"
#include "Tessera.PrivateFiles.h"

#include "Orlo.System.Logging.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MasterKeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
// Binds every sealed value to this format, so that bytes sealed for another purpose do not open as a key.
constexpr char AssociatedData[] = "TMPROT1";

/// Key bytes that are wiped when they go.
class TSecretBytes {
public:
  TSecretBytes() = default;
  ~TSecretBytes() { Wipe(); }
  TSecretBytes(const TSecretBytes &) = delete;
  TSecretBytes &operator=(const TSecretBytes &) = delete;

  QByteArray &Bytes() { return FBytes; }
  const unsigned char *Data() const { return reinterpret_cast<const unsigned char *>(FBytes.constData()); }
  // The bytes must not be shared with another QByteArray when this runs: data() would then detach,
  // and the overwrite would reach a fresh copy instead of the key. The overwrite comes before
  // clear(), which merely releases the memory.
  void Wipe() {
    if (!FBytes.isEmpty())
      OPENSSL_cleanse(FBytes.data(), size_t(FBytes.size()));
    FBytes.clear();
  }

private:
  QByteArray FBytes;
};

struct TCipherContextFree {
  void operator()(EVP_CIPHER_CTX *Context) const { EVP_CIPHER_CTX_free(Context); }
};
using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, TCipherContextFree>;

void LogProblem(const QString &Text) {
  TLogging::Log(Text);
  qWarning("%s", qUtf8Printable(Text));
}

/// Reads the master key from FileName when it is a regular file of the user's own, of exactly the key's size,
/// that nobody else may use. ENOENT in Error when the file does not exist.
bool ReadMasterKey(const QString &FileName, TSecretBytes &Key, int &Error, QString &ErrorText) {
  Error = 0;
  ErrorText.clear();
  const QByteArray Path = QFile::encodeName(FileName);
  // O_NOFOLLOW makes open fail when the last path component is a symbolic link. The checks below
  // use fstat on this handle and not the path, so they describe the very file that is read, even
  // if the name is replaced meanwhile.
  const int Handle = ::open(Path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (Handle < 0) {
    Error = errno;
    ErrorText = ErrnoText(Error);
    return false;
  }
  struct stat Info {};
  bool Usable = ::fstat(Handle, &Info) == 0;
  if (!Usable)
    ErrorText = ErrnoText(errno);
  else if (!S_ISREG(Info.st_mode) || Info.st_size != MasterKeySize)
    ErrorText = QStringLiteral("not a key file of %1 bytes").arg(MasterKeySize);
  else if (Info.st_uid != ::geteuid())
    ErrorText = QStringLiteral("owned by another user");
  else if ((Info.st_mode & 077) != 0)
    ErrorText = QStringLiteral("other users may read or write it");
  if (!ErrorText.isEmpty())
    Usable = false;
  if (Usable) {
    Key.Bytes().resize(MasterKeySize);
    qsizetype Done = 0;
    // read may deliver fewer bytes than asked for, so it repeats until all 32 are in. An
    // interrupted call is retried, while 0 means the file ended early, for instance because it was
    // cut after fstat.
    while (Done < MasterKeySize) {
      const ssize_t Count = ::read(Handle, Key.Bytes().data() + Done, size_t(MasterKeySize - Done));
      if (Count < 0 && errno == EINTR)
        continue;
      if (Count <= 0) {
        ErrorText = Count < 0 ? ErrnoText(errno) : QStringLiteral("the file is shorter than its size");
        Usable = false;
        break;
      }
      Done += Count;
    }
  }
  ::close(Handle);
  // A read that failed half way leaves some key bytes behind; the caller gets an empty key with
  // the false result.
  if (!Usable)
    Key.Wipe();
  return Usable;
}

/// Writes a new random master key under FileName. A key that another process made first is kept: the new one
/// is written to a temporary file and linked to the name only when the name is free.
bool CreateMasterKey(const QString &FileName, QString &ErrorText) {
  TSecretBytes Key;
  Key.Bytes().resize(MasterKeySize);
  if (RAND_bytes(reinterpret_cast<unsigned char *>(Key.Bytes().data()), MasterKeySize) != 1) {
    ErrorText = QStringLiteral("no random bytes available");
    return false;
  }
  QByteArray Temporary;
  const int Error = WritePrivateTemporaryFile(FileName, Key.Bytes(), Temporary);
  if (Error != 0) {
    ErrorText = ErrnoText(Error);
    return false;
  }
  bool Written = true;
  // link fails with EEXIST when the name is taken, so of two processes starting together the first
  // one's key stays. That counts as success here, because GetMasterKey reads the file again and
  // gets the winner's key. A rename would replace it, and values sealed under the first key could
  // no longer be opened.
  if (::link(Temporary.constData(), QFile::encodeName(FileName).constData()) != 0 && errno != EEXIST) {
    ErrorText = ErrnoText(errno);
    Written = false;
  }
  ::unlink(Temporary.constData());
  return Written;
}

/// The usable master key of MasterKeyFile, made first when Create is set and the file does not exist.
bool GetMasterKey(const QString &MasterKeyFile, bool Create, TSecretBytes &Key) {
  QString ErrorText;
  // The folder is made or closed to others on the sealing path alone; opening a value leaves it
  // untouched.
  if (Create && !EnsurePrivateFolder(QFileInfo(MasterKeyFile).absolutePath(), ErrorText)) {
    LogProblem(QStringLiteral("No master key for stored encryption keys: %1").arg(ErrorText));
    return false;
  }
  int Error = 0;
  if (ReadMasterKey(MasterKeyFile, Key, Error, ErrorText))
    return true;
  // A key is made for ENOENT and for no other error. A file that exists but was refused stays as
  // it is, since replacing it would lose the values sealed under it.
  if (Create && Error == ENOENT) {
    if (CreateMasterKey(MasterKeyFile, ErrorText) && ReadMasterKey(MasterKeyFile, Key, Error, ErrorText))
      return true;
  }
  LogProblem(QStringLiteral("No master key for stored encryption keys in \"%1\": %2").arg(MasterKeyFile, ErrorText));
  return false;
}

// The result is nonce, ciphertext and tag in one array. A key text of 5 bytes gives 12 + 5 + 16 =
// 33 bytes, which ProtectKey turns into 44 Base64 characters behind the 8-character marker. Each
// call draws a new nonce, because GCM must not use one twice under the same key.
std::optional<QByteArray> Seal(const TSecretBytes &MasterKey, const QByteArray &Plain) {
  QByteArray Sealed(NonceSize + Plain.size() + TagSize, Qt::Uninitialized);
  auto *Out = reinterpret_cast<unsigned char *>(Sealed.data());
  if (RAND_bytes(Out, NonceSize) != 1)
    return std::nullopt;
  const TCipherContext Context(EVP_CIPHER_CTX_new());
  int Length = 0;
  int FinalLength = 0;
  // The order is fixed by the cipher interface: the nonce length is set before key and nonce, the
  // associated data goes in with a null output pointer, and the tag can be fetched once the final
  // step is done. Length is overwritten by the text's own update, so the associated data does not
  // shift the output.
  const bool Done =
      Context && EVP_EncryptInit_ex(Context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(Context.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
      EVP_EncryptInit_ex(Context.get(), nullptr, nullptr, MasterKey.Data(), Out) == 1 &&
      EVP_EncryptUpdate(Context.get(), nullptr, &Length,
                        reinterpret_cast<const unsigned char *>(AssociatedData), int(sizeof AssociatedData - 1)) == 1 &&
      EVP_EncryptUpdate(Context.get(), Out + NonceSize, &Length,
                        reinterpret_cast<const unsigned char *>(Plain.constData()), int(Plain.size())) == 1 &&
      EVP_EncryptFinal_ex(Context.get(), Out + NonceSize + Length, &FinalLength) == 1 &&
      EVP_CIPHER_CTX_ctrl(Context.get(), EVP_CTRL_GCM_GET_TAG, TagSize, Out + NonceSize + Plain.size()) == 1;
  if (!Done)
    return std::nullopt;
  return Sealed;
}

// Expects the layout that Seal writes, so anything shorter than 12 + 16 = 28 bytes is refused
// before the lengths are computed.
std::optional<QString> Open(const TSecretBytes &MasterKey, const QByteArray &Sealed) {
  if (Sealed.size() < NonceSize + TagSize)
    return std::nullopt;
  const auto *In = reinterpret_cast<const unsigned char *>(Sealed.constData());
  const int CipherLength = int(Sealed.size()) - NonceSize - TagSize;
  TSecretBytes Plain;
  // One byte more than the text, so that the output buffer is not empty for a ciphertext of length
  // 0.
  Plain.Bytes().resize(CipherLength + 1);
  auto *Out = reinterpret_cast<unsigned char *>(Plain.Bytes().data());
  // A separate copy, because setting the tag takes a non-const pointer. It must be set before the
  // final step, which compares it; the decrypted bytes are turned into a result after that
  // comparison has succeeded, not before.
  QByteArray Tag = Sealed.right(TagSize);
  const TCipherContext Context(EVP_CIPHER_CTX_new());
  int Length = 0;
  int FinalLength = 0;
  const bool Done =
      Context && EVP_DecryptInit_ex(Context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(Context.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
      EVP_DecryptInit_ex(Context.get(), nullptr, nullptr, MasterKey.Data(), In) == 1 &&
      EVP_DecryptUpdate(Context.get(), nullptr, &Length,
                        reinterpret_cast<const unsigned char *>(AssociatedData), int(sizeof AssociatedData - 1)) == 1 &&
      EVP_DecryptUpdate(Context.get(), Out, &Length, In + NonceSize, CipherLength) == 1 &&
      EVP_CIPHER_CTX_ctrl(Context.get(), EVP_CTRL_GCM_SET_TAG, TagSize, Tag.data()) == 1 &&
      EVP_DecryptFinal_ex(Context.get(), Out + Length, &FinalLength) == 1;
  if (!Done)
    return std::nullopt;
  return QString::fromUtf8(Plain.Bytes().constData(), CipherLength);
}

} // namespace

QString MasterKeyFileName() { return GetUserDataFolder() + QStringLiteral("Settings/.keystore"); }

bool IsProtectedKey(const QString &Stored) { return Stored.startsWith(QLatin1String(ProtectedKeyMarker)); }

std::optional<QString> ProtectKey(const QString &Key, const QString &MasterKeyFile) {
  if (Key.isEmpty())
    return QString();
  TSecretBytes MasterKey;
  if (!GetMasterKey(MasterKeyFile, true, MasterKey))
    return std::nullopt;
  // The UTF-8 form is held in a wiping buffer, so this copy of the key text is overwritten on
  // return, also when sealing fails.
  TSecretBytes Plain;
  Plain.Bytes() = Key.toUtf8();
  const std::optional<QByteArray> Sealed = Seal(MasterKey, Plain.Bytes());
  if (!Sealed) {
    LogProblem(QStringLiteral("An encryption key could not be sealed"));
    return std::nullopt;
  }
  return QLatin1String(ProtectedKeyMarker) + QString::fromLatin1(Sealed->toBase64());
}

std::optional<QString> ProtectKey(const QString &Key) {
  if (Key.isEmpty())
    return QString();
  // MasterKeyFileName throws without a usable home. The callers are promised an empty optional
  // instead, so the exception ends here.
  try {
    return ProtectKey(Key, MasterKeyFileName());
  } catch (const std::exception &E) {
    LogProblem(QStringLiteral("No master key for stored encryption keys: %1").arg(QString::fromUtf8(E.what())));
    return std::nullopt;
  }
}

std::optional<QString> UnprotectKey(const QString &Stored, const QString &MasterKeyFile) {
  if (!IsProtectedKey(Stored))
    return Stored;
  const QByteArray Text = Stored.mid(int(std::strlen(ProtectedKeyMarker))).toLatin1();
  // Decoding stops at the first invalid character. By default Qt skips such characters, and a
  // damaged value would surface later as a wrong master key.
  const QByteArray::FromBase64Result Decoded =
      QByteArray::fromBase64Encoding(Text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!Decoded) {
    LogProblem(QStringLiteral("A stored encryption key is damaged"));
    return std::nullopt;
  }
  TSecretBytes MasterKey;
  if (!GetMasterKey(MasterKeyFile, false, MasterKey))
    return std::nullopt;
  std::optional<QString> Key = Open(MasterKey, *Decoded);
  if (!Key)
    LogProblem(QStringLiteral("A stored encryption key could not be opened with the master key in \"%1\"")
                   .arg(MasterKeyFile));
  return Key;
}

std::optional<QString> UnprotectKey(const QString &Stored) {
  if (!IsProtectedKey(Stored))
    return Stored;
  try {
    return UnprotectKey(Stored, MasterKeyFileName());
  } catch (const std::exception &E) {
    LogProblem(QStringLiteral("No master key for stored encryption keys: %1").arg(QString::fromUtf8(E.what())));
    return std::nullopt;
  }
}

bool EnsurePrivateFolder(const QString &Folder, QString &ErrorText) {
  const QByteArray Path = QFile::encodeName(QDir::cleanPath(Folder));
  struct stat Info {};
  if (::stat(Path.constData(), &Info) != 0) {
    if (errno != ENOENT) {
      ErrorText = QStringLiteral("Failed to create folder: %1 (%2)").arg(Folder, ErrnoText(errno));
      return false;
    }
    // cleanPath drops a trailing separator first: "/a/b/" becomes "/a/b", whose parent is "/a".
    // Without it, absolutePath would answer "/a/b", and mkpath would make the folder itself with
    // ordinary permissions.
    const QString Parent = QFileInfo(QDir::cleanPath(Folder)).absolutePath();
    // EEXIST is accepted, since another process may have made the folder after the first stat. The
    // second stat fills Info again, so the type and owner checks below judge what is there now.
    if (!QDir().mkpath(Parent) || (::mkdir(Path.constData(), S_IRWXU) != 0 && errno != EEXIST) ||
        ::stat(Path.constData(), &Info) != 0) {
      ErrorText = QStringLiteral("Failed to create folder: %1").arg(Folder);
      return false;
    }
  }
  if (!S_ISDIR(Info.st_mode)) {
    ErrorText = QStringLiteral("Failed to create folder: %1 (a file of that name exists)").arg(Folder);
    return false;
  }
  if (Info.st_uid != ::geteuid()) {
    ErrorText = QStringLiteral("The folder %1 belongs to another user").arg(Folder);
    return false;
  }
  // The mask picks the group and other bits: 0755 leaves 055 and is set to 0700, while 0700 leaves
  // 0 and needs no call.
  if ((Info.st_mode & 077) != 0 && ::chmod(Path.constData(), S_IRWXU) != 0) {
    ErrorText = QStringLiteral("The folder %1 cannot be closed to other users (%2)").arg(Folder, ErrnoText(errno));
    return false;
  }
  return true;
}
