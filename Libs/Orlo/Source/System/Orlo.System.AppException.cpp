/*
 * Turns an exception into a class name and a message, and reports it through a replaceable hook or
 * on standard error. `Describe` does the classifying for both public queries and the default
 * display, while the hook sits in one mutex-guarded static. `HandleApplicationException` captures
 * the current exception, copies the hook under the lock and calls it unlocked; the default display
 * runs when the hook is empty or throws.
 */
#include "Orlo.System.AppException.h"

#include "Platform.SysUtils.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>

#include <cxxabi.h>

namespace {

struct THookState {
  std::mutex Lock;
  TApplicationExceptionHook Hook;
};

THookState &HookState() {
  static THookState Instance;
  return Instance;
}

QString DemangledName(const std::type_info &Type) {
  int Status = 0;
  // `__cxa_demangle` allocates its result with malloc, hence `std::free` as the deleter. On
  // failure the mangled name is returned instead.
  std::unique_ptr<char, decltype(&std::free)> Name(abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status),
                                                   &std::free);
  if (Status == 0 && Name)
    return QString::fromUtf8(Name.get());
  return QString::fromUtf8(Type.name());
}

struct TDescription {
  QString ClassName;
  QString Message;
};

// The class name and the message of Error, as `ExceptionClassName` and `ExceptionMessage` answer them.
TDescription Describe(const std::exception_ptr &Error) noexcept {
  if (!Error)
    return {};
  try {
    // Rethrowing is how the type is recovered. The first matching handler wins, so `Exception`
    // must be tried before `std::exception`.
    std::rethrow_exception(Error);
  } catch (const Exception &E) {
    // Building the strings can itself throw; without the inner try that would leave a noexcept
    // function and terminate the program.
    try {
      return {E.ClassName(), E.Message()};
    } catch (...) {
      return {QStringLiteral("Exception"), QString()};
    }
  } catch (const std::exception &E) {
    try {
      return {DemangledName(typeid(E)), QString::fromUtf8(E.what())};
    } catch (...) {
      return {QStringLiteral("std::exception"), QString()};
    }
  } catch (...) {
    return {QStringLiteral("Unknown exception"), QString()};
  }
}

void WriteToStandardError(const std::exception_ptr &Error) noexcept {
  try {
    const TDescription Description = Describe(Error);
    // Class `EListError` with message "List is empty" gives "EListError: List is empty"; with no
    // message, just "EListError".
    const QByteArray Line = (Description.Message.isEmpty()
                                 ? Description.ClassName
                                 : Description.ClassName + QStringLiteral(": ") + Description.Message)
                                .toUtf8();
    std::fwrite(Line.constData(), 1, static_cast<size_t>(Line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  } catch (...) {
    std::fputs("Unknown exception\n", stderr);
    std::fflush(stderr);
  }
}

} // namespace

TApplicationExceptionHook SetApplicationExceptionHook(TApplicationExceptionHook Hook) {
  THookState &State = HookState();
  const std::lock_guard<std::mutex> Guard(State.Lock);
  // After the swap the parameter holds the previous hook, which goes back to the caller instead of
  // being destroyed under the lock.
  std::swap(State.Hook, Hook);
  return Hook;
}

QString ExceptionClassName(const std::exception_ptr &Error) noexcept { return Describe(Error).ClassName; }

QString ExceptionMessage(const std::exception_ptr &Error) noexcept { return Describe(Error).Message; }

void HandleApplicationException() noexcept {
  const std::exception_ptr Error = std::current_exception();
  if (!Error)
    return;
  TApplicationExceptionHook Hook;
  try {
    THookState &State = HookState();
    const std::lock_guard<std::mutex> Guard(State.Lock);
    // Calling a copy after unlocking lets the hook call `SetApplicationExceptionHook` without
    // deadlocking on the non-recursive mutex.
    Hook = State.Hook;
  } catch (...) {
    Hook = nullptr;
  }
  if (Hook) {
    try {
      Hook(Error);
      return;
    } catch (...) {
      // A failing hook must not hide the error being reported: fall back to the default display.
    }
  }
  WriteToStandardError(Error);
}
