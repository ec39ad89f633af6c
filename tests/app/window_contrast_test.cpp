// Text stays readable in any colour scheme: the window drawn offscreen with
// the default palette and with a dark one, every label, check box caption,
// field and grid cell measured on the drawn pixels against the 4.5:1 rule.
// The drawings are kept under the build folder (screenshots/).
#include "app/caption_gap_check_box.h"
#include "app/readable_colours.h"
#include "app/records_grid_view.h"
#include "app/tfcomm.h"
#include "records/view/trend_chart_widget.h"
#include "support/records_fixture.h"
#include "support/test_paths.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGraphicsEffect>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <functional>

namespace {

/** A dark scheme as dark desktop themes set it: light text on dark grey. */
QPalette darkPalette()
{
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 32), text(235, 235, 235);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(38, 79, 120));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(80, 80, 84));
    p.setColor(QPalette::Midlight, QColor(62, 62, 66));
    p.setColor(QPalette::Mid, QColor(35, 35, 38));
    p.setColor(QPalette::Dark, QColor(20, 20, 22));
    p.setColor(QPalette::Shadow, Qt::black);
    return p;
}

/** A text drawn somewhere in the window: what it is and the rectangle its letters take. */
struct DrawnText {
    QString what;
    QRect rect; ///< in window coordinates
};

/**
 * Contrast of the text drawn in @p rect of @p shot: the background is the
 * rectangle's most frequent colour, the text the colour that stands out most
 * from it (the middle of the strokes, free of smoothing).
 */
double drawnContrast(const QImage& shot, const QRect& rect)
{
    QHash<QRgb, int> counts;
    const QRect r = rect & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, readable::contrast(QColor(background), QColor(it.key())));
    return best;
}

QRect inWindow(const QWidget* w, const QRect& local, const QWidget* window)
{
    return QRect(w->mapTo(window, local.topLeft()), local.size());
}

/** True when @p w is drawn faded as no current reading (no link, or none yet). */
bool fadedAsNotCurrent(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (const QGraphicsEffect* effect = w->graphicsEffect(); effect && effect->isEnabled())
            return true;
    return false;
}

/**
 * Where the letters of every visible text of @p window are drawn. A reading
 * faded because it is not current is left out: like a disabled control it
 * is meant to recede; the same texts are checked live.
 */
QList<DrawnText> drawnTexts(TFCOMM& window)
{
    QList<DrawnText> texts;
    const auto add = [&](const QWidget* w, const QString& what, QRect local) {
        local &= w->rect();
        if (w->isVisible() && !local.isEmpty() && !fadedAsNotCurrent(w))
            texts.append({ what, inWindow(w, local, &window) });
    };
    for (QLabel* l : window.findChildren<QLabel*>()) {
        if (l->text().trimmed().isEmpty() || !l->isVisible())
            continue;
        const QSize size = l->fontMetrics().size(Qt::TextSingleLine, l->text());
        const QRect letters
            = QStyle::alignedRect(l->layoutDirection(), l->alignment(), size, l->contentsRect());
        add(l, l->objectName() + " \"" + l->text() + "\"", letters.adjusted(-1, -1, l->indent() + 1, 1));
    }
    for (QCheckBox* c : window.findChildren<QCheckBox*>()) {
        if (!c->isVisible())
            continue;
        QStyleOptionButton option;
        option.initFrom(c);
        option.text = c->text();
        QRect caption = c->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, c);
        if (auto* gap = qobject_cast<CaptionGapCheckBox*>(c))
            caption.setRight(gap->gapRect().left() - 1); // the interval box sits in the gap
        add(c, c->objectName() + " \"" + c->text() + "\"", caption);
    }
    for (QLineEdit* e : window.findChildren<QLineEdit*>())
        if (!e->text().isEmpty())
            add(e, e->objectName() + " \"" + e->text() + "\"", e->rect().adjusted(4, 4, -4, -4));
    RecordsGridView& grid = *window.recording().DBGrid1;
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        for (int column = 0; column < grid.model()->columnCount(); ++column) {
            const QModelIndex cell = grid.model()->index(row, column);
            // The selected row is drawn in the scheme's own selection colours, text and background alike.
            if (grid.isColumnHidden(column) || grid.selectionModel()->isRowSelected(row, {}))
                continue;
            QRect r = grid.visualRect(cell).adjusted(1, 1, -1, -1) & grid.viewport()->rect();
            if (!r.isEmpty())
                add(grid.viewport(),
                    QStringLiteral("grid cell %1,%2 \"%3\"").arg(row).arg(column).arg(cell.data().toString()),
                    r);
        }
    return texts;
}

QString screenshotPath(const QString& name)
{
    const QString folder = QDir(testsupport::binDir()).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

class WindowContrast : public testsupport::WindowFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override
    {
        window.reset();
        QApplication::setPalette(QPalette());
        WindowFixture::TearDown();
    }

    /** Draws the window in the state @p prepare leaves, keeps the drawing, checks every text. */
    void checkDrawnWindow(const QString& state)
    {
        QCoreApplication::processEvents();
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(shot.isNull());
        shot.save(screenshotPath(QStringLiteral("window-%1-%2.png").arg(QLatin1String(GetParam()), state)));
        const QList<DrawnText> texts = drawnTexts(*window);
        ASSERT_GT(texts.size(), 20) << "labels, captions, fields and grid cells";
        for (const DrawnText& t : texts) {
            const double ratio = drawnContrast(shot, t.rect);
            EXPECT_GE(ratio, readable::MinimumContrast)
                << state.toStdString() << ": " << t.what.toStdString() << " has contrast " << ratio;
        }
    }

    std::unique_ptr<TFCOMM> window;
};

TEST_P(WindowContrast, EveryTextReadsAtFourAndAHalfToOne)
{
    if (QLatin1String(GetParam()) == QLatin1String("dark"))
        QApplication::setPalette(darkPalette());
    provideTemplate();
    window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->connection().checksystem->setChecked(true);

    // Rows in the grid, one of them selected.
    QList<testsupport::SampleRow> rows;
    for (int i = 1; i <= 14; ++i)
        rows.append({ i, QTime(9, 0, 0).addSecs(i), QStringLiteral("DC"), QStringLiteral("1.234"), 1.234,
            QStringLiteral("V"), QStringLiteral("AUTO") });
    testsupport::appendRows(*window->recording().T20VDB, rows);
    checkDrawnWindow(QStringLiteral("start"));

    // A reading judged Pass, then one judged Fail: the lamp, the verdict and the value in their colours.
    window->framer().H40VRData(testsupport::modeFrameBytes("11234B00A"));
    ASSERT_EQ(window->limits().judge->text(), QStringLiteral("Pass"));
    checkDrawnWindow(QStringLiteral("pass"));
    window->limits().T1HI->setText(QStringLiteral("1"));
    window->framer().H40VRData(testsupport::modeFrameBytes("11234B00A"));
    ASSERT_EQ(window->limits().judge->text(), QStringLiteral("Fail"));
    checkDrawnWindow(QStringLiteral("fail"));
}

INSTANTIATE_TEST_SUITE_P(Palettes, WindowContrast, ::testing::Values("default", "dark"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(ContrastRule, MatchesTheGuidelinesFigures)
{
    struct Case {
        QColor a, b;
        double ratio;
    };
    const Case cases[] = {
        { Qt::black, Qt::white, 21.0 },
        { Qt::white, Qt::white, 1.0 },
        { QColor(192, 192, 192), Qt::black, 11.54 }, // silver
        { QColor(235, 235, 235), QColor(192, 192, 192), 1.53 }, // a dark theme's text on silver
        { QColor(0, 128, 0), Qt::white, 5.14 },
        { QColor(255, 0, 0), Qt::black, 5.25 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(readable::contrast(c.a, c.b), c.ratio, 0.02) << c.a.name().toStdString();
    EXPECT_EQ(readable::textOn(QColor(0, 128, 0)), QColor(Qt::white));
    EXPECT_EQ(readable::textOn(QColor(255, 0, 0)), QColor(Qt::black));
    EXPECT_EQ(readable::textOn(QColor(192, 192, 192)), QColor(Qt::black));
}

} // namespace
