/*
 * Makes bindings by name between two objects, optionally checking first that both ends exist.
 * Given a skip list, BindProperty and BindEvent look the names up in Qt's meta-objects and pass a
 * failed pair to Skip, which records and logs it; otherwise the names go on to the shared property
 * or action binding.
 */
#include "Tessera.ViewBindings.h"

#include "Tessera.BaseSettings.Intf.h"

#include "Orlo.Binding.Action.h"
#include "Orlo.Binding.Properties.h"
#include "Orlo.System.Logging.h"
#include "Orlo.System.Services.h"

#include <QMetaMethod>
#include <QObject>

namespace {

// Finds declared properties, inherited ones included; dynamic properties set at run time do not
// count.
bool HasProperty(const QObject *Object, const char *Name) {
  return Object && Object->metaObject()->indexOfProperty(Name) >= 0;
}

// Compares bare names, since indexOfMethod would need the full signature. Any overload, signal,
// slot or invokable of that name is enough, whatever its parameters.
bool HasMethod(const QObject *Object, const char *Name) {
  if (!Object)
    return false;
  const QMetaObject *Meta = Object->metaObject();
  for (int Index = 0; Index < Meta->methodCount(); ++Index)
    if (Meta->method(Index).name() == Name)
      return true;
  return false;
}

void Skip(TSkippedBindings &Skipped, const QObject *Source, const char *SourceName, const QObject *Target,
          const char *TargetName) {
  // A null end still gets a readable entry, such as "(none).Count -> QLabel.text".
  const auto Describe = [](const QObject *Object, const char *Name) {
    return (Object ? QString::fromLatin1(Object->metaObject()->className()) : QStringLiteral("(none)")) +
           QLatin1Char('.') + QLatin1String(Name);
  };
  const QString Text = Describe(Source, SourceName) + QStringLiteral(" -> ") + Describe(Target, TargetName);
  Skipped.Names << Text;
  TLogging::Log(Skipped.LogPrefix + Text);
}

} // namespace

void BindProperty(QObject *Source, const char *SourceName, QObject *Target, const char *TargetName,
                  const char *ChangeEvent, TSkippedBindings *Skipped) {
  if (Skipped && (!HasProperty(Source, SourceName) || !HasProperty(Target, TargetName) ||
                  (ChangeEvent && !HasProperty(Source, ChangeEvent)))) {
    Skip(*Skipped, Source, SourceName, Target, TargetName);
    return;
  }
  PropertyBinding().Add(Source, QLatin1String(SourceName), Target, QLatin1String(TargetName),
                        ChangeEvent ? QLatin1String(ChangeEvent) : QString());
}

void BindEvent(QObject *Source, const char *EventName, QObject *Target, const char *MethodName,
               TSkippedBindings *Skipped) {
  // Events are published as properties, so the source end is looked up as one, while the target
  // must have a method.
  if (Skipped && (!HasProperty(Source, EventName) || !HasMethod(Target, MethodName))) {
    Skip(*Skipped, Source, EventName, Target, MethodName);
    return;
  }
  ActionBinding().Add(Source, QLatin1String(EventName), Target, QLatin1String(MethodName));
}

QObject *SettingsObject() {
  const std::shared_ptr<IInterface> Service = FindService(ITesseraBaseSettings::IID);
  // Casts across from the interface to the QObject side of the same object; null when there is no
  // service or it is not a QObject. The raw pointer does not keep the service alive once the local
  // shared pointer is gone.
  return dynamic_cast<QObject *>(Service.get());
}
