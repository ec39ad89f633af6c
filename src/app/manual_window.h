#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QTextBrowser;

/**
 * Help › Manual: the user's sections of the README, built into the program,
 * shown as formatted text in a window of its own that stays open beside the
 * main window.
 */
class ManualWindow : public QDialog {
    Q_OBJECT
public:
    explicit ManualWindow(QWidget* parent = nullptr);

    /** The README as built into the program. */
    static QString readme();
    /** Titles of the README's second-level sections that are not for users: building, packaging, services. */
    static const QStringList& sectionsLeftOut();
    /** @p markdown without the sections sectionsLeftOut() names, their subsections included. */
    static QString userSections(const QString& markdown);

    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_ = nullptr;
};
