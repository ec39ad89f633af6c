#pragma once

#include <QString>

class FileDialogPlaces;
class QFileDialog;
class QWidget;
class ReportPainter;

/**
 * The dialogs of the record file commands: choosing a file to open or save
 * and showing the report's print preview. The window goes through this
 * interface so that tests can answer the dialogs without blocking.
 */
class RecordFileDialogs {
public:
    virtual ~RecordFileDialogs() = default;

    /** `OpenDialog1`: the Paradox table to open; empty when cancelled. */
    virtual QString openFileName(QWidget* parent) = 0;

    /**
     * `SaveDialog2`: the file to save to, completed with the chosen type's
     * extension ("xls" unless another type is chosen) when typed without
     * one; asks before replacing a file. Empty when cancelled.
     */
    virtual QString saveFileName(QWidget* parent) = 0;

    /** Shows @p report in the print preview and returns once it is closed. */
    virtual void previewReport(QWidget* parent, const ReportPainter& report) = 0;
};

/**
 * The real dialogs: Qt file dialogs and the report's print preview. Each file
 * dialog opens in the folder, and with the filter, it was last used with,
 * as @p places remembers them (none: where the dialog starts by itself).
 */
class QtRecordFileDialogs : public RecordFileDialogs {
public:
    explicit QtRecordFileDialogs(FileDialogPlaces* places = nullptr);

    QString openFileName(QWidget* parent) override;
    QString saveFileName(QWidget* parent) override;
    void previewReport(QWidget* parent, const ReportPainter& report) override;

private:
    /** Opens @p dialog where it was last used, runs it; the chosen file or empty. */
    QString run(QFileDialog& dialog);

    FileDialogPlaces* places_;
};
