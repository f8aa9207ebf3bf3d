/*
 * Stores a database connection's alias and fires the rename event only when it differs.
 */
#include "Orlo.DbCommon.BaseDatabase.h"

TBaseDatabase::TBaseDatabase(QObject *Owner) : TCustomConnection(Owner) {}

TBaseDatabase::~TBaseDatabase() = default;

void TBaseDatabase::SetAliasName(const QString &Value) {
  if (Value == FAliasName)
    return;
  FAliasName = Value;
  FOnRenameAlias(this);
}
