// brenmoor5082-log in pipes and scripts: rows reach a pipe's reader at once,
// --count gives exactly N rows, a silent line is said once, and the runs a
// kill left unsaved are listed and recovered one by one.
#include "support/logger_process.h"
#include "support/pty_pair.h"
#include "support/window_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <signal.h>

namespace {

using testsupport::LoggerProcess;
using testsupport::modeFrameBytes;

QByteArray reading(int value)
{
    return modeFrameBytes(
        QStringLiteral("1%1B00A").arg(value, 4, 10, QLatin1Char('0')).toLatin1().constData());
}

class LoggerScripting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.isValid());
    }
    QString data() const { return dir.filePath(QStringLiteral("data")); }
    QStringList logging(const QStringList& more = {}) const
    {
        return QStringList { QStringLiteral("--port"), pty.devicePath(), QStringLiteral("--interval"),
            QStringLiteral("0") }
        + more;
    }

    QTemporaryDir dir;
    testsupport::PtyPair pty;
};

} // namespace

// `brenmoor5082-log | grep` saw its first row after 8 s at ten readings a
// second: standard output was block-buffered on a pipe.
TEST_F(LoggerScripting, EachRowReachesAPipesReaderAtOnce)
{
    LoggerProcess logger(data());
    ASSERT_TRUE(logger.start(logging())) << logger.errors().toStdString();
    QByteArray out;
    const auto rows = [&] {
        out += logger.process().readAllStandardOutput();
        return out.count('\n') - 1; // after the header
    };
    for (int i = 1; i <= 3; ++i) {
        QElapsedTimer sent;
        sent.start();
        ASSERT_TRUE(pty.write(reading(i)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == i; }, 5000)) << out.toStdString();
        EXPECT_LT(sent.elapsed(), 1000) << "row " << i << " took " << sent.elapsed() << " ms";
    }
    logger.signal(SIGTERM);
    EXPECT_EQ(logger.finish(), 0);
}

// Frames that come in one read were all logged: -n 1 gave 40 rows at 1,000 frames a second.
TEST_F(LoggerScripting, CountLogsExactlyThatManyRowsWhateverComesInOneRead)
{
    for (const int count : { 1, 7 }) {
        SCOPED_TRACE(count);
        QTemporaryDir journal;
        LoggerProcess logger(journal.path());
        ASSERT_TRUE(logger.start(logging({ QStringLiteral("-n%1").arg(count) })))
            << logger.errors().toStdString();
        QByteArray burst;
        for (int i = 1; i <= 60; ++i)
            burst += reading(i);
        ASSERT_TRUE(pty.write(burst));
        EXPECT_EQ(logger.finish(), 0) << logger.errors().toStdString();
        const QByteArray out = logger.process().readAllStandardOutput();
        EXPECT_EQ(out.count('\n'), count + 1) << out.toStdString();
        EXPECT_EQ(logger.offeredRows(), 0) << "every row it logged reached its output";
    }
}

// A wrong port, a wrong variant or a meter that is off logged nothing, silently.
TEST_F(LoggerScripting, ALineThatDecodesNothingIsSaidOnceButNotWithQuiet)
{
    LoggerProcess said(dir.filePath(QStringLiteral("said")));
    testsupport::PtyPair quietPty;
    LoggerProcess quiet(dir.filePath(QStringLiteral("quiet")));
    ASSERT_TRUE(said.start(logging({ QStringLiteral("-o"), dir.filePath(QStringLiteral("said.csv")) })));
    ASSERT_TRUE(quiet.start({ QStringLiteral("--port"), quietPty.devicePath(), QStringLiteral("-q"),
        QStringLiteral("-o"), dir.filePath(QStringLiteral("quiet.csv")) }));
    // Bytes of another meter's format: they come in, but no frame is decoded.
    ASSERT_TRUE(pty.write(QByteArray("\x1a\x2b\x3c\x4d\x5e", 5).repeated(20)));
    ASSERT_TRUE(
        said.waitForMessage(QStringLiteral("in 5 s, though 100 bytes came in: is --variant (IFRK40V)"), 8000))
        << said.errors().toStdString();
    QTest::qWait(5500);
    said.signal(SIGINT);
    quiet.signal(SIGINT);
    EXPECT_EQ(said.finish(), 0);
    EXPECT_EQ(quiet.finish(), 0);
    EXPECT_EQ(said.errors().count(QLatin1String("no reading decoded")), 1) << said.errors().toStdString();
    EXPECT_EQ(quiet.errors(), QString()) << "--quiet says nothing but errors";
}

// A service that is restarted must not start its file afresh: --append goes
// on after the last complete row (a full disk may have left half a line).
TEST_F(LoggerScripting, AppendGoesOnAfterTheLastCompleteRow)
{
    const QString csv = dir.filePath(QStringLiteral("bench.csv"));
    int value = 1;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        LoggerProcess logger(data());
        ASSERT_TRUE(logger.start(logging({ QStringLiteral("--append"), QStringLiteral("-o"), csv })))
            << logger.errors().toStdString();
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(pty.write(reading(value++)));
        QTest::qWait(600);
        logger.signal(SIGTERM);
        ASSERT_EQ(logger.finish(), 0) << logger.errors().toStdString();
        if (run == 1) {
            QFile f(csv);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("3,2026-12-10T14:0"); // what a full disk left of a row
        }
    }
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6) << lines.join('|').toStdString(); // header, four rows, the end
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("No,"))) << "one header";
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral(",DC,0.00%1,V,AUTO").arg(i))) << lines[i].toStdString();
    EXPECT_EQ(lines[5], QString());
}

TEST_F(LoggerScripting, KilledRunsAreListedAndRecoveredOneByOne)
{
    // Two runs killed while logging: three rows, then two.
    int value = 1;
    for (const int rows : { 3, 2 }) {
        LoggerProcess logger(data());
        ASSERT_TRUE(logger.start(logging({ QStringLiteral("-o"), dir.filePath(QStringLiteral("run.csv")) })));
        for (int i = 0; i < rows; ++i)
            ASSERT_TRUE(pty.write(reading(value++)));
        QTest::qWait(6000); // past the journal's commit
        logger.process().kill();
        logger.process().waitForFinished(5000);
    }

    LoggerProcess list(data());
    ASSERT_EQ(list.run({ QStringLiteral("--list-runs") }), 0) << list.errors().toStdString();
    const QStringList runs = QString::fromLocal8Bit(list.process().readAllStandardOutput())
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(runs.size(), 2) << runs.join('\n').toStdString();
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const QStringList f = runs[i].split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 5) << runs[i].toStdString();
        EXPECT_TRUE(QDateTime::fromString(f[1], Qt::ISODate).isValid()) << f[1].toStdString();
        EXPECT_EQ(f[2], pty.devicePath());
        EXPECT_EQ(f[3], QStringLiteral("IFRK40V"));
        EXPECT_EQ(f[4], QString::number(i == 0 ? 3 : 2));
    }
    const QString firstRun = runs[0].section(QLatin1Char('\t'), 0, 0);

    const auto recover = [&](const QStringList& args) {
        LoggerProcess r(data());
        EXPECT_EQ(r.run(args), 0) << r.errors().toStdString();
        return QString::fromLocal8Bit(r.process().readAllStandardOutput());
    };
    // The most recent run by default, to standard output; then the one named.
    const QStringList latest = recover({ QStringLiteral("--recover"), QStringLiteral("-") })
                                   .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(latest.size(), 3) << latest.join('\n').toStdString();
    EXPECT_TRUE(latest[1].endsWith(QLatin1String(",DC,0.004,V,AUTO"))) << latest[1].toStdString();
    EXPECT_TRUE(latest[2].endsWith(QLatin1String(",DC,0.005,V,AUTO"))) << latest[2].toStdString();
    const QStringList first
        = recover({ QStringLiteral("--recover"), QStringLiteral("-"), QStringLiteral("--format"),
                      QStringLiteral("jsonl"), QStringLiteral("--run"), firstRun })
              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(first.size(), 3) << first.join('\n').toStdString();
    EXPECT_TRUE(first[0].contains(QLatin1String("\"text\":\"0.001\""))) << first[0].toStdString();

    EXPECT_EQ(LoggerProcess(data()).offeredRows(), 0) << "recovered runs are not offered again";
    LoggerProcess again(data());
    EXPECT_EQ(again.run({ QStringLiteral("--recover"), dir.filePath(QStringLiteral("again.csv")),
                  QStringLiteral("--run"), firstRun }),
        1);
    EXPECT_TRUE(again.errors().contains(QStringLiteral("holds no unsaved run %1").arg(firstRun)))
        << again.errors().toStdString();
}
