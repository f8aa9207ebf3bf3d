/*
 * Gives the binding exception its class name as text.
 */
#include "Orlo.Binding.Exceptions.h"

QString EBindingException::ClassName() const { return QStringLiteral("EBindingException"); }
