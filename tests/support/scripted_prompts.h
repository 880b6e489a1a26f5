// RunPrompts for tests: records every call and answers the retry question from a queue.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "fontgen/generation_run.h"

namespace tessivane::test {

// Plays the user's part in a generation run. Each override first appends its own name to calls,
// which therefore keeps the order across all kinds of prompt, while the other members hold what
// was passed. The two yes/no questions draw from separate queues, and one question more than
// scripted fails the test.
class ScriptedPrompts : public RunPrompts {
  public:
    // In the initializer the name outside the parentheses is the member, the one inside the
    // parameter.
    explicit ScriptedPrompts(std::deque<bool> answers = {}) : answers(std::move(answers)) {}

    bool confirmRetry(const RetryQuestion& question) override {
        calls.push_back("confirmRetry");
        questions.push_back(question);
        if (answers.empty()) {
            // ADD_FAILURE marks the test failed without leaving the function, so an answer still
            // has to be returned.
            ADD_FAILURE() << "confirmRetry asked more often than the script answers";
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void reportImageMissing(const std::string& path) override {
        calls.push_back("reportImageMissing");
        // Overwritten by each report, so after several the last path remains; calls tells how many
        // there were.
        missingPath = path;
    }
    void reportWritten(const std::vector<std::string>& told) override {
        calls.push_back("reportWritten");
        warnings = told;
    }
    void reportFailure(const std::string& message) override {
        calls.push_back("reportFailure");
        failures.push_back(message);
    }

    bool confirmReplaceOpened(const std::string& path) override {
        calls.push_back("confirmReplaceOpened");
        replacePaths.push_back(path);
        if (replaceAnswers.empty()) {
            ADD_FAILURE() << "confirmReplaceOpened asked more often than the script answers";
            return false;
        }
        const bool answer = replaceAnswers.front();
        replaceAnswers.pop_front();
        return answer;
    }

    std::deque<bool> answers;
    std::deque<bool> replaceAnswers;  // for confirmReplaceOpened
    std::vector<std::string> replacePaths;
    std::vector<std::string> calls;
    std::vector<std::string> failures;
    std::vector<RetryQuestion> questions;
    std::string missingPath;
    std::vector<std::string> warnings;  // those the last reportWritten was given
};

}  // namespace tessivane::test
