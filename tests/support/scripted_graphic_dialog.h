#pragma once

#include "app/graphic_save.h"

#include <QStringList>

#include <deque>
#include <memory>

namespace testsupport {

/** Answers Graphic › Save's dialog from a queue (empty: cancelled) and notes what it proposed. */
class ScriptedGraphicDialog : public GraphicSaveDialog {
public:
    struct Script {
        std::deque<QString> names;
        QStringList suggested;
    };
    /** Shared with the test, still readable after the window took the dialog. */
    std::shared_ptr<Script> script = std::make_shared<Script>();

    QString fileName(QWidget*, const QString& suggested) override
    {
        script->suggested << suggested;
        if (script->names.empty())
            return {};
        QString name = script->names.front();
        script->names.pop_front();
        return name;
    }
};

} // namespace testsupport
