// The log and chart controls as the window wires them.
#include "app/tfcomm.h"
#include "records/chart_pager.h"
#include "records/reading_log.h"
#include "records/records_table.h"
#include "records/view/trend_chart_widget.h"
#include "support/scripted_asker.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Builds the TFCOMM window with a scripted asker in place of modal dialogs, then drives its chart
// and record-log controls as a user would, through menu actions, buttons and line edits. Each test
// reads the state those controls reach in the chart pager, the reading log, the evaluation limits
// and the window notices. The asker's list of questions is shared with the test, so a test can
// check that nothing waited for a click.
class ChartWindowTest : public ::testing::Test {
protected:
    ChartWindowTest()
    {
        auto a = std::make_unique<testsupport::ScriptedAsker>();
        // The shared list is taken before the asker is moved into the window, so the test still
        // sees every question the window asks afterwards.
        asked = a->asked;
        window = std::make_unique<TFCOMM>(BuildVariant::shipped(), std::move(a));
        asked->clear(); // start-up reports (no records template in the test folder)
    }

    std::shared_ptr<std::vector<testsupport::ScriptedAsker::Asked>> asked;
    std::unique_ptr<TFCOMM> window;
};

TEST_F(ChartWindowTest, ChartSitsInItsPlace)
{
    EXPECT_EQ(window->chart().Chtshow->geometry(), QRect(288, 173, 382, 292));
    EXPECT_EQ(window->chartPager().pointCount(), 1);
    EXPECT_EQ(window->chartPager().activeSeries(), 0);
}

TEST_F(ChartWindowTest, RecordLimitMenuChecksOneEntry)
{
    const QList<QAction*> items { window->recording().N10001, window->recording().N50001,
        window->recording().N100001, window->recording().N500001, window->recording().N1000001,
        window->recording().limitess };
    // 10000 is the limit before any entry is chosen. The loop triggers each entry in menu order
    // and expects limitItems() in the same order, with only the triggered entry checked, so the
    // last entry, limitess, leaves 10000000.
    EXPECT_EQ(window->readingLog().RecordLimit(), 10000);
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i]->trigger();
        EXPECT_EQ(window->readingLog().RecordLimit(), ReadingLog::limitItems()[i].limit);
        for (qsizetype j = 0; j < items.size(); ++j)
            EXPECT_EQ(items[j]->isChecked(), i == j) << items[j]->text().toStdString();
    }
    EXPECT_EQ(window->readingLog().RecordLimit(), 10000000);
}

TEST_F(ChartWindowTest, FillMenuAndBoxAgree)
{
    // Fill1 starts checked, so one trigger unchecks it, the chart's fill box follows, and the
    // pager switches to series 1. Clicking the box turns both back on and returns to series 0.
    window->chart().Fill1->trigger();
    EXPECT_FALSE(window->chart().Fill1->isChecked());
    EXPECT_FALSE(window->chart().Chtshow->BtFill->isChecked());
    EXPECT_EQ(window->chartPager().activeSeries(), 1);
    window->chart().Chtshow->BtFill->click();
    EXPECT_TRUE(window->chart().Fill1->isChecked());
    EXPECT_EQ(window->chartPager().activeSeries(), 0);
}

TEST_F(ChartWindowTest, LogOptionsReachTheLog)
{
    window->recording().RecordSITime->clear();
    // Only the digits of "a-2.5" reach the field, giving 25. The log's countdown takes that value,
    // and each timer tick lowers it by one while sampling is on.
    QTest::keyClicks(window->recording().RecordSITime, QStringLiteral("a-2.5"));
    EXPECT_EQ(window->recording().RecordSITime->text(), QStringLiteral("25"));
    EXPECT_EQ(window->readingLog().SampleCountdown(), 25);

    window->TrecordTimer();
    EXPECT_EQ(window->readingLog().SampleCountdown(), 24);
    window->recording().RecordSI->click();
    window->TrecordTimer();
    EXPECT_EQ(window->readingLog().SampleCountdown(), 24) << "sampling off: the timer does not count";
}

TEST_F(ChartWindowTest, TableErrorsShowOneNoticeWithTheCountAndTheChartGoesOn)
{
    // With sampling off and the table closed, all five rows fail. The notice opens once with the
    // dataset's error and counts 5 in its informative text, while the record number and the chart
    // still move from 1 to 6.
    window->recording().RecordSI->setChecked(false);
    window->recording().T20VDB->close();
    for (int i = 0; i < 5; ++i)
        window->INDataToTable();
    EXPECT_TRUE(asked->empty()) << "a reading-path error must not wait in a modal box";
    WindowNotice& notice = window->readingNotice();
    ASSERT_TRUE(notice.isShowing());
    EXPECT_EQ(notice.text(), QStringLiteral("Cannot perform this operation on a closed dataset"));
    EXPECT_EQ(notice.timesShown(), 1) << "a growing count does not reopen the box";
    EXPECT_EQ(notice.box()->informativeText(), QStringLiteral("5 readings could not be recorded."));
    EXPECT_EQ(window->readingLog().RecordNo(), 6);
    EXPECT_EQ(window->chartPager().pointCount(), 6);
}

TEST_F(ChartWindowTest, RecordNewShowsItsMessage)
{
    window->recording().New1->trigger();
    EXPECT_TRUE(asked->empty()) << "nothing waits for a click";
    EXPECT_TRUE(window->recordNotice().isShowing());
    EXPECT_EQ(window->recordNotice().text(), QStringLiteral(" Record deleted "));
    EXPECT_EQ(window->readingLog().RecordNo(), 1);
}

TEST_F(ChartWindowTest, GraphicMenuPagesAndAlarmBoxesSetLimits)
{
    window->chart().First1->trigger();
    EXPECT_FALSE(window->chart().Chtshow->BtFirst->isEnabled());
    window->chart().Last1->trigger();
    EXPECT_TRUE(window->chartPager().ChartFollowsLast());

    window->chart().Chtshow->Setmax->setText(QStringLiteral("3000"));
    window->chart().Chtshow->SetMin->setText(QStringLiteral("-"));
    EXPECT_EQ(window->evaluation().HighAlarmLimit, 3000.0f);
    EXPECT_EQ(window->evaluation().LowAlarmLimit, 0.0f);
}

} // namespace
