/*
 * Thin entry points to the registered `IMessageDialog` service. The shorter overloads fill in what
 * the caller left out (-1 for both coordinates, an empty help file name, a default button picked
 * from the set) and end in the last `MessageDlgAt`, which looks the service up on each call.
 */
#include "Orlo.MessageDlg.Intf.h"

#include "Orlo.System.Services.h"

TMsgDlgBtn DefaultMessageButton(TMsgDlgButtons Buttons) {
  if (Buttons.Contains(mbOK))
    return mbOK;
  if (Buttons.Contains(mbYes))
    return mbYes;
  // Reached by {mbAbort, mbRetry, mbIgnore} and also by an empty set, whereas {mbYes, mbNo,
  // mbCancel} has already answered mbYes.
  return mbRetry;
}

int MessageDlg(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx) {
  return MessageDlgAt(Msg, Kind, Buttons, HelpCtx, -1, -1, QString(), DefaultMessageButton(Buttons));
}

int MessageDlg(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx, TMsgDlgBtn DefaultButton) {
  return MessageDlgAt(Msg, Kind, Buttons, HelpCtx, -1, -1, QString(), DefaultButton);
}

int MessageDlgAt(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y,
                 const QString &HelpFileName) {
  return MessageDlgAt(Msg, Kind, Buttons, HelpCtx, X, Y, HelpFileName, DefaultMessageButton(Buttons));
}

int MessageDlgAt(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y,
                 const QString &HelpFileName, TMsgDlgBtn DefaultButton) {
  return GetService<IMessageDialog>()->MessageDlgAt(Msg, Kind, Buttons, HelpCtx, X, Y, HelpFileName, DefaultButton);
}

void ShowMemoMessage(const QString &Caption, const QString &Title, const QString &Text) {
  GetService<IMessageDialog>()->ShowMemoMessage(Caption, Title, Text);
}
