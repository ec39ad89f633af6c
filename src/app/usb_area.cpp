/*
 * Creates the hidden USB cable controls as children of the client widget. place gives each control
 * its object name and its rectangle from the geometry table, and those rectangles lie beyond the
 * client area. Read is made by its own call, and everything else by build. USBtxt is only hidden,
 * not placed.
 */
#include "app/usb_area.h"

#include "app/area_widgets.h"
#include "app/window_geometry.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using areawidgets::place;
namespace g = windowgeometry;

void UsbArea::buildReadButton(QWidget* client)
{
    ReadBtn = place(new QToolButton(client), "ReadBtn", g::ReadBtn);
    ReadBtn->setText(QStringLiteral("Read"));
    ReadBtn->hide();
}

void UsbArea::build(QWidget* client)
{
    // The lists and buttons lie beyond the client area: the program works them itself.
    DevListBox = place(new QListWidget(client), "DevListBox", g::DevListBox);
    HistoryListBox = place(new QListWidget(client), "HistoryListBox", g::HistoryListBox);
    SetFeature = place(new QPushButton(QStringLiteral("SetFeature"), client), "SetFeature", g::SetFeature);
    ClearBtn = place(new QToolButton(client), "ClearBtn", g::ClearBtn);
    ClearBtn->setText(QStringLiteral("Clear"));
    InfoBtn = place(new QToolButton(client), "InfoBtn", g::InfoBtn);
    InfoBtn->setText(QStringLiteral("Info"));
    USBtxt = new QLabel(client);
    USBtxt->setObjectName(QStringLiteral("USBtxt"));
    USBtxt->hide();
}
