// Start-up and shutdown of the binding library, in a fixed order after the foundation library.
#pragma once

/// Does what the binding library's units do at initialization, in this order: the property converters (base,
/// enumeration/ordinal, set/integer, objects, string lists, interfaces: the order in which they are asked is
/// the reverse), the property binding engine, the event binding engine with its event kinds, the view-factory
/// registry and the localizer (texts pass through `Res` when they are used, so it may come last; the shell loads
/// the language files afterwards). Called once on the main thread after `RegisterOrloSystem`; libraries above
/// register their own event kinds and view factories after it.
void RegisterOrloBinding();
/// Undoes `RegisterOrloBinding` in reverse order.
void UnregisterOrloBinding();
