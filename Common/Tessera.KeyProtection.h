// Protection of stored encryption keys: key texts sealed under the user's own master key before they are
// written to a file, and opened again when read.
#pragma once

#include <QString>

#include <optional>

/// The text that starts every protected key value. Anything else is a plain key text (as older settings files
/// hold it).
inline constexpr char ProtectedKeyMarker[] = "TMPROT1:";

/// The user's master key file: "Settings/.keystore" below the per-user data folder (`GetUserDataFolder`).
/// Throws ECustomException when there is no usable home. Any thread.
QString MasterKeyFileName();

/// True when Stored is a protected key value (it starts with `ProtectedKeyMarker`).
bool IsProtectedKey(const QString &Stored);

/// The protected form of Key: `ProtectedKeyMarker` followed by the Base64 text of a fresh 12-byte nonce, the
/// AES-256-GCM ciphertext of Key's UTF-8 bytes and the 16-byte tag, sealed under the master key in
/// MasterKeyFile. An empty Key gives an empty text. The master key is made (32 random bytes, mode 0600) when
/// the file does not exist; its folder is created with mode 0700, and an existing folder of the user's own
/// that others may enter is closed to them. std::nullopt (logged, without the key) when no master key can be
/// had: the folder or the file belongs to another user, the file is not a regular file of 32 bytes, others
/// may read or write it, or it cannot be made. Never throws. Main thread or any one thread at a time.
std::optional<QString> ProtectKey(const QString &Key, const QString &MasterKeyFile);
/// `ProtectKey` under `MasterKeyFileName()`; std::nullopt also when there is no usable home.
std::optional<QString> ProtectKey(const QString &Key);

/// The key text of Stored: a value without `ProtectedKeyMarker` is a plain key and comes back unchanged; a
/// protected value is opened with the master key in MasterKeyFile, which is never made here. std::nullopt
/// (logged, without the key) when a protected value cannot be opened: no usable master key, a damaged value,
/// or one sealed under another master key. Never throws.
std::optional<QString> UnprotectKey(const QString &Stored, const QString &MasterKeyFile);
/// `UnprotectKey` under `MasterKeyFileName()`; std::nullopt for a protected value also when there is no
/// usable home.
std::optional<QString> UnprotectKey(const QString &Stored);

/// Makes Folder (with any missing parents) when it does not exist, the folder itself with mode 0700; an
/// existing Folder owned by the current user that group or others may use gets mode 0700. False, with
/// ErrorText set, when the folder cannot be made, is no folder, belongs to another user or cannot be closed.
bool EnsurePrivateFolder(const QString &Folder, QString &ErrorText);
