// The exits of the main window: "EXIT" with its question, menu "Exit", the
// close box, and the questions before unsaved rows are dropped.
#include "app/tfcomm.h"
#include "app/window_publishing.h"
#include "records/journal.h"
#include "records/records_journal.h"
#include "records/records_table.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>

namespace {

/** Text added to the exit question when rows would be lost. */
QString unsavedLine(qint64 rows)
{
    return rows == 1 ? QStringLiteral("1 record has not been saved and will be lost.")
                     : QStringLiteral("%1 records have not been saved and will be lost.").arg(rows);
}

} // namespace

QString TFCOMM::exitQuestionText()
{
    return exitQuestionText(QApplication::font("QMessageBox"));
}

QString TFCOMM::exitQuestionText(const QFont& font)
{
    // The designed full-width question mark where a font can draw it; without
    // one it would show as a missing-glyph box, so then the plain one.
    constexpr char32_t fullWidthQuestionMark = 0xFF1F;
    const bool drawable = QFontMetrics(font).inFontUcs4(fullWidthQuestionMark);
    return QStringLiteral("Are you ensure to exit the program")
        + (drawable ? QString(QChar(fullWidthQuestionMark)) : QStringLiteral("?"));
}

QString TFCOMM::exitQuestion(qint64 unsaved)
{
    QString text = exitQuestionText();
    if (unsaved > 0)
        text += QLatin1Char('\n') + unsavedLine(unsaved);
    return text;
}

int TFCOMM::unsavedRecordCount() const
{
    return int(recording_.T20VDB->unsavedRowCount());
}

QMessageBox::StandardButton TFCOMM::askToDropUnsaved(
    QMessageBox::Icon icon, const std::function<QString(qint64 unsaved)>& textFor)
{
    DropQuestion question;
    question.icon = icon;
    question.text = [this, textFor] { return textFor(recording_.T20VDB->unsavedRowCount()); };
    question.watch = [this](std::function<void()> changed) {
        return connect(recording_.T20VDB, &RecordsTable::rowsAppended, this,
            [changed = std::move(changed)] { changed(); });
    };
    return asker_->askToDrop(this, question);
}

void TFCOMM::closeRecordsAndTerminate()
{
    // Only reached once nothing is unsaved or the user agreed to drop it,
    // in the handler of the answer: then the journal must not offer those
    // rows at the next start.
    if (unsavedRecordCount() > 0)
        session_->recordsJournal().dropped();
    recording_.T20VDB->close();
    publishing_->stop(); // says "offline" and leaves the cursor to the journal before it closes
    session_->journal().close();
    terminate_();
}

void TFCOMM::BitBtn1Click()
{
    if (askToDropUnsaved(QMessageBox::Information, &TFCOMM::exitQuestion) == QMessageBox::Yes)
        closeRecordsAndTerminate();
}

bool TFCOMM::mayDropUnsavedOnExit()
{
    if (unsavedRecordCount() == 0)
        return true;
    return askToDropUnsaved(QMessageBox::Information, &TFCOMM::exitQuestion) == QMessageBox::Yes;
}

void TFCOMM::BtExit1Click()
{
    // Immediate when nothing would be lost; unsaved rows are never dropped without a question.
    if (mayDropUnsavedOnExit())
        closeRecordsAndTerminate();
}

void TFCOMM::closeEvent(QCloseEvent* event)
{
    if (!mayDropUnsavedOnExit()) {
        event->ignore();
        return;
    }
    event->accept();
    closeRecordsAndTerminate();
}
