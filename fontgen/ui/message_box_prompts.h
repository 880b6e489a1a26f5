// MessageBoxPrompts: a generation run's questions and reports as message boxes.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "fontgen/generation_run.h"

namespace tessivane {

class MessageBoxPrompts : public RunPrompts {
  public:
    // The boxes belong to `ownerSource`'s window, looked up when each box is shown.
    explicit MessageBoxPrompts(QWidget* ownerSource);

    bool confirmRetry(const RetryQuestion& question) override;
    void reportImageMissing(const std::string& path) override;
    void reportWritten(const std::vector<std::string>& warnings) override;
    void reportFailure(const std::string& message) override;
    bool confirmReplaceOpened(const std::string& path) override;

  private:
    QWidget* owner() const;
    QPointer<QWidget> ownerSource_;
};

}  // namespace tessivane
