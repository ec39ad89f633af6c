#pragma once

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

/**
 * The USB cable's controls, all out of sight: the device and history lists,
 * the cable commands and the frame text of the last USB frame. The program
 * works them itself; "USB Connect" is the connection area's.
 */
class UsbArea {
public:
    QToolButton* ReadBtn = nullptr; ///< USB segment-frame reading; in the connect group
    QPushButton* SetFeature = nullptr; ///< sends the cable's feature report
    QListWidget* DevListBox = nullptr; ///< one line per HID device
    QListWidget* HistoryListBox = nullptr; ///< device events and reports
    QToolButton* ClearBtn = nullptr; ///< "Clear": empties the history
    QToolButton* InfoBtn = nullptr; ///< "Info": identity of the selected device
    QLabel* USBtxt = nullptr; ///< invisible: frame text of the last USB frame

    /** "Read", hidden, beyond the client area. */
    void buildReadButton(QWidget* client);
    /** The lists, the other buttons and the frame text, beyond the client area or hidden. */
    void build(QWidget* client);
};
