/*
 * Supplies the two row-by-row layouts a RowLines can point at. CSV takes its column names and
 * fields from CsvExport and adds a Verdict column only when asked. JSON writes one object per line
 * and has no header.
 */
#include "records/row_lines.h"

#include "base/reading_json.h"
#include "records/csv_export.h"
#include "records/logged_reading_fields.h"

QByteArray CsvLines::header(bool verdictColumn)
{
    QStringList names = CsvExport::columnNames();
    if (verdictColumn)
        names << QStringLiteral("Verdict");
    return CsvExport::line(names);
}

QByteArray CsvLines::line(const LoggedRow& row, const QString& verdict, bool verdictColumn)
{
    QStringList fields = CsvExport::fields(row);
    if (verdictColumn)
        fields << verdict;
    return CsvExport::line(fields);
}

// JSON lines need no header, so the flag is ignored and the empty array means nothing is written
// first.
QByteArray JsonLines::header(bool)
{
    return {};
}

QByteArray JsonLines::line(const LoggedRow& row, const QString& verdict, bool verdictColumn)
{
    // The same object a published reading carries, without its run.
    return ReadingJson::object(
               loggedReadingFields(row, verdictColumn ? std::optional(verdict) : std::nullopt))
        + '\n';
}
