// Helpers of the schema-model tests: models built in code and Debian's SQLite (through the driver) as the
// judge of generated DDL.
#pragma once

#include "Orlo.SQLite3.Driver.h"
#include "Orlo.SQLite3.MetadataInfo.h"
#include "Orlo.SQLite3.TestLibraries.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

#include <ostream>

/// Readable test output for texts and lists of texts (found by argument-dependent lookup).
inline void PrintTo(const QString &Text, std::ostream *Out) { *Out << '"' << Text.toStdString() << '"'; }
inline void PrintTo(const QStringList &List, std::ostream *Out) {
  *Out << "{";
  for (const QString &Text : List)
    *Out << "\n  \"" << Text.toStdString() << '"';
  *Out << " }";
}

namespace SchemaModelTest {

inline std::string Str(const QString &Text) { return Text.toStdString(); }
/// Lines as one text, one line each, so that test failures print readable strings.
inline std::string Lines(const QStringList &List) { return List.join(QLatin1Char('\n')).toStdString(); }

/// A fresh ":memory:" database of Debian's SQLite, opened through the shared driver and closed with the object.
class TOracleDb {
public:
  TOracleDb() : FDriver(SQLiteTestLibraries::SharedSQLiteDriver()) { FDriver.sqlite3_open(":memory:", &FDb); }
  ~TOracleDb() { FDriver.sqlite3_close(FDb); }
  TOracleDb(const TOracleDb &) = delete;
  TOracleDb &operator=(const TOracleDb &) = delete;

  /// Prepares every statement of Script one after the other (sqlite3_prepare_v2 on each tail) and runs each;
  /// the first error message, or the empty text when all ran.
  QString Run(const QString &Script) {
    const QByteArray Bytes = Script.toUtf8();
    const char *Current = Bytes.constData();
    const char *End = Current + Bytes.size();
    while (Current < End) {
      sqlite3_stmt *Statement = nullptr;
      const char *Tail = nullptr;
      if (FDriver.sqlite3_prepare_v2(FDb, Current, int(End - Current), &Statement, &Tail) != 0)
        return QString::fromUtf8(FDriver.sqlite3_errmsg(FDb));
      if (Statement == nullptr)
        break;
      int Code = 0;
      while ((Code = FDriver.sqlite3_step(Statement)) == 100) {
      }
      FDriver.sqlite3_finalize(Statement);
      if (Code != 101)
        return QString::fromUtf8(FDriver.sqlite3_errmsg(FDb));
      Current = Tail;
    }
    return QString();
  }

  /// Every row of Query, its columns as text joined by "|" (NULL as "<null>").
  QStringList Rows(const QString &Query) {
    QStringList Result;
    sqlite3_stmt *Statement = nullptr;
    const QByteArray Bytes = Query.toUtf8();
    if (FDriver.sqlite3_prepare_v2(FDb, Bytes.constData(), int(Bytes.size()), &Statement, nullptr) != 0)
      return {QStringLiteral("<prepare failed: ") + QString::fromUtf8(FDriver.sqlite3_errmsg(FDb)) + QLatin1Char('>')};
    while (FDriver.sqlite3_step(Statement) == 100) {
      QStringList Columns;
      for (int Column = 0; Column < FDriver.sqlite3_column_count(Statement); ++Column) {
        const auto *Text = FDriver.sqlite3_column_text(Statement, Column);
        Columns.append(Text == nullptr ? QStringLiteral("<null>")
                                       : QString::fromUtf8(reinterpret_cast<const char *>(Text)));
      }
      Result.append(Columns.join(QLatin1Char('|')));
    }
    FDriver.sqlite3_finalize(Statement);
    return Result;
  }

private:
  TSQLite3Driver &FDriver;
  sqlite3 *FDb = nullptr;
};

/// Appends a column to Table and returns it.
inline TSQLiteFieldInfo *AddField(TSQLiteTableInfo &Table, const QString &Name, const QString &Type,
                                  const QString &Size = QString(), const QString &Scale = QString()) {
  auto Field = std::make_unique<TSQLiteFieldInfo>();
  Field->SetFieldName(Name);
  Field->SetSQLType(Type);
  Field->SetSize(Size);
  Field->SetScale(Scale);
  TSQLiteFieldInfo *Raw = Field.get();
  Table.Fields()->Add(std::unique_ptr<TBaseFieldInfo>(std::move(Field)));
  return Raw;
}

/// Appends a primary-key column.
inline TSQLitePrimaryKeyFieldInfo *AddKeyColumn(TSQLiteTableInfo &Table, const QString &Name,
                                                const QString &Collate = QString()) {
  auto Key = std::make_unique<TSQLitePrimaryKeyFieldInfo>();
  Key->SetFieldName(Name);
  Key->SetCollate(Collate);
  TSQLitePrimaryKeyFieldInfo *Raw = Key.get();
  Table.PrimaryKeyColumns()->Add(std::move(Key));
  return Raw;
}

/// Appends a foreign key with the given child and parent columns.
inline TSQLiteForeignKeyInfo *AddForeignKey(TSQLiteTableInfo &Table, const QStringList &Child, const QString &Parent,
                                            const QStringList &ParentKey, const QString &Name = QString()) {
  auto Key = std::make_unique<TSQLiteForeignKeyInfo>();
  Key->SetConstraintName(Name);
  Key->ChildKey()->SetLines(Child);
  Key->SetParentTableName(Parent);
  Key->ParentKey()->SetLines(ParentKey);
  TSQLiteForeignKeyInfo *Raw = Key.get();
  Table.ForeignKeys()->Add(std::move(Key));
  return Raw;
}

/// Appends a UNIQUE constraint on the given columns.
inline TSQLiteUniqueConstraintInfo *AddUnique(TSQLiteTableInfo &Table, const QStringList &Columns,
                                              const QString &Name = QString()) {
  auto Unique = std::make_unique<TSQLiteUniqueConstraintInfo>();
  Unique->SetConstraintName(Name);
  for (const QString &Column : Columns) {
    auto Field = std::make_unique<TSQLiteIndexFieldInfo>();
    Field->SetFieldName(Column);
    Unique->Fields()->Add(std::move(Field));
  }
  TSQLiteUniqueConstraintInfo *Raw = Unique.get();
  Table.UniqueConstraints()->Add(std::move(Unique));
  return Raw;
}

/// Appends a CHECK constraint.
inline TSQLiteCheckConstraintInfo *AddCheck(TSQLiteTableInfo &Table, const QString &Expression,
                                            const QString &Name = QString()) {
  auto Check = std::make_unique<TSQLiteCheckConstraintInfo>();
  Check->SetConstraintName(Name);
  Check->SetExpression(Expression);
  TSQLiteCheckConstraintInfo *Raw = Check.get();
  Table.CheckConstraints()->Add(std::move(Check));
  return Raw;
}

/// Appends an index; each column is a name, or an expression when it starts with "=".
inline TSQLiteIndexInfo *AddIndex(TSQLiteTableInfo &Table, const QString &Name, const QStringList &Columns,
                                  bool Unique = false, const QString &Where = QString()) {
  auto Index = std::make_unique<TSQLiteIndexInfo>();
  Index->SetIndexName(Name);
  Index->SetUnique(Unique);
  Index->SetWhere(Where);
  for (const QString &Column : Columns) {
    auto Field = std::make_unique<TSQLiteIndexFieldInfo>();
    if (Column.startsWith(QLatin1Char('=')))
      Field->SetExpression(Column.mid(1));
    else
      Field->SetFieldName(Column);
    Index->IndexFields()->Add(std::unique_ptr<TBaseIndexFieldInfo>(std::move(Field)));
  }
  TSQLiteIndexInfo *Raw = Index.get();
  Table.Indexes()->Add(std::unique_ptr<TBaseIndexInfo>(std::move(Index)));
  return Raw;
}

/// Appends a trigger.
inline TSQLiteTriggerInfo *AddTrigger(TSQLiteTableInfo &Table, const QString &Name, const QString &When,
                                      const QString &Event, const QString &Body,
                                      const QStringList &Columns = QStringList()) {
  auto Trigger = std::make_unique<TSQLiteTriggerInfo>();
  Trigger->SetTriggerName(Name);
  Trigger->SetWhenClause(When);
  Trigger->SetDatabaseEvent(Event);
  Trigger->Columns()->SetLines(Columns);
  Trigger->SetTriggerBody(Body);
  TSQLiteTriggerInfo *Raw = Trigger.get();
  Table.Triggers()->Add(std::unique_ptr<TBaseTriggerInfo>(std::move(Trigger)));
  return Raw;
}

} // namespace SchemaModelTest
