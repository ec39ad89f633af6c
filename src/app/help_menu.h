#pragma once

#include "app/about_dialog.h"
#include "app/manual_window.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

/**
 * The Help menu at the end of the menu bar: the manual (F1) and About.
 * Both open without blocking the window, which goes on reading the meter.
 */
class HelpMenu : public QObject {
    Q_OBJECT
public:
    /** Adds "Help" to @p bar of @p window; @p facts says what About tells when it opens. */
    HelpMenu(QMenuBar* bar, QWidget* window, std::function<AboutFacts()> facts);

    QMenu* menu() const { return menu_; }
    QAction* manualAction() const { return manual_; }
    QAction* aboutAction() const { return about_; }

    /** Shows the manual, or brings it to the front. */
    void showManual();
    /** Shows About, or brings it to the front. */
    void showAbout();
    /** The open manual or About; null when never opened or closed since. */
    ManualWindow* manualWindow() const { return manualWindow_; }
    AboutDialog* aboutDialog() const { return aboutDialog_; }

private:
    QWidget* window_;
    std::function<AboutFacts()> facts_;
    QMenu* menu_ = nullptr;
    QAction* manual_ = nullptr;
    QAction* about_ = nullptr;
    QPointer<ManualWindow> manualWindow_;
    QPointer<AboutDialog> aboutDialog_;
};
