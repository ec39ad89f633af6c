/*
 * Creates the log row's Open, Save and Print buttons on the client, plus two actions owned by the
 * window that carry the platform's standard Open and Print keys.
 */
#include "app/files_area.h"

#include "app/area_widgets.h"

#include <QAction>
#include <QKeySequence>
#include <QToolButton>
#include <QWidget>

using areawidgets::speedButton;

void FilesArea::build(QWidget* client)
{
    OpenDataFiles = speedButton(
        client, "OpenDataFiles", QStyle::SP_DialogOpenButton, QStringLiteral("Open old data files"));
    saveas = speedButton(client, "saveas", QStyle::SP_DialogSaveButton, QStringLiteral("Save data files"));
    // The print button gets no tooltip text, only a "hint" property.
    BtPrint = speedButton(client, "BtPrint", QStyle::SP_FileDialogDetailedView, QString());
    BtPrint->setProperty("hint", QStringLiteral("Print"));
}

void FilesArea::buildShortcuts(QWidget* window)
{
    // Open and Print are buttons of the log row; their keys are the window's.
    OpenShortcut = new QAction(QStringLiteral("Open old data files"), window);
    OpenShortcut->setObjectName(QStringLiteral("OpenShortcut"));
    OpenShortcut->setShortcut(QKeySequence::Open);
    PrintShortcut = new QAction(QStringLiteral("Print"), window);
    PrintShortcut->setObjectName(QStringLiteral("PrintShortcut"));
    PrintShortcut->setShortcut(QKeySequence::Print);
}
