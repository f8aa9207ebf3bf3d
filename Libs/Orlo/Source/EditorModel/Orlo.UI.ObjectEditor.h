// The object editor core: the editor context, the editor helpers, the property-editor classes and the builder
// that turns an object view model into a working editor, independently of any control library.
#pragma once

#include "Orlo.UI.ObjectViewModel.h"

#include "Platform.Events.h"
#include "Platform.Types.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

/// An object whose published properties can be set back to their defaults.
class IResetable {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{A3B19CCC-6324-4066-AD69-2586659AECA8}");

  virtual void Reset() = 0;

protected:
  ~IResetable() = default;
};

/// What the caller of an editor supplies: a view model, validation, defaults and the acceptance rule.
class IObjectEditorContext {
public:
  virtual ~IObjectEditorContext() = default;
  virtual bool GetAcceptSameValue() const = 0;
  virtual void SetAcceptSameValue(bool Value) = 0;
  /// A view model for SourceClass, or null to let the registry decide.
  virtual std::unique_ptr<TObjectViewModel> CreateViewModel(const QMetaObject *SourceClass) = 0;
  /// Fills Errors with one line per problem of Source.
  virtual void Validate(QObject *Source, QStringList &Errors) = 0;
  /// Gives a freshly loaded edit buffer its defaults.
  virtual void SetDefault(QObject *Source) = 0;
  /// The number of text lines of the validation area (0: none).
  virtual int GetValidatorRows() const = 0;
  virtual bool IsValid(QObject *Source) = 0;
};
using TObjectEditorContextPtr = std::shared_ptr<IObjectEditorContext>;

/// The base of the editor contexts: accepts only changed values, supplies no view model, finds no errors.
class TObjectEditorContext : public IObjectEditorContext {
public:
  bool GetAcceptSameValue() const override { return FAcceptSameValue; }
  void SetAcceptSameValue(bool Value) override { FAcceptSameValue = Value; }
  std::unique_ptr<TObjectViewModel> CreateViewModel(const QMetaObject *SourceClass) override;
  /// Clears Errors.
  void Validate(QObject *Source, QStringList &Errors) override;
  void SetDefault(QObject *Source) override;
  int GetValidatorRows() const override;
  /// True when `Validate` finds no error.
  bool IsValid(QObject *Source) final;

private:
  bool FAcceptSameValue = false;
};

/// A component that connects controls to a source object; owned by the object editor helper.
class TEditorHelper : public QObject {
  Q_OBJECT
public:
  explicit TEditorHelper(QObject *Owner);
  ~TEditorHelper() override;

  QObject *Source() const { return FSource; }
  /// When Value differs: `UnbindSource`, store, `BindSource`.
  virtual void SetSource(QObject *Value);

protected:
  virtual void BindSource();
  virtual void UnbindSource();

private:
  QObject *FSource = nullptr;
};

/// The helper of one property editor: connects one control to one property of the buffer.
class TPropertyEditorHelper : public TEditorHelper {
  Q_OBJECT
public:
  explicit TPropertyEditorHelper(QObject *Owner);
  const QString &PropertyName() const { return FPropertyName; }
  void SetPropertyName(const QString &Value) { FPropertyName = Value; }
  /// Asserts that `PropertyName` is set.
  void SetSource(QObject *Value) override;

private:
  QString FPropertyName;
};

/// Called around applying changes with (helper, edited object, buffer).
using TApplyChangesEvent = std::function<void(QObject *Sender, QObject *Source, QObject *Target)>;

/// The state of one open editor: the edited object, its edit buffer, the pages, and Apply, OK, Cancel and
/// Reset. With buffering the controls are bound to a private clone of the source that Apply copies back;
/// without, to the source itself.
class TObjectEditorHelper : public QObject {
  Q_OBJECT
public:
  explicit TObjectEditorHelper(QObject *Owner);
  ~TObjectEditorHelper() override;

  QObject *Source() const { return FSource; }
  /// Asserts that `SourceClass` is set and Value is of that class; a new source discards the buffer, loads a
  /// new one and calls `UpdateButtons`. A source destroyed while it is edited is forgotten (the editors are
  /// detached when they were bound to it).
  void SetSource(QObject *Value);
  QObject *Buffer() const { return FBuffer; }
  /// Rebinds the editors and the change observer to Value; `OnBufferChange` unless loading.
  void SetBuffer(QObject *Value);
  bool Buffered() const { return FBuffered; }
  void SetBuffered(bool Value);
  const QMetaObject *SourceClass() const { return FSourceClass; }
  void SetSourceClass(const QMetaObject *Value) { FSourceClass = Value; }
  /// Only tells whether the editor has been built (never used as an object after the build).
  const TObjectViewModel *ViewModel() const { return FViewModel; }
  void SetViewModel(const TObjectViewModel *Value) { FViewModel = Value; }
  const TObjectEditorContextPtr &Context() const { return FContext; }
  void SetContext(TObjectEditorContextPtr Value) { FContext = std::move(Value); }

  /// The page names in build order, and the container of each page (same index).
  QStringList &Pages() { return FPages; }
  QList<QObject *> &PageContainers() { return FPageContainers; }
  /// The container of the page named Page (letter case ignored), or null.
  QObject *GetContainer(const QString &Page) const;
  /// The label lists, one per page.
  std::vector<std::vector<QObject *>> &LabelLists() { return FLabelLists; }
  /// Aligns every page's labels (`AlignLabelList` of the builder in use).
  void AlignLabels();

  void Apply();
  void Ok(QObject *Sender);
  void Cancel(QObject *Sender);
  void Reset(QObject *Sender);

  /// Loads the buffer; called once the editor is built.
  void LoadBuffer();

  /// Observes the buffer's property changes (empty name: the whole buffer changed).
  virtual void UpdateButtons(QObject *Sender, const QString &PropertyName) = 0;
  virtual void MapListBoxToPageControl() = 0;

  bool CustomApplyChanges = false;
  TApplyChangesEvent BeforeApplyChanges;
  TApplyChangesEvent OnApplyChanges;
  TApplyChangesEvent AfterApplyChanges;
  TNotifyEvent OnBufferChange;
  TNotifyEvent OnCancelChanges;
  /// True while the editor is being built: `OnBufferChange` is not fired and the source checks are skipped.
  bool Loading = false;

private:
  void SetSourceOfEditors(QObject *Value);
  void ReleaseBuffer();
  void SourceDestroyed();
  void BufferPropertyChanged(QObject *Sender, const QString &PropertyName);

  QStringList FPages;
  QList<QObject *> FPageContainers;
  QObject *FSource = nullptr;
  QObject *FBuffer = nullptr;
  std::unique_ptr<QObject> FOwnedBuffer;
  const TObjectViewModel *FViewModel = nullptr;
  bool FBuffered = false;
  const QMetaObject *FSourceClass = nullptr;
  std::vector<std::vector<QObject *>> FLabelLists;
  TObjectEditorContextPtr FContext;
};

/// A property editor: one per property kind. Stateless; one registered instance per class.
class TPropertyEditor : public QObject {
  Q_OBJECT
public:
  TPropertyEditor();
  ~TPropertyEditor() override;
  virtual bool HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const = 0;
  /// Creates the control(s) inside Container and a `TPropertyEditorHelper` owned by Helper.
  virtual void AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName, TProperty *Property,
                                 QObject *Container, TObjectEditorHelper *Helper) const = 0;
  /// True asks for a separator line between this editor and its neighbour.
  virtual bool RequiresSeparators() const;
};
using TPropertyEditorClass = const TPropertyEditor *;

/// The builder of editors: the fifteen library-specific steps, and the build itself.
class TObjectEditor {
public:
  virtual ~TObjectEditor();

  virtual void AddPageList(QObject *Container, TObjectEditorHelper *Helper) = 0;
  virtual void ClearContainer(QObject *Container) = 0;
  virtual QObject *AddPropertyPanel(QObject *GroupPanel, TProperty *Property, TPropertyEditorClass EditorClass,
                                    TObjectEditorHelper *Helper) = 0;
  virtual void AddPageControl(QObject *Container, TObjectEditorHelper *Helper, bool ShowTabs,
                              const TObjectEditorContextPtr &Context) = 0;
  virtual QObject *AddLabel(TProperty *Property, QObject *Row, TObjectEditorHelper *Helper) = 0;
  virtual void AlignLabelList(const std::vector<QObject *> &Labels) = 0;
  virtual void SetCaption(QObject *Container, TObjectViewModel *ViewModel) = 0;
  virtual void FinishContainer(QObject *Container, TObjectViewModel *ViewModel) = 0;
  virtual void AddButtons(QObject *Container, TObjectEditorHelper *Helper, bool ShowOk, bool ShowCancel,
                          bool ShowApply, bool ShowReset) = 0;
  virtual QObject *AddGroup(QObject *PageContainer, const QString &GroupName, bool AlignToClient,
                            TObjectEditorHelper *Helper) = 0;
  virtual TObjectEditorHelper *CreateHelper(QObject *Container) = 0;
  virtual void EndGroup(QObject *GroupPanel, const std::vector<QObject *> &Rows);
  virtual void AddSeparator(QObject *GroupPanel, TObjectEditorHelper *Helper) = 0;
  /// A modal container named Name, owned by the caller.
  virtual std::unique_ptr<QObject> CreateFormContainer(const QString &Name) = 0;
  /// Shows the container modally; true when accepted.
  virtual bool ShowFormContainer(QObject *Container) = 0;

  /// Appends a property editor to the registry (which owns it).
  static void RegisterPropertyEditor(std::unique_ptr<TPropertyEditor> Editor);
  template <typename T> static void RegisterPropertyEditor() { RegisterPropertyEditor(std::make_unique<T>()); }
  /// Empties the property-editor registry.
  static void UnregisterPropertyEditors();
  /// The registered property editor of class Meta, or null.
  static TPropertyEditorClass PropertyEditorOfClass(const QMetaObject *Meta);
  /// Appends a descriptor class to the descriptor registry.
  static void RegisterAttribute(TPropertyClass PropertyClass) { RegisterPropertyClass(PropertyClass); }
  /// The descriptor's forced editor, else the last registered editor that handles the property, else null.
  static TPropertyEditorClass FindPropertyEditor(const QMetaObject *SourceClass, const QMetaProperty &Prop,
                                                 TProperty *Property, const TObjectEditorContextPtr &Context);

  /// The context's view model for SourceClass, else the registered one, else a plain `TObjectViewModel`.
  static std::unique_ptr<TObjectViewModel> CreateViewModel(const QMetaObject *SourceClass,
                                                           const TObjectEditorContextPtr &Context);
  /// Builds an editor for SourceClass into Container with the builder in use; Helper receives the helper.
  static void MakeObjectView(const QMetaObject *SourceClass, QObject *Container, const TObjectEditorContextPtr &Context,
                             TObjectEditorHelper *&Helper);
  /// Edits Source in a modal form; true when accepted.
  static bool EditObject(QObject *Source, const TObjectEditorContextPtr &Context = nullptr);

private:
  static void AddGroupEditors(TObjectEditorHelper *Helper, TObjectViewModel *ViewModel, const QString &Page,
                              const QString &Group, std::vector<QObject *> &Labels,
                              const TObjectEditorContextPtr &Context);
};

/// The builder in use (set by the control library's registration); not owned.
TObjectEditor *ObjectEditorClass();
/// Sets the builder in use; returns the previous one.
TObjectEditor *SetObjectEditorClass(TObjectEditor *Value);
