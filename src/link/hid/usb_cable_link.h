#pragma once

#include "base/build_variant.h"
#include "link/hid/hid_handler.h"
#include "link/hid/hid_platform.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class THidDevice;
class THidDeviceController;

/**
 * The meter's USB cable as a transport: lists the HID devices through
 * the controller `HidCtl`, picks the cable named "USB to Serial", configures
 * its line speed with a feature report, unwraps the meter's bytes from the
 * cable's input reports and hands them on a burst at a time (the bytes of
 * the reports between two reports without payload), keeps a history of
 * device events and reports, and gives up a cable that brings no meter data.
 *
 * start() and stop() are "USB Connect" going down and up; the link tells
 * through gaveUp() when it stops by itself. A device change touches only the
 * devices that came or went, so a mouse plugged in beside the cable leaves a
 * running link alone. When the cable in use goes away while started, the
 * link tells cableLost(), waits for the same cable (vendor and product ids,
 * product text, and serial number where it has one), takes it up again by
 * itself and tells cableRestored().
 *
 * Runs on the UI thread only. Owns the controller and every device it
 * claimed; destroying the link stops all readers before anything they use
 * goes away.
 */
class UsbCableLink : public QObject {
    Q_OBJECT
public:
    /** Most recent history lines kept; older ones are dropped. */
    static constexpr int HistoryLimit = 5000;
    /** Reports without meter data after which the watchdog gives up. */
    static constexpr int IdleReportLimit = 1900;

    /**
     * Creates `HidCtl` on @p platform, binds its events and lists the present
     * devices. Throws EControllerError when another controller exists.
     */
    UsbCableLink(HidPlatform& platform, const BuildVariant& variant, QObject* parent = nullptr);
    ~UsbCableLink() override;

    /** Product string the meter's cable is picked by: "USB to Serial". */
    static QString cableName();
    /** Product text (or "Device VID=.... PID=....") plus " (Serial=...)" when there is one. */
    static QString DescribeHidDevice(THidDevice* device);
    /** Where the udev rule that lets the logged-in user open the cable is shipped. */
    static QString udevRulePath() { return QStringLiteral("packaging/70-brenmoor5082.rules"); }
    /** What to tell when @p device cannot be opened for reading and writing: the error and the udev rule. */
    QString accessProblemText(THidDevice* device) const;
    /** What to tell when @p device refused its feature report. */
    QString featureProblemText(THidDevice* device) const;

    /** Takes up the selected cable: configures it and reads it ("USB Connect" down). */
    void start();
    /** Lets the cable go: its reports are no longer read ("USB Connect" up). */
    void stop();
    /**
     * No longer counts as started, touching nothing: "USB Connect" was raised
     * by another connect command, which does not stop the cable's reader.
     */
    void letGo() { wanted_ = false; }
    /** Whether the link was started and has not stopped since. */
    bool started() const { return wanted_; }
    /** Whether the hidden "Read" button is down: ReadBtnClick reads segment frames. */
    void setSegmentReading(bool on) { segmentReading_ = on; }

    // Commands of the window's hidden cable controls.
    void SetFeatureClick();
    void ReadBtnClick();
    void ClearBtnClick();
    /** Identity, texts and access of the selected device; empty when none is selected. */
    QString InfoText() const;
    /** The USB step of the connection timer, run when no frame was decoded for 200 ms. */
    void ConTimerUsbStep();

    // Controller events.
    bool HidCtlEnumerate(THidDevice* HidDev, int Idx);
    void HidCtlDeviceChange();
    void HidCtlArrival(THidDevice* HidDev);
    void HidCtlRemoval(THidDevice* HidDev);
    void HidCtlDeviceDataError(THidDevice* HidDev, uint32_t Error);

    // Report handlers.
    void HidReport40V(THidDevice* HidDev, uint8_t ReportID, const uint8_t* Data, uint16_t Size);
    void HidReport20V(THidDevice* HidDev, uint8_t ReportID, const uint8_t* Data, uint16_t Size);

    THidDeviceController& HidCtl() { return *hidCtl_; }
    /** `DevListBox`: one text per listed device. */
    QStringList DevListLines() const;
    /** The device carried by list line @p row, or nothing when its claim failed. */
    THidDevice* DevListDevice(int row) const;
    int DevListSelected() const { return devSelected_; }
    void SetDevListSelected(int row);
    /** `HistoryListBox`. */
    const QStringList& HistoryLines() const { return history_; }
    int HistorySelected() const { return history_.size() - 1; }

    THidDevice* SelectedHidDevice() const { return selectedHidDevice_; }
    /** Whether the cable in use went away with "USB Connect" down, and is waited for. */
    bool WaitingForCable() const { return waitingForCable_; }
    /** When the cable in use last went away; invalid before. */
    QDateTime CableLostAt() const { return cableLostAt_; }
    int UsbIdleReports() const { return usbIdleReports_; }
    bool UsbFrameOpen() const { return usbFrameOpen_; }
    /** Payload bytes of the burst under way. */
    const QByteArray& UsbPayload() const { return usbPayload_; }
    /** Handlers as attached to devices, for comparing. */
    const THidDataEvent& report40VHandler() const { return report40V_; }
    const THidDataEvent& report20VHandler() const { return report20V_; }

signals:
    /** The device list was rebuilt. */
    void deviceListChanged();
    /** A line was added to the history (older lines beyond the limit are gone). */
    void historyLineAdded(const QString& line);
    /** The history was emptied. */
    void historyCleared();
    /** A burst ended at a report without payload, under the mode-frame handler. */
    void modeBurst(const QByteArray& payload);
    /** A burst ended at a report without payload, under the segment-frame handler. */
    void segmentBurst(const QByteArray& payload);
    /** The cable in use went away while "USB Connect" was down; the link waits for it. */
    void cableLost(const QDateTime& when);
    /** The cable came back and was configured and attached again. */
    void cableRestored(const QDateTime& when);
    /** Waiting for the cable ended without it: "USB Connect" went up. */
    void waitingCancelled();
    /** The cable was taken up by start() (true) or let go by stop() (false). */
    void runningChanged(bool running);
    /** The link stopped by itself (no cable, no access, a silent meter): "USB Connect" goes up. */
    void gaveUp();
    /** Segment reading stopped by itself: the hidden "Read" button goes up. */
    void segmentReadingStopped();
    /** A message the user must confirm: no cable, a meter that sends nothing. */
    void information(const QString& text);
    /**
     * Something the user must hear about without being held up: a cable that
     * cannot be opened, a refused feature report.
     */
    void linkProblem(const QString& text);

private:
    struct DevLine {
        QString text;
        std::unique_ptr<THidDevice> device;
    };

    void addHistory(const QString& line);
    /** Common start of both report handlers; true when the report ended an open burst. */
    bool gatherReport(uint8_t ReportID, const uint8_t* Data, uint16_t Size);
    THidDevice* selectedLineDevice() const;
    int rowOf(const THidDevice* device) const;
    bool handlerAttached(const THidDevice* device) const;
    void dropGoneDevices();
    void startWaiting(THidDevice* cable);
    void stopWaiting();
    int lineOfLostCable() const;
    void takeUpCable(int row);
    /** Sends the line settings to @p device, tells the history and the user how it went. */
    bool configureCable(THidDevice* device);
    void attachVariantHandler(THidDevice* device);
    void forgetUnfinishedFrame();
    void connectOrDisconnect();
    void giveUp();
    void stopSegmentReading();

    HidPlatform& platform_;
    const BuildVariant variant_;
    bool wanted_ = false; ///< started: "USB Connect" is down
    bool segmentReading_ = false; ///< the hidden "Read" button is down

    std::vector<DevLine> devLines_;
    int devSelected_ = -1;
    QStringList history_;

    THidDevice* selectedHidDevice_ = nullptr;
    bool waitingForCable_ = false;
    HidIdentity lostIdentity_;
    QString lostProduct_;
    QString lostSerial_;
    QDateTime cableLostAt_;
    int usbIdleReports_ = 0;
    bool usbFrameOpen_ = false;
    QByteArray usbPayload_;

    THidDataEvent report40V_;
    THidDataEvent report20V_;
    std::unique_ptr<THidDeviceController> hidCtl_;
};
