// USB cable link: the hidden device and history lists, "USB Connect" and the
// cable commands. The session owns the link; this file only binds it to the
// window's controls.
#include "app/control_tips.h"
#include "app/link_health_view.h"
#include "app/tfcomm.h"
#include "link/hid/controller_error.h"
#include "link/hid/usb_cable_link.h"
#include "link/serial_link_supervisor.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

void TFCOMM::buildUsbLink(QWidget* client, std::unique_ptr<HidPlatform> platform)
{
    usb_.build(client);

    // The views follow the link; connect before the link lists the devices.
    try {
        session_->openUsb(std::move(platform));
    } catch (const EControllerError&) {
        // Another window already holds the HID controller: this one has no USB link.
        connection_.USBCon->setEnabled(false);
        return;
    }
    UsbCableLink* link = session_->usbLink();
    const auto showDevices = [this] {
        const QSignalBlocker blocker(usb_.DevListBox);
        usb_.DevListBox->clear();
        usb_.DevListBox->addItems(session_->usbLink()->DevListLines());
        usb_.DevListBox->setCurrentRow(session_->usbLink()->DevListSelected());
    };
    showDevices();
    connect(link, &UsbCableLink::deviceListChanged, this, showDevices);
    connect(link, &UsbCableLink::historyLineAdded, this, [this](const QString& line) {
        usb_.HistoryListBox->addItem(line);
        while (usb_.HistoryListBox->count() > UsbCableLink::HistoryLimit)
            delete usb_.HistoryListBox->takeItem(0);
        usb_.HistoryListBox->setCurrentRow(usb_.HistoryListBox->count() - 1);
    });
    connect(link, &UsbCableLink::historyCleared, usb_.HistoryListBox, &QListWidget::clear);
    connect(link, &UsbCableLink::waitingCancelled, this, &TFCOMM::clearUsbLoss);
    connect(link, &UsbCableLink::segmentReadingStopped, this, [this] { usb_.ReadBtn->setChecked(false); });
    connect(usb_.DevListBox, &QListWidget::currentRowChanged, this,
        [this](int row) { session_->usbLink()->SetDevListSelected(row); });

    MeterSession& session = *session_;
    connect(&session, &MeterSession::usbFrameText, usb_.USBtxt, &QLabel::setText);
    // Trouble with the cable is told without a modal box: it can come while nobody watches.
    connect(&session, &MeterSession::usbProblem, usbNotice_,
        [this](const QString& text) { usbNotice_->show(text); });
    connect(&session, &MeterSession::usbInformation, this,
        [this](const QString& text) { showMessage(QMessageBox::Information, text); });
    connect(&session, &MeterSession::usbStopped, this, [this] { connection_.USBCon->setChecked(false); });
    connect(&session, &MeterSession::usbRunningChanged, this,
        [this](bool running) { setReviewButtonsEnabled(!running); });

    // "USB Connect" and "Read" raised by another button of their group leave the cable as it is.
    connect(connection_.USBCon, &QToolButton::toggled, this, [this](bool down) {
        if (!down)
            session_->usbLink()->letGo();
    });
    connect(usb_.ReadBtn, &QToolButton::toggled, this,
        [this](bool down) { session_->usbLink()->setSegmentReading(down); });
    connect(connection_.USBCon, &QToolButton::clicked, this, &TFCOMM::USBConClick);
    connect(usb_.ReadBtn, &QToolButton::clicked, this, &TFCOMM::ReadBtnClick);
    connect(usb_.SetFeature, &QPushButton::clicked, this, &TFCOMM::SetFeatureClick);
    connect(usb_.ClearBtn, &QToolButton::clicked, this, &TFCOMM::ClearBtnClick);
    connect(usb_.InfoBtn, &QToolButton::clicked, this, &TFCOMM::InfoBtnClick);
}

void TFCOMM::USBConClick()
{
    if (connection_.USBCon->isChecked()) {
        session_->startUsb();
        // Until the first frame the panel shows no reading of this link.
        linkView_->setReadingStale(true);
    } else
        session_->stopUsb();
}

void TFCOMM::SetFeatureClick()
{
    if (session_->usbLink())
        session_->usbLink()->SetFeatureClick();
}

void TFCOMM::ReadBtnClick()
{
    if (session_->usbLink())
        session_->usbLink()->ReadBtnClick();
}

void TFCOMM::ClearBtnClick()
{
    if (session_->usbLink())
        session_->usbLink()->ClearBtnClick();
}

void TFCOMM::InfoBtnClick()
{
    if (!session_->usbLink())
        return;
    const QString info = session_->usbLink()->InfoText();
    if (!info.isEmpty())
        showMessage(QMessageBox::Information, info);
}

void TFCOMM::usbCableLost(const QDateTime& when)
{
    LinkHealthView::markLost(
        connection_.USBCon, LinkHealthView::lostHint(QStringLiteral("the USB cable"), when));
    linkView_->setReadingStale(true);
    connection_.CONok->hide();
    connection_.CONokN->show();
    usbNotice_->show(QStringLiteral("The USB cable was unplugged at %1.\nIt is taken up again by itself, and "
                                    "logging goes on, when the same cable is plugged in again.")
                         .arg(when.time().toString(QStringLiteral("HH:mm:ss"))));
}

void TFCOMM::usbCableRestored(const QDateTime& when)
{
    LinkHealthView::markWorking(connection_.USBCon,
        LinkHealthView::backHint(QStringLiteral("USB cable"), session_->usbLink()->CableLostAt(), when));
    // A problem met while taking the cable up again stays on screen.
    if (usbNotice_->text().startsWith(QStringLiteral("The USB cable was unplugged")))
        usbNotice_->clear();
}

void TFCOMM::clearUsbLoss()
{
    LinkHealthView::markWorking(connection_.USBCon, controltips::usbConnect());
    usbNotice_->clear();
    if (session_->serialLink().state() != SerialLinkSupervisor::State::Lost)
        linkView_->setReadingStale(false);
}
