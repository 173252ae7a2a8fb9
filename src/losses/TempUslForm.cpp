/*
 * Shows the temperature schedule of one saved condition. The caller sets actUsl before the first
 * show; showing reads the condition into Dm->cdsSpisok, and DrawConditionSchedule then draws the
 * curves with fState, which is separate from the live schedule's state.
 */
#include "losses/TempUslForm.h"

#include "losses/ConditionChart.h"
#include "losses/LossesCalls.h"
#include "platform/chart/ChartView.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QHBoxLayout>

// Id and access are passed as local copies, so the caller's node keeps its values.
void ReadConditionRow(const TUslNode& node)
{
    Dm->cdsSpisok->Close();
    int id = node.Id;
    int access = node.Access;
    LossesCalls::EnergyCondRead(*Dm->SConnection1, id, access, node.Prim, node.Cap);
    Dm->cdsSpisok->Open();
}

void ReadConditionById(int id)
{
    Dm->cdsSpisok->Close();
    int access = 0;
    LossesCalls::EnergyCondRead(*Dm->SConnection1, id, access, QString(), QString());
    Dm->cdsSpisok->Open();
}

TTempUslForm::TTempUslForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TempUslForm"));
    setWindowTitle(QStringLiteral("Температурный режим текущего условия"));
    resize(820, 520);
    auto* h = new QHBoxLayout(this);
    Chart = new TChartView(this);
    Chart->setObjectName(QStringLiteral("Chart"));
    SetUpConditionChart(Chart->Chart());
    Chart->Chart().Gradient = true;
    h->addWidget(Chart, 1);
    Legend = new TChartLegend(this);
    Legend->setObjectName(QStringLiteral("Legend"));
    for (int s : {ccSupply, ccInlet, ccReturn}) {
        const TChartSeries& series = Chart->Chart().Series(s);
        Legend->AddEntry(Chart, s, series.Title, series.Color);
    }
    h->addWidget(Legend, 0, Qt::AlignTop);
}

void TTempUslForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The curves are drawn once. Without actUsl the flag stays false, so a later show can still
    // draw them.
    if (fShown || !actUsl)
        return;
    fShown = true;
    ReadConditionRow(*actUsl);
    // A non-empty result is a message for the user; the chart is repainted in either case.
    const QString message = DrawConditionSchedule(Chart->Chart(), fState, fUseFact);
    if (!message.isEmpty())
        ShowMessageBox(message, this);
    Chart->update();
}
