/*
 * Implements SerialPortIo on a QSerialPort member. open() marks the descriptor exclusive once Qt
 * has opened it, and close() clears that mark before Qt closes it. A lost device is latched in
 * lost_ in one of two ways: a resource or read error reported while the port is open, which calls
 * the lost handler only if the loss was not already latched, or a failing read() that carries such
 * an error. From then on read() returns Lost until a new open() resets the latch. readyRead is
 * passed straight on to the ready handler.
 */
#include "link/qt_serial_port_io.h"

#include <sys/ioctl.h>
#include <termios.h>

namespace {

// ptNONE, and any value not listed, comes out as NoParity.
QSerialPort::Parity toQt(TComPortParity parity)
{
    switch (parity) {
    case TComPortParity::ptODD:
        return QSerialPort::OddParity;
    case TComPortParity::ptEVEN:
        return QSerialPort::EvenParity;
    case TComPortParity::ptMARK:
        return QSerialPort::MarkParity;
    case TComPortParity::ptSPACE:
        return QSerialPort::SpaceParity;
    case TComPortParity::ptNONE:
        break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(TComPortStopBits bits)
{
    // Anything other than one stop bit, one and a half included, becomes two.
    return bits == TComPortStopBits::sb1BITS ? QSerialPort::OneStop : QSerialPort::TwoStop;
}

bool isLossError(QSerialPort::SerialPortError error)
{
    // Only these two errors count as a lost device; any other error never sets lost_.
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
}

} // namespace

QtSerialPortIo::QtSerialPortIo()
{
    // Both connections use port_ as their context, so they end when the port is destroyed.
    QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
        [this](QSerialPort::SerialPortError error) { handleError(error); });
    QObject::connect(&port_, &QSerialPort::readyRead, &port_, [this] {
        if (onReady_)
            onReady_();
    });
}

QtSerialPortIo::~QtSerialPortIo()
{
    close();
}

bool QtSerialPortIo::open(const QString& devicePath)
{
    // A port that is already open is left as it is: its path, lost_ and openError_ do not change.
    if (port_.isOpen())
        return true;
    lost_ = false;
    openError_ = {};
    port_.setPortName(devicePath);
    if (!port_.open(QIODevice::ReadWrite)) {
        // The failed open's error is cleared so that later error() checks do not see it.
        openError_ = SerialOpenError::diagnose(devicePath, port_.errorString());
        port_.clearError();
        return false;
    }
    // Qt guards the port with a lock file; TIOCEXCL also keeps out programs
    // that ignore lock files.
    ::ioctl(port_.handle(), TIOCEXCL);
    return true;
}

void QtSerialPortIo::close()
{
    if (!port_.isOpen())
        return;
    ::ioctl(port_.handle(), TIOCNXCL);
    port_.close();
}

bool QtSerialPortIo::isOpen() const
{
    return port_.isOpen();
}

void QtSerialPortIo::applySettings(const ComLineSettings& s)
{
    // Each setting on its own: one the device refuses (a pseudo-terminal has
    // no DTR or RTS line) must not keep the others from taking effect.
    port_.setBaudRate(s.baud);
    port_.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits));
    port_.setParity(toQt(s.parity));
    port_.setStopBits(toQt(s.stopBits));
    if (s.rtsCtsFlow)
        port_.setFlowControl(QSerialPort::HardwareControl);
    else if (s.xonXoffFlow)
        port_.setFlowControl(QSerialPort::SoftwareControl);
    else
        port_.setFlowControl(QSerialPort::NoFlowControl);
    if (s.rtsCtsFlow && s.xonXoffFlow) {
        // Qt offers one flow-control mode at a time; add XON/XOFF by hand.
        termios tio {};
        if (::tcgetattr(port_.handle(), &tio) == 0) {
            tio.c_iflag |= IXON | IXOFF;
            ::tcsetattr(port_.handle(), TCSANOW, &tio);
        }
    }
    if (s.xonXoffFlow) {
        termios tio {};
        if (::tcgetattr(port_.handle(), &tio) == 0) {
            tio.c_cc[VSTART] = s.xonChar;
            tio.c_cc[VSTOP] = s.xoffChar;
            ::tcsetattr(port_.handle(), TCSANOW, &tio);
        }
    }
    port_.setDataTerminalReady(s.dtrOn);
    // Without hardware flow RTS is held low; with hardware flow it is left alone.
    if (!s.rtsCtsFlow)
        port_.setRequestToSend(false);
    // Clearing here keeps the error of a refused setting from being seen later by read() through
    // port_.error().
    port_.clearError();
}

void QtSerialPortIo::purge(bool input, bool output)
{
    // If neither direction is asked for, no buffer is touched.
    QSerialPort::Directions directions;
    if (input)
        directions |= QSerialPort::Input;
    if (output)
        directions |= QSerialPort::Output;
    if (directions)
        port_.clear(directions);
}

void QtSerialPortIo::setQueueSizes(int inputBytes, int /*outputBytes*/)
{
    port_.setReadBufferSize(inputBytes);
}

// got is 0 on every result except Data. Example: a read of -1 with ReadError latches lost_ and
// returns Lost, while -1 with any other error returns Empty.
SerialPortIo::ReadStatus QtSerialPortIo::read(char* buffer, qint64 maxBytes, qint64& got)
{
    got = 0;
    if (lost_)
        return ReadStatus::Lost;
    if (!port_.isOpen())
        return ReadStatus::Empty;
    got = port_.read(buffer, maxBytes);
    if (got < 0 && isLossError(port_.error()))
        lost_ = true;
    if (lost_)
        return ReadStatus::Lost;
    if (got <= 0) {
        got = 0;
        return ReadStatus::Empty;
    }
    return ReadStatus::Data;
}

void QtSerialPortIo::setLostHandler(std::function<void()> handler)
{
    onLost_ = std::move(handler);
}

void QtSerialPortIo::setReadyHandler(std::function<void()> handler)
{
    onReady_ = std::move(handler);
}

void QtSerialPortIo::handleError(QSerialPort::SerialPortError error)
{
    // Ignores errors that are not losses, repeat losses after the latch, and errors on a closed
    // port.
    if (!isLossError(error) || lost_ || !port_.isOpen())
        return;
    lost_ = true;
    if (onLost_)
        onLost_();
}
