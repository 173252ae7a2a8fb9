/*
 * Lets the user edit the two water temperatures of a hot-water source and the surroundings used
 * for its heat losses. The boxes are bound to the row of Dm->cdsUchastki while the constructor
 * makes them, so typed values reach the row without a separate save step. Both ways out,
 * confirming and cancelling, close that data set, and the key handler and reject lead to the same
 * two methods as the buttons.
 */
#include "losses/RezhimGVSForm.h"

#include "losses/LossesUi.h"
#include "losses/TempSchedule.h"
#include "platform/bind/FieldBinder.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WrappedLabels.h"
#include "shell/ClientDataModul.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TRezhimGVSForm::TRezhimGVSForm(QWidget* parent) : QDialog(parent), fBinder(std::make_unique<TFieldBinder>())
{
    setObjectName(QStringLiteral("RezhimGVSForm"));
    setWindowTitle(QStringLiteral("Температура ГВС"));
    // A dialog without window buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* v = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    // Creates a labelled box, lists it for SetReadOnly and binds it if the data set is open;
    // otherwise the box stays without a field.
    auto box = [this](QFormLayout* f, const QString& field, const QString& caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(field + QStringLiteral("Edit"));
        e->setMaximumWidth(80);
        auto* l = new QLabel(caption, this);
        l->setWordWrap(true);
        l->setBuddy(e);
        f->addRow(l, e);
        fEdits.append(e);
        if (Dm && Dm->cdsUchastki->Active())
            fBinder->Bind({e, Dm->cdsUchastki, field, TBindKind::Number});
        return e;
    };
    // The row's fields have a different sense here than in the heating form: Tvod_o, there the
    // return main, holds the water leaving the source, and Tvod_ns, there the lower cut, the water
    // coming back.
    SupplyEdit =
        box(top, QStringLiteral("Tvod_o"), QStringLiteral("Температура теплоносителя на выходе с источника, °С"));
    ReturnEdit =
        box(top, QStringLiteral("Tvod_ns"), QStringLiteral("Температура теплоносителя на входе в источник, °С"));
    v->addLayout(top);
    auto* losses = new QGroupBox(QStringLiteral("Тепловые потери"), this);
    auto* lf = new QFormLayout(losses);
    box(lf, QStringLiteral("Veter"), QStringLiteral("Усредненная скорость ветра для региона, м/с"));
    box(lf, QStringLiteral("TempGrunt"), QStringLiteral("Усредненная температура грунта на оси заложения, °С"));
    box(lf, QStringLiteral("KoefGrunt"), QStringLiteral("Коэффициент теплопроводности грунта, Вт/(м*к)"));
    box(lf, QStringLiteral("TempHV"), QStringLiteral("Температура холодной воды, °С"));
    FillLabelColumn(*top);
    FillLabelColumn(*lf);
    v->addWidget(losses);
    AddCancelOkRow(v, this, CancelBtn, OkBtn);
    CancelBtn->setToolTip(QStringLiteral("Отменить изменения"));
    OkBtn->setToolTip(QStringLiteral("Подтвердить изменения"));
    connect(OkBtn, &QPushButton::clicked, this, &TRezhimGVSForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TRezhimGVSForm::CancelBtnClick);
    SetReadOnly(GetAccess(QStringLiteral("TempRezhim")) != 2);
}

TRezhimGVSForm::~TRezhimGVSForm() = default;

void TRezhimGVSForm::SetReadOnly(bool readOnly)
{
    // The argument can only tighten the access rule: SetReadOnly(false) has no effect for a user
    // below level 2.
    fReadOnly = readOnly || GetAccess(QStringLiteral("TempRezhim")) != 2;
    for (QLineEdit* e : fEdits)
        SetBoxReadOnly(e, fReadOnly);
}

void TRezhimGVSForm::keyPressEvent(QKeyEvent* event)
{
    if (!DialogKey(
            event, [this] { OkBtnClick(); }, [this] { CancelBtnClick(); }))
        QDialog::keyPressEvent(event);
}

// QDialog calls this for Esc and for closing the window, so those ways also drop the edits and
// close the data set. CancelBtnClick ends with done(), so it doesn't come back here.
void TRezhimGVSForm::reject()
{
    CancelBtnClick();
}

void TRezhimGVSForm::OkBtnClick()
{
    // With nothing to store, confirming acts as cancelling and returns mrNo.
    if (fReadOnly)
        return CancelBtnClick();
    QString message;
    // A box with bad text gets the focus and the dialog stays open; nothing has been stored or
    // closed at this point.
    if (QWidget* bad = fBinder->Check(message)) {
        ShowMessageBox(message, this);
        bad->setFocus();
        return;
    }
    double v = 0;
    // Tvod_ns and Tvod_o are not members but values shared with the schedule code. A text that
    // can't be read as a number sets them to 0.
    Tvod_ns = ReadBoxNumber(ReturnEdit->text(), v) ? v : 0;
    Tvod_o = ReadBoxNumber(SupplyEdit->text(), v) ? v : 0;
    TClientDataSet* ds = Dm->cdsUchastki;
    const bool failed = ApplyRowFailed(*ds);
    // A refused write is said, never passed over as saved.
    if (failed)
        ShowMessageBox(QStringLiteral("Проблемы при записи данных температурного графика!"), this);
    ds->Close();
    done(mrYes);
}

void TRezhimGVSForm::CancelBtnClick()
{
    TClientDataSet* ds = Dm->cdsUchastki;
    // First the open edit is dropped, then the changes already posted but not sent. Both need an
    // active data set, so the order before Close() matters.
    if (ds->State() != TDataSetState::dsBrowse && ds->Active())
        ds->Cancel();
    if (ds->Active())
        ds->CancelUpdates();
    ds->Close();
    done(mrNo);
}
