// The property and event bindings the view factories make between their views, view models and the settings
// object, and the settings object they bind.
#pragma once

#include <QString>
#include <QStringList>

class QObject;

/// Where a factory notes the bindings it left out because an end is not there (a null object, or a property,
/// change event or method it does not publish): each as "Class.Name -> Class.Name" in `Names`, and logged after
/// `LogPrefix`.
struct TSkippedBindings {
  QString LogPrefix;
  QStringList Names;
};

/// Binds property SourceName of Source to property TargetName of Target, following Source's ChangeEvent when
/// given. With Skipped, a binding with an end that is not there is noted there and left out; without it, it is
/// made as asked (and the binding refuses it).
void BindProperty(QObject *Source, const char *SourceName, QObject *Target, const char *TargetName,
                  const char *ChangeEvent = nullptr, TSkippedBindings *Skipped = nullptr);
/// Binds event EventName of Source to method MethodName of Target; Skipped as for `BindProperty`.
void BindEvent(QObject *Source, const char *EventName, QObject *Target, const char *MethodName,
               TSkippedBindings *Skipped = nullptr);

/// The settings object (the `ITesseraBaseSettings` service), or null when there is none.
QObject *SettingsObject();
