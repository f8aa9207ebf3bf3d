/*
 * Checks that encryption keys are stored sealed under a master key file and can be opened again
 * only with that same file. Sealing creates the private folder and the master key when they are
 * absent, while opening never creates them. Both calls return an optional: no value means refusal,
 * which is different from an empty key. The remaining tests prepare master key files or folders
 * that must be refused and expect no value back.
 */
#include "Tessera.KeyProtection.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

/// A private data home per test: the master key lives in "<home>/Tessera/Meridian 5 - 64bit/Settings/".
class KeyProtection : public ::testing::Test {
protected:
  // Only names the settings folder; creating it with the right mode is left to the code under
  // test.
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FDataHome.emplace("XDG_DATA_HOME", QFile::encodeName(FDir.path()));
    FFolder = FDir.path() + QStringLiteral("/Tessera/Meridian 5 - 64bit/Settings");
  }

  QString KeyFile() const { return FFolder + QStringLiteral("/.keystore"); }
  // Returns the permission bits without the file type, or -1 when the path cannot be examined,
  // which matches no expected mode. A link is followed to its target.
  static int Mode(const QString &Path) {
    struct stat Info {};
    return ::stat(QFile::encodeName(Path).constData(), &Info) == 0 ? int(Info.st_mode & 07777) : -1;
  }

  QTemporaryDir FDir;
  std::optional<TestSupport::TScopedEnv> FDataHome;
  QString FFolder;
};

TEST_F(KeyProtection, SealedKeysOpenAgainAndNeverShowTheKey) {
  EXPECT_EQ(MasterKeyFileName(), KeyFile());
  // Quotes and a letter outside ASCII show that the text comes back unchanged through its
  // encoding.
  const QString Key = QStringLiteral("x'00A1B2' caf\u00e9 \"quoted\"");
  const std::optional<QString> First = ProtectKey(Key);
  ASSERT_TRUE(First.has_value());
  EXPECT_TRUE(IsProtectedKey(*First));
  EXPECT_TRUE(First->startsWith(QLatin1String("TMPROT1:")));
  EXPECT_FALSE(First->contains(QStringLiteral("A1B2")));
  // A fresh nonce per value: the same key never gives the same text twice.
  const std::optional<QString> Second = ProtectKey(Key);
  ASSERT_TRUE(Second.has_value());
  EXPECT_NE(*First, *Second);
  EXPECT_EQ(UnprotectKey(*First), Key);
  EXPECT_EQ(UnprotectKey(*Second), Key);

  // The master key: 32 bytes only its owner may use, in a folder only its owner may enter.
  EXPECT_EQ(QFileInfo(KeyFile()).size(), 32);
  EXPECT_EQ(Mode(KeyFile()), 0600);
  EXPECT_EQ(Mode(FFolder), 0700);
  // The hidden flag is needed because the key file's name begins with a dot; the one entry counted
  // is that file.
  EXPECT_EQ(QDir(FFolder).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";

  // Plain values of older files come back as they are; empty stays empty.
  EXPECT_EQ(UnprotectKey(QStringLiteral("x'0102'")), QStringLiteral("x'0102'"));
  // Comparing with a plain string also rules out a missing value, so an empty key counts as
  // success and not as a refusal.
  EXPECT_EQ(ProtectKey(QString()), QString());
  EXPECT_EQ(UnprotectKey(QString()), QString());
}

TEST_F(KeyProtection, ValuesThatCannotBeOpenedGiveNothing) {
  const std::optional<QString> Sealed = ProtectKey(QStringLiteral("secret"));
  ASSERT_TRUE(Sealed.has_value());
  QString Tampered = *Sealed;
  const qsizetype Middle = Tampered.size() / 2;
  // The new letter always differs from the old one: A becomes B and anything else becomes A. Both
  // are valid Base64 letters, so decoding alone does not reveal the change.
  Tampered[Middle] = Tampered[Middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  EXPECT_EQ(UnprotectKey(Tampered), std::nullopt);
  EXPECT_EQ(UnprotectKey(QStringLiteral("TMPROT1:not base64 at all!")), std::nullopt);
  // Valid Base64, but four letters hold only three bytes, too few for a sealed value.
  EXPECT_EQ(UnprotectKey(QStringLiteral("TMPROT1:AAAA")), std::nullopt);

  // Another master key (the old one lost): the value stays closed, and opening never makes a key.
  ASSERT_TRUE(QFile::remove(KeyFile()));
  EXPECT_EQ(UnprotectKey(*Sealed), std::nullopt);
  // Has to be checked before the next ProtectKey call, which creates a new master key.
  EXPECT_FALSE(QFileInfo::exists(KeyFile()));
  ASSERT_TRUE(ProtectKey(QStringLiteral("other")).has_value());
  EXPECT_EQ(UnprotectKey(*Sealed), std::nullopt);
}

TEST_F(KeyProtection, KeyIsNotSealedUnderAMasterKeyOthersCouldUse) {
  struct Case {
    const char *Name;
    // Builds the faulty state from paths that do not exist yet, so each function first creates the
    // parent folders it needs.
    std::function<void(const QString &Folder, const QString &KeyFile)> Prepare;
  };
  const Case Cases[] = {
      {"KeyFileReadableByOthers",
       [](const QString &, const QString &File) {
         ASSERT_TRUE(QDir().mkpath(QFileInfo(File).absolutePath()));
         ASSERT_TRUE(TestSupport::WriteFile(File, QByteArray(32, 'k')));
         // Size and content are acceptable, so the mode is the only reason to refuse. It is set
         // explicitly because the mode of a new file depends on the umask.
         ASSERT_EQ(::chmod(QFile::encodeName(File).constData(), 0644), 0);
       }},
      {"KeyFileOfWrongSize",
       [](const QString &, const QString &File) {
         ASSERT_TRUE(QDir().mkpath(QFileInfo(File).absolutePath()));
         // One byte short, with the correct mode, so that only the size can be at fault.
         ASSERT_TRUE(TestSupport::WriteFile(File, QByteArray(31, 'k')));
         ASSERT_EQ(::chmod(QFile::encodeName(File).constData(), 0600), 0);
       }},
      {"KeyFileIsASymlink",
       [](const QString &Folder, const QString &File) {
         ASSERT_TRUE(QDir().mkpath(Folder));
         const QString Target = Folder + QStringLiteral("/elsewhere");
         ASSERT_TRUE(TestSupport::WriteFile(Target, QByteArray(32, 'k')));
         // The target would pass as a master key by itself; only reaching it through a link is
         // wrong.
         ASSERT_EQ(::chmod(QFile::encodeName(Target).constData(), 0600), 0);
         ASSERT_TRUE(QFile::link(Target, File));
       }},
      {"KeyFileIsAFolder", [](const QString &, const QString &File) { ASSERT_TRUE(QDir().mkpath(File)); }},
      {"FolderIsAFile",
       [](const QString &Folder, const QString &) {
         ASSERT_TRUE(QDir().mkpath(QFileInfo(Folder).absolutePath()));
         ASSERT_TRUE(TestSupport::WriteFile(Folder, QByteArray("x")));
       }},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new folder for each case keeps the files prepared by one from affecting the next.
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Folder = Dir.path() + QStringLiteral("/Settings");
    const QString File = Folder + QStringLiteral("/.keystore");
    C.Prepare(Folder, File);
    EXPECT_EQ(ProtectKey(QStringLiteral("secret"), File), std::nullopt);
    EXPECT_EQ(UnprotectKey(QStringLiteral("TMPROT1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), File), std::nullopt);
  }
}

TEST_F(KeyProtection, FolderOfAnotherUserIsRefusedAndOwnOpenFolderIsClosed) {
  ASSERT_TRUE(QDir().mkpath(FFolder));
  // The user's own folder with too wide a mode is repaired, from 0755 to 0700, and not refused.
  ASSERT_EQ(::chmod(QFile::encodeName(FFolder).constData(), 0755), 0);
  ASSERT_TRUE(ProtectKey(QStringLiteral("secret")).has_value());
  EXPECT_EQ(Mode(FFolder), 0700);

  // The checks above have already run at this point; without root only the part about another
  // owner is skipped.
  if (::geteuid() != 0)
    GTEST_SKIP() << "handing a folder to another user needs root";
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const QString Foreign = Dir.path() + QStringLiteral("/Settings");
  ASSERT_TRUE(QDir().mkpath(Foreign));
  ASSERT_EQ(::chown(QFile::encodeName(Foreign).constData(), 65534, 65534), 0);
  QString ErrorText;
  // Called directly because it gives the reason as text, while ProtectKey only returns no value.
  EXPECT_FALSE(EnsurePrivateFolder(Foreign, ErrorText));
  EXPECT_TRUE(ErrorText.contains(QStringLiteral("another user"))) << ErrorText.toStdString();
  EXPECT_EQ(ProtectKey(QStringLiteral("secret"), Foreign + QStringLiteral("/.keystore")), std::nullopt);
  // The refusal must come before anything is written into the other user's folder.
  EXPECT_FALSE(QFileInfo::exists(Foreign + QStringLiteral("/.keystore")));
}

} // namespace
