/*
 * Shows a report's pages as a scrollable, zoomable column of A4 sheets and drives printing and PDF
 * export from a dialog around them. ReportPageView keeps no page images: on each paint it works
 * out from the scroll bars which sheets meet the viewport and has the ReportPainter paint just
 * those, scaled by the zoom and stepped in by the margin. ReportPreview wires toolbar actions and
 * a page spin box to the view, and keeps the box in step through currentPageChanged without
 * feeding back into it. Printing and export run page by page through ReportPainter::Printing or
 * ReportPdfFile, stepped by the JobRunner with a JobProgress counting pages; a cancel arrives as
 * JobCancelled.
 */
#include "records/view/report_preview.h"

#include "records/job_progress.h"
#include "records/view/job_runner.h"
#include "records/view/report_pdf_file.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <new>

namespace {
constexpr double kPaperWidthMm = 210.0;
constexpr double kPaperHeightMm = 297.0;
constexpr double kMarginMm = 10.0;
// Printable height: 297 − 2 × 10 = 277 mm, the same page area height ReportPainter::paintPage
// takes by default, so the bands land where they do on paper.
constexpr double kAreaHeightMm = kPaperHeightMm - 2 * kMarginMm;
// In screen pixels and not scaled by the zoom: the background left around and between the sheets.
constexpr int kGap = 12;
// Bounds for setZoom; fitWidth and fitPage go through setZoom, so they are held to them too.
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 4.0;
} // namespace

// ---- The pages ------------------------------------------------------------------

ReportPageView::ReportPageView(const ReportPainter& report, QWidget* parent)
    : QAbstractScrollArea(parent)
    , report_(report)
    , pages_(report.pageCount())
{
    setObjectName(QStringLiteral("ReportPages"));
    viewport()->setAutoFillBackground(false);
    // paintEvent fills every exposed rect itself with the dark colour, so Qt need not erase the
    // viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Sets the scroll ranges from the page count at once, before the first resize.
    updateScrollBars();
}

QSizeF ReportPageView::pageSize() const
{
    // Pixels per millimetre come from the vertical logical DPI, used for both axes; at 96 dpi and
    // zoom 1 that is 96 / 25.4 ≈ 3.78, making a sheet about 794 × 1123 px.
    const double pxPerMm = viewport()->logicalDpiY() / 25.4 * zoom_;
    return { kPaperWidthMm * pxPerMm, kPaperHeightMm * pxPerMm };
}

double ReportPageView::pageStride() const
{
    // Sheet i (0-based) starts kGap + i × stride pixels down the content.
    return pageSize().height() + kGap;
}

qint64 ReportPageView::scrollTop() const
{
    // Turns the scroll bar's value, counted in units, back into content pixels.
    return qint64(verticalScrollBar()->value()) * unit_;
}

void ReportPageView::updateScrollBars()
{
    const QSizeF page = pageSize();
    // Content height is every sheet with the gap under it, plus the gap above the first; for 3
    // sheets 1123 px tall: ceil(3 × 1135) + 12 = 3417.
    const qint64 height = qint64(std::ceil(pages_ * pageStride())) + kGap;
    const qint64 room = std::max<qint64>(0, height - viewport()->height());
    // For room below one billion pixels unit_ stays 1; at 2.5 billion it becomes 3, so the int
    // range is 833 million steps.
    unit_ = std::max<qint64>(1, room / 1000000000 + 1);
    verticalScrollBar()->setRange(0, int(room / unit_));
    // Steps are converted into units too and kept at least 1, so the bar still moves when unit_ is
    // large.
    verticalScrollBar()->setPageStep(std::max(1, int(viewport()->height() / unit_)));
    verticalScrollBar()->setSingleStep(std::max(1, int(40 / unit_)));
    // One sheet's width fits an int, so the horizontal bar counts in plain pixels.
    const int width = int(std::ceil(page.width())) + 2 * kGap;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
}

int ReportPageView::currentPage() const
{
    if (pages_ == 0)
        return 0;
    // The page under the viewport's middle: scrollTop 2000, a view 600 high and stride 1135 give
    // middle 2300, int(2.03) = 2, plus 1 gives page 3.
    const double middle = double(scrollTop()) + viewport()->height() / 2.0;
    return std::clamp(int(middle / pageStride()) + 1, 1, pages_);
}

void ReportPageView::showPage(int page)
{
    // With no pages the page is taken as 1; the scroll bar clamps the value to its range, so late
    // pages that cannot reach the top stop lower.
    page = std::clamp(page, 1, std::max(1, pages_));
    // The sheet's top edge just below the view's, half a gap of background above it.
    const qint64 top = qint64(double(page - 1) * pageStride()) + kGap / 2;
    // Integer division rounds down, so with unit_ above 1 the sheet can sit up to unit_ − 1 px
    // lower than asked.
    verticalScrollBar()->setValue(int(top / unit_));
    // Repaints even when the value did not change, as after a new zoom with the same scroll value.
    viewport()->update();
}

void ReportPageView::setZoom(double zoom)
{
    // Read before the zoom changes, so the same page is brought back once the ranges have been
    // recomputed.
    const int page = currentPage();
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    updateScrollBars();
    // currentPage is 0 only for an empty report, which has nothing to scroll to.
    if (page > 0)
        showPage(page);
    viewport()->update();
}

void ReportPageView::fitWidth()
{
    // The zoom is the viewport width less both gaps over the sheet width at zoom 1; at 96 dpi a
    // viewport 818 px wide gives (818 − 24) / 793.7 ≈ 1.0.
    const double pxPerMm = viewport()->logicalDpiY() / 25.4;
    setZoom((viewport()->width() - 2.0 * kGap) / (kPaperWidthMm * pxPerMm));
}

void ReportPageView::fitPage()
{
    const double pxPerMm = viewport()->logicalDpiY() / 25.4;
    // The smaller of the width and height ratios, so the whole sheet fits both ways.
    setZoom(std::min((viewport()->width() - 2.0 * kGap) / (kPaperWidthMm * pxPerMm),
        (viewport()->height() - 2.0 * kGap) / (kPaperHeightMm * pxPerMm)));
}

void ReportPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The room to scroll and the page step both depend on the viewport's size.
    updateScrollBars();
}

// The deltas are not used: paintEvent places every sheet afresh from the scroll bars' values.
void ReportPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    const int page = currentPage();
    // Only a change of page is signalled, not every pixel of scrolling.
    if (page != lastCurrent_) {
        lastCurrent_ = page;
        emit currentPageChanged(page);
    }
}

void ReportPageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    // Rebuilt on every paint, so it lists only the pages of the last event.
    painted_.clear();
    if (pages_ == 0)
        return;

    const QSizeF page = pageSize();
    const double stride = pageStride();
    const double top = double(scrollTop());
    const double bottom = top + viewport()->height();
    const double contentWidth = page.width() + 2 * kGap;
    // Centred while the sheet and its gaps fit the width; otherwise it starts one gap in and
    // follows the horizontal bar.
    const double left = contentWidth <= viewport()->width() ? (viewport()->width() - page.width()) / 2.0
                                                            : kGap - horizontalScrollBar()->value();
    // Range of sheets touching the visible band; top 2300, bottom 2900 and stride 1135 give first
    // int(2288 / 1135) = 2 and last int(2900 / 1135) = 2, so only page 3 is painted however long
    // the report.
    const int first = std::max(0, int((top - kGap) / stride));
    const int last = std::min(pages_ - 1, int(bottom / stride));
    // In unzoomed pixels, because it is applied after the painter has been scaled by the zoom.
    const double marginPx = kMarginMm * viewport()->logicalDpiY() / 25.4;

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (int i = first; i <= last; ++i) {
        const QRectF sheet(left, kGap + i * stride - top, page.width(), page.height());
        // Sheets in the band but outside the damaged rect are left alone.
        if (!sheet.intersects(QRectF(event->rect())))
            continue;
        // The shadow goes first, 2 px down and right, so only its right and bottom edges show past
        // the white sheet.
        painter.fillRect(sheet.translated(2, 2), palette().color(QPalette::Shadow));
        painter.fillRect(sheet, Qt::white);
        painter.save();
        // Clip, move to the sheet's corner, scale, then step in by the margin: the origin ends at
        // the page area's top-left, where paintPage starts.
        painter.setClipRect(sheet);
        painter.translate(sheet.topLeft());
        painter.scale(zoom_, zoom_);
        painter.translate(marginPx, marginPx);
        // Always the A4 row count and area height, so previewed pages agree with the count pages_
        // was taken from.
        report_.paintPage(painter, i, ReportPainter::RowsPerPage, kAreaHeightMm);
        painter.restore();
        painted_.append(i + 1);
    }
}

// ---- The dialog -------------------------------------------------------------------

ReportPreview::ReportPreview(ReportPainter report, QWidget* parent, std::unique_ptr<JobRunner> runner)
    : QDialog(parent)
    , report_(std::move(report))
    , printer_(QPrinter::HighResolution)
    , runner_(std::move(runner))
{
    setObjectName(QStringLiteral("QuickRep1"));
    setWindowTitle(QStringLiteral("Print Preview"));
    // Without a runner from the caller, jobs run behind a progress dialog.
    if (!runner_)
        runner_ = std::make_unique<ProgressJobRunner>();
    printer_.setCopyCount(1);
    printer_.setDuplex(QPrinter::DuplexNone);
    // The printer gets A4 portrait and 10 mm margins before the print dialog first shows it.
    ReportPainter::preparePage(&printer_);

    view_ = new ReportPageView(report_, this);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("PreviewTools"));
    // Makes an action with a style icon and an object name, connects its triggered signal to a
    // lambda or member with this as context, and returns it.
    const auto add = [&](const char* name, const QString& text, QStyle::StandardPixmap icon, auto slot) {
        QAction* a = toolBar->addAction(style()->standardIcon(icon), text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("FirstPage", QStringLiteral("First page"), QStyle::SP_MediaSkipBackward,
        [this] { view_->showPage(1); });
    // One page back from the current one; showPage clamps, so on page 1 it stays there.
    add("PreviousPage", QStringLiteral("Previous page"), QStyle::SP_MediaSeekBackward,
        [this] { view_->showPage(view_->currentPage() - 1); });
    pageBox_ = new QSpinBox(toolBar);
    pageBox_->setObjectName(QStringLiteral("PageNumber"));
    // An empty report gives the range 0 to 1; otherwise 1 to the page count.
    pageBox_->setRange(std::min(1, view_->pageCount()), std::max(1, view_->pageCount()));
    // valueChanged only fires once editing ends, so typing "12" does not jump to page 1 first.
    pageBox_->setKeyboardTracking(false);
    toolBar->addWidget(pageBox_);
    pageTotal_ = new QLabel(QStringLiteral(" / %1 ").arg(view_->pageCount()), toolBar);
    toolBar->addWidget(pageTotal_);
    add("NextPage", QStringLiteral("Next page"), QStyle::SP_MediaSeekForward,
        [this] { view_->showPage(view_->currentPage() + 1); });
    add("LastPage", QStringLiteral("Last page"), QStyle::SP_MediaSkipForward,
        [this] { view_->showPage(view_->pageCount()); });
    toolBar->addSeparator();
    add("ZoomOut", QStringLiteral("Zoom out"), QStyle::SP_ArrowDown,
        [this] { view_->setZoom(view_->zoom() / 1.25); });
    add("ZoomIn", QStringLiteral("Zoom in"), QStyle::SP_ArrowUp,
        [this] { view_->setZoom(view_->zoom() * 1.25); });
    add("FitWidth", QStringLiteral("Fit width"), QStyle::SP_ToolBarHorizontalExtensionButton,
        [this] { view_->fitWidth(); });
    add("FitPage", QStringLiteral("Fit page"), QStyle::SP_TitleBarNormalButton, [this] { view_->fitPage(); });
    toolBar->addSeparator();
    QAction* printAction
        = add("Print", QStringLiteral("Print..."), QStyle::SP_FileDialogDetailedView, &ReportPreview::print);
    printAction->setToolTip(QStringLiteral("Print the report"));
    QAction* exportAction = add(
        "ExportPdf", QStringLiteral("Export PDF"), QStyle::SP_DialogSaveButton, &ReportPreview::exportPdf);
    exportAction->setToolTip(QStringLiteral("Save the report as a PDF file"));
    toolBar->addSeparator();
    add("ClosePreview", QStringLiteral("Close"), QStyle::SP_DialogCloseButton, &QDialog::accept);

    connect(pageBox_, &QSpinBox::valueChanged, view_, [this](int page) {
        // A page typed in that is already the middle page is not scrolled to the top.
        if (page != view_->currentPage())
            view_->showPage(page);
    });
    connect(view_, &ReportPageView::currentPageChanged, this, &ReportPreview::showPageNumber);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(view_, 1);
    // The window is sized first; setZoom then sets the scroll ranges from the viewport at that
    // point, and resizeEvent sets them again once the layout settles.
    fitScreen();
    view_->setZoom(0.75);
}

QSize ReportPreview::fittedSize(QSize wanted, const QRect& available, const QMargins& frame)
{
    const QSize room(
        available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
    // Room is the free area less the frame; wanted 720 × 860 in a 1920 × 800 area with a 30 px top
    // frame gives 720 × 770, and nothing goes below 200 × 200.
    return wanted.boundedTo(room).expandedTo(QSize(200, 200));
}

void ReportPreview::fitScreen()
{
    // The parent's screen, so the preview opens where its owner is.
    QWidget* anchor = parentWidget() ? parentWidget() : this;
    QScreen* shownOn = anchor->screen();
    if (!shownOn)
        return;
    const QRect available = shownOn->availableGeometry();
    // Until the window manager has framed the preview, allow for a title bar.
    QMargins frame(0, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8, 0, 0);
    // Once shown and framed, the real frame margins replace the estimate.
    if (isVisible() && frameGeometry() != geometry()) {
        const QRect outer = frameGeometry(), inner = geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
            outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    resize(fittedSize(PreferredSize, available, frame));
    // Before the first show, only the size is set and placing is left to the window system.
    if (!isVisible())
        return;
    QRect outer = frameGeometry();
    // The frame is moved as a whole, size kept; bottom is tested before top and right before left,
    // so a window larger than the area keeps its top-left edges inside.
    if (outer.bottom() > available.bottom())
        outer.moveBottom(available.bottom());
    if (outer.top() < available.top())
        outer.moveTop(available.top());
    if (outer.right() > available.right())
        outer.moveRight(available.right());
    if (outer.left() < available.left())
        outer.moveLeft(available.left());
    move(outer.topLeft());
}

void ReportPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Fits again once the frame is known, which it may not be before the window shows.
    fitScreen();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::showPageNumber(int page)
{
    // Blocks valueChanged, so a page number that comes from scrolling does not call showPage and
    // snap the view.
    const QSignalBlocker quiet(pageBox_);
    pageBox_->setValue(page);
}

bool ReportPreview::exportPdfTo(const QString& path)
{
    QString error;
    // Lives until the function returns; if it has not committed by then, its destructor cancels
    // the temporary file.
    ReportPdfFile file(report_, path);
    JobProgress progress;
    progress.setTotal(file.pageCount());
    try {
        if (file.open(&error)) {
            // The runner calls the step until it returns false; each step writes one page and
            // reports how many are done.
            runner_->runInSteps(this, QStringLiteral("Writing the report to %1...").arg(path), progress, [&] {
                const bool more = file.next();
                progress.advance(file.pagesDone());
                return more;
            });
            // Reached only when the runner returns normally; commit fails with a reason if the
            // document was not ended.
            if (file.commit(&error))
                return true;
        }
    } catch (const JobCancelled&) {
        return false; // the temporary goes with the file; an older PDF stays as it was
    } catch (const std::bad_alloc&) {
        // The message box below shows it; the temporary goes when file is destroyed.
        error = QStringLiteral("There is not enough memory to write the report.");
    }
    // Open, page and commit failures all end here with their reason in error.
    QMessageBox::critical(
        this, windowTitle(), QStringLiteral("Could not save the report to %1:\n\n%2").arg(path, error));
    return false;
}

void ReportPreview::exportPdf()
{
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export PDF"), QString(), QStringLiteral("PDF File(*.pdf)"));
    if (path.isEmpty())
        return;
    // Case-insensitive, so "Report.PDF" keeps its name.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    exportPdfTo(path);
}

bool ReportPreview::printTo(QPrinter* printer, int firstPage, int lastPage)
{
    // 0 for both ends means every page.
    ReportPainter::Printing printing(report_, printer, firstPage, lastPage);
    JobProgress progress;
    progress.setTotal(printing.pageCount());
    QString error;
    try {
        runner_->runInSteps(this, QStringLiteral("Printing the report..."), progress, [&] {
            const bool more = printing.next();
            progress.advance(printing.pagesDone());
            return more;
        });
        if (printing.finish())
            return true;
        // finish() returns false when the printer refused any part of the run.
        error = QStringLiteral("The printer refused the report.");
    } catch (const JobCancelled&) {
        // Aborting makes the printer drop the partly sent job instead of ending it.
        printer->abort();
        return false;
    } catch (const std::bad_alloc&) {
        printer->abort();
        error = QStringLiteral("There is not enough memory to print the report.");
    }
    QMessageBox::critical(
        this, windowTitle(), QStringLiteral("Could not print the report:\n\n%1").arg(error));
    return false;
}

void ReportPreview::print()
{
    QPrintDialog dialog(&printer_, this);
    // The limits come from the printer's current paper and its rows per page, which can differ
    // from A4; at least 1, so an empty report still gives a valid range.
    dialog.setMinMax(1, std::max(1, report_.pageCount(ReportPainter::rowsPerPage(&printer_))));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const bool range = printer_.printRange() == QPrinter::PageRange;
    // Only a chosen page range passes its ends; otherwise 0, 0 prints every page.
    printTo(&printer_, range ? printer_.fromPage() : 0, range ? printer_.toPage() : 0);
}
