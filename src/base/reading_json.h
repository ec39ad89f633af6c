#pragma once

#include <QByteArray>
#include <QString>

struct ReadingFields;

/**
 * The JSON object of one reading, keys in the order of the records table:
 *
 *     {"no":12,"time":"2026-12-10T14:03:07.250+01:00","acdc":"DC","value":1.234,
 *      "text":"1,234","unit":"V","auto":"AUTO","verdict":"Pass","run":"…"}
 *
 * "value" is null when the text is not a number; "verdict" is there only
 * when the row has one and "run" only when one is given. A JSON Lines row
 * is this object and a line end; a published reading is this object with
 * its run.
 */
class ReadingJson {
public:
    /** The object for @p fields, with "run": @p run unless @p run is empty; no line end. */
    static QByteArray object(const ReadingFields& fields, const QString& run = {});
};
