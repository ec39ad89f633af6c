#pragma once

#include "base/build_variant.h"
#include "base/variant_table.h"

#include <QString>
#include <QStringList>

#include <optional>

/**
 * What a build variant decides, resolved from its rows of the variant table
 * (see VariantRow for the precedence): the frame format the serial stream
 * is read as, the window title, the port speed, the count profile, the USB
 * cable's speed and report handler, and the decoders' quirks.
 */
struct VariantSettings {
    /** Which receive handler the serial stream goes to. */
    using Framer = VariantFramer;

    Framer framer = Framer::None;
    /** Window title; empty when no option sets one (the window keeps its own caption). */
    QString title;
    /** The first display digit shows "3" (the segment-frame families). */
    bool firstDigitThree = false;
    /** Port speed in baud; 2400 unless an option says otherwise. */
    int serialBaud = 2400;
    /** Count profile code: "4", "6" or "34". */
    QString profileCode = QStringLiteral("4");
    /** Line speed the USB cable is set to, in baud. */
    int cableBaud = 2400;
    /** Which report handler the USB cable gets: HidReport40V (Mode), HidReport20V (Segment) or none. */
    Framer cableReports = Framer::None;
    /** How the decoders differ from the shipped variant's. */
    DecoderQuirks quirks;

    /** Settings for @p variant. */
    static VariantSettings resolve(const BuildVariant& variant);
    /** Receive handler name: "H20VRData", "H40VRData" or empty. */
    QString framerName() const;
};

/** The options set in @p variant, by name, joined by '+' ("IFRK40V"); how the journal records a variant. */
QString buildVariantName(const BuildVariant& variant);
/** Option names of the thirteen variant options, in their declared order ("IFRK20S", "IFRK40V", …). */
QStringList buildVariantOptionNames();
/** A variant with exactly the named option set (names compare without regard to case); none for an unknown
 * name. */
std::optional<BuildVariant> buildVariantForOption(const QString& name);
