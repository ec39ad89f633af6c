/*
 * Builds the trend chart area in three calls that fill ChartArea's public pointers: the chart on
 * the client, the "Graphic" menu on the menu bar, and the trend window's button. buildTrendButton
 * dereferences Chtshow, so build must run before it. buildMenu depends on neither. Placement comes
 * from windowgeometry, and the menu entries come from the areawidgets helpers under the names
 * given here.
 */
#include "app/chart_area.h"

#include "app/area_widgets.h"
#include "app/window_geometry.h"
#include "records/view/trend_chart_widget.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolButton>

using namespace areawidgets;
namespace g = windowgeometry;

void ChartArea::build(QWidget* client, ChartPager& pager)
{
    // The chart takes the pager by reference, so the pager must outlive the chart.
    Chtshow = new TrendChartWidget(pager, client);
    Chtshow->setGeometry(g::Chtshow);
}

void ChartArea::buildMenu(QMenuBar* bar)
{
    Graphic1 = menu(bar, "Graphic1", QStringLiteral("Graphic"));
    First1 = item(Graphic1, "First1", QStringLiteral("First"));
    Previous1 = item(Graphic1, "Previous1", QStringLiteral("Previous"));
    Next1 = item(Graphic1, "Next1", QStringLiteral("Next"));
    Last1 = item(Graphic1, "Last1", QStringLiteral("Last"));
    Graphic1->addSeparator();
    New2 = item(Graphic1, "New2", QStringLiteral("New"));
    Save2 = item(Graphic1, "Save2", QStringLiteral("Save"));
    Graphic1->addSeparator();
    Fill1 = checkableItem(Graphic1, "Fill1", QStringLiteral("Fill"), true);
    Graphic1->addSeparator();
    TrendWindow1 = item(Graphic1, "TrendWindow1", QStringLiteral("Trend window…"));
}

void ChartArea::buildTrendButton()
{
    // The button is a child of the chart, so g::TbTrend is measured from the chart's corner, and
    // the button moves and hides with the chart.
    TbTrend = new QToolButton(Chtshow);
    TbTrend->setObjectName(QStringLiteral("TbTrend"));
    TbTrend->setToolTip(QStringLiteral("Trend window"));
    TbTrend->setIcon(Chtshow->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    TbTrend->setAutoRaise(true);
    TbTrend->setGeometry(g::TbTrend);
}
