/*
 * Reads a displayed reading's text as a whole number of digits plus a count of decimals, and turns
 * that pair back into a double.
 */
#include "records/scaled_value.h"

namespace {

// Indexed by the decimal count, which can be at most 15 because a text holds at most maxDigits
// digits.
constexpr double kPowersOfTen[]
    = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };

} // namespace

double ScaledValue::value() const
{
    // Dividing by an exact power of ten gives the double nearest the decimal text.
    return double(digits) / kPowersOfTen[decimals];
}

std::optional<ScaledValue> ScaledValue::parse(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    qint64 digits = 0;
    int count = 0;
    int decimals = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // Capping at 15 digits keeps the number below 10^15, inside qint64 and exactly
            // representable in a double.
            if (++count > maxDigits)
                return std::nullopt;
            digits = digits * 10 + (c - '0');
            if (decimals >= 0)
                ++decimals;
        } else if ((c == ',' || c == '.') && decimals < 0) {
            decimals = 0;
        } else {
            return std::nullopt;
        }
    }
    // A text holding only a sign or a mark, such as "-" or ",", has no digits and so is no value.
    if (count == 0)
        return std::nullopt;
    return ScaledValue { negative ? -digits : digits, decimals < 0 ? 0 : decimals };
}

std::optional<ScaledValue> ScaledValue::parse(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    // A character outside Latin-1 became '?', which the grammar refuses as well.
    return parse(std::string_view(latin.constData(), size_t(latin.size())));
}
