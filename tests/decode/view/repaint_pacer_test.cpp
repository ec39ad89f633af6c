// The paint rule: a change shows at once when the last pass is at least 16 ms
// old, otherwise at the next 16 ms boundary; what one batch changes shows in
// one pass; and the panel with the texts beside it change in the same pass.
#include "decode/panel_model.h"
#include "decode/view/lcd_panel_widget.h"
#include "decode/view/repaint_pacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(RepaintPacer, DelayIsTheRestOfTheIntervalSinceTheLastPass)
{
    const struct {
        qint64 sinceLastPass;
        int delay;
    } cases[] = {
        { 0, 16 }, { 1, 15 }, { 10, 6 }, { 15, 1 }, { 16, 0 }, { 17, 0 }, { 100000, 0 },
        { -5, 0 }, // a clock that went back never holds a change up
    };
    for (const auto& c : cases)
        EXPECT_EQ(RepaintPacer::delayFor(c.sinceLastPass), c.delay) << c.sinceLastPass;
}

/** A pacer on a clock the test moves; the event loop only runs where the test lets it. */
class PacerOnTestClock : public ::testing::Test {
protected:
    /** Lets the event loop run once, as between two batches of received bytes. */
    static void backToTheEventLoop() { QCoreApplication::processEvents(); }

    qint64 now = 1000;
    RepaintPacer pacer { [this] { return now; } };
    QSignalSpy passes { &pacer, &RepaintPacer::pass };
};

TEST_F(PacerOnTestClock, FirstRequestPassesAtOnce)
{
    pacer.request();
    EXPECT_EQ(passes.count(), 1);
    EXPECT_FALSE(pacer.isWaiting());
}

TEST_F(PacerOnTestClock, EveryRequestOfOneBatchIsServedInItsPass)
{
    pacer.request();
    pacer.request();
    pacer.request();
    EXPECT_EQ(passes.count(), 3) << "the pass is open until the event loop runs again";
    EXPECT_FALSE(pacer.isWaiting());
}

TEST_F(PacerOnTestClock, RequestWithinTheIntervalWaitsForItsBoundary)
{
    pacer.request();
    backToTheEventLoop();
    now += 5;
    pacer.request();
    pacer.request();
    EXPECT_EQ(passes.count(), 1) << "held back";
    EXPECT_TRUE(pacer.isWaiting());
    // The boundary timer fires 11 ms on, in real time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return passes.count() == 2; }, 1000));
    EXPECT_FALSE(pacer.isWaiting());
}

TEST_F(PacerOnTestClock, RequestAfterTheIntervalPassesAtOnce)
{
    pacer.request();
    backToTheEventLoop();
    for (const qint64 later : { 16, 40, 1000 }) {
        SCOPED_TRACE(later);
        now += later;
        const int before = int(passes.count());
        pacer.request();
        EXPECT_EQ(passes.count(), before + 1);
        backToTheEventLoop();
    }
}

TEST(RepaintPacerRealClock, PassesOfAFloodAreAtLeastAnIntervalApart)
{
    RepaintPacer pacer;
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> at;
    QObject::connect(&pacer, &RepaintPacer::pass, [&] { at.push_back(clock.elapsed()); });
    // A request every millisecond, each from its own turn of the event loop, for 200 ms.
    while (clock.elapsed() < 200) {
        pacer.request();
        QTest::qWait(1);
    }
    ASSERT_GE(at.size(), 2u);
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_GE(at[i] - at[i - 1], RepaintPacer::Interval - 1) << "pass " << i;
    EXPECT_LE(at.size(), std::size_t(200 / RepaintPacer::Interval + 2));
}

/** Counts the panel's paints. */
class CountingPanel : public LcdPanelWidget {
public:
    using LcdPanelWidget::LcdPanelWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        LcdPanelWidget::paintEvent(event);
    }
};

TEST(LcdPanelWidgetPacing, PanelAndTheTextsBesideItChangeInOnePass)
{
    PanelModel model;
    CountingPanel panel(&model);
    qint64 now = 1000;
    panel.pacer().setClock([&now] { return now; });
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // A text beside the panel that, like the window's value text, is set on the panel's pass.
    QString reading;
    QString shownText;
    QObject::connect(&panel.pacer(), &RepaintPacer::pass, [&] { shownText = reading; });
    QTest::qWait(3 * RepaintPacer::Interval);
    now += 1000;
    const int paints = panel.paints;

    // A change while the last pass is old shows at once: text now, panel at the next paint.
    reading = QStringLiteral("1");
    model.setCaption(PanelModel::LcdDa, reading);
    EXPECT_EQ(shownText, QStringLiteral("1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.paints, paints + 1);

    // The next one, 5 ms later, waits for the boundary; neither changes before.
    now += 5;
    reading = QStringLiteral("2");
    model.setCaption(PanelModel::LcdDa, reading);
    EXPECT_EQ(shownText, QStringLiteral("1"));
    EXPECT_TRUE(panel.pacer().isWaiting());
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.paints, paints + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.paints == paints + 2; }, 1000));
    EXPECT_EQ(shownText, QStringLiteral("2"));
}

} // namespace
