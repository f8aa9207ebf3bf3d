// The table designer of the Design tab: hands the selected table and its edited copy to the table editor and
// applies the change script to the database.
#pragma once

#include "Orlo.SQLite3.Editor.Table.h"
#include "Orlo.SQLite3.Metadata.h"
#include "Orlo.UI.ViewModel.h"

#include "Platform.Events.h"

#include <QPointer>

#include <memory>

/// The message of a rebuild refused inside a transaction.
inline constexpr const char *TableHasReferencesMessage =
    "The current table has foreign key references and cannot be restructured while a transaction is in progress.";

/// The view model of the table designer. The Design tab's view sets `Target` (the edited copy it owns), the tab
/// view model sets `CurrentObject` (the selection); `Modified` follows the editor's. Main thread.
class TTesseraTableDesignViewModel : public TViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject *CurrentObject READ CurrentObject WRITE SetCurrentObject)
  Q_PROPERTY(TSQLiteTableInfo *Source READ Source WRITE SetSource)
  Q_PROPERTY(TSQLiteTableInfo *Target READ Target WRITE SetTarget)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
  Q_PROPERTY(TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)
  Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
  Q_PROPERTY(TNotifyEvent OnResetTab READ OnResetTab WRITE SetOnResetTab)
  Q_PROPERTY(const QMetaObject *SourceClass READ SourceClass)
public:
  /// Title "Design", a new editor, and the editor's "Modified" bound to this view model's "Modified".
  Q_INVOKABLE explicit TTesseraTableDesignViewModel(QObject *Parent = nullptr);
  /// Frees the editor.
  ~TTesseraTableDesignViewModel() override;

  /// The selected object, or null (not owned).
  QObject *CurrentObject() const { return FCurrentObject.data(); }
  /// Assigns; `Source` becomes the object when it is a table info, else null; announces "CurrentObject".
  void SetCurrentObject(QObject *Value);
  /// The selected table, or null (not owned).
  TSQLiteTableInfo *Source() const { return FSource.data(); }
  /// Assigns, hands the value to the editor's `SourceTableInfo`, announces "Source".
  void SetSource(TSQLiteTableInfo *Value);
  /// The edited copy supplied by the view, or null (not owned).
  TSQLiteTableInfo *Target() const { return FTarget.data(); }
  /// Assigns, hands the value to the editor's `DestTableInfo`, announces "Target".
  void SetTarget(TSQLiteTableInfo *Value);
  /// This designer is the active one of the Design tab.
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  /// The schema model of the current database, used when the target has no owner (not owned).
  TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata.data(); }
  void SetCurrentMetadata(TDLSQLiteMetadata *Value);
  /// The edited copy differs from the table (bound from the editor).
  bool Modified() const { return FModified; }
  void SetModified(bool Value);
  /// Called by `ResetTab`.
  const TNotifyEvent &OnResetTab() const { return FOnResetTab; }
  void SetOnResetTab(const TNotifyEvent &Value) { FOnResetTab = Value; }
  /// The class of the objects this designer edits: `TSQLiteTableInfo`.
  static const QMetaObject *SourceClass() { return &TSQLiteTableInfo::staticMetaObject; }
  /// The editor (owned).
  TSQLiteTableEditor *TableEditor() const { return FTableEditor.get(); }

  /// Runs Target's change script on its database (brought up to date first when Target is the editor's
  /// destination):
  /// - raises `EAssertionFailed` when Target is not a table info, `EInvalidCast` when its owner is not a schema
  ///   model; does nothing for an empty script or without a schema model;
  /// - refuses, running nothing, a new name that another object of the schema has ("Name already in use: "
  ///   + name), and, inside a transaction with foreign keys on, the rebuild of a table that other tables
  ///   reference (`TableHasReferencesMessage`);
  /// - runs the script inside the schema model's update bracket; before the savepoint is released, a change
  ///   that leaves more rows breaking foreign keys than before, or a key without a unique parent key, fails
  ///   ("FOREIGN KEY constraint failed", or the engine's "foreign key mismatch"); when the script fails, rolls
  ///   back to the savepoint and raises the error again;
  /// - success or failure, sets `foreign_keys` and `legacy_alter_table` back to the values read before.
  Q_INVOKABLE void EditorApply(QObject *Sender, QObject *Source, QObject *Target);
  /// Calls `OnResetTab`(this) when assigned.
  Q_INVOKABLE void ResetTab();

private:
  QPointer<QObject> FCurrentObject;
  std::unique_ptr<TSQLiteTableEditor> FTableEditor;
  QPointer<TSQLiteTableInfo> FSource;
  QPointer<TSQLiteTableInfo> FTarget;
  bool FVisible = false;
  QPointer<TDLSQLiteMetadata> FCurrentMetadata;
  bool FModified = false;
  TNotifyEvent FOnResetTab;
};
