/*
 * Turns a passport declaration into a dialog and runs it up to its result. The constructor builds
 * the pages and controls; RunModal calls FormShow, which fills the directory lists, binds the
 * fields and applies the access levels, and then shows the dialog. OK checks the input and the
 * name, stores the late fields and goes through the write steps, while Cancel drops the pending
 * changes of the declared sets. Keys pressed in child widgets come through one event filter to the
 * same two methods. The data sets belong to the data module, so nested passports share them.
 */
#include "passports/engine/PassportForm.h"

#include "platform/ui/Captions.h"
#include "platform/ui/DateField.h"
#include "platform/ui/HeaderFit.h"

#include "passports/engine/PassImages.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportPrint.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScreenFit.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"

#include <QApplication>
#include <QHash>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>

#include <vector>

namespace {

// The passports open now, the innermost last.
std::vector<TPassportForm*>& OpenPassports()
{
    static std::vector<TPassportForm*> open;
    return open;
}

const QColor kGrey = QColor(0xEB, 0xEB, 0xEB);

// The passport whose first showing is running: the rules read meanwhile are its own.
TPassportForm* gShowing = nullptr;

// Kinds without a case of their own, such as Memo, are bound as plain text. Items is bound by
// position and Lookup by the id kept in the item, so a fixed list depends on the order of its
// items and a directory list does not.
TBindKind BindKindOf(TCtl k)
{
    switch (k) {
    case TCtl::Number:
        return TBindKind::Number;
    case TCtl::Date:
        return TBindKind::Date;
    case TCtl::Check:
        return TBindKind::Check;
    case TCtl::Items:
        return TBindKind::Index;
    case TCtl::Lookup:
        return TBindKind::Id;
    default:
        return TBindKind::Text;
    }
}

// The two glyphs of the caption-visibility button: 0 the caption hidden, 1 shown.
QIcon CapVisGlyph(int index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(13);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("A"));
    // The stroke runs from the lower left to the upper right over the letter, so the two states
    // differ by shape as well as by colour.
    if (index == 0) {
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(2, 14, 14, 2);
    }
    return QIcon(pm);
}

} // namespace

QToolButton* BottomButton(const QString& name, const QString& text, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIcon(QApplication::style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

TControlDecl ControlDecl(int handle, const QString& name, const QString& caption, TCtl kind, TPassSet set,
    const QString& field, const QString& rule)
{
    TControlDecl c;
    c.Handle = handle;
    c.Name = name;
    c.Caption = caption;
    c.Kind = kind;
    c.Set = set;
    c.Field = field;
    c.Rule = rule;
    return c;
}

TClientDataSet& PassSet(TPassSet s)
{
    TDm* dm = RequireDataModule();
    switch (s) {
    case TPassSet::Schema:
        return *dm->cdsSchema;
    case TPassSet::PotrInfo:
        return *dm->cdsPotrInfo;
    case TPassSet::PotrSystem:
        return *dm->cdsPotrSystem;
    case TPassSet::Uchastki:
        return *dm->cdsUchastki;
    case TPassSet::UchInfo:
        return *dm->cdsUchInfo;
    case TPassSet::Dop:
        return *dm->cdsDop;
    case TPassSet::Spisok:
        return *dm->cdsSpisok;
    case TPassSet::Building:
        return *dm->cdsBuilding;
    }
    // Reached only with a value outside the enumerators; each named set returns from the switch
    // above.
    return *dm->cdsSchema;
}

TPassportForm::TPassportForm(const TPassportDecl& decl, QWidget* parent) : QDialog(parent), fDecl(decl)
{
    setObjectName(decl.Key);
    setWindowTitle(decl.Caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Build();
    // A passport counts as open from its construction, before it is shown, until its destructor
    // takes it out. Erasing by value keeps the order of the others, so OpenPassport still finds
    // the innermost one at the back.
    OpenPassports().push_back(this);
}

TPassportForm::~TPassportForm()
{
    std::erase(OpenPassports(), this);
}

TPassportForm* OpenPassport()
{
    return OpenPassports().empty() ? nullptr : OpenPassports().back();
}

namespace {

// A directory button ("..."): as narrow as its text needs, not as wide as the style's least
// push button.
class TEllipsisButton : public QPushButton
{
public:
    TEllipsisButton() : QPushButton(QStringLiteral("...")) {}
    QSize sizeHint() const override
    {
        // The width is the text's own plus 20 pixels: dots that measure 12 give 32. The minimum is
        // the same size, so a layout cannot squeeze the button below it.
        return {fontMetrics().horizontalAdvance(text()) + 20, QPushButton::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

// Makes the widget of one declared control and enters it in the lookups that the other methods
// use: by object name, by handle and by the address of its declaration. FormShow, LimitPage and
// FillLookupOf find the widget by that address, so the declaration must be the element of
// fDecl.Controls itself, not a copy, and the list must not be reallocated afterwards.
QWidget* TPassportForm::MakeControl(const TControlDecl& c)
{
    QWidget* w = nullptr;
    switch (c.Kind) {
    case TCtl::Text:
    case TCtl::Number:
    case TCtl::Date:
    case TCtl::Computed: {
        auto* e = new QLineEdit;
        if (c.MaxLength > 0)
            e->setMaxLength(c.MaxLength);
        if (c.Kind == TCtl::Computed) {
            e->setReadOnly(true);
            e->setText(c.Text);
        }
        w = e;
        break;
    }
    case TCtl::Memo: {
        auto* m = new QPlainTextEdit;
        m->setTabChangesFocus(true);
        m->setFixedHeight(60);
        w = m;
        break;
    }
    case TCtl::Check:
        w = new QCheckBox(c.Caption);
        break;
    case TCtl::Items:
    case TCtl::Lookup: {
        auto* cb = new QComboBox;
        cb->addItems(c.Items);
        // A combo box selects its first item by itself when items are added; without this an
        // unfilled field would look as if that item had been chosen.
        cb->setCurrentIndex(-1);
        cb->setMinimumContentsLength(12);
        w = cb;
        break;
    }
    case TCtl::DateTime: {
        // Typed as the locale writes a date and time, or picked from its calendar; a refusal
        // names it by its hint, as it has no caption of its own.
        auto* d = new TDateField(nullptr, true);
        d->SetDateTime(QDateTime::currentDateTime());
        d->setAccessibleName(c.Caption.isEmpty() ? c.Hint : c.Caption);
        w = d;
        break;
    }
    case TCtl::Button: {
        auto* b = c.Caption.isEmpty() ? new TEllipsisButton : new QPushButton(c.Caption);
        // Push buttons in a QDialog are auto-default, so Enter in a neighbouring field could press
        // one of them.
        b->setAutoDefault(false);
        w = b;
        break;
    }
    case TCtl::Custom:
        w = c.Make();
        break;
    case TCtl::Grid: {
        auto* g = new QTableWidget(0, c.Items.size());
        QStringList heads;
        for (const QString& item : c.Items)
            heads << BreakableCaption(item);
        g->setHorizontalHeaderLabels(heads);
        // A column declared without a caption holds a record's ids: hidden from the start, not
        // only once the list is filled.
        for (int i = 0; i < c.Items.size(); ++i)
            g->setColumnHidden(i, c.Items[i].isEmpty());
        WrapHeaderCaptions(g->horizontalHeader());
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->verticalHeader()->hide();
        g->setMinimumHeight(160);
        w = g;
        break;
    }
    }
    w->setObjectName(c.Name);
    if (!c.Hint.isEmpty())
        w->setToolTip(c.Hint);
    if (c.DesignDisabled)
        w->setEnabled(false);
    fControls.insert(c.Name, w);
    fWidgetOf.insert(&c, w);
    fTable.AddAt(c.Handle, w);
    if (c.IsName)
        fNameEdit = qobject_cast<QLineEdit*>(w);
    // The signals differ in what sets them off. textChanged also comes when code sets the text, so
    // a line edit's hook may run while the form is being filled and must bear that. setChecked and
    // setCurrentIndex do not emit clicked and activated, so those hooks answer the user.
    if (c.Changed) {
        auto hook = c.Changed;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            connect(e, &QLineEdit::textChanged, this, [this, hook] { hook(*this); });
        else if (auto* cb = qobject_cast<QCheckBox*>(w))
            connect(cb, &QCheckBox::clicked, this, [this, hook] { hook(*this); });
        else if (auto* co = qobject_cast<QComboBox*>(w))
            connect(co, &QComboBox::activated, this, [this, hook] { hook(*this); });
        else if (auto* b = qobject_cast<QPushButton*>(w))
            connect(b, &QPushButton::clicked, this, [this, hook] { hook(*this); });
    }
    // The event filter casts these widgets to QLineEdit without a check, so NumberKeys may be
    // declared only for kinds that make a line edit.
    if (c.NumberKeys)
        fNumberKeys.insert(w);
    if (c.DoubleClicked) {
        auto hook = c.DoubleClicked;
        // A table receives the mouse in its viewport, not in the widget registered here, so it
        // reports double clicks by its own signal. Other widgets go through the map that
        // eventFilter looks up.
        if (auto* g = qobject_cast<QTableWidget*>(w))
            connect(g, &QTableWidget::cellDoubleClicked, this, [this, hook] { hook(*this); });
        else {
            w->setProperty("vdDoubleClick", true);
            fDoubleClick.insert(w, hook);
        }
    }
    if (c.Clicked)
        fClick.insert(w, c.Clicked);
    return w;
}

namespace {

// A page's widget holding a form of rows at its top.
QFormLayout* TopAlignedForm(QWidget*& w)
{
    w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* f = new QFormLayout;
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    v->addLayout(f);
    // The stretch takes the spare height, so the rows stay together at the top of a tall page
    // instead of spreading over it.
    v->addStretch();
    return f;
}

} // namespace

namespace {

// A button without a caption (shown as "...") declared right after a list, in the same place.
bool IsDirectoryButtonOf(const TControlDecl& button, const TControlDecl& list)
{
    return button.Kind == TCtl::Button && button.Caption.isEmpty() &&
        (list.Kind == TCtl::Lookup || list.Kind == TCtl::Items) && button.Page == list.Page && button.Tab == list.Tab &&
        button.Group == list.Group && button.Panel == list.Panel;
}

} // namespace

// Places the controls in their declared order. Each one goes from its page to an inner tab and
// then to a group, and every such container is made when the first control asks for it, so the
// declaration's order also sets the order of pages, tabs and boxes.
void TPassportForm::Build()
{
    auto* top = new QVBoxLayout(this);
    // Above the pages: the controls declared there and, where declared so, the
    // caption-visibility and go-to-contour buttons.
    auto* above = new QWidget;
    above->setObjectName(QStringLiteral("AbovePages"));
    auto* aboveRow = new QHBoxLayout(above);
    aboveRow->setContentsMargins(0, 0, 0, 0);
    auto* aboveForm = new QFormLayout;
    aboveForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    aboveRow->addLayout(aboveForm, 1);
    top->addWidget(above);
    fPages = new QTabWidget;
    top->addWidget(fPages);

    QHash<QString, QFormLayout*> pageForms;
    QHash<QString, QFormLayout*> groupForms;
    QHash<QString, QTabWidget*> innerTabs;
    QHash<QString, QFormLayout*> tabForms;
    // A tab of the page's inner page control, made at its first control.
    auto tabForm = [&](const QString& page, QFormLayout* pageLayout, const QString& tab) {
        // The page is part of the key, so tabs of the same caption on two pages get separate
        // forms. The inner tab control itself is kept per page and takes its place among the
        // page's rows where its first control was declared.
        const QString key = page + QLatin1Char('/') + tab;
        if (QFormLayout* f = tabForms.value(key))
            return f;
        QTabWidget* tabs = innerTabs.value(page);
        if (!tabs) {
            tabs = new QTabWidget;
            tabs->setObjectName(QStringLiteral("POPageControl"));
            pageLayout->addRow(tabs);
            innerTabs.insert(page, tabs);
        }
        QWidget* w = nullptr;
        QFormLayout* f = TopAlignedForm(w);
        tabs->addTab(w, tab);
        tabForms.insert(key, f);
        return f;
    };
    auto pageForm = [&](const QString& page) {
        if (page == kAbovePages)
            return aboveForm;
        // An empty page name and the first page's own name lead to the same form.
        const QString name = page.isEmpty() ? fDecl.FirstPage : page;
        if (QFormLayout* f = pageForms.value(name))
            return f;
        QWidget* w = nullptr;
        QFormLayout* f = TopAlignedForm(w);
        // A page taller than the screen scrolls under its tab; the buttons stay in view.
        fPages->addTab(new TContentScrollArea(w), name);
        pageForms.insert(name, f);
        return f;
    };
    // Made before any control, the first page stays the leftmost tab even when the declaration
    // begins with a control of another page, and it exists even if no control names it.
    pageForm(fDecl.FirstPage);

    const QList<TControlDecl>& controls = fDecl.Controls;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const TControlDecl& c = controls[i];
        QFormLayout* form = pageForm(c.Page);
        if (!c.Tab.isEmpty())
            form = tabForm(c.Page, form, c.Tab);
        if (!c.Group.isEmpty() || !c.Panel.isEmpty()) {
            // Controls share a box when page, tab and caption agree, or page, tab and panel name
            // where a panel is given. They need not follow one another: a later control with the
            // same key joins the box made earlier.
            const QString key =
                c.Page + QLatin1Char('/') + c.Tab + QLatin1Char('/') + (c.Panel.isEmpty() ? c.Group : c.Panel);
            QFormLayout* g = groupForms.value(key);
            if (!g) {
                auto* box = new QGroupBox(c.Group);
                box->setObjectName(c.Panel);
                g = new QFormLayout(box);
                form->addRow(box);
                groupForms.insert(key, g);
            }
            form = g;
        }
        QWidget* w = MakeControl(c);
        QWidget* field = w;
        // The name edit shares its row with the caption buttons. The wrapper goes into the form,
        // while w stays the edit itself, which the label's buddy and the hiding below still need.
        if (c.IsName && (fDecl.CapVisBtn || fDecl.GoToKonturBtn)) {
            field = new QWidget;
            auto* h = new QHBoxLayout(field);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(w, 1);
            AddCaptionButtons(*h);
        }
        const bool labelled = !(c.Kind == TCtl::Check || c.Kind == TCtl::Button || c.Caption.isEmpty());
        // A list's directory button ("...") that follows it sits at its right, in its row.
        if (labelled && i + 1 < controls.size() && IsDirectoryButtonOf(controls[i + 1], c)) {
            // The increment uses up the button's declaration, so the loop does not place it again:
            // with a list at 4 and its button at 5, the loop goes on at 6. Wrapping happens before
            // the After label is added, so that label stands to the right of the button.
            QWidget* button = MakeControl(controls[++i]);
            button->setFixedWidth(button->sizeHint().width());
            if (controls[i].Hidden)
                button->hide();
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(2);
            h->addWidget(field, 1);
            h->addWidget(button);
            field = row;
        }
        if (!c.After.isEmpty()) {
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(field, 1);
            h->addWidget(new QLabel(c.After));
            field = row;
        }
        if (!labelled) {
            form->addRow(field);
        } else {
            auto* label = new QLabel(BreakableCaption(c.Caption));
            label->setBuddy(w);
            form->addRow(label, field);
            // Kept so that Label can find the text of a control and a hook can hide or change both
            // together.
            fLabelOf.insert(w, label);
            if (c.Hidden)
                label->hide();
        }
        if (c.Hidden)
            w->hide();
    }

    if (fDecl.CaptionButtonsAbove)
        AddCaptionButtons(*aboveRow);
    // The row holds the form's layout from the start, so a count of 1 means no buttons. With both
    // caption buttons above it is 3. If neither rows nor buttons are there, the strip is hidden
    // and takes no height.
    above->setVisible(aboveForm->rowCount() > 0 || aboveRow->count() > 1);
    if (fDecl.ImagesPage) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("ImagesTS"));
        auto* v = new QVBoxLayout(page);
        fImages = new TPassImagesFrame(page);
        v->addWidget(fImages);
        fPages->addTab(page, QStringLiteral("Изображения"));
    }

    // A dialog of one page shows no tab.
    if (fPages->count() == 1)
        fPages->tabBar()->hide();

    auto* bottom = new QHBoxLayout;
    auto* ok = BottomButton(fDecl.OkName, QStringLiteral("Готово"),
        QStringLiteral("Записать изменения и закрыть форму"), QStyle::SP_DialogApplyButton);
    auto* print =
        BottomButton(fDecl.PrintName, QStringLiteral("Печать"), fDecl.PrintHint, QStyle::SP_FileDialogDetailedView);
    auto* cancel = BottomButton(fDecl.CancelName, QStringLiteral("Отмена"),
        QStringLiteral("Отменить изменения и закрыть форму"), QStyle::SP_DialogCancelButton);
    fOkBtn = ok;
    fCancelBtn = cancel;
    connect(ok, &QToolButton::clicked, this, &TPassportForm::OkBtnClick);
    connect(print, &QToolButton::clicked, this, &TPassportForm::PrintBtnClick);
    connect(cancel, &QToolButton::clicked, this, &TPassportForm::CancelBtnClick);
    print->setVisible(fDecl.PrintBtn);
    // The bottom buttons are registered under the names the declaration gives them, so hooks reach
    // them through Control like any declared control.
    for (QToolButton* b : {ok, print, cancel})
        fControls.insert(b->objectName(), b);
    bottom->addWidget(ok);
    bottom->addWidget(print);
    bottom->addStretch();
    bottom->addWidget(cancel);
    top->addLayout(bottom);

    if (fDecl.MinWidth > 0 || fDecl.MinHeight > 0)
        setMinimumSize(fDecl.MinWidth, fDecl.MinHeight);
    if (fNameEdit && fDecl.NameMaxLength > 0)
        fNameEdit->setMaxLength(fDecl.NameMaxLength);
    // Has to come last: the filter is put on the children that exist at this moment. A widget that
    // a hook adds later needs its own call of InstallKeyFilter, or Enter and Escape pressed in it
    // bypass the filter.
    InstallKeyFilter(this);
}

void TPassportForm::AddCaptionButtons(QHBoxLayout& row)
{
    if (fDecl.CapVisBtn) {
        fCapVisBtn = new QToolButton;
        fCapVisBtn->setObjectName(QStringLiteral("CapVisBtn"));
        fCapVisBtn->setAutoRaise(true);
        fCapVisBtn->setToolTip(QStringLiteral("Отображать/не отображать наименование на схеме"));
        connect(fCapVisBtn, &QToolButton::clicked, this, &TPassportForm::CapVisBtnClick);
        row.addWidget(fCapVisBtn);
    }
    if (fDecl.GoToKonturBtn) {
        auto* go = new QToolButton;
        go->setObjectName(QStringLiteral("GoToPlaceKonturSB"));
        go->setAutoRaise(true);
        go->setIcon(QApplication::style()->standardIcon(QStyle::SP_ArrowRight));
        go->setToolTip(fDecl.GoToKonturHint);
        connect(go, &QToolButton::clicked, this, &TPassportForm::GoToPlaceKonturSBClick);
        fControls.insert(go->objectName(), go);
        row.addWidget(go);
    }
}

int TPassportForm::PageIndex(const QString& page) const
{
    // Pages are found by the text of their tab, so a page must be asked for by exactly its
    // declared name. Hidden tabs are found too, which lets SetPageShown bring one back.
    for (int i = 0; i < fPages->count(); ++i)
        if (fPages->tabText(i) == page)
            return i;
    return -1;
}

bool TPassportForm::PageShown(const QString& page) const
{
    const int i = PageIndex(page);
    return i >= 0 && fPages->isTabVisible(i);
}

void TPassportForm::SetPageShown(const QString& page, bool shown)
{
    const int i = PageIndex(page);
    if (i < 0)
        return;
    fPages->setTabVisible(i, shown);
    // A hidden page does not size the form.
    fPages->widget(i)->setSizePolicy(
        shown ? QSizePolicy::Preferred : QSizePolicy::Ignored, shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
}

void TPassportForm::LimitPage(const QString& page, int level)
{
    // Pages are compared as declared: controls with an empty Page are matched by an empty
    // argument, not by the first page's caption.
    for (const TControlDecl& c : fDecl.Controls) {
        // What only shows a value stays as it is; a bespoke control follows its own rules.
        if (c.Page != page || c.Kind == TCtl::Computed || c.Kind == TCtl::Custom || c.Browses)
            continue;
        // The stricter of the two levels wins: page 1 with rule 2 gives 1, page 2 with rule 0
        // gives 0. A page can thus narrow a control's access but not widen it.
        const int own = std::min(level, Level(c.Rule));
        if (!(c.DesignDisabled && own == 2))
            ApplyLevel(fWidgetOf.value(&c), own);
    }
}

bool TPassportForm::PageEnabled(const QString& page) const
{
    const int i = PageIndex(page);
    return i >= 0 && fPages->isTabEnabled(i);
}

void TPassportForm::InstallKeyFilter(QWidget* w)
{
    // The dialog is not among its own children; keys that arrive at the dialog itself are taken in
    // keyPressEvent.
    for (QWidget* child : w->findChildren<QWidget*>())
        child->installEventFilter(this);
}

QWidget* TPassportForm::Control(const QString& name) const
{
    // Null when no control has this name. The typed getters below also give null for a control of
    // another type, so a caller has to test the result in both cases.
    return fControls.value(name);
}
QLineEdit* TPassportForm::Edit(const QString& name) const
{
    return qobject_cast<QLineEdit*>(Control(name));
}
QComboBox* TPassportForm::Combo(const QString& name) const
{
    return qobject_cast<QComboBox*>(Control(name));
}
QCheckBox* TPassportForm::CheckBox(const QString& name) const
{
    return qobject_cast<QCheckBox*>(Control(name));
}
QWidget* TPassportForm::Label(const QString& controlName) const
{
    const QWidget* w = Control(controlName);
    return w ? LabelOf(*w) : nullptr;
}

int TPassportForm::Level(const QString& rule)
{
    // The rule is noted for the passport being shown, not for the one asked, so a read made by a
    // hook during the showing is counted with it. An empty rule is not noted, as no access is
    // looked up for it.
    if (gShowing && !rule.isEmpty())
        gShowing->fRulesRead.insert(rule);
    // No rule means full access, 2. A read-only session caps the answer at 1 and does not raise
    // it: 2 becomes 1, while 0 stays 0.
    const int level = rule.isEmpty() ? 2 : GetAccess(rule);
    return ReadOnlyMode ? std::min(level, 1) : level;
}

bool TPassportForm::IsGrey(const QWidget* w)
{
    // The background is itself the mark that SetLook leaves, so code that paints Base in another
    // way also changes this answer.
    return w->palette().color(QPalette::Base) == kGrey;
}

void TPassportForm::SetLook(QWidget* w, bool enabled, bool readOnly, bool grey)
{
    w->setEnabled(enabled);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(readOnly);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setReadOnly(readOnly);
    if (grey) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, kGrey);
        p.setColor(QPalette::Button, kGrey);
        w->setPalette(p);
    } else {
        // An empty palette gives the widget back the colours it inherits, so no earlier colours
        // need to be remembered.
        w->setPalette(QPalette());
    }
}

void TPassportForm::ApplyLevel(QWidget* w, int level)
{
    // A list that is never edited in place is read at level 1: it scrolls and selects.
    const bool hasReadOnly =
        qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w);
    // Level 0 disables and greys. Level 1 greys but keeps text fields and lists enabled, so their
    // content can still be selected, copied and scrolled; a check box or combo box has no
    // read-only state and is disabled instead. Level 2 opens the control and leaves its palette
    // alone.
    if (level <= 0)
        SetLook(w, false, false, true);
    else if (level == 1)
        SetLook(w, hasReadOnly, hasReadOnly, true);
    else {
        w->setEnabled(true);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setReadOnly(false);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            m->setReadOnly(false);
    }
}

void TPassportForm::FillLookupAt(int handle)
{
    // The test for a handle of 0 or more matters because all controls that no hook reaches share
    // -1; without it, asking for -1 would fill the first of them.
    for (const TControlDecl& c : fDecl.Controls)
        if (c.Handle == handle && handle >= 0) {
            FillLookupOf(c);
            return;
        }
    throw EControlDeclaration(
        QStringLiteral("%1: no directory list under handle %2").arg(fDecl.Key).arg(handle).toStdString());
}

void TPassportForm::FillLookupByName(const QString& name)
{
    for (const TControlDecl& c : fDecl.Controls)
        if (c.Name == name) {
            FillLookupOf(c);
            return;
        }
    throw EControlDeclaration(QStringLiteral("%1: no directory list %2").arg(fDecl.Key, name).toStdString());
}

void TPassportForm::FillLookupOf(const TControlDecl& c)
{
    auto* cb = qobject_cast<QComboBox*>(fWidgetOf.value(&c));
    if (!cb || !c.Lookup.Fill)
        return;
    const TControlDecl* decl = &c;
    // Signals stay blocked until the end, so that clearing and refilling do not look like a choice
    // to whoever listens to the list.
    const QSignalBlocker block(cb);
    cb->clear();
    TClientDataSet& dop = PassSet(decl->Lookup.From);
    // Lists may share one data set, cdsDop by default, and are filled one after another. It is
    // closed before each fill so that Open reads this list's rows, and closed again afterwards to
    // leave nothing open for the next.
    dop.Close();
    decl->Lookup.Fill();
    dop.Open();
    TField* id = dop.FieldByName(QStringLiteral("Id"));
    TField* cap = dop.FieldByName(decl->Lookup.CapField);
    for (dop.First(); !dop.Eof(); dop.Next())
        cb->addItem(cap->AsString(), id->AsInteger());
    dop.Close();
    // The refill loses the former choice. In FormShow the binding comes afterwards and selects the
    // item; a hook that refills a list later has to select one itself.
    cb->setCurrentIndex(-1);
}

// Prepares the passport before it becomes visible, in an order that matters: defaults, lists,
// bindings and levels, edit state, old name, caption button. The Shown hook comes last and finds
// all of this done, so what it enables or hides is not overwritten here.
void TPassportForm::FormShow()
{
    // A hook may open another passport, which then takes over gShowing. The guard puts the outer
    // one back when this showing ends, also when it ends by an exception.
    TPassportForm* const outer = std::exchange(gShowing, this);
    const auto restore = qScopeGuard([outer] { gShowing = outer; });
    if (fDecl.Created)
        fDecl.Created(*this);
    if (fImages)
        fImages->InitImagesFrame(CurrObjId, Level(QStringLiteral("Dat_Images")));
    // The directories first, then the values: a list shows its field's item.
    for (const TControlDecl& c : fDecl.Controls)
        if (c.Kind == TCtl::Lookup)
            FillLookupOf(c);
    for (const TControlDecl& c : fDecl.Controls) {
        QWidget* w = fWidgetOf.value(&c);
        if (!c.Field.isEmpty()) {
            TBinding b;
            b.Widget = w;
            b.DataSet = &PassSet(c.Set);
            b.Field = c.Field;
            b.Kind = BindKindOf(c.Kind);
            b.Factor = c.Factor;
            b.IndexBase = c.IndexBase;
            b.WriteOnEdit = !c.WriteOnOk;
            fBinder.Bind(b);
        }
        // Every control that writes is governed: by its rule, or by the session alone.
        if (c.Kind != TCtl::Computed && c.Kind != TCtl::DateTime && c.Kind != TCtl::Custom && !c.Browses &&
            (c.Kind != TCtl::Button || !c.Rule.isEmpty() || c.Writes)) {
            const int level = Level(c.Rule);
            // A control disabled by design is left alone at full access, since ApplyLevel would
            // enable it before its hook does. Levels 0 and 1 are still applied to it.
            if (!(c.DesignDisabled && level == 2))
                ApplyLevel(w, level);
        }
        if (!c.HiddenAtLevel0Of.isEmpty() && Level(c.HiddenAtLevel0Of) == 0)
            w->hide();
    }
    for (TPassSet s : fDecl.EditAtShow) {
        TClientDataSet& ds = PassSet(s);
        // Only a set at rest is put into edit. One already in edit or insert, for example with a
        // new row from the Created hook, stays as it is.
        if (ds.State() == TDataSetState::dsBrowse)
            ds.Edit();
    }
    for (const QString& page : fDecl.HiddenPages)
        SetPageShown(page, false);
    // Taken after the binding has filled the edit. NameChecks compares with it to tell a renamed
    // object from one that kept its name.
    if (QLineEdit* name = NameEdit())
        Name_old = name->text();
    if (fCapVisBtn) {
        fCapVisBtn->setEnabled(!ReadOnlyMode);
        // The tag is set to the opposite of the stored value because the click below flips it. A
        // stored true gives 0, the click sees 0, shows the caption and leaves 1; a stored false
        // gives 1 and ends at 0. The icon and the tool tip are thus set in one place.
        fCapVisTag = PassSet(TPassSet::Schema).FieldByName(QStringLiteral("IsCapVisible"))->AsBoolean() ? 0 : 1;
        CapVisBtnClick();
    }
    fOkBtn->setEnabled(!ReadOnlyMode);
    if (fDecl.Shown)
        fDecl.Shown(*this);
}

namespace {

// The size and place the user gave a passport of each kind in this session.
struct TKeptPlace
{
    QSize Size;
    // Any point can be a real position, (0, 0) included, so absence needs the optional. A default
    // QSize is invalid and marks its own absence.
    std::optional<QPoint> Pos;
};

QHash<QString, TKeptPlace>& KeptPlaces()
{
    // Keyed by the form's object name, which is the declaration's Key, and kept until the program
    // ends.
    static QHash<QString, TKeptPlace> places;
    return places;
}

} // namespace

int TPassportForm::RunModal()
{
    FormShow();
    // A passport opens at the size its content asks for within the screen; once the user sized
    // or moved one of its kind, at that size and place (the screen bounds them again).
    const TKeptPlace kept = KeptPlaces().value(objectName());
    // The kept size is raised to the minimum where the content now needs more: 500×300 with a
    // minimum of 520×280 opens at 520×300.
    if (kept.Size.isValid())
        resize(kept.Size.expandedTo(minimumSizeHint()));
    if (kept.Pos)
        move(*kept.Pos);
    // Cleared so that the showEvent of this run records the geometry anew; if it is still invalid
    // afterwards, the dialog was not shown and nothing is kept.
    fShownGeometry = QRect();
    const int result = ExecModal(*this, windowTitle());
    if (fShownGeometry.isValid()) {
        TKeptPlace& place = KeptPlaces()[objectName()];
        // Size and place are judged separately against the opening geometry. A passport only moved
        // keeps its place, and its size goes on following the content next time.
        if (size() != fShownGeometry.size())
            place.Size = size();
        if (pos() != fShownGeometry.topLeft())
            place.Pos = pos();
    }
    return result;
}

void TPassportForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Later show events in the same run must not resize the window or reset the geometry that
    // RunModal compares with.
    if (fShownGeometry.isValid())
        return;
    // Only now, polished and filled, do the pages ask for their real size: a passport not sized
    // by the user takes it, within the screen, instead of the part of it guessed before.
    if (!KeptPlaces().value(objectName()).Size.isValid()) {
        const QSize room = ScreenRoom(*this);
        const QSize wanted = room.isValid() ? sizeHint().boundedTo(room) : sizeHint();
        if (wanted.width() > width() || wanted.height() > height()) {
            // The dialog only grows: at 500×300 with 400×600 wanted it becomes 500×600. It is
            // centred again because the growth would otherwise push it off the middle.
            resize(wanted.expandedTo(size()));
            CentreOnScreen(*this);
        }
    }
    fShownGeometry = QRect(pos(), size());
}

// Flips the tag, 1 meaning the caption is shown, and brings field, tool tip and icon in line with
// it. FormShow also calls it to set the first state.
void TPassportForm::CapVisBtnClick()
{
    TClientDataSet& ds = PassSet(TPassSet::Schema);
    const bool show = fCapVisTag == 0;
    fCapVisTag = show ? 1 : 0;
    if (fCapVisBtn)
        fCapVisBtn->setToolTip(show ? QStringLiteral("Отображать наименование на схеме")
                                    : QStringLiteral("Не отображать наименование на схеме"));
    TField* f = ds.FieldByName(QStringLiteral("IsCapVisible"));
    // The field is written only when it differs or is null, so merely opening the passport does
    // not put a row with a matching value into edit.
    if (f->AsBoolean() != show || f->IsNull()) {
        if (ds.State() == TDataSetState::dsBrowse)
            ds.Edit();
        f->SetAsBoolean(show);
    }
    CapVis = show;
    if (fCapVisBtn)
        fCapVisBtn->setIcon(CapVisGlyph(fCapVisTag));
}

bool TPassportForm::NameChecks()
{
    QLineEdit* name = NameEdit();
    if (!name)
        return true;
    const QString text = name->text();
    if (!fDecl.Duplicate.isEmpty() && ParamSet.CheckNames) {
        const int count = PassportCalls::CheckName(text, ActiveNetwork.Id, IdKontur, fDecl.ContourByRef, 1);
        // An object that kept its name is expected to be counted itself, so one hit is allowed and
        // two are a duplicate. After a rename a single hit already belongs to another object.
        if (text != Name_old ? count > 0 : count > 1) {
            Request(fDecl.Duplicate, true, false);
            name->setFocus();
            return false;
        }
    }
    // 15 characters pass and 16 are refused.
    if (fDecl.LengthCheck && text.size() >= 16) {
        ShowMessageBox(QStringLiteral("Длина наименования не должна превышать 15 символов"), this);
        name->setFocus();
        return false;
    }
    return true;
}

// All checks stand before the first write, so a stop there leaves the dialog open with nothing
// sent. The input check comes first, then the name, then the passport's own hook, which can
// therefore count on valid input.
void TPassportForm::OkBtnClick()
{
    // A read-only session writes nothing, whichever way OK was reached.
    if (ReadOnlyMode)
        return;
    QString message;
    if (QWidget* bad = fBinder.Check(message)) {
        ShowMessageBox(message, this);
        bad->setFocus();
        return;
    }
    if (!NameChecks())
        return;
    if (fDecl.BeforeWrite && !fDecl.BeforeWrite(*this))
        return;
    // The fields written on OK get their values only now, after the last check that can stop, and
    // before the steps that post them.
    fBinder.Store();
    bool allWritten = true;
    const QString name = NameEdit() ? NameEdit()->text() : QString();
    for (const TWriteStep& step : fDecl.Steps) {
        // A skipped step is not a refusal: it leaves allWritten as it is.
        if (step.Skip && step.Skip(*this))
            continue;
        if (step.Action) {
            if (step.Action(*this))
                continue;
        } else {
            TClientDataSet& ds = PassSet(step.Set);
            // Post is called only for a row in edit or insert; changes posted earlier still go out
            // with ApplyUpdates. A result of 0 goes on to the next step, 1 or more is a refusal.
            if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert)
                ds.Post();
            if (ds.ApplyUpdates(-1) < 1)
                continue;
        }
        allWritten = false;
        QString text = step.Refused;
        text.replace(QStringLiteral("{name}"), name);
        ShowMessageBox(text, this);
        for (TPassSet s : step.BackToEdit) {
            TClientDataSet& back = PassSet(s);
            // Post has left the row in browse state, so it is reopened for the user to correct and
            // press OK again. An empty set has no row to edit.
            if (back.State() == TDataSetState::dsBrowse && !back.IsEmpty())
                back.Edit();
        }
        // Steps before this one have already gone through, so the order of Steps decides what is
        // written when a later one is refused.
        if (step.StopOnRefusal)
            return;
    }
    // After a refusal that did not stop the loop, the dialog stays open unless the declaration
    // sets CloseAnyway.
    if (allWritten || fDecl.CloseAnyway)
        done(fDecl.SuccessResult);
}

void TPassportForm::HideCancelBtn()
{
    // Hiding the button is not enough, as Escape calls CancelBtnClick directly; the flag stops
    // that way too.
    fCancelHidden = true;
    fCancelBtn->hide();
}

void TPassportForm::CancelBtnClick()
{
    if (fCancelHidden)
        return;
    for (TPassSet s : fDecl.CancelSets) {
        TClientDataSet& ds = PassSet(s);
        if (!ds.Active())
            continue;
        // The row being edited is given up first, then the changes already posted but not yet
        // applied. Both are needed to return to the rows as loaded.
        if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert)
            ds.Cancel();
        ds.CancelUpdates();
    }
    done(fDecl.CancelResult);
}

void TPassportForm::GoToPlaceKonturSBClick()
{
    if (!GoToKontur(IdKontur))
        return;
    // In dynamic loading the scheme holds only the contour shown: the new one is loaded.
    if (DynamicLoading)
        LoadKonturTree();
    // The passport is left through OK, with its checks and writes, so going to the contour does
    // not drop the edits.
    OkBtnClick();
}

void TPassportForm::PrintBtnClick()
{
    if (fDecl.PrintBtn)
        Service<IPassportPrint>().Preview(fDecl.PrintCaption, *this);
}

// Returns true when the key is used up and must not travel on. Enter alone and Escape with a
// modifier are used up without an action, which keeps QDialog's own handling of them from closing
// the window.
bool PassportDialogKey(QKeyEvent* e, const std::function<void()>& ok, const std::function<void()>& cancel)
{
    // An open menu or drop-down list takes its own keys: Escape closes only it, Enter picks in
    // it; the passport and its unsaved edits stay.
    if (QApplication::activePopupWidget())
        return false;
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier; without masking it, Ctrl with that key
    // would not equal plain Ctrl.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::ControlModifier) {
        ok();
        return true;
    }
    if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        cancel();
        return true;
    }
    // Enter alone and the other dialog keys do not close the passport.
    return enter || e->key() == Qt::Key_Escape;
}

// True means the key is used up, either because the separator was inserted here or because the
// character is refused. A plain x is swallowed, while 5 and the minus sign go on to the edit.
bool NumberEditKey(QLineEdit& edit, QKeyEvent* e)
{
    const QString t = e->text();
    if (t.size() != 1 || e->modifiers() != Qt::NoModifier)
        return false;
    const QChar ch = t.at(0);
    if (ch == QLatin1Char(',') || ch == QLatin1Char('.')) {
        // Where the system writes a comma, typing 1.5 gives 1,5. The insertion replaces a
        // selection, as typing would.
        edit.insert(QLocale().decimalPoint());
        return true;
    }
    // Control keys (Tab, Enter, Backspace) go on as they would.
    return !ch.isDigit() && ch != QLatin1Char('-') && e->key() != Qt::Key_Backspace && ch.unicode() >= 32;
}

bool TPassportForm::DialogKey(QKeyEvent* e)
{
    return PassportDialogKey(
        e, [this] { OkBtnClick(); }, [this] { CancelBtnClick(); });
}

bool TPassportForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && fNumberKeys.contains(qobject_cast<QWidget*>(watched)) &&
        NumberEditKey(*static_cast<QLineEdit*>(watched), static_cast<QKeyEvent*>(event)))
        return true;
    // A click is the left button let go over the control it was pressed on, as for a button.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        const auto it = fClick.constFind(w);
        const auto* e = static_cast<QMouseEvent*>(event);
        // Qt sends the release to the widget that took the press, even when the pointer has left
        // it, so the position decides whether it was a click.
        if (it != fClick.constEnd() && e->button() == Qt::LeftButton && w->rect().contains(e->position().toPoint())) {
            // The hook is copied before the call, so it does not depend on the iterator if the map
            // changes meanwhile. The release still goes on to the widget, which needs it to end
            // its own press.
            const auto hook = it.value();
            hook(*this);
            return false;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto it = fDoubleClick.constFind(qobject_cast<QWidget*>(watched));
        if (it != fDoubleClick.constEnd()) {
            const auto hook = it.value();
            hook(*this);
            // The double click ends here, so a line edit does not also select the word under the
            // pointer.
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        // A memo takes Enter for a new line; the combo boxes' pop-ups take their own keys.
        if (enter && e->modifiers() == Qt::NoModifier && qobject_cast<QPlainTextEdit*>(watched))
            return false;
        // DialogKey answers false while a pop-up is open, and the key then goes on to the widget
        // it was meant for.
        if (enter || e->key() == Qt::Key_Escape)
            return DialogKey(e);
    }
    return QDialog::eventFilter(watched, event);
}

void TPassportForm::keyPressEvent(QKeyEvent* e)
{
    // QDialog would reject on Escape and press a default button on Enter, so it gets only the keys
    // that DialogKey leaves.
    if (!DialogKey(e))
        QDialog::keyPressEvent(e);
}
