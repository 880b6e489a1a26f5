// The one application object every widget test program needs for its whole run, linked into each
// of them. Qt's dialogs keep their settings nowhere, as in the program, so no test writes the
// user's QtProject.conf.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "ui/no_settings.h"

namespace tessivane::test {
namespace {

class QtApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
        keepNoSettings();
    }
    void TearDown() override { application_.reset(); }

  private:
    int argc_ = 1;
    char name_[16] = "tessivane_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
}  // namespace tessivane::test
