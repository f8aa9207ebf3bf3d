// The base window of every view: a dialog that remembers its placement, follows the focus and closes like a
// VCL form (Esc only through a cancel button, the close box answers 2).
#pragma once

#include "Orlo.UI.FormPlacement.h"

#include "Orlo.MessageDlg.Intf.h"

#include "Platform.Events.h"

class QSizeGrip;

/// The close query of a form: (the form, may it close). The same event kind the binding library registers.
using TCloseQueryEvent = TMethod<void(QObject *Sender, bool &CanClose)>;

/// The base form of every window and dialog. A new form takes 50 × 5 base units when the layout-metrics service
/// knows a main form, else 4/5 of the primary screen (the main window itself). `Selected` follows the input
/// focus (true while the focus is on the form or inside it). Esc clicks the visible, enabled button whose
/// "Cancel" property is true and does nothing without one. Constructing one before `InitializeUiFramework` raises
/// the service registry's "Service factory not found" error. Main thread.
class TViewForm : public TOrloForm {
  Q_OBJECT
  Q_PROPERTY(bool HideBorder READ HideBorder WRITE SetHideBorder)
  Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
  Q_PROPERTY(TNotifyEvent OnSelectedChanged READ OnSelectedChanged WRITE SetOnSelectedChanged)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(TCloseQueryEvent OnCloseQuery READ OnCloseQuery WRITE SetOnCloseQuery)
public:
  explicit TViewForm(QWidget *Parent = nullptr);
  ~TViewForm() override;

  bool HideBorder() const { return FHideBorder; }
  /// True: a frameless window that stays resizable through a size grip in its bottom-right corner.
  void SetHideBorder(bool Value);
  bool Selected() const { return FSelected; }
  /// Stores a different value and fires `OnSelectedChanged` with the form.
  void SetSelected(bool Value);
  const TNotifyEvent &OnSelectedChanged() const { return FOnSelectedChanged; }
  void SetOnSelectedChanged(const TNotifyEvent &Value) { FOnSelectedChanged = Value; }
  /// Asked before the form closes (from the close box, `close()` or the window system); a handler that sets
  /// CanClose to false keeps the form open.
  const TCloseQueryEvent &OnCloseQuery() const { return FOnCloseQuery; }
  void SetOnCloseQuery(const TCloseQueryEvent &Value) { FOnCloseQuery = Value; }
  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString &Value) { setWindowTitle(Value); }

  /// Shows the form modally, then destroys it (it must have been created with `new`).
  Q_INVOKABLE void Execute(QObject *Sender);

  /// The close box answers `mrCancel`.
  void reject() override;

protected:
  void keyPressEvent(QKeyEvent *Event) override;
  void resizeEvent(QResizeEvent *Event) override;
  void closeEvent(QCloseEvent *Event) override;

private:
  void FocusChanged(QWidget *Old, QWidget *Now);

  bool FHideBorder = false;
  TNotifyEvent FOnSelectedChanged;
  TCloseQueryEvent FOnCloseQuery;
  bool FSelected = false;
  QSizeGrip *FSizeGrip = nullptr;
};
