// The USB cable link on the fake HID platform, as its tests drive it: the
// window's buttons as plain flags, and the framer that takes its bursts.
#pragma once

#include "decode/frame_assembler.h"
#include "decode/reading_state.h"
#include "link/hid/usb_cable_link.h"
#include "support/fake_hid_platform.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

using Report = std::vector<uint8_t>; // status byte first, as the handlers get it

inline FakeHidDeviceSpec cable(int n, std::u16string product = u"USB to Serial")
{
    FakeHidDeviceSpec setup;
    setup.path = "/dev/hidraw" + std::to_string(n);
    setup.instanceId = "0003:1A86:E008.000" + std::to_string(n);
    setup.product = std::move(product);
    return setup;
}

class UsbCableLinkTest : public ::testing::Test {
protected:
    void start(const BuildVariant& variant = BuildVariant::shipped())
    {
        link = std::make_unique<UsbCableLink>(platform, variant);
        QObject::connect(link.get(), &UsbCableLink::gaveUp, [this] { usbConDown = false; });
        QObject::connect(link.get(), &UsbCableLink::segmentReadingStopped, [this] { readBtnDown = false; });
        QObject::connect(
            link.get(), &UsbCableLink::runningChanged, [this](bool running) { reviewEnabled = !running; });
        QObject::connect(
            link.get(), &UsbCableLink::information, [this](const QString& text) { messages << text; });
        // The link hands on bursts; the framer lays them out and checks them.
        framer.setModeFrameHandler([this] { modeFrames << reading.FrameText; });
        framer.setSegmentFrameHandler([this] { segmentFrames << reading.FrameText; });
        framer.setUsbFrameTextHandler([this](const QString& text) { usbText = text; });
        QObject::connect(link.get(), &UsbCableLink::modeBurst,
            [this](const QByteArray& payload) { framer.UsbModeBurst(payload); });
        QObject::connect(link.get(), &UsbCableLink::segmentBurst,
            [this](const QByteArray& payload) { framer.UsbSegmentBurst(payload); });
    }

    void clickUsbCon()
    {
        usbConDown = !usbConDown;
        if (usbConDown)
            link->start();
        else
            link->stop();
    }

    /** Feeds reports straight to the variant's handler, as the reader would. */
    void feed(const std::vector<Report>& reports, bool segment = false)
    {
        for (const Report& r : reports) {
            if (segment)
                link->HidReport20V(nullptr, 0, r.data(), uint16_t(r.size()));
            else
                link->HidReport40V(nullptr, 0, r.data(), uint16_t(r.size()));
        }
    }

    /** The three reports of one mode frame of the meter, as the cable sends them. */
    void sendFrame(const std::string& path)
    {
        platform.pushReport(path, { 0x00, 0x07, 0x34, 0x31, 0x32, 0x33, 0x34, 0x3B, 0x30, 0 });
        platform.pushReport(path, { 0x00, 0x04, 0x30, 0x3A, 0x0D, 0x0A, 0, 0, 0, 0 });
        platform.pushReport(path, { 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0 });
    }

    void TearDown() override
    {
        link.reset();
        EXPECT_EQ(platform.openHandles(), 0);
    }

    FakeHidPlatform platform;
    ReadingState reading;
    FrameAssembler framer { reading };
    QString usbText; ///< what the window's USBtxt shows: the last USB frame's text
    std::unique_ptr<UsbCableLink> link;
    bool usbConDown = false;
    bool readBtnDown = false;
    bool reviewEnabled = true;
    QStringList messages;
    QStringList modeFrames;
    QStringList segmentFrames;
};

} // namespace testsupport
