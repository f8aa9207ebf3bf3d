// The notification kinds of the observable object lists and their observer type.
#pragma once

#include "Platform.Events.h"

#include <QtGlobal>

class QObject;

/// What happened to an observable list, as told to its observers.
enum TOrloCollectionNotification : quint8 {
  /// An item was put into the list (it is already in the list when observers hear of it).
  qnAdded,
  /// An item is leaving the list and is freed afterwards when the list owns it (it still exists, and is
  /// still in the list, when observers hear of it).
  qnRemoved,
  /// An item is being taken out of the list without being freed.
  qnExtracted,
  /// A property of an owned observable item changed.
  qnModified,
  /// The list changed as a whole (a deletion, a reorder, or a batch of changes at the end of an update).
  qnListModified,
  /// An outermost update bracket begins.
  qnBeginUpdate,
  /// An outermost update bracket ends.
  qnEndUpdate
};

/// A list observer: a method bound to an object, called with (Sender = the list, Item or null, Action). Two
/// observers are equal when method and object are equal.
using TOrloCollectionNotifyEvent = TMethod<void(QObject *Sender, QObject *Item, TOrloCollectionNotification Action)>;
