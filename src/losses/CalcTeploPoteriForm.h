#pragma once
// "Расчет тепловых потерь": has the application server compute and store the normative and/or
// calculated heat losses of the pipe sections, network by network, for the active source, the
// active source and those it feeds, or the sources selected on the scheme (the last two for a
// month and year), logs every network in the message log and opens the heat-loss summary.
//
// User-interface thread only.

#include "losses/LossesCalls.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QButtonGroup;

class TCalcTeploPoteriForm : public QDialog
{
    Q_OBJECT

public:
    explicit TCalcTeploPoteriForm(QWidget* parent = nullptr);

    // The area: 0 the active source, 1 with the sources it feeds, 2 the selected sources.
    int CalcArea() const;
    // The selected boiler houses, then the selected CTPs, joined by ",".
    static QString SelectedSources();
    // The run of "Расчет".
    void RaschetBtnClick();

    QCheckBox* NormCB;
    QCheckBox* RaschCB;
    QGroupBox* CalcAreaRG;
    QButtonGroup* CalcAreaGroup;
    QGroupBox* PeriodGB;
    QComboBox* MonthCB;
    QComboBox* YearCB;
    QPushButton* RaschetBtn;

    QList<LossesCalls::TLossNetwork> Networks;

protected:
    void showEvent(QShowEvent* event) override;
    // Set by the first showing: a restore from minimised shows the window again and must
    // keep what the user did in it.
    bool fShown = false;
};
