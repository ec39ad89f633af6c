/*
 * Wires one meter session together. When the variant has a framer, the serial driver feeds its
 * bytes into the reading pipeline; the USB cable link hands its mode and segment bursts to the
 * same pipeline. Loss and reopen signals from either link are emitted again, tagged with their
 * transport, and a serial reopen also resets the framer. Logged rows reach the face through
 * ForwardingSink, which forwards to whatever sink was set last. Starting a link names the rows'
 * source in the records journal, and stopping it tells the journal it stopped. The setters pass
 * the face's settings straight to the pipeline's evaluator, evaluation state or log.
 */
#include "session/meter_session.h"

#include "base/variant_settings.h"
#include "link/com_port_driver.h"
#include "link/hid/linux_hid_platform.h"
#include "link/hid/usb_cable_link.h"
#include "link/serial_link_supervisor.h"
#include "records/journal.h"
#include "records/records_journal.h"

void MeterSession::ForwardingSink::appendRecord(const LoggedRow& row)
{
    // Without a target the row is dropped and rowLogged is not emitted, so listeners hear only of
    // rows a sink took.
    if (!session_.target_)
        return;
    session_.target_->appendRecord(row);
    emit session_.rowLogged(row);
}

bool MeterSession::ForwardingSink::hasRecords() const
{
    // False while no sink is set, whatever the pipeline logged.
    return session_.target_ && session_.target_->hasRecords();
}

void MeterSession::ForwardingSink::emptyRecords()
{
    if (session_.target_)
        session_.target_->emptyRecords();
}

void MeterSession::ForwardingSink::restoreRecord(const LoggedRow& row)
{
    if (session_.target_)
        session_.target_->restoreRecord(row);
}

// The initializers run in declaration order: sink_ before pipeline_, which is handed it, and
// journal_ before recordsJournal_, which is built on it.
MeterSession::MeterSession(const BuildVariant& variant, const QString& variantName, QObject* parent)
    : QObject(parent)
    , journal_(std::make_unique<Journal>())
    , recordsJournal_(std::make_unique<RecordsJournal>(
          *journal_, variantName.isEmpty() ? buildVariantName(variant) : variantName))
    , pipeline_(variant, sink_)
    , driver_(std::make_unique<TComPortDriver>())
{
    driver_->setObjectName(QStringLiteral("COMM2"));
    // A configured speed that maps to no TComPortBaudRate falls back to 2400 baud.
    driver_->setComPortSpeed(comPortBaudRate(settings().serialBaud).value_or(TComPortBaudRate::br2400));
    // With no framer no receive handler is set, so serial bytes never reach the pipeline or
    // serialBytesReceived.
    if (settings().framer != VariantSettings::Framer::None)
        driver_->setOnReceiveData([this](const QByteArray& bytes) {
            emit serialBytesReceived(bytes.size());
            pipeline_.receive(bytes);
        });

    serialLink_ = std::make_unique<SerialLinkSupervisor>(*driver_);
    connect(serialLink_.get(), &SerialLinkSupervisor::lost, this,
        [this](const QDateTime& when) { emit linkLost(Transport::Serial, when); });
    connect(serialLink_.get(), &SerialLinkSupervisor::reopened, this, [this](const QDateTime& when) {
        pipeline_.framer().reset(); // bytes from before the gap never join bytes after it
        emit linkBack(Transport::Serial, when);
    });
    connect(serialLink_.get(), &SerialLinkSupervisor::reopenFailed, this, &MeterSession::serialReopenFailed);

    connect(&pipeline_, &ReadingPipeline::frameDecoded, this, [this] {
        // Each decoded frame is reported to the serial supervisor before readingDecoded is
        // emitted.
        serialLink_->frameDecoded();
        emit readingDecoded();
    });
    pipeline_.setErrorHandler([this](const QString& text) { emit readingError(text); });
    pipeline_.framer().setUsbFrameTextHandler([this](const QString& text) { emit usbFrameText(text); });

    connectionTimer_.setObjectName(QStringLiteral("ConTimer"));
    connectionTimer_.setInterval(ConnectionTickMs);
    connect(&connectionTimer_, &QTimer::timeout, this, &MeterSession::connectionTick);
    sampleTimer_.setObjectName(QStringLiteral("Trecord"));
    sampleTimer_.setInterval(SampleTickMs);
    connect(&sampleTimer_, &QTimer::timeout, this, &MeterSession::sampleTick);
}

MeterSession::~MeterSession()
{
    // The links stop their readers before the pipeline they feed goes.
    usbLink_.reset();
    // The supervisor was built on *driver_, so it has to go before the driver does.
    serialLink_.reset();
    driver_.reset();
}

bool MeterSession::startSerial()
{
    if (!serialLink_->start())
        return false;
    pipeline_.framer().reset(); // nothing left over from an earlier link
    // The port's device path becomes the rows' source only after a successful start; on failure
    // the journal is left as it was.
    recordsJournal_->setSource(serialLink_->devicePath());
    return true;
}

void MeterSession::stopSerial()
{
    serialLink_->stop();
    recordsJournal_->stopped();
}

void MeterSession::openUsb(std::unique_ptr<HidPlatform> platform)
{
    // A null platform selects the Linux HID platform. It is stored before the link is made on it,
    // so the link can borrow it.
    hidPlatform_ = platform ? std::move(platform) : std::make_unique<LinuxHidPlatform>();
    usbLink_ = std::make_unique<UsbCableLink>(*hidPlatform_, pipeline_.variant());
    UsbCableLink* link = usbLink_.get();
    connect(link, &UsbCableLink::modeBurst, this,
        [this](const QByteArray& payload) { pipeline_.receiveUsbModeBurst(payload); });
    connect(link, &UsbCableLink::segmentBurst, this,
        [this](const QByteArray& payload) { pipeline_.receiveUsbSegmentBurst(payload); });
    connect(link, &UsbCableLink::cableLost, this,
        [this](const QDateTime& when) { emit linkLost(Transport::Usb, when); });
    connect(link, &UsbCableLink::cableRestored, this,
        [this](const QDateTime& when) { emit linkBack(Transport::Usb, when); });
    connect(link, &UsbCableLink::linkProblem, this, &MeterSession::usbProblem);
    connect(link, &UsbCableLink::information, this, &MeterSession::usbInformation);
    connect(link, &UsbCableLink::gaveUp, this, &MeterSession::usbStopped);
    connect(link, &UsbCableLink::runningChanged, this, &MeterSession::usbRunningChanged);
}

void MeterSession::startUsb()
{
    // Before openUsb, or after it threw, starting does nothing and the journal is not told.
    if (!usbLink_)
        return;
    usbLink_->start();
    // The start can fail without throwing, so started() decides whether the journal gets the cable
    // as source or is told it stopped.
    if (usbLink_->started())
        recordsJournal_->setSource(QStringLiteral("USB cable"));
    else
        recordsJournal_->stopped();
}

void MeterSession::stopUsb()
{
    if (!usbLink_)
        return;
    usbLink_->stop();
    recordsJournal_->stopped();
}

bool MeterSession::usbStarted() const
{
    return usbLink_ && usbLink_->started();
}

void MeterSession::stopLinks()
{
    stopTimers();
    // Unlike stopSerial and stopUsb, this does not tell the records journal that the link stopped.
    serialLink_->stop();
    if (usbLink_)
        usbLink_->stop();
}

void MeterSession::startTimers()
{
    connectionTimer_.start();
    sampleTimer_.start();
}

void MeterSession::stopTimers()
{
    connectionTimer_.stop();
    sampleTimer_.stop();
}

void MeterSession::connectionTick()
{
    ReadingState& reading = pipeline_.reading();
    // From 0, the first two ticks raise IdleTicks to 2, and the third acts and sets it back to 0.
    // If nothing else resets the count, this fires every third tick, 300 ms at ConnectionTickMs.
    if (reading.IdleTicks == 2) {
        if (usbLink_)
            usbLink_->ConTimerUsbStep(); // gives up a cable that brings no meter data
        emit linkIdle();
        reading.IdleTicks = 0;
    } else {
        ++reading.IdleTicks;
    }
}

void MeterSession::sampleTick()
{
    // Each SampleTickMs tick is handed to the reading log, which keeps the interval countdown.
    pipeline_.log().TrecordTimer();
}

void MeterSession::setHighLimitText(const QString& text)
{
    pipeline_.evaluator().setHighLimitText(text);
}

void MeterSession::setLowLimitText(const QString& text)
{
    pipeline_.evaluator().setLowLimitText(text);
}

void MeterSession::setHighAlarm(bool on)
{
    pipeline_.evaluator().setHighAlarm(on);
}

void MeterSession::setLowAlarm(bool on)
{
    pipeline_.evaluator().setLowAlarm(on);
}

void MeterSession::setHighAlarmLimit(float limit)
{
    // The alarm limits go straight into the evaluation state, while the text limits go through the
    // evaluator.
    pipeline_.evaluation().HighAlarmLimit = limit;
}

void MeterSession::setLowAlarmLimit(float limit)
{
    pipeline_.evaluation().LowAlarmLimit = limit;
}

void MeterSession::setSampling(bool on)
{
    pipeline_.log().setRecordSI(on);
}

void MeterSession::setIntervalText(const QString& text)
{
    pipeline_.log().setIntervalText(text);
}

void MeterSession::changeIntervalText(const QString& text)
{
    // Any std::invalid_argument from the log reaches the caller.
    pipeline_.log().RecordSITimeChange(text);
}

void MeterSession::setLogRepeats(bool on)
{
    pipeline_.log().setRepeatSet(on);
}

void MeterSession::setRecordLimit(qint32 limit)
{
    pipeline_.log().setRecordLimit(limit);
}
