// The serial devices present on the system, listed in "ComSetup" below
// COM1 to COM4, so an adapter can be chosen by name.
#include "app/tfcomm.h"
#include "link/com_port_driver.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

void TFCOMM::setPortListing(std::function<std::vector<SerialPortEntry>()> listing)
{
    portListing_ = std::move(listing);
}

void TFCOMM::refreshDetectedPorts()
{
    for (QAction* item : std::as_const(detectedPortItems_))
        delete item;
    detectedPortItems_.clear();
    // The detected devices come between COM4 and "Simulated meter".
    if (!detectedSeparator_)
        detectedSeparator_ = connection_.ComSetup1->insertSeparator(connection_.SimMeter1);

    std::vector<SerialPortEntry> ports = portListing_ ? portListing_() : SerialPortListing().ports();
    const QString chosen = COMM2->chosenDevice();
    if (!chosen.isEmpty() && !SerialPortListing::find(ports, chosen)) {
        // The chosen device is not there now: keep it in the list, and say so.
        SerialPortEntry absent;
        absent.portName = QFileInfo(chosen).fileName();
        absent.systemLocation = chosen;
        absent.description = QStringLiteral("not present");
        ports.push_back(absent);
    }

    for (const SerialPortEntry& entry : ports) {
        auto* item = new QAction(entry.menuText(), connection_.ComSetup1);
        connection_.ComSetup1->insertAction(connection_.SimMeter1, item);
        item->setObjectName(QStringLiteral("DetectedPort%1").arg(detectedPortItems_.size()));
        item->setCheckable(true);
        if (QActionGroup* ports = connection_.COM11->actionGroup())
            ports->addAction(item); // one port is chosen: drawn as radio items with COM1 to COM4
        item->setChecked(!chosen.isEmpty() && entry.devicePath() == chosen);
        item->setToolTip(entry.devicePath());
        connect(item, &QAction::triggered, this, [this, entry] { chooseDetectedPort(entry); });
        detectedPortItems_ << item;
    }
    if (detectedPortItems_.isEmpty()) {
        auto* none = new QAction(QStringLiteral("No serial devices found"), connection_.ComSetup1);
        connection_.ComSetup1->insertAction(connection_.SimMeter1, none);
        none->setObjectName(QStringLiteral("DetectedPortNone"));
        none->setEnabled(false);
        detectedPortItems_ << none;
    }
    connection_.ComSetup1->setToolTipsVisible(true);
}

void TFCOMM::chooseDetectedPort(const SerialPortEntry& entry)
{
    // Like the COMn items, choosing is for a stopped link only.
    if (COMM2->IsOpen() || !connection_.ComSetup1->isEnabled())
        return;
    COMM2->setChosenDevice(entry.devicePath());
    for (QAction* item : connection_.portItems())
        item->setChecked(false);
    for (QAction* item : std::as_const(detectedPortItems_))
        item->setChecked(item->toolTip() == entry.devicePath());
    leaveSimulatedMeter();
    // The panel that shows keeps its place in the COM1..COM4 round; it shows the short name.
    visiblePortPanel()->setText(entry.portName);
    showPortHint();
    emit portChosen();
}
