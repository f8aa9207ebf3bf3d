// A database file in a temporary folder with its schema model, for the designer tests, and the wait for the
// editors' queued script updates.
#pragma once

#include "Orlo.SQLite3.Database.h"
#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.SQLite3.SQLGen.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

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

/// The design savepoint's statements as the generator writes them.
inline QString SavepointStatement() { return GetSavepointSQL(QStringLiteral("tessera_apply_design_transaction")); }
inline QString ReleaseStatement() { return GetReleaseSQL(QStringLiteral("tessera_apply_design_transaction")); }

/// One driver of Debian's SQLite for the whole run.
inline TSQLite3Driver &SharedDriver() {
  static auto *Driver = [] {
    auto *D = new TSQLite3Driver;
    D->SetManagesKeywords(false);
    D->sqlite3drv_load_library(QStringLiteral("libsqlite3.so.0"));
    return D;
  }();
  return *Driver;
}

/// Lets the main thread's event loop handle what is queued (the editors' deferred script updates run with
/// delay 0), a fixed number of rounds; the connection's own periodic calls stay scheduled. True for use in
/// ASSERT_TRUE.
inline bool Settle() {
  for (int Round = 0; Round < 20; ++Round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

/// A database file built from a script, with its schema model refreshed.
class TDesignDb {
public:
  explicit TDesignDb(const QString &Script = QString()) {
    Db = std::make_unique<TDLSQLiteDatabase>();
    Db->SetSQLite3Driver(&SharedDriver());
    Db->SetFileName(Dir.filePath(QStringLiteral("design.db")));
    Db->CreateDatabase(0, 4096, QStringLiteral("UTF-8"), QByteArray());
    if (!Script.isEmpty())
      Db->Execute(Script);
    Model = std::make_unique<TDLSQLiteMetadata>();
    Model->SetDatabase(Db.get());
    Model->Refresh();
  }
  ~TDesignDb() {
    Model.reset();
    Db.reset();
  }
  TDesignDb(const TDesignDb &) = delete;
  TDesignDb &operator=(const TDesignDb &) = delete;

  TSQLiteViewInfo *View(const QString &Name) const {
    TBaseViewInfo *Info = nullptr;
    return Model->FindView(Name, Info) ? qobject_cast<TSQLiteViewInfo *>(Info) : nullptr;
  }
  TSQLiteVirtualTableInfo *VirtualTable(const QString &Name) const {
    for (TSQLiteVirtualTableInfo *Info : *Model->VirtualTables())
      if (Info->TableName() == Name)
        return Info;
    return nullptr;
  }
  /// The first column of every row of SQL, as text.
  QStringList Column(const QString &SQL) const {
    QStringList Result;
    Db->GetColumnValues(SQL, Result, 0);
    return Result;
  }
  /// Every schema object as "type|name|sql", ordered by name.
  QStringList Schema() const {
    return Column(QStringLiteral("select type || '|' || name || '|' || ifnull(sql, '') from sqlite_schema "
                                 "order by name"));
  }

  QTemporaryDir Dir;
  std::unique_ptr<TDLSQLiteDatabase> Db;
  std::unique_ptr<TDLSQLiteMetadata> Model;
};

/// The statements of a change script (each ends with ";" and an empty line), without that ending.
inline QStringList Statements(const QString &Script) {
  QStringList Result = Script.split(QStringLiteral(";\r\n\r\n"), Qt::SkipEmptyParts);
  for (QString &Statement : Result)
    Statement = Statement.trimmed();
  return Result;
}

/// The first Words words of every statement, upper-cased, one text per statement.
inline QStringList Heads(const QStringList &Statements, int Words) {
  QStringList Result;
  for (const QString &Statement : Statements)
    Result.append(Statement.simplified().section(QLatin1Char(' '), 0, Words - 1).toUpper());
  return Result;
}

} // namespace DesignerTest
