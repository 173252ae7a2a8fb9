/*
 * Lets the user look up a building on the underlay by caption and scroll the scheme to it. Each
 * showing of the dialog rebuilds a sorted caption list from the building objects. Typing in the
 * edit completes against that list, and the drop-down list picks from it; both routes end in
 * SetItemIndex, which records the current item. The find button and Ctrl+Enter then go from that
 * item to its object and centre the view on it. Since the code writes into the same edit the user
 * types in, fTag marks its own changes so that they are not handled as typing.
 */
#include "scheme/view/PodlFindForm.h"

#include "platform/core/Rounding.h"
#include "scheme/objects/BgndLists.h"
#include "scheme/objects/BgndObj.h"
#include "scheme/view/SchemForm.h"
#include "shell/WaitForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Text the edit held after the last handled change; CapEditChange compares against it to recognise
// a deletion.
QString LastCapText;

namespace {

constexpr int kListRows = 8;
constexpr int kHeightHidden = 60;
constexpr int kHeightShown = 135;
// Value of fTag while the code itself is changing the edit.
constexpr int kSelfChange = 10;

// Enter with Ctrl and no other modifier finds the building.
bool IsFindKey(const QKeyEvent* k)
{
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::ControlModifier;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The captions

void TCapsArr::SortCaps()
{
    std::sort(Caps.begin(), Caps.end(), [](const TCapRec& a, const TCapRec& b) {
        const int c = QString::localeAwareCompare(a.Caption.toUpper(), b.Caption.toUpper());
        // Captions that differ only in case compare equal above, and std::sort does not keep the
        // order of equals, so the exact text decides.
        if (c != 0)
            return c < 0;
        return a.Caption < b.Caption;
    });
}

// Finds a caption that starts with aCap, ignoring case, or gives -1. The walk starts at 0 with a
// step of n / 2 and halves the step each time it has to turn back. With 8 captions and the match
// at 3 it visits 0, 4, 2, 3. When several captions share the prefix, the result is the one the
// walk meets first, which need not be the topmost.
int TCapsArr::FindCap(const QString& aCap) const
{
    const int n = int(Caps.size());
    if (n == 0)
        return -1;
    const QString key = aCap.toUpper();
    int pos = 0, step = n / 2, dir = 1;
    for (;;) {
        // Past an end: take the last step back and go on with half of it.
        if (pos > n - 1) {
            pos -= step;
            step /= 2;
        } else if (pos < 0) {
            pos += step;
            step /= 2;
        }
        // The walk can leave the list by more than one step; it never reads outside it.
        if (pos < 0 || pos > n - 1)
            return -1;
        const QString p = Caps[pos].Caption.left(aCap.size()).toUpper();
        if (p == key)
            return pos;
        if ((p > key && dir > 0) || (p < key && dir < 0)) {
            dir = -dir;
            step /= 2;
        }
        if (step == 0)
            return -1;
        pos += dir * step;
    }
}

// Setting the text fires textChanged, so callers raise fTag first. The index is stored even when
// it is out of range, for example 0 on an empty list, so readers of fItemIndex must check it.
void TCapsArr::SetItemIndex(int Index)
{
    if (Index >= 0 && Index < Caps.size() && fForm && fForm->CapEdit) {
        fForm->CapEdit->clear();
        fForm->CapEdit->setText(Caps[Index].Caption);
    }
    fItemIndex = Index;
}

// ---------------------------------------------------------------------------------------
// The dialog

TPodlFindForm::TPodlFindForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PodlFindForm"));
    setWindowTitle(QStringLiteral("Поиск на подложке"));
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    CapEdit = new QLineEdit(this);
    CapEdit->setObjectName(QStringLiteral("CapEdit"));
    CapBtn = new QToolButton(this);
    CapBtn->setObjectName(QStringLiteral("CapBtn"));
    CapBtn->setArrowType(Qt::DownArrow);
    row->addWidget(CapEdit);
    row->addWidget(CapBtn);
    top->addLayout(row);
    CapsPanel = new QWidget(this);
    CapsPanel->setObjectName(QStringLiteral("CapsPanel"));
    auto* panel = new QHBoxLayout(CapsPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    CapsListBox = new QListWidget(CapsPanel);
    CapsListBox->setObjectName(QStringLiteral("CapsListBox"));
    // The list box holds just one page of rows; CapsSBar does the scrolling by refilling it.
    CapsListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CapsSBar = new QScrollBar(Qt::Vertical, CapsPanel);
    CapsSBar->setObjectName(QStringLiteral("CapsSBar"));
    panel->addWidget(CapsListBox);
    panel->addWidget(CapsSBar);
    top->addWidget(CapsPanel);
    ShowBtn = new QPushButton(QStringLiteral("Найти"), this);
    ShowBtn->setObjectName(QStringLiteral("ShowBtn"));
    // An auto-default button would be pressed by plain Enter; here the search key is Ctrl+Enter.
    ShowBtn->setAutoDefault(false);
    top->addWidget(ShowBtn, 0, Qt::AlignRight);
    CapsPanel->hide();
    setFixedSize(250, kHeightHidden);

    // textChanged also fires for changes made by code, unlike textEdited.
    connect(CapEdit, &QLineEdit::textChanged, this, [this] { CapEditChange(); });
    connect(CapBtn, &QToolButton::clicked, this, [this] { CapBtnClick(); });
    connect(CapsSBar, &QScrollBar::valueChanged, this, [this] { CapsSBarChange(); });
    connect(CapsListBox, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* it) { CapsListBoxClick(CapsListBox->row(it)); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(); });
    CapEdit->installEventFilter(this);
}

void TPodlFindForm::FillCaps()
{
    const TWaitScope wait;
    CapsArr.Caps.clear();
    EnsureUnderlayLists();
    const QList<TBgndObj*>& list = BgndObjs[kBgndBuildings];
    for (int j = 0; j < list.size(); ++j) {
        const TBgndObj* o = list[j];
        // Leaves out captions of three characters or fewer and those beginning with the
        // ten-character placeholder.
        if (!o || o->Cap().left(10) == QStringLiteral("Не задано,") || o->Cap().size() <= 3)
            continue;
        // Sorting reorders the captions, so each one keeps its object's position j in the building
        // list.
        CapsArr.Caps.append(TCapRec {o->Cap(), j});
    }
    CapsArr.SortCaps();
    fTag = kSelfChange;
    CapsArr.SetItemIndex(0);
    fTag = 0;
}

void TPodlFindForm::showEvent(QShowEvent* e)
{
    LastCapText.clear();
    // The underlay may have changed since the last showing: the list is built each time.
    FillCaps();
    {
        // Changing the range or value would otherwise fill the list box through CapsSBarChange
        // while the panel is closed.
        const QSignalBlocker block(CapsSBar);
        // The last position still shows a full page: 20 captions give a maximum of 12, that is
        // rows 12 to 19.
        CapsSBar->setMaximum(std::max(0, int(CapsArr.Caps.size()) - kListRows));
        CapsSBar->setValue(0);
    }
    ShowCapsList(false);
    QDialog::showEvent(e);
}

void TPodlFindForm::ShowCapsList(bool Value)
{
    CapsPanel->setVisible(Value);
    setFixedSize(250, Value ? kHeightShown : kHeightHidden);
}

bool TPodlFindForm::CapsListShown() const
{
    // isHidden() reports the panel's own state, even while the dialog itself is not on screen;
    // isVisible() would be false then.
    return !CapsPanel->isHidden();
}

void TPodlFindForm::CapEditChange()
{
    const QString text = CapEdit->text();
    if (fTag == kSelfChange || CapsArr.Caps.isEmpty() || text.isEmpty())
        return;
    // One character removed at the end: no completion, so that the user can delete.
    if (text == LastCapText.left(LastCapText.size() - 1)) {
        LastCapText = text;
        return;
    }
    fTag = kSelfChange;
    const int s = CapEdit->cursorPosition();
    // Just the part before the cursor is the search key; what follows it is replaced by the
    // completion.
    const int i = CapsArr.FindCap(text.left(s));
    if (i == -1) {
        CapEdit->setCursorPosition(s);
    } else {
        CapsArr.SetItemIndex(i);
        // The negative length selects backwards from the end, leaving the cursor at s with the
        // completed tail selected, so the next typed character replaces it. With s = 2 and a
        // 5-character caption this is setSelection(5, -3).
        CapEdit->setSelection(int(CapEdit->text().size()), s - int(CapEdit->text().size()));
    }
    fTag = 0;
    LastCapText = CapEdit->text();
}

void TPodlFindForm::FillListBox(int from)
{
    CapsListBox->clear();
    for (int i = std::max(0, from); i < CapsArr.Caps.size() && i < from + kListRows; ++i) {
        auto* it = new QListWidgetItem(CapsArr.Caps[i].Caption, CapsListBox);
        // Row numbers start again at 0 on each page, so the item carries its index in Caps for
        // CapsListBoxClick.
        it->setData(Qt::UserRole, i);
    }
}

void TPodlFindForm::CapBtnClick()
{
    if (CapsArr.Caps.isEmpty())
        return;
    if (!CapsListShown()) {
        FillListBox(CapsArr.fItemIndex);
        // The bar clamps its value, and its signal would refill the list from there. With 20
        // captions and item 15 current, the list starts at 15 while the bar stands at 12.
        const QSignalBlocker block(CapsSBar);
        CapsSBar->setValue(CapsArr.fItemIndex);
    }
    ShowCapsList(!CapsListShown());
}

void TPodlFindForm::CapsSBarChange()
{
    FillListBox(CapsSBar->value());
}

void TPodlFindForm::CapsListBoxClick(int row)
{
    QListWidgetItem* it = CapsListBox->item(row);
    if (!it)
        return;
    fTag = kSelfChange;
    CapsArr.SetItemIndex(it->data(Qt::UserRole).toInt());
    fTag = 0;
    ShowCapsList(false);
}

void TPodlFindForm::ShowBtnClick()
{
    if (CapsArr.Caps.isEmpty() || CapsArr.fItemIndex < 0 || CapsArr.fItemIndex >= CapsArr.Caps.size())
        return;
    const int index = CapsArr.Caps[CapsArr.fItemIndex].Index;
    const QList<TBgndObj*>& list = BgndObjs[kBgndBuildings];
    // The index dates from the last FillCaps, so it is checked against the building list as it is
    // now.
    if (index < 0 || index >= list.size() || !list[index] || !SchemForm)
        return;
    TBgndObj* obj = list[index];
    const QSize client = SchemForm->ClientSize();
    const int scale = SchemForm->ScalePct();
    // Scales the object's coordinate by the percentage, then subtracts half the client size to
    // centre it. For Xo 2000 at 50 % and a client width of 800 the position is 1000 - 400 = 600.
    SchemForm->SetHorzPos(RoundHalfEven(scale * double(obj->Xo()) / 100 - client.width() / 2.0));
    SchemForm->SetVertPos(RoundHalfEven(scale * double(obj->Yo()) / 100 - client.height() / 2.0));
    obj->ShowMe(SchemForm.data());
}

void TPodlFindForm::keyPressEvent(QKeyEvent* e)
{
    if (IsFindKey(e)) {
        ShowBtnClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TPodlFindForm::wheelEvent(QWheelEvent* e)
{
    if (CapsListShown()) {
        // The bar limits the value to its range, and its change signal refills the list.
        CapsSBar->setValue(CapsSBar->value() + (e->angleDelta().y() < 0 ? 6 : -6));
        e->accept();
        return;
    }
    QDialog::wheelEvent(e);
}

void TPodlFindForm::mousePressEvent(QMouseEvent* e)
{
    ShowCapsList(false);
    QDialog::mousePressEvent(e);
}

bool TPodlFindForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == CapEdit) {
        // A press on the edit goes to the edit rather than to the dialog's mousePressEvent, so the
        // list is closed here; the event is still passed on to place the cursor.
        if (e->type() == QEvent::MouseButtonPress)
            ShowCapsList(false);
        // The dialog sees keys before its controls: Ctrl+Enter finds from the edit too.
        if (e->type() == QEvent::KeyPress && IsFindKey(static_cast<QKeyEvent*>(e))) {
            ShowBtnClick();
            return true;
        }
        if (e->type() == QEvent::Wheel && CapsListShown()) {
            wheelEvent(static_cast<QWheelEvent*>(e));
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
