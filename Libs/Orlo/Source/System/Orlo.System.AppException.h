// Reporting an exception from inside a handler and carrying on: the application-level exception hook.
#pragma once

#include <QString>

#include <exception>
#include <functional>

/// The process-wide application exception hook: called with the exception being handled. The GUI installs one
/// that shows the program's error message box.
using TApplicationExceptionHook = std::function<void(const std::exception_ptr &Error)>;

/// Installs Hook as the application exception hook and returns the previous one (empty when none was set).
/// An empty Hook restores the default display on standard error. Any thread.
TApplicationExceptionHook SetApplicationExceptionHook(TApplicationExceptionHook Hook);

/// The class name of Error: `Exception::ClassName()` for the program's exceptions, the demangled type name for
/// other std::exception descendants, "Unknown exception" for anything else and an empty text for a null
/// pointer. Never throws.
QString ExceptionClassName(const std::exception_ptr &Error) noexcept;
/// The message of Error: `Exception::Message()`, `what()` of other std::exception descendants (as UTF-8), an
/// empty text otherwise. Never throws.
QString ExceptionMessage(const std::exception_ptr &Error) noexcept;

/// Reports the exception currently being handled. Call it only inside a catch block. With a hook installed,
/// the hook is called with the exception; without one (or when the hook itself throws) the class name and the
/// message are written to standard error as one line "<ClassName>: <Message>". Outside a catch block nothing
/// happens. Never rethrows and never throws: the caller's handler ends normally. Any thread (the hook is
/// called on the calling thread).
void HandleApplicationException() noexcept;
