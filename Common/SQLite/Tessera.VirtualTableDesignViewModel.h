// The virtual-table designer of the Design tab: hands the selected virtual table and its edited copy to the
// virtual-table editor and applies the change script, copying the rows of the old table into the new one.
#pragma once

#include "Orlo.UI.ViewModel.h"

#include "Orlo.SQLite3.Editor.VirtualTable.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"

#include "Platform.Events.h"

#include <QPointer>

#include <memory>

class TDLSQLiteDatabase;

/// The view model of the virtual-table designer. It owns its `TSQLiteVirtualTableEditor` for its whole life,
/// passes the selected virtual table to it as the source and the view's edited copy as the destination, and
/// mirrors the editor's
/// `Modified` through a property binding. The objects it is given are not owned. Main thread.
class TTesseraVirtualTableDesignViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
  Q_PROPERTY(TSQLiteVirtualTableInfo *Source READ Source WRITE SetSource)
  Q_PROPERTY(TSQLiteVirtualTableInfo *Target READ Target WRITE SetTarget)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
  Q_PROPERTY(TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)
  Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
  Q_PROPERTY(TNotifyEvent OnResetTab READ OnResetTab WRITE SetOnResetTab)
  Q_PROPERTY(const QMetaObject *SourceClass READ SourceClass)
public:
  /// Title "Design"; the editor; the binding of the editor's "Modified" to this "Modified".
  Q_INVOKABLE explicit TTesseraVirtualTableDesignViewModel(QObject *Parent = nullptr);
  ~TTesseraVirtualTableDesignViewModel() override;

  /// The selected object of any kind, or nullptr.
  QObject *CurrentObject() const { return FCurrentObject.data(); }
  /// Assigns, sets `Source` to Value when it is a virtual table (else nullptr), announces "CurrentObject".
  void SetCurrentObject(QObject *Value);
  /// The selected virtual table, or nullptr.
  TSQLiteVirtualTableInfo *Source() const { return FSource.data(); }
  /// Assigns, hands Value to the editor as its source, announces "Source".
  void SetSource(TSQLiteVirtualTableInfo *Value);
  /// The edited copy the view supplies, or nullptr.
  TSQLiteVirtualTableInfo *Target() const { return FTarget.data(); }
  /// Assigns, hands Value to the editor as its destination (which queues a script update in every case),
  /// announces "Target" when Value differs.
  void SetTarget(TSQLiteVirtualTableInfo *Value);
  /// This designer is the active one.
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  /// The schema model used when the target has no owner.
  TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata.data(); }
  void SetCurrentMetadata(TDLSQLiteMetadata *Value);
  /// The edited copy differs from the virtual table in the database (bound from the editor).
  bool Modified() const { return FModified; }
  void SetModified(bool Value);
  const TNotifyEvent &OnResetTab() const { return FOnResetTab; }
  void SetOnResetTab(const TNotifyEvent &Value) { FOnResetTab = Value; }
  /// `TSQLiteVirtualTableInfo`.
  const QMetaObject *SourceClass() const { return &TSQLiteVirtualTableInfo::staticMetaObject; }
  /// The owned editor.
  TSQLiteVirtualTableEditor *Editor() const { return FVirtualTableEditor.get(); }

  /// Applies Target's change script on the connection of Target's schema model (its owner, else
  /// `CurrentMetadata`) inside the model's update bracket. Does nothing for an empty script or without a model.
  /// Without an old table (`OldTableName` empty) the whole `ChangeScript` runs. Otherwise `ChangeScript1` runs
  /// (the old table moved aside, the new one created), the column mapping is asked of `IMapFields` with the
  /// two tables as `TDLTable`s of no rows and the same-named columns proposed, the confirmed pairs are copied
  /// with INSERT ... SELECT, and `ChangeScript2` runs (the old table dropped). Rows copied from one full-text
  /// table into another keep their rowids unless the mapping writes a rowid alias itself; nothing is copied
  /// when the user confirmed no pair. A declined mapping rolls back to the savepoint and returns: the old table
  /// stays as it was. When anything fails, the savepoint is rolled back and released (when it is open) and the
  /// error is raised again; an error of the rollback takes its place. Raises `EAssertionFailed` when Target is
  /// no virtual table, `EInvalidCast` when its owner is no schema model, and "Field mapping lists differ in
  /// length" for an answer of the mapping service that pairs nothing with something.
  Q_INVOKABLE void EditorApply(QObject *Sender, QObject *Source, QObject *Target);
  /// Calls `OnResetTab` with this object when assigned.
  Q_INVOKABLE void ResetTab();

private:
  bool CopyRows(TDLSQLiteDatabase &Database, const TSQLiteVirtualTableInfo &Info, bool KeepRowIDs);

  QPointer<QObject> FCurrentObject;
  std::unique_ptr<TSQLiteVirtualTableEditor> FVirtualTableEditor;
  QPointer<TSQLiteVirtualTableInfo> FSource;
  QPointer<TSQLiteVirtualTableInfo> FTarget;
  bool FVisible = false;
  QPointer<TDLSQLiteMetadata> FCurrentMetadata;
  bool FModified = false;
  TNotifyEvent FOnResetTab;
};
