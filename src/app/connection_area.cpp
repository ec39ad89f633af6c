/*
 * Creates ConnectionArea's controls in separate build steps: the hidden panels and the top bar on
 * the client, the link icons on the limits panel, and the "ComSetup", "Connect" and "Exit" entries
 * on the menu bar. buildSimulatedMeterItem and buildSettingsItems append to ComSetup1, so
 * buildMenus must run first. The order of those two calls decides where their entries sit in that
 * menu. Each widget gets the name the design gives it.
 */
#include "app/connection_area.h"

#include "app/area_widgets.h"
#include "app/link_icons.h"
#include "app/window_geometry.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

using namespace areawidgets;
namespace g = windowgeometry;

void ConnectionArea::buildHiddenPanels(QWidget* client)
{
    // Start and stop panels and the hidden exit lie beyond the client area.
    BTCon = place(new QPushButton(QStringLiteral("Connect"), client), "BTCon", g::BTCon);
    BtDiscon = place(new QPushButton(QStringLiteral("Disconnect"), client), "BtDiscon", g::BtDiscon);
    BtExit = place(new QPushButton(QStringLiteral("Exit"), client), "BtExit", g::BtExit);
    // BtDiscon starts hidden, so of these three panels only Connect and Exit start visible.
    BtDiscon->hide();
}

void ConnectionArea::buildTopBar(QWidget* client, const QString& fontFamily)
{
    // The names array and the panels array must stay in step and in port order. For example, i = 2
    // builds "BtCOM3" with the caption "COM 3". All four use g::PortPanel, so they lie on one
    // spot, and only COM 1 starts visible.
    const char* names[] = { "BtCOM1", "BtCOM2", "BtCOM3", "BtCOM4" };
    QPushButton** panels[] = { &BtCOM1, &BtCOM2, &BtCOM3, &BtCOM4 };
    for (int i = 0; i < 4; ++i) {
        auto* b = place(new QPushButton(QStringLiteral("COM %1").arg(i + 1), client), names[i], g::PortPanel);
        b->setVisible(i == 0);
        *panels[i] = b;
    }

    COMCon = place(new QToolButton(client), "COMCon", g::COMCon);
    COMCon->setText(QStringLiteral("COM Connect"));
    USBCon = place(new QToolButton(client), "USBCon", g::USBCon);
    USBCon->setText(QStringLiteral("USB Connect"));
    // The hint texts of these two controls exist but are never shown.
    USBCon->setProperty("hint", QStringLiteral("USB Connect"));

    checksystem = place(new QCheckBox(client), "checksystem", g::checksystem);
    checksystem->setText(QStringLiteral(" if you install is English operation system, please choose. "));
    checksystem->setProperty(
        "hint", QStringLiteral("  if you install is English operating system, please choose.  "));
    // The option's text uses the window's family at 8 pixels, not bold, white on black.
    checksystem->setFont(pixelFont(fontFamily, 8, false));
    whiteOnBlack(checksystem);

    BitBtn1 = place(new QPushButton(QStringLiteral("EXIT"), client), "BitBtn1", g::BitBtn1);
    BitBtn1->setIcon(client->style()->standardIcon(QStyle::SP_DialogCloseButton));
}

void ConnectionArea::buildLinkIcons(QWidget* panel)
{
    // Both icons use g::LinkIcon and lie on one spot. At start the dark icon shows and the lit one
    // is hidden.
    CONokN = place(label(panel, "CONokN", QString()), "CONokN", g::LinkIcon);
    CONokN->setPixmap(linkicons::dark());
    CONok = place(label(panel, "CONok", QString()), "CONok", g::LinkIcon);
    CONok->setPixmap(linkicons::lit());
    CONok->hide();
}

void ConnectionArea::buildMenus(QMenuBar* bar)
{
    ComSetup1 = menu(bar, "ComSetup1", QStringLiteral("ComSetup"));
    // Only COM1 starts ticked, which matches BtCOM1 being the only port panel visible at start.
    COM11 = checkableItem(ComSetup1, "COM11", QStringLiteral("COM1"), true);
    COM21 = checkableItem(ComSetup1, "COM21", QStringLiteral("COM2"), false);
    COM31 = checkableItem(ComSetup1, "COM31", QStringLiteral("COM3"), false);
    COM41 = checkableItem(ComSetup1, "COM41", QStringLiteral("COM4"), false);

    Connect1 = menu(bar, "Connect1", QStringLiteral("Connect"));
    START1 = checkableItem(Connect1, "START1", QStringLiteral("START"), false);
    STOP1 = checkableItem(Connect1, "STOP1", QStringLiteral("STOP"), false);
    // Neither START nor STOP starts ticked, and STOP starts disabled.
    STOP1->setEnabled(false);
}

void ConnectionArea::buildExitItem(QMenuBar* bar)
{
    // The action is added to the menu bar itself, not to a menu, so it appears as a top-level
    // entry. It ends the bar only if this runs after the other menus are added.
    Exit1 = bar->addAction(QStringLiteral("Exit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
}

void ConnectionArea::buildSimulatedMeterItem(const QString& hint)
{
    // ComSetup1 is null until buildMenus has run.
    SimMeter1 = ComSetup1->addAction(QStringLiteral("Simulated meter"));
    SimMeter1->setObjectName(QStringLiteral("SimMeter1"));
    SimMeter1->setCheckable(true);
    SimMeter1->setToolTip(hint);
}

void ConnectionArea::buildSettingsItems()
{
    ComSetup1->addSeparator();
    // Both entries follow one separator, after whatever ComSetup already holds at the time of this
    // call.
    Publishing1 = ComSetup1->addAction(QStringLiteral("Publishing\u2026"));
    Publishing1->setObjectName(QStringLiteral("Publishing1"));
    ResetSettings1 = ComSetup1->addAction(QStringLiteral("Reset Settings\u2026"));
    ResetSettings1->setObjectName(QStringLiteral("ResetSettings1"));
}
