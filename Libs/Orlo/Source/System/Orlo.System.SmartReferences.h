// Destroy listeners: observables drop observers whose objects are destroyed.
#pragma once

#include "Platform.Events.h"

class QObject;

/// Adds Obj to the tracked objects unless it is null or tracked already. A tracked object's destruction is
/// reported to every destroy listener. `TValidObject`s report from their destructor; other QObjects report
/// through their `destroyed` signal. Main thread only.
void TrackObjectLifetime(QObject *Obj);
/// Adds Listener to the listeners of its bound object unless an equal listener is there.
void AddDestroyListener(const TNotifyEvent &Listener);
/// Removes Listener; unknown listeners are ignored.
void RemoveDestroyListener(const TNotifyEvent &Listener);
/// Reports that Obj is being destroyed: when Obj is tracked, calls every listener with Obj (each list in
/// registration order), then forgets the listeners bound to Obj and Obj itself. A listener's exception is
/// caught and logged, never passed on. Only Obj's address may be used by listeners.
void ObjectDestroying(QObject *Obj);
/// True while Obj is tracked.
bool IsObjectTracked(const QObject *Obj);
/// Sets the finalizing flag: from then on nothing is reported, and the registry is emptied.
void FinalizeSmartReferences();
