// Start-up and shutdown of the data library, in a fixed order (no static initialisation).
#pragma once

/// Does what the data library's units do at initialization, in unit order (the driver holder, then the
/// driver classes in the order in which later units replace them, then the classes stored by name). Called
/// once by the program's start-up and by test programs' main(), on the main thread, after `RegisterOrloSystem`
/// and `RegisterOrloBinding` (it registers the connection's `TSQLEvent` with the event binding).
void RegisterOrloData();
/// Undoes `RegisterOrloData` in reverse order (frees the driver, which unloads its library). Called before
/// `UnregisterOrloBinding`.
void UnregisterOrloData();
