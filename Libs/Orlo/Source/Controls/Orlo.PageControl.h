// The tab control of every view and its pages.
#pragma once

#include "Platform.Events.h"

#include <QTabWidget>
#include <QWidget>

/// One page of a `TOrloPageControl`.
class TOrloTabSheet : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
  explicit TOrloTabSheet(QWidget *Parent = nullptr);
  ~TOrloTabSheet() override;
  QString Caption() const;
  void SetCaption(const QString &Value);
};

/// Tabs of pages. `TabIndex` and `ActivePageIndex` are the current page's index (-1 without pages); `OnChange`
/// fires after the current page changed.
class TOrloPageControl : public QTabWidget {
  Q_OBJECT
  Q_PROPERTY(int TabIndex READ currentIndex WRITE setCurrentIndex)
  Q_PROPERTY(int ActivePageIndex READ currentIndex WRITE setCurrentIndex)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
public:
  explicit TOrloPageControl(QWidget *Parent = nullptr);
  ~TOrloPageControl() override;
  /// A new page with Caption, owned by this control, appended and answered.
  TOrloTabSheet *AddTab(const QString &Caption);
  const TNotifyEvent &OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent &Value) { FOnChange = Value; }

private:
  TNotifyEvent FOnChange;
};
