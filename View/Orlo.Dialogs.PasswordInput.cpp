/*
 * Builds a dialog that takes a key once or twice, masked until a check box reveals it.
 * `CreateControls` stacks the rows from top to bottom and wires them to the view model: typed text
 * goes in through its setters, and its change signals come back to switch the echo mode and the OK
 * button. A derived form adds rows and picks the focused input through virtual methods, so
 * `CreateControls` has to run after construction and before `exec()`, as in `InputPassword`.
 */
#include "Orlo.Dialogs.PasswordInput.h"

#include "Tessera.PasswordInputViewModel.h"

#include "Orlo.Button.h"
#include "Orlo.Dialogs.Buttons.h"
#include "Orlo.CheckBox.h"
#include "Orlo.Localization.h"
#include "Orlo.MessageDlg.Intf.h"
#include "Orlo.UI.UxGuide.Intf.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QLineEdit *NewKeyEdit(QWidget *Parent, const QString &Name) {
  auto *Edit = new QLineEdit(Parent);
  Edit->setObjectName(Name);
  Edit->setEchoMode(QLineEdit::Password);
  // Every character is masked with "*", whatever the style's own mask character.
  Edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  return Edit;
}
} // namespace

TfrmPasswordInput::TfrmPasswordInput(TPasswordInputViewModel *ViewModel, QWidget *Owner)
    : TViewForm(Owner), FViewModel(ViewModel) {
  setObjectName(QStringLiteral("frmPasswordInput"));
}

TfrmPasswordInput::~TfrmPasswordInput() = default;

// Creates the label and returns it through Label, while Input comes from the caller and is moved
// into the new row, which then owns it. Rows are appended to `FFormLayout`, so that layout must
// exist already and the order of calls is the order on screen.
QWidget *TfrmPasswordInput::AddRow(const QString &Name, QLabel *&Label, const QString &LabelName, QWidget *Input) {
  const auto Guide = UxGuide();
  auto *Row = new QWidget(this);
  Row->setObjectName(Name);
  auto *Layout = new QHBoxLayout(Row);
  // The bottom margin is 0 because the top margin of what follows already separates the two.
  Layout->setContentsMargins(Guide->GetSpacingDialogBoxMarginHorz(), Guide->GetSpacingDialogBoxMarginVert(),
                             Guide->GetSpacingDialogBoxMarginHorz(), 0);
  Layout->setSpacing(Guide->GetSpacingTextLabelHorz());
  Label = new QLabel(Row);
  Label->setObjectName(LabelName);
  Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Layout->addWidget(Label);
  Input->setParent(Row);
  Input->setMinimumHeight(Guide->GetTextBoxHeight());
  Layout->addWidget(Input, 1);
  FFormLayout->addWidget(Row);
  return Row;
}

void TfrmPasswordInput::CreateControls() {
  const auto Guide = UxGuide();
  setFont(Guide->GetMainFont());
  SetCaption(QStringLiteral("Title"));
  FFormLayout = new QVBoxLayout(this);
  FFormLayout->setContentsMargins(0, 0, 0, 0);
  FFormLayout->setSpacing(0);
  FFormLayout->setSizeConstraint(QLayout::SetMinimumSize);

  // Called before the key row exists, so an override cannot use `edValue` here; its rows end up
  // above because `AddRow` appends.
  AddFirstRows();
  edValue = NewKeyEdit(this, FViewModel->HasAliases() ? QStringLiteral("edPassword") : QStringLiteral("edValue"));
  pnlValue = AddRow(FViewModel->HasAliases() ? QStringLiteral("pnlPassword") : QStringLiteral("pnlValue"), lblPrompt,
                    QStringLiteral("lblPrompt"), edValue);
  lblPrompt->setText(FViewModel->Prompt());
  connect(edValue, &QLineEdit::textChanged, this, [this](const QString &Text) { FViewModel->SetPassword(Text); });
  edConfirmValue = NewKeyEdit(this, QStringLiteral("edConfirmValue"));
  pnlConfirmValue =
      AddRow(QStringLiteral("pnlConfirmValue"), lblConfirmPrompt, QStringLiteral("lblConfirmPrompt"), edConfirmValue);
  lblConfirmPrompt->setText(FViewModel->ConfirmPrompt());
  // Without a confirmation the row is hidden but still built, so `cbShowCharsClick` can use
  // `edConfirmValue` without a null check.
  pnlConfirmValue->setVisible(FViewModel->Confirm());
  connect(edConfirmValue, &QLineEdit::textChanged, this,
          [this](const QString &Text) { FViewModel->SetConfirmValue(Text); });

  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  auto *BottomLayout = new QHBoxLayout(pnlBottom);
  BottomLayout->setContentsMargins(Guide->GetSpacingDialogBoxMarginHorz(), Guide->GetSpacingUnrelatedControlsVert(),
                                   Guide->GetSpacingDialogBoxMarginHorz(), Guide->GetSpacingDialogBoxMarginVert());
  BottomLayout->setSpacing(Guide->GetSpacingBetweenButtonsHorz());
  cbShowChars = new TOrloCheckBox(pnlBottom);
  cbShowChars->setObjectName(QStringLiteral("cbShowChars"));
  cbShowChars->setText(Res(QStringLiteral("Show characters")));
  BottomLayout->addWidget(cbShowChars);
  BottomLayout->addStretch(1);
  AddOkCancelButtons(pnlBottom, BottomLayout, btnOK, btnCancel);
  FFormLayout->addWidget(pnlBottom);

  // The check box does not touch the edits itself: it sets the view model, whose signal leads to
  // `cbShowCharsClick`. The connections must be in place before the box is toggled below.
  connect(cbShowChars, &QCheckBox::toggled, FViewModel, &TPasswordInputViewModel::SetShowCharacters);
  connect(FViewModel, &TPasswordInputViewModel::ShowCharactersChanged, this, &TfrmPasswordInput::cbShowCharsClick);
  connect(FViewModel, &TPasswordInputViewModel::OkEnabledChanged, this, &TfrmPasswordInput::EnableControls);
  // Set and cleared once, so that the dialog opens masked whatever the check box started with.
  cbShowChars->setChecked(true);
  cbShowChars->setChecked(false);
  // Reads the opening state of OK directly, without waiting for a change signal.
  EnableControls();

  AlignPrompts();
  SetCaption(FViewModel->Caption());
  resize(60 * Guide->GetHorzBaseUnits(), sizeHint().height());
  FirstInput()->setFocus();
}

QWidget *TfrmPasswordInput::FirstInput() const { return edValue; }

// Takes the widest prompt in the form's font and gives that width to every label, so that the
// inputs line up: widths of 60, 85 and 72 pixels make all labels 85 wide. It has to run after the
// rows are built, because `findChildren` finds only labels that exist.
void TfrmPasswordInput::AlignPrompts() {
  const QFontMetrics Metrics(font());
  int Width = 0;
  for (const QString &Prompt : FViewModel->Prompts())
    Width = std::max(Width, Metrics.horizontalAdvance(Prompt + QLatin1Char(' ')));
  for (QLabel *Label : findChildren<QLabel *>())
    Label->setFixedWidth(Width);
}

void TfrmPasswordInput::cbShowCharsClick() {
  const QLineEdit::EchoMode Mode = FViewModel->ShowCharacters() ? QLineEdit::Normal : QLineEdit::Password;
  edValue->setEchoMode(Mode);
  edConfirmValue->setEchoMode(Mode);
}

void TfrmPasswordInput::EnableControls() { btnOK->setEnabled(FViewModel->OkEnabled()); }

bool InputPassword(const QString &Caption, const QString &Prompt, const QString &ConfirmPrompt, QString &Password,
                   bool Confirm) {
  // The form keeps a plain pointer to the view model, which is therefore declared first and
  // destroyed last.
  TPasswordInputViewModel ViewModel(Caption, Prompt, ConfirmPrompt, Confirm);
  TfrmPasswordInput Form(&ViewModel);
  Form.CreateControls();
  if (Form.exec() != mrOk)
    return false;
  Password = ViewModel.Password();
  return true;
}
