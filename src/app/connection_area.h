#pragma once

#include <QList>
#include <QString>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolButton;
class QWidget;

/**
 * The window's connection controls: the port panels and link toggles of the
 * top bar, the decimal-mark option, the exits, the start and stop panels out
 * of sight, the link icons on the limits panel and the menus "ComSetup",
 * "Connect" and "Exit". It builds them, named as the design names them; the
 * window binds them to its handlers.
 */
class ConnectionArea {
public:
    // ---- Top bar -------------------------------------------------------------
    QPushButton* BtCOM1 = nullptr; ///< port panels, stacked on one spot
    QPushButton* BtCOM2 = nullptr;
    QPushButton* BtCOM3 = nullptr;
    QPushButton* BtCOM4 = nullptr;
    QToolButton* COMCon = nullptr; ///< "COM Connect"
    QToolButton* USBCon = nullptr; ///< "USB Connect"
    QCheckBox* checksystem = nullptr; ///< decimal mark: "." checked, "," unchecked
    QPushButton* BitBtn1 = nullptr; ///< "EXIT"

    // ---- Out of sight ----------------------------------------------------------
    QPushButton* BTCon = nullptr; ///< "Connect": runs START
    QPushButton* BtDiscon = nullptr; ///< "Disconnect": runs STOP
    QPushButton* BtExit = nullptr; ///< exit without question

    // ---- Link icons, at the limits panel's top right -------------------------------
    QLabel* CONok = nullptr; ///< frames arriving
    QLabel* CONokN = nullptr; ///< no frames

    // ---- Menus ---------------------------------------------------------------------
    QMenu* ComSetup1 = nullptr;
    QAction* COM11 = nullptr;
    QAction* COM21 = nullptr;
    QAction* COM31 = nullptr;
    QAction* COM41 = nullptr;
    QAction* SimMeter1 = nullptr; ///< "Simulated meter", last of the port list
    QAction* Publishing1 = nullptr; ///< "Publishing…"
    QAction* ResetSettings1 = nullptr; ///< "Reset Settings…"
    QMenu* Connect1 = nullptr;
    QAction* START1 = nullptr;
    QAction* STOP1 = nullptr;
    QAction* Exit1 = nullptr; ///< "Exit" of the menu bar: acts at once

    /** BtCOM1..BtCOM4, in port order. */
    QList<QPushButton*> portPanels() const { return { BtCOM1, BtCOM2, BtCOM3, BtCOM4 }; }
    /** COM11..COM41, in port order. */
    QList<QAction*> portItems() const { return { COM11, COM21, COM31, COM41 }; }

    /** The start, stop and exit panels beyond the client area. */
    void buildHiddenPanels(QWidget* client);
    /** The top bar; @p fontFamily is the window's. */
    void buildTopBar(QWidget* client, const QString& fontFamily);
    /** The link icons, on @p panel (the limits panel). */
    void buildLinkIcons(QWidget* panel);
    /** "ComSetup" with COM1..COM4, and "Connect". */
    void buildMenus(QMenuBar* bar);
    /** "Exit", at the end of the menu bar. */
    void buildExitItem(QMenuBar* bar);
    /** "Simulated meter" at the end of "ComSetup", with the hint @p hint. */
    void buildSimulatedMeterItem(const QString& hint);
    /** "Publishing…" and "Reset Settings…" after a separator at the end of "ComSetup". */
    void buildSettingsItems();
};
