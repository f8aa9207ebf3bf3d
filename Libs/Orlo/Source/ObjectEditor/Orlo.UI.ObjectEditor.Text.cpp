/*
 * Builds the editor rows for text-like properties: memos for multi-line strings and string lists,
 * a file-name edit with a browse button, a field-list edit, and a panel for highlighter lists. A
 * property editor first accepts a property in HandlesProperty, then AddPropertyEditor fills a row
 * widget that must already have a box layout. For memos and field lists it also creates a helper,
 * which copies the source's value into the control in Refresh and writes user changes back to the
 * source. A refreshing flag and blocked signals keep a refresh from being stored as if the user
 * had typed it. Folder, field and text dialogs are reached through BrowseForFolder and a shared
 * set of replaceable callbacks.
 */
#include "Orlo.UI.ObjectEditor.Text.h"

#include "Orlo.Dialogs.InputQuery.h"

#include "Orlo.Binding.Action.h"
#include "Orlo.Binding.Properties.h"
#include "Orlo.Button.h"
#include "Orlo.Data.Utils.h"
#include "Orlo.Edit.h"
#include "Orlo.Localization.h"
#include "Orlo.Memo.h"
#include "Orlo.SynEdit.Hooks.h"
#include "Orlo.SynMemo.h"
#include "Orlo.System.NotifyProperty.Intf.h"
#include "Orlo.System.Rtti.h"
#include "Orlo.System.Services.h"
#include "Orlo.UI.OpenDialog.Intf.h"
#include "Orlo.UI.Settings.Intf.h"
#include "Orlo.UI.UxGuide.Intf.h"

#include "Platform.Classes.h"
#include "Platform.Interfaces.h"
#include "Platform.SysUtils.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileDialog>
#include <QFrame>
#include <QMetaProperty>
#include <QSignalBlocker>

#include <utility>

namespace {

// The editor settings a memo follows while it is open, as (settings property, memo property).
constexpr std::pair<const char *, const char *> EditorSettings[] = {
    {"EditorFont", "Font"}, {"TabWidth", "TabWidth"}, {"SmartTabs", "SmartTabs"}, {"WordWrap", "WordWrap"}};

// Checks what RowLayout relies on: the container must be a widget whose layout is a box layout.
// Every AddPropertyEditor here calls this first, because RowLayout then casts without a test.
QWidget *RowOf(QObject *Container) {
  auto *Row = qobject_cast<QWidget *>(Container);
  ORLO_ASSERT(Row != nullptr);
  ORLO_ASSERT(qobject_cast<QBoxLayout *>(Row->layout()) != nullptr);
  return Row;
}

QBoxLayout *RowLayout(QWidget *Row) { return static_cast<QBoxLayout *>(Row->layout()); }

bool ReadOnly(TProperty *Property) { return AttributeIsTrue(Property->GetValue(QStringLiteral("ReadOnly"))); }

// The pointer flag is needed because a type can have a meta-object without being a pointer to a
// QObject. Descendants of TStringList are accepted too.
bool IsStringListType(QMetaType Type) {
  const QMetaObject *Meta = Type.metaObject();
  return Meta && (Type.flags() & QMetaType::PointerToQObject) && Meta->inherits(&TStringList::staticMetaObject);
}

// A square "..." button at the right end of Row, touching the edit before it.
TOrloButton *AddBrowseButton(QWidget *Row, const QString &PropertyName, TObjectEditorHelper *Helper) {
  auto *Button = new TOrloButton(Row);
  Button->setObjectName(QStringLiteral("Browse_") + PropertyName);
  Button->SetCaption(QStringLiteral("..."));
  RowLayout(Row)->addWidget(Button);
  MakeSquareInRow(Button, Helper);
  return Button;
}

// Writes Lines into the string-list property Name of Source: through its setter (which copies the lines) when
// it has one, else into the list itself, announced to the source's observers.
void StoreLines(QObject *Source, const QString &Name, const QStringList &Lines) {
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Source->metaObject(), Name);
  ORLO_ASSERT(Prop.has_value());
  // A writable property gets its setter called even when the lines are unchanged; only the
  // read-only branch below compares first.
  if (Prop->isWritable()) {
    // Copy dies when this function returns, so the setter has to take over the lines and must not
    // keep the pointer it is given.
    TStringList Copy;
    Copy.SetLines(Lines);
    Prop->write(Source, QVariant::fromValue(&Copy));
    return;
  }
  auto *Target = Prop->read(Source).value<TStringList *>();
  // A null list has nowhere to put the lines, and equal lines must not announce a change.
  if (!Target || Target->Lines() == Lines)
    return;
  // The lines are replaced before the notification, so that an observer reading the property in
  // response sees the new ones.
  Target->SetLines(Lines);
  if (auto *Notify = dynamic_cast<INotifyPropertyChanged *>(Source))
    Notify->NotifyPropertyChanged(Source, QString::fromLatin1(Prop->name()));
}

// Accepts both kinds of list property: a pointer to a TStringList, where null reads as an empty
// list, and anything QVariant can turn into a QStringList.
QStringList ReadLines(QObject *Source, const QString &Name) {
  const QVariant Value = Source->property(Name.toLatin1().constData());
  if (IsStringListType(Value.metaType())) {
    const auto *List = Value.value<TStringList *>();
    return List ? List->Lines() : QStringList();
  }
  return Value.toStringList();
}

} // namespace

// Folder is both the start directory and the result. It is emptied before the dialog opens, so
// after a cancel the caller gets false and an empty Folder, not the path it passed in; a caller
// that wants to keep the old path must hold its own copy.
bool BrowseForFolder(const QString &Title, QString &Folder) {
  const QString Initial = std::exchange(Folder, QString());
  QFileDialog Dialog(QApplication::activeWindow(), Title, Initial);
  Dialog.setObjectName(QStringLiteral("DirectoryDialog"));
  Dialog.setFileMode(QFileDialog::Directory);
  Dialog.setOption(QFileDialog::ShowDirsOnly);
  Dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
    return false;
  Folder = Dialog.selectedFiles().constFirst();
  return true;
}

// One instance for the whole program, created on first use. Its callbacks may be unset, so
// ButtonClick tests each before calling it.
TFieldListDialogs &FieldListDialogs() {
  static TFieldListDialogs Dialogs;
  return Dialogs;
}

// --- memo

TMemoEditorHelper::TMemoEditorHelper(QObject *Owner) : TControlEditorHelper(Owner) {}

TMemoEditorHelper::~TMemoEditorHelper() = default;

// Looks at the property's declared type, so a null list still counts as a list. Source() is used
// without a test: Refresh and ControlChanged both rule out a null source before calling.
bool TMemoEditorHelper::SourceIsList() const {
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Source()->metaObject(), PropertyName());
  return Prop && IsStringListType(Prop->metaType());
}

QString TMemoEditorHelper::MemoText() const { return Memo ? Memo->property("Text").toString() : QString(); }

// Uses the memo's own Lines property when it publishes one, else splits its text at line feeds. A
// line feed at the end closes the last line and does not start another: "a\nb\n" splits into "a",
// "b" and "", and the last is dropped. Empty text splits into one empty string and so gives an
// empty list.
QStringList TMemoEditorHelper::MemoLines() const {
  if (!Memo)
    return {};
  if (FindPublishedProperty(Memo->metaObject(), u"Lines"))
    return Memo->property("Lines").toStringList();
  QStringList Lines = MemoText().split(u'\n');
  if (!Lines.isEmpty() && Lines.constLast().isEmpty())
    Lines.removeLast();
  return Lines;
}

// The counterpart of MemoLines, choosing between Lines and Text by the same test. Memo must not be
// null here.
void TMemoEditorHelper::SetMemoLines(const QStringList &Lines) {
  if (FindPublishedProperty(Memo->metaObject(), u"Lines"))
    Memo->setProperty("Lines", Lines);
  else
    Memo->setProperty("Text", Lines.join(u'\n'));
}

// Copies the source's value into the memo, or disables the memo when there is no source; its old
// text then stays visible.
void TMemoEditorHelper::Refresh() {
  if (!Memo)
    return;
  const bool Bound = Source() != nullptr;
  Memo->setEnabled(Bound);
  if (!Bound)
    return;
  // ControlChanged returns while this flag is set, so filling the memo never writes to the source,
  // even if a change arrives by a way the signal blocker does not cover.
  FRefreshing = true;
  const QSignalBlocker Block(Memo.data());
  if (SourceIsList()) {
    const QStringList Lines = ReadLines(Source(), PropertyName());
    // The memo is written only when it differs. After a keystroke has been stored, a refresh finds
    // equal content and leaves the text being edited alone.
    if (MemoLines() != Lines)
      SetMemoLines(Lines);
  } else {
    const QString Text = Source()->property(PropertyName().toLatin1().constData()).toString();
    if (MemoText() != Text)
      Memo->setProperty("Text", Text);
  }
  FRefreshing = false;
}

// Runs on every text change and writes the whole value at once. It does nothing until
// AddPropertyEditor has assigned Memo, so signals sent while the control is being set up are
// ignored.
void TMemoEditorHelper::ControlChanged() {
  if (!Source() || !Memo || FRefreshing)
    return;
  if (SourceIsList())
    StoreLines(Source(), PropertyName(), MemoLines());
  else
    Source()->setProperty(PropertyName().toLatin1().constData(), MemoText());
}

// Called by name through the action binding made in BindSource, so renaming it means changing the
// strings there and in UnbindSource. Plain memos and syntax memos without a highlighter are left
// as they are.
void TMemoEditorHelper::HighlightersChange(QObject *) {
  if (auto *Syn = qobject_cast<TOrloSynMemo *>(Memo.data()); Syn && Syn->Highlighter())
    ApplyEditorThemeToHighlighter(Syn->Highlighter());
}

void TMemoEditorHelper::BindSource() {
  if (!Source())
    return;
  // The memo must be assigned before a source is bound, since the bindings below target it.
  ORLO_ASSERT(!Memo.isNull());
  TControlEditorHelper::BindSource();
  // Kept in a field while the memo is bound to it; UnbindSource removes the bindings before
  // letting it go.
  FSettings = FindService(IUISettings::IID);
  // Without a settings service, or with one that is not a QObject, the memo keeps its own font,
  // tabs and wrapping. Settings the service does not publish are skipped one by one.
  if (auto *Settings = dynamic_cast<QObject *>(FSettings.get()))
    for (const auto &[From, To] : EditorSettings)
      if (FindPublishedProperty(Settings->metaObject(), QString::fromLatin1(From)))
        PropertyBinding().Add(Settings, QString::fromLatin1(From), Memo.data(), QString::fromLatin1(To));
  FHighlighterList = SyntaxHighlighterList();
  if (FHighlighterList)
    ActionBinding().Add(FHighlighterList.data(), QStringLiteral("OnChange"), this,
                        QStringLiteral("HighlightersChange"));
}

// Undoes BindSource. The action is removed while FHighlighterList still points to the list,
// because that pointer identifies the binding to remove.
void TMemoEditorHelper::UnbindSource() {
  if (FHighlighterList)
    ActionBinding().Remove(FHighlighterList.data(), QStringLiteral("OnChange"), this,
                           QStringLiteral("HighlightersChange"));
  FHighlighterList = nullptr;
  if (Memo)
    PropertyBinding().RemoveBindingsForObject(Memo.data());
  FSettings.reset();
}

// A string list is accepted whatever its descriptor says. A QString needs a TStringProperty
// descriptor marked as multi-line; other strings are refused here.
bool TVclMemoPropertyEditor::HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const {
  if (IsStringListType(Prop.metaType()))
    return true;
  auto *S = qobject_cast<TStringProperty *>(Property);
  return S && S->MultiLine() && Prop.metaType() == QMetaType::fromType<QString>();
}

int TVclMemoPropertyEditor::GetHeightUnits(TProperty *) const { return 10; }

void TVclMemoPropertyEditor::AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName,
                                               TProperty *Property, QObject *Container,
                                               TObjectEditorHelper *Helper) const {
  QWidget *Row = RowOf(Container);
  auto *Editor = new TMemoEditorHelper(Helper);
  Editor->SetPropertyName(PropertyName);
  auto *Frame = new QFrame(Row);
  Frame->setObjectName(QStringLiteral("MemoPanel_") + PropertyName);
  Frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto *FrameLayout = new QVBoxLayout(Frame);
  FrameLayout->setContentsMargins(1, 1, 1, 1);
  RowLayout(Row)->addWidget(Frame, 1);
  const QString Syntax = Property->GetValue(QStringLiteral("Syntax"));
  QWidget *Memo = nullptr;
  // Any non-empty Syntax gives the syntax memo, but only "SQL", in any letter case, gets a
  // highlighter.
  if (!Syntax.isEmpty()) {
    auto *Syn = new TOrloSynMemo(Frame);
    Syn->setReadOnly(ReadOnly(Property));
    if (Syntax.compare(QStringLiteral("SQL"), Qt::CaseInsensitive) == 0) {
      QsciLexer *Highlighter = CreateSQLiteHighlighter(Row);
      Syn->SetHighlighter(Highlighter);
      ApplyEditorThemeToHighlighter(Highlighter);
    }
    // The test is for false, not for true, so a value not recognised as false leaves the gutter
    // visible.
    const bool ShowGutter = !AttributeIsFalse(Property->GetValue(QStringLiteral("ShowGutter")));
    Syn->Gutter()->SetVisible(ShowGutter);
    if (ShowGutter) {
      Syn->Gutter()->SetShowLineNumbers(true);
      Syn->Gutter()->SetDigitCount(10);
    }
    // Identifies the memo by class and property: property Query of class TReport gives
    // "TReport.Query".
    Syn->FIdent = QString::fromLatin1(SourceClass->className()) + u'.' + PropertyName;
    Syn->SetBorderStyle(0);
    Syn->SetScrollBars(TOrloSynMemo::ssVertical);
    QObject::connect(Syn, &QsciScintilla::textChanged, Editor, [Editor] { Editor->ControlChanged(); });
    Memo = Syn;
  } else {
    auto *Plain = new TOrloMemo(Frame);
    Plain->setReadOnly(ReadOnly(Property));
    Plain->setFrameShape(QFrame::NoFrame);
    Plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(Plain, &QPlainTextEdit::textChanged, Editor, [Editor] { Editor->ControlChanged(); });
    Memo = Plain;
  }
  Memo->setObjectName(QStringLiteral("Edit_") + PropertyName);
  FrameLayout->addWidget(Memo);
  // Assigned only once the control is complete; from here on ControlChanged reacts to it. The
  // Refresh that follows loads the value, or disables the memo if no source is bound yet.
  Editor->Memo = Memo;
  Editor->Refresh();
}

// --- file name

TFileNameHelper::TFileNameHelper(QObject *Owner) : QObject(Owner) {}

TFileNameHelper::~TFileNameHelper() = default;

void TFileNameHelper::BrowseClick() {
  if (!Edit || !OpenDialog)
    return;
  OpenDialog->SetFileName(Edit->text());
  // Edit is tested again because it may have gone while the dialog was open. On cancel the text
  // stays as it was.
  if (OpenDialog->Execute() && Edit)
    Edit->setText(OpenDialog->GetFileName());
}

// Matches the TFileName type exactly, so an ordinary QString property is not taken.
bool TVclFileNamePropertyEditor::HandlesProperty(const QMetaProperty &Prop, TProperty *) const {
  return Prop.metaType() == QMetaType::fromType<TFileName>();
}

void TVclFileNamePropertyEditor::AddPropertyEditor(const QMetaObject *SourceClass, const QString &PropertyName,
                                                   TProperty *Property, QObject *Container,
                                                   TObjectEditorHelper *Helper) const {
  QWidget *Row = RowOf(Container);
  auto *Settings = qobject_cast<TFileNameProperty *>(Property);
  // Checked before anything is added, so a wrong descriptor raises with the row still untouched.
  if (!Settings)
    throw EInvalidCast();
  TStringPropertyEditor::AddPropertyEditor(SourceClass, PropertyName, Property, Container, Helper);
  TOrloButton *Browse = AddBrowseButton(Row, PropertyName, Helper);
  // The inherited method creates the edit but does not return it, so it is looked up among the
  // row's direct children.
  auto *Edit = Row->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
  if (!Edit)
    return;
  auto *Browser = new TFileNameHelper(Row);
  Browser->Edit = Edit;
  // Lifts the length limit so that a long path is not cut off.
  Edit->setMaxLength(std::numeric_limits<int>::max());
  Browser->OpenDialog = GetService<IOpenDialog>();
  Browser->OpenDialog->SetDefaultExt(Settings->DefaultExt);
  Browser->OpenDialog->SetFilter(Settings->Filter);
  Browser->OpenDialog->SetInitialDir(Settings->InitialDir);
  Browser->OpenDialog->SetOptions(Settings->Options);
  Browser->OpenDialog->SetOptionsEx(Settings->OptionsEx);
  Browser->OpenDialog->SetTitle(Settings->Title);
  Edit->setReadOnly(ReadOnly(Property));
  QObject::connect(Browse, &QPushButton::clicked, Browser, [Browser] { Browser->BrowseClick(); });
}

// --- field list

TFieldListHelper::TFieldListHelper(QObject *Owner) : TControlEditorHelper(Owner) {}

TFieldListHelper::~TFieldListHelper() = default;

QStringList TFieldListHelper::SourceList() const {
  return Source() ? ReadLines(Source(), PropertyName()) : QStringList();
}

// Writes FList to the source in the form its property has: through StoreLines for a TStringList,
// directly for a QStringList. It does nothing during a refresh, when FList has just come from the
// source.
void TFieldListHelper::StoreList() {
  if (!Source() || FRefreshing)
    return;
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Source()->metaObject(), PropertyName());
  ORLO_ASSERT(Prop.has_value());
  if (IsStringListType(Prop->metaType()))
    StoreLines(Source(), PropertyName(), FList);
  else
    Prop->write(Source(), FList);
}

// The single way in for user changes: the field, the edit, the source and then the listeners are
// updated in that order, so a listener sees all of them agree. An equal list stops at once and
// notifies nobody.
void TFieldListHelper::SetList(const QStringList &Value) {
  if (Value == FList)
    return;
  FList = Value;
  if (Edit) {
    const QSignalBlocker Block(Edit.data());
    // The parameter hides the method of the same name, hence this->; the text is built from the
    // FList assigned just above.
    Edit->setText(this->Value());
  }
  StoreList();
  FOnChange(this);
}

QString TFieldListHelper::Value() const { return JoinIdentifierList(FList, true, u','); }

// Compares the text first, then splits it at commas. Text that differs but yields the same names
// is stopped by the comparison in SetList.
void TFieldListHelper::SetValue(const QString &Value) {
  if (Value == this->Value())
    return;
  QStringList Names;
  SplitIdentifierList(Value, Names, u',');
  SetList(Names);
}

void TFieldListHelper::Refresh() {
  if (Edit)
    Edit->setEnabled(Source() != nullptr);
  FRefreshing = true;
  // Assigned directly and not through SetList, so loading neither writes to the source nor calls
  // FOnChange. Without a source the list becomes empty and the edit is disabled.
  FList = SourceList();
  if (Edit) {
    const QSignalBlocker Block(Edit.data());
    Edit->setText(Value());
  }
  FRefreshing = false;
}

void TFieldListHelper::ButtonClick() {
  if (!Source())
    return;
  // With OnGetItems the user can only pick from the items it supplies. If it supplies none, or no
  // selection dialog is registered, the click ends here and does not fall back to typed text.
  if (OnGetItems) {
    QStringList Items;
    OnGetItems(this, Source(), Items);
    if (Items.isEmpty() || !FieldListDialogs().SelectFields)
      return;
    // The dialog works on a copy, so a cancel leaves FList as it was.
    QStringList Selected = FList;
    if (FieldListDialogs().SelectFields(Items, Items, Selected, Res(QStringLiteral("Select ")) + PropertyDisplayName))
      SetList(Selected);
    return;
  }
  // Without an item source the names are typed as one text that starts from the current value. A
  // registered InputGenericText takes precedence over the built-in InputQuery.
  QString Answer = Value();
  const bool Confirmed = FieldListDialogs().InputGenericText
                             ? FieldListDialogs().InputGenericText(Caption, Prompt, QStringList(), Answer)
                             : InputQuery(Caption, Prompt, Answer, Answer, true);
  if (Confirmed)
    SetValue(Answer);
}

bool TVclFieldListPropertyEditor::HandlesProperty(const QMetaProperty &, TProperty *Property) const {
  return qobject_cast<TFieldListProperty *>(Property) != nullptr;
}

void TVclFieldListPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &PropertyName,
                                                    TProperty *Property, QObject *Container,
                                                    TObjectEditorHelper *Helper) const {
  QWidget *Row = RowOf(Container);
  auto *Editor = new TFieldListHelper(Helper);
  Editor->SetPropertyName(PropertyName);
  auto *Edit = new TOrloEdit(Row);
  Edit->setObjectName(QStringLiteral("Edit_") + PropertyName);
  // Typing is off for every field list; changes come through the browse button, which is hidden
  // when the property is read-only.
  Edit->setReadOnly(true);
  RowLayout(Row)->addWidget(Edit, 1);
  CenterInRow(Edit, Helper);
  Editor->Edit = Edit;
  Editor->OnGetItems = Property->OnGetItems;
  const QString Label = Property->GetValue(QStringLiteral("Label"));
  Editor->PropertyDisplayName = Label;
  Editor->Caption = Label;
  Editor->Prompt = Label;
  TOrloButton *Browse = AddBrowseButton(Row, PropertyName, Helper);
  Browse->setVisible(!ReadOnly(Property));
  QObject::connect(Browse, &QPushButton::clicked, Editor, [Editor] { Editor->ButtonClick(); });
  Editor->Refresh();
}

// --- highlighter list

bool TVclHighlighterListPropertyEditor::HandlesProperty(const QMetaProperty &Prop, TProperty *) const {
  const QMetaObject *Meta = Prop.metaType().metaObject();
  return Meta && (Prop.metaType().flags() & QMetaType::PointerToQObject) &&
         Meta->inherits(&TOrloSyntaxHighlighterList::staticMetaObject);
}

int TVclHighlighterListPropertyEditor::GetHeightUnits(TProperty *) const { return 10; }

void TVclHighlighterListPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &PropertyName,
                                                          TProperty *Property, QObject *Container,
                                                          TObjectEditorHelper *Helper) const {
  QWidget *Row = RowOf(Container);
  auto *Panel = new QWidget(Row);
  Panel->setObjectName(QStringLiteral("Edit_") + PropertyName);
  auto *Column = new QVBoxLayout(Panel);
  Column->setContentsMargins(0, 0, 0, 0);
  auto *Top = new QWidget(Panel);
  auto *TopLayout = new QHBoxLayout(Top);
  TopLayout->setContentsMargins(0, 0, 0, 0);
  // The stretch pushes the button to the right edge, and the one added to Column below keeps it at
  // the top of the tall row.
  TopLayout->addStretch(1);
  auto *Modify = new TOrloButton(Top);
  Modify->setObjectName(QStringLiteral("btnModify"));
  Modify->SetCaption(Res(QStringLiteral("Modify")));
  Modify->setVisible(!ReadOnly(Property));
  TopLayout->addWidget(Modify);
  Column->addWidget(Top);
  Column->addStretch(1);
  RowLayout(Row)->addWidget(Panel, 1);
  // The button's size comes from the UX guide, which is only at hand inside this callback, so it
  // is set there and not at creation.
  qobject_cast<TVclHelper *>(Helper)->AddLayout(Modify, [](QWidget *Target, IUxGuide &Guide) {
    Target->setFixedSize(Guide.GetCommandButtonWidth(), Guide.GetCommandButtonHeight());
  });
}
