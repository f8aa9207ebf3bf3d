// The abstract database connection of the data layer: alias, transaction state, table and view operations.
#pragma once

#include "Platform.DB.h"

#include <QString>

/// The connection that code working with any kind of database sees (metadata, import and transfer): an alias,
/// a transaction state and table and view operations. The SQLite connection and the connection to foreign
/// sources derive from it and implement every operation. Main thread.
class TBaseDatabase : public TCustomConnection {
  Q_OBJECT
  Q_PROPERTY(QString AliasName READ AliasName WRITE SetAliasName)
  Q_PROPERTY(bool InTransaction READ InTransaction)
  Q_PROPERTY(TNotifyEvent OnRenameAlias READ OnRenameAlias WRITE SetOnRenameAlias)
public:
  /// A disconnected database without alias.
  explicit TBaseDatabase(QObject *Owner = nullptr);
  ~TBaseDatabase() override;

  /// The display name under which the database is known in the program.
  const QString &AliasName() const { return FAliasName; }
  /// Stores Value and then fires `OnRenameAlias` (sender: this database) when Value differs from the alias
  /// (letter case counts); an equal value changes nothing and fires nothing.
  void SetAliasName(const QString &Value);
  /// Fired after the alias changed.
  const TNotifyEvent &OnRenameAlias() const { return FOnRenameAlias; }
  void SetOnRenameAlias(const TNotifyEvent &Value) { FOnRenameAlias = Value; }
  /// `GetInTransaction`.
  bool InTransaction() const { return GetInTransaction(); }

  /// True while a transaction is open.
  virtual bool GetInTransaction() const = 0;
  /// Opens a transaction.
  virtual void BeginTransaction() = 0;
  /// Commits the open transaction.
  virtual void Commit() = 0;
  /// Rolls the open transaction back.
  virtual void Rollback() = 0;
  /// Whether the table exists.
  virtual bool TableExists(const QString &TableName) = 0;
  /// Drops the table.
  virtual void DropTable(const QString &TableName) = 0;
  /// Drops the view.
  virtual void DropView(const QString &ViewName) = 0;

private:
  QString FAliasName;
  TNotifyEvent FOnRenameAlias;
};
