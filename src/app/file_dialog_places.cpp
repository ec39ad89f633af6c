/*
 * Keeps, per dialog name, the last folder and filter, and emits changed() only when the stored
 * place differs or was absent.
 */
#include "app/file_dialog_places.h"

#include <QFileInfo>

void FileDialogPlaces::remember(const QString& dialog, const DialogPlace& place)
{
    // value() returns a default DialogPlace for an unknown dialog. Without contains(), a first
    // place equal to that default would never be stored.
    if (places_.value(dialog) == place && places_.contains(dialog))
        return;
    places_.insert(dialog, place);
    emit changed();
}

void FileDialogPlaces::rememberChoice(const QString& dialog, const QString& file, const QString& filter)
{
    // Only the folder of the chosen file is kept, made absolute, not the file name.
    remember(dialog, { QFileInfo(file).absolutePath(), filter });
}
