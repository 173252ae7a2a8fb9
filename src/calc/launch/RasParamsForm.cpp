/*
 * Builds the calculation settings dialog, fills it from the global ParamSet on its first show, and
 * on OK takes the values back and has the heat losses recalculated source by source. The controls
 * are reached through handles in fCtl, so the constructor must register each one before FormShow
 * or a click handler looks it up. OK either writes the settings file or keeps the old values in
 * fSaved, from which DoRaschet restores them after the run. A source that fails does not stop the
 * dialog: its message is kept in fLossFailures for the launch to log.
 */
#include "calc/launch/RasParamsForm.h"

#include "calc/launch/CalcCalls.h"
#include "losses/LossesCalls.h"
#include "losses/TempSchedule.h"
#include "platform/ini/IniFile.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/MsgForm.h"
#include "shell/ParamSet.h"
#include "shell/WaitForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kBadParams = QStringLiteral("Не верно заданы параметры!");

// The values of the dialog's controls, all converted before any of them is taken.
struct TDialogValues
{
    float Tochnost = 0;
    int TeploPoteriType = 0;
    float TeploTochnost = 0;
    double GruntTemp = 0;
    bool PadTemp = false;
    bool SolveNorm = false;
    bool SolveRas = false;
};

} // namespace

TRasParamsForm::TRasParamsForm(QWidget* parent) : QDialog(parent)
{
    using C = TRasParamsCtl;
    setObjectName(QStringLiteral("RasParamsForm"));
    setWindowTitle(QStringLiteral("Параметры расчета"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Gives a control its object name and enters it in fCtl under its handle; a control left out
    // of this step cannot be found by Ctl later.
    const auto named = [this](QWidget* w, C handle, const char* name) {
        w->setObjectName(QLatin1String(name));
        fCtl.Add(handle, w);
        return w;
    };
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    auto* tochnost = new QLineEdit(this);
    named(tochnost, C::TochnostRaschetEdit, "TochnostRaschetEdit");
    auto* tochnostLab = new QLabel(QStringLiteral("Точность расчета, т/ч: "), this);
    tochnostLab->setBuddy(tochnost);
    top->addRow(tochnostLab, tochnost);
    layout->addLayout(top);

    auto* padTemp = new QCheckBox(QStringLiteral("Расчеты с учетом падения температуры"), this);
    named(padTemp, C::PadTempCBox, "PadTempCBox");
    layout->addWidget(padTemp, 0, Qt::AlignLeft);
    auto* typeLab = new QLabel(QStringLiteral("С учетом падения температуры теплоносителя при теплопотерях:"), this);
    typeLab->setWordWrap(true);
    layout->addWidget(typeLab);
    auto* type = new QComboBox(this);
    named(type, C::TeploPoteriCBox, "TeploPoteriCBox");
    // The row order is the stored value: FormShow selects the row by TeploPoteriType and
    // OkBtnClick saves currentIndex, so rows 0, 1 and 2 must keep their places.
    type->addItems({QStringLiteral("нормативных"), QStringLiteral("расчетных"), QStringLiteral("фактических")});
    typeLab->setBuddy(type);
    layout->addWidget(type);
    auto* losses = new QFormLayout;
    auto* teploTochnost = new QLineEdit(this);
    named(teploTochnost, C::TochnostTeploPoteriEdit, "TochnostTeploPoteriEdit");
    auto* teploLab = new QLabel(QStringLiteral("Точность компенсации, %:"), this);
    teploLab->setBuddy(teploTochnost);
    losses->addRow(teploLab, teploTochnost);
    auto* grunt = new QLineEdit(this);
    named(grunt, C::UsrTempGruntEdit, "UsrTempGruntEdit");
    auto* gruntLab = new QLabel(QStringLiteral("Усредненная температура грунта, °С:"), this);
    gruntLab->setBuddy(grunt);
    losses->addRow(gruntLab, grunt);
    layout->addLayout(losses);

    // The recalculation's kinds are the settings' own: the box is never shown.
    auto* group = new QGroupBox(QStringLiteral("Перерасчет тепловых потерь"), this);
    named(group, C::GroupBox1, "GroupBox1");
    auto* groupLayout = new QHBoxLayout(group);
    auto* norm = new QCheckBox(QStringLiteral("Нормативные"), group);
    named(norm, C::NormCB, "NormCB");
    norm->setToolTip(QStringLiteral("Произвести перерасчет нормативных тепловых потерь на текущую температуру "
                                    "наружного воздуха"));
    auto* rasch = new QCheckBox(QStringLiteral("Расчетные"), group);
    named(rasch, C::RaschCB, "RaschCB");
    rasch->setToolTip(QStringLiteral("Произвести перерасчет расчетных тепловых потерь на текущую температуру "
                                     "наружного воздуха"));
    groupLayout->addWidget(norm);
    groupLayout->addWidget(rasch);
    group->setVisible(false);
    layout->addWidget(group);

    auto* edit = new QCheckBox(QStringLiteral("Изменить в настройках"), this);
    named(edit, C::EditParamsCB, "EditParamsCB");
    layout->addWidget(edit, 0, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    named(ok, C::OkBtn, "OkBtn");
    ok->setFlat(true);
    ok->setDefault(true);
    ok->setToolTip(QStringLiteral("Произвести расчет"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    named(cancel, C::CanselBtn, "CanselBtn");
    cancel->setFlat(true);
    cancel->setToolTip(QStringLiteral("Отменить расчет"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(padTemp, &QCheckBox::toggled, this, [this] { PadTempCBoxClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CansBtnClick(); });
    // The width is at least 286 pixels and grows when the layout asks for more, for example with a
    // larger font.
    setFixedWidth(std::max(286, sizeHint().width()));
}

void TRasParamsForm::showEvent(QShowEvent* event)
{
    // Only the first show fills the controls, so hiding and showing the dialog again keeps what
    // the user has typed.
    if (!fShown) {
        fShown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TRasParamsForm::reject()
{
    // Esc leaves as "Отмена" does: no run.
    CansBtnClick();
}

void TRasParamsForm::FormShow()
{
    using C = TRasParamsCtl;
    const QChar sep = LocaleDecimalSeparator();
    // The number is formatted with a point and then given the locale's separator, because
    // OkBtnClick reads the text back through ParseLocaleSeparatorNumber, which rejects the other
    // one. With a comma locale 0.5 shows as "0,50000".
    Ctl<QLineEdit>(C::TochnostRaschetEdit)
        .setText(QString::asprintf("%.5f", double(ParamSet.Ras_Tochnost)).replace(QLatin1Char('.'), sep));
    Ctl<QComboBox>(C::TeploPoteriCBox).setCurrentIndex(ParamSet.TeploPoteri.TeploPoteriType);
    // One decimal is shown, and OK takes the shown text: a setting of 0.17 appears as 0.2 and is
    // then taken as 0.2.
    Ctl<QLineEdit>(C::TochnostTeploPoteriEdit)
        .setText(QString::asprintf("%.1f", double(ParamSet.RasPoteri.RasTeploPoteri_Tochnost))
                     .replace(QLatin1Char('.'), sep));
    Ctl<QLineEdit>(C::UsrTempGruntEdit)
        .setText(QString::number(ParamSet.TeploPoteri.GruntTemp, 'g', 15).replace(QLatin1Char('.'), sep));
    Ctl<QCheckBox>(C::PadTempCBox).setChecked(ParamSet.RasPoteri.PadTemp);
    Ctl<QCheckBox>(C::NormCB).setChecked(ParamSet.RasPoteri.SolveNorm);
    Ctl<QCheckBox>(C::RaschCB).setChecked(ParamSet.RasPoteri.SolveRas);
    // Called directly because toggled fires only when the check state changes; a box that was and
    // stays unchecked would otherwise leave the three dependent fields enabled.
    PadTempCBoxClick();
}

void TRasParamsForm::PadTempCBoxClick()
{
    using C = TRasParamsCtl;
    const bool on = Ctl<QCheckBox>(C::PadTempCBox).isChecked();
    // Disabling only blocks editing. OkBtnClick still reads these fields, so their text must be a
    // valid number even while they are greyed out.
    for (C h : {C::TeploPoteriCBox, C::TochnostTeploPoteriEdit, C::UsrTempGruntEdit})
        fCtl.Find(h)->setEnabled(on);
}

int TRasParamsForm::TeploPoteriKind(bool norm, bool rasch)
{
    return LossesCalls::TeploPoteriKind(norm, rasch);
}

void TRasParamsForm::OkBtnClick()
{
    using C = TRasParamsCtl;
    // All three texts are parsed before anything is stored, so one bad number leaves both ParamSet
    // and the settings file untouched and the dialog open.
    const std::optional<double> tochnost = ParseLocaleSeparatorNumber(Ctl<QLineEdit>(C::TochnostRaschetEdit).text());
    const std::optional<double> teplo = ParseLocaleSeparatorNumber(Ctl<QLineEdit>(C::TochnostTeploPoteriEdit).text());
    const std::optional<double> grunt = ParseLocaleSeparatorNumber(Ctl<QLineEdit>(C::UsrTempGruntEdit).text());
    if (!tochnost || !teplo || !grunt)
        return ShowMessageBox(kBadParams, this);
    TDialogValues v;
    v.Tochnost = float(*tochnost);
    // A combo box without a current row answers -1, which would become 255 in the 8-bit setting;
    // it is taken as row 0 instead.
    v.TeploPoteriType = std::max(0, Ctl<QComboBox>(C::TeploPoteriCBox).currentIndex());
    v.TeploTochnost = float(*teplo);
    v.GruntTemp = *grunt;
    v.PadTemp = Ctl<QCheckBox>(C::PadTempCBox).isChecked();
    v.SolveNorm = Ctl<QCheckBox>(C::NormCB).isChecked();
    v.SolveRas = Ctl<QCheckBox>(C::RaschCB).isChecked();

    // Changes go into a copy, so ParamSet still holds the old values both for the rollback of a
    // failed write and for fSaved.
    TParamSet next = ParamSet;
    next.Ras_Tochnost = v.Tochnost;
    next.TeploPoteri.TeploPoteriType = std::uint8_t(v.TeploPoteriType);
    next.RasPoteri.RasTeploPoteri_Tochnost = v.TeploTochnost;
    next.TeploPoteri.GruntTemp = v.GruntTemp;
    next.RasPoteri.PadTemp = v.PadTemp;
    if (Ctl<QCheckBox>(C::EditParamsCB).isChecked()) {
        next.RasPoteri.SolveNorm = v.SolveNorm;
        next.RasPoteri.SolveRas = v.SolveRas;
        TIniFile ini(ActiveSettingsFileName());
        if (!WriteCalcParams(ini, next)) {
            // The keys written before the one that failed go back to what they were.
            WriteCalcParams(ini, ParamSet);
            return ShowMessageBox(kBadParams, this);
        }
    } else {
        fTag = 2;
        // A second OK keeps the values from before the first.
        if (!fSaved)
            fSaved = TRunOnlySettings::Of(ParamSet);
    }
    ParamSet = next;

    const int kind = TeploPoteriKind(v.SolveNorm, v.SolveRas);
    // The question about fed sources is not put here, since DoRaschet asks it after the dialog.
    // When no source is selected, SourceList has already shown its message and the dialog stays
    // open; the settings are taken by then, so a cancel after this still relies on fSaved.
    const std::optional<TIstArray> sources = SourceList(false, this);
    if (!sources)
        return;
    RecalcLosses(*sources, kind);
    done(mrYes);
}

void TRasParamsForm::CansBtnClick()
{
    // Ends through done and not reject, because the override of reject calls this method and the
    // two would call each other without end.
    done(mrNo);
}

void TRasParamsForm::RecalcLosses(const TIstArray& sources, int kind)
{
    TWaitScope wait;
    // A second OK starts a new list, so failures of an earlier attempt are not reported twice.
    fLossFailures.clear();
    for (const TIst& s : sources) {
        // The arguments are built anew for each source, so nothing a previous call may have
        // written into them carries over.
        LossesCalls::TTeploPoteriArgs a = LossesCalls::UserLossArgs(kind);
        a.Source = s.Id;
        a.Network = ActiveNetwork.Id;
        try {
            LossesCalls::CalcUchTeploPoteri(*RequireDataModule()->SConnection1, a);
        } catch (const EConnectionError&) {
            // A connection error leaves the loop and the OK handler at once, unlike the handler
            // below, which notes one source and goes on with the next.
            throw;
        } catch (const ERemoteError&) {
            const QString line =
                QStringLiteral("Не произведен перерасчет ТП для источника: ") + s.Cap + QLatin1Char('!');
            // The line goes into the list as well as the log, because DoRaschet clears the log
            // once the dialog is closed and then writes the list to it again.
            fLossFailures.append(line);
            if (MsgForm)
                MsgForm->AddMsg(line, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2"), true);
        }
    }
}
