#pragma once

#include <QList>

class CaptionGapCheckBox;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QObject;
class QToolButton;
class QWidget;
class RecordsGridView;
class RecordsTable;
class RecordsTableModel;

/**
 * The reading log in the window: the log options with "Record New" at the
 * start of the file buttons, the records grid over the records table, and
 * the "Record" menu with its record limits.
 */
class RecordingArea {
public:
    QCheckBox* RepeatSet = nullptr; ///< "Repeat"
    CaptionGapCheckBox* RecordSI = nullptr; ///< "Sampling Interval", the interval box in its caption
    QLineEdit* RecordSITime = nullptr;
    QToolButton* RecordNew = nullptr;
    RecordsGridView* DBGrid1 = nullptr;
    RecordsTable* T20VDB = nullptr; ///< the records table, owned by the window
    RecordsTableModel* Data1 = nullptr; ///< the grid's view of T20VDB

    QMenu* Record1 = nullptr;
    QAction* New1 = nullptr; ///< Record "New"
    QAction* Save1 = nullptr; ///< Record "Save"
    QAction* N10001 = nullptr;
    QAction* N50001 = nullptr;
    QAction* N100001 = nullptr;
    QAction* N500001 = nullptr;
    QAction* N1000001 = nullptr;
    QAction* limitess = nullptr;

    /** The record limit items, from "1000" to "limitless". */
    QList<QAction*> limitItems() const { return { N10001, N50001, N100001, N500001, N1000001, limitess }; }

    /** The records table, a child of @p owner. */
    void buildTable(QObject* owner);
    /** The log options and "Record New". */
    void buildLogOptions(QWidget* client);
    /**
     * Lays out the row: "Record New" and then @p fileButtons end it at the
     * right, the log options fill it from the left up to them.
     */
    void layOutLogRow(const QList<QToolButton*>& fileButtons);
    /** The records grid. */
    void buildGrid(QWidget* client);
    /** The grid's model of the records table, a child of @p owner. */
    void buildGridModel(QObject* owner);
    /** "Record" with New, Save and the record limits. */
    void buildMenu(QMenuBar* bar);

private:
    /** Places the log options from the left of the row up to @p right. */
    void layOutLogOptions(int right);
};
