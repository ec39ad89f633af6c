// Graphic › Save: a save dialog offering PNG, SVG and BMP with databmp.bmp
// in the home folder proposed (then in the folder last saved to), a
// question before a file is replaced, and the picture written in the chosen
// format.
#include "app/graphic_save.h"
#include "app/tfcomm.h"
#include "records/view/trend_chart_widget.h"
#include "support/scripted_graphic_dialog.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QToolButton>

namespace {

using testsupport::ScriptedGraphicDialog;

// Each test gets a fresh window whose graphic save dialog is scripted, so no real dialog opens and
// the test controls which names the dialog returns.
class GraphicSaveTest : public testsupport::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        provideTemplate();
        window = makeWindow();
        auto dialog = std::make_unique<ScriptedGraphicDialog>();
        // The script is a shared pointer kept before the dialog is moved into the window, so the
        // test can still queue names and read the suggested paths afterwards.
        script = dialog->script;
        window->setGraphicSaveDialog(std::move(dialog));
    }

    QString path(const char* name) const { return QDir(folder()).filePath(QLatin1String(name)); }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened yields an empty array, which then fails every startsWith
        // check below instead of stopping the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // In a void helper ASSERT_TRUE leaves only this helper on failure; the calling test goes
        // on and its later checks report the damage.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    std::unique_ptr<TFCOMM> window;
    std::shared_ptr<ScriptedGraphicDialog::Script> script;
};

TEST_F(GraphicSaveTest, WritesTheChosenFormatFromTheMenuAndTheButton)
{
    struct Case {
        const char* name;
        QByteArray magic;
        bool raster;
    };
    // The upper-case .BMP case must still give a bitmap, so the format is expected to follow the
    // suffix whatever its case.
    const Case cases[] = {
        { "chart.png", QByteArray("\x89PNG\r\n", 6), true },
        { "chart.svg", QByteArray("<?xml"), false },
        { "chart.bmp", QByteArray("BM"), true },
        { "chart.BMP", QByteArray("BM"), true },
    };
    // Raster output must match the chart view's pixel size, read once before any save.
    const QSize chartSize = window->chart().Chtshow->view()->size();
    int saves = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(c.name);
        script->names.push_back(target);
        // Every other save comes from the chart's own Save button.
        if (saves++ % 2 == 0)
            window->chart().Save2->trigger();
        else
            window->chart().Chtshow->BtSave->click();
        const QByteArray bytes = contents(target);
        EXPECT_TRUE(bytes.startsWith(c.magic)) << bytes.left(16).toHex().toStdString();
        if (c.raster) {
            EXPECT_EQ(QImage::fromData(bytes).size(), chartSize);
        } else {
            EXPECT_TRUE(bytes.contains("<svg"));
            EXPECT_TRUE(bytes.contains("<path") || bytes.contains("<polyline"))
                << "the chart is drawn as lines";
        }
        ASSERT_FALSE(asked().empty());
        EXPECT_EQ(asked().back().icon, QMessageBox::Information);
        EXPECT_EQ(asked().back().text, QStringLiteral("graphic has saved on ") + target);
    }
    // The dialog proposes databmp.bmp in the home folder, then in the folder
    // the last picture went to.
    ASSERT_EQ(script->suggested.size(), 4);
    EXPECT_EQ(script->suggested[0], QDir::home().filePath(QStringLiteral("databmp.bmp")));
    for (const QString& s : script->suggested.mid(1))
        EXPECT_EQ(s, path("databmp.bmp"));
    QStringList suffixes;
    for (const GraphicSave::Format& f : GraphicSave::formats())
        suffixes << f.suffix;
    // The order of the formats matters, since it is the order the dialog offers them in.
    EXPECT_EQ(suffixes, (QStringList { "png", "svg", "bmp" }));
}

TEST_F(GraphicSaveTest, AsksBeforeReplacingAFile)
{
    const QString existing = path("databmp.bmp");
    const QString other = path("other.png");
    struct Case {
        const char* name;
        std::deque<QMessageBox::StandardButton> answers;
        std::deque<QString> names; ///< the dialog's answers: the existing file first
        bool replaced;
        QString savedTo; ///< empty: nothing saved
        int dialogs;
    };
    // Dialog counts: Yes writes after one dialog; No, or no queued answer, reopens the dialog,
    // which then either gets the next name or runs out of names and cancels.
    const Case cases[] = {
        { "Yes replaces", { QMessageBox::Yes }, { existing }, true, existing, 1 },
        { "No returns to the dialog, then cancelled", { QMessageBox::No }, { existing }, false, {}, 2 },
        { "No, then another name", { QMessageBox::No }, { existing, other }, false, other, 2 },
        { "Escape or no answer keeps the file", {}, { existing }, false, {}, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old bytes are written again for every case, so whether the file was replaced can be
        // told from its contents.
        write(existing, "old picture");
        QFile::remove(other);
        script->names = c.names;
        script->suggested.clear();
        for (QMessageBox::StandardButton b : c.answers)
            answer(b);
        // Messages from earlier cases stay in asked(), so this case reads only the messages after
        // this index.
        const std::size_t before = asked().size();

        window->chart().Save2->trigger();

        ASSERT_GT(asked().size(), before);
        const auto& question = asked()[before];
        EXPECT_EQ(question.text, GraphicSave::replaceQuestion(existing));
        EXPECT_EQ(question.defaultButton, QMessageBox::No) << "Enter keeps the old file";
        EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(script->suggested.size(), c.dialogs);
        if (c.dialogs > 1) {
            EXPECT_EQ(script->suggested[1], existing) << "the dialog comes back at the name it gave";
        }
        // databmp.bmp is saved as a bitmap, so a replaced file starts with BM, while a kept file
        // must still hold exactly the old bytes.
        EXPECT_EQ(contents(existing).startsWith("BM"), c.replaced);
        EXPECT_EQ(contents(existing) == "old picture", !c.replaced);
        if (c.savedTo.isEmpty()) {
            // After a cancel the replace question is the only message.
            EXPECT_EQ(asked().size(), before + 1) << "nothing said after a cancel";
        } else {
            EXPECT_EQ(asked().back().text, QStringLiteral("graphic has saved on ") + c.savedTo);
        }
    }
}

TEST_F(GraphicSaveTest, AFailedWriteSaysWhyAndClaimsNoSave)
{
    // The folder does not exist, so the write has to fail.
    const QString target = path("missing/folder/chart.png");
    script->names.push_back(target);
    window->chart().Save2->trigger();
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0].icon, QMessageBox::Warning);
    EXPECT_FALSE(asked()[0].text.contains(QStringLiteral("has saved"))) << asked()[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(GraphicSaveTest, CancelWritesNothing)
{
    // No name is queued, so the scripted dialog cancels the save after being shown once.
    window->chart().Save2->trigger();
    EXPECT_EQ(script->suggested.size(), 1);
    EXPECT_TRUE(asked().empty());
}

} // namespace
