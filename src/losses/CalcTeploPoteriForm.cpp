/*
 * Builds the heat-loss dialog and runs the calculation on the server, one call per network. The
 * area ids 0, 1 and 2 steer it throughout: they decide whether the period is visible, which
 * sources are sent and which server call is made. RaschetBtnClick reads the controls, walks
 * through Networks while moving the wait window and logging each result, then updates the
 * statistics and opens the summary. Its local TEnd object does the closing steps however the run
 * ends.
 */
#include "losses/CalcTeploPoteriForm.h"

#include "losses/LossesUi.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/SchemArrays.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/MsgForm.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Does nothing without a message window. Heading rows pass "0" for the two middle texts and child
// rows pass them empty. Kind "1" marks progress and success here, "2" an error.
void Log(const QString& text, const QString& kind, bool child)
{
    if (MsgForm)
        MsgForm->AddMsg(
            text, child ? QString() : QStringLiteral("0"), child ? QString() : QStringLiteral("0"), kind, child);
}

} // namespace

TCalcTeploPoteriForm::TCalcTeploPoteriForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CalcTeploPoteriForm"));
    setWindowTitle(QStringLiteral("Расчет тепловых потерь"));
    auto* v = new QVBoxLayout(this);
    auto* kinds = new QHBoxLayout;
    NormCB = new QCheckBox(QStringLiteral("нормативные"), this);
    NormCB->setObjectName(QStringLiteral("NormCB"));
    NormCB->setChecked(true);
    RaschCB = new QCheckBox(QStringLiteral("расчетные"), this);
    RaschCB->setObjectName(QStringLiteral("RaschCB"));
    RaschCB->setChecked(true);
    kinds->addWidget(NormCB);
    kinds->addWidget(RaschCB);
    kinds->addStretch();
    v->addLayout(kinds);

    CalcAreaRG = new QGroupBox(QStringLiteral("Область расчета"), this);
    CalcAreaRG->setObjectName(QStringLiteral("CalcAreaRG"));
    auto* areas = new QVBoxLayout(CalcAreaRG);
    CalcAreaGroup = new QButtonGroup(this);
    // The ids follow the order of the captions, and CalcArea returns them. Moving a caption would
    // change what the run calculates.
    int area = 0;
    for (const char* caption : {"Активный источник", "Питаемые источники", "Выделенные источники"}) {
        auto* b = new QRadioButton(QString::fromUtf8(caption), CalcAreaRG);
        CalcAreaGroup->addButton(b, area++);
        areas->addWidget(b);
    }
    CalcAreaGroup->button(0)->setChecked(true);
    v->addWidget(CalcAreaRG);

    PeriodGB = new QGroupBox(QStringLiteral("Период"), this);
    PeriodGB->setObjectName(QStringLiteral("PeriodGB"));
    auto* period = new QHBoxLayout(PeriodGB);
    MakeMonthYearLists(PeriodGB, MonthCB, YearCB);
    period->addWidget(MonthCB);
    period->addWidget(YearCB);
    PeriodGB->setVisible(false);
    v->addWidget(PeriodGB);

    RaschetBtn = new QPushButton(QStringLiteral("Расчет"), this);
    RaschetBtn->setObjectName(QStringLiteral("RaschetBtn"));
    RaschetBtn->setToolTip(QStringLiteral("Произвести расчет тепловых потерь"));
    QFont bold = RaschetBtn->font();
    bold.setBold(true);
    RaschetBtn->setFont(bold);
    v->addWidget(RaschetBtn);
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));

    // The period counts for areas 1 and 2 only. The size is fixed, so it has to be worked out
    // again whenever the group appears or goes; the width stays at least 300.
    connect(CalcAreaGroup, &QButtonGroup::idClicked, this, [this](int a) {
        PeriodGB->setVisible(a == 1 || a == 2);
        setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
    });
    connect(RaschetBtn, &QPushButton::clicked, this, &TCalcTeploPoteriForm::RaschetBtnClick);
}

void TCalcTeploPoteriForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    Networks = LossesCalls::LossNetworks();
    SelectToday(MonthCB, YearCB);
}

int TCalcTeploPoteriForm::CalcArea() const
{
    // checkedId() is -1 when no button is checked, which becomes area 0.
    return std::max(0, CalcAreaGroup->checkedId());
}

QString TCalcTeploPoteriForm::SelectedSources()
{
    QString list;
    if (KotelArr)
        list += KotelArr->GetSelectIds(false);
    if (CTPArr)
        list += CTPArr->GetSelectIds(false);
    // Each part may bring its own leading comma: ",5,7" and ",12" join to ",5,7,12" and leave as
    // "5,7,12". Without a selection the text stays empty.
    if (list.startsWith(QLatin1Char(',')))
        list.remove(0, 1);
    return list;
}

void TCalcTeploPoteriForm::RaschetBtnClick()
{
    const int area = CalcArea();
    // Areas 0 and 1 start from the active source and cannot run without one; area 2 takes its
    // sources from the scheme.
    if (area < 2 && ActiveIstok.Id <= 0) {
        ShowMessageBox(QStringLiteral("Не выбран активный источник теплоснабжения!"), this);
        return;
    }
    const bool norm = NormCB->isChecked(), rasch = RaschCB->isChecked();
    const int kind = LossesCalls::TeploPoteriKind(norm, rasch);
    QString sources;
    if (area == 2) {
        Log(QStringLiteral("Расчет тепловых потерь выделенных источников"), QStringLiteral("1"), false);
        sources = SelectedSources();
    } else {
        Log(QStringLiteral("Расчет тепловых потерь источника: ") + ActiveIstok.Caption +
                (area == 1 ? QStringLiteral(" и питаемых") : QString()),
            QStringLiteral("1"), false);
        // The active source goes with a leading "*", so id 15 gives "*15"; the selected sources
        // above go as a bare list. Area 0 does not use this text, it sends the id in a.Source.
        sources = QLatin1Char('*') + QString::number(ActiveIstok.Id);
    }
    // The list counts from 0, the month from 1.
    const int month = MonthCB->currentIndex() + 1;
    const QString year = YearCB->currentText();
    // The destructor runs on every way out of the function from here on, an exception included: it
    // hides the wait window, logs the end and closes the dialog. On a normal run that is after the
    // summary command at the bottom.
    struct TEnd
    {
        TCalcTeploPoteriForm* Form;
        ~TEnd()
        {
            HideWait();
            Log(QStringLiteral("Расчет тепловых потерь закончен!"), QStringLiteral("1"), false);
            Form->accept();
        }
    };
    ShowWait();
    SetWaitMax(int(Networks.size()));
    TEnd end {this};
    Networks = LossesCalls::LossNetworks();
    TSocketConnection& c = *Dm->SConnection1;
    for (const LossesCalls::TLossNetwork& n : std::as_const(Networks)) {
        StepWait(1);
        // Built anew for each network, so nothing carries over from the one before.
        LossesCalls::TTeploPoteriArgs a = LossesCalls::UserLossArgs(kind);
        a.Network = n.Id;
        try {
            if (area == 0) {
                a.Source = ActiveIstok.Id;
                LossesCalls::CalcUchTeploPoteri(c, a);
            } else {
                LossesCalls::CalcAllUchTeploPoteri(c, sources, area == 2, a, month, year);
            }
            Log(QStringLiteral("Тепловые потери в слое сетей:") + n.Cap + QStringLiteral(" - успешный"),
                QStringLiteral("1"), true);
        } catch (const EConnectionError&) {
            // A lost connection ends the whole run: the remaining networks, the statistics and the
            // summary are skipped, while TEnd still cleans up.
            throw;
        } catch (const ERemoteError&) {
            // Another server error concerns this network alone; it is logged and the loop goes on.
            Log(QStringLiteral("Ошибка расчета тепловых потерь! Сеть:") + n.Cap, QStringLiteral("2"), true);
        }
    }
    // Each kind of loss that was asked for has its own statistics entry; with both boxes checked,
    // both are added.
    if (norm)
        ServerCalls::AddToStatTable(c, 60002);
    if (rasch)
        ServerCalls::AddToStatTable(c, 60003);
    if (MainCForm)
        MainCForm->RunCommand(QStringLiteral("acSvPoteriTable"));
}
