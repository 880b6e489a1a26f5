/*
 * Registers a test environment that makes the QApplication before the first test and destroys it
 * after the last.
 */
#include "help_ui_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessivane::docs_test {
namespace {

class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { application_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { application_.reset(); }

  private:
    // QApplication keeps references to these arguments, so they are members that outlive it.
    int argc_ = 1;
    char name_[16] = "docs_ui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

// Its initialisation does the registering; gtest owns and deletes the environment.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
}  // namespace tessivane::docs_test
