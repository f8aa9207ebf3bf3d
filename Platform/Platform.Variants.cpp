#include "Platform.Variants.h"

QString EVariantError::ClassName() const { return QStringLiteral("EVariantError"); }

EVariantInvalidOpError::EVariantInvalidOpError(const QString &Msg) : EVariantError(Msg) {}

QString EVariantInvalidOpError::ClassName() const { return QStringLiteral("EVariantInvalidOpError"); }

EVariantTypeCastError::EVariantTypeCastError(const QString &FromType, const QString &ToType)
    : EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)").arg(FromType, ToType)) {}

QString EVariantTypeCastError::ClassName() const { return QStringLiteral("EVariantTypeCastError"); }
