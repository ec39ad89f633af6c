// Publishing readings to an MQTT broker: the "Publishing…" item of ComSetup,
// its dialog, and the window's publishing fed with every logged row.
#include "app/broker_password_file.h"
#include "app/publishing_dialog.h"
#include "app/tfcomm.h"
#include "app/window_publishing.h"
#include "app/window_settings.h"
#include "records/records_table.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {

// How often an open dialog brings its status line up to date.
constexpr int StatusRefreshMs = 1000;

} // namespace

void TFCOMM::buildPublishing()
{
    publishingNotice_ = new WindowNotice(this, QMessageBox::Warning, this);
    publishing_ = new WindowPublishing(
        *session_, [this] { return simulatedChosen_ ? QStringLiteral("simulated") : chosenPort(); }, this);
    connect(publishing_, &WindowPublishing::notice, this,
        [this](const QString& text) { publishingNotice_->show(text); });
    connect(session_.get(), &MeterSession::rowLogged, publishing_, &WindowPublishing::rowLogged);
    // New and Open begin a new log; looked at once the command is through.
    connect(recording_.T20VDB, &RecordsTable::tableReset, publishing_,
        [this] { QTimer::singleShot(0, publishing_, &WindowPublishing::followLog); });
    connect(this, &TFCOMM::portChosen, publishing_, &WindowPublishing::portChanged);

    connect(connection_.Publishing1, &QAction::triggered, this, &TFCOMM::Publishing1Click);
}

QString TFCOMM::brokerPasswordPath() const
{
    return BrokerPasswordFile::besideSettings(settings_->store().path());
}

void TFCOMM::applyPublishing(const PublishingChoice& choice)
{
    const BrokerPasswordFile::Read kept = BrokerPasswordFile(brokerPasswordPath()).read();
    publishing_->apply(choice, kept.password, kept.problem);
}

void TFCOMM::Publishing1Click()
{
    const BrokerPasswordFile file(brokerPasswordPath());
    const BrokerPasswordFile::Read kept = file.read();
    const QString port = simulatedChosen_ ? QStringLiteral("simulated") : chosenPort();
    auto* dialog = new PublishingDialog({ settings_->publishing(), kept.password }, port, file.path(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!kept.problem.isEmpty())
        dialog->passwordNote->setText(kept.problem);
    const auto showStatus = [this, dialog] { dialog->setStatus(publishing_->statusText()); };
    showStatus();
    connect(publishing_, &WindowPublishing::statusChanged, dialog, showStatus);
    auto* refresh = new QTimer(dialog);
    connect(refresh, &QTimer::timeout, dialog, showStatus);
    refresh->start(StatusRefreshMs);
    connect(dialog, &QDialog::accepted, this, [this, dialog, kept] {
        const PublishingDialog::Values values = dialog->values();
        if (values.password != kept.password || (!kept.problem.isEmpty() && !values.password.isEmpty())) {
            const QString problem = BrokerPasswordFile(brokerPasswordPath()).write(values.password);
            if (!problem.isEmpty())
                publishingNotice_->show(problem);
        }
        settings_->setPublishing(values.choice);
        applyPublishing(values.choice);
    });
    // Window-modal, and nothing here waits for it: the link goes on logging.
    dialog->open();
}
