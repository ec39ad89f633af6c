/*
 * Edits whether and where readings are published, along with the broker password. The constructor
 * fills the fields from Values, lays them out in a form, and wires the checkbox and the broker and
 * meter-name edits to check(). check() reads values() back and asks WindowPublishing::settingsFor
 * for a problem. A problem is shown under the broker and disables OK. browse() fills the CA file
 * field from a file dialog.
 */
#include "app/publishing_dialog.h"

#include "app/window_publishing.h"
#include "publish/broker_password.h"
#include "publish/meter_name.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PublishingDialog::PublishingDialog(
    const Values& values, const QString& port, const QString& passwordPlace, QWidget* parent)
    : QDialog(parent)
    , port_(port)
{
    setObjectName(QStringLiteral("PublishingDialog"));
    setWindowTitle(QStringLiteral("Publishing"));

    enabled = new QCheckBox(QStringLiteral("&Publish every logged reading to an MQTT broker"), this);
    enabled->setChecked(values.choice.on);
    broker = new QLineEdit(values.choice.broker, this);
    broker->setObjectName(QStringLiteral("broker"));
    broker->setPlaceholderText(QStringLiteral("mqtt://user@host:1883/lab"));
    broker->setToolTip(QStringLiteral("mqtt://[user@]host[:port]/prefix, or mqtts://\u2026 for TLS. "
                                      "Readings go to <prefix>/<meter>/reading."));
    brokerProblem = new QLabel(this);
    brokerProblem->setWordWrap(true);
    brokerProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    meterName = new QLineEdit(values.choice.meterName, this);
    // The placeholder shows the name MeterName::defaultFor gives for the current port.
    meterName->setPlaceholderText(MeterName::defaultFor(port));
    caFile = new QLineEdit(values.choice.caFile, this);
    caFile->setPlaceholderText(QStringLiteral("the system's CA certificates"));
    browseCaFile = new QPushButton(QStringLiteral("&Browse\u2026"), this);
    password = new QLineEdit(values.password, this);
    password->setEchoMode(QLineEdit::Password);
    QString note = QStringLiteral("Kept in %1, readable by you only; never in the settings file.")
                       .arg(QDir::toNativeSeparators(passwordPlace));
    // The note gains a second line naming the environment variable when
    // BrokerPassword::fromEnvironment() yields a value.
    if (BrokerPassword::fromEnvironment())
        note += QStringLiteral("\n%1 is set in the environment: it is used instead of this password.")
                    .arg(QLatin1String(BrokerPassword::environmentVariable));
    passwordNote = new QLabel(note, this);
    passwordNote->setWordWrap(true);
    status = new QLabel(this);
    status->setWordWrap(true);

    auto* caRow = new QHBoxLayout;
    caRow->addWidget(caFile, 1);
    caRow->addWidget(browseCaFile);
    auto* form = new QFormLayout;
    form->addRow(enabled);
    form->addRow(QStringLiteral("&Broker:"), broker);
    form->addRow(QString(), brokerProblem);
    form->addRow(QStringLiteral("&Meter name:"), meterName);
    form->addRow(QStringLiteral("&CA file:"), caRow);
    form->addRow(QStringLiteral("Pass&word:"), password);
    form->addRow(QString(), passwordNote);
    form->addRow(QStringLiteral("Status:"), status);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // ok_ is kept so that check() can enable and disable it.
    ok_ = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(480);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browseCaFile, &QPushButton::clicked, this, &PublishingDialog::browse);
    connect(enabled, &QCheckBox::toggled, this, &PublishingDialog::check);
    // The CA file and password fields are not connected, so editing them never changes whether OK
    // is enabled.
    for (QLineEdit* field : { broker, meterName })
        connect(field, &QLineEdit::textChanged, this, &PublishingDialog::check);
    // Run once so that the initial values already show their problem and OK state before anything
    // is typed.
    check();
}

PublishingDialog::Values PublishingDialog::values() const
{
    Values out;
    out.choice.on = enabled->isChecked();
    out.choice.broker = broker->text().trimmed();
    out.choice.meterName = meterName->text().trimmed();
    out.choice.caFile = caFile->text().trimmed();
    // Unlike the other fields, the password is not trimmed, so leading and trailing spaces stay
    // part of it.
    out.password = password->text();
    return out;
}

void PublishingDialog::setStatus(const QString& text)
{
    status->setText(text);
}

void PublishingDialog::check()
{
    const Values v = values();
    QString problem;
    // Off with nothing typed is fine; anything typed must be usable.
    if (v.choice.on || !v.choice.broker.isEmpty() || !v.choice.meterName.isEmpty())
        WindowPublishing::settingsFor(v.choice, QString(), port_, &problem);
    brokerProblem->setText(problem);
    brokerProblem->setVisible(!problem.isEmpty());
    ok_->setEnabled(problem.isEmpty());
}

void PublishingDialog::browse()
{
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("CA certificates"),
        caFile->text(), QStringLiteral("Certificates (*.pem *.crt *.cer);;All files (*)"));
    // A cancelled dialog returns an empty name, which leaves the field as it was. The dialog
    // starts at the field's current text.
    if (!chosen.isEmpty())
        caFile->setText(chosen);
}
