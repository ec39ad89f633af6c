#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QWidget;
class ShapeCircle;

/**
 * The limits panel: the high and low limit editors, the measured value and
 * the verdict on its circle. The link icons at its top right are the
 * connection area's.
 */
class LimitsArea {
public:
    QFrame* Panel4 = nullptr;
    QLabel* T1_HI = nullptr; ///< "Set Hi Limit:"
    QLineEdit* T1HI = nullptr;
    QLabel* T1_Value = nullptr; ///< "Measure Value:"
    QLineEdit* T1VALUE = nullptr;
    QLabel* T1_LO = nullptr; ///< "Set Low Limit:"
    QLineEdit* T1LO = nullptr;
    ShapeCircle* Shape1 = nullptr;
    QLabel* judge = nullptr; ///< "Pass" or "Fail", on Shape1

    /**
     * Builds the panel; @p fontFamily is the window's, @p infoColour the
     * background of the measured value.
     */
    void build(QWidget* client, const QString& fontFamily, const QColor& infoColour);
};
