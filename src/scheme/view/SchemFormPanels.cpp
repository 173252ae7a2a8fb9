// The scheme window's underlay adjustment panels and the raster underlay's menu: the raster
// panel moves and scales the image picked for editing, the vector panel the current drawing.
// Typed values are clamped here to their bar's range, so that what the file holds is always
// what its bar shows.

#include "scheme/view/SchemForm.h"

#include "platform/core/LocaleNumber.h"
#include "platform/core/Rounding.h"
#include "platform/ui/Dialogs.h"
#include "scheme/view/BgndGrid.h"
#include "scheme/view/EditFileForm.h"
#include "shell/CommandState.h"
#include "shell/RequestForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSlider>
#include <QTimer>

#include <cmath>

namespace {

// Keeps one set of callbacks for the whole program: the static is created at the first call and
// returned by reference, so whatever SetVectPanelBinding stores is what the vector handlers find
// at their next call. The handlers test the callbacks they use before calling them, since the
// panel can be worked before a binding is set.
TVectPanelBinding& Binding()
{
    static TVectPanelBinding b;
    return b;
}

constexpr int kPanelHeight = 41;

// The repeat counters of the arrow-key nudging; they start with the program and are never reset.
int gRastrRepeats = 0;
int gVectRepeats = 0;

QLabel* BoldLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QSlider* Bar(QWidget* parent, const QString& name, int tag)
{
    auto* b = new QSlider(Qt::Horizontal, parent);
    b->setObjectName(name);
    // The tag tells the shared handlers which value the widget stands for: 0 is X, 1 is Y, 2 is
    // the scale. A bar and its edit carry the same tag, and the handlers pick the partner widget
    // by it.
    b->setProperty("tag", tag);
    b->setTickPosition(QSlider::TicksBothSides);
    b->setPageStep(5);
    return b;
}

QLineEdit* NumberEdit(QWidget* parent, const QString& name, int tag)
{
    auto* e = new QLineEdit(QStringLiteral("0"), parent);
    e->setObjectName(name);
    e->setProperty("tag", tag);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(70);
    return e;
}

QString General(double v)
{
    // Fifteen significant digits hide the binary tail of a fraction, and the 'g' form drops
    // trailing zeros: 2500 / 1000.0 is shown as 2.5, with the separator of the default locale.
    return QLocale().toString(v, 'g', 15);
}

// Enter applies the edit (as leaving it does); other keys but the editing ones, the digits,
// "-" (whole numbers) or the decimal separator (scales) are dropped; arrows start the nudging
// timer of the X and Y edits, any key release stops it.
class TPanelKeys : public QObject
{
public:
    // A null timer means an edit without nudging: its arrow keys then just move the caret. The
    // filter does not own the timer, which has to outlive it; both are created with the window as
    // parent.
    TPanelKeys(QObject* parent, std::function<void(QLineEdit*)> apply, QTimer* timer, bool scale)
        : QObject(parent), fApply(std::move(apply)), fTimer(timer), fScale(scale)
    {}

protected:
    // Returning true swallows the event, returning false lets the edit handle it as usual. Focus
    // loss is therefore applied and still passed on, so that the edit can finish its own focus
    // handling.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit)
            return false;
        if (e->type() == QEvent::FocusOut) {
            fApply(edit);
            return false;
        }
        // Auto-repeat releases are skipped, as a key held down may produce them between its
        // repeated presses and they would end the nudging while the key is still down.
        if (e->type() == QEvent::KeyRelease && fTimer && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) {
            fTimer->setProperty("tag", 0);
            fTimer->stop();
            return false;
        }
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            fApply(edit);
            return true;
        }
        // The direction is packed into one number: the size names the axis (1 for X, 2 for Y), the
        // sign the way, and 0 means no arrow. Shift+Up gives -2 with step 10, so NudgeTick turns a
        // Y of 40 into 30.
        if (fTimer) {
            int dir = 0;
            switch (k->key()) {
            case Qt::Key_Left:
                dir = -1;
                break;
            case Qt::Key_Up:
                dir = -2;
                break;
            case Qt::Key_Right:
                dir = 1;
                break;
            case Qt::Key_Down:
                dir = 2;
                break;
            default:
                break;
            }
            if (dir != 0) {
                fTimer->setProperty("tag", dir);
                fTimer->setProperty("step", (k->modifiers() & Qt::ShiftModifier) ? 10 : 1);
                fTimer->start();
                return true;
            }
        }
        // Keys without printable text (Backspace, Delete, control combinations) pass, or the edit
        // could not be corrected. Pasted text is not checked character by character here, so the
        // exit handlers still have to test whether the whole text reads as a number.
        const QString t = k->text();
        if (t.isEmpty() || !t.at(0).isPrint() || t.at(0).isDigit())
            return false;
        if (!fScale && t == QLatin1String("-"))
            return false;
        if (fScale && t == QLocale().decimalPoint())
            return false;
        return true;
    }

private:
    std::function<void(QLineEdit*)> fApply;
    QTimer* fTimer;
    bool fScale;
};

QTimer* NudgeTimer(QObject* parent, const QString& name)
{
    auto* t = new QTimer(parent);
    t->setObjectName(name);
    // Only the interval before the first tick: NudgeTick sets it anew each time. The timer is
    // created stopped and is started by an arrow key in TPanelKeys.
    t->setInterval(50);
    t->setProperty("tag", 0);
    t->setProperty("step", 1);
    return t;
}

} // namespace

void SetVectPanelBinding(TVectPanelBinding binding)
{
    // Replaces the whole set at once; callbacks left empty in the new one are skipped by the
    // handlers.
    Binding() = std::move(binding);
}

const TVectPanelBinding& VectPanelBinding()
{
    return Binding();
}

void TSchemForm::CreatePanels()
{
    // -- raster ------------------------------------------------------------------------
    RastrEditPanel = new QWidget(this);
    RastrEditPanel->setObjectName(QStringLiteral("RastrEditPanel"));
    RastrEditPanel->setFixedHeight(kPanelHeight);
    RastrCellLabel = BoldLabel(QStringLiteral("[1,1]"), RastrEditPanel);
    RastrCellLabel->setObjectName(QStringLiteral("RastrCellLabel"));
    XTrackBar = Bar(RastrEditPanel, QStringLiteral("XTrackBar"), 0);
    XTrackBar->setToolTip(QStringLiteral("X-координата = "));
    YTrackBar = Bar(RastrEditPanel, QStringLiteral("YTrackBar"), 1);
    YTrackBar->setToolTip(QStringLiteral("Y-координата = "));
    STrackBar = Bar(RastrEditPanel, QStringLiteral("STrackBar"), 2);
    // The bar counts thousandths, so 1 to 10000 stands for scales 0.001 to 10. The lower end of 1
    // keeps a scale of zero from ever coming out of the bar.
    STrackBar->setRange(1, 10000);
    STrackBar->setTickInterval(500);
    STrackBar->setValue(1);
    XTrackEdit = NumberEdit(RastrEditPanel, QStringLiteral("XTrackEdit"), 0);
    YTrackEdit = NumberEdit(RastrEditPanel, QStringLiteral("YTrackEdit"), 1);
    STrackEdit = NumberEdit(RastrEditPanel, QStringLiteral("STrackEdit"), 2);
    PodlTimer = NudgeTimer(this, QStringLiteral("PodlTimer"));
    auto* r = new QHBoxLayout(RastrEditPanel);
    r->setContentsMargins(4, 2, 4, 2);
    r->addWidget(new QLabel(QStringLiteral("Ячейка"), RastrEditPanel));
    r->addWidget(RastrCellLabel);
    r->addWidget(BoldLabel(QStringLiteral("X"), RastrEditPanel));
    r->addWidget(XTrackBar, 1);
    r->addWidget(XTrackEdit);
    r->addWidget(BoldLabel(QStringLiteral("Y"), RastrEditPanel));
    r->addWidget(YTrackBar, 1);
    r->addWidget(YTrackEdit);
    r->addWidget(BoldLabel(QStringLiteral("Масштаб"), RastrEditPanel));
    r->addWidget(STrackBar, 1);
    r->addWidget(STrackEdit);
    RastrEditPanel->hide();
    // Connected only after the scale bar has its range and value: setRange moves the bar from 0 to
    // 1, and with the connection in place that would already run TrackBarChange during
    // construction.
    for (QSlider* b : {XTrackBar, YTrackBar, STrackBar})
        connect(b, &QSlider::valueChanged, this, [this, b] { TrackBarChange(b->property("tag").toInt()); });
    const auto rastrApply = [this](QLineEdit* e) { TrackEditExit(e->property("tag").toInt()); };
    // Installing a filter does not hand over its ownership, so each one gets the window as parent
    // and is deleted with it.
    XTrackEdit->installEventFilter(new TPanelKeys(this, rastrApply, PodlTimer, false));
    YTrackEdit->installEventFilter(new TPanelKeys(this, rastrApply, PodlTimer, false));
    // The scale edit has no nudging timer, and the last argument swaps the permitted extra
    // character from the minus sign to the decimal separator.
    STrackEdit->installEventFilter(new TPanelKeys(this, rastrApply, nullptr, true));
    connect(PodlTimer, &QTimer::timeout, this, [this] { NudgeTick(PodlTimer, XTrackEdit, YTrackEdit, gRastrRepeats); });

    // -- vector ------------------------------------------------------------------------
    VectPanel = new QWidget(this);
    VectPanel->setObjectName(QStringLiteral("VectPanel"));
    VectPanel->setFixedHeight(kPanelHeight);
    VectXTrackBar = Bar(VectPanel, QStringLiteral("VectXTrackBar"), 0);
    VectYTrackBar = Bar(VectPanel, QStringLiteral("VectYTrackBar"), 1);
    VectXTrackEdit = NumberEdit(VectPanel, QStringLiteral("VectXTrackEdit"), 0);
    VectYTrackEdit = NumberEdit(VectPanel, QStringLiteral("VectYTrackEdit"), 1);
    // The vector scale has an edit but no bar, which is why VectTrackEditExit treats tag 2 apart
    // from the other two.
    VectSTrackEdit = NumberEdit(VectPanel, QStringLiteral("VectSTrackEdit"), 2);
    VectorTimer = NudgeTimer(this, QStringLiteral("VectorTimer"));
    auto* v = new QHBoxLayout(VectPanel);
    v->setContentsMargins(4, 2, 4, 2);
    v->addWidget(BoldLabel(QStringLiteral("X"), VectPanel));
    v->addWidget(VectXTrackBar, 1);
    v->addWidget(VectXTrackEdit);
    v->addWidget(BoldLabel(QStringLiteral("Y"), VectPanel));
    v->addWidget(VectYTrackBar, 1);
    v->addWidget(VectYTrackEdit);
    v->addWidget(BoldLabel(QStringLiteral("Масштаб"), VectPanel));
    v->addWidget(VectSTrackEdit);
    VectPanel->hide();
    connect(VectXTrackBar, &QSlider::valueChanged, this, [this] { VectTrackBarChange(0); });
    connect(VectYTrackBar, &QSlider::valueChanged, this, [this] { VectTrackBarChange(1); });
    const auto vectApply = [this](QLineEdit* e) { VectTrackEditExit(e->property("tag").toInt()); };
    VectXTrackEdit->installEventFilter(new TPanelKeys(this, vectApply, VectorTimer, false));
    VectYTrackEdit->installEventFilter(new TPanelKeys(this, vectApply, VectorTimer, false));
    VectSTrackEdit->installEventFilter(new TPanelKeys(this, vectApply, nullptr, true));
    connect(VectorTimer, &QTimer::timeout, this,
        [this] { NudgeTick(VectorTimer, VectXTrackEdit, VectYTrackEdit, gVectRepeats); });

    // -- the raster menu -----------------------------------------------------------------
    RastrBgndPopMenu = new QMenu(this);
    RastrBgndPopMenu->setObjectName(QStringLiteral("RastrBgndPopMenu"));
    // The tag holds the index of the file the menu was opened for. Until PopupRastrMenu sets it,
    // -1 makes the edit and delete commands fall out at their range check.
    RastrBgndPopMenu->setProperty("tag", -1);
    AddRastrItem = RastrBgndPopMenu->addAction(QStringLiteral("Добавить файл"), this, &TSchemForm::AddRastrItemClick);
    EditRastrItem =
        RastrBgndPopMenu->addAction(QStringLiteral("Редактировать файл"), this, &TSchemForm::EditRastrItemClick);
    DelRastrItem = RastrBgndPopMenu->addAction(QStringLiteral("Удалить файл"), this, &TSchemForm::DelRastrItemClick);
    // These names are more than labels: PopupRastrMenu passes them to CommandEnabled, so renaming
    // an action here changes which command decides whether it is enabled.
    AddRastrItem->setObjectName(QStringLiteral("AddRastrItem"));
    EditRastrItem->setObjectName(QStringLiteral("EditRastrItem"));
    DelRastrItem->setObjectName(QStringLiteral("DelRastrItem"));
}

void TSchemForm::LayoutPanels()
{
    UpdateRulers();
}

// One tick of a held arrow key, for either panel. It changes only the edit's text; limiting the
// number to the bar's range and handing it on is done by the exit handlers, on Enter or when the
// edit loses focus.
void TSchemForm::NudgeTick(QTimer* timer, QLineEdit* xEdit, QLineEdit* yEdit, int& repeats)
{
    // With the counter at 0 to 20, the first 21 ticks, the interval is 50 ms; from the 22nd tick
    // on it is 20 ms and the number runs faster.
    timer->setInterval(repeats <= 20 ? 50 : 20);
    const int dir = timer->property("tag").toInt();
    const int step = timer->property("step").toInt();
    QLineEdit* e = dir == -1 || dir == 1 ? xEdit : dir == -2 || dir == 2 ? yEdit : nullptr;
    if (e) {
        int n = 0;
        ReadTypedWhole(e->text(), n);
        e->setText(QString::number(n + (dir > 0 ? step : -step)));
    }
    ++repeats;
}

// ---------------------------------------------------------------------------------------
// Raster panel

void TSchemForm::TrackBarChange(int tag)
{
    // The bar is the source here: its value goes to the edited file, then to both tooltips and the
    // edit. Setting the text does not call TrackEditExit, so the two handlers cannot loop. With no
    // edited file only the repaint is left.
    if (TBgndFile* f = BgndGrid.EditedFile()) {
        if (tag == 0) {
            const int p = XTrackBar->value();
            f->Xo = p;
            XTrackBar->setToolTip(QStringLiteral("X-координата = ") + QString::number(p));
            XTrackEdit->setToolTip(XTrackBar->toolTip());
            XTrackEdit->setText(QString::number(p));
        } else if (tag == 1) {
            const int p = YTrackBar->value();
            f->Yo = p;
            YTrackBar->setToolTip(QStringLiteral("Y-координата = ") + QString::number(p));
            YTrackEdit->setToolTip(YTrackBar->toolTip());
            YTrackEdit->setText(QString::number(p));
        } else {
            f->Scale = STrackBar->value() / 1000.0;
            STrackBar->setToolTip(QStringLiteral("Масштаб отображения = ") + General(f->Scale));
            STrackEdit->setToolTip(STrackBar->toolTip());
            // Three decimals are enough for the edit, because one step of the bar is 0.001.
            STrackEdit->setText(LocaleNumber(f->Scale, 3));
        }
    }
    RepaintAll();
}

// Takes a typed value the long way round: text to number, number to bar position, bar to file
// through TrackBarChange. The file thus gets a value the bar can show, and the edit is rewritten
// from it.
void TSchemForm::TrackEditExit(int tag)
{
    QLineEdit* edit = tag == 0 ? XTrackEdit : tag == 1 ? YTrackEdit : STrackEdit;
    QSlider* bar = tag == 0 ? XTrackBar : tag == 1 ? YTrackBar : STrackBar;
    TBgndFile* f = BgndGrid.EditedFile();
    int whole = 0;
    double number = 0;
    const bool ok = tag == 2 ? ReadTypedNumber(edit->text(), number) : ReadTypedWhole(edit->text(), whole);
    // Unreadable text, or no file to take it, leaves bar and file alone and puts the bar's own
    // value back into the edit.
    if (!ok || !f) {
        edit->setToolTip(bar->toolTip());
        edit->setText(tag == 2 ? General(bar->value() / 1000.0) : QString::number(bar->value()));
        return;
    }
    // A scale of 12.5 becomes position 12500 and is then held at 10000, which gives the file 10; a
    // typed 0 is raised to position 1, which gives 0.001.
    const int pos = tag == 2 ? RoundHalfEvenClamped(number * 1000) : whole;
    const int clamped = std::clamp(pos, bar->minimum(), bar->maximum());
    {
        // The file and the bar both take the clamped value; the bar's handler then shows it.
        const QSignalBlocker block(bar);
        bar->setValue(clamped);
    }
    // Called directly because setValue is silent here, and would be anyway when the position stays
    // the same: with the bar at its maximum of 100, a typed 250 moves nothing, yet the edit must
    // go back to 100.
    TrackBarChange(tag);
}

// ---------------------------------------------------------------------------------------
// Vector panel

void TSchemForm::VectTrackBarChange(int tag)
{
    const TVectPanelBinding& b = Binding();
    // Without a binding or an active drawing nothing is passed on, and the edit keeps its text.
    if (!b.Active || !b.Active())
        return;
    QSlider* bar = tag == 0 ? VectXTrackBar : VectYTrackBar;
    QLineEdit* edit = tag == 0 ? VectXTrackEdit : VectYTrackEdit;
    edit->setText(QString::number(bar->value()));
    const auto& set = tag == 0 ? b.SetXOffset : b.SetYOffset;
    if (set)
        set(bar->value());
}

void TSchemForm::VectTrackEditExit(int tag)
{
    const TVectPanelBinding& b = Binding();
    QLineEdit* edit = tag == 0 ? VectXTrackEdit : tag == 1 ? VectYTrackEdit : VectSTrackEdit;
    if (tag == 2) {
        double v = 0;
        // No bar exists to limit the scale, so a number that can be read goes to SetScale as
        // typed, provided a drawing is active; other text changes nothing.
        if (ReadTypedNumber(edit->text(), v) && b.SetScale && b.Active && b.Active())
            b.SetScale(v);
        return;
    }
    QSlider* bar = tag == 0 ? VectXTrackBar : VectYTrackBar;
    int whole = 0;
    if (!ReadTypedWhole(edit->text(), whole)) {
        edit->setText(QString::number(bar->value()));
        return;
    }
    const int clamped = std::clamp(whole, bar->minimum(), bar->maximum());
    {
        const QSignalBlocker block(bar);
        bar->setValue(clamped);
    }
    VectTrackBarChange(tag);
    // Needed when no drawing is active: VectTrackBarChange then returns before it writes the edit,
    // which would go on showing the unclamped number.
    edit->setText(QString::number(clamped));
}

// ---------------------------------------------------------------------------------------
// The raster menu

void TSchemForm::PopupRastrMenu(int fileIndex)
{
    // popup() returns before a command is picked, so the index is stored on the menu for the click
    // handlers to read later.
    RastrBgndPopMenu->setProperty("tag", fileIndex);
    // The commands write the user's files on the server: off in a read-only session.
    for (QAction* a : {AddRastrItem, EditRastrItem, DelRastrItem})
        a->setEnabled(CommandEnabled(a->objectName()));
    RastrBgndPopMenu->popup(QCursor::pos());
}

void TSchemForm::AddRastrItemClick()
{
    {
        // The block destroys the dialog before the windows are repainted.
        TEditFileForm dlg(this);
        dlg.ShowNewFile(-1, BgndGrid.MenuCol, BgndGrid.MenuRow, false);
        if (ExecModal(dlg) == QDialog::Accepted) {
            const QString path = dlg.PathFileEd->text();
            if (!path.isEmpty())
                BgndGrid.AddFile(path, dlg.Col, dlg.Row, dlg.Xo, dlg.Yo, dlg.Scale, dlg.FileVisCB->isChecked());
            else
                ShowMessageBox(QStringLiteral("Файл не добавлен! Не указано место расположения файла!"));
        }
    }
    RepaintSchemForms();
}

void TSchemForm::EditRastrItemClick()
{
    const int tag = RastrBgndPopMenu->property("tag").toInt();
    if (tag < 0 || tag >= BgndGrid.FileCount())
        return;
    {
        // A copy, not a reference: the modal dialog runs its own event loop, during which the list
        // of files may change.
        const TBgndFile f = BgndGrid.Files[tag];
        TEditFileForm dlg(this);
        // The file's offsets are rounded to whole numbers for the dialog, halves to the even side:
        // 2.5 is offered as 2.
        dlg.ShowFile(f.Id, f.FilePath, f.FileCol, f.FileRow, RoundHalfEvenClamped(f.Xo), RoundHalfEvenClamped(f.Yo),
            f.Scale, f.IsVisible);
        if (ExecModal(dlg) == QDialog::Accepted &&
            !BgndGrid.EditFile(dlg.Tag, dlg.PathFileEd->text(), dlg.Col, dlg.Row, dlg.Xo, dlg.Yo, dlg.Scale,
                dlg.FileVisCB->isChecked()))
            LogRasterMessage(QStringLiteral("Ошибка редактирования файла!"));
    }
    RepaintSchemForms();
}

void TSchemForm::DelRastrItemClick()
{
    const int tag = RastrBgndPopMenu->property("tag").toInt();
    if (tag >= 0 && tag < BgndGrid.FileCount()) {
        // The file is found again by its id after the question.
        const int id = BgndGrid.Files[tag].Id;
        if (Request(QStringLiteral("Удалить данный файл?")))
            BgndGrid.DeleteFile(id);
    }
    RepaintSchemForms();
}
