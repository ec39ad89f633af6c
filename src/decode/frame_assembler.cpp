#include "decode/frame_assembler.h"

namespace {

constexpr char hexDigit(int nibble)
{
    return "0123456789ABCDEF"[nibble & 0x0F];
}

/** Hex digits of the first @p count bytes of @p bytes: their high nibbles, or their low ones. */
QString digitsOf(const QByteArray& bytes, qsizetype count, bool high)
{
    QString digits;
    for (qsizetype i = 0; i < bytes.size() && i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        digits += QLatin1Char(hexDigit(high ? byte >> 4 : byte));
    }
    return digits;
}

} // namespace

bool FrameAssembler::segmentFrameGood(const QString& high)
{
    return high == QLatin1String("123456789ABCDE");
}

bool FrameAssembler::modeFrameGood(const QString& low)
{
    // The 1st and 11th low digits; a missing one contributes nothing.
    QString check;
    if (low.size() >= 1)
        check += low.at(0);
    if (low.size() >= 11)
        check += low.at(10);
    return check == QLatin1String("AD");
}

FrameAssembler::FrameAssembler(ReadingState& state)
    : state_(state)
{
    high_.reserve(MaxAccumulatedBytes);
    low_.reserve(MaxAccumulatedBytes);
}

void FrameAssembler::setSegmentFrameHandler(std::function<void()> handler)
{
    segmentHandler_ = std::move(handler);
}

void FrameAssembler::setModeFrameHandler(std::function<void()> handler)
{
    modeHandler_ = std::move(handler);
}

void FrameAssembler::H20VRData(const QByteArray& data)
{
    deliver(Format::Segment, data);
}

void FrameAssembler::H40VRData(const QByteArray& data)
{
    deliver(Format::Mode, data);
}

void FrameAssembler::deliver(Format format, const QByteArray& data)
{
    waiting_.emplace_back(format, data);
    if (delivering_)
        return;
    delivering_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done { delivering_ };
    while (!waiting_.empty()) {
        auto [next, bytes] = std::move(waiting_.front());
        waiting_.pop_front();
        if (next == Format::Segment)
            frameSegments(bytes);
        else
            frameModes(bytes);
    }
}

void FrameAssembler::frameSegments(const QByteArray& data)
{
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        const char high = hexDigit(byte >> 4);
        const char low = hexDigit(byte);
        if (high != 'E')
            append(high, low);
        else
            endFrame(high, low, Format::Segment);
    }
}

void FrameAssembler::frameModes(const QByteArray& data)
{
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        const char high = hexDigit(byte >> 4);
        const char low = hexDigit(byte);
        if (byte != 0x0D)
            append(high, low);
        else
            endFrame(high, low, Format::Mode);
    }
}

void FrameAssembler::append(char high, char low)
{
    if (low_.size() >= MaxAccumulatedBytes) {
        // Noise without frame ends: start afresh rather than grow without bound.
        high_.clear();
        low_.clear();
    }
    high_ += QLatin1Char(high);
    low_ += QLatin1Char(low);
}

void FrameAssembler::endFrame(char high, char low, Format format)
{
    high_ += QLatin1Char(high);
    low_ += QLatin1Char(low);
    state_.FrameText = low_;
    const bool good = format == Format::Segment ? segmentFrameGood(high_) : modeFrameGood(low_);
    // Emptied before the decoder runs, so the next frame starts from scratch
    // even when the decoder does not return normally.
    high_.clear();
    low_.clear();
    const std::function<void()>& decoder = format == Format::Segment ? segmentHandler_ : modeHandler_;
    if (good && decoder)
        decoder();
}

void FrameAssembler::setUsbFrameTextHandler(std::function<void(const QString&)> handler)
{
    usbFrameTextHandler_ = std::move(handler);
}

void FrameAssembler::UsbModeBurst(const QByteArray& payload)
{
    // Bytes 1 to 11 end in CR LF; the LF's "A" goes first, as the serial
    // framer, which ends the frame at the CR, has it from the frame before.
    const QString low = digitsOf(payload, 11, false);
    usbFrame(low.mid(10, 1) + low.left(10), Format::Mode, QString());
}

void FrameAssembler::UsbSegmentBurst(const QByteArray& payload)
{
    usbFrame(digitsOf(payload, 14, false), Format::Segment, digitsOf(payload, 14, true));
}

void FrameAssembler::usbFrame(const QString& frameText, Format format, const QString& high)
{
    state_.FrameText = frameText;
    if (usbFrameTextHandler_)
        usbFrameTextHandler_(frameText);
    const bool good = format == Format::Segment ? segmentFrameGood(high) : modeFrameGood(frameText);
    const std::function<void()>& decoder = format == Format::Segment ? segmentHandler_ : modeHandler_;
    if (good && decoder)
        decoder();
}

void FrameAssembler::reset()
{
    high_.clear();
    low_.clear();
}
