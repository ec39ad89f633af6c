#pragma once

#include "app/app_settings.h"

#include <QMap>
#include <QObject>
#include <QString>

/**
 * The folder and filter each file dialog was last used with, so that it
 * opens there next time. Dialogs are named by their object name
 * ("OpenDialog1", "SaveDialog2"). A dialog not used yet has no place and
 * starts where the file dialog starts by itself.
 */
class FileDialogPlaces : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    DialogPlace of(const QString& dialog) const { return places_.value(dialog); }
    /** Records where @p dialog was used; changed() when that differs from before. */
    void remember(const QString& dialog, const DialogPlace& place);
    /** Remembers the folder of the chosen @p file and the @p filter it was chosen under. */
    void rememberChoice(const QString& dialog, const QString& file, const QString& filter);

    QMap<QString, DialogPlace> all() const { return places_; }
    /** Replaces every place (settings restored or reset); no changed(). */
    void setAll(const QMap<QString, DialogPlace>& places) { places_ = places; }

signals:
    void changed();

private:
    QMap<QString, DialogPlace> places_;
};
