/*
 * Carries each received byte run through the variant's framer, then a mode or segment decoder,
 * then the evaluator, without any display. The constructor sets up the count profile, the
 * evaluation and view state, the panel caption and the chart range. It then connects the framer's
 * frame handlers to the two decode methods. Both decoders' frameDecoded signals are relayed as
 * this object's own. The evaluator's hooks are bound to the reading log and the chart pager, and
 * each decode runs inside runGuarded so that a failed frame leaves the link running.
 */
#include "session/reading_pipeline.h"

#include "records/table_store_error.h"

#include <exception>

// Members are built in the header's declaration order: settings_ comes before profile_, which
// reads settings_.profileCode, and chart_ comes before log_, which is handed chart_.
ReadingPipeline::ReadingPipeline(const BuildVariant& variant, RecordSink& sink, QObject* parent)
    : QObject(parent)
    , variant_(variant)
    , settings_(VariantSettings::resolve(variant))
    , profile_(CountProfile::forCode(settings_.profileCode))
    , log_(chart_, sink)
{
    evaluation_.reset(profile_.FullScaleCount);
    view_.reset(profile_);
    if (settings_.firstDigitThree)
        panel_.setCaption(PanelModel::LcdDa, QStringLiteral("3"));
    // The axis is symmetric about zero, so a full scale of N counts gives a range from -N to N.
    chart_.setValueRange(-profile_.FullScaleCount, profile_.FullScaleCount);

    framer_.setModeFrameHandler([this] { decodeModeFrame(); });
    framer_.setSegmentFrameHandler([this] { decodeSegmentFrame(); });
    connect(&modeDecoder_, &ModeFrameDecoder::frameDecoded, this, &ReadingPipeline::frameDecoded);
    connect(&segmentDecoder_, &SegmentFrameDecoder::frameDecoded, this, &ReadingPipeline::frameDecoded);
    // The decoder hands over (max, min) while the chart takes (min, max), so the two arguments are
    // swapped here; the evaluator hook below does the same.
    segmentDecoder_.setChartAxisRange = [this](double max, double min) { chart_.setValueRange(min, max); };

    ReadingEvaluator::Hooks& h = evaluator_.hooks();
    h.INDataToTable = [this] { log_.INDataToTable(reading_); };
    h.restartChart = [this] { chart_.BtNewClick(); };
    h.chartPagingStep = [this] { chart_.pageAfterReading(); };
    h.addChartPoint = [this](double value) { chart_.addPoint(value); };
    h.setChartAxisRange = [this](double max, double min) { chart_.setValueRange(min, max); };
}

void ReadingPipeline::receive(const QByteArray& bytes)
{
    // With the None framer the bytes are dropped, so no frame is ever decoded.
    switch (settings_.framer) {
    case VariantSettings::Framer::Mode:
        framer_.H40VRData(bytes);
        break;
    case VariantSettings::Framer::Segment:
        framer_.H20VRData(bytes);
        break;
    case VariantSettings::Framer::None:
        break;
    }
}

// Only TableStoreError and std::exception are caught; any other exception type still leaves this
// method.
template <typename Decode> void ReadingPipeline::runGuarded(Decode&& decode)
{
    // An error while logging ends this frame's handling; the link goes on.
    try {
        decode();
    } catch (const TableStoreError& e) {
        if (errorHandler_)
            errorHandler_(e.message());
    } catch (const std::exception& e) {
        if (errorHandler_)
            errorHandler_(QString::fromUtf8(e.what()));
    }
}

void ReadingPipeline::decodeModeFrame()
{
    runGuarded([this] {
        // The decimal mark is read again for each frame, so setDecimalPointIsDot takes effect from
        // the next decoded frame.
        const bool dot = decimalPointIsDot_;
        if (const auto display = modeDecoder_.LcdDisplay40V(dot))
            evaluator_.evaluateModeFrame(*display);
    });
}

void ReadingPipeline::decodeSegmentFrame()
{
    runGuarded([this] {
        if (const auto display = segmentDecoder_.LcdDisplay20V())
            evaluator_.evaluateSegmentFrame(*display);
    });
}
