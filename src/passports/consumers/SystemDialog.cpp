/*
 * Builds and runs a modal dialog over two data-set rows, a heating system and its feeding pipe
 * section, from a declaration that supplies controls, captions, rule names and hooks. The
 * constructor makes the widgets, puts both rows into edit, applies the access rules and only then
 * binds fields, because the rules decide which edits stay unbound. Run fills the material and
 * diameter lists and enters the modal loop. OK validates, stores and sends the system row, then
 * the section row, and tells the owner form the outcome; Cancel drops the changes in both sets and
 * shows the owner the earlier valves again.
 */
#include "passports/consumers/SystemDialog.h"

#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportChildren.h"
#include "passports/engine/PassportDecl.h"
#include "passports/engine/PassportForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// One item of a diameter list: the diameter row's id (-1 for the empty item) and its inner,
// nominal and outer diameters in mm.
struct TDiams
{
    int Id = -1;
    int DiamV = 0;
    int DiamU = 0;
    int DiamN = 0;
};

// The owner link of a form, found among its direct children.
TSystemOwnerLink* LinkOf(const QObject* owner)
{
    // The search stops at direct children, so a link that belongs to a form nested deeper is not
    // taken for this one's.
    return owner ? owner->findChild<TSystemOwnerLink*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TClientDataSet& SystemSet()
{
    return PassSet(TPassSet::PotrSystem);
}
TClientDataSet& SectionSet()
{
    return PassSet(TPassSet::Uchastki);
}

// Does nothing for a closed or empty set, or one already in edit or insert, so callers may repeat
// it before each write.
void EditMode(TClientDataSet& ds)
{
    if (ds.Active() && ds.State() == TDataSetState::dsBrowse && !ds.IsEmpty())
        ds.Edit();
}

// Post and ApplyUpdates(-1); true when the server took every record.
bool Write(TClientDataSet& ds)
{
    // A closed set counts as not written, so OK reports it as a refusal.
    if (!ds.Active())
        return false;
    // The pending edit has to be posted first, as ApplyUpdates sends only posted changes. It
    // returns the number of errors, and -1 lets it go through all records instead of stopping at
    // the first bad one.
    if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert)
        ds.Post();
    return ds.ApplyUpdates(-1) < 1;
}

void Grey(QWidget* w, bool enabled, bool readOnly)
{
    TPassportForm::SetLook(w, enabled, readOnly, true);
}

// Enabling alone is not enough for line edits and memos, which also carry a read-only flag; a
// combo box needs only the first step.
void Editable(QWidget* w)
{
    w->setEnabled(true);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(false);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setReadOnly(false);
}

// The letters of the diameter kinds: inner, nominal, outer.
const QString kKindLetters[] = {QStringLiteral("В"), QStringLiteral("У"), QStringLiteral("Н")};
// Indexed like kKindLetters and DiamOfKind: 0 inner, 1 nominal, 2 outer.
const QString kSecondLetters[] = {QStringLiteral("в"), QStringLiteral("у"), QStringLiteral("н")};

// Any kind other than 1 or 2 gives the inner diameter. For inner 50, nominal 50 and outer 57, kind
// 2 gives 57.
int DiamOfKind(const TDiams& d, int kind)
{
    return kind == 1 ? d.DiamU : kind == 2 ? d.DiamN : d.DiamV;
}

} // namespace

// ------------------------------------------------------------------ the owner link

TSystemOwnerLink::TSystemOwnerLink(QObject* form, ISystemDialogOwner* owner) : QObject(form), fOwner(owner) {}

// The link owns the owner interface, and the form owns the link as its QObject parent. The
// interface object must therefore come from new and be deleted nowhere else.
TSystemOwnerLink::~TSystemOwnerLink()
{
    delete fOwner;
}

// Gives null for a form without a link; the dialog then works without reporting back, which is why
// each use of fOwner is guarded.
ISystemDialogOwner* SystemDialogOwner(const QObject* owner)
{
    TSystemOwnerLink* link = LinkOf(owner);
    return link ? link->Owner() : nullptr;
}

// ------------------------------------------------------------------ building

TSystemDialog::TSystemDialog(const TSystemDecl& decl, QWidget* owner)
    : QDialog(owner), fDecl(decl), fOwner(SystemDialogOwner(owner))
{
    setObjectName(decl.Key);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QString caption = decl.Caption;
    // The two special captions need an owner: one replaces the text for a consumer, the other is
    // prefixed with the owner's name. Without an owner, or with the special caption empty, the
    // plain caption stays.
    if (fOwner && fOwner->IsConsumer() && !decl.ConsumerCaption.isEmpty())
        caption = decl.ConsumerCaption;
    else if (fOwner && !fOwner->IsConsumer() && !decl.CtpCaption.isEmpty())
        caption = fOwner->OwnerName() + QStringLiteral(" -> ") + decl.CtpCaption;
    setWindowTitle(caption);
    // Has to come first: the steps below find their widgets in the tables that Build fills.
    Build();
    // Both rows are edited from the start: what the data-aware controls take goes into them.
    EditMode(SystemSet());
    EditMode(SectionSet());
    // Must precede BindFields, which skips the widgets this puts into fDetached.
    ApplyRules();
    BindFields();
    // The stored steps are remembered so that Cancel can show them to the owner again. Any step
    // above 0 selects the second item, closed: a stored 3 gives index 1. A missing field or empty
    // row counts as 0, open.
    for (int v = 0; v < 2; ++v) {
        TField* step = SectionSet().Active() ? SectionSet().FindField(v == 0 ? "StepP" : "StepO") : nullptr;
        fValveAtOpen[v] = step && !SectionSet().IsEmpty() ? static_cast<int>(std::lround(step->AsFloat())) : 0;
        if (auto* cb = Find<QComboBox>(v == 0 ? TSysCtl::ValveP : TSysCtl::ValveO))
            SetValve(*cb, fValveAtOpen[v] > 0 ? 1 : 0);
    }
    // Only some declarations have this list. Its stored id is looked up after filling; an id that
    // is not on the list leaves nothing chosen.
    if (auto* cb = Find<QComboBox>(TSysCtl::TeploPrib)) {
        FillTeplPrib();
        SelectId(*cb, StoredInt("TeploPribor"), true);
    }
    if (auto* cb = Find<QComboBox>(TSysCtl::Elevators)) {
        FillElevators();
        SelectId(*cb, StoredInt("ElevType"), true);
    }
    // The hook runs last, so it finds the widgets built, the rules applied and the fields bound.
    if (fDecl.Created)
        fDecl.Created(*this);
}

// Returns the widget to put into the layout. For a list that is a container with the combo and its
// button, while fWidgetOf records the combo itself, so Build has to look up the control
// separately.
QWidget* TSystemDialog::Make(const TSysControl& c)
{
    QWidget* w = nullptr;
    QWidget* field = nullptr;
    switch (c.Kind) {
    case TSysField::Edit:
    case TSysField::Load:
    case TSysField::Shown: {
        auto* e = new QLineEdit;
        e->setMaximumWidth(110);
        // Membership in fNumberKeys is what makes eventFilter restrict the keys of this edit.
        if (c.Kind == TSysField::Load) {
            e->setText(QStringLiteral("0"));
            fNumberKeys.insert(e);
        }
        if (c.Kind == TSysField::Shown)
            e->setReadOnly(true);
        w = e;
        break;
    }
    case TSysField::Check:
        w = new QCheckBox(QString::fromUtf8(c.Caption));
        break;
    case TSysField::Memo: {
        auto* m = new QPlainTextEdit;
        // Tab moves on to the next control instead of being typed into the memo.
        m->setTabChangesFocus(true);
        m->setFixedHeight(54);
        w = m;
        break;
    }
    case TSysField::Combo:
    case TSysField::List: {
        auto* cb = new QComboBox;
        cb->addItems(c.Items);
        cb->setMinimumContentsLength(10);
        w = cb;
        if (c.Kind == TSysField::List) {
            field = new QWidget;
            auto* h = new QHBoxLayout(field);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(cb, 1);
            auto* b = new QToolButton;
            b->setObjectName(QString::fromLatin1(c.Button));
            b->setText(QStringLiteral("..."));
            b->setAutoRaise(true);
            h->addWidget(b);
            // A list has one of two directories behind it: any handle other than TeploPrib is
            // served as the elevator list.
            const bool appliances = c.Handle == TSysCtl::TeploPrib;
            b->setToolTip(appliances ? QStringLiteral("Просмотреть таблицы теплообменных приборов")
                                     : QStringLiteral("Справочник элеваторов"));
            // The button gets a handle of its own so that ApplyRules can lock and unlock it
            // together with its list.
            fTable.Add(appliances ? TSysCtl::TeploPribBtn : TSysCtl::ElevsBtn, b);
            if (c.Elevator)
                fElevator << b;
            connect(b, &QToolButton::clicked, this, [this, appliances] {
                QComboBox& list = Ctl<QComboBox>(appliances ? TSysCtl::TeploPrib : TSysCtl::Elevators);
                // Refilling clears the combo, so the position is taken beforehand. If the new list
                // has become too short for it, say position 5 of 5 items, nothing is chosen.
                const int remembered = list.currentIndex();
                ShowDirectoryWindow(
                    appliances ? QStringLiteral("TTeploPribForm") : QStringLiteral("TElevatorsForm"), this);
                if (appliances)
                    FillTeplPrib();
                else
                    FillElevators();
                list.setCurrentIndex(remembered < list.count() ? remembered : -1);
            });
        }
        break;
    }
    case TSysField::Group:
        w = new QGroupBox(QString::fromUtf8(c.Caption));
        break;
    }
    w->setObjectName(QString::fromLatin1(c.Name));
    if (c.Hint)
        w->setToolTip(QString::fromUtf8(c.Hint));
    // Count stands for a control without a handle; such a control is reached through fWidgetOf
    // only.
    if (c.Handle != TSysCtl::Count)
        fTable.Add(c.Handle, w);
    // The key is the address of the declaration's entry, so the control list must not be copied or
    // resized while the dialog uses this map.
    fWidgetOf.insert(&c, w);
    return field ? field : w;
}

// Lays the declared controls out in two columns in their declared order, with the pipe section and
// the buttons across the full width below.
void TSystemDialog::Build()
{
    auto* top = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    top->addLayout(columns);
    QVBoxLayout* column[2] = {new QVBoxLayout, new QVBoxLayout};
    QFormLayout* loose[2] = {new QFormLayout, new QFormLayout};
    for (int i = 0; i < 2; ++i) {
        column[i]->addLayout(loose[i]);
        columns->addLayout(column[i], 1);
    }
    QHash<QString, QFormLayout*> groups;
    for (const TSysControl& c : fDecl.Controls) {
        // Any column number other than 1 goes to the left.
        const int col = c.Column == 1 ? 1 : 0;
        QFormLayout* form = loose[col];
        if (c.Group) {
            const QString key = QString::fromUtf8(c.Group);
            // The first control that names a group creates its box. Later ones join that box even
            // if they declare the other column.
            form = groups.value(key);
            if (!form) {
                auto* box = new QGroupBox(key);
                box->setObjectName(key);
                form = new QFormLayout(box);
                column[col]->addWidget(box);
                groups.insert(key, form);
                // The column's controls after the box stand below it.
                loose[col] = new QFormLayout;
                // Replacing the loose form is what keeps the order: rows added to the old one
                // would appear above the box.
                column[col]->addLayout(loose[col]);
            }
        }
        QWidget* field = Make(c);
        // Valid only after Make, which makes the entry for this control.
        QWidget* w = fWidgetOf.value(&c);
        if (c.Kind == TSysField::Group) {
            // A box of its own: the controls that name it go into it.
            auto* box = static_cast<QGroupBox*>(w);
            // The box is registered under its name, not its caption. It must stand in the
            // declaration before the controls that name it, or they would get a new box titled
            // with that name.
            groups.insert(QString::fromLatin1(c.Name), new QFormLayout(box));
            form->addRow(box);
            continue;
        }
        QLabel* label = nullptr;
        // A check box carries its caption itself, so it takes the whole row, as does a control
        // without a caption.
        if (c.Kind == TSysField::Check || !c.Caption) {
            form->addRow(field);
        } else {
            label = new QLabel(QString::fromUtf8(c.Caption));
            // The unit's caption is picked by the same index as the factor in BindFields, so the
            // label and the number agree.
            if (c.Kind == TSysField::Load)
                label->setText(label->text() + EdIzmCaps[ParamSet.Tables.EdIzm]);
            label->setBuddy(w);
            // Kept so that ApplyRules can hide the label along with its control.
            fLabelOf.insert(w, label);
            form->addRow(label, field);
        }
        if (c.Elevator) {
            fElevator << w;
            if (label)
                fElevator << label;
        }
    }
    for (QVBoxLayout* v : column)
        v->addStretch();
    top->addWidget(MakeSection());

    auto* bottom = new QHBoxLayout;
    auto* ok = BottomButton(QStringLiteral("OkBtn"), QStringLiteral("Готово"),
        QStringLiteral("Записать изменеия и закрыть окно"), QStyle::SP_DialogApplyButton);
    auto* cancel = BottomButton(QStringLiteral("CancelBtn"), QStringLiteral("Отмена"),
        QStringLiteral("Закрыть окно без сохранения изменений данных"), QStyle::SP_DialogCancelButton);
    connect(ok, &QToolButton::clicked, this, &TSystemDialog::OkBtnClick);
    connect(cancel, &QToolButton::clicked, this, &TSystemDialog::CancelBtnClick);
    ok->setEnabled(!ReadOnlyMode);
    bottom->addWidget(ok);
    bottom->addStretch();
    bottom->addWidget(cancel);
    top->addLayout(bottom);
    // Installed after everything is built, since only widgets that exist by now get the filter; a
    // control added later would miss the key handling.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// Builds a grid with one row for each of the two pipes: column 0 the row's name, 1 the diameter,
// then the edits, and the valve last.
QWidget* TSystemDialog::MakeSection()
{
    auto* box = new QGroupBox(QStringLiteral("Подводящий трубопровод"));
    box->setObjectName(QStringLiteral("UchGroupBox"));
    auto* g = new QGridLayout(box);
    auto* material = new QComboBox;
    material->setObjectName(QStringLiteral("TipMaterCB"));
    material->setMinimumContentsLength(16);
    fTable.Add(TSysCtl::TipMater, material);
    g->addWidget(new QLabel(fDecl.MaterialCaption), 0, 0, 1, 2);
    g->addWidget(material, 0, 2, 1, 4);
    // Qt emits activated only for a choice made by the user, so selecting the material from code
    // does not refill the diameters; FormShow does that itself.
    connect(material, &QComboBox::activated, this, [this] { FillDiams(ChosenId(Ctl<QComboBox>(TSysCtl::TipMater))); });

    // The diameter column's caption with its two letters.
    auto* diamHead = new QWidget;
    auto* dh = new QHBoxLayout(diamHead);
    dh->setContentsMargins(0, 0, 0, 0);
    dh->setSpacing(2);
    dh->addWidget(new QLabel(QStringLiteral("Диам., мм ")));
    // These two labels stay empty here: FormShow sets the first and FillDiams the second.
    for (auto [name, handle] :
        {std::pair {"TipDiamsLab", TSysCtl::TipDiamsLab}, std::pair {"DiamDopParamLab", TSysCtl::DiamDopParamLab}}) {
        auto* l = new QLabel;
        l->setObjectName(QString::fromLatin1(name));
        fTable.Add(handle, l);
        dh->addWidget(l);
    }
    dh->addStretch();
    // The three lists run in parallel by index, and the row's suffix completes the last two. Index
    // 0 in the second row gives the edit DlinaOEdit bound to the field DlinaO.
    QStringList heads = {QStringLiteral("Длина, м"), QStringLiteral("Шерох., мм"), QStringLiteral("СКМС")};
    QStringList fields = {QStringLiteral("Dlina"), QStringLiteral("Sher"), QStringLiteral("Sopr")};
    QStringList names = {QStringLiteral("Dlina%1Edit"), QStringLiteral("Sher%1Edit"), QStringLiteral("Skms%1Edit")};
    if (fDecl.LossShares) {
        heads << QStringLiteral("Доля потерь");
        fields << QStringLiteral("Dol");
        names << QStringLiteral("Dol%1Edit");
    }
    g->addWidget(diamHead, 1, 1);
    for (int i = 0; i < heads.size(); ++i)
        g->addWidget(new QLabel(heads[i]), 1, 2 + i);
    // The valve column follows the edits: column 5 with three of them, 6 when the loss shares are
    // added.
    g->addWidget(new QLabel(fDecl.ValveCaption), 1, 2 + heads.size());
    for (int row = 0; row < 2; ++row) {
        const QString suffix = row == 0 ? QStringLiteral("P") : QStringLiteral("O");
        g->addWidget(new QLabel(row == 0 ? QStringLiteral("Под.") : QStringLiteral("Обр.")), 2 + row, 0);
        auto* diam = new QComboBox;
        diam->setObjectName(QStringLiteral("Diam%1CBox").arg(suffix));
        diam->setMinimumContentsLength(9);
        fTable.Add(row == 0 ? TSysCtl::DiamP : TSysCtl::DiamO, diam);
        g->addWidget(diam, 2 + row, 1);
        for (int i = 0; i < fields.size(); ++i) {
            auto* e = new QLineEdit;
            e->setObjectName(names[i].arg(suffix));
            e->setMaximumWidth(80);
            // The edit and its field name are appended together, because BindFields pairs the two
            // lists by index.
            fSectionEdits << e;
            fSectionFields << fields[i] + suffix;
            g->addWidget(e, 2 + row, 2 + i);
        }
        auto* valve = new QComboBox;
        valve->setObjectName(row == 0 ? QStringLiteral("CBoxU1") : QStringLiteral("CBoxU2"));
        // The item order matters: the index, 0 open and 1 closed, is itself the value stored in
        // StepP and StepO.
        valve->addItems({QStringLiteral("откр"), QStringLiteral("закр")});
        fTable.Add(row == 0 ? TSysCtl::ValveP : TSysCtl::ValveO, valve);
        g->addWidget(valve, 2 + row, 2 + fields.size());
        connect(valve, &QComboBox::activated, this, [this, row] { ValveChanged(row); });
    }
    return box;
}

// ------------------------------------------------------------------ rules and binding

int TSystemDialog::Level(const char* rule) const
{
    // The prefix lets several declarations share rule names such as Uch_Hydro while each has
    // levels of its own.
    return TPassportForm::Level(fDecl.RulePrefix + QString::fromLatin1(rule));
}

// Level 2 makes a control editable; lower levels grey or disable it, and at level 0 some controls
// are also hidden or left unbound. A control without a rule stays as Make built it.
void TSystemDialog::ApplyRules()
{
    for (const TSysControl& c : fDecl.Controls) {
        if (!c.Rule)
            continue;
        QWidget* w = fWidgetOf.value(&c);
        const int level = Level(c.Rule);
        const bool regulator = QLatin1String(c.Rule) == QLatin1String("Regul");
        // The regulator is the one declared control that level 0 removes from view, and its label
        // has to go with it.
        if (regulator && level == 0) {
            w->hide();
            if (QLabel* label = fLabelOf.value(w))
                label->hide();
            continue;
        }
        if (level == 2) {
            Editable(w);
            // The directory button is unlocked only with its own list; other controls have none.
            if (QWidget* b = c.Handle == TSysCtl::TeploPrib ? fTable.Find(TSysCtl::TeploPribBtn)
                    : c.Handle == TSysCtl::Elevators        ? fTable.Find(TSysCtl::ElevsBtn)
                                                            : nullptr)
                b->setEnabled(true);
            continue;
        }
        if (c.Kind == TSysField::Edit || c.Kind == TSysField::Memo) {
            // Level 0 keeps the field out of the binder, so its value is neither shown in the edit
            // nor written back from it.
            if (level == 0)
                fDetached.insert(w);
            Grey(w, level > 0, level > 0);
        } else if (c.Kind == TSysField::Load) {
            // Unlike a plain edit, a load stays bound at level 0; BindFields sets WriteOnEdit for
            // it instead.
            Grey(w, level > 0, level > 0);
        } else if (c.Kind == TSysField::Check) {
            // A check box has no read-only state, so every level below 2 disables it.
            w->setEnabled(false);
        } else if (c.Kind == TSysField::Group) {
            w->setEnabled(level > 0);
        } else {
            Grey(w, false, false);
        }
        if (c.Handle == TSysCtl::TeploPrib)
            Ctl<QWidget>(TSysCtl::TeploPribBtn).setEnabled(false);
        if (c.Handle == TSysCtl::Elevators)
            Ctl<QWidget>(TSysCtl::ElevsBtn).setEnabled(false);
    }

    // The feeding section: the hydraulic rule over its lists and edits, the valves' rule.
    const int hydro = Level("Uch_Hydro");
    for (TSysCtl h : {TSysCtl::TipMater, TSysCtl::DiamP, TSysCtl::DiamO}) {
        QWidget& w = Ctl<QWidget>(h);
        if (hydro == 2)
            Editable(&w);
        else if (hydro == 0 && h != TSysCtl::TipMater && fDecl.HideDiamsAtLevel0)
            w.hide();
        else
            Grey(&w, false, false);
    }
    for (QLineEdit* e : fSectionEdits) {
        // The loss shares are told by their object name, Dol plus a suffix. Unless LossSharesRuled
        // is set, they stay editable at any level.
        const bool share = e->objectName().startsWith(QLatin1String("Dol"));
        if (hydro == 2 || (share && !fDecl.LossSharesRuled))
            continue;
        // With FlatEditsAtLevel0 the edits remain bound and read-only at level 0; without it they
        // are unbound like the plain edits above.
        if (hydro == 0 && !fDecl.FlatEditsAtLevel0)
            fDetached.insert(e);
        Grey(e, hydro > 0 || fDecl.FlatEditsAtLevel0, true);
    }
    if (Level("Uch_Zad") < 2)
        for (TSysCtl h : {TSysCtl::ValveP, TSysCtl::ValveO})
            Grey(&Ctl<QWidget>(h), false, false);
}

void TSystemDialog::BindFields()
{
    // A widget is left unbound without a message if it is detached, its set is closed or empty, or
    // the row has no such field.
    auto bind = [this](QWidget* w, bool section, const QString& field, TSysField kind, bool editable = true) {
        TClientDataSet& ds = section ? SectionSet() : SystemSet();
        if (fDetached.contains(w) || !ds.Active() || ds.IsEmpty())
            return;
        TField* f = ds.FindField(field);
        if (!f)
            return;
        TBinding b;
        b.Widget = w;
        b.DataSet = &ds;
        b.Field = field;
        const bool text = f->DataType() == TValueType::WideString;
        // Apart from check boxes, the field's stored type decides between text and number, not the
        // kind of control.
        b.Kind = kind == TSysField::Check ? TBindKind::Check : text ? TBindKind::Text : TBindKind::Number;
        if (kind == TSysField::Load) {
            b.Factor = EdIzmKoefs[ParamSet.Tables.EdIzm];
            // A load the user may not change is not written back through the unit's factor on
            // OK: its stored value stays as it is, not rounded into a change the server refuses.
            b.WriteOnEdit = !editable;
        }
        fBinder.Bind(b);
    };
    // Combos and lists are left out because they hold ids behind their texts: the constructor
    // selects the appliance and the elevator by id.
    for (const TSysControl& c : fDecl.Controls)
        if (c.Field && c.Kind != TSysField::Combo && c.Kind != TSysField::List)
            bind(fWidgetOf.value(&c), c.Section, QString::fromLatin1(c.Field), c.Kind, !c.Rule || Level(c.Rule) == 2);
    for (int i = 0; i < fSectionEdits.size(); ++i)
        bind(fSectionEdits[i], true, fSectionFields[i], TSysField::Edit);
}

// ------------------------------------------------------------------ lists

int TSystemDialog::ChosenId(const QComboBox& cb)
{
    // No selection gives -1, the same value that the unset material item carries.
    return cb.currentIndex() < 0 ? -1 : cb.currentData().toInt();
}

// Returns whether the id was found. When it is not, noneWhenMissing decides between clearing the
// selection and keeping the previous one. Signals are blocked so that handlers do not take this
// for a change.
bool TSystemDialog::SelectId(QComboBox& cb, int id, bool noneWhenMissing)
{
    const QSignalBlocker block(&cb);
    for (int i = 0; i < cb.count(); ++i)
        if (cb.itemData(i).toInt() == id) {
            cb.setCurrentIndex(i);
            return true;
        }
    if (noneWhenMissing)
        cb.setCurrentIndex(-1);
    return false;
}

void TSystemDialog::FillTipMater()
{
    QComboBox& cb = Ctl<QComboBox>(TSysCtl::TipMater);
    const QSignalBlocker block(&cb);
    cb.clear();
    cb.addItem(QStringLiteral("Не задано"), -1);
    TClientDataSet& list = PassSet(TPassSet::Spisok);
    // The same set serves several lists in turn, so it is closed before the next query is prepared
    // and again once the rows are read.
    list.Close();
    PassportCalls::PipeMaterials();
    list.Open();
    TField* id = list.FieldByName(QStringLiteral("Id"));
    TField* cap = list.FieldByName(QStringLiteral("Caption"));
    for (list.First(); !list.Eof(); list.Next())
        cb.addItem(cap->AsString(), id->AsInteger());
    list.Close();
    // The default material comes from the settings; FormShow then replaces it with the row's own
    // if that is on the list. findData gives -1 for an unknown id, which falls back to the unset
    // item.
    const int at = cb.findData(ParamSet.Tables.TipTrubu);
    cb.setCurrentIndex(at > 0 ? at : 0);
}

// Fills both diameter lists with the pipes of one material, then selects the diameters that the
// section row stores.
void TSystemDialog::FillDiams(int material)
{
    QComboBox* combos[] = {&Ctl<QComboBox>(TSysCtl::DiamP), &Ctl<QComboBox>(TSysCtl::DiamO)};
    for (QComboBox* cb : combos) {
        const QSignalBlocker block(cb);
        cb->clear();
        // Item data is always id, inner, nominal, outer; OkBtnClick reads positions 0 and 1. The
        // id -1 marks no pipe.
        cb->addItem(QStringLiteral("0"), QVariant::fromValue(QList<int> {-1, 0, 0, 0}));
    }
    // The setting is used as an index, so it is forced into 0 to 2.
    const int main = std::clamp(ParamSet.Tables.IspDiam, 0, 2);
    QString second;
    TClientDataSet& list = PassSet(TPassSet::Spisok);
    list.Close();
    int mater = material;
    PassportCalls::PipeDiameters(mater);
    list.Open();
    for (list.First(); !list.Eof(); list.Next()) {
        TDiams d;
        d.Id = list.FieldByName(QStringLiteral("Id"))->AsInteger();
        d.DiamV = list.FieldByName(QStringLiteral("DiamV"))->AsInteger();
        d.DiamU = list.FieldByName(QStringLiteral("DiamU"))->AsInteger();
        d.DiamN = list.FieldByName(QStringLiteral("DiamN"))->AsInteger();
        // The text starts with the diameter of the chosen kind, then the wall or a second diameter
        // if the settings ask for one. With inner 50 and outer 57, main kind 2 and second kind 0
        // give "57 / 50".
        QString text = QString::number(DiamOfKind(d, main));
        if (ParamSet.Tables.DiamDopParam == 0) {
            text +=
                QStringLiteral(" x ") + TFieldBinder::NumberText(list.FieldByName(QStringLiteral("Stenka"))->Value());
            second = QStringLiteral("c");
        } else if (ParamSet.Tables.DiamDopParam == 1) {
            const int dop = std::clamp(ParamSet.Tables.DopDiam, 0, 2);
            text += QStringLiteral(" / ") + QString::number(DiamOfKind(d, dop));
            second = kSecondLetters[dop];
        }
        for (QComboBox* cb : combos) {
            const QSignalBlocker block(cb);
            cb->addItem(text, QVariant::fromValue(QList<int> {d.Id, d.DiamV, d.DiamU, d.DiamN}));
        }
    }
    list.Close();
    // Worked out again outside the loop, so that the column caption is right even when the
    // material has no pipes.
    if (ParamSet.Tables.DiamDopParam == 0)
        second = QStringLiteral("c");
    else if (ParamSet.Tables.DiamDopParam == 1)
        second = kSecondLetters[std::clamp(ParamSet.Tables.DopDiam, 0, 2)];
    Ctl<QLabel>(TSysCtl::DiamDopParamLab).setText(second);
    const char* ids[] = {"IdDiamP", "IdDiamO"};
    for (int i = 0; i < 2; ++i) {
        QComboBox* cb = combos[i];
        const QSignalBlocker block(cb);
        // The empty item is the starting choice and remains if the row's id is not among this
        // material's pipes; OK would then store id -1 and diameter 0.
        cb->setCurrentIndex(0);
        TField* f = SectionSet().Active() && !SectionSet().IsEmpty() ? SectionSet().FindField(ids[i]) : nullptr;
        if (!f)
            continue;
        for (int item = 1; item < cb->count(); ++item)
            if (cb->itemData(item).value<QList<int>>().value(0) == f->AsInteger()) {
                cb->setCurrentIndex(item);
                break;
            }
    }
}

namespace {

// A directory list: "Отсутствует" carrying 0, then the rows the call prepared in the data set.
void FillDirectory(QComboBox& cb, TPassSet set, void (*call)(), const QString& capField)
{
    const QSignalBlocker block(&cb);
    cb.clear();
    // The id 0 makes a stored 0 select this item instead of leaving the combo without a choice.
    cb.addItem(QStringLiteral("Отсутствует"), 0);
    TClientDataSet& list = PassSet(set);
    list.Close();
    call();
    list.Open();
    TField* id = list.FieldByName(QStringLiteral("Id"));
    TField* cap = list.FieldByName(capField);
    for (list.First(); !list.Eof(); list.Next())
        cb.addItem(cap->AsString(), id->AsInteger());
    list.Close();
}

} // namespace

void TSystemDialog::FillTeplPrib()
{
    FillDirectory(
        Ctl<QComboBox>(TSysCtl::TeploPrib), TPassSet::Spisok, &PassportCalls::HeatAppliances, QStringLiteral("Cap"));
}

void TSystemDialog::FillElevators()
{
    FillDirectory(
        Ctl<QComboBox>(TSysCtl::Elevators), TPassSet::Dop, &PassportCalls::ElevatorTypes, QStringLiteral("Caption"));
}

// ------------------------------------------------------------------ values

void TSystemDialog::SetValve(QComboBox& cb, int index)
{
    const QSignalBlocker block(&cb);
    cb.setCurrentIndex(index);
    QPalette p = cb.palette();
    // Both colour roles are set because widget styles differ in which one they use for a combo's
    // text. Index 1, closed, is red and anything else green.
    p.setColor(QPalette::ButtonText, index == 1 ? Qt::red : QColor(0, 128, 0));
    p.setColor(QPalette::Text, index == 1 ? Qt::red : QColor(0, 128, 0));
    cb.setPalette(p);
}

// Turns a stored load into the chosen unit; StoredLoad is the inverse. If the factor were 4, a
// stored 2.5 would show as 10, and 10 would read back as 2.5.
QString TSystemDialog::LoadText(double stored)
{
    return TFieldBinder::NumberText(stored * EdIzmKoefs[ParamSet.Tables.EdIzm]);
}

bool TSystemDialog::StoredLoad(const QString& text, double& stored)
{
    QVariant v;
    // Empty or unreadable text returns false and leaves `stored` untouched, so the caller must
    // test the result.
    if (text.trimmed().isEmpty() || !TFieldBinder::ParseNumber(text, v))
        return false;
    stored = v.toDouble() / EdIzmKoefs[ParamSet.Tables.EdIzm];
    return true;
}

// Meant for fields the row must have, as the result is dereferenced at once. StoredInt copes with
// a field that may be absent.
TField& TSystemDialog::SystemField(const char* name)
{
    return *SystemSet().FieldByName(QLatin1String(name));
}

// The fallback covers a closed set, an empty one and a missing field alike.
int TSystemDialog::StoredInt(const char* name, int fallback)
{
    TClientDataSet& ds = SystemSet();
    TField* f = ds.Active() && !ds.IsEmpty() ? ds.FindField(QLatin1String(name)) : nullptr;
    return f ? f->AsInteger() : fallback;
}

TField& TSystemDialog::SectionField(const char* name)
{
    return *SectionSet().FieldByName(QLatin1String(name));
}

void TSystemDialog::ValveChanged(int valve)
{
    auto& cb = Ctl<QComboBox>(valve == 0 ? TSysCtl::ValveP : TSysCtl::ValveO);
    // In this mode the choice has no immediate effect, not even on the colour; OK still stores the
    // index.
    if (fDecl.Valves == TValveMode::None)
        return;
    SetValve(cb, cb.currentIndex());
    // Here the row and the owner's picture change before OK, which is why CancelBtnClick has to
    // put the picture back.
    if (fDecl.Valves == TValveMode::AtOnce) {
        EditMode(SectionSet());
        SectionField(valve == 0 ? "StepP" : "StepO").SetAsInteger(cb.currentIndex());
        if (fOwner)
            fOwner->ShowValve(fDecl.Kind, valve, cb.currentIndex());
    }
    if (fDecl.Valves == TValveMode::Ventilation) {
        auto& state = Ctl<QComboBox>(TSysCtl::SCbox);
        const QSignalBlocker block(&state);
        // One closed valve is enough to set the state to item 1: supply 0 and return 1 give 1, and
        // only two zeros give 0.
        state.setCurrentIndex(
            Ctl<QComboBox>(TSysCtl::ValveP).currentIndex() > 0 || Ctl<QComboBox>(TSysCtl::ValveO).currentIndex() > 0
                ? 1
                : 0);
    }
}

// ------------------------------------------------------------------ showing, OK and Cancel

void TSystemDialog::FormShow()
{
    // The order counts: the materials must be listed before the row's one can be selected, and the
    // diameters depend on the material finally chosen.
    FillTipMater();
    QComboBox& material = Ctl<QComboBox>(TSysCtl::TipMater);
    if (SectionSet().Active() && !SectionSet().IsEmpty())
        if (TField* tab = SectionSet().FindField(QStringLiteral("IdDiamTab")))
            SelectId(material, tab->AsInteger(), false);
    FillDiams(ChosenId(material));
    Ctl<QLabel>(TSysCtl::TipDiamsLab).setText(kKindLetters[std::clamp(ParamSet.Tables.IspDiam, 0, 2)]);
    if (fDecl.Shown)
        fDecl.Shown(*this);
    // The dialog is not on screen yet, so isVisible() would be false here; isVisibleTo tells
    // whether the edit will show once the dialog does.
    if (auto* load = Find<QLineEdit>(TSysCtl::Load); load && load->isEnabled() && load->isVisibleTo(this))
        load->setFocus();
}

int TSystemDialog::Run()
{
    FormShow();
    return ExecModal(*this, windowTitle());
}

void TSystemDialog::OkBtnClick()
{
    // Tested here as well as on the button, because the keyboard path calls this method directly.
    if (ReadOnlyMode)
        return;
    // The declaration's own check shows its result by returning false, which keeps the dialog open
    // with nothing stored.
    if (fDecl.Check && !fDecl.Check(*this))
        return;
    // A text that is not a number stops OK before anything is sent.
    QString message;
    if (QWidget* bad = fBinder.Check(message)) {
        ShowMessageBox(message, this);
        bad->setFocus();
        return;
    }
    TClientDataSet& system = SystemSet();
    TClientDataSet& section = SectionSet();
    if (system.Active() && !system.IsEmpty()) {
        // The row may be back in browse state after an earlier OK posted it, and storing needs it
        // in edit.
        EditMode(system);
        if (fDecl.WriteSystem)
            fDecl.WriteSystem(*this);
        // Stores all bound edits, the section's included, so the section row relies on the edit
        // state set in the constructor or after a refusal.
        fBinder.Store();
    }
    if (!Write(system)) {
        ShowMessageBox(fDecl.SystemRefused, this);
        // With StayOnRefusal the row goes back into edit so the user can correct it and press OK
        // again. Otherwise the section is still written and the dialog closes.
        if (fDecl.StayOnRefusal) {
            EditMode(system);
            return;
        }
        // The row shows what the server holds again: the passport reads it after closing.
        system.CancelUpdates();
    }
    if (section.Active() && !section.IsEmpty()) {
        EditMode(section);
        for (int v = 0; v < 2; ++v) {
            TField& step = SectionField(v == 0 ? "StepP" : "StepO");
            const int index = Ctl<QComboBox>(v == 0 ? TSysCtl::ValveP : TSysCtl::ValveO).currentIndex();
            // Equal values are not set again, and a combo without a choice, index -1, leaves the
            // stored step alone.
            if (index >= 0 && step.AsInteger() != index)
                step.SetAsInteger(index);
        }
        SectionField("IdDiamTab").SetAsInteger(ChosenId(Ctl<QComboBox>(TSysCtl::TipMater)));
        const char* ids[] = {"IdDiamP", "IdDiamO"};
        const char* diams[] = {"DiamP", "DiamO"};
        for (int i = 0; i < 2; ++i) {
            const QList<int> d =
                Ctl<QComboBox>(i == 0 ? TSysCtl::DiamP : TSysCtl::DiamO).currentData().value<QList<int>>();
            SectionField(ids[i]).SetAsInteger(d.value(0, -1));
            // The inner diameter is stored whichever kind the list displays: data 12, 50, 50, 57
            // gives id 12 and diameter 50. With nothing chosen the list is empty, so the defaults
            // give id -1 and diameter 0.
            SectionField(diams[i]).SetAsFloat(d.value(0, -1) < 0 ? 0 : d.value(1));
        }
    }
    const bool sectionWritten = Write(section);
    // Set before the Written hook runs, which is called after a refused write too.
    fSectionWritten = sectionWritten;
    if (!sectionWritten) {
        ShowMessageBox(fDecl.SectionRefused, this);
        if (fDecl.StayOnRefusal) {
            EditMode(section);
            return;
        }
        // Needs its own test, since Write also returns false for a closed set.
        if (section.Active())
            section.CancelUpdates();
    }
    if (fDecl.Written)
        fDecl.Written(*this);
    TellOwner(sectionWritten);
    done(fDecl.OkResult);
}

void TSystemDialog::TellOwner(bool sectionWritten)
{
    if (!fOwner || !fDecl.OwnerSection)
        return;
    // After a refusal the dialog's values are not what is stored, so the owner is told to reload
    // instead of being handed them.
    if (!sectionWritten) {
        fOwner->ReloadSection(fDecl.Kind);
        return;
    }
    // The lengths come from the section's fields, not the edits, so the owner shows the row's
    // values in the binder's number format.
    auto length = [](const char* field) { return TFieldBinder::NumberText(SectionField(field).Value()); };
    fOwner->ShowSection(fDecl.Kind, Ctl<QComboBox>(TSysCtl::DiamP).currentText(),
        Ctl<QComboBox>(TSysCtl::DiamO).currentText(), length("DlinaP"), length("DlinaO"));
}

void TSystemDialog::CancelBtnClick()
{
    for (TClientDataSet* ds : {&SystemSet(), &SectionSet()}) {
        if (!ds->Active())
            continue;
        // Two steps are needed: Cancel abandons the edit not yet posted, and CancelUpdates drops
        // changes already posted but not accepted by the server, such as those left by a refused
        // OK.
        if (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert)
            ds->Cancel();
        ds->CancelUpdates();
    }
    // The valve pictures the dialog changed show the stored valves again.
    if (fOwner && fDecl.Valves == TValveMode::AtOnce)
        for (int v = 0; v < 2; ++v)
            fOwner->ShowValve(fDecl.Kind, v, fValveAtOpen[v] > 0 ? 1 : 0);
    done(mrCancel);
}

// ------------------------------------------------------------------ keys

bool TSystemDialog::DialogKey(QKeyEvent* e)
{
    // The shared helper decides which key means OK and which Cancel; the result tells the caller
    // whether the key was used up.
    return PassportDialogKey(
        e, [this] { OkBtnClick(); }, [this] { CancelBtnClick(); });
}

bool TSystemDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* e = static_cast<QKeyEvent*>(event);
    // A load takes Backspace, '-', the digits and the decimal separator only.
    if (fNumberKeys.contains(qobject_cast<QWidget*>(watched)) && NumberEditKey(*static_cast<QLineEdit*>(watched), e))
        return true;
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Plain Enter goes on to the memo as a line break; with a modifier such as Ctrl it falls
    // through to DialogKey.
    if (enter && e->modifiers() == Qt::NoModifier && qobject_cast<QPlainTextEdit*>(watched))
        return false;
    // Caught here, before the focused control sees the key, so that it cannot use up Enter or
    // Escape itself.
    if (enter || e->key() == Qt::Key_Escape)
        return DialogKey(e);
    return QDialog::eventFilter(watched, event);
}

void TSystemDialog::keyPressEvent(QKeyEvent* e)
{
    // QDialog answers Escape by itself with reject(), so DialogKey gets the first chance to route
    // the key to CancelBtnClick and its undoing.
    if (!DialogKey(e))
        QDialog::keyPressEvent(e);
}
