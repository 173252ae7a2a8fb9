#pragma once
// The temperature schedule of a saved operating condition ("Температурный режим текущего
// условия"): the condition's record read again and its supply, heating-inlet and return
// temperatures drawn over the outdoor temperature, with a legend whose swatches hide and show
// the curves.

#include "losses/Conditions.h"
#include "losses/TempSchedule.h"

#include <QDialog>

class TChartLegend;
class TChartView;

class TTempUslForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTempUslForm(QWidget* parent = nullptr);

    const TUslNode* actUsl = nullptr;

    TChartView* Chart;
    TChartLegend* Legend;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TTempScheduleState fState;
    bool fUseFact = false;
    bool fShown = false;
};

// Reads the condition of the row into Dm->cdsSpisok (EnergyCond op 2 with the row's access,
// note and caption) and leaves the data set open on it.
void ReadConditionRow(const TUslNode& node);
// Reads the condition by its id alone into Dm->cdsSpisok and leaves it open there.
void ReadConditionById(int id);
