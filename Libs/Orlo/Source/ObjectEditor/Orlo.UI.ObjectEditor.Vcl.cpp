/*
 * Builds object editors from Qt widgets and keeps their controls in step with an edited buffer
 * object. A builder call sequence starts with ClearContainer, which makes the splitter that the
 * page list and tab pages are later put into; groups, rows, labels and buttons follow, and
 * FinishContainer closes the layout. TVclHelper is the shared state: it holds the page list, tabs,
 * buttons and validator label, owns the property helpers as child objects, and reruns size rules
 * when layout metrics change. Typed text goes from the control through ControlChanged into the
 * buffer, and UpdateButtons brings buffer changes back by refreshing the controls, validating and
 * switching OK and Apply.
 */
#include "Orlo.UI.ObjectEditor.Vcl.h"

#include "Orlo.Button.h"
#include "Orlo.Dialogs.InputQuery.h"
#include "Orlo.UI.ObjectEditor.ObjectList.h"
#include "Orlo.UI.ObjectEditor.Text.h"
#include "Orlo.UI.ObjectEditor.Values.h"
#include "Orlo.UI.UxGuide.Intf.h"
#include "Orlo.UI.UxGuideNotify.h"
#include "Orlo.UI.ViewForm.Vcl.h"

#include "Orlo.Binding.Properties.h"
#include "Orlo.Localization.h"
#include "Orlo.MessageDlg.Intf.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <numeric>

namespace {

// Dynamic property set by AddGroup on a page that holds a filling group; FinishContainer reads it
// to decide whether the page needs a stretch at its end.
const char *const AlignToClientProperty = "tmAlignToClient";

// One function-local instance serves the whole program. Its address is also its identity:
// unregistering compares the builder in use with it.
TVclObjectEditor &Builder() {
  static TVclObjectEditor Instance;
  return Instance;
}

// Containers travel through the builder interface as QObject; anything that is not a widget breaks
// the contract and trips the assertion.
QWidget *AsWidget(QObject *Obj) {
  auto *W = qobject_cast<QWidget *>(Obj);
  ORLO_ASSERT(W != nullptr);
  return W;
}

// W must have either no layout or a vertical one, because Qt does not install a second layout on a
// widget that already has one.
QVBoxLayout *VBoxOf(QWidget *W) {
  auto *Layout = qobject_cast<QVBoxLayout *>(W->layout());
  if (!Layout) {
    Layout = new QVBoxLayout(W);
    Layout->setContentsMargins(0, 0, 0, 0);
  }
  return Layout;
}

// The text of a string-like value (QString, `TIdentString`, `TFileName`, `TDirectoryName`).
QString StringOfValue(const QVariant &V) {
  // The wrapper types are compared exactly and unwrapped by hand; everything else relies on the
  // variant's own conversion, which yields an empty string where none exists.
  if (V.metaType() == QMetaType::fromType<TIdentString>())
    return V.value<TIdentString>().Value;
  if (V.metaType() == QMetaType::fromType<TFileName>())
    return V.value<TFileName>().Value;
  if (V.metaType() == QMetaType::fromType<TDirectoryName>())
    return V.value<TDirectoryName>().Value;
  return V.toString();
}

// Text as a value of the string-like type Type.
QVariant ValueOfString(QMetaType Type, const QString &Text) {
  // The result carries the property's own type, so writing it back needs no conversion from
  // QString. Types not listed get the plain QString.
  if (Type == QMetaType::fromType<TIdentString>())
    return QVariant::fromValue(TIdentString(Text));
  if (Type == QMetaType::fromType<TFileName>())
    return QVariant::fromValue(TFileName(Text));
  if (Type == QMetaType::fromType<TDirectoryName>())
    return QVariant::fromValue(TDirectoryName(Text));
  return Text;
}

// The builder interface hands over the base helper; the layout functions need the one made by
// CreateHelper.
TVclHelper *VclHelperOf(TObjectEditorHelper *Helper) {
  auto *Vcl = qobject_cast<TVclHelper *>(Helper);
  ORLO_ASSERT(Vcl != nullptr);
  return Vcl;
}

} // namespace

// --- TPageListPanel

TPageListPanel::TPageListPanel(QWidget *Parent) : QWidget(Parent) {}

// A hidden panel may not have been laid out yet, so its real width means nothing and the preferred
// one is reported.
int TPageListPanel::Width() const { return isVisible() ? width() : FWidth; }

void TPageListPanel::SetWidth(int Value) {
  // The preferred width is recorded first, so it also counts when the splitter is hidden or has a
  // single pane: sizeHint then passes it on at the next layout.
  FWidth = std::max(1, Value);
  updateGeometry();
  auto *Splitter = qobject_cast<QSplitter *>(parentWidget());
  if (!Splitter || !Splitter->isVisible() || Splitter->count() < 2)
    return;
  const int Index = Splitter->indexOf(this);
  QList<int> Sizes = Splitter->sizes();
  const int Total = std::accumulate(Sizes.cbegin(), Sizes.cend(), 0);
  // With sizes 100 and 500 and a wanted width of 150, the total is 600 and the other pane gets
  // 450. A width that leaves less than one pixel for the rest is not applied now, though it stays
  // the preferred width.
  const int Rest = Total - FWidth;
  if (Index < 0 || Rest < 1)
    return;
  for (int I = 0; I < Sizes.size(); ++I)
    Sizes[I] = I == Index ? FWidth : 0;
  // The whole remainder goes to the first pane that is not this panel; further panes would be
  // given 0.
  Sizes[Index == 0 ? 1 : 0] = Rest;
  Splitter->setSizes(Sizes);
}

QSize TPageListPanel::sizeHint() const { return QSize(FWidth, QWidget::sizeHint().height()); }

void TPageListPanel::resizeEvent(QResizeEvent *Event) {
  QWidget::resizeEvent(Event);
  // Resizes of a hidden panel must not overwrite the preferred width. The field is updated before
  // the event fires, so a handler that reads Width gets the new value.
  if (isVisible())
    FWidth = width();
  FOnResize(this);
}

// --- TVclHelper

TVclHelper::TVclHelper(QObject *Owner) : TObjectEditorHelper(Owner) {}

// Defined here because the unique_ptr member needs the complete TUxGuideNotify, which the header
// only forward-declares.
TVclHelper::~TVclHelper() = default;

void TVclHelper::AddLayout(QWidget *Target, std::function<void(QWidget *, IUxGuide &)> Layout) {
  if (!FUxGuideNotify)
    FUxGuideNotify = std::make_unique<TUxGuideNotify>();
  // The layout function may run again long after this call, so it watches the target through a
  // QPointer and fetches the guide anew on each run instead of keeping the old metrics.
  QPointer<QWidget> Tracked(Target);
  FUxGuideNotify->Add(Target, TControlAlignProc(Target, this, [Tracked, Layout = std::move(Layout)](QObject *) {
                        if (Tracked)
                          Layout(Tracked.data(), *UxGuide());
                      }));
}

int TVclPropertyEditor::GetHeightUnits(TProperty *) const { return 1; }

void CenterInRow(QWidget *Control, TObjectEditorHelper *Helper) {
  // Setting the alignment works only on a control that is already in the row's layout, so add the
  // control to the row before calling this.
  if (auto *Row = Control->parentWidget(); Row && Row->layout())
    Row->layout()->setAlignment(Control, Qt::AlignVCenter);
  VclHelperOf(Helper)->AddLayout(Control, [](QWidget *Target, IUxGuide &Guide) {
    Target->setFixedHeight(Guide.GetTextBoxHeight());
  });
}

void MakeSquareInRow(QWidget *Button, TObjectEditorHelper *Helper) {
  CenterInRow(Button, Helper);
  // Added after the layout from CenterInRow, which fixes the height alone; this one fixes the
  // width to the same value.
  VclHelperOf(Helper)->AddLayout(Button, [](QWidget *Target, IUxGuide &Guide) {
    Target->setFixedSize(Guide.GetTextBoxHeight(), Guide.GetTextBoxHeight());
  });
}

void TVclHelper::UpdateButtons(QObject *, const QString &PropertyName) {
  // An empty name refreshes all property helpers, otherwise names are matched without regard to
  // case. The loop walks the live child list, so a Refresh must not add or delete children of this
  // helper.
  for (QObject *Child : children())
    if (auto *Editor = qobject_cast<TControlEditorHelper *>(Child))
      if (PropertyName.isEmpty() || Editor->PropertyName().compare(PropertyName, Qt::CaseInsensitive) == 0)
        Editor->Refresh();
  // Validation runs on the buffer on each call, whichever property changed, as the buttons depend
  // on the whole object. Without a context or buffer the error list stays empty.
  QStringList Errors;
  if (Context() && Buffer())
    Context()->Validate(Buffer(), Errors);
  if (Validator) {
    Validator->setText(Errors.join(u'\n'));
    Validator->setVisible(!Errors.isEmpty());
  }
  // A missing source or buffer counts as changed. For a valid buffer equal to its source,
  // AcceptSameValue enables OK while Apply stays disabled, since there is nothing to apply.
  const bool Changed = !Source() || !Buffer() || !SameObject(Source(), Buffer());
  const bool AcceptSame = Context() && Context()->GetAcceptSameValue();
  const bool CanAccept = Buffer() && Errors.isEmpty() && (Changed || AcceptSame);
  if (OkButton)
    OkButton->setEnabled(CanAccept);
  if (ApplyButton)
    ApplyButton->setEnabled(Buffer() && Errors.isEmpty() && Changed);
}

void TVclHelper::FocusFirstControl() {
  // Without tabs the search covers the helper's parent, which is the container given to
  // CreateHelper.
  QWidget *Scope = PageControl ? PageControl->currentWidget() : qobject_cast<QWidget *>(parent());
  if (!Scope)
    return;
  QWidget *Window = Scope->window();
  // Controls sit in different rows and groups, so their own positions are not comparable; window
  // coordinates give them one common origin.
  const auto Top = [Window](QWidget *W) { return W->mapTo(Window, QPoint(0, 0)); };
  QList<QWidget *> Candidates;
  for (QWidget *W : Scope->findChildren<QWidget *>()) {
    // Visibility is tested relative to the window, so this also works while the window itself is
    // not yet on screen. Widgets with a focus proxy are skipped because they hand the focus on to
    // another widget.
    if (!(W->focusPolicy() & Qt::TabFocus) || !W->isEnabled() || !W->isVisibleTo(Window) || W->focusProxy())
      continue;
    if (auto *Radio = qobject_cast<QRadioButton *>(W); Radio && !Radio->isChecked())
      continue;
    Candidates << W;
  }
  if (Candidates.isEmpty())
    return;
  std::stable_sort(Candidates.begin(), Candidates.end(), [&Top](QWidget *A, QWidget *B) {
    const QPoint PA = Top(A);
    const QPoint PB = Top(B);
    // The horizontal position counts only at exactly equal heights: a control at x 200, y 40 comes
    // before one at x 10, y 41. The stable sort keeps the child order for equal positions.
    return PA.y() != PB.y() ? PA.y() < PB.y() : PA.x() < PB.x();
  });
  Candidates.constFirst()->setFocus(Qt::TabFocusReason);
}

void TVclHelper::MapListBoxToPageControl() {
  if (!PageList || !PageControl)
    return;
  // List rows and tabs are both filled from the helper's page names in order, so row and tab index
  // are interchangeable. Row -1, meaning no current row, leaves the page alone.
  QObject::connect(PageList.data(), &QListWidget::currentRowChanged, PageControl.data(), [this](int Row) {
    if (PageControl && Row >= 0)
      PageControl->setCurrentIndex(Row);
  });
  QObject::connect(PageControl.data(), &QTabWidget::currentChanged, PageList.data(), [this](int Index) {
    // The comparison ends the round trip: a page change that came from the list finds the row
    // already set.
    if (PageList && PageList->currentRow() != Index)
      PageList->setCurrentRow(Index);
  });
  // Selected after both connections exist, so that the choice of the first row reaches the tabs as
  // well.
  PageList->setCurrentRow(0);
}

// --- TVclObjectEditor

void TVclObjectEditor::ClearContainer(QObject *Container) {
  QWidget *W = AsWidget(Container);
  // findChildren returns a separate list, so deleting children inside the loop does not disturb
  // it.
  for (QWidget *Child : W->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    delete Child;
  // Helpers are plain objects and survive the widget loop. One left behind could be found by
  // FinishContainer or ShowFormContainer, which take the first direct child of that type.
  for (TObjectEditorHelper *Helper : W->findChildren<TObjectEditorHelper *>(Qt::FindDirectChildrenOnly))
    delete Helper;
  // The old layout has to go before the new one is created, as a widget accepts one layout at a
  // time.
  delete W->layout();
  auto *Layout = new QVBoxLayout(W);
  auto *Splitter = new QSplitter(Qt::Horizontal, W);
  // AddPageList and AddPageControl find the splitter by this name, so both need ClearContainer to
  // have run first.
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->setChildrenCollapsible(false);
  // Stretch 1 gives the spare height to the splitter; the validator and button panel added later
  // keep their own height.
  Layout->addWidget(Splitter, 1);
}

void TVclObjectEditor::SetCaption(QObject *Container, TObjectViewModel *ViewModel) {
  AsWidget(Container)->setWindowTitle(ViewModel->Title);
}

// The container owns the helper, and the helper's parent is what FocusFirstControl falls back to
// when there are no tabs.
TObjectEditorHelper *TVclObjectEditor::CreateHelper(QObject *Container) { return new TVclHelper(Container); }

void TVclObjectEditor::AddButtons(QObject *Container, TObjectEditorHelper *Helper, bool ShowOk, bool ShowCancel,
                                  bool ShowApply, bool ShowReset) {
  QWidget *W = AsWidget(Container);
  auto *Vcl = static_cast<TVclHelper *>(Helper);
  auto *Validator = new QLabel(W);
  Validator->setObjectName(QStringLiteral("Validator"));
  Validator->setTextFormat(Qt::PlainText);
  // Hidden until UpdateButtons has an error to show, so that an empty label takes no space above
  // the buttons.
  Validator->setVisible(false);
  Vcl->Validator = Validator;
  VBoxOf(W)->addWidget(Validator);

  auto *Panel = new QWidget(W);
  Panel->setObjectName(QStringLiteral("ButtonPanel"));
  auto *Row = new QHBoxLayout(Panel);
  // A dialog gets twice the vertical gap below its buttons: with a gap of 4 the bottom margin is
  // 8, and 4 in an embedded container.
  const bool IsForm = qobject_cast<QDialog *>(W) != nullptr;
  Vcl->AddLayout(Panel, [IsForm](QWidget *Target, IUxGuide &Guide) {
    auto *Layout = static_cast<QHBoxLayout *>(Target->layout());
    const int Vert = Guide.GetSpacingSmallestSpaceBetweenControlsVert();
    Layout->setContentsMargins(0, Vert, 0, IsForm ? 2 * Vert : Vert);
    Layout->setSpacing(Guide.GetSpacingBetweenButtonsHorz());
  });
  // Captures by reference, so it must not outlive this method. The object name stays fixed while
  // the caption goes through Res, so look buttons up by name and not by text.
  const auto Add = [&](const QString &Name, const QString &Caption, int Result) {
    auto *Button = new TOrloButton(Panel);
    Button->setObjectName(Name);
    Button->SetCaption(Res(Caption));
    Button->SetModalResult(Result);
    Row->addWidget(Button);
    Vcl->AddLayout(Button, [](QWidget *Target, IUxGuide &Guide) {
      Target->setMinimumSize(Guide.GetCommandButtonWidth(), Guide.GetCommandButtonHeight());
    });
    return Button;
  };
  if (ShowReset) {
    TOrloButton *Reset = Add(QStringLiteral("btnReset"), QStringLiteral("Reset"), mrNone);
    // The helper is the context object of the button connections, so a click can no longer reach
    // it once it is destroyed.
    QObject::connect(Reset, &QPushButton::clicked, Helper, [Helper] { Helper->Reset(nullptr); });
  }
  // The stretch separates Reset at the left end from the buttons added after it, which end up on
  // the right.
  Row->addStretch(1);
  if (ShowOk) {
    TOrloButton *Ok = Add(QStringLiteral("btnOK"), QStringLiteral("OK"), mrOk);
    Ok->SetDefault(true);
    // Disabled until UpdateButtons has checked the buffer; the same holds for Apply.
    Ok->setEnabled(false);
    QObject::connect(Ok, &QPushButton::clicked, Helper, [Helper] { Helper->Ok(nullptr); });
    Vcl->OkButton = Ok;
  }
  if (ShowCancel) {
    TOrloButton *Cancel = Add(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), mrCancel);
    Cancel->SetCancel(true);
    QObject::connect(Cancel, &QPushButton::clicked, Helper, [Helper] { Helper->Cancel(nullptr); });
  }
  if (ShowApply) {
    TOrloButton *Apply = Add(QStringLiteral("btnApply"), QStringLiteral("Apply"), mrNone);
    Apply->setEnabled(false);
    QObject::connect(Apply, &QPushButton::clicked, Helper, [Helper] { Helper->Apply(); });
    Vcl->ApplyButton = Apply;
  }
  VBoxOf(W)->addWidget(Panel);
}

void TVclObjectEditor::AddPageList(QObject *Container, TObjectEditorHelper *Helper) {
  TVclHelper *Vcl = VclHelperOf(Helper);
  auto *Splitter = AsWidget(Container)->findChild<QSplitter *>(QStringLiteral("Splitter"));
  // A splitter keeps its panes in the order they are added, so this has to run before
  // AddPageControl for the list to stand left of the pages.
  auto *Panel = new TPageListPanel(Splitter);
  Panel->setObjectName(QStringLiteral("PageListPanel"));
  auto *Layout = new QVBoxLayout(Panel);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto *List = new QListWidget(Panel);
  List->setObjectName(QStringLiteral("PageList"));
  List->addItems(Helper->Pages());
  Layout->addWidget(List);
  Splitter->addWidget(Panel);
  // With 0 here and 1 for the tabs, extra width goes to the pages when the window grows.
  Splitter->setStretchFactor(Splitter->indexOf(Panel), 0);
  Vcl->AddLayout(Splitter, [](QWidget *Target, IUxGuide &Guide) {
    static_cast<QSplitter *>(Target)->setHandleWidth(Guide.GetDefaultSplitterWidth());
  });
  // Integer arithmetic: a button width of 75 gives 75 * 3 / 2 = 112. The default is set before
  // Persist is called, so that it cannot replace a width established there.
  Panel->SetWidth(UxGuide()->GetCommandButtonWidth() * 3 / 2);
  // The width a user drags is kept between editors (and runs of the program).
  PropertyBinding().Persist(Panel, QStringLiteral("Width"), QStringLiteral("ObjectEditorListWidth"),
                            QStringLiteral("OnResize"));
  Vcl->PageList = List;
  Vcl->PageListPanel = Panel;
}

void TVclObjectEditor::AddPageControl(QObject *Container, TObjectEditorHelper *Helper, bool ShowTabs,
                                      const TObjectEditorContextPtr &) {
  auto *Splitter = AsWidget(Container)->findChild<QSplitter *>(QStringLiteral("Splitter"));
  auto *Tabs = new QTabWidget(Splitter);
  Tabs->setObjectName(QStringLiteral("PageControl"));
  Splitter->addWidget(Tabs);
  for (qsizetype I = 0; I < Helper->Pages().size(); ++I) {
    auto *Page = new QWidget(Tabs);
    VBoxOf(Page)->setContentsMargins(6, 6, 6, 6);
    Tabs->addTab(Page, Helper->Pages()[I]);
    // Containers are filled by index, so the helper's container list must already be as long as
    // its page list.
    Helper->PageContainers()[I] = Page;
  }
  Tabs->tabBar()->setVisible(ShowTabs && Helper->Pages().size() >= 2);
  // Asked relative to the tab widget because nothing is on screen yet and isVisible would report
  // false. Document mode drops the frame around the pages when no tab bar is shown.
  Tabs->setDocumentMode(!Tabs->tabBar()->isVisibleTo(Tabs));
  Splitter->setStretchFactor(Splitter->indexOf(Tabs), 1);
  static_cast<TVclHelper *>(Helper)->PageControl = Tabs;
}

QObject *TVclObjectEditor::AddGroup(QObject *PageContainer, const QString &GroupName, bool AlignToClient,
                                    TObjectEditorHelper *) {
  QWidget *Page = AsWidget(PageContainer);
  // An unnamed group becomes a plain widget without margins, so its rows line up with the page
  // edge and no empty frame is drawn.
  QWidget *Group = GroupName.isEmpty() ? new QWidget(Page) : new QGroupBox(GroupName, Page);
  Group->setProperty(AlignToClientProperty, AlignToClient);
  auto *Layout = new QVBoxLayout(Group);
  if (GroupName.isEmpty())
    Layout->setContentsMargins(0, 0, 0, 0);
  VBoxOf(Page)->addWidget(Group, AlignToClient ? 1 : 0);
  // One filling group is enough to mark the page; later groups that do not fill leave the mark in
  // place.
  if (AlignToClient)
    Page->setProperty(AlignToClientProperty, true);
  return Group;
}

QObject *TVclObjectEditor::AddPropertyPanel(QObject *GroupPanel, TProperty *Property, TPropertyEditorClass EditorClass,
                                            TObjectEditorHelper *Helper) {
  QWidget *Group = AsWidget(GroupPanel);
  auto *Row = new QWidget(Group);
  Row->setObjectName(QStringLiteral("Row_") + Property->Name());
  auto *Layout = new QHBoxLayout(Row);
  Layout->setContentsMargins(0, 0, 0, 0);
  // The label keeps its distance with a margin of its own; an edit and its browse button touch.
  Layout->setSpacing(0);
  // A filling row takes a stretch of 1 in its group and has only a minimum height; other rows are
  // fixed.
  const bool Fill = AttributeIsTrue(Property->GetValue(QStringLiteral("AlignToClient")));
  // Editors that are not built on `TVclPropertyEditor` get single-height rows.
  const auto *Vcl = dynamic_cast<const TVclPropertyEditor *>(EditorClass);
  // The number of units is taken once, when the row is built; later metric changes rescale the
  // same number. At least one unit keeps the row from collapsing when an editor reports 0.
  const int Units = std::max(1, Vcl ? Vcl->GetHeightUnits(Property) : 1);
  Row->setProperty("HeightUnits", Units);
  qobject_cast<QBoxLayout *>(Group->layout())->addWidget(Row, Fill ? 1 : 0);
  VclHelperOf(Helper)->AddLayout(Row, [Fill, Units](QWidget *Target, IUxGuide &Guide) {
    // With a gap of 7, text boxes of 23 and 4 units, the row is 7 + 4 * 23 = 99 pixels high.
    const int Height = Guide.GetSpacingRelatedControlsVert() + Units * Guide.GetTextBoxHeight();
    if (Fill) {
      Target->setMinimumHeight(Height);
      Target->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
      Target->setFixedHeight(Height);
    }
  });
  return Row;
}

QObject *TVclObjectEditor::AddLabel(TProperty *Property, QObject *Row, TObjectEditorHelper *Helper) {
  QWidget *W = AsWidget(Row);
  auto *Label = new QLabel(Property->GetValue(QStringLiteral("Label")), W);
  Label->setObjectName(QStringLiteral("Label_") + Property->Name());
  Label->setTextFormat(Qt::PlainText);
  Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Inserted at position 0, so the label stands left of the control even if the control is already
  // in the row.
  qobject_cast<QBoxLayout *>(W->layout())->insertWidget(0, Label);
  VclHelperOf(Helper)->AddLayout(Label, [](QWidget *Target, IUxGuide &Guide) {
    Target->setContentsMargins(0, 0, Guide.GetSpacingBetweenButtonsHorz(), 0);
  });
  return Label;
}

void TVclObjectEditor::AlignLabelList(const std::vector<QObject *> &Labels) {
  QList<QLabel *> List;
  for (QObject *L : Labels)
    if (auto *Label = qobject_cast<QLabel *>(L))
      List << Label;
  if (List.isEmpty())
    return;
  // The captions are all measured in the first label's font, so the labels passed together are
  // expected to share one font.
  const QFontMetrics Metrics(List.constFirst()->font());
  int Width = 0;
  for (QLabel *Label : List)
    Width = std::max(Width, Metrics.horizontalAdvance(Label->text()));
  for (QLabel *Label : List) {
    const QMargins Margins = Label->contentsMargins();
    // Captions 40 and 72 wide with a right margin of 6 both give labels of 72 + 4 + 6 = 82, so the
    // controls start in one column. The margins must be set beforehand, or the text loses that
    // space.
    Label->setFixedWidth(Width + 4 + Margins.left() + Margins.right());
  }
}

void TVclObjectEditor::AddSeparator(QObject *GroupPanel, TObjectEditorHelper *) {
  QWidget *Group = AsWidget(GroupPanel);
  auto *Line = new QFrame(Group);
  Line->setFrameShape(QFrame::HLine);
  Line->setFrameShadow(QFrame::Sunken);
  qobject_cast<QBoxLayout *>(Group->layout())->addWidget(Line);
}

void TVclObjectEditor::FinishContainer(QObject *Container, TObjectViewModel *) {
  QWidget *W = AsWidget(Container);
  // The label margins follow the metrics, and the label columns follow the margins.
  if (auto *Helper = W->findChild<TVclHelper *>(QString(), Qt::FindDirectChildrenOnly))
    Helper->AddLayout(W, [Helper](QWidget *, IUxGuide &) { Helper->AlignLabels(); });
  // Qt keeps a tab page inside a stacked widget of the tab widget, hence the test of the
  // grandparent. The stretch must come after the last group: it takes the spare height and keeps
  // the groups together at the top.
  for (QWidget *Page : AsWidget(Container)->findChildren<QWidget *>())
    if (Page->parentWidget() && qobject_cast<QTabWidget *>(Page->parentWidget()->parentWidget()) &&
        !Page->property(AlignToClientProperty).toBool())
      VBoxOf(Page)->addStretch(1);
}

std::unique_ptr<QObject> TVclObjectEditor::CreateFormContainer(const QString &Name) {
  auto Form = std::make_unique<TViewForm>();
  Form->setObjectName(Name);
  return Form;
}

namespace {

// Focuses the first control of a modal editor once its layout has placed the controls, that is when the form
// is shown.
class TFocusFirstOnShow : public QObject {
public:
  // The form owns the filter, so it lives as long as the form and needs no explicit removal.
  TFocusFirstOnShow(QWidget *Form, TVclHelper *Helper) : QObject(Form), FHelper(Helper) {
    Form->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override {
    // The helper is watched through a QPointer because clearing the container deletes it while the
    // form lives on. The event is passed on, not consumed.
    if (Event->type() == QEvent::Show && Watched == parent() && FHelper)
      FHelper->FocusFirstControl();
    return QObject::eventFilter(Watched, Event);
  }

private:
  QPointer<TVclHelper> FHelper;
};

} // namespace

bool TVclObjectEditor::ShowFormContainer(QObject *Container) {
  auto *Form = qobject_cast<QDialog *>(Container);
  ORLO_ASSERT(Form != nullptr);
  if (auto *Helper = Form->findChild<TVclHelper *>(QString(), Qt::FindDirectChildrenOnly)) {
    new TFocusFirstOnShow(Form, Helper);
    // A page picked from the list or the tabs starts at its first control too.
    if (Helper->PageControl)
      QObject::connect(Helper->PageControl.data(), &QTabWidget::currentChanged, Helper, [Helper] {
        // Page changes made before the form is shown are ignored here; the show filter sets the
        // first focus.
        if (Helper->PageControl && Helper->PageControl->isVisible())
          Helper->FocusFirstControl();
      });
  }
  // exec blocks until the dialog closes; any result other than mrOk returns false.
  return Form->exec() == mrOk;
}

// --- string editor

TControlEditorHelper::TControlEditorHelper(QObject *Owner) : TPropertyEditorHelper(Owner) {}

// A new source may bring another value or none, so binding simply shows the property again.
void TControlEditorHelper::BindSource() { Refresh(); }

TStringEditorHelper::TStringEditorHelper(QObject *Owner) : TControlEditorHelper(Owner) {}

void TStringEditorHelper::Refresh() {
  // Without a source the control is emptied and disabled, so no stale text remains and nothing can
  // be typed that has no place to go.
  const bool Bound = Source() != nullptr;
  QString Text;
  if (Bound) {
    const QVariant V = Source()->property(PropertyName().toLatin1().constData());
    Text = StringOfValue(V);
  }
  if (Edit) {
    Edit->setEnabled(Bound);
    // Setting equal text would move the cursor during typing, because an edit can come back here
    // through the buffer's change notice. The blocker stops new text from being written back
    // through ControlChanged.
    if (Edit->text() != Text) {
      const QSignalBlocker Block(Edit.data());
      Edit->setText(Text);
    }
  }
  if (Memo) {
    Memo->setEnabled(Bound);
    if (Memo->toPlainText() != Text) {
      const QSignalBlocker Block(Memo.data());
      Memo->setPlainText(Text);
    }
  }
}

void TStringEditorHelper::ControlChanged(const QString &Text) {
  if (!Source())
    return;
  const QByteArray Name = PropertyName().toLatin1();
  // The old value is read for its type alone: a TIdentString property gets a TIdentString back,
  // not a bare QString.
  const QVariant Old = Source()->property(Name.constData());
  Source()->setProperty(Name.constData(), ValueOfString(Old.metaType(), Text));
}

bool TStringPropertyEditor::HandlesProperty(const QMetaProperty &Prop, TProperty *Property) const {
  // Multi-line descriptors are declined here and left to another registered editor.
  if (auto *S = qobject_cast<TStringProperty *>(Property); S && S->MultiLine())
    return false;
  return Prop.metaType() == QMetaType::fromType<QString>() || Prop.metaType() == QMetaType::fromType<TIdentString>();
}

void TStringPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &PropertyName, TProperty *Property,
                                              QObject *Container, TObjectEditorHelper *Helper) const {
  QWidget *Row = AsWidget(Container);
  // Owned by the object editor helper, because UpdateButtons finds the property helpers to refresh
  // among its children.
  auto *Editor = new TStringEditorHelper(Helper);
  Editor->SetPropertyName(PropertyName);
  const bool ReadOnly = AttributeIsTrue(Property->GetValue(QStringLiteral("ReadOnly")));
  QWidget *Control = nullptr;
  // The attribute is read by name, so a descriptor of any class can ask for a memo here, not just
  // a TStringProperty.
  if (AttributeIsTrue(Property->GetValue(QStringLiteral("MultiLine")))) {
    auto *Memo = new QPlainTextEdit(Row);
    Memo->setReadOnly(ReadOnly);
    QObject::connect(Memo, &QPlainTextEdit::textChanged, Editor,
                     [Editor, Memo] { Editor->ControlChanged(Memo->toPlainText()); });
    Editor->Memo = Memo;
    Control = Memo;
  } else {
    auto *Edit = new QLineEdit(Row);
    Edit->setReadOnly(ReadOnly);
    // textChanged also fires for text set by code, which is why Refresh blocks the control's
    // signals while it writes.
    QObject::connect(Edit, &QLineEdit::textChanged, Editor, [Editor](const QString &Text) { Editor->ControlChanged(Text); });
    Editor->Edit = Edit;
    Control = Edit;
  }
  Control->setObjectName(QStringLiteral("Edit_") + PropertyName);
  qobject_cast<QBoxLayout *>(Row->layout())->addWidget(Control, 1);
  // Runs after the control has joined the row's layout, as the alignment requires. A memo is left
  // out so that it can use the full height of its row.
  if (Editor->Edit)
    CenterInRow(Control, Helper);
  // Puts the control into a defined state at once: disabled and empty as long as no source is
  // bound. BindSource refreshes it again.
  Editor->Refresh();
}

// --- registration

void RegisterOrloObjectEditor() {
  // The builder is a static object, so the pointer stays valid until the program ends and nobody
  // has to free it.
  SetObjectEditorClass(&Builder());
  TObjectEditor::RegisterPropertyEditor<TBooleanPropertyEditor>();
  TObjectEditor::RegisterPropertyEditor<TCheckListPropertyEditor>();
  TObjectEditor::RegisterPropertyEditor<TIntegerPropertyEditor>();
  TObjectEditor::RegisterPropertyEditor<TColorPropertyEditor>();
  TObjectEditor::RegisterPropertyEditor<TStringPropertyEditor>();
  TObjectEditor::RegisterPropertyEditor<TComboPropertyEditor>();
  TObjectEditor::RegisterPropertyEditor<TDirectoryNamePropertyEditor>();
  TObjectEditor::RegisterPropertyEditor<TVclMemoPropertyEditor>();
  TObjectEditor::RegisterPropertyEditor<TVclFieldListPropertyEditor>();
  TObjectEditor::RegisterPropertyEditor<TVclFileNamePropertyEditor>();
  TObjectEditor::RegisterPropertyEditor<TRadioPropertyEditor>();
  TObjectEditor::RegisterPropertyEditor<TFontPropertyEditor>();
  TObjectEditor::RegisterPropertyEditor<TVclObjectListPropertyEditor>();
  TObjectEditor::RegisterPropertyEditor<TVclHighlighterListPropertyEditor>();
  RegisterInputQuery();
}

void UnregisterOrloObjectEditor() {
  UnregisterInputQuery();
  TObjectEditor::UnregisterPropertyEditors();
  // Cleared only if this builder is still in use; one that was set in the meantime stays in place.
  if (ObjectEditorClass() == &Builder())
    SetObjectEditorClass(nullptr);
}
