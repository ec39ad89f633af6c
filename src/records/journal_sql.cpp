/*
 * Wraps the Qt SQL calls so that every failure becomes a JournalStoreError, and converts row
 * values to and from their stored form. exec, value and prepare all report through fail(), which
 * takes SQLite's own message when there is one and sets the damaged flag from the primary result
 * code. frameValue and frameFrom form a pair: frameFrom tells packed frames from plain text by the
 * stored type. storedStamp and stampFrom keep the instant and the offset in minutes side by side.
 */
#include "records/journal_sql.h"

#include "records/journal_store.h"

#include <QSqlError>

namespace {

// SQLite's primary result codes that mean the file itself is unusable.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

bool isDamage(const QSqlError& error)
{
    // Extended result codes carry the primary code in their low byte; for example 11 | (3 << 8) =
    // 779 reduces to 11.
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    return code == kSqliteCorrupt || code == kSqliteNotADatabase;
}

int hexDigit(QChar c)
{
    // Only digits and upper-case A to F count, so a frame with lower-case hex is stored as text.
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

namespace JournalSql {

void fail(const QSqlError& error)
{
    QString reason = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    throw JournalStoreError { reason, isDamage(error) };
}

void exec(QSqlQuery& query)
{
    if (!query.exec())
        fail(query.lastError());
}

void exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q.lastError());
}

QVariant value(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q.lastError());
    return q.next() ? q.value(0) : QVariant();
}

QSqlQuery prepare(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(q.lastError());
    return q;
}

QVariant text(const QString& s)
{
    // A null QString would be bound as SQL NULL and break the NOT NULL text columns, so it becomes
    // an empty text.
    return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
}

StoredStamp storedStamp(const QDateTime& stamp)
{
    if (!stamp.isValid())
        return { QVariant(QMetaType(QMetaType::LongLong)), 0 };
    // Asking a local date-time for its instant and then for its offset would
    // look the zone up twice; the wall clock read as UTC minus the instant
    // is the offset.
    const qint64 msecs = stamp.toMSecsSinceEpoch();
    // Example: 10:00 local time at UTC+2 is the instant 08:00Z. The wall clock read as UTC is
    // 10:00Z, and 2 h gives an offset of 120 minutes.
    const qint64 wall = QDateTime(stamp.date(), stamp.time(), Qt::UTC).toMSecsSinceEpoch();
    return { QVariant(msecs), int((wall - msecs) / 1000 / 60) };
}

QVariant frameValue(const QString& frame)
{
    // The length has to fit in one byte, so longer frames stay as text.
    if (frame.size() > 255)
        return text(frame);
    // Example: "A3F" packs into 3 bytes: 0x03, 0xA3, 0xF0. The length byte is what stops the
    // padding nibble from being read back.
    QByteArray packed(1 + (frame.size() + 1) / 2, '\0');
    packed[0] = char(frame.size());
    for (qsizetype i = 0; i < frame.size(); ++i) {
        const int digit = hexDigit(frame[i]);
        // Any character that is not hex drops the partly packed bytes and stores the whole text.
        if (digit < 0)
            return text(frame);
        packed[1 + i / 2] = char(packed[1 + i / 2] | (i % 2 ? digit : digit << 4));
    }
    return packed;
}

QString frameFrom(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QByteArray)
        return stored.toString();
    const QByteArray packed = stored.toByteArray();
    static const char digits[] = "0123456789ABCDEF";
    // An empty array reads as length 0, which gives an empty frame.
    const int size = packed.isEmpty() ? 0 : quint8(packed[0]);
    QString frame(size, QChar());
    // The bound on packed.size() stops reading at the data's end when the length byte claims more
    // digits than are stored.
    for (int i = 0; i < size && 1 + i / 2 < packed.size(); ++i) {
        const int byte = quint8(packed[1 + i / 2]);
        frame[i] = QLatin1Char(digits[i % 2 ? byte & 0x0F : byte >> 4]);
    }
    return frame;
}

QDateTime stampFrom(const QVariant& ms, int minutes)
{
    if (ms.isNull())
        return {};
    // The offset is given to Qt in seconds, hence minutes × 60.
    return QDateTime::fromMSecsSinceEpoch(ms.toLongLong(), Qt::OffsetFromUTC, minutes * 60);
}

} // namespace JournalSql
