/*
 * Asks a question with a row of answer buttons and returns the index of the answer. GetOption
 * builds a form for one question and runs it through Execute. The constructor gives buttons their
 * index and modal result, showEvent settles the widths just before the form appears, and
 * ButtonClick records the index that Execute returns.
 */
#include "Orlo.UI.Dialogs.Vcl.h"

#include "Orlo.Button.h"
#include "Orlo.Labels.h"
#include "Orlo.UI.UxGuide.Intf.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

TfrmOptionDialog::TfrmOptionDialog(QWidget *Owner, const QString &Caption, const QString &Prompt,
                                   const QStringList &Options, int DefaultAction, int CancelAction)
    : TViewForm(Owner), FCancelAction(CancelAction), FDefaultAction(DefaultAction), FPrompt(Prompt) {
  const auto Guide = UxGuide();
  setObjectName(QStringLiteral("frmOptionDialog"));
  setFont(Guide->GetMainFont());
  SetCaption(Caption);
  auto *FormLayout = new QVBoxLayout(this);
  FormLayout->setContentsMargins(0, 0, 0, 0);
  // Ties the form to the size its layout asks for, so the prompt width set in showEvent also sets
  // the form's width and the user cannot resize it.
  FormLayout->setSizeConstraint(QLayout::SetFixedSize);
  FPromptPanel = new QWidget(this);
  FPromptPanel->setObjectName(QStringLiteral("PromptPanel"));
  FormLayout->addWidget(FPromptPanel);
  auto *PromptLayout = new QVBoxLayout(FPromptPanel);
  PromptLayout->setContentsMargins(0, 0, 0, 0);
  PromptLayout->setSpacing(0);
  FPromptLabel = new TOrloLabel(Prompt, FPromptPanel);
  FPromptLabel->setObjectName(QStringLiteral("PromptLabel"));
  FPromptLabel->setAlignment(Qt::AlignCenter);
  FPromptLabel->setWordWrap(true);
  // Room for five text lines is reserved whatever the prompt's length.
  FPromptLabel->setFixedHeight(5 * Guide->GetTextLabelHeight());
  PromptLayout->addWidget(FPromptLabel);
  FButtonPanel = new QWidget(FPromptPanel);
  FButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
  PromptLayout->addWidget(FButtonPanel);
  auto *ButtonLayout = new QHBoxLayout(FButtonPanel);
  ButtonLayout->setContentsMargins(0, Guide->GetSpacingSmallestSpaceBetweenControlsVert(), 0,
                                   Guide->GetSpacingDialogBoxMarginVert());
  ButtonLayout->setSpacing(0);
  const int MarginHorz = Guide->GetSpacingDialogBoxMarginHorz();
  for (int Index = 0; Index < Options.size(); ++Index) {
    auto *Button = new TOrloButton(FButtonPanel);
    Button->setObjectName(QStringLiteral("Option%1").arg(Index));
    // ButtonClick reads this index back to learn which answer was pressed.
    Button->setProperty("Tag", Index);
    Button->SetCaption(Options[Index]);
    Button->SetAutoWidth(true);
    Button->setFixedHeight(Guide->GetCommandButtonHeight());
    const bool IsCancel = Index == CancelAction;
    Button->SetCancel(IsCancel);
    // Only the cancel button gives mrCancel. If CancelAction names no button, such as -1, all of
    // them give mrOk.
    Button->SetModalResult(IsCancel ? mrCancel : mrOk);
    Button->SetOnClick(TNotifyEvent(this, &TfrmOptionDialog::ButtonClick));
    if (Index == 0)
      ButtonLayout->addSpacing(MarginHorz);
    ButtonLayout->addWidget(Button);
    // The last button is followed by the margin and the others by the gap, so two buttons give
    // margin, button, gap, button, margin.
    ButtonLayout->addSpacing(Index == Options.size() - 1 ? MarginHorz : Guide->GetSpacingBetweenButtonsHorz());
    FButtons.append(Button);
  }
  // An index outside the options leaves the form without a default button.
  if (DefaultAction >= 0 && DefaultAction < FButtons.size()) {
    FButtons[DefaultAction]->SetDefault(true);
    FButtons[DefaultAction]->setFocus();
  }
}

TfrmOptionDialog::~TfrmOptionDialog() = default;

// With CancelAction 2, pressing button 0 ends with mrOk and returns the 0 stored by ButtonClick.
// Pressing button 2 or closing the box returns 2 without reading FResult.
int TfrmOptionDialog::Execute() { return exec() == mrOk ? FResult : FCancelAction; }

void TfrmOptionDialog::showEvent(QShowEvent *Event) {
  // The prompt wraps inside the width of the button row.
  int RowWidth = 0;
  for (TOrloButton *Button : FButtons) {
    // Widths must be settled before the row's size hint is taken, or the prompt would wrap to an
    // outdated width. The base handler comes last, after the layout data is final.
    Button->AdjustWidth();
    Button->setFixedWidth(Button->width());
  }
  RowWidth = FButtonPanel->sizeHint().width();
  FPromptLabel->setFixedWidth(RowWidth);
  TViewForm::showEvent(Event);
}

void TfrmOptionDialog::ButtonClick(QObject *Sender) { FResult = Sender->property("Tag").toInt(); }

int TOptionDialogVcl::GetOption(const QString &Caption, const QString &Prompt, const QStringList &Options,
                                int DefaultAction, int CancelAction) {
  // No owner window; the form lives on the stack and is gone when the answer is returned.
  TfrmOptionDialog Form(nullptr, Caption, Prompt, Options, DefaultAction, CancelAction);
  return Form.Execute();
}

std::shared_ptr<IInterface> TOptionDialogVclFactory::CreateService() const {
  return std::make_shared<TOptionDialogVcl>();
}

TServiceClass TOptionDialogVclFactory::ClassType() const {
  return TServiceClass::Of<TOptionDialogVcl, IOptionDialog>(QStringLiteral("TOptionDialogVcl"));
}
