// The service registry: process-wide services asked for by interface identifier.
#pragma once

#include "Platform.Interfaces.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <type_traits>

/// A class reference as the registry needs it: the implementing class's name and the identifiers of the
/// interfaces it implements (its own and those it inherits). Made with `Of`, which checks at compile time that
/// the class derives from `IInterface` and from every interface listed.
class TServiceClass {
public:
  TServiceClass(const QString &AClassName, const QList<TGUID> &AInterfaces);

  /// The class reference of C implementing the interfaces I..., named AClassName.
  template <typename C, InterfaceWithId... I> static TServiceClass Of(const QString &AClassName) {
    static_assert(std::is_base_of_v<IInterface, C>, "a service class derives from IInterface");
    static_assert((std::is_base_of_v<I, C> && ...), "the service class does not implement a listed interface");
    return TServiceClass(AClassName, QList<TGUID>{I::IID...});
  }
  /// The same for a QObject class, named by its meta-object.
  template <typename C, InterfaceWithId... I>
  requires std::is_base_of_v<QObject, C>
  static TServiceClass Of() { return Of<C, I...>(QString::fromLatin1(C::staticMetaObject.className())); }

  /// The simple class name.
  const QString &ClassName() const { return FClassName; }
  /// The identifiers of the implemented interfaces.
  const QList<TGUID> &Interfaces() const { return FInterfaces; }
  /// True when the class implements the interface IID.
  bool Implements(const TGUID &IID) const;

private:
  QString FClassName;
  QList<TGUID> FInterfaces;
};

/// A service factory: knows the class that implements a service and makes (or hands out) its object. A
/// factory serves every interface its `ClassType` implements. Implementations are stateless apart from the
/// singleton they may hand out; they are registered once at their unit's initialization and live until the
/// registry is finalized.
class TServiceFactory {
public:
  virtual ~TServiceFactory();

  /// The service as the base interface: a new object per request or one shared object, as the factory
  /// decides; empty when the service does not exist (yet). Should not raise.
  virtual std::shared_ptr<IInterface> CreateService() const = 0;
  /// The class that implements the service, with its interfaces.
  virtual TServiceClass ClassType() const = 0;
};

/// Appends Factory to the registry (a factory may be registered more than once; nothing is unregistered).
/// Called from unit initializations on the main thread, before any request; a null Factory is ignored.
void RegisterServiceFactory(std::shared_ptr<const TServiceFactory> Factory);

/// Registers a new F.
template <typename F>
requires std::is_base_of_v<TServiceFactory, F>
void RegisterServiceFactory() { RegisterServiceFactory(std::make_shared<const F>()); }

/// The service for IID: the `CreateService` of the first registered factory whose class implements IID
/// (later factories are not asked, even when that one answers empty); empty when no factory serves IID.
/// Main thread.
std::shared_ptr<IInterface> FindService(const TGUID &IID);
/// As `FindService`, but raises `Exception` "Service factory not found for " followed by IID in registry form
/// (for example "{F12F5DB3-460E-4E29-8FBC-4C17940CA85E}") when the result is empty.
std::shared_ptr<IInterface> GetService(const TGUID &IID);

/// `FindService` for I's identifier, cast to I (`IntfCast`: raises `EIntfCastError` when the service object
/// does not implement I; empty stays empty).
template <InterfaceWithId I> std::shared_ptr<I> FindService() { return IntfCast<I>(FindService(I::IID)); }
/// `GetService` for I's identifier, cast to I as `FindService<I>`.
template <InterfaceWithId I> std::shared_ptr<I> GetService() { return IntfCast<I>(GetService(I::IID)); }

/// Empties the registry (the unit's finalization). Main thread.
void FinalizeServiceRegistry();
