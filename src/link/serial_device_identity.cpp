/*
 * Learns which physical device a serial path leads to. It resolves the path to its canonical node
 * and takes the first by-id link, in name order, that resolves to the same node. It then climbs
 * from the tty's sysfs class folder to the nearest ancestor with an idVendor file and reads the
 * USB attributes there. sameDevice compares two such identities part by part, and describe names
 * one, preferring the by-id name.
 */
#include "link/serial_device_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A missing or unreadable attribute gives an empty string, which the rest of this code treats as
// unknown; trimming drops the trailing newline that sysfs values carry.
QString attribute(const QDir& dir, const char* name)
{
    QFile file(dir.filePath(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace

bool SerialDeviceIdentity::sameDevice(const SerialDeviceIdentity& other) const
{
    // An identity that knows nothing matches any other, so a device without by-id name or USB data
    // is taken up again by its path alone.
    if (!isKnown())
        return true;
    // Two identities with no known part in common differ: one with only byId "x" and one with only
    // vendorId "0403" give false.
    bool common = false;
    if (!byId.isEmpty() && !other.byId.isEmpty()) {
        if (byId != other.byId)
            return false;
        common = true;
    }
    if (!vendorId.isEmpty() && !other.vendorId.isEmpty()) {
        // An empty serial on both sides compares equal, so adapters without a serial number match
        // on vendor and product alone.
        if (vendorId != other.vendorId || productId != other.productId || serial != other.serial)
            return false;
        common = true;
    }
    return common;
}

QString SerialDeviceIdentity::describe() const
{
    if (!byId.isEmpty())
        return byId;
    if (vendorId.isEmpty())
        return QStringLiteral("a device without a USB identity");
    QString usb = QStringLiteral("USB %1:%2").arg(vendorId, productId);
    if (!serial.isEmpty())
        usb += QStringLiteral(", serial %1").arg(serial);
    return product.isEmpty() ? usb : QStringLiteral("%1 (%2)").arg(product, usb);
}

SerialDeviceIdentity SerialDeviceIdentity::of(const QString& devicePath, const Places& places)
{
    SerialDeviceIdentity id;
    // canonicalFilePath is empty for a path that does not exist, so a vanished device yields an
    // empty identity.
    const QString device = QFileInfo(devicePath).canonicalFilePath();
    if (device.isEmpty())
        return id;
    // Sorted, so a device with several names always gets the same one.
    const QDir byIdFolder(places.byIdFolder);
    for (const QFileInfo& link :
        byIdFolder.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (link.canonicalFilePath() == device) {
            id.byId = link.fileName();
            break;
        }
    }
    // The tty's folder in sysfs lies below the USB device it belongs to:
    // the nearest folder above it with an idVendor.
    const QString tty
        = QFileInfo(QStringLiteral("%1/class/tty/%2").arg(places.sysfsRoot, QFileInfo(device).fileName()))
              .canonicalFilePath();
    if (tty.isEmpty())
        return id;
    // Stopping at the "devices" folder or the root keeps a tty without a USB ancestor, such as a
    // built-in UART, from picking up attributes from an unrelated folder.
    for (QDir dir(tty); dir.cdUp() && dir.dirName() != QLatin1String("devices") && !dir.isRoot();) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("idVendor")))) {
            id.vendorId = attribute(dir, "idVendor");
            id.productId = attribute(dir, "idProduct");
            id.serial = attribute(dir, "serial");
            id.product = attribute(dir, "product");
            break;
        }
    }
    return id;
}
