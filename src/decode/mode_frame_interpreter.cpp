/*
 * Turns one mode-frame text into a ModeFrameOutcome without touching any panel or reading. A
 * FrameInterpreter is built for each call. run() checks that positions 2 to 11 are uppercase hex
 * digits and unpacks them into nibbles, then reads the digits, function code and status bits.
 * functionRows, and possibly frequencyOverride, pick point, prefix and unit from the range digit,
 * and run() finishes with the value text, reading value and digit blanking. Visibility is
 * collected in the outcome's shown array, and points and prefixes in DisplayFlags until run()
 * copies them out. Any failure returns nothing, so a partly filled outcome is dropped.
 */
#include "decode/mode_frame_interpreter.h"

namespace {

using E = PanelModel::Element;

/** Decimal point and prefix flags of one frame (P1..P3, Kilo, Mega, Milli, Micro, Nano, Ampere). */
struct DisplayFlags {
    // Only one of P1..P3 is set at a time because setPoint clears the other two. Prefix flags are
    // only switched on within a frame, except that frequencyOverride clears them all.
    bool P1 = false, P2 = false, P3 = false;
    bool Kilo = false, Mega = false, Milli = false, Micro = false, Nano = false, Ampere = false;
};

/** Point after digit 1, 2 or 3 (0 = none). */
void setPoint(DisplayFlags& f, int point)
{
    // Point 0, or any value other than 1 to 3, clears all three points.
    f.P1 = point == 1;
    f.P2 = point == 2;
    f.P3 = point == 3;
}

/** One row of a range table: point, prefix flag and unit (nullptr keeps the unit). */
struct RangeRow {
    int point;
    // Member pointer into DisplayFlags, so a table row can name which prefix flag to switch on;
    // kNone leaves every prefix as it is.
    bool DisplayFlags::*prefix;
    const char* unit;
};

// Accepts only 0-9 and uppercase A-F; a lowercase hex letter gives -1, which makes run() reject
// the frame.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

/** Works out one frame. Returns nothing when a field it needs does not convert. */
class FrameInterpreter {
public:
    // Keeps references to the frame, quirks and profile, so all three must outlive run().
    FrameInterpreter(
        const QString& frame, QChar mark, const DecoderQuirks& quirks, const CountProfile& profile)
        : frame_(frame)
        , mark_(mark)
        , q_(quirks)
        , profile_(profile)
    {
    }

    std::optional<ModeFrameOutcome> run();

private:
    /** `FrameBits` position (1-based) built from frame positions 2 to 11. */
    bool bit(int pos) const { return (nibbles_[(pos - 1) / 4] >> (3 - (pos - 1) % 4)) & 1; }
    /** The range digit; a non-decimal range marks the frame as unconvertible. */
    int range()
    {
        // Reads frame position 2, the same character as nibbles_[0]. run() has already checked
        // that it is hex, so only A to F reach the failure flag. For example 'B' gives 11, sets
        // rangeFailed_, and is still returned, so the caller falls back to its `other` row.
        const int r = hexValue(frame_[1]);
        if (r < 0 || r > 9)
            rangeFailed_ = true;
        return r;
    }
    // Records visibility in the outcome rather than on the panel; a later show for the same
    // element overwrites an earlier one, and the branch order below relies on that.
    void show(E e, bool on) { out_.shown[e] = on; }
    void applyRow(const RangeRow& row)
    {
        // Every row sets the point, so a fallback row with point 0 clears any point set before; a
        // null unit keeps whatever unitText holds.
        setPoint(flags_, row.point);
        if (row.prefix)
            flags_.*(row.prefix) = true;
        if (row.unit)
            out_.unitText = QString::fromLatin1(row.unit);
    }
    /** Applies row `range()` of a table, or `other` beyond its end. */
    template <std::size_t N> void applyTable(const std::array<RangeRow, N>& rows, const RangeRow& other)
    {
        // Because the range is read only here, only functions that use a table can fail on a
        // non-decimal range digit. With a 5-row table, range 3 selects rows[3] and range 7 selects
        // `other`.
        const int r = range();
        applyRow(r >= 0 && r < int(N) ? rows[std::size_t(r)] : other);
    }

    void functionRows(QChar code);
    void frequencyOverride();
    void blankLeadingZeros(bool overload);

    const QString& frame_;
    QChar mark_;
    const DecoderQuirks& q_;
    const CountProfile& profile_;
    // Filled by run() before any bit() call. bit(25) is the value-8 bit of nibbles_[6], that is
    // frame_[7], and bit(28) is its value-1 bit.
    std::array<int, 10> nibbles_ {};
    // Checked only after functionRows and frequencyOverride have both run, so a range read by
    // either can reject the frame.
    bool rangeFailed_ = false;
    DisplayFlags flags_;
    ModeFrameOutcome out_;
};

// Null member pointer for rows that switch no prefix on; applyRow tests it before use.
constexpr bool DisplayFlags::*kNone = nullptr;

void FrameInterpreter::functionRows(QChar code)
{
    // With tables7304k the volts table is rotated, the milliamp and amp codes swap, and speed
    // display is off. run() also later trims diode and continuity readings.
    const bool swapAmps = q_.tables7304k;

    // "B": volts.
    if (code == u'B') {
        // Example: with the shipped table, range 2 gives P2 and keeps V, and range 0 gives P3,
        // milli and "mV". Ranges 5 to 9 fall back to no point and V.
        show(E::LcdV, true);
        out_.unitText = QStringLiteral("V");
        static constexpr std::array<RangeRow, 5> shipped { { { 3, &DisplayFlags::Milli, "mV" },
            { 1, kNone, nullptr }, { 2, kNone, nullptr }, { 3, kNone, nullptr }, { 0, kNone, nullptr } } };
        static constexpr std::array<RangeRow, 5> k7304 { { { 1, kNone, nullptr }, { 2, kNone, nullptr },
            { 3, kNone, nullptr }, { 0, kNone, nullptr }, { 3, &DisplayFlags::Milli, "mV" } } };
        applyTable(q_.tables7304k ? k7304 : shipped, { 0, kNone, "V" });
    } else {
        // Each function branch hides its own elements for any other code, so the outcome always
        // names them and a change of function switches them off.
        show(E::LcdV, false);
    }

    // Current rows: "D" microamperes, "9" milliamperes, "F" amperes ("9" and "F" swap with IF7304k).
    const auto milliamps = [this] {
        // Range 0 puts the point after digit 2, range 1 after digit 3, and any other decimal range
        // leaves no point.
        flags_.Milli = flags_.Ampere = true;
        out_.unitText = QStringLiteral("mA");
        static constexpr std::array<RangeRow, 2> rows { { { 2, kNone, nullptr }, { 3, kNone, nullptr } } };
        applyTable(rows, { 0, kNone, nullptr });
    };
    const auto amps = [this] {
        flags_.Ampere = true;
        out_.unitText = QStringLiteral("A");
        // Amps ignore the range digit, so this branch cannot fail on range and always has its
        // point after digit 2.
        setPoint(flags_, 2);
    };
    if (code == u'D') {
        // Only range 0 has a table row (point after digit 3); every other decimal range gives no
        // point, still in uA.
        flags_.Micro = flags_.Ampere = true;
        out_.unitText = QStringLiteral("uA");
        static constexpr std::array<RangeRow, 1> rows { { { 3, kNone, nullptr } } };
        applyTable(rows, { 0, kNone, nullptr });
    }
    if (code == u'9')
        swapAmps ? amps() : milliamps();
    if (code == u'F')
        swapAmps ? milliamps() : amps();

    // "3": ohms.
    if (code == u'3') {
        show(E::LCDohm, true);
        out_.unitText = QStringLiteral("*");
        static constexpr std::array<RangeRow, 6> rows { { { 3, kNone, "*" }, { 1, &DisplayFlags::Kilo, "k*" },
            { 2, &DisplayFlags::Kilo, "k*" }, { 3, &DisplayFlags::Kilo, "k*" },
            { 1, &DisplayFlags::Mega, "M*" }, { 2, &DisplayFlags::Mega, "M*" } } };
        // Example: range 3 gives P3 with kilo and "k*", and ranges 6 to 9 fall back to no point
        // and "*".
        applyTable(rows, { 0, kNone, "*" });
    } else {
        // The continuity branch below may show this element again, and its later show() wins, so
        // the order of the branches matters.
        show(E::LCDohm, false);
    }

    // "2": frequency, or speed when the status bit of value 8 is set.
    if (code == u'2') {
        // Under tables7304k bit(25) is ignored and the reading is always frequency.
        const bool speed = bit(25) && !q_.tables7304k;
        show(E::LCDHz, !speed);
        show(E::LcdRPM, speed);
        if (speed) {
            // Range 0 gives P2 with kilo, and range 5 gives mega with no point. Ranges 6 to 9
            // switch nothing and leave unitText untouched.
            static constexpr std::array<RangeRow, 6> rows { { { 2, &DisplayFlags::Kilo, "kRPM" },
                { 3, &DisplayFlags::Kilo, "kRPM" }, { 1, &DisplayFlags::Mega, "MRPM" },
                { 2, &DisplayFlags::Mega, "MRPM" }, { 3, &DisplayFlags::Mega, "MRPM" },
                { 0, &DisplayFlags::Mega, "MRPM" } } };
            applyTable(rows, { 0, kNone, nullptr });
        } else {
            const bool kiloFirst = q_.frequencyKiloFirst;
            // Built at run time because row 0 depends on frequencyKiloFirst: it gives P1, kilo and
            // "kHz" when the quirk is set, and no point with "Hz" otherwise.
            const RangeRow first
                = kiloFirst ? RangeRow { 1, &DisplayFlags::Kilo, "kHz" } : RangeRow { 0, kNone, "Hz" };
            const std::array<RangeRow, 6> rows { { first, { 2, &DisplayFlags::Kilo, "kHz" },
                { 3, &DisplayFlags::Kilo, "kHz" }, { 1, &DisplayFlags::Mega, "MHz" },
                { 2, &DisplayFlags::Mega, "MHz" }, { 3, &DisplayFlags::Mega, "MHz" } } };
            applyTable(rows, { 0, kNone, nullptr });
        }
    } else {
        show(E::LcdRPM, false);
        show(E::LCDHz, false);
    }

    // "4": temperature, Celsius when the status bit of value 8 is set.
    if (code == u'4') {
        // Temperature reads no range digit, so it never fails on range.
        const bool celsius = bit(25);
        show(E::LCDCS, celsius);
        show(E::LCDFS, !celsius);
        out_.unitText = celsius ? QStringLiteral("#") : QStringLiteral("?");
    } else {
        show(E::LCDCS, false);
        show(E::LCDFS, false);
    }

    // "5": continuity.
    if (code == u'5') {
        show(E::LCDFm, true);
        // Continuity ignores the range. With continuityInOhms, the ohm element hidden by the ohms
        // branch above is shown again.
        setPoint(flags_, 3);
        out_.unitText = QStringLiteral("&");
        if (q_.continuityInOhms) {
            show(E::LCDohm, true);
            out_.unitText = QStringLiteral("&*");
        }
    } else {
        show(E::LCDFm, false);
    }

    // "1": diode.
    if (code == u'1') {
        show(E::LCDDI, true);
        // Shown again after the volts branch hid it for this code.
        show(E::LcdV, true);
        setPoint(flags_, 1);
        out_.unitText = QStringLiteral(")");
    } else {
        show(E::LCDDI, false);
    }

    // "6": capacitance.
    if (code == u'6') {
        show(E::LCDF, true);
        // Ranges 0 to 7 step through nano, micro and milli with the point moving 1, 2, 3. For
        // example, range 4 gives P2 and "uF", while ranges 8 and 9 give no point and an untouched
        // unit.
        static constexpr std::array<RangeRow, 8> rows { { { 1, &DisplayFlags::Nano, "nF" },
            { 2, &DisplayFlags::Nano, "nF" }, { 3, &DisplayFlags::Nano, "nF" },
            { 1, &DisplayFlags::Micro, "uF" }, { 2, &DisplayFlags::Micro, "uF" },
            { 3, &DisplayFlags::Micro, "uF" }, { 1, &DisplayFlags::Milli, "mF" },
            { 2, &DisplayFlags::Milli, "mF" } } };
        applyTable(rows, { 0, kNone, nullptr });
    } else {
        show(E::LCDF, false);
    }
}

void FrameInterpreter::frequencyOverride()
{
    // Discards every point and prefix the function rows set, including the ampere flag, then
    // rereads the range. Ranges 0 to 5 give kHz or MHz, and 6 to 9 keep the function's unit text;
    // elements such as ohm stay as functionRows left them.
    flags_ = DisplayFlags {};
    show(E::LcdV, false);
    show(E::LcdRPM, false);
    show(E::LCDHz, true);
    static constexpr std::array<RangeRow, 6> rows { { { 1, &DisplayFlags::Kilo, "kHz" },
        { 2, &DisplayFlags::Kilo, "kHz" }, { 3, &DisplayFlags::Kilo, "kHz" },
        { 1, &DisplayFlags::Mega, "MHz" }, { 2, &DisplayFlags::Mega, "MHz" },
        { 3, &DisplayFlags::Mega, "MHz" } } };
    applyTable(rows, { 0, kNone, nullptr });
}

void FrameInterpreter::blankLeadingZeros(bool overload)
{
    const DecodedDisplay& d = out_.display;
    const QLatin1String zero("0");
    const bool zeroA = d.DigitA == zero, zeroB = d.DigitB == zero, zeroC = d.DigitC == zero;
    std::array<bool, 4> shown { true, true, true, true };
    if (overload) {
        // The overload reading is "0L" in digits 2 and 3, whatever the point.
        shown = { false, true, true, false };
    } else {
        // Without a point, leading zeros blank left to right but digit D always stays: "0000"
        // shows only its last 0. With P2 only digit A can blank, with P3 digits A and B can, so
        // "0012" with P3 shows "1.2". With P1 nothing blanks.
        if (!flags_.P1 && !flags_.P2 && !flags_.P3) {
            if (zeroA && zeroB && zeroC)
                shown[0] = shown[1] = shown[2] = false;
            else if (zeroA && zeroB)
                shown[0] = shown[1] = false;
            else if (zeroA)
                shown[0] = false;
        }
        if (flags_.P2 && zeroA)
            shown[0] = false;
        if (flags_.P3 && zeroA && zeroB)
            shown[0] = shown[1] = false;
        if (flags_.P3 && zeroA)
            shown[0] = false;
    }
    show(E::LcdDa, shown[0]);
    show(E::LcdDb, shown[1]);
    show(E::LcdDc, shown[2]);
    show(E::LcdDd, shown[3]);
}

std::optional<ModeFrameOutcome> FrameInterpreter::run()
{
    // FrameBits from positions 2 to 11; anything but a hex digit there cannot be decoded.
    if (frame_.size() < 11)
        return std::nullopt;
    // Checking positions 2 to 11 here means frame_[1] is known to be hex before range() reads it;
    // characters beyond position 11 are ignored.
    for (int i = 0; i < 10; ++i) {
        nibbles_[std::size_t(i)] = hexValue(frame_[i + 1]);
        if (nibbles_[std::size_t(i)] < 0)
            return std::nullopt;
    }

    DecodedDisplay& d = out_.display;
    // Digits are taken as raw characters, so a hex letter passes here and is only rejected when
    // the reading value is converted below.
    d.DigitA = frame_.mid(2, 1);
    d.DigitB = frame_.mid(3, 1);
    d.DigitC = frame_.mid(4, 1);
    d.DigitD = frame_.mid(5, 1);
    d.functionCode = frame_[6];
    d.overload = bit(28);
    // The '@' written here, not bit(28) itself, is what the value-text and reading-value steps
    // below test.
    if (d.overload) {
        d.DigitC = QStringLiteral("@");
        d.DigitB = QStringLiteral("0");
    }

    d.SignText = bit(26) ? QStringLiteral("-") : QString();
    show(E::LcdFH, bit(26));
    show(E::LCDBATT, bit(27));

    // bit(34) and bit(33) are the value-4 and value-8 bits of frame position 10. When both are set
    // the text ends as "DC" because the DC step runs second.
    if (bit(34)) {
        out_.acDcText = QStringLiteral("AC");
        show(E::LcdAC, !q_.modeAcTrueRms);
    } else {
        show(E::LcdAC, false);
    }
    // True-RMS models show their own three AC elements instead of LcdAC, and never show the RS-232
    // pair.
    if (q_.modeAcTrueRms) {
        for (E e : { E::LcdACDC, E::LCDTRMST, E::LCDTRMS })
            show(e, bit(34));
    }
    show(E::LcdDc1, bit(33));
    if (bit(33))
        out_.acDcText = QStringLiteral("DC");
    show(E::LcdAuto, bit(35));
    out_.autoText = bit(35) ? QStringLiteral("AUTO") : QStringLiteral("MANU");
    // The RS-232 pair is shown when bit(36), the value-1 bit of frame position 10, is clear.
    const bool rs232 = !q_.modeAcTrueRms && !bit(36);
    show(E::LCDRS, rs232);
    show(E::LCD232C, rs232);

    functionRows(d.functionCode);
    // Positions 8 and 9 reading '0' and '1' means status bits 25 to 31 are clear and bit 32 is
    // set. The function's points and prefixes are then replaced by the frequency table.
    if (frame_[7] == u'0' && frame_[8] == u'1')
        frequencyOverride();
    if (rangeFailed_)
        return std::nullopt;

    const QString mark(mark_);
    QString point1 = flags_.P1 ? mark : QString();
    QString point2 = flags_.P2 ? mark : QString();
    QString point3 = flags_.P3 ? mark : QString();
    show(E::LcdP1, flags_.P1);
    show(E::LcdP2, flags_.P2);
    show(E::LcdP3, flags_.P3);
    show(E::LCDk, flags_.Kilo);
    show(E::LCDM1, flags_.Mega);
    show(E::Lcdm, flags_.Milli);
    show(E::LCDu, flags_.Micro);
    show(E::LCDA, flags_.Ampere);
    show(E::LCDn, flags_.Nano);

    // Reads the shown array back, so this step must follow functionRows. Diode and continuity drop
    // digit D and continuity also loses its point, while the units gain 'V' or '*', e.g. diode ")"
    // becomes ")V".
    if (q_.tables7304k) {
        if (out_.shown[E::LCDDI].value_or(false)) {
            d.DigitD.clear();
            out_.unitText += u'V';
        }
        if (out_.shown[E::LCDFm].value_or(false)) {
            d.DigitD.clear();
            point3.clear();
            show(E::LcdP3, false);
            out_.unitText += u'*';
            show(E::LCDohm, true);
        }
    }

    // Overload text keeps only the sign and points 1 and 2; for example, bit(26) with P2 gives
    // "-0.L".
    const bool overloadDigit = d.DigitC == QLatin1String("@");
    if (overloadDigit)
        out_.valueText = d.SignText + point1 + QLatin1String("0") + point2 + QLatin1String("L");
    else
        out_.valueText = d.SignText + d.DigitA + point1 + d.DigitB + point2 + d.DigitC + point3 + d.DigitD;

    if (overloadDigit) {
        // Overload reads as one count beyond full scale, signed: with a FullScaleCount of 4000 a
        // negative overload gives -4001.
        const int magnitude = profile_.FullScaleCount + 1;
        out_.readingValue = d.SignText.isEmpty() ? magnitude : -magnitude;
    } else {
        // Whole-number conversion of sign and digits; hex letters in a digit do not convert.
        const QString digits = d.DigitA + d.DigitB + d.DigitC + d.DigitD;
        // Only now are hex letters in the digits rejected. If the 7304k step cleared digit D, the
        // number has three digits, e.g. "-" with "123" gives -123.
        for (QChar c : digits) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        out_.readingValue = (d.SignText + digits).toInt();
    }

    d.P1 = flags_.P1;
    d.P2 = flags_.P2;
    d.P3 = flags_.P3;
    // Blanking runs last because it reads the final digits and points.
    blankLeadingZeros(d.overload);
    return out_;
}

} // namespace

std::optional<ModeFrameOutcome> ModeFrameInterpreter::interpret(
    const QString& frameText, QChar decimalMark, const DecoderQuirks& quirks, const CountProfile& profile)
{
    return FrameInterpreter(frameText, decimalMark, quirks, profile).run();
}

std::optional<ModeFrameOutcome> ModeFrameInterpreter::interpret(
    const QString& frameText, QChar decimalMark, const BuildVariant& variant, const CountProfile& profile)
{
    return interpret(frameText, decimalMark, decoderQuirks(variant), profile);
}
