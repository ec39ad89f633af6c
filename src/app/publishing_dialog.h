#pragma once

#include "app/app_settings.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

/**
 * ComSetup › Publishing…: whether and where readings are published, as a
 * thin view over PublishingChoice and the password. The address and the
 * meter name are checked as typed, with the reason shown under them; OK
 * stays disabled while they cannot be published with.
 */
class PublishingDialog : public QDialog {
    Q_OBJECT
public:
    struct Values {
        PublishingChoice choice;
        QString password;
    };

    /**
     * @param port the port read now, for the default meter name
     * @param passwordPlace where the password is kept, told under its field
     */
    PublishingDialog(
        const Values& values, const QString& port, const QString& passwordPlace, QWidget* parent);

    Values values() const;
    /** Shows where publishing stands. */
    void setStatus(const QString& text);
    /** The OK button, for tests. */
    QPushButton* okButton() const { return ok_; }

    QCheckBox* enabled = nullptr;
    QLineEdit* broker = nullptr;
    QLabel* brokerProblem = nullptr; ///< why the address or meter name cannot be used; empty when they can
    QLineEdit* meterName = nullptr;
    QLineEdit* caFile = nullptr;
    QPushButton* browseCaFile = nullptr;
    QLineEdit* password = nullptr;
    QLabel* passwordNote = nullptr;
    QLabel* status = nullptr;

private:
    void check();
    void browse();

    QString port_;
    QPushButton* ok_ = nullptr;
};
