// The list box of every view.
#pragma once

#include "Platform.Events.h"

#include <QListWidget>

/// A list of plain-text items. `ItemIndex` is the current row (-1 for none; an index out of range clears it);
/// `OnClick` fires when the user picks an item, `OnDblClick` on a double click, `OnChange` after the current
/// row changed.
class TOrloListBox : public QListWidget {
  Q_OBJECT
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(int ItemIndex READ currentRow WRITE SetItemIndex)
  Q_PROPERTY(TNotifyEvent OnClick READ OnClick WRITE SetOnClick)
  Q_PROPERTY(TNotifyEvent OnDblClick READ OnDblClick WRITE SetOnDblClick)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
public:
  explicit TOrloListBox(QWidget *Parent = nullptr);
  ~TOrloListBox() override;
  QStringList Items() const;
  void SetItems(const QStringList &Value);
  void SetItemIndex(int Value);
  const TNotifyEvent &OnClick() const { return FOnClick; }
  void SetOnClick(const TNotifyEvent &Value) { FOnClick = Value; }
  const TNotifyEvent &OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(const TNotifyEvent &Value) { FOnDblClick = Value; }
  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }

private:
  TNotifyEvent FOnClick;
  TNotifyEvent FOnDblClick;
  TNotifyEvent FOnChange;
};
