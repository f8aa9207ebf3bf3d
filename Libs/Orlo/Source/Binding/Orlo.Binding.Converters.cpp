/*
 * Keeps the process-wide list of converters and supplies the general one that serves any property
 * pair. FindPropertyConverter walks the list backwards, so a later registration takes precedence
 * over an earlier one that handles the same pair. InitializePropertyConverters has to run before
 * the registrations, since it replaces the whole list. Each change of the list raises a generation
 * number, by which a caller can tell that a converter it remembered may be outdated.
 */
#include "Orlo.Binding.Converters.h"

#include "Orlo.Binding.Exceptions.h"
#include "Orlo.Binding.Meta.h"

#include "Orlo.System.Rtti.h"

#include <QObject>
#include <QVariant>

namespace {

// Classes and Generation change together; code that alters the list must also raise the number, or
// remembered lookups stay in use.
struct TConverterRegistry {
  QList<TPropertyConverterClass> Classes;
  int Generation = 0;
};

TConverterRegistry &Registry() {
  static TConverterRegistry Instance;
  return Instance;
}

class TBaseConverter final : public TPropertyConverter {};

} // namespace

TPropertyConverter::~TPropertyConverter() = default;

const TPropertyConverter *TPropertyConverter::Class() {
  static const TBaseConverter Instance;
  return &Instance;
}

bool TPropertyConverter::Handles(const QMetaProperty &, const QMetaProperty &) const { return true; }

// Handles is virtual, so a derived converter is checked against its own rule. For the base, which
// accepts all pairs, this never throws.
void TPropertyConverter::CheckTypes(const QMetaProperty &SourceProperty, const QMetaProperty &TargetProperty) const {
  if (Handles(SourceProperty, TargetProperty))
    return;
  throw EBindingException(QStringLiteral("Unhandled conversion from %1 to %2")
                              .arg(QString::fromLatin1(SourceProperty.metaType().name()),
                                   QString::fromLatin1(TargetProperty.metaType().name())));
}

void TPropertyConverter::UpdateProperty(QObject *Source, const QMetaProperty &SourceProperty, QObject *Target,
                                        const QMetaProperty &TargetProperty) const {
  CheckTypes(SourceProperty, TargetProperty);
  if (TargetProperty.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
    QObject *SourceObject = ReadProperty(Source, SourceProperty).value<QObject *>();
    QObject *TargetObject = ReadProperty(Target, TargetProperty).value<QObject *>();
    if (!SameObject(SourceObject, TargetObject))
      WriteProperty(Target, TargetProperty, QVariant::fromValue(SourceObject));
    return;
  }
  // Enumerations and flags are kept out of this shortcut even when the types match; they go
  // through the key names given by GetPropValue below.
  if (SourceProperty.metaType() == TargetProperty.metaType() && !TargetProperty.isEnumType() &&
      !TargetProperty.isFlagType()) {
    // Values of one type need no conversion; comparing them as read gives the same answer, faster.
    const QVariant NewValue = ReadProperty(Source, SourceProperty);
    if (!SameVariantValue(NewValue, ReadProperty(Target, TargetProperty)))
      WriteProperty(Target, TargetProperty, NewValue);
    return;
  }
  const QVariant NewValue = ConvertToPropertyType(GetPropValue(Source, SourceProperty), TargetProperty);
  // The current value is converted too, so that both sides have the same type. An enumeration
  // becomes an int on both sides; compared as read, its type would differ from NewValue's and each
  // update would write.
  const QVariant OldValue = ConvertToPropertyType(ReadProperty(Target, TargetProperty), TargetProperty);
  if (!SameVariantValue(NewValue, OldValue))
    WriteProperty(Target, TargetProperty, NewValue);
}

void RegisterPropertyConverter(TPropertyConverterClass ConverterClass) {
  if (!ConverterClass)
    return;
  Registry().Classes.append(ConverterClass);
  ++Registry().Generation;
}

TPropertyConverterClass FindPropertyConverter(const QMetaProperty &SourceProperty,
                                              const QMetaProperty &TargetProperty) {
  const QList<TPropertyConverterClass> &Classes = Registry().Classes;
  // The base converter sits at index 0 after initialization and accepts any pair, so it is reached
  // only when no later entry does.
  for (qsizetype Index = Classes.size() - 1; Index >= 0; --Index) {
    if (Classes.at(Index)->Handles(SourceProperty, TargetProperty))
      return Classes.at(Index);
  }
  return nullptr;
}

QList<TPropertyConverterClass> RegisteredPropertyConverters() { return Registry().Classes; }

int PropertyConvertersGeneration() { return Registry().Generation; }

void InitializePropertyConverters() {
  // Assignment discards earlier registrations, so a repeated call starts again from the base
  // converter alone.
  Registry().Classes = {TPropertyConverter::Class()};
  ++Registry().Generation;
}

void FinalizePropertyConverters() {
  Registry().Classes.clear();
  ++Registry().Generation;
}
