#pragma once

// The flat speed button: a button that paints itself entirely through a face painter
// (TRichImageList): a glyph from an image list or a drawn sign, an optional caption, one of four
// border styles, and per-state looks for hot (mouse over), pushed, checked and disabled. It can
// carry a drop part, a second button that it creates, owns and places beside it or in its
// corner, whose press fires the owner's OnDropDown. While held down it repeats onClicks at an
// accelerating rate: after 199 ms, then 200, 100, 50 ms and then every 40 ms.
//
// Companions: TGliphs (the seven per-state image indexes) and TInternalTimer (the timer of the
// hover watchdog, which catches a mouse that left without a leave notice).

#include "platform/ui/ButtonFace.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>

class QAction;
class QDataStream;
class QTimer;
class TCustomImageList;
class TSpeedButtonKru;

enum TKruButtonStyle : std::uint8_t {
    KruBSNormal, // no drop part
    KruBSDropDown, // a strip on the right with a down arrow
    KruBSDropRight, // a strip on the right with a right arrow
    KruBSDrop, // a small down-arrow square in the bottom right corner
};

enum TInvalidateMode : std::uint8_t {
    imInvalidate, // schedule a repaint of the button's rectangle
    imRepaint, // repaint at once
    imNone, // do nothing
};

// Errors of the button and its companions ("AOwner=nil", "Не создан fList").
class EKruButtonError : public std::runtime_error
{
public:
    explicit EKruButtonError(const std::string& message) : std::runtime_error(message) {}
};

// An image index outside the image list ("Неверный номер изображения (%d)").
class EListError : public std::runtime_error
{
public:
    explicit EListError(const std::string& message) : std::runtime_error(message) {}
};

// A timer that calls its event once after a delay or periodically, on the user-interface thread.
class TInternalTimer : public QObject
{
    Q_OBJECT

public:
    using TEvent = std::function<void(QObject* Sender)>;

    explicit TInternalTimer(QObject* owner = nullptr);
    ~TInternalTimer() override;

    // Stops, then starts a one-shot (Delay) or periodic (Interval) timer calling Event; with no
    // positive time or no event nothing is started.
    void ExecuteDelay(int Delay, TEvent Event);
    void ExecuteInterval(int Interval, TEvent Event);
    // Stops the timer; true when the event has run since the last start.
    bool Stop();

    bool First() const { return fFirst; } // started and not yet through a tick
    int Handle() const { return fHandle; } // the timer's identifier, 0 when stopped
    bool One() const { return fOne; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void Execute(int Time, TEvent Event, bool One);

    int fHandle = 0;
    TEvent fEvent;
    bool fOne = false;
    bool fFirst = false;
    bool fExecuted = false;
};

// The per-state image indexes of a button, each -1 (none) at creation. A button shows the index
// of its state; where that is missing it shows another state's image adjusted.
class TGliphs : public QObject
{
    Q_OBJECT

public:
    enum TIndex { giNormal, giPush, giCheck, giNormalHot, giCheckHot, giDisable, giCheckDisable, giCount };

    // The owner is required: "AOwner=nil" without one.
    explicit TGliphs(QWidget* AOwner);

    QWidget* Owner() const { return fOwner; }
    // The owner's image list, or null.
    TCustomImageList* Handle() const;

    int ImageIndexNormal() const { return fIndexes[giNormal]; }
    int ImageIndexPush() const { return fIndexes[giPush]; }
    int ImageIndexCheck() const { return fIndexes[giCheck]; }
    int ImageIndexNormalHot() const { return fIndexes[giNormalHot]; }
    int ImageIndexCheckHot() const { return fIndexes[giCheckHot]; }
    int ImageIndexDisable() const { return fIndexes[giDisable]; }
    int ImageIndexCheckDisable() const { return fIndexes[giCheckDisable]; }
    // An index at or above the owner's image count raises EListError and keeps the old value;
    // 0 and negative indexes are always accepted.
    void SetImageIndexNormal(int value) { SetIndex(giNormal, value); }
    void SetImageIndexPush(int value) { SetIndex(giPush, value); }
    void SetImageIndexCheck(int value) { SetIndex(giCheck, value); }
    void SetImageIndexNormalHot(int value) { SetIndex(giNormalHot, value); }
    void SetImageIndexCheckHot(int value) { SetIndex(giCheckHot, value); }
    void SetImageIndexDisable(int value) { SetIndex(giDisable, value); }
    void SetImageIndexCheckDisable(int value) { SetIndex(giCheckDisable, value); }
    int Index(TIndex which) const { return fIndexes[which]; }
    void SetIndex(TIndex which, int value);

    // Copies the indexes of another TGliphs; null sets all to -1. Any other class raises
    // EConvertError "Невозможно конвертировать объект %s в %s".
    void Assign(const QObject* Source);

    // The indexes as a "TGliphsWrapper" record; loading a record of another kind or a cut one
    // raises EConvertError and changes nothing.
    void SaveToStream(QDataStream& Stream) const;
    void LoadFromStream(QDataStream& Stream);

signals:
    void OnChanged();

private:
    friend class TSpeedButtonKru;
    void Announce();
    void ResetSilently();
    bool OwnerBusy() const;

    QWidget* fOwner;
    std::array<int, giCount> fIndexes;
};

class TSpeedButtonKru : public QWidget
{
    Q_OBJECT

public:
    // The first repeat of a held button comes after RepeatDelayMs; the hover watchdog checks
    // every HoverCheckMs.
    static constexpr int RepeatDelayMs = 199;
    static constexpr int HoverCheckMs = 200;

    explicit TSpeedButtonKru(QWidget* parent = nullptr);
    ~TSpeedButtonKru() override;

    // Changes in bursts: the button repaints once at the end of the outermost update.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return fCountUpdate > 0; }
    void Invalidate();
    void Repaint();

    // The ordinary click (OnClick and the action), unless onClicks has fired since the press.
    void Click();
    // Fires onClicks when it is connected.
    void Clicks();

    // Moves and sizes the button and places its drop part at once.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    bool AutoCheck() const { return fAutoCheck; }
    void SetAutoCheck(bool value) { fAutoCheck = value; }
    bool AutoHot() const { return fAutoHot; }
    void SetAutoHot(bool value);
    TKruButtonBorder Border() const;
    void SetBorder(TKruButtonBorder value);
    std::uint8_t Blend() const;
    void SetBlend(std::uint8_t value);
    TKruButtonKind ButtonKind() const { return fButtonKind; }
    void SetButtonKind(TKruButtonKind value);
    QString Caption() const;
    void SetCaption(const QString& value);
    bool Checked() const;
    void SetChecked(bool value);
    TColor BtnFrameColor() const;
    void SetBtnFrameColor(TColor value);
    TColor SelectedColor() const;
    void SetSelectedColor(TColor value);
    TColor Color() const { return fColor; }
    void SetColor(TColor value);
    TGliphs* Gliphs() const { return fGliphs; }
    void SetGliphs(const TGliphs* value);
    TCustomImageList* ImageList() const;
    void SetImageList(TCustomImageList* value);
    bool Transparent() const;
    void SetTransparent(bool value);
    TButtonLayout Layout() const;
    void SetLayout(TButtonLayout value);
    int Spacing() const;
    void SetSpacing(int value);
    TKruButtonStyle Style() const { return fStyle; }
    void SetStyle(TKruButtonStyle value);
    int ImageIndex() const { return fImageIndex; }
    void SetImageIndex(int value);
    bool Pushed() const;
    void SetPushed(bool value);
    bool Hot() const;
    void SetHot(bool value);
    TInvalidateMode InvalidateMode() const { return fInvalidateMode; }
    void SetInvalidateMode(TInvalidateMode value) { fInvalidateMode = value; }
    // The action: a click triggers it; its text, hint, enabled, visible and (when checkable)
    // checked state follow it.
    QAction* Action() const { return fAction; }
    void SetAction(QAction* value);

    // The face painter and the drop part (null for the normal style).
    TRichImageList* Painter() const { return fList; }
    TSpeedButtonKru* ChildButton() const { return fChildButton; }

    // The glyph choice for the current state; runs after every change of state, indexes or list.
    void UpdateGlyph();

    // The repeat interval that follows Current: 200 after 199, then halves, never below 40.
    static int NextRepeatInterval(int Current);

signals:
    void OnClick();
    void onClicks();
    void OnDblClick();
    void OnMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void OnMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void OnMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void onHotChanged();
    void OnDropDown();

public:
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    friend class TGliphs;
    void MouseEnter();
    void MouseLeave();
    void HoverCheck();
    void LeftPress(const QPoint& at);
    bool CursorInside() const;
    void StartRepeat();
    void StopRepeat();
    void RepeatTick();
    void PainterChange();
    void ImageListChange();
    void ImageListFreed(QObject* list);
    void ActionChange();
    void UpdateOpaque();
    void RebuildChild();
    void CreateChildButton();
    void DropDownClick();
    void ChildHotChanged();
    void UpdateChildBlend();
    void UpdateLayout();
    void FollowParent();
    int ScrollArrowWidth() const;

    TGliphs* fGliphs = nullptr;
    TRichImageList* fList = nullptr;
    QPointer<TCustomImageList> fImageList; // the list the button listens to
    bool fAutoCheck = false;
    QTimer* fTimer = nullptr; // the repeat timer, only while held
    bool fDefaultIndex = true;
    bool fIsClicks = false;
    TKruButtonKind fButtonKind = KruBKImage;
    bool fAutoHot = true;
    int fCountUpdate = 0;
    int fImageIndex = -1;
    TInvalidateMode fInvalidateMode = imInvalidate;
    TKruButtonStyle fStyle = KruBSNormal;
    QPointer<TSpeedButtonKru> fChildButton; // the drop part, owned
    QPointer<TSpeedButtonKru> fOwnerButton; // for a drop part: the button that owns it
    TInternalTimer* fTimerHot = nullptr; // the hover watchdog, made on first need
    TColor fColor = clBtnFace;
    QPointer<QAction> fAction;
    bool fClickPending = false; // pressed here; a release over the button clicks
    const QPoint* fEventPos = nullptr; // the mouse position of the event being handled
    bool fDestroying = false;
};
