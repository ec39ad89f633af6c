// A started serial link across unplugging, on a socat line whose symlink
// goes away and comes back: the loss is told once, nothing is tried while
// the device is away, and the same name is taken up again by itself.
#include "link/com_port_driver.h"
#include "link/qt_serial_port_io.h"
#include "link/serial_link_supervisor.h"
#include "support/socat_link.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <gtest/gtest.h>

using testsupport::SocatLink;

namespace {

// Returns the CPU time of the whole process in milliseconds, e.g. 1 s and 500000 ns give 1000.5.
// It lets the test tell waiting apart from polling in a busy loop.
double processCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Fixture: a socat line in a temporary folder, a driver whose device map sends every port name to
// that line's path, and the supervisor watching that driver.
class SerialLinkSupervisorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body too, so no test runs without a line.
        if (!SocatLink::available())
            GTEST_SKIP() << "socat is not installed (scripts/setup installs it)";
        ASSERT_TRUE(folder.isValid());
        line = std::make_unique<SocatLink>(folder.path());
        ASSERT_TRUE(line->start());
        const QString path = line->devicePath();
        driver = std::make_unique<TComPortDriver>(
            std::make_unique<QtSerialPortIo>(), ComPortDeviceMap([path](const QString&) { return path; }));
        // Received bytes are appended, not replaced, because a write from the far end can arrive
        // in several reads.
        driver->setOnReceiveData([this](const QByteArray& data) { received += data; });
        link = std::make_unique<SerialLinkSupervisor>(*driver);
    }

    // Clears what came before, writes bytes from the far end and waits up to 2 s until the
    // received data ends with them. It is false if the write fails or the time runs out.
    bool receive(const QByteArray& bytes)
    {
        received.clear();
        return line->write(bytes) && QTest::qWaitFor([&] { return received.endsWith(bytes); }, 2000);
    }

    QTemporaryDir folder;
    std::unique_ptr<SocatLink> line;
    std::unique_ptr<TComPortDriver> driver;
    std::unique_ptr<SerialLinkSupervisor> link;
    QByteArray received;
};

TEST_F(SerialLinkSupervisorTest, UnplugAndReplugUnderTheSameName)
{
    QSignalSpy lost(link.get(), &SerialLinkSupervisor::lost);
    QSignalSpy reopened(link.get(), &SerialLinkSupervisor::reopened);
    ASSERT_TRUE(link->start());
    EXPECT_EQ(link->state(), SerialLinkSupervisor::State::Open);
    ASSERT_TRUE(receive("before"));

    // The spy counts add up over rounds: round n expects n losses, and n - 1 reopens until the
    // line is back. A second round shows the supervisor watches again after a reopen.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Stopping the line removes its device path, which the supervisor must notice on its own
        // within 2 s.
        line->stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() == round; }, 2000));
        EXPECT_EQ(link->state(), SerialLinkSupervisor::State::Lost);
        EXPECT_TRUE(link->lostAt().isValid());
        EXPECT_FALSE(driver->IsOpen());

        // While the device is away the link only looks for it now and then.
        const double cpuBefore = processCpuMs();
        // 1.5 s of waiting may cost less than 100 ms of process CPU time, so the lost link only
        // checks for the device now and then.
        QTest::qWait(1500);
        EXPECT_LT(processCpuMs() - cpuBefore, 100.0) << "CPU time while waiting 1.5 s for the device";
        EXPECT_EQ(lost.count(), round) << "a loss is told once";
        EXPECT_EQ(reopened.count(), round - 1);

        ASSERT_TRUE(line->start());
        QElapsedTimer back;
        back.start();
        // The allowed wait is 3 s, but the reopen has to come within 2 s of the line's return.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reopened.count() == round; }, 3000));
        EXPECT_LT(back.elapsed(), 2000) << "reopened too late";
        EXPECT_EQ(link->state(), SerialLinkSupervisor::State::Open);
        // lossCount counts every loss since start, so it equals the round.
        EXPECT_EQ(link->lossCount(), round);
        ASSERT_TRUE(receive("after " + QByteArray::number(round)));
    }
}

// A plain file at the device path makes each try fail as NotSerialDevice. That reason is signalled
// only once, and after the file is gone the line comes back and is reopened.
TEST_F(SerialLinkSupervisorTest, PathBackButNotOpenableKeepsWaiting)
{
    QSignalSpy failed(link.get(), &SerialLinkSupervisor::reopenFailed);
    QSignalSpy reopened(link.get(), &SerialLinkSupervisor::reopened);
    ASSERT_TRUE(link->start());
    line->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->state() == SerialLinkSupervisor::State::Lost; }, 2000));

    // Something that is no serial port takes the name for a while.
    QFile squatter(line->devicePath());
    ASSERT_TRUE(squatter.open(QIODevice::WriteOnly));
    squatter.close();
    // The result is ignored here; the count check below reports a missing signal with its own
    // message.
    static_cast<void>(QTest::qWaitFor([&] { return failed.count() >= 1; }, 8 * link->retryInterval()));
    QTest::qWait(8 * link->retryInterval()); // tries that fail again meanwhile
    EXPECT_EQ(failed.count(), 1) << "the same reason is told once";
    // Stops the test before failed.at(0) when no signal came at all.
    ASSERT_GE(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).value<SerialOpenError>().kind, SerialOpenError::Kind::NotSerialDevice);
    EXPECT_EQ(link->state(), SerialLinkSupervisor::State::Lost);

    // The squatting file is removed before the line starts again at that same path.
    ASSERT_TRUE(QFile::remove(line->devicePath()));
    ASSERT_TRUE(line->start());
    // The wait allows SlowDownFactor retry intervals plus 2 s, which covers tries spaced further
    // apart after failed ones.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reopened.count() == 1; },
        SerialLinkSupervisor::SlowDownFactor * link->retryInterval() + 2000));
    ASSERT_TRUE(receive("back"));
}

// stop() while the device is away ends the looking: a line that comes back within three retry
// intervals is neither opened nor reported.
TEST_F(SerialLinkSupervisorTest, StopWhileLostStopsLooking)
{
    QSignalSpy reopened(link.get(), &SerialLinkSupervisor::reopened);
    ASSERT_TRUE(link->start());
    line->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->state() == SerialLinkSupervisor::State::Lost; }, 2000));
    link->stop();
    EXPECT_EQ(link->state(), SerialLinkSupervisor::State::Stopped);
    ASSERT_TRUE(line->start());
    QTest::qWait(3 * link->retryInterval());
    EXPECT_FALSE(driver->IsOpen());
    EXPECT_EQ(reopened.count(), 0);
}

// A start that fails leaves the link Stopped and keeps the reason, NotFound with the path that was
// tried. The line appearing later is not opened.
TEST_F(SerialLinkSupervisorTest, StartThatFailsStaysStoppedWithTheReason)
{
    line->stop();
    EXPECT_FALSE(link->start());
    EXPECT_EQ(link->state(), SerialLinkSupervisor::State::Stopped);
    EXPECT_EQ(link->openError().kind, SerialOpenError::Kind::NotFound);
    EXPECT_EQ(link->openError().devicePath, line->devicePath());
    ASSERT_TRUE(line->start());
    QTest::qWait(3 * link->retryInterval());
    EXPECT_FALSE(driver->IsOpen()) << "a start that failed is not retried behind the user's back";
}

// After a loss, a different device that appears at the same path is not
// taken up: the link says so, naming both, and keeps waiting until the
// device it was started on is back.
TEST_F(SerialLinkSupervisorTest, ADifferentDeviceAtThePathIsNotTakenUp)
{
    // Builds an identity whose by-id name and serial come from one serial string; vendor and
    // product stay fixed.
    const auto identity = [](const char* serial) {
        SerialDeviceIdentity id;
        id.byId = QStringLiteral("usb-FTDI_FT232R_USB_UART_%1-if00-port0").arg(QLatin1String(serial));
        id.vendorId = QStringLiteral("0403");
        id.productId = QStringLiteral("6001");
        id.serial = QLatin1String(serial);
        return id;
    };
    SerialDeviceIdentity atPath = identity("A10K1234");
    // The identify hook replaces the system lookup. It captures atPath by reference, so every
    // assignment below changes what the next try sees at the path.
    link->setIdentify([&atPath](const QString&) { return atPath; });
    // With 50 ms between tries, the 300 ms wait below covers several tries, enough to show the
    // stranger is reported only once.
    link->setRetryInterval(50);
    ASSERT_TRUE(link->start());
    EXPECT_EQ(link->identity().serial, QStringLiteral("A10K1234"));
    QSignalSpy failed(link.get(), &SerialLinkSupervisor::reopenFailed);
    QSignalSpy reopened(link.get(), &SerialLinkSupervisor::reopened);

    line->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->state() == SerialLinkSupervisor::State::Lost; }, 2000));
    // The identity is swapped before the line returns, so the first try that can open the path
    // already meets the other serial.
    atPath = identity("B20X9876");
    ASSERT_TRUE(line->start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() > 0; }, 2000));
    QTest::qWait(300);
    EXPECT_EQ(link->state(), SerialLinkSupervisor::State::Lost);
    EXPECT_FALSE(driver->IsOpen()) << "a stranger was taken up";
    EXPECT_EQ(reopened.count(), 0);
    EXPECT_EQ(failed.count(), 1) << "said once, not at every try";
    const SerialOpenError error = failed.first().first().value<SerialOpenError>();
    EXPECT_EQ(error.kind, SerialOpenError::Kind::OtherDevice);
    // The message names the stranger's by-id name, then the awaited device's by-id name and its
    // path.
    EXPECT_EQ(error.message(),
        QStringLiteral(
            "A different device appeared at ttyMeter: usb-FTDI_FT232R_USB_UART_B20X9876-if00-port0; not "
            "taken up. The serial link waits for usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0 at %1.")
            .arg(line->devicePath()));

    // The meter's own adapter comes back at that path.
    atPath = identity("A10K1234");
    // The line is not restarted; only the identity changes back, and the next try takes the device
    // up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reopened.count() == 1; }, 3000));
    EXPECT_TRUE(driver->IsOpen());
    EXPECT_TRUE(receive("\n1234\r"));
}

} // namespace
