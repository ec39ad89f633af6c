// Serial connection control: port choice, START/STOP, "COM Connect", the
// link-activity icon driven by ConTimer, and how a lost link is shown.
#include "app/exclusive_toggle_group.h"
#include "app/link_health_view.h"
#include "app/shape_circle.h"
#include "app/tfcomm.h"
#include "base/variant_settings.h"
#include "link/com_port_driver.h"
#include "link/hid/usb_cable_link.h"
#include "link/meter_simulator_process.h"
#include "link/serial_link_supervisor.h"
#include "records/chart_pager.h"
#include "records/view/trend_chart_widget.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

// Wires the serial-link controls of the main window and keeps the link's look in step with the
// session. connectConnectionControl routes the port menu items and panel buttons to choosePort,
// routes START/STOP and "COM Connect" to BTCon1Click and BtDiscon1Click, and turns the session's
// loss, return, idle, silence and sharing signals into non-modal notices and LinkHealthView
// states. BTCon1Click switches the controls to the running look first and, if the simulator or
// port fails, undoes it through BtDiscon1Click before showing why. showWhetherStopped and
// showPortHint are re-run after each such change, so the stopped look and the panel tooltips
// follow the current serial and USB state.
void TFCOMM::connectConnectionControl()
{
    connectGroup_ = new ExclusiveToggleGroup(this);
    connectGroup_->addButton(connection_.COMCon);
    connectGroup_->addButton(connection_.USBCon);
    connectGroup_->addButton(usb_.ReadBtn);

    connect(connection_.COM11, &QAction::triggered, this, &TFCOMM::COM11Click);
    connect(connection_.COM21, &QAction::triggered, this, &TFCOMM::COM21Click);
    connect(connection_.COM31, &QAction::triggered, this, &TFCOMM::COM31Click);
    connect(connection_.COM41, &QAction::triggered, this, &TFCOMM::COM41Click);
    // Each visible panel chooses the next port.
    connect(connection_.BtCOM1, &QPushButton::clicked, this, &TFCOMM::COM21Click);
    connect(connection_.BtCOM2, &QPushButton::clicked, this, &TFCOMM::COM31Click);
    connect(connection_.BtCOM3, &QPushButton::clicked, this, &TFCOMM::COM41Click);
    // The fourth panel wraps round to port 1, and choosePort shows only the chosen port's panel,
    // so clicking the one visible panel steps through 1, 2, 3, 4, 1.
    connect(connection_.BtCOM4, &QPushButton::clicked, this, &TFCOMM::COM11Click);

    // The menu item and the button of each pair share one handler, so START and STOP keep the same
    // enabling rules whichever one is used.
    connect(connection_.START1, &QAction::triggered, this, &TFCOMM::BTCon1Click);
    connect(connection_.BTCon, &QPushButton::clicked, this, &TFCOMM::BTCon1Click);
    connect(connection_.STOP1, &QAction::triggered, this, &TFCOMM::BtDiscon1Click);
    connect(connection_.BtDiscon, &QPushButton::clicked, this, &TFCOMM::BtDiscon1Click);
    connect(connection_.COMCon, &QToolButton::clicked, this, &TFCOMM::COMConClick);

    // A loss is shown without a modal box: logging may run unattended.
    linkNotice_ = new WindowNotice(this, QMessageBox::Warning, this);
    // Each kind of trouble has its own notice, so one can be cleared while another stays shown.
    usbNotice_ = new WindowNotice(this, QMessageBox::Warning, this);
    readersNotice_ = new WindowNotice(this, QMessageBox::Warning, this);
    silenceNotice_ = new WindowNotice(this, QMessageBox::Warning, this);
    linkView_ = new LinkHealthView({ display_.Panel1, limits_.T1VALUE, limits_.Shape1, limits_.judge }, this);
    MeterSession& session = *session_;
    connect(&session, &MeterSession::linkLost, this,
        [this](MeterSession::Transport transport, const QDateTime& when) {
            // Any transport other than Serial is handled as the USB cable.
            if (transport == MeterSession::Transport::Serial)
                serialLinkLost(when);
            else
                usbCableLost(when);
        });
    connect(&session, &MeterSession::linkBack, this,
        [this](MeterSession::Transport transport, const QDateTime& when) {
            if (transport == MeterSession::Transport::Serial)
                serialLinkReopened(when);
            else
                usbCableRestored(when);
        });
    // Only the activity icon goes dark here, with no notice; showLinkActive lights it again on the
    // next decoded reading.
    connect(&session, &MeterSession::linkIdle, this, [this] {
        connection_.CONok->hide();
        connection_.CONokN->show();
    });
    // The device is back but cannot be opened yet, or another device took its place.
    connect(&session, &MeterSession::serialReopenFailed, this,
        [this](const SerialOpenError& error) { linkNotice_->show(error.message()); });
    SerialLinkSupervisor* serial = &session.serialLink();
    connect(serial, &SerialLinkSupervisor::sharedWithOthers, this,
        [this] { readersNotice_->show(session_->serialLink().otherReadersMessage()); });
    connect(serial, &SerialLinkSupervisor::silent, this, [this] {
        const VariantSettings& settings = session_->pipeline().settings();
        // The text names the framer in use, and the limit is divided by 1000 with integer
        // division, so 5000 gives 5 and 2500 gives 2.
        const QString frames = settings.framer == VariantSettings::Framer::Segment
            ? QStringLiteral("segment frames")
            : QStringLiteral("mode frames");
        silenceNotice_->show(SerialLinkSupervisor::silenceMessage(session_->serialLink().devicePath(),
            session_->serialLink().silenceLimit() / 1000,
            QStringLiteral("%1 at %2 baud").arg(frames).arg(settings.serialBaud)));
    });
    // Any decoded frame, from either link, is a current reading again.
    connect(&session, &MeterSession::readingDecoded, this, [this] {
        linkView_->setReadingStale(false);
        linkView_->setLinkStopped(false);
        // A frame has arrived, so a shown silence warning no longer holds.
        silenceNotice_->clear();
    });
    // The list of detected ports is rebuilt each time the ComSetup menu opens, so it reflects
    // devices plugged in since the last look.
    connect(connection_.ComSetup1, &QMenu::aboutToShow, this, &TFCOMM::refreshDetectedPorts);
    // Checking or unchecking any link toggle re-evaluates the stopped look.
    for (QToolButton* link : { connection_.COMCon, connection_.USBCon, usb_.ReadBtn })
        connect(link, &QToolButton::toggled, this, &TFCOMM::showWhetherStopped);
    // Both run once at setup, so the tooltips and the stopped look are right before any signal
    // arrives.
    showPortHint();
    showWhetherStopped();
}

void TFCOMM::showWhetherStopped()
{
    // Every supervisor state except Stopped counts as running, including a lost link that is
    // waiting to reopen.
    const bool serial = session_->serialLink().state() != SerialLinkSupervisor::State::Stopped;
    // usbLink() may be null, so it is tested before asking whether the cable is awaited.
    const bool usb = connection_.USBCon->isChecked() || usb_.ReadBtn->isChecked()
        || (session_->usbLink() && session_->usbLink()->WaitingForCable());
    linkView_->setLinkStopped(!serial && !usb);
}

bool TFCOMM::readingShownStale() const
{
    return linkView_->readingStale();
}

bool TFCOMM::readingShownFaded() const
{
    return linkView_->readingFaded();
}

QPushButton* TFCOMM::visiblePortPanel() const
{
    const QList<QPushButton*> panels = connection_.portPanels();
    // comPort_ is 1-based and must be 1 to 4: port 2 reads panels[1].
    return panels[comPort_ - 1];
}

void TFCOMM::showPortHint()
{
    // Every panel carries the path, so the hint is right whichever one shows.
    const QString hint = simulatedChosen_ ? simulatedMeterHint() : COMM2->devicePath();
    for (QPushButton* p : connection_.portPanels()) {
        // A panel marked absent is turned back to working with the hint, a panel showing a loss
        // keeps its lost tooltip, and any other panel just gets the new tooltip.
        if (LinkHealthView::showsAbsent(p))
            LinkHealthView::markWorking(p, hint);
        else if (!LinkHealthView::showsLost(p))
            p->setToolTip(hint);
    }
}

void TFCOMM::choosePort(int port)
{
    const QList<QAction*> items = connection_.portItems();
    const QList<QPushButton*> panels = connection_.portPanels();
    for (int i = 0; i < 4; ++i) {
        // For port 3 only index 2 is checked and shown; the other three are unchecked and hidden.
        items[i]->setChecked(i + 1 == port);
        panels[i]->setVisible(i + 1 == port);
    }
    comPort_ = port;
    COMM2->setComPort(static_cast<TComPortNumber>(port - 1)); // also leaves a chosen detected device
    // All four labels go back to "COM 1" to "COM 4".
    for (int i = 0; i < 4; ++i)
        panels[i]->setText(QStringLiteral("COM %1").arg(i + 1));
    // A numbered port is now chosen, so no detected-device item stays checked.
    for (QAction* item : std::as_const(detectedPortItems_))
        item->setChecked(false);
    // This runs before showPortHint, which reads simulatedChosen_ to pick its hint.
    leaveSimulatedMeter();
    showPortHint();
    emit portChosen();
}

void TFCOMM::COM11Click()
{
    choosePort(1);
}
void TFCOMM::COM21Click()
{
    choosePort(2);
}
void TFCOMM::COM31Click()
{
    choosePort(3);
}
void TFCOMM::COM41Click()
{
    choosePort(4);
}

void TFCOMM::BTCon1Click()
{
    // While running, the port menu is disabled so the port cannot change under an open link.
    connection_.ComSetup1->setEnabled(false);
    connection_.START1->setChecked(true);
    connection_.START1->setEnabled(false);
    connection_.STOP1->setEnabled(true);
    connection_.STOP1->setChecked(false);
    const bool simulatorReady = startSimulatorIfChosen();
    // startSerial is only called when the simulator step succeeded; otherwise opened stays false.
    const bool opened = simulatorReady && session_->startSerial();
    // The running look is set before the result is known; the failure path below reverses all of
    // it through BtDiscon1Click.
    connection_.BTCon->hide();
    connection_.BtDiscon->show();
    for (QPushButton* p : connection_.portPanels())
        p->setEnabled(false);
    if (opened) {
        // Until the first frame the panel shows no reading of this link.
        linkView_->setReadingStale(true);
        showWhetherStopped();
        showPortHint(); // a port remembered as absent is here after all
        return;
    }
    // A port that cannot be opened must not look connected: back to the
    // stopped state, then say why. A box is fine here: it answers the click.
    BtDiscon1Click();
    // setChecked does not emit clicked, so COMConClick is not run again; its unchecked path is
    // repeated by hand here.
    if (connection_.COMCon->isChecked()) {
        connection_.COMCon->setChecked(false);
        setReviewButtonsEnabled(true);
    }
    // The message comes from whichever step failed: the serial open error, or the simulator's
    // error text.
    showMessage(QMessageBox::Warning,
        simulatorReady ? session_->serialLink().openError().message() : meterSimulator().errorText());
}

void TFCOMM::BtDiscon1Click()
{
    connection_.ComSetup1->setEnabled(true);
    connection_.START1->setChecked(false);
    connection_.START1->setEnabled(true);
    connection_.STOP1->setEnabled(false);
    connection_.STOP1->setChecked(true);
    // The serial link is stopped before the simulator it may be reading from.
    session_->stopSerial();
    stopSimulator();
    connection_.BTCon->show();
    connection_.BtDiscon->hide();
    for (QPushButton* p : connection_.portPanels())
        p->setEnabled(true);
    // Panels, notices and the stale look are reset, so a loss from the stopped run does not stay
    // shown.
    clearSerialLoss();
}

void TFCOMM::serialLinkLost(const QDateTime& when)
{
    const QString path = session_->serialLink().devicePath();
    // Every panel is marked, not only the visible one, so the loss stays shown whichever port
    // panel is displayed next.
    for (QPushButton* p : connection_.portPanels())
        LinkHealthView::markLost(p, LinkHealthView::lostHint(path, when));
    linkView_->setReadingStale(true);
    silenceNotice_->clear(); // the loss says more
    connection_.CONok->hide();
    connection_.CONokN->show();
    // The time is shown as HH:mm:ss, for example 14:03:07.
    linkNotice_->show(
        QStringLiteral("The serial link to %1 was lost at %2.\nIt is taken up again by itself, and "
                       "logging goes on, when the device comes back.")
            .arg(path, when.time().toString(QStringLiteral("HH:mm:ss"))));
}

void TFCOMM::serialLinkReopened(const QDateTime& when)
{
    // The hint describes the gap from lostAt() to the time of return; the stale look is left for
    // readingDecoded to clear.
    const QString hint = LinkHealthView::backHint(
        session_->serialLink().devicePath(), session_->serialLink().lostAt(), when);
    for (QPushButton* p : connection_.portPanels())
        LinkHealthView::markWorking(p, hint);
    linkNotice_->clear();
    // The reading stays faded until the first new frame is decoded.
}

void TFCOMM::clearSerialLoss()
{
    // Panels are first reset to the device path; showPortHint then puts in the simulator hint if
    // one is chosen.
    for (QPushButton* p : connection_.portPanels())
        LinkHealthView::markWorking(p, COMM2->devicePath());
    showPortHint();
    linkNotice_->clear();
    readersNotice_->clear();
    silenceNotice_->clear();
    // Stopped, nothing claims to be current: the designed look, unless the
    // USB cable is still being waited for.
    if (!(session_->usbLink() && session_->usbLink()->WaitingForCable()))
        linkView_->setReadingStale(false);
    showWhetherStopped();
}

void TFCOMM::setReviewButtonsEnabled(bool enabled)
{
    // These buttons are disabled while the link runs; COMConClick passes the opposite of the
    // toggle's state.
    for (QToolButton* b : { recording_.RecordNew, files_.OpenDataFiles, files_.saveas, files_.BtPrint,
             chart_.Chtshow->BtNew, chart_.Chtshow->BtSave })
        b->setEnabled(enabled);
    // Next and Last are the chart's page buttons too: the pager keeps them
    // disabled through every chart update until the link lets go.
    session_->pipeline().chart().setNextAndLastHeld(!enabled);
}

void TFCOMM::COMConClick()
{
    // The state after the click decides: checked starts the link, unchecked stops it.
    const bool down = connection_.COMCon->isChecked();
    setReviewButtonsEnabled(!down);
    if (down)
        BTCon1Click();
    else
        BtDiscon1Click();
}

void TFCOMM::ConTimerTimer()
{
    // Each timer tick is forwarded to the session, which may emit linkIdle.
    session_->connectionTick();
}
