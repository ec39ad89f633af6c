// A stopped link looks stopped: the LCD panel, the value and the verdict are
// drawn faded while no link is started and after a connect until the first
// frame, as after a loss; a frame shows them as usual.
#include "link/com_port_driver.h"
#include "support/pty_pair.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using testsupport::WindowFixture;

class StoppedLinkFade : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        provideTemplate();
        ASSERT_TRUE(line.isValid());
        qputenv("BRENMOOR_COM1", line.devicePath().toLocal8Bit());
        w = makeWindow();
    }
    void TearDown() override
    {
        w.reset();
        qunsetenv("BRENMOOR_COM1");
        WindowFixture::TearDown();
    }

    /** Whether what the user sees is faded: each reading widget's effect. */
    bool drawnFaded() const
    {
        int faded = 0;
        for (QWidget* widget : { w->display().Panel1, static_cast<QWidget*>(w->limits().T1VALUE),
                 static_cast<QWidget*>(w->limits().judge) })
            faded += widget->graphicsEffect() && widget->graphicsEffect()->isEnabled();
        EXPECT_TRUE(faded == 0 || faded == 3) << faded << " of the three are faded";
        EXPECT_EQ(faded == 3, w->readingShownFaded());
        return faded == 3;
    }

    /** A reading of 1,23@p digit, and the wait until it shows. */
    void frame(char digit)
    {
        const QByteArray body = QByteArray("1123") + digit + "B00A";
        ASSERT_TRUE(line.write(testsupport::modeFrameBytes(body.constData())));
        const QString shown = QStringLiteral("1,23") + QLatin1Char(digit);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->limits().T1VALUE->text() == shown; }, 2000));
    }

    testsupport::PtyPair line;
    std::unique_ptr<TFCOMM> w;
};

TEST_F(StoppedLinkFade, FadedWhileNoFrameOfAStartedLinkIsShown)
{
    EXPECT_TRUE(drawnFaded()) << "the start-up digits look like a reading";

    struct Step {
        const char* name;
        std::function<void()> act;
        bool faded;
    };
    const Step steps[] = {
        { "COM Connect, no frame yet", [&] { w->connection().COMCon->click(); }, true },
        { "a frame", [&] { frame('4'); }, false },
        { "COM Connect raised", [&] { w->connection().COMCon->click(); }, true },
        { "START", [&] { w->connection().START1->trigger(); }, true },
        { "a frame after START", [&] { frame('5'); }, false },
        { "STOP", [&] { w->connection().STOP1->trigger(); }, true },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(drawnFaded(), s.faded);
        // Stopping is not a loss: no link is shown as gone.
        EXPECT_FALSE(w->readingShownStale() && !w->COMM2->IsOpen());
    }
    EXPECT_EQ(w->limits().T1VALUE->text(), QStringLiteral("1,235")) << "faded, not cleared";
    EXPECT_TRUE(asked().empty());
}

} // namespace
