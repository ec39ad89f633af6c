// The logger in-process over thousands of rows: it keeps nothing per row. The
// chart's points, which only the window shows, grew by 8 bytes a row.
#include "cli/logger_run.h"
#include "session/reading_pipeline.h"
#include "support/pty_pair.h"
#include "support/window_fixture.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <gtest/gtest.h>

TEST(LoggerMemory, KeepsNoChartPointPerRow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The variable is saved here and restored at the end, so the run's data directory lands inside
    // the temporary directory and later tests see the old value again.
    const QByteArray previousData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    testsupport::PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    LoggerOptions options;
    options.port = pty.devicePath();
    // An interval of 0 logs every frame as a row, so each frame written should add one row.
    options.intervalSeconds = 0;
    options.quiet = true;
    options.output = dir.filePath(QStringLiteral("run.csv"));
    std::FILE* err = std::tmpfile();
    {
        LoggerRun run(options, err);
        ASSERT_FALSE(run.start());
        constexpr int rows = 5000;
        // sent advances inside the inner loop, so the 5000 rows go out as 50 bursts of 100 frames.
        for (int sent = 0; sent < rows;) {
            QByteArray burst;
            for (int i = 0; i < 100; ++i, ++sent)
                burst += testsupport::modeFrameBytes(QStringLiteral("1%1B00A")
                                                         .arg(sent % 4000, 4, 10, QLatin1Char('0'))
                                                         .toLatin1()
                                                         .constData());
            ASSERT_TRUE(pty.write(burst));
            // The wait tolerates the logger trailing one frame behind what was written.
            ASSERT_TRUE(QTest::qWaitFor([&] { return run.rowsLogged() >= sent - 1; }, 5000))
                << run.rowsLogged();
        }
        EXPECT_GE(run.rowsLogged(), rows - 1);
        // Against 5000 rows, a cap of 1024 points shows the chart does not grow with every row.
        EXPECT_LE(run.pipeline().chart().pointCount(), 1024)
            << "points kept after " << run.rowsLogged() << " rows";
        run.stop();
    }
    // The block above has already destroyed run, so nothing still writes to err when it is closed.
    std::fclose(err);
    qputenv("XDG_DATA_HOME", previousData);
}
