#pragma once

#include <QString>

class PanelModel;
class QFrame;
class QLabel;
class QWidget;

/**
 * The window's display: the virtual LCD, the extremes below it, and the
 * gauge panel behind the limits panel with the over-range text "OL !!".
 */
class DisplayArea {
public:
    QWidget* Panel1 = nullptr; ///< virtual LCD of the meter
    QFrame* Panel3 = nullptr; ///< the extremes
    QLabel* Label12 = nullptr; ///< "MAX: "
    QLabel* MaxText = nullptr;
    QLabel* MaxTextU = nullptr;
    QLabel* Label11 = nullptr; ///< "MIN: "
    QLabel* MinText = nullptr;
    QLabel* MinTextU = nullptr;

    QFrame* KD = nullptr; ///< gauge panel, behind the limits panel
    QLabel* KD1 = nullptr;
    QLabel* KD2 = nullptr;
    QLabel* KdFd = nullptr;
    QLabel* KdSx = nullptr;
    QLabel* oltext = nullptr; ///< "OL !!", shown by the over-range alarm

    /** The gauge panel; built before the visible areas, so they lie above it. */
    void buildGauge(QWidget* client);
    /** The LCD showing @p panel and the extremes; @p fontFamily is the window's. */
    void build(QWidget* client, PanelModel* panel, const QString& fontFamily);

private:
    /** Places and letters the MAX and MIN captions so the widest value and unit fit. */
    void layOutExtremes(const QString& fontFamily);
};
