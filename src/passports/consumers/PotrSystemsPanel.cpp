#include "passports/consumers/PotrSystemsPanel.h"

#include "passports/consumers/PotrForm.h"
#include "passports/consumers/SystemDialog.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "platform/bind/FieldBinder.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/MainWindows.h"
#include "shell/RequestForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPolygon>
#include <QToolButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <memory>

namespace {

// One heat-use system kind: its type in the installed list, its open code (delete +1, create
// +2), its panel on the diagram with the picture that opens its dialog, the feeding section's
// edits and valve pictures, the picture that shows the elevator or the washer, its dialog and
// the kind's name in the messages of a refused deletion.
struct TKind
{
    const char* Type;
    int Open;
    const char* Panel;
    const char* Caption;
    const char* Picture;
    const char* Edits[4]; // supply and return diameter, supply and return length; null: none
    const char* Valves[2]; // supply and return; null: none
    const char* Elevator; // null: none
    const char* Dialog;
    const char* DialogCaption; // null: the dialog keeps its own
    const char* Message;
};

enum TKindIndex { kZSO, kNSO, kGVSpar, kGVS2sm, kGVSsp, kGVSel, kGVS1p, kVnv, kVvv, kKindCount };

const TKind kKinds[kKindCount] = {
    {"Zav", 210, "PanelZavisim", "Зависимая СО", "Podogr_Otop",
        {"DiamP_Otop", "DiamO_Otop", "DlinP_Otop", "DlinO_Otop"}, {nullptr, nullptr}, "Podogr_Otop", "TZavisimForm",
        "Зависимая система отопления", "ЗСО"},
    {"NSO", 310, "NezavisimPanel", "Независимая СО", "Image27",
        {"DiamP_Nezav", "DiamO_Nezav", "DlinaP_Nezav", "DlinaO_Nezav"}, {nullptr, nullptr}, nullptr, "TNezavisimForm",
        "Независимая система отопления", "Независимой СО"},
    {"GVSpar", 220, "PanelGVSpar", "ГВС парал.", "Image10",
        {"DiamP_GVSpar", "DiamO_GVSpar", "DlinP_GVSpar", "DlinO_GVSpar"}, {nullptr, nullptr}, nullptr,
        "TPotrGVSparForm", nullptr, "ГВС-парал."},
    {"GVS2sm", 260, "PanelGVS2sm", "ГВС 2-ступ. смеш.", "Podogr_GVSsm1",
        {"DiamP_GVSsm", "DiamO_GVSsm", "DlinP_GVSsm", "DlinO_GVSsm"}, {"Z_GVSsm1", "Z_GVSsm2"}, nullptr,
        "TPotrGVS2smForm", nullptr, "ГВС 2-ступ.см."},
    {"GVSsp", 270, "PanelGVSsp", "ГВС 2-ступ. посл. + ЗСО", "Image23",
        {"DiamP_GVSp", "DiamO_GVSp", "DlinP_GVSp", "DlinO_GVSp"}, {"Z_GVSp1", "Z_GVSp2"}, "Image18", "TPotrGVSspForm",
        nullptr, "ГВС 2-ступ. посл. + ЗСО"},
    {"GVSel", 280, "GVSelevPanel", "ГВС открытая", "Image20", {nullptr, nullptr, nullptr, nullptr}, {nullptr, nullptr},
        nullptr, "TGVSelevForm", nullptr, "ГВС-дроссель откр."},
    {"GVS1p", 290, "GVS1spPanel", "ГВС 1-ступ. + ЗСО", "GVS1stup1",
        {"DiamP_GVS1p", "DiamO_GVS1p", "DlinP_GVS1p", "DlinO_GVS1p"}, {"Z_GVS1p1", "Z_GVS1p2"}, "GVS1stupZSO",
        "TGVSpredZSOForm", nullptr, "ГВС 1-ступ. посл. + ЗСО"},
    {"Vnv", 240, "PanelVnv", "вент. НВ", "Podogr_Vnv", {"DiamP_Vnv", "DiamO_Vnv", "DlinP_Vnv", "DlinO_Vnv"},
        {"Z_Vnv1", "Z_Vnv2"}, nullptr, "TVnvForm", nullptr, "Вент. НВ"},
    {"Vvv", 250, "PanelVvv", "вент. ВВ", "Podogr_Vvv", {"DiamP_Vvv", "DiamO_Vvv", "DlinP_Vvv", "DlinO_Vvv"},
        {"Z_Vvv1", "Z_Vvv2"}, nullptr, "TVvvForm", "Вентиляция ВВ", "Вент. ВВ"},
};

// The hot-water kind of each item of the hot-water combo (item 0: none).
constexpr TKindIndex kHotWaterKinds[] = {kGVSpar, kGVS2sm, kGVSsp, kGVSel, kGVS1p};
int HotWaterItem(TKindIndex k)
{
    for (int i = 0; i < 5; ++i)
        if (kHotWaterKinds[i] == k)
            return i + 1;
    return 0;
}

// The form's panel state, kept as properties of the form.
const char* const kOtopTag = "OtopTag"; // the heating combo's previous item
const char* const kPrevGVSKind = "PrevGVSKind";
const char* const kGVSShown = "GVSShown"; // the hot-water item in place before the user's choice
const char* const kPictureCode = "GVSPictureCode";
const char* const kReload = "ReloadSystems"; // a deletion was refused: the panel is read again

// ------------------------------------------------------------------ pictures

// The pictures of the diagram, drawn: what a heat-use system's picture, a valve (open or
// closed), the elevator and the washer and the open hot-water variants look like.
enum class TPic { Heater, ValveOpen, ValveClosed, Elevator, Washer, HotWater };

QPixmap Picture(TPic pic, int variant = 0)
{
    QPixmap pm(28, 28);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    switch (pic) {
    case TPic::Heater:
        p.drawRect(4, 6, 20, 16);
        for (int x = 8; x < 22; x += 4)
            p.drawLine(x, 8, x, 20);
        break;
    case TPic::ValveOpen:
    case TPic::ValveClosed: {
        const QPolygon bow({QPoint(4, 7), QPoint(24, 21), QPoint(24, 7), QPoint(4, 21)});
        p.setBrush(pic == TPic::ValveClosed ? QBrush(Qt::black) : QBrush(Qt::white));
        p.drawPolygon(bow);
        break;
    }
    case TPic::Elevator:
        p.setBrush(QColor(0x80, 0xA0, 0xE0));
        p.drawPolygon(QPolygon({QPoint(4, 20), QPoint(24, 20), QPoint(14, 4)}));
        break;
    case TPic::Washer:
        p.drawEllipse(5, 5, 18, 18);
        p.drawLine(14, 3, 14, 25);
        break;
    case TPic::HotWater:
        p.setBrush(QColor(0xF0, 0x90, 0x60));
        p.drawEllipse(3, 3, 22, 22);
        p.drawText(pm.rect(), Qt::AlignCenter, QString::number(variant));
        break;
    }
    return pm;
}

QToolButton* PictureButton(const char* name, const QPixmap& pm)
{
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setIcon(QIcon(pm));
    b->setIconSize(pm.size());
    return b;
}

void SetPicture(QToolButton& b, const QPixmap& pm, int tag)
{
    b.setIcon(QIcon(pm));
    b.setProperty("Tag", tag);
}

// ------------------------------------------------------------------ the diagram

template <class W> W* Part(const TPassportForm& f, const char* name)
{
    return f.findChild<W*>(QString::fromLatin1(name));
}

QComboBox& Otop(const TPassportForm& f)
{
    return *f.Combo(QStringLiteral("OtopCBox"));
}
QComboBox& Gvs(const TPassportForm& f)
{
    return *f.Combo(QStringLiteral("GVSCBox"));
}
QCheckBox& Box(const TPassportForm& f, const char* name)
{
    return *f.CheckBox(QString::fromLatin1(name));
}

// The CTP passport carries the same panel with a few differences of its own: its questions,
// where the focus goes, its dialogs' captions, the rules of its pictures and the blinking
// ventilation labels.
bool IsCtp(const TPassportForm& f)
{
    return f.Decl().Key == QLatin1String("TCTPForm");
}

QWidget* KindPanel(const TPassportForm& f, TKindIndex k)
{
    return Part<QWidget>(f, kKinds[k].Panel);
}

QWidget* MakeDiagram()
{
    auto* diagram = new QFrame;
    diagram->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(diagram);
    // The input's pipes, drawn by the heating and hot-water lines that are shown.
    auto* pipes = new QHBoxLayout;
    for (const char* name : {"Image1", "Image2", "Image25", "ImVent_Vv"}) {
        auto* l = new QLabel(QString::fromLatin1(name) == QLatin1String("ImVent_Vv") ? QStringLiteral("вент. НВ")
                                                                                     : QStringLiteral("═══"));
        l->setObjectName(QString::fromLatin1(name));
        l->hide();
        pipes->addWidget(l);
    }
    // The two model pictures that the elevator-or-washer pictures copy: never shown themselves.
    auto* elev = PictureButton("PotrElev", Picture(TPic::Elevator));
    auto* washer = PictureButton("PotrShaiba", Picture(TPic::Washer));
    elev->hide();
    washer->hide();
    pipes->addWidget(elev);
    pipes->addWidget(washer);
    pipes->addStretch();
    grid->addLayout(pipes, 0, 0, 1, 3);
    for (int i = 0; i < kKindCount; ++i) {
        const TKind& k = kKinds[i];
        auto* panel = new QFrame;
        panel->setObjectName(QString::fromLatin1(k.Panel));
        panel->setFrameShape(QFrame::Box);
        panel->setAutoFillBackground(true);
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, Qt::white);
        panel->setPalette(pal);
        auto* v = new QVBoxLayout(panel);
        auto* top = new QHBoxLayout;
        top->addWidget(PictureButton(k.Picture, i == kGVSel ? Picture(TPic::HotWater, 1) : Picture(TPic::Heater)));
        auto* caption = new QLabel(QString::fromUtf8(k.Caption));
        // The ventilation systems' captions show their working state.
        if (i == kVnv || i == kVvv)
            caption->setObjectName(i == kVnv ? QStringLiteral("VnvLab") : QStringLiteral("VvvLab"));
        top->addWidget(caption);
        for (const char* valve : k.Valves)
            if (valve)
                top->addWidget(PictureButton(valve, Picture(TPic::ValveOpen)));
        if (k.Elevator && QLatin1String(k.Elevator) != QLatin1String(k.Picture))
            top->addWidget(PictureButton(k.Elevator, Picture(TPic::Elevator)));
        top->addStretch();
        v->addLayout(top);
        if (k.Edits[0]) {
            auto* edits = new QGridLayout;
            const char* captions[] = {"Ду под., мм", "Ду обр., мм", "L под., м", "L обр., м"};
            for (int e = 0; e < 4; ++e) {
                auto* edit = new QLineEdit;
                edit->setObjectName(QString::fromLatin1(k.Edits[e]));
                edit->setReadOnly(true);
                edit->setMaximumWidth(70);
                edits->addWidget(new QLabel(QString::fromUtf8(captions[e])), e / 2, (e % 2) * 2);
                edits->addWidget(edit, e / 2, (e % 2) * 2 + 1);
            }
            v->addLayout(edits);
        }
        panel->hide();
        grid->addWidget(panel, 1 + i / 3, i % 3);
    }
    return diagram;
}

// ------------------------------------------------------------------ the server's rows

int& ModelRef()
{
    return ActiveObjectId;
}

int Query(const TPassportForm& f, int code)
{
    return PassportCalls::PotrSystem(f.CurrObjId, ModelRef(), f.IdKontur, code);
}

// DoQuery open of the kind, with the three data sets closed before and opened after.
void OpenKind(const TPassportForm& f, TKindIndex k)
{
    TDm* dm = RequireDataModule();
    for (TClientDataSet* ds : {dm->cdsPotrSystem, dm->cdsUchastki, dm->cdsUchInfo})
        ds->Close();
    Query(f, kKinds[k].Open);
    for (TClientDataSet* ds : {dm->cdsPotrSystem, dm->cdsUchastki, dm->cdsUchInfo})
        ds->Open();
}

QString Number(TClientDataSet& ds, const char* field)
{
    return ds.IsEmpty() ? QString() : TFieldBinder::NumberText(ds.FieldByName(QString::fromLatin1(field))->Value());
}

int IntOf(TClientDataSet& ds, const char* field)
{
    return ds.IsEmpty() ? 0 : ds.FieldByName(QString::fromLatin1(field))->AsInteger();
}

bool Heating(const TPassportForm& f)
{
    const int i = Otop(f).currentIndex();
    return i == 1 || i == 2;
}

void ShowGVSPicture(TPassportForm& f, int code)
{
    f.setProperty(kPictureCode, code);
    if (auto* b = Part<QToolButton>(f, "Image20"))
        SetPicture(*b, Picture(TPic::HotWater, GVSPictureImage(code)), code);
}

// The elevator-or-washer picture: the washer when the system is connected through one.
void ShowConnection(const TPassportForm& f, const char* picture, bool washer)
{
    if (auto* b = Part<QToolButton>(f, picture))
        SetPicture(*b, Picture(washer ? TPic::Washer : TPic::Elevator), washer ? 1 : 0);
}

// The panel's edits, valve and connection pictures from the rows the open request prepared.
void ShowSection(TPassportForm& f, TKindIndex k)
{
    TDm* dm = RequireDataModule();
    TClientDataSet& uch = *dm->cdsUchastki;
    TClientDataSet& info = *dm->cdsUchInfo;
    TClientDataSet& sys = *dm->cdsPotrSystem;
    const TKind& kind = kKinds[k];
    if (kind.Edits[0] && !uch.IsEmpty()) {
        Part<QLineEdit>(f, kind.Edits[0])->setText(Number(info, "UDiamP"));
        Part<QLineEdit>(f, kind.Edits[1])->setText(Number(info, "UDiamO"));
        Part<QLineEdit>(f, kind.Edits[2])->setText(Number(uch, "DlinaP"));
        // The two-stage mixed panel shows the supply length in both.
        Part<QLineEdit>(f, kind.Edits[3])->setText(Number(uch, k == kGVS2sm ? "DlinaP" : "DlinaO"));
    }
    for (int v = 0; v < 2; ++v)
        if (kind.Valves[v]) {
            const bool closed = IntOf(uch, v == 0 ? "StepP" : "StepO") > 0;
            SetPicture(*Part<QToolButton>(f, kind.Valves[v]), Picture(closed ? TPic::ValveClosed : TPic::ValveOpen),
                closed ? 1 : 0);
        }
    if (kind.Elevator)
        ShowConnection(f, kind.Elevator, IntOf(sys, "Sposob") != 0);
    if (k == kGVSel) {
        const bool known = !sys.IsEmpty();
        ShowGVSPicture(f,
            known ? std::max(0, GVSPictureCode(IntOf(sys, "SmesType"), IntOf(sys, "UseCirkLine") != 0, Heating(f)))
                  : 0);
    }
}

void Show(QWidget* w, bool on)
{
    if (w)
        w->setVisible(on);
}

// ImVent_Vv: shown exactly when outdoor-air ventilation is installed and inner-air is not.
void VentilationPicture(TPassportForm& f)
{
    Show(Part<QWidget>(f, "ImVent_Vv"), Box(f, "CheckBox6").isChecked() && !Box(f, "CheckBox7").isChecked());
}

// Installing a kind: its panel shown, its rows made (only at Tag 1), opened and shown.
void Install(TPassportForm& f, TKindIndex k)
{
    Show(KindPanel(f, k), true);
    if (k == kZSO || k == kNSO) {
        Show(Part<QWidget>(f, "Image1"), true);
        Show(Part<QWidget>(f, "Image2"), true);
    }
    if (k == kGVSpar || k == kGVS2sm)
        Show(Part<QWidget>(f, "Image25"), true);
    if (f.Tag == 1)
        Query(f, kKinds[k].Open + 2);
    OpenKind(f, k);
    ShowSection(f, k);
    if (k == kGVSel && f.Tag == 1) {
        TClientDataSet& sys = *RequireDataModule()->cdsPotrSystem;
        if (!sys.IsEmpty()) {
            sys.Edit();
            sys.FieldByName(QStringLiteral("TempGVS"))->SetAsFloat(55.0);
            sys.Post();
            sys.ApplyUpdates(-1);
        }
    }
}

// Removing a kind: its panel hidden and, once the first showing is over, its rows deleted; a
// refusal is told and the panel is read again from the server afterwards.
void Remove(TPassportForm& f, TKindIndex k)
{
    Show(KindPanel(f, k), false);
    if (k == kGVSpar)
        Show(Part<QWidget>(f, "Image25"), false);
    if (k == kGVS2sm)
        Show(Part<QWidget>(f, "Image25"), Otop(f).currentIndex() == 1);
    if (k == kZSO || k == kNSO) {
        Show(Part<QWidget>(f, "Image1"), false);
        Show(Part<QWidget>(f, "Image2"), false);
    }
    // The first showing never deletes what the building has stored.
    if (f.Tag != 1)
        return;
    TDm* dm = RequireDataModule();
    dm->cdsPotrSystem->Close();
    dm->cdsUchastki->Close();
    const int result = Query(f, kKinds[k].Open + 1);
    const QString head = QStringLiteral("Ошибка удаления потребителя ") + QString::fromUtf8(kKinds[k].Message);
    if (result == -1) {
        ShowMessageBox(head, &f);
        f.setProperty(kReload, true);
    } else if (result == -2) {
        ShowMessageBox(head + QStringLiteral(" (подводящий участок)"), &f);
    }
}

void SetCombo(QComboBox& cb, int index)
{
    const QSignalBlocker block(&cb);
    cb.setCurrentIndex(index);
}

// A hot-water kind's removal acts only for the kind in place before the change.
void RemoveHotWater(TPassportForm& f, TKindIndex k)
{
    if (f.property(kPrevGVSKind).toInt() == HotWaterItem(k))
        Remove(f, k);
}

void HeatingChange(TPassportForm& f, bool fromCombo);

void InstallHotWater(TPassportForm& f, TKindIndex k)
{
    for (TKindIndex other : kHotWaterKinds)
        if (other != k)
            RemoveHotWater(f, other);
    if (k == kGVSsp || k == kGVS1p) {
        SetCombo(Otop(f), 0);
        HeatingChange(f, false);
    }
    Install(f, k);
}

// After a change of kind: the consumer's focus goes to the ventilation box, the CTP's to its name
// after a hot-water change (and stays where it is after a heating change).
void FocusAfterChange(TPassportForm& f, bool hotWater)
{
    if (IsCtp(f)) {
        if (hotWater && f.NameEdit())
            f.NameEdit()->setFocus();
        return;
    }
    QCheckBox& box = Box(f, "CheckBox6");
    if (box.isEnabled() && box.isVisibleTo(&f))
        box.setFocus();
}

// What a question answers: Yes.
bool Ask(const char* text)
{
    return Request(QString::fromUtf8(text));
}

void HeatingChange(TPassportForm& f, bool fromCombo)
{
    QComboBox& otop = Otop(f);
    QComboBox& gvs = Gvs(f);
    const int old = f.property(kOtopTag).toInt();
    const int now = otop.currentIndex();
    if (old == now)
        return;
    auto install = [&](TKindIndex k) {
        if (old == 1 || old == 2) {
            const TKindIndex other = old == 1 ? kZSO : kNSO;
            if (!Ask(old == 1 ? "Данные по ЗСО будут утеряны" : "Данные по Независимой СО будут утеряны")) {
                SetCombo(otop, old);
                return;
            }
            Remove(f, other);
            Install(f, k);
            return;
        }
        if (f.Tag == 2) {
            Install(f, k);
            return;
        }
        const int item = gvs.currentIndex();
        if (item == 3 || item == 5) {
            if (!Ask("Данные по системе ГВС будут утеряны")) {
                SetCombo(otop, 0);
                return;
            }
            f.setProperty(kPrevGVSKind, item);
            Remove(f, item == 3 ? kGVSsp : kGVS1p);
            SetCombo(gvs, 0);
            f.setProperty(kGVSShown, 0);
        }
        Install(f, k);
    };
    if (now == 0) {
        if (old == 1 || old == 2) {
            const bool yes = !fromCombo ||
                Ask(old == 1 ? "Данные по системе ЗСО будут утеряны" : "Данные по Независимой СО будут утеряны");
            if (yes)
                Remove(f, old == 1 ? kZSO : kNSO);
            else
                SetCombo(otop, old);
        }
    } else if (now == 1) {
        install(kZSO);
    } else {
        install(kNSO);
    }
    f.setProperty(kOtopTag, otop.currentIndex());
    ShowGVSPicture(f, GVSPictureCodeFor(f.property(kPictureCode).toInt(), Heating(f)));
    FocusAfterChange(f, false);
}

void HotWaterChange(TPassportForm& f)
{
    QComboBox& gvs = Gvs(f);
    const int prev = f.property(kGVSShown).toInt();
    f.setProperty(kPrevGVSKind, prev);
    const int now = gvs.currentIndex();
    if (now == prev)
        return;
    if (prev > 0 && !Ask("Данные по системе ГВС будут утеряны. Продолжить?")) {
        SetCombo(gvs, prev);
        return;
    }
    const int otop = Otop(f).currentIndex();
    if ((now == 3 || now == 5) && (otop == 1 || otop == 2)) {
        const char* zso = IsCtp(f) ? "Данные по системе ЗСО будут утеряны. Продолжить?"
                                   : "Данные по системе ЗСО будут утеряны! Продолжить?";
        if (!Ask(otop == 1 ? zso : "Данные по Независимой СО будут утеряны! Продолжить?")) {
            SetCombo(gvs, prev);
            return;
        }
    }
    f.setProperty(kGVSShown, now);
    if (now == 0) {
        if (f.Tag == 1)
            for (TKindIndex k : kHotWaterKinds)
                RemoveHotWater(f, k);
    } else {
        InstallHotWater(f, kHotWaterKinds[now - 1]);
    }
    FocusAfterChange(f, true);
}

void VentilationClick(TPassportForm& f, const char* box, TKindIndex k)
{
    QCheckBox& cb = Box(f, box);
    if (cb.isChecked()) {
        Install(f, k);
        VentilationPicture(f);
        return;
    }
    if (!Ask(k == kVnv ? "Данные по системе вент. НВ будут утеряны! Продолжить?"
                       : "Данные по системе вент. ВВ будут утеряны! Продолжить?")) {
        const QSignalBlocker block(&cb);
        cb.setChecked(true);
        return;
    }
    Remove(f, k);
    VentilationPicture(f);
}

// The installed systems read from the server into the panel; while Tag is 2 this only opens
// each installed kind.
void LoadInstalled(TPassportForm& f)
{
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    dop.Close();
    PassportCalls::PotrSystems(f.CurrObjId, ModelRef());
    dop.Open();
    QSet<QString> types;
    TField* type = dop.FindField(QStringLiteral("Type"));
    for (dop.First(); type && !dop.Eof(); dop.Next())
        types.insert(type->AsString());
    dop.Close();
    QComboBox& otop = Otop(f);
    if (types.contains(QStringLiteral("Zav")) || types.contains(QStringLiteral("NSO"))) {
        SetCombo(otop, types.contains(QStringLiteral("Zav")) ? 1 : 2);
        HeatingChange(f, true);
    }
    for (TKindIndex k : kHotWaterKinds)
        if (types.contains(QString::fromLatin1(kKinds[k].Type))) {
            if (k == kGVSel)
                ShowGVSPicture(f, 1);
            InstallHotWater(f, k);
            SetCombo(Gvs(f), HotWaterItem(k));
            f.setProperty(kGVSShown, HotWaterItem(k));
            break;
        }
    for (auto [box, k] : {std::pair {"CheckBox6", kVnv}, std::pair {"CheckBox7", kVvv}})
        if (types.contains(QString::fromLatin1(kKinds[k].Type))) {
            const QSignalBlocker block(&Box(f, box));
            Box(f, box).setChecked(true);
            VentilationClick(f, box, k);
        }
}

// After a refused deletion: the panel shows again what the server holds.
void ReloadIfRefused(TPassportForm& f)
{
    if (!f.property(kReload).toBool())
        return;
    f.setProperty(kReload, false);
    for (int k = 0; k < kKindCount; ++k)
        Show(KindPanel(f, static_cast<TKindIndex>(k)), false);
    SetCombo(Otop(f), 0);
    SetCombo(Gvs(f), 0);
    for (const char* box : {"CheckBox6", "CheckBox7"}) {
        const QSignalBlocker block(&Box(f, box));
        Box(f, box).setChecked(false);
    }
    f.setProperty(kOtopTag, 0);
    f.setProperty(kGVSShown, 0);
    f.setProperty(kPrevGVSKind, 0);
    const int tag = f.Tag;
    f.Tag = 2;
    LoadInstalled(f);
    f.Tag = tag;
}

// What the systems' dialogs change on the consumer passport: the panel's edits, valve
// pictures and ventilation captions.
class TPotrSystemsOwner : public ISystemDialogOwner
{
public:
    explicit TPotrSystemsOwner(TPassportForm& f) : fForm(f) {}
    bool IsConsumer() const override { return !IsCtp(fForm); }
    QString OwnerName() const override
    {
        return IsCtp(fForm) && fForm.NameEdit() ? fForm.NameEdit()->text() : fForm.windowTitle();
    }
    bool HeatingInstalled() const override { return Heating(fForm); }
    void ShowSection(TSystemKind kind, const QString& diamP, const QString& diamO, const QString& dlinaP,
        const QString& dlinaO) override
    {
        const TKind& k = kKinds[static_cast<int>(kind)];
        const QString texts[] = {diamP, diamO, dlinaP, dlinaO};
        for (int e = 0; e < 4; ++e)
            if (k.Edits[e])
                if (auto* edit = Part<QLineEdit>(fForm, k.Edits[e]))
                    edit->setText(texts[e]);
    }
    void ReloadSection(TSystemKind kind) override
    {
        const auto k = static_cast<TKindIndex>(kind);
        OpenKind(fForm, k);
        ::ShowSection(fForm, k);
    }
    void ShowValve(TSystemKind kind, int valve, int state) override
    {
        const char* name = kKinds[static_cast<int>(kind)].Valves[valve == 0 ? 0 : 1];
        if (auto* b = name ? Part<QToolButton>(fForm, name) : nullptr)
            SetPicture(*b, Picture(state > 0 ? TPic::ValveClosed : TPic::ValveOpen), state > 0 ? 1 : 0);
    }
    void ShowVentilationState(TSystemKind kind, int state) override
    {
        auto* label = Part<QLabel>(fForm, kind == TSystemKind::Vnv ? "VnvLab" : "VvvLab");
        if (!label)
            return;
        label->setProperty("Tag", state);
        if (state == 0) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, QColor(0, 128, 0));
            label->setPalette(p);
        }
    }

private:
    TPassportForm& fForm;
};

// Opening a system's dialog from its picture on the rows the server prepares.
void OpenDialog(TPassportForm& f, TKindIndex k)
{
    const TKind& kind = kKinds[k];
    OpenKind(f, k);
    std::unique_ptr<QWidget> w(Service<IMainWindowFactory>().CreateWindow(QString::fromLatin1(kind.Dialog), &f));
    auto* dialog = qobject_cast<QDialog*>(w.get());
    if (!dialog) {
        SayWindowNotAvailable();
        return;
    }
    if (kind.DialogCaption) {
        QString caption = QString::fromUtf8(kind.DialogCaption);
        // The CTP's heating and air ventilation dialogs name the CTP they belong to.
        if (IsCtp(f) && (k == kZSO || k == kVvv) && f.NameEdit())
            caption = f.NameEdit()->text() + QStringLiteral(" -> ") + caption;
        dialog->setWindowTitle(caption);
    }
    auto* system = qobject_cast<TSystemDialog*>(dialog);
    const int result = system ? system->Run() : ExecModal(*dialog, dialog->windowTitle());
    if (kind.Elevator)
        ShowConnection(f, kind.Elevator, IntOf(*RequireDataModule()->cdsPotrSystem, "Sposob") != 0);
    // The open hot water's picture follows the choices the server took.
    if (k == kGVSel && system && result == mrOk) {
        const auto* type = system->Find<QComboBox>(TSysCtl::RegType);
        const auto* cirk = system->Find<QCheckBox>(TSysCtl::Cirk);
        const int code = GVSPictureCode(type ? type->currentIndex() : -1, cirk && cirk->isChecked(), Heating(f));
        ShowGVSPicture(f, std::max(0, code));
    }
}

// Neither combo changes by the keyboard or the wheel, not even with the focus: a kind changes
// only through its list. The wheel goes on to the page, which scrolls.
class TComboGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool passes = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape ||
                key == Qt::Key_Return || key == Qt::Key_Enter;
            return !passes;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The ventilation labels of an inoperable system (their dialog set the label's Tag to 1) blink
// red and black every half second for as long as the form lives; the others keep their colour.
void StartBlinking(TPassportForm& f)
{
    auto* timer = new QTimer(&f);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->setInterval(500);
    QObject::connect(timer, &QTimer::timeout, &f, [&f, timer] {
        const int tag = timer->property("Tag").toInt() == 1 ? 0 : 1;
        timer->setProperty("Tag", tag);
        for (const char* name : {"VvvLab", "VnvLab"})
            if (auto* label = Part<QLabel>(f, name); label && label->property("Tag").toInt() == 1) {
                QPalette p = label->palette();
                p.setColor(QPalette::WindowText, tag == 1 ? QColor(255, 0, 0) : QColor(0, 0, 0));
                label->setPalette(p);
            }
    });
    timer->start();
}

template <class F> void Around(TPassportForm& f, F&& run)
{
    run();
    ReloadIfRefused(f);
}

} // namespace

int GVSPictureCode(int mixing, bool circulation, bool heating)
{
    static const int table[4][4] = {{1, 0, 41, 2}, {7, 8, 42, 6}, {10, 9, 43, 5}, {11, 12, 11, 12}};
    if (mixing < 0 || mixing > 3)
        return -1;
    return table[mixing][(circulation ? 2 : 0) + (heating ? 1 : 0)];
}

int GVSPictureCodeFor(int code, bool heating)
{
    static const QList<QPair<int, int>> absentPresent = {{1, 0}, {41, 2}, {43, 5}, {42, 6}, {7, 8}, {10, 9}, {11, 12}};
    for (const auto& [absent, present] : absentPresent) {
        if (heating && code == absent)
            return present;
        if (!heating && code == present)
            return absent;
    }
    return code;
}

int GVSPictureImage(int code)
{
    return code >= 41 && code <= 43 ? 4 : code;
}

TControlDecl PotrDiagramControl(const QString& page)
{
    TControlDecl c;
    c.Name = QStringLiteral("InputDiagram");
    c.Kind = TCtl::Custom;
    c.Page = page;
    c.Make = MakeDiagram;
    return c;
}

void BindSystemsControls(QList<TControlDecl>& controls)
{
    for (TControlDecl& c : controls) {
        if (c.Name == QLatin1String("OtopCBox"))
            c.Changed = [](TPassportForm& f) { Around(f, [&f] { HeatingChange(f, true); }); };
        else if (c.Name == QLatin1String("GVSCBox"))
            c.Changed = [](TPassportForm& f) { Around(f, [&f] { HotWaterChange(f); }); };
        else if (c.Name == QLatin1String("CheckBox6"))
            c.Changed = [](TPassportForm& f) { Around(f, [&f] { VentilationClick(f, "CheckBox6", kVnv); }); };
        else if (c.Name == QLatin1String("CheckBox7"))
            c.Changed = [](TPassportForm& f) { Around(f, [&f] { VentilationClick(f, "CheckBox7", kVvv); }); };
    }
}

void PotrSystemsShown(TPassportForm& f)
{
    new TSystemOwnerLink(&f, new TPotrSystemsOwner(f));
    auto* guard = new TComboGuard(&f);
    for (QComboBox* c : {&Otop(f), &Gvs(f)})
        c->installEventFilter(guard);
    if (IsCtp(f))
        StartBlinking(f);
    // The pictures that open the dialogs, with the two that rules govern.
    const std::pair<TKindIndex, const char*> extra[] = {
        {kZSO, "PotrElev"}, {kZSO, "PotrShaiba"}, {kGVSsp, "Image18"}, {kGVS1p, "GVS1stupZSO"}};
    for (int k = 0; k < kKindCount; ++k)
        if (auto* b = Part<QToolButton>(f, kKinds[k].Picture))
            QObject::connect(b, &QToolButton::clicked, &f, [&f, k] { OpenDialog(f, static_cast<TKindIndex>(k)); });
    for (const auto& [k, name] : extra)
        if (auto* b = Part<QToolButton>(f, name))
            QObject::connect(b, &QToolButton::clicked, &f, [&f, k = k] { OpenDialog(f, k); });
    // The pictures (or panels) that a rule of their own governs: open at level 1 and above.
    const std::pair<const char*, const char*> consumerRules[] = {
        {"Podogr_Otop", "Dat_Potr_ZSO"}, {"Image10", "Dat_Potr_GVSpar"}};
    const std::pair<const char*, const char*> ctpRules[] = {{"Podogr_Otop", "Dat_Potr_ZSO"},
        {"PanelGVSpar", "Dat_Potr_GVSpar"}, {"Podogr_Vvv", "Dat_Potr_Vvv"}, {"Podogr_Vnv", "Dat_Potr_Vnv"},
        {"GVSelevPanel", "Dat_Potr_GVSdros"}, {"PanelGVSsp", "Dat_Potr_GVSposlZSO"},
        {"PanelGVS2sm", "Dat_Potr_GVS2stup"}};
    auto applyRules = [&f](const auto& rules) {
        for (const auto& [name, rule] : rules)
            if (auto* w = Part<QWidget>(f, name))
                w->setEnabled(TPassportForm::Level(QString::fromLatin1(rule)) > 0);
    };
    if (IsCtp(f))
        applyRules(ctpRules);
    else
        applyRules(consumerRules);
    f.setProperty(kOtopTag, -1);
    f.setProperty(kGVSShown, 0);
    f.setProperty(kPrevGVSKind, 0);
    f.setProperty(kPictureCode, 0);
    SetCombo(Gvs(f), 0);
    if (f.Tag == 2)
        LoadInstalled(f);
    if (f.property(kOtopTag).toInt() < 0) {
        SetCombo(Otop(f), 0);
        f.setProperty(kOtopTag, 0);
    }
}
