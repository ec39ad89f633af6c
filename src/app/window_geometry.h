#pragma once

#include <QRect>

/**
 * The window's fixed layout in one place: every rectangle and spacing of the
 * 675 by 471 client area, in client coordinates unless a rectangle says it
 * lies inside a panel. Controls the user never sees lie beyond the client
 * area (left 700 and more).
 */
namespace windowgeometry {

// ---- The window ----------------------------------------------------------
constexpr int ClientWidth = 675;
constexpr int ClientHeight = 471;
/** Outer width the layout rule works from: client width plus the fixed border. */
constexpr int BorderWidth = 7;

// ---- Top bar ---------------------------------------------------------------
/** The port panels BtCOM1..BtCOM4, stacked on one spot. */
constexpr QRect PortPanel(5, 3, 61, 24);
constexpr QRect COMCon(68, 4, 94, 25);
constexpr QRect USBCon(170, 4, 94, 25);
constexpr QRect checksystem(280, 5, 281, 25);
constexpr QRect BitBtn1(576, 3, 81, 25);

// ---- Display and extremes ------------------------------------------------------
constexpr QRect Panel1(3, 31, 285, 154);
constexpr QRect Panel3(3, 184, 285, 41);
/** The MAX and MIN rows inside Panel3: margin at either end, least gap between them, row top and height. */
constexpr int ExtremesEdge = 6;
constexpr int ExtremesGap = 8;
constexpr int ExtremesTop = 10;
constexpr int ExtremesHeight = 22;

// ---- Log options, file buttons and records grid ------------------------------------
/** Top of the row of log options and file buttons. */
constexpr int LogRowTop = 234;
/** Height of the log options; the first starts at LogOptionsLeft, each next one LogOptionsSpacing on. */
constexpr int LogOptionsHeight = 18;
constexpr int LogOptionsLeft = 3;
constexpr int LogOptionsSpacing = 3;
/** Room between the interval box and the caption around it. */
constexpr int IntervalClearance = 3;
/** The file buttons RecordNew, OpenDataFiles, saveas and BtPrint: square, one step apart, ending at
 * FileButtonsRight. */
constexpr int FileButtonSize = 21;
constexpr int FileButtonStep = 22;
constexpr int FileButtonsRight = 288;
/** The file buttons stand this much higher than the log options. */
constexpr int FileButtonsRaise = 2;
/** The log options end at least this far left of the first file button. */
constexpr int FileButtonsClearance = 2;
constexpr QRect DBGrid1(3, 254, 284, 211);
constexpr int GridRowHeight = 18;

// ---- Limits panel (inside Panel4) ---------------------------------------------------------
constexpr QRect Panel4(288, 34, 382, 137);
constexpr QRect T1_HI(10, 14, 100, 20);
constexpr QRect T1HI(112, 12, 110, 24);
constexpr QRect T1_Value(10, 56, 100, 20);
constexpr QRect T1VALUE(112, 50, 110, 32);
constexpr QRect T1_LO(10, 102, 100, 20);
constexpr QRect T1LO(112, 100, 110, 24);
/** The verdict circle Shape1 and the verdict judge on it. */
constexpr QRect Verdict(236, 14, 112, 112);
/** The link icons CONokN and CONok, on one spot. */
constexpr QRect LinkIcon(352, 4, 25, 24);

// ---- Trend chart ---------------------------------------------------------------------------------
constexpr QRect Chtshow(288, 173, 382, 292);
/** TbTrend inside the chart's tool row, beside Enlarge. */
constexpr QRect TbTrend(314, 3, 24, 22);

// ---- Gauge panel, behind the limits panel (its pictures inside KD) ------------------------------------
constexpr QRect KD(288, 34, 375, 139);
constexpr QRect KD1(0, 0, 375, 139);
constexpr QRect KD2(2, 2, 370, 133);
constexpr QRect KdFd(345, 4, 22, 22);
constexpr QRect KdSx(345, 30, 22, 22);
constexpr QRect oltext(120, 40, 140, 50);

// ---- Controls beyond the client area ------------------------------------------------------------------
constexpr QRect BTCon(700, 480, 80, 25);
constexpr QRect BtDiscon(700, 480, 80, 25);
constexpr QRect BtExit(700, 510, 80, 25);
constexpr QRect ReadBtn(700, 540, 60, 25);
constexpr QRect SetFeature(780, 480, 80, 25);
constexpr QRect ClearBtn(780, 510, 60, 25);
constexpr QRect InfoBtn(780, 540, 60, 25);
constexpr QRect DevListBox(700, 570, 200, 60);
constexpr QRect HistoryListBox(700, 640, 200, 80);

// ---- The layout rule (FormResize, KDResize), from the outer width W
// ------------------------------------------
/** BtExit's left is W less this. */
constexpr int BtExitFromRight = 80;
/** BTCon's and BtDiscon's left is W less this. */
constexpr int ConnectPanelsFromRight = 190;
/** The chart's width is W less this. */
constexpr int ChartWidthLess = 300;
/** KD's width is W less this, KD2's W less KD2WidthLess and KD's height less KD2HeightLess. */
constexpr int KDWidthLess = 303;
constexpr int KD2WidthLess = 305;
constexpr int KD2HeightLess = 6;
/** The chart's top is KD's height plus this. */
constexpr int ChartBelowKD = 34;
/** KdFd and KdSx lie this far left of KD's right edge. */
constexpr int GaugeImagesFromRight = 30;

} // namespace windowgeometry
