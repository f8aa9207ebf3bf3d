/*
 * Compares identifier properties by reading both as text and handing the texts to SameObjectName
 * in its case-sensitive form. The comparer is registered under the metatype that GetTypeInfo
 * answers, and the finalizer removes it by that same metatype.
 */
#include "Orlo.Data.Identifier.h"

#include "Orlo.Data.Utils.h"

#include <QObject>
#include <QVariant>

namespace {

QString PropertyText(const QMetaProperty &Prop, const QObject *Obj) {
  const QVariant Value = Prop.read(Obj);
  if (Value.metaType() == QMetaType::fromType<TIdentString>())
    return Value.value<TIdentString>().Value;
  return Value.toString();
}

} // namespace

QMetaType TIdentifierPropertyComparer::GetTypeInfo() const { return QMetaType::fromType<TIdentString>(); }

bool TIdentifierPropertyComparer::SameProperty(const QObject *Source, const QObject *Target,
                                               const QString &PropertyName) const {
  const std::optional<QMetaProperty> Prop = FindPublishedProperty(Source->metaObject(), PropertyName);
  if (!Prop)
    throw Exception(QStringLiteral("Property %1 does not exist").arg(PropertyName));
  // Prop was looked up in Source's class but also reads Target, so Target must be of the class
  // that declares the property or derive from it.
  return SameObjectName(PropertyText(*Prop, Source), PropertyText(*Prop, Target), true);
}

void InitializeDataIdentifier() { TPropertyComparer::RegisterComparer<TIdentifierPropertyComparer>(); }

void FinalizeDataIdentifier() { TPropertyComparer::UnregisterComparer(QMetaType::fromType<TIdentString>()); }
