/*
 * Saves the trend chart as PNG, SVG or BMP. run loops between the dialog and the replace question
 * until the user cancels or settles on a path. It then calls write, which renders the chart
 * through SafeFileWriter, and reports the result through MessageAsker. The Qt dialog's filter list
 * and its default suffix both index into formats(), so the order of that table is the dialog's
 * order.
 */
#include "app/graphic_save.h"

#include "app/message_asker.h"
#include "records/safe_file_writer.h"
#include "records/view/trend_chart_widget.h"

#include <QChartView>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

const QList<GraphicSave::Format>& GraphicSave::formats()
{
    // This static is built on the first call. Entry i here matches filter i in the dialog.
    static const QList<Format> table {
        { QStringLiteral("png"), QStringLiteral("PNG image (*.png)") },
        { QStringLiteral("svg"), QStringLiteral("SVG drawing (*.svg)") },
        { QStringLiteral("bmp"), QStringLiteral("Windows bitmap (*.bmp)") },
    };
    return table;
}

QString GraphicSave::replaceQuestion(const QString& path)
{
    return QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path);
}

QString QtGraphicSaveDialog::fileName(QWidget* parent, const QString& suggested)
{
    QFileDialog dialog(parent, QStringLiteral("Save Graphic"));
    dialog.setObjectName(QStringLiteral("GraphicSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The question about replacing a file is GraphicSave's, asked once.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const GraphicSave::Format& f : GraphicSave::formats())
        filters << f.filter;
    dialog.setNameFilters(filters);
    const QString suffix = QFileInfo(suggested).suffix().toLower();
    // Preselects the type whose suffix matches the suggested name, compared in lower case. For
    // example, "trend.SVG" picks index 1. A missing or unknown suffix leaves the last entry, BMP.
    int chosen = filters.size() - 1;
    for (int i = 0; i < filters.size(); ++i)
        if (GraphicSave::formats()[i].suffix == suffix)
            chosen = i;
    dialog.selectNameFilter(filters[chosen]);
    dialog.setDefaultSuffix(GraphicSave::formats()[chosen].suffix);
    // Keeps the default suffix in step with the chosen type, so "chart" typed under PNG comes back
    // as "chart.png".
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const qsizetype index = dialog.nameFilters().indexOf(filter);
        if (index >= 0)
            dialog.setDefaultSuffix(GraphicSave::formats()[index].suffix);
    });
    dialog.setDirectory(QFileInfo(suggested).absolutePath());
    dialog.selectFile(QFileInfo(suggested).fileName());
    // Cancelling returns an empty string, which run takes as the user giving up.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString GraphicSave::write(TrendChartWidget& chart, const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    QString error;
    bool written = false;
    // SVG is drawn as vector output at the view's size. Every other suffix is rasterised from the
    // chart's picture.
    if (suffix == QLatin1String("svg")) {
        written = SafeFileWriter::write(
            path,
            [&chart](QIODevice& out) {
                QSvgGenerator svg;
                svg.setOutputDevice(&out);
                svg.setSize(chart.view()->size());
                svg.setViewBox(QRect(QPoint(0, 0), chart.view()->size()));
                svg.setTitle(QStringLiteral("Trend chart"));
                QPainter painter;
                if (!painter.begin(&svg))
                    return false;
                // Fills the whole view with white first, so the drawing has a white rather than a
                // transparent background.
                painter.fillRect(QRect(QPoint(0, 0), chart.view()->size()), Qt::white);
                chart.paintChart(painter);
                return painter.end();
            },
            &error);
    } else {
        const QImage picture = chart.picture();
        // Any suffix other than png, even an unknown one, is written as BMP.
        const char* format = suffix == QLatin1String("png") ? "PNG" : "BMP";
        written = SafeFileWriter::write(
            path,
            [&picture, format](QIODevice& out) {
                QImageWriter writer(&out, format);
                return writer.write(picture);
            },
            &error);
    }
    if (written)
        return {};
    // An error reported by SafeFileWriter takes precedence. The generic text with the path is used
    // only when none was given.
    return error.isEmpty() ? QStringLiteral("Cannot write %1").arg(path) : error;
}

QString GraphicSave::run(QWidget* parent, TrendChartWidget& chart, GraphicSaveDialog& dialog,
    MessageAsker& asker, const QString& suggested)
{
    QString path = suggested;
    // Each round reopens the dialog with the previous answer. Answering No to the replace question
    // therefore returns to the dialog at the chosen name, and only Yes or a new file name leaves
    // the loop.
    for (;;) {
        path = dialog.fileName(parent, path);
        if (path.isEmpty())
            return {};
        if (!QFileInfo::exists(path))
            break;
        DropQuestion replace;
        replace.icon = QMessageBox::Warning;
        replace.text = [path] { return replaceQuestion(path); };
        if (asker.askToDrop(parent, replace) == QMessageBox::Yes)
            break;
    }
    // The path may name an existing file here, but only after the user agreed to replace it.
    const QString error = write(chart, path);
    if (error.isEmpty()) {
        asker.ask(parent, QMessageBox::Information, QStringLiteral("graphic has saved on ") + path,
            QMessageBox::Ok);
        return path;
    }
    asker.ask(parent, QMessageBox::Warning, error, QMessageBox::Ok);
    return {};
}
