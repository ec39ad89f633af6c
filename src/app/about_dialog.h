#pragma once

#include <QDialog>
#include <QString>

/** What Help › About tells. */
struct AboutFacts {
    QString title; ///< the program's title
    QString version; ///< the program's version
    QString qtVersion; ///< the Qt library the program runs on
    QString journalPath; ///< where logged rows are kept until saved
    QString settingsPath; ///< where the settings live
    QString licence;

    /** The facts of this program as it runs now, with the journal at @p journalPath. */
    static AboutFacts current(const QString& journalPath);
    /** The settings file: brenmoor5082.conf in the user's configuration folder ($XDG_CONFIG_HOME). */
    static QString settingsFile();
};

/** Help › About: the program's version, Qt's, its files and its licence. */
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const AboutFacts& facts, QWidget* parent = nullptr);

    /** The dialog's text, as rich text. */
    static QString text(const AboutFacts& facts);
};
