/*
 * Builds the dialog that exports throttle devices into the source data and runs that export. One
 * table of nine kinds drives both halves: the constructor makes a check box from each entry, and
 * the button's handler walks the same table, sending the server the code of each kind still
 * checked. The two are tied by the kind's index, which is also the box's place in fBoxes. The
 * network and source come from the global active ones when the button is pressed.
 */
#include "calc/results/DrosselExport.h"

#include "calc/results/ResultCalls.h"
#include "shell/ClientDataModul.h"
#include "shell/MsgForm.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Shown top to bottom in this order of the kinds.
constexpr int kShownOrder[] = {0, 1, 4, 5, 6, 7, 8, 2, 3};

} // namespace

const std::array<TDBImpForm::TKind, 9>& TDBImpForm::Kinds()
{
    // An entry's position is its identity: kShownOrder and fBoxes both refer to it, so reordering
    // or adding entries means changing those too.
    static const std::array<TKind, 9> kinds = {{
        {"ZavCBox", "Зависимая система отопления", 100, "Зависимая система отопления"},
        {"NSOCBox", "Независимая система отопления", 101, "Независимая система отопления"},
        {"VnvCBox", "Вентиляция нагрева наружного воздуха", 102, "Вентиляция наружного воздуха"},
        {"VvvCBox", "Вентиляция нагрева внутреннего воздуха", 103, "Вентиляция внутреннего воздуха"},
        {"GVSParCBox", "ГВС парал. включения", 104, "ГВС парал. включения"},
        {"CheckBox6", "ГВС 2-х ступ. смешаная", 105, "ГВС 2-х ступ. смешаная"},
        {"CheckBox7", "ГВС 2-х ступ. послед. + ЗСО", 106, "ГВС 2-х ступ. послед. + ЗСО"},
        {"CheckBox8", "ГВС дроссель / открытая", 107, "ГВС дроссель / открытая"},
        {"GVSPredCBox", "ГВС предвключенная", 108, "ГВС предвключенная"},
    }};
    return kinds;
}

TDBImpForm::TDBImpForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DBImpForm"));
    setWindowTitle(QStringLiteral("Экспорт в исходные данные"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* lay = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Cистемы теплопотребления "), this);
    auto* v = new QVBoxLayout(group);
    // kShownOrder must name every index from 0 to 8 once, because the click handler dereferences
    // all nine pointers. A box is stored under its kind, not its row: the eighth row shows kind 2
    // and goes to fBoxes[2].
    for (int i : kShownOrder) {
        auto* box = new QCheckBox(QString::fromUtf8(Kinds()[size_t(i)].Caption), group);
        box->setObjectName(QString::fromLatin1(Kinds()[size_t(i)].Box));
        box->setChecked(true);
        fBoxes[size_t(i)] = box;
        v->addWidget(box);
    }
    lay->addWidget(group);
    PuskBtn = new QPushButton(QStringLiteral("Экспорт данных"), this);
    PuskBtn->setObjectName(QStringLiteral("PuskBtn"));
    PuskBtn->setToolTip(QStringLiteral("Экспорт параметров наладочных дроссельных устройств в исходные данные"));
    // Keeps Enter pressed on a check box from starting the export.
    PuskBtn->setAutoDefault(false);
    connect(PuskBtn, &QPushButton::clicked, this, &TDBImpForm::PuskBtnClick);
    lay->addWidget(PuskBtn);
    adjustSize();
    setFixedSize(sizeHint());
    // Centred on the results monitor (the first when none is set).
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int monitor = ParamSet.WindMonitors.Res;
    if (!screens.isEmpty()) {
        // With two screens, 1 picks the second, while 0, 2 or a negative number falls back to the
        // first.
        const QRect m = screens[monitor > 0 && monitor < screens.size() ? monitor : 0]->geometry();
        move(m.left() + (m.width() - width()) / 2, m.top() + (m.height() - height()) / 2);
    }
}

void TDBImpForm::PuskBtnClick()
{
    if (!Request(QStringLiteral("Экспорт приведет к потере текущих значений исходных данных. Продолжить?")))
        return;
    if (MsgForm)
        MsgForm->AddMsg(QStringLiteral("Экспорт в исходные данные"), QString(), QString(), QStringLiteral("3"), false);
    TWaitScope wait;
    // Runs in table order, so the ventilation kinds 2 and 3, shown last, are exported third and
    // fourth.
    for (size_t i = 0; i < Kinds().size(); ++i) {
        if (!fBoxes[i]->isChecked())
            continue;
        const TKind& k = Kinds()[i];
        bool done = true;
        // A kind the server refuses is logged and the others go on; its reason is not shown.
        try {
            // Within the try, so a failed close also counts as this kind's error and skips its
            // server call.
            Dm->cdsDop->Close();
            ResultCalls::ResDrossel(*Dm->SConnection1, ActiveNetwork.Id, ActiveIstok.Id, k.Code);
        } catch (...) {
            done = false;
        }
        if (MsgForm)
            MsgForm->AddMsg(
                QString::fromUtf8(k.LogName) + (done ? QStringLiteral(" - удачно") : QStringLiteral(" - ошибка")),
                QString(), QString(), done ? QStringLiteral("1") : QStringLiteral("2"), true);
    }
}
