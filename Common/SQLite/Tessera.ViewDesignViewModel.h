// The view designer of the Design tab: hands the selected view and its edited copy to the view editor and
// applies the change script.
#pragma once

#include "Orlo.UI.ViewModel.h"

#include "Orlo.SQLite3.Editor.View.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.SQLite3.MetadataInfo.h"

#include "Platform.Events.h"

#include <QPointer>

#include <memory>

/// The view model of the view designer. It owns its `TSQLiteViewEditor` for its whole life, passes the
/// selected view to it as the source and the view's edited copy as the destination, and mirrors the editor's
/// `Modified` through a property binding. The objects it is given are not owned. Main thread.
class TTesseraViewDesignViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
  Q_PROPERTY(TSQLiteViewInfo *Source READ Source WRITE SetSource)
  Q_PROPERTY(TSQLiteViewInfo *Target READ Target WRITE SetTarget)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
  Q_PROPERTY(TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)
  Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
  Q_PROPERTY(TNotifyEvent OnResetTab READ OnResetTab WRITE SetOnResetTab)
  Q_PROPERTY(const QMetaObject *SourceClass READ SourceClass)
public:
  /// Title "Design"; the editor; the binding of the editor's "Modified" to this "Modified".
  Q_INVOKABLE explicit TTesseraViewDesignViewModel(QObject *Parent = nullptr);
  ~TTesseraViewDesignViewModel() override;

  /// The selected object of any kind, or nullptr.
  QObject *CurrentObject() const { return FCurrentObject.data(); }
  /// Assigns, sets `Source` to Value when it is a view (else nullptr), announces "CurrentObject".
  void SetCurrentObject(QObject *Value);
  /// The selected view, or nullptr.
  TSQLiteViewInfo *Source() const { return FSource.data(); }
  /// Assigns, hands Value to the editor as its source, announces "Source".
  void SetSource(TSQLiteViewInfo *Value);
  /// The edited copy the view supplies, or nullptr.
  TSQLiteViewInfo *Target() const { return FTarget.data(); }
  /// Assigns, hands Value to the editor as its destination (which queues a script update in every case),
  /// announces "Target" when Value differs.
  void SetTarget(TSQLiteViewInfo *Value);
  /// This designer is the active one.
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  /// The schema model used when the target has no owner.
  TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata.data(); }
  void SetCurrentMetadata(TDLSQLiteMetadata *Value);
  /// The edited copy differs from the view in the database (bound from the editor).
  bool Modified() const { return FModified; }
  void SetModified(bool Value);
  const TNotifyEvent &OnResetTab() const { return FOnResetTab; }
  void SetOnResetTab(const TNotifyEvent &Value) { FOnResetTab = Value; }
  /// `TSQLiteViewInfo`.
  const QMetaObject *SourceClass() const { return &TSQLiteViewInfo::staticMetaObject; }
  /// The owned editor.
  TSQLiteViewEditor *Editor() const { return FViewEditor.get(); }

  /// Runs Target's `ChangeScript` on the connection of Target's schema model (its owner, else
  /// `CurrentMetadata`) inside the model's update bracket. Does nothing for an empty script or without a model.
  /// When the script fails, the savepoint is rolled back and released (when it is open) and the engine's error
  /// is raised again; an error of the rollback takes its place. Raises `EAssertionFailed` when Target is no
  /// view and `EInvalidCast` when its owner is no schema model.
  Q_INVOKABLE void EditorApply(QObject *Sender, QObject *Source, QObject *Target);
  /// Calls `OnResetTab` with this object when assigned.
  Q_INVOKABLE void ResetTab();

private:
  QPointer<QObject> FCurrentObject;
  std::unique_ptr<TSQLiteViewEditor> FViewEditor;
  QPointer<TSQLiteViewInfo> FSource;
  QPointer<TSQLiteViewInfo> FTarget;
  bool FVisible = false;
  QPointer<TDLSQLiteMetadata> FCurrentMetadata;
  bool FModified = false;
  TNotifyEvent FOnResetTab;
};
