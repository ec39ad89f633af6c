/*
 * Adds a Help menu with Manual and About. Each opens a window that is created on first use and
 * reused while it stays open. The windows delete themselves on close, and the QPointer fields then
 * become null, so the next request builds a fresh window. For About, that means facts_ is asked
 * again.
 */
#include "app/help_menu.h"

#include "app/manual_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

HelpMenu::HelpMenu(QMenuBar* bar, QWidget* window, std::function<AboutFacts()> facts)
    : QObject(window)
    , window_(window)
    , facts_(std::move(facts))
{
    menu_ = bar->addMenu(QStringLiteral("&Help"));
    menu_->setObjectName(QStringLiteral("Help1"));
    manual_ = menu_->addAction(QStringLiteral("&Manual"));
    manual_->setObjectName(QStringLiteral("Manual1"));
    manual_->setShortcut(QKeySequence::HelpContents);
    // F1 works wherever the focus is in the window, the menu bar's action or not.
    manual_->setShortcutContext(Qt::WindowShortcut);
    about_ = menu_->addAction(QStringLiteral("&About\u2026"));
    about_->setObjectName(QStringLiteral("About1"));
    // AboutRole lets Qt move the entry to the application menu on platforms that have one.
    about_->setMenuRole(QAction::AboutRole);
    connect(manual_, &QAction::triggered, this, &HelpMenu::showManual);
    connect(about_, &QAction::triggered, this, &HelpMenu::showAbout);
}

void HelpMenu::showManual()
{
    // The pointer is null both before the first call and after the manual was closed and deleted.
    if (!manualWindow_) {
        manualWindow_ = new ManualWindow(window_);
        manualWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    manualWindow_->show();
    manualWindow_->raise();
    manualWindow_->activateWindow();
}

void HelpMenu::showAbout()
{
    if (!aboutDialog_) {
        aboutDialog_ = new AboutDialog(facts_(), window_);
        aboutDialog_->setAttribute(Qt::WA_DeleteOnClose);
    }
    // open() returns at once, unlike exec(), which would run a nested event loop.
    aboutDialog_->open();
    aboutDialog_->raise();
    aboutDialog_->activateWindow();
}
