// The errors of the platform's variant operations (values are QVariant).
#pragma once

#include "Platform.SysUtils.h"

/// Base of the variant errors.
class EVariantError : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

/// An operation that the variants' types do not support. Default message: "Invalid variant operation".
class EVariantInvalidOpError : public EVariantError {
public:
  explicit EVariantInvalidOpError(const QString &Msg = QStringLiteral("Invalid variant operation"));
  QString ClassName() const override;
};

/// A variant that cannot be converted to the type asked for. The message reads "Could not convert variant of
/// type (<from>) into type (<to>)".
class EVariantTypeCastError : public EVariantError {
public:
  EVariantTypeCastError(const QString &FromType, const QString &ToType);
  QString ClassName() const override;
};
