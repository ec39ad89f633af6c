/*
 * Maps a verdict to its colour; None leaves the switch and yields an invalid QColor.
 */
#include "decode/view/verdict_colours.h"

QColor VerdictColours::of(EvaluationView::Verdict verdict)
{
    switch (verdict) {
    case EvaluationView::Verdict::Pass:
        return pass();
    case EvaluationView::Verdict::Fail:
        return fail();
    case EvaluationView::Verdict::None:
        break;
    }
    return {};
}
