/*
 * Drives ReadingEvaluator with readings built by hand, the way a decoder leaves them, and checks
 * what it derives: chart value and axis, the order of its hooks, the alarm, MAX/MIN extremes,
 * digit captions, the verdict and the bar position. The fixture shares its state, panel, profile
 * and view with the evaluator and swaps each hook for a lambda that records the call. Each check
 * clears the record, pushes the limits and alarm switches, prepares the display and evaluates it
 * as a mode or a segment frame. The last test first decodes real frames with ModeFrameDecoder.
 */
#include "decode/evaluation_view.h"
#include "decode/frame_log.h"
#include "decode/mode_frame_decoder.h"
#include "decode/panel_model.h"
#include "decode/reading_evaluator.h"
#include "decode/reading_state.h"
#include "decode/view/verdict_colours.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using E = PanelModel::Element;
using Verdict = EvaluationView::Verdict;

/** One reading as a decoder leaves it: digits, point, sign, unit, mark. */
struct Reading {
    const char* digits = "1234"; ///< four characters; ' ' is a blank digit, '@' the overload L
    int point = 0; ///< decimal point after digit 1, 2 or 3; 0 for none
    bool minus = false;
    const char* unit = "V";
    // This character is put into ValueText after the digit named by point, so the same digits read
    // "2.000" or "2,000".
    char mark = '.';
    // This flag is only copied to the display; the overload value itself comes from an '@' in the
    // third digit.
    bool overload = false;
    // This becomes the display's function code; the diode cases pair '1' with the unit ")".
    char function = 'B';
};

// Tests read the results back from the shared state objects, from the view and from the lists the
// hooks fill.
class ReadingEvaluatorTest : public ::testing::Test {
protected:
    ReadingEvaluatorTest()
    {
        auto& h = evaluator.hooks();
        h.restartChart = [this] { calls << QStringLiteral("BtNewClick"); };
        // Stores the chart value at the moment the table hook runs, so a test can tell whether
        // this frame's value was already in place.
        h.INDataToTable = [this] {
            calls << QStringLiteral("INDataToTable");
            loggedChartValues.push_back(reading.ChartValue);
        };
        h.chartPagingStep = [this] { calls << QStringLiteral("paging"); };
        h.setChartAxisRange = [this](double max, double min) {
            calls << QStringLiteral("axis");
            axis = { max, min };
        };
        h.beep = [this] { calls << QStringLiteral("beep"); };
        h.addChartPoint = [this](double v) {
            calls << QStringLiteral("point");
            points.push_back(v);
        };
    }

    /** The fixture's limits and alarm switches, as the window's controls set them. */
    void pushInputs()
    {
        // Called before every evaluation, so a change to high, low, setMaxB or setMinB between
        // cases takes effect.
        evaluator.setHighLimitText(high);
        evaluator.setLowLimitText(low);
        evaluator.setHighAlarm(setMaxB);
        evaluator.setLowAlarm(setMinB);
    }

    /** Write the reading state and panel points the way a decoder does; return the display. */
    DecodedDisplay prepare(const Reading& r, bool segment)
    {
        DecodedDisplay d;
        QString* digits[] = { &d.DigitA, &d.DigitB, &d.DigitC, &d.DigitD };
        // A ' ' becomes an empty digit, as a dark digit is; '@' is kept as it stands.
        for (int i = 0; i < 4; ++i)
            *digits[i] = r.digits[i] == ' ' ? QString() : QString(QLatin1Char(r.digits[i]));
        d.SignText = r.minus ? QStringLiteral("-") : QString();
        d.P1 = r.point == 1;
        d.P2 = r.point == 2;
        d.P3 = r.point == 3;
        d.overload = r.overload;
        d.functionCode = QLatin1Char(r.function);
        panel.setVisible(E::LcdP1, d.P1);
        panel.setVisible(E::LcdP2, d.P2);
        panel.setVisible(E::LcdP3, d.P3);

        // ValueText is the sign, then the digits with '@' shown as L, then the mark after the
        // point's digit. For example, " 0@ " with point 1 and minus gives "-" + "" + "." + "0" +
        // "L" = "-.0L".
        QString text = d.SignText;
        for (int i = 0; i < 4; ++i) {
            text += *digits[i] == QLatin1String("@") ? QStringLiteral("L") : *digits[i];
            if (i + 1 == r.point)
                text += QLatin1Char(r.mark);
        }
        reading.ValueText = text;
        // Overload is full scale plus one for a mode frame and full scale for a segment frame, so
        // with the default profile the tests expect 4001 and 4000.
        const int full = profile.FullScaleCount + (segment ? 0 : 1);
        // Otherwise the sign and digits are joined and converted. Blanks add nothing, so " 312"
        // with minus gives -312.
        if (d.DigitC == QLatin1String("@"))
            reading.ReadingValue = r.minus ? -full : full;
        else
            reading.ReadingValue = (d.SignText + d.DigitA + d.DigitB + d.DigitC + d.DigitD).toInt();
        reading.UnitText = QLatin1String(r.unit);
        return d;
    }

    bool mode(const Reading& r)
    {
        calls.clear();
        pushInputs();
        return evaluator.evaluateModeFrame(prepare(r, false));
    }
    bool segment(const Reading& r)
    {
        calls.clear();
        pushInputs();
        return evaluator.evaluateSegmentFrame(prepare(r, true));
    }

    ReadingState reading;
    EvaluationState evaluation;
    PanelModel panel;
    CountProfile profile;
    EvaluationView view;
    // Declared after the objects it is built from, because members are constructed in declaration
    // order.
    ReadingEvaluator evaluator { reading, evaluation, panel, profile, view };

    QString high = QStringLiteral("4000");
    QString low = QStringLiteral("-4000");
    bool setMaxB = false;
    bool setMinB = false;
    QStringList calls;
    std::pair<double, double> axis;
    std::vector<double> loggedChartValues;
    std::vector<double> points;
};

TEST_F(ReadingEvaluatorTest, ModeFrameChartValueAndAxis)
{
    struct Case {
        Reading r;
        double chartValue;
        double axisMax, axisMin;
    };
    // The point position divides the count, so 3999 with point 1 gives 3.999, and it also picks
    // the axis. The overload count 4001 is plotted undivided while the axis still follows the
    // point, and the open diode plots 9.001.
    const Case cases[] = {
        { { "3999", 1 }, 3.999, 4.1, -4.1 },
        { { "1234", 2 }, 12.34, 40.1, -41.0 }, // the 40 V range is not symmetric
        { { "1234", 3, true }, -123.4, 410, -410 }, { { "1234", 0 }, 1234, 4100, -4100 },
        { { " 0@ ", 1, false, "V", '.', true, 'B' }, 4001, 4.1, -4.1 }, // overload is unscaled
        { { " 0@ ", 3, true, "V", '.', true, 'B' }, -4001, 410, -410 },
        { { " 0@ ", 1, false, ")", '.', true, '1' }, 9.001, 4.1, -4.1 }, // open diode
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(mode(c.r));
        EXPECT_NEAR(reading.ChartValue, c.chartValue, 1e-9) << c.r.digits << " P" << c.r.point;
        EXPECT_EQ(axis, std::make_pair(c.axisMax, c.axisMin)) << c.r.digits << " P" << c.r.point;
        // The reading log plots the value of this frame, not the previous one.
        ASSERT_FALSE(loggedChartValues.empty());
        EXPECT_EQ(loggedChartValues.back(), reading.ChartValue);
    }

    // With two flags set the later one scales.
    DecodedDisplay d = prepare({ "1234", 1 }, false);
    // Here P1 and P3 are both set. 1234 is divided by ten to give 123.4, and the axis is ±410, as
    // for point 3.
    d.P3 = true;
    pushInputs();
    ASSERT_TRUE(evaluator.evaluateModeFrame(d));
    EXPECT_NEAR(reading.ChartValue, 123.4, 1e-9);
    EXPECT_EQ(axis, std::make_pair(410.0, -410.0));
}

TEST_F(ReadingEvaluatorTest, ModeFrameStepsRunInOrder)
{
    // The first frame restarts the chart between the axis and table steps; an identical second
    // frame skips the restart.
    ASSERT_TRUE(mode({ "1234", 1 }));
    EXPECT_EQ(calls, QStringList({ "axis", "BtNewClick", "INDataToTable", "paging" }));
    ASSERT_TRUE(mode({ "1234", 1 }));
    EXPECT_EQ(calls, QStringList({ "axis", "INDataToTable", "paging" }));
}

TEST_F(ReadingEvaluatorTest, AlarmOnBothSides)
{
    struct Case {
        double high, low;
        bool maxB, minB;
        Reading r;
        bool alarm;
    };
    // The alarm compares the count itself, not the scaled value, so with point 1 a count of 3001
    // is above a high limit of 3000. A side alarms only when its box is checked and the count lies
    // strictly beyond its limit. An overload of ±4001 stays within ±4002.
    const Case cases[] = {
        { 3000, -4002, true, false, { "3001", 1 }, true },
        { 3000, -4002, true, false, { "3000", 1 }, false }, // the limit itself is fine
        { 3000, -4002, false, false, { "3001", 1 }, false }, // box unchecked
        { 4002, -3000, false, true, { "3001", 1, true }, true },
        { 4002, -3000, false, true, { "3000", 1, true }, false },
        { 4002, -3000, true, false, { "3001", 1, true }, false }, // only the other side checked
        { 4002, -4002, true, true, { " 0@ ", 1, false, "V", '.', true },
            false }, // overload 4001 stays inside
        { 4002, -4002, true, true, { " 0@ ", 1, true, "V", '.', true }, false },
        { 0, 0, true, true, { "0000", 1 }, false },
        { 0, 0, true, true, { "0001", 1 }, true },
    };
    for (const auto& c : cases) {
        evaluation.HighAlarmLimit = float(c.high);
        evaluation.LowAlarmLimit = float(c.low);
        setMaxB = c.maxB;
        setMinB = c.minB;
        ASSERT_TRUE(mode(c.r));
        // A frame that alarms beeps once and shows the OL text; a frame that does not alarm does
        // neither.
        EXPECT_EQ(calls.count(QStringLiteral("beep")), c.alarm ? 1 : 0) << c.r.digits << " " << c.high;
        EXPECT_EQ(view.oltextShown(), c.alarm) << c.r.digits << " " << c.high;
    }

    // The segment evaluation shares the alarm.
    evaluation.HighAlarmLimit = 3000;
    setMaxB = true;
    // A segment frame counting 3001 against the same high limit also alarms.
    ASSERT_TRUE(segment({ "3001" }));
    EXPECT_TRUE(view.oltextShown());
    EXPECT_EQ(calls.count(QStringLiteral("beep")), 1);
}

TEST_F(ReadingEvaluatorTest, ExtremesFollowReadingsOfOneUnitAndPoint)
{
    // The first reading always counts as a change of unit.
    ASSERT_TRUE(mode({ "1000", 1 }));
    EXPECT_EQ(calls.count(QStringLiteral("BtNewClick")), 1);
    // A change of unit or point resets the extremes to full scale plus one, with signs swapped,
    // and the frame that caused it is not counted. Only the next frame with the same unit and
    // point sets them.
    EXPECT_EQ(evaluation.MaxValue, -4001.0f);
    EXPECT_EQ(evaluation.MinValue, 4001.0f);
    EXPECT_EQ(evaluation.LastUnitText, QStringLiteral("V"));
    EXPECT_EQ(evaluation.LastPointPos, 1);

    for (const char* digits : { "1000", "2000", "1500" })
        ASSERT_TRUE(mode({ digits, 1 }));
    EXPECT_EQ(view.MaxText(), QStringLiteral("2.000"));
    EXPECT_EQ(view.MinText(), QStringLiteral("1.000"));
    EXPECT_EQ(view.MaxTextU(), QStringLiteral("V"));
    EXPECT_EQ(evaluation.MaxValue, 2000.0f);
    EXPECT_EQ(evaluation.MinValue, 1000.0f);

    // A tie replaces the text: the decimal mark was switched meanwhile.
    ASSERT_TRUE(mode({ "2000", 1, false, "V", ',' }));
    EXPECT_EQ(view.MaxText(), QStringLiteral("2,000"));
    // MIN is not touched, since 2000 is not below 1000, so it keeps the dot.
    EXPECT_EQ(view.MinText(), QStringLiteral("1.000"));

    // Volts to ohms: the chart restarts once, MAX/MIN keep the volt texts
    // for this frame while their unit labels already show ohms.
    ASSERT_TRUE(mode({ "0500", 1, false, "*" }));
    EXPECT_EQ(calls.count(QStringLiteral("BtNewClick")), 1);
    EXPECT_EQ(view.MaxText(), QStringLiteral("2,000"));
    EXPECT_EQ(view.MinText(), QStringLiteral("1.000"));
    EXPECT_EQ(view.MaxTextU(), QStringLiteral("*"));
    EXPECT_EQ(view.MinTextU(), QStringLiteral("*"));
    ASSERT_TRUE(mode({ "0600", 1, false, "*" }));
    EXPECT_EQ(calls.count(QStringLiteral("BtNewClick")), 0);
    // The first ohm frame after the change sets both extremes, giving 0.600 for each.
    EXPECT_EQ(view.MaxText(), QStringLiteral("0.600"));
    EXPECT_EQ(view.MinText(), QStringLiteral("0.600"));

    // The point moves while the unit stays: a change as well.
    ASSERT_TRUE(mode({ "0600", 2, false, "*" }));
    EXPECT_EQ(calls.count(QStringLiteral("BtNewClick")), 1);
    EXPECT_EQ(evaluation.LastPointPos, 2);
}

TEST_F(ReadingEvaluatorTest, ExtremesResetValuesDifferByFrameKind)
{
    // Under profile 6, a mode frame resets the extremes to ±6001 and a segment frame to ±6000.
    profile = CountProfile::forCode("6");
    ASSERT_TRUE(mode({ "1234", 1 }));
    EXPECT_EQ(evaluation.MaxValue, -6001.0f);
    EXPECT_EQ(evaluation.MinValue, 6001.0f);

    ASSERT_TRUE(segment({ "1234", 1, false, "mV" }));
    EXPECT_EQ(evaluation.MaxValue, -6000.0f);
    EXPECT_EQ(evaluation.MinValue, 6000.0f);
    // An overload reading of a segment frame (plus or minus full scale) still counts.
    ASSERT_TRUE(segment({ " 0@ ", 1, true, "mV" }));
    // The overload count -6000 ties the reset maximum, so the maximum's text is replaced while
    // MaxValue stays -6000. It is also below 6000, so it becomes the minimum too.
    EXPECT_EQ(evaluation.MaxValue, -6000.0f);
    EXPECT_EQ(evaluation.MinValueText, QStringLiteral("-.0L"));
    EXPECT_EQ(evaluation.MaxValueText, QStringLiteral("-.0L"));
}

TEST_F(ReadingEvaluatorTest, DigitCaptionsFollowTheFrame)
{
    // Dark digits leave an empty caption, and the mode frame below shows '@' in the third digit,
    // not L.
    ASSERT_TRUE(segment({ " 312" }));
    EXPECT_EQ(panel.caption(E::LcdDa), QString());
    EXPECT_EQ(panel.caption(E::LcdDb), QStringLiteral("3"));
    EXPECT_EQ(panel.caption(E::LcdDc), QStringLiteral("1"));
    EXPECT_EQ(panel.caption(E::LcdDd), QStringLiteral("2"));
    ASSERT_TRUE(mode({ " 0@ ", 1, false, "V", '.', true }));
    EXPECT_EQ(panel.caption(E::LcdDc), QStringLiteral("@"));
}

TEST_F(ReadingEvaluatorTest, LimitVerdict)
{
    struct Case {
        const char* high;
        const char* low;
        Reading r;
        Verdict verdict;
    };
    // Limits are compared with the scaled value, and either decimal mark works. 3500 with point 1
    // is 3.5, which passes between limits of 3.5 and 3.5, while 3501 (3.501) fails. A missing or
    // unconvertible limit fails the reading, and so does an overload. "-4,000" reads as -4.
    const Case cases[] = {
        { "4000", "-4000", { "3999", 1, false, "V", ',' }, Verdict::Pass },
        { "4000", "-4000", { "3999", 1, false, "V", '.' }, Verdict::Pass },
        { "3.5", "3.5", { "3500", 1 }, Verdict::Pass }, // equal to both limits
        { "3.5", "3.5", { "3501", 1 }, Verdict::Fail },
        { "3,5", "3,5", { "3500", 1 }, Verdict::Pass }, // limits typed with a comma
        { "3,5", "3.5", { "3500", 1, false, "V", ',' }, Verdict::Pass },
        { "3.5", "3.5", { "3499", 1, false, "V", ',' }, Verdict::Fail },
        { "10", "-10", { "1000", 2, true }, Verdict::Pass },
        { "10", "-10", { "1001", 2, true }, Verdict::Fail }, // below the low limit
        { "", "-4000", { "1000", 1 }, Verdict::Fail },
        { "4000", "", { "1000", 1 }, Verdict::Fail },
        { "4000", "-", { "1000", 1 }, Verdict::Fail },
        { "+", "-4000", { "1000", 1 }, Verdict::Fail },
        { "-+", "-4000", { "1000", 1 }, Verdict::Fail },
        { "4000", "+-", { "1000", 1 }, Verdict::Fail },
        { "1-2", "-4000", { "1000", 1 }, Verdict::Fail }, // does not convert
        { "4000", "--", { "1000", 1 }, Verdict::Fail },
        { "4000", "-4000", { " 0@ ", 1, false, "V", ',', true }, Verdict::Fail },
        { "+4000", "-4,000", { "1000", 1 }, Verdict::Pass },
    };
    for (const auto& c : cases) {
        high = QLatin1String(c.high);
        low = QLatin1String(c.low);
        ASSERT_TRUE(mode(c.r));
        const auto where
            = QStringLiteral("hi '%1' lo '%2' value %3").arg(high, low, reading.ValueText).toStdString();
        EXPECT_EQ(view.verdict(), c.verdict) << where;
        // The value text is shown whether the reading passes or fails.
        EXPECT_EQ(view.T1VALUE(), reading.ValueText) << where;
        const bool pass = c.verdict == Verdict::Pass;
        EXPECT_EQ(view.judgeText(), pass ? QStringLiteral("Pass") : QStringLiteral("Fail")) << where;
        EXPECT_EQ(VerdictColours::of(view.verdict()), pass ? QColor(0, 128, 0) : QColor(255, 0, 0)) << where;
    }
    // After the loop the view holds the last case's 1000 with point 1.
    EXPECT_EQ(view.T1VALUE(), QStringLiteral("1.000"));
}

TEST_F(ReadingEvaluatorTest, SegmentFramesLeaveVerdictAndPagingAlone)
{
    // The None verdict and the untouched value text "0" show that segment frames are not judged.
    // They add a chart point where mode frames set the axis and page the chart.
    high.clear(); // would fail any judged reading
    ASSERT_TRUE(segment({ "1234", 2 }));
    EXPECT_EQ(view.verdict(), Verdict::None);
    EXPECT_EQ(view.T1VALUE(), QStringLiteral("0"));
    EXPECT_EQ(calls, QStringList({ "BtNewClick", "INDataToTable", "point" }));
}

TEST_F(ReadingEvaluatorTest, SegmentChartPoints)
{
    struct Case {
        Reading r;
        double point;
    };
    // Segment points are counts not scaled by the point: 1234 with point 2 plots 1234, and an
    // overload plots ±4000, the default profile's full scale.
    const Case cases[] = {
        { { "1234", 2 }, 1234 },
        { { " 312", 0, true }, -312 },
        { { " 0@ ", 1 }, 4000 },
        { { " 0@ ", 1, true }, -4000 },
    };
    for (const auto& c : cases) {
        points.clear();
        ASSERT_TRUE(segment(c.r));
        EXPECT_EQ(points, std::vector<double>({ c.point })) << c.r.digits;
        // The reading log plots the same value as the frame's own point.
        EXPECT_EQ(loggedChartValues.back(), c.point) << c.r.digits;
    }
}

TEST_F(ReadingEvaluatorTest, BarGraph)
{
    struct Case {
        const char* profileCode;
        bool segmentFrame;
        Reading r;
        int bar;
    };
    // The expected positions are the magnitude in hundreds, at least 1: 0000 and 0199 give 1, 0299
    // gives 2, 3999 gives 39, and 9999 stops at 60. An overload fills to the profile's count (40,
    // 60 or 34), while an open diode gives 25.
    const Case cases[] = {
        { "4", false, { "0000", 0 }, 1 },
        { "4", false, { "0199", 1 }, 1 },
        { "4", false, { "0299", 1 }, 2 },
        { "4", false, { "3999", 1 }, 39 },
        { "4", false, { "1234", 1, true }, 12 }, // the sign does not count
        { "4", false, { "9999", 0 }, 60 }, // beyond the bar's end
        { "4", false, { " 0@ ", 1, false, "V", '.', true }, 40 },
        { "4", false, { " 0@ ", 1, false, ")", '.', true, '1' }, 25 }, // diode
        { "6", false, { " 0@ ", 1, false, "V", '.', true }, 60 },
        { "34", false, { " 0@ ", 1, false, "V", '.', true }, 34 },
        { "4", true, { " 312" }, 3 },
        { "4", true, { "  25", 0, false, "#" }, 1 }, // both leading digits dark
        { "4", false, { "  25", 0 }, 1 },
        { "4", true, { " 0@ ", 1 }, 40 },
        { "6", true, { " 0@ ", 1, true }, 60 },
    };
    for (const auto& c : cases) {
        profile = CountProfile::forCode(QLatin1String(c.profileCode));
        ASSERT_TRUE(c.segmentFrame ? segment(c.r) : mode(c.r)) << c.r.digits;
        EXPECT_EQ(panel.barPosition(), c.bar) << c.r.digits << " profile " << c.profileCode;
    }
}

TEST_F(ReadingEvaluatorTest, FrameThatDoesNotConvertChangesNothing)
{
    // Two frames come first, because the first only resets the extremes; the second gives MAX its
    // 1.234.
    ASSERT_TRUE(mode({ "1234", 1 }));
    ASSERT_TRUE(mode({ "1234", 1 }));
    const EvaluationState before = evaluation;
    const int bar = panel.barPosition();

    // An L that is not preceded by "0" gives no segment value; nor do dark digits alone.
    EXPECT_FALSE(segment({ "15@4", 0 }));
    EXPECT_FALSE(segment({ "    ", 0, true }));
    // Neither failing call reached a hook, and the checks below find the bar, extremes, unit and
    // MAX text unchanged.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(panel.barPosition(), bar);
    EXPECT_EQ(evaluation.MaxValue, before.MaxValue);
    EXPECT_EQ(evaluation.LastPointPos, before.LastPointPos);
    EXPECT_EQ(evaluation.LastUnitText, before.LastUnitText);
    EXPECT_EQ(view.MaxText(), QStringLiteral("1.234"));
}

TEST_F(ReadingEvaluatorTest, ModeFramesThroughTheEvaluation)
{
    FrameLog log;
    const BuildVariant variant = BuildVariant::shipped();
    // The decoder writes into the same reading and panel as the evaluator. LcdDisplay40V therefore
    // reads the FrameText set on each step, and its display feeds the evaluation directly.
    ModeFrameDecoder decoder(reading, panel, log, variant, profile);
    struct Step {
        const char* frame;
        bool dot; ///< the decimal-mark box
        const char* valueText;
        Verdict verdict;
        double chartValue;
        int bar;
        bool chartRestart;
    };
    const Step steps[] = {
        { "A13999B00AD", false, "3,999", Verdict::Pass, 3.999, 39, true },
        { "A13999B00AD", true, "3.999", Verdict::Pass, 3.999, 39, false },
        { "A23999B00AD", true, "39.99", Verdict::Pass, 39.99, 39, true }, // the point moved
        { "A21234B40AD", false, "-12,34", Verdict::Pass, -12.34, 12, false },
        { "A20000B10AD", false, "0,L", Verdict::Fail, 4001, 40, false }, // overload
        { "A10000110AD", true, ".0L", Verdict::Fail, 9.001, 25, true }, // open diode
    };
    for (const auto& s : steps) {
        calls.clear();
        reading.FrameText = QLatin1String(s.frame);
        // A checked box gives '.' and an unchecked one ',', as the expected value texts show. An
        // empty result fails the assertion before it is dereferenced.
        const auto d = decoder.LcdDisplay40V(s.dot);
        pushInputs();
        ASSERT_TRUE(d && evaluator.evaluateModeFrame(*d)) << s.frame;
        EXPECT_EQ(view.T1VALUE(), QLatin1String(s.valueText)) << s.frame;
        EXPECT_EQ(view.verdict(), s.verdict) << s.frame;
        EXPECT_NEAR(reading.ChartValue, s.chartValue, 1e-9) << s.frame;
        EXPECT_EQ(panel.barPosition(), s.bar) << s.frame;
        EXPECT_EQ(calls.contains(QStringLiteral("BtNewClick")), s.chartRestart) << s.frame;
    }
    // The diode step changes the unit, so for that frame MAX and MIN keep the previous unit's
    // texts: the overload 0,L as maximum and -12,34 as minimum.
    EXPECT_EQ(view.MaxText(), QStringLiteral("0,L")); // kept through the change to diode
    EXPECT_EQ(view.MinText(), QStringLiteral("-12,34"));
}

TEST_F(ReadingEvaluatorTest, ViewStartsFromTheCountProfile)
{
    // A reset with profile 34 shows the sign-swapped sentinels, -3401 for MAX and 3401 for MIN. It
    // also shows a "*" unit, value text "0", no verdict text or colour, and no OL text.
    view.reset(CountProfile::forCode(QStringLiteral("34")));
    EXPECT_EQ(view.MaxText(), QStringLiteral("-3401"));
    EXPECT_EQ(view.MinText(), QStringLiteral("3401"));
    EXPECT_EQ(view.MaxTextU(), QStringLiteral("*"));
    EXPECT_EQ(view.T1VALUE(), QStringLiteral("0"));
    EXPECT_EQ(view.judgeText(), QString());
    EXPECT_FALSE(VerdictColours::of(view.verdict()).isValid());
    EXPECT_FALSE(view.oltextShown());
}

} // namespace
