/*
 * Shows one pump group of a source network, draws its characteristic against that of the network
 * and saves the group on OK. ShowPumpGroup is the way in: it loads three data sets, creates the
 * window, calls FormShow to bind the editors and draw the first chart, and closes the sets at the
 * end. Each build gathers its numbers from those sets through Inputs and leaves the design point
 * in fPoint, which the washer message then uses.
 */
#include "passports/consumers/IstNasosForm.h"

#include "passports/consumers/EditKotelForm.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "passports/engine/PassportPrint.h"
#include "platform/bind/FieldBinder.h"
#include "platform/chart/QtChartView.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/WaitForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kNasRule = QStringLiteral("Kot_Dat_Nas");

TClientDataSet& Pumps()
{
    return *RequireDataModule()->cdsPotrInfo;
}

// Gives 0 for a closed or empty set and for a missing field, so Inputs can be collected even when
// the server returned no row.
double Value(TClientDataSet& ds, const char* field)
{
    if (!ds.Active() || ds.IsEmpty())
        return 0;
    TField* f = ds.FindField(QString::fromLatin1(field));
    return f ? f->AsFloat() : 0;
}

// Stands in for printing by telling the user that it is not available.
class TNoPumpPrint : public IPumpGroupPrint
{
public:
    void Preview(const QString&, TIstNasosForm& w) override { ShowMessageBox(kPrintNotAvailable, &w); }
};

QLineEdit* Edit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(90);
    return e;
}

} // namespace

IPumpGroupPrint& IPumpGroupPrint::NotRegistered()
{
    // One shared object that lives until the program ends, so callers may keep the reference and
    // must not delete it.
    static TNoPumpPrint none;
    return none;
}

// Only builds the window. The editors are bound later, in FormShow, which the opener must call;
// the object names match the fields of the class.
TIstNasosForm::TIstNasosForm(QWidget* parent) : QDialog(parent), fBinder(std::make_unique<TFieldBinder>())
{
    setObjectName(QStringLiteral("IstNasosForm"));
    setWindowTitle(QStringLiteral("Насосная группа"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* panel1 = new QGroupBox;
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto* f1 = new QFormLayout(panel1);
    DBEdit8 = Edit("DBEdit8");
    SposCBox = new QComboBox;
    SposCBox->setObjectName(QStringLiteral("SposCBox"));
    // The item order is the number stored in Schem: 0 for "ПАР" and 1 for "ПОСЛ".
    SposCBox->addItems({QStringLiteral("ПАР"), QStringLiteral("ПОСЛ")});
    DBEdit14 = Edit("DBEdit14");
    DBEdit14->setMinimumWidth(180);
    f1->addRow(QStringLiteral("Кол-во"), DBEdit8);
    f1->addRow(QStringLiteral("Схема включения"), SposCBox);
    f1->addRow(QStringLiteral("Марки насосов"), DBEdit14);
    auto* panel2 = new QGroupBox;
    panel2->setObjectName(QStringLiteral("Panel2"));
    auto* f2 = new QFormLayout(panel2);
    DBEdit7 = Edit("DBEdit7");
    DBEdit12 = Edit("DBEdit12");
    DBEdit35 = Edit("DBEdit35");
    f2->addRow(QStringLiteral("Макс. напор насоса на холостом ходу, м"), DBEdit7);
    f2->addRow(QStringLiteral("Сопр. рабочего колеса, м·ч²/т²"), DBEdit12);
    f2->addRow(QStringLiteral("Номинальный расход, т/ч"), DBEdit35);
    top->addWidget(panel1);
    top->addWidget(panel2, 1);
    root->addLayout(top);

    auto* tools = new QHBoxLayout;
    auto* calc = new QToolButton;
    calc->setObjectName(QStringLiteral("CalcBtn"));
    calc->setText(QStringLiteral("Построить"));
    calc->setToolTip(QStringLiteral("Построить график"));
    calc->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    calc->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* washer = new QToolButton;
    washer->setObjectName(QStringLiteral("CentrShaibBtn"));
    washer->setText(QStringLiteral("Центральная шайба"));
    washer->setToolTip(QStringLiteral("Вычислить диаметр центральной дроссельной шабы"));
    // Both mark boxes start checked, so the first chart is drawn with its marks. Setting them in
    // code does not emit clicked, so no handler runs on a chart that is not built yet.
    NasCBox = new QCheckBox(QStringLiteral("метка харак. насос. группы"));
    NasCBox->setObjectName(QStringLiteral("NasCBox"));
    NasCBox->setChecked(true);
    NetCBox = new QCheckBox(QStringLiteral("метка харак. сети"));
    NetCBox->setObjectName(QStringLiteral("NetCBox"));
    NetCBox->setChecked(true);
    // This box has no click handler: its state is read by Inputs, so a change shows at the next
    // build.
    AbsCBox = new QCheckBox(QStringLiteral("Абс. напоры"));
    AbsCBox->setObjectName(QStringLiteral("AbsCBox"));
    for (QWidget* w : std::initializer_list<QWidget*> {calc, washer, NasCBox, NetCBox, AbsCBox})
        tools->addWidget(w);
    tools->addStretch();
    root->addLayout(tools);

    Chart1 = new TQtChartView;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setMinimumSize(640, 400);
    // The chart is prepared once here; later builds and the mark handlers work on this same chart.
    SetUpPumpChart(Chart1->Chart());
    root->addWidget(Chart1, 1);

    QHBoxLayout* buttons = CancelOkRow(
        this, [this] { OkBtnClick(); }, [this] { CancelBtnClick(); });
    QToolButton* print = BottomButton(
        QStringLiteral("PrintBtn"), QStringLiteral("Печать"), QString(), QStyle::SP_FileDialogDetailedView);
    // The shared row begins with a stretch, so inserting at 0 puts the print button at the left
    // edge, away from the two closing buttons.
    buttons->insertWidget(0, print);
    root->addLayout(buttons);

    connect(calc, &QToolButton::clicked, this, [this] { BuildChart(); });
    connect(washer, &QToolButton::clicked, this, &TIstNasosForm::CentrShaibBtnClick);
    connect(NasCBox, &QCheckBox::clicked, this, &TIstNasosForm::NasCBoxClick);
    connect(NetCBox, &QCheckBox::clicked, this, &TIstNasosForm::NetCBoxClick);
    connect(print, &QToolButton::clicked, this, &TIstNasosForm::PrintBtnClick);
}

TIstNasosForm::~TIstNasosForm() = default;

// Called by ShowPumpGroup and not by Qt's show event, after the sets are open. It binds the
// editors, so it is meant to run once for each window.
void TIstNasosForm::FormShow()
{
    TClientDataSet& ds = Pumps();
    if (ds.Active() && !ds.IsEmpty()) {
        const std::pair<QLineEdit*, const char*> fields[] = {
            {DBEdit8, "Kol"}, {DBEdit14, "Marki"}, {DBEdit7, "Napor"}, {DBEdit12, "Sopr"}, {DBEdit35, "Nominal"}};
        for (const auto& [w, field] : fields) {
            TBinding b;
            b.Widget = w;
            b.DataSet = &ds;
            b.Field = QString::fromLatin1(field);
            // The pump brands are the only text among the five fields; the others are bound as
            // numbers.
            b.Kind = w == DBEdit14 ? TBindKind::Text : TBindKind::Number;
            fBinder->Bind(b);
        }
        SposCBox->setCurrentIndex(ds.FieldByName(QStringLiteral("Schem"))->AsInteger());
    } else {
        // Without a row the editors stay unbound and no connection scheme is chosen; OkBtnClick
        // then has nothing to write.
        SposCBox->setCurrentIndex(-1);
    }
    // One level, taken from the pump rule, applies to all six inputs. The chart tools stay outside
    // it, so a user who may not edit can still draw and read the chart.
    const int level = TPassportForm::Level(kNasRule);
    for (QWidget* w : std::initializer_list<QWidget*> {DBEdit8, DBEdit14, DBEdit7, DBEdit12, DBEdit35, SposCBox})
        TPassportForm::ApplyLevel(w, level);
    // Comes last because the build reads the connection scheme from the list set above.
    BuildChart();
}

// The pump group, the design flow and heads, and the source's own data come from three separate
// sets. The connection scheme and the display options come from the controls, so an unsaved choice
// of scheme already counts.
TPumpGroupInput TIstNasosForm::Inputs() const
{
    TDm& dm = *RequireDataModule();
    TClientDataSet& pumps = *dm.cdsPotrInfo;
    TClientDataSet& design = *dm.cdsUchInfo;
    TClientDataSet& source = *dm.cdsDop;
    TPumpGroupInput in;
    // The cast cuts off a fraction: 2.9 pumps are drawn as 2.
    in.Kol = static_cast<int>(Value(pumps, "Kol"));
    in.Nominal = Value(pumps, "Nominal");
    in.Napor = Value(pumps, "Napor");
    in.Sopr = Value(pumps, "Sopr");
    // Is -1 when no connection scheme is chosen.
    in.Schem = SposCBox->currentIndex();
    in.RashodP = Value(design, "RashodP");
    in.NaporP = Value(design, "NaporP");
    in.NaporO = Value(design, "NaporO");
    in.Geo = Value(source, "Geo");
    // The boiler equipment's resistance is kept in single precision.
    in.SoprSP = static_cast<float>(Value(source, "SoprSP"));
    in.Absolute = AbsCBox->isChecked();
    in.PumpMarks = NasCBox->isChecked();
    in.NetworkMarks = NetCBox->isChecked();
    return in;
}

TPumpBuild TIstNasosForm::BuildChart()
{
    TPumpBuild result = TPumpBuild::Failed;
    {
        // The inner block ends the wait before any message box opens, so the user does not answer
        // it under a waiting state.
        TWaitScope wait;
        result = BuildPumpChart(Inputs(), Chart1->Chart(), fPoint);
        Chart1->Refresh();
    }
    // Set after a failed build too: it says that a build was tried, not that fPoint holds a good
    // result.
    fBuilt = true;
    if (result == TPumpBuild::Failed)
        ShowMessageBox(kPumpChartFailed, this);
    else if (result == TPumpBuild::NetworkTooHigh)
        ShowMessageBox(kPumpNetworkTooHigh, this);
    return result;
}

// Uses the point of the latest build, so values edited since then count only after the chart is
// built again.
void TIstNasosForm::CentrShaibBtnClick()
{
    // The message speaks of this window's design point: before its first build it builds.
    if (!fBuilt)
        BuildChart();
    ShowMessageBox(CentralWasherText(fPoint), this);
}

// Changes the marks of the two pump series on the existing chart without a rebuild. Inputs passes
// the same box to the next build, so both ways agree.
void TIstNasosForm::NasCBoxClick()
{
    Chart1->Chart().Series(kPumpPoint).Marks = NasCBox->isChecked();
    Chart1->Chart().Series(kOutletPoint).Marks = NasCBox->isChecked();
    Chart1->Refresh();
}

// The same for the network's point alone.
void TIstNasosForm::NetCBoxClick()
{
    Chart1->Chart().Series(kNetworkPoint).Marks = NetCBox->isChecked();
    Chart1->Refresh();
}

// Bound values are checked first and the pump count after that; either failure keeps the window
// open with the focus on the field at fault.
void TIstNasosForm::OkBtnClick()
{
    TClientDataSet& ds = Pumps();
    QString message;
    if (QWidget* bad = fBinder->Check(message)) {
        ShowMessageBox(message, this);
        bad->setFocus();
        return;
    }
    if (ds.Active() && !ds.IsEmpty()) {
        const double count = ds.FieldByName(QStringLiteral("Kol"))->AsFloat();
        // The limits themselves are allowed: 1 and 255 pass, while 0, 0.5 and 256 are refused.
        if (count < 1 || count > 255) {
            ShowMessageBox(kPumpCountRefused, this);
            DBEdit8->setFocus();
            return;
        }
        if (ds.State() == TDataSetState::dsBrowse)
            ds.Edit();
        // The scheme is written only when one is chosen and it differs from the record, so an
        // empty list does not overwrite the stored number with -1.
        if (SposCBox->currentIndex() >= 0 &&
            ds.FieldByName(QStringLiteral("Schem"))->AsInteger() != SposCBox->currentIndex())
            ds.FieldByName(QStringLiteral("Schem"))->SetAsInteger(SposCBox->currentIndex());
        ds.Post();
        // A refusal is reported, but the window closes with mrYes all the same, unlike the boiler
        // dialog, which stays open for another try.
        if (ds.ApplyUpdates(-1) > 0)
            ShowMessageBox(kPumpGroupRefused, this);
    }
    done(mrYes);
}

// The edit that ShowPumpGroup started is not cancelled here; that function closes the sets once
// the window has gone.
void TIstNasosForm::CancelBtnClick()
{
    done(mrCancel);
}

void TIstNasosForm::PrintBtnClick()
{
    Service<IPumpGroupPrint>().Preview(QStringLiteral("Предварительный просмотр печати - Насосная группа"), *this);
}

// QDialog would reject the window on Esc and press a default button on Enter, so these keys stop
// here and the rest go on to the base class.
void TIstNasosForm::keyPressEvent(QKeyEvent* e)
{
    // The window has no dialog keys: Enter and Esc close nothing.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

int ShowPumpGroup(QWidget* owner, int source, int network, const QString& networkCaption, const QString& sourceCaption)
{
    TDm& dm = *RequireDataModule();
    // The array must be declared before the guard, which keeps only a pointer to it; locals are
    // destroyed in reverse order, so the array is still there when the guard closes the sets.
    TClientDataSet* const sets[] = {dm.cdsDop, dm.cdsUchInfo, dm.cdsPotrInfo};
    struct TCloseSets
    {
        TClientDataSet* const* Sets;
        ~TCloseSets()
        {
            for (int i = 0; i < 3; ++i)
                Sets[i]->Close();
        }
    } close {sets};
    // The sets may be open from earlier use, so all three are closed before the server call and
    // opened only after it.
    for (TClientDataSet* ds : sets)
        ds->Close();
    PassportCalls::PumpGroup(source, network);
    for (TClientDataSet* ds : sets) {
        ds->Open();
        ds->First();
    }
    // Edit needs a row; with an empty set the window still opens, with its fields unbound.
    if (!dm.cdsPotrInfo->IsEmpty())
        dm.cdsPotrInfo->Edit();
    // Created after the guard, so the window and its bindings are destroyed before the sets are
    // closed.
    TIstNasosForm w(owner);
    w.IdIstok = source;
    w.IdNetwork = network;
    w.NetCap = networkCaption;
    w.IstCap = sourceCaption;
    // Has to come after the sets are opened and before the modal loop, so the window appears
    // already filled and drawn.
    w.FormShow();
    return ExecModal(w, w.windowTitle());
}
