/*
 * Writes one CSV row of a records snapshot straight into a std::string, reading stored field bytes
 * where the field type allows and falling back to the snapshot's display text otherwise. Each text
 * column remembers the CSV form of up to 256 distinct stored texts and the last one matched, and
 * the date-time column remembers the date prefix and offset of the last day, so rows taken in
 * order through one writer cost least when texts and days repeat. The field indices are looked up
 * once and are taken to exist, which CsvExport::write checks before building the writer.
 */
#include "records/csv_row_writer.h"

#include "decode/unit_glyphs.h"
#include "records/csv_export.h"
#include "records/paradox_value.h"
#include "records/records_snapshot.h"

#include <QTime>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

/** Distinct texts a column remembers; a column of ever new texts is converted row by row. */
constexpr std::size_t kKnownTexts = 256;
constexpr int kMsecsPerDay = 86400000;

void appendUtf8(std::string& out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    out.append(bytes.constData(), size_t(bytes.size()));
}

void putTwoDigits(char* p, int n)
{
    // n must lie in 0 to 99; callers pass hours under 24, minutes, seconds and the last two
    // millisecond digits.
    p[0] = char('0' + n / 10);
    p[1] = char('0' + n % 10);
}

bool isIntegerField(const FieldDef& field)
{
    return field.type == FieldType::Short || field.type == FieldType::Long
        || field.type == FieldType::AutoInc;
}

/** The stored bytes of an alpha field, up to its first NUL. */
std::string_view storedText(const FieldDef& field, const char* p)
{
    // strnlen stops at the field's size, so a text filling the whole field without a NUL stays
    // bounded.
    return { p, ::strnlen(p, size_t(field.size)) };
}

} // namespace

CsvRowWriter::CsvRowWriter(const RecordsSnapshot& rows, const RowStamps& stamps)
    : rows_(rows)
    , stamps_(stamps)
    , number_(rows.fieldIndex(QStringLiteral("No")))
    , time_(rows.fieldIndex(QStringLiteral("Time")))
    , value_(rows.fieldIndex(QStringLiteral("Value")))
{
    const auto plain = [](const QString& text) { return text; };
    acDc_ = { rows.fieldIndex(QStringLiteral("DC/AC")), plain, {} };
    // The unit column caches texts already converted for display, so repeats skip
    // UnitGlyphs::toDisplay.
    unit_ = { rows.fieldIndex(QStringLiteral("Unit")), &UnitGlyphs::toDisplay, {} };
    autoText_ = { rows.fieldIndex(QStringLiteral("AUTO")), plain, {} };
}

void CsvRowWriter::append(std::string& out, qint64 row)
{
    const char* record = rows_.rows().row(row);
    // Fields go in header order, six per row, ended by CR LF as CsvExport::line ends its lines.
    appendNumber(out, row, record);
    out.push_back(',');
    appendDateTime(out, row, record);
    out.push_back(',');
    appendText(out, row, record, acDc_);
    out.push_back(',');
    appendValue(out, row, record);
    out.push_back(',');
    appendText(out, row, record, unit_);
    out.push_back(',');
    appendText(out, row, record, autoText_);
    out.append("\r\n");
}

void CsvRowWriter::appendShown(
    std::string& out, qint64 row, int index, const std::function<QString(const QString&)>& shown)
{
    appendUtf8(out, CsvExport::field(shown(rows_.displayText(row, index))));
}

void CsvRowWriter::appendNumber(std::string& out, qint64 row, const char* record)
{
    const FieldDef& field = rows_.fields()[number_];
    if (!isIntegerField(field)) {
        // A number stored as another type goes through its display text.
        appendShown(out, row, number_, [](const QString& text) { return text; });
        return;
    }
    // When readInt yields no value the field stays empty.
    if (const auto v = ParadoxValue::readInt(record + rows_.fieldOffset(number_), field.size)) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, *v).ptr;
        out.append(digits, size_t(end - digits));
    }
}

void CsvRowWriter::appendDateTime(std::string& out, qint64 row, const char* record)
{
    const FieldDef& field = rows_.fields()[time_];
    const char* p = record + rows_.fieldOffset(time_);
    int msecs = -1;
    if (field.type == FieldType::Time) {
        // A Time field is read as a 4-byte count of milliseconds since midnight; anything outside
        // one day leaves the field empty.
        if (const auto v = ParadoxValue::readInt(p, 4); v && *v >= 0 && *v < kMsecsPerDay)
            msecs = int(*v);
    } else if (const QTime time = ParadoxValue::toVariant(field, p).toTime(); time.isValid()) {
        msecs = time.msecsSinceStartOfDay();
    }
    if (msecs < 0)
        return;
    const RowStamps::Day* day = stamps_.dayOf(row);
    if (day) {
        // The day is compared by pointer, so prefix and offset text are rebuilt only when the
        // row's day object changes.
        if (day != day_) {
            char text[24];
            std::snprintf(
                text, sizeof text, "%04d-%02d-%02dT", day->date.year(), day->date.month(), day->date.day());
            dayPrefix_ = text;
            // An offset of -16200 seconds gives 270 minutes and the text -04:30.
            const int minutes = std::abs(day->offsetSeconds) / 60;
            std::snprintf(text, sizeof text, "%c%02d:%02d", day->offsetSeconds < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
            daySuffix_ = text;
            day_ = day;
        }
        out.append(dayPrefix_);
    }
    // "HH:mm:ss.zzz"
    const int seconds = msecs / 1000;
    char text[12];
    putTwoDigits(text, seconds / 3600);
    text[2] = ':';
    putTwoDigits(text + 3, seconds / 60 % 60);
    text[5] = ':';
    putTwoDigits(text + 6, seconds % 60);
    text[8] = '.';
    text[9] = char('0' + msecs % 1000 / 100);
    putTwoDigits(text + 10, msecs % 100);
    // All 12 characters are written; the array holds no terminating NUL.
    out.append(text, sizeof text);
    if (day)
        out.append(daySuffix_);
}

void CsvRowWriter::appendText(std::string& out, qint64 row, const char* record, TextColumn& column)
{
    const FieldDef& field = rows_.fields()[column.index];
    // Only Alpha fields have raw bytes to cache by; other types are converted row by row.
    if (field.type != FieldType::Alpha) {
        appendShown(out, row, column.index, column.shown);
        return;
    }
    const std::string_view stored = storedText(field, record + rows_.fieldOffset(column.index));
    // A log mostly repeats the text of the row before.
    if (column.last && column.last->first == stored) {
        out.append(column.last->second);
        return;
    }
    const std::string key(stored);
    auto known = column.known.find(key);
    if (known == column.known.end()) {
        const QByteArray field8
            = CsvExport::field(column.shown(rows_.displayText(row, column.index))).toUtf8();
        // Once 256 texts are known, a new one is written but not remembered, and the last match
        // stays as it was.
        if (column.known.size() >= kKnownTexts) {
            out.append(field8.constData(), size_t(field8.size()));
            return;
        }
        // The key is the stored bytes, the value the finished UTF-8 CSV field, quoting included.
        known = column.known.emplace(key, std::string(field8.constData(), size_t(field8.size()))).first;
    }
    column.last = &*known;
    out.append(known->second);
}

void CsvRowWriter::appendValue(std::string& out, qint64 row, const char* record)
{
    const FieldDef& field = rows_.fields()[value_];
    if (field.type == FieldType::Alpha) {
        // Printable ASCII without quotes, the value texts the log writes:
        // trimmed, its decimal mark a point, and then nothing to quote.
        std::string_view text = storedText(field, record + rows_.fieldOffset(value_));
        bool plain = true;
        for (const char c : text)
            plain = plain && c >= 0x20 && c < 0x7F && c != '"';
        if (plain) {
            // Only spaces are trimmed on this path.
            while (!text.empty() && text.front() == ' ')
                text.remove_prefix(1);
            while (!text.empty() && text.back() == ' ')
                text.remove_suffix(1);
            const size_t at = out.size();
            out.append(text);
            // Only the appended part changes: " 1,234 " becomes "1.234".
            std::replace(out.begin() + qsizetype(at), out.end(), ',', '.');
            return;
        }
    }
    // Non-Alpha fields and texts that fail the check take the display text through
    // CsvExport::valueText and then quoting.
    appendShown(out, row, value_, &CsvExport::valueText);
}
