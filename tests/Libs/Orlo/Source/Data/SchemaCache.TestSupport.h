// A connection on a database file in a temporary folder, with an attached schema file beside it, for the
// tests of the DDL cache, the schema model and the schema report.
#pragma once

#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.TestLibraries.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace SchemaCacheTest {

class TSchemaFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(&SQLiteTestLibraries::SharedSQLiteDriver());
    Db->SetFileName(Dir.filePath(QStringLiteral("main.db")));
    Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
  }

  /// Attaches a new file "<Name>.db" as schema Name.
  void Attach(const QString &Name) {
    Db->Execute(QStringLiteral("attach '%1' as %2").arg(AttachedFile(Name), Name));
  }
  QString AttachedFile(const QString &Name) const { return Dir.filePath(Name + QStringLiteral(".db")); }

  /// Overwrites a database file with bytes that are no database.
  void Spoil(const QString &FileName) {
    QFile File(FileName);
    ASSERT_TRUE(File.open(QIODevice::ReadWrite));
    const QByteArray Garbage(8192, 'x');
    File.write(Garbage);
    File.close();
  }

  QTemporaryDir Dir;
  std::unique_ptr<TDLSQLiteDatabase> Db;
};

} // namespace SchemaCacheTest
