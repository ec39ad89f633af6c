/*
 * Runs the USB cable link over a THidDeviceController. The controller's callbacks keep devLines_,
 * the owned list of claimed HID devices with their texts, in step with what is plugged in, and log
 * arrivals, removals and read errors to a capped history. start and stop go through
 * connectOrDisconnect, which configures the selected cable with a feature report and attaches one
 * of two report handlers chosen by the build variant. Both handlers feed gatherReport, which
 * collects payload bytes over a run of reports and emits the burst once a report without payload
 * ends it. When a connected cable disappears the link waits and takes up a device of the same
 * identity when one returns.
 */
#include "link/hid/usb_cable_link.h"

#include "base/variant_settings.h"
#include "link/hid/hid_device.h"
#include "link/hid/hid_device_controller.h"

#include <utility>
#include <vector>

namespace {

const QString UsbCableName = QStringLiteral("USB to Serial");
const QString NotConnectedMessage
    = QStringLiteral("USB interface cable is not securely connected, please check and re-try.");
const QString MeterSilentMessage
    = QStringLiteral("USB interface cable is securely connected, please check if the meter is ready.");

// The system's text for an error, without trailing blanks, control characters and full stops.
QString errorMessageText(std::string text)
{
    // Capped at 256 characters, then trimmed from the end: "Permission denied.\r\n" becomes
    // "Permission denied".
    QString message = QString::fromLocal8Bit(text.c_str()).left(256);
    while (!message.isEmpty()) {
        const QChar last = message.back();
        if (last != QLatin1Char('.') && !last.isSpace() && last.category() != QChar::Other_Control)
            break;
        message.chop(1);
    }
    return message;
}

} // namespace

// The two handlers are kept as members so handlerAttached can compare a device's handler against
// them.
UsbCableLink::UsbCableLink(HidPlatform& platform, const BuildVariant& variant, QObject* parent)
    : QObject(parent)
    , platform_(platform)
    , variant_(variant)
    , report40V_([this](THidDevice* dev, uint8_t id, const uint8_t* data, uint16_t size) {
        HidReport40V(dev, id, data, size);
    })
    , report20V_([this](THidDevice* dev, uint8_t id, const uint8_t* data, uint16_t size) {
        HidReport20V(dev, id, data, size);
    })
{
    hidCtl_ = std::make_unique<THidDeviceController>(platform_);
    // The order matters: devices listed by the first change report get the
    // read-error handler assigned after it.
    hidCtl_->SetOnArrival([this](THidDevice* dev) { HidCtlArrival(dev); });
    hidCtl_->SetOnEnumerate([this](THidDevice* dev, int idx) { return HidCtlEnumerate(dev, idx); });
    hidCtl_->SetOnDeviceChange([this] { HidCtlDeviceChange(); });
    hidCtl_->SetOnDeviceDataError(
        [this](THidDevice* dev, uint32_t error) { HidCtlDeviceDataError(dev, error); });
    hidCtl_->SetOnRemoval([this](THidDevice* dev) { HidCtlRemoval(dev); });
}

UsbCableLink::~UsbCableLink()
{
    // Without a controller, releasing a device creates no replacement; each
    // device stops its reader before it goes.
    selectedHidDevice_ = nullptr;
    hidCtl_.reset();
    devLines_.clear();
}

QString UsbCableLink::cableName()
{
    return UsbCableName;
}

QString UsbCableLink::DescribeHidDevice(THidDevice* device)
{
    QString text = device->ProductText();
    if (text.isEmpty()) {
        // Without a product string the text falls back to hex ids, as in "Device VID=1234
        // PID=00AB"; a serial, when there is one, is appended in either case.
        text = QString::asprintf("Device VID=%04X PID=%04X", unsigned(device->Identity().VendorID),
            unsigned(device->Identity().ProductID));
    }
    const QString serial = device->SerialText();
    if (!serial.isEmpty())
        text += QStringLiteral(" (Serial=%1)").arg(serial);
    return text;
}

QStringList UsbCableLink::DevListLines() const
{
    QStringList lines;
    for (const DevLine& line : devLines_)
        lines << line.text;
    return lines;
}

THidDevice* UsbCableLink::DevListDevice(int row) const
{
    return row >= 0 && row < int(devLines_.size()) ? devLines_[std::size_t(row)].device.get() : nullptr;
}

void UsbCableLink::SetDevListSelected(int row)
{
    // Any row outside the list clears the selection to -1.
    devSelected_ = row >= 0 && row < int(devLines_.size()) ? row : -1;
}

THidDevice* UsbCableLink::selectedLineDevice() const
{
    return DevListDevice(devSelected_);
}

void UsbCableLink::addHistory(const QString& line)
{
    history_.append(line);
    // Drops the oldest lines so at most HistoryLimit remain; the new line is announced either way.
    if (history_.size() > HistoryLimit)
        history_.remove(0, history_.size() - HistoryLimit);
    emit historyLineAdded(line);
}

void UsbCableLink::ClearBtnClick()
{
    history_.clear();
    emit historyCleared();
}

bool UsbCableLink::HidCtlEnumerate(THidDevice* HidDev, int Idx)
{
    if (HidDev->Claimed())
        return true; // listed already: its line, its reader and its selection stay as they are
    DevLine line;
    line.text = DescribeHidDevice(HidDev);
    // The line owns the claimed device, so erasing the line releases it.
    line.device = hidCtl_->ClaimByIndex(Idx);
    devLines_.push_back(std::move(line));
    return true;
}

int UsbCableLink::rowOf(const THidDevice* device) const
{
    for (int row = 0; row < int(devLines_.size()); ++row) {
        if (device && devLines_[std::size_t(row)].device.get() == device)
            return row;
    }
    return -1;
}

bool UsbCableLink::handlerAttached(const THidDevice* device) const
{
    // Connected means the device delivers to this link, whichever of the two variant handlers it
    // holds.
    return device && (device->ReportHandler() == report40V_ || device->ReportHandler() == report20V_);
}

void UsbCableLink::dropGoneDevices()
{
    // Selection and connection state are taken before any line is erased, because erasing shifts
    // rows.
    THidDevice* const selected = selectedLineDevice();
    const bool connected = wanted_ && handlerAttached(selected);
    bool selectedGone = false;
    // Walks backwards, so erasing row i leaves the rows still to visit at their indices; lines
    // whose device is null are dropped along with absent ones.
    for (std::size_t i = devLines_.size(); i-- > 0;) {
        THidDevice* device = devLines_[i].device.get();
        if (device && device->Present())
            continue;
        if (device && device == selected) {
            selectedGone = true;
            // Only a cable that was wanted and connected starts the wait; a cable that was merely
            // selected is just dropped.
            if (connected)
                startWaiting(device);
        }
        if (device && device == selectedHidDevice_)
            selectedHidDevice_ = nullptr;
        std::unique_ptr<THidDevice> gone = std::move(devLines_[i].device);
        devLines_.erase(devLines_.begin() + std::ptrdiff_t(i));
        gone.reset(); // released: it leaves the controller's list
    }
    // Rows have moved up, so a surviving selection is found again by its device; a gone one leaves
    // nothing selected.
    devSelected_ = selectedGone ? -1 : rowOf(selected);
}

void UsbCableLink::HidCtlDeviceChange()
{
    // The hidden Read button is only ever up; should it be down, a change
    // detaches its handler as it always did.
    if (segmentReading_) {
        // Clearing the flag first makes ReadBtnClick detach the handler rather than attach the
        // segment handler again.
        stopSegmentReading();
        ReadBtnClick();
    }
    // Only devices that went away are released and only new ones claimed:
    // the others keep their lines, their readers and the selection.
    dropGoneDevices();
    // Lists the devices and, through HidCtlEnumerate, appends lines for newly claimed ones after
    // the kept ones.
    hidCtl_->EnumerateDevices();

    if (waitingForCable_ && !wanted_)
        stopWaiting(); // let go meanwhile, by "COM Connect"
    // A lost cable is taken up again only while nothing else is selected.
    if (devSelected_ < 0 && waitingForCable_) {
        const int row = lineOfLostCable();
        if (row >= 0)
            takeUpCable(row);
    }
    if (devSelected_ < 0 && !waitingForCable_) {
        // With no wait pending, a line whose text equals cableName() is selected; with several,
        // the last one wins.
        for (int row = 0; row < int(devLines_.size()); ++row) {
            if (devLines_[std::size_t(row)].text == UsbCableName)
                devSelected_ = row;
        }
    }
    emit deviceListChanged();
}

void UsbCableLink::startWaiting(THidDevice* cable)
{
    waitingForCable_ = true;
    // The identity and texts are copied because dropGoneDevices destroys the device right after
    // this call.
    lostIdentity_ = cable->Identity();
    lostProduct_ = cable->ProductText(); // cached: the device is gone
    lostSerial_ = cable->SerialText();
    cableLostAt_ = QDateTime::currentDateTime();
    // Partial payload from the lost cable must not be joined to reports from its successor.
    forgetUnfinishedFrame();
    emit cableLost(cableLostAt_);
}

void UsbCableLink::stopWaiting()
{
    if (!waitingForCable_)
        return;
    waitingForCable_ = false;
    emit waitingCancelled();
}

int UsbCableLink::lineOfLostCable() const
{
    int found = -1;
    for (int row = 0; row < int(devLines_.size()); ++row) {
        THidDevice* device = devLines_[std::size_t(row)].device.get();
        if (!device)
            continue;
        const HidIdentity& id = device->Identity();
        // Vendor id, product id and product string must match; a lost cable without a serial
        // accepts any serial, otherwise the serials must match too.
        if (id.VendorID == lostIdentity_.VendorID && id.ProductID == lostIdentity_.ProductID
            && device->ProductText() == lostProduct_
            && (lostSerial_.isEmpty() || device->SerialText() == lostSerial_))
            found = row; // the last one, as the cable is picked at start
    }
    return found;
}

void UsbCableLink::takeUpCable(int row)
{
    THidDevice* cable = DevListDevice(row);
    devSelected_ = row;
    selectedHidDevice_ = cable;
    // Idle count and partial frame start fresh for the returned device.
    usbIdleReports_ = 0;
    forgetUnfinishedFrame();
    configureCable(cable);
    if (!cable->FullAccess())
        return; // told by configureCable; a later replug may do better
    attachVariantHandler(cable);
    // The wait ends only after the handler is attached, so cableRestored follows a completed
    // attach.
    waitingForCable_ = false;
    emit cableRestored(QDateTime::currentDateTime());
}

void UsbCableLink::forgetUnfinishedFrame()
{
    usbFrameOpen_ = false;
    usbPayload_.clear();
}

void UsbCableLink::attachVariantHandler(THidDevice* device)
{
    // The build variant picks the framing: Mode sends reports to HidReport40V, Segment to
    // HidReport20V, and None leaves the device's handler as it is.
    switch (VariantSettings::resolve(variant_).cableReports) {
    case VariantFramer::Mode:
        device->SetReportHandler(report40V_);
        break;
    case VariantFramer::Segment:
        device->SetReportHandler(report20V_);
        break;
    case VariantFramer::None:
        break;
    }
}

void UsbCableLink::HidCtlArrival(THidDevice* HidDev)
{
    addHistory(QStringLiteral("Arrival of ") + DescribeHidDevice(HidDev));
}

void UsbCableLink::HidCtlRemoval(THidDevice* HidDev)
{
    addHistory(QStringLiteral("Removal of ") + DescribeHidDevice(HidDev));
}

void UsbCableLink::HidCtlDeviceDataError(THidDevice*, uint32_t Error)
{
    // The code is shown as upper-case hex without prefix, so 31 reads "1F".
    addHistory(QStringLiteral("READ ERROR: %1 (%2)")
                   .arg(errorMessageText(platform_.errorText(Error)), QString::number(Error, 16).toUpper()));
}

QString UsbCableLink::accessProblemText(THidDevice* device) const
{
    // The open's error is preferred; when it is 0, the last feature-report error is reported
    // instead.
    const uint32_t error = device->AccessError() ? device->AccessError() : device->FeatureError();
    return QStringLiteral(
        "The USB cable \"%1\" (%2) cannot be opened for reading and writing: %3.\n"
        "The udev rule %4 gives the logged-in user the cable. The Debian package and "
        "cmake --install put it in place; from the build folder, install it as the README "
        "tells (install -m 644 %4 /etc/udev/rules.d/, then udevadm control --reload-rules). "
        "Then plug the cable in again.")
        .arg(DescribeHidDevice(device), QString::fromStdString(device->PnPRecord()->InterfacePath),
            errorMessageText(platform_.errorText(error)), udevRulePath());
}

QString UsbCableLink::featureProblemText(THidDevice* device) const
{
    return QStringLiteral("The USB cable \"%1\" (%2) did not take its line settings (feature report): %3.\n"
                          "Readings may not arrive; plug the cable in again and press USB Connect.")
        .arg(DescribeHidDevice(device), QString::fromStdString(device->PnPRecord()->InterfacePath),
            errorMessageText(platform_.errorText(device->FeatureError())));
}

bool UsbCableLink::configureCable(THidDevice* device)
{
    const auto speed = uint32_t(VariantSettings::resolve(variant_).cableBaud);
    // Report id 0 first, then the speed low byte first: 9600 (0x2580) becomes 80 25 00 00,
    // followed by the fixed bytes.
    std::vector<uint8_t> report { 0x00, uint8_t(speed), uint8_t(speed >> 8), uint8_t(speed >> 16),
        uint8_t(speed >> 24), 0x03, 0x00, 0x00, 0x00, 0x00 };
    // Cut or padded to the length the cable's descriptor gives its feature report.
    if (const uint16_t length = device->DeviceCaps().FeatureReportByteLength; length > 0)
        report.resize(length, 0x00);

    if (!device->SendFeatureReport(report.data(), report.size())) {
        addHistory(QStringLiteral("FEATURE REPORT FAILED: %1 (%2)")
                       .arg(errorMessageText(platform_.errorText(device->FeatureError())),
                           QString::number(device->FeatureError(), 16).toUpper()));
        // With full access the feature step itself failed; without it the open was refused, and
        // the message explains the udev rule instead.
        emit linkProblem(device->FullAccess() ? featureProblemText(device) : accessProblemText(device));
        return false;
    }
    QString line;
    // The logged line skips the report id at index 0.
    for (std::size_t i = 1; i < report.size(); ++i)
        line += QString::asprintf("%.2X ", unsigned(report[i]));
    addHistory(line);
    return true;
}

void UsbCableLink::SetFeatureClick()
{
    selectedHidDevice_ = nullptr;
    THidDevice* device = selectedLineDevice();
    if (!device) {
        emit information(NotConnectedMessage);
        // With no cable to configure, the start request is withdrawn.
        giveUp();
        return;
    }
    selectedHidDevice_ = device;
    configureCable(device);
}

void UsbCableLink::ReadBtnClick()
{
    selectedHidDevice_ = nullptr;
    THidDevice* device = selectedLineDevice();
    if (!device)
        return;
    selectedHidDevice_ = device;
    if (!device->FullAccess()) {
        stopSegmentReading();
        return;
    }
    // The segment handler is attached only while segmentReading_ is set; otherwise the handler is
    // removed.
    device->SetReportHandler(segmentReading_ ? report20V_ : THidDataEvent {});
}

void UsbCableLink::start()
{
    wanted_ = true;
    connectOrDisconnect();
}

void UsbCableLink::stop()
{
    wanted_ = false;
    connectOrDisconnect();
}

void UsbCableLink::giveUp()
{
    wanted_ = false;
    emit gaveUp();
}

void UsbCableLink::stopSegmentReading()
{
    segmentReading_ = false;
    emit segmentReadingStopped();
}

void UsbCableLink::connectOrDisconnect()
{
    if (waitingForCable_ && !wanted_) {
        // Raised while the cable is away: stop waiting and return to the
        // stopped state, with nothing to configure.
        stopWaiting();
        emit runningChanged(false);
        return;
    }
    // ReadBtnClick detaches any handler first; SetFeatureClick then configures the selected cable
    // or, with none, reports it and gives up, and the null check below ends the call.
    ReadBtnClick();
    SetFeatureClick();
    usbIdleReports_ = 0;
    selectedHidDevice_ = nullptr;
    THidDevice* device = selectedLineDevice();
    if (!device)
        return;
    selectedHidDevice_ = device;
    // This applies on stop as well as on start.
    if (!device->FullAccess()) {
        giveUp(); // configureCable has said why
        return;
    }
    if (wanted_) {
        emit runningChanged(true);
        // A frame begun before the last stop is stale: never finish it with new reports.
        forgetUnfinishedFrame();
        attachVariantHandler(device);
    } else {
        emit runningChanged(false);
        // Stopping leaves the cable configured but without a report handler, so its reports are no
        // longer gathered.
        device->SetReportHandler({});
    }
}

void UsbCableLink::ConTimerUsbStep()
{
    // Counts the reports that carried no payload since the last one that did; below
    // IdleReportLimit nothing happens.
    if (usbIdleReports_ < IdleReportLimit)
        return;
    usbIdleReports_ = 0;
    giveUp();
    // selectedHidDevice_ is null after its device went away in a device change; then only the
    // give-up and the message happen.
    if (selectedHidDevice_)
        selectedHidDevice_->SetReportHandler({});
    emit information(MeterSilentMessage);
}

QString UsbCableLink::InfoText() const
{
    THidDevice* device = selectedLineDevice();
    if (!device)
        return {};
    const HidIdentity& id = device->Identity();
    // Ids are four-digit upper-case hex; Access reads "query only" when the open for reading and
    // writing failed.
    return QStringLiteral("Product: %1\nSerial: %2\nVID=%3 PID=%4 Version=%5\nAccess: %6")
        .arg(device->ProductText(), device->SerialText(), QString::asprintf("%04X", unsigned(id.VendorID)),
            QString::asprintf("%04X", unsigned(id.ProductID)),
            QString::asprintf("%04X", unsigned(id.VersionNumber)),
            device->FullAccess() ? QStringLiteral("read and write") : QStringLiteral("query only"));
}

bool UsbCableLink::gatherReport(uint8_t ReportID, const uint8_t* Data, uint16_t Size)
{
    // The trace begins with six characters, "R " plus the id and two blanks, so indices 6 and 7
    // hold the first data byte in hex.
    QString trace = QString::asprintf("R %.2X  ", unsigned(ReportID));
    for (uint16_t i = 0; i < Size; ++i)
        trace += QString::asprintf("%.2X ", unsigned(Data[i]));

    if (Size >= 1) {
        ++usbIdleReports_;
        // Example: a first byte of 0x03 gives '3', so Data[1] to Data[3] join the payload; 0x10,
        // 0x0A or 0xFB give '0', 'A' or 'B' and count as no payload.
        const QChar c = trace[7]; // low digit of the status byte: the payload count
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) {
            usbIdleReports_ = 0;
            usbFrameOpen_ = true;
            // A count beyond the report takes what the report has.
            for (int k = 1; k <= c.digitValue() && k < Size; ++k)
                usbPayload_ += char(Data[k]);
            addHistory(trace);
            // A payload report keeps the frame open and is logged; it never finishes the burst
            // itself.
            return false;
        }
    }
    // Any other report, an empty one included, closes the frame; the result is true only when a
    // frame was open, so a run of idle reports emits nothing.
    const bool finish = usbFrameOpen_;
    usbFrameOpen_ = false;
    return finish;
}

void UsbCableLink::HidReport40V(THidDevice*, uint8_t ReportID, const uint8_t* Data, uint16_t Size)
{
    if (gatherReport(ReportID, Data, Size))
        emit modeBurst(std::exchange(usbPayload_, QByteArray()));
}

void UsbCableLink::HidReport20V(THidDevice*, uint8_t ReportID, const uint8_t* Data, uint16_t Size)
{
    if (gatherReport(ReportID, Data, Size))
        emit segmentBurst(std::exchange(usbPayload_, QByteArray()));
}
