/*
 * Draws a flat push button through an image-list painter and handles its mouse behaviour, with the
 * small timer and the per-state image indexes it needs. Mouse, enable and show events become hot
 * and pushed states held in fList; UpdateGlyph picks the image for the state and paintEvent has
 * fList draw it. Changes are bracketed by BeginUpdate and EndUpdate, so that only the outermost
 * end redraws. The drop styles add a second button, a sibling widget placed, shown and coloured
 * from here, whose click comes out as OnDropDown. Holding the left button starts a repeat that, if
 * listened to, replaces the click on release.
 */
#include "platform/ui/FlatSpeedButton.h"

#include "platform/ui/ImageList.h"

#include <QAction>
#include <QCursor>
#include <QDataStream>
#include <QEnterEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include <algorithm>

// ---- TInternalTimer --------------------------------------------------------------------------

TInternalTimer::TInternalTimer(QObject* owner) : QObject(owner) {}

TInternalTimer::~TInternalTimer()
{
    Stop();
}

// One timer holds one event: a new call replaces whatever was running. A Time of 0 or less, or an
// empty Event, just stops the timer and forgets the old event.
void TInternalTimer::Execute(int Time, TEvent Event, bool One)
{
    Stop();
    fExecuted = false;
    if (Time > 0 && Event) {
        fOne = One;
        fEvent = std::move(Event);
        fFirst = true;
        fHandle = startTimer(Time, Qt::PreciseTimer);
    } else {
        fOne = false;
        fEvent = nullptr;
        fFirst = false;
    }
}

void TInternalTimer::ExecuteDelay(int Delay, TEvent Event)
{
    Execute(Delay, std::move(Event), true);
}

void TInternalTimer::ExecuteInterval(int Interval, TEvent Event)
{
    Execute(Interval, std::move(Event), false);
}

// Tells whether a tick has finished since the last Execute. The flag is set after the handler
// returns, so a Stop made from inside the first tick still gives false.
bool TInternalTimer::Stop()
{
    const bool executed = fExecuted;
    if (fHandle != 0) {
        killTimer(fHandle);
        fHandle = 0;
    }
    return executed;
}

void TInternalTimer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != fHandle) {
        QObject::timerEvent(event);
        return;
    }
    // A one-shot timer is stopped before its handler runs, so the handler can start it again
    // without that new run being killed afterwards.
    if (fOne)
        Stop();
    // The handler may delete this timer; members are touched after the call only while this
    // guarded pointer is still set.
    QPointer<TInternalTimer> self(this);
    // The first-tick mark is cleared in a destructor, so it also goes when the handler throws.
    struct TTickEnd
    {
        QPointer<TInternalTimer>& t;
        ~TTickEnd()
        {
            if (t)
                t->fFirst = false;
        }
    } tickEnd {self};
    // A copy is called because the handler may call Execute, which replaces fEvent while the
    // handler is still running.
    const TEvent handler = fEvent;
    if (handler)
        handler(this);
    if (self)
        fExecuted = true;
}

// ---- TGliphs ---------------------------------------------------------------------------------

TGliphs::TGliphs(QWidget* AOwner) : QObject(nullptr), fOwner(AOwner)
{
    if (!AOwner)
        throw EKruButtonError("AOwner=nil");
    fIndexes.fill(-1);
}

TCustomImageList* TGliphs::Handle() const
{
    if (const auto* button = qobject_cast<const TSpeedButtonKru*>(fOwner))
        return button->ImageList();
    return nullptr;
}

// While the button is being destroyed or is between BeginUpdate and EndUpdate, SetIndex checks no
// range and Announce leaves the button alone. An owner that is not a TSpeedButtonKru is never
// busy.
bool TGliphs::OwnerBusy() const
{
    const auto* button = qobject_cast<const TSpeedButtonKru*>(fOwner);
    return button && (button->fDestroying || button->Updating());
}

void TGliphs::SetIndex(TIndex which, int value)
{
    if (which < 0 || which >= giCount || fIndexes[which] == value)
        return;
    const TCustomImageList* list = Handle();
    // With a list of 5 images, 4 is accepted and 5 throws. Zero and negative values pass even for
    // an empty list, and without a list or during an update any value passes, so indexes can be
    // set before their images are there. The throw comes before the index is stored.
    const bool valid = OwnerBusy() || !list || value <= 0 || value < list->Count();
    if (!valid)
        throw EListError(QStringLiteral("Неверный номер изображения (%1)").arg(value).toStdString());
    fIndexes[which] = value;
    Announce();
}

void TGliphs::Announce()
{
    // Only the refresh of the owner is held back during an update; OnChanged is emitted either
    // way.
    if (!OwnerBusy()) {
        if (auto* kru = qobject_cast<TSpeedButtonKru*>(fOwner))
            kru->UpdateGlyph();
        else if (fOwner)
            fOwner->update();
    }
    emit OnChanged();
}

// Neither refreshes the owner nor emits OnChanged; the caller, SetGliphs, updates the glyph
// itself.
void TGliphs::ResetSilently()
{
    fIndexes.fill(-1);
}

// A null Source resets all indexes to -1, and a Source of another class throws. Listeners hear of
// it only when an index really changed. Copied indexes are not checked against the image list.
void TGliphs::Assign(const QObject* Source)
{
    if (!Source) {
        const bool changed = std::any_of(fIndexes.begin(), fIndexes.end(), [](int v) { return v != -1; });
        fIndexes.fill(-1);
        if (changed)
            Announce();
        return;
    }
    if (const auto* other = qobject_cast<const TGliphs*>(Source)) {
        if (other->fIndexes == fIndexes)
            return;
        fIndexes = other->fIndexes;
        Announce();
        return;
    }
    throw EConvertError(
        QStringLiteral("Невозможно конвертировать объект %1 в %2")
            .arg(QString::fromLatin1(Source->metaObject()->className()), QString::fromLatin1(metaObject()->className()))
            .toStdString());
}

namespace {
const QString GliphsRecord = QStringLiteral("TGliphsWrapper");
}

// The record is its name, the number of indexes and then the indexes as qint32 in enum order.
// LoadFromStream wants exactly giCount of them, so adding or reordering an index changes the
// stored format.
void TGliphs::SaveToStream(QDataStream& Stream) const
{
    Stream << GliphsRecord << qint32(giCount);
    for (int v : fIndexes)
        Stream << qint32(v);
}

void TGliphs::LoadFromStream(QDataStream& Stream)
{
    QString record;
    qint32 count = 0;
    Stream >> record >> count;
    if (Stream.status() != QDataStream::Ok || record != GliphsRecord || count != giCount)
        throw EConvertError("Invalid stream format");
    // The values are read into a temporary object, so a stream that breaks off halfway throws and
    // leaves this object as it was. Assign then announces the whole set once.
    TGliphs loaded(fOwner);
    for (int& v : loaded.fIndexes) {
        qint32 value = -1;
        Stream >> value;
        v = value;
    }
    if (Stream.status() != QDataStream::Ok)
        throw EConvertError("Invalid stream format");
    Assign(&loaded);
}

// ---- TSpeedButtonKru -------------------------------------------------------------------------

TSpeedButtonKru::TSpeedButtonKru(QWidget* parent) : QWidget(parent)
{
    // The painter gets its starting values before its OnChange is connected below, so none of them
    // reaches PainterChange in a half-built button.
    fList = new TRichImageList(this);
    fList->SetBorder(KruSingleBorder);
    fList->SetBlend(255);
    fList->SetBorderColor(0xC66931);
    fList->SetSelectedColor(0xEFD3C6);
    fList->SetBkColor(fColor);
    fList->SetIndex(-1);
    fList->SetSpacing(2);
    fList->SetEnabled(isEnabled());
    // With tracking on, OnMouseMove is emitted for moves with no button held too.
    setMouseTracking(true);
    UpdateOpaque();
    resize(28, 28);
    UpdateLayout();
    connect(fList, &TRichImageList::OnChange, this, &TSpeedButtonKru::PainterChange);
    SetAutoHot(true);
    // UpdateGlyph dereferences fGliphs for image buttons, so nothing above this line may lead to
    // it.
    fGliphs = new TGliphs(this);
    fGliphs->setParent(this);
}

TSpeedButtonKru::~TSpeedButtonKru()
{
    // Nothing reacts to the events that destruction sends (the drop part's end may send this
    // button a mouse-enter notice).
    fDestroying = true;
    // The drop part's parent is this button's parent, not this button, so Qt would not delete it
    // along with the button.
    delete fChildButton.data();
    if (fImageList)
        disconnect(fImageList, nullptr, this, nullptr);
    disconnect(fList, nullptr, this, nullptr);
    delete fList;
    fList = nullptr;
    delete fTimer;
    fTimer = nullptr;
    delete fTimerHot;
    fTimerHot = nullptr;
    delete fGliphs;
    fGliphs = nullptr;
}

// Calls nest: with two BeginUpdate calls the first EndUpdate only lowers the count to 1 and the
// second one redraws. An EndUpdate without a matching begin is ignored.
void TSpeedButtonKru::BeginUpdate()
{
    ++fCountUpdate;
}

void TSpeedButtonKru::EndUpdate()
{
    if (fCountUpdate <= 0)
        return;
    if (--fCountUpdate == 0)
        Invalidate();
}

void TSpeedButtonKru::Invalidate()
{
    if (Updating() || fDestroying)
        return;
    switch (fInvalidateMode) {
    case imInvalidate:
        if (parentWidget())
            update();
        break;
    case imRepaint:
        Repaint();
        break;
    case imNone:
        break;
    }
}

void TSpeedButtonKru::Repaint()
{
    if (Updating() || fDestroying)
        return;
    if (isVisible())
        repaint();
}

// A press that has already produced repeated clicks gives no final click. Otherwise OnClick comes
// first and then the action, unless a listener deleted the button.
void TSpeedButtonKru::Click()
{
    if (fIsClicks)
        return;
    QPointer<TSpeedButtonKru> self(this);
    emit OnClick();
    if (self && fAction)
        fAction->trigger();
}

void TSpeedButtonKru::Clicks()
{
    // Without a listener for onClicks the mark stays unset, so a button held down for long still
    // clicks when it is released.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TSpeedButtonKru::onClicks)))
        return;
    fIsClicks = true;
    emit onClicks();
}

void TSpeedButtonKru::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Qt delays the resize and move events of a hidden widget until it is shown, so the layout is
    // brought up to date here at once.
    setGeometry(ALeft, ATop, AWidth, AHeight);
    UpdateLayout();
}

// ---- Properties ------------------------------------------------------------------------------

void TSpeedButtonKru::SetAutoHot(bool value)
{
    fAutoHot = value;
    if (!value && fTimerHot)
        fTimerHot->Stop();
}

TKruButtonBorder TSpeedButtonKru::Border() const
{
    return fList->Border();
}

void TSpeedButtonKru::SetBorder(TKruButtonBorder value)
{
    fList->SetBorder(value);
    if (fChildButton) {
        fChildButton->SetBorder(value);
        UpdateLayout(); // the corner square of the drop style depends on the border
    }
}

std::uint8_t TSpeedButtonKru::Blend() const
{
    return fList->Blend();
}

void TSpeedButtonKru::SetBlend(std::uint8_t value)
{
    fList->SetBlend(value);
    UpdateOpaque();
    UpdateChildBlend();
}

bool TSpeedButtonKru::Transparent() const
{
    return fList->Transparent();
}

void TSpeedButtonKru::SetTransparent(bool value)
{
    fList->SetTransparent(value);
    UpdateOpaque();
}

void TSpeedButtonKru::UpdateOpaque()
{
    // Only an opaque face covers every pixel of the button; otherwise what lies under it shows.
    setAttribute(Qt::WA_OpaquePaintEvent, fList->Blend() == 255 && !fList->Transparent());
}

void TSpeedButtonKru::SetButtonKind(TKruButtonKind value)
{
    if (value == fButtonKind)
        return;
    fButtonKind = value;
    // The painter takes images as indexes from 0 up and the built-in kinds as the negated kind
    // value.
    fList->SetIndex(value == KruBKImage ? fImageIndex : -int(value));
}

QString TSpeedButtonKru::Caption() const
{
    return fList->Caption();
}

void TSpeedButtonKru::SetCaption(const QString& value)
{
    // No redraw is asked for here: setters that only hand a value to the painter rely on its
    // OnChange, which arrives in PainterChange.
    fList->SetCaption(value);
}

bool TSpeedButtonKru::Checked() const
{
    return fList->Checked();
}

void TSpeedButtonKru::SetChecked(bool value)
{
    if (value == fList->Checked())
        return;
    fList->SetChecked(value);
    UpdateGlyph();
}

TColor TSpeedButtonKru::BtnFrameColor() const
{
    return fList->BorderColor();
}

void TSpeedButtonKru::SetBtnFrameColor(TColor value)
{
    fList->SetBorderColor(value);
    // The corner part of KruBSDrop is framed in the selected colour, the parts of the other styles
    // in the button's own frame colour; SetSelectedColor and RebuildChild keep the same rule.
    if (fChildButton)
        fChildButton->SetBtnFrameColor(fStyle == KruBSDrop ? SelectedColor() : value);
}

TColor TSpeedButtonKru::SelectedColor() const
{
    return fList->SelectedColor();
}

void TSpeedButtonKru::SetSelectedColor(TColor value)
{
    fList->SetSelectedColor(value);
    if (fChildButton) {
        fChildButton->SetSelectedColor(value);
        fChildButton->SetBtnFrameColor(fStyle == KruBSDrop ? value : BtnFrameColor());
    }
}

void TSpeedButtonKru::SetColor(TColor value)
{
    fColor = value;
    fList->SetBkColor(value);
    if (fChildButton)
        fChildButton->SetColor(value);
}

void TSpeedButtonKru::SetGliphs(const TGliphs* value)
{
    // Inside the update the button counts as busy, so Assign does not refresh it; the single
    // UpdateGlyph at the end serves both branches.
    BeginUpdate();
    if (value)
        fGliphs->Assign(value);
    else
        fGliphs->ResetSilently();
    EndUpdate();
    UpdateGlyph();
}

TCustomImageList* TSpeedButtonKru::ImageList() const
{
    return fList ? fList->ImageList() : nullptr;
}

void TSpeedButtonKru::SetImageList(TCustomImageList* value)
{
    if (!fList)
        throw EKruButtonError("Не создан fList");
    // The old list is cut off first, so that its later changes or its destruction cannot touch the
    // new one.
    if (fImageList)
        disconnect(fImageList, nullptr, this, nullptr);
    fImageList = value;
    BeginUpdate();
    fList->SetImageList(value);
    if (value) {
        connect(value, &TCustomImageList::OnChange, this, &TSpeedButtonKru::ImageListChange);
        connect(value, &QObject::destroyed, this, &TSpeedButtonKru::ImageListFreed);
        CacheClear();
        UpdateGlyph();
    }
    EndUpdate();
}

void TSpeedButtonKru::ImageListFreed(QObject* list)
{
    // By the time destroyed is emitted the object is no more than a QObject, so only its address
    // is compared and nothing is called on it.
    if (fDestroying || list != fList->ImageList())
        return;
    BeginUpdate();
    fImageList = nullptr;
    fList->SetImageList(nullptr);
    CacheClear();
    UpdateGlyph();
    EndUpdate();
}

void TSpeedButtonKru::ImageListChange()
{
    // A notice from a list that is no longer the current one is ignored. The test uses sender(),
    // so this must be reached through a signal connection.
    if (sender() != fList->ImageList())
        return;
    BeginUpdate();
    CacheClear();
    UpdateGlyph();
    EndUpdate();
}

void TSpeedButtonKru::PainterChange()
{
    if (!Updating())
        Invalidate();
}

TButtonLayout TSpeedButtonKru::Layout() const
{
    return fList->Layout();
}

void TSpeedButtonKru::SetLayout(TButtonLayout value)
{
    fList->SetLayout(value);
}

int TSpeedButtonKru::Spacing() const
{
    return fList->Spacing();
}

void TSpeedButtonKru::SetSpacing(int value)
{
    fList->SetSpacing(value);
}

void TSpeedButtonKru::SetStyle(TKruButtonStyle value)
{
    if (value == fStyle)
        return;
    fStyle = value;
    RebuildChild();
}

void TSpeedButtonKru::SetImageIndex(int value)
{
    // An index outside the list becomes -1 instead of throwing as in TGliphs::SetIndex: with 5
    // images, 7 is stored as -1. Without a list, 7 is kept as given.
    if (value < 0 || (ImageList() && value >= ImageList()->Count()))
        value = -1;
    fImageIndex = value;
    if (fButtonKind == KruBKImage)
        fList->SetIndex(value);
}

bool TSpeedButtonKru::Pushed() const
{
    return fList->Pushed();
}

bool TSpeedButtonKru::Hot() const
{
    return fList->Hot();
}

// A null value only detaches the old action; the caption, tool tip and states it gave stay on the
// button.
void TSpeedButtonKru::SetAction(QAction* value)
{
    if (fAction)
        disconnect(fAction, nullptr, this, nullptr);
    fAction = value;
    if (value) {
        connect(value, &QAction::changed, this, &TSpeedButtonKru::ActionChange);
        ActionChange();
    }
}

void TSpeedButtonKru::ActionChange()
{
    if (!fAction)
        return;
    BeginUpdate();
    SetCaption(fAction->text());
    setToolTip(fAction->toolTip());
    setEnabled(fAction->isEnabled());
    // Showing a widget without a parent would open it as a window of its own.
    if (parentWidget())
        setVisible(fAction->isVisible());
    // SetChecked does nothing for an equal value, which ends the round trip when SetPushed has
    // checked the action and the action reports the change back here.
    if (fAction->isCheckable())
        SetChecked(fAction->isChecked());
    EndUpdate();
}

// ---- Glyph choice ----------------------------------------------------------------------------

void TSpeedButtonKru::UpdateGlyph()
{
    if (!fList || fDestroying)
        return;
    // Arrow and other non-image kinds have no images per state, so they are marked adjusted in
    // every state.
    if (fButtonKind != KruBKImage) {
        BeginUpdate();
        fList->SetIndex(-int(fButtonKind));
        fList->SetAdjusted(true);
        EndUpdate();
        return;
    }
    const TGliphs& g = *fGliphs;
    int idx = -1;
    // Example: a checked, hot, unpushed button with no check-hot image and check image 3. The
    // first try leaves idx at -1, so note() clears the flag; the fallback then sets idx to 3, and
    // image 3 is drawn as adjusted. With check-hot image 5 the flag stays true and 5 is drawn
    // unadjusted.
    fDefaultIndex = true;
    // The state's own index decides whether the glyph is the image itself; each fallback is
    // taken only while nothing was found.
    const auto note = [&] { fDefaultIndex = fDefaultIndex && idx >= 0; };
    const auto orElse = [&](int value) {
        if (idx == -1)
            idx = value;
    };
    const bool pushed = Pushed(), hot = Hot(), enabled = isEnabled();
    // A push image wins over everything below, since orElse only fills an idx of -1. If it is
    // missing, the flag is already cleared here and any image found later counts as adjusted.
    if (pushed && enabled) {
        idx = g.ImageIndexPush();
        note();
    }
    if (Checked()) {
        if (hot) {
            orElse(g.ImageIndexCheckHot());
            note();
            orElse(g.ImageIndexCheck());
            orElse(g.ImageIndexNormalHot());
            orElse(g.ImageIndexNormal());
        } else if (enabled) {
            orElse(g.ImageIndexCheck());
            note();
            orElse(g.ImageIndexCheckHot());
            orElse(g.ImageIndexNormal());
            orElse(g.ImageIndexNormalHot());
        } else {
            orElse(g.ImageIndexCheckDisable());
            note();
            orElse(g.ImageIndexCheck());
            orElse(g.ImageIndexCheckHot());
            orElse(g.ImageIndexNormalHot());
            orElse(g.ImageIndexNormal());
        }
    } else {
        if (hot) {
            orElse(g.ImageIndexNormalHot());
            // Under this border a hot, unchecked button is adjusted even when it has a hot image
            // of its own.
            if (Border() == KruXPBorder)
                fDefaultIndex = false;
            else
                note();
            orElse(g.ImageIndexNormal());
        } else if (enabled) {
            orElse(g.ImageIndexNormal());
            note();
            orElse(g.ImageIndexNormalHot());
        } else {
            orElse(g.ImageIndexDisable());
            note();
            orElse(g.ImageIndexNormal());
            orElse(g.ImageIndexNormalHot());
        }
    }
    BeginUpdate();
    fList->SetAdjusted(!fDefaultIndex);
    fList->SetIndex(idx);
    EndUpdate();
}

// ---- Hot, pushed and the mouse ---------------------------------------------------------------

void TSpeedButtonKru::SetHot(bool value)
{
    if (fDestroying)
        return;
    // A disabled or hidden button can be neither hot nor pushed. The same rule stands in
    // SetPushed.
    const bool v = value && isEnabled() && !isHidden();
    if (v == fList->Hot())
        return;
    // The state must be stored before it is passed on. When heat ends, the drop part gets its
    // AutoHot back and passes the change to this button again; that second call finds equal values
    // and returns, which stops the recursion.
    fList->SetHot(v);
    if (fAutoHot) {
        // A button and its drop part are hot together; the one the mouse is not over stops
        // following its own enter and leave meanwhile.
        if (fChildButton) {
            fChildButton->SetAutoHot(!v);
            fChildButton->SetHot(v);
        }
        if (fOwnerButton) {
            fOwnerButton->SetAutoHot(!v);
            fOwnerButton->SetHot(v);
        }
    }
    if (v && fAutoHot) {
        // The timer covers the case where the mouse goes away without a leave notice. Only the
        // button that leads runs it, as its partner has AutoHot off by then.
        if (!fTimerHot)
            fTimerHot = new TInternalTimer(this);
        if (fTimerHot->Handle() == 0)
            fTimerHot->ExecuteInterval(HoverCheckMs, [this](QObject*) { HoverCheck(); });
    } else if (fTimerHot) {
        fTimerHot->Stop();
    }
    BeginUpdate();
    UpdateGlyph();
    EndUpdate();
    emit onHotChanged();
}

void TSpeedButtonKru::HoverCheck()
{
    if (fDestroying)
        return;
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    // An update in progress is not disturbed; the next tick checks again.
    if (Updating())
        return;
    BeginUpdate();
    SetHot(false);
    SetPushed(false);
    EndUpdate();
}

bool TSpeedButtonKru::CursorInside() const
{
    // During a mouse event its own position decides, as the cursor may have moved on since.
    // fEventPos points to a local of the handler, so each handler puts the previous value back
    // when it is done.
    if (fEventPos)
        return rect().contains(*fEventPos);
    return rect().contains(mapFromGlobal(QCursor::pos()));
}

void TSpeedButtonKru::SetPushed(bool value)
{
    if (fDestroying)
        return;
    const bool v = value && isEnabled() && !isHidden();
    if (v == fList->Pushed())
        return;
    BeginUpdate();
    fList->SetPushed(v);
    EndUpdate();
    if (fAutoHot) {
        if (fChildButton)
            fChildButton->SetPushed(v);
        if (v) {
            StartRepeat();
        } else {
            // The check toggles on release, and only with the mouse inside, so dragging out before
            // letting go leaves it as it was.
            if (fAutoCheck && CursorInside()) {
                SetChecked(!Checked());
                if (fAction && fAction->isCheckable())
                    fAction->setChecked(Checked());
            }
            StopRepeat();
        }
    } else {
        StopRepeat();
    }
    BeginUpdate();
    UpdateGlyph();
    EndUpdate();
}

void TSpeedButtonKru::MouseEnter()
{
    if (fAutoHot && !fDestroying)
        SetHot(true);
}

void TSpeedButtonKru::MouseLeave()
{
    if (fDestroying)
        return;
    if (!isEnabled()) {
        if (fAutoHot)
            fList->SetHot(false);
        SetPushed(false);
        return;
    }
    BeginUpdate();
    if (fAutoHot)
        SetHot(false);
    SetPushed(false);
    EndUpdate();
}

void TSpeedButtonKru::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    MouseEnter();
}

void TSpeedButtonKru::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    MouseLeave();
}

void TSpeedButtonKru::LeftPress(const QPoint& at)
{
    const QPoint* previous = fEventPos;
    fEventPos = &at;
    SetPushed(true);
    fEventPos = previous;
}

void TSpeedButtonKru::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton && isEnabled()) {
        // Click needs a press that began on this button; the release uses up this mark.
        fClickPending = true;
        LeftPress(at);
    }
    emit OnMouseDown(e->button(), e->modifiers(), at.x(), at.y());
}

void TSpeedButtonKru::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton && isEnabled()) {
        // The second press of a double click clicks no more on its release.
        fClickPending = false;
        QPointer<TSpeedButtonKru> self(this);
        // Qt sends press, release, double click, release: the first release gives OnClick, then
        // comes OnDblClick, and the last release gives no click. The press below still pushes the
        // face and starts the repeat.
        emit OnDblClick();
        if (!self)
            return;
        LeftPress(at);
    }
    emit OnMouseDown(e->button(), e->modifiers(), at.x(), at.y());
}

void TSpeedButtonKru::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    QPointer<TSpeedButtonKru> self(this);
    if (e->button() == Qt::LeftButton) {
        const QPoint* previous = fEventPos;
        fEventPos = &at;
        // The push ends before Click, so OnClick listeners already see the toggled check. Stopping
        // the repeat leaves fIsClicks set, which Click still has to read.
        SetPushed(false);
        fEventPos = previous;
        const bool click = fClickPending && rect().contains(at);
        fClickPending = false;
        if (click)
            Click();
        // A click listener may have deleted the button.
        if (!self)
            return;
    }
    emit OnMouseUp(e->button(), e->modifiers(), at.x(), at.y());
}

void TSpeedButtonKru::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    // While a button is held the platform holds back enter and leave notices until the
    // release; the button follows the mouse itself meanwhile.
    if (e->buttons() != Qt::NoButton) {
        const bool inside = rect().contains(at);
        const QPoint* previous = fEventPos;
        fEventPos = &at;
        // Leaving with the button held drops hot and pushed but keeps fClickPending, so coming
        // back and releasing inside still clicks.
        if (!inside && (Hot() || Pushed()))
            MouseLeave();
        else if (inside && !Hot())
            MouseEnter();
        fEventPos = previous;
    }
    emit OnMouseMove(e->modifiers(), at.x(), at.y());
}

// ---- Repeat ----------------------------------------------------------------------------------

int TSpeedButtonKru::NextRepeatInterval(int Current)
{
    // The repeat speeds up: after the first delay the intervals are 200, 100, 50 and then 40 ms,
    // since 50 / 2 = 25 is raised to 40 and 40 stays the floor.
    if (Current == RepeatDelayMs)
        return 200;
    return std::max(Current / 2, 40);
}

void TSpeedButtonKru::StartRepeat()
{
    fIsClicks = false;
    StopRepeat();
    fTimer = new QTimer(this);
    fTimer->setTimerType(Qt::PreciseTimer);
    fTimer->setInterval(RepeatDelayMs);
    connect(fTimer, &QTimer::timeout, this, &TSpeedButtonKru::RepeatTick);
    fTimer->start();
}

void TSpeedButtonKru::StopRepeat()
{
    if (!fTimer)
        return;
    // The tick that ends the repeat may still be running on this timer.
    fTimer->stop();
    fTimer->deleteLater();
    fTimer = nullptr;
}

void TSpeedButtonKru::RepeatTick()
{
    if (!fTimer)
        return;
    // The next interval is set before the listeners run, because one of them may end the repeat
    // and so clear fTimer.
    fTimer->setInterval(NextRepeatInterval(fTimer->interval()));
    Clicks();
}

// ---- State changes from the platform ---------------------------------------------------------

void TSpeedButtonKru::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (fDestroying)
        return;
    if (e->type() == QEvent::EnabledChange) {
        BeginUpdate();
        if (!isEnabled()) {
            SetPushed(false);
            SetHot(false);
        } else if (isVisible() && rect().contains(mapFromGlobal(QCursor::pos()))) {
            MouseEnter();
        }
        fList->SetEnabled(isEnabled());
        UpdateGlyph();
        // As a sibling, the drop part does not inherit the enabled state from this button.
        if (fChildButton)
            fChildButton->setEnabled(isEnabled());
        EndUpdate();
    } else if (e->type() == QEvent::FontChange) {
        // Rendered faces do not know their font.
        CacheClear();
        Invalidate();
    }
}

void TSpeedButtonKru::setVisible(bool visible)
{
    // The base class goes first, so that isHidden() already gives the new state to SetHot and
    // SetPushed.
    QWidget::setVisible(visible);
    if (fDestroying || !fList)
        return;
    BeginUpdate();
    if (!visible) {
        SetHot(false);
        SetPushed(false);
    }
    UpdateGlyph();
    if (fChildButton && fChildButton->parentWidget())
        fChildButton->setVisible(visible);
    EndUpdate();
}

bool TSpeedButtonKru::event(QEvent* e)
{
    const bool result = QWidget::event(e);
    if (e->type() == QEvent::ParentChange && !fDestroying)
        FollowParent();
    return result;
}

void TSpeedButtonKru::FollowParent()
{
    Invalidate();
    if (!fChildButton)
        return;
    // Changing a widget's parent hides it, so the drop part has to be shown again, and raised
    // because it may lie over the button.
    fChildButton->setParent(parentWidget());
    if (parentWidget()) {
        fChildButton->setVisible(!isHidden());
        fChildButton->raise();
    }
    UpdateLayout();
}

void TSpeedButtonKru::paintEvent(QPaintEvent*)
{
    if (!parentWidget() || fDestroying)
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
    // Only the painter's area is drawn; the strip beside it belongs to the drop part.
    fList->Draw(&p, QRect(0, 0, fList->Width(), fList->Height()));
}

void TSpeedButtonKru::resizeEvent(QResizeEvent* e)
{
    UpdateLayout();
    QWidget::resizeEvent(e);
}

void TSpeedButtonKru::moveEvent(QMoveEvent* e)
{
    // The drop part stands beside or over the button and moves with it.
    UpdateLayout();
    QWidget::moveEvent(e);
}

// ---- Drop part -------------------------------------------------------------------------------

void TSpeedButtonKru::RebuildChild()
{
    delete fChildButton.data();
    fChildButton = nullptr;
    if (fStyle != KruBSNormal) {
        CreateChildButton();
        TSpeedButtonKru* child = fChildButton;
        child->BeginUpdate();
        child->setParent(parentWidget());
        child->SetColor(fColor);
        child->SetBtnFrameColor(fStyle == KruBSDrop ? SelectedColor() : BtnFrameColor());
        child->SetSelectedColor(SelectedColor());
        child->setEnabled(isEnabled());
        if (parentWidget()) {
            // A widget added to a parent that is already on screen stays hidden until it is shown
            // explicitly.
            child->setVisible(!isHidden());
            child->raise();
        }
        child->EndUpdate();
        UpdateChildBlend();
    }
    UpdateLayout();
}

void TSpeedButtonKru::CreateChildButton()
{
    auto* child = new TSpeedButtonKru(parentWidget());
    child->fOwnerButton = this;
    fChildButton = child;
    child->BeginUpdate();
    // A click on the drop part is this button's OnDropDown and does not raise its OnClick.
    connect(child, &TSpeedButtonKru::OnClick, this, &TSpeedButtonKru::DropDownClick);
    child->SetBorder(Border());
    child->setToolTip(QString());
    switch (fStyle) {
    case KruBSDropDown:
        child->SetButtonKind(KruBKDownArrow);
        break;
    case KruBSDropRight:
        child->SetButtonKind(KruBKRightArrow);
        break;
    case KruBSDrop:
        child->SetButtonKind(KruBKDownArrow);
        child->SetTransparent(true);
        // Only this style with KruXPBorder has a blend that depends on heat, so only here is the
        // hot state followed.
        connect(child, &TSpeedButtonKru::onHotChanged, this, &TSpeedButtonKru::ChildHotChanged);
        break;
    case KruBSNormal:
        break;
    }
    child->UpdateGlyph();
    child->EndUpdate();
}

void TSpeedButtonKru::DropDownClick()
{
    if (fChildButton && sender() == fChildButton)
        emit OnDropDown();
}

void TSpeedButtonKru::ChildHotChanged()
{
    UpdateChildBlend();
}

void TSpeedButtonKru::UpdateChildBlend()
{
    if (!fChildButton)
        return;
    // The corner part is drawn at half blend until it is hot: 255 becomes 127, then 255 again
    // under the mouse.
    std::uint8_t blend = Blend();
    if (fStyle == KruBSDrop && fChildButton->Border() == KruXPBorder && !fChildButton->Hot())
        blend = std::uint8_t(blend / 2);
    fChildButton->SetBlend(blend);
}

int TSpeedButtonKru::ScrollArrowWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void TSpeedButtonKru::UpdateLayout()
{
    if (!fList || fDestroying)
        return;
    int strip = 0;
    // The strip is a third of the width, rounded up, but no wider than a scroll bar. At width 28
    // and a scroll bar of 17 it is 10, which leaves the face 18; at width 90 the strip is 17.
    if (fStyle == KruBSDropDown || fStyle == KruBSDropRight)
        strip = std::min((width() + 2) / 3, ScrollArrowWidth());
    // Guarded because EndUpdate redraws whether or not anything changed, and this method also runs
    // on every move.
    if (fList->Width() != width() - strip || fList->Height() != height()) {
        BeginUpdate();
        fList->SetWidth(width() - strip);
        fList->SetHeight(height());
        EndUpdate();
    }
    if (!fChildButton)
        return;
    switch (fStyle) {
    case KruBSDropDown:
    case KruBSDropRight:
        // Positions are in the parent's coordinates, as the drop part is a sibling.
        fChildButton->SetBounds(x() + width() - strip, y(), strip, height());
        break;
    case KruBSDrop: {
        // On a 28 by 28 button with KruSingleBorder the square starts at 28 - 8 - 1 = 19 and
        // covers 19 to 26, leaving the last pixel row and column to the button's border.
        const int c = Border() == KruSingleBorder ? 8 : 9;
        fChildButton->SetBounds(x() + fList->Width() - c - 1, y() + fList->Height() - c - 1, c, c);
        break;
    }
    case KruBSNormal:
        break;
    }
}
