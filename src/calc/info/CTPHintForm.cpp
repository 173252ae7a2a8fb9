/*
 * Fills the CTP window from the last results and closes it with a message when no source is
 * active. The constructor builds a totals panel that starts hidden. UpdateDat reads the systems of
 * all heating-network codes, lets the base class lay them out, and adds the totals panel's height
 * only from two systems on. Printing passes the window itself to InfoPrints with its own headings.
 */
#include "calc/info/CTPHintForm.h"

#include "calc/info/InfoPrints.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using namespace HeatSystems;

namespace {

constexpr int kSummaHeight = 38;

} // namespace

TCTPHintForm::TCTPHintForm(QWidget* owner)
    : TSystemsHintForm(owner, QStringLiteral("TCTPHintForm"), {false, true, true, true})
{
    setWindowTitle(QStringLiteral("ЦТП -> "));
    SummaPanel = new QFrame(this);
    SummaPanel->setObjectName(QStringLiteral("SummaPanel"));
    SummaPanel->setFrameShape(QFrame::StyledPanel);
    SummaPanel->setFixedHeight(kSummaHeight);
    auto* grid = new QGridLayout(SummaPanel);
    grid->setContentsMargins(4, 1, 4, 1);
    grid->setVerticalSpacing(0);
    TotalsTitle = new QLabel(QStringLiteral("ВСЕГО"), SummaPanel);
    QFont bold = TotalsTitle->font();
    bold.setBold(true);
    TotalsTitle->setFont(bold);
    grid->addWidget(TotalsTitle, 0, 0);
    const char* names[6] = {"ItogRashod_R", "ItogRashod_P", "ItogRashod_F", "ItogNagr_R", "ItogNagr_P", "ItogNagr_F"};
    for (int i = 0; i < 6; ++i) {
        TotalLabels[size_t(i)] = NewValueLabel(SummaPanel, QLatin1String(names[i]));
        TotalLabels[size_t(i)]->setMinimumWidth(60);
        // The calculated, plan and actual flows take columns 1 to 3 and the loads 5 to 7, so i = 4
        // lands in column 6. Column 4 stays empty and stretches as the gap.
        grid->addWidget(TotalLabels[size_t(i)], 0, i < 3 ? 1 + i : 5 + i - 3);
    }
    grid->setColumnStretch(4, 1);
    // The base class made the box and the button as children of the form. Adding them to this grid
    // reparents them to SummaPanel, so they hide and show with it.
    grid->addWidget(AutoUpdateCBox, 1, 0, 1, 3);
    grid->addWidget(PrintBtn, 1, 5, 1, 3);
    SummaPanel->hide();
    fBottom = {SummaPanel};
}

void TCTPHintForm::UpdateDat()
{
    if (ActiveIstok.Id <= 0) {
        ShowMessageBox(QStringLiteral("Не выбран активный источник!"));
        close();
        return;
    }
    // The box starts checked, so the first fill passes; once cleared, later calls leave the shown
    // figures alone.
    if (!AutoUpdate())
        return;
    const QList<TFound> found = ReadSystems(HeatingCodes(), false);
    Capt = found.isEmpty() ? QString() : found.first().Row.Text("Cod");
    int height = ShowSystems(found);
    if (NoSystemsClosed())
        return;
    height -= 5;
    if (Count > 1) {
        height += SummaPanel->height();
        SummaPanel->show();
        WriteTotals();
    }
    ShowFilled(height);
}

void TCTPHintForm::PrintBtnClick()
{
    InfoPrints::PrintSystems(*this, QStringLiteral("Сведения по ЦТП:"), QStringLiteral("ИТОГО:"));
}
