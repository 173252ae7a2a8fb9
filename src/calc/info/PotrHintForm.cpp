/*
 * Fills the consumer window and lays it out. UpdateDat reads first and draws second: the address
 * comes through cdsDop and the system rows through ReadSystems, then ShowSystems, NoSystemsClosed,
 * WriteTotals and ShowFilled run in that order, because the later steps use the Count, Totals and
 * height that ShowSystems leaves. The network's base picks the system codes to ask for and whether
 * the totals bar stays.
 */
#include "calc/info/PotrHintForm.h"

#include "calc/info/InfoCalls.h"
#include "calc/info/InfoPrints.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace HeatSystems;

namespace {

constexpr int kItogHeight = 24;
constexpr int kSummaHeight = 32;
constexpr int kColdWaterBase = 2;

// The address caption of the consumer, empty without a row.
QString AddressOf(int id)
{
    // The section window reads its recommended diameters through the same dataset, so it is closed
    // before the call and again once the caption is built.
    TClientDataSet& ds = *RequireDataModule()->cdsDop;
    ds.Close();
    int consumer = id, model = ActiveObjectId;
    InfoCalls::GetPotrCod(consumer, model);
    ds.Open();
    QString capt;
    if (!ds.IsEmpty()) {
        const auto part = [&](const char* f) { return ds.FieldByName(QLatin1String(f))->AsString().trimmed(); };
        capt =
            MakeAddressCaption(part("StreetCap"), part("Number"), part("Block"), part("Structure"), part("VvodNumber"));
    }
    ds.Close();
    return capt;
}

} // namespace

TPotrHintForm::TPotrHintForm(QWidget* owner) : TSystemsHintForm(owner, QStringLiteral("TPotrHintForm"), {})
{
    setWindowTitle(QStringLiteral("Сведения по потребителю -> "));
    ItogPanel = new QFrame(this);
    ItogPanel->setObjectName(QStringLiteral("ItogPanel"));
    ItogPanel->setFrameShape(QFrame::StyledPanel);
    ItogPanel->setFixedHeight(kItogHeight);
    auto* itog = new QHBoxLayout(ItogPanel);
    itog->setContentsMargins(4, 2, 4, 2);
    TotalsTitle = new QLabel(QStringLiteral("ВСЕГО"), ItogPanel);
    QFont bold = TotalsTitle->font();
    bold.setBold(true);
    TotalsTitle->setFont(bold);
    itog->addWidget(TotalsTitle);
    // The names follow the index order of Totals, three flows and then three loads, because
    // WriteTotals pairs labels and sums by index.
    const char* names[6] = {"ItogRashod_R", "ItogRashod_P", "ItogRashod_F", "ItogNagr_R", "ItogNagr_P", "ItogNagr_F"};
    for (int i = 0; i < 6; ++i) {
        if (i == 3)
            itog->addStretch(1);
        TotalLabels[size_t(i)] = NewValueLabel(ItogPanel, QLatin1String(names[i]));
        TotalLabels[size_t(i)]->setMinimumWidth(60);
        itog->addWidget(TotalLabels[size_t(i)]);
    }
    SummaPanel = new QFrame(this);
    SummaPanel->setObjectName(QStringLiteral("SummaPanel"));
    SummaPanel->setFixedHeight(kSummaHeight);
    auto* summa = new QHBoxLayout(SummaPanel);
    summa->setContentsMargins(6, 2, 6, 2);
    summa->addWidget(AutoUpdateCBox);
    summa->addStretch(1);
    summa->addWidget(PrintBtn);
    SummaPanel->hide();
    // Relayout works upward from the window's lower edge, so the totals bar lies lowest with the
    // button bar above it.
    fBottom = {SummaPanel, ItogPanel};
}

void TPotrHintForm::UpdateDat()
{
    if (!AutoUpdate())
        return;
    // Everything is read before the window changes: a failed call leaves it as it was.
    const QString capt = AddressOf(fId);
    const int base = ActiveNetwork.Base;
    // Another base leaves the list empty: nothing is found, and NoSystemsClosed ends the refresh
    // with its message.
    QList<int> codes;
    if (base == 0 || base == 1)
        codes = HeatingCodes();
    else if (base == kColdWaterBase)
        codes = {ColdWater};
    const QList<TFound> found = ReadSystems(codes, true);

    Capt = capt;
    if (base == kColdWaterBase)
        ItogPanel->hide();
    int height = ShowSystems(found);
    if (NoSystemsClosed())
        return;
    // Panels of 300 pixels give 300 - 5 + 32 + 24 = 351 as the client height, or 327 with the
    // totals bar hidden.
    height -= 5;
    height += SummaPanel->height();
    if (!ItogPanel->isHidden())
        height += ItogPanel->height();
    SummaPanel->show();
    WriteTotals();
    ShowFilled(height);
}

void TPotrHintForm::PrintBtnClick()
{
    InfoPrints::PrintSystems(*this, QStringLiteral("Результаты расчета по потребителю:"), TotalsTitle->text());
}
