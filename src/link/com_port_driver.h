#pragma once

#include "link/com_port_device_map.h"
#include "link/com_port_types.h"
#include "link/serial_port_io.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/**
 * Receive-only serial port driver. Opens one of COM1..COM4 exclusively with
 * the configured line settings and hands every non-empty batch of received
 * bytes to OnReceiveData, at most ComPortInBufSize bytes a delivery, on the
 * owning (user-interface) thread. It reads as soon as the device says bytes
 * are waiting, but no sooner than MinimumReadSpacing milliseconds after the
 * last delivery, and at the latest on a poll timer every ComPortPollingDelay
 * milliseconds. Deliveries never nest: bytes that arrive while the handler
 * runs (say in a nested event loop) are read once it has returned.
 *
 * The spacing gathers a fast stream into fewer, larger deliveries (a
 * thousand frames a second arrive as some 250 deliveries) without delaying
 * a meter's line: at 2400 baud one byte takes more than 4 ms anyway.
 *
 * Setter rules while the port is open: ComPort, the chosen device and
 * ComPortInBufSize are ignored; line settings are stored and applied at once (which also purges
 * both queues); ComPortPollingDelay restarts the poll timer when it changes.
 * While closed every setter only stores its value.
 *
 * When the device goes away (adapter unplugged, other end of a
 * pseudo-terminal closed) the driver closes the port on the first error and
 * emits linkLost() once, so a dead device never keeps the thread busy.
 */
class TComPortDriver : public QObject {
    Q_OBJECT
public:
    /** Receives one batch of bytes (never empty), in arrival order. */
    using ReceiveHandler = std::function<void(const QByteArray& data)>;

    /** Driver on the system's serial ports (Qt SerialPort), devices from the environment. */
    explicit TComPortDriver(QObject* parent = nullptr);
    /** Driver on another platform layer and device map (tests, other device kinds). */
    TComPortDriver(std::unique_ptr<SerialPortIo> io, ComPortDeviceMap devices, QObject* parent = nullptr);
    /** Closes the port first if it is still open. */
    ~TComPortDriver() override;

    /** Opens the port chosen by ComPort; true when the port is open afterwards. Already open: true, nothing
     * else. */
    bool OpenPort();
    /** Stops the poll timer and closes the port; nothing when closed. */
    void ClosePort();
    bool IsOpen() const;
    /** Sends the current line settings to the open port and purges both queues; nothing when closed. */
    void ApplyLineSettings();
    /** Discards pending input and/or output; nothing when closed. */
    void PurgeBuffers(bool input, bool output);
    /**
     * One read of up to ComPortInBufSize bytes, delivered to OnReceiveData.
     * Runs on each timer tick and whenever bytes are waiting; while a
     * delivery runs it only notes that another read is due.
     */
    void PollPort();

    /**
     * Device path the driver opens (or has open): the chosen device when one
     * was chosen, else the one the device map gives for ComPort.
     */
    QString devicePath() const;
    /**
     * Chooses a device by its path, such as a /dev/serial/by-id/ name, in
     * place of COM1..COM4; an empty path, or setting ComPort, returns to
     * ComPort's device. Ignored while the port is open, like ComPort.
     */
    void setChosenDevice(const QString& path);
    /** The device chosen by path; empty when ComPort's device is used. */
    QString chosenDevice() const { return chosenDevice_; }
    /** Why the last OpenPort() failed; Kind::None after a successful one. */
    const SerialOpenError& lastOpenError() const { return openError_; }
    /** Shortest poll period used, whatever ComPortPollingDelay says: a 0 must not spin. */
    static constexpr int MinimumPollingDelay = 10;
    /** Milliseconds from a delivery to the next read that a notice of waiting bytes starts. */
    static constexpr int MinimumReadSpacing = 4;

    TComPortNumber ComPort() const { return comPort_; }
    void setComPort(TComPortNumber port);
    TComPortBaudRate ComPortSpeed() const { return speed_; }
    void setComPortSpeed(TComPortBaudRate speed);
    void setComPortDataBits(TComPortDataBits bits);
    void setComPortStopBits(TComPortStopBits bits);
    void setComPortParity(TComPortParity parity);
    void setComPortHwHandshaking(TComPortHwHandshaking handshaking);
    void setComPortSwHandshaking(TComPortSwHandshaking handshaking);
    std::uint16_t ComPortInBufSize() const { return inBufSize_; }
    /** Ignored while open; while closed the receive buffer is replaced by one of the new size. */
    void setComPortInBufSize(std::uint16_t bytes);
    std::uint16_t ComPortPollingDelay() const { return pollingDelay_; }
    void setComPortPollingDelay(std::uint16_t ms);
    /** Stored; takes effect at the next application of the line settings. */
    void setEnableDTROnOpen(bool enable);
    /** Stored; an empty handler drops the received bytes. */
    void setOnReceiveData(ReceiveHandler handler);

    /** The settings ApplyLineSettings sends, built from the properties. */
    ComLineSettings lineSettings() const;
    /** True while the poll timer runs (only while open). */
    bool isPolling() const { return pollTimer_.isActive(); }

signals:
    /** The open port's device went away; the port has been closed. Emitted once per loss. */
    void linkLost();

private:
    void changeLineSetting();
    void startPolling();
    void handleLost();
    void readAgainSoon();
    /** The device says bytes are waiting: reads now, or once the spacing after the last delivery is over. */
    void readWhenSpaced();

    /** Output queue size asked of the device; the meter's link never sends. */
    static constexpr int OutQueueSize = 2048;

    std::unique_ptr<SerialPortIo> io_;
    ComPortDeviceMap devices_;
    QString chosenDevice_;
    SerialOpenError openError_;
    QTimer pollTimer_;
    /** Reads again once control is back in the event loop: bytes still waiting after a delivery. */
    QTimer readAgain_;
    /** Reads once MinimumReadSpacing has passed since the last delivery. */
    QTimer spacedRead_;
    QElapsedTimer sinceDelivery_;
    bool delivering_ = false;
    bool readDue_ = false;
    std::vector<char> receiveBuffer_;
    ReceiveHandler onReceiveData_;

    TComPortNumber comPort_ = TComPortNumber::pnCOM1;
    TComPortBaudRate speed_ = TComPortBaudRate::br9600;
    TComPortDataBits dataBits_ = TComPortDataBits::db8BITS;
    TComPortStopBits stopBits_ = TComPortStopBits::sb1BITS;
    TComPortParity parity_ = TComPortParity::ptNONE;
    TComPortHwHandshaking hwHandshaking_ = TComPortHwHandshaking::hhNONE;
    TComPortSwHandshaking swHandshaking_ = TComPortSwHandshaking::shNONE;
    std::uint16_t inBufSize_ = 2048;
    std::uint16_t pollingDelay_ = 50;
    bool enableDtrOnOpen_ = true;
};
