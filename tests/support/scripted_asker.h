#pragma once

#include "app/message_asker.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

/**
 * Answers the window's message boxes without showing them: records every box
 * asked and replies from a queue (or with the first offered button).
 */
class ScriptedAsker : public MessageAsker {
public:
    struct Asked {
        QMessageBox::Icon icon;
        QString text; ///< as the box said it at the moment of the answer
        QMessageBox::StandardButtons buttons;
        /** Enter's and Escape's answer; NoButton where the box chooses for itself. */
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
        QString firstText; ///< as the box said it when it opened
    };

    /** Shared log, still readable after the window took the asker. */
    std::shared_ptr<std::vector<Asked>> asked = std::make_shared<std::vector<Asked>>();
    std::shared_ptr<std::deque<QMessageBox::StandardButton>> answers
        = std::make_shared<std::deque<QMessageBox::StandardButton>>();
    /** Runs while a box is "open", to act as events arriving meanwhile. */
    std::function<void()> whileOpen;

    QMessageBox::StandardButton ask(
        QWidget*, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) override
    {
        asked->push_back({ icon, text, buttons, QMessageBox::NoButton, QMessageBox::NoButton, text });
        if (whileOpen)
            whileOpen();
        if (!answers->empty()) {
            const auto a = answers->front();
            answers->pop_front();
            return a;
        }
        for (int bit = 0; bit < 32; ++bit) {
            const auto b = static_cast<QMessageBox::StandardButton>(1u << bit);
            if (buttons.testFlag(b))
                return b;
        }
        return QMessageBox::NoButton;
    }

    /**
     * A question that drops something: its text follows the changes it
     * watches while whileOpen runs; unanswered, it gets its default, No.
     */
    QMessageBox::StandardButton askToDrop(QWidget*, const DropQuestion& question) override
    {
        const QString first = question.text();
        asked->push_back({ question.icon, first, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
            QMessageBox::No, first });
        const std::size_t index = asked->size() - 1;
        QMetaObject::Connection changes;
        if (question.watch) {
            changes
                = question.watch([log = asked, index, &question] { (*log)[index].text = question.text(); });
        }
        if (whileOpen)
            whileOpen();
        QObject::disconnect(changes);
        QMessageBox::StandardButton answer = QMessageBox::No;
        if (!answers->empty()) {
            answer = answers->front();
            answers->pop_front();
        }
        return answer == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
    }
};

} // namespace testsupport
