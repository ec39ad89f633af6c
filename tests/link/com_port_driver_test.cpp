// Serial driver against a real pseudo-terminal pair: the test writes on the
// meter side, the driver opens the device side through Qt SerialPort.
#include "link/com_port_driver.h"
#include "link/qt_serial_port_io.h"
#include "support/pty_pair.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>
#include <termios.h>

using testsupport::PtyPair;

namespace {

// A path under a directory that does not exist, so opening it fails.
constexpr auto kMissingDevice = "/nonexistent/ttyMeter";

/** Driver whose COM1 is the pty and COM2 a device that does not exist. */
class ComPortDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the pseudo-terminal could not be made, each test in this fixture stops here.
        ASSERT_TRUE(pty.isValid());
        const QString path = pty.devicePath();
        // The map turns port names into device paths: the first name gives the pty's device side,
        // the second gives the missing device, and any other name gives an empty string.
        driver = std::make_unique<TComPortDriver>(
            std::make_unique<QtSerialPortIo>(), ComPortDeviceMap([path](const QString& name) {
                if (name == QLatin1String("BRENMOOR_COM1"))
                    return path;
                if (name == QLatin1String("BRENMOOR_COM2"))
                    return QString::fromLatin1(kMissingDevice);
                return QString();
            }));
        // Set before any open, so the first open already uses 2400 baud;
        // DefaultsGiveTheMetersLineSettings checks that it reaches the device.
        driver->setComPortSpeed(TComPortBaudRate::br2400);
        connectCollector();
    }

    void connectCollector()
    {
        // Each delivery appends its bytes to received and its size to batches, so tests can check
        // both the data and how it was split.
        driver->setOnReceiveData([this](const QByteArray& data) {
            received += data;
            batches.push_back(data.size());
        });
    }

    /** Lets the event loop run until @p bytes have arrived or a second has passed. */
    bool waitForBytes(qsizetype bytes)
    {
        // Processes events until the condition holds; it returns false if 1000 ms pass first.
        return QTest::qWaitFor([&] { return received.size() >= bytes; }, 1000);
    }

    /** Runs a plain event loop, as the program's main loop does, for @p ms. */
    static void runEventLoopFor(int ms)
    {
        QEventLoop loop;
        // The single-shot timer quits the loop, so exec() returns after ms with timers and
        // notifiers serviced in between.
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    /** Stops automatic ticks: bytes are then read only when the device says they wait. */
    void manualTicks() { driver->setComPortPollingDelay(60000); }

    // Declared before driver, so driver is destroyed first and closes its port while the pty still
    // exists.
    PtyPair pty;
    std::unique_ptr<TComPortDriver> driver;
    QByteArray received;
    std::vector<qsizetype> batches;
};

TEST_F(ComPortDriverTest, OpensClosesAndReopens)
{
    // Opening starts the poll timer; closing stops it.
    ASSERT_TRUE(driver->OpenPort());
    EXPECT_TRUE(driver->IsOpen());
    EXPECT_TRUE(driver->isPolling());
    ASSERT_TRUE(pty.write("abc"));
    ASSERT_TRUE(waitForBytes(3));

    driver->ClosePort();
    EXPECT_FALSE(driver->IsOpen());
    EXPECT_FALSE(driver->isPolling());
    // A second ClosePort on a closed port must leave it closed and change nothing.
    driver->ClosePort();
    EXPECT_FALSE(driver->IsOpen());

    // A reopen delivers new bytes after the old ones, giving "abcdef".
    ASSERT_TRUE(driver->OpenPort());
    ASSERT_TRUE(pty.write("def"));
    ASSERT_TRUE(waitForBytes(6));
    EXPECT_EQ(received, QByteArray("abcdef"));
}

TEST_F(ComPortDriverTest, LostPeerIsHandledOnceAndLeavesTheProcessIdle)
{
    QSignalSpy lost(driver.get(), &TComPortDriver::linkLost);
    ASSERT_TRUE(driver->OpenPort());
    ASSERT_TRUE(pty.write(QByteArray(200, 'x')));
    ASSERT_TRUE(waitForBytes(200));
    // Closing the master end makes the device side hang up, which the driver must report through
    // linkLost.
    pty.closeMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() > 0; }, 1000));
    EXPECT_FALSE(driver->IsOpen());
    EXPECT_FALSE(driver->isPolling());

    timespec t0 {}, t1 {};
    // Measures process CPU time over 500 ms of event loop. Staying under 50 ms shows that nothing
    // keeps running against the dead device.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
    runEventLoopFor(500);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
    // Seconds and nanoseconds combined into milliseconds; for example, 0 s and 3,000,000 ns give 3
    // ms.
    const double cpuMs = (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6;
    EXPECT_LT(cpuMs, 50.0) << "CPU time spent in 500 ms after the peer went away";
    // Still exactly one linkLost after the extra 500 ms.
    EXPECT_EQ(lost.count(), 1);
}

TEST_F(ComPortDriverTest, OpenPortOnAnOpenPortNeitherReopensNorPurges)
{
    // With manual ticks the bytes stay on the device until the driver reads them. The second
    // OpenPort must keep the open handle and must not purge, so "queued" still arrives.
    manualTicks();
    ASSERT_TRUE(driver->OpenPort());
    ASSERT_TRUE(pty.write("queued"));
    // Queued on the device, not yet read: no events have run.
    ASSERT_TRUE(pty.waitUntilQueuedOnDevice(6));
    EXPECT_TRUE(driver->OpenPort());
    // The result is ignored; the equality check below reports any shortfall.
    static_cast<void>(waitForBytes(6));
    EXPECT_EQ(received, QByteArray("queued"));
}

TEST_F(ComPortDriverTest, DefaultsGiveTheMetersLineSettings)
{
    ASSERT_TRUE(driver->OpenPort());
    // Reads the termios of the device side as the driver left it.
    const termios t = pty.deviceSettings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // Any input translation or flow control would alter or swallow bytes before the driver reads
    // them.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR), 0u) << "CR must reach the framer unchanged";
    EXPECT_TRUE(driver->lineSettings().dtrOn);
}

TEST_F(ComPortDriverTest, LineSettingChangedWhileOpenTakesEffectAndPurgesQueuedBytes)
{
    // In each case one line setting changes on an open port while "stale" waits on the device. The
    // change must reach the device wherever a pty can show it, and it must drop "stale" so that
    // only "fresh" arrives.
    struct Case {
        const char* name;
        std::function<void(TComPortDriver&)> change;
        std::function<bool(const termios&)> applied;
    };
    const Case cases[] = {
        { "speed", [](TComPortDriver& d) { d.setComPortSpeed(TComPortBaudRate::br19200); },
            [](const termios& t) { return cfgetospeed(&t) == B19200; } },
        // A pseudo-terminal keeps 8 bits without parity whatever it is asked,
        // so for these two only the purge shows.
        { "data bits", [](TComPortDriver& d) { d.setComPortDataBits(TComPortDataBits::db7BITS); }, nullptr },
        { "parity", [](TComPortDriver& d) { d.setComPortParity(TComPortParity::ptODD); }, nullptr },
        { "stop bits", [](TComPortDriver& d) { d.setComPortStopBits(TComPortStopBits::sb2BITS); },
            [](const termios& t) { return (t.c_cflag & CSTOPB) != 0; } },
        { "hardware handshake",
            [](TComPortDriver& d) { d.setComPortHwHandshaking(TComPortHwHandshaking::hhRTSCTS); },
            [](const termios& t) { return (t.c_cflag & CRTSCTS) != 0; } },
        { "software handshake",
            [](TComPortDriver& d) { d.setComPortSwHandshaking(TComPortSwHandshaking::shXONXOFF); },
            [](const termios& t) {
                // XON/XOFF needs both directions enabled and the start and stop characters set to
                // 0x11 and 0x13.
                return (t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF) && t.c_cc[VSTART] == 0x11
                    && t.c_cc[VSTOP] == 0x13;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pty pair for each case, so every case starts from default settings and an empty
        // queue.
        PtyPair line;
        ASSERT_TRUE(line.isValid());
        TComPortDriver d(std::make_unique<QtSerialPortIo>(),
            ComPortDeviceMap([path = line.devicePath()](const QString&) { return path; }));
        QByteArray got;
        d.setOnReceiveData([&](const QByteArray& data) { got += data; });
        // A one-minute poll, so nothing is read by a tick during the case.
        d.setComPortPollingDelay(60000);
        ASSERT_TRUE(d.OpenPort());
        ASSERT_TRUE(line.write("stale"));
        // Queued on the device, not yet read: no events have run.
        ASSERT_TRUE(line.waitUntilQueuedOnDevice(5));
        c.change(d);
        // Cases with a null check test only the purge.
        if (c.applied) {
            EXPECT_TRUE(c.applied(line.deviceSettings()));
        }
        // Gives the driver 50 ms to read anything that survived the purge; got must stay empty.
        runEventLoopFor(50);
        EXPECT_TRUE(got.isEmpty()) << got.constData();
        ASSERT_TRUE(line.write("fresh"));
        static_cast<void>(QTest::qWaitFor([&] { return got.size() >= 5; }, 1000));
        EXPECT_EQ(got, QByteArray("fresh"));
    }
}

TEST_F(ComPortDriverTest, EverySpeedReachesTheDevice)
{
    const std::pair<TComPortBaudRate, speed_t> standard[] = {
        { TComPortBaudRate::br110, B110 },
        { TComPortBaudRate::br300, B300 },
        { TComPortBaudRate::br600, B600 },
        { TComPortBaudRate::br1200, B1200 },
        { TComPortBaudRate::br2400, B2400 },
        { TComPortBaudRate::br4800, B4800 },
        { TComPortBaudRate::br9600, B9600 },
        { TComPortBaudRate::br19200, B19200 },
        { TComPortBaudRate::br38400, B38400 },
        { TComPortBaudRate::br57600, B57600 },
        { TComPortBaudRate::br115200, B115200 },
    };
    ASSERT_TRUE(driver->OpenPort());
    // Each standard rate is applied to the open port and must show up at once as its B constant on
    // the device.
    for (const auto& [rate, expected] : standard) {
        SCOPED_TRACE(comPortBaud(rate));
        driver->setComPortSpeed(rate);
        const termios t = pty.deviceSettings();
        EXPECT_EQ(cfgetospeed(&t), expected);
    }
    // 14400 and 56000 have no B constant: the device gets them as a free speed.
    for (const auto rate : { TComPortBaudRate::br14400, TComPortBaudRate::br56000 }) {
        SCOPED_TRACE(comPortBaud(rate));
        driver->setComPortSpeed(rate);
        const termios t = pty.deviceSettings();
        // On Linux, speed bits equal to CBAUDEX mean the rate is given as a plain number rather
        // than a B constant.
        EXPECT_EQ(t.c_cflag & CBAUD, tcflag_t(CBAUDEX));
    }
}

TEST_F(ComPortDriverTest, MoreThanABufferfulArrivesOverSeveralTicks)
{
    // 3000 bytes against the default buffer arrive as one full delivery of 2048 and then the rest,
    // 3000 - 2048 = 952.
    manualTicks();
    ASSERT_TRUE(driver->OpenPort());
    QByteArray sent;
    for (int i = 0; i < 3000; ++i)
        sent += char('A' + i % 26);
    ASSERT_TRUE(pty.write(sent));
    ASSERT_TRUE(pty.waitUntilQueuedOnDevice(3000));
    static_cast<void>(waitForBytes(3000));
    EXPECT_EQ(batches, std::vector<qsizetype>({ 2048, 952 }));
    EXPECT_EQ(received, sent);
}

TEST_F(ComPortDriverTest, ReceiveBufferSizeChangesOnlyWhileClosed)
{
    manualTicks();
    // The 100 set while closed is kept and the 10 set while open is ignored, so 250 bytes arrive
    // as 100, 100 and 50.
    driver->setComPortInBufSize(100);
    ASSERT_TRUE(driver->OpenPort());
    driver->setComPortInBufSize(10);
    EXPECT_EQ(driver->ComPortInBufSize(), 100);
    ASSERT_TRUE(pty.write(QByteArray(250, 'x')));
    ASSERT_TRUE(pty.waitUntilQueuedOnDevice(250));
    static_cast<void>(waitForBytes(250));
    EXPECT_EQ(batches, std::vector<qsizetype>({ 100, 100, 50 }));
}

TEST_F(ComPortDriverTest, UnassignedReceiveHandlerDropsTheBytes)
{
    manualTicks();
    // With an empty handler the driver still reads, which the device queue draining to 0 shows,
    // and the bytes are dropped.
    driver->setOnReceiveData({});
    ASSERT_TRUE(driver->OpenPort());
    ASSERT_TRUE(pty.write("dropped"));
    ASSERT_TRUE(pty.waitUntilQueuedOnDevice(7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pty.queuedOnDevice() == 0; }, 2000));
    // Lets any pending read finish before the collector is connected again, so only "kept" is
    // collected.
    runEventLoopFor(20);
    connectCollector();
    ASSERT_TRUE(pty.write("kept"));
    static_cast<void>(waitForBytes(4));
    EXPECT_EQ(received, QByteArray("kept"));
}

TEST_F(ComPortDriverTest, MissingDeviceFailsCleanly)
{
    QSignalSpy lost(driver.get(), &TComPortDriver::linkLost);
    // The second port maps to the missing device, so the open fails and polling never starts.
    driver->setComPort(TComPortNumber::pnCOM2);
    EXPECT_FALSE(driver->OpenPort());
    EXPECT_FALSE(driver->IsOpen());
    EXPECT_FALSE(driver->isPolling());
    // A manual poll on the closed port neither reads nor reports a loss.
    driver->PollPort();
    EXPECT_EQ(lost.count(), 0);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(ComPortDriverTest, PortNumberChangeWhileOpenIsIgnored)
{
    ASSERT_TRUE(driver->OpenPort());
    // A port change on an open port is ignored, and it is not applied later either: after a reopen
    // the device path is still the pty's.
    driver->setComPort(TComPortNumber::pnCOM2);
    EXPECT_EQ(driver->ComPort(), TComPortNumber::pnCOM1);
    driver->ClosePort();
    ASSERT_TRUE(driver->OpenPort());
    EXPECT_EQ(driver->devicePath(), pty.devicePath());
    ASSERT_TRUE(pty.write("same port"));
    EXPECT_TRUE(waitForBytes(9));
}

TEST_F(ComPortDriverTest, PortIsOpenedExclusively)
{
    ASSERT_TRUE(driver->OpenPort());
    TComPortDriver second(std::make_unique<QtSerialPortIo>(),
        ComPortDeviceMap([path = pty.devicePath()](const QString&) { return path; }));
    // A second driver on the same device fails while the first holds it and succeeds once the
    // first has closed it.
    EXPECT_FALSE(second.OpenPort());
    driver->ClosePort();
    EXPECT_TRUE(second.OpenPort());
}

TEST_F(ComPortDriverTest, DtrThatCannotBeSetDoesNotFailTheOpen)
{
    // A pseudo-terminal has no modem lines: raising or dropping DTR fails there.
    for (const bool dtr : { true, false }) {
        SCOPED_TRACE(dtr);
        received.clear();
        // Both DTR settings must open and deliver bytes even though the pty cannot change DTR.
        driver->setEnableDTROnOpen(dtr);
        ASSERT_TRUE(driver->OpenPort());
        ASSERT_TRUE(pty.write("flows"));
        EXPECT_TRUE(waitForBytes(5));
        driver->ClosePort();
    }
}

TEST_F(ComPortDriverTest, PollingDelayRestartsTheTimerOnlyWhileOpen)
{
    // A delay set while closed does not start polling; a delay set while open keeps it running.
    driver->setComPortPollingDelay(20);
    EXPECT_FALSE(driver->isPolling());
    ASSERT_TRUE(driver->OpenPort());
    driver->setComPortPollingDelay(30);
    EXPECT_TRUE(driver->isPolling());
    ASSERT_TRUE(pty.write("ticks"));
    EXPECT_TRUE(waitForBytes(5));
}

TEST_F(ComPortDriverTest, OpensAgainAfterALostPeer)
{
    // The driver opens a symlink, as it opens a /dev/serial/by-id/ name; the
    // device behind it goes away and another one takes the name.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("ttyMeter"));
    // The driver opens the device through a symlink. After the loss the link is pointed at a new
    // pty, and the same driver must open it, deliver bytes and report a second loss.
    ASSERT_TRUE(QFile::link(pty.devicePath(), name));
    TComPortDriver d(
        std::make_unique<QtSerialPortIo>(), ComPortDeviceMap([name](const QString&) { return name; }));
    QByteArray got;
    d.setOnReceiveData([&](const QByteArray& data) { got += data; });
    QSignalSpy lost(&d, &TComPortDriver::linkLost);

    ASSERT_TRUE(d.OpenPort());
    pty.closeMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() == 1; }, 1000));
    EXPECT_FALSE(d.IsOpen());

    PtyPair next;
    ASSERT_TRUE(next.isValid());
    ASSERT_TRUE(QFile::remove(name));
    ASSERT_TRUE(QFile::link(next.devicePath(), name));
    // On failure, the driver's last open error is printed.
    ASSERT_TRUE(d.OpenPort()) << d.lastOpenError().message().toStdString();
    EXPECT_TRUE(d.isPolling());
    ASSERT_TRUE(next.write("again"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return got == "again"; }, 1000)) << got.constData();

    next.closeMaster();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lost.count() == 2; }, 1000)) << "the second loss was not told";
}

/** Counts reads; always finds nothing queued. */
class CountingIo : public SerialPortIo {
public:
    // The assignment's value is returned, so every open succeeds.
    bool open(const QString&) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void applySettings(const ComLineSettings&) override { }
    void purge(bool, bool) override { }
    void setQueueSizes(int, int) override { }
    ReadStatus read(char*, qint64, qint64& got) override
    {
        // The counter is shared so that the test can read it after the driver has taken ownership
        // of this object.
        ++*reads;
        got = 0;
        return ReadStatus::Empty;
    }
    void setLostHandler(std::function<void()>) override { }

    std::shared_ptr<int> reads = std::make_shared<int>(0);

private:
    bool open_ = false;
};

TEST(ComPortDriverPollingTest, ShortestPeriodIsTenMilliseconds)
{
    struct Case {
        std::uint16_t delay;
        int maxReadsPerSecond;
    };
    // Delays 0, 1 and 10 all allow at most 110 reads a second, about one every 10 ms with some
    // slack; 50 allows 25, that is 20 plus slack.
    const Case cases[] = { { 0, 110 }, { 1, 110 }, { 10, 110 }, { 50, 25 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        auto io = std::make_unique<CountingIo>();
        const std::shared_ptr<int> reads = io->reads;
        TComPortDriver d(std::move(io), ComPortDeviceMap([](const QString&) { return QStringLiteral("x"); }));
        d.setComPortPollingDelay(c.delay);
        // The property returns the value that was set, even where the real period is longer.
        EXPECT_EQ(d.ComPortPollingDelay(), c.delay) << "the property keeps what was set";
        ASSERT_TRUE(d.OpenPort());
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
        // Reads per second; for example, 50 reads in 500 ms give 100.
        const double perSecond = *reads * 1000.0 / double(clock.elapsed());
        EXPECT_LE(perSecond, c.maxReadsPerSecond) << *reads << " reads in " << clock.elapsed() << " ms";
        // Polling must happen at all, even with a delay of 0.
        EXPECT_GT(*reads, 0);
    }
}

TEST_F(ComPortDriverTest, ReadsAsSoonAsBytesWaitWithoutWaitingForThePoll)
{
    // The next tick would come in a minute, so a delivery within 500 ms can only come from the
    // device's own notice.
    manualTicks(); // the next poll would come in a minute
    ASSERT_TRUE(driver->OpenPort());
    for (const QByteArray& frame : { QByteArray("first"), QByteArray("second") }) {
        SCOPED_TRACE(frame.constData());
        received.clear();
        QElapsedTimer took;
        took.start();
        ASSERT_TRUE(pty.write(frame));
        EXPECT_TRUE(waitForBytes(frame.size()));
        EXPECT_EQ(received, frame);
        EXPECT_LT(took.elapsed(), 500);
    }
}

/** A device whose queue the test fills; it says so each time, as Qt SerialPort's readyRead does. */
class QueueIo : public SerialPortIo {
public:
    bool open(const QString&) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void applySettings(const ComLineSettings&) override { }
    void purge(bool, bool) override { }
    void setQueueSizes(int, int) override { }
    ReadStatus read(char* buffer, qint64 maxBytes, qint64& got) override
    {
        // Takes at most maxBytes from the front of the queue; with 5000 queued and a 2048 buffer
        // it returns 2048 and leaves 2952.
        got = std::min<qint64>(maxBytes, queue_.size());
        std::copy_n(queue_.constData(), got, buffer);
        queue_.remove(0, got);
        return got > 0 ? ReadStatus::Data : ReadStatus::Empty;
    }
    void setLostHandler(std::function<void()>) override { }
    // Keeps the handler the driver installs, so that arrive can call it as a notice.
    void setReadyHandler(std::function<void()> handler) override { ready_ = std::move(handler); }

    void arrive(const QByteArray& bytes)
    {
        queue_ += bytes;
        // Without an installed handler the bytes only queue up until a poll reads them.
        if (ready_)
            ready_();
    }

private:
    bool open_ = false;
    QByteArray queue_;
    std::function<void()> ready_;
};

QByteArray countingBytes(int n)
{
    QByteArray bytes;
    // Values cycle from 0 to 250, so a chunk that is shifted or repeated does not compare equal.
    for (int i = 0; i < n; ++i)
        bytes += char(i % 251);
    return bytes;
}

/** A driver on a QueueIo that polls once a minute, so only the device's notices make it read. */
struct QueueDriver {
    explicit QueueDriver(std::uint16_t bufferSize)
    {
        auto owned = std::make_unique<QueueIo>();
        // A raw pointer to the QueueIo the driver owns; it is valid only as long as driver lives.
        io = owned.get();
        driver = std::make_unique<TComPortDriver>(
            std::move(owned), ComPortDeviceMap([](const QString&) { return QStringLiteral("queue"); }));
        // A one-minute poll, so only the device's notices make the driver read.
        driver->setComPortPollingDelay(60000);
        driver->setComPortInBufSize(bufferSize);
    }
    QueueIo* io = nullptr;
    std::unique_ptr<TComPortDriver> driver;
};

TEST(ComPortDriverDelivery, AtMostABufferfulADeliveryAndTheRestWithoutAnotherNotice)
{
    // 5000 bytes with a 2048 buffer arrive as 2048, 2048 and then 5000 - 4096 = 904; 250 bytes
    // with a 100 buffer arrive as 100, 100 and 50.
    const struct {
        std::uint16_t bufferSize;
        int arriving;
        std::vector<qsizetype> batches;
    } cases[] = {
        { 2048, 11, { 11 } },
        { 2048, 2048, { 2048 } },
        { 2048, 5000, { 2048, 2048, 904 } },
        { 100, 250, { 100, 100, 50 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bufferSize << " bytes buffer, " << c.arriving << " arriving");
        QueueDriver q(c.bufferSize);
        QByteArray got;
        std::vector<qsizetype> batches;
        q.driver->setOnReceiveData([&](const QByteArray& data) {
            got += data;
            batches.push_back(data.size());
        });
        ASSERT_TRUE(q.driver->OpenPort());
        const QByteArray sent = countingBytes(c.arriving);
        q.io->arrive(sent);
        // The first buffer is delivered synchronously inside arrive; the rest follows without
        // another notice.
        EXPECT_EQ(batches.size(), 1u) << "the first buffer is delivered within the notice";
        static_cast<void>(QTest::qWaitFor([&] { return got.size() == sent.size(); }, 1000));
        EXPECT_EQ(batches, c.batches);
        EXPECT_EQ(got, sent);
    }
}

TEST(ComPortDriverDelivery, BytesArrivingDuringADeliveryWaitUntilItHasReturned)
{
    QueueDriver q(2048);
    // A 10 ms poll, so ticks also fire inside the handler's nested loop; the driver must still not
    // re-enter the handler.
    q.driver->setComPortPollingDelay(10); // ticks too run inside the nested event loop
    int depth = 0;
    int deepest = 0;
    QByteArray got;
    std::vector<QByteArray> batches;
    q.driver->setOnReceiveData([&](const QByteArray& data) {
        ++depth;
        deepest = std::max(deepest, depth);
        got += data;
        batches.push_back(data);
        if (batches.size() == 1) {
            // The handler waits in a nested event loop (as a modal box would)
            // while the device announces more bytes and the poll ticks.
            QTimer::singleShot(5, [&] { q.io->arrive("-later"); });
            QEventLoop nested;
            QTimer::singleShot(60, &nested, &QEventLoop::quit);
            nested.exec();
            EXPECT_EQ(got, QByteArray("first")) << "nothing was delivered while the first delivery ran";
        }
        --depth;
    });
    ASSERT_TRUE(q.driver->OpenPort());
    q.io->arrive("first");
    EXPECT_TRUE(QTest::qWaitFor([&] { return got == "first-later"; }, 1000)) << got.constData();
    // A deepest level of 1 means the handler was never re-entered.
    EXPECT_EQ(deepest, 1);
    // "-later" comes as its own second delivery once the first has returned.
    EXPECT_EQ(batches, std::vector<QByteArray>({ "first", "-later" }));
}

TEST(ComPortDriverDelivery, NoticesSoonAfterADeliveryAreReadTogetherOnceTheSpacingIsOver)
{
    QueueDriver q(2048); // polls once a minute: only the notices make it read
    std::vector<QByteArray> batches;
    std::vector<qint64> at; // ns
    QElapsedTimer clock;
    clock.start();
    q.driver->setOnReceiveData([&](const QByteArray& data) {
        batches.push_back(data);
        at.push_back(clock.nsecsElapsed());
    });
    ASSERT_TRUE(q.driver->OpenPort());
    q.io->arrive("one");
    ASSERT_EQ(batches.size(), 1u) << "on a quiet line bytes are delivered within the notice";
    // Both notices come right after a delivery, inside the minimum read spacing, so neither reads
    // at once.
    q.io->arrive("two");
    q.io->arrive("three");
    EXPECT_EQ(batches.size(), 1u) << "no read within the spacing after a delivery";
    ASSERT_TRUE(QTest::qWaitFor([&] { return batches.size() == 2; }, 1000));
    EXPECT_EQ(batches[1], QByteArray("twothree")) << "what came meanwhile comes in one delivery";
    // The spacing in nanoseconds: MinimumReadSpacing milliseconds less 1 for timer slack, times
    // 1,000,000.
    EXPECT_GE(at[1] - at[0], qint64(TComPortDriver::MinimumReadSpacing - 1) * 1000000);

    // Waits three spacings so that the next notice finds a quiet line.
    QTest::qWait(TComPortDriver::MinimumReadSpacing * 3);
    q.io->arrive("four");
    EXPECT_EQ(batches.size(), 3u) << "once the spacing is over, again within the notice";
}

} // namespace
