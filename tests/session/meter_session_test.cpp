// MeterSession: readings and rows over a serial line and over the USB cable,
// the link lost and back, the idle tick, and settings that change the verdict.
#include "link/com_port_driver.h"
#include "link/serial_link_supervisor.h"
#include "session/meter_session.h"
#include "support/fake_hid_platform.h"
#include "support/pty_pair.h"
#include "support/socat_link.h"
#include "support/usb_cable_link_fixture.h"
#include "support/window_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::modeFrameBytes;
using testsupport::waitUntil;

/** Keeps every row the session logs. */
struct RowList : RecordSink {
    // Rows are kept in the order the session logs them, so tests can compare Nval values in
    // sequence.
    void appendRecord(const LoggedRow& row) override { rows.push_back(row); }
    bool hasRecords() const override { return !rows.empty(); }
    void emptyRecords() override { rows.clear(); }
    std::vector<LoggedRow> rows;
};

/** A session that logs every reading into a list. */
class MeterSessionTest : public ::testing::Test {
protected:
    // Configures the session so that each decoded reading becomes a row; the verdict test writes
    // the same 1234 frame repeatedly and needs a new row each time, which relies on
    // setLogRepeats(true).
    MeterSessionTest()
    {
        session.setRecordSink(&sink);
        session.setSampling(false); // every reading is a row
        session.setLogRepeats(true);
        session.setDecimalPointIsDot(true);
    }
    // Runs before the members are destroyed; sink is declared after session and goes first, so the
    // links are stopped before the session could log into a destroyed sink.
    ~MeterSessionTest() override { session.stopLinks(); }

    MeterSession session { BuildVariant::shipped() };
    RowList sink;
};

/** A mode frame whose four digits read @p value. */
QByteArray frameOf(int value)
{
    // The value is zero-padded to four decimal digits, so 1234 gives "11234B00A" and 7 gives
    // "10007B00A".
    return modeFrameBytes(
        QStringLiteral("1%1B00A").arg(value, 4, 10, QLatin1Char('0')).toLatin1().constData());
}

TEST_F(MeterSessionTest, SerialLineDeliversReadingsAndRows)
{
    // A pseudo-terminal stands in for the meter; the session opens its device path like a serial
    // port.
    testsupport::PtyPair meter;
    ASSERT_TRUE(meter.isValid());
    session.serialDriver().setChosenDevice(meter.devicePath());
    QSignalSpy readings(&session, &MeterSession::readingDecoded);
    QSignalSpy logged(&session, &MeterSession::rowLogged);
    // On failure the session's open error is printed with the assertion.
    ASSERT_TRUE(session.startSerial()) << session.serialLink().openError().message().toStdString();
    ASSERT_TRUE(session.serialDriver().IsOpen());

    // All three frames arrive in one write, so the session has to split them from one stream.
    ASSERT_TRUE(meter.write(frameOf(1234) + frameOf(2345) + frameOf(3456)));
    ASSERT_TRUE(waitUntil([&] { return sink.rows.size() >= 3; }));
    // Runs events for 50 ms more, so a fourth row would show in the exact count below.
    testsupport::runEventsFor(50);
    ASSERT_EQ(sink.rows.size(), 3u);
    EXPECT_EQ(logged.count(), 3);
    // Only a lower bound is checked for readings, while rows must be exactly three.
    EXPECT_GE(readings.count(), 3);
    QStringList values;
    for (const LoggedRow& row : sink.rows)
        values << QString::number(row.Nval);
    EXPECT_EQ(values, (QStringList { "1234", "2345", "3456" }));
    // The first argument of the third rowLogged signal carries the row.
    EXPECT_EQ(logged.at(2).at(0).value<LoggedRow>().Nval, 3456);

    session.stopSerial();
    EXPECT_FALSE(session.serialDriver().IsOpen());
    // After stopSerial() a frame written to the pty must not become a row within 100 ms.
    ASSERT_TRUE(meter.write(frameOf(4567)));
    testsupport::runEventsFor(100);
    EXPECT_EQ(sink.rows.size(), 3u) << "a stopped session logged";
}

TEST_F(MeterSessionTest, SettingsChangeTheVerdictAndTheAlarm)
{
    // Each case sets the limit texts and the alarm, and gives the expected verdict text and
    // whether the over-limit text is shown.
    struct Case {
        const char* name;
        const char* high;
        const char* low;
        bool alarmHigh;
        float highAlarmLimit;
        const char* judge;
        bool overLimit;
    };
    // The frame reads 1234 counts; its value text is judged against the limits.
    const Case cases[] = {
        { "within the limits", "9999", "-9999", false, 4002, "Pass", false },
        { "above the high limit", "1", "-9999", false, 4002, "Fail", false },
        { "no limits", "", "", false, 4002, "Fail", false },
        { "alarm on, under its limit", "9999", "-9999", true, 4002, "Pass", false },
        { "alarm on, over its limit", "9999", "-9999", true, 1000, "Pass", true },
        { "alarm off, over its limit", "9999", "-9999", false, 1000, "Pass", false },
    };
    testsupport::PtyPair meter;
    ASSERT_TRUE(meter.isValid());
    session.serialDriver().setChosenDevice(meter.devicePath());
    ASSERT_TRUE(session.startSerial());
    // One serial session serves every case; only the settings change between frames of the same
    // value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.setHighLimitText(QLatin1String(c.high));
        session.setLowLimitText(QLatin1String(c.low));
        session.setHighAlarm(c.alarmHigh);
        session.setHighAlarmLimit(c.highAlarmLimit);
        const std::size_t before = sink.rows.size();
        ASSERT_TRUE(meter.write(frameOf(1234)));
        // The verdict is read only after the new row arrives, so it belongs to this case's frame.
        ASSERT_TRUE(waitUntil([&] { return sink.rows.size() > before; }));
        EXPECT_EQ(session.pipeline().view().judgeText(), QLatin1String(c.judge));
        // Only the case with the alarm on and a limit of 1000, below the reading, expects the
        // over-limit text.
        EXPECT_EQ(session.pipeline().view().oltextShown(), c.overLimit);
    }
}

TEST_F(MeterSessionTest, IdleAfterTwoTicksWithoutAFrame)
{
    QSignalSpy idle(&session, &MeterSession::linkIdle);
    // Six ticks with no frame decoded; the test expects two linkIdle signals.
    for (int tick = 0; tick < 6; ++tick)
        session.connectionTick();
    EXPECT_EQ(idle.count(), 2) << "told every third tick while nothing is decoded";
}

TEST_F(MeterSessionTest, SerialLineLostAndBack)
{
    if (!testsupport::SocatLink::available())
        GTEST_SKIP() << "socat is not installed (scripts/setup installs it)";
    QTemporaryDir folder;
    testsupport::SocatLink line(folder.path());
    ASSERT_TRUE(line.start());
    session.serialDriver().setChosenDevice(line.devicePath());
    // A 100 ms retry lets the link come back well within the 5000 ms wait below.
    session.serialLink().setRetryInterval(100);
    QSignalSpy lost(&session, &MeterSession::linkLost);
    QSignalSpy back(&session, &MeterSession::linkBack);
    ASSERT_TRUE(session.startSerial());
    ASSERT_TRUE(line.write(frameOf(1234)));
    ASSERT_TRUE(waitUntil([&] { return sink.rows.size() == 1; }));

    // Stopping socat makes the device disappear, which the session must report as linkLost for the
    // serial transport.
    line.stop(); // unplugged
    ASSERT_TRUE(waitUntil([&] { return lost.count() == 1; }));
    EXPECT_EQ(lost.at(0).at(0).value<MeterSession::Transport>(), MeterSession::Transport::Serial);
    EXPECT_EQ(back.count(), 0);

    // The same device path comes back, and the session is expected to reopen it by itself.
    ASSERT_TRUE(line.start()); // plugged back in under the same name
    ASSERT_TRUE(waitUntil([&] { return back.count() == 1; }, 5000));
    EXPECT_EQ(back.at(0).at(0).value<MeterSession::Transport>(), MeterSession::Transport::Serial);
    ASSERT_TRUE(line.write(frameOf(2345)));
    ASSERT_TRUE(waitUntil([&] { return sink.rows.size() == 2; }));
    EXPECT_EQ(sink.rows.back().Nval, 2345);
}

/** The three reports of one mode frame of the meter, as the cable sends them. */
void sendUsbFrame(FakeHidPlatform& platform, const std::string& path)
{
    // Three reports pushed in this order; the test below expects them to combine into one reading
    // of 1234.
    platform.pushReport(path, { 0x00, 0x07, 0x34, 0x31, 0x32, 0x33, 0x34, 0x3B, 0x30, 0 });
    platform.pushReport(path, { 0x00, 0x04, 0x30, 0x3A, 0x0D, 0x0A, 0, 0, 0, 0 });
    platform.pushReport(path, { 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0 });
}

TEST_F(MeterSessionTest, UsbCableDeliversReadingsAndComesBack)
{
    // The session takes ownership of the platform; the reference is kept to drive the fake after
    // the move.
    auto owned = std::make_unique<FakeHidPlatform>();
    FakeHidPlatform& platform = *owned;
    platform.plug(testsupport::cable(0));
    session.openUsb(std::move(owned));
    ASSERT_TRUE(session.usbLink());
    QSignalSpy running(&session, &MeterSession::usbRunningChanged);
    QSignalSpy texts(&session, &MeterSession::usbFrameText);
    QSignalSpy lost(&session, &MeterSession::linkLost);
    QSignalSpy back(&session, &MeterSession::linkBack);

    session.startUsb();
    ASSERT_TRUE(session.usbStarted());
    ASSERT_EQ(running.count(), 1);
    EXPECT_TRUE(running.at(0).at(0).toBool());
    const std::string path = "/dev/hidraw0";
    // Waits until the session has opened the cable for reading once, so reports are not pushed
    // before a reader exists.
    ASSERT_TRUE(waitUntil([&] { return platform.readHandles(path) == 1; }));
    sendUsbFrame(platform, path);
    ASSERT_TRUE(waitUntil([&] { return sink.rows.size() == 1; }));
    EXPECT_EQ(sink.rows[0].Nval, 1234);
    ASSERT_EQ(texts.count(), 1);
    // usbFrameText carries the frame as text.
    EXPECT_EQ(texts.at(0).at(0).toString(), QStringLiteral("A41234B00AD"));

    platform.unplug(path);
    platform.notifyChange();
    // Checked without waiting: linkLost is expected during notifyChange() itself.
    ASSERT_EQ(lost.count(), 1);
    EXPECT_EQ(lost.at(0).at(0).value<MeterSession::Transport>(), MeterSession::Transport::Usb);
    EXPECT_TRUE(session.usbStarted()) << "waiting for the cable, still started";
    FakeHidDeviceSpec again = testsupport::cable(0);
    // A different instance id at the same path must still count as the cable coming back.
    again.instanceId = "0003:1A86:E008.0009";
    platform.plug(again);
    platform.notifyChange();
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.at(0).at(0).value<MeterSession::Transport>(), MeterSession::Transport::Usb);
    // Waits for the reader to reopen the path before sending the second frame.
    ASSERT_TRUE(waitUntil([&] { return platform.readHandles(path) == 1; }));
    sendUsbFrame(platform, path);
    ASSERT_TRUE(waitUntil([&] { return sink.rows.size() == 2; }));

    session.stopUsb();
    EXPECT_FALSE(session.usbStarted());
    // The last usbRunningChanged signal must carry false.
    EXPECT_FALSE(running.last().at(0).toBool());
}

TEST_F(MeterSessionTest, UsbWithoutACableStopsAndSaysWhy)
{
    // A platform with nothing plugged in, so starting finds no cable.
    session.openUsb(std::make_unique<FakeHidPlatform>());
    QSignalSpy stopped(&session, &MeterSession::usbStopped);
    QSignalSpy information(&session, &MeterSession::usbInformation);
    session.startUsb();
    EXPECT_FALSE(session.usbStarted());
    EXPECT_GE(stopped.count(), 1);
    ASSERT_EQ(information.count(), 1);
    // The exact message the session gives when no cable is found.
    EXPECT_EQ(information.at(0).at(0).toString(),
        QStringLiteral("USB interface cable is not securely connected, please check and re-try."));
}

} // namespace
