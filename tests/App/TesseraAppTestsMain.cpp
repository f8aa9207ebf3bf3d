// The main of the program's tests: a private home and the program's application object, nothing registered (the
// tests run the program's own start-up and shut-down).
#include "Orlo.UI.Application.h"

#include "TestSupport.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::unique_ptr<QTemporaryDir> Home = TestSupport::MakePrivateHome();
  if (!Home)
    return 2;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  TOrloApplication App(argc, argv);
  return RUN_ALL_TESTS();
}
