// The session's journal in the window: opened at start, the restore
// question and the warning while it cannot be written.
#include "app/tfcomm.h"
#include "app/window_publishing.h"
#include "records/journal.h"
#include "records/reading_log.h"
#include "records/records_journal.h"
#include "records/records_table.h"

#include <QDir>
#include <QScopeGuard>
#include <QTimer>

#include <exception>
#include <optional>
#include <utility>

QString TFCOMM::journalWarningText(const QString& path, const QString& reason)
{
    return QStringLiteral(
        "The journal %1 cannot be written: %2.\n\nReadings are still logged, in memory only, "
        "so a crash would lose them. The journal is tried again every 10 seconds.")
        .arg(QDir::toNativeSeparators(path), reason);
}

void TFCOMM::buildJournal()
{
    journalNotice_ = new WindowNotice(this, QMessageBox::Warning, this);
    connect(&session_->journal(), &Journal::failed, this, [this](const QString& path, const QString& reason) {
        journalNotice_->show(journalWarningText(path, reason));
    });
    connect(&session_->journal(), &Journal::working, this, [this] { journalNotice_->clear(); });
    connect(&session_->journal(), &Journal::fileSetAside, this,
        [this](const QString& message) { journalNotice_->show(message); });
}

void TFCOMM::startJournal()
{
    const Journal::OpenResult opened = session_->journal().open(Journal::defaultPath());
    if (opened.outcome == Journal::OpenResult::Outcome::Failed)
        journalNotice_->show(journalWarningText(session_->journal().path(), session_->journal().problem()));
    else if (opened.outcome == Journal::OpenResult::Outcome::Replaced)
        journalStartMessage_ = opened.message;
    session_->recordsJournal().beginTable(recording_.T20VDB->path(), recording_.T20VDB->rowCount());
    // Asked once the window is up and its event loop runs.
    QTimer::singleShot(0, this, &TFCOMM::offerRecovery);
}

void TFCOMM::offerRecovery()
{
    if (recoveryOffered_)
        return;
    recoveryOffered_ = true;
    // Publishing starts after the answer, from the rows' places in the journal then.
    const auto startPublishing = qScopeGuard([this] { publishing_->release(); });
    if (!journalStartMessage_.isEmpty())
        showMessage(QMessageBox::Warning, std::exchange(journalStartMessage_, QString()));
    // Without a table the rows would have nowhere to go: they are offered at the next start.
    if (!recording_.T20VDB->isOpen())
        return;
    const std::optional<RecordsJournal::Offer> offer = session_->recordsJournal().offer();
    if (!offer)
        return;
    if (asker_->ask(
            this, QMessageBox::Question, RecordsJournal::question(*offer), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes) {
        session_->recordsJournal().decline(*offer);
        return;
    }
    try {
        session_->pipeline().log().restoreRows(session_->recordsJournal().takeBack(*offer));
    } catch (const std::exception& e) {
        showMessage(QMessageBox::Critical, QString::fromUtf8(e.what()));
    }
}
