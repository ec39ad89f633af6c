#pragma once

#include <QList>
#include <QString>

class MessageAsker;
class QWidget;
class TrendChartWidget;

/**
 * The dialog of Graphic › Save: where the chart picture goes. The window
 * asks through this interface so that tests can answer without a modal
 * dialog. It does not ask about replacing a file; GraphicSave does.
 */
class GraphicSaveDialog {
public:
    virtual ~GraphicSaveDialog() = default;
    /**
     * The file to write, completed with the chosen type's extension when
     * typed without one; @p suggested is proposed. Empty when cancelled.
     */
    virtual QString fileName(QWidget* parent, const QString& suggested) = 0;
};

/** The real dialog: a Qt save dialog offering PNG, SVG and BMP. */
class QtGraphicSaveDialog : public GraphicSaveDialog {
public:
    QString fileName(QWidget* parent, const QString& suggested) override;
};

/** Saving the trend chart as a picture, in the formats of formats(). */
class GraphicSave {
public:
    /** A picture format: its file extension and its line in the dialog's type list. */
    struct Format {
        QString suffix;
        QString filter;
    };
    /** PNG, SVG and BMP, in the dialog's order. */
    static const QList<Format>& formats();

    /** The question asked before @p path is replaced. */
    static QString replaceQuestion(const QString& path);

    /**
     * Writes @p chart to @p path in the format its extension names (BMP
     * for any other); an existing file is replaced only once the new one is
     * complete. Returns the reason of a failure, empty on success.
     */
    static QString write(TrendChartWidget& chart, const QString& path);

    /**
     * Graphic › Save: asks for a file through @p dialog, asks through
     * @p asker before replacing one (No returns to the dialog), writes the
     * chart and says where it went, or why it could not. Returns the file
     * written, or nothing when the user cancelled or the write failed.
     */
    static QString run(QWidget* parent, TrendChartWidget& chart, GraphicSaveDialog& dialog,
        MessageAsker& asker, const QString& suggested);
};
