/*
 * Turns a BuildVariant into its settings by walking the variant table once, taking each row whose
 * flag is set. Framer, title, serial speed and profile go to the last such row that names them,
 * while the first-digit flag and the quirks add up. The cable's speed and report handler are
 * chosen separately, by cableStep.
 */
#include "base/variant_settings.h"

VariantSettings VariantSettings::resolve(const BuildVariant& variant)
{
    VariantSettings s;
    const VariantRow* cable = nullptr; // the row whose cable speed wins so far
    const VariantRow* cableReports = nullptr; // the row whose report handler wins so far
    for (const VariantRow& row : variantRows()) {
        if (!(variant.*row.flag))
            continue;
        if (row.framer != Framer::None)
            s.framer = row.framer;
        if (row.title)
            s.title = QLatin1String(row.title);
        s.firstDigitThree = s.firstDigitThree || row.firstDigitThree;
        if (row.serialBaud)
            s.serialBaud = row.serialBaud;
        if (row.profile)
            s.profileCode = QLatin1String(row.profile);
        // The >= lets a later row of the same step win. With IFRK40V (step 2, 2400) and IFRK91N
        // (step 1, 19200) both set, IFRK40V is met first, and IFRK91N's lower step cannot displace
        // it, so the cable runs at 2400.
        if (row.cableBaud && (!cable || row.cableStep >= cable->cableStep))
            cable = &row;
        if (row.cableReports != Framer::None && (!cableReports || row.cableStep >= cableReports->cableStep))
            cableReports = &row;
        s.quirks |= row.quirks;
    }
    if (cable)
        s.cableBaud = cable->cableBaud;
    if (cableReports)
        s.cableReports = cableReports->cableReports;
    return s;
}

QString VariantSettings::framerName() const
{
    switch (framer) {
    case Framer::Segment:
        return QStringLiteral("H20VRData");
    case Framer::Mode:
        return QStringLiteral("H40VRData");
    case Framer::None:
        break;
    }
    return {};
}

QString buildVariantName(const BuildVariant& variant)
{
    QStringList set;
    for (const VariantRow& row : variantRows())
        if (variant.*row.flag)
            set << QLatin1String(row.option);
    return set.join(QLatin1Char('+'));
}

QStringList buildVariantOptionNames()
{
    QStringList names;
    for (const VariantRow& row : variantRows())
        names << QLatin1String(row.option);
    return names;
}

std::optional<BuildVariant> buildVariantForOption(const QString& name)
{
    for (const VariantRow& row : variantRows()) {
        // The first row whose name matches, ignoring case, gives a variant with that one flag set.
        if (name.compare(QLatin1String(row.option), Qt::CaseInsensitive) == 0) {
            BuildVariant v;
            v.*row.flag = true;
            return v;
        }
    }
    return std::nullopt;
}
