// MainWindow: the program's one top-level window, and the scroll area MainScrollArea that fills
// its client area with the main panel.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>

#include "fontgen/ui/main_panel.h"

namespace tessivane {

class HelpWindow;
class AboutWindow;

class MainScrollArea : public QScrollArea {
  public:
    explicit MainScrollArea(QWidget* parent = nullptr);
    ~MainScrollArea() override;
    MainPanel* mainPanel() const { return panel_; }

    // The panel has its own size plus whatever the window was enlarged by beyond its default.
    void setPanelGrowth(QSize growth);

  private:
    MainPanel* panel_;
};

class MainWindow : public QMainWindow {
  public:
    static constexpr int kOuterWidth = 488;
    static constexpr int kOuterHeight = 428;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The first showing scrolls the preview back to its top-left corner just before it.
    void setVisible(bool visible) override;

    // A file named on the command line, taken as one dropped on the window is
    // (MainPanel::openFile): a font opens as "Open font..." opens it, anything else is the
    // picture.
    void openFile(const QString& path);

    void showHelp();
    void showAbout();
    // "Sample text": the window grows (and moves up where the screen ends) until the sample text
    // band shows below the preview, and the sample's text box takes the keys.
    void showSample();
    // What "Sample text" adds to the default height, when the window is not that tall already.
    static constexpr int kSampleGrowth = MainPanel::kSampleBandMinimum + 60;

    MainScrollArea* scrollBox() const { return scrollBox_; }
    MainPanel* mainPanel() const { return scrollBox_->mainPanel(); }
    QMenu* mainMenu() const { return mainMenu_; }
    QAction* helpAction() const { return helpAction_; }
    QAction* aboutAction() const { return aboutAction_; }
    QAction* openFontAction() const { return openFontAction_; }
    QAction* faceStripAction() const { return faceStripAction_; }
    QAction* sampleAction() const { return sampleAction_; }
    QAction* exitAction() const { return exitAction_; }
    // Null until first asked for.
    HelpWindow* helpWindow() const { return help_; }
    AboutWindow* aboutWindow() const { return about_; }

    // The top-left corner that centres the outer size on the primary screen.
    static QPoint centredPosition();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void applyOuterSize();

    // In creation order; all are the window's children, deleted by its destructor in reverse.
    MainScrollArea* scrollBox_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* mainMenu_ = nullptr;
    QAction* helpAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* openFontAction_ = nullptr;
    QAction* faceStripAction_ = nullptr;
    QAction* sampleAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    AboutWindow* about_ = nullptr;
    HelpWindow* help_ = nullptr;
    bool created_ = false;
    bool frameSettled_ = false;
    QMargins appliedFrame_;
    QSize defaultClientSize_;
};

}  // namespace tessivane
