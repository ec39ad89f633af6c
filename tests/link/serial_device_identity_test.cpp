// Who a serial device is, from a sysfs fixture and a by-id folder of links:
// two adapters of one model told apart by their serial numbers, one without
// a serial number, a built-in UART and a pseudo-terminal that the system
// tells nothing about; and when two identities are the same device.
#include "link/serial_device_identity.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Fixture: the device nodes and by-id links live in a temporary folder made per test, while the
// sysfs attributes come from the test data folder; places points SerialDeviceIdentity::of at both.
class SerialDeviceIdentityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QDir root(folder.path());
        // mkpath makes dev and dev/pts in one call, so the pts/5 node below can be created.
        ASSERT_TRUE(root.mkpath(QStringLiteral("dev/pts")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("by-id")));
        // The nodes are empty files. ttyUSB9 is never created, and the "nothing there" case relies
        // on that.
        for (const char* node : { "ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0", "pts/5" }) {
            QFile file(dev(node));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // The first two names differ only in their serial part. The third carries no serial. ttyS0
        // and pts/5 get no by-id link at all.
        const std::pair<const char*, const char*> links[] = {
            { "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0", "ttyUSB0" },
            { "usb-FTDI_FT232R_USB_UART_B20X9876-if00-port0", "ttyUSB1" },
            { "usb-1a86_USB_Serial-if00-port0", "ttyACM0" },
        };
        // Each by-id name is a symbolic link to its node. The test expects a lookup through the
        // link and a lookup through the node to give the same identity.
        for (const auto& [name, node] : links)
            ASSERT_TRUE(QFile::link(dev(node), byId(name)));
        places.byIdFolder = root.filePath(QStringLiteral("by-id"));
        places.sysfsRoot = testsupport::dataDir() + QStringLiteral("/serial/sysfs");
    }

    // Builds paths under the temporary folder, e.g. dev("pts/5") gives <folder>/dev/pts/5 and
    // byId(name) gives <folder>/by-id/<name>.
    QString dev(const char* node) const
    {
        return folder.filePath(QStringLiteral("dev/") + QLatin1String(node));
    }
    QString byId(const char* name) const
    {
        return folder.filePath(QStringLiteral("by-id/") + QLatin1String(name));
    }

    QTemporaryDir folder;
    SerialDeviceIdentity::Places places;
};

// Table-driven: each case looks up one path, compares all five fields and describe(), and
// SCOPED_TRACE names the case that failed.
TEST_F(SerialDeviceIdentityTest, WhatTheSystemTellsAboutEachDevice)
{
    struct Case {
        const char* name;
        QString path;
        SerialDeviceIdentity expected;
        const char* described;
    };
    // Fields are given in the order byId, vendorId, productId, serial, product, as the comparisons
    // below read them. The ttyACM0 case passes QString() for the serial.
    const SerialDeviceIdentity first { QStringLiteral("usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"),
        QStringLiteral("0403"), QStringLiteral("6001"), QStringLiteral("A10K1234"),
        QStringLiteral("FT232R USB UART") };
    // A device with a by-id name is described by that name. The UART, the pseudo-terminal and the
    // missing node all give an empty identity and the same fixed text.
    const Case cases[] = {
        { "adapter", dev("ttyUSB0"), first, "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0" },
        { "adapter by its stable name", byId("usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"), first,
            "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0" },
        { "same model, other serial number", dev("ttyUSB1"),
            { QStringLiteral("usb-FTDI_FT232R_USB_UART_B20X9876-if00-port0"), QStringLiteral("0403"),
                QStringLiteral("6001"), QStringLiteral("B20X9876"), QStringLiteral("FT232R USB UART") },
            "usb-FTDI_FT232R_USB_UART_B20X9876-if00-port0" },
        { "adapter without a serial number", dev("ttyACM0"),
            { QStringLiteral("usb-1a86_USB_Serial-if00-port0"), QStringLiteral("1a86"),
                QStringLiteral("7523"), QString(), QStringLiteral("USB Serial") },
            "usb-1a86_USB_Serial-if00-port0" },
        { "built-in UART", dev("ttyS0"), {}, "a device without a USB identity" },
        { "pseudo-terminal", dev("pts/5"), {}, "a device without a USB identity" },
        { "nothing there", dev("ttyUSB9"), {}, "a device without a USB identity" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SerialDeviceIdentity id = SerialDeviceIdentity::of(c.path, places);
        EXPECT_EQ(id.byId, c.expected.byId);
        EXPECT_EQ(id.vendorId, c.expected.vendorId);
        EXPECT_EQ(id.productId, c.expected.productId);
        EXPECT_EQ(id.serial, c.expected.serial);
        EXPECT_EQ(id.product, c.expected.product);
        EXPECT_EQ(id.describe(), QLatin1String(c.described));
    }
    // Before udev made its stable name, a device is named by its USB identity.
    QFile::remove(byId("usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"));
    // With the link gone and the same sysfs data, describe() falls back to the product name,
    // vendor:product ids and serial, here "FT232R USB UART (USB 0403:6001, serial A10K1234)".
    EXPECT_EQ(SerialDeviceIdentity::of(dev("ttyUSB0"), places).describe(),
        QStringLiteral("FT232R USB UART (USB 0403:6001, serial A10K1234)"));
}

// The cases show the rule: an identity that knew nothing when started matches anything later. A
// known one needs a field both sides know, and those fields must agree. An empty newcomer never
// matches a known one.
TEST(SerialDeviceIdentity, SameDeviceOnlyWhenWhatBothKnowAgrees)
{
    // productId is set only when vendor is non-empty, so id("", "", "") has no USB fields at all
    // and a non-empty vendor always comes with product 6001.
    const auto id = [](const char* byId, const char* vendor, const char* serial) {
        SerialDeviceIdentity i;
        i.byId = QLatin1String(byId);
        i.vendorId = QLatin1String(vendor);
        i.productId = *vendor ? QStringLiteral("6001") : QString();
        i.serial = QLatin1String(serial);
        return i;
    };
    const SerialDeviceIdentity meter = id("usb-FTDI-A", "0403", "A");
    struct Case {
        const char* name;
        SerialDeviceIdentity was;
        SerialDeviceIdentity now;
        bool same;
    };
    const Case cases[] = {
        { "the same adapter", meter, meter, true },
        { "its stable name not made yet", meter, id("", "0403", "A"), true },
        { "same model, other serial number", meter, id("usb-FTDI-B", "0403", "B"), false },
        { "other serial number, no stable name yet", meter, id("", "0403", "B"), false },
        { "a device the system tells nothing of", meter, id("", "", ""), false },
        { "stable name only, against USB only", id("usb-FTDI-A", "", ""), id("", "0403", "A"), false },
        { "started on a pseudo-terminal", id("", "", ""), id("", "", ""), true },
        { "started on a pseudo-terminal, an adapter now", id("", "", ""), meter, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The direction matters: an empty was accepts a known now (last case), but a known was
        // rejects an empty now (fifth case).
        EXPECT_EQ(c.was.sameDevice(c.now), c.same);
    }
}

} // namespace
