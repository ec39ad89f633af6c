// Each record file dialog opens in the folder, and with the filter, it was
// last used with; the Qt dialogs are driven as a user would.
#include "app/file_dialog_places.h"
#include "app/record_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

/**
 * Runs @p use on the file dialog as soon as it is open, then accepts it
 * with @p file typed as the name.
 */
void whenOpen(const std::function<void(QFileDialog&)>& use, const QString& file)
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no file dialog open";
        use(*dialog);
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept(), as the Open or Save button
    });
}

TEST(FileDialogPlaces, EachDialogStartsWhereItWasLastUsed)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString tables = root.filePath(QStringLiteral("tables"));
    const QString exports = root.filePath(QStringLiteral("exports"));
    QDir().mkpath(tables);
    QDir().mkpath(exports);
    QFile table(tables + QStringLiteral("/old.db"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.close();

    FileDialogPlaces places;
    QSignalSpy changed(&places, &FileDialogPlaces::changed);
    QtRecordFileDialogs dialogs(&places);
    const QString start = QDir::currentPath();

    whenOpen([&](QFileDialog& d) { EXPECT_EQ(QDir(d.directory()).absolutePath(), start) << "first use"; },
        tables + QStringLiteral("/old.db"));
    EXPECT_EQ(dialogs.openFileName(nullptr), tables + QStringLiteral("/old.db"));

    whenOpen(
        [&](QFileDialog& d) {
            EXPECT_EQ(QDir(d.directory()).absolutePath(), start) << "the save dialog has a place of its own";
            d.selectNameFilter(QStringLiteral("Txt File(*.txt)"));
            emit d.filterSelected(QStringLiteral("Txt File(*.txt)"));
        },
        exports + QStringLiteral("/rows"));
    EXPECT_EQ(dialogs.saveFileName(nullptr), exports + QStringLiteral("/rows.txt"));
    EXPECT_EQ(changed.count(), 2);

    whenOpen([&](QFileDialog& d) { EXPECT_EQ(QDir(d.directory()).absolutePath(), tables); },
        tables + QStringLiteral("/old.db"));
    dialogs.openFileName(nullptr);
    whenOpen(
        [&](QFileDialog& d) {
            EXPECT_EQ(QDir(d.directory()).absolutePath(), exports);
            EXPECT_EQ(d.selectedNameFilter(), QStringLiteral("Txt File(*.txt)"));
        },
        exports + QStringLiteral("/more"));
    EXPECT_EQ(dialogs.saveFileName(nullptr), exports + QStringLiteral("/more.txt"))
        << "a name typed bare takes the remembered type's extension";
    EXPECT_EQ(changed.count(), 2) << "the same places again are no change";
}

} // namespace
