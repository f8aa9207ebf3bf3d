// Test helper: puts an application exception hook in place for one scope.
#pragma once

#include "Orlo.System.AppException.h"

#include <utility>

/// Installs Hook as the application exception hook; the destructor puts the previous hook back.
class TScopedExceptionHook {
public:
  explicit TScopedExceptionHook(TApplicationExceptionHook Hook)
      : FPrevious(SetApplicationExceptionHook(std::move(Hook))) {}
  ~TScopedExceptionHook() { SetApplicationExceptionHook(FPrevious); }
  TScopedExceptionHook(const TScopedExceptionHook &) = delete;
  TScopedExceptionHook &operator=(const TScopedExceptionHook &) = delete;

private:
  TApplicationExceptionHook FPrevious;
};
