/*
 * Runs the receive side of a serial port over a SerialPortIo layer. OpenPort opens the mapped or
 * chosen device, applies the line settings and starts the poll timer. PollPort is reached from the
 * periodic poll, from a spaced read started by the device's ready notice, and from a zero-delay
 * re-read after a read filled the buffer or was asked for during a delivery. delivering_ and
 * readDue_ defer any read asked for while the handler runs until it returns. A loss reported by
 * the layer or by a read closes the port and emits linkLost.
 */
#include "link/com_port_driver.h"

#include "link/qt_serial_port_io.h"

#include <algorithm>

TComPortDriver::TComPortDriver(QObject* parent)
    : TComPortDriver(std::make_unique<QtSerialPortIo>(), ComPortDeviceMap(), parent)
{
}

TComPortDriver::TComPortDriver(std::unique_ptr<SerialPortIo> io, ComPortDeviceMap devices, QObject* parent)
    : QObject(parent)
    , io_(std::move(io))
    , devices_(std::move(devices))
{
    // Sized before any open so PollPort can read straight into it; a size of 0 makes PollPort
    // return without reading.
    receiveBuffer_.resize(inBufSize_);
    pollTimer_.setTimerType(Qt::PreciseTimer);
    connect(&pollTimer_, &QTimer::timeout, this, &TComPortDriver::PollPort);
    readAgain_.setSingleShot(true);
    readAgain_.setInterval(0);
    connect(&readAgain_, &QTimer::timeout, this, &TComPortDriver::PollPort);
    spacedRead_.setSingleShot(true);
    spacedRead_.setTimerType(Qt::PreciseTimer);
    connect(&spacedRead_, &QTimer::timeout, this, &TComPortDriver::PollPort);
    io_->setLostHandler([this] { handleLost(); });
    io_->setReadyHandler([this] { readWhenSpaced(); });
}

TComPortDriver::~TComPortDriver()
{
    ClosePort();
}

bool TComPortDriver::OpenPort()
{
    if (IsOpen())
        return true;
    if (!io_->open(devicePath())) {
        openError_ = io_->openError();
        // When the layer gives no reason, the device path is examined for one, so a false return
        // comes with a failed lastOpenError.
        if (!openError_.failed())
            openError_ = SerialOpenError::diagnose(devicePath());
        return false;
    }
    openError_ = {};
    // Settings first, so the first poll reads bytes at the configured speed and the purge drops
    // whatever queued before.
    ApplyLineSettings();
    // Reads never wait: the platform layer returns at once with what is queued.
    startPolling();
    return true;
}

void TComPortDriver::ClosePort()
{
    if (!IsOpen())
        return;
    pollTimer_.stop();
    readAgain_.stop();
    spacedRead_.stop();
    // Cleared so a re-open does not start with a stale re-read pending.
    readDue_ = false;
    io_->close();
}

bool TComPortDriver::IsOpen() const
{
    return io_->isOpen();
}

void TComPortDriver::ApplyLineSettings()
{
    if (!IsOpen())
        return;
    io_->applySettings(lineSettings());
    PurgeBuffers(true, true);
    io_->setQueueSizes(inBufSize_, OutQueueSize);
}

void TComPortDriver::PurgeBuffers(bool input, bool output)
{
    if (!IsOpen())
        return;
    io_->purge(input, output);
}

void TComPortDriver::PollPort()
{
    // Re-entry from a nested event loop during a delivery: the read is only recorded and is done
    // through readAgainSoon once the handler has returned.
    if (delivering_) {
        readDue_ = true;
        return;
    }
    if (!IsOpen() || receiveBuffer_.empty())
        return;
    // This read serves any pending spaced read, so that timer is cancelled.
    spacedRead_.stop();
    qint64 got = 0;
    const auto status = io_->read(receiveBuffer_.data(), qint64(receiveBuffer_.size()), got);
    if (status == SerialPortIo::ReadStatus::Lost) {
        handleLost();
        return;
    }
    if (status != SerialPortIo::ReadStatus::Data || got <= 0)
        return;
    // A full buffer may have left bytes behind that no new notice will announce.
    if (got == qint64(receiveBuffer_.size()))
        readDue_ = true;
    if (onReceiveData_) {
        // The guard clears delivering_ when the scope ends, even if the handler throws, so later
        // reads are not held back.
        struct Delivering {
            bool& flag;
            explicit Delivering(bool& f)
                : flag(f)
            {
                flag = true;
            }
            ~Delivering() { flag = false; }
        } delivering(delivering_);
        onReceiveData_(QByteArray(receiveBuffer_.data(), qsizetype(got)));
    }
    // Restarted even without a handler: the spacing counts from the last read that returned data.
    sinceDelivery_.start();
    if (readDue_)
        readAgainSoon();
}

void TComPortDriver::readWhenSpaced()
{
    if (delivering_) {
        readDue_ = true;
        return;
    }
    if (spacedRead_.isActive())
        return;
    // Example: 1.5 ms since the last delivery leaves 2,500,000 ns; adding 999,999 before dividing
    // rounds up to 3 ms, so the read never lands inside the spacing.
    constexpr qint64 spacingNs = qint64(MinimumReadSpacing) * 1000000;
    // With no delivery yet the timer is invalid and the spacing counts as over.
    const qint64 since = sinceDelivery_.isValid() ? sinceDelivery_.nsecsElapsed() : spacingNs;
    if (since >= spacingNs) {
        PollPort();
        return;
    }
    spacedRead_.start(int((spacingNs - since + 999999) / 1000000));
}

void TComPortDriver::readAgainSoon()
{
    readDue_ = false;
    if (IsOpen())
        readAgain_.start();
}

QString TComPortDriver::devicePath() const
{
    return chosenDevice_.isEmpty() ? devices_.devicePath(comPort_) : chosenDevice_;
}

void TComPortDriver::setChosenDevice(const QString& path)
{
    if (!IsOpen())
        chosenDevice_ = path;
}

void TComPortDriver::startPolling()
{
    // A delay of 0 or 5 runs at 10 ms.
    pollTimer_.start(std::max<int>(pollingDelay_, MinimumPollingDelay));
}

ComLineSettings TComPortDriver::lineSettings() const
{
    ComLineSettings s;
    s.baud = comPortBaud(speed_);
    // The enumerators run upward from 5 bits, so db5BITS (0) gives 5 and db8BITS (3) gives 8.
    s.dataBits = static_cast<int>(dataBits_) + 5;
    s.parity = parity_;
    s.stopBits = stopBits_;
    s.rtsCtsFlow = hwHandshaking_ == TComPortHwHandshaking::hhRTSCTS;
    s.xonXoffFlow = swHandshaking_ == TComPortSwHandshaking::shXONXOFF;
    s.dtrOn = enableDtrOnOpen_;
    // The default 2048-byte queue gives 512.
    s.xonLimit = inBufSize_ / 4;
    s.xoffLimit = 1;
    return s;
}

void TComPortDriver::changeLineSetting()
{
    if (IsOpen())
        ApplyLineSettings();
}

void TComPortDriver::handleLost()
{
    if (!IsOpen())
        return;
    ClosePort();
    emit linkLost();
}

void TComPortDriver::setComPort(TComPortNumber port)
{
    if (IsOpen())
        return;
    comPort_ = port;
    chosenDevice_.clear();
}

void TComPortDriver::setComPortSpeed(TComPortBaudRate speed)
{
    speed_ = speed;
    changeLineSetting();
}

void TComPortDriver::setComPortDataBits(TComPortDataBits bits)
{
    dataBits_ = bits;
    changeLineSetting();
}

void TComPortDriver::setComPortStopBits(TComPortStopBits bits)
{
    stopBits_ = bits;
    changeLineSetting();
}

void TComPortDriver::setComPortParity(TComPortParity parity)
{
    parity_ = parity;
    changeLineSetting();
}

void TComPortDriver::setComPortHwHandshaking(TComPortHwHandshaking handshaking)
{
    hwHandshaking_ = handshaking;
    changeLineSetting();
}

void TComPortDriver::setComPortSwHandshaking(TComPortSwHandshaking handshaking)
{
    swHandshaking_ = handshaking;
    changeLineSetting();
}

void TComPortDriver::setComPortInBufSize(std::uint16_t bytes)
{
    if (IsOpen())
        return;
    inBufSize_ = bytes;
    // Size and buffer are set together here and in the constructor, so they agree.
    receiveBuffer_ = std::vector<char>(bytes);
}

void TComPortDriver::setComPortPollingDelay(std::uint16_t ms)
{
    // An unchanged value leaves the timer's phase alone.
    if (ms == pollingDelay_)
        return;
    // Read before stopping: the timer runs only while open, and a closed port must stay unpolled.
    const bool restart = IsOpen();
    pollTimer_.stop();
    pollingDelay_ = ms;
    if (restart)
        startPolling();
}

void TComPortDriver::setEnableDTROnOpen(bool enable)
{
    enableDtrOnOpen_ = enable;
}

void TComPortDriver::setOnReceiveData(ReceiveHandler handler)
{
    onReceiveData_ = std::move(handler);
}
