#pragma once

class ChartPager;
class QAction;
class QMenu;
class QMenuBar;
class QToolButton;
class QWidget;
class TrendChartWidget;

/**
 * The trend chart in the window: the chart with its tool row and the alarm
 * limit boxes, the button that opens the trend window, and the "Graphic" menu.
 */
class ChartArea {
public:
    TrendChartWidget* Chtshow = nullptr; ///< with its tool row and the alarm limit boxes
    QToolButton* TbTrend = nullptr; ///< beside Enlarge: opens the trend window

    QMenu* Graphic1 = nullptr;
    QAction* First1 = nullptr;
    QAction* Previous1 = nullptr;
    QAction* Next1 = nullptr;
    QAction* Last1 = nullptr;
    QAction* New2 = nullptr; ///< Graphic "New"
    QAction* Save2 = nullptr; ///< Graphic "Save"
    QAction* Fill1 = nullptr;
    QAction* TrendWindow1 = nullptr; ///< Graphic "Trend window…"

    /** The chart, showing the pages of @p pager. */
    void build(QWidget* client, ChartPager& pager);
    /** "Graphic" with the page commands, New, Save, Fill and the trend window. */
    void buildMenu(QMenuBar* bar);
    /** The trend window's button in the chart's tool row. */
    void buildTrendButton();
};
