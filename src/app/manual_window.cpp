/*
 * Shows the user-facing parts of the compiled-in README as formatted markdown in a non-modal
 * dialog. readme() loads the resource, or a short placeholder when it cannot be opened.
 * userSections() drops the second-level sections named by sectionsLeftOut() line by line. The
 * constructor passes the result to a text browser and sizes the window to fit the screen.
 */
#include "app/manual_window.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

ManualWindow::ManualWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ManualWindow"));
    setWindowTitle(QStringLiteral("Brenmoor 5082 Manual"));
    setModal(false);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("ManualText"));
    browser_->setOpenExternalLinks(true);
    browser_->setMarkdown(userSections(readme()));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_, 1);
    layout->addWidget(buttons);

    QSize size(640, 720);
    // Example: a screen with 1366x728 available gives a limit of 1326x648, so the window opens at
    // 640x648.
    if (QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() - QSize(40, 80));
    resize(size);
}

QString ManualWindow::readme()
{
    // Registers the resources compiled from the manual resource file before the path below is
    // opened.
    Q_INIT_RESOURCE(manual);
    QFile file(QStringLiteral(":/manual/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("# Manual\n\nThe manual is missing from this build.");
    return QString::fromUtf8(file.readAll());
}

const QStringList& ManualWindow::sectionsLeftOut()
{
    static const QStringList titles { QStringLiteral("Two commands"),
        QStringLiteral("Logging without a window"), QStringLiteral("Logging as a service"),
        QStringLiteral("Development"), QStringLiteral("Installing") };
    return titles;
}

QString ManualWindow::userSections(const QString& markdown)
{
    QStringList kept;
    bool leavingOut = false;
    bool inCode = false;
    for (const QString& line : markdown.split(QLatin1Char('\n'))) {
        // The fence is toggled before the heading test, so a "## " line inside a code block
        // neither starts nor ends a section.
        if (line.startsWith(QLatin1String("```")))
            inCode = !inCode;
        // Headings match by prefix: "## Installing from source" is dropped because it starts with
        // "Installing". "### " lines never match, so subsections keep their parent's state, and
        // any other "## " heading turns leaving out off again.
        if (!inCode && line.startsWith(QLatin1String("## "))) {
            const QString title = line.mid(3).trimmed();
            leavingOut = std::any_of(sectionsLeftOut().begin(), sectionsLeftOut().end(),
                [&title](const QString& left) { return title.startsWith(left); });
        }
        if (!leavingOut)
            kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}
