/*
 * Saves the window's controls through the store and restores them. Every watched control signal,
 * the port choice, the dialog places and window moves call changed(), which restarts a single-shot
 * timer, so save() writes current() once the changes pause. apply() pushes a whole AppSettings
 * into the controls with applying_ set, so the signals it raises schedule no save; restore() and
 * resetToDefaults() go through it and then write at once. Only the first store problem of a run
 * reaches the notice.
 */
#include "app/window_settings.h"

#include "app/file_dialog_places.h"
#include "app/tfcomm.h"
#include "app/window_notice.h"
#include "records/reading_log.h"
#include "records/view/trend_chart_widget.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

namespace {

// Changes come in bursts (typing, dragging the window): one write for each burst.
constexpr int SaveDelayMs = 300;

// current() and apply() index ReadingLog::limitItems() by the position of each action here, so the
// two lists are taken to run in the same order.
QList<QAction*> limitActions(const TFCOMM& w)
{
    return w.recording().limitItems();
}

void setText(QLineEdit* box, const QString& text)
{
    // Skipping an unchanged text keeps textChanged quiet, so no handler runs for a value that is
    // already shown.
    if (box->text() != text)
        box->setText(text); // the box's change handler passes it on
}

} // namespace

WindowSettings::WindowSettings(TFCOMM& window, std::unique_ptr<SettingsStore> store, WindowNotice& notice)
    : QObject(&window)
    , window_(window)
    , store_(std::move(store))
    , notice_(notice)
{
    // The defaults are the controls as they stand before restore() touches them; only the port,
    // the decimal mark, the dialog places and the position are set apart from that.
    defaults_ = current();
    defaults_.port = QStringLiteral("COM1");
    defaults_.decimalPoint = AppSettings::localeUsesDecimalPoint(QLocale());
    defaults_.dialogs.clear();
    defaults_.position.reset();
    port_ = defaults_.port;

    // Each changed() restarts this timer: with edits 100 ms apart it keeps being pushed back, and
    // one save follows 300 ms after the last edit.
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(SaveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, &WindowSettings::save);

    TFCOMM& w = window_;
    const auto onChange = [this] { changed(); };
    connect(&w, &TFCOMM::portChosen, this, [this] {
        // With the simulated meter chosen, the remembered port stays as it was, yet the choice
        // still schedules a save.
        if (!window_.simulatedMeterChosen())
            port_ = window_.chosenPort();
        changed();
    });
    for (QLineEdit* box : { w.limits().T1HI, w.limits().T1LO, w.recording().RecordSITime,
             w.chart().Chtshow->Setmax, w.chart().Chtshow->SetMin, w.chart().Chtshow->Maxrecord })
        connect(box, &QLineEdit::textChanged, this, onChange);
    const QList<QCheckBox*> switches { w.chart().Chtshow->SetMaxB, w.chart().Chtshow->SetMinB,
        w.recording().RecordSI, w.recording().RepeatSet, w.connection().checksystem,
        w.chart().Chtshow->BtFill };
    for (QCheckBox* box : switches)
        connect(box, &QCheckBox::toggled, this, onChange);
    for (QAction* item : limitActions(w))
        connect(item, &QAction::toggled, this, onChange);
    for (QToolButton* button : { w.chart().Chtshow->TbFd, w.chart().Chtshow->TbSx })
        connect(button, &QToolButton::clicked, this, onChange);
    connect(&w.dialogPlaces(), &FileDialogPlaces::changed, this, onChange);
    w.installEventFilter(this);
}

WindowSettings::~WindowSettings()
{
    flush();
}

AppSettings WindowSettings::current() const
{
    const TFCOMM& w = window_;
    AppSettings s;
    s.port = port_;
    s.highLimit = w.limits().T1HI->text();
    s.lowLimit = w.limits().T1LO->text();
    s.alarmMax = w.chart().Chtshow->Setmax->text();
    s.alarmMin = w.chart().Chtshow->SetMin->text();
    s.alarmMaxOn = w.chart().Chtshow->SetMaxB->isChecked();
    s.alarmMinOn = w.chart().Chtshow->SetMinB->isChecked();
    s.interval = w.recording().RecordSITime->text();
    s.intervalOn = w.recording().RecordSI->isChecked();
    s.repeat = w.recording().RepeatSet->isChecked();
    const QList<QAction*> limits = limitActions(w);
    // If several actions are checked, the last one's limit is kept; if none is, recordLimit keeps
    // its AppSettings default.
    for (qsizetype i = 0; i < limits.size(); ++i) {
        if (limits[i]->isChecked())
            s.recordLimit = ReadingLog::limitItems()[i].limit;
    }
    s.decimalPoint = w.connection().checksystem->isChecked();
    s.fill = w.chart().Chtshow->BtFill->isChecked();
    s.pointsPerPage = w.chart().Chtshow->Maxrecord->text();
    s.enlarged = !w.chart().Chtshow->TbSx->isHidden();
    s.dialogs = const_cast<TFCOMM&>(w).dialogPlaces().all();
    s.position = position_;
    s.publishing = publishing_;
    return s;
}

void WindowSettings::apply(const AppSettings& s)
{
    TFCOMM& w = window_;
    // Set while the controls are changed below, so the signals those changes raise start no save
    // timer.
    applying_ = true;
    port_ = s.port;
    w.restorePort(s.port);
    setText(w.limits().T1HI, s.highLimit);
    setText(w.limits().T1LO, s.lowLimit);
    setText(w.chart().Chtshow->Setmax, s.alarmMax);
    setText(w.chart().Chtshow->SetMin, s.alarmMin);
    w.chart().Chtshow->SetMaxB->setChecked(s.alarmMaxOn);
    w.chart().Chtshow->SetMinB->setChecked(s.alarmMinOn);
    setText(w.recording().RecordSITime, s.interval);
    w.recording().RecordSI->setChecked(s.intervalOn);
    w.recording().RepeatSet->setChecked(s.repeat);
    const QList<QAction*> limits = limitActions(w);
    for (qsizetype i = 0; i < limits.size(); ++i) {
        // Only an unchecked action whose limit matches is triggered, so a choice that already
        // matches is left alone and its handler does not run again.
        if (ReadingLog::limitItems()[i].limit == s.recordLimit && !limits[i]->isChecked())
            limits[i]->trigger();
    }
    w.connection().checksystem->setChecked(s.decimalPoint);
    if (w.chart().Chtshow->BtFill->isChecked() != s.fill) {
        w.chart().Chtshow->BtFill->setChecked(s.fill);
        w.btFillClick();
    }
    setText(w.chart().Chtshow->Maxrecord, s.pointsPerPage);
    // TbFdClick() switches the enlarged state, so it runs only on a mismatch: s.enlarged true
    // while TbSx is hidden calls it once, and true while TbSx shows does nothing.
    if (s.enlarged == w.chart().Chtshow->TbSx->isHidden())
        w.TbFdClick();
    w.dialogPlaces().setAll(s.dialogs);
    position_ = s.position;
    w.setStartPosition(s.position);
    publishing_ = s.publishing;
    applying_ = false;
    emit publishingApplied(publishing_);
}

void WindowSettings::setPublishing(const PublishingChoice& choice)
{
    if (publishing_ == choice)
        return;
    publishing_ = choice;
    changed();
}

void WindowSettings::restore()
{
    SettingsStore::Loaded loaded = store_->load(defaults_);
    apply(loaded.settings);
    if (!loaded.problem.isEmpty())
        tell(loaded.problem);
    // The decimal mark found from the locale is kept from the first start on.
    if (loaded.firstStart || !loaded.problem.isEmpty())
        save();
}

void WindowSettings::resetToDefaults()
{
    // Stopped first, so a pending write of the old values cannot land after the defaults.
    saveTimer_.stop();
    apply(defaults_);
    window_.setStartPosition(std::nullopt);
    window_.centre();
    // Cleared after centring, so no position is written below, whatever the centring move
    // recorded.
    position_ = std::nullopt;
    const QString problem = store_->clear();
    if (!problem.isEmpty())
        tell(problem);
    save();
}

void WindowSettings::changed()
{
    if (!applying_)
        saveTimer_.start();
}

void WindowSettings::flush()
{
    if (saveTimer_.isActive()) {
        saveTimer_.stop();
        save();
    }
}

void WindowSettings::save()
{
    const QString problem = store_->save(current());
    if (!problem.isEmpty())
        tell(problem);
}

void WindowSettings::tell(const QString& problem)
{
    // One notice a run: a file that cannot be written would say so at every change.
    if (told_)
        return;
    told_ = true;
    notice_.show(problem);
}

bool WindowSettings::eventFilter(QObject* watched, QEvent* event)
{
    // Moves while the window is hidden are not recorded.
    if (watched == &window_ && event->type() == QEvent::Move && window_.isVisible()) {
        position_ = window_.pos();
        changed();
    }
    return QObject::eventFilter(watched, event);
}
