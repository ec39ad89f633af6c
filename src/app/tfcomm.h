#pragma once

#include "app/caption_gap_check_box.h"
#include "app/chart_area.h"
#include "app/connection_area.h"
#include "app/display_area.h"
#include "app/files_area.h"
#include "app/graphic_save.h"
#include "app/limits_area.h"
#include "app/message_asker.h"
#include "app/record_file_dialogs.h"
#include "app/recording_area.h"
#include "app/records_grid_view.h"
#include "app/usb_area.h"
#include "app/window_geometry.h"
#include "app/window_notice.h"
#include "base/build_variant.h"
#include "base/count_profile.h"
#include "link/hid/hid_platform.h"
#include "link/serial_port_listing.h"
#include "records/view/job_runner.h"
#include "records/view/trend_chart_widget.h"
#include "session/meter_session.h"
#include "session/reading_pipeline.h"

#include <QMainWindow>
#include <QMessageBox>

#include <functional>
#include <memory>
#include <optional>

class ChartPager;
class FileDialogPlaces;
class MeterSimulatorProcess;
class WindowSettings;
class WindowPublishing;
struct PublishingChoice;
class LinkHealthView;
class SerialLinkSupervisor;
class ExclusiveToggleGroup;
class HelpMenu;
class Journal;
class RecordsJournal;
struct FileOutcome;
class UsbCableLink;
class QAction;
class QDateTime;
class QPushButton;
class QTimer;
class ReadingLog;
class RecordsGridColumns;
class RecordsGridPace;
class RepaintPacer;
class RecordsTableSink;

class TComPortDriver;
class TrendWindow;

/**
 * The program's one window, `FCOMM`: a face over the meter session, which
 * owns the links, the reading path, the timers and the journal. The window
 * binds its widgets to the session's setters and shows what its signals
 * tell; the logic itself lives in the subsystem libraries.
 *
 * The controls belong to the window's parts, one for each area
 * (connection(), usb(), display(), limits(), recording(), files(), chart()):
 * each part builds its controls, named as the window's design names them
 * (their objectName is the same), where window_geometry.h places them. The
 * handlers stay on the window, each area's in its own tfcomm_*.cpp file,
 * and bind the parts' controls to the session.
 */
class TFCOMM : public QMainWindow {
    Q_OBJECT
public:
    /** Client area of the window, fixed. */
    static constexpr int ClientWidth = windowgeometry::ClientWidth;
    static constexpr int ClientHeight = windowgeometry::ClientHeight;
    /** Outer width the layout rule works from: client width plus the fixed border. */
    static constexpr int BorderWidth = windowgeometry::BorderWidth;

    /**
     * Designed question of "EXIT", ending in a full-width question mark where
     * the message box's font, or a fallback of it, can draw one, else in "?".
     */
    static QString exitQuestionText();
    /** The same for a box drawn in @p font. */
    static QString exitQuestionText(const QFont& font);
    /** The exit question, with the line counting @p unsaved rows when there are any. */
    static QString exitQuestion(qint64 unsaved);
    /** Question of Record New when @p unsaved rows would be deleted. */
    static QString recordNewQuestion(qint64 unsaved);
    /** Question of Open when @p unsaved rows would be dropped. */
    static QString openQuestion(qint64 unsaved);

    /**
     * Builds the window and runs FormCreate.
     * @param variant the build variant; tests hand in other combinations
     * @param asker shows the message boxes (start-up failures included);
     *        null gives the real dialogs
     * @param hidPlatform the HID services the USB link uses; null gives the
     *        Linux ones (tests hand in a fake)
     */
    explicit TFCOMM(const BuildVariant& variant = BuildVariant::shipped(),
        std::unique_ptr<MessageAsker> asker = nullptr, std::unique_ptr<HidPlatform> hidPlatform = nullptr,
        QWidget* parent = nullptr);
    ~TFCOMM() override;

    const BuildVariant& variant() const { return session_->pipeline().variant(); }
    const CountProfile& countProfile() const { return session_->pipeline().countProfile(); }
    ReadingState& reading() { return session_->pipeline().reading(); }
    EvaluationState& evaluation() { return session_->pipeline().evaluation(); }
    PanelModel& panelModel() { return session_->pipeline().panel(); }
    EvaluationView& evaluationView() { return session_->pipeline().view(); }
    FrameAssembler& framer() { return session_->pipeline().framer(); }
    FrameLog& Memo1() { return session_->pipeline().frameLog(); }
    /** The reading path the window shows: framer, decoders, evaluation, log and chart. */
    ReadingPipeline& pipeline() { return session_->pipeline(); }
    /** The meter session the window is a face of. */
    MeterSession& session() { return *session_; }

    /** Which receive handler start-up bound to COMM2: "H40VRData", "H20VRData" or empty. */
    QString boundFramer() const { return boundFramer_; }
    /** Value axis range last set on the trend chart (start-up, decoders). */
    double chartAxisMax() const { return chartAxisMax_; }
    double chartAxisMin() const { return chartAxisMin_; }
    /** Sets the trend chart's value axis range. */
    void setChartAxisRange(double max, double min);

    /** Replaces how message boxes are shown (tests answer them). */
    void setMessageAsker(std::unique_ptr<MessageAsker> asker);
    /** Replaces what ending the program does (tests record it). */
    void setTerminateHandler(std::function<void()> terminate);
    /** Replaces the record file dialogs (tests answer them). */
    void setRecordFileDialogs(std::unique_ptr<RecordFileDialogs> dialogs);
    /** Replaces how long file commands run with progress and Cancel (tests script them). */
    void setJobRunner(std::unique_ptr<JobRunner> runner);
    /** Replaces the dialog of Graphic › Save (tests answer it). */
    void setGraphicSaveDialog(std::unique_ptr<GraphicSaveDialog> dialog);

    /** Shows a message box with an OK button and waits for it. */
    void showMessage(QMessageBox::Icon icon, const QString& text);
    /**
     * Reports an error met while handling received data, without waiting:
     * one non-modal box, reused, so a flood of bad frames can neither pile up
     * boxes nor stall the link.
     */
    void showReadingError(const QString& text);
    /** The reading-path notice, for tests. */
    WindowNotice& readingNotice() { return *readingNotice_; }
    /** Says what a record command did ("Record deleted") without waiting, for tests. */
    WindowNotice& recordNotice() { return *recordNotice_; }
    /** The warning shown while the journal cannot be written, for tests. */
    WindowNotice& journalNotice() { return *journalNotice_; }
    /** The journal of logged rows. */
    Journal& journal() { return session_->journal(); }
    RecordsJournal& recordsJournal() { return session_->recordsJournal(); }
    /** Text of the journal warning for @p path and the system's @p reason. */
    static QString journalWarningText(const QString& path, const QString& reason);
    /**
     * Asks once whether rows a crashed or killed run never saved should come
     * back, and restores or discards them. Runs by itself when the event loop
     * starts after construction.
     */
    void offerRecovery();

    // ---- The window's parts: each builds and holds its controls ------------------
    /** Port panels, link toggles, decimal mark, exits, link icons; "ComSetup", "Connect", "Exit". */
    ConnectionArea& connection() { return connection_; }
    const ConnectionArea& connection() const { return connection_; }
    /** The USB cable's controls, out of sight. */
    UsbArea& usb() { return usb_; }
    const UsbArea& usb() const { return usb_; }
    /** The virtual LCD, the extremes and the gauge panel with "OL !!". */
    DisplayArea& display() { return display_; }
    const DisplayArea& display() const { return display_; }
    /** The limits panel: limit editors, measured value and verdict. */
    LimitsArea& limits() { return limits_; }
    const LimitsArea& limits() const { return limits_; }
    /** Log options, "Record New", the records grid and table; "Record". */
    RecordingArea& recording() { return recording_; }
    const RecordingArea& recording() const { return recording_; }
    /** Open, Save and Print of the log row, and the keys for Open and Print. */
    FilesArea& files() { return files_; }
    const FilesArea& files() const { return files_; }
    /** The trend chart, its trend window button; "Graphic". */
    ChartArea& chart() { return chart_; }
    const ChartArea& chart() const { return chart_; }
    /** The Help menu after the window's own menus: the manual (F1) and About. */
    HelpMenu* helpMenu() const { return helpMenu_; }

    // ---- Timers: the session's ----------------------------------------------------------
    QTimer* ConTimer = nullptr; ///< 100 ms: link icon and USB watchdog
    QTimer* Trecord = nullptr; ///< 1000 ms: sampling interval countdown

    // ---- Subsystem objects --------------------------------------------------------------
    TComPortDriver* COMM2 = nullptr; ///< serial driver, the session's

    // ---- Handlers: start-up (tfcomm_startup.cpp) ----------------------------------------
    void FormCreate();

    // ---- Handlers: serial connection control (tfcomm_connection.cpp) ------------------------
    void COM11Click();
    void COM21Click();
    void COM31Click();
    void COM41Click();
    void BTCon1Click();
    void BtDiscon1Click();
    void COMConClick();
    void ConTimerTimer();
    /** Keeps the started serial link alive across unplugging; the session's. */
    SerialLinkSupervisor* serialLink() { return &session_->serialLink(); }

    // ---- Detected serial devices in "ComSetup" (tfcomm_ports.cpp) ----------------------------
    /** Lists the serial devices present now below the COMn items; runs as the menu opens. */
    void refreshDetectedPorts();
    /** The detected-device items of "ComSetup", as the last refresh made them. */
    const QList<QAction*>& detectedPortItems() const { return detectedPortItems_; }
    /** Makes @p entry the chosen port: the panel shows its short name, the hint its path. */
    void chooseDetectedPort(const SerialPortEntry& entry);
    /** Replaces where the detected devices come from (tests). */
    void setPortListing(std::function<std::vector<SerialPortEntry>()> listing);

    /** The serial link's and the USB cable's non-blocking notices, for tests. */
    WindowNotice& linkNotice() { return *linkNotice_; }
    WindowNotice& usbNotice() { return *usbNotice_; }
    /** Tells that other programs read the serial port too, for tests. */
    WindowNotice& readersNotice() { return *readersNotice_; }
    /** Tells that an open serial port brings no meter data, for tests. */
    WindowNotice& silenceNotice() { return *silenceNotice_; }
    /** Whether the reading on screen is shown as stale (a link went away since it came). */
    bool readingShownStale() const;
    /** Whether the reading on screen is drawn faded: stale, or no link started. */
    bool readingShownFaded() const;

    // ---- The simulated meter (tfcomm_simulated.cpp) ------------------------------------------
    /** Chooses the simulated meter as the port; START runs the simulator and reads it. */
    void chooseSimulatedMeter();
    bool simulatedMeterChosen() const { return simulatedChosen_; }
    /** The simulator the simulated meter runs; tests point it at the built program. */
    MeterSimulatorProcess& meterSimulator() { return *simulator_; }
    /** What --demo does: the simulated meter, connected. */
    void startDemo();

    // ---- Settings kept between runs (tfcomm_settings.cpp) ----------------------------------------
    WindowSettings& windowSettings() { return *settings_; }
    /** Tells trouble with the settings file, once, without waiting. */
    WindowNotice& settingsNotice() { return *settingsNotice_; }
    /** Where each file dialog was last used. */
    FileDialogPlaces& dialogPlaces() { return *dialogPlaces_; }
    /** "COM1".."COM4" or the chosen device's path. */
    QString chosenPort() const;
    /**
     * Chooses a remembered port: "COMn", or a device path, which stays chosen
     * and is shown as absent when no such device is present.
     */
    void restorePort(const QString& port);
    /** Where the window opens when first shown; none: centred on the screen. */
    void setStartPosition(std::optional<QPoint> position) { startPosition_ = position; }
    /** Centres the window on its screen. */
    void centre();
    /** Asks, then puts every setting back to its default. */
    void ResetSettings1Click();

    // ---- Publishing readings to an MQTT broker (tfcomm_publishing.cpp) ---------------------------
    /** Opens the publishing dialog without waiting for it; OK applies it and publishing starts anew. */
    void Publishing1Click();
    WindowPublishing& publishing() { return *publishing_; }
    /** The one notice about publishing (the broker lost, refusing, back; a refused password file). */
    WindowNotice& publishingNotice() { return *publishingNotice_; }
    /** Where the MQTT password is kept: beside the settings file, readable by the user only. */
    QString brokerPasswordPath() const;

signals:
    /** The user (or a restore) chose another port. */
    void portChosen();

public:
    // ---- USB cable link (tfcomm_usb.cpp) --------------------------------------------------------
    void USBConClick();
    void SetFeatureClick();
    void ReadBtnClick();
    void ClearBtnClick();
    void InfoBtnClick();
    /** The USB link with `HidCtl`; null only when another HID controller already existed. */
    UsbCableLink* usbLink() { return session_->usbLink(); }
    // ---- Handlers: frame decoding (tfcomm_decode.cpp) ---------------------------------------
    /** Decodes the mode frame in FrameText and evaluates it. */
    void LcdDisplay40V();
    /** Decodes the segment frame in FrameText and evaluates it. */
    void LcdDisplay20V();

    // ---- Handlers: reading log and trend chart (tfcomm_records.cpp) ---------------------------
    ChartPager& chartPager();
    ReadingLog& readingLog();
    void INDataToTable();
    void RecordNewClick();
    void N10001Click();
    void N50001Click();
    void N100001Click();
    void N500001Click();
    void N1000001Click();
    void limitessClick();
    void RecordSITimeChange();
    void TrecordTimer();
    void BtFirstClick();
    void BTPreviousClick();
    void BtNextClick();
    void BTlastClick();
    void DELDATAClick();
    void BtNewClick();
    void BtSaveClick();
    void ShowSeries(int index);
    void btFillClick();
    void FillClick();
    void MaxrecordExit();
    void TbFdClick();
    /** Graphic "Trend window…" and the button beside Enlarge: shows the trend window beside this one. */
    void TrendWindowClick();

    // ---- Handlers: window (tfcomm.cpp) and exits (tfcomm_exits.cpp) ----------------------------
    void BitBtn1Click();
    void BtExit1Click();
    void FormResize();
    void KDResize();

    // ---- Handlers: record files and printing (tfcomm_files.cpp) -----------------------------
    void saveasClick();
    void SpeedButton2Click();
    void BtPrintClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void connectRecordFiles();
    // Desktop conventions (tfcomm_desktop.cpp).
    void addDesktopConventions();
    void addMenuKeys();
    void makeColoursReadable();
    void showVerdictColour(const QColor& colour);
    void arrangeKeyboard();
    void addControlTips();
    void buildTrendControls();
    void showFileOutcome(const FileOutcome& outcome);
    void buildHiddenControls(QWidget* client);
    void buildMenus();
    void connectConnectionControl();
    void choosePort(int port);
    QPushButton* visiblePortPanel() const;
    void showPortHint();
    void serialLinkLost(const QDateTime& when);
    void serialLinkReopened(const QDateTime& when);
    void clearSerialLoss();
    void usbCableLost(const QDateTime& when);
    void usbCableRestored(const QDateTime& when);
    void clearUsbLoss();
    /** Fades the reading while no link is started. */
    void showWhetherStopped();
    /** Starts the simulator when it is the chosen port; false (and told) when it cannot run. */
    bool startSimulatorIfChosen();
    void stopSimulator();
    /** Another port was chosen: the simulated meter is no longer. */
    void leaveSimulatedMeter();
    static QString simulatedMeterHint();
    void buildSimulatedMeter();
    void buildSettings();
    void buildPublishing();
    /** Publishes as @p choice says, with the kept password. */
    void applyPublishing(const PublishingChoice& choice);
    void setReviewButtonsEnabled(bool enabled);
    void buildUsbLink(QWidget* client, std::unique_ptr<HidPlatform> platform);
    void connectRecording();
    void chooseRecordLimit(QAction* item);
    void connectDecoding();
    /** Fills in the evaluator's hooks; each area adds the hooks it serves. */
    void bindEvaluatorHooks();
    /** Pushes the decimal mark, limits and alarm switches into the session, now and on every change. */
    void bindReadingSettings();
    void showLinkActive();
    void showEvaluationView();
    void evaluationViewChanged();
    void setUpRecordsGrid();

    void buildJournal();
    void startJournal();

    /** Rows the records table holds that were never saved. */
    int unsavedRecordCount() const;
    /**
     * Asks a question that drops the unsaved rows, No by default; @p textFor
     * gives its text for a count, which follows the rows logged while it stands.
     */
    QMessageBox::StandardButton askToDropUnsaved(
        QMessageBox::Icon icon, const std::function<QString(qint64 unsaved)>& textFor);
    /** Asks the exit question when unsaved rows would be lost; true when the program may end. */
    bool mayDropUnsavedOnExit();
    /** Closes the records table and ends the program. */
    void closeRecordsAndTerminate();

    // Start-up steps, in FormCreate's order.
    void cs123();
    void startCountProfile();
    void startLastUnit();
    void openRecordsTable();
    void startLogState();
    void startChartSeries();
    void showFilledOrLine();
    void applyVariantOptions();
    void applyCountProfile();
    void startChartAxis();

    // ---- Subsystem objects ---------------------------------------------------------------------
    std::unique_ptr<RecordsTableSink> recordSink_; ///< outlives the session, whose log writes into it
    std::unique_ptr<MeterSession> session_;

    // ---- The window's parts ----------------------------------------------------------------------
    ConnectionArea connection_;
    UsbArea usb_;
    DisplayArea display_;
    LimitsArea limits_;
    RecordingArea recording_;
    FilesArea files_;
    ChartArea chart_;

    // ---- Window state ----------------------------------------------------------------------------
    ExclusiveToggleGroup* connectGroup_ = nullptr;
    int comPort_ = 1;
    std::unique_ptr<MessageAsker> asker_;
    std::unique_ptr<FileDialogPlaces> dialogPlaces_; ///< outlives the dialogs that remember into it
    std::unique_ptr<RecordFileDialogs> fileDialogs_;
    std::unique_ptr<JobRunner> jobRunner_ = std::make_unique<ProgressJobRunner>();
    std::unique_ptr<GraphicSaveDialog> graphicDialog_ = std::make_unique<QtGraphicSaveDialog>();
    std::function<void()> terminate_;
    WindowNotice* readingNotice_ = nullptr;
    WindowNotice* recordNotice_ = nullptr;
    RecordsGridColumns* gridColumns_ = nullptr;
    WindowNotice* linkNotice_ = nullptr;
    WindowNotice* usbNotice_ = nullptr;
    WindowNotice* readersNotice_ = nullptr;
    WindowNotice* silenceNotice_ = nullptr;
    LinkHealthView* linkView_ = nullptr;
    QAction* detectedSeparator_ = nullptr;
    QList<QAction*> detectedPortItems_;
    std::function<std::vector<SerialPortEntry>()> portListing_;
    WindowNotice* journalNotice_ = nullptr;
    QString journalStartMessage_; ///< a damaged journal set aside at start, told once the window is up
    HelpMenu* helpMenu_ = nullptr;
    bool recoveryOffered_ = false;
    bool centred_ = false;
    std::optional<QPoint> startPosition_;
    WindowSettings* settings_ = nullptr;
    WindowNotice* settingsNotice_ = nullptr;
    WindowPublishing* publishing_ = nullptr; ///< deleted before the session, whose journal it writes
    WindowNotice* publishingNotice_ = nullptr;
    MeterSimulatorProcess* simulator_ = nullptr;
    bool simulatedChosen_ = false;
    /** The evaluation's texts changed since the display's last pass. */
    bool evaluationTextsChanged_ = false;
    RecordsGridPace* gridPace_ = nullptr;

    TrendWindow* trendWindow_ = nullptr; ///< made when first asked for
    QString boundFramer_;
    double chartAxisMax_ = 4100;
    double chartAxisMin_ = -4100;
};
