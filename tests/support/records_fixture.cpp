/*
 * Helpers for record table tests: a fixed set of sample rows, a fresh writable copy of the
 * template table, writing rows through RecordsTable and reading them back through it, and an
 * independent read of the file with pxlib to check what reached the disk. operator== and PrintTo
 * let GoogleTest compare and print SampleRow values.
 */
#include "support/records_fixture.h"

#include "records/records_table.h"
#include "support/pxlib_document.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>

#include <ostream>

namespace testsupport {

QList<SampleRow> sampleRows()
{
    // The rows take in times just after midnight and just before it, an empty DC/AC, comma and
    // point values, negatives and zero, and unit texts such as "k*", "#" and ")".
    return {
        { 1, QTime(14, 3, 27), QStringLiteral("DC"), QStringLiteral("3.999"), 3999, QStringLiteral("V"),
            QStringLiteral("AUTO") },
        { 2, QTime(14, 3, 28), QString(), QStringLiteral("1,234"), 1234, QStringLiteral("k*"),
            QStringLiteral("MANU") },
        { 3, QTime(0, 0, 1), QStringLiteral("AC"), QStringLiteral("-0.012"), -12, QStringLiteral("mV"),
            QStringLiteral("AUTO") },
        { 4, QTime(23, 59, 59), QString(), QStringLiteral("-39,99"), -3999, QStringLiteral("#"),
            QStringLiteral("MANU") },
        { 5, QTime(12, 0, 0), QStringLiteral("DC"), QStringLiteral("0.000"), 0, QStringLiteral(")"),
            QStringLiteral("AUTO") },
    };
}

QString copyRecordsTemplate(const QString& folder, const QString& fileName)
{
    const QString target = QDir(folder).filePath(fileName);
    // QFile::copy does not overwrite an existing file, so a copy left by an earlier run is removed
    // first.
    QFile::remove(target);
    QFile::copy(QDir(binDir()).filePath(QStringLiteral("Rk40vdb.DB")), target);
    // Owner read and write are set on the copy so the test can write it whatever permissions the
    // template carries.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

void appendRows(RecordsTable& table, const QList<SampleRow>& rows)
{
    for (const SampleRow& r : rows) {
        // Each row is opened with append, filled field by field, and committed with post before
        // the next one starts.
        table.append();
        table.setField(QStringLiteral("value"), r.value);
        table.setField(QStringLiteral("Nval"), r.nval);
        table.setField(QStringLiteral("time"), r.time);
        table.setField(QStringLiteral("no"), r.no);
        table.setField(QStringLiteral("DC/AC"), r.acDc);
        table.setField(QStringLiteral("unit"), r.unit);
        table.setField(QStringLiteral("Auto"), r.autoText);
        table.post();
    }
}

QList<SampleRow> readRows(const RecordsTable& table)
{
    const auto field = [&](const char* name) { return table.fieldIndex(QString::fromLatin1(name)); };
    QList<SampleRow> rows;
    for (qint64 i = 0; i < table.rowCount(); ++i) {
        // The initializer follows SampleRow's member order: no, time, DC/AC, value, Nval, unit,
        // Auto.
        rows.append({ table.value(i, field("No")).toLongLong(), table.value(i, field("Time")).toTime(),
            table.value(i, field("DC/AC")).toString(), table.value(i, field("Value")).toString(),
            table.value(i, field("Nval")).toDouble(), table.value(i, field("Unit")).toString(),
            table.value(i, field("AUTO")).toString() });
    }
    return rows;
}

PxlibTable readWithPxlib(const QString& path)
{
    PxlibTable result;
    PxlibDocument document;
    // A file that cannot be opened gives a result with opened false and no fields or rows.
    if (!document.open(path))
        return result;
    pxdoc_t* doc = document.doc();
    result.opened = true;
    const int fieldCount = PX_get_num_fields(doc);
    for (int f = 0; f < fieldCount; ++f)
        result.fields.append(QString::fromLatin1(PX_get_field(doc, f)->px_fname));
    const int recordCount = PX_get_num_records(doc);
    for (int r = 0; r < recordCount; ++r) {
        pxval_t** values = PX_retrieve_record(doc, r);
        // Reading stops at the first record pxlib cannot return, so rows may be fewer than
        // recordCount.
        if (!values)
            break;
        QVariantList row;
        for (int f = 0; f < fieldCount; ++f) {
            const pxval_t* v = values[f];
            // A null field becomes an invalid QVariant, so it stays apart from an empty string or
            // zero.
            if (v->isnull) {
                row.append(QVariant());
            } else if (v->type == pxfAlpha) {
                // The text is taken at its stored length and then cut at the first NUL, which
                // drops any padding after it.
                row.append(QString::fromLatin1(v->value.str.val, v->value.str.len).section(QChar(0), 0, 0));
            } else if (v->type == pxfNumber || v->type == pxfCurrency) {
                row.append(v->value.dval);
            } else {
                // Every type other than alpha, number and currency is read as an integer.
                row.append(qint64(v->value.lval));
            }
            // Each value, and its string for alpha fields, is freed with the document's own
            // allocator, then the array holding them.
            if (v->type == pxfAlpha && v->value.str.val)
                doc->free(doc, v->value.str.val);
            doc->free(doc, values[f]);
        }
        doc->free(doc, values);
        result.rows.append(row);
    }
    return result;
}

bool operator==(const SampleRow& a, const SampleRow& b)
{
    // Compares every field; nval is compared as an exact double.
    return a.no == b.no && a.time == b.time && a.acDc == b.acDc && a.value == b.value && a.nval == b.nval
        && a.unit == b.unit && a.autoText == b.autoText;
}

// Prints one row on a line, with DC/AC in brackets so that an empty one shows as [].
void PrintTo(const SampleRow& r, std::ostream* os)
{
    *os << r.no << " " << r.time.toString().toStdString() << " [" << r.acDc.toStdString() << "] "
        << r.value.toStdString() << " " << r.nval << " " << r.unit.toStdString() << " "
        << r.autoText.toStdString();
}

} // namespace testsupport
