/*
 * Edits the selected scheme elements as a group. Moving, scaling and recolouring change only the
 * elements in memory and leave the window pending; Save then sends the result to the server, while
 * Cancel loads the selected elements from it again. Moves into a contour or a network go to the
 * server at once, change memory only after it accepts, and are refused while something is pending.
 * Showing the window turns the group-edit mode on and closing turns it off, and closing is refused
 * until the pending changes are settled. A drag with the mouse feeds the same move fields through
 * DragStart, DragStep and DragEnd, called in that order.
 */
#include "scheme/view/ObjActionsForm.h"

#include "platform/ini/IniFile.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemLoader.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/view/ElemJson.h"
#include "scheme/view/KontursForm.h"
#include "shell/ClientDataModul.h"
#include "shell/CommandState.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

// Points to the window only while it is open: showEvent sets it, closeEvent and the destructor
// clear it. It does not own the window, so test it for null before use.
TObjActionsForm* ObjActionsForm = nullptr;

namespace {

// The arrays whose operation elements are saved, in the order their elements go.
constexpr auto kSaveKinds = ObjKindsInOrder<&TObjKind::SaveOrder>();
// The arrays whose selection is reloaded and moved into a contour (texts apart).
constexpr auto kListKinds = ObjKindsInOrder<&TObjKind::ListOrder>();
// The arrays whose elements belong to a network.
constexpr auto kNetworkKinds = ObjKindsInOrder<&TObjKind::NetworkOrder>();
// The order of deletion: what hangs on an element goes before it.
constexpr auto kDeleteKinds = ObjKindsInOrder<&TObjKind::DeleteOrder>();

// A number as typed: either decimal separator; nullopt when it is none.
std::optional<double> Typed(const QLineEdit* e)
{
    bool ok = false;
    const double v = CommaToPoint(e->text()).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    // Push buttons in a QDialog are auto-default, so without this Enter in a number field would
    // press one of them and start its operation.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* NumberEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(QStringLiteral("0"), parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

const QString kSection = QStringLiteral("ObjActionsForm");

const QString kPreviewHint = QStringLiteral("Произвести преобразования без сохранения изменений в базе данных");

} // namespace

// Builds the six pages and the Save/Cancel panel and wires the buttons. Every widget gets a Qt
// parent, so none is deleted by hand. Whether a page may be used is decided later, at each
// showing.
TObjActionsForm::TObjActionsForm(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("ObjActionsForm"));
    setWindowTitle(QStringLiteral("Элементы схемы"));
    setModal(false);
    GroupElemsPG = new QTabWidget(this);
    GroupElemsPG->setObjectName(QStringLiteral("GroupElemsPG"));
    // Every tab in view: the window is as wide as its tabs, none scrolled behind an arrow.
    GroupElemsPG->tabBar()->setUsesScrollButtons(false);
    GroupElemsPG->tabBar()->setElideMode(Qt::ElideNone);
    // Creates a page, stores it in the member passed by reference and adds it as a tab. It must
    // run before the page's controls are made, since they take the page as their parent.
    const auto page = [this](QWidget*& w, const char* name, const QString& caption) {
        w = new QWidget(GroupElemsPG);
        w->setObjectName(QLatin1String(name));
        GroupElemsPG->addTab(w, caption);
    };
    page(MoveTS, "MoveTS", QStringLiteral("Перемещение"));
    page(ScaleTS, "ScaleTS", QStringLiteral("Масштаб"));
    page(ToKonturTS, "ToKonturTS", QStringLiteral("В контур"));
    page(ToOtherNetTS, "ToOtherNetTS", QStringLiteral("В сеть"));
    page(ColorsTS, "ColorsTS", QStringLiteral("Цвет"));
    page(DeleteTS, "DeleteTS", QStringLiteral("Удаление"));

    XMoveEdit = NumberEdit(MoveTS, "XMoveEdit");
    YMoveEdit = NumberEdit(MoveTS, "YMoveEdit");
    DoMoveBtn = Button(MoveTS, "DoMoveBtn", QStringLiteral("Просмотр"), kPreviewHint);
    auto* move = new QHBoxLayout(MoveTS);
    move->addWidget(new QLabel(QStringLiteral("X"), MoveTS));
    move->addWidget(XMoveEdit);
    move->addWidget(new QLabel(QStringLiteral("Y"), MoveTS));
    move->addWidget(YMoveEdit);
    move->addWidget(DoMoveBtn);
    for (QLineEdit* e : {XMoveEdit, YMoveEdit}) {
        // textEdited fires for the user's typing only, not for setText, so the resets and the drag
        // totals written by code leave the marks alone, and the correction below does not call
        // this handler again.
        connect(e, &QLineEdit::textEdited, this, [this, e](const QString& text) {
            // An empty field or a lone minus is a number still being typed: it is left as it is
            // and the mark stays unchanged.
            if (text.isEmpty() || text == QStringLiteral("-"))
                return;
            if (!Typed(e)) {
                // The last character is dropped when the text stops being a number: "12-" goes
                // back to "12".
                e->setText(text.left(text.size() - 1));
                return;
            }
            (e == XMoveEdit ? XMoveMark : YMoveMark) = 1;
        });
    }

    XScaleEdit = NumberEdit(ScaleTS, "XScaleEdit");
    YScaleEdit = NumberEdit(ScaleTS, "YScaleEdit");
    DoScaleBtn = Button(ScaleTS, "DoScaleBtn", QStringLiteral("Просмотр"), kPreviewHint);
    auto* scale = new QHBoxLayout(ScaleTS);
    scale->addWidget(XScaleEdit);
    scale->addWidget(YScaleEdit);
    scale->addWidget(DoScaleBtn);
    // Y follows X on each change of X, but not the other way round. Typing 2 in X puts 2 in Y;
    // changing Y to 3 afterwards scales the axes differently, until X is changed again.
    connect(XScaleEdit, &QLineEdit::textChanged, YScaleEdit, &QLineEdit::setText);

    KonturEdit = new QLineEdit(ToKonturTS);
    KonturEdit->setObjectName(QStringLiteral("KonturEdit"));
    KonturEdit->setReadOnly(true);
    GetKonturBtn = Button(
        ToKonturTS, "GetKonturBtn", QStringLiteral("..."), QStringLiteral("Выбрать контур для переноса элементов"));
    SelKontCB = new QCheckBox(QStringLiteral("Снимать выделение"), ToKonturTS);
    SelKontCB->setChecked(true);
    DropElemsBtn = Button(ToKonturTS, "DropElemsBtn", QStringLiteral("Перенести"),
        QStringLiteral("Перенести элементы в выбранный контур"));
    auto* kontur = new QHBoxLayout(ToKonturTS);
    for (QWidget* w : std::initializer_list<QWidget*> {KonturEdit, GetKonturBtn, SelKontCB, DropElemsBtn})
        kontur->addWidget(w);

    NetworksCB = new QComboBox(ToOtherNetTS);
    NetworksCB->setObjectName(QStringLiteral("NetworksCB"));
    NetworksCB->setToolTip(QStringLiteral("Текущий тип сетей"));
    SelNetCB = new QCheckBox(QStringLiteral("Снимать выделение"), ToOtherNetTS);
    SelNetCB->setChecked(true);
    DropToNetBtn = Button(ToOtherNetTS, "DropToNetBtn", QStringLiteral("Перенести"),
        QStringLiteral("Перенести элементы в выбранный слой коммуникативных сетей"));
    auto* net = new QHBoxLayout(ToOtherNetTS);
    for (QWidget* w : std::initializer_list<QWidget*> {NetworksCB, SelNetCB, DropToNetBtn})
        net->addWidget(w);

    ElemsColorShape = new QWidget(ColorsTS);
    ElemsColorShape->setObjectName(QStringLiteral("ElemsColorShape"));
    ElemsColorShape->setFixedSize(40, 24);
    // A plain widget does not have to paint its palette's Window colour by itself; with this set,
    // the colour given by PaintShape shows.
    ElemsColorShape->setAutoFillBackground(true);
    SetBgndColorBtn = Button(ColorsTS, "SetBgndColorBtn", QStringLiteral("заливка"),
        QStringLiteral("Назначить выделенным элементам цвет заливки"));
    SetBorderColorBtn = Button(ColorsTS, "SetBorderColorBtn", QStringLiteral("граница"),
        QStringLiteral("Назначить выделенным элементам цвет границы"));
    auto* colors = new QHBoxLayout(ColorsTS);
    for (QWidget* w : std::initializer_list<QWidget*> {ElemsColorShape, SetBgndColorBtn, SetBorderColorBtn})
        colors->addWidget(w);
    ElemsColorShape->setCursor(Qt::PointingHandCursor);
    // The colour sample is a bare QWidget with no clicked signal, so its mouse presses are caught
    // in eventFilter.
    ElemsColorShape->installEventFilter(this);
    PaintShape();

    auto* deleteLab =
        new QLabel(QStringLiteral("Функция удаления является необратимой! Прежде чем удалить выделенные элементы, "
                                  "удостовертесь в правильности производимых действий!"),
            DeleteTS);
    deleteLab->setWordWrap(true);
    DeleteBtn = Button(DeleteTS, "DeleteBtn", QStringLiteral("Удаление"), QString());
    auto* del = new QHBoxLayout(DeleteTS);
    del->addWidget(deleteLab, 1);
    del->addWidget(DeleteBtn);

    SaveCancelPanel = new QWidget(this);
    SaveCancelPanel->setObjectName(QStringLiteral("SaveCancelPanel"));
    CancelBtn = Button(SaveCancelPanel, "CancelBtn", QStringLiteral("Отменить"),
        QStringLiteral("Отменить изменения пространственных параметров элементов"));
    SaveBtn = Button(SaveCancelPanel, "SaveBtn", QStringLiteral("Сохранить"),
        QStringLiteral("Сохранить изменения пространственных параметров элементов"));
    auto* panel = new QHBoxLayout(SaveCancelPanel);
    panel->addStretch();
    panel->addWidget(CancelBtn);
    panel->addWidget(SaveBtn);
    // The panel's enabled state is the pending flag itself, so the window starts with nothing to
    // save.
    SaveCancelPanel->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupElemsPG);
    layout->addWidget(SaveCancelPanel);

    for (QLineEdit* e : {XMoveEdit, YMoveEdit, XScaleEdit, YScaleEdit})
        e->installEventFilter(this);

    connect(DoMoveBtn, &QPushButton::clicked, this, [this] { DoMoveBtnClick(); });
    connect(DoScaleBtn, &QPushButton::clicked, this, [this] { DoScaleBtnClick(); });
    connect(SetBgndColorBtn, &QPushButton::clicked, this, [this] { SetColorClick(0); });
    connect(SetBorderColorBtn, &QPushButton::clicked, this, [this] { SetColorClick(1); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(GetKonturBtn, &QPushButton::clicked, this, [this] { GetKonturBtnClick(); });
    connect(DropElemsBtn, &QPushButton::clicked, this, [this] { DropElemsBtnClick(); });
    connect(DropToNetBtn, &QPushButton::clicked, this, [this] { DropToNetBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
}

TObjActionsForm::~TObjActionsForm()
{
    // Another window may have taken the global pointer by now; only the window it points to may
    // clear it.
    if (ObjActionsForm == this)
        ObjActionsForm = nullptr;
}

void TObjActionsForm::PaintShape()
{
    QPalette p = ElemsColorShape->palette();
    p.setColor(QPalette::Window, ColorToQColor(ShapeColor));
    ElemsColorShape->setPalette(p);
}

// Changes only the sample colour. Elements receive it when SetColorClick runs, and cancelling the
// colour dialog keeps the old one.
void TObjActionsForm::ShapeClick()
{
    QColor c = ColorToQColor(ShapeColor);
    if (!ChooseColor(c, this))
        return;
    ShapeColor = QColorToColor(c);
    PaintShape();
}

// Serves the colour sample and the four number fields. Returning true swallows the event, so a
// refused key never reaches its field.
bool TObjActionsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ElemsColorShape && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ShapeClick();
        return true;
    }
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        // The number fields take digits, the minus and the locale's decimal separator; keys
        // that type nothing (backspace, arrows, Delete) pass as they are.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only single printable characters are judged. Pasted text does not come through here: the
        // move fields check it in their textEdited handler, the scale fields when DoScaleBtnClick
        // reads them.
        if (text.size() == 1 && text[0].isPrint() && !text[0].isDigit() && text != QStringLiteral("-") &&
            text != QLocale().decimalPoint())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TObjActionsForm::reject()
{
    // Esc closes the window as its title bar does, with the same refusal while changes wait.
    close();
}

// showEvent and closeEvent call this as a pair. The mode flags are taken as a set, changed by one
// flag and put back, so the other modes stay as they were. The flag must be stored before the
// commands are refreshed, because their state is worked out from it.
void TObjActionsForm::SetMainCommands(bool groupEdit)
{
    TEditModes modes = EditorState.ModeFlags();
    if (groupEdit)
        modes.Include(emGroupEdit);
    else
        modes.Exclude(emGroupEdit);
    EditorState.SetModeFlags(modes);
    // The command state keeps "Элементы схемы", "Инфо" and "Редактор" off while the flag is set.
    if (!MainCForm)
        return;
    MainCForm->InfoObjMode->setEnabled(CommandEnabled(QStringLiteral("InfoObjMode")));
    MainCForm->UpdateActions();
}

bool TObjActionsForm::Pending() const
{
    // There is no separate flag, so enabling or disabling this panel for any other reason would
    // also change what closing, saving and the moves to a contour or network allow.
    return SaveCancelPanel->isEnabled();
}

void TObjActionsForm::SetPending(bool pending)
{
    SaveCancelPanel->setEnabled(pending);
}

void TObjActionsForm::Repaint()
{
    RefreshSchemForms();
}

void TObjActionsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example on restoring a minimized
    // window. The set-up below must not run then, or it would move the window and forget the
    // chosen contour.
    if (event->spontaneous())
        return;
    ObjActionsForm = this;
    {
        const TIniFile ini(ActiveSettingsFileName());
        if (ini.ReadBool(kSection, QStringLiteral("SavePos"), true))
            move(ini.ReadInteger(kSection, QStringLiteral("Left"), 0),
                ini.ReadInteger(kSection, QStringLiteral("Top"), 0));
    }
    // A negative id makes DropElemsBtnClick ask for a contour until GetKonturBtnClick has stored a
    // picked one.
    fIdKontur = -1;
    NetworksCB->clear();
    TClientDataSet& dop = *Dm->cdsDop;
    // cdsDop is shared with the saving and reloading code here, so it is closed before a new
    // request is prepared and again once the rows are read.
    dop.Close();
    SchemCalls::NetWorkTypes();
    dop.Open();
    // The network's id travels as the item's data; DropToNetBtnClick reads it back from the
    // current item.
    for (dop.First(); !dop.Eof(); dop.Next())
        NetworksCB->addItem(
            dop.FieldByName(QStringLiteral("Caption"))->AsString(), dop.FieldByName(QStringLiteral("Id"))->AsInteger());
    dop.Close();
    if (NetworksCB->count() > 0)
        NetworksCB->setCurrentIndex(0);
    SetMainCommands(true);
    // Each page is enabled by its own command rule. The operation handlers test their page again
    // before acting, so a disabled page blocks the operation as well as its controls.
    const struct
    {
        QWidget* Page;
        const char* Rule;
    } pages[] = {{MoveTS, "Dat_Elems_GroupMove"}, {ScaleTS, "Dat_Elems_GroupScale"},
        {ToKonturTS, "Dat_Elems_GroupToKontur"}, {ToOtherNetTS, "Dat_Elems_GroupToNetwork"},
        {ColorsTS, "Dat_Elems_GroupColor"}, {DeleteTS, "Dat_Elems_GroupDelete"}};
    for (const auto& p : pages)
        p.Page->setEnabled(CommandEnabled(QString::fromLatin1(p.Rule)));
}

void TObjActionsForm::closeEvent(QCloseEvent* event)
{
    // This check comes before anything is stored or reset, so a refused close leaves the window,
    // the global pointer and the group-edit mode untouched.
    if (Pending()) {
        ShowMessageBox(QStringLiteral("Сперва закончите операции над элементами!"), this);
        event->ignore();
        return;
    }
    TIniFile ini(ActiveSettingsFileName());
    // "SavePos" defaults to true here as in showEvent, so with no such key in the settings the
    // position is both kept and restored.
    if (ini.ReadBool(kSection, QStringLiteral("SavePos"), true)) {
        ini.WriteInteger(kSection, QStringLiteral("Left"), x());
        ini.WriteInteger(kSection, QStringLiteral("Top"), y());
    }
    if (ObjActionsForm == this)
        ObjActionsForm = nullptr;
    SetMainCommands(false);
    // Not QDialog's own closing, which would go round reject() and so back here.
    event->accept();
}

// Applies the typed shift, or first resets the fields. After a drag both marks are 2, so the first
// click only zeroes the fields and unlocks them; the shift typed next is applied by the second
// click. Without that step the click would repeat the shift the drag had already made.
void TObjActionsForm::DoMoveBtnClick()
{
    if (!MoveTS->isEnabled())
        return;
    if (XMoveMark != 1 && YMoveMark != 1) {
        XMoveEdit->setText(QStringLiteral("0"));
        YMoveEdit->setText(QStringLiteral("0"));
        XMoveMark = YMoveMark = 1;
        // A drag left the fields read-only; a reset hands them back to typing.
        XMoveEdit->setReadOnly(false);
        YMoveEdit->setReadOnly(false);
        return;
    }
    {
        // The inner block ends the wait scope before the repaint.
        const TWaitScope wait;
        const std::optional<double> x = Typed(XMoveEdit);
        const std::optional<double> y = Typed(YMoveEdit);
        if (x && y)
            OffsetAll(float(*x), float(*y));
        else
            ShowMessageBox(QStringLiteral("Ошибка перемещения элементов!"), this);
    }
    Repaint();
    SetPending(true);
}

void TObjActionsForm::DoScaleBtnClick()
{
    if (!ScaleTS->isEnabled())
        return;
    {
        const TWaitScope wait;
        const std::optional<double> sx = Typed(XScaleEdit);
        const std::optional<double> sy = Typed(YScaleEdit);
        // Both coordinates start at -1 as a "nothing found" value. If GetMinOperPoint leaves
        // either of them at -1, nothing is scaled.
        TRealPoint lp {-1, -1};
        GetMinOperPoint(lp);
        if (lp.X == -1 || lp.Y == -1) {
            ShowMessageBox(QStringLiteral("Не найдена крайняя точка!"), this);
        } else if (!sx || !sy) {
            ShowMessageBox(QStringLiteral("Ошибка преобразования!"), this);
        } else {
            // Every array gets the same factors and the same point, so the elements of different
            // kinds are scaled as one group.
            for (TObjType kind : kSaveKinds)
                WithSchemArray(kind, [&](auto& arr) { arr.ScaleOpers(*sx, *sy, lp); });
        }
    }
    Repaint();
    SetPending(true);
}

// Tag 0 sets the fill, any other tag the border; the two buttons pass 0 and 1. Among the arrays
// only lines take both colours; texts take part with tag 0 alone.
void TObjActionsForm::SetColorClick(int tag)
{
    if (!ColorsTS->isEnabled())
        return;
    {
        const TWaitScope wait;
        WithSchemArray(obLine, [&](auto& arr) {
            for (int i = 0; i < arr.Length(); ++i) {
                auto* o = arr.GetObj(i);
                if (!o || !o->IsSelected())
                    continue;
                if (tag == 0)
                    o->SetColBgnd(ShapeColor);
                else
                    o->SetColBorder(ShapeColor);
            }
        });
        // The fill colour is a text's font colour; the save stores it through the text's own
        // row, since the element JSON carries no colour of a text.
        if (tag == 0 && TextObjectArr)
            for (int i = 0; i < TextObjectArr->Length(); ++i) {
                TTextObject* t = TextObjectArr->GetObj(i);
                if (!t || !t->IsSelected())
                    continue;
                t->SetFontColor(ShapeColor);
                // Each text is listed once however often it is recoloured. The list holds ids, not
                // colours: SaveTextColours reads the colour at saving time, so the last one chosen
                // is stored.
                if (!fRecolouredTexts.contains(t->Id()))
                    fRecolouredTexts.append(t->Id());
            }
    }
    Repaint();
    SetPending(true);
}

// Writes the font colour of each listed text to its own row and returns false if any of them
// failed. One failure does not stop the rest.
bool TObjActionsForm::SaveTextColours()
{
    bool saved = true;
    // The list is emptied before the first row is written, so a failed text is not tried again by
    // a later save.
    for (int id : std::exchange(fRecolouredTexts, {})) {
        TTextObject* t = TextObjectArr ? TextObjectArr->Find(id) : nullptr;
        // A text that is no longer in the array, or has no positive id, is passed over without
        // counting as a failure.
        if (!t || id <= 0)
            continue;
        TClientDataSet& ds = *Dm->cdsPotrInfo;
        try {
            ds.Close();
            int row = id;
            int network = ActiveNetwork.Id;
            SchemCalls::EditTxt(row, network, 1);
            ds.Open();
            if (ds.IsEmpty()) {
                saved = false;
            } else {
                ds.Edit();
                ds.FieldByName(QStringLiteral("FontColor"))->SetAsInteger(int(t->FontColor()));
                ds.Post();
                // ApplyUpdates stands on the left so that it runs for every text; with saved
                // first, one failure would keep all later colours from being sent. It returns the
                // number of errors, and -1 sets no limit on them.
                saved = ds.ApplyUpdates(-1) == 0 && saved;
            }
            ds.Close();
        } catch (const std::exception&) {
            // The dataset is closed on this path too, so the next text starts from a closed one.
            ds.Close();
            saved = false;
        }
    }
    return saved;
}

// Gathers the operation elements of all saved kinds, in the order of kSaveKinds, into one JSON
// text. The list only borrows the pointers, so the arrays must not change before the text is
// built.
QString TObjActionsForm::OperElemsJson()
{
    QList<const TSchemObject*> elems;
    for (TObjType kind : kSaveKinds)
        WithSchemArray(kind, [&](auto& arr) {
            for (int i = 0; i < arr.OperLength(); ++i)
                elems.append(arr.GetOperObj(i));
        });
    return ElemsJsonText(elems);
}

// Builds the JSON, sends it, then stores the text colours. A failure at any of these steps sets
// refused, which makes the selected elements load again from the server. Whether saved or refused,
// the window is no longer pending afterwards.
void TObjActionsForm::SaveBtnClick()
{
    if (!Pending())
        return;
    if (Request(QStringLiteral("Сохранить изменения в базе?"))) {
        bool refused = false;
        {
            const TWaitScope wait;
            QString text;
            try {
                text = OperElemsJson();
            } catch (const std::exception&) {
                ShowMessageBox(
                    QStringLiteral("Ошибка подготовки данных для сохранения! Необходимо перезагрузить комплекс!"),
                    this);
                // Nothing is sent: the scheme goes back to what the server keeps.
                fRecolouredTexts.clear();
                refused = true;
            }
            if (!text.isEmpty()) {
                // The result starts as failure and becomes 0 only when the server reports success,
                // so a remote error counts as a refusal.
                int result = 1;
                try {
                    Dm->cdsDop->Close();
                    result = SchemCalls::SaveElements(text);
                } catch (const ERemoteError&) {
                    result = 1;
                }
                // A text's new colour is stored only with the geometry the server took.
                if (result == 0 && !SaveTextColours())
                    result = 1;
                fRecolouredTexts.clear();
                if (result == 0) {
                    ShowMessageBox(QStringLiteral("Сохранение прошло успешно!"), this);
                } else if (result == 1) {
                    ShowMessageBox(QStringLiteral("Ошибка сохранения! Необходимо перезагрузить комплекс!"), this);
                    refused = true;
                }
            }
        }
        // What the server refused is shown as the server keeps it.
        if (refused)
            ReloadSelected();
        Repaint();
        SetPending(false);
        return;
    }
    // No: the previewed changes stay pending, so that they can still be saved or cancelled.
}

// Replaces the selected elements' data in memory with the server's, which is how previewed changes
// are undone. It works from the current selection, so an element deselected since its change is
// not restored. Texts are loaded by a request of their own. Errors end in a message here and do
// not reach the caller, so CancelBtnClick goes on to clear the pending state.
void TObjActionsForm::ReloadSelected()
{
    const TWaitScope wait;
    try {
        const QString ids = SelectedIdList(kListKinds);
        if (!ids.isEmpty())
            LoadObjectsInfo(ids);
        const QString texts = SelectedIdList({obTxt});
        if (!texts.isEmpty() && TextObjectArr) {
            TClientDataSet& dop = *Dm->cdsDop;
            dop.Close();
            SchemCalls::LoadInfo(texts, 1);
            dop.Open();
            for (dop.First(); !dop.Eof(); dop.Next())
                if (TTextObject* t = TextObjectArr->Find(dop.FieldByName(QStringLiteral("Id"))->AsInteger()))
                    LoadGraphicRow(*t, dop);
            dop.Close();
        }
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Ошибка отмены изменений! Необходимо перезагрузить комплекс!"), this);
    }
}

void TObjActionsForm::CancelBtnClick()
{
    if (!Pending())
        return;
    if (!Request(QStringLiteral("Отменить изменения?")))
        return;
    // The noted colours are dropped along with the preview; otherwise the next save would write
    // these texts' rows again.
    fRecolouredTexts.clear();
    ReloadSelected();
    Repaint();
    SetPending(false);
}

void TObjActionsForm::GetKonturBtnClick()
{
    TKontursForm form(this);
    form.SetPickerMode(true);
    ExecModal(form);
    // A contour closed to the user is no target.
    if (form.PickedKontur() > 0) {
        fIdKontur = form.PickedKontur();
        KonturEdit->setText(form.GetFocuseName());
    }
}

void TObjActionsForm::DropElemsBtnClick()
{
    if (!ToKonturTS->isEnabled())
        return;
    // A refused move reloads the selected elements, which would wipe out an unsaved preview, so
    // that has to be settled first.
    if (Pending()) {
        ShowMessageBox(QStringLiteral("Не закончена прошлая операция!"), this);
        return;
    }
    if (fIdKontur < 0) {
        ShowMessageBox(QStringLiteral("Необходимо выбрать контур!"), this);
        return;
    }
    const TWaitScope wait;
    const QString ids = SelectedIdList(kListKinds);
    if (ids.isEmpty())
        return;
    int target = fIdKontur;
    try {
        // The last argument tells what the target is: 0 here for a contour, 1 in DropToNetBtnClick
        // for a network.
        SchemCalls::MoveSchemElems(target, ids, 0);
    } catch (const ERemoteError&) {
        ReloadSelected();
        // ReloadSelected deals with its own exceptions, so this still rethrows the server's
        // original error to the caller.
        throw;
    }
    // Memory follows only what the server took.
    for (TObjType kind : kListKinds)
        WithSchemArray(kind, [&](auto& arr) { arr.GetSelectIds_SetKontur(fIdKontur); });
    // The selection is cleared last, because the id list and the loop above both work on the
    // selected elements.
    if (SelKontCB->isChecked())
        UnSelectAll();
    Repaint();
}

void TObjActionsForm::DropToNetBtnClick()
{
    if (!ToOtherNetTS->isEnabled())
        return;
    if (Pending()) {
        ShowMessageBox(QStringLiteral("Не закончена прошлая операция!"), this);
        return;
    }
    // Without a network type there is nothing to move into.
    if (NetworksCB->currentIndex() < 0)
        return;
    int network = NetworksCB->currentData().toInt();
    const TWaitScope wait;
    const QString ids = SelectedIdList(kNetworkKinds, true);
    if (ids.isEmpty())
        return;
    try {
        SchemCalls::MoveSchemElems(network, ids, 1);
    } catch (const ERemoteError&) {
        ReloadSelected();
        throw;
    }
    // As with contours, memory changes only after the call has returned without an error.
    for (TObjType kind : kNetworkKinds)
        WithSchemArray(kind, [&](auto& arr) { arr.GetSelectIds_SetNetwork(network); });
    if (SelNetCB->isChecked())
        UnSelectAll();
    Repaint();
}

// Deletion is no preview: it asks for consent and then runs without setting the pending state, so
// Cancel cannot bring the elements back.
void TObjActionsForm::DeleteBtnClick()
{
    if (!DeleteTS->isEnabled())
        return;
    if (!Request(QStringLiteral("Удаление выделенных элементов! Продолжить?")))
        return;
    const TWaitScope wait;
    for (TObjType kind : kDeleteKinds)
        WithSchemArray(kind, [&](auto& arr) { arr.DeleteSelected(); });
    Repaint();
}

// Tells whether a mouse drag may move the elements: the window must be visible in group-edit mode,
// with the move page in front and permitted.
bool TObjActionsForm::DragMoveAllowed() const
{
    return isVisible() && EditorState.ModeFlags().Contains(emGroupEdit) && GroupElemsPG->currentWidget() == MoveTS &&
        MoveTS->isEnabled();
}

void TObjActionsForm::DragStart()
{
    // Typed numbers are cleared so that the drag counts from zero. After an earlier drag both
    // marks are 2 and the totals stay: a drag of 10 followed by one of 5 shows 15.
    if (XMoveMark == 1 || YMoveMark == 1) {
        XMoveEdit->setText(QStringLiteral("0"));
        YMoveEdit->setText(QStringLiteral("0"));
    }
}

// Takes the shift since the previous step, not since the start of the drag: steps of 3 and 4 move
// the elements by 7 and leave 7 in the field. A field that holds no number counts as 0.
void TObjActionsForm::DragStep(float dX, float dY)
{
    OffsetAll(dX, dY);
    XMoveEdit->setText(QString::number(Typed(XMoveEdit).value_or(0) + dX));
    YMoveEdit->setText(QString::number(Typed(YMoveEdit).value_or(0) + dY));
    SetPending(true);
    Repaint();
}

void TObjActionsForm::DragEnd()
{
    // Mark 2 makes the next click on the move button a reset instead of a second shift, and lets a
    // following drag add to the totals.
    XMoveMark = YMoveMark = 2;
    // The fields now show what the drag did; typing starts again from the button's reset.
    XMoveEdit->setReadOnly(true);
    YMoveEdit->setReadOnly(true);
}
