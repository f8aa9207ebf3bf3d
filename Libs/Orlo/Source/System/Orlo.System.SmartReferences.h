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
/// Removes Listener, and every interest it registered (`AddDestroyInterest`); when its bound object has no
/// listener left, the object's entry goes. Unknown listeners are ignored.
void RemoveDestroyListener(const TNotifyEvent &Listener);
/// Registers Listener for the destruction of Obj alone and tracks Obj (`TrackObjectLifetime`). Unlike a
/// listener added by `AddDestroyListener`, it is not told of other objects, so a destruction costs in
/// proportion to the listeners interested in it. The listener is bound like one of `AddDestroyListener` and is
/// forgotten with its bound object. A second interest in the same Obj is ignored; an unassigned listener, a
/// null Obj and every call after `FinalizeSmartReferences` are ignored.
void AddDestroyInterest(const TNotifyEvent &Listener, QObject *Obj);
/// Withdraws Listener's interest in Obj; an unknown interest is ignored. Obj is not dereferenced.
void RemoveDestroyInterest(const TNotifyEvent &Listener, const QObject *Obj);
/// Reports that Obj is being destroyed. When Obj is tracked: calls with Obj every listener registered at the
/// start of the report by `AddDestroyListener`, then those interested in Obj (`AddDestroyInterest`) in the
/// order of their interests, each listener once and each object's listeners in registration order (the order
/// among objects is unspecified); a listener removed during the report before its turn is not called, one added
/// during the report is not called, and listeners bound to Obj itself are not called. Then, tracked or not,
/// forgets the listeners bound to Obj (with their interests), the interests in Obj, and Obj itself.
/// A listener's exception is caught and logged ("***** " line), never passed on. Obj is not dereferenced and
/// listeners may use only its address: the report runs after the destructors of Obj's derived classes. Nothing
/// happens for a null Obj or after `FinalizeSmartReferences`. Runs on the destroying thread.
void ObjectDestroying(QObject *Obj) noexcept;
/// True while Obj is tracked. Obj is not dereferenced.
bool IsObjectTracked(const QObject *Obj);
/// Number of listeners registered for the object Key (a QObject address or a listener's `Data`), by
/// `AddDestroyListener` or with at least one interest, each listener once; for checks.
int DestroyListenerCount(const void *Key);
/// Clears the finalizing flag (start of the unit's life; called by `RegisterOrloSystem`).
void InitializeSmartReferences();
/// Sets the finalizing flag: from then on nothing is reported or registered, and the registry is emptied.
/// Called by `UnregisterOrloSystem`.
void FinalizeSmartReferences();
