// Helpers of the designer tests: a database file with its schema model on one of Debian's engines, deferred
// calls run to the end, and the rows and schema rows of a database read as text.
#pragma once

#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.System.Async.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

/// Readable test output for texts and lists of texts (found by argument-dependent lookup).
inline void PrintTo(const QString &Text, std::ostream *Out) { *Out << '"' << Text.toStdString() << '"'; }
inline void PrintTo(const QStringList &List, std::ostream *Out) {
  *Out << "{";
  for (const QString &Text : List)
    *Out << "\n  \"" << Text.toStdString() << '"';
  *Out << " }";
}

namespace DesignerTest {

/// Debian's SQLite 3.40 and Debian's SQLCipher 3 (SQLite 3.15), by the names the system loader finds.
inline QString SQLiteLibrary() { return QStringLiteral("libsqlite3.so.0"); }
inline QString SQLCipher3Library() { return QStringLiteral("libsqlcipher.so.0"); }
inline bool HasSQLCipher3() { return QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/libsqlcipher.so.0")); }

/// One driver per library, loaded once for the whole run.
inline TSQLite3Driver &SharedDriver(const QString &Library) {
  static TSQLite3Driver *SQLite = nullptr;
  static TSQLite3Driver *SQLCipher = nullptr;
  TSQLite3Driver *&Slot = Library == SQLiteLibrary() ? SQLite : SQLCipher;
  if (Slot == nullptr) {
    Slot = new TSQLite3Driver;
    Slot->SetManagesKeywords(false);
    Slot->sqlite3drv_load_library(Library);
  }
  return *Slot;
}

/// Runs the main thread's pending deferred calls (and those they queue in turn).
inline void RunDeferredCalls() {
  for (int Round = 0; Round < 4; ++Round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

/// A database file in a temporary folder on one engine, with its schema model.
class TDesignerDatabase {
public:
  explicit TDesignerDatabase(const QString &Library = SQLiteLibrary()) {
    Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(&SharedDriver(Library));
    Db->SetFileName(Dir.filePath(QStringLiteral("main.db")));
    Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    Model = std::make_unique<TDLSQLiteMetadata>();
    Model->SetDatabase(Db.get());
  }
  ~TDesignerDatabase() {
    Model.reset();
    Db.reset();
  }
  TDesignerDatabase(const TDesignerDatabase &) = delete;
  TDesignerDatabase &operator=(const TDesignerDatabase &) = delete;

  /// The table of the model named Name, or null.
  TSQLiteTableInfo *Table(const QString &Name) const {
    TBaseTableInfo *Info = nullptr;
    return Model->FindTable(Name, Info) ? qobject_cast<TSQLiteTableInfo *>(Info) : nullptr;
  }

  /// Every row of Query, its columns as text joined by "|" (NULL as "<null>", with the storage class).
  QStringList Rows(const QString &Query) const {
    QStringList Result;
    TSQLite3Driver &Driver = *Db->SQLite3Driver();
    sqlite3_stmt *Statement = nullptr;
    Db->PrepareStatementChecked(Query, Statement);
    while (Driver.sqlite3_step(Statement) == 100) {
      QStringList Columns;
      for (int Column = 0; Column < Driver.sqlite3_column_count(Statement); ++Column) {
        const auto *Text = Driver.sqlite3_column_text(Statement, Column);
        Columns.append(Text == nullptr ? QStringLiteral("<null>")
                                       : QString::fromUtf8(reinterpret_cast<const char *>(Text)));
      }
      Result.append(Columns.join(QLatin1Char('|')));
    }
    Driver.sqlite3_finalize(Statement);
    return Result;
  }

  /// The first column of the first row of Query.
  QString Value(const QString &Query) const {
    const QStringList Result = Rows(Query);
    return Result.isEmpty() ? QString() : Result.first().section(QLatin1Char('|'), 0, 0);
  }

  QTemporaryDir Dir;
  std::unique_ptr<TDLSQLiteDatabase> Db;
  std::unique_ptr<TDLSQLiteMetadata> Model;
};

} // namespace DesignerTest
