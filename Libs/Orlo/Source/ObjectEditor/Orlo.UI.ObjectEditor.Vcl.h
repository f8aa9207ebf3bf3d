// The object editor on Qt widgets: a view form (or any widget) with a page list, pages, groups and labelled
// rows, OK/Cancel/Apply/Reset buttons, and the string property editor.
#pragma once

#include "Orlo.UI.ObjectEditor.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QWidget;
class TOrloButton;

/// The helper of an editor on Qt widgets: enables OK and Apply while the buffer differs from the source (or
/// at once with `AcceptSameValue`) and passes validation, shows validation errors, and keeps the page list and
/// the pages in step.
class TVclHelper : public TObjectEditorHelper {
  Q_OBJECT
public:
  explicit TVclHelper(QObject *Owner);
  void UpdateButtons(QObject *Sender, const QString &PropertyName) override;
  void MapListBoxToPageControl() override;

  QPointer<QListWidget> PageList;
  QPointer<QTabWidget> PageControl;
  QPointer<TOrloButton> OkButton;
  QPointer<TOrloButton> ApplyButton;
  QPointer<QLabel> Validator;
};

/// The builder of editors on Qt widgets.
class TVclObjectEditor : public TObjectEditor {
public:
  void AddPageList(QObject *Container, TObjectEditorHelper *Helper) override;
  void ClearContainer(QObject *Container) override;
  QObject *AddPropertyPanel(QObject *GroupPanel, TProperty *Property, TPropertyEditorClass EditorClass,
                            TObjectEditorHelper *Helper) override;
  void AddPageControl(QObject *Container, TObjectEditorHelper *Helper, bool ShowTabs,
                      const TObjectEditorContextPtr &Context) override;
  QObject *AddLabel(TProperty *Property, QObject *Row, TObjectEditorHelper *Helper) override;
  void AlignLabelList(const std::vector<QObject *> &Labels) override;
  void SetCaption(QObject *Container, TObjectViewModel *ViewModel) override;
  void FinishContainer(QObject *Container, TObjectViewModel *ViewModel) override;
  void AddButtons(QObject *Container, TObjectEditorHelper *Helper, bool ShowOk, bool ShowCancel, bool ShowApply,
                  bool ShowReset) override;
  QObject *AddGroup(QObject *PageContainer, const QString &GroupName, bool AlignToClient,
                    TObjectEditorHelper *Helper) override;
  TObjectEditorHelper *CreateHelper(QObject *Container) override;
  void AddSeparator(QObject *GroupPanel, TObjectEditorHelper *Helper) override;
  std::unique_ptr<QObject> CreateFormContainer(const QString &Name) override;
  bool ShowFormContainer(QObject *Container) override;
};

/// A property helper whose controls show the buffer's property again on `Refresh` (the object editor helper
/// calls it when the buffer announces a change of that property, or of the whole buffer).
class TControlEditorHelper : public TPropertyEditorHelper {
  Q_OBJECT
public:
  explicit TControlEditorHelper(QObject *Owner);
  virtual void Refresh() = 0;

protected:
  void BindSource() override;
};

/// Connects a line edit or a plain-text memo to one string property of the buffer.
class TStringEditorHelper : public TControlEditorHelper {
  Q_OBJECT
public:
  explicit TStringEditorHelper(QObject *Owner);
  /// Shows the property's current text (when it differs from the control's).
  void Refresh() override;
  /// Writes the control's text into the property.
  void ControlChanged(const QString &Text);

  QPointer<QLineEdit> Edit;
  QPointer<QPlainTextEdit> Memo;
};

/// The editor of string properties: a line edit, or a memo for "MultiLine=True"; read-only for
/// "ReadOnly=True".
class TStringPropertyEditor : public TPropertyEditor {
  Q_OBJECT
public:
  bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const override;
  void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                         QObject *Container, TObjectEditorHelper *Helper) const override;
};

/// Makes `TVclObjectEditor` the builder in use and registers the property editors and the input query's view
/// model. Called once after `RegisterOrloControls` (and `RegisterOrloEditorModel`).
void RegisterOrloObjectEditor();
/// Undoes `RegisterOrloObjectEditor`.
void UnregisterOrloObjectEditor();
