// The USB cable link through the real window on the fake HID platform.
#include "app/link_health_view.h"
#include "app/tfcomm.h"
#include "link/hid/hid_device.h"
#include "link/hid/usb_cable_link.h"
#include "support/fake_hid_platform.h"
#include "support/scripted_asker.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The texts expected in the boxes: NotConnected when USB Connect finds no cable, MeterSilent when
// the watchdog gives up on a silent meter.
const QString NotConnected
    = QStringLiteral("USB interface cable is not securely connected, please check and re-try.");
const QString MeterSilent
    = QStringLiteral("USB interface cable is securely connected, please check if the meter is ready.");

// A fake HID device at /dev/hidraw<n> whose instance id ends in n. Tests give a returning cable a
// new instanceId to model it coming back on the same path.
FakeHidDeviceSpec device(int n, std::u16string product)
{
    FakeHidDeviceSpec setup;
    setup.path = "/dev/hidraw" + std::to_string(n);
    setup.instanceId = "0003:1A86:E008.000" + std::to_string(n);
    setup.product = std::move(product);
    return setup;
}

// Builds TFCOMM directly with the shipped variant, a scripted asker and the fake platform. Devices
// are plugged before the window exists, so its start-up lists them.
class TfcommUsbTest : public ::testing::Test {
protected:
    void open(std::initializer_list<FakeHidDeviceSpec> devices)
    {
        // platform is a raw pointer into the fake, which the window then owns, so it is valid only
        // while window lives; open must be called again after window.reset().
        auto fake = std::make_unique<FakeHidPlatform>();
        platform = fake.get();
        for (const FakeHidDeviceSpec& setup : devices)
            platform->plug(setup);
        auto asker = std::make_unique<testsupport::ScriptedAsker>();
        // The asker shares its record vector, so asked stays readable after the asker itself has
        // moved into the window.
        asked = asker->asked;
        window = std::make_unique<TFCOMM>(BuildVariant::shipped(), std::move(asker), std::move(fake));
        // Stopped so that only the tests' own ConTimerTimer calls drive the watchdog and the
        // timing stays fixed.
        window->ConTimer->stop(); // the tests tick it themselves
        asked->clear(); // start-up's box about a missing records table is not looked at here
    }

    QStringList listLines(QListWidget* list) const
    {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    std::unique_ptr<TFCOMM> window;
    FakeHidPlatform* platform = nullptr;
    std::shared_ptr<std::vector<testsupport::ScriptedAsker::Asked>> asked;
};

TEST_F(TfcommUsbTest, ListsAndPicksTheCableAtStart)
{
    // With a keyboard listed first, start-up must still select the USB to Serial row, and the list
    // must not show inside the client area.
    open({ device(0, u"Keyboard"), device(1, u"USB to Serial") });
    EXPECT_EQ(listLines(window->usb().DevListBox), (QStringList { "Keyboard", "USB to Serial" }));
    EXPECT_EQ(window->usb().DevListBox->currentRow(), 1);
    EXPECT_FALSE(window->usb().DevListBox->isVisible()
        && window->usb().DevListBox->geometry().left() < TFCOMM::ClientWidth);
    EXPECT_TRUE(asked->empty());
}

TEST_F(TfcommUsbTest, UsbConnectDownAndUp)
{
    open({ device(0, u"USB to Serial") });
    window->connection().USBCon->click();
    EXPECT_TRUE(window->connection().USBCon->isChecked());
    EXPECT_FALSE(window->recording().RecordNew->isEnabled());
    // On connect, the current history line shows the configuration bytes sent to the cable.
    EXPECT_EQ(
        window->usb().HistoryListBox->currentItem()->text(), QStringLiteral("60 09 00 00 03 00 00 00 00 "));
    THidDevice* cable = window->usbLink()->SelectedHidDevice();
    ASSERT_NE(cable, nullptr);
    EXPECT_TRUE(cable->HasReader());

    // Three reports together carry one frame, which the window must show as A41234B00AD in both
    // USBtxt and the reading.
    platform->pushReport("/dev/hidraw0", { 0, 0x07, 0x34, 0x31, 0x32, 0x33, 0x34, 0x3B, 0x30, 0 });
    platform->pushReport("/dev/hidraw0", { 0, 0x04, 0x30, 0x3A, 0x0D, 0x0A, 0, 0, 0, 0 });
    platform->pushReport("/dev/hidraw0", { 0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0 });
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return window->usb().USBtxt->text() == QLatin1String("A41234B00AD"); }));
    EXPECT_EQ(window->reading().FrameText, QStringLiteral("A41234B00AD"));

    // The second click takes the link down: the toggle is raised, the review button is enabled
    // again and the cable's reader is removed.
    window->connection().USBCon->click();
    EXPECT_FALSE(window->connection().USBCon->isChecked());
    EXPECT_TRUE(window->recording().RecordNew->isEnabled());
    EXPECT_FALSE(cable->HasReader());

    window->usb().ClearBtn->click();
    EXPECT_EQ(window->usb().HistoryListBox->count(), 0);
}

TEST_F(TfcommUsbTest, UsbConnectWithoutCable)
{
    // With no device at all, USB Connect stays raised and one information box says the cable is
    // not connected.
    open({});
    window->connection().USBCon->click();
    EXPECT_FALSE(window->connection().USBCon->isChecked());
    ASSERT_EQ(asked->size(), 1u);
    EXPECT_EQ(asked->at(0).text, NotConnected);
    EXPECT_EQ(asked->at(0).icon, QMessageBox::Information);
}

TEST_F(TfcommUsbTest, ComConnectRaisesUsbConnectButKeepsTheReader)
{
    open({ device(0, u"USB to Serial") });
    // The test expects COM Connect to raise USB Connect while the selected cable keeps its reader.
    window->connection().USBCon->click();
    window->connection().COMCon->click();
    EXPECT_FALSE(window->connection().USBCon->isChecked());
    EXPECT_TRUE(window->usbLink()->SelectedHidDevice()->HasReader());
}

TEST_F(TfcommUsbTest, WatchdogOnTheConnectionTimer)
{
    open({ device(0, u"USB to Serial") });
    window->connection().USBCon->click();
    const std::vector<uint8_t> idle { 0x00 };
    // Each idle report is a single zero byte passed with no device. idleReports(1899) followed by
    // three ticks must keep the link; one more idle report and three ticks must drop it. So the
    // count carries over from the earlier ticks, and the 1900th idle report is the one that trips
    // it.
    const auto idleReports = [&](int n) {
        for (int i = 0; i < n; ++i)
            window->usbLink()->HidReport40V(nullptr, 0, idle.data(), 1);
    };
    const auto threeTicks = [&] {
        for (int i = 0; i < 3; ++i)
            window->ConTimerTimer();
    };
    idleReports(1899);
    threeTicks();
    EXPECT_TRUE(window->connection().USBCon->isChecked());
    EXPECT_TRUE(asked->empty());

    idleReports(1);
    threeTicks();
    EXPECT_FALSE(window->connection().USBCon->isChecked());
    ASSERT_EQ(asked->size(), 1u);
    EXPECT_EQ(asked->at(0).text, MeterSilent);
    EXPECT_FALSE(window->usbLink()->SelectedHidDevice()->HasReader());
    // Further ticks after the drop must not ask the box again.
    threeTicks();
    EXPECT_EQ(asked->size(), 1u);
}

TEST_F(TfcommUsbTest, HotPlugFollowsTheLists)
{
    open({ device(0, u"USB to Serial") });
    window->connection().USBCon->click();
    // Unplugging the cable empties the device list and logs the removal in the history.
    platform->unplug("/dev/hidraw0");
    platform->notifyChange();
    EXPECT_EQ(window->usb().DevListBox->count(), 0);
    EXPECT_EQ(
        window->usb().HistoryListBox->currentItem()->text(), QStringLiteral("Removal of USB to Serial"));

    FakeHidDeviceSpec back = device(0, u"USB to Serial");
    // A new instance id on the same path: the cable must be listed, selected and configured again,
    // with the Arrival line just before the configuration bytes.
    back.instanceId = "0003:1A86:E008.0011";
    platform->plug(back);
    platform->notifyChange();
    EXPECT_EQ(window->usb().DevListBox->currentRow(), 0);
    const QStringList history = listLines(window->usb().HistoryListBox);
    ASSERT_GE(history.size(), 2);
    EXPECT_EQ(history[history.size() - 2], QStringLiteral("Arrival of USB to Serial"));
    EXPECT_EQ(
        window->usb().HistoryListBox->currentItem()->text(), QStringLiteral("60 09 00 00 03 00 00 00 00 "))
        << "the cable that came back was configured again";

    // After the cable was taken up again, the test expects it to keep its reader through an
    // up-and-down cycle.
    window->connection().USBCon->click(); // up
    window->connection().USBCon->click(); // down again
    EXPECT_TRUE(window->usbLink()->SelectedHidDevice()->HasReader());
}

TEST_F(TfcommUsbTest, UnpluggedCableIsShownAndTakenUpAgain)
{
    open({ device(0, u"USB to Serial") });
    window->connection().USBCon->click();
    // 0x30 | digit sets the fifth data byte, so sendFrame(5) must show A41235B00AD.
    const auto sendFrame = [&](uint8_t digit) {
        platform->pushReport(
            "/dev/hidraw0", { 0, 0x07, 0x34, 0x31, 0x32, 0x33, uint8_t(0x30 | digit), 0x3B, 0x30, 0 });
        platform->pushReport("/dev/hidraw0", { 0, 0x04, 0x30, 0x3A, 0x0D, 0x0A, 0, 0, 0, 0 });
        platform->pushReport("/dev/hidraw0", { 0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0 });
    };
    sendFrame(4);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return window->reading().FrameText == QLatin1String("A41234B00AD"); }));
    EXPECT_FALSE(window->readingShownStale());

    // An unplug while connected counts as a loss, not a stop. The toggle stays checked, the
    // tooltip says when the link was lost, the reading looks stale, and a notice is shown instead
    // of a box.
    platform->unplug("/dev/hidraw0");
    platform->notifyChange();
    EXPECT_TRUE(LinkHealthView::showsLost(window->connection().USBCon));
    EXPECT_TRUE(window->connection().USBCon->toolTip().startsWith(QStringLiteral("Link lost at ")))
        << window->connection().USBCon->toolTip().toStdString();
    EXPECT_TRUE(window->connection().USBCon->isChecked());
    EXPECT_TRUE(window->readingShownStale());
    EXPECT_TRUE(window->usbNotice().isShowing());
    EXPECT_TRUE(asked->empty()) << "no box while nobody may be watching";

    // The same path with a new instance id is taken up again without a click, and the tooltip then
    // says when it came back.
    FakeHidDeviceSpec back = device(0, u"USB to Serial");
    back.instanceId = "0003:1A86:E008.0012";
    platform->plug(back);
    platform->notifyChange();
    EXPECT_FALSE(LinkHealthView::showsLost(window->connection().USBCon));
    EXPECT_TRUE(window->connection().USBCon->toolTip().contains(QStringLiteral("back at")));
    EXPECT_FALSE(window->usbNotice().isShowing());
    sendFrame(5);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return window->reading().FrameText == QLatin1String("A41235B00AD"); }));
    EXPECT_FALSE(window->readingShownStale());
    EXPECT_TRUE(asked->empty());

    // Unplugged again, and this time USB Connect is raised while it is away.
    platform->unplug("/dev/hidraw0");
    platform->notifyChange();
    ASSERT_TRUE(window->usbLink()->WaitingForCable());
    // Raising USB Connect while waiting for the cable ends the wait and gives back the stopped
    // look, with the review buttons enabled.
    window->connection().USBCon->click();
    EXPECT_FALSE(window->usbLink()->WaitingForCable());
    EXPECT_FALSE(LinkHealthView::showsLost(window->connection().USBCon));
    EXPECT_FALSE(window->readingShownStale());
    EXPECT_TRUE(window->recording().RecordNew->isEnabled()) << "the review buttons stayed locked";
    EXPECT_TRUE(asked->empty());
}

TEST_F(TfcommUsbTest, CableTroubleIsToldWithoutAModalBox)
{
    struct Case {
        const char* name;
        bool featureFails;
        FakeHidDeviceSpec::Access access;
        const char* inNotice;
    };
    const Case cases[] = {
        { "feature report refused", true, FakeHidDeviceSpec::Full, "did not take its line settings" },
        { "no read-write access", false, FakeHidDeviceSpec::QueryOnly, "udevadm control --reload-rules" },
    };
    // Each case rebuilds the window with one faulty cable: a refused feature report, or access
    // that allows queries only. Both cases must show a notice with the case's hint and a history
    // line starting FEATURE REPORT FAILED, and neither may ask a box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        FakeHidDeviceSpec cable = device(0, u"USB to Serial");
        cable.featureFails = c.featureFails;
        cable.access = c.access;
        open({ cable });
        window->connection().USBCon->click();
        EXPECT_TRUE(window->usbNotice().isShowing());
        EXPECT_TRUE(window->usbNotice().text().contains(QLatin1String(c.inNotice)))
            << window->usbNotice().text().toStdString();
        EXPECT_TRUE(window->usb().HistoryListBox->currentItem()->text().startsWith(
            QStringLiteral("FEATURE REPORT FAILED")));
        EXPECT_TRUE(asked->empty());
    }
}

TEST_F(TfcommUsbTest, InfoShowsTheSelectedDevice)
{
    open({ device(0, u"USB to Serial") });
    // Info asks one box for the selected device, naming its VID and PID and its read and write
    // access.
    window->usb().InfoBtn->click();
    ASSERT_EQ(asked->size(), 1u);
    EXPECT_TRUE(asked->at(0).text.contains(QStringLiteral("VID=1A86 PID=E008")));
    EXPECT_TRUE(asked->at(0).text.contains(QStringLiteral("read and write")));
}

} // namespace
