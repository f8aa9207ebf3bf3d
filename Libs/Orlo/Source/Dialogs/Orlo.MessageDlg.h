// The program's message box: a form built in code with an icon, a centred plain-text message, buttons of twelve
// kinds and Ctrl+C copying the whole box as text.
#pragma once

#include "Orlo.UI.ViewForm.Vcl.h"

#include "Orlo.MessageDlg.Intf.h"

#include <memory>

class TOrloLabel;

/// The message box form. The message label is named "Message", the icon "Image", each button after its kind
/// ("Yes", "No", "OK", ...). Ctrl+C (with no other modifier) beeps and puts the box's text on the clipboard.
/// Main thread.
class TMessageForm : public TViewForm {
  Q_OBJECT
public:
  explicit TMessageForm(QWidget *Parent = nullptr);
  ~TMessageForm() override;

  /// The label that shows the message.
  TOrloLabel *Message() const { return FMessage; }
  void SetMessage(TOrloLabel *Value) { FMessage = Value; }
  /// The text Ctrl+C copies: seven lines (dashes, caption, dashes, message, dashes, the button captions without
  /// "&" each followed by three blanks, dashes), each ended by CR LF.
  QString CopyText() const;

protected:
  void keyPressEvent(QKeyEvent *Event) override;

private:
  TOrloLabel *FMessage = nullptr;
};

/// The window caption of a kind: "Warning", "Error", "Information", "Confirm", or the application's title.
QString MessageCaption(TMsgDlgType Kind);
/// The caption of a button kind ("&Yes", "N&o to All", ...), through the localizer.
QString MessageButtonCaption(TMsgDlgBtn Button);
/// The modal result of a button kind (0 for Help, which does not close).
int MessageButtonResult(TMsgDlgBtn Button);

/// A message form ready to show; the caller owns it. A message taller than the screen allows scrolls inside the
/// form so that the buttons stay visible.
std::unique_ptr<TMessageForm> BuildMessageForm(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons,
                                               TMsgDlgBtn DefaultButton);
/// Places Form (X, Y when not negative; centred on the screen when both are), shows it modally, frees it (also
/// when showing fails) and answers its modal result.
int RunMessageForm(std::unique_ptr<TMessageForm> Form, int HelpCtx, int X, int Y, const QString &HelpFileName);

/// The message-box service over `TMessageForm` and the memo message window.
class TMessageDlgVcl : public IInterface, public IMessageDialog {
public:
  int MessageDlgAt(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y,
                   const QString &HelpFileName, TMsgDlgBtn DefaultButton) override;
  void ShowMemoMessage(const QString &Caption, const QString &Title, const QString &Text) override;
};
