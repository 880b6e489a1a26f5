// RunPrompts on a terminal: the run's messages to stderr, the retry question asked on the
// terminal, answered by --yes, or declined when nobody can answer.
#pragma once

#include <string>

#include "cli/console.h"
#include "fontgen/generation_run.h"

namespace tessivane::cli {

class TerminalPrompts : public RunPrompts {
  public:
    // --yes gives up after this many retries, so a file that cannot be replaced ends the run. It
    // never answers for a write-protected file: that is for a person to decide.
    static constexpr int kMaxAssumedYes = 5;

    TerminalPrompts(Console& console, bool assumeYes) : console_(console), assumeYes_(assumeYes) {}

    bool confirmRetry(const RetryQuestion& question) override;
    void reportImageMissing(const std::string& path) override;
    // The warnings were said before the run, as the command line says everything.
    void reportWritten(const std::vector<std::string>& warnings) override;
    void reportFailure(const std::string& message) override;

  private:
    Console& console_;
    bool assumeYes_;
    int asked_ = 0;
};

}  // namespace tessivane::cli
