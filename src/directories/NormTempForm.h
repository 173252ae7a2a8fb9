#pragma once

// The normative temperatures of heat carrier and environment (TNormTempNosOkrForm): the groups of
// periods, the periods of the chosen group with its hours and hour-weighted mean temperatures,
// the purposes of networks, and the water temperatures of the chosen purpose in the chosen
// period. Choosing a row in a list fills the lists that depend on it. The window only reads.

#include <QDialog>

class QLineEdit;
class TDirPane;

class TNormTempNosOkrForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNormTempNosOkrForm(QWidget* owner = nullptr);

    TDirPane* Groups = nullptr;
    TDirPane* Periods = nullptr;
    TDirPane* Purposes = nullptr;
    TDirPane* Temps = nullptr;
    QLineEdit* AllHoursEdit = nullptr;
    QLineEdit* OtopHoursEdit = nullptr;
    QLineEdit* NootopHoursEdit = nullptr;
    QLineEdit* TGruntEdit = nullptr;
    QLineEdit* TVozduhEdit = nullptr;
    QLineEdit* THolodEdit = nullptr;

    void FillGrPeriodsGrid();
    void FillPeriodsGrid();
    void FillMainGrid();
    void FillTempsGrid(bool setRow);

    int ChosenGroup() const { return fGroup; }
    int ChosenPeriod() const { return fPeriod; }
    int ChosenPurpose() const { return fPurpose; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void GroupSelected();
    void PeriodSelected();
    void PurposeSelected();
    void EmptyTemps();

    bool fAcc = false;
    int fGroup = 0;
    int fPeriod = 0;
    int fPurpose = 0;
};
