// The re-layout list of one window, driven by the layout-metrics service's announcements.
#pragma once

#include "Orlo.UI.UxGuideNotify.Intf.h"

#include "Platform.Interfaces.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

/// One stored pair; `Execute` calls Proc with Target.
class TNotifyItem {
public:
  TNotifyItem(QObject *ATarget, const TControlAlignProc &AProc) : Target(ATarget), Proc(AProc) {}
  void Execute() const { Proc(Target); }

  QObject *Target = nullptr;
  TControlAlignProc Proc;
};

/// Observes the `UxGuide` service from construction to destruction; every announcement, whatever its name,
/// runs all stored procedures in registration order. Raises what `UxGuide()` raises when the service is missing.
class TUxGuideNotify : public QObject, public IInterface, public IUxGuideNotify {
  Q_OBJECT
public:
  explicit TUxGuideNotify(QObject *Parent = nullptr);
  ~TUxGuideNotify() override;
  void Add(QObject *Target, const TControlAlignProc &Proc) override;
  void Remove(QObject *Target, const TControlAlignProc &Proc) override;
  /// The number of stored pairs.
  int Count() const { return static_cast<int>(FObservers.size()); }

private:
  void BaseUnitsChanged(QObject *Sender, const QString &PropertyName);

  std::vector<std::unique_ptr<TNotifyItem>> FObservers;
};
