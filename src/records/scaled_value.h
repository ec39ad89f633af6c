#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string_view>

/**
 * A reading's value in its unit as the display showed it: the digits read
 * as one whole number and the count of digits after the decimal mark, so
 * "-1,234" is -1234 with 3 decimals, -1.234. The text follows the grammar
 * of the limit verdict's numbers (LimitText::toNumber()): an optional sign,
 * digits and at most one mark, "," or "."; spaces around it are ignored.
 * An overload text ("-0,L", "@") is no value.
 */
struct ScaledValue {
    qint64 digits = 0;
    int decimals = 0;

    double value() const;

    /** Most digits a value text may hold; a longer text is no value. */
    static constexpr int maxDigits = 15;

    static std::optional<ScaledValue> parse(std::string_view text);
    static std::optional<ScaledValue> parse(const QString& text);
};
