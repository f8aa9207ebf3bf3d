/*
 * Checks that the service accessors raise while nothing is registered and return the registered
 * object afterwards. Each fake is supplied through a TServiceOverride under an interface
 * identifier, so the raising checks have to run before the first override is created.
 */
#include "Tessera.BaseSettings.Intf.h"

#include "Orlo.System.Services.Testing.h"
#include "Tessera.LayoutCache.Intf.h"
#include "Tessera.TextPopup.Intf.h"
#include "TesseraFakeSettings.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

using TFakeSettings = TFakeBaseSettings;

class TFakeLayouts : public IInterface, public ILayoutCache {
public:
  QString GetLayout(const QString &Alias) const override { return FLayouts.value(Alias); }
  void SetLayout(const QString &Alias, const QString &Value) override { FLayouts[Alias] = Value; }

private:
  QMap<QString, QString> FLayouts;
};

class TFakePopup : public IInterface, public ITesseraTextPopup {
public:
  void Popup() override { ++Shown; }
  int Shown = 0;
};

// Compares the whole message, so asking for the wrong identifier fails just like returning
// normally.
template <typename F> void ExpectNotFound(F Request, const QString &Identifier) {
  try {
    Request();
    ADD_FAILURE() << "no exception";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Service factory not found for ") + Identifier);
  }
}

TEST(TesseraServiceAccessors, RaiseUntilTheServiceExists) {
  ExpectNotFound([] { TesseraBaseSettings(); }, QStringLiteral("{F12F5DB3-460E-4E29-8FBC-4C17940CA85E}"));
  ExpectNotFound([] { LayoutCache(); }, QStringLiteral("{A866EA1B-3556-4C6C-88EC-D117AC9A533B}"));
  ExpectNotFound([] { GetTextPopup(); }, QStringLiteral("{D7483327-3AC9-4ABC-8550-DE434DA99E50}"));

  const auto Settings = std::make_shared<TFakeSettings>();
  const auto Layouts = std::make_shared<TFakeLayouts>();
  const TServiceOverride SettingsServed(ITesseraBaseSettings::IID, Settings);
  const TServiceOverride LayoutsServed(ILayoutCache::IID, Layouts);
  // The cast matters: with several base classes the interface part may lie at another address than
  // the object.
  EXPECT_EQ(TesseraBaseSettings().get(), static_cast<ITesseraBaseSettings *>(Settings.get()));
  LayoutCache()->SetLayout(QStringLiteral("main"), QStringLiteral("<layout/>"));
  EXPECT_EQ(Layouts->GetLayout(QStringLiteral("main")), QStringLiteral("<layout/>"));
  // The fake's keys are case-sensitive, so only the exact alias finds the layout.
  EXPECT_TRUE(Layouts->GetLayout(QStringLiteral("Main")).isEmpty());
  const auto Popup = std::make_shared<TFakePopup>();
  const TServiceOverride PopupServed(ITesseraTextPopup::IID, Popup);
  GetTextPopup()->Popup();
  EXPECT_EQ(Popup->Shown, 1);

  // Served by an object without the interface: the cast error.
  const TServiceOverride Wrong(ILayoutCache::IID, Settings);
  // The later override takes precedence over LayoutsServed for the same identifier, and the
  // settings object does not implement ILayoutCache.
  EXPECT_THROW(LayoutCache(), EIntfCastError);
}

} // namespace
