#pragma once

#include <QString>

/**
 * Who a serial device is, as far as the system tells: its stable name under
 * /dev/serial/by-id/ and the USB vendor, product and serial number of the
 * adapter behind it, from sysfs. Built-in UARTs and pseudo-terminals have
 * neither, and are told apart by their path alone.
 */
struct SerialDeviceIdentity {
    QString byId; ///< file name under /dev/serial/by-id/ that leads to the device
    QString vendorId; ///< USB vendor id, e.g. "0403"
    QString productId; ///< USB product id, e.g. "6001"
    QString serial; ///< USB serial number; empty when the adapter has none
    QString product; ///< USB product name, to name the device (not compared)

    /** Whether the system told anything about the device. */
    bool isKnown() const { return !byId.isEmpty() || !vendorId.isEmpty(); }
    /**
     * Whether @p other is the same device: each part both know agrees, and
     * they know one part in common (a by-id name may appear a moment after
     * its device, so a missing one is not a difference by itself). A device
     * this one knows nothing of is the same when it is at the same path.
     */
    bool sameDevice(const SerialDeviceIdentity& other) const;
    /**
     * "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0", else "FT232R USB UART
     * (USB 0403:6001, serial A10K1234)", else "a device without a USB
     * identity".
     */
    QString describe() const;

    /** Where the system tells about devices; tests point them at fixture folders. */
    struct Places {
        QString byIdFolder = QStringLiteral("/dev/serial/by-id");
        QString sysfsRoot = QStringLiteral("/sys");
    };
    /** The identity of the device at @p devicePath (which may be a link to it). */
    static SerialDeviceIdentity of(const QString& devicePath, const Places& places);
    static SerialDeviceIdentity of(const QString& devicePath) { return of(devicePath, Places {}); }
};
