// TFCOMM: the trend window, opened from the Graphic menu and the button beside Enlarge.
#include "app/tfcomm.h"
#include "app/trend_window.h"

#include <QAction>
#include <QStyle>
#include <QToolButton>

void TFCOMM::buildTrendControls()
{
    chart_.buildTrendButton();
    connect(chart_.TbTrend, &QToolButton::clicked, this, &TFCOMM::TrendWindowClick);
    connect(chart_.TrendWindow1, &QAction::triggered, this, &TFCOMM::TrendWindowClick);
}

void TFCOMM::TrendWindowClick()
{
    if (!trendWindow_)
        trendWindow_ = new TrendWindow(*recording_.T20VDB, this);
    trendWindow_->showBeside(this);
}
