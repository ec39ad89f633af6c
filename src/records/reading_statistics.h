#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct LoggedRow;

/**
 * Count, mean, standard deviation, extremes and the integral over time of
 * readings, kept apart for each unit (a unit and its DC/AC text), since
 * readings of different units cannot be compared. Fed one row at a time, it
 * holds a few numbers per unit whatever the number of rows; the mean and
 * the spread are kept with Welford's method, so they stay exact to the
 * last digits over a hundred million rows.
 *
 * A row without a value (an overload, "-0,L") is counted as an overload of
 * its unit and is left out of every other figure. The integral is the
 * trapezoid sum over consecutive rows of the unit; a time spent on another
 * unit or in overload, or a step back in time, is not integrated over.
 */
class ReadingStatistics {
public:
    /** One row fed to the statistics. */
    struct Row {
        qint64 number = 0; ///< the record number "No"
        QString unit; ///< in display glyph codes ("k*")
        QString acDc; ///< "DC", "AC" or empty
        std::optional<double> value; ///< in the unit; none for an overload
        std::optional<qint64> msecs; ///< when it was read, milliseconds since 1970 UTC; none when unknown
        /** Whether msecs is a date-time; false for a time of day on day 0 (a table without dates). */
        bool onCalendar = true;
    };

    /** The row where an extreme was read. */
    struct Extreme {
        double value = 0;
        qint64 number = 0;
        std::optional<qint64> msecs;
        bool onCalendar = true;
    };

    /** The figures of one unit. */
    struct Summary {
        QString unit; ///< in display glyph codes
        QString acDc;
        qint64 count = 0; ///< rows with a value
        qint64 overloads = 0; ///< rows without one
        double mean = 0;
        /** Sample standard deviation (divided by count - 1); 0 for a single row. */
        double standardDeviation = 0;
        Extreme minimum;
        Extreme maximum;
        /** Integral over time in integralUnit; none where it means nothing or no two rows have a time. */
        std::optional<double> integral;
        QString integralUnit; ///< as a person reads it: "A·h", "mA·h", "V·s"
        std::optional<qint64> firstMsecs; ///< time of the first and last row with a value
        std::optional<qint64> lastMsecs;

        /** The unit as a person reads it, "V", "kΩ", "V AC". */
        QString shownUnit() const;
    };

    /** A unit with its DC/AC text as a person reads it: "V", "kΩ", "V AC". */
    static QString shownUnit(const QString& unit, const QString& acDc);

    /** Adds one row. */
    void add(const Row& row);
    /** Adds a row as the reading log logged it: its value text read as ScaledValue, timed by its stamp. */
    void add(const LoggedRow& row);
    /** Adds a value of the unit of @p unitIndex (see unitIndex()); the fast path of add(). */
    void addValue(int unitIndex, qint64 number, std::optional<double> value, std::optional<qint64> msecs,
        bool onCalendar = true);
    /** Index of the unit @p unit, @p acDc, added when new. */
    int unitIndex(const QString& unit, const QString& acDc);

    void clear();
    bool isEmpty() const { return units_.empty(); }

    /** The figures of each unit, in the order the units first appeared. */
    QList<Summary> summaries() const;

    /**
     * The unit of the integral of a quantity in @p unit with @p acDc over
     * time, or empty when it means nothing: a direct current gives charge in
     * ampere-hours ("mA·h"), a direct voltage volt-seconds ("V·s").
     */
    static QString integralUnitOf(const QString& unit, const QString& acDc);
    /** Milliseconds per time unit of the integral of @p unit: 3,600,000 for hours, 1000 for seconds. */
    static double integralMsecsPerUnit(const QString& unit);

private:
    struct Accumulator {
        QString unit;
        QString acDc;
        qint64 count = 0;
        qint64 overloads = 0;
        double mean = 0;
        double m2 = 0;
        Extreme minimum;
        Extreme maximum;
        QString integralUnit;
        double msecsPerUnit = 1;
        double integralMsecs = 0; ///< value times milliseconds
        qint64 integralSteps = 0;
        std::optional<qint64> firstMsecs;
        std::optional<qint64> lastMsecs;
        // The last row, when it was of this unit, had a value and a time: the start of the next trapezoid.
        bool open = false;
        double lastValue = 0;
        qint64 lastTime = 0;
    };
    std::vector<Accumulator> units_;
    int current_ = -1; ///< the unit of the row before
};
