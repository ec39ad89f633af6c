// The trend window offscreen: axes and unit titles, zoom and pan by mouse
// and keys, Follow, the cursor read-out, exports that open, segments at a
// change of unit or range, and the main window's command that opens it.
#include "app/trend_window.h"
#include "records/record_sink.h"
#include "records/records_table.h"
#include "records/records_table_sink.h"
#include "records/view/trend_plot.h"
#include "support/records_fixture.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Each logged row is stamped a whole number of seconds after this instant, so the rows carry a
// date and the time axis is in milliseconds since the epoch, as the view checks compare.
const QDateTime start(QDate(2026, 12, 10), QTime(14, 0));

// Each test gets its own temporary folder, a records table opened on a copy of the template there,
// and a sink that appends rows to that table; no numbers the rows from 1 and is never reset, so it
// keeps counting across cases.
class TrendWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The table has to be open before log() appends to it through the sink.
        table.open(testsupport::copyRecordsTemplate(dir.path()));
    }

    /** Logs a row @p seconds after start. */
    void log(const char* value, const char* unit, int seconds, const char* acDc = "DC")
    {
        LoggedRow row;
        // The first row logged is No 1, so the row at second 10 in a one-a-second log is No 11,
        // which the CSV export test expects.
        row.no = ++no;
        row.value = QString::fromLatin1(value);
        row.unit = QString::fromLatin1(unit);
        row.acDc = QString::fromLatin1(acDc);
        row.autoText = QStringLiteral("AUTO");
        row.stamp = start.addSecs(seconds);
        row.time = row.stamp.time();
        sink.appendRecord(row);
    }

    // refresh() runs after show(), so the plot is built from the rows logged so far; a test that
    // logs more rows afterwards calls refresh() again itself.
    std::unique_ptr<TrendWindow> open()
    {
        auto w = std::make_unique<TrendWindow>(table);
        w->resize(900, 500);
        w->show();
        w->refresh();
        return w;
    }

    static void send(
        QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // sendEvent delivers the event at once, so the plot's view can be read on the very next
        // line.
        QMouseEvent event(type, at, to->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }

    QTemporaryDir dir;
    RecordsTable table;
    // Declared after table, so it is constructed after it and can bind to it.
    RecordsTableSink sink { table };
    qint32 no = 0;
};

TEST_F(TrendWindowTest, AxesCarryTheUnitAndTheValuesFromTheDisplayedNumber)
{
    struct Case {
        const char* unit;
        const char* acDc;
        const char* first;
        const char* second;
        double low;
        double high;
        const char* title;
    };
    // Each case gives the stored value text and unit code, the two values parsed from them and the
    // axis title expected; the comma in -0,250 is read as a decimal mark, and AC is added to the
    // title.
    const Case cases[] = {
        { "V", "DC", "1.234", "1.300", 1.234, 1.3, "V" },
        { "k*", "DC", "10.05", "9.50", 9.5, 10.05, "kΩ" },
        { "mA", "AC", "-0,250", "0,125", -0.25, 0.125, "mA AC" },
        { "#", "", "23.5", "24.0", 23.5, 24.0, "°C" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Empties the table so each case plots only its own two rows.
        table.emptyTable();
        log(c.first, c.unit, 0, c.acDc);
        log(c.second, c.unit, 10, c.acDc);
        const auto w = open();
        TrendPlot* plot = w->plot();
        EXPECT_EQ(plot->valueTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(w->unitBox()->currentText(), QString::fromUtf8(c.title));
        EXPECT_EQ(plot->timeTitle(), QStringLiteral("Date and time"));
        // The value axis spans the values, not the counts (1234, 1300).
        const auto [y0, y1] = plot->valueRange();
        EXPECT_LT(y0, c.low);
        EXPECT_GT(y1, c.high);
        // The axis must enclose both values with a margin, but by less than half their span again:
        // for 1.234 and 1.3 (span 0.066), the range must stay under 0.099 wide.
        EXPECT_LT(y1 - y0, (c.high - c.low) * 1.5);
        const auto [x0, x1] = plot->view();
        EXPECT_LE(x0, double(start.toMSecsSinceEpoch()));
        EXPECT_GE(x1, double(start.addSecs(10).toMSecsSinceEpoch()));
    }
}

TEST_F(TrendWindowTest, WheelDragBoxAndKeysZoomAndPan)
{
    // 1000 rows one second apart, with values stepping by 0.001 from 1.000 to 1.099 and starting
    // over every 100 rows.
    for (int i = 0; i < 1000; ++i)
        log(QByteArray::number(1 + (i % 100) / 1000.0, 'f', 3).constData(), "V", i);
    const auto w = open();
    TrendPlot* plot = w->plot();
    // Turns off following so that no later step moves the view to the newest row.
    plot->setFollow(false);
    const auto [a0, a1] = plot->view();
    const double width = a1 - a0;
    const QRect area = TrendPlot::plotArea(plot->size());

    // The wheel zooms in around the pointer: the time under it stays put.
    const QPoint pointer(area.left() + area.width() / 4, area.center().y());
    const double under = plot->fromPixel(pointer.x(), area);
    // An angle delta of 120 is one wheel notch; the test expects it to shrink the view to 0.8 of
    // its width.
    QWheelEvent wheel(pointer, plot->mapToGlobal(pointer), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    auto [b0, b1] = plot->view();
    EXPECT_NEAR(b1 - b0, width * 0.8, width * 1e-9);
    EXPECT_NEAR(plot->fromPixel(pointer.x(), area), under, width * 1e-9);

    // A drag to the right shows earlier times.
    send(plot, QEvent::MouseButtonPress, area.center(), Qt::LeftButton, Qt::LeftButton);
    send(plot, QEvent::MouseMove, area.center() + QPoint(area.width() / 10, 0), Qt::NoButton, Qt::LeftButton);
    send(plot, QEvent::MouseButtonRelease, area.center() + QPoint(area.width() / 10, 0), Qt::LeftButton,
        Qt::NoButton);
    auto [c0, c1] = plot->view();
    EXPECT_NEAR(c0, b0 - (b1 - b0) / 10, (b1 - b0) * 0.01);
    EXPECT_NEAR(c1 - c0, b1 - b0, 1e-6);

    // A box drawn with the right button becomes the view, values included.
    const QPoint from(area.left() + 100, area.top() + 50);
    const QPoint to(area.left() + 300, area.bottom() - 50);
    const double boxStart = plot->fromPixel(from.x(), area);
    send(plot, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    send(plot, QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
    send(plot, QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
    auto [d0, d1] = plot->view();
    EXPECT_NEAR(d0, boxStart, (c1 - c0) * 0.01);
    EXPECT_NEAR(d1 - d0, (c1 - c0) * 200 / area.width(), (c1 - c0) * 0.01);

    // Keys: + zooms in, Left pans back, Home shows everything.
    QTest::keyClick(plot, Qt::Key_Plus);
    auto [e0, e1] = plot->view();
    EXPECT_NEAR(e1 - e0, (d1 - d0) * 0.8, (d1 - d0) * 1e-6);
    QTest::keyClick(plot, Qt::Key_Left);
    auto [f0, f1] = plot->view();
    EXPECT_NEAR(f0, e0 - (e1 - e0) / 10, (e1 - e0) * 1e-6);
    QTest::keyClick(plot, Qt::Key_Minus);
    EXPECT_NEAR(plot->view().second - plot->view().first, (f1 - f0) / 0.8, (f1 - f0) * 1e-6);
    // Home restores the first view exactly, and the value axis again reaches the 1.099 maximum.
    QTest::keyClick(plot, Qt::Key_Home);
    EXPECT_EQ(plot->view(), std::make_pair(a0, a1));
    EXPECT_GT(plot->valueRange().second, 1.099);
}

TEST_F(TrendWindowTest, FollowKeepsTheNewestInViewUntilTheUserPansBack)
{
    for (int i = 0; i < 100; ++i)
        log("1.000", "V", i);
    const auto w = open();
    TrendPlot* plot = w->plot();
    ASSERT_TRUE(plot->follows());
    EXPECT_TRUE(w->followButton()->isChecked());
    // Keeps the right edge fixed and halves the width, so only the newest half of the rows is in
    // view.
    plot->zoom(0.5, plot->view().second); // half the rows in view, the newest at the right

    // Reads the series on every call, so after each refresh it gives the time of the last row at
    // that moment.
    const auto newest = [&] { return w->series().x(w->series().count() - 1, TrendSeries::Axis::Time); };
    for (int i = 100; i < 200; ++i)
        log("1.000", "V", i);
    w->refresh();
    auto [a0, a1] = plot->view();
    EXPECT_GE(a1, newest());
    EXPECT_LT(a0, newest());
    // The left edge staying after the first row shows the view kept its halved width rather than
    // widening to all 200 rows.
    EXPECT_GT(a0, w->series().x(0, TrendSeries::Axis::Time)) << "the width stays as zoomed";

    // Panning back turns following off and unchecks the button along with it.
    QTest::keyClick(plot, Qt::Key_Left);
    EXPECT_FALSE(plot->follows());
    EXPECT_FALSE(w->followButton()->isChecked());
    const auto held = plot->view();
    for (int i = 200; i < 300; ++i)
        log("1.000", "V", i);
    w->refresh();
    EXPECT_EQ(plot->view(), held);
    EXPECT_LT(plot->view().second, newest());

    // F turns following back on and jumps to the newest row; clicking the checked button turns it
    // off again.
    QTest::keyClick(plot, Qt::Key_F);
    EXPECT_TRUE(plot->follows());
    EXPECT_GE(plot->view().second, newest());
    w->followButton()->click();
    EXPECT_FALSE(plot->follows());
}

TEST_F(TrendWindowTest, UnitAndRangeChangesStartSegmentsAndOtherUnitsAreNotDrawn)
{
    // Seven rows make four segments: V, kΩ, V again, and then V with two decimals from 12.30 on,
    // which is a different range.
    log("1.000", "V", 0);
    log("1.100", "V", 1);
    log("2.00", "k*", 2);
    log("2.10", "k*", 3);
    log("1.200", "V", 4);
    log("12.30", "V", 5); // another range
    log("12.40", "V", 6);
    const auto w = open();
    const auto& segments = w->series().segments();
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[0].quantity, segments[2].quantity);
    EXPECT_EQ(segments[2].quantity, segments[3].quantity);
    EXPECT_NE(segments[1].quantity, segments[0].quantity);
    EXPECT_EQ(segments[3].decimals, 2);

    TrendPlot* plot = w->plot();
    // Only segments of the chosen quantity are drawn, and drawnSegments() counts them after
    // render().
    plot->setQuantity(segments[0].quantity);
    QImage image(plot->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    plot->render(painter, image.size());
    EXPECT_EQ(plot->drawnSegments(), 3) << "V before kΩ, V after, and V in the next range";
    plot->setQuantity(segments[1].quantity);
    plot->render(painter, image.size());
    EXPECT_EQ(plot->drawnSegments(), 1);
    EXPECT_EQ(plot->valueTitle(), QStringLiteral("kΩ"));
    // Statistics are those of the unit shown: kΩ, two readings.
    w->refresh();
    EXPECT_EQ(w->statisticsTable()->item(0, 1)->text(), QStringLiteral("2"));
}

TEST_F(TrendWindowTest, CursorReadsOutNumberTimeValueAndUnit)
{
    log("1.000", "V", 0);
    log("-0.567", "V", 60);
    // The value text carries an L, which the read-out reports as an overload.
    log("-0,L", "V", 120);
    const auto w = open();
    TrendPlot* plot = w->plot();
    // 58 s lies nearest the row at 60 s (2 s away, against 58 s for the first row); cursorRow is
    // zero-based, so row 1 reads out as No 2.
    plot->setCursorAt(double(start.addSecs(58).toMSecsSinceEpoch()));
    EXPECT_EQ(plot->cursorRow(), 1);
    const QString text = w->readOutLabel()->text();
    EXPECT_TRUE(text.contains(QLatin1String("No 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("2026-12-10 14:01:00.000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("-0.567 V"))) << text.toStdString();
    // 130 s is nearest the row at 120 s, which holds the overload reading.
    EXPECT_TRUE(
        plot->readOut(double(start.addSecs(130).toMSecsSinceEpoch())).contains(QLatin1String("overload")));
}

TEST_F(TrendWindowTest, ExportsOpen)
{
    for (int i = 0; i < 50; ++i)
        log("1.000", "V", i);
    const auto w = open();
    TrendPlot* plot = w->plot();
    plot->setFollow(false);
    // Seconds 10 to 19 are ten rows, numbered 11 to 20.
    plot->setView(
        double(start.addSecs(10).toMSecsSinceEpoch()), double(start.addSecs(19).toMSecsSinceEpoch()));
    QString error;
    const QString png = dir.filePath(QStringLiteral("trend.png"));
    const QString svg = dir.filePath(QStringLiteral("trend.svg"));
    const QString csv = dir.filePath(QStringLiteral("trend.csv"));
    ASSERT_TRUE(plot->savePicture(png, TrendPlot::Picture::Png, &error)) << error.toStdString();
    ASSERT_TRUE(plot->savePicture(svg, TrendPlot::Picture::Svg, &error)) << error.toStdString();
    ASSERT_TRUE(w->saveRowsInView(csv, &error)) << error.toStdString();
    const QImage image(png);
    EXPECT_FALSE(image.isNull());
    // The PNG is the plot's size, widened to at least 640 by 400.
    EXPECT_EQ(image.size(), plot->size().expandedTo(QSize(640, 400)));
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines
        = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 11); // the header and the rows of seconds 10 to 19
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("11,2026-12-10T14:00:10.000"))) << lines[1].toStdString();
    // The folder does not exist, so the save has to fail and fill in error.
    EXPECT_FALSE(plot->savePicture(
        dir.filePath(QStringLiteral("no/such/trend.png")), TrendPlot::Picture::Png, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(TrendWindowTest, RowsWithoutDateSitOnTheirTimesOfDayOrInLine)
{
    // These rows have only a time of day, so the series is not on the calendar.
    testsupport::appendRows(table, testsupport::sampleRows()); // read from a file: time of day only
    const auto w = open();
    EXPECT_FALSE(w->series().onCalendar());
    EXPECT_EQ(w->plot()->timeTitle(), QStringLiteral("Time of day"));
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the test
    // emits it itself.
    w->axisBox()->setCurrentIndex(1);
    emit w->axisBox()->activated(1);
    EXPECT_EQ(w->plot()->timeTitle(), QStringLiteral("Row number"));
    ASSERT_GE(w->series().count(), 2);
    // On the row-number axis the view spans 1 to the row count.
    EXPECT_EQ(w->plot()->view(), std::make_pair(1.0, double(w->series().count())));
}

class MainWindowTrend : public testsupport::WindowFixture { };

TEST_F(MainWindowTrend, GraphicMenuAndButtonOpenOneWindowBesideTheMainOne)
{
    provideTemplate();
    const auto w = makeWindow();
    w->show();
    // findChild finds the trend window among the main window's children, and isWindow shows it is
    // still a top-level window of its own.
    w->chart().TrendWindow1->trigger();
    auto* trend = w->findChild<TrendWindow*>();
    ASSERT_NE(trend, nullptr);
    EXPECT_TRUE(trend->isVisible());
    EXPECT_TRUE(trend->isWindow());
    EXPECT_EQ(w->chart().TrendWindow1->text(), QStringLiteral("Trend window…"));
    w->chart().TbTrend->click();
    // Clicking the tool button afterwards leaves exactly one trend window.
    EXPECT_EQ(w->findChildren<TrendWindow*>().size(), 1);
    // The window's left edge lies no further left than the main frame's right edge minus the trend
    // window's own width.
    EXPECT_GE(trend->x(), w->frameGeometry().right() - trend->width());
    EXPECT_EQ(trend->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) << "resizable";
}

} // namespace
