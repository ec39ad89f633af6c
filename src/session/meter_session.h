#pragma once

#include "base/build_variant.h"
#include "records/record_sink.h"
#include "session/reading_pipeline.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class HidPlatform;
class Journal;
class RecordsJournal;
class SerialLinkSupervisor;
struct SerialOpenError;
class TComPortDriver;
class UsbCableLink;

/**
 * One meter session: the link to the meter (the serial port kept alive by
 * its supervisor, or the USB cable), the reading pipeline, the connection
 * and sampling timers, and the journal the logged rows go into.
 *
 * The window and the headless logger are faces over it: they hand in their
 * settings through the setters, give the rows a place to go
 * (setRecordSink), start and stop the links, and show what the signals tell.
 * Nothing here reads a widget.
 *
 * Runs on the UI thread; the links hand their bytes over on it.
 */
class MeterSession : public QObject {
    Q_OBJECT
public:
    enum class Transport { Serial, Usb };
    Q_ENUM(Transport)

    /** The connection timer's tick: the link icon and the cable watchdog. */
    static constexpr int ConnectionTickMs = 100;
    /** The sampling timer's tick: counts the sampling interval down. */
    static constexpr int SampleTickMs = 1000;

    /**
     * A session for @p variant: the count profile, the framer and the serial
     * speed follow the variant. The journal is made, not opened; its logs
     * carry @p variantName, or the variant's own name when it is empty.
     */
    explicit MeterSession(
        const BuildVariant& variant, const QString& variantName = QString(), QObject* parent = nullptr);
    ~MeterSession() override;

    ReadingPipeline& pipeline() { return pipeline_; }
    const VariantSettings& settings() const { return pipeline_.settings(); }

    // ---- Rows and the journal -------------------------------------------------
    /**
     * Where logged rows go (the window's records table, the logger's output);
     * @p sink must outlive the session or be replaced first. Without one,
     * rows go nowhere.
     */
    void setRecordSink(RecordSink* sink) { target_ = sink; }
    Journal& journal() { return *journal_; }
    RecordsJournal& recordsJournal() { return *recordsJournal_; }

    // ---- Serial port --------------------------------------------------------------
    TComPortDriver& serialDriver() { return *driver_; }
    SerialLinkSupervisor& serialLink() { return *serialLink_; }
    /**
     * Opens the chosen port and keeps it open across losses; the journal
     * notes it as the rows' source. False when it cannot be opened: see
     * serialLink().openError().
     */
    bool startSerial();
    /** Closes the port; the journal commits what it holds. */
    void stopSerial();

    // ---- USB cable -----------------------------------------------------------------
    /**
     * Makes the USB cable link on @p platform (null: the Linux one), which
     * lists the HID devices at once. Throws EControllerError when another
     * HID controller exists; the session then has no USB link.
     */
    void openUsb(std::unique_ptr<HidPlatform> platform = nullptr);
    /** The USB cable link; null before openUsb() or when it failed. */
    UsbCableLink* usbLink() { return usbLink_.get(); }
    /**
     * Takes up the selected cable. The journal notes the cable as the rows'
     * source when it runs; usbStopped() tells when it could not.
     */
    void startUsb();
    /** Lets the cable go; the journal commits what it holds. */
    void stopUsb();
    /** Whether the cable was started and has not stopped since. */
    bool usbStarted() const;
    /** Stops the timers, closes the port and lets the cable go, at the end of a run. */
    void stopLinks();

    // ---- Timers ---------------------------------------------------------------------
    QTimer& connectionTimer() { return connectionTimer_; }
    QTimer& sampleTimer() { return sampleTimer_; }
    /** Starts the connection and sampling timers. */
    void startTimers();
    void stopTimers();
    /**
     * A tick of the connection timer: after two ticks without a decoded
     * frame the cable watchdog looks at the link and linkIdle() is told.
     */
    void connectionTick();
    /** A tick of the sampling timer. */
    void sampleTick();

    // ---- Settings ---------------------------------------------------------------------
    /** The limits readings are judged by ("Pass" between them), as typed. */
    void setHighLimitText(const QString& text);
    void setLowLimitText(const QString& text);
    /** The over-range alarm switches and their limits, in counts. */
    void setHighAlarm(bool on);
    void setLowAlarm(bool on);
    void setHighAlarmLimit(float limit);
    void setLowAlarmLimit(float limit);
    /** The decimal mark of value texts: "." when true, "," when false. */
    void setDecimalPointIsDot(bool dot) { pipeline_.setDecimalPointIsDot(dot); }
    /** Whether rows are logged at the sampling interval only. */
    void setSampling(bool on);
    /** The sampling interval in seconds, as typed; the countdown is left as it is. */
    void setIntervalText(const QString& text);
    /** The same, reloading the countdown; throws std::invalid_argument for a text that is no number. */
    void changeIntervalText(const QString& text);
    /** Whether a reading equal to the last logged one is logged again (true) or left out. */
    void setLogRepeats(bool on);
    /** Rows logged at most before the log stops. */
    void setRecordLimit(qint32 limit);

signals:
    /** @p count bytes came in from the serial port, on their way to the framer. */
    void serialBytesReceived(qsizetype count);
    /** A frame was decoded and evaluated: a reading. */
    void readingDecoded();
    /** The reading log appended @p row and its sink took it. */
    void rowLogged(const LoggedRow& row);
    /** Handling a frame failed (a table that refuses rows); the link goes on. */
    void readingError(const QString& text);
    /** No frame was decoded for two connection ticks. */
    void linkIdle();
    /** The link went away; it is taken up again when the device comes back. */
    void linkLost(MeterSession::Transport transport, const QDateTime& when);
    /** The link is back; bytes from before the gap are forgotten. */
    void linkBack(MeterSession::Transport transport, const QDateTime& when);
    /** The serial device is back but cannot be opened, or another device took its place. */
    void serialReopenFailed(const SerialOpenError& error);
    /** Trouble with the cable, to be told without holding anyone up. */
    void usbProblem(const QString& text);
    /** A message about the cable the user must confirm (no cable, a silent meter). */
    void usbInformation(const QString& text);
    /** The cable stopped by itself: no cable, no access, or a meter that sent nothing. */
    void usbStopped();
    /** The cable was taken up (true) or let go (false) at a start or stop. */
    void usbRunningChanged(bool running);
    /** The frame text of the last frame from the cable. */
    void usbFrameText(const QString& text);

private:
    /** Hands rows to the face's sink and tells of each one taken. */
    class ForwardingSink : public RecordSink {
    public:
        explicit ForwardingSink(MeterSession& session)
            : session_(session)
        {
        }
        void appendRecord(const LoggedRow& row) override;
        bool hasRecords() const override;
        void emptyRecords() override;
        void restoreRecord(const LoggedRow& row) override;

    private:
        MeterSession& session_;
    };

    RecordSink* target_ = nullptr;
    ForwardingSink sink_ { *this };
    std::unique_ptr<Journal> journal_;
    std::unique_ptr<RecordsJournal> recordsJournal_;
    ReadingPipeline pipeline_;
    std::unique_ptr<TComPortDriver> driver_;
    std::unique_ptr<SerialLinkSupervisor> serialLink_;
    std::unique_ptr<HidPlatform> hidPlatform_; ///< outlives the cable link
    std::unique_ptr<UsbCableLink> usbLink_;
    QTimer connectionTimer_;
    QTimer sampleTimer_;
};
