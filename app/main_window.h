// TClassMainForm_1A5133C: the program's one top-level window, and the scroll box
// TClassChildScrollBox_3DB06A8 that fills its client area with the main panel.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <memory>

#include "fontgen/ui/main_panel.h"

namespace tessivane {

class TClassChildForm_3DD1920;
class TClassChildForm_1A8E688;

class TClassChildScrollBox_3DB06A8 : public QScrollArea {
  public:
    explicit TClassChildScrollBox_3DB06A8(QWidget* parent = nullptr);
    ~TClassChildScrollBox_3DB06A8() override;

    // The one input point: handed on unchanged to the main panel's input point 0.
    void input();
    TClassChildPanel_3DB1980* mainPanel() const { return panel_; }

  private:
    TClassChildPanel_3DB1980* panel_;
};

class TClassMainForm_1A5133C : public QMainWindow {
  public:
    static constexpr int kOuterWidth = 488;
    static constexpr int kOuterHeight = 428;

    explicit TClassMainForm_1A5133C(QWidget* parent = nullptr);
    ~TClassMainForm_1A5133C() override;

    // The first showing sends the creation event to the main panel just before it.
    void setVisible(bool visible) override;

    // The menu items by their index in the menu text: 1 Help, 2 About, 4 Exit; others nothing.
    void dispatchMenu(int index);
    void showHelp();
    void showAbout();

    TClassChildScrollBox_3DB06A8* scrollBox() const { return scrollBox_.get(); }
    TClassChildPanel_3DB1980* mainPanel() const { return scrollBox_->mainPanel(); }
    QMenuBar* mainMenuBar() const { return menuBar_.get(); }
    QMenu* mainMenu() const { return mainMenu_; }
    QAction* helpAction() const { return helpAction_; }
    QAction* aboutAction() const { return aboutAction_; }
    QAction* exitAction() const { return exitAction_; }
    // Null until first asked for.
    TClassChildForm_3DD1920* helpWindow() const { return help_.get(); }
    TClassChildForm_1A8E688* aboutWindow() const { return about_.get(); }

    // The top-left corner that centres the outer size on the primary screen.
    static QPoint centredPosition();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void applyOuterSize();

    // Declared in creation order, so they are destroyed in reverse.
    std::unique_ptr<TClassChildScrollBox_3DB06A8> scrollBox_;
    std::unique_ptr<QMenuBar> menuBar_;
    QMenu* mainMenu_ = nullptr;
    QAction* helpAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    std::unique_ptr<TClassChildForm_1A8E688> about_;
    std::unique_ptr<TClassChildForm_3DD1920> help_;
    bool created_ = false;
    bool frameSettled_ = false;
    QMargins appliedFrame_;
};

}  // namespace tessivane
