// The base interface of reference-counted services, interface identifiers and the platform's cast errors.
#pragma once

#include "Platform.SysUtils.h"
#include "Platform.Types.h"

#include <concepts>
#include <memory>

/// The base interface: what a service factory hands out and `std::shared_ptr` keeps alive. An object that is
/// handed out as a service derives from it once (publicly) beside the interfaces it offers; the wanted
/// interface is reached with `IntfCast`. Interfaces themselves do not derive from it, so an object that
/// implements several of them has exactly one `IInterface` base.
class IInterface {
public:
  virtual ~IInterface();
};

/// An interface type that carries its identifier as `static constexpr TGUID IID`.
template <typename I>
concept InterfaceWithId = requires {
  { I::IID } -> std::convertible_to<TGUID>;
};

/// Raised by a checked cast of an object to a class it does not belong to. Default message: "Invalid class
/// typecast".
class EInvalidCast : public Exception {
public:
  explicit EInvalidCast(const QString &Msg = QStringLiteral("Invalid class typecast"));
  QString ClassName() const override;
};

/// Raised by a checked cast of an interface reference to an interface the object does not implement.
/// Default message: "Interface not supported".
class EIntfCastError : public Exception {
public:
  explicit EIntfCastError(const QString &Msg = QStringLiteral("Interface not supported"));
  QString ClassName() const override;
};

/// The platform's checked interface cast: an empty reference stays empty; an object that does not implement
/// I raises `EIntfCastError` "Interface not supported". The result shares ownership with Ref.
template <typename I> std::shared_ptr<I> IntfCast(const std::shared_ptr<IInterface> &Ref) {
  if (!Ref)
    return nullptr;
  std::shared_ptr<I> Result = std::dynamic_pointer_cast<I>(Ref);
  if (!Result)
    throw EIntfCastError();
  return Result;
}

/// The non-raising form: the reference as I, or empty when Ref is empty or does not implement I.
template <typename I> std::shared_ptr<I> Supports(const std::shared_ptr<IInterface> &Ref) {
  return std::dynamic_pointer_cast<I>(Ref);
}
