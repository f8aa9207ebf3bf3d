/*
 * Builds an editing view for an object at run time from its published properties and lets the user
 * edit either the object itself or a copy of it. A view model sorts the properties into pages and
 * groups, an editor from a shared registry is chosen for each one, and a replaceable global
 * builder makes the visual parts. The helper stands between editors and source: it gives the
 * editors a buffer, and applying copies that buffer back. A builder must be installed with
 * SetObjectEditorClass before a view is made, and property editors must be registered by then to
 * be found.
 */
#include "Orlo.UI.ObjectEditor.h"

#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.System.NotifyProperty.Intf.h"

#include "Platform.SysUtils.h"

#include <algorithm>

namespace {

// Owns the registered editors. Being a local static, the list is constructed on first use, so
// registration also works during static initialization of other units.
std::vector<std::unique_ptr<TPropertyEditor>> &EditorRegistry() {
  static std::vector<std::unique_ptr<TPropertyEditor>> Registry;
  return Registry;
}

TObjectEditor *GObjectEditor = nullptr;

bool SameText(QStringView A, QStringView B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

bool ContainsText(const QStringList &List, const QString &Text) {
  return std::any_of(List.begin(), List.end(), [&Text](const QString &S) { return SameText(S, Text); });
}

} // namespace

TObjectEditor *ObjectEditorClass() { return GObjectEditor; }

// Returns the previous builder so that a caller can put it back; ownership stays with the caller.
TObjectEditor *SetObjectEditorClass(TObjectEditor *Value) { return std::exchange(GObjectEditor, Value); }

// --- TObjectEditorContext

std::unique_ptr<TObjectViewModel> TObjectEditorContext::CreateViewModel(const QMetaObject *) { return nullptr; }
// Leaves the list empty, and IsValid reads an empty list as valid, so a context without its own
// validation accepts every object.
void TObjectEditorContext::Validate(QObject *, QStringList &Errors) { Errors.clear(); }
void TObjectEditorContext::SetDefault(QObject *) {}
int TObjectEditorContext::GetValidatorRows() const { return 0; }
bool TObjectEditorContext::IsValid(QObject *Source) {
  QStringList Errors;
  Validate(Source, Errors);
  return Errors.isEmpty();
}

// --- editor helpers

TEditorHelper::TEditorHelper(QObject *Owner) : QObject(Owner) {}

// A descendant's UnbindSource cannot run from here; the owning object editor helper detaches its editors first.
TEditorHelper::~TEditorHelper() { FSource = nullptr; }

// UnbindSource runs while FSource is still the old object and BindSource once it is the new one,
// so overrides can work through FSource. Setting the same object again does not rebind.
void TEditorHelper::SetSource(QObject *Value) {
  if (Value == FSource)
    return;
  UnbindSource();
  FSource = Value;
  BindSource();
}

void TEditorHelper::BindSource() {}
void TEditorHelper::UnbindSource() {}

TPropertyEditorHelper::TPropertyEditorHelper(QObject *Owner) : TEditorHelper(Owner) {}

// The property name has to be set before any source, and the assertion holds for a null source
// too.
void TPropertyEditorHelper::SetSource(QObject *Value) {
  ORLO_ASSERT(!FPropertyName.isEmpty());
  TEditorHelper::SetSource(Value);
}

// --- TObjectEditorHelper

TObjectEditorHelper::TObjectEditorHelper(QObject *Owner) : QObject(Owner) {}

TObjectEditorHelper::~TObjectEditorHelper() {
  // Detach the editors and stop observing while every part still exists; a helper-made buffer is freed.
  SetSourceOfEditors(nullptr);
  // The cast gives null for a null buffer as well as for one that does not notify, so neither
  // needs a separate check.
  if (auto *Observable = dynamic_cast<INotifyPropertyChanged *>(FBuffer))
    Observable->RemoveObserver(TPropertyChangedEvent(this, &TObjectEditorHelper::BufferPropertyChanged));
  FBuffer = nullptr;
  FOwnedBuffer.reset();
}

// Reaches direct children only, so an editor helper must be owned by this object to follow the
// buffer.
void TObjectEditorHelper::SetSourceOfEditors(QObject *Value) {
  for (QObject *Child : children())
    if (auto *Editor = qobject_cast<TEditorHelper *>(Child))
      Editor->SetSource(Value);
}

void TObjectEditorHelper::BufferPropertyChanged(QObject *Sender, const QString &PropertyName) {
  UpdateButtons(Sender, PropertyName);
}

void TObjectEditorHelper::SetBuffer(QObject *Value) {
  if (Value == FBuffer)
    return;
  // Editors let go of the old buffer before it is replaced and get the new one last, when
  // observation is already in place.
  SetSourceOfEditors(nullptr);
  const TPropertyChangedEvent Observer(this, &TObjectEditorHelper::BufferPropertyChanged);
  if (auto *Old = dynamic_cast<INotifyPropertyChanged *>(FBuffer))
    Old->RemoveObserver(Observer);
  FBuffer = Value;
  if (auto *New = dynamic_cast<INotifyPropertyChanged *>(FBuffer))
    New->AddObserver(Observer);
  SetSourceOfEditors(Value);
  if (!Loading && OnBufferChange)
    OnBufferChange(this);
}

void TObjectEditorHelper::ReleaseBuffer() {
  // Holding the old buffer in a local keeps it alive while SetBuffer detaches the editors and
  // removes the observer from it.
  std::unique_ptr<QObject> Old = std::move(FOwnedBuffer);
  SetBuffer(nullptr);
  // Old (a clone or a new instance made here) is freed now; a source handed in is never owned.
}

// Picks the buffer: a new instance of the source class without a source, a clone of the source
// when buffered, otherwise the source itself. The previous buffer must have been released. Until a
// view model is set nothing is loaded, which lets the setters run in any order while the view is
// being built.
void TObjectEditorHelper::LoadBuffer() {
  ORLO_ASSERT(FBuffer == nullptr);
  if (!FViewModel)
    return;
  if (!FSource && FSourceClass) {
    std::unique_ptr<QObject> Made = CreateClassInstance(FSourceClass);
    QObject *Raw = Made.get();
    FOwnedBuffer = std::move(Made);
    SetBuffer(Raw);
  } else if (FSource && FBuffered) {
    std::unique_ptr<QObject> Made = CloneObject(FSource);
    QObject *Raw = Made.get();
    FOwnedBuffer = std::move(Made);
    SetBuffer(Raw);
  } else if (FSource) {
    SetBuffer(FSource);
  }
  // Applies to whichever object became the buffer, so in unbuffered mode the context's defaults go
  // straight into the source.
  if (FContext && FBuffer)
    FContext->SetDefault(FBuffer);
}

void TObjectEditorHelper::SetBuffered(bool Value) {
  if (Value == FBuffered)
    return;
  ReleaseBuffer();
  FBuffered = Value;
  LoadBuffer();
}

void TObjectEditorHelper::SetSource(QObject *Value) {
  if (!Loading) {
    ORLO_ASSERT(FSourceClass != nullptr);
    ORLO_ASSERT(Value == nullptr || Value->metaObject()->inherits(FSourceClass));
  }
  if (Value == FSource)
    return;
  // Released before FSource changes, because an unbuffered buffer is the old source and its
  // observer must be removed; LoadBuffer also asserts that no buffer is left.
  ReleaseBuffer();
  // Without this, the later destruction of a source no longer edited would make SourceDestroyed
  // forget the current one.
  if (FSource)
    disconnect(FSource, &QObject::destroyed, this, &TObjectEditorHelper::SourceDestroyed);
  FSource = Value;
  if (FSource)
    connect(FSource, &QObject::destroyed, this, &TObjectEditorHelper::SourceDestroyed);
  LoadBuffer();
  UpdateButtons(FBuffer, QString());
}

void TObjectEditorHelper::SourceDestroyed() {
  // The object is being destroyed: forget it without calling into it. A clone stays as the buffer.
  const bool BoundToSource = FBuffer == FSource;
  if (BoundToSource) {
    SetSourceOfEditors(nullptr);
    // Cleared directly, because SetBuffer would ask the object for its notification interface, and
    // `destroyed` is emitted from the QObject destructor, when the derived parts are already gone.
    FBuffer = nullptr;
  }
  FSource = nullptr;
}

// FPages and FPageContainers run in parallel, so the index of the name found also selects the
// container. Null means an unknown page or one whose container has not been set.
QObject *TObjectEditorHelper::GetContainer(const QString &Page) const {
  for (qsizetype I = 0; I < FPages.size(); ++I)
    if (SameText(FPages[I], Page))
      return FPageContainers.value(I);
  return nullptr;
}

// There is one label list per page, so labels line up across the groups of a page but not between
// pages.
void TObjectEditorHelper::AlignLabels() {
  if (TObjectEditor *Builder = ObjectEditorClass())
    for (const auto &Labels : FLabelLists)
      Builder->AlignLabelList(Labels);
}

// Does nothing when unbuffered, since edits are then already in the source. By default the buffer
// is copied into the source; with CustomApplyChanges the handlers do the storing and the source is
// copied back into the buffer.
void TObjectEditorHelper::Apply() {
  if (!FBuffer || !FBuffered)
    return;
  if (CustomApplyChanges) {
    if (BeforeApplyChanges)
      BeforeApplyChanges(this, FSource, FBuffer);
    // AfterApplyChanges also runs when the handler throws, so it can undo what BeforeApplyChanges
    // set up. The exception then goes on to the caller and the buffer keeps the user's edits.
    try {
      if (OnApplyChanges)
        OnApplyChanges(this, FSource, FBuffer);
    } catch (...) {
      if (AfterApplyChanges)
        AfterApplyChanges(this, FSource, FBuffer);
      throw;
    }
    if (AfterApplyChanges)
      AfterApplyChanges(this, FSource, FBuffer);
    if (FSource)
      CopyObject(FSource, FBuffer);
  } else if (FSource) {
    CopyObject(FBuffer, FSource);
  }
  // SetSource ignores an unchanged object, so passing through null is what forces a fresh clone.
  // FSource is read after the handlers, because it turns null if one of them destroys the source;
  // both calls then change nothing and the buffer stays.
  QObject *S = FSource;
  SetSource(nullptr);
  SetSource(S);
}

void TObjectEditorHelper::Ok(QObject *) { Apply(); }

// Restores the buffer from the source only when they differ, but OnCancelChanges is called in
// every case. Unbuffered edits are not undone here.
void TObjectEditorHelper::Cancel(QObject *) {
  if (FSource && FBuffer && FBuffered && !SameObject(FSource, FBuffer)) {
    CopyObject(FSource, FBuffer);
    UpdateButtons(FBuffer, QString());
  }
  if (OnCancelChanges)
    OnCancelChanges(this);
}

// Changes only the buffer; the source receives the defaults with the next Apply. A buffer without
// IResetable returns before the user is asked.
void TObjectEditorHelper::Reset(QObject *) {
  if (!FSource || !FBuffer || !FBuffered)
    return;
  auto *Resetable = dynamic_cast<IResetable *>(FBuffer);
  if (!Resetable)
    return;
  if (MessageDlg(QStringLiteral("Reset to default values?"), mtWarning, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
    return;
  Resetable->Reset();
  UpdateButtons(FBuffer, QString());
}

// --- TPropertyEditor

TPropertyEditor::TPropertyEditor() = default;
TPropertyEditor::~TPropertyEditor() = default;
bool TPropertyEditor::RequiresSeparators() const { return false; }

// --- TObjectEditor

TObjectEditor::~TObjectEditor() = default;

void TObjectEditor::EndGroup(QObject *, const std::vector<QObject *> &) {}

void TObjectEditor::RegisterPropertyEditor(std::unique_ptr<TPropertyEditor> Editor) {
  EditorRegistry().push_back(std::move(Editor));
}

// Frees the editors, so pointers obtained earlier from FindPropertyEditor or PropertyEditorOfClass
// become invalid.
void TObjectEditor::UnregisterPropertyEditors() { EditorRegistry().clear(); }

// Compares for the exact class: an editor of a derived class does not match.
TPropertyEditorClass TObjectEditor::PropertyEditorOfClass(const QMetaObject *Meta) {
  for (const auto &Editor : EditorRegistry())
    if (Editor->metaObject() == Meta)
      return Editor.get();
  return nullptr;
}

// An editor class named by the property is final: if it is not registered the result is null and
// the property gets no row. Otherwise the search runs backwards, so the latest registration wins:
// with A then B registered and both accepting the property, B is returned.
TPropertyEditorClass TObjectEditor::FindPropertyEditor(const QMetaObject *, const QMetaProperty &Prop,
                                                       TProperty *Property, const TObjectEditorContextPtr &) {
  if (Property->EditorClass())
    return PropertyEditorOfClass(Property->EditorClass());
  const auto &R = EditorRegistry();
  for (auto It = R.rbegin(); It != R.rend(); ++It)
    if ((*It)->HandlesProperty(Prop, Property))
      return It->get();
  return nullptr;
}

// The context has the first say, then the view model class found for the source class, and last a
// plain view model, which MakeObjectView fills with the published properties if it has none.
std::unique_ptr<TObjectViewModel> TObjectEditor::CreateViewModel(const QMetaObject *SourceClass,
                                                                 const TObjectEditorContextPtr &Context) {
  std::unique_ptr<TObjectViewModel> Result;
  if (Context)
    Result = Context->CreateViewModel(SourceClass);
  if (!Result) {
    if (const TObjectViewModelClass C = FindViewModelClass(SourceClass))
      Result = C->Create();
    else
      Result = std::make_unique<TObjectViewModel>();
  }
  return Result;
}

// Adds one group of a page. Labels is shared by the groups of the page and keeps growing from call
// to call.
void TObjectEditor::AddGroupEditors(TObjectEditorHelper *Helper, TObjectViewModel *ViewModel, const QString &Page,
                                    const QString &Group, std::vector<QObject *> &Labels,
                                    const TObjectEditorContextPtr &Context) {
  TObjectEditor *Builder = ObjectEditorClass();
  QObject *PageContainer = Helper->GetContainer(Page);
  // One property asking for client alignment decides for the whole group, even if that property is
  // skipped below.
  bool AlignToClient = false;
  for (TProperty *P : ViewModel->Properties())
    if (SameText(P->GetValue(QStringLiteral("Page")), Page) && SameText(P->GetValue(QStringLiteral("Group")), Group) &&
        AttributeIsTrue(P->GetValue(QStringLiteral("AlignToClient"))))
      AlignToClient = true;
  QObject *GroupPanel = Builder->AddGroup(PageContainer, Group, AlignToClient, Helper);
  std::vector<QObject *> Rows;
  TPropertyEditorClass Previous = nullptr;
  for (TProperty *P : ViewModel->Properties()) {
    // A view model may name properties that the source class does not publish; they get no row.
    const std::optional<QMetaProperty> Prop = FindPublishedProperty(Helper->SourceClass(), P->Name());
    if (!Prop)
      continue;
    if (!SameText(P->GetValue(QStringLiteral("Page")), Page) || !SameText(P->GetValue(QStringLiteral("Group")), Group))
      continue;
    if (AttributeIsFalse(P->GetValue(QStringLiteral("ShowInEditor"))))
      continue;
    const TPropertyEditorClass EditorClass = FindPropertyEditor(Helper->SourceClass(), *Prop, P, Context);
    if (!EditorClass)
      continue;
    // Previous is the last property shown, so skipped ones do not count and no separator precedes
    // the first row. One neighbour requiring separators is enough.
    if (Previous && (Previous->RequiresSeparators() || EditorClass->RequiresSeparators()))
      Builder->AddSeparator(GroupPanel, Helper);
    QObject *Row = Builder->AddPropertyPanel(GroupPanel, P, EditorClass, Helper);
    if (!P->GetValue(QStringLiteral("Label")).isEmpty())
      Labels.push_back(Builder->AddLabel(P, Row, Helper));
    EditorClass->AddPropertyEditor(Helper->SourceClass(), P->Name(), P, Row, Helper);
    Rows.push_back(Row);
    Previous = EditorClass;
  }
  Builder->EndGroup(GroupPanel, Rows);
}

// Fills Container and hands the new helper back through Helper. The order matters: pages must be
// known before the page control is added, and the editors must exist before the buffer is loaded.
void TObjectEditor::MakeObjectView(const QMetaObject *SourceClass, QObject *Container,
                                   const TObjectEditorContextPtr &Context, TObjectEditorHelper *&Helper) {
  ORLO_ASSERT(SourceClass != nullptr);
  ORLO_ASSERT(Container != nullptr);
  TObjectEditor *Builder = ObjectEditorClass();
  ORLO_ASSERT(Builder != nullptr);
  Builder->ClearContainer(Container);
  std::unique_ptr<TObjectViewModel> ViewModel = CreateViewModel(SourceClass, Context);
  if (ViewModel->Properties().Count() == 0) {
    ViewModel->AddPublishedProperties(SourceClass);
  }
  ORLO_ASSERT(ViewModel->ShowList || ViewModel->ShowTabs);
  Builder->SetCaption(Container, ViewModel.get());

  Helper = Builder->CreateHelper(Container);
  // While set, OnBufferChange is held back and SetSource skips its class checks.
  Helper->Loading = true;
  Helper->SetContext(Context);
  // Any of the three buttons makes editing buffered, for example Apply alone; with none of them
  // edits go directly into the source. ShowResetButton by itself neither buffers nor adds buttons.
  Helper->SetBuffered(ViewModel->ShowOkButton || ViewModel->ShowCancelButton || ViewModel->ShowApplyButton);
  Helper->SetSourceClass(SourceClass);
  Helper->SetViewModel(ViewModel.get());
  if (ViewModel->ShowOkButton || ViewModel->ShowCancelButton || ViewModel->ShowApplyButton)
    Builder->AddButtons(Container, Helper, ViewModel->ShowOkButton, ViewModel->ShowCancelButton,
                        ViewModel->ShowApplyButton, ViewModel->ShowResetButton);

  for (TProperty *P : ViewModel->Properties()) {
    const QString Page = P->GetValue(QStringLiteral("Page"));
    // Pages keep the order of first appearance and ignore case: "Main", "Other", "main" give two
    // pages, "Main" and "Other".
    if (!ContainsText(Helper->Pages(), Page)) {
      Helper->Pages() << Page;
      // The null placeholder keeps the container list as long as the page list.
      Helper->PageContainers() << nullptr;
    }
  }
  if (ViewModel->ShowList && Helper->Pages().size() >= 2)
    Builder->AddPageList(Container, Helper);
  Builder->AddPageControl(Container, Helper, ViewModel->ShowTabs, Context);

  // Loops over a copy, so changes to the helper's page list during the builder calls cannot
  // disturb the iteration.
  for (const QString &Page : QStringList(Helper->Pages())) {
    QStringList Groups;
    bool HasGroup = false;
    for (TProperty *P : ViewModel->Properties()) {
      if (!SameText(P->GetValue(QStringLiteral("Page")), Page))
        continue;
      const QString Group = P->GetValue(QStringLiteral("Group"));
      if (!HasGroup || !ContainsText(Groups, Group)) {
        Groups << Group;
        HasGroup = true;
      }
    }
    std::vector<QObject *> Labels;
    for (const QString &Group : Groups)
      AddGroupEditors(Helper, ViewModel.get(), Page, Group, Labels, Context);
    Helper->LabelLists().push_back(std::move(Labels));
  }
  Helper->AlignLabels();
  Helper->MapListBoxToPageControl();
  // Comes after the rows are made, because SetBuffer hands the buffer only to editors that already
  // exist.
  Helper->LoadBuffer();
  Builder->FinishContainer(Container, ViewModel.get());
  Helper->Loading = false;
  // From here on the helper's view model only tells that the editor has been built.
  ViewModel.reset();
}

// Shows Source in a form of its own and returns the result of showing it. The container is owned
// here and freed on return.
bool TObjectEditor::EditObject(QObject *Source, const TObjectEditorContextPtr &Context) {
  ORLO_ASSERT(Source != nullptr);
  TObjectEditor *Builder = ObjectEditorClass();
  ORLO_ASSERT(Builder != nullptr);
  std::unique_ptr<QObject> Container = Builder->CreateFormContainer(ClassName(Source) + QStringLiteral("_Editor"));
  TObjectEditorHelper *Helper = nullptr;
  MakeObjectView(Source->metaObject(), Container.get(), Context, Helper);
  // Set after the view is built, this replaces the buffer loaded there with a clone of Source, or
  // with Source itself when unbuffered.
  Helper->SetSource(Source);
  return Builder->ShowFormContainer(Container.get());
}
