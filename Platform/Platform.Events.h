// Methods bound to objects: the value of every event property and observer registration.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeinfo>
#include <utility>

class QObject;

template <typename Signature> class TMethod;

/// A method bound to an object (an event handler): the bound object (`Data`), the
/// method's identity (`Code`) and a callable. Two methods are equal when both the object and the method are
/// equal, which is what observer lists compare. A default-constructed method is unassigned; calling it does
/// nothing. Copyable; the bound object is not owned.
template <typename... Args> class TMethod<void(Args...)> {
public:
  TMethod() = default;

  /// Binds a member function of Obj. `Data` is the address of the whole object (for polymorphic classes
  /// the most-derived object), so that a method is found again by the object it belongs to.
  template <typename O, typename C>
  TMethod(O *Obj, void (C::*Method)(Args...))
      : FData(ObjectAddress(Obj)), FObject(QObjectAddress(Obj)), FType(&typeid(Method)) {
    static_assert(sizeof(Method) <= sizeof(FCode), "member function pointer does not fit");
    std::memcpy(FCode.data(), &Method, sizeof(Method));
    C *Target = Obj;
    FCall = [Target, Method](Args... A) { (Target->*Method)(std::forward<Args>(A)...); };
  }

  /// Binds a const member function of Obj.
  template <typename O, typename C>
  TMethod(const O *Obj, void (C::*Method)(Args...) const)
      : FData(ObjectAddress(Obj)), FObject(QObjectAddress(Obj)), FType(&typeid(Method)) {
    static_assert(sizeof(Method) <= sizeof(FCode), "member function pointer does not fit");
    std::memcpy(FCode.data(), &Method, sizeof(Method));
    const C *Target = Obj;
    FCall = [Target, Method](Args... A) { (Target->*Method)(std::forward<Args>(A)...); };
  }

  /// Binds any callable to Obj under an identity Key of the caller's choosing (for example the address of a
  /// static object). Methods with the same Obj and Key compare equal.
  TMethod(const void *Obj, const void *Key, std::function<void(Args...)> Call)
      : FData(Obj), FType(&typeid(void)), FCall(std::move(Call)) {
    std::memcpy(FCode.data(), &Key, sizeof(Key));
  }

  /// The bound object.
  const void *Data() const { return FData; }
  /// The bound object as a QObject when its class derives from QObject, otherwise nullptr (also for methods
  /// bound with a caller's key). Destroy listeners and observer tracking identify objects by this address,
  /// which, unlike `Data`, does not depend on whether the object was fully constructed at binding time.
  const QObject *Object() const { return FObject; }
  /// True when a callable is bound.
  bool IsAssigned() const { return static_cast<bool>(FCall); }
  explicit operator bool() const { return IsAssigned(); }

  /// Calls the method; an unassigned method does nothing. Exceptions of the method pass to the caller.
  void operator()(Args... A) const {
    if (FCall)
      FCall(std::forward<Args>(A)...);
  }

  friend bool operator==(const TMethod &L, const TMethod &R) {
    if (!L.IsAssigned() || !R.IsAssigned())
      return L.IsAssigned() == R.IsAssigned();
    return L.FData == R.FData && *L.FType == *R.FType && L.FCode == R.FCode;
  }
  friend bool operator!=(const TMethod &L, const TMethod &R) { return !(L == R); }

  /// The address that identifies an object: the most-derived object for polymorphic classes.
  template <typename O> static const void *ObjectAddress(const O *Obj) {
    if constexpr (std::is_polymorphic_v<O>)
      return Obj ? dynamic_cast<const void *>(Obj) : nullptr;
    else
      return Obj;
  }

private:
  template <typename O> static const QObject *QObjectAddress(const O *Obj) {
    if constexpr (std::is_base_of_v<QObject, O>)
      return Obj;
    else
      return nullptr;
  }

  const void *FData = nullptr;
  const QObject *FObject = nullptr;
  const std::type_info *FType = nullptr;
  std::array<unsigned char, 2 * sizeof(void *)> FCode{};
  std::function<void(Args...)> FCall;
};

/// The plain notification event: a method called with the object that sends it.
using TNotifyEvent = TMethod<void(QObject *Sender)>;
