/*
 * Asks one question in a modal dialog whose input is either a combo box or a line edit, depending
 * on whether the view model has a pick list. The constructor builds the controls and then fills in
 * the caption and the prompt, and changes to the input go straight to the view model through
 * signals. `InputGenericText` keeps the view model and the form on its stack and copies the answer
 * out after OK.
 */
#include "Orlo.Dialogs.GenericTextInput.h"

#include "Tessera.GenericTextInputViewModel.h"

#include "Orlo.Button.h"
#include "Orlo.Dialogs.Buttons.h"
#include "Orlo.Localization.h"
#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.UI.UxGuide.Intf.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmGenericTextInput::TfrmGenericTextInput(TGenericTextInputViewModel *ViewModel, QWidget *Owner)
    : TViewForm(Owner), FViewModel(ViewModel) {
  setObjectName(QStringLiteral("frmGenericTextInput"));
  // Must come before the prompt is set, because `lblPrompt` is null until the controls exist.
  CreateControls();
  SetCaption(FViewModel->Caption());
  lblPrompt->setText(FViewModel->Prompt());
}

TfrmGenericTextInput::~TfrmGenericTextInput() = default;

void TfrmGenericTextInput::CreateControls() {
  const auto Guide = UxGuide();
  setFont(Guide->GetMainFont());
  SetCaption(QStringLiteral("Title"));
  const int MarginHorz = Guide->GetSpacingDialogBoxMarginHorz();
  const int MarginVert = Guide->GetSpacingDialogBoxMarginVert();
  const int Unrelated = Guide->GetSpacingUnrelatedControlsVert();

  auto *FormLayout = new QVBoxLayout(this);
  FormLayout->setContentsMargins(0, 0, 0, 0);
  FormLayout->setSpacing(0);
  FormLayout->setSizeConstraint(QLayout::SetMinimumSize);

  pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  auto *TopLayout = new QHBoxLayout(pnlTop);
  TopLayout->setContentsMargins(MarginHorz, MarginVert, MarginHorz, 0);
  TopLayout->setSpacing(Guide->GetSpacingTextLabelHorz());
  lblPrompt = new QLabel(pnlTop);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  TopLayout->addWidget(lblPrompt);
  // Points to whichever input is created, so that the height, the stretch and the focus below need
  // no second case.
  QWidget *Input = nullptr;
  if (FViewModel->HasPickList()) {
    cbValues = new QComboBox(pnlTop);
    cbValues->setObjectName(QStringLiteral("cbValues"));
    cbValues->setEditable(false);
    cbValues->addItems(FViewModel->Values());
    cbValues->setCurrentIndex(FViewModel->ItemIndex());
    // Connected last, so that filling the box does not report a change to the view model.
    connect(cbValues, &QComboBox::currentIndexChanged, FViewModel, &TGenericTextInputViewModel::SetItemIndex);
    Input = cbValues;
  } else {
    edValue = new QLineEdit(pnlTop);
    edValue->setObjectName(QStringLiteral("edValue"));
    edValue->setText(FViewModel->Text());
    connect(edValue, &QLineEdit::textChanged, FViewModel, &TGenericTextInputViewModel::SetText);
    Input = edValue;
  }
  Input->setMinimumHeight(Guide->GetTextBoxHeight());
  TopLayout->addWidget(Input, 1);
  FormLayout->addWidget(pnlTop);

  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  auto *BottomLayout = new QHBoxLayout(pnlBottom);
  BottomLayout->setContentsMargins(0, Unrelated, MarginHorz, MarginVert);
  BottomLayout->setSpacing(Guide->GetSpacingBetweenButtonsHorz());
  BottomLayout->addStretch(1);
  AddOkCancelButtons(pnlBottom, BottomLayout, btnOK, btnCancel);
  FormLayout->addWidget(pnlBottom);

  // The width asked for is 50 base units, for example 350 pixels at 7 pixels a unit, while the
  // height comes from the layout.
  resize(50 * Guide->GetHorzBaseUnits(), sizeHint().height());
  Input->setFocus();
}

bool InputGenericText(const QString &Caption, const QString &Prompt, const QStringList *Values, QString &Value) {
  // Declared before the form, so that it is destroyed after the form that points to it.
  TGenericTextInputViewModel ViewModel(Caption, Prompt, Values, Value);
  TfrmGenericTextInput Form(&ViewModel);
  if (Form.exec() != mrOk)
    return false;
  Value = ViewModel.Answer();
  return true;
}
