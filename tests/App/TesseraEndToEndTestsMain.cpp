// The main of the end-to-end test: a private home and XDG folders, and no application object (the test runs the
// program's whole `TesseraMain`, which makes its own).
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
  return RUN_ALL_TESTS();
}
