/*
 * Keeps a bar of thumbnail buttons, one for a stored polygon outline, and turns a press on one
 * into a pending new object in the global EditorState. ShowConfigs records the kind, and a press
 * then passes through ButtonClicked and PTypesBtnClick, which write the object type and a negative
 * id made from the configuration's id. LoadConfigs fills the bar from the server through
 * cdsPotrSystem, and AddPolyGeom stores the outline of an existing consumer through the same
 * dataset and appends its button. A button finds its pictures by index in two image lists that
 * must stay in step. The palette is reached through the host's callbacks, which may be empty.
 */
#include "scheme/view/EditorConfigs.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ImageList.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/SchemCalls.h"
#include "shell/ClientDataModul.h"
#include "shell/RequestForm.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPolygon>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGlyph = 26; // thumbnail size
// A 26-pixel picture in a 34-pixel button leaves 4 pixels on each side. Realign uses this size as
// its grid step.
constexpr int kButton = 34; // configuration button size
// Three rows take 3 * 34 + 2 = 104 pixels and fit; a fourth needs 138 and brings up the vertical
// scroll bar.
constexpr int kScrollerHeight = 114;
constexpr int kByPixelsHeight = 38;

// Windows colour values of the thumbnails.
constexpr TColor kGlyphBorder = 0x7B5930;
constexpr TColor kGlyphFill = 0xCDB0B1;
constexpr TColor kGlyphHotFill = 0xEAE2E2;

// Holds the configuration's server id on a thumbnail button and 0 on the bar itself, so the menu
// handlers can tell them apart.
const char* const kTag = "Tag";
const char* const kAllowAllUp = "AllowAllUp";

const QString kAddQuestion = QStringLiteral("Добавить геометрическую конфигурацию текущего объекта. Продолжить?");
const QString kDelQuestion = QStringLiteral("Удаление геометрической конфигурации объекта. Продолжить?");

// Turns a data module that does not exist into an exception the callers can report, instead of a
// null dereference.
TDm& DataModule()
{
    if (!Dm)
        throw EDataSetError(QStringLiteral("Модуль данных не создан."));
    return *Dm;
}

// The vertices of a configuration's "XY" blob: count pairs of 32-bit little-endian signed
// integers; a short blob gives the whole vertices it holds.
QVector<QPoint> DecodeConfigXY(const QByteArray& blob, int count)
{
    QVector<QPoint> r;
    if (count <= 0)
        return r;
    // Both the stored count and the blob's length limit the result: count 5 with a blob of 35
    // bytes gives 35 / 8 = 4 vertices, and the 3 odd bytes are dropped.
    const qsizetype whole = std::min<qsizetype>(count, blob.size() / 8);
    r.reserve(whole);
    const auto* p = reinterpret_cast<const uchar*>(blob.constData());
    for (qsizetype i = 0; i < whole; ++i)
        r.append(QPoint(qFromLittleEndian<qint32>(p + 8 * i), qFromLittleEndian<qint32>(p + 8 * i + 4)));
    return r;
}

// The inverse of DecodeConfigXY: 8 bytes a vertex, x before y. The count is not in the blob, so
// the caller must store it in XYCount beside it.
QByteArray EncodeConfigXY(const QVector<QPoint>& xy)
{
    // The bytes may start uninitialized because the loop writes all 8 of them for each vertex.
    QByteArray blob(xy.size() * 8, Qt::Uninitialized);
    auto* p = reinterpret_cast<uchar*>(blob.data());
    for (qsizetype i = 0; i < xy.size(); ++i) {
        qToLittleEndian<qint32>(xy[i].x(), p + 8 * i);
        qToLittleEndian<qint32>(xy[i].y(), p + 8 * i + 4);
    }
    return blob;
}

// The picture of the point-by-point button: an outline with its vertices marked.
QIcon ByPixelsIcon()
{
    QImage img(kGlyph, kGlyph, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const QPolygon poly({QPoint(3, 6), QPoint(16, 3), QPoint(23, 13), QPoint(14, 23), QPoint(4, 18)});
    p.setPen(QPen(ColorToQColor(kGlyphBorder), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(poly);
    p.setPen(Qt::NoPen);
    p.setBrush(ColorToQColor(kGlyphBorder));
    for (const QPoint& v : poly)
        p.drawRect(v.x() - 1, v.y() - 1, 3, 3);
    // The painter has to let go of the image before the image is converted to a pixmap.
    p.end();
    return QIcon(QPixmap::fromImage(img));
}

} // namespace

// The widgets here belong to Qt parents: the scroller, menu and point-by-point panel to the
// palette, the bar to the scroller, the image lists to q. The raw pointers are therefore not
// deleted by this struct.
struct TEditorConfigs::TImpl
{
    TEditorConfigs* q = nullptr;
    QWidget* palette = nullptr;
    TEditorConfigsHost host;
    // Stays 0 until the first ShowConfigs; SetObjTypeByKind changes nothing for that value.
    int kind = 0;

    QScrollArea* scroller = nullptr; // PTypesScroller
    QFrame* toolBar = nullptr; // PTypesToolBar
    QList<QToolButton*> buttons; // in the bar's order
    TCustomImageList* images = nullptr; // ImPTypes
    TCustomImageList* hotImages = nullptr; // ImPTypesHot
    QMenu* menu = nullptr; // StylesPopMenu
    QAction* addItem = nullptr; // AddStylePop
    QAction* delItem = nullptr; // DelStylePop
    // A QPointer, because the button may be deleted by LoadConfigs while it is remembered here; it
    // then reads as null and nothing is deleted from the menu.
    QPointer<QWidget> popupComponent; // the control the menu was last opened on
    QWidget* byPixels = nullptr; // pPotrByPixels
    QToolButton* newPotrBtn = nullptr; // NewPotrBtn

    void Build();
    void Realign();
    QToolButton* MakeButton(int id, int imageIndex, bool allowAllUp);
    void ButtonClicked(QToolButton* btn);
    void PTypesBtnClick(QToolButton* btn);
    void NewPotrBtnClick();
    void acPotrByPixExecute();
    void AddStylePopClick();
    void DelStylePopClick();
    void OpenMenu(QWidget* control, const QPoint& pos);
    // ObjType by the configuration kind (and the chosen source); unchanged for a kind or
    // source that names none.
    void SetObjTypeByKind();
};

void TEditorConfigs::TImpl::Build()
{
    scroller = new QScrollArea(palette);
    scroller->setObjectName(QStringLiteral("PTypesScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setFixedHeight(kScrollerHeight);
    scroller->setWidgetResizable(true);
    scroller->hide();

    // Created without a parent: setWidget below hands the bar over to the scroller, which then
    // owns it.
    toolBar = new QFrame;
    toolBar->setObjectName(QStringLiteral("PTypesToolBar"));
    toolBar->setProperty(kTag, 0);
    // Edge lines at the top and the bottom of the bar.
    toolBar->setStyleSheet(QStringLiteral("#PTypesToolBar { border-top: 1px solid palette(mid); "
                                          "border-bottom: 1px solid palette(light); }"));
    toolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        toolBar, &QWidget::customContextMenuRequested, q, [this](const QPoint& pos) { OpenMenu(toolBar, pos); });
    scroller->setWidget(toolBar);
    // The viewport is watched rather than the scroller, since its width also changes when the
    // vertical scroll bar appears or goes.
    scroller->viewport()->installEventFilter(q);

    images = new TCustomImageList(kGlyph, kGlyph, q);
    images->setObjectName(QStringLiteral("ImPTypes"));
    hotImages = new TCustomImageList(kGlyph, kGlyph, q);
    hotImages->setObjectName(QStringLiteral("ImPTypesHot"));

    menu = new QMenu(palette);
    menu->setObjectName(QStringLiteral("StylesPopMenu"));
    menu->setToolTipsVisible(true);
    addItem = menu->addAction(QStringLiteral("Добавить"));
    addItem->setObjectName(QStringLiteral("AddStylePop"));
    addItem->setToolTip(QStringLiteral("Добавить новую конфигурацию"));
    addItem->setStatusTip(addItem->toolTip());
    QObject::connect(addItem, &QAction::triggered, q, [this] { AddStylePopClick(); });
    delItem = menu->addAction(QStringLiteral("Удалить"));
    delItem->setObjectName(QStringLiteral("DelStylePop"));
    delItem->setToolTip(QStringLiteral("Удалить конфигурацию"));
    delItem->setStatusTip(delItem->toolTip());
    QObject::connect(delItem, &QAction::triggered, q, [this] { DelStylePopClick(); });

    byPixels = new QWidget(palette);
    byPixels->setObjectName(QStringLiteral("pPotrByPixels"));
    byPixels->setFixedHeight(kByPixelsHeight);
    auto* lay = new QVBoxLayout(byPixels);
    lay->setContentsMargins(2, 2, 2, 2);
    newPotrBtn = new QToolButton(byPixels);
    newPotrBtn->setObjectName(QStringLiteral("NewPotrBtn"));
    newPotrBtn->setCheckable(true);
    newPotrBtn->setAutoRaise(true);
    newPotrBtn->setFixedSize(kButton, kButton);
    newPotrBtn->setIconSize(QSize(kGlyph, kGlyph));
    newPotrBtn->setIcon(ByPixelsIcon());
    lay->addWidget(newPotrBtn, 0, Qt::AlignLeft | Qt::AlignVCenter);
    QObject::connect(newPotrBtn, &QToolButton::clicked, q, [this] { NewPotrBtnClick(); });
    byPixels->hide();
}

// Lays the buttons out by hand in rows, in list order. With a viewport 112 pixels wide, 112 / 34
// gives 3 a row; 7 buttons then take (7 + 2) / 3 = 3 rows and the bar needs 104 pixels. Call it
// after any change of the button list.
void TEditorConfigs::TImpl::Realign()
{
    // A viewport narrower than one button still counts as one button wide, so perRow cannot become
    // 0 and divide by zero.
    const int width = std::max(kButton, scroller->viewport()->width());
    const int perRow = std::max(1, width / kButton);
    int n = 0;
    for (QToolButton* b : std::as_const(buttons)) {
        // The 1-pixel shift down leaves room for the bar's top edge line; the 2 added to the
        // height below covers both edge lines.
        b->move((n % perRow) * kButton, 1 + (n / perRow) * kButton);
        ++n;
    }
    const int rows = (n + perRow - 1) / perRow;
    toolBar->setMinimumHeight(rows * kButton + 2);
}

// Creates a button and appends it to the list. Both image lists must already hold the picture at
// imageIndex, because the icon is built here. The caller runs Realign afterwards to place it.
QToolButton* TEditorConfigs::TImpl::MakeButton(int id, int imageIndex, bool allowAllUp)
{
    auto* b = new QToolButton(toolBar);
    b->setObjectName(QStringLiteral("ToolBtn") + QString::number(imageIndex));
    b->setProperty(kTag, id);
    b->setProperty("ImageIndex", imageIndex);
    b->setProperty(kAllowAllUp, allowAllUp);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setFixedSize(kButton, kButton);
    b->setIconSize(QSize(kGlyph, kGlyph));
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(images->Image(imageIndex)), QIcon::Normal);
    // The Active picture is the one Qt paints while the mouse is over an auto-raise button.
    icon.addPixmap(QPixmap::fromImage(hotImages->Image(imageIndex)), QIcon::Active);
    b->setIcon(icon);
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(b, &QWidget::customContextMenuRequested, q, [this, b](const QPoint& pos) { OpenMenu(b, pos); });
    QObject::connect(b, &QToolButton::clicked, q, [this, b] { ButtonClicked(b); });
    buttons.append(b);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    b->show();
    return b;
}

// Keeps the buttons exclusive by hand, since Qt has already flipped the checked state when clicked
// arrives. Calling setChecked does not emit clicked, so releasing the others does not re-enter
// this handler. Buttons made by LoadConfigs may all be up; those made by AddPolyGeom stay down at
// a second press.
void TEditorConfigs::TImpl::ButtonClicked(QToolButton* btn)
{
    if (btn->isChecked()) {
        // One group: the others go up.
        for (QToolButton* b : std::as_const(buttons))
            if (b != btn)
                b->setChecked(false);
    } else if (!btn->property(kAllowAllUp).toBool()) {
        // A button of a group that may not be all up stays down at a second press.
        btn->setChecked(true);
    }
    PTypesBtnClick(btn);
}

void TEditorConfigs::TImpl::SetObjTypeByKind()
{
    TObjType t = obNil;
    switch (kind) {
    case 1:
        t = obPotr;
        break;
    case 2:
        // Without a callback the source kind counts as 0, which leaves the object type as it was.
        switch (host.SourceKind ? host.SourceKind() : 0) {
        case 1:
            t = obKotel;
            break;
        case 2:
            t = obCTP;
            break;
        case 3:
            t = obPNS;
            break;
        case 4:
            t = obReservuar;
            break;
        default:
            return;
        }
        break;
    case 102:
        t = obDrClear;
        break;
    default:
        return;
    }
    EditorState.SetObjType(t);
}

// A released button disarms the palette; a pressed one selects the type and configuration of the
// next object and lifts the point-by-point button, which is not in the buttons list and so is
// missed by ButtonClicked.
void TEditorConfigs::TImpl::PTypesBtnClick(QToolButton* btn)
{
    if (!btn->isChecked()) {
        if (host.KillOpers)
            host.KillOpers();
        return;
    }
    SetObjTypeByKind();
    newPotrBtn->setChecked(false);
    // The configuration travels as a negative id, so it cannot be taken for an object under edit:
    // configuration 7 becomes -107.
    EditorState.ObjId = -btn->property(kTag).toInt() - 100;
    EditorState.SetOperation(opNil);
}

// The counterpart of PTypesBtnClick for drawing by points: it lifts the thumbnails, so that one
// way of creating an object is chosen at a time.
void TEditorConfigs::TImpl::NewPotrBtnClick()
{
    if (!newPotrBtn->isChecked()) {
        if (host.KillOpers)
            host.KillOpers();
        return;
    }
    q->UnpressConfigButtons();
    acPotrByPixExecute();
}

void TEditorConfigs::TImpl::acPotrByPixExecute()
{
    EditorState.SetOperation(opNewByPix);
    SetObjTypeByKind();
    EditorState.ObjId = -110;
}

// Nothing is stored here: this arms the pick of a consumer and tells the user to click one. The
// storing, and the disarming after it, is in AddPolyGeom.
void TEditorConfigs::TImpl::AddStylePopClick()
{
    EditorState.SetOperation(opGetGeom);
    ShowMessageBox(QStringLiteral("Щелкните на потребителе с необходимой конфигурацией!"), palette);
}

// Takes its target from the control the menu was opened on. The empty bar has Tag 0 and a vanished
// control also counts as 0, so in both cases it returns before asking the question.
void TEditorConfigs::TImpl::DelStylePopClick()
{
    QWidget* control = popupComponent.data();
    const int id = control ? control->property(kTag).toInt() : 0;
    if (id <= 0 || !Request(kDelQuestion))
        return;
    int var = id;
    SchemCalls::DeleteGeomType(var);
    // Its thumbnails stay in the image lists: the other buttons keep their indexes.
    auto* btn = qobject_cast<QToolButton*>(control);
    if (btn && buttons.removeOne(btn)) {
        // The handler runs from the menu's action and not from a signal of the button itself, so
        // the button can be deleted at once.
        delete btn;
        Realign();
    }
}

void TEditorConfigs::TImpl::OpenMenu(QWidget* control, const QPoint& pos)
{
    // Remembered before the menu opens, because popup returns immediately and the chosen action
    // runs later.
    popupComponent = control;
    menu->popup(control->mapToGlobal(pos));
}

// ---------------------------------------------------------------------------

TEditorConfigs::TEditorConfigs(QWidget* palette, TEditorConfigsHost host) : QObject(palette), d(new TImpl)
{
    // Must be set before Build, which uses q as the parent of the image lists and as the context
    // of the connections.
    d->q = this;
    d->palette = palette;
    d->host = std::move(host);
    d->Build();
}

TEditorConfigs::~TEditorConfigs()
{
    delete d;
}

QWidget* TEditorConfigs::Scroller() const
{
    return d->scroller;
}
QWidget* TEditorConfigs::ByPixelsPanel() const
{
    return d->byPixels;
}
int TEditorConfigs::Kind() const
{
    return d->kind;
}
TCustomImageList* TEditorConfigs::Images() const
{
    return d->images;
}
TCustomImageList* TEditorConfigs::HotImages() const
{
    return d->hotImages;
}

// The test on an empty bar below means that a server which returned no configurations is asked
// again at the next showing.
void TEditorConfigs::ShowConfigs(int kind)
{
    d->kind = kind;
    QString hint;
    switch (kind) {
    case 1:
        hint = QStringLiteral("Создать новый потребитель точками");
        break;
    case 2:
        switch (d->host.SourceKind ? d->host.SourceKind() : 0) {
        case 1:
            hint = QStringLiteral("Создать новый источник точками");
            break;
        case 2:
            hint = QStringLiteral("Создать новый ЦТП точками");
            break;
        case 3:
            hint = QStringLiteral("Создать новую ПНС точками");
            break;
        case 4:
            hint = QStringLiteral("Создать новый Резервуар точками");
            break;
        default:
            // No source chosen: the previous hint stays.
            hint = d->newPotrBtn->toolTip();
            break;
        }
        break;
    case 102:
        hint = QStringLiteral("Создать новое очистное сооружение по точкам");
        break;
    default:
        hint = d->newPotrBtn->toolTip();
        break;
    }
    d->newPotrBtn->setToolTip(hint);
    // Both parts are made visible before the list is read, so they stay visible if LoadConfigs
    // throws.
    d->scroller->show();
    d->byPixels->show();
    // The list is fetched once for the palette's life and kept for every kind.
    if (d->buttons.isEmpty())
        LoadConfigs();
}

// Hides the bar but keeps its buttons for the next showing. EditorState is not touched, so a
// caller that wants the tool disarmed runs KillOpers itself, and the caller also re-sizes the
// palette.
void TEditorConfigs::HideConfigs()
{
    UnpressConfigButtons();
    d->scroller->hide();
    d->newPotrBtn->setChecked(false);
    d->byPixels->hide();
}

void TEditorConfigs::UnpressConfigButtons()
{
    for (QToolButton* b : std::as_const(d->buttons))
        b->setChecked(false);
}

void TEditorConfigs::LoadConfigs()
{
    TDm& dm = DataModule();
    TClientDataSet& ds = *dm.cdsPotrSystem;
    // AddPolyGeom uses the same dataset, so both close it before asking for their own rows and
    // close it again when done.
    ds.Close();
    SchemCalls::DoQuery(0, ActiveObjectId, TArg::Ref(ActiveKontur.Id), 0, 2);
    ds.Open();

    // The old pictures and buttons go only after Open has succeeded; a failed request leaves the
    // bar as it was.
    d->images->Clear();
    d->hotImages->Clear();
    // The list is emptied before the buttons are deleted, so it does not hold dangling pointers
    // meanwhile.
    const QList<QToolButton*> old = d->buttons;
    d->buttons.clear();
    qDeleteAll(old);

    // One bitmap for every thumbnail: an outline that cannot be drawn gets the picture
    // drawn before it.
    QImage bmp;
    int n = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++n) {
        const QVector<QPoint> xy = DecodeConfigXY(
            ds.FieldByName(QStringLiteral("XY"))->AsBytes(), ds.FieldByName(QStringLiteral("XYCount"))->AsInteger());
        DrawConfigGlyph(kGlyph, kGlyph, kGlyphBorder, bmp, xy, kGlyphFill);
        d->images->Add(bmp);
        DrawConfigGlyph(kGlyph, kGlyph, kGlyphBorder, bmp, xy, kGlyphHotFill);
        d->hotImages->Add(bmp);
        // The row number n is also the picture index, which is why both pictures are added before
        // the button is made.
        d->MakeButton(ds.FieldByName(QStringLiteral("Id"))->AsInteger(), n, true);
    }
    ds.Close();
    d->Realign();
}

// Asks, copies the outline, writes it to a new server row, and adds a thumbnail only when the
// write succeeded. Exceptions pass through to the caller.
void TEditorConfigs::AddPolyGeom(int arrId)
{
    // Whatever happens, no tool stays armed.
    struct TDisarm
    {
        ~TDisarm() { EditorState.SetOperation(opNil); }
    } disarm;

    if (!Request(kAddQuestion))
        return;
    // The cast also yields null when the array gives no object, so a stale index ends here
    // quietly.
    auto* potr = dynamic_cast<TPolyPixObject*>(SchemArrayObjectAt(obPotr, arrId));
    if (!potr)
        return;
    QVector<QPoint> xy;
    xy.reserve(potr->PixCount());
    for (int i = 0; i < potr->PixCount(); ++i)
        xy.append(potr->GetVertex(i));

    TDm& dm = DataModule();
    TClientDataSet& ds = *dm.cdsPotrSystem;
    ds.Close();
    // The new row is created on the server first; Open then fetches it, and Edit fills in the
    // outline on the row the dataset stands on.
    SchemCalls::NewGeomType();
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("XYCount"))->SetAsInteger(int(xy.size()));
    ds.FieldByName(QStringLiteral("XY"))->SetAsBytes(EncodeConfigXY(xy));
    ds.Post();
    // Read while the row is still current, since the dataset is closed before the button is made.
    const int id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
    // ApplyUpdates returns the number of records that failed, so 0 means the row was written.
    const bool stored = ds.ApplyUpdates(0) == 0;
    ds.Close();
    if (!stored) {
        // A configuration that is not on the server gets no button: pressing it could only
        // ask for an outline that is not there.
        ShowMessageBox(QStringLiteral("Проблемы при записи конфигурации!"), d->palette);
        return;
    }

    QImage bmp;
    DrawConfigGlyph(kGlyph, kGlyph, kGlyphBorder, bmp, xy, kGlyphFill);
    d->images->Add(bmp);
    DrawConfigGlyph(kGlyph, kGlyph, kGlyphBorder, bmp, xy, kGlyphHotFill);
    d->hotImages->Add(bmp);
    // Count - 1 is the picture just added; the hot list has grown by one as well, so the same
    // index serves both.
    d->MakeButton(id, d->images->Count() - 1, false);
    d->Realign();
}

// Scales the outline by one factor taken from its longer side, keeping its proportions roughly. On
// 26 x 26, a 100 x 50 outline has fx = 24 / 100 = 0.24 and fy = 25 / 50 = 0.5, so the first branch
// runs and (100, 50) becomes (25, 12), as 12.5 rounds to even. A 50 x 100 outline takes the second
// branch and (50, 100) becomes (13, 25).
bool TEditorConfigs::ConfigGlyphVertices(int w, int h, const QVector<QPoint>& xy, QVector<QPoint>& out)
{
    if (xy.size() < 4)
        return false;
    int minX = xy[0].x(), maxX = minX, minY = xy[0].y(), maxY = minY;
    for (const QPoint& p : xy) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Converted before the subtraction, so far-apart 32-bit coordinates do not overflow.
    const double dx = double(maxX) - double(minX);
    const double dy = double(maxY) - double(minY);
    // A flat outline would divide by zero in the scale factors.
    if (dx == 0 || dy == 0)
        return false;
    const double fx = (w - 2) / dx;
    const double fy = (h - 1) / dy;
    out.clear();
    out.reserve(xy.size());
    // The vertices are not shifted: a stored outline starts at 0.
    if (fy >= fx) {
        for (const QPoint& p : xy)
            out.append(QPoint(RoundHalfEven(p.x() * fx) + 1, RoundHalfEven(p.y() * fy * dy / dx)));
    } else {
        for (const QPoint& p : xy)
            out.append(QPoint(RoundHalfEven(p.x() * fx * dx / dy) + 1, RoundHalfEven(p.y() * fy)));
    }
    return true;
}

bool TEditorConfigs::DrawConfigGlyph(int w, int h, TColor border, QImage& bmp, const QVector<QPoint>& xy, TColor fill)
{
    QVector<QPoint> pts;
    if (w <= 0 || h <= 0 || !ConfigGlyphVertices(w, h, xy, pts))
        return false;
    // Painting goes to a separate image and bmp is assigned at the very end, which is what leaves
    // the caller's picture intact on failure.
    QImage img(w, h, QImage::Format_RGB32);
    if (img.isNull())
        return false;
    // The format has no transparency, so the button colour of the current palette stands in for
    // the background.
    img.fill(QApplication::palette().color(QPalette::Button));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(ColorToQColor(border), 0));
    p.setBrush(ColorToQColor(fill));
    const QPolygon poly(pts);
    p.drawPolygon(poly, Qt::OddEvenFill);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(poly);
    p.end();
    bmp = img;
    return true;
}

bool TEditorConfigs::eventFilter(QObject* watched, QEvent* e)
{
    // The resize is only observed; the event continues to the viewport through the base class
    // result.
    if (watched == d->scroller->viewport() && e->type() == QEvent::Resize)
        d->Realign();
    return QObject::eventFilter(watched, e);
}
