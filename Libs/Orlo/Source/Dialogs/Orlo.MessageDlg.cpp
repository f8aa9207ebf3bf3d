/*
 * Builds a message box in code, sized from the font and the message, and runs it modally.
 * MessageDlgAt passes its arguments to BuildMessageForm, which measures the buttons and the text,
 * derives the client size from them and then places the icon, the label and the buttons.
 * RunMessageForm takes over the finished form, positions it and returns its modal result. The
 * tables of button names, results and cached widths share one index, the numeric value of
 * TMsgDlgBtn.
 */
#include "Orlo.MessageDlg.h"

#include "Tessera.MemoMessage.h"

#include "Orlo.Button.h"
#include "Orlo.Controls.Utils.h"
#include "Orlo.Labels.h"
#include "Orlo.Localization.h"
#include "Orlo.UI.UxGuide.Intf.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include <array>

namespace {
// Must match the number of TMsgDlgBtn values, since loops from 0 to this count cast the index to
// that type and read the tables below with it.
constexpr int ButtonCount = 12;

const char *const ButtonNames[ButtonCount] = {"Yes", "No",       "OK",        "Cancel", "Abort", "Retry",
                                              "Ignore", "All", "NoToAll", "YesToAll", "Help", "Close"};
// Same order as ButtonNames and as the values of TMsgDlgBtn; an entry out of place would make a
// button answer for another one. Help has mrNone, so it carries no closing result.
const int ButtonResults[ButtonCount] = {mrYes,     mrNo,    mrOk,       mrCancel,      mrAbort, mrRetry,
                                        mrIgnore, mrAll,   mrNoToAll, mrYesToAll, mrNone,  mrClose};

// Measured caption width + 8 per button kind, 0 until first used; kept for the whole run.
std::array<int, ButtonCount> &ButtonWidths() {
  static std::array<int, ButtonCount> Value{};
  return Value;
}

// Scales with rounding to the nearest whole number: MulDiv(50, 7, 4) is (350 + 2) / 4 = 88, where
// plain division gives 87. The product is formed in 64 bits so that it cannot overflow. The
// rounding suits values that are not negative.
int MulDiv(int Number, int Numerator, int Denominator) {
  return static_cast<int>((static_cast<qint64>(Number) * Numerator + Denominator / 2) / Denominator);
}

const QString &Dashes() {
  static const QString Value = QString(27, QLatin1Char('-')) + QStringLiteral("\r\n");
  return Value;
}
} // namespace

TMessageForm::TMessageForm(QWidget *Parent) : TViewForm(Parent) {}

TMessageForm::~TMessageForm() = default;

QString TMessageForm::CopyText() const {
  QString Buttons;
  // The search is recursive, which it has to be because the buttons are children of the panel and
  // not of the form. "&Yes" and "&No" become "Yes   No   ".
  for (const TOrloButton *Button : findChildren<TOrloButton *>())
    Buttons += QString(Button->Caption()).remove(QLatin1Char('&')) + QStringLiteral("   ");
  const QString NewLine = QStringLiteral("\r\n");
  return Dashes() + windowTitle() + NewLine + Dashes() + (FMessage ? FMessage->text() : QString()) + NewLine +
         Dashes() + Buttons + NewLine + Dashes();
}

void TMessageForm::keyPressEvent(QKeyEvent *Event) {
  // The modifiers are compared as a whole, so Ctrl+Shift+C, like other keys, goes on to the base
  // form.
  if (Event->key() == Qt::Key_C && Event->modifiers() == Qt::ControlModifier) {
    QApplication::beep();
    QGuiApplication::clipboard()->setText(CopyText());
    return;
  }
  TViewForm::keyPressEvent(Event);
}

QString MessageCaption(TMsgDlgType Kind) {
  switch (Kind) {
  case mtWarning:
    return Res(QStringLiteral("Warning"));
  case mtError:
    return Res(QStringLiteral("Error"));
  case mtInformation:
    return Res(QStringLiteral("Information"));
  case mtConfirmation:
    return Res(QStringLiteral("Confirm"));
  case mtCustom:
    break;
  }
  // Custom boxes have no caption of their own and carry the application's name.
  return QGuiApplication::applicationDisplayName();
}

QString MessageButtonCaption(TMsgDlgBtn Button) {
  switch (Button) {
  case mbYes:
    return Res(QStringLiteral("&Yes"));
  case mbNo:
    return Res(QStringLiteral("&No"));
  case mbOK:
    return Res(QStringLiteral("OK"));
  case mbCancel:
    return Res(QStringLiteral("Cancel"));
  case mbAbort:
    return Res(QStringLiteral("&Abort"));
  case mbRetry:
    return Res(QStringLiteral("&Retry"));
  case mbIgnore:
    return Res(QStringLiteral("&Ignore"));
  case mbAll:
    return Res(QStringLiteral("&All"));
  case mbNoToAll:
    return Res(QStringLiteral("N&o to All"));
  case mbYesToAll:
    return Res(QStringLiteral("Yes to &All"));
  case mbHelp:
    return Res(QStringLiteral("&Help"));
  case mbClose:
    return Res(QStringLiteral("&Close"));
  }
  return QString();
}

// The value indexes the table without a check, so it must be one of the twelve kinds.
int MessageButtonResult(TMsgDlgBtn Button) { return ButtonResults[Button]; }

// Works in two passes over the button kinds. The first finds one common width, because the client
// size depends on it; the second creates the buttons once that size is known. The widgets belong
// to the form through the panel and go with it.
std::unique_ptr<TMessageForm> BuildMessageForm(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons,
                                               TMsgDlgBtn DefaultButton) {
  auto Form = std::make_unique<TMessageForm>();
  Form->setFont(UxGuide()->GetMainFont());
  Form->setLayoutDirection(QGuiApplication::layoutDirection());
  Form->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto *Panel = new QWidget(Form.get());
  Panel->setObjectName(QStringLiteral("Panel"));

  const QFontMetrics Metrics(Form->font());
  // The average letter width over the 52 letters. Distances below are given in quarters of it
  // horizontally and eighths of the line height vertically, so the box grows with the font. With
  // CharX 6 and CharY 13 the margins are 12 and 13, the spacings 15 and 16, and a button starts at
  // 75 by 23.
  const int CharX = Metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
  const int CharY = Metrics.height();
  const int HorzMargin = MulDiv(8, CharX, 4);
  const int VertMargin = MulDiv(8, CharY, 8);
  const int HorzSpacing = MulDiv(10, CharX, 4);
  const int VertSpacing = MulDiv(10, CharY, 8);
  int ButtonWidth = MulDiv(50, CharX, 4);
  const int ButtonHeight = MulDiv(14, CharY, 8);
  const int ButtonSpacing = MulDiv(4, CharX, 4);

  int ButtonTotal = 0;
  for (int Index = 0; Index < ButtonCount; ++Index) {
    const auto Button = static_cast<TMsgDlgBtn>(Index);
    if (!Buttons.Contains(Button))
      continue;
    ++ButtonTotal;
    // A reference into the cache, so the measured width is stored there and later boxes skip the
    // measuring.
    int &Cached = ButtonWidths()[size_t(Index)];
    if (Cached == 0)
      Cached = Metrics.horizontalAdvance(RemoveAcceleratorMarks(MessageButtonCaption(Button))) + 8;
    // The widest caption sets the width of all buttons in the box.
    ButtonWidth = std::max(ButtonWidth, Cached);
  }

  const QScreen *Screen = QGuiApplication::primaryScreen();
  const QRect ScreenRect = Screen ? Screen->availableGeometry() : QRect(0, 0, 800, 600);
  // The text wraps at half the screen width, or at 400 without a screen. The zero height sets no
  // limit: the returned rectangle is as tall as the wrapped text needs.
  const QRect TextRect = Metrics.boundingRect(QRect(0, 0, Screen ? Screen->geometry().width() / 2 : 400, 0),
                                              Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignHCenter, Msg);

  // SP_CustomBase serves as the mark for "no icon" and stays in place for mtCustom.
  QStyle::StandardPixmap IconKind = QStyle::SP_CustomBase;
  switch (Kind) {
  case mtWarning:
    IconKind = QStyle::SP_MessageBoxWarning;
    break;
  case mtError:
    IconKind = QStyle::SP_MessageBoxCritical;
    break;
  case mtInformation:
    IconKind = QStyle::SP_MessageBoxInformation;
    break;
  case mtConfirmation:
    IconKind = QStyle::SP_MessageBoxQuestion;
    break;
  case mtCustom:
    break;
  }
  int IconTextWidth = TextRect.width();
  int IconTextHeight = TextRect.height();
  int TextHeight = TextRect.height();
  // A message taller than the screen allows is shown in a scrolling area, so that the buttons stay visible.
  const int Frame = 2 * CharY;
  // What is left of the usable screen height after the window frame, margins, spacing and button
  // row, but at least one text line. With the sizes above and a usable height of 1040 it is 1040 -
  // 26 - 16 - 26 - 23 = 949.
  const int MaxTextHeight = std::max(CharY, ScreenRect.height() - Frame - VertSpacing - 2 * VertMargin - ButtonHeight);
  const bool Scrolls = TextHeight > MaxTextHeight;
  int TextWidth = TextRect.width();
  if (Scrolls) {
    TextHeight = MaxTextHeight;
    // Makes room for the vertical scroll bar beside the text, so that it does not cover the ends
    // of the lines.
    TextWidth += Form->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    IconTextWidth = TextWidth;
    IconTextHeight = TextHeight;
  }
  if (IconKind != QStyle::SP_CustomBase) {
    const int IconSize = Form->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, Form.get());
    auto *Image = new QLabel(Panel);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setPixmap(Form->style()->standardIcon(IconKind, nullptr, Form.get()).pixmap(IconSize, IconSize));
    Image->setGeometry(HorzMargin, VertMargin, IconSize, IconSize);
    // From here the width covers icon, gap and text. The label's left edge is later found by
    // taking TextWidth off again, so both must use the same TextWidth.
    IconTextWidth = TextWidth + HorzSpacing + IconSize;
    IconTextHeight = std::max(TextHeight, IconSize);
  }
  // Three buttons of 75 with gaps of 6 take 225 + 12 = 237. The case of no buttons is separate
  // because the formula would give a negative width.
  const int ButtonGroupWidth = ButtonTotal == 0 ? 0 : ButtonTotal * ButtonWidth + (ButtonTotal - 1) * ButtonSpacing;
  const int ClientHeight = IconTextHeight + VertSpacing + 2 * VertMargin + ButtonHeight;
  // The box is at least twice as wide as it is high: an icon 32 high with a one-line text gives a
  // height of 32 + 16 + 26 + 23 = 97, hence a width of 194 or more.
  const int ClientWidth = std::max(std::max(IconTextWidth, ButtonGroupWidth) + 2 * HorzMargin, 2 * ClientHeight);
  Form->setFixedSize(ClientWidth, ClientHeight);
  Panel->setGeometry(0, 0, ClientWidth, ClientHeight);
  Form->SetCaption(MessageCaption(Kind));

  auto *Label = new TOrloLabel(Panel);
  Label->setObjectName(QStringLiteral("Message"));
  // Keeps Qt from reading markup in the message, so "<b>" appears as typed.
  Label->setTextFormat(Qt::PlainText);
  Label->setWordWrap(true);
  Label->setText(Msg);
  Label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Without an icon this is just the margin; with one it is margin + icon + gap, for example 12 +
  // 32 + 15 = 59.
  int Left = HorzMargin + IconTextWidth - TextWidth;
  if (Form->layoutDirection() == Qt::RightToLeft)
    Left = ClientWidth - Left - TextWidth;
  if (Scrolls) {
    auto *Scroll = new QScrollArea(Panel);
    Scroll->setObjectName(QStringLiteral("MessageScroll"));
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Scroll->setWidgetResizable(false);
    // The label keeps its full text height while the area around it is cut to TextHeight. With
    // resizing off, the area leaves that size alone and the difference can be scrolled.
    Label->resize(TextRect.width(), TextRect.height());
    Scroll->setWidget(Label);
    Scroll->setGeometry(Left, VertMargin, TextWidth, TextHeight);
  } else {
    Label->setGeometry(Left, VertMargin, TextRect.width(), TextRect.height());
  }
  Form->SetMessage(Label);

  // Picks the button that acts as cancel: Cancel, else No, else OK. Yes and No give No. With Yes
  // alone the choice falls on OK, which is not in the box, so no button is marked.
  const TMsgDlgBtn CancelButton = Buttons.Contains(mbCancel) ? mbCancel : Buttons.Contains(mbNo) ? mbNo : mbOK;
  int X = (ClientWidth - ButtonGroupWidth) / 2;
  // Below the icon or text, whichever is taller: 32 + 13 + 16 = 61 in the example. A button 23
  // high then leaves exactly the margin of 13 under it in the height of 97.
  const int Top = IconTextHeight + VertMargin + VertSpacing;
  for (int Index = 0; Index < ButtonCount; ++Index) {
    const auto Kind2 = static_cast<TMsgDlgBtn>(Index);
    if (!Buttons.Contains(Kind2))
      continue;
    auto *Button = new TOrloButton(Panel);
    Button->setObjectName(QString::fromLatin1(ButtonNames[Index]));
    Button->SetCaption(MessageButtonCaption(Kind2));
    Button->SetModalResult(ButtonResults[Index]);
    Button->setGeometry(X, Top, ButtonWidth, ButtonHeight);
    // If DefaultButton is not among Buttons, no button is made the default or given the focus
    // here.
    if (Kind2 == DefaultButton) {
      Button->SetDefault(true);
      Button->setFocus();
    }
    if (Kind2 == CancelButton)
      Button->SetCancel(true);
    X += ButtonWidth + ButtonSpacing;
  }
  return Form;
}

// Form is held by value, so it is destroyed when this function ends, whether by return or by
// exception.
int RunMessageForm(std::unique_ptr<TMessageForm> Form, int HelpCtx, int X, int Y, const QString &HelpFileName) {
  Form->setProperty("HelpContext", HelpCtx);
  Form->setProperty("HelpFile", HelpFileName);
  // Centring needs both coordinates to be negative. With X = 100 and Y = -1 the form moves to 100
  // across and keeps its present vertical position.
  if (X < 0 && Y < 0) {
    if (const QScreen *Screen = QGuiApplication::primaryScreen()) {
      const QRect Area = Screen->geometry();
      Form->move(Area.width() / 2 - Form->width() / 2, Area.height() / 2 - Form->height() / 2);
    }
  } else {
    Form->move(X >= 0 ? X : Form->x(), Y >= 0 ? Y : Form->y());
  }
  return Form->exec();
}

int TMessageDlgVcl::MessageDlgAt(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx, int X,
                                 int Y, const QString &HelpFileName, TMsgDlgBtn DefaultButton) {
  return RunMessageForm(BuildMessageForm(Msg, Kind, Buttons, DefaultButton), HelpCtx, X, Y, HelpFileName);
}

void TMessageDlgVcl::ShowMemoMessage(const QString &Caption, const QString &Title, const QString &Text) {
  ShowMemoMessageForm(Caption, Title, Text);
}
