/*
 * Holds the evaluation captions shown outside the LCD panel and emits changed when any of them
 * moves. Each setter compares first, so an unchanged value raises no signal, while reset always
 * emits.
 */
#include "decode/evaluation_view.h"

EvaluationView::EvaluationView(QObject* parent)
    : QObject(parent)
{
    reset(CountProfile {});
}

void EvaluationView::reset(const CountProfile& profile)
{
    // The start texts come from the profile: -(FullScaleCount + 1) for MAX and FullScaleCount + 1
    // for MIN, so a full scale count of 4000 gives -4001 and 4001.
    maxText_ = QString::number(-(profile.FullScaleCount + 1));
    minText_ = QString::number(profile.FullScaleCount + 1);
    maxTextU_ = minTextU_ = QStringLiteral("*");
    valueText_ = QStringLiteral("0");
    verdict_ = Verdict::None;
    oltextShown_ = false;
    emit changed();
}

QString EvaluationView::judgeText() const
{
    switch (verdict_) {
    case Verdict::Pass:
        return QStringLiteral("Pass");
    case Verdict::Fail:
        return QStringLiteral("Fail");
    case Verdict::None:
        break;
    }
    return {};
}

void EvaluationView::setExtremes(const QString& maxText, const QString& minText, const QString& unit)
{
    // One unit serves both captions, so a minTextU_ that differs from the new unit also counts as
    // a change.
    if (maxText_ == maxText && minText_ == minText && maxTextU_ == unit && minTextU_ == unit)
        return;
    maxText_ = maxText;
    minText_ = minText;
    maxTextU_ = minTextU_ = unit;
    emit changed();
}

void EvaluationView::setT1VALUE(const QString& text)
{
    if (valueText_ == text)
        return;
    valueText_ = text;
    emit changed();
}

void EvaluationView::setVerdict(Verdict verdict)
{
    if (verdict_ == verdict)
        return;
    verdict_ = verdict;
    emit changed();
}

void EvaluationView::setOltextShown(bool shown)
{
    if (oltextShown_ == shown)
        return;
    oltextShown_ = shown;
    emit changed();
}
