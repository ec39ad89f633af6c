#pragma once

#include <QString>

#include <optional>

/**
 * One logged row as it leaves the program as JSON: the fields of a JSON
 * Lines row, each already in the form it is written in.
 */
struct ReadingFields {
    qint64 no = 0; ///< the record number
    QString time; ///< ISO 8601 local date-time with milliseconds and offset; the time of day alone for
                  ///< undated rows
    QString acDc; ///< "DC" or "AC"
    std::optional<double> value; ///< the value as a number; none for a text that is not one ("-0,L")
    QString text; ///< the value text as displayed, with its decimal mark
    QString unit; ///< the unit as a person reads it ("kΩ", "°C")
    QString autoText; ///< "AUTO" or "MANU"
    std::optional<QString> verdict; ///< "Pass" or "Fail" when limits were given
};
