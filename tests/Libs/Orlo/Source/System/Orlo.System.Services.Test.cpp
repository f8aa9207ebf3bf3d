/*
 * Checks how services are looked up by interface identifier. A factory pairs a class reference,
 * which lists interfaces, with a creation function; a lookup goes to the first registered factory
 * whose class reference lists the wanted interface, and that factory's answer stands even when it
 * is null. The Get form raises where the Find form answers null. Registrations and overrides act
 * on a shared registry and end with scope objects, so the fixture holds one scope around each test
 * and overrides nest inside it.
 */
#include "Orlo.System.Services.h"

#include "Orlo.Binding.PersistedProperties.Intf.h"
#include "Orlo.KeyValueSettings.Intf.h"
#include "Orlo.System.Services.Testing.h"

#include <QMap>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Interfaces and classes of these tests only.
class IGreeter {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{0C1E5A47-7E12-4A55-9D0F-31A6B9E0C001}");
  virtual QString Greet() const = 0;

protected:
  // Protected and non-virtual: nobody can delete through an IGreeter pointer, so ownership has to
  // stay with the shared pointer that was made for the whole object.
  ~IGreeter() = default;
};

class IUnserved {
public:
  // Written in lower case on purpose of the check below: the not-found message is expected with
  // upper-case digits, so it must be built from the parsed identifier and not from this text.
  static constexpr TGUID IID = TGUID::FromLiteral("{0c1e5a47-7e12-4a55-9d0f-31a6b9e0c0ff}");

protected:
  ~IUnserved() = default;
};

class IRanked {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{0C1E5A47-7E12-4A55-9D0F-31A6B9E0C002}");
  virtual int Rank() const = 0;

protected:
  ~IRanked() = default;
};

// Two interfaces on one object, so that one factory can be asked for either. It is a QObject with
// Q_OBJECT, which lets the class reference take the name "TGreeter" without being given one; the
// classes below that are not QObjects pass their name explicitly.
class TGreeter : public QObject, public IInterface, public IGreeter, public IRanked {
  Q_OBJECT
public:
  explicit TGreeter(QString AText, int ARank = 0) : FText(std::move(AText)), FRank(ARank) {}
  QString Greet() const override { return FText; }
  int Rank() const override { return FRank; }

private:
  QString FText;
  int FRank;
};

// A factory made from a class reference and a creation function.
class TTestFactory : public TServiceFactory {
public:
  TTestFactory(TServiceClass AClass, std::function<std::shared_ptr<IInterface>()> ACreate)
      : FClass(std::move(AClass)), FCreate(std::move(ACreate)) {}
  // Runs the function anew for each call, so the function alone decides the lifetime: returning a
  // captured pointer makes a singleton, calling make_shared makes an object per request, and a
  // null result means that the service does not exist yet.
  std::shared_ptr<IInterface> CreateService() const override { return FCreate(); }
  // Answers from the stored reference without creating anything. It is independent of what FCreate
  // returns, which the cast error test uses to declare interfaces that the object lacks.
  TServiceClass ClassType() const override { return FClass; }

private:
  TServiceClass FClass;
  std::function<std::shared_ptr<IInterface>()> FCreate;
};

// Gives different creation functions the same class reference, so two such factories compete for
// the same interfaces and only their registration order tells them apart.
std::shared_ptr<const TServiceFactory> GreeterFactory(std::function<std::shared_ptr<IInterface>()> Create) {
  return std::make_shared<TTestFactory>(TServiceClass::Of<TGreeter, IGreeter, IRanked>(), std::move(Create));
}

class TKeyValues : public IInterface, public IKeyValueSettings, public IPersistedProperties {
public:
  // An unknown key yields a null QString, the default of QMap::value, and adds no entry.
  QString GetValues(const QString &Key) const override { return FValues.value(Key); }
  void SetValues(const QString &Key, const QString &Value) override { FValues[Key] = Value; }
  QStringList GetStoredProperties() const override { return FStored; }
  void SetStoredProperties(const QStringList &Value) override { FStored = Value; }

private:
  QMap<QString, QString> FValues;
  QStringList FStored;
};

class IPending {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{0C1E5A47-7E12-4A55-9D0F-31A6B9E0C003}");

protected:
  ~IPending() = default;
};
// Has no members because its test compares pointers only.
class TPending : public IInterface, public IPending {};

class IFresh {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{0C1E5A47-7E12-4A55-9D0F-31A6B9E0C004}");

protected:
  ~IFresh() = default;
};
class TFresh : public IInterface, public IFresh {};

class ISwapped {
public:
  static constexpr TGUID IID = TGUID::FromLiteral("{0C1E5A47-7E12-4A55-9D0F-31A6B9E0C005}");
  virtual QString Which() const = 0;

protected:
  ~ISwapped() = default;
};
// Its text tells which registration or override answered a request.
class TSwapped : public IInterface, public ISwapped {
public:
  explicit TSwapped(QString AWhich) : FWhich(std::move(AWhich)) {}
  QString Which() const override { return FWhich; }

private:
  QString FWhich;
};

// Every test's registrations end with the test, so that tests may run in any order and repeatedly.
class ServiceRegistry : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture for each test, so this scope opens before the test body and
  // closes after it. Overrides and inner scopes local to the body are therefore gone before this
  // one ends.
  TServiceRegistryScope FRegistrations;
};

// Runs Request and passes only if it raises the not-found exception for Identifier. Handlers are
// tried in order, so the cast error stands first to be reported as itself and not as a wrong
// message.
template <typename F> void ExpectNotFound(F Request, const char *Identifier) {
  try {
    Request();
    ADD_FAILURE() << "no exception";
  } catch (const EIntfCastError &) {
    ADD_FAILURE() << "cast error instead of not found";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Service factory not found for ") + QString::fromLatin1(Identifier));
    // Compares the exact class name, so a descendant of Exception carrying the same message would
    // fail.
    EXPECT_EQ(E.ClassName(), QStringLiteral("Exception"));
  }
}

TEST_F(ServiceRegistry, ClassReferenceListsItsInterfaces) {
  const TServiceClass Class = TServiceClass::Of<TGreeter, IGreeter, IRanked>();
  EXPECT_EQ(Class.ClassName(), QStringLiteral("TGreeter"));
  EXPECT_TRUE(Class.Implements(IGreeter::IID));
  EXPECT_TRUE(Class.Implements(IRanked::IID));
  EXPECT_FALSE(Class.Implements(IUnserved::IID));
  // TKeyValues implements both settings interfaces in C++, but this reference names one.
  // Implements must answer from the listed interfaces, hence false for the other.
  const TServiceClass Named = TServiceClass::Of<TKeyValues, IKeyValueSettings>(QStringLiteral("TKeyValues"));
  EXPECT_EQ(Named.ClassName(), QStringLiteral("TKeyValues"));
  EXPECT_TRUE(Named.Implements(IKeyValueSettings::IID));
  EXPECT_FALSE(Named.Implements(IPersistedProperties::IID));
}

TEST_F(ServiceRegistry, FirstRegisteredFactoryWhoseClassImplementsTheInterfaceServes) {
  ExpectNotFound([] { GetService(IUnserved::IID); }, "{0C1E5A47-7E12-4A55-9D0F-31A6B9E0C0FF}");
  EXPECT_EQ(FindService(IUnserved::IID), nullptr);

  // A singleton factory registered first, a per-request factory second: the first one serves both interfaces
  // of its class.
  const auto Singleton = std::make_shared<TGreeter>(QStringLiteral("first"), 1);
  // What the factories touch is shared with them, so it lives as long as they do.
  const auto Created = std::make_shared<int>(0);
  RegisterServiceFactory(GreeterFactory([Singleton] { return Singleton; }));
  RegisterServiceFactory(GreeterFactory([Created] {
    // Counts creations; it must stay at 0, because the factory registered earlier serves both
    // interfaces.
    ++*Created;
    return std::make_shared<TGreeter>(QStringLiteral("second"), 2);
  }));
  const std::shared_ptr<IGreeter> Greeter = GetService<IGreeter>();
  EXPECT_EQ(Greeter->Greet(), QStringLiteral("first"));
  EXPECT_EQ(GetService<IRanked>()->Rank(), 1);
  EXPECT_EQ(FindService(IGreeter::IID), FindService(IGreeter::IID)) << "a singleton answers the same object";
  EXPECT_EQ(*Created, 0) << "later factories are not asked";
  // The three owners are the local Singleton, the copy captured by the registered factory and
  // Greeter. The pointers returned inside the checks above were temporaries and have already been
  // released.
  EXPECT_EQ(Singleton.use_count(), 3) << "the caller shares ownership";
}

TEST_F(ServiceRegistry, FirstFactoryDecidesEvenWhenItsServiceDoesNotExistYet) {
  // A pointer to a pointer: the factory captures the outer one, so the test can supply or remove
  // the object after registration.
  const auto Current = std::make_shared<std::shared_ptr<TPending>>();
  const auto Made = std::make_shared<int>(0);
  RegisterServiceFactory(std::make_shared<TTestFactory>(
      TServiceClass::Of<TPending, IPending>(QStringLiteral("TPending")), [Current] { return *Current; }));
  RegisterServiceFactory(
      std::make_shared<TTestFactory>(TServiceClass::Of<TPending, IPending>(QStringLiteral("TPendingOther")), [Made] {
        ++*Made;
        return std::make_shared<TPending>();
      }));
  // The first factory lists IPending and returns null, and the search ends there. Find passes the
  // null on, Get raises, and the second factory, which could make an object, is not run.
  EXPECT_EQ(FindService<IPending>(), nullptr);
  ExpectNotFound([] { GetService<IPending>(); }, "{0C1E5A47-7E12-4A55-9D0F-31A6B9E0C003}");
  EXPECT_EQ(*Made, 0);
  *Current = std::make_shared<TPending>();
  EXPECT_EQ(GetService(IPending::IID).get(), static_cast<IInterface *>(Current->get()));
  // The registered factory keeps the outer pointer until the fixture's scope ends; emptying it
  // releases the object here.
  Current->reset();
}

TEST_F(ServiceRegistry, PerRequestFactoryMakesANewObjectEachTime) {
  RegisterServiceFactory(std::make_shared<TTestFactory>(TServiceClass::Of<TFresh, IFresh>(QStringLiteral("TFresh")),
                                                        [] { return std::make_shared<TFresh>(); }));
  std::shared_ptr<IFresh> One = GetService<IFresh>();
  const std::shared_ptr<IFresh> Two = GetService<IFresh>();
  // Both objects are alive at this point, so different addresses do prove two objects; a freed one
  // could have had its address reused.
  EXPECT_NE(One, Two);
  std::weak_ptr<IFresh> Watch = One;
  One.reset();
  // One was the sole owner, so neither the registry nor the factory kept a reference.
  EXPECT_TRUE(Watch.expired()) << "freed with the caller's last reference";
}

TEST_F(ServiceRegistry, RegistrationsOfAScopeEndWithIt) {
  {
    const TServiceRegistryScope Inner;
    RegisterServiceFactory(std::make_shared<TTestFactory>(
        TServiceClass::Of<TFresh, IFresh>(QStringLiteral("TFresh")), [] { return std::make_shared<TFresh>(); }));
    // Asserted because the null result after the block would prove nothing if the factory had not
    // been found inside it.
    ASSERT_NE(FindService(IFresh::IID), nullptr);
  }
  EXPECT_EQ(FindService(IFresh::IID), nullptr);
  ExpectNotFound([] { GetService<IFresh>(); }, "{0C1E5A47-7E12-4A55-9D0F-31A6B9E0C004}");
}

// Nests three overrides over one registration and checks the answer on the way in and out: real,
// fake, absent, factory, absent, fake, real.
TEST_F(ServiceRegistry, OverrideReplacesAServiceAndRestoresIt) {
  RegisterServiceFactory(
      std::make_shared<TTestFactory>(TServiceClass::Of<TSwapped, ISwapped>(QStringLiteral("TSwapped")),
                                     [] { return std::make_shared<TSwapped>(QStringLiteral("real")); }));
  ASSERT_EQ(GetService<ISwapped>()->Which(), QStringLiteral("real"));
  {
    const TServiceOverride Fake(ISwapped::IID, std::make_shared<TSwapped>(QStringLiteral("fake")));
    EXPECT_EQ(GetService<ISwapped>()->Which(), QStringLiteral("fake"));
    {
      // A null object hides the service: the lookup must not fall through to the fake or the real
      // one beneath.
      const TServiceOverride Absent(ISwapped::IID, nullptr);
      EXPECT_EQ(FindService(ISwapped::IID), nullptr);
      ExpectNotFound([] { GetService<ISwapped>(); }, "{0C1E5A47-7E12-4A55-9D0F-31A6B9E0C005}");
      {
        const TServiceOverride ByFactory(
            std::make_shared<TTestFactory>(TServiceClass::Of<TSwapped, ISwapped>(QStringLiteral("TSwapped")),
                                           [] { return std::make_shared<TSwapped>(QStringLiteral("factory")); }));
        EXPECT_EQ(GetService<ISwapped>()->Which(), QStringLiteral("factory"));
      }
      EXPECT_EQ(FindService(ISwapped::IID), nullptr);
    }
    EXPECT_EQ(GetService<ISwapped>()->Which(), QStringLiteral("fake"));
  }
  EXPECT_EQ(GetService<ISwapped>()->Which(), QStringLiteral("real"));
}

TEST_F(ServiceRegistry, SettingsAccessorsRaiseOrAnswerEmptyWithoutTheSettingsObject) {
  ExpectNotFound([] { KeyValueSettings(); }, "{B56ABFF2-A096-40D9-A9E4-49588B8C73BB}");
  // Without the service this accessor answers null, while KeyValueSettings raises.
  EXPECT_EQ(PersistedProperties(), nullptr);

  // The settings object's factory: one class serving both interfaces.
  const auto Settings = std::make_shared<TKeyValues>();
  const TServiceOverride Served(std::make_shared<TTestFactory>(
      TServiceClass::Of<TKeyValues, IKeyValueSettings, IPersistedProperties>(QStringLiteral("TKeyValues")),
      [Settings] { return Settings; }));
  // Writes through the accessor and reads from Settings directly, which shows that the accessor
  // hands out the same object and not another instance.
  KeyValueSettings()->SetValues(QStringLiteral("LastFolder"), QStringLiteral("/tmp"));
  EXPECT_EQ(Settings->GetValues(QStringLiteral("LastFolder")), QStringLiteral("/tmp"));
  PersistedProperties()->SetStoredProperties({QStringLiteral("Grid.Width=10")});
  EXPECT_EQ(Settings->GetStoredProperties(), QStringList{QStringLiteral("Grid.Width=10")});
}

TEST_F(ServiceRegistry, TypedAccessorsRaiseTheCastErrorForAnObjectWithoutTheInterface) {
  // A class reference that claims interfaces its objects lack.
  const TServiceOverride Liar(std::make_shared<TTestFactory>(
      TServiceClass(QStringLiteral("TLiar"), {IKeyValueSettings::IID, IPersistedProperties::IID}),
      [] { return std::make_shared<TGreeter>(QStringLiteral("liar")); }));
  // The lambdas have different types, so both are wrapped in std::function to share one loop.
  // PersistedProperties must raise here too: null stands for a missing service, not for an object
  // of the wrong kind.
  for (const std::function<void()> &Request :
       {std::function<void()>([] { KeyValueSettings(); }), std::function<void()>([] { PersistedProperties(); })}) {
    try {
      Request();
      ADD_FAILURE() << "no exception";
    } catch (const EIntfCastError &E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Interface not supported"));
    }
  }
}

} // namespace

#include "Orlo.System.Services.Test.moc"
