// The window from the keyboard: Tab stops only at controls the user sees,
// in an order that follows the window's areas; controls kept out of sight
// cannot be reached or triggered; "Measure Value" only shows. And every
// visible control says in a tooltip what it does.
#include "app/tfcomm.h"
#include "link/com_port_driver.h"
#include "records/view/trend_chart_widget.h"
#include "support/scripted_file_dialogs.h"
#include "support/scripted_graphic_dialog.h"
#include "support/window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

class WindowKeyboard : public testsupport::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        provideTemplate();
        window = makeWindow();
        // Keys that reach a file command meet answered dialogs, never a blocking one.
        window->setRecordFileDialogs(std::make_unique<testsupport::ScriptedFileDialogs>());
        window->setGraphicSaveDialog(std::make_unique<testsupport::ScriptedGraphicDialog>());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        WindowFixture::TearDown();
    }

    /** Whether @p w can be seen: shown, of some size, and inside the window's client area. */
    bool seen(const QWidget* w) const
    {
        QWidget* client = window->centralWidget();
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || !client->isAncestorOf(w))
            return false;
        const QRect at(w->mapTo(client, QPoint(0, 0)), w->size());
        return client->rect().intersects(at) && !w->visibleRegion().isEmpty();
    }

    /** The focus stops met pressing Tab from @p start until it comes back (at most 80). */
    QList<QWidget*> tabCycle(QWidget* start)
    {
        start->setFocus(Qt::TabFocusReason);
        QList<QWidget*> stops { start };
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == start || !now)
                break;
            stops << now;
        }
        return stops;
    }

    std::unique_ptr<TFCOMM> window;
};

QStringList names(const QList<QWidget*>& widgets)
{
    QStringList out;
    for (const QWidget* w : widgets)
        out << w->objectName();
    return out;
}

TEST_F(WindowKeyboard, TabStopsOnlyAtSeenControlsInTheAreasOrder)
{
    TrendChartWidget& chart = *window->chart().Chtshow;
    const QList<QWidget*> cycle = tabCycle(window->connection().BtCOM1);
    ASSERT_EQ(QApplication::focusWidget(), window->connection().BtCOM1) << "Tab comes round to the start";
    for (QWidget* w : cycle)
        EXPECT_TRUE(seen(w)) << "invisible Tab stop: " << w->objectName().toStdString() << " ("
                             << w->metaObject()->className() << ")";
    const QList<QWidget*> expected { window->connection().BtCOM1, window->connection().COMCon,
        window->connection().USBCon, window->connection().checksystem, window->connection().BitBtn1,
        window->recording().RepeatSet, window->recording().RecordSI, window->recording().RecordSITime,
        window->recording().RecordNew, window->files().OpenDataFiles, window->files().saveas,
        window->files().BtPrint, window->recording().DBGrid1, window->limits().T1HI, window->limits().T1LO,
        chart.BtFill, chart.Maxrecord, chart.BtNew, chart.BtSave, chart.BtFirst, chart.BTPrevious,
        chart.BtNext, chart.BTlast, chart.TbFd, window->chart().TbTrend };
    EXPECT_EQ(names(cycle), names(expected));

    // Shift+Tab goes the same way back.
    window->connection().BtCOM1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->connection().BtCOM1, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), window->chart().TbTrend);

    // Another port shown: its panel takes the first stop.
    window->connection().BtCOM1->click();
    ASSERT_TRUE(window->connection().BtCOM2->isVisible());
    const QList<QWidget*> again = tabCycle(window->connection().BtCOM2);
    EXPECT_EQ(again.size(), expected.size());
    for (QWidget* w : again)
        EXPECT_TRUE(seen(w)) << w->objectName().toStdString();
}

TEST_F(WindowKeyboard, ControlsOutOfSightCannotBeReachedOrTriggered)
{
    TrendChartWidget& chart = *window->chart().Chtshow;
    // Everything the window holds that the user does not see takes no focus at all.
    for (QWidget* w : window->centralWidget()->findChildren<QWidget*>()) {
        // Hidden ones Qt keeps out of the chain itself; the window shows some of them at times.
        if (seen(w) || !w->isVisible())
            continue;
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus)
            << w->objectName().toStdString() << " (" << w->metaObject()->className() << ") could take focus";
    }
    // Space on the off-screen start button once started the serial link: not from any seen control now.
    int started = 0;
    QObject::connect(window->connection().BTCon, &QPushButton::clicked, [&] { ++started; });
    for (QWidget* w : tabCycle(window->connection().BtCOM1)) {
        if (w == window->connection().BtCOM1 || w == window->connection().COMCon
            || w == window->connection().USBCon)
            continue; // these start or choose a link themselves
        w->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w, Qt::Key_Space);
    }
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(window->COMM2->IsOpen());
    for (QWidget* w :
        std::initializer_list<QWidget*> { chart.Setmax, chart.SetMin, chart.DELDATA, chart.Bt10 })
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->objectName().toStdString();
}

TEST_F(WindowKeyboard, MeasureValueOnlyShows)
{
    EXPECT_TRUE(window->limits().T1VALUE->isReadOnly());
    EXPECT_EQ(window->limits().T1VALUE->focusPolicy(), Qt::NoFocus);
    const QString before = window->limits().T1VALUE->text();
    QTest::mouseClick(window->limits().T1VALUE, Qt::LeftButton);
    QTest::keyClicks(window->limits().T1VALUE, "123");
    EXPECT_EQ(window->limits().T1VALUE->text(), before);
}

TEST_F(WindowKeyboard, EverySeenControlHasATooltip)
{
    QStringList missing;
    for (QWidget* w : window->centralWidget()->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w);
        // The grid's own parts (its corner button) belong to the grid.
        if (control && seen(w) && !window->recording().DBGrid1->isAncestorOf(w)
            && w->toolTip().trimmed().isEmpty())
            missing << w->objectName() + QLatin1Char(' ') + QLatin1String(w->metaObject()->className());
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
    // The link icon says what it shows, lit or dark.
    EXPECT_FALSE(window->connection().CONok->toolTip().isEmpty());
    EXPECT_FALSE(window->connection().CONokN->toolTip().isEmpty());
    // Plain words, not the designed hints that were never meant to show.
    for (QWidget* w : std::initializer_list<QWidget*> { window->connection().COMCon,
             window->connection().USBCon, window->connection().BitBtn1, window->recording().RepeatSet,
             window->recording().RecordSI, window->files().BtPrint, window->connection().CONok,
             window->connection().CONokN, window->connection().checksystem }) {
        const QString tip = w->toolTip();
        EXPECT_GT(tip.size(), 20) << w->objectName().toStdString() << ": " << tip.toStdString();
        EXPECT_NE(tip, w->property("hint").toString()) << w->objectName().toStdString();
    }
}

} // namespace
