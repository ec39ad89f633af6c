// The variant table against the thirteen options' rules as they were written
// out option by option: every combination of options, precedence included.
#include "base/variant_settings.h"
#include "base/variant_table.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Framer = VariantFramer;

/** What the options gave when every reader asked its own flags, in the order each tested them. */
VariantSettings byTheOptions(const BuildVariant& v)
{
    // Fields that no set option touches keep the defaults of a plain VariantSettings, and the
    // exhaustive test holds resolve to the same defaults; the cases below show them as no framer,
    // 2400 baud on the port and profile "4".
    VariantSettings s;
    // Start-up: each set option applies its whole row, in this order.
    const auto segment = [&s](const char* title) {
        s.framer = Framer::Segment;
        s.title = QLatin1String(title);
        s.firstDigitThree = true;
    };
    // Unlike segment, mode leaves firstDigitThree alone, so an earlier segment option keeps it
    // true: IFRK20S with IFRK40V gives Framer::Mode and the RK40V's title, yet firstDigitThree
    // stays true.
    const auto mode = [&s](const char* title) {
        s.framer = Framer::Mode;
        s.title = QLatin1String(title);
    };
    // The checks run in a fixed order and each later set option overwrites framer and title, so
    // the last one wins: IFRK20S with IFRK33H ends with Framer::Mode, the RK33H's title and
    // profile "6".
    if (v.IFRK20S)
        segment("RK20P Interface Program _Ver: 2.00");
    if (v.RK27L)
        segment("RK27L Interface Program _Ver: 2.00");
    if (v.IFRK40V)
        mode("Brenmoor 5082 Interface Program _Ver: 2.02");
    if (v.IFRK20M) {
        mode("RK20M Interface Program _Ver: 2.06");
        s.profileCode = QStringLiteral("34");
    }
    // serialBaud is raised to 19200 here and by IFZL5082, and nothing lowers it again. profileCode
    // also follows the last option that sets it: IFRK20M with IFRK91N ends with "4" rather than
    // "34".
    if (v.IFRK91N) {
        mode("RK91N USB Interface Program _Ver: 1.00");
        s.serialBaud = 19200;
        s.profileCode = QStringLiteral("4");
    }
    if (v.IFZL5082) {
        mode("ZL5082 USB Interface Program _Ver: 2.02");
        s.serialBaud = 19200;
        s.profileCode = QStringLiteral("4");
    }
    if (v.IFRK33H) {
        mode("RK33H Interface Program _Ver: 1.00");
        s.profileCode = QStringLiteral("6");
    }

    // The USB cable: its speed, then its report handler, the last match winning.
    s.cableBaud = 2400;
    // Only IFRK91N raises the cable to 19200, and any of the three 2400 options checked after it
    // lowers it again. IFRK91N with IFRK33H gives 2400, and IFZL5082 alone keeps the 2400 start
    // value.
    if (v.IFRK91N)
        s.cableBaud = 19200;
    if (v.IFRK20S || v.IFRK40V || v.IFRK33H)
        s.cableBaud = 2400;
    // IFRK20S is checked after IFRK40V, so with both set the cable takes segment reports while the
    // serial framer is Mode.
    if (v.IFRK40V)
        s.cableReports = Framer::Mode;
    if (v.IFRK20S)
        s.cableReports = Framer::Segment;

    // The decoders' switches, read on every frame.
    s.quirks.segmentAcTrueRms = v.IFRK20S;
    // The quirks follow single flags with no precedence, so the order of the options does not
    // matter for them.
    s.quirks.modeAcTrueRms = v.IFRK91N;
    s.quirks.frequencyKiloFirst = v.IFRK20M || v.IFRK40V;
    s.quirks.continuityInOhms = v.IFRK20M;
    s.quirks.tables7304k = v.IF7304k;
    return s;
}

// Bit i of a combination drives kOptions[i]. The last five options are never read by byTheOptions,
// so the exhaustive test holds that they change nothing resolve gives.
constexpr bool BuildVariant::*kOptions[] = { &BuildVariant::IFRK20S, &BuildVariant::RK27L,
    &BuildVariant::IFRK40V, &BuildVariant::IFRK20M, &BuildVariant::IFRK91N, &BuildVariant::IFZL5082,
    &BuildVariant::IFRK33H, &BuildVariant::IF7304k, &BuildVariant::IFRK33J, &BuildVariant::IF33W,
    &BuildVariant::IF33X, &BuildVariant::IF33Y, &BuildVariant::RK47T };

// Every one of the thirteen flags is written, to true or false, so no BuildVariant default shows
// through. For example, bits 0b101 set IFRK20S and IFRK40V and clear all others.
BuildVariant combination(unsigned bits)
{
    BuildVariant v;
    for (std::size_t i = 0; i < std::size(kOptions); ++i)
        v.*kOptions[i] = (bits >> i) & 1U;
    return v;
}

TEST(VariantTable, EveryCombinationOfOptionsResolvesAsTheOptionsDid)
{
    // 1U << 13 gives 8192 combinations. ASSERT stops at the first mismatch and names the variant,
    // so one failure does not flood the log.
    for (unsigned bits = 0; bits < (1U << std::size(kOptions)); ++bits) {
        const BuildVariant v = combination(bits);
        const VariantSettings want = byTheOptions(v);
        const VariantSettings got = VariantSettings::resolve(v);
        const std::string name = buildVariantName(v).toStdString();
        ASSERT_EQ(got.framer, want.framer) << name;
        ASSERT_EQ(got.title, want.title) << name;
        ASSERT_EQ(got.firstDigitThree, want.firstDigitThree) << name;
        ASSERT_EQ(got.serialBaud, want.serialBaud) << name;
        ASSERT_EQ(got.profileCode, want.profileCode) << name;
        ASSERT_EQ(got.cableBaud, want.cableBaud) << name;
        ASSERT_EQ(got.cableReports, want.cableReports) << name;
        ASSERT_TRUE(got.quirks == want.quirks) << name;
        // decoderQuirks is a second path to the quirks and is held to the same answer as resolve.
        ASSERT_TRUE(decoderQuirks(v) == want.quirks) << name;
    }
}

TEST(VariantTable, CombinationsWhereTheOrdersDiffer)
{
    struct Case {
        std::vector<bool BuildVariant::*> options;
        Framer framer;
        Framer cableReports;
        int serialBaud;
        int cableBaud;
        const char* profile;
    };
    const Case cases[] = {
        // The serial stream takes the RK40V's mode frames, the cable the RK20P's segment reports.
        { { &BuildVariant::IFRK20S, &BuildVariant::IFRK40V }, Framer::Mode, Framer::Segment, 2400, 2400,
            "4" },
        // 19200 baud on the port sticks; on the cable any 2400 baud option wins.
        { { &BuildVariant::IFRK91N, &BuildVariant::IFRK33H }, Framer::Mode, Framer::None, 19200, 2400, "6" },
        { { &BuildVariant::IFRK91N }, Framer::Mode, Framer::None, 19200, 19200, "4" },
        { { &BuildVariant::IFZL5082 }, Framer::Mode, Framer::None, 19200, 2400, "4" },
        { { &BuildVariant::IFRK20M, &BuildVariant::IFRK91N }, Framer::Mode, Framer::None, 19200, 19200, "4" },
        { { &BuildVariant::RK27L, &BuildVariant::IFRK20S }, Framer::Segment, Framer::Segment, 2400, 2400,
            "4" },
        { { &BuildVariant::IF7304k, &BuildVariant::RK47T }, Framer::None, Framer::None, 2400, 2400, "4" },
    };
    // Only the listed options are set; every other option keeps BuildVariant's default.
    for (const Case& c : cases) {
        BuildVariant v;
        for (auto option : c.options)
            v.*option = true;
        const VariantSettings s = VariantSettings::resolve(v);
        const std::string name = buildVariantName(v).toStdString();
        EXPECT_EQ(s.framer, c.framer) << name;
        EXPECT_EQ(s.cableReports, c.cableReports) << name;
        EXPECT_EQ(s.serialBaud, c.serialBaud) << name;
        EXPECT_EQ(s.cableBaud, c.cableBaud) << name;
        EXPECT_EQ(s.profileCode, QLatin1String(c.profile)) << name;
    }
}

TEST(VariantTable, EachOptionHasOneRowFoundByItsName)
{
    // Each option must be the flag of exactly one row: zero rows means the option was left out,
    // and two means a duplicate.
    for (auto option : kOptions) {
        const auto rows = variantRows();
        EXPECT_EQ(std::count_if(
                      rows.begin(), rows.end(), [option](const VariantRow& r) { return r.flag == option; }),
            1);
    }
    for (const VariantRow& row : variantRows()) {
        // The lookup is given the lowercased name, so it must accept lowercase. The round trip
        // then checks that the name comes back as the row's own spelling and that the row's flag
        // is set.
        const auto v = buildVariantForOption(QString::fromLatin1(row.option).toLower());
        ASSERT_TRUE(v) << row.option;
        EXPECT_EQ(buildVariantName(*v), QLatin1String(row.option));
        EXPECT_TRUE((*v).*row.flag) << row.option;
    }
}

} // namespace
