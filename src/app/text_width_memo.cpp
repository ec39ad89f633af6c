/*
 * Measures the advance of a text in one font and caches it, rounded up to whole pixels.
 */
#include "app/text_width_memo.h"

#include <cmath>

TextWidthMemo::TextWidthMemo(const QFont& font)
    : metrics_(font)
{
}

int TextWidthMemo::advance(const QString& text)
{
    if (const auto known = known_.constFind(text); known != known_.constEnd())
        return *known;
    // A full cache is emptied entirely rather than trimmed, so it never exceeds Capacity.
    if (known_.size() >= Capacity)
        known_.clear();
    const int width = int(std::ceil(metrics_.horizontalAdvance(text)));
    known_.insert(text, width);
    return width;
}
