// TFCOMM: the trend window, opened from the Graphic menu and the button beside Enlarge.
#include "app/tfcomm.h"
#include "app/trend_window.h"
#include "app/window_geometry.h"

#include <QAction>
#include <QStyle>
#include <QToolButton>

void TFCOMM::buildTrendControls()
{
    TbTrend = new QToolButton(Chtshow);
    TbTrend->setObjectName(QStringLiteral("TbTrend"));
    TbTrend->setToolTip(QStringLiteral("Trend window"));
    TbTrend->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    TbTrend->setAutoRaise(true);
    TbTrend->setGeometry(windowgeometry::TbTrend);
    connect(TbTrend, &QToolButton::clicked, this, &TFCOMM::TrendWindowClick);
    connect(TrendWindow1, &QAction::triggered, this, &TFCOMM::TrendWindowClick);
}

void TFCOMM::TrendWindowClick()
{
    if (!trendWindow_)
        trendWindow_ = new TrendWindow(*T20VDB, this);
    trendWindow_->showBeside(this);
}
