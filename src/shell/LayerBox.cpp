// The main window's layer box: each item shows the layer's visibility and
// lock glyphs and its caption; in the open list a press on a glyph switches
// that flag without closing the list, and the changed settings are stored
// once when the list closes.

#include "shell/MainCForm.h"

#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/SchemServices.h"
#include "shell/ChoiceItem.h"
#include "shell/ClientDataModul.h"
#include "shell/CommandState.h"
#include "shell/Layers.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int kGlyph = 16; // width of each glyph and height of an item
constexpr int kVisEnd = 17; // presses left of this switch the visibility
constexpr int kLockEnd = 34; // from kVisEnd up to here, the lock

// Draws a layer item: visibility glyph at the left edge, the lock glyph one
// pixel right of it, the caption in black 4 pixels further and 2 below the
// top; a selected item on 159/255/215 with a grey frame, others on white.
class TLayerItemDelegate : public QStyledItemDelegate
{
public:
    explicit TLayerItemDelegate(QObject* parent) : QStyledItemDelegate(parent)
    {
        for (int i = 0; i < 4; ++i)
            fGlyphs[i] = LayerGlyph(i);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        const TLayerRec rec = index.data(Qt::UserRole).value<TLayerRec>();
        const QRect r = option.rect;
        p->save();
        PaintChoiceBackground(*p, r, selected);
        p->drawPixmap(r.left(), r.top(), fGlyphs[rec.IsVis ? 3 : 2]);
        p->drawPixmap(r.left() + kGlyph + 1, r.top(), fGlyphs[rec.IsLock ? 1 : 0]);
        PaintChoiceCaption(*p, r, selected, index.data().toString(), 2 * kGlyph + 1 + 4);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(kGlyph);
        s.setWidth(s.width() + 2 * kGlyph + 5);
        return s;
    }

private:
    QPixmap fGlyphs[4];
};

} // namespace

QPixmap LayerGlyph(int n)
{
    QPixmap pm(kGlyph, kGlyph);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (n >= 2) {
        const QColor c = n == 3 ? QColor(0, 0, 128) : QColor(160, 160, 160);
        QPainterPath eye;
        eye.moveTo(1, 8);
        eye.quadTo(8, 1, 15, 8);
        eye.quadTo(8, 15, 1, 8);
        p.setPen(QPen(c, 1.2));
        p.drawPath(eye);
        if (n == 3) {
            p.setBrush(c);
            p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
        } else {
            p.drawLine(2, 14, 14, 2);
        }
    } else {
        const QColor c = n == 1 ? QColor(128, 64, 0) : QColor(160, 160, 160);
        p.setPen(QPen(c, 1.5));
        p.setBrush(Qt::NoBrush);
        // The shackle: closed over the body when locked, lifted to one side when not.
        if (n == 1)
            p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
        else
            p.drawArc(QRectF(7.5, 0.5, 7, 8), 0, 180 * 16);
        p.setBrush(c);
        p.drawRect(QRectF(3, 7, 10, 7));
    }
    return pm;
}

// Watches the open list of the layer box: its showing (drop-down), presses on
// its glyphs, and its hiding (close-up).
class TLayerBoxFilter : public QObject
{
public:
    TLayerBoxFilter(TMainCForm& form, QComboBox& box) : QObject(&box), fForm(form), fBox(box)
    {
        fBox.view()->viewport()->installEventFilter(this);
        fBox.view()->window()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QAbstractItemView* view = fBox.view();
        if (watched == view->window()) {
            if (event->type() == QEvent::Show)
                DropDown();
            else if (event->type() == QEvent::Hide)
                CloseUp();
            return false;
        }
        if (watched != view->viewport())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(event);
            const QPoint pos = me->position().toPoint();
            const QModelIndex index = view->indexAt(pos);
            if (!index.isValid())
                return false;
            const int x = pos.x() - view->visualRect(index).left();
            if (x >= kLockEnd) {
                fSwallowRelease = false;
                return false; // an ordinary pick
            }
            if (me->button() == Qt::LeftButton) {
                if (x < kVisEnd)
                    ToggleLayerVisible(fBox, index.row());
                else
                    ToggleLayerLocked(fBox, index.row());
                fChanged = true;
            }
            // The release that follows must not pick the item and close the list.
            fSwallowRelease = true;
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (fSwallowRelease) {
                fSwallowRelease = false;
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    void DropDown()
    {
        fChanged = false;
        fSwallowRelease = false;
        fDropIndex = fBox.currentIndex();
    }

    void CloseUp()
    {
        // What was current before the list opened stays so unless an item is
        // picked; a pick sets its own index right after the list hides.
        {
            const QSignalBlocker block(fBox);
            fBox.setCurrentIndex(fDropIndex);
        }
        if (!fChanged)
            return;
        fChanged = false;
        try {
            SaveLayerSettings(fBox);
        } catch (const ERemoteError& e) {
            ShowMessageBox(e.Message());
        }
        fForm.UpdateSchemWindows();
    }

    TMainCForm& fForm;
    QComboBox& fBox;
    int fDropIndex = -1;
    bool fChanged = false;
    bool fSwallowRelease = false;
};

void TMainCForm::BuildLayerBox()
{
    LayerCB->setItemDelegate(new TLayerItemDelegate(LayerCB));
    LayerCB->setMinimumWidth(150);
    fLayerBox = new TLayerBoxFilter(*this, *LayerCB);
    connect(LayerCB, QOverload<int>::of(&QComboBox::activated), this, &TMainCForm::LayerCBChange);

    LayerSB = new QToolButton(this);
    LayerSB->setObjectName(QStringLiteral("LayerSB"));
    LayerSB->setAutoRaise(true);
    LayerSB->setText(QStringLiteral("..."));
    LayerSB->setToolTip(QStringLiteral("Редактировать слои"));
    connect(LayerSB, &QToolButton::clicked, this, &TMainCForm::LayerSBClick);
}

void TMainCForm::LayerSBClick()
{
    try {
        if (!Service<ILayersFormService>().ShowLayersForm())
            return;
        LoadLayers(*LayerCB);
    } catch (const ERemoteError& e) {
        ShowMessageBox(e.Message());
    }
    if (ISchemWindows* windows = FindService<ISchemWindows>())
        if (ISchemWindow* w = windows->SchemForm()) {
            w->Invalidate(w->ClipR(), true);
            w->UpdateNow();
        }
}

void TMainCForm::LayerCBChange(int index)
{
    if (index < 0 || index >= LayerCB->count())
        return;
    const int id = LayerRecAt(*LayerCB, index).Id;
    if (id == ActiveLayerId)
        return;
    ActiveLayerId = id;
    const bool offer = !ParamSet.ChangeLayer && LayerMoveAllowed() && Service<ILayerMoveService>().AnySelected();
    // The windows are repainted whether or not the move is offered: the new
    // current layer may change what the scheme shows.
    if (offer && Request(QStringLiteral("Перенести выделенные элементы в выбранный слой?"))) {
        QString failure;
        ShowWait();
        try {
            MoveSelectedToLayer();
        } catch (const ERemoteError& e) {
            failure = e.Message();
        }
        HideWait();
        if (!failure.isEmpty())
            ShowMessageBox(failure);
    }
    UpdateSchemWindows();
}
