/*
 * Shows the set and established values of one heat source in read-only edits, and copies or prints
 * them. The constructor builds the edits from Items() and files them in fEdits by object name;
 * UpdateDat, ClipboardText and the print find them there by the same names. UpdateDat fetches one
 * row, derives heads, differences, heat and resistance from it, and only then writes texts and
 * colours. The id must be set before the first fill.
 */
#include "calc/info/IstokHintForm.h"

#include "calc/info/InfoCalls.h"
#include "calc/info/InfoPrints.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// These strings are both the titles of the group boxes and the keys that sort the items into them.
const QString kSet = QStringLiteral(" Заданные параметры ");
const QString kEst = QStringLiteral(" Установившиеся параметры ");
// 9869055 is 0x9696FF with red in the lowest byte: red 255, green 150, blue 150.
const QColor kLightRed(255, 150, 150); // the colour value 9869055

} // namespace

// The order here is the order on screen and in print. An edit name is the key into fEdits, so it
// must be unique; a new entry also needs its own put in UpdateDat, or its edit stays empty.
const QList<TIstokHintForm::TItem>& TIstokHintForm::Items()
{
    static const QList<TItem> items = {
        {kSet, QStringLiteral("Геодезия, м"), QStringLiteral("GeoEdit")},
        {kSet, QStringLiteral("Напор (абс) под., м"), QStringLiteral("NaporPEdit")},
        {kSet, QStringLiteral("Напор (абс) обр., м"), QStringLiteral("NaporOEdit")},
        {kSet, QStringLiteral("Напор (гео) под., м"), QStringLiteral("NaporPGeo")},
        {kSet, QStringLiteral("Напор (гео) обр., м"), QStringLiteral("NaporOGeo")},
        {kSet, QStringLiteral("Перепад, м"), QStringLiteral("PerepadEdit")},
        {kSet, QStringLiteral("Фикс. расход, т/ч"), QStringLiteral("FixRashod")},
        {kSet, QStringLiteral("Макс. расход, т/ч"), QStringLiteral("MaxRashod")},
        {kSet, QStringLiteral("Фикс. подпит., т/ч"), QStringLiteral("FixPodpitka")},
        {kSet, QStringLiteral("Макс. подпитка, т/ч"), QStringLiteral("MaxPodpitka")},
        {kEst, QStringLiteral("Напор (абс) под., м"), QStringLiteral("NaporPUEdit")},
        {kEst, QStringLiteral("Напор (абс) обр., м"), QStringLiteral("NaporOUEdit")},
        {kEst, QStringLiteral("Напор (гео) под., м"), QStringLiteral("NaporPUGeo")},
        {kEst, QStringLiteral("Напор (гео) обр., м"), QStringLiteral("NaporOUGeo")},
        {kEst, QStringLiteral("Перепад, м"), QStringLiteral("PerepadU")},
        {kEst, QStringLiteral("Расход под., т/ч"), QStringLiteral("RashodPUEdit")},
        {kEst, QStringLiteral("Расход обр., т/ч"), QStringLiteral("RashodOUEdit")},
        {kEst, QStringLiteral("Подпитка, т/ч"), QStringLiteral("PodpitkaUEdit")},
        {kEst, QStringLiteral("Темп. на выходе, °С"), QStringLiteral("TempPodEdit")},
        {kEst, QStringLiteral("Темп. на входе, °С"), QStringLiteral("TempObrEdit")},
        {kEst, QStringLiteral("dT, °C"), QStringLiteral("dTempEdit")},
        {kEst, QStringLiteral("Q, Мкал/ч"), QStringLiteral("NagrEdit")},
    };
    return items;
}

// The style means: on top, not closed by Esc, with the auto-update box and the print button. The
// last two flags must stay set, because the layout below places both widgets.
TIstokHintForm::TIstokHintForm(QWidget* owner)
    : THintForm(owner, QStringLiteral("TIstokHintForm"), {true, false, true, true})
{
    setWindowTitle(QStringLiteral("Источник: "));
    auto* outer = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    outer->addLayout(groups);
    // Each pass takes only the items of its own group, and the row counter restarts for each box.
    for (const QString& g : {kSet, kEst}) {
        auto* box = new QGroupBox(g, this);
        auto* grid = new QGridLayout(box);
        int row = 0;
        for (const TItem& it : Items()) {
            if (it.Group != g)
                continue;
            auto* e = new QLineEdit(box);
            e->setObjectName(it.Edit);
            e->setReadOnly(true);
            e->setAlignment(Qt::AlignRight);
            e->setAutoFillBackground(true);
            fEdits.insert(it.Edit, e);
            auto* caption = new QLabel(it.Caption, box);
            caption->setBuddy(e);
            grid->addWidget(caption, row, 0);
            grid->addWidget(e, row, 1);
            ++row;
        }
        groups->addWidget(box);
    }
    fEdits.value(QStringLiteral("dTempEdit"))
        ->setToolTip(QStringLiteral("Разница температур в подающей и обратной магистралях"));
    auto* bottom = new QGridLayout;
    // These two stand below the groups and are not in Items(), but they join fEdits so that
    // UpdateDat can fill them in the same way.
    const struct
    {
        const char* Caption;
        const char* Name;
    } extra[] = {{"Гидравлическое сопротивление сети", "SoprEdit"}, {"Эквивалентный диаметр шайбы, мм", "DiamEdit"}};
    int row = 0;
    for (const auto& x : extra) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(x.Name));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        fEdits.insert(QLatin1String(x.Name), e);
        auto* caption = new QLabel(QString::fromUtf8(x.Caption), this);
        caption->setBuddy(e);
        bottom->addWidget(caption, row, 0);
        bottom->addWidget(e, row, 1);
        ++row;
    }
    outer->addLayout(bottom);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AutoUpdateCBox);
    buttons->addStretch(1);
    InClipBoard = new QPushButton(QStringLiteral("В память"), this);
    InClipBoard->setObjectName(QStringLiteral("InClipBoard"));
    InClipBoard->setToolTip(QStringLiteral("Скопировать результаты расчета источника в память"));
    connect(InClipBoard, &QPushButton::clicked, this, [this] { InClipBoardClick(); });
    buttons->addWidget(InClipBoard);
    buttons->addWidget(PrintBtn);
    outer->addLayout(buttons);
}

QLineEdit* TIstokHintForm::Edit(const QString& name) const
{
    // Gives null for an unknown name, which the report checks for.
    return fEdits.value(name);
}

void TIstokHintForm::showEvent(QShowEvent* e)
{
    THintForm::showEvent(e);
    // Runs after the base handler and puts the keyboard focus on the box each time the window is
    // shown.
    AutoUpdateCBox->setFocus();
}

// Works in two halves: first it reads and computes everything, then it touches the widgets. An
// error from the call or from a missing field therefore leaves the old texts and colours in place.
void TIstokHintForm::UpdateDat()
{
    if (!AutoUpdate())
        return;
    TClientDataSet& ds = *RequireDataModule()->cdsPotrSystem;
    ds.Close();
    // Copies, because the call takes its arguments by reference; whatever comes back must not
    // change the window's id or the active object and network.
    int id = fId, model = ActiveObjectId, network = ActiveNetwork.Id;
    InfoCalls::SourceResults(id, model, network);
    ds.Open();
    // Without a row the window keeps what it showed, and the shared data set is closed for its
    // next user.
    if (ds.IsEmpty()) {
        ds.Close();
        return;
    }
    const auto f = [&](const char* name) { return ds.FieldByName(QLatin1String(name))->AsFloat(); };
    const auto b = [&](const char* name) { return ds.FieldByName(QLatin1String(name))->AsBoolean(); };
    const double geo = f("Geo"), naporP = f("NaporP"), naporO = f("NaporO");
    const double naporPN = f("NaporPN"), naporON = f("NaporON"), rashodP = f("RashodP"), rashodO = f("RashodO");
    const double tempPN = f("TempPN"), tempON = f("TempON");
    // Texts wait here, keyed by edit name, until all of them are ready.
    QHash<QString, QString> t;
    const auto put = [&](const char* edit, double v, int decimals = 2) {
        t.insert(QLatin1String(edit), FormatFixed(v, decimals));
    };
    put("GeoEdit", geo);
    put("NaporPEdit", naporP);
    put("NaporOEdit", naporO);
    // The set heads come without the elevation and the established ones include it, so geo is
    // added here and subtracted further down. With geo 100, a set head of 60 gives 160 here, and
    // an established 158 is shown as 158 and as 58.
    put("NaporPGeo", geo + naporP);
    put("NaporOGeo", geo + naporO);
    put("PerepadEdit", naporP - naporO);
    put("FixRashod", f("FixRashod"));
    put("MaxRashod", f("MaxRashod"));
    put("FixPodpitka", f("FixPodpitka"));
    put("MaxPodpitka", f("MaxPodpitka"));
    put("NaporPUEdit", naporPN - geo);
    put("NaporOUEdit", naporON - geo);
    put("NaporPUGeo", naporPN);
    put("NaporOUGeo", naporON);
    put("PerepadU", naporPN - naporON);
    put("RashodPUEdit", rashodP, 1);
    put("RashodOUEdit", rashodO, 1);
    // Make-up is the supply flow less the return flow: 500 and 490 t/h give 10.0. It is negative
    // when more returns than leaves.
    put("PodpitkaUEdit", rashodP - rashodO, 1);
    put("TempPodEdit", tempPN);
    put("TempObrEdit", tempON);
    put("dTempEdit", tempPN - tempON);
    // Tonnes per hour times degrees gives Mcal/h, as heating a tonne of water by one degree takes
    // about 1 Mcal. Supply 100 at 130 and return 95 at 70 give 13000 - 6650 = 6350.
    put("NagrEdit", rashodP * tempPN - rashodO * tempON);
    // Without supply flow there is no resistance, and without resistance no orifice: both stay
    // empty rather than showing an infinity.
    QString sopr, diam;
    if (rashodP != 0) {
        // Resistance is the set head difference over the square of the supply flow. A difference
        // of 40 m at 200 t/h gives 40 / 40000 = 0.001, and the orifice is 10 / 0.001^0.25, about
        // 56.23 mm.
        const double s = (naporP - naporO) / (rashodP * rashodP);
        sopr = FormatFixed(s, 5);
        // Equal heads would divide by zero and a negative difference has no real fourth root, so
        // the diameter needs s above zero.
        if (s > 0)
            diam = FormatFixed(10 / std::pow(s, 0.25), 2);
    }
    // Inserted even when empty, so that a refresh clears the values of the previous run.
    t.insert(QStringLiteral("SoprEdit"), sopr);
    t.insert(QStringLiteral("DiamEdit"), diam);
    // The flags are read now because the data set is closed before the painting starts.
    const bool useFixRashod = b("UseFixRashod"), useFixPodpitka = b("UseFixPodpitka");
    const bool useNaporP = b("UseNaporP"), useNaporO = b("UseNaporO");
    Name = ds.FieldByName(QLatin1String("Cod"))->AsString();
    ds.Close();

    setWindowTitle(QStringLiteral("Источник: ") + Name);
    // Every name given to put must have an edit, since the lookup result is used without a check.
    for (auto it = t.cbegin(); it != t.cend(); ++it)
        fEdits.value(it.key())->setText(it.value());
    const QColor white = palette().color(QPalette::Base);
    const QColor grey = palette().color(QPalette::Button);
    const auto paint = [&](const char* edit, const QColor& c) {
        QLineEdit* e = fEdits.value(QLatin1String(edit));
        QPalette p = e->palette();
        p.setColor(QPalette::Base, c);
        e->setPalette(p);
    };
    // White marks the value in use and grey the one that is not. Fixed and maximum exclude each
    // other, so exactly one of each pair is white.
    paint("FixRashod", useFixRashod ? white : grey);
    paint("MaxRashod", useFixRashod ? grey : white);
    paint("FixPodpitka", useFixPodpitka ? white : grey);
    paint("MaxPodpitka", useFixPodpitka ? grey : white);
    paint("NaporPEdit", useNaporP ? white : grey);
    paint("NaporPGeo", useNaporP ? white : grey);
    paint("NaporOEdit", useNaporO ? white : grey);
    paint("NaporOGeo", useNaporO ? white : grey);
    // The difference counts as set only when both heads are.
    paint("PerepadEdit", useNaporP && useNaporO ? white : grey);
    // A return flow above the supply turns both flows and the make-up red: 100 and 103 t/h give a
    // make-up of -3.0. Equal flows stay white.
    const QColor flows = rashodO > rashodP ? kLightRed : white;
    for (const char* e : {"RashodPUEdit", "RashodOUEdit", "PodpitkaUEdit"})
        paint(e, flows);
    show();
}

// The values are taken from the edits, so the copy carries the same rounding and separators as the
// window. The labels are a list of their own, with fuller wording than Items(), and have to be
// kept in step with it by hand.
QString TIstokHintForm::ClipboardText() const
{
    const auto v = [&](const char* edit) { return fEdits.value(QLatin1String(edit))->text(); };
    const struct
    {
        const char* Label;
        const char* Edit; // nullptr: a heading
    } lines[] = {{"Заданные параметры источника", nullptr}, {"Геодезия, м = ", "GeoEdit"},
        {"Напор (абс) под., м = ", "NaporPEdit"}, {"Напор (абс) обр., м = ", "NaporOEdit"},
        {"Напор (гео) под., м = ", "NaporPGeo"}, {"Напор (гео) обр., м = ", "NaporOGeo"},
        {"Перепад, м = ", "PerepadEdit"}, {"Фиксированный расход, т/ч = ", "FixRashod"},
        {"Максимальный расход, т/ч = ", "MaxRashod"}, {"Фиксированная подпитка, т/ч = ", "FixPodpitka"},
        {"Максимальная подпитка, т/ч = ", "MaxPodpitka"}, {"Установившиеся параметры источника", nullptr},
        {"Напор (абс) под., м = ", "NaporPUEdit"}, {"Напор (абс) обр., м = ", "NaporOUEdit"},
        {"Напор (гео) под., м = ", "NaporPUGeo"}, {"Напор (гео) обр., м = ", "NaporOUGeo"},
        {"Перепад, м = ", "PerepadU"}, {"Расход под., т/ч = ", "RashodPUEdit"}, {"Расход обр., т/ч = ", "RashodOUEdit"},
        {"Подпитка, т/ч = ", "PodpitkaUEdit"}, {"Температура на выходе, °С = ", "TempPodEdit"},
        {"Температура на входе, °С = ", "TempObrEdit"}, {"Q, Мкал/ч = ", "NagrEdit"}, {"dT, °C = ", "dTempEdit"}};
    QStringList r;
    // A heading has no edit and adds its label alone; an empty edit leaves its label with nothing
    // after it.
    for (const auto& l : lines)
        r.append(QString::fromUtf8(l.Label) + (l.Edit ? v(l.Edit) : QString()));
    return r.join(QLatin1Char('\n'));
}

void TIstokHintForm::InClipBoardClick()
{
    QClipboard* c = QApplication::clipboard();
    c->clear();
    c->setText(ClipboardText());
}

void TIstokHintForm::PrintBtnClick()
{
    InfoPrints::PrintIstok(*this);
}
