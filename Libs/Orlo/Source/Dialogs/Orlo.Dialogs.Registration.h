// Start-up of the dialog library: the dialog services and the application's error box.
#pragma once

#include <exception>

/// Registers the services of the message box (`IMessageDialog`), the option dialog, the file dialog and the
/// field-mapping dialog, and installs the application exception hook that shows an exception escaping an event
/// handler in the error message box. Call after `RegisterOrloControls`; main thread, once.
void RegisterOrloDialogs();
/// Restores the exception hook that was installed before `RegisterOrloDialogs`.
void UnregisterOrloDialogs();

/// Shows Error in the message box as an error with an OK button (the message text, else the class name). The
/// application exception hook; never throws.
void ShowExceptionMessage(const std::exception_ptr &Error) noexcept;
