// The exception of the binding engines.
#pragma once

#include "Orlo.System.Exceptions.h"

/// Raised when a property or event binding cannot be made, removed or updated: a property, event or method
/// that is not published, a signature that does not match, an event already held by another handler.
class EBindingException : public ECustomException {
public:
  using ECustomException::ECustomException;
  QString ClassName() const override;
};
