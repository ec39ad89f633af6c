/*
 * Holds the one table of variant options, written with designated initializers so each row names
 * only what its option decides, and every other field keeps the default that decides nothing.
 * variantRows() hands the table out for resolving and naming, and decoderQuirks() folds the quirks
 * of the set options without resolving the rest.
 */
#include "base/variant_table.h"

namespace {

using F = VariantFramer;

// The RK91N's 19200 baud is taken first on the cable, then 2400 from the
// RK40V and RK33H, then the RK20P's 2400 and segment handler, which so wins
// over the RK40V's mode handler.
constexpr int kCableFirst = 1, kCableThen = 2, kCableLast = 3;

// The last six rows name no framer, speed or profile, so a build with only one of them set keeps
// framer None and VariantSettings' default speeds and profile.
constexpr VariantRow kRows[] = {
    { .option = "IFRK20S",
        .flag = &BuildVariant::IFRK20S,
        .framer = F::Segment,
        .title = "RK20P Interface Program _Ver: 2.00",
        .firstDigitThree = true,
        .cableStep = kCableLast,
        .cableBaud = 2400,
        .cableReports = F::Segment,
        .quirks = { .segmentAcTrueRms = true } },
    { .option = "RK27L",
        .flag = &BuildVariant::RK27L,
        .framer = F::Segment,
        .title = "RK27L Interface Program _Ver: 2.00",
        .firstDigitThree = true },
    { .option = "IFRK40V",
        .flag = &BuildVariant::IFRK40V,
        .framer = F::Mode,
        .title = "Brenmoor 5082 Interface Program _Ver: 2.02",
        .cableStep = kCableThen,
        .cableBaud = 2400,
        .cableReports = F::Mode,
        .quirks = { .frequencyKiloFirst = true } },
    { .option = "IFRK20M",
        .flag = &BuildVariant::IFRK20M,
        .framer = F::Mode,
        .title = "RK20M Interface Program _Ver: 2.06",
        .profile = "34",
        .quirks = { .frequencyKiloFirst = true, .continuityInOhms = true } },
    { .option = "IFRK91N",
        .flag = &BuildVariant::IFRK91N,
        .framer = F::Mode,
        .title = "RK91N USB Interface Program _Ver: 1.00",
        .serialBaud = 19200,
        .profile = "4",
        .cableStep = kCableFirst,
        .cableBaud = 19200,
        .quirks = { .modeAcTrueRms = true } },
    { .option = "IFZL5082",
        .flag = &BuildVariant::IFZL5082,
        .framer = F::Mode,
        .title = "ZL5082 USB Interface Program _Ver: 2.02",
        .serialBaud = 19200,
        .profile = "4" },
    { .option = "IFRK33H",
        .flag = &BuildVariant::IFRK33H,
        .framer = F::Mode,
        .title = "RK33H Interface Program _Ver: 1.00",
        .profile = "6",
        .cableStep = kCableThen,
        .cableBaud = 2400 },
    { .option = "IF7304k", .flag = &BuildVariant::IF7304k, .quirks = { .tables7304k = true } },
    { .option = "IFRK33J", .flag = &BuildVariant::IFRK33J },
    { .option = "IF33W", .flag = &BuildVariant::IF33W },
    { .option = "IF33X", .flag = &BuildVariant::IF33X },
    { .option = "IF33Y", .flag = &BuildVariant::IF33Y },
    { .option = "RK47T", .flag = &BuildVariant::RK47T },
};

} // namespace

std::span<const VariantRow> variantRows()
{
    // The span views the static array, so it stays valid for the whole run.
    return kRows;
}

DecoderQuirks decoderQuirks(const BuildVariant& variant)
{
    DecoderQuirks quirks;
    // The same OR that resolve() applies, done alone, so a decoder can get its quirks without
    // building the full settings.
    for (const VariantRow& row : kRows)
        if (variant.*row.flag)
            quirks |= row.quirks;
    return quirks;
}
