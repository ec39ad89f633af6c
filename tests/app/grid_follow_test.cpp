// The records grid follows logged rows only while the user is at its end:
// scrolled back it holds its rows, scrolled to the end it follows again.
#include "app/records_grid_model.h"
#include "app/records_grid_pace.h"
#include "app/records_grid_view.h"
#include "app/tfcomm.h"
#include "records/records_table.h"
#include "records/records_table_model.h"
#include "support/records_fixture.h"
#include "support/window_fixture.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace {

// Each test works on a fresh, shown window whose records table starts with no rows.
class GridFollow : public testsupport::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        provideTemplate();
        window = makeWindow();
        // The grid needs a real viewport before its row count per screen, windowSize(), means
        // anything.
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    /** Logs @p count more rows, one at a time, as readings arrive. */
    void log(int count)
    {
        // Row numbers start at 1 and times run one second apart from 08:00:00; logged counts the
        // rows across calls.
        for (int i = 0; i < count; ++i, ++logged)
            testsupport::appendRows(*window->recording().T20VDB,
                { { logged + 1, QTime(8, 0, 0).addSecs(logged), QStringLiteral("DC"), QString::number(logged),
                    double(logged), QStringLiteral("V"), QStringLiteral("AUTO") } });
        // Lets the grid react to the appended rows before the test checks it.
        QCoreApplication::processEvents();
    }

    RecordsGridView& grid() { return *window->recording().DBGrid1; }
    RecordsGridModel& shown() { return *grid().recordsModel(); }

    std::unique_ptr<TFCOMM> window;
    int logged = 0;
};

void wheelUp(RecordsGridView& grid)
{
    // A positive vertical angle delta of 120 is one wheel notch upward, which scrolls the grid
    // back.
    QWheelEvent wheel(QPointF(20, 40), grid.viewport()->mapToGlobal(QPointF(20, 40)), QPoint(),
        QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid.viewport(), &wheel);
}

TEST_F(GridFollow, HoldsWhileScrolledBackAndResumesAtTheEnd)
{
    struct Case {
        const char* name;
        std::function<void(RecordsGridView&)> scrollBack;
        std::function<void(RecordsGridView&)> scrollToEnd;
    };
    const Case cases[] = {
        { "scroll bar",
            [](RecordsGridView& g) { g.rowScrollBar()->setValue(g.rowScrollBar()->value() - 10); },
            [](RecordsGridView& g) { g.rowScrollBar()->setValue(g.rowScrollBar()->maximum()); } },
        { "wheel and End key", [](RecordsGridView& g) { wheelUp(g); },
            [](RecordsGridView& g) {
                g.setFocus();
                // Ctrl+End jumps to the last row.
                QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
            } },
        { "Page Up and Page Down keys",
            [](RecordsGridView& g) {
                g.setFocus();
                QTest::keyClick(&g, Qt::Key_PageUp);
                QTest::keyClick(&g, Qt::Key_PageUp);
            },
            [](RecordsGridView& g) {
                // Two Page Up presses are undone by more than two Page Down presses; four make
                // sure the grid reaches its end.
                for (int i = 0; i < 4; ++i)
                    QTest::keyClick(&g, Qt::Key_PageDown);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied and the counter reset, so every case starts from row 0.
        window->recording().T20VDB->emptyTable();
        logged = 0;

        log(60);
        // Holding rows can only be seen when the 60 rows do not all fit on screen.
        ASSERT_LT(shown().windowSize(), 60);
        EXPECT_TRUE(shown().showsTableEnd());
        EXPECT_EQ(shown().firstRow(), shown().lastFirstRow());
        // Row 59 is the 60th row, counting from 0.
        EXPECT_EQ(grid().selectedTableRow(), 59) << "at the end the newest row is shown and selected";

        c.scrollBack(grid());
        QCoreApplication::processEvents();
        const int heldFirst = shown().firstRow();
        const int heldSelected = grid().selectedTableRow();
        ASSERT_LT(heldFirst, shown().lastFirstRow());
        EXPECT_FALSE(shown().showsTableEnd());

        log(15);
        EXPECT_EQ(shown().firstRow(), heldFirst) << "scrolled back, the grid holds its rows";
        EXPECT_EQ(grid().selectedTableRow(), heldSelected) << "and the selection stays where the user put it";
        // The grid holds 60 + 15 = 75 rows, so with a window of, say, 20 rows the last first row
        // is 55.
        EXPECT_EQ(grid().rowScrollBar()->maximum(), 75 - shown().windowSize()) << "the scroll bar knows them";

        c.scrollToEnd(grid());
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown().showsTableEnd());
        log(1);
        EXPECT_EQ(shown().firstRow(), shown().lastFirstRow()) << "back at the end, it follows again";
        // 76 rows have been logged by now, so the newest is row 75; three more make it row 78.
        EXPECT_EQ(grid().selectedTableRow(), 75);
        log(3);
        EXPECT_EQ(grid().selectedTableRow(), 78);
        EXPECT_EQ(grid().rowScrollBar()->value(), grid().rowScrollBar()->maximum());
    }
}

TEST_F(GridFollow, AShortTableAlwaysShowsItsNewestRow)
{
    // While every row fits, the grid is at its end whatever the scroll bar says.
    log(3);
    EXPECT_TRUE(shown().showsTableEnd());
    // With only 3 rows every row fits, so moving the scroll bar cannot take the grid away from its
    // end.
    grid().rowScrollBar()->setValue(0);
    log(1);
    // Row 3 is the fourth row, the one just logged.
    EXPECT_EQ(grid().selectedTableRow(), 3);
}

TEST_F(GridFollow, RowsOfReadingsShowTogetherAtTheGridsPace)
{
    // A grid of its own on the window's table, paced on a clock the test moves.
    RecordsGridModel model(window->recording().Data1);
    model.setFollowsNewRows(true);
    RecordsGridView view;
    view.setRecordsModel(&model);
    // A fixed row height and size give this grid a known window size.
    view.verticalHeader()->setDefaultSectionSize(18);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setGeometry(0, 0, 284, 211);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    RecordsGridPace pace(*window->recording().T20VDB, view);
    qint64 now = 1000;
    // The pacer reads the time from now, so the test moves the clock by hand.
    pace.pacer().setClock([&now] { return now; });
    const auto reading = [&] {
        // The row is appended while a Reading on the pacer exists, which makes it a paced reading
        // and not a plain logged row.
        const RecordsGridPace::Reading r(pace);
        testsupport::appendRows(*window->recording().T20VDB,
            { { logged + 1, QTime(8, 0, 0), QStringLiteral("DC"), QString::number(logged), double(logged),
                QStringLiteral("V"), QStringLiteral("AUTO") } });
        ++logged;
    };

    log(30);
    EXPECT_EQ(view.selectedTableRow(), 29) << "rows logged otherwise show at once";
    reading();
    EXPECT_EQ(view.selectedTableRow(), 30) << "the grid's last move is old: the row shows at once";
    QTest::qWait(5); // the pass ends with the event loop's turn

    // Ten steps on the clock stay inside the pace interval, so the next three readings are held
    // back.
    now += 10;
    const int first = model.firstRow();
    QSignalSpy moves(&model, &RecordsGridModel::windowChanged);
    for (int i = 0; i < 3; ++i)
        reading();
    EXPECT_EQ(model.firstRow(), first) << "within the pace the grid holds";
    EXPECT_EQ(view.selectedTableRow(), 30);
    EXPECT_EQ(moves.count(), 0);
    // 30 logged rows, one earlier reading and three held ones make 34 rows.
    EXPECT_EQ(model.tableRowCount(), 34);

    // Once a full interval has passed, the held rows show at the next boundary; the wait allows up
    // to 1000 ms for this.
    now += RecordsGridPace::Interval;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.selectedTableRow() == 33; }, 1000))
        << "the rows show at the next boundary";
    EXPECT_EQ(moves.count(), 1) << "all three in one move";
    EXPECT_EQ(model.firstRow(), model.lastFirstRow());
    EXPECT_EQ(view.rowScrollBar()->maximum(), model.lastFirstRow());
    // The window's own grid, DBGrid1, shows the same table and has to reach row 33 as well.
    EXPECT_EQ(window->recording().DBGrid1->selectedTableRow(), 33) << "the window's own grid followed too";
}

} // namespace
