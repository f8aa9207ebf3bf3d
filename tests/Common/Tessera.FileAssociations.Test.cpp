/*
 * Checks the list of file extensions a user can associate with the program, from reading the
 * registrations to writing changes back. Each test gets its own XDG folders and program path, so
 * registrations are made and read inside a temporary folder. A list is constructed after the
 * registrations it should show; selections are then changed on its items and reach the disk only
 * through Apply. The last test covers the change notices of a single item and the registration of
 * its class.
 */
#include "Tessera.FileAssociations.h"

#include "Orlo.System.RegFileType.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.StartupFile.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

/// Private XDG folders and a running program of its own for one test.
class FileAssociationList : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FRoot.isValid());
    FDataHome =
        std::make_unique<TestSupport::TScopedEnv>("XDG_DATA_HOME", FRoot.filePath(QStringLiteral("data")).toUtf8());
    FConfigHome =
        std::make_unique<TestSupport::TScopedEnv>("XDG_CONFIG_HOME", FRoot.filePath(QStringLiteral("config")).toUtf8());
    Exe = FRoot.filePath(QStringLiteral("bin/TesseraMeridian"));
    ASSERT_TRUE(TestSupport::WriteFile(Exe, "#!/bin/sh\n"));
    SetExecutableFileName(Exe);
  }
  // Clears the program path, which would otherwise still point into the removed temporary folder
  // for later tests in the same process.
  void TearDown() override { SetExecutableFileName(QString()); }

  QString Data(const QString &Relative) const { return FRoot.filePath(QStringLiteral("data/") + Relative); }

  // Turns the list into short texts that keep its order: a selected .db gives ".db+", an
  // unselected one ".db-".
  static QStringList Rows(const TFileAssociationList &List) {
    QStringList Result;
    for (const TFileAssociation *Item : List)
      Result << Item->Extension() + (Item->Selected() ? QStringLiteral("+") : QStringLiteral("-"));
    return Result;
  }

  // The comparison respects letter case, so ".db" does not find ".DB". The list keeps ownership of
  // the result, and callers use it without a null check, so they must ask for an extension the
  // list offers.
  static TFileAssociation *Find(const TFileAssociationList &List, const QString &Extension) {
    for (TFileAssociation *Item : List)
      if (Item->Extension() == Extension)
        return Item;
    return nullptr;
  }

  // Declared before the environment overrides, so it is destroyed after them and the folder
  // outlives the variables that point into it.
  QTemporaryDir FRoot;
  QString Exe;

private:
  std::unique_ptr<TestSupport::TScopedEnv> FDataHome;
  std::unique_ptr<TestSupport::TScopedEnv> FConfigHome;
};

} // namespace

TEST_F(FileAssociationList, OffersTheDatabaseExtensionsUnselectedWhenNothingIsRegistered) {
  const TFileAssociationList List;
  EXPECT_EQ(Rows(List), (QStringList{QStringLiteral(".db-"), QStringLiteral(".db3-"), QStringLiteral(".sqlite-")}));
  EXPECT_TRUE(List.FileExtensions().isEmpty());
}

TEST_F(FileAssociationList, ShowsOtherExtensionsOfTheProgramSelectedInSortedPlace) {
  // The .DB registration takes the place of the offered .db instead of adding a second row, and
  // keeps its own spelling. The .zzz type belongs to another program and must not show up.
  RegisterFileType(QStringLiteral(".S3DB"), QStringLiteral("other"), QStringLiteral("D"), QString(), Exe);
  RegisterFileType(QStringLiteral(".DB"), QStringLiteral("sqlitedb"), QStringLiteral("D"), QString(), Exe);
  RegisterFileType(QStringLiteral(".zzz"), QStringLiteral("foreign"), QStringLiteral("D"), QString(),
                   FRoot.filePath(QStringLiteral("bin/Other")));
  const TFileAssociationList List;
  // The order ignores letter case: .S3DB comes after .db3, and before .sqlite because 3 sorts
  // before q. A plain character comparison would put .S3DB ahead of .db3.
  EXPECT_EQ(Rows(List), (QStringList{QStringLiteral(".DB+"), QStringLiteral(".db3-"), QStringLiteral(".S3DB+"),
                                     QStringLiteral(".sqlite-")}));
}

TEST_F(FileAssociationList, ApplyRegistersAndUnregistersOnlyChangedItems) {
  TFileAssociationList List;
  Find(List, QStringLiteral(".db"))->SetSelected(true);
  Find(List, QStringLiteral(".db3"))->SetSelected(true);
  List.Apply();
  EXPECT_EQ(Rows(List), (QStringList{QStringLiteral(".db+"), QStringLiteral(".db3+"), QStringLiteral(".sqlite-")}));
  // Both extensions share the type sqlitedb and so one desktop entry, which is why a single file
  // is read for two selections.
  const QString Entry = QString::fromUtf8(
      TestSupport::ReadFile(Data(QStringLiteral("applications/") + FileTypeDesktopId(QStringLiteral("sqlitedb")))));
  EXPECT_TRUE(Entry.contains(QStringLiteral("Comment=SQLite Database\nIcon=tessera-meridian\nExec=%1 %f\n").arg(Exe)))
      << Entry.toStdString();

  // Only one of the two extensions is dropped. Its own MIME package must go, while the shared
  // desktop entry has to stay as long as .db3 uses it.
  Find(List, QStringLiteral(".db"))->SetSelected(false);
  List.Apply();
  EXPECT_EQ(Rows(List), (QStringList{QStringLiteral(".db-"), QStringLiteral(".db3+"), QStringLiteral(".sqlite-")}));
  EXPECT_FALSE(QFileInfo::exists(Data(QStringLiteral("mime/packages/orlo-extension-db.xml"))));
  EXPECT_TRUE(QFileInfo::exists(Data(QStringLiteral("applications/") + FileTypeDesktopId(QStringLiteral("sqlitedb")))))
      << "the program stays the handler for the other extension";

  // The file is deleted as a probe: the next Apply has nothing to change, so any write would bring
  // it back.
  ASSERT_TRUE(QFile::remove(FRoot.filePath(QStringLiteral("config/mimeapps.list"))));
  List.Apply();
  EXPECT_FALSE(QFileInfo::exists(FRoot.filePath(QStringLiteral("config/mimeapps.list")))) << "no change, no write";
  EXPECT_FALSE(QFileInfo::exists(Data(QStringLiteral("mime/packages/orlo-filetype-sqlitedb.xml"))))
      << "the standard type of SQLite files keeps the system's description";
}

TEST_F(FileAssociationList, ItemsAnnounceRealChangesOnly) {
  TFileAssociation Item;
  // A new item starts selected, so the first SetSelected(true) below changes nothing. Of the four
  // setter calls only two change a value, which gives the two expected names.
  EXPECT_TRUE(Item.Selected());
  QStringList Announced;
  QObject Observer;
  Item.AddObserver(TPropertyChangedEvent(&Observer, &Announced,
                                         [&Announced](QObject *, const QString &Name) { Announced << Name; }));
  Item.SetSelected(true);
  Item.SetSelected(false);
  Item.SetExtension(QStringLiteral(".db"));
  Item.SetExtension(QStringLiteral(".db"));
  EXPECT_EQ(Announced, (QStringList{QStringLiteral("Selected"), QStringLiteral("Extension")}));

  InitializeFileAssociations();
  EXPECT_EQ(GetClass(u"TFileAssociation"), &TFileAssociation::staticMetaObject);
  FinalizeFileAssociations();
  EXPECT_EQ(GetClass(u"TFileAssociation"), nullptr);
}
