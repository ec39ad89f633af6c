// The journal on its own: rows back after the program object is gone, the
// marks that settle them, logs of running programs, commits without being
// asked, and the failures (damaged file, no folder, full disk).
#include "records/journal.h"
#include "support/file_size_limit.h"
#include "support/journal_rows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using testsupport::committedRows;
using testsupport::FileSizeLimit;

// Exercises Journal, a SQLite file that keeps logged rows so they can be offered again after the
// program that logged them has ended. A test opens a journal on a path under a data folder that
// does not exist yet, starts a log and appends rows. It then ends the Journal object or marks the
// log saved, partly saved or discarded, and a second Journal on the same path reports what is
// still unsaved. row builds a row with every field set, and fields flattens rows into texts that
// compare in one step. Rows are committed in batches, so tests wait for commits before they read
// the file from outside.
LoggedRow row(qint32 no, const QDateTime& stamp, const char* value = "1.234", const char* unit = "V")
{
    LoggedRow r;
    r.no = no;
    r.stamp = stamp;
    r.time = stamp.time();
    r.value = QString::fromUtf8(value);
    r.Nval = r.value.toDouble() * 1000;
    r.acDc = QStringLiteral("DC");
    r.unit = QString::fromUtf8(unit);
    r.autoText = QStringLiteral("AUTO");
    r.chartValue = r.Nval / 1000.0;
    // frameText differs with the row number, so rows that are swapped or mixed up show in the
    // compared text.
    r.frameText = QStringLiteral("A%1D").arg(no);
    return r;
}

/** The fields of @p r as one comparable text, the date-time with its offset. */
QString fields(const LoggedRow& r)
{
    // The stamp is re-expressed at its own fixed offset, so its ISO text carries that offset. Two
    // stamps at the same instant and offset then give the same text, whatever kind of zone built
    // them.
    return QStringList { QString::number(r.no),
        r.stamp.toOffsetFromUtc(r.stamp.offsetFromUtc()).toString(Qt::ISODateWithMs),
        r.time.toString(QStringLiteral("HH:mm:ss.zzz")), r.acDc, r.value, QString::number(r.Nval), r.unit,
        r.autoText, QString::number(r.chartValue), r.frameText }
        .join(QLatin1Char('|'));
}

QStringList fields(const QList<LoggedRow>& rows)
{
    QStringList out;
    for (const LoggedRow& r : rows)
        out << fields(r);
    return out;
}

/** write_bytes of /proc/self/io: what this process has had written to disk; -1 when the kernel does not say.
 */
qint64 bytesWrittenToDisk()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // mid(12) drops the 12 characters of "write_bytes:" and leaves the number. All other lines are
    // skipped.
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("write_bytes:"))
            return line.mid(12).trimmed().toLongLong();
    return -1;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The fixture does not make the data folder, so open has to create it.
    QString path() const { return dir.filePath(QStringLiteral("data/journal.sqlite")); }

    QTemporaryDir dir;
    // The start is one second before midnight at UTC+1, so rows a second or two later fall on the
    // next day.
    const QDateTime start { QDate(2026, 12, 10), QTime(23, 59, 59, 250), QTimeZone(3600) };
};

TEST_F(JournalTest, RowsOfAnEndedProgramComeBackWithEveryField)
{
    QList<LoggedRow> rows;
    // Past midnight, a negative value and an ohm unit; one offset west of UTC.
    rows << row(1, start) << row(2, start.addMSecs(1500), "-0.512", "k*")
         << row(3, QDateTime(QDate(2026, 12, 11), QTime(0, 0, 1, 5), QTimeZone(-5 * 3600)), "0L", "M*");
    rows[2].acDc = QString(); // a reading without DC/AC: an empty text, not a missing one
    qint64 log = 0;
    {
        Journal journal;
        ASSERT_EQ(journal.open(path()).outcome, Journal::OpenResult::Outcome::Opened);
        log = journal.startLog(start, QStringLiteral("COM1 /dev/pts/3"), QStringLiteral("IFRK40V"),
            QStringLiteral("/opt/Rk40vdb.DB"));
        for (const LoggedRow& r : rows)
            journal.append(log, r);
        EXPECT_EQ(fields(journal.rows(log)), fields(rows)) << "rows read back in order";
        EXPECT_TRUE(journal.unsavedLogs().isEmpty()) << "a running program's log is never offered";
    }

    // The first Journal was destroyed at the end of the block, and that is what lets this one see
    // the log as ended and offer it.
    Journal next;
    ASSERT_EQ(next.open(path()).outcome, Journal::OpenResult::Outcome::Opened);
    const QList<Journal::UnsavedLog> logs = next.unsavedLogs();
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0].log, log);
    EXPECT_EQ(logs[0].rows, 3);
    EXPECT_EQ(logs[0].first, rows.first().stamp);
    EXPECT_EQ(logs[0].last, rows.last().stamp);
    // The last row's -5 h offset survives the round trip instead of being converted to the start's
    // +1 h.
    EXPECT_EQ(logs[0].last.offsetFromUtc(), -5 * 3600);
    EXPECT_EQ(logs[0].started, start);
    EXPECT_EQ(logs[0].source, QStringLiteral("COM1 /dev/pts/3"));
    EXPECT_EQ(logs[0].variant, QStringLiteral("IFRK40V"));
    EXPECT_EQ(logs[0].table, QStringLiteral("/opt/Rk40vdb.DB"));
    EXPECT_EQ(fields(next.unsavedRows({ log })), fields(rows));
}

TEST_F(JournalTest, MarksDecideWhatIsOfferedNextTime)
{
    struct Case {
        const char* name;
        std::function<void(Journal&, qint64 log, qint64 other)> act;
        int offeredRows; ///< unsaved rows offered at the next start
    };
    // Worked counts for four rows: markSaved(log, 3) leaves 1 offered. Saving up to 3 and then up
    // to 1 still leaves 1, because the later, shorter save does not take back rows already saved.
    // After a full save, one more appended row is offered on its own.
    const Case cases[] = {
        { "nothing", [](Journal&, qint64, qint64) {}, 4 },
        { "saved", [](Journal& j, qint64 log, qint64) { j.markSaved(log); }, 0 },
        // Only the rows that reached a file: the first three of four.
        { "first rows saved", [](Journal& j, qint64 log, qint64) { j.markSaved(log, 3); }, 1 },
        { "first rows saved, the rest discarded",
            [](Journal& j, qint64 log, qint64) {
                j.markSaved(log, 2);
                j.markDiscarded(log);
            },
            0 },
        { "saved again up to fewer rows changes nothing",
            [](Journal& j, qint64 log, qint64) {
                j.markSaved(log, 3);
                j.markSaved(log, 1);
            },
            1 },
        { "discarded", [](Journal& j, qint64 log, qint64) { j.markDiscarded(log); }, 0 },
        // Rows logged after a save are unsaved again.
        { "saved, then more",
            [](Journal& j, qint64 log, qint64) {
                j.markSaved(log);
                j.append(log, row(5, QDateTime::currentDateTime()));
            },
            1 },
        // Restored rows move into the new log and are offered from there once it ends.
        { "adopted", [](Journal& j, qint64 log, qint64 other) { j.adopt({ log }, other); }, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new file. The -wal file is removed with it, so nothing from the
        // previous case stays beside the new file.
        QFile::remove(path());
        QFile::remove(path() + QStringLiteral("-wal"));
        qint64 log = 0;
        qint64 other = 0;
        {
            Journal journal;
            journal.open(path());
            log = journal.startLog(start, {}, {}, {});
            // other gets no rows of its own. It matters only in the adopt case, where the four
            // rows move into it.
            other = journal.startLog(start, {}, {}, {});
            for (int i = 1; i <= 4; ++i)
                journal.append(log, row(i, start.addSecs(i)));
            c.act(journal, log, other);
        }
        // Both logs ended when the block closed, so every row counted here is one that is offered.
        Journal next;
        next.open(path());
        qint64 offered = 0;
        for (const Journal::UnsavedLog& l : next.unsavedLogs())
            offered += l.rows;
        EXPECT_EQ(offered, c.offeredRows);
        if (QByteArray(c.name) == "adopted") {
            ASSERT_EQ(next.unsavedLogs().size(), 1);
            EXPECT_EQ(next.unsavedLogs().first().log, other);
            EXPECT_EQ(next.rows(other).size(), 4);
        }
    }
}

// A journal written by the earlier layout (a state on every row, an index
// beside them) is carried over when opened: every row, its fields and its state.
TEST_F(JournalTest, EarlierLayoutIsCarriedOverWithEveryRowAndState)
{
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    const qint64 partly = 7001, dropped = 7002, undated = 7003;
    {
        // A separate named connection writes the earlier layout directly through Qt's SQLite
        // driver. The connection goes out of scope before removeDatabase, because Qt warns when a
        // connection is removed while it is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
        db.setDatabaseName(path());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Row states here are 0 for unsaved, 1 for saved and 2 for discarded, as the expectations
        // below show. Log 7001 has three saved rows and two unsaved ones, with another log's row
        // between them. Log 7003 has one unsaved row without a stamp.
        for (const char* sql : {
                 "PRAGMA journal_mode=WAL",
                 "CREATE TABLE logs (id INTEGER PRIMARY KEY, started TEXT NOT NULL, started_ms INTEGER NOT "
                 "NULL, source TEXT NOT NULL DEFAULT '', variant TEXT NOT NULL DEFAULT '', table_path TEXT "
                 "NOT NULL DEFAULT '', owner TEXT NOT NULL DEFAULT '')",
                 "CREATE TABLE rows (id INTEGER PRIMARY KEY, log INTEGER NOT NULL, stamp TEXT, no INTEGER "
                 "NOT NULL, dc_ac TEXT NOT NULL, value TEXT NOT NULL, unit TEXT NOT NULL, auto TEXT NOT "
                 "NULL, nval REAL NOT NULL, chart REAL NOT NULL, frame TEXT NOT NULL, state INTEGER NOT "
                 "NULL DEFAULT 0)",
                 "CREATE INDEX rows_by_log ON rows(log, state)",
                 "CREATE INDEX rows_unsaved ON rows(log) WHERE state = 0",
                 "PRAGMA application_id=1112356144",
                 "PRAGMA user_version=1",
                 "INSERT INTO logs VALUES (7001, '2026-12-10T23:59:59.250+01:00', 1796943599250, "
                 "'/dev/ttyUSB0', "
                 "'IFRK40V', 'Rk40vdb.DB', 'dead1')",
                 "INSERT INTO logs VALUES (7002, '2026-12-11T08:00:00.000+01:00', 1796972400000, '', '', '', "
                 "'dead1')",
                 "INSERT INTO logs VALUES (7003, '2026-12-11T09:00:00.000+01:00', 1796976000000, '', '', '', "
                 "'dead2')",
                 // Three saved rows, then two logged after the save; rows of two logs interleaved.
                 "INSERT INTO rows VALUES (1, 7001, '2026-12-10T23:59:59.250+01:00', 1, 'DC', '1.234', 'V', "
                 "'AUTO', 1234, 1.234, 'A11234B00AD', 1)",
                 "INSERT INTO rows VALUES (2, 7001, '2026-12-11T00:00:00.750+01:00', 2, 'DC', '1.235', 'V', "
                 "'AUTO', 1235, 1.235, 'A11235B00AD', 1)",
                 "INSERT INTO rows VALUES (3, 7002, '2026-12-11T08:00:01.000+01:00', 1, 'AC', '0.5', 'V', "
                 "'MANU', 5, 0.5, 'A', 2)",
                 "INSERT INTO rows VALUES (4, 7001, '2026-12-11T00:00:01.750+01:00', 4, 'DC', '1.236', 'V', "
                 "'AUTO', 1236, 1.236, 'A11236B00AD', 1)",
                 "INSERT INTO rows VALUES (5, 7001, '2026-12-11T00:00:02.750-05:00', 5, '', '-0.512', 'k*', "
                 "'MANU', -512, -0.512, 'A20512B40AD', 0)",
                 "INSERT INTO rows VALUES (6, 7001, '2026-12-11T00:00:03.750+01:00', 6, 'DC', '1.238', 'V', "
                 "'AUTO', 1238, 1.238, 'A11238B00AD', 0)",
                 "INSERT INTO rows VALUES (7, 7003, NULL, 1, 'DC', '3.3', 'V', 'AUTO', 33, 3.3, 'B', 0)",
             })
            ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));

    Journal journal;
    ASSERT_EQ(journal.open(path()).outcome, Journal::OpenResult::Outcome::Opened);
    const QList<Journal::UnsavedLog> logs = journal.unsavedLogs();
    // Only logs with unsaved rows are offered: 7001 with its two state-0 rows and 7003 with its
    // one row. Log 7002 held only a discarded row.
    ASSERT_EQ(logs.size(), 2);
    EXPECT_EQ(logs[0].log, partly);
    EXPECT_EQ(logs[0].rows, 2);
    EXPECT_EQ(logs[0].source, QStringLiteral("/dev/ttyUSB0"));
    // first is the stamp of the first unsaved row, row 5 at -05:00, not the start of the log.
    EXPECT_EQ(logs[0].first,
        QDateTime::fromString(QStringLiteral("2026-12-11T00:00:02.750-05:00"), Qt::ISODateWithMs));
    EXPECT_EQ(logs[1].log, undated);
    EXPECT_EQ(logs[1].rows, 1);

    const QStringList unsaved = fields(journal.unsavedRows({ partly }));
    ASSERT_EQ(unsaved.size(), 2);
    EXPECT_EQ(unsaved[0],
        QStringLiteral(
            "5|2026-12-11T00:00:02.750-05:00|00:00:02.750||-0.512|-512|k*|MANU|-0.512|A20512B40AD"));
    EXPECT_EQ(journal.rows(partly).size(), 5) << "saved and unsaved rows, in their order";
    // Index 2 holds the row numbered 4, so rows keep their order of insertion even though a row of
    // log 7002 sat between them.
    EXPECT_EQ(journal.rows(partly)[2].no, 4);
    EXPECT_TRUE(journal.rows(dropped).isEmpty()) << "discarded rows stay discarded";
    // A NULL stamp comes back as an invalid QDateTime instead of stopping the carry-over.
    EXPECT_FALSE(journal.unsavedRows({ undated }).first().stamp.isValid());

    // New rows go on after the carried-over ones.
    const qint64 log = journal.startLog(start, {}, {}, {});
    journal.append(log, row(1, start));
    EXPECT_TRUE(journal.waitForCommitted());
    EXPECT_EQ(journal.rows(log).size(), 1);
}

TEST_F(JournalTest, LogsOfRunningProgramsAreNotOffered)
{
    // The first journal is held in a unique_ptr so that its program can be ended partway through
    // the test while the second journal stays open.
    auto first = std::make_unique<Journal>();
    first->open(path());
    const qint64 log = first->startLog(start, {}, {}, {});
    first->append(log, row(1, start));
    ASSERT_TRUE(first->waitForCommitted());

    Journal second; // another window, or the headless logger, on the same journal
    ASSERT_EQ(second.open(path()).outcome, Journal::OpenResult::Outcome::Opened);
    // While the first Journal still exists, its log counts as a running program's log, even to
    // another Journal on the same file.
    EXPECT_TRUE(second.unsavedLogs().isEmpty());
    first.reset(); // that program ends without saving
    ASSERT_EQ(second.unsavedLogs().size(), 1);
    EXPECT_EQ(second.unsavedLogs().first().log, log);
}

TEST_F(JournalTest, RowsAreCommittedWithoutBeingAsked)
{
    Journal journal;
    journal.open(path());
    const qint64 log = journal.startLog(start, {}, {}, {});
    journal.append(log, row(1, start));
    // Committed within five seconds; the margin is for a loaded machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return committedRows(path()) == 1; }, 8000));
    // pendingRows counts the rows that are held in memory and not yet committed. It is 0 once the
    // timed commit has run.
    EXPECT_EQ(journal.pendingRows(), 0);
}

// A small computer logging for days writes its journal to an SD card: at a
// meter's pace of three readings a second a row costs at most 1 KB written,
// and the file keeps a row in at most 80 bytes.
TEST_F(JournalTest, IsGentleOnFlashStorage)
{
    const auto reading = [this](int i) {
        // Rows are 333 ms apart, about three a second, and their values, numbers and frame texts
        // vary from row to row.
        LoggedRow r = row(i, start.addMSecs(qint64(i) * 333), "1.234", "V");
        r.value = QStringLiteral("%1.%2").arg(i % 4).arg(i % 1000, 3, 10, QLatin1Char('0'));
        r.Nval = double(i % 4000);
        r.chartValue = r.Nval * 0.001;
        r.frameText = QStringLiteral("A1%1B00AD").arg(i % 4000, 4, 10, QLatin1Char('0'));
        return r;
    };
    Journal journal;
    journal.open(path());
    const qint64 log = journal.startLog(start, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("IFRK40V"), {});
    journal.append(log, reading(0));
    ASSERT_TRUE(journal.waitForCommitted()); // the files are made

    // Counting starts here, so creating the files and the first commit are left out of the per-row
    // figure.
    const qint64 before = bytesWrittenToDisk();
    constexpr int paced = 12;
    for (int i = 1; i <= paced; ++i) {
        journal.append(log, reading(i));
        QTest::qWait(333);
    }
    ASSERT_TRUE(journal.waitForCommitted());
    // A negative figure means /proc/self/io could not be read, and the check on disk writes is
    // then skipped.
    if (before >= 0) {
        const qint64 perRow = (bytesWrittenToDisk() - before) / paced;
        EXPECT_LE(perRow, 1024) << "bytes written per row at three rows a second";
    }

    // With row 0 there are 20,001 rows in all. The file size divided by that count is the space
    // per row, so 80 bytes allows about 1.6 MB for the whole file.
    constexpr int many = 20000;
    for (int i = paced + 1; i <= many; ++i)
        journal.append(log, reading(i));
    // The reopen below finds all 20,001 rows, so close has written them out before the size is
    // read.
    journal.close();
    const qint64 perRow = QFileInfo(path()).size() / (many + 1);
    EXPECT_LE(perRow, 80) << "bytes on disk per row";

    Journal next;
    next.open(path());
    // Every row comes back as unsaved, because the log was never marked. The last one must equal a
    // newly built reading(20000).
    ASSERT_EQ(next.unsavedRows({ log }).size(), many + 1);
    EXPECT_EQ(fields(next.unsavedRows({ log }).last()), fields(reading(many)));
}

// At a thousand rows a second the journal commits by the thousand rows, not
// by the clock alone, so the rows waiting in memory stay few.
TEST_F(JournalTest, RowsWaitingInMemoryStayFewAtAHighRate)
{
    Journal journal;
    journal.open(path());
    const qint64 log = journal.startLog(start, {}, {}, {});
    // 2,500 rows are appended at once. Committing by the thousand leaves at most 500 waiting after
    // two batches, well under the 1,000 checked, while a commit driven by the clock alone would
    // leave all 2,500 waiting until five seconds had passed.
    for (int i = 1; i <= 2500; ++i)
        journal.append(log, row(i, start.addMSecs(i)));
    // Before the clock's commit at five seconds, with room for a busy machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return committedRows(path()) >= 2000; }, 4500))
        << committedRows(path());
    EXPECT_LE(journal.pendingRows(), 1000);
}

TEST_F(JournalTest, PruningDropsOldSettledLogsOnly)
{
    // Going back retentionDays + 1 days puts the old logs just past the retention period, and
    // going back one day keeps the recent log inside it.
    const QDateTime old = QDateTime::currentDateTime().addDays(-(Journal::retentionDays + 1));
    const QDateTime recent = QDateTime::currentDateTime().addDays(-1);
    qint64 oldSaved = 0, oldDiscarded = 0, oldUnsaved = 0, recentSaved = 0;
    {
        Journal journal;
        journal.open(path());
        oldSaved = journal.startLog(old, {}, {}, {});
        oldDiscarded = journal.startLog(old, {}, {}, {});
        oldUnsaved = journal.startLog(old, {}, {}, {});
        recentSaved = journal.startLog(recent, {}, {}, {});
        // Every log gets a row stamped old, yet the recent saved log is kept, so age is judged by
        // when the log started, not by the stamps of its rows.
        for (qint64 log : { oldSaved, oldDiscarded, oldUnsaved, recentSaved })
            journal.append(log, row(1, old));
        journal.markSaved(oldSaved);
        journal.markDiscarded(oldDiscarded);
        journal.markSaved(recentSaved);
    }
    Journal next;
    next.open(path());
    EXPECT_TRUE(next.rows(oldSaved).isEmpty());
    EXPECT_TRUE(next.rows(oldDiscarded).isEmpty());
    EXPECT_EQ(next.rows(oldUnsaved).size(), 1) << "unsaved rows are kept however old";
    EXPECT_EQ(next.rows(recentSaved).size(), 1);
}

TEST_F(JournalTest, DamagedOrForeignFilesAreSetAsideAndANewJournalStarts)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        { "random bytes",
            [](const QString& p) {
                // These are 8192 bytes from a repeating arithmetic pattern, not a SQLite file at
                // all.
                QFile f(p);
                f.open(QIODevice::WriteOnly);
                for (int i = 0; i < 8192; ++i)
                    f.putChar(char(i * 131 + 7));
            } },
        { "cut short",
            [this](const QString& p) {
                {
                    Journal j;
                    j.open(p);
                    const qint64 log = j.startLog(start, {}, {}, {});
                    for (int i = 0; i < 500; ++i)
                        j.append(log, row(i, start));
                }
                // The journal closed at the end of the block. Keeping the first half plus 100
                // bytes and deleting the -wal file leaves a file that begins as a journal but is
                // cut off partway.
                const QByteArray bytes = readAll(p);
                QFile f(p);
                f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                f.write(bytes.left(bytes.size() / 2 + 100));
                QFile::remove(p + QStringLiteral("-wal"));
            } },
        { "another program's database",
            [](const QString& p) {
                {
                    QSqlDatabase db
                        = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                    db.setDatabaseName(p);
                    db.open();
                    // This is a valid SQLite file with an unrelated table. It opens, but it is not
                    // a journal, and it must still be set aside.
                    QSqlQuery(db).exec(QStringLiteral("CREATE TABLE notes (text TEXT)"));
                }
                QSqlDatabase::removeDatabase(QStringLiteral("other"));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.filePath(QStringLiteral("data"))).removeRecursively();
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        c.make(path());
        // The bytes are read before opening, so the set-aside copy can be compared with them
        // exactly.
        const QByteArray before = readAll(path());

        Journal journal;
        const Journal::OpenResult result = journal.open(path());
        // Replaced means the file was moved aside under a name that begins with the path plus
        // .damaged-, and a new journal was created at the path. The message names both files.
        ASSERT_EQ(result.outcome, Journal::OpenResult::Outcome::Replaced) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(path())) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(result.setAsidePath)) << result.message.toStdString();
        EXPECT_TRUE(result.setAsidePath.startsWith(path() + QStringLiteral(".damaged-")));
        EXPECT_EQ(readAll(result.setAsidePath), before) << "the old file is kept as it was";
        EXPECT_TRUE(journal.isWorking());
        const qint64 log = journal.startLog(start, {}, {}, {});
        journal.append(log, row(1, start));
        EXPECT_TRUE(journal.waitForCommitted());
        // committedRows reads the new file at the path, so one row there shows that writing went
        // to the new journal and not to the set-aside file.
        EXPECT_EQ(committedRows(path()), 1);
    }
}

// A folder that cannot be made, then a full disk: rows are kept in memory,
// said once, retried, and all of them reach the file when it works again.
TEST_F(JournalTest, FailuresKeepRowsInMemoryAndRetry)
{
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        const char* reason;
    };
    // This holds the size limit while it is in place: emplace sets the limit and reset lifts it.
    std::optional<FileSizeLimit> limit;
    const QString blocker = dir.filePath(QStringLiteral("data"));
    const Case cases[] = {
        { "folder cannot be made",
            [&] {
                QFile f(blocker); // a file where the folder should be
                f.open(QIODevice::WriteOnly);
            },
            [&] {
                QFile::remove(blocker);
                QDir().mkpath(blocker);
            },
            "Not a directory" },
        // The file size limit fails writes as a full disk does; SQLite calls it an I/O error.
        { "disk full", [&] { limit.emplace(1); }, [&] { limit.reset(); }, "disk I/O error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both forms of the data path are cleared, because a case may leave either a folder or a
        // blocking file there.
        QDir(blocker).removeRecursively();
        QFile::remove(blocker);
        Journal journal;
        // The journal retries every 100 ms, so the 400 ms wait below spans several failed
        // attempts.
        journal.setRetryInterval(100);
        QSignalSpy failed(&journal, &Journal::failed);
        QSignalSpy working(&journal, &Journal::working);
        // For the disk-full case the journal is opened and committed first, so the limit hits
        // later writes rather than the creation of the file.
        if (QByteArray(c.name) == "disk full") {
            journal.open(path());
            ASSERT_TRUE(journal.waitForCommitted());
        }
        c.breakIt();
        Journal::OpenResult result;
        if (QByteArray(c.name) != "disk full") {
            result = journal.open(path());
            EXPECT_EQ(result.outcome, Journal::OpenResult::Outcome::Failed);
            EXPECT_TRUE(result.message.contains(path())) << result.message.toStdString();
            EXPECT_TRUE(result.message.contains(QLatin1String(c.reason))) << result.message.toStdString();
        }
        // A log can be started and rows appended while the journal is not working. The rows are
        // kept in memory.
        const qint64 log = journal.startLog(start, {}, {}, {});
        QList<LoggedRow> rows;
        for (int i = 1; i <= 300; ++i) {
            rows << row(i, start.addSecs(i));
            journal.append(log, rows.last());
        }
        EXPECT_FALSE(journal.waitForCommitted());
        EXPECT_FALSE(journal.isWorking());
        EXPECT_TRUE(journal.problem().contains(QLatin1String(c.reason))) << journal.problem().toStdString();
        EXPECT_EQ(fields(journal.rows(log)), fields(rows)) << "the rows are still there to export";
        // stamps pairs each row's number with its stamp, so the 300th pair carries number 300 and
        // the last row's stamp.
        const auto stamps = journal.stamps(log);
        ASSERT_EQ(stamps.size(), 300);
        EXPECT_EQ(stamps.last().first, 300);
        EXPECT_EQ(stamps.last().second, rows.last().stamp);
        QTest::qWait(400); // several retries fail meanwhile
        EXPECT_EQ(failed.size(), 1) << "said once, not at every retry";
        if (!failed.isEmpty()) {
            EXPECT_EQ(failed.first().at(0).toString(), path());
        }

        c.mendIt();
        // working is emitted once, when a retry succeeds after the cause is mended.
        EXPECT_TRUE(QTest::qWaitFor([&] { return working.size() == 1; }, 5000));
        EXPECT_TRUE(journal.waitForCommitted());
        EXPECT_TRUE(journal.isWorking());
        EXPECT_EQ(journal.pendingRows(), 0);
        EXPECT_EQ(fields(journal.rows(log)), fields(rows));
        // All 300 rows kept during the failure reach the file, none lost and none repeated.
        EXPECT_EQ(committedRows(path()), 300);
    }
}

} // namespace
