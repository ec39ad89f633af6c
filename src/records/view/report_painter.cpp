/*
 * Lays out a report in fixed bands: a centred title, column captions, one detail band per row, an
 * optional statistics block and a footer with the print date and page number. It paints the report
 * onto a painter, a paged device or a PDF. Rows come from a Source, either ready text rows or a
 * records snapshot whose fields are found by name. Page counts, statistics placement and painting
 * all work from the same rows-per-page figure, so the page numbers match the pages drawn. Printing
 * moves across a device page by page and passes texts as cached glyph runs rather than through
 * drawText.
 */
#include "records/view/report_painter.h"

#include "decode/unit_glyphs.h"
#include "records/job_progress.h"
#include "records/records_snapshot.h"
#include "records/table_store_error.h"
#include "records/text_export.h"
#include "records/view/report_pdf_file.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Band geometry in millimetres, measured from the page area's left edge and
// from each band's top edge.
constexpr double kBandWidth = 189.97;
// Header, caption and footer take 31.74 mm of the page together, and each row takes one detail
// height.
constexpr double kHeaderHeight = 10.58;
constexpr double kColumnHeaderHeight = 10.58;
constexpr double kDetailHeight = 6.61;
constexpr double kFooterHeight = 10.58;
// A4's 297 mm less 10 mm margins top and bottom, used when a device reports no page area.
constexpr double kA4AreaHeight = 297.0 - 2 * 10.0;

constexpr double kTitleTop = 2.12;
constexpr double kCaptionTop = 4.23;
constexpr double kFieldTop = 2.12;
constexpr double kFooterTop = 4.23;
constexpr double kFooterLeft = 8.47;
// Beside the footer's own text: the print date from here, the page number
// ending at the band's right edge.
constexpr double kFooterDateLeft = 70.0;

// captionLeft places the text in the caption band and fieldLeft places it in the detail rows, both
// in millimetres from the band's left edge.
struct Column {
    const char* caption;
    double captionLeft;
    double fieldLeft;
};

constexpr Column kColumns[ReportPainter::Columns] = {
    { "No", 8.47, 8.47 },
    { "Time", 33.87, 33.87 },
    { "DC/AC", 64.29, 65.62 },
    { "Value", 99.48, 99.48 },
    { "Unit", 132.29, 131.23 },
    { "AUTO", 162.98, 162.98 },
};
// Index of the "Unit" entry in kColumns; its texts go through UnitGlyphs before drawing.
constexpr int kUnitColumn = 4;

QFont reportFont()
{
    // The display font the report was laid out for is not available here; unit
    // glyph codes are mapped to symbols instead, so any sans-serif font serves.
    QFont font(QStringLiteral("Sans Serif"), 10);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// A text that does not fit its box is not wrapped onto a second line.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

/**
 * How a text of a band reaches the painter. The plain way is drawText(); a
 * printout uses cached glyph runs instead (Printing::Glyphs), which give the
 * same glyphs at the same places.
 */
class TextSink {
public:
    virtual ~TextSink() = default;
    /** A text whose top-left corner is at @p topLeft, in device pixels. */
    virtual void text(QPainter& painter, QPointF topLeft, double width, double height, const QString& text)
        = 0;
    /** Ends a band: texts gathered so far may be drawn together. */
    virtual void endBand(QPainter&) { }
};

class DrawTextSink : public TextSink {
public:
    void text(QPainter& painter, QPointF topLeft, double width, double height, const QString& text) override
    {
        painter.drawText(QRectF(topLeft, QSizeF(width, height)), kTextFlags, text);
    }
};

/** One report's pages and the rows behind them. */
void paintBands(QPainter& painter, const ReportPainter& report, int page, int perPage, double pageHeightMm,
    TextSink& sink)
{
    // Converts millimetres to device pixels through the logical vertical DPI, for both axes: at
    // 600 dpi, 1 mm is about 23.62 px.
    const double pxPerMm = painter.device()->logicalDpiY() / 25.4;
    const auto px = [pxPerMm](double mm) { return mm * pxPerMm; };
    const auto textAt = [&](double leftMm, double topMm, const QString& text) {
        // Each text gets a box running from its left edge to the band's right edge, one detail
        // band tall.
        sink.text(painter, QPointF(px(leftMm), px(topMm)), px(kBandWidth - leftMm), px(kDetailHeight), text);
    };

    // The title is drawn directly, bypassing the sink.
    painter.drawText(QRectF(0, px(kTitleTop), px(kBandWidth), px(kHeaderHeight - kTitleTop)),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("The Data Print Title"));

    const double captionBand = kHeaderHeight;
    for (const Column& column : kColumns)
        textAt(column.captionLeft, captionBand + kCaptionTop, QString::fromLatin1(column.caption));
    sink.endBand(painter);

    // The rows of this page: page 2 at 37 rows a page covers rows 74 to 110, cut short at
    // rowCount.
    const qint64 first = qint64(page) * perPage;
    const qint64 end = std::min<qint64>(first + perPage, report.rowCount());
    double bandTop = kHeaderHeight + kColumnHeaderHeight;
    for (qint64 r = first; r < end; ++r, bandTop += kDetailHeight) {
        const QStringList row = report.rowTexts(r);
        // Fields beyond the six columns are ignored, and a shorter row leaves the remaining
        // columns empty.
        for (int c = 0; c < ReportPainter::Columns && c < row.size(); ++c) {
            const QString text = c == kUnitColumn ? UnitGlyphs::toDisplay(row[c]) : row[c];
            textAt(kColumns[c].fieldLeft, bandTop + kFieldTop, text);
        }
        sink.endBand(painter);
    }

    // The statistics: on the last page with rows, or on the pages after it.
    const ReportPainter::StatisticsPlace place = report.statisticsPlace(perPage);
    if (place.page >= 0 && page >= place.page) {
        QStringList lines = report.statistics();
        lines.prepend(QStringLiteral("Statistics"));
        qsizetype from = 0;
        int line = place.line;
        if (page > place.page) {
            from = (perPage - place.line) + qsizetype(page - place.page - 1) * perPage;
            line = 0;
        }
        double top = kHeaderHeight + kColumnHeaderHeight + line * kDetailHeight;
        // Stops at the page's last detail line; the remaining lines go on the next page.
        for (qsizetype i = from; i < lines.size() && line < perPage; ++i, ++line, top += kDetailHeight)
            textAt(kFooterLeft, top + kFieldTop, lines[i]);
        sink.endBand(painter);
    }

    const double footerBand = pageHeightMm - kFooterHeight;
    textAt(kFooterLeft, footerBand + kFooterTop, QStringLiteral("The Data Print Foot"));
    textAt(kFooterDateLeft, footerBand + kFooterTop, ReportPainter::printDateText(report.printDate()));
    const QString pageNumber = ReportPainter::pageText(page + 1, report.pageCount(perPage));
    // Measured so the page number ends 1 mm inside the band's right edge.
    const double pageNumberWidth
        = QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(pageNumber) / pxPerMm;
    textAt(kBandWidth - pageNumberWidth - 1.0, footerBand + kFooterTop, pageNumber);
    sink.endBand(painter);
}

} // namespace

// ---- Where the rows come from ------------------------------------------------

class ReportPainter::Source {
public:
    virtual ~Source() = default;
    virtual qint64 count() const = 0;
    virtual QStringList texts(qint64 row) const = 0;
};

namespace {

class ListSource : public ReportPainter::Source {
public:
    explicit ListSource(QList<QStringList> rows)
        : rows_(std::move(rows))
    {
    }
    qint64 count() const override { return rows_.size(); }
    // The row must be below count().
    QStringList texts(qint64 row) const override { return rows_[row]; }

private:
    QList<QStringList> rows_;
};

class SnapshotSource : public ReportPainter::Source {
public:
    explicit SnapshotSource(RecordsSnapshot rows)
        : rows_(std::move(rows))
    {
        // Indexes are resolved once, in the column order of TextExport. A missing field makes
        // construction fail with TableStoreError.
        for (const QString& name : TextExport::columnNames()) {
            const int index = rows_.fieldIndex(name);
            if (index < 0)
                throw TableStoreError(QStringLiteral("Field '%1' not found").arg(name));
            columns_.append(index);
        }
    }
    qint64 count() const override { return rows_.rowCount(); }
    QStringList texts(qint64 row) const override
    {
        QStringList texts;
        texts.reserve(columns_.size());
        for (int field : columns_)
            texts.append(rows_.displayText(row, field));
        return texts;
    }

private:
    RecordsSnapshot rows_;
    QList<int> columns_;
};

} // namespace

// ---- The report ---------------------------------------------------------------

ReportPainter::ReportPainter(QList<QStringList> rows)
    : source_(std::make_shared<ListSource>(std::move(rows)))
{
}

ReportPainter::ReportPainter(RecordsSnapshot rows)
    : source_(std::make_shared<SnapshotSource>(std::move(rows)))
{
}

ReportPainter::~ReportPainter() = default;
// Copies share one row source through the shared pointer.
ReportPainter::ReportPainter(const ReportPainter&) = default;
ReportPainter& ReportPainter::operator=(const ReportPainter&) = default;

qint64 ReportPainter::rowCount() const
{
    return source_->count();
}

int ReportPainter::pageCount() const
{
    return pageCount(RowsPerPage);
}

int ReportPainter::pageCount(int rowsPerPage) const
{
    const qint64 perPage = std::max(1, rowsPerPage);
    // Example: 100 rows at 37 a page give 3 pages of 37, 37 and 26 rows.
    const int pages = int((rowCount() + perPage - 1) / perPage);
    const StatisticsPlace place = statisticsPlace(rowsPerPage);
    if (place.page < 0)
        return pages;
    const qint64 lines = statistics_.size() + 1; // and the caption
    return place.page + int((place.line + lines + perPage - 1) / perPage);
}

void ReportPainter::setStatistics(QStringList lines)
{
    statistics_ = std::move(lines);
}

ReportPainter::StatisticsPlace ReportPainter::statisticsPlace(int rowsPerPage) const
{
    const qint64 perPage = std::max(1, rowsPerPage);
    const qint64 rows = rowCount();
    // With no statistics or no rows, the default place is returned, which the callers treat as
    // having none.
    if (statistics_.isEmpty() || rows == 0)
        return {};
    const int lastPage = int((rows + perPage - 1) / perPage) - 1;
    const qint64 onLast = rows - lastPage * perPage;
    // A free line, the caption and every line must fit below the last row; else they start a page.
    if (onLast + 2 + statistics_.size() <= perPage)
        return { lastPage, int(onLast + 1) };
    return { lastPage + 1, 0 };
}

QString ReportPainter::printDateText(const QDateTime& when)
{
    // Uses the current locale's short date and time format.
    return QStringLiteral("Printed ") + QLocale().toString(when, QLocale::ShortFormat);
}

QString ReportPainter::pageText(int page, int pages)
{
    return QStringLiteral("page %1 of %2").arg(page).arg(pages);
}

QStringList ReportPainter::rowTexts(qint64 row) const
{
    return source_->texts(row);
}

int ReportPainter::rowsPerPage(double heightMm)
{
    // For A4's 277 mm area: 277 − 31.74 = 245.26 mm, and 245.26 / 6.61 ≈ 37.1, giving 37 rows.
    const double room = heightMm - kHeaderHeight - kColumnHeaderHeight - kFooterHeight;
    // A small tolerance keeps rounding of the device's page area from losing a line.
    return std::max(1, int(std::floor((room + 1e-6) / kDetailHeight)));
}

namespace {
double pageAreaHeight(QPagedPaintDevice* device)
{
    const double height = device->pageLayout().paintRect(QPageLayout::Millimeter).height();
    // Falls back to A4 when the layout yields no area.
    return height > 0 ? height : kA4AreaHeight;
}
} // namespace

int ReportPainter::rowsPerPage(QPagedPaintDevice* device)
{
    // The layout is A4's; a taller area keeps 37 lines, a shorter one fits fewer.
    return std::min(RowsPerPage, rowsPerPage(pageAreaHeight(device)));
}

void ReportPainter::preparePage(QPagedPaintDevice* device)
{
    // A4 portrait with 10 mm margins gives the 277 mm area the bands are laid out for.
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(10.0, 10.0, 10.0, 10.0), QPageLayout::Millimeter));
}

void ReportPainter::paintPage(QPainter& painter, int page, int perPage, double pageHeightMm) const
{
    // The font and pen set here are restored afterwards, so they do not stay on the caller's
    // painter.
    painter.save();
    painter.setFont(reportFont());
    painter.setPen(Qt::black);
    DrawTextSink sink;
    paintBands(painter, *this, page, perPage, pageHeightMm, sink);
    painter.restore();
}

bool ReportPainter::paint(QPagedPaintDevice* device) const
{
    Printing printing(*this, device);
    // Each call to next paints one page. finish ends the painter and reports whether beginning,
    // every new page and ending all succeeded.
    while (printing.next()) { }
    return printing.finish();
}

bool ReportPainter::writePdf(const QString& path, QString* error, JobProgress* progress) const
{
    ReportPdfFile file(*this, path);
    if (progress)
        progress->setTotal(file.pageCount());
    if (!file.open(error))
        return false;
    while (file.next())
        if (progress)
            progress->advance(file.pagesDone());
    return file.commit(error);
}

// ---- Page by page onto a device ----------------------------------------------------

/**
 * Glyph runs of the texts met so far, laid out once for the device. A row's
 * texts are drawn together as one run per font, which a PDF stores far more
 * compactly than one text object per field.
 */
struct ReportPainter::Printing::Glyphs : TextSink {
    explicit Glyphs(QPaintDevice* device)
        : font(reportFont(), device)
        , device(device)
    {
        learnDigits();
    }

    void text(QPainter&, QPointF topLeft, double, double, const QString& text) override
    {
        if (composeDigits(text, topLeft))
            return;
        // Texts are cached by their content. When the cache is full, it is emptied as a whole
        // rather than trimmed.
        auto it = cache.constFind(text);
        if (it == cache.constEnd()) {
            if (cache.size() >= kCacheLimit)
                cache.clear();
            it = cache.insert(text, layOut(text));
        }
        for (const QGlyphRun& run : *it) {
            Band& band = bandFor(run.rawFont());
            band.glyphs += run.glyphIndexes();
            for (const QPointF& p : run.positions())
                band.positions.append(p + topLeft);
        }
    }

    void endBand(QPainter& painter) override
    {
        for (Band& band : bands) {
            QGlyphRun run;
            run.setRawFont(band.font);
            run.setGlyphIndexes(band.glyphs);
            run.setPositions(band.positions);
            // One glyph run is drawn per raw font for the whole band; positions are already
            // absolute.
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
        bands.clear();
    }

    /** What drawText() would draw at the origin, as glyph runs. */
    QList<QGlyphRun> layOut(const QString& text) const
    {
        QTextLayout layout(text, font, device);
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        // A single line at the origin, so glyph positions include the baseline offset from the
        // text's top.
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setPosition(QPointF(0, 0));
        layout.endLayout();
        return layout.glyphRuns();
    }

    /**
     * Numbers and times are new texts on nearly every line. When the font
     * sets each of their characters as one glyph, and every pair of them as
     * the two glyphs side by side (no kerning, no ligature), such a text is
     * composed from the characters instead of being laid out again.
     */
    void learnDigits()
    {
        const QString chars = QStringLiteral("0123456789:.,-+ ");
        for (const QChar c : chars) {
            const QList<QGlyphRun> runs = layOut(QString(c));
            // Learning stops at the first character that is not a single glyph, or whose glyph
            // comes from a different raw font than the rest.
            if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1)
                return;
            if (digitFont.isValid() && !(runs[0].rawFont() == digitFont))
                return;
            digitFont = runs[0].rawFont();
            const quint32 glyph = runs[0].glyphIndexes()[0];
            const QPointF advance = digitFont.advancesForGlyphIndexes({ glyph }).value(0);
            digits.insert(c, { glyph, advance.x() });
            // The glyph's y at the origin is the baseline distance below the text's top, which
            // composeDigits adds.
            baseline = runs[0].positions()[0].y();
        }
        // Lays out every ordered pair of the 16 characters, 256 in all, once per Printing. A pair
        // whose second glyph sits more than 0.05 px from the first's advance clears the table, and
        // every text then goes through layOut.
        for (const QChar a : chars)
            for (const QChar b : chars) {
                const QList<QGlyphRun> runs = layOut(QString(a) + b);
                if (runs.size() != 1 || runs[0].glyphIndexes().size() != 2
                    || runs[0].glyphIndexes()[0] != digits[a].glyph
                    || runs[0].glyphIndexes()[1] != digits[b].glyph
                    || std::abs(runs[0].positions()[1].x() - runs[0].positions()[0].x() - digits[a].advance)
                        > 0.05) {
                    digits.clear();
                    return;
                }
            }
    }

    bool composeDigits(const QString& text, QPointF topLeft)
    {
        if (digits.isEmpty() || text.isEmpty())
            return false;
        // Only texts made wholly of learned characters are composed; any other text is laid out.
        for (const QChar c : text)
            if (!digits.contains(c))
                return false;
        Band& band = bandFor(digitFont);
        double x = topLeft.x();
        for (const QChar c : text) {
            const Digit d = digits.value(c);
            band.glyphs.append(d.glyph);
            // Each glyph sits at the running x, which moves on by that glyph's advance: "12:30"
            // becomes five glyphs, each advanced by the width of the one before it.
            band.positions.append(QPointF(x, topLeft.y() + baseline));
            x += d.advance;
        }
        return true;
    }

    struct Band {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

    // A band holds few fonts, so a linear search is enough.
    Band& bandFor(const QRawFont& rawFont)
    {
        for (Band& b : bands)
            if (b.font == rawFont)
                return b;
        bands.push_back({ rawFont, {}, {} });
        return bands.back();
    }

    struct Digit {
        quint32 glyph = 0;
        double advance = 0;
    };
    static constexpr qsizetype kCacheLimit = 4096;

    QFont font;
    QPaintDevice* device;
    QHash<QString, QList<QGlyphRun>> cache;
    std::vector<Band> bands;
    QRawFont digitFont;
    QHash<QChar, Digit> digits;
    double baseline = 0;
};

ReportPainter::Printing::Printing(
    const ReportPainter& report, QPagedPaintDevice* device, int firstPage, int lastPage)
    : report_(report)
    , device_(device)
{
    pageHeight_ = pageAreaHeight(device);
    perPage_ = rowsPerPage(device);
    const int pages = report.pageCount(perPage_);
    // Page numbers are 1-based, and 0 or less means from the first page or to the last. With 5
    // pages, a first of 2 and a last of 9 give first_ 1 and last_ 4.
    first_ = firstPage > 0 ? firstPage - 1 : 0;
    last_ = lastPage > 0 ? std::min(lastPage, pages) - 1 : pages - 1;
}

ReportPainter::Printing::~Printing()
{
    if (painter_ && painter_->isActive())
        painter_->end();
}

int ReportPainter::Printing::pageCount() const
{
    // Zero when the first page lies past the last.
    return std::max(0, last_ - first_ + 1);
}

bool ReportPainter::Printing::next()
{
    if (!ok_ || done_ >= pageCount())
        return false;
    // The painter begins on the first page to be painted, so an empty range never starts the
    // device. Later pages open with newPage.
    if (!started_) {
        started_ = true;
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(device_)) {
            ok_ = false;
            return false;
        }
        painter_->setFont(reportFont());
        painter_->setPen(Qt::black);
        // Glyph layouts are made for the device once the painter is active on it.
        glyphs_ = std::make_unique<Glyphs>(device_);
    } else if (!device_->newPage()) {
        ok_ = false;
        return false;
    }
    paintBands(*painter_, report_, first_ + done_, perPage_, pageHeight_, *glyphs_);
    ++done_;
    // Returns false after the last page as well as on failure; finish tells the two apart.
    return done_ < pageCount();
}

bool ReportPainter::Printing::finish()
{
    // Ending the painter can still fail, and that failure counts against the result.
    if (painter_ && painter_->isActive() && !painter_->end())
        ok_ = false;
    return ok_;
}
