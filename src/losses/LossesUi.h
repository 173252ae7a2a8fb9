#pragma once
// What the windows of the heat-loss and regime windows share: their placement on the
// monitor chosen in the settings, the look of a control that cannot be changed, numbers
// read from what the user typed, and the figures they show.

#include <QString>

#include <functional>

class QWidget;

// Centres the window on the monitor of that index (ParamSet.WindMonitors); an index no
// monitor has leaves the window where it is.
void CentreOnMonitor(QWidget* w, int monitor);
// A box the user may not change: read-only and painted light grey (15461355), or editable
// on white again.
void SetBoxReadOnly(QWidget* w, bool readOnly);
// A number typed with ',' or '.'; false when the text is not one (an empty text is not one).
bool ReadBoxNumber(const QString& text, double& out);
// A number with one, or with two, decimals and the system's separator, no thousands
// separators ("%.1f", "%.2f").
QString Fixed1(double v);
QString Fixed2(double v);
// A number with that many decimals,
// with the system's separator and no thousands separator ("%.nf").
QString FixedN(double v, int digits);
// Any measured value to six significant digits (lengths take LocaleLength), without trailing
// zeros: the digits a sum or a conversion carries past them fit no column and were never measured.
QString RoundedNum(double v);
// The factor and caption of the user's heat unit (ParamSet.Tables.EdIzm), and a heat value in
// it with the user's decimals for heat losses (ParamSet.Tables.ZTeplPoteri).
double HeatUnitFactor();
QString HeatUnitCaption();
QString HeatLossText(double v);

class QBoxLayout;
class QDialog;
// The row of "Готово" (FixBtn, which runs fix) and "Отмена" (CancelBtn, which closes the dialog
// with mrNo) at the right, laid at the end of layout.
void AddFixCancelButtons(QDialog* dialog, QBoxLayout* layout, std::function<void()> fix);

class QComboBox;
// The month list ("январь" to "декабрь") and the year list (2005 to the next year) of a
// monthly window, named "MonthCB" and "YearCB" and owned by parent.
void MakeMonthYearLists(QWidget* parent, QComboBox*& month, QComboBox*& year);
// Today's month, and today's year when the list has it (else the year stays as it was).
void SelectToday(QComboBox* month, QComboBox* year);
// A number as the shortest text that reads back as it, no thousands separators (a stored
// value put into a box).
QString Plain(double v);
// A number with thousands separators and two decimals ("%n").
QString Grouped2(double v);

class QBoxLayout;
class QKeyEvent;
class QPushButton;
class TClientDataSet;

// Posts the row being edited and applies the data set's changes to the server; true when the
// server refused any of them (or the write failed).
bool ApplyRowFailed(TClientDataSet& ds);
// The dialog keys of the small editing dialogs: Ctrl+Enter runs ok, Esc without shift keys
// runs cancel; true when the key was one of them.
bool DialogKey(QKeyEvent* event, const std::function<void()>& ok, const std::function<void()>& cancel);
// "Отмена" at the left and "Готово" at the right of a new row at the bottom of the layout.
void AddCancelOkRow(QBoxLayout* layout, QWidget* owner, QPushButton*& cancel, QPushButton*& ok);

class TSheetWriter;
// Minimises frame, asks owner's user for a spreadsheet file ("MS Excel |*.xls;*.xlsx") and
// writes it through write in the format its name asks for, under the wait window; cancelling
// writes nothing. The frame is restored, except after a failed write, which is said instead.
void SaveSheetAs(QWidget* owner, QWidget* frame, const std::function<void(TSheetWriter&)>& write);
