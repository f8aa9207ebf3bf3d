// The common base of the table, view and virtual-table editors.
#pragma once

#include "Orlo.System.NotifyProperty.h"


#include <QPointer>
#include <QStringList>

#include <memory>

class IAsync;

/// Watches an edited copy of a schema object (the destination) against the object in the database (the source)
/// and writes the change script between them. `Modified` is true while the two differ. Main thread.
class TSQLiteBaseEditor : public TNotifyPropertyChanged {
  Q_OBJECT
  Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
public:
  explicit TSQLiteBaseEditor(QObject *Parent = nullptr);
  ~TSQLiteBaseEditor() override;

  /// True while destination and source differ.
  bool Modified() const { return FModified; }
  /// Assigns and announces "Modified" only when the value changes.
  void SetModified(bool Value);

  /// Appends the change script to SQL, one statement per string; appends nothing when there is no change.
  virtual void GetSQL(QStringList &SQL) = 0;

private:
  bool FModified = false;
};

/// The editors whose destination is watched only through its generated DDL (views, virtual tables): they hold
/// source and destination as guarded references, forget either when it is destroyed, stop observing the
/// destination when they go, and turn every change of the destination's "GeneratedSQL" into one queued
/// `UpdateChangeScript`. Main thread.
class TSQLiteObjectEditor : public TSQLiteBaseEditor {
  Q_OBJECT
public:
  /// Writes the change script into the destination and sets `Modified`; run by the queued update.
  virtual void UpdateChangeScript() = 0;

protected:
  explicit TSQLiteObjectEditor(QObject *Parent = nullptr);
  /// Stops observing the destination and drops pending script updates.
  ~TSQLiteObjectEditor() override;

  QObject *SourceObject() const { return FSource.data(); }
  QObject *DestObject() const { return FDest.data(); }
  /// Assigns and announces PropertyName when Value differs; nothing else.
  void AssignSource(QObject *Value, const QString &PropertyName);
  /// When Value differs: detaches from the former destination (when it is still a valid ClassName object,
  /// checked at Location), observes Value and announces PropertyName. In every case queues a script update.
  void AssignDest(QObject *Value, const QString &ClassName, const QString &Location, const QString &PropertyName);

private:
  void DestPropertyChanged(QObject *Sender, const QString &PropertyName);
  void ObjectDestroyed(QObject *Sender);
  void DetachDestination();
  void QueueUpdate();
  void RunUpdate();

  QPointer<QObject> FDest;
  QPointer<QObject> FSource;
  std::shared_ptr<IAsync> FAsync;
};
