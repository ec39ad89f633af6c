#pragma once

#include <QMessageBox>
#include <QMetaObject>
#include <QString>

#include <functional>

/**
 * A question whose Yes gives something up (unsaved rows): Yes and No, with
 * No as the default button and as the answer of Escape, so that a stray
 * Enter keeps what would be lost. Its text is read when the box opens and
 * again each time watch() reports a change while the box stands, so what
 * the box says at the moment of the answer is what the answer acts on.
 */
struct DropQuestion {
    QMessageBox::Icon icon = QMessageBox::Question;
    /** The question as it stands now. */
    std::function<QString()> text;
    /**
     * Connects its argument to whatever changes the text and returns the
     * connection, which the asker ends with the box. Empty: the text is fixed.
     */
    std::function<QMetaObject::Connection(std::function<void()>)> watch;
};

/**
 * Shows the window's message boxes. The window asks through this interface so
 * that tests can answer questions without a modal box blocking them.
 */
class MessageAsker {
public:
    virtual ~MessageAsker() = default;

    /**
     * Shows a box with the program's title and waits for an answer.
     * @return the button chosen (the default button when closed otherwise).
     */
    virtual QMessageBox::StandardButton ask(
        QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)
        = 0;

    /**
     * Asks @p question and waits; Yes or No. Whoever overrides ask() alone
     * gets the question's text as it was when asked.
     */
    virtual QMessageBox::StandardButton askToDrop(QWidget* parent, const DropQuestion& question)
    {
        return ask(parent, question.icon, question.text(), QMessageBox::Yes | QMessageBox::No)
                == QMessageBox::Yes
            ? QMessageBox::Yes
            : QMessageBox::No;
    }
};

/** The real boxes: a modal QMessageBox per call. */
class DialogMessageAsker : public MessageAsker {
public:
    QMessageBox::StandardButton ask(QWidget* parent, QMessageBox::Icon icon, const QString& text,
        QMessageBox::StandardButtons buttons) override;
    QMessageBox::StandardButton askToDrop(QWidget* parent, const DropQuestion& question) override;
};
