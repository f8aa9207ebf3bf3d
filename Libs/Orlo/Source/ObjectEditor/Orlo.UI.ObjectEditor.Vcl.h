// The object editor on Qt widgets: a view form (or any widget) with a page list, pages, groups and labelled
// rows, OK/Cancel/Apply/Reset buttons, and the string property editor.
#pragma once

#include "Orlo.UI.ObjectEditor.h"

#include "Orlo.UI.UxGuideNotify.Intf.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QWidget;
class TOrloButton;
class TUxGuideNotify;
class IUxGuide;

/// The panel of the page list beside the pages. `Width` is the list's preferred width (what the splitter gives it
/// first, and what a drag leaves); `OnResize` fires after every resize, so that the width can be persisted.
class TPageListPanel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Width READ Width WRITE SetWidth)
  Q_PROPERTY(TNotifyEvent OnResize READ OnResize WRITE SetOnResize)
public:
  explicit TPageListPanel(QWidget *Parent = nullptr);
  /// The shown width while visible, else the preferred width.
  int Width() const;
  /// Makes Value (at least 1) the preferred width and gives it to the panel at once when its splitter is shown.
  void SetWidth(int Value);
  const TNotifyEvent &OnResize() const { return FOnResize; }
  void SetOnResize(const TNotifyEvent &Value) { FOnResize = Value; }
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent *Event) override;

private:
  int FWidth = 100;
  TNotifyEvent FOnResize;
};

/// The helper of an editor on Qt widgets: enables OK and Apply while the buffer differs from the source (or
/// at once with `AcceptSameValue`) and passes validation, shows validation errors, and keeps the page list and
/// the pages in step.
class TVclHelper : public TObjectEditorHelper {
  Q_OBJECT
public:
  explicit TVclHelper(QObject *Owner);
  ~TVclHelper() override;
  void UpdateButtons(QObject *Sender, const QString &PropertyName) override;
  void MapListBoxToPageControl() override;
  /// Runs Layout at once and again after every change of the layout metrics' base units, for as long as the
  /// helper lives; Layout is not called once Target is destroyed. Raises what `UxGuide` raises when the
  /// layout-metrics service is missing (before `InitializeUiFramework`).
  void AddLayout(QWidget *Target, std::function<void(QWidget *Target, IUxGuide &Guide)> Layout);
  /// Focuses the control that comes first on the active page (on the whole container without a page control):
  /// the topmost, then leftmost enabled control that takes the focus by Tab (an unchecked radio button does
  /// not). Nothing happens when there is none.
  void FocusFirstControl();

  QPointer<QListWidget> PageList;
  QPointer<QTabWidget> PageControl;
  QPointer<TOrloButton> OkButton;
  QPointer<TOrloButton> ApplyButton;
  QPointer<QLabel> Validator;
  QPointer<TPageListPanel> PageListPanel;

private:
  std::unique_ptr<TUxGuideNotify> FUxGuideNotify;
};

/// The base of the property editors on Qt widgets.
class TVclPropertyEditor : public TPropertyEditor {
  Q_OBJECT
public:
  /// The height of the property's row in text-box heights; 1 here.
  virtual int GetHeightUnits(TProperty *Property) const;
};

/// Gives Control the centred layout of a row: one text box high, vertically centred in its row, following the
/// layout metrics. Helper is the object editor helper (a `TVclHelper`).
void CenterInRow(QWidget *Control, TObjectEditorHelper *Helper);
/// Gives Button the centred layout of a row and makes it square (one text box high and wide).
void MakeSquareInRow(QWidget *Button, TObjectEditorHelper *Helper);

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

/// The editor of string properties (QString, `TIdentString`; `TFileName` and `TDirectoryName` for the path
/// editors built on it): a line edit with the centred layout, or a memo for "MultiLine=True"; read-only for
/// "ReadOnly=True".
class TStringPropertyEditor : public TVclPropertyEditor {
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
