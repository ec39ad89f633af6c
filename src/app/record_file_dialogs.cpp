#include "app/record_file_dialogs.h"

#include "app/file_dialog_places.h"
#include "records/record_formats.h"
#include "records/view/report_preview.h"

#include <QDir>
#include <QFileDialog>

QtRecordFileDialogs::QtRecordFileDialogs(FileDialogPlaces* places)
    : places_(places)
{
}

QString QtRecordFileDialogs::run(QFileDialog& dialog)
{
    const QString name = dialog.objectName();
    if (places_) {
        // Not used yet: the working folder, not the folder another dialog was last used in.
        const DialogPlace place = places_->of(name);
        dialog.setDirectory(place.folder.isEmpty() ? QDir::currentPath() : place.folder);
        if (!place.filter.isEmpty() && dialog.nameFilters().contains(place.filter)) {
            dialog.selectNameFilter(place.filter);
            emit dialog.filterSelected(place.filter); // the save dialog's extension follows it
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString file = dialog.selectedFiles().constFirst();
    if (places_)
        places_->rememberChoice(name, file, dialog.selectedNameFilter());
    return file;
}

QString QtRecordFileDialogs::openFileName(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // File names are case-sensitive here, and tables saved by this program end
    // in ".db": the filter shows its designed caption but matches any case.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters({ QStringLiteral("access data files (*.DB) (*.DB *.db *.Db *.dB)"),
        QStringLiteral("All files (*.*) (*)") });
    return run(dialog);
}

QString QtRecordFileDialogs::saveFileName(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDialog2"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The formats of the list that the window saves, then every file; the
    // first format's extension completes a name typed without one.
    QStringList filters;
    QStringList suffixes;
    for (const RecordFormatEntry& format : recordFormatEntries()) {
        if (format.dialogFilter && format.save) {
            filters << QLatin1String(format.dialogFilter);
            suffixes << QLatin1String(format.extension).mid(1);
        }
    }
    const QString defaultSuffix = QLatin1String(recordFormatEntries().front().extension).mid(1);
    filters << QStringLiteral("All File(*.*)");
    suffixes << defaultSuffix;
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix);
    // A name typed without extension takes the chosen type's, not always the first's.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, suffixes, defaultSuffix](const QString& filter) {
            const qsizetype index = dialog.nameFilters().indexOf(filter);
            dialog.setDefaultSuffix(suffixes.value(index, defaultSuffix));
        });
    return run(dialog);
}

void QtRecordFileDialogs::previewReport(QWidget* parent, const ReportPainter& report)
{
    ReportPreview preview(report, parent);
    preview.exec();
}
