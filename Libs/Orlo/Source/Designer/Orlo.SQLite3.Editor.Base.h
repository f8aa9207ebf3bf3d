// The common base of the table, view and virtual-table editors.
#pragma once

#include "Orlo.System.NotifyProperty.h"


#include <QStringList>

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
