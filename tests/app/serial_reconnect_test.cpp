// The real window logging over a socat line that is unplugged (socat ends,
// its symlink goes) and plugged back in under the same name.
#include "app/link_health_view.h"
#include "link/com_port_driver.h"
#include "link/serial_link_supervisor.h"
#include "records/records_table.h"
#include "support/socat_link.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using testsupport::SocatLink;
using testsupport::WindowFixture;

/** A mode frame whose four digits read @p value, so every row is told apart. */
QByteArray frameOf(int value)
{
    return testsupport::modeFrameBytes(
        QStringLiteral("1%1B00A").arg(value, 4, 10, QLatin1Char('0')).toLatin1());
}

class SerialReconnect : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (!SocatLink::available())
            GTEST_SKIP() << "socat is not installed (scripts/setup installs it)";
        provideTemplate();
        line = std::make_unique<SocatLink>(folder());
        ASSERT_TRUE(line->start());
        qputenv("BRENMOOR_COM1", line->devicePath().toLocal8Bit());
        w = makeWindow();
        w->recording().RecordSI->setChecked(false); // every reading is a row
        w->connection().COMCon->click();
        ASSERT_TRUE(w->COMM2->IsOpen());
    }
    void TearDown() override
    {
        w.reset();
        line.reset();
        qunsetenv("BRENMOOR_COM1");
        WindowFixture::TearDown();
    }

    void sendFrames(int first, int last)
    {
        for (int v = first; v <= last; ++v)
            ASSERT_TRUE(line->write(frameOf(v)));
    }
    bool rowsReach(int rows)
    {
        return QTest::qWaitFor([&] { return w->recording().T20VDB->rowCount() >= rows; }, 3000);
    }
    QString cell(int row, const char* field) const
    {
        return w->recording()
            .DBGrid1->model()
            ->index(row, w->recording().T20VDB->fieldIndex(QLatin1String(field)))
            .data()
            .toString();
    }
    void unplug()
    {
        line->stop();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return w->serialLink()->state() == SerialLinkSupervisor::State::Lost; }, 2000));
    }

    std::unique_ptr<SocatLink> line;
    std::unique_ptr<TFCOMM> w;
};

TEST_F(SerialReconnect, LoggingGoesOnAcrossUnplugAndReplug)
{
    sendFrames(1, 5);
    ASSERT_TRUE(rowsReach(5));
    EXPECT_FALSE(w->readingShownStale());

    unplug();
    // Shown plainly, and without a box that would wait for somebody.
    EXPECT_TRUE(LinkHealthView::showsLost(w->connection().BtCOM1));
    EXPECT_TRUE(w->connection().BtCOM1->toolTip().startsWith(QStringLiteral("Link lost at ")))
        << w->connection().BtCOM1->toolTip().toStdString();
    EXPECT_TRUE(w->connection().BtCOM1->toolTip().contains(line->devicePath()));
    EXPECT_TRUE(w->readingShownStale()) << "the last reading still looks current";
    EXPECT_TRUE(w->linkNotice().isShowing());
    EXPECT_TRUE(asked().empty());
    EXPECT_TRUE(w->connection().COMCon->isChecked()) << "the link is still started";
    EXPECT_TRUE(w->connection().STOP1->isEnabled());
    EXPECT_FALSE(w->files().saveas->isEnabled());

    ASSERT_TRUE(line->start());
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w->serialLink()->state() == SerialLinkSupervisor::State::Open; }, 3000));
    EXPECT_LT(back.elapsed(), 2000) << "taken up too late";
    EXPECT_FALSE(LinkHealthView::showsLost(w->connection().BtCOM1));
    EXPECT_TRUE(w->connection().BtCOM1->toolTip().contains(QStringLiteral("back at")))
        << w->connection().BtCOM1->toolTip().toStdString();
    EXPECT_FALSE(w->linkNotice().isShowing());
    EXPECT_TRUE(w->readingShownStale()) << "faded until a new reading comes";

    sendFrames(6, 10);
    ASSERT_TRUE(rowsReach(10));
    EXPECT_FALSE(w->readingShownStale());
    QTest::qWait(200); // time for a doubled row to show
    ASSERT_EQ(w->recording().T20VDB->rowCount(), 10) << "a row was doubled";
    for (int row = 0; row < 10; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(row, "No"), QString::number(row + 1));
        EXPECT_EQ(cell(row, "Value"), QStringLiteral("0,%1").arg(row + 1, 3, 10, QLatin1Char('0')));
    }
    EXPECT_TRUE(asked().empty());
}

TEST_F(SerialReconnect, HalfAFrameBeforeTheGapIsNotJoinedToBytesAfterIt)
{
    sendFrames(1, 1);
    ASSERT_TRUE(rowsReach(1));
    // The start of a frame reading 1234, then the line goes.
    ASSERT_TRUE(line->write(frameOf(1234).left(4)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->framer().FrameLowDigits().size() == 4; }, 2000))
        << "the half frame did not reach the framer";
    unplug();
    ASSERT_TRUE(line->start());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w->serialLink()->state() == SerialLinkSupervisor::State::Open; }, 3000));
    // The end of another one, reading 5678: joined they would read 1278,
    // a value the meter never showed.
    ASSERT_TRUE(line->write(frameOf(5678).mid(4)));
    sendFrames(3, 3);
    ASSERT_TRUE(rowsReach(2));
    QTest::qWait(200); // time for a joined frame's row to show
    EXPECT_EQ(w->recording().T20VDB->rowCount(), 2);
    EXPECT_EQ(cell(1, "Value"), QStringLiteral("0,003"));
}

TEST_F(SerialReconnect, StoppingWhileLostReturnsToTheStoppedLook)
{
    sendFrames(1, 1);
    ASSERT_TRUE(rowsReach(1));
    unplug();
    w->connection().COMCon->click();
    EXPECT_EQ(w->serialLink()->state(), SerialLinkSupervisor::State::Stopped);
    EXPECT_FALSE(LinkHealthView::showsLost(w->connection().BtCOM1));
    EXPECT_EQ(w->connection().BtCOM1->toolTip(), line->devicePath());
    EXPECT_FALSE(w->linkNotice().isShowing());
    EXPECT_FALSE(w->readingShownStale());
    EXPECT_TRUE(w->files().saveas->isEnabled());
    EXPECT_TRUE(w->connection().ComSetup1->isEnabled());

    ASSERT_TRUE(line->start());
    QTest::qWait(3 * w->serialLink()->retryInterval());
    EXPECT_FALSE(w->COMM2->IsOpen()) << "a stopped link was taken up";
}

// A port that brings nothing: the panel is faded from the connect on, so the
// start-up digits are not taken for a reading, and after 5 s a notice that
// waits for nobody says what to check; the first frame takes both away.
TEST_F(SerialReconnect, SilentPortIsSaidAfterFiveSecondsAndThePanelFadedUntilAFrame)
{
    EXPECT_TRUE(w->readingShownStale()) << "the start-up digits look like a reading";
    QTest::qWait(4000);
    EXPECT_FALSE(w->silenceNotice().isShowing()) << "said too early";
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->silenceNotice().isShowing(); }, 2500));
    const QString text = w->silenceNotice().text();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("No meter data has come from %1 for 5 s").arg(line->devicePath())))
        << text.toStdString();
    for (const char* check : { "the meter is on", "its data output is switched on", "is the meter's port",
             "mode frames at 2400 baud" })
        EXPECT_TRUE(text.contains(QLatin1String(check))) << check;
    EXPECT_EQ(w->silenceNotice().timesShown(), 1);
    EXPECT_TRUE(asked().empty()) << "nothing waits for a click";

    sendFrames(1, 1);
    ASSERT_TRUE(rowsReach(1));
    EXPECT_FALSE(w->silenceNotice().isShowing());
    EXPECT_FALSE(w->readingShownStale());
}

// A program that opened the port before, without asking for it alone, keeps
// reading from it: one notice names it by its whole name, without waiting.
TEST_F(SerialReconnect, AnotherReaderOnThePortIsNamed)
{
    w->connection().COMCon->click(); // stopped; the other program comes first
    const QString reader = QDir(folder()).filePath(QStringLiteral("a-long-meter-reader-name"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), reader));
    QProcess other;
    other.setStandardInputFile(line->devicePath());
    other.start(reader, { QStringLiteral("30") });
    ASSERT_TRUE(other.waitForStarted());
    w->connection().COMCon->click();
    ASSERT_TRUE(w->COMM2->IsOpen());
    EXPECT_TRUE(w->readersNotice().isShowing());
    EXPECT_EQ(w->readersNotice().text().toStdString(),
        QStringLiteral("The serial link to %1 is open, but another program also reads this port: "
                       "a-long-meter-reader-name (pid %2); readings may be missing.")
            .arg(line->devicePath())
            .arg(other.processId())
            .toStdString());
    EXPECT_TRUE(asked().empty());
    other.kill();
    other.waitForFinished();
}

// After a loss, another device at the same path is not taken up; the link
// notice names both, and the device the link was started on is taken up.
TEST_F(SerialReconnect, ADifferentDeviceAtThePathIsNotTakenUp)
{
    const auto identity = [](const char* serial) {
        SerialDeviceIdentity id;
        id.vendorId = QStringLiteral("0403");
        id.productId = QStringLiteral("6001");
        id.serial = QLatin1String(serial);
        id.product = QStringLiteral("FT232R USB UART");
        return id;
    };
    SerialDeviceIdentity atPath = identity("A10K1234");
    w->serialLink()->setIdentify([&atPath](const QString&) { return atPath; });
    w->connection().COMCon->click();
    w->connection().COMCon->click(); // started again, on the adapter A10K1234
    sendFrames(1, 1);
    ASSERT_TRUE(rowsReach(1));
    unplug();
    atPath = identity("B20X9876");
    ASSERT_TRUE(line->start());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w->linkNotice().text().startsWith(QLatin1String("A different device")); }, 3000));
    EXPECT_EQ(w->linkNotice().text(),
        QStringLiteral(
            "A different device appeared at ttyMeter: FT232R USB UART (USB 0403:6001, serial B20X9876); "
            "not taken up. The serial link waits for FT232R USB UART (USB 0403:6001, serial A10K1234) "
            "at %1.")
            .arg(line->devicePath()));
    sendFrames(2, 3);
    QTest::qWait(300);
    EXPECT_EQ(w->recording().T20VDB->rowCount(), 1) << "readings of a stranger were logged";
    EXPECT_EQ(w->serialLink()->state(), SerialLinkSupervisor::State::Lost);

    atPath = identity("A10K1234");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w->serialLink()->state() == SerialLinkSupervisor::State::Open; }, 4000));
    sendFrames(4, 4);
    ASSERT_TRUE(rowsReach(2));
    EXPECT_TRUE(asked().empty());
}

} // namespace
