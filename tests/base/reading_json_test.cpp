// A published reading is the JSON Lines row the logger writes, plus its run.
#include "base/reading_fields.h"
#include "base/reading_json.h"
#include "cli/row_writer.h"
#include "records/logged_reading_fields.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The logger's own writer, with its one-line formatter in reach.
class LoggerJsonLines : public JsonLinesRowWriter {
public:
    // Turns the verdict column on or off, so that line() either writes the verdict it is given or
    // leaves it out.
    explicit LoggerJsonLines(bool verdict) { setVerdictColumn(verdict); }
    QByteArray row(const LoggedRow& row, const QString& verdict) const { return line(row, verdict); }
};

// Every row shares one time of day; only a dated row gets a stamp, at a fixed offset of one hour
// east of UTC, which the expected "+01:00" times reflect.
LoggedRow logged(qint32 no, const char* value, const char* unit, const char* acDc, bool dated)
{
    LoggedRow row;
    row.no = no;
    row.value = QString::fromUtf8(value);
    row.unit = QString::fromUtf8(unit);
    row.acDc = QString::fromUtf8(acDc);
    row.autoText = QStringLiteral("AUTO");
    row.time = QTime(14, 3, 7, 250);
    if (dated)
        row.stamp = QDateTime(QDate(2026, 12, 10), row.time, QTimeZone(3600));
    return row;
}

TEST(ReadingJsonTest, IsTheLoggersJsonLinesRowWithTheRunAdded)
{
    const LoggedRow rows[] = {
        logged(1, "1,234", "V", "DC", true), logged(2, "-0,L", "M*", "DC", true), // overload: no number
        logged(3, "  12.5", "#", "AC", true), logged(4, "-0,003", "uA", "DC", false), // a row without a date
        logged(2147483647, "3\"9", "&", "", true), // a quote to escape
    };
    // Each row is checked with and without the verdict column, and the fields get a verdict only
    // when the writer has the column, so both sides are built alike.
    for (const bool verdictColumn : { false, true }) {
        const LoggerJsonLines logger(verdictColumn);
        for (const LoggedRow& row : rows) {
            SCOPED_TRACE(row.no);
            // Odd numbers pass and even ones fail; 2147483647 is odd, so it gets "Pass".
            const QString verdict = row.no % 2 ? QStringLiteral("Pass") : QStringLiteral("Fail");
            const ReadingFields fields
                = loggedReadingFields(row, verdictColumn ? std::optional<QString>(verdict) : std::nullopt);
            const QByteArray line = logger.row(row, verdict);
            // The writer's line ends in a newline that object() does not add.
            EXPECT_EQ(ReadingJson::object(fields) + '\n', line);
            QByteArray withRun = line;
            // Dropping the newline and the closing brace leaves the row open, so the run can be
            // added as the last key.
            withRun.chop(2);
            withRun += ",\"run\":\"bench3-20261210T140300-7f3a\"}";
            EXPECT_EQ(ReadingJson::object(fields, QStringLiteral("bench3-20261210T140300-7f3a")), withRun);
        }
    }
}

TEST(ReadingJsonTest, WritesTheDocumentedPayload)
{
    const ReadingFields fields
        = loggedReadingFields(logged(12, "1,234", "k*", "DC", true), QStringLiteral("Pass"));
    // The comma value becomes the number 1.234, while "text" keeps the value exactly as logged.
    EXPECT_EQ(ReadingJson::object(fields, QStringLiteral("r1")),
        QByteArray(R"({"no":12,"time":"2026-12-10T14:03:07.250+01:00","acdc":"DC","value":1.234,)"
                   R"("text":"1,234","unit":"kΩ","auto":"AUTO","verdict":"Pass","run":"r1"})"));
    // An overload gives a null "value", and with no verdict the "verdict" key is left out
    // entirely.
    const ReadingFields overload = loggedReadingFields(logged(13, "-0,L", "M*", "DC", true), std::nullopt);
    EXPECT_EQ(ReadingJson::object(overload, QStringLiteral("r1")),
        QByteArray(R"({"no":13,"time":"2026-12-10T14:03:07.250+01:00","acdc":"DC","value":null,)"
                   R"("text":"-0,L","unit":"MΩ","auto":"AUTO","run":"r1"})"));
}

} // namespace
