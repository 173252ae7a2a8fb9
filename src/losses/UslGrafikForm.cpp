/*
 * Shows the loads of one condition as coloured bars, one series per heat-use system, with a legend
 * beside the chart. The constructor creates the series without values; the first show event parses
 * the box texts that ShowLoadChart handed over and adds one value to each. Both loops run through
 * kCondPrintOrder, so series, colour and text with the same loop index belong to one system.
 */
#include "losses/UslGrafikForm.h"

#include "losses/LossesUi.h"
#include "platform/bind/FieldBinder.h"
#include "platform/chart/ChartView.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>

namespace {

// The bars' colours in the order of the printed rows.
constexpr QRgb kBarColors[kCondSystemCount] = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(255, 200, 0), qRgb(0, 0, 255),
    qRgb(128, 128, 128), qRgb(255, 0, 255), qRgb(0, 128, 128), qRgb(128, 0, 0)};

} // namespace

TUslGrafikForm::TUslGrafikForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UslGrafikForm"));
    setWindowTitle(QStringLiteral("График"));
    resize(720, 460);
    auto* h = new QHBoxLayout(this);
    Chart = new TChartView(this);
    Chart->setObjectName(QStringLiteral("Chart"));
    TChart& c = Chart->Chart();
    c.Gradient = true;
    c.Caption = QStringLiteral("МКал/ч");
    c.Bottom.Visible = false;
    // Each series gets its single value at x = 1, the middle of this fixed range.
    c.Bottom.SetManual(0, 2);
    h->addWidget(Chart, 1);
    Legend = new TChartLegend(this);
    Legend->setObjectName(QStringLiteral("Legend"));
    for (int i = 0; i < kCondSystemCount; ++i) {
        TChartSeries s;
        s.Title = QString::fromUtf8(kCondSystems[kCondPrintOrder[i]].Title);
        s.Kind = TSeriesKind::Bar;
        s.Color = kBarColors[i];
        s.Marks = true;
        Legend->AddEntry(Chart, c.AddSeries(s), s.Title, s.Color);
    }
    h->addWidget(Legend, 0, Qt::AlignTop);
}

void TUslGrafikForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    TChart& c = Chart->Chart();
    c.ClearAll();
    for (int i = 0; i < kCondSystemCount; ++i) {
        // BoxTexts is in kCondSystems order, hence the mapping; a list that is too short yields an
        // empty text here.
        const QString text = BoxTexts.value(kCondPrintOrder[i]);
        double v = 0;
        // The first text that is not a number ends the filling; bars added before it stay.
        if (!ReadBoxNumber(text, v))
            return ShowMessageBox(TFieldBinder::NotANumber(text), this);
        c.Series(i).Add(1, v);
    }
    Chart->update();
}

void ShowLoadChart(QWidget* parent, quint8 type, const QStringList& boxTexts)
{
    TUslGrafikForm form(parent);
    form.GrafikType = type;
    form.BoxTexts = boxTexts;
    ExecModal(form);
}
