// UsbCableLink and hot-plug: the cable in use unplugged and plugged back,
// other devices coming and going, stale reports and closing mid-report.
#include "link/hid/hid_device.h"
#include "link/hid/hid_device_controller.h"
#include "support/test_paths.h"
#include "support/usb_cable_link_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using testsupport::cable;
using testsupport::Report;
using testsupport::UsbCableLinkTest;
using testsupport::waitUntil;

// The cable at hidraw1 is chosen by name over the keyboard. It is then unplugged while reading and
// plugged back under a new instance id at the same path, and the link must take it up again on its
// own.
TEST_F(UsbCableLinkTest, HotPlugWhileConnected)
{
    platform.plug(cable(0, u"Keyboard"));
    platform.plug(cable(1));
    start();
    QSignalSpy lost(link.get(), &UsbCableLink::cableLost);
    QSignalSpy restored(link.get(), &UsbCableLink::cableRestored);
    clickUsbCon();
    const std::string path = "/dev/hidraw1";
    sendFrame(path);
    // Waiting for a decoded frame makes sure the unplug hits a link that was really reading.
    ASSERT_TRUE(waitUntil([&] { return modeFrames.size() == 1; }));

    // Unplugged while connected: reported, handler gone, USB Connect stays down.
    platform.unplug(path);
    // plug and unplug only change the fake's device list; notifyChange is what delivers the
    // hot-plug event to the link.
    platform.notifyChange();
    EXPECT_EQ(link->HistoryLines().last(), QStringLiteral("Removal of USB to Serial"));
    EXPECT_EQ(link->DevListLines(), (QStringList { "Keyboard" }));
    EXPECT_EQ(link->SelectedHidDevice(), nullptr);
    EXPECT_TRUE(usbConDown);
    EXPECT_TRUE(link->WaitingForCable());
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(reviewEnabled) << "still connected, only waiting";

    // Plugged back in as a new instance: listed, selected, configured and
    // read again without a click.
    FakeHidDeviceSpec back = cable(1);
    // Only the instance id differs from the cable that left, so the old entry cannot simply be
    // reused.
    back.instanceId = "0003:1A86:E008.0009";
    platform.plug(back);
    platform.notifyChange();
    const QStringList& history = link->HistoryLines();
    ASSERT_GE(history.size(), 2);
    EXPECT_EQ(history[history.size() - 2], QStringLiteral("Arrival of USB to Serial"));
    // The arrival line comes just before the feature line, so the returning cable is configured
    // straight after it is listed.
    EXPECT_EQ(history.last(), QStringLiteral("60 09 00 00 03 00 00 00 00 "));
    EXPECT_EQ(platform.features(path).size(), 1u) << "the cable that came back was configured";
    EXPECT_EQ(link->DevListSelected(), 1);
    // Both listed devices are claimed again, and none is still counted as unplugged.
    EXPECT_EQ(link->HidCtl().ClaimedCount(), 2);
    EXPECT_EQ(link->HidCtl().UnpluggedCount(), 0);
    EXPECT_FALSE(link->WaitingForCable());
    EXPECT_EQ(restored.count(), 1);
    EXPECT_TRUE(messages.isEmpty());
    sendFrame(path);
    EXPECT_TRUE(waitUntil([&] { return modeFrames.size() == 2; }));

    // Up and down again, and readings flow.
    clickUsbCon();
    clickUsbCon();
    EXPECT_TRUE(usbConDown);
    // Reports reach only a reader that is there: wait for it.
    ASSERT_TRUE(waitUntil([&] { return platform.readHandles(path) == 1; }));
    sendFrame(path);
    EXPECT_TRUE(waitUntil([&] { return modeFrames.size() == 3; }));
    EXPECT_EQ(modeFrames.last(), QStringLiteral("A41234B00AD"));
}

TEST_F(UsbCableLinkTest, UnrelatedHotPlugLeavesAWorkingLinkAlone)
{
    platform.plug(cable(0));
    start();
    QSignalSpy lost(link.get(), &UsbCableLink::cableLost);
    clickUsbCon();
    THidDevice* const cableDevice = link->SelectedHidDevice();
    // The THidDevice pointer is kept so the checks below can tell whether hot-plug replaced the
    // cable's object.
    ASSERT_TRUE(cableDevice && cableDevice->HasReader());
    sendFrame("/dev/hidraw0");
    ASSERT_TRUE(waitUntil([&] { return modeFrames.size() == 1; }));

    FakeHidDeviceSpec mouse = cable(5, u"Bluetooth Mouse");
    mouse.identity = { 0x046D, 0xB016, 1 };
    // After each hot-plug step, the cable must keep the same object, handler and reader. It must
    // also have had only its one feature write, and no loss may be signalled.
    const auto expectUntouched = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(link->SelectedHidDevice(), cableDevice) << "the cable's object was replaced";
        EXPECT_EQ(link->DevListDevice(link->DevListSelected()), cableDevice);
        EXPECT_TRUE(cableDevice->ReportHandler() == link->report40VHandler());
        EXPECT_TRUE(cableDevice->HasReader());
        EXPECT_EQ(platform.features("/dev/hidraw0").size(), 1u) << "configured again";
        EXPECT_EQ(lost.count(), 0);
    };
    // A frame is half through when the mouse comes: it still completes.
    platform.pushReport("/dev/hidraw0", { 0x00, 0x07, 0x34, 0x31, 0x32, 0x33, 0x34, 0x3B, 0x30, 0 });
    // Four reports taken means this first half of a frame has reached the link before the mouse
    // arrives.
    ASSERT_TRUE(waitUntil([&] { return platform.reportsTaken("/dev/hidraw0") == 4; }));
    platform.plug(mouse);
    platform.notifyChange();
    expectUntouched("mouse arrived");
    EXPECT_EQ(link->DevListLines(), (QStringList { "USB to Serial", "Bluetooth Mouse" }));
    // The rest of the frame, then an empty report, must complete the frame that was begun before
    // the hot-plug.
    platform.pushReport("/dev/hidraw0", { 0x00, 0x04, 0x30, 0x3A, 0x0D, 0x0A, 0, 0, 0, 0 });
    platform.pushReport("/dev/hidraw0", { 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0 });
    EXPECT_TRUE(waitUntil([&] { return modeFrames.size() == 2; }));

    platform.unplug(mouse.path);
    platform.notifyChange();
    expectUntouched("mouse gone");
    EXPECT_EQ(link->DevListLines(), (QStringList { "USB to Serial" }));
    sendFrame("/dev/hidraw0");
    EXPECT_TRUE(waitUntil([&] { return modeFrames.size() == 3; }));
}

// Each case rebuilds the link and the cable, connects, unplugs, then plugs in a device with a new
// instance id. It is taken up only when product and serial match, and not when USB Connect was
// raised while waiting.
TEST_F(UsbCableLinkTest, OnlyTheSameCableIsTakenUpAgain)
{
    struct Case {
        const char* name;
        std::u16string serialBefore;
        std::u16string product;
        std::u16string serialAfter;
        bool raiseFirst; ///< USB Connect raised while the cable is away
        bool takenUp;
    };
    const Case cases[] = {
        { "same cable, no serial number", u"", u"USB to Serial", u"", false, true },
        { "same serial number", u"A1", u"USB to Serial", u"A1", false, true },
        { "another serial number", u"A1", u"USB to Serial", u"B2", false, false },
        { "another product", u"", u"USB Keyboard", u"", false, false },
        { "USB Connect raised meanwhile", u"", u"USB to Serial", u"", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.reset();
        platform.unplug("/dev/hidraw0");
        FakeHidDeviceSpec before = cable(0);
        before.hasSerial = !c.serialBefore.empty();
        before.serial = c.serialBefore;
        platform.plug(before);
        usbConDown = false;
        start();
        // A serial number keeps the cable from being picked by name: pick it by hand.
        link->SetDevListSelected(0);
        clickUsbCon();
        ASSERT_TRUE(link->SelectedHidDevice());
        QSignalSpy cancelled(link.get(), &UsbCableLink::waitingCancelled);

        platform.unplug("/dev/hidraw0");
        platform.notifyChange();
        ASSERT_TRUE(link->WaitingForCable());
        if (c.raiseFirst) {
            clickUsbCon();
            EXPECT_FALSE(link->WaitingForCable());
            EXPECT_EQ(cancelled.count(), 1);
            EXPECT_TRUE(reviewEnabled);
            EXPECT_TRUE(messages.isEmpty()) << "raising it is no error";
        }
        FakeHidDeviceSpec after = cable(0, c.product);
        after.instanceId = "0003:1A86:E008.0042";
        after.hasSerial = !c.serialAfter.empty();
        after.serial = c.serialAfter;
        platform.plug(after);
        platform.notifyChange();
        // Waiting goes on only when the new device was not taken and raising USB Connect has not
        // already ended the wait.
        EXPECT_EQ(link->WaitingForCable(), !c.takenUp && !c.raiseFirst);
        THidDevice* device = link->DevListDevice(0);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->HasReader(), c.takenUp);
        // A cable that is taken up gets one feature report; a device that is left alone gets none.
        EXPECT_EQ(platform.features("/dev/hidraw0").size(), c.takenUp ? 1u : 0u);
    }
}

// Half a frame arrives and then the link is stopped. A whole frame is sent while it is stopped,
// and the tail of a frame is pushed after reconnecting. None of that may be joined into a reading.
TEST_F(UsbCableLinkTest, StaleReportsAreNotTakenForCurrentReadings)
{
    platform.plug(cable(0));
    start();
    const std::string path = "/dev/hidraw0";
    clickUsbCon();
    ASSERT_TRUE(waitUntil([&] { return platform.readHandles(path) == 1; }));
    // Half a frame, then the link is stopped.
    platform.pushReport(path, { 0x00, 0x07, 0x34, 0x31, 0x32, 0x33, 0x34, 0x3B, 0x30, 0 });
    ASSERT_TRUE(waitUntil([&] { return link->UsbFrameOpen(); }));
    clickUsbCon();
    // readHandles counts handles blocked in a read, so it drops to 0 once nobody reads.
    EXPECT_EQ(platform.readHandles(path), 0) << "the read handle stays open while nobody reads";

    // The meter goes on sending while the link is stopped.
    sendFrame(path);
    clickUsbCon();
    ASSERT_TRUE(waitUntil([&] { return platform.readHandles(path) == 1; }));
    platform.pushReport(path, { 0x00, 0x04, 0x30, 0x3A, 0x0D, 0x0A, 0, 0, 0, 0 });
    platform.pushReport(path, { 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0 });
    // Events run for a while so that a wrongly joined frame would have time to be decoded.
    testsupport::runEventsFor(200);
    EXPECT_TRUE(modeFrames.isEmpty())
        << "a frame from before the connect was decoded: " << modeFrames.join(QLatin1Char(' ')).toStdString();

    // A complete frame after the reconnect is decoded, which shows the reader still works.
    sendFrame(path);
    EXPECT_TRUE(waitUntil([&] { return modeFrames.size() == 1; }));
}

// The link is destroyed while its reader holds a taken report for the UI thread. Afterwards, every
// handle the fake opened must be closed.
TEST_F(UsbCableLinkTest, ClosingWhileAReportWaitsForTheUiThread)
{
    platform.plug(cable(0));
    start();
    clickUsbCon();
    platform.pushReport("/dev/hidraw0", { 0x00, 0x01, 0x30, 0, 0, 0, 0, 0, 0, 0 });
    ASSERT_TRUE(waitUntil([&] { return platform.reportsTaken("/dev/hidraw0") == 1; }));
    link.reset(); // the reader is waiting in its hand-over
    // Running events lets anything the reader queued before the destruction be delivered with the
    // link already gone.
    testsupport::runEventsFor(30);
    EXPECT_EQ(platform.openHandles(), 0);
}

} // namespace
