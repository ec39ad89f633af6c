#pragma once

#include "base/build_variant.h"

#include <span>

/** Which frame format a link's bytes are read as. */
enum class VariantFramer {
    None, ///< nothing: received data is dropped
    Segment, ///< 14-byte segment frames (H20VRData; the cable's HidReport20V)
    Mode, ///< mode frames ended by CR LF (H40VRData; the cable's HidReport40V)
};

/**
 * How the decoders of one meter family differ from the shipped one. A build
 * with several options set has the quirks of every one of them.
 */
struct DecoderQuirks {
    bool segmentAcTrueRms = false; ///< segment frames: the AC bit also lights LCDTRMST and LCDTRMS
    bool modeAcTrueRms
        = false; ///< mode frames: AC lights LcdACDC and TRMS instead of LcdAC; RS232 stays dark
    bool frequencyKiloFirst = false; ///< mode frames: frequency range 0 reads kHz with P1, not Hz
    bool continuityInOhms = false; ///< mode frames: continuity also lights LCDohm, unit "&*"
    bool tables7304k = false; ///< mode frames: the 7304k's volts, current, frequency, diode and continuity

    DecoderQuirks& operator|=(const DecoderQuirks& other)
    {
        segmentAcTrueRms |= other.segmentAcTrueRms;
        modeAcTrueRms |= other.modeAcTrueRms;
        frequencyKiloFirst |= other.frequencyKiloFirst;
        continuityInOhms |= other.continuityInOhms;
        tables7304k |= other.tables7304k;
        return *this;
    }
    bool operator==(const DecoderQuirks&) const = default;
};

/**
 * One build variant option, one meter family: everything the option decides
 * when it is set. A field left at its default decides nothing.
 *
 * With several options set, precedence is kept as the options were always
 * read:
 * - at start-up the rows are applied in table order and the last row that
 *   names a framer, title, serial speed or count profile wins; the first
 *   digit's "3" and the quirks add up;
 * - the USB cable's speed and report handler are taken in the order of
 *   `cableStep` (rows of one step in table order), the last one that names a
 *   value winning: the RK91N's 19200 baud gives way to any 2400 baud row, and
 *   the segment handler of the RK20P to nothing.
 */
struct VariantRow {
    const char* option = ""; ///< the option's name: "IFRK40V"
    bool BuildVariant::*flag = nullptr; ///< where the option is set

    VariantFramer framer = VariantFramer::None; ///< receive handler of the serial stream
    const char* title = nullptr; ///< window title
    bool firstDigitThree = false; ///< the first display digit shows "3"
    int serialBaud = 0; ///< port speed
    const char* profile = nullptr; ///< count profile code: "4", "6" or "34"

    int cableStep = 0; ///< place in the order the cable's settings are taken
    int cableBaud = 0; ///< line speed sent to the USB cable
    VariantFramer cableReports = VariantFramer::None; ///< report handler attached to the cable

    DecoderQuirks quirks {};
};

/** The variant table: one row per option, in the order start-up tests them. */
std::span<const VariantRow> variantRows();

/** The decoder quirks of @p variant: those of every option set. Cheap enough for every frame. */
DecoderQuirks decoderQuirks(const BuildVariant& variant);
