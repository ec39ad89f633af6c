#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

/**
 * Whole-pixel advances of texts in one font, remembered: a grid column's
 * texts (times, units, values) repeat from row to row, and laying a text
 * out costs far more than looking it up. Keeps at most Capacity texts.
 */
class TextWidthMemo {
public:
    static constexpr qsizetype Capacity = 1024;

    explicit TextWidthMemo(const QFont& font = QFont());

    /** The whole pixels that hold @p text, as widestAdvance() gives them. */
    int advance(const QString& text);

private:
    QFontMetricsF metrics_;
    QHash<QString, int> known_;
};
