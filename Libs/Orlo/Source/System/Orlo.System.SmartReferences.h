// Destroy listeners: observables drop observers whose objects are destroyed.
#pragma once

#include "Platform.Events.h"

class QObject;

/// Adds Obj to the tracked objects unless it is null or tracked already. A tracked object's destruction is
/// reported to every destroy listener. `TValidObject`s report from their destructor; other QObjects report
/// through their `destroyed` signal. Ignored after `FinalizeSmartReferences`. Never throws beyond running out
/// of memory. Meant for the main thread; the registry is locked, so other threads do no harm.
void TrackObjectLifetime(QObject *Obj);
/// Adds Listener to the listeners of its bound object unless an equal listener (same object, same method) is
/// there. The bound object is `Listener.Object()` when the listener's class derives from QObject, otherwise
/// `Listener.Data()`. An unassigned listener is ignored, and so is every listener after
/// `FinalizeSmartReferences`. When the bound object is destroyed (a `TValidObject`, or any other QObject
/// through its `destroyed` signal), its listeners are forgotten even when the object was not tracked.
void AddDestroyListener(const TNotifyEvent &Listener);
/// Removes Listener; when its bound object has no listener left, the object's entry goes. Unknown listeners
/// are ignored.
void RemoveDestroyListener(const TNotifyEvent &Listener);
/// Reports that Obj is being destroyed. When Obj is tracked: calls every listener registered at the start of
/// the report with Obj, each listener once and each object's listeners in registration order (the order among
/// objects is unspecified); a listener removed during the report before its turn is not called, one added
/// during the report is not called, and listeners bound to Obj itself are not called. Then, tracked or not, forgets the listeners bound to Obj and Obj itself.
/// A listener's exception is caught and logged ("***** " line), never passed on. Obj is not dereferenced and
/// listeners may use only its address: the report runs after the destructors of Obj's derived classes. Nothing
/// happens for a null Obj or after `FinalizeSmartReferences`. Runs on the destroying thread.
void ObjectDestroying(QObject *Obj) noexcept;
/// True while Obj is tracked. Obj is not dereferenced.
bool IsObjectTracked(const QObject *Obj);
/// Number of listeners registered for the object Key (a QObject address or a listener's `Data`), for checks.
int DestroyListenerCount(const void *Key);
/// Clears the finalizing flag (start of the unit's life; called by `RegisterOrloSystem`).
void InitializeSmartReferences();
/// Sets the finalizing flag: from then on nothing is reported or registered, and the registry is emptied.
/// Called by `UnregisterOrloSystem`.
void FinalizeSmartReferences();
