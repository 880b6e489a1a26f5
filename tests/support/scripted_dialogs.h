// The main panel's dialogs answered from queues, recording what each was given; an empty queue
// answers Cancel.
#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "fontgen/ui/dialog_provider.h"
#include "tests/support/ui_test_support.h"

namespace tessivane::test {

// Each kind of question draws from its own queue through takeFirst, so a test loads the answers in
// the order it expects that question. A nullopt put in a queue is also a Cancel, but uses up its
// place. The given name is noted before the answer is taken, so entry i belongs to the i-th asking
// even when that one was cancelled.
class ScriptedDialogs : public DialogProvider, public ColorScript {
  public:
    std::deque<std::optional<QString>> imageAnswers;
    std::deque<std::optional<QString>> outputAnswers;
    std::deque<std::optional<QString>> fontAnswers;
    std::deque<std::optional<QString>> faceAnswers;
    std::vector<QString> imageInitialNames;
    std::vector<QString> outputInitialNames;
    std::vector<QString> faceInitialNames;

    std::optional<QString> chooseImageFile(QWidget*, const QString& initialName) override {
        imageInitialNames.push_back(initialName);
        return takeFirst(imageAnswers);
    }
    std::optional<QString> chooseOutputFile(QWidget*, const QString& initialName) override {
        outputInitialNames.push_back(initialName);
        return takeFirst(outputAnswers);
    }
    // No initial name comes with this question, so the shrinking queue is its one trace.
    std::optional<QString> chooseFontFile(QWidget*) override { return takeFirst(fontAnswers); }
    std::optional<QString> chooseFaceFile(QWidget*, const QString& initialName) override {
        faceInitialNames.push_back(initialName);
        return takeFirst(faceAnswers);
    }
    std::optional<SplitColor> chooseColor(QWidget*, SplitColor preselected) override {
        return answerColor(preselected);
    }
};

}  // namespace tessivane::test
