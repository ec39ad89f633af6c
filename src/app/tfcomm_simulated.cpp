// The simulated meter: "Simulated meter" in ComSetup runs the meter simulator
// on a pseudo-terminal of its own while the serial link is started, so the
// program shows readings without a meter; --demo starts with it connected.
#include "app/tfcomm.h"
#include "link/com_port_driver.h"
#include "link/meter_simulator_process.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

const QString TitleNote = QStringLiteral(" \u2014 SIMULATED METER, not a real reading");

} // namespace

QString TFCOMM::simulatedMeterHint()
{
    return QStringLiteral("Simulated meter: the readings come from the meter simulator, not from a meter");
}

void TFCOMM::buildSimulatedMeter()
{
    simulator_ = new MeterSimulatorProcess(this);
    connection_.buildSimulatedMeterItem(simulatedMeterHint());
    connect(connection_.SimMeter1, &QAction::triggered, this, &TFCOMM::chooseSimulatedMeter);
    // The link ends when the simulator does; the serial link shows that as a loss.
    connect(simulator_, &MeterSimulatorProcess::endedByItself, this, [this] {
        if (windowTitle().endsWith(TitleNote))
            setWindowTitle(windowTitle().chopped(TitleNote.size()));
    });
}

void TFCOMM::chooseSimulatedMeter()
{
    // Like the other ports, chosen only while the link is stopped.
    if (COMM2->IsOpen() || !connection_.ComSetup1->isEnabled()) {
        connection_.SimMeter1->setChecked(simulatedChosen_);
        return;
    }
    simulatedChosen_ = true;
    for (QAction* item : connection_.portItems())
        item->setChecked(false);
    for (QAction* item : std::as_const(detectedPortItems_))
        item->setChecked(false);
    connection_.SimMeter1->setChecked(true);
    QPushButton* panel = visiblePortPanel();
    const QString name = QStringLiteral("Simulated");
    const int room = panel->width() - 6;
    panel->setText(
        QFontMetrics(panel->font()).horizontalAdvance(name) <= room ? name : QStringLiteral("SIM"));
    showPortHint();
    emit portChosen();
}

void TFCOMM::leaveSimulatedMeter()
{
    simulatedChosen_ = false;
    if (connection_.SimMeter1)
        connection_.SimMeter1->setChecked(false);
}

bool TFCOMM::startSimulatorIfChosen()
{
    if (!simulatedChosen_)
        return true;
    if (!simulator_->start())
        return false;
    COMM2->setChosenDevice(simulator_->devicePath());
    if (!windowTitle().endsWith(TitleNote))
        setWindowTitle(windowTitle() + TitleNote);
    return true;
}

void TFCOMM::stopSimulator()
{
    if (!simulatedChosen_ && !simulator_->isRunning())
        return;
    simulator_->stop();
    COMM2->setChosenDevice(QString());
    if (windowTitle().endsWith(TitleNote))
        setWindowTitle(windowTitle().chopped(TitleNote.size()));
}

void TFCOMM::startDemo()
{
    chooseSimulatedMeter();
    if (!connection_.COMCon->isChecked())
        connection_.COMCon->click();
}
