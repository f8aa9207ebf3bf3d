// Start-up and shutdown of the binding library, in a fixed order after the foundation library.
#pragma once

/// Does what the binding library's units do at initialization, in this order: the localizer (so that texts
/// loaded later pass through it), the property converters (base, enumeration/ordinal, set/integer, objects,
/// string lists, interfaces), the property binding engine, the event binding engine with its event kinds, and
/// the view-factory registry. Called once on the main thread after `RegisterOrloSystem`.
void RegisterOrloBinding();
/// Undoes `RegisterOrloBinding` in reverse order.
void UnregisterOrloBinding();
