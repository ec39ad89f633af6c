// UsbCableLink: listing and picking the cable, configuring it, unwrapping
// frames from its reports and the watchdog, on the fake platform.
#include "link/hid/hid_device.h"
#include "link/hid/hid_device_controller.h"
#include "support/test_paths.h"
#include "support/usb_cable_link_fixture.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using testsupport::cable;
using testsupport::Report;
using testsupport::UsbCableLinkTest;

// The first byte of each report is a payload count, and a high nibble from A to F is a status, as
// the case names show. In "eleven bytes over 7 + 4", seven bytes from the first report and four
// from the second make one frame, which is decoded once. The trailing count-0 report is then
// counted as idle.
TEST_F(UsbCableLinkTest, ModeFramesFromBursts)
{
    struct Case {
        const char* name;
        std::vector<Report> reports;
        QString frameText;
        int decoderCalls;
        int idleReports;
    };
    // An end report: count 0, padded to the nine bytes of the cable's input report.
    const Report end { 0x00, 0, 0, 0, 0, 0, 0, 0, 0 };
    const std::vector<Case> cases = {
        { "eleven bytes over 7 + 4",
            { { 0x07, 0x34, 0x31, 0x32, 0x33, 0x34, 0x3B, 0x30, 0 },
                { 0x04, 0x30, 0x3A, 0x0D, 0x0A, 0, 0, 0, 0 }, end },
            "A41234B00AD", 1, 1 },
        { "ten bytes, no LF",
            { { 0x07, 0x34, 0x31, 0x32, 0x33, 0x34, 0x3B, 0x30, 0 },
                { 0x03, 0x30, 0x3A, 0x0D, 0, 0, 0, 0, 0 }, end },
            "41234B00AD", 0, 1 },
        { "status A-F ends the frame and counts",
            { { 0x07, 0x34, 0x31, 0x32, 0x33, 0x34, 0x3B, 0x30, 0 },
                { 0xF4, 0x30, 0x3A, 0x0D, 0x0A, 0, 0, 0, 0 }, { 0x0B } },
            "A41234B00AD", 1, 1 },
        { "size 0 ends the frame without counting",
            { { 0x07, 0x34, 0x31, 0x32, 0x33, 0x34, 0x3B, 0x30, 0 },
                { 0x04, 0x30, 0x3A, 0x0D, 0x0A, 0, 0, 0, 0 }, {} },
            "A41234B00AD", 1, 0 },
        { "two empty reports finish once",
            { { 0x07, 0x34, 0x31, 0x32, 0x33, 0x34, 0x3B, 0x30, 0 },
                { 0x04, 0x30, 0x3A, 0x0D, 0x0A, 0, 0, 0, 0 }, end, end },
            "A41234B00AD", 1, 2 },
        { "count beyond the report keeps what is there",
            { { 0x09, 0x34, 0x31, 0x32 }, { 0x08, 0x33, 0x34, 0x3B, 0x30, 0x30, 0x3A, 0x0D, 0x0A }, end },
            "A41234B00AD", 1, 1 },
        { "later bytes of a long burst are dropped",
            { { 0x07, 0x34, 0x31, 0x32, 0x33, 0x34, 0x3B, 0x30, 0 },
                { 0x06, 0x30, 0x3A, 0x0D, 0x0A, 0x55, 0x66, 0, 0 }, end },
            "A41234B00AD", 1, 1 },
        { "burst out of step", { { 0x03, 0x0D, 0x0A, 0x34 }, end }, "DA4", 0, 1 },
    };
    // One link serves every case, so each case must leave no open frame and no payload behind,
    // which the last two checks verify.
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modeFrames.clear();
        feed(c.reports);
        EXPECT_EQ(reading.FrameText, c.frameText);
        EXPECT_EQ(usbText, c.frameText);
        EXPECT_EQ(modeFrames.size(), c.decoderCalls);
        // The idle count covers only the case's trailing empty reports. An empty vector counts
        // none, while two end reports count two.
        EXPECT_EQ(link->UsbIdleReports(), c.idleReports);
        EXPECT_FALSE(link->UsbFrameOpen());
        EXPECT_TRUE(link->UsbPayload().isEmpty());
    }
}

// Nine bytes and then five make one 14-byte segment frame. With six bytes in the second report,
// the fifteenth byte is dropped. A five-byte burst that arrives alone is out of step and gives no
// segment frame, although the frame text still shows it.
TEST_F(UsbCableLinkTest, SegmentFrames)
{
    Report first { 0x09 }, second { 0x05 }, third { 0x06 };
    for (int i = 1; i <= 9; ++i)
        first.push_back(uint8_t(i << 4 | (i % 16)));
    for (int i = 10; i <= 14; ++i)
        second.push_back(uint8_t(i << 4 | 0x5));
    for (int i = 10; i <= 15; ++i)
        third.push_back(uint8_t((i % 16) << 4 | 0x5));
    const Report end { 0x00 };

    BuildVariant variant;
    variant.IFRK20S = true;
    start(variant);
    feed({ first, second, end }, true);
    feed({ first, third, end }, true); // 15 bytes: the 15th is dropped
    feed({ second, end }, true); // out of step
    EXPECT_EQ(segmentFrames, (QStringList { "12345678955555", "12345678955555" }));
    EXPECT_EQ(reading.FrameText, QStringLiteral("55555"));
}

// A payload report is traced as "R", the report id, two spaces and its bytes. A report with count
// 0 adds no line, and the selection follows the newest line.
TEST_F(UsbCableLinkTest, PayloadReportsAreTracedInTheHistory)
{
    start();
    link->ClearBtnClick();
    const Report r { 0x02, 0x0D, 0x0A, 0xFF };
    link->HidReport40V(nullptr, 0x00, r.data(), uint16_t(r.size()));
    const Report idle { 0x00, 0x00 };
    link->HidReport40V(nullptr, 0x00, idle.data(), uint16_t(idle.size()));
    EXPECT_EQ(link->HistoryLines(), (QStringList { "R 00  02 0D 0A FF " }));
    EXPECT_EQ(link->HistorySelected(), 0);
}

// "USB to Serial" is selected over "Mouse". Connecting writes a feature report, which the fake
// records with its leading 0 id and the history shows without it, then attaches the 40V handler
// and starts a reader. The second click stops reading and enables review, and it configures the
// cable again.
TEST_F(UsbCableLinkTest, ConnectConfiguresTheCableAndAttachesTheHandler)
{
    platform.plug(cable(0, u"Mouse"));
    platform.plug(cable(1));
    start();
    ASSERT_EQ(link->DevListLines(), (QStringList { "Mouse", "USB to Serial" }));
    EXPECT_EQ(link->DevListSelected(), 1);

    clickUsbCon();
    EXPECT_TRUE(usbConDown);
    EXPECT_FALSE(reviewEnabled);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(link->HistoryLines().last(), QStringLiteral("60 09 00 00 03 00 00 00 00 "));
    EXPECT_EQ(
        platform.features("/dev/hidraw1"), (std::vector<Report> { { 0, 0x60, 0x09, 0, 0, 3, 0, 0, 0, 0 } }));
    ASSERT_EQ(link->SelectedHidDevice(), link->DevListDevice(1));
    EXPECT_TRUE(link->SelectedHidDevice()->ReportHandler() == link->report40VHandler());
    EXPECT_TRUE(link->SelectedHidDevice()->HasReader());

    clickUsbCon();
    EXPECT_TRUE(reviewEnabled);
    EXPECT_FALSE(link->SelectedHidDevice()->HasReader());
    EXPECT_EQ(platform.features("/dev/hidraw1").size(), 2u) << "the cable is configured on every click";
}

// RK91N alone changes the first bytes of the feature line. With RK40V also set, or with no
// variant, the default line is sent.
TEST_F(UsbCableLinkTest, FeatureSpeedPerVariant)
{
    struct Case {
        const char* name;
        BuildVariant variant;
        const char* line;
    };
    BuildVariant rk91;
    rk91.IFRK91N = true;
    BuildVariant rk91And40 = rk91;
    rk91And40.IFRK40V = true;
    const Case cases[] = {
        { "RK91N", rk91, "00 4B 00 00 03 00 00 00 00 " },
        { "RK91N and RK40V", rk91And40, "60 09 00 00 03 00 00 00 00 " },
        { "none", BuildVariant(), "60 09 00 00 03 00 00 00 00 " },
    };
    platform.plug(cable(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.reset();
        start(c.variant);
        link->SetFeatureClick();
        EXPECT_EQ(link->HistoryLines().last(), QLatin1String(c.line));
    }
}

// With no device listed, the click gives the one "not securely connected" message. With Query
// access only, the click shows no message, and in both cases USB Connect stays up.
TEST_F(UsbCableLinkTest, ConnectWithoutAUsableCable)
{
    struct Case {
        const char* name;
        bool plugged;
        FakeHidDeviceSpec::Access access;
        int messages;
    };
    const Case cases[] = {
        { "empty list", false, FakeHidDeviceSpec::Full, 1 },
        { "query access only", true, FakeHidDeviceSpec::QueryOnly, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.reset();
        platform.unplug("/dev/hidraw0");
        if (c.plugged) {
            FakeHidDeviceSpec setup = cable(0);
            setup.access = c.access;
            platform.plug(setup);
        }
        messages.clear();
        usbConDown = false;
        start();
        clickUsbCon();
        EXPECT_FALSE(usbConDown);
        ASSERT_EQ(messages.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(messages[0],
                QStringLiteral("USB interface cable is not securely connected, please check and re-try."));
        }
    }
}

// A serial number is appended to the product name. A device without a product name is shown by VID
// and PID in four hex digits. Duplicate names are kept, and the last matching line is selected.
TEST_F(UsbCableLinkTest, DeviceDescriptionsAndSelection)
{
    FakeHidDeviceSpec withSerial = cable(0);
    withSerial.hasSerial = true;
    withSerial.serial = u"0001";
    FakeHidDeviceSpec anonymous = cable(1, u"");
    anonymous.hasProduct = false;
    anonymous.identity = { 0x04D8, 0x00DF, 1 };
    platform.plug(withSerial);
    platform.plug(anonymous);
    platform.plug(cable(2));
    platform.plug(cable(3));
    start();
    EXPECT_EQ(link->DevListLines(),
        (QStringList {
            "USB to Serial (Serial=0001)", "Device VID=04D8 PID=00DF", "USB to Serial", "USB to Serial" }));
    EXPECT_EQ(link->DevListSelected(), 3) << "the later cable wins";
}

// The trailing space keeps the name from matching, so nothing is selected and stopping leaves no
// device.
TEST_F(UsbCableLinkTest, NoMatchingLineMeansNoSelection)
{
    platform.plug(cable(0, u"USB to Serial "));
    start();
    EXPECT_EQ(link->DevListSelected(), -1);
    link->stop(); // a click that leaves "USB Connect" up
    EXPECT_EQ(link->SelectedHidDevice(), nullptr);
}

// After 1899 idle reports, the timer step keeps the connection. The 1900th report makes the next
// step give up: USB Connect goes up, one message is shown, the reader is detached and the count
// restarts at 0. A further step shows no second message.
TEST_F(UsbCableLinkTest, WatchdogGivesUpAt1900IdleReports)
{
    platform.plug(cable(0));
    start();
    clickUsbCon();
    messages.clear();
    const Report idle { 0x00 };
    for (int i = 0; i < 1899; ++i)
        feed({ idle });
    link->ConTimerUsbStep();
    EXPECT_TRUE(usbConDown);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(link->SelectedHidDevice()->HasReader());

    feed({ idle });
    link->ConTimerUsbStep();
    EXPECT_FALSE(usbConDown);
    EXPECT_EQ(messages,
        (QStringList { "USB interface cable is securely connected, please check if the meter is ready." }));
    EXPECT_FALSE(link->SelectedHidDevice()->HasReader());
    EXPECT_EQ(link->UsbIdleReports(), 0);
    link->ConTimerUsbStep();
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(UsbCableLinkTest, HistoryKeepsTheMostRecentLines)
{
    start();
    const Report r { 0x01, 0x30 };
    for (int i = 0; i < UsbCableLink::HistoryLimit + 10; ++i)
        link->HidReport40V(nullptr, uint8_t(i), r.data(), uint16_t(r.size()));
    EXPECT_EQ(link->HistoryLines().size(), UsbCableLink::HistoryLimit);
    // The report id is a uint8_t, so it wraps past 255, and the last line's id is HistoryLimit + 9
    // masked to one byte.
    EXPECT_EQ(link->HistoryLines().last(),
        QString::asprintf("R %.2X  01 30 ", unsigned((UsbCableLink::HistoryLimit + 9) & 0xFF)));
    EXPECT_EQ(link->HistorySelected(), UsbCableLink::HistoryLimit - 1);
    link->ClearBtnClick();
    EXPECT_TRUE(link->HistoryLines().isEmpty());
}

TEST_F(UsbCableLinkTest, ReadErrorLine)
{
    platform.plug(cable(0));
    start();
    link->HidCtlDeviceDataError(link->DevListDevice(0), HidErrorNoDevice);
    // The code in parentheses is printed in hex, as in the feature error lines, where 32 shows as
    // 20 and 13 shows as D.
    EXPECT_EQ(link->HistoryLines().last(), QStringLiteral("READ ERROR: No such device (13)"));
}

TEST_F(UsbCableLinkTest, ReadButtonAttachesTheSegmentHandler)
{
    platform.plug(cable(0));
    start();
    link->setSegmentReading(true);
    // With segment reading on, the read button attaches the 20V handler. With it off, the next
    // click stops the reader.
    link->ReadBtnClick();
    EXPECT_TRUE(link->SelectedHidDevice()->ReportHandler() == link->report20VHandler());
    link->setSegmentReading(false);
    link->ReadBtnClick();
    EXPECT_FALSE(link->SelectedHidDevice()->HasReader());
}

TEST_F(UsbCableLinkTest, FeatureReportHasTheLengthTheCableDeclares)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> descriptor; ///< empty: the fake's, 9 feature bytes
        Report sent;
        const char* line;
    };
    // The same hex fixture format used by the descriptor test, read the same way.
    QFile fixture(testsupport::dataDir() + QStringLiteral("/hid/descriptors/usb_serial_cable.hex"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray cableBytes
        = QByteArray::fromHex(fixture.readAll().simplified().replace(' ', QByteArray()));
    // Input report of 8 bytes and a feature report of 12.
    const std::vector<uint8_t> longFeature { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x08,
        0x81, 0x02, 0x95, 0x0C, 0xB1, 0x02, 0xC0 };
    const std::vector<uint8_t> noFeature { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x08,
        0x81, 0x02, 0xC0 };
    // The feature length follows the descriptor. The cable's 6 bytes (id plus five) cut the line
    // short, 12 declared bytes are padded to 13 with the id, and a descriptor declaring none gets
    // the full ten.
    const Case cases[] = {
        { "the cable: 5 bytes after the id", { cableBytes.begin(), cableBytes.end() },
            { 0, 0x60, 0x09, 0, 0, 0x03 }, "60 09 00 00 03 " },
        { "longer: padded", longFeature, { 0, 0x60, 0x09, 0, 0, 0x03, 0, 0, 0, 0, 0, 0, 0 },
            "60 09 00 00 03 00 00 00 00 00 00 00 " },
        { "none declared: the full 10", noFeature, { 0, 0x60, 0x09, 0, 0, 0x03, 0, 0, 0, 0 },
            "60 09 00 00 03 00 00 00 00 " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.reset();
        FakeHidDeviceSpec setup = cable(0);
        setup.descriptor = c.descriptor;
        platform.plug(setup);
        start();
        link->SetFeatureClick();
        EXPECT_EQ(platform.features(setup.path), (std::vector<Report> { c.sent }));
        EXPECT_EQ(link->HistoryLines().last(), QLatin1String(c.line));
    }
}

// A failed feature write is recorded in the history as "FEATURE REPORT FAILED" with the error in
// decimal and hex. A linkProblem naming the reason and the node is raised, and no modal message is
// shown. USB Connect stays down when the write is refused but stays up when there is no read-write
// access.
TEST_F(UsbCableLinkTest, FailedFeatureReportIsToldAndNotRecordedAsSent)
{
    struct Case {
        const char* name;
        bool featureFails;
        FakeHidDeviceSpec::Access access;
        const char* history;
        const char* problem; ///< part of the message
        bool usbConDownAfter;
    };
    const Case cases[] = {
        { "refused", true, FakeHidDeviceSpec::Full, "FEATURE REPORT FAILED: Error 32 (20)",
            "did not take its line settings", true },
        { "no read-write access", false, FakeHidDeviceSpec::QueryOnly, "FEATURE REPORT FAILED: Error 13 (D)",
            "packaging/70-brenmoor5082.rules", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.reset();
        FakeHidDeviceSpec setup = cable(0);
        setup.featureFails = c.featureFails;
        setup.access = c.access;
        platform.plug(setup);
        usbConDown = false;
        start();
        QSignalSpy problems(link.get(), &UsbCableLink::linkProblem);
        link->ClearBtnClick();
        clickUsbCon();
        EXPECT_EQ(link->HistoryLines(), QStringList { QLatin1String(c.history) }) << "recorded as sent";
        ASSERT_EQ(problems.count(), 1);
        const QString text = problems.at(0).at(0).toString();
        EXPECT_TRUE(text.contains(QLatin1String(c.problem))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("/dev/hidraw0"))) << text.toStdString();
        EXPECT_EQ(usbConDown, c.usbConDownAfter);
        EXPECT_TRUE(messages.isEmpty()) << "no modal box";
    }
}

} // namespace
