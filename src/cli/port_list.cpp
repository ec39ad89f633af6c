/*
 * Builds the tab-separated lines that list the ports a run can use. COM1 to COM4 come first, for
 * their device paths that exist. Other serial ports follow, unless they were already listed under
 * a COM name. Last come "usb" lines for HID devices whose product text is the cable's name, and
 * only when a HID platform is given.
 */
#include "cli/port_list.h"

#include "base/build_variant.h"
#include "link/com_port_device_map.h"
#include "link/hid/hid_device.h"
#include "link/hid/usb_cable_link.h"
#include "link/serial_port_listing.h"

#include <QFileInfo>

QStringList portListLines(const ComPortDeviceMap& com, const SerialPortListing& serial, HidPlatform* hid)
{
    QStringList lines;
    QStringList comPaths;
    // n runs from 1 to 4 and maps to TComPortNumber n-1, the same numbering that comPortNumber in
    // the run uses.
    for (int n = 1; n <= 4; ++n) {
        const QString path = com.devicePath(static_cast<TComPortNumber>(n - 1));
        const QFileInfo device(path);
        if (!device.exists())
            continue;
        QString line = QStringLiteral("COM%1\t%2").arg(n).arg(path);
        const QString variable = QStringLiteral("BRENMOOR_COM%1").arg(n);
        // A COM name mapped away from its default, such as COM2 at /dev/ttyUSB0, gets its variable
        // name appended, here "(BRENMOOR_COM2)".
        if (path != QStringLiteral("/dev/ttyS%1").arg(n - 1))
            line += QStringLiteral("\t(%1)").arg(variable);
        lines << line;
        // Canonical paths let a serial port reached through a link match the COM entry it
        // duplicates.
        comPaths << device.canonicalFilePath();
    }
    for (const SerialPortEntry& port : serial.ports()) {
        if (!comPaths.contains(QFileInfo(port.devicePath()).canonicalFilePath())) // listed as COMn already
            lines << QStringLiteral("%1\t%2").arg(port.devicePath(), port.menuText());
    }

    if (hid) {
        // The cable link lists every HID device; the meter's cables are the
        // ones named as the cable is picked.
        UsbCableLink link(*hid, BuildVariant::shipped());
        // Each row index is valid in both DevListLines and DevListDevice.
        for (int row = 0; row < link.DevListLines().size(); ++row) {
            THidDevice* device = link.DevListDevice(row);
            if (device && device->ProductText() == UsbCableLink::cableName())
                lines << QStringLiteral("usb\t%1").arg(link.DevListLines()[row]);
        }
    }
    return lines;
}
