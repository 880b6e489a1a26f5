// HelpWindow: the Help window with the user guide.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "help/temp_file_slot.h"

namespace tessivane {

class RichTextView;

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kOuterWidth = 830;
    static constexpr int kOuterHeight = 677;

    // Builds the window hidden and fills the view with the guide, once.
    explicit HelpWindow(QWidget* owner);
    ~HelpWindow() override;

    // Makes the window visible and brings it to the front.
    void showWindow();

    RichTextView* view() const { return view_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void applyOuterSize();
    void settleFrame();
    void loadGuide();

    // In creation order, destroyed in reverse.
    RichTextView* view_;
    TempFileSlot slot_{"hlp", ".rtf"};
    std::vector<uint8_t> raw_;
    QPointer<QWidget> focusOwner_;
    bool sized_ = false;
};

}  // namespace tessivane
