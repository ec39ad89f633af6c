#pragma once

#include "records/reading_statistics.h"
#include "records/row_stamps.h"
#include "records/scaled_value.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>
#include <vector>

class RecordsSnapshot;

/**
 * Reads the rows of a records table as readings: record number, unit, the
 * value in its unit (ScaledValue of the value text) and the moment it was
 * read, for the statistics, the report and the trend window. Rows are read
 * in ascending order; the texts a log repeats are read once.
 *
 * Time: a row logged here is placed at its full date-time (the table's
 * RowStamps). A row from a table file holds only a time of day: it is
 * placed on the day of the dated row before it, or of the first dated row
 * after it when none comes before, and on a day of its own (day 0 of the
 * time line, 1 January 1970 UTC) when no row has a date. A time of day
 * earlier than the undated row before it moves on to the next day, so an
 * old log that ran past midnight stays in order.
 */
class TableReadings {
public:
    struct Reading {
        qint64 number = 0; ///< "No"; the row's position from 1 when the table has no such field
        int unit = -1; ///< index into units(); -1 when the row has no unit text
        std::optional<ScaledValue> value; ///< none for an overload or an empty value
        std::optional<qint64> msecs; ///< milliseconds since 1970 UTC; none without a time
        /**
         * Whether msecs lies on the calendar: the row's own date, or the day of
         * a dated row. False on day 0 of a table where no row has a date.
         */
        bool onCalendar = false;
    };

    struct Unit {
        QString unit; ///< display glyph codes
        QString acDc;
    };

    /** Reads @p rows, which must outlive this object. */
    explicit TableReadings(const RecordsSnapshot& rows);
    /**
     * Goes on reading from @p rows, a later snapshot of the same table (the
     * same fields, the rows read so far unchanged), which must outlive this object.
     */
    void follow(const RecordsSnapshot& rows) { rows_ = &rows; }

    /** Whether the table has the fields a reading needs: "Value" and "Unit". */
    bool hasReadings() const { return value_ >= 0 && unit_ >= 0; }
    /** Whether any row carries a date. */
    bool anyDated() const;

    /** The statistics of every row of @p rows, one unit at a time; walks them all. */
    static QList<ReadingStatistics::Summary> statisticsOf(const RecordsSnapshot& rows);

    /** Row @p row, read after the rows before it. */
    Reading read(qint64 row);
    /** The units met so far, in the order met. */
    const std::vector<Unit>& units() const { return units_; }

private:
    int unitOf(const char* record);
    std::optional<qint64> placeOnTimeLine(qint64 row, int msecsOfDay, bool& onCalendar);

    const RecordsSnapshot* rows_;
    int number_ = -1;
    int time_ = -1;
    int acDcField_ = -1;
    int value_ = -1;
    int unit_ = -1;
    std::vector<Unit> units_;
    std::string lastUnitKey_;
    int lastUnit_ = -1;
    // Undated rows: the start of the day they are placed on and the time of day of the one before.
    std::optional<qint64> undatedDay_;
    int lastUndatedMsecs_ = -1;
    bool undatedOnCalendar_ = false;
    std::vector<char> record_;
};
