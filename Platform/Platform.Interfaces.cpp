/*
 * Anchors the interface base's virtual destructor here and gives both cast errors their message
 * constructors and reported class names.
 */
#include "Platform.Interfaces.h"

IInterface::~IInterface() = default;

EInvalidCast::EInvalidCast(const QString &Msg) : Exception(Msg) {}

QString EInvalidCast::ClassName() const { return QStringLiteral("EInvalidCast"); }

EIntfCastError::EIntfCastError(const QString &Msg) : Exception(Msg) {}

QString EIntfCastError::ClassName() const { return QStringLiteral("EIntfCastError"); }
