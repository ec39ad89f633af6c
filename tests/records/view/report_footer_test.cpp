// Every printed page names its print date and "page N of M" in its footer,
// and the print preview fits the free height of the screen.
#include "records/view/report_painter.h"
#include "records/view/report_preview.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QList<QStringList> makeRows(int count)
{
    QList<QStringList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({ QString::number(i), QStringLiteral("14:03:27"), QStringLiteral("DC"),
            QStringLiteral("3.999"), QStringLiteral("V"), QStringLiteral("AUTO") });
    return rows;
}

/** Text of page @p page of @p pdf, its runs of blanks made single. */
QString pageText(const QString& pdf, int page)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
        { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf,
            QStringLiteral("-") });
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

TEST(ReportFooter, EveryPageCarriesThePrintDateAndItsNumber)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime printed(QDate(2026, 3, 14), QTime(9, 26, 53));
    const QString date = ReportPainter::printDateText(printed);
    ASSERT_FALSE(date.isEmpty());

    struct Case {
        int rows;
        int pages;
    };
    for (const Case c : { Case { 1, 1 }, Case { 37, 1 }, Case { 38, 2 }, Case { 200, 6 } }) {
        SCOPED_TRACE(c.rows);
        ReportPainter report(makeRows(c.rows));
        report.setPrintDate(printed);
        ASSERT_EQ(report.pageCount(), c.pages);
        const QString pdf = dir.filePath(QStringLiteral("report%1.pdf").arg(c.rows));
        QString error;
        ASSERT_TRUE(report.writePdf(pdf, &error)) << error.toStdString();
        for (int page = 1; page <= c.pages; ++page) {
            const QString text = pageText(pdf, page);
            EXPECT_TRUE(text.contains(QStringLiteral("The Data Print Foot"))) << "page " << page;
            EXPECT_TRUE(text.contains(date.simplified())) << "page " << page << ": " << text.toStdString();
            const QString number = QStringLiteral("page %1 of %2").arg(page).arg(c.pages);
            EXPECT_TRUE(text.contains(number)) << number.toStdString() << " in: " << text.toStdString();
            // The footer follows the last detail line.
            EXPECT_GT(text.indexOf(number), text.lastIndexOf(QStringLiteral("3.999"))) << "page " << page;
        }
    }
}

TEST(ReportFooter, PageNumberStaysInsideTheBandAtManyPages)
{
    // Five-digit page counts still end left of the band's right edge.
    QImage page(QSize(794, 1123), QImage::Format_RGB32); // A4 at 96 dpi
    page.setDotsPerMeterX(3780);
    page.setDotsPerMeterY(3780);
    page.fill(Qt::white);
    ReportPainter report(makeRows(37 * 12345));
    {
        QPainter painter(&page);
        painter.translate(38, 38); // the 10 mm margin
        report.paintPage(painter, 12344);
    }
    const int bandRight = 38 + int(189.97 / 25.4 * 96);
    for (int y = 0; y < page.height(); ++y)
        for (int x = bandRight + 1; x < page.width(); ++x)
            ASSERT_EQ(page.pixel(x, y), qRgb(255, 255, 255)) << "ink right of the band at " << x << "," << y;
}

TEST(ReportPreviewSize, FitsTheFreeAreaOfTheScreen)
{
    struct Case {
        QRect available;
        QMargins frame;
        QSize expected;
    };
    const Case cases[] = {
        // A 1366x768 laptop with a 28-pixel panel: the preview gives up height.
        { QRect(0, 28, 1366, 740), QMargins(1, 30, 1, 1), QSize(720, 709) },
        // A tall screen keeps the preferred size.
        { QRect(0, 0, 1920, 1200), QMargins(1, 30, 1, 1), QSize(720, 860) },
        // A narrow one gives up width too.
        { QRect(0, 0, 640, 480), QMargins(2, 24, 2, 2), QSize(636, 454) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportPreview::fittedSize(ReportPreview::PreferredSize, c.available, c.frame), c.expected)
            << c.available.width() << "x" << c.available.height();
}

TEST(ReportPreviewSize, ShownPreviewLiesInsideTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    ASSERT_LT(available.height(), ReportPreview::PreferredSize.height())
        << "the test screen must be lower than the preview would be";
    ReportPreview preview(ReportPainter(makeRows(100)));
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_TRUE(available.contains(preview.frameGeometry()))
        << "frame " << preview.frameGeometry().height() << " high at " << preview.frameGeometry().y();
    EXPECT_LT(preview.height(), ReportPreview::PreferredSize.height());
}

} // namespace
