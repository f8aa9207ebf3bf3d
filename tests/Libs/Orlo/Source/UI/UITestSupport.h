// The main of the widget test programs: a private home, the program's application object and the framework.
#pragma once

#include "Orlo.Binding.Registration.h"
#include "Orlo.System.Registration.h"
#include "Orlo.UI.Application.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace UITestSupport {
/// Runs the tests under a `TOrloApplication` (offscreen unless QT_QPA_PLATFORM is set) with the system, binding
/// and user-interface framework started in program order, then RegisterMore (the libraries above).
inline int RunAllWidgetTests(int argc, char **argv, void (*RegisterMore)() = nullptr) {
  ::testing::InitGoogleTest(&argc, argv);
  QTemporaryDir Home;
  if (!Home.isValid())
    return 2;
  const QByteArray Root = QFile::encodeName(Home.path());
  for (const char *Sub : {"/.local/share", "/.config", "/.cache", "/run"})
    QDir().mkpath(Home.path() + QString::fromLatin1(Sub));
  QFile::setPermissions(Home.path() + QStringLiteral("/run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", Root);
  qputenv("XDG_CONFIG_HOME", Root + "/.config");
  qputenv("XDG_CACHE_HOME", Root + "/.cache");
  qputenv("XDG_RUNTIME_DIR", Root + "/run");
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  TOrloApplication App(argc, argv);
  RegisterOrloSystem();
  RegisterOrloBinding();
  InitializeUiFramework();
  if (RegisterMore)
    RegisterMore();
  const int Result = RUN_ALL_TESTS();
  FinalizeUiFramework();
  UnregisterOrloBinding();
  UnregisterOrloSystem();
  return Result;
}
} // namespace UITestSupport
