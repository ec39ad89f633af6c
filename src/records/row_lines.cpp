#include "records/row_lines.h"

#include "decode/limit_text.h"
#include "decode/unit_glyphs.h"
#include "records/csv_export.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

// One JSON value as text, escaped as JSON requires.
QByteArray json(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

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

QByteArray JsonLines::header(bool)
{
    return {};
}

QByteArray JsonLines::line(const LoggedRow& row, const QString& verdict, bool verdictColumn)
{
    // Written field by field, so the keys keep the order of the records table.
    const auto number = LimitText::toNumber(row.value);
    QByteArray out = "{\"no\":" + QByteArray::number(row.no);
    out += ",\"time\":" + json(CsvExport::dateTimeText(row.stamp, row.time));
    out += ",\"acdc\":" + json(row.acDc);
    out += ",\"value\":" + (number ? json(*number) : QByteArray("null"));
    out += ",\"text\":" + json(row.value);
    out += ",\"unit\":" + json(UnitGlyphs::toDisplay(row.unit));
    out += ",\"auto\":" + json(row.autoText);
    if (verdictColumn)
        out += ",\"verdict\":" + json(verdict);
    out += "}\n";
    return out;
}
