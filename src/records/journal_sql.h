#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

class QSqlError;

/**
 * The few SQL helpers the journal's store and its schema share. Every one
 * throws JournalStoreError when SQLite refuses, with SQLite's own words and
 * whether the file itself is damaged.
 */
namespace JournalSql {

[[noreturn]] void fail(const QSqlError& error);
void exec(QSqlQuery& query);
void exec(const QSqlDatabase& db, const QString& sql);
/** The first column of the first row of @p sql; a null QVariant when there is no row. */
QVariant value(const QSqlDatabase& db, const QString& sql);
QSqlQuery prepare(const QSqlDatabase& db, const QString& sql);

/** @p s as a bound value: an empty text, never SQL's NULL, for a null QString. */
QVariant text(const QString& s);

/** A row's date-time as stored: the instant and the offset from UTC beside it. */
struct StoredStamp {
    /** Milliseconds since the epoch, or NULL for a row without a date. */
    QVariant msecs;
    /** The offset from UTC in minutes, 0 for a row without a date. */
    int offsetMinutes = 0;
};
/**
 * @p stamp as stored. A local date-time is converted to UTC once, which
 * gives the offset as well.
 */
StoredStamp storedStamp(const QDateTime& stamp);
/** The date-time stored as @p ms with the offset @p minutes; null for NULL. */
QDateTime stampFrom(const QVariant& ms, int minutes);

/**
 * A raw frame text as stored: a text of hex digits (as the framers make
 * them) packed two digits a byte behind a length byte; any other text as
 * it is.
 */
QVariant frameValue(const QString& frame);
/** The frame text of a stored frameValue(). */
QString frameFrom(const QVariant& stored);

} // namespace JournalSql
