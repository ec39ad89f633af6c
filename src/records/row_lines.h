#pragma once

#include "records/record_sink.h"

#include <QByteArray>
#include <QString>

/**
 * How a format that is written row by row lays out its lines: what goes
 * first in the file, and the line of one logged row. @p verdictColumn says
 * whether the rows carry the Pass/Fail verdict (limits were given).
 */
struct RowLines {
    /** What goes first in the file, its line end included; empty for none. */
    QByteArray (*header)(bool verdictColumn) = nullptr;
    /** The bytes of one row, its line end included; @p verdict is "Pass", "Fail" or empty. */
    QByteArray (*line)(const LoggedRow& row, const QString& verdict, bool verdictColumn) = nullptr;
};

/** CSV with date and time, as the window saves it, with a "Verdict" column when limits were given. */
namespace CsvLines {
QByteArray header(bool verdictColumn);
QByteArray line(const LoggedRow& row, const QString& verdict, bool verdictColumn);
} // namespace CsvLines

/**
 * One JSON object a line, and no header: no, time (ISO 8601 with offset),
 * acdc, value (a number, or null), text, unit, auto[, verdict].
 */
namespace JsonLines {
QByteArray header(bool verdictColumn);
QByteArray line(const LoggedRow& row, const QString& verdict, bool verdictColumn);
} // namespace JsonLines
