#pragma once

#include <QList>

class QAction;
class QToolButton;
class QWidget;

/**
 * The record file commands in the window: the Open, Save and Print buttons
 * of the log row and the window's keys for Open and Print.
 */
class FilesArea {
public:
    QToolButton* OpenDataFiles = nullptr; ///< "Open old data files"
    QToolButton* saveas = nullptr; ///< "Save data files"
    QToolButton* BtPrint = nullptr; ///< the print preview
    QAction* OpenShortcut = nullptr; ///< Ctrl+O: Open, as the button OpenDataFiles
    QAction* PrintShortcut = nullptr; ///< Ctrl+P: the print preview, as the button BtPrint

    /** The buttons, in the row's order. */
    QList<QToolButton*> buttons() const { return { OpenDataFiles, saveas, BtPrint }; }

    /** The buttons; the recording area lays out the row they end. */
    void build(QWidget* client);
    /** The keys for Open and Print, actions of @p window. */
    void buildShortcuts(QWidget* window);
};
