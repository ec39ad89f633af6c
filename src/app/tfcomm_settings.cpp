// Settings kept between runs: the window's side of WindowSettings, the port
// restored at start, the window's position and the Reset entry.
#include "app/broker_password_file.h"
#include "app/file_dialog_places.h"
#include "app/link_health_view.h"
#include "app/tfcomm.h"
#include "app/window_settings.h"
#include "link/com_port_driver.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

// Order matters here: buildSettingsItems creates the Publishing and Reset items that the next
// connections use, and buildPublishing makes publishing_ before WindowSettings exists.
void TFCOMM::buildSettings()
{
    settingsNotice_ = new WindowNotice(this, QMessageBox::Warning, this);
    // The settings' items end "ComSetup": "Publishing…" and "Reset Settings…".
    connection_.buildSettingsItems();
    buildPublishing();
    connect(connection_.ResetSettings1, &QAction::triggered, this, &TFCOMM::ResetSettings1Click);
    settings_ = new WindowSettings(*this, std::make_unique<SettingsStore>(), *settingsNotice_);
    connect(settings_, &WindowSettings::publishingApplied, this, &TFCOMM::applyPublishing);
}

// A chosen device path wins over the COM number; with no device chosen and comPort_ 3 this gives
// "COM3".
QString TFCOMM::chosenPort() const
{
    if (!COMM2->chosenDevice().isEmpty())
        return COMM2->chosenDevice();
    return QStringLiteral("COM%1").arg(comPort_);
}

void TFCOMM::restorePort(const QString& port)
{
    // COM1 to COM4 map to items[0] to items[3]; "COM2", for example, is items[1].
    const QList<QAction*> items = connection_.portItems();
    for (int n = 1; n <= 4; ++n) {
        if (port == QStringLiteral("COM%1").arg(n)) {
            // choosePort is skipped only when that item is already checked and neither a detected
            // device nor the simulated meter is chosen.
            if (!items[n - 1]->isChecked() || !COMM2->chosenDevice().isEmpty() || simulatedChosen_)
                choosePort(n);
            return;
        }
    }
    // Only absolute device paths go on to the system listing; any other name is ignored.
    if (!port.startsWith(QLatin1Char('/')))
        return;
    const std::vector<SerialPortEntry> ports = portListing_ ? portListing_() : SerialPortListing().ports();
    if (const SerialPortEntry* present = SerialPortListing::find(ports, port)) {
        // Goes through the same checks as a menu click, so nothing changes while the link is open
        // or ComSetup is disabled.
        chooseDetectedPort(*present);
        return;
    }
    // Kept as chosen and shown as absent: another device is never put in its place.
    SerialPortEntry absent;
    absent.portName = QFileInfo(port).fileName();
    absent.systemLocation = port;
    chooseDetectedPort(absent);
    LinkHealthView::markAbsent(visiblePortPanel(),
        QStringLiteral("%1 is not present. Plug it in, or choose another port in ComSetup.").arg(port));
}

void TFCOMM::centre()
{
    if (QScreen* s = screen()) {
        // The frame geometry includes the title bar, so the whole window is centred within the
        // screen's available area.
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFCOMM::ResetSettings1Click()
{
    if (asker_->ask(this, QMessageBox::Question,
            QStringLiteral("Put every setting back to its default?\nThe port, the limits, the log and chart "
                           "options, the file dialogs' folders, the window's place and publishing are "
                           "reset, and the kept MQTT password is removed."),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // A failure to remove the password is shown, but the settings are still reset.
    const QString problem = BrokerPasswordFile(brokerPasswordPath()).remove();
    if (!problem.isEmpty())
        settingsNotice_->show(problem);
    settings_->resetToDefaults();
}
