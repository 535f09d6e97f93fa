// Test entry point for the shell services: every test runs inside one
// QApplication (offscreen platform from the test environment), with the
// per-user configuration folder moved into a temporary folder first, so that
// no test touches the user's own settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "support/temp_folder.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  const zorella::test_support::TempFolder config_home("services-config-");
  if (!qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_home.str()))) return 2;
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
