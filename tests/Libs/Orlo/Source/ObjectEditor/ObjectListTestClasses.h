// The classes the object-list editor tests edit: a table with an owned list of columns, and an index with an
// owned list of index fields (another kind of list).
#pragma once

#include "Orlo.System.Collections.h"
#include "Orlo.System.NotifyProperty.h"

#include "Platform.SysUtils.h"

namespace ObjectListTest {

/// A column; a column named "id" refuses to allow nulls.
class TColumn : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(bool NotNull READ NotNull WRITE SetNotNull)
  Q_PROPERTY(QString Affinity READ Affinity WRITE SetAffinity)
public:
  Q_INVOKABLE explicit TColumn(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  TColumn(const QString &AName, bool ANotNull) : FName(AName), FNotNull(ANotNull) {}

  QString Name() const { return FName; }
  void SetName(const QString &V) {
    if (AssignField(FName, V))
      NotifyPropertyChanged(QStringLiteral("Name"));
  }
  bool NotNull() const { return FNotNull; }
  void SetNotNull(bool V) {
    if (FName == QLatin1String("id") && !V)
      throw Exception(QStringLiteral("The key column cannot allow nulls"));
    if (AssignField(FNotNull, V))
      NotifyPropertyChanged(QStringLiteral("NotNull"));
  }
  QString Affinity() const { return FAffinity; }
  void SetAffinity(const QString &V) {
    if (AssignField(FAffinity, V))
      NotifyPropertyChanged(QStringLiteral("Affinity"));
  }

private:
  QString FName;
  bool FNotNull = false;
  QString FAffinity;
};

/// A column that knows its default value too (a descendant may be pasted into a list of columns).
class TDefaultColumn : public TColumn {
  Q_OBJECT
  Q_PROPERTY(QString Default MEMBER FDefault)
public:
  Q_INVOKABLE explicit TDefaultColumn(QObject *Parent = nullptr) : TColumn(Parent) {}
  QString FDefault;
};

class TColumnList : public TOrloObjectList<TColumn> {
  Q_OBJECT
public:
  Q_INVOKABLE TColumnList() = default;
};

class TTable : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "Columns")
  Q_PROPERTY(QString Name MEMBER FName)
  Q_PROPERTY(TColumnList *Columns READ Columns)
public:
  Q_INVOKABLE explicit TTable(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  TColumnList *Columns() { return &FColumns; }
  QStringList Names() const {
    QStringList Result;
    for (const TColumn *Column : FColumns)
      Result << Column->Name();
    return Result;
  }
  QString FName = QStringLiteral("t");

private:
  TColumnList FColumns;
};

class TIndexField : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(QString Name MEMBER FName)
  Q_PROPERTY(bool Descending MEMBER FDescending)
public:
  Q_INVOKABLE explicit TIndexField(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  QString FName;
  bool FDescending = false;
};

class TIndexFieldList : public TOrloObjectList<TIndexField> {
  Q_OBJECT
public:
  Q_INVOKABLE TIndexFieldList() = default;
};

class TIndex : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_CLASSINFO("OwnedProperties", "Fields")
  Q_PROPERTY(TIndexFieldList *Fields READ Fields)
public:
  Q_INVOKABLE explicit TIndex(QObject *Parent = nullptr) : TNotifyPropertyChanged(Parent) {}
  TIndexFieldList *Fields() { return &FFields; }

private:
  TIndexFieldList FFields;
};

} // namespace ObjectListTest
