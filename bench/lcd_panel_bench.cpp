// Cost of one mode frame: decoding it into the reading state and panel, and
// painting the panel once.
#include "base/build_variant.h"
#include "base/count_profile.h"
#include "decode/frame_log.h"
#include "decode/mode_frame_decoder.h"
#include "decode/panel_model.h"
#include "decode/reading_state.h"
#include "decode/view/lcd_panel_widget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// Successive decode iterations cycle through these frames, so each iteration decodes different
// text from the one before.
const char* const Frames[] = { "A11234B00AD", "A41234B501D", "A21234300AD", "A012342801D", "A00123D005D" };

void BM_DecodeModeFrame(benchmark::State& state)
{
    const BuildVariant variant = BuildVariant::shipped();
    const CountProfile profile;
    ReadingState reading;
    PanelModel panel;
    FrameLog log;
    ModeFrameDecoder decoder(reading, panel, log, variant, profile);
    std::size_t i = 0;
    for (auto _ : state) {
        // The index wraps over the array: with five frames, iteration 7 takes Frames[2].
        reading.FrameText = QString::fromLatin1(Frames[i++ % std::size(Frames)]);
        // DoNotOptimize keeps the decoder's result alive, so the call cannot be optimised away.
        benchmark::DoNotOptimize(decoder.LcdDisplay40V(false));
    }
}
BENCHMARK(BM_DecodeModeFrame);

void BM_PaintPanel(benchmark::State& state)
{
    PanelModel panel;
    LcdPanelWidget widget(&panel);
    // The image matches the widget's size and is made once, so each iteration times only the
    // painting.
    QImage image(widget.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        widget.render(&painter);
    }
}
BENCHMARK(BM_PaintPanel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen lets widgets be built and painted without a display; a platform already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application must exist before any benchmark builds a widget.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
