/*
 * Edits the current row of the shared cdsUchastki dataset in a modal window. The opener sets
 * AccEdit before the first showing, when FormShow binds the tick boxes and edits to the row's
 * fields and sets the two combo boxes by hand. OkBtnClick checks the values against each other and
 * only then, at AccEdit 2, stores everything in the row and applies it to the server.
 * CancelBtnClick drops the pending edit. The window never moves to another record, so the row the
 * opener stood on is the one written.
 */
#include "passports/consumers/NapornRashodForm.h"

#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "platform/bind/FieldBinder.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScreenFit.h"
#include "schemdefs/NapornRashodService.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Looked up afresh at each use, so the window keeps no pointer to the dataset.
TClientDataSet& Row()
{
    return *RequireDataModule()->cdsUchastki;
}

QLineEdit* NumberEdit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(110);
    return e;
}

// Takes the widget's present enabled state, so setEnabled has to be called before it.
void Grey(QWidget* w)
{
    TPassportForm::SetLook(w, w->isEnabled(), false, true);
}

} // namespace

TNapornRashodForm::TNapornRashodForm(QWidget* parent) : QDialog(parent), fBinder(std::make_unique<TFieldBinder>())
{
    setObjectName(QStringLiteral("NapornRashodForm"));
    setWindowTitle(QStringLiteral("Напорно-расходные характеристики"));
    // With CustomizeWindowHint and only the title hint the title bar has no close button, which
    // leaves the buttons and the keys as ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* root = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    InWorkCBox = new QComboBox;
    InWorkCBox->setObjectName(QStringLiteral("InWorkCBox"));
    InWorkCBox->addItems({QStringLiteral("не участвует"), QStringLiteral("участвует")});
    TipSeteiCB = new QComboBox;
    TipSeteiCB->setObjectName(QStringLiteral("TipSeteiCB"));
    TipSeteiCB->setMinimumWidth(180);
    top->addRow(QStringLiteral("В расчете"), InWorkCBox);
    top->addRow(QStringLiteral("Тип сетей"), TipSeteiCB);
    root->addLayout(top);

    auto* grid = new QGridLayout;
    auto box = [](const char* name, const QString& caption) {
        auto* b = new QCheckBox(caption);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    UseNaporPCBox = box("UseNaporPCBox", QStringLiteral("Напор в подающей, м"));
    UseNaporOCBox = box("UseNaporOCBox", QStringLiteral("Напор в обратной, м"));
    FixRashodCBox = box("FixRashodCBox", QStringLiteral("Фиксированный расход , т/ч"));
    FixPodpitkaCBox = box("FixPodpitkaCBox", QStringLiteral("Фиксированная подпитка, т/ч"));
    NaporPEdit = NumberEdit("NaporPEdit");
    NaporOEdit = NumberEdit("NaporOEdit");
    FixRashodEdit = NumberEdit("FixRashodEdit");
    MaxRashodEdit = NumberEdit("MaxRashodEdit");
    FixPodpitkaEdit = NumberEdit("FixPodpitkaEdit");
    MaxPodpitkaEdit = NumberEdit("MaxPodpitkaEdit");
    // The row number grows only with the second widget of each pair, so a caption and its edit
    // share a row.
    int r = 0;
    grid->addWidget(UseNaporPCBox, r, 0);
    grid->addWidget(NaporPEdit, r++, 1);
    grid->addWidget(UseNaporOCBox, r, 0);
    grid->addWidget(NaporOEdit, r++, 1);
    grid->addWidget(FixRashodCBox, r, 0);
    grid->addWidget(FixRashodEdit, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Максимальный расход, т/ч")), r, 0);
    grid->addWidget(MaxRashodEdit, r++, 1);
    grid->addWidget(FixPodpitkaCBox, r, 0);
    grid->addWidget(FixPodpitkaEdit, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Максимальная подпитка, т/ч")), r, 0);
    grid->addWidget(MaxPodpitkaEdit, r++, 1);
    root->addLayout(grid);

    EnergyGB = new QGroupBox(QStringLiteral("Энергоэффективность"));
    EnergyGB->setObjectName(QStringLiteral("EnergyGB"));
    auto* energy = new QFormLayout(EnergyGB);
    KPDIstEd = NumberEdit("KPDIstEd");
    KPDNasEd = NumberEdit("KPDNasEd");
    OtopSezEd = NumberEdit("OtopSezEd");
    ToplivoEd = NumberEdit("ToplivoEd");
    EnergyEd = NumberEdit("EnergyEd");
    energy->addRow(QStringLiteral("КПД источника (доля)"), KPDIstEd);
    energy->addRow(QStringLiteral("КПД насосной группы (доля)"), KPDNasEd);
    energy->addRow(QStringLiteral("Количество часов работы системы"), OtopSezEd);
    energy->addRow(QStringLiteral("Стоимость ГКал теплоты, руб."), ToplivoEd);
    energy->addRow(QStringLiteral("Стоимость кВт*ч электроэнергии, руб."), EnergyEd);
    auto* fill = new QToolButton;
    fill->setObjectName(QStringLiteral("FillEnergyBrn"));
    fill->setText(QStringLiteral("Заполнить"));
    fill->setToolTip(QStringLiteral("Заполнить данными по умолчанию"));
    energy->addRow(fill);
    root->addWidget(EnergyGB);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QToolButton* ok = BottomButton(QStringLiteral("OkBtn"), QStringLiteral("Готово"),
        QStringLiteral("Запомнить изменения и закрыть форму"), QStyle::SP_DialogOkButton);
    QToolButton* cancel = BottomButton(QStringLiteral("CancelBtn"), QStringLiteral("Отмена"),
        QStringLiteral("Отменить изменения и закрыть форму"), QStyle::SP_DialogCancelButton);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    connect(ok, &QToolButton::clicked, this, &TNapornRashodForm::OkBtnClick);
    connect(cancel, &QToolButton::clicked, this, &TNapornRashodForm::CancelBtnClick);
    connect(fill, &QToolButton::clicked, this, &TNapornRashodForm::FillEnergyBrnClick);
    // The clicked signal comes from the user's action and not from setChecked, so neither loading
    // the row nor Exclude clearing the other box starts a second round.
    connect(FixRashodCBox, &QCheckBox::clicked, this, [this] { Exclude(FixRashodCBox, UseNaporPCBox); });
    connect(UseNaporPCBox, &QCheckBox::clicked, this, [this] { Exclude(UseNaporPCBox, FixRashodCBox); });
}

TNapornRashodForm::~TNapornRashodForm() = default;

void TNapornRashodForm::Exclude(QCheckBox*, QCheckBox* other)
{
    // Every click of either box clears the other one, whether it ticks or clears its own.
    if (other->isChecked())
        other->setChecked(false);
}

// Each item carries its Id as item data, which is how OkBtnClick gets the kind back. An id below 1
// counts as no choice; then, or when the id is not in the list, the first item is taken, and an
// empty list leaves the index at -1.
void TNapornRashodForm::FillTipSeti(int id)
{
    TipSeteiCB->clear();
    TClientDataSet& list = *RequireDataModule()->cdsSpisok;
    list.Close();
    PassportCalls::NetworkKinds();
    list.Open();
    for (list.First(); !list.Eof(); list.Next())
        TipSeteiCB->addItem(list.FieldByName(QStringLiteral("Caption"))->AsString(),
            list.FieldByName(QStringLiteral("Id"))->AsInteger());
    list.Close();
    const int at = id >= 1 ? TipSeteiCB->findData(id) : -1;
    TipSeteiCB->setCurrentIndex(at >= 0 ? at : TipSeteiCB->count() > 0 ? 0 : -1);
}

void TNapornRashodForm::setVisible(bool visible)
{
    // AccEdit must be final by now, since FormShow reads it once and later showings skip it.
    if (visible && !fShown) {
        fShown = true;
        FormShow();
        CentreOnScreen(*this);
    }
    QDialog::setVisible(visible);
}

// Without an open, non-empty dataset nothing is bound and the combo boxes fall back to their first
// items. At AccEdit 2 the row goes into edit here, and one of the two closing methods has to end
// that state.
void TNapornRashodForm::FormShow()
{
    TClientDataSet& row = Row();
    const bool have = row.Active() && !row.IsEmpty();
    if (have && AccEdit == 2)
        row.Edit();
    // A field the dataset lacks is skipped, leaving its widget unbound rather than failing.
    auto bind = [&](QWidget* w, const char* field, TBindKind kind) {
        if (!have || !row.FindField(QString::fromLatin1(field)))
            return;
        TBinding b;
        b.Widget = w;
        b.DataSet = &row;
        b.Field = QString::fromLatin1(field);
        b.Kind = kind;
        // What the user types stays in the widgets until OkBtnClick calls Store, so a refused OK
        // leaves the row's fields as they were.
        b.WriteOnEdit = false;
        fBinder->Bind(b);
    };
    const std::pair<QCheckBox*, const char*> boxes[] = {{UseNaporPCBox, "UseNaporP"}, {UseNaporOCBox, "UseNaporO"},
        {FixRashodCBox, "UseFixRashod"}, {FixPodpitkaCBox, "UseFixPodpitka"}};
    for (const auto& [w, field] : boxes)
        bind(w, field, TBindKind::Check);
    // Three of the edits have names unlike their fields: OtopSezEd goes with KolChasov, ToplivoEd
    // with PriceToplivo and EnergyEd with PriceEnergy.
    const std::pair<QLineEdit*, const char*> edits[] = {{NaporPEdit, "NaporP"}, {NaporOEdit, "NaporO"},
        {FixRashodEdit, "FixRashod"}, {MaxRashodEdit, "MaxRashod"}, {FixPodpitkaEdit, "FixPodpitka"},
        {MaxPodpitkaEdit, "MaxPodpitka"}, {KPDIstEd, "KPDIst"}, {KPDNasEd, "KPDNas"}, {OtopSezEd, "KolChasov"},
        {ToplivoEd, "PriceToplivo"}, {EnergyEd, "PriceEnergy"}};
    for (const auto& [w, field] : edits)
        bind(w, field, TBindKind::Number);
    // The combo boxes are not bound; they are set here and written by hand in OkBtnClick, so a
    // change to one place needs the other.
    InWorkCBox->setCurrentIndex(have && row.FieldByName(QStringLiteral("InWork"))->AsBoolean() ? 1 : 0);
    FillTipSeti(have ? row.FieldByName(QStringLiteral("TipSetei"))->AsInteger() : 0);

    QWidget* const ten[] = {UseNaporPCBox, UseNaporOCBox, FixRashodCBox, FixPodpitkaCBox, NaporPEdit, NaporOEdit,
        FixRashodEdit, FixPodpitkaEdit, MaxRashodEdit, MaxPodpitkaEdit};
    // Full access keeps the widgets as the constructor made them; everything below restricts them.
    if (AccEdit == 2)
        return;
    // The line edits get a different look at AccEdit 1 than at 0, while the tick boxes get the
    // same one at both.
    for (QWidget* w : ten) {
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            TPassportForm::SetLook(edit, AccEdit == 1, true, true);
        else
            TPassportForm::SetLook(w, false, false, true);
    }
    InWorkCBox->setEnabled(false);
    TipSeteiCB->setEnabled(false);
    if (AccEdit == 0) {
        Grey(InWorkCBox);
        Grey(TipSeteiCB);
    }
    // Disabling the group also disables its children, the fill button among them.
    EnergyGB->setEnabled(false);
}

// Replaces the text of the five energy edits with the values in ParamSet, whatever was typed
// there. The row itself changes only on OK.
void TNapornRashodForm::FillEnergyBrnClick()
{
    const TEnergy& e = ParamSet.Energy;
    const std::pair<QLineEdit*, double> values[] = {{KPDIstEd, e.KPDIst}, {KPDNasEd, e.KPDNas}, {OtopSezEd, e.OtopSez},
        {ToplivoEd, e.PriceTop}, {EnergyEd, e.PriceEnergy}};
    for (const auto& [edit, v] : values)
        edit->setText(TFieldBinder::NumberText(v));
}

// A null result of the parse is refused like a failed one. On refusal the value is left as it was,
// so callers must not use it after false.
bool TNapornRashodForm::Number(QLineEdit* edit, double& value, const QString& refused)
{
    QVariant v;
    if (TFieldBinder::ParseNumber(edit->text(), v) && !v.isNull()) {
        value = v.toDouble();
        return true;
    }
    ShowMessageBox(refused.isEmpty() ? TFieldBinder::NotANumber(edit->text()) : refused, this);
    edit->setFocus();
    return false;
}

// All checks come before the first write, and each refusal returns with the window still open. The
// two numbers a and b are reused from one check to the next.
void TNapornRashodForm::OkBtnClick()
{
    // It returns nothing, which lets a check show its message and leave the method in a single
    // return statement.
    auto fail = [this](const QString& text) {
        ShowMessageBox(text, this);
        return;
    };
    double a = 0, b = 0;
    // The heads are compared only when both are ticked, and equal ones are refused: 50 against 50
    // fails, 50 against 49.5 passes.
    if (UseNaporPCBox->isChecked() && UseNaporOCBox->isChecked()) {
        if (!Number(NaporPEdit, a) || !Number(NaporOEdit, b))
            return;
        if (a <= b)
            return fail(QStringLiteral("Напор в подающей магистрали должен быть выше чем в обратной!"));
    }
    const QString fixedMakeUp = QStringLiteral("Фиксированная подпитка должна быть меньше фиксированного расхода!");
    // The fixed flow is held against the fixed make-up when that is ticked, otherwise against the
    // maximum make-up. A flow of 100 passes with a make-up of 99 and fails with 100. The number
    // compared must be filled in even though its own box may be clear.
    if (FixRashodCBox->isChecked()) {
        const bool both = FixPodpitkaCBox->isChecked();
        if (!Number(FixRashodEdit, a) || !Number(both ? FixPodpitkaEdit : MaxPodpitkaEdit, b))
            return;
        if (a <= b)
            return fail(both ? fixedMakeUp
                             : QStringLiteral("Максимальная подпитка должна быть меньше фиксированного расхода!"));
    }
    // With both boxes ticked this is the same pair as above; with only the make-up ticked, its
    // limit is the maximum flow.
    if (FixPodpitkaCBox->isChecked()) {
        const bool both = FixRashodCBox->isChecked();
        if (!Number(both ? FixRashodEdit : MaxRashodEdit, a) || !Number(FixPodpitkaEdit, b))
            return;
        if (a <= b)
            return fail(both ? fixedMakeUp
                             : QStringLiteral("Фиксированная подпитка должна быть меньше максимального расхода!"));
    }
    // A blank energy value counts as 0, so the number checks below do not refuse it. Blank heads
    // and flows get no such default.
    for (QLineEdit* e : {KPDIstEd, KPDNasEd, OtopSezEd, ToplivoEd, EnergyEd})
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));
    if (!Number(KPDIstEd, a, QStringLiteral("Некорректное значение \"КПД источника\"!")))
        return;
    // Efficiency is a share, not a percentage: 0.85 and 1 pass, 85 is refused. The focus is set
    // here because Number moves it only when the text is not a number.
    if (a > 1) {
        KPDIstEd->setFocus();
        return fail(QStringLiteral("Некорректное значение \"КПД источника\"!"));
    }
    if (!Number(KPDNasEd, a, QStringLiteral("Некорректное значение \"КПД насосной группы\"!")))
        return;
    if (a > 1) {
        KPDNasEd->setFocus();
        return fail(QStringLiteral("Некорректное значение \"КПД насосной группы\"!"));
    }
    // The chain stops at the first refusal, so one message appears and the focus stays on that
    // edit.
    if (!Number(OtopSezEd, a, QStringLiteral("Некорректное значение \"Количество часов работы системы:\"!")) ||
        !Number(ToplivoEd, a, QStringLiteral("Некорректное значение \"Стоимость ГКал теплотыб руб.:\"!")) ||
        !Number(EnergyEd, a, QStringLiteral("Некорректное значение \"Стоимость кВт*ч электроэнергии, руб.:\"!")))
        return;
    TClientDataSet& row = Row();
    // Below full access the window shows the row and writes nothing.
    if (AccEdit == 2 && row.Active() && !row.IsEmpty()) {
        // FormShow normally left the row in edit already; this covers a row that has since gone
        // back to browsing, as fields can be set only in an edit state.
        if (row.State() == TDataSetState::dsBrowse)
            row.Edit();
        fBinder->Store();
        row.FieldByName(QStringLiteral("InWork"))->SetAsBoolean(InWorkCBox->currentIndex() == 1);
        // With no network kind to choose the stored kind stays.
        if (TipSeteiCB->currentIndex() >= 0)
            row.FieldByName(QStringLiteral("TipSetei"))->SetAsInteger(TipSeteiCB->currentData().toInt());
        // Post ends the edit in the local dataset, and ApplyUpdates then sends the change to the
        // server. The order matters, because only posted changes are sent. The result is the
        // number of errors, and -1 sets no limit on them.
        row.Post();
        if (row.ApplyUpdates(-1) > 0)
            ShowMessageBox(QStringLiteral("Проблемы с записью данных в таблицу \"Источники\""), this);
    }
    done(mrOk);
}

// Reached from the button, the keys and reject(). It closes through done, since calling reject()
// would lead straight back here.
void TNapornRashodForm::CancelBtnClick()
{
    TClientDataSet& row = Row();
    // Outside the browse state there is an edit to drop, usually the one FormShow began; without
    // full access the row is normally still browsing and stays untouched.
    if (row.Active() && row.State() != TDataSetState::dsBrowse)
        row.Cancel();
    done(mrCancel);
}

// The shared passport key handler is asked first and given both closing actions; a key it does not
// take goes to QDialog.
void TNapornRashodForm::keyPressEvent(QKeyEvent* e)
{
    if (!PassportDialogKey(
            e, [this] { OkBtnClick(); }, [this] { CancelBtnClick(); }))
        QDialog::keyPressEvent(e);
}

namespace {

class TNapornRashodService : public INapornRashodService
{
public:
    // The access level is set between construction and ExecModal because the first showing reads
    // it. The form lives on the stack and its modal result is not passed on, so openers learn of
    // changes from the dataset.
    void ShowNapornRashod(QWidget* parent, int accEdit) override
    {
        TNapornRashodForm form(parent);
        form.AccEdit = accEdit;
        ExecModal(form, form.windowTitle());
    }
};

} // namespace

INapornRashodService& NapornRashodService()
{
    // Built at the first call and kept until the program ends, so callers may hold the reference
    // but must not delete it.
    static TNapornRashodService service;
    return service;
}
