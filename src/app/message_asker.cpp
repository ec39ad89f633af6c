/*
 * Shows modal message boxes titled with the program title. ask() returns the button exec()
 * reports. askToDrop() offers Yes and No with No as the default and Escape answer. While the box
 * is open it re-reads the text on each change that watch reports, then ends that connection once
 * answered.
 */
#include "app/message_asker.h"

#include "base/application_names.h"

QMessageBox::StandardButton DialogMessageAsker::ask(
    QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, appnames::programTitle(), text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton DialogMessageAsker::askToDrop(QWidget* parent, const DropQuestion& question)
{
    QMessageBox box(
        question.icon, appnames::programTitle(), question.text(), QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Readings go on arriving while the box stands: its count follows them.
    QMetaObject::Connection changes;
    if (question.watch)
        changes = question.watch([&box, &question] { box.setText(question.text()); });
    const int answer = box.exec();
    QObject::disconnect(changes);
    return answer == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
}
