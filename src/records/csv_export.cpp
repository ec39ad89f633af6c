/*
 * Builds the CSV export: field quoting, the date-time and value texts, single lines and
 * whole-table output. write checks that the snapshot has every needed field, writes the header
 * from columnNames(), then lets CsvRowWriter append each row to a byte buffer that goes to the
 * device about a megabyte at a time. bytes wraps write around an in-memory buffer once the table
 * is known to be open.
 */
#include "records/csv_export.h"

#include "decode/unit_glyphs.h"
#include "records/csv_row_writer.h"
#include "records/job_progress.h"
#include "records/journal_store.h"
#include "records/paradox_value.h"
#include "records/record_sink.h"
#include "records/records_snapshot.h"
#include "records/records_table.h"
#include "records/table_store_error.h"

#include <QBuffer>

namespace {

// Stored field names the snapshot must have; the header uses columnNames(), so "Time" appears
// there as "Date and time".
constexpr const char* kFields[] = { "No", "Time", "DC/AC", "Value", "Unit", "AUTO" };

void appendLine(QByteArray& out, const QStringList& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(CsvExport::field(fields[i]).toUtf8());
    }
    out.append("\r\n");
}

} // namespace

QByteArray CsvExport::line(const QStringList& fields)
{
    QByteArray out;
    appendLine(out, fields);
    return out;
}

QStringList CsvExport::fields(const LoggedRow& row)
{
    return { QString::number(row.no), dateTimeText(row.stamp, row.time), row.acDc, valueText(row.value),
        UnitGlyphs::toDisplay(row.unit), row.autoText };
}

QStringList CsvExport::columnNames()
{
    return { QStringLiteral("No"), QStringLiteral("Date and time"), QStringLiteral("DC/AC"),
        QStringLiteral("Value"), QStringLiteral("Unit"), QStringLiteral("AUTO") };
}

QString CsvExport::field(const QString& text)
{
    // A field without comma, quote or line end goes out unchanged; otherwise a"b becomes "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvExport::dateTimeText(const QDateTime& stamp, const QTime& time)
{
    // A valid stamp wins; without one the time of day alone, and an empty field when that is
    // invalid too.
    if (stamp.isValid())
        return JournalStore::stampText(stamp);
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss.zzz")) : QString();
}

QString CsvExport::valueText(const QString& value)
{
    // For example " 1,5 " becomes "1.5".
    QString plain = value.trimmed();
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    return plain;
}

QByteArray CsvExport::bytes(const RecordsTable& table, const RowStamps& stamps)
{
    // Checked before the buffer is opened, so a closed table gives an exception and no bytes.
    if (!table.isOpen())
        throw TableStoreError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    write(buffer, table.snapshot(), stamps);
    return out;
}

void CsvExport::checkFields(const RecordsSnapshot& rows)
{
    for (const char* name : kFields)
        if (rows.fieldIndex(QLatin1String(name)) < 0)
            throw TableStoreError(QStringLiteral("Field '%1' not found").arg(QLatin1String(name)));
}

void CsvExport::write(
    QIODevice& out, const RecordsSnapshot& rows, const RowStamps& stamps, JobProgress* progress)
{
    // Fields are checked before anything is written, so a missing one leaves out untouched.
    checkFields(rows);
    CsvRowWriter writer(rows, stamps);
    constexpr size_t kFlushAt = 1 << 20;
    constexpr qint64 kRowsPerStep = 4096;
    std::string buffer;
    buffer.reserve(kFlushAt + 4096);
    const auto flush = [&] {
        // A short write counts as a failure and carries the device's error text.
        if (out.write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size()))
            throw TableStoreError(out.errorString());
        buffer.clear();
    };
    const QByteArray header = line(columnNames());
    buffer.append(header.constData(), size_t(header.size()));
    const qint64 count = rows.rowCount();
    if (progress)
        progress->setTotal(count);
    for (qint64 row = 0; row < count; ++row) {
        // Progress moves at rows 0, 4096, 8192 and so on, and once more with the full count after
        // the last flush.
        if (progress && row % kRowsPerStep == 0)
            progress->advance(row);
        writer.append(buffer, row);
        if (buffer.size() >= kFlushAt)
            flush();
    }
    // Writes the rest, the header alone when there are no rows.
    flush();
    if (progress)
        progress->advance(count);
}
