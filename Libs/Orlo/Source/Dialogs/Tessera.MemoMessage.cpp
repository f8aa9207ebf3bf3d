/*
 * Builds a read-only text window in code and runs it modally. The constructor creates the widget
 * tree, `showEvent` applies the font, margins and heights of the UX guide, and
 * `ShowMemoMessageForm` fills in the texts, places the form and waits until it is closed.
 */
#include "Tessera.MemoMessage.h"

#include "Orlo.Button.h"
#include "Orlo.Labels.h"
#include "Orlo.Localization.h"
#include "Orlo.Memo.h"
#include "Orlo.UI.UxGuide.Intf.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

TfrmMemoMessage::TfrmMemoMessage(QWidget *Parent) : TViewForm(Parent) { InitControls(); }

TfrmMemoMessage::~TfrmMemoMessage() = default;

void TfrmMemoMessage::InitControls() {
  const auto Guide = UxGuide();
  setObjectName(QStringLiteral("frmMemoMessage"));
  resize(90 * Guide->GetHorzBaseUnits(), 22 * Guide->GetVertBaseUnits());
  auto *FormLayout = new QVBoxLayout(this);
  FormLayout->setContentsMargins(0, 0, 0, 0);
  pnlMain = new QWidget(this);
  pnlMain->setObjectName(QStringLiteral("pnlMain"));
  FormLayout->addWidget(pnlMain);
  auto *MainLayout = new QVBoxLayout(pnlMain);
  // No automatic spacing: the gaps come only from the guide's values set in `showEvent`.
  MainLayout->setSpacing(0);
  lblTitle = new TOrloLabel(Res(QStringLiteral("Title:")), pnlMain);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  MainLayout->addWidget(lblTitle);
  mmoMessage = new TOrloMemo(pnlMain);
  mmoMessage->setObjectName(QStringLiteral("mmoMessage"));
  mmoMessage->setReadOnly(true);
  mmoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmoMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Long lines stay whole and are reached with the horizontal scroll bar.
  mmoMessage->SetWordWrap(false);
  // The stretch of 1 gives the memo all height the title and the button row do not need.
  MainLayout->addWidget(mmoMessage, 1);
  pnlBottom = new QWidget(pnlMain);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  MainLayout->addWidget(pnlBottom);
  auto *BottomLayout = new QHBoxLayout(pnlBottom);
  BottomLayout->addStretch(1);
  btnClose = new TOrloButton(pnlBottom);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->SetCaption(Res(QStringLiteral("Close")));
  btnClose->SetAutoWidth(true);
  btnClose->SetCancel(true);
  btnClose->SetDefault(true);
  btnClose->SetModalResult(mrOk);
  BottomLayout->addWidget(btnClose);
  setTabOrder(mmoMessage, btnClose);
  mmoMessage->setFocus();
}

void TfrmMemoMessage::showEvent(QShowEvent *Event) {
  const auto Guide = UxGuide();
  setFont(Guide->GetMainFont());
  const int MarginHorz = Guide->GetSpacingDialogBoxMarginHorz();
  const int MarginVert = Guide->GetSpacingDialogBoxMarginVert();
  lblTitle->setFixedHeight(Guide->GetTextLabelHeight());
  lblTitle->setContentsMargins(0, 0, 0, 0);
  auto *MainLayout = static_cast<QVBoxLayout *>(pnlMain->layout());
  // The bottom margin is 0 because `pnlBottom` carries it.
  MainLayout->setContentsMargins(MarginHorz, MarginVert, MarginHorz, 0);
  // Index 1 lies between the title label (0) and the memo.
  MainLayout->insertSpacing(1, Guide->GetSpacingTextLabelVert());
  // The height is the sum of the panel's top margin, the button and its bottom margin: with 11, 23
  // and 11 it is 45, which leaves the button exactly 23.
  pnlBottom->setFixedHeight(MarginVert + Guide->GetCommandButtonHeight() + Guide->GetSpacingUnrelatedControlsVert());
  pnlBottom->layout()->setContentsMargins(0, Guide->GetSpacingUnrelatedControlsVert(), 0, MarginVert);
  btnClose->setFixedHeight(Guide->GetCommandButtonHeight());
  TViewForm::showEvent(Event);
}

void ShowMemoMessageForm(const QString &Caption, const QString &Title, const QString &Text) {
  auto Form = std::make_unique<TfrmMemoMessage>();
  Form->SetCaption(Caption);
  Form->lblTitle->SetCaption(Title);
  Form->mmoMessage->SetText(Text);
  // Without a main form the window keeps its default place. Otherwise the centres meet: a main
  // centre of (500, 400) and a 300 × 200 form, whose own centre is (149, 99), give a top left
  // corner of (351, 301).
  if (const QWidget *Main = UxGuide()->GetMainForm())
    Form->move(Main->geometry().center() - Form->rect().center());
  Form->exec();
}
