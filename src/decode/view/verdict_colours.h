#pragma once

#include "decode/evaluation_view.h"

#include <QColor>

/** Colours of the verdict: the `judge` text, the `Shape1` brush and the `T1VALUE` background. */
class VerdictColours {
public:
    static QColor pass() { return QColor(0, 128, 0); }
    static QColor fail() { return QColor(255, 0, 0); }
    /**
     * Green for Pass, red for Fail, invalid before the first verdict (the
     * view keeps its own start colours then).
     */
    static QColor of(EvaluationView::Verdict verdict);
};
