// The combo box of every view, with the VCL styles and events.
#pragma once

#include "Platform.Events.h"

#include <QComboBox>

/// The five combo styles; reading answers csDropDownList for a fixed list and csDropDown otherwise.
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

/// The key-press event: the typed character, which a handler may change (to 0 to swallow it).
using TKeyPressEvent = TMethod<void(QObject *Sender, QChar &Key)>;

/// A combo box. `OnChange` fires after the text or the chosen item changed; `OnClick` only when the user chose
/// an item (not when `ItemIndex` is set in code); `OnDropDown` before the list opens and `OnCloseUp` after it
/// closed. `IsDroppedDown` is true from the opening of the list until the events queued before its closing
/// have been handled (the close-up handler still sees true).
class TOrloComboBox : public QComboBox {
  Q_OBJECT
  Q_PROPERTY(int Style READ Style WRITE SetStyle)
  Q_PROPERTY(bool AutoComplete READ AutoComplete WRITE SetAutoComplete)
  Q_PROPERTY(int DropDownCount READ maxVisibleItems WRITE setMaxVisibleItems)
  Q_PROPERTY(int ItemIndex READ currentIndex WRITE SetItemIndex)
  Q_PROPERTY(QString Text READ currentText WRITE SetText)
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
  Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
  Q_PROPERTY(TNotifyEvent OnClick READ OnClick WRITE SetOnClick)
  Q_PROPERTY(TNotifyEvent OnDropDown READ OnDropDown WRITE SetOnDropDown)
  Q_PROPERTY(TNotifyEvent OnCloseUp READ OnCloseUp WRITE SetOnCloseUp)
  Q_PROPERTY(TKeyPressEvent OnKeyPress READ OnKeyPress WRITE SetOnKeyPress)
public:
  explicit TOrloComboBox(QWidget *Parent = nullptr);
  ~TOrloComboBox() override;

  int Style() const;
  void SetStyle(int Value);
  bool AutoComplete() const;
  void SetAutoComplete(bool Value);
  void SetItemIndex(int Value) { setCurrentIndex(Value); }
  void SetText(const QString &Value);
  QStringList Items() const;
  void SetItems(const QStringList &Value);
  bool IsDroppedDown() const { return FDroppedDown; }

  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }
  const TNotifyEvent &OnClick() const { return FOnClick; }
  void SetOnClick(const TNotifyEvent &Value) { FOnClick = Value; }
  const TNotifyEvent &OnDropDown() const { return FOnDropDown; }
  void SetOnDropDown(const TNotifyEvent &Value) { FOnDropDown = Value; }
  const TNotifyEvent &OnCloseUp() const { return FOnCloseUp; }
  void SetOnCloseUp(const TNotifyEvent &Value) { FOnCloseUp = Value; }
  const TKeyPressEvent &OnKeyPress() const { return FOnKeyPress; }
  void SetOnKeyPress(const TKeyPressEvent &Value) { FOnKeyPress = Value; }

  void showPopup() override;
  void hidePopup() override;

protected:
  void keyPressEvent(QKeyEvent *Event) override;

private:
  bool FDroppedDown = false;
  bool FMustMatch = false;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnClick;
  TNotifyEvent FOnDropDown;
  TNotifyEvent FOnCloseUp;
  TKeyPressEvent FOnKeyPress;
};
