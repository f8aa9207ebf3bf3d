// Re-layout procedures of one window, run once at registration and again after every change of base units.
#pragma once

#include "Platform.Events.h"
#include "Platform.Types.h"

class QObject;

/// The procedure that lays one control out again, called with its target.
using TControlAlignProc = TNotifyEvent;

/// A window's list of re-layout procedures. Main thread.
class IUxGuideNotify {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{78A4720C-424A-4BB8-A778-4F6A05120F57}");
  virtual ~IUxGuideNotify() = default;
  /// Runs Proc with Target at once, then keeps the pair (a pair added twice runs twice per change).
  virtual void Add(QObject *Target, const TControlAlignProc &Proc) = 0;
  /// Deletes every stored pair equal to (Target, Proc); an unknown pair does nothing.
  virtual void Remove(QObject *Target, const TControlAlignProc &Proc) = 0;
};
