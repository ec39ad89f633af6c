#pragma once

#include "app/app_settings.h"
#include "app/settings_store.h"

#include <QObject>
#include <QTimer>

#include <memory>

class TFCOMM;
class WindowNotice;

/**
 * Keeps the window's settings between runs: restores them into the controls
 * at start, saves them (shortly after) whenever one of them changes, and
 * puts them all back to the window's defaults on Reset. The defaults are the
 * controls' state when this is made, with the decimal mark of the locale.
 * Trouble with the file is told once, through @p notice, and never stops the
 * program.
 */
class WindowSettings : public QObject {
    Q_OBJECT
public:
    WindowSettings(TFCOMM& window, std::unique_ptr<SettingsStore> store, WindowNotice& notice);
    ~WindowSettings() override;

    /** Reads the file and sets the controls from it. */
    void restore();
    /** Every setting back to its default; the file then holds the defaults. */
    void resetToDefaults();
    /** The settings as the controls hold them now. */
    AppSettings current() const;
    /** The window's defaults. */
    const AppSettings& defaults() const { return defaults_; }
    /** Writes the file now if a change is waiting. */
    void flush();
    SettingsStore& store() { return *store_; }
    /** Publishing as remembered; no control holds it. */
    const PublishingChoice& publishing() const { return publishing_; }
    /** Remembers @p choice (saved shortly after, as the controls are). */
    void setPublishing(const PublishingChoice& choice);

signals:
    /** Publishing was set from the file or back to its default (restore, Reset). */
    void publishingApplied(const PublishingChoice& choice);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const AppSettings& s);
    void changed();
    void save();
    void tell(const QString& problem);

    TFCOMM& window_;
    std::unique_ptr<SettingsStore> store_;
    WindowNotice& notice_;
    AppSettings defaults_;
    QString port_; ///< the remembered port; the simulated meter leaves it as it is
    std::optional<QPoint> position_; ///< where the window was last seen
    PublishingChoice publishing_;
    QTimer saveTimer_;
    bool applying_ = false;
    bool told_ = false;
};
