/*
 * Gathers the facts Help › About shows and lays them out in a dialog. AboutFacts::current fills a
 * plain struct from build-time and run-time sources. text turns any such struct into an HTML table
 * with every value escaped. The constructor shows that text beside an icon, with a single Close
 * button. Because text is static, the table can be built and checked without creating a dialog.
 */
#include "app/about_dialog.h"

#include "app/settings_store.h"
#include "base/application_names.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#ifndef BRENMOOR_VERSION
// A build that does not define the version still compiles, and the dialog then reads "unknown".
#define BRENMOOR_VERSION "unknown"
#endif

AboutFacts AboutFacts::current(const QString& journalPath)
{
    AboutFacts facts;
    facts.title = QStringLiteral("Brenmoor 5082 Interface Program");
    facts.version = QStringLiteral(BRENMOOR_VERSION);
    facts.qtVersion = QString::fromLatin1(qVersion());
    facts.journalPath = journalPath;
    facts.settingsPath = settingsFile();
    facts.licence = QStringLiteral("Proprietary software; all rights reserved.");
    return facts;
}

QString AboutFacts::settingsFile()
{
    // The one file the window keeps its settings in; it honours XDG_CONFIG_HOME.
    return SettingsStore::defaultPath();
}

QString AboutDialog::text(const AboutFacts& f)
{
    // Both name and value are escaped, so a path holding < or & shows as typed instead of breaking
    // the table markup.
    const auto row = [](const QString& name, const QString& value) {
        return QStringLiteral("<tr><td style='padding-right:12px'><b>%1</b></td><td>%2</td></tr>")
            .arg(name.toHtmlEscaped(), value.toHtmlEscaped());
    };
    return QStringLiteral("<h3>%1</h3><p>Reads, judges, logs, charts and prints the readings of the Brenmoor "
                          "5082 handheld multimeter.</p><table>")
               .arg(f.title.toHtmlEscaped())
        + row(QStringLiteral("Version"), f.version) + row(QStringLiteral("Qt"), f.qtVersion)
        + row(QStringLiteral("Journal"), f.journalPath) + row(QStringLiteral("Settings"), f.settingsPath)
        + row(QStringLiteral("Licence"), f.licence) + QStringLiteral("</table>");
}

AboutDialog::AboutDialog(const AboutFacts& facts, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("About %1").arg(facts.title));

    auto* icon = new QLabel(this);
    // Uses the application's own icon at 64 pixels when one is set, otherwise the style's
    // information icon at 48 pixels.
    icon->setPixmap(QApplication::windowIcon().isNull()
            ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48)
            : QApplication::windowIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    auto* body = new QLabel(text(facts), this);
    body->setObjectName(QStringLiteral("AboutText"));
    body->setTextFormat(Qt::RichText);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body->setWordWrap(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close carries the reject role, so its rejected signal is tied to accept and closing the
    // dialog ends it as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(body, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}
