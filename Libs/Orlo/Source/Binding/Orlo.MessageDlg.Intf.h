// The message box and the memo message window as a service: view models ask their questions through it, the
// views' library answers with windows and tests answer with a script.
#pragma once

#include "Platform.Interfaces.h"

#include <QString>

#include <initializer_list>
#include <memory>

/// Modal results: the value a dialog answers with, by the button that closed it.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrClose = 8;
constexpr int mrAll = 12;
constexpr int mrNoToAll = 13;
constexpr int mrYesToAll = 14;

/// The kinds of message box (window caption and icon).
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
/// The buttons of a message box, in the order they are laid out.
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };

/// A set of ordinals of the enumeration E (bit n = value n), at most 32 values.
template <typename E> class TOrdinalSet {
public:
  constexpr TOrdinalSet() = default;
  constexpr TOrdinalSet(std::initializer_list<E> Values) {
    for (const E Value : Values)
      FBits |= Bit(Value);
  }
  static constexpr TOrdinalSet FromBits(quint32 Bits) {
    TOrdinalSet Result;
    Result.FBits = Bits;
    return Result;
  }
  constexpr quint32 Bits() const { return FBits; }
  constexpr bool Contains(E Value) const { return (FBits & Bit(Value)) != 0; }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr TOrdinalSet operator+(TOrdinalSet Other) const { return FromBits(FBits | Other.FBits); }
  constexpr TOrdinalSet operator-(TOrdinalSet Other) const { return FromBits(FBits & ~Other.FBits); }
  friend constexpr bool operator==(TOrdinalSet, TOrdinalSet) = default;

private:
  static constexpr quint32 Bit(E Value) { return quint32(1) << static_cast<int>(Value); }
  quint32 FBits = 0;
};

using TMsgDlgButtons = TOrdinalSet<TMsgDlgBtn>;

/// The message-box service. Main thread; every operation is modal.
class IMessageDialog {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{40D1665C-55B2-421B-A7E4-1551CAF1628E}");
  virtual ~IMessageDialog() = default;
  /// Asks Msg (plain text) with the Buttons given and answers the modal result of the button pressed (2 for the
  /// close box). X, Y: the window's left and top edge when not negative; centred on the screen when both are.
  /// DefaultButton is pressed by Enter.
  virtual int MessageDlgAt(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y,
                           const QString &HelpFileName, TMsgDlgBtn DefaultButton) = 0;
  /// Shows Text read-only under the title line Title in a window captioned Caption until it is closed.
  virtual void ShowMemoMessage(const QString &Caption, const QString &Title, const QString &Text) = 0;
};

/// The default button of a button set: OK when chosen, else Yes when chosen, else Retry.
TMsgDlgBtn DefaultMessageButton(TMsgDlgButtons Buttons);

/// The message box through the `IMessageDialog` service at the centre of the screen. Raises the registry's
/// "Service factory not found" error when no service is registered. Main thread.
int MessageDlg(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx);
int MessageDlg(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx, TMsgDlgBtn DefaultButton);
/// The same at a position and with a help file.
int MessageDlgAt(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y,
                 const QString &HelpFileName);
int MessageDlgAt(const QString &Msg, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y,
                 const QString &HelpFileName, TMsgDlgBtn DefaultButton);
/// The memo message window through the `IMessageDialog` service.
void ShowMemoMessage(const QString &Caption, const QString &Title, const QString &Text);
