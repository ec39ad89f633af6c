// The journal as the publisher's row source: rows of earlier runs come from
// the file after the broker's cursor, new rows at once from memory, and each
// broker keeps a cursor of its own.
#include "records/journal.h"
#include "session/journal_row_source.h"

#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

LoggedRow logged(qint32 no, const char* verdict = "")
{
    LoggedRow r;
    r.no = no;
    r.stamp = QDateTime::currentDateTime();
    r.time = r.stamp.time();
    r.value = QStringLiteral("1,%1").arg(no, 3, 10, QLatin1Char('0'));
    r.acDc = QStringLiteral("DC");
    r.unit = QStringLiteral("k*");
    r.autoText = QStringLiteral("AUTO");
    r.frameText = QStringLiteral("A1%1B00AD").arg(no, 4, 10, QLatin1Char('0'));
    r.verdict = QString::fromUtf8(verdict);
    return r;
}

/** "run:no" of each row, runs named by @p names. */
QStringList seen(const QList<PublishRow>& rows, const QHash<QString, QString>& names)
{
    QStringList out;
    for (const PublishRow& row : rows)
        out << names.value(row.run, row.run) + QLatin1Char(':') + QString::number(row.fields.no);
    return out;
}

const QString broker = QStringLiteral("mqtt://127.0.0.1:1883/lab bench1");

TEST(JournalRowSourceTest, ResumesAtTheCursorThroughEarlierRunsThenTakesNewRowsAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    QHash<QString, QString> runs;
    qint64 acknowledged = 0;
    {
        Journal journal;
        ASSERT_EQ(journal.open(path).outcome, Journal::OpenResult::Outcome::Opened);
        const qint64 log = journal.startLog(QDateTime::currentDateTime(), {}, {}, {});
        runs.insert(journal.run(log), QStringLiteral("a"));
        EXPECT_FALSE(QUuid::fromString(journal.run(log)).isNull()) << journal.run(log).toStdString();
        JournalRowSource source(journal, broker);
        ASSERT_TRUE(source.addLog(log));
        EXPECT_EQ(source.storedCursor(), 0);
        for (int no = 1; no <= 5; ++no) {
            const LoggedRow row = logged(no, no == 4 ? "Fail" : "");
            journal.append(log, row);
            source.append(row);
        }
        // Not committed yet, and handed out all the same.
        const QList<PublishRow> first = source.rowsAfter(0, 64);
        EXPECT_EQ(seen(first, runs), QStringList({ "a:1", "a:2", "a:3", "a:4", "a:5" }));
        EXPECT_EQ(first[3].fields.verdict, QStringLiteral("Fail"));
        EXPECT_FALSE(first[2].fields.verdict);
        EXPECT_EQ(first[0].fields.unit, QStringLiteral("kΩ"));
        acknowledged = first[1].cursor;
        source.storeCursor(acknowledged);
    } // the program ends with rows 3 to 5 not acknowledged

    Journal journal;
    ASSERT_EQ(journal.open(path).outcome, Journal::OpenResult::Outcome::Opened);
    const qint64 log = journal.startLog(QDateTime::currentDateTime(), {}, {}, {});
    runs.insert(journal.run(log), QStringLiteral("b"));
    JournalRowSource source(journal, broker);
    ASSERT_TRUE(source.addLog(log));
    EXPECT_EQ(source.storedCursor(), acknowledged);
    for (int no = 1; no <= 3; ++no) {
        journal.append(log, logged(no));
        source.append(logged(no));
    }
    const QList<PublishRow> backlog = source.rowsAfter(source.storedCursor(), 2);
    EXPECT_EQ(seen(backlog, runs), QStringList({ "a:3", "a:4" }));
    ASSERT_EQ(backlog.size(), 2);
    EXPECT_EQ(backlog[1].fields.verdict, QStringLiteral("Fail")) << "kept in the journal";
    const QList<PublishRow> rest = source.rowsAfter(backlog[1].cursor, 64);
    EXPECT_EQ(seen(rest, runs), QStringList({ "a:5", "b:1", "b:2", "b:3" }));
    for (qsizetype i = 1; i < rest.size(); ++i)
        EXPECT_GT(rest[i].cursor, rest[i - 1].cursor);

    // Once committed, the same rows come from the file, as after a long outage.
    ASSERT_TRUE(journal.waitForCommitted());
    EXPECT_EQ(seen(source.rowsAfter(backlog[1].cursor, 64), runs), seen(rest, runs));

    // Another broker publishes this run's rows only: the first run never went there.
    JournalRowSource other(journal, QStringLiteral("mqtt://127.0.0.1:1884/lab bench1"));
    ASSERT_TRUE(other.addLog(log));
    EXPECT_EQ(other.storedCursor(), 0);
    EXPECT_EQ(seen(other.rowsAfter(0, 64), runs), QStringList({ "b:1", "b:2", "b:3" }));
}

// Rows of a crashed run restored into the new run's log: a broker gets
// again none of the rows it acknowledged under their first place, and every
// row it never took once, with the run it was logged in; rows logged before
// the restore and after it keep their order around them.
TEST(JournalRowSourceTest, RestoredRowsReachTheBrokerOnce)
{
    struct Case {
        int acknowledged; ///< rows of the crashed run the broker took; -1: that run never published there
        QStringList expected;
    };
    const QStringList everyRow { "b:11", "b:12", "a:1", "a:2", "a:3", "a:4", "a:5", "b:13" };
    const QList<Case> cases {
        { 5, { "b:11", "b:12", "b:13" } },
        { 3, { "b:11", "b:12", "a:4", "a:5", "b:13" } },
        { 0, everyRow },
        { -1, everyRow },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acknowledged);
        QTemporaryDir dir;
        Journal journal;
        ASSERT_EQ(journal.open(dir.filePath(QStringLiteral("journal.sqlite"))).outcome,
            Journal::OpenResult::Outcome::Opened);
        QHash<QString, QString> runs;
        const qint64 crashed = journal.startLog(QDateTime::currentDateTime(), {}, {}, {});
        runs.insert(journal.run(crashed), QStringLiteral("a"));
        if (c.acknowledged >= 0) {
            JournalRowSource source(journal, broker);
            ASSERT_TRUE(source.addLog(crashed));
            for (int no = 1; no <= 5; ++no) {
                journal.append(crashed, logged(no));
                source.append(logged(no));
            }
            if (c.acknowledged > 0)
                source.storeCursor(source.rowsAfter(0, 64).at(c.acknowledged - 1).cursor);
        } else {
            for (int no = 1; no <= 5; ++no)
                journal.append(crashed, logged(no));
        }

        const qint64 current = journal.startLog(QDateTime::currentDateTime(), {}, {}, {});
        runs.insert(journal.run(current), QStringLiteral("b"));
        for (int no : { 11, 12 })
            journal.append(current, logged(no));
        journal.adopt({ crashed }, current);

        JournalRowSource source(journal, broker);
        ASSERT_TRUE(source.addLog(current));
        journal.append(current, logged(13));
        source.append(logged(13));
        EXPECT_EQ(seen(source.rowsAfter(source.storedCursor(), 64), runs), c.expected);
        ASSERT_TRUE(journal.waitForCommitted());
        EXPECT_EQ(seen(source.rowsAfter(source.storedCursor(), 64), runs), c.expected) << "from the file";
    }
}

// Restored, then lost again before the broker took them, then restored
// again: the rows keep their first run, and what the broker took under the
// first place stays taken.
TEST(JournalRowSourceTest, RowsRestoredTwiceKeepTheirRunAndWhatWasTaken)
{
    QTemporaryDir dir;
    Journal journal;
    ASSERT_EQ(journal.open(dir.filePath(QStringLiteral("journal.sqlite"))).outcome,
        Journal::OpenResult::Outcome::Opened);
    QHash<QString, QString> runs;
    const auto startLog = [&](const char* name) {
        const qint64 log = journal.startLog(QDateTime::currentDateTime(), {}, {}, {});
        runs.insert(journal.run(log), QString::fromLatin1(name));
        return log;
    };
    const qint64 first = startLog("a");
    {
        JournalRowSource source(journal, broker);
        ASSERT_TRUE(source.addLog(first));
        for (int no = 1; no <= 5; ++no) {
            journal.append(first, logged(no));
            source.append(logged(no));
        }
        source.storeCursor(source.rowsAfter(0, 64).at(2).cursor);
    }
    const qint64 second = startLog("b");
    journal.append(second, logged(11));
    journal.adopt({ first }, second);
    const qint64 third = startLog("c");
    journal.adopt({ second }, third);

    JournalRowSource source(journal, broker);
    ASSERT_TRUE(source.addLog(third));
    EXPECT_EQ(seen(source.rowsAfter(source.storedCursor(), 64), runs), QStringList({ "b:11", "a:4", "a:5" }));
}

} // namespace
