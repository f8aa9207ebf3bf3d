/*
 * Brings the binding library's process-wide services up and takes them down again in mirrored
 * order. Start-up sets up the converter registry before the converters are entered in it, and the
 * action engine before its handlers; shutdown calls one finalizer for each initializer.
 */
#include "Orlo.Binding.Registration.h"

#include "Orlo.Binding.Action.h"
#include "Orlo.Binding.ActionHandlers.h"
#include "Orlo.Binding.Converters.EnumToOrdinal.h"
#include "Orlo.Binding.Converters.Interfaces.h"
#include "Orlo.Binding.Converters.Objects.h"
#include "Orlo.Binding.Converters.SetToInteger.h"
#include "Orlo.Binding.Converters.Strings.h"
#include "Orlo.Binding.Converters.h"
#include "Orlo.Binding.Properties.h"
#include "Orlo.Localization.h"
#include "Orlo.UI.ViewFactory.h"

void RegisterOrloBinding() {
  InitializePropertyConverters();
  // The order is behaviour: converters are asked from the last registered to the first.
  RegisterPropertyConverter(TPropertyConverterEnumToOrdinal::Class());
  RegisterPropertyConverter(TPropertyConverterOrdinalToEnum::Class());
  RegisterPropertyConverter(TPropertyConverterSetToInteger::Class());
  RegisterPropertyConverter(TPropertyConverterIntegerToSet::Class());
  RegisterPropertyConverter(TPropertyConverterObject::Class());
  RegisterPropertyConverter(TPropertyConverterOwnedObject::Class());
  RegisterPropertyConverter(TPropertyConverterStrings::Class());
  RegisterPropertyConverter(TPropertyConverterStringsToString::Class());
  RegisterPropertyConverter(TPropertyConverterStringToStrings::Class());
  // Registered last, so it is asked before the nine converters above.
  RegisterPropertyConverter(TPropertyConverterInterface::Class());
  InitializePropertyBinding();
  InitializeActionBinding();
  // ActionBinding() is fetched here as the target, so InitializeActionBinding has to run first.
  RegisterActionHandlers(ActionBinding());
  InitializeViewFactories();
  InitializeLocalizer();
}

void UnregisterOrloBinding() {
  // From here on Res returns its text untranslated, because Localizer() gives null.
  FinalizeLocalizer();
  FinalizeViewFactories();
  FinalizeActionBinding();
  FinalizePropertyBinding();
  FinalizePropertyConverters();
}
