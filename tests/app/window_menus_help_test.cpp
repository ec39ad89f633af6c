// The menus as this desktop expects them: the usual shortcuts pressed as
// keys, mnemonics, "…" on items that open a dialog, radio items where one
// is chosen, and the Help menu with the manual and About. About's drawing
// is kept under the build folder (screenshots/).
#include "app/about_dialog.h"
#include "app/help_menu.h"
#include "app/manual_window.h"
#include "app/tfcomm.h"
#include "records/journal.h"
#include "records/records_table.h"
#include "support/records_fixture.h"
#include "support/scripted_file_dialogs.h"
#include "support/scripted_graphic_dialog.h"
#include "support/test_paths.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <functional>

namespace {

// Each test builds its window through open() rather than in SetUp, so a test that loops over cases
// can reset the window and start the next case from a fresh one; SetUp only readies the fixture
// and the template.
class WindowMenus : public testsupport::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        provideTemplate();
    }
    void TearDown() override
    {
        window.reset();
        WindowFixture::TearDown();
    }

    // Makes a fresh window whose file and graphic dialogs are scripted, so a key that reaches
    // Save, Open or Print meets an answered dialog and never a blocking one, and waits for the
    // window to be active.
    void open()
    {
        window = makeWindow();
        auto dialogs = std::make_unique<testsupport::ScriptedFileDialogs>();
        // The script pointer is copied before std::move hands the dialogs to the window; after the
        // move `dialogs` is empty, and `files` is how the cases still read saveAsked, openAsked
        // and the previewed page counts.
        files = dialogs->script;
        window->setRecordFileDialogs(std::move(dialogs));
        window->setGraphicSaveDialog(std::make_unique<testsupport::ScriptedGraphicDialog>());
        window->show();
        window->activateWindow();
        // Key clicks only reach the focus widget of an active window, so the test stops here
        // rather than pressing keys into nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Appends one unsaved row (number 1, DC, 1.234 V, AUTO), which gives Record New and Quit
    // unsaved rows to ask about and gives the print preview a page.
    void logRow()
    {
        testsupport::appendRows(*window->recording().T20VDB,
            { { 1, QTime(9, 0, 0), QStringLiteral("DC"), QStringLiteral("1.234"), 1.234, QStringLiteral("V"),
                QStringLiteral("AUTO") } });
    }

    std::unique_ptr<TFCOMM> window;
    std::shared_ptr<testsupport::ScriptedFileDialogs::Script> files;
};

TEST_F(WindowMenus, ShortcutsAndMnemonicsPressedAsKeys)
{
    // One chord to press, whether an unsaved row is logged first, and a check that runs after the
    // chord's events have been processed.
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool withRow; ///< a logged row, not saved
        std::function<bool()> happened;
    };
    const Case cases[] = {
        { "Ctrl+S saves the records", Qt::Key_S, Qt::ControlModifier, false,
            [this] { return files->saveAsked == 1 && files->openAsked == 0; } },
        { "Ctrl+O opens a records file", Qt::Key_O, Qt::ControlModifier, false,
            [this] { return files->openAsked == 1 && files->saveAsked == 0; } },
        { "Ctrl+P shows the print preview", Qt::Key_P, Qt::ControlModifier, true,
            [this] { return files->previewedPageCounts == QList<int> { 1 }; } },
        { "Ctrl+N is Record New, asking first", Qt::Key_N, Qt::ControlModifier, true,
            [this] {
                // The question must be the one for a single row, and the row count staying at 1
                // shows that the question's default answer kept the row rather than clearing it.
                return !asked().empty() && asked().back().text == TFCOMM::recordNewQuestion(1)
                    && window->recording().T20VDB->rowCount() == 1; // the question's default keeps the row
            } },
        { "Ctrl+Q ends the program", Qt::Key_Q, Qt::ControlModifier, false,
            [this] { return terminated() == 1; } },
        { "Ctrl+Q asks first when rows are unsaved", Qt::Key_Q, Qt::ControlModifier, true,
            [this] { return terminated() == 0 && !asked().empty(); } },
        { "F1 opens the manual", Qt::Key_F1, Qt::NoModifier, false,
            [this] {
                return window->helpMenu()->manualWindow() && window->helpMenu()->manualWindow()->isVisible();
            } },
        { "Alt+R opens the Record menu", Qt::Key_R, Qt::AltModifier, false,
            [this] { return window->recording().Record1->isVisible(); } },
        { "Alt+C opens ComSetup", Qt::Key_C, Qt::AltModifier, false,
            [this] { return window->connection().ComSetup1->isVisible(); } },
        { "Alt+H opens Help", Qt::Key_H, Qt::AltModifier, false,
            [this] { return window->helpMenu()->menu()->isVisible(); } },
    };
    // Every case opens its own window, so a count, an open popup or an ended program left by one
    // chord cannot be seen by the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        if (c.withRow)
            logRow();
        // From wherever the focus is: here the records grid.
        window->recording().DBGrid1->setFocus();
        // The chord goes to the records grid, not to the window, so a shortcut that only fires
        // with focus on the main window would fail here.
        QTest::keyClick(window->recording().DBGrid1, Qt::Key(c.key), c.modifiers);
        // Lets the work queued by the shortcut, such as a dialog request or a menu popup, run
        // before the check.
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.happened());
        // A menu opened by Alt+letter stays open as the active popup; closing it stops it from
        // taking the keys meant for the next case's window.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // Destroys this case's window so the next open() starts from nothing.
        window.reset();
    }
}

TEST_F(WindowMenus, DialogItemsEndInAnEllipsisAndChoicesAreRadioItems)
{
    open();
    // QChar(0x2026) is the single ellipsis character, so a title ending in three ASCII dots fails
    // this check.
    for (QAction* a : { window->recording().Save1, window->chart().Save2, window->helpMenu()->aboutAction() })
        EXPECT_TRUE(a->text().endsWith(QChar(0x2026))) << a->text().toStdString();
    for (QAction* a : { window->recording().New1, window->chart().New2, window->connection().START1,
             window->connection().Exit1 })
        EXPECT_FALSE(a->text().endsWith(QChar(0x2026))) << a->text().toStdString();

    // One mnemonic a menu title, none used twice.
    QList<QChar> letters;
    // Titles with empty text are skipped; every other title must hold an '&', and the lowercased
    // letter after it may occur once, so "&File" and "&Format" would both give 'f' and fail.
    for (QAction* a : window->menuBar()->actions()) {
        if (a->text().isEmpty())
            continue;
        const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << a->text().toStdString();
        const QChar letter = a->text().at(amp + 1).toLower();
        EXPECT_FALSE(letters.contains(letter)) << a->text().toStdString();
        letters << letter;
    }
    // The Help menu's action must be the last one in the menu bar.
    EXPECT_EQ(window->menuBar()->actions().constLast(), window->helpMenu()->menu()->menuAction())
        << "Help comes after the window's own menus";

    struct Group {
        const char* name;
        QList<QAction*> items;
        QAction* chosen;
    };
    // Each group lists all of its items and names the one to trigger; for the ports that is COM31,
    // for the record limits N500001.
    const Group groups[] = {
        { "ports",
            { window->connection().COM11, window->connection().COM21, window->connection().COM31,
                window->connection().COM41 },
            window->connection().COM31 },
        { "record limits",
            { window->recording().N10001, window->recording().N50001, window->recording().N100001,
                window->recording().N500001, window->recording().N1000001, window->recording().limitess },
            window->recording().N500001 },
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.name);
        // The first item's group is the reference; every other item must belong to that same
        // group, and it must be exclusive.
        QActionGroup* group = g.items.first()->actionGroup();
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->isExclusive()) << "drawn as radio items";
        for (QAction* a : g.items)
            EXPECT_EQ(a->actionGroup(), group);
        // Triggering one item of an exclusive group checks it and unchecks the others, so the loop
        // expects exactly the chosen item to be checked.
        g.chosen->trigger();
        for (QAction* a : g.items)
            EXPECT_EQ(a->isChecked(), a == g.chosen) << a->objectName().toStdString();
    }
}

TEST_F(WindowMenus, AboutTellsVersionQtFilesAndLicence)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // Points the configuration location at a temporary folder, so the settings path About shows
    // can be predicted and no real user configuration is touched.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    open();
    window->helpMenu()->aboutAction()->trigger();
    AboutDialog* about = window->helpMenu()->aboutDialog();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    const QString text = about->findChild<QLabel*>(QStringLiteral("AboutText"))->text();
    // Each fact is looked for in its HTML-escaped form, as the label's text is matched against
    // escaped strings.
    for (const QString& fact :
        { QStringLiteral("2.02"), QString::fromLatin1(qVersion()), window->journal().path(),
            config.path() + QStringLiteral("/brenmoor5082/brenmoor5082.conf"), QStringLiteral("Licence") })
        EXPECT_TRUE(text.contains(fact.toHtmlEscaped()))
            << fact.toStdString() << " not in " << text.toStdString();

    // The window with About open, as the screen shows them.
    QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&shot);
        // The dialog is a separate window that a grab of the main window does not include, so it
        // is painted onto the grab at its offset from the window's top-left corner.
        const QPoint at = about->geometry().topLeft() - window->geometry().topLeft();
        painter.drawImage(at, about->grab().toImage());
    }
    // The picture goes to a screenshots folder beside the binary folder, created if it is missing.
    const QString folder = QDir(testsupport::binDir()).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("window-about.png"))));

    // Opened again it is the same dialog, not a second one.
    window->helpMenu()->showAbout();
    // A second showAbout must give back the very same dialog object rather than building another
    // one.
    EXPECT_EQ(window->helpMenu()->aboutDialog(), about);
    // Unset here so later tests fall back to the default configuration location.
    qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(WindowMenus, ManualHoldsTheReadmesUserSections)
{
    // userSections filters the readme's text: the headings listed first must be kept, and those
    // listed after must be dropped.
    const QString manual = ManualWindow::userSections(ManualWindow::readme());
    for (const char* kept : { "# Brenmoor 5082 Interface Program", "## Choosing the serial port",
             "## When the cable is pulled", "## Keys and menus" })
        EXPECT_TRUE(manual.contains(QLatin1String(kept))) << kept;
    for (const char* left :
        { "## Development", "### Fuzzing", "## Installing", "## Logging as a service", "## Two commands" })
        EXPECT_FALSE(manual.contains(QLatin1String(left))) << left;
    // A "## " line inside a code block starts no section.
    EXPECT_EQ(ManualWindow::userSections(QStringLiteral("## Usage\n```\n## Development\n```\ntext\n")),
        QStringLiteral("## Usage\n```\n## Development\n```\ntext\n"));

    open();
    window->helpMenu()->manualAction()->trigger();
    ManualWindow* shown = window->helpMenu()->manualWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    // A modal manual would block the window; the manual must stay usable beside it.
    EXPECT_FALSE(shown->isModal()) << "the manual stays open beside the window";
    EXPECT_TRUE(shown->browser()->toPlainText().contains(QStringLiteral("Choosing the serial port")));
}

} // namespace
