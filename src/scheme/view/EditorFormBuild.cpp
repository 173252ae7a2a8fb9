// The editor palette's controls: bars, panels, buttons with their hints, tags, groups and
// pictures. The behaviour is in EditorForm.cpp.

#include "scheme/view/EditorForm.h"

#include "platform/ui/FlatSpeedButton.h"
#include "platform/ui/ImageList.h"
#include "scheme/view/EditorConfigs.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Keeps the number in the dynamic property "Tag", which works on any QObject, so the timer and the
// popup menu carry one just as the buttons do. Readers fetch it with property("Tag").toInt(),
// which gives 0 when the property was never set, so a misspelt name fails silently.
void SetTag(QObject* o, int tag)
{
    o->setProperty("Tag", tag);
}

// A picture that tells a tool apart: a coloured frame with a short mark, greyed when disabled
// and lighter when hot.
QImage MarkGlyph(int w, int h, const QString& mark, int hue, bool disabled = false, bool hot = false)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without this fill the area outside the frame would
    // show garbage.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled wins over hot. The modulo keeps the hue within the 0..359 that fromHsv accepts, so
    // callers may compute hues freely, such as 200 + i * 20 for the kind pictures.
    QColor c = disabled ? QColor(150, 150, 150) : QColor::fromHsv(hue % 360, 200, hot ? 240 : 170);
    p.setPen(QPen(c, 1.5));
    p.setBrush(disabled ? QColor(225, 225, 225) : c.lighter(hot ? 190 : 170));
    // The frame is inset by one pixel so that its 1.5-pixel pen is not cut off at the image's
    // edge.
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 3, 3);
    QFont f = p.font();
    // The mark is half as high as the picture but never below 7 pixels: 18 gives 9 and 26 gives
    // 13.
    f.setPixelSize(std::max(7, h / 2));
    f.setBold(true);
    p.setFont(f);
    p.setPen(disabled ? QColor(120, 120, 120) : Qt::black);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, mark);
    return img;
}

// Pictures of the three element buttons and their mode menu (40 x 25): a chamber is a square,
// a node a circle, a regulator a triangle; the into-a-section mode crosses the element with a
// section line, the fast mode adds a double arrow.
QImage ElemGlyph(int kind, int mode, bool disabled)
{
    QImage img(40, 25, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = disabled ? QColor(150, 150, 150)
                              : (kind == 0          ? QColor(0, 90, 200)
                                        : kind == 1 ? QColor(0, 140, 0)
                                                    : QColor(190, 60, 0));
    // The section line goes in before the element, whose filled shape then covers the middle. For
    // the square, which spans x 12 to 28, the line stays visible from 2 to 12 and from 28 to 38.
    if (mode == 1) {
        p.setPen(QPen(disabled ? QColor(170, 170, 170) : QColor(40, 40, 40), 2));
        p.drawLine(2, 12, 38, 12);
    }
    p.setPen(QPen(c, 2));
    p.setBrush(c.lighter(160));
    // The shape is centred on (20, 12), so the section line at y = 12 runs through its middle, and
    // the arrows of mode 2 fit in the free strips on both sides.
    const QRectF r(12, 4, 16, 16);
    if (kind == 0)
        p.drawRect(r);
    else if (kind == 1)
        p.drawEllipse(r);
    else
        p.drawPolygon(QPolygonF({QPointF(20, 4), QPointF(28, 20), QPointF(12, 20)}));
    if (mode == 2) {
        p.setPen(QPen(c, 2));
        // Two chevrons, both pointing right: one after the element with its tip at x = 36, one
        // before it with its tip at x = 7.
        p.drawLine(31, 8, 36, 12);
        p.drawLine(36, 12, 31, 16);
        p.drawLine(2, 8, 7, 12);
        p.drawLine(7, 12, 2, 16);
    }
    return img;
}

// Builds one icon from the same index in up to three lists, so the lists must be filled in step.
// The hot and disabled lists may be null; QIcon then derives the look of that state from the
// pictures it has.
QIcon IconFrom(TCustomImageList* normal, TCustomImageList* hot, TCustomImageList* disabled, int index)
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(normal->Image(index)), QIcon::Normal);
    if (hot)
        icon.addPixmap(QPixmap::fromImage(hot->Image(index)), QIcon::Active);
    if (disabled)
        icon.addPixmap(QPixmap::fromImage(disabled->Image(index)), QIcon::Disabled);
    return icon;
}

// The line types of TypeLineCB drawn as lines in their pen style.
class TLineTypeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the whole row itself without calling the base class: background, sample line, the
    // item's text and, for the selected row, a grey outline. The view shares the painter between
    // rows, hence the save and restore around the changes of pen, brush and font.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->fillRect(r, selected ? ColorToQColor(0xD7FF9F) : QColor(Qt::white));
        // The combo box row is the index into this table, so the order here and the order of the
        // TypeLineCB items must stay the same.
        static const Qt::PenStyle styles[] = {
            Qt::SolidLine, Qt::DotLine, Qt::DashLine, Qt::DashDotLine, Qt::DashDotDotLine};
        // Keeps the index inside the table: an invalid model index has row -1 and is drawn solid,
        // and a row past 4 would be drawn like row 4.
        const int i = std::clamp(index.row(), 0, 4);
        QPen pen(Qt::black, 2, styles[i], Qt::SquareCap, Qt::MiterJoin);
        p->setPen(pen);
        const int y = r.top() + r.height() / 2;
        p->drawLine(r.left() + 5, y, r.right() - 5, y);
        p->setPen(Qt::black);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(std::max(8, r.height() - 4));
        p->setFont(f);
        // drawText with a point expects the baseline, not the top of the text, so the font's
        // ascent is added to place the text 2 pixels below the row's top.
        p->drawText(QPoint(r.left() + 122, r.top() + 2 + p->fontMetrics().ascent()), index.data().toString());
        if (selected) {
            p->setPen(QColor(128, 128, 128));
            p->setBrush(Qt::NoBrush);
            // A one-pixel outline drawn by drawRect reaches one pixel beyond the rectangle's width
            // and height; the adjustment keeps it inside the row.
            p->drawRect(r.adjusted(0, 0, -1, -1));
        }
        p->restore();
    }
};

// Makes a flat button that stays down when pressed; callers whose button is a plain command switch
// that off with setCheckable(false). "Grouped" is merely stored as a property: no QButtonGroup is
// involved, so Qt itself will not release the neighbours when one button goes down.
QToolButton* SpeedBtn(
    QWidget* parent, const char* name, const QString& hint, const QIcon& icon, bool grouped, QSize size = QSize(25, 24))
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setFixedSize(size);
    // The icon gets 3 pixels of margin on each side. The default 25 x 24 button thus has a 19 x 18
    // icon, which is the size the panel builders draw their marks in, so those are not scaled.
    b->setIconSize(size - QSize(6, 6));
    b->setProperty("Grouped", grouped);
    return b;
}

// The panel is hidden explicitly, so showing the window does not reveal it; it has to be shown by
// its own call. Its buttons are not hidden themselves and appear together with it.
QWidget* Panel(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->hide();
    return w;
}

// Lays the widgets out in rows of cols and fixes the panel's height.
void GridPanel(QWidget* panel, const QList<QWidget*>& items, int cols)
{
    // The constructor installs the grid as the panel's layout. A widget can have one layout, so
    // call this once per panel and not for panels that build their own grid.
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(2, 2, 2, 2);
    g->setSpacing(1);
    // Fills row by row: with 4 columns, item 5 lands in row 5 / 4 = 1, column 5 % 4 = 1.
    for (int i = 0; i < items.size(); ++i)
        g->addWidget(items[i], i / cols, i % cols, Qt::AlignLeft);
    // The height is taken from the finished layout, so it must come after the last addWidget. A
    // widget added later would be squeezed into the old height.
    panel->setFixedHeight(panel->sizeHint().height());
}

} // namespace

// ---------------------------------------------------------------------------------------

TColorSwatch::TColorSwatch(QWidget* parent, int borderWidth) : QWidget(parent), fBorderWidth(borderWidth)
{
    // The size does not depend on the border width, so a thicker border leaves less room for the
    // fill.
    setFixedSize(24, 20);
}

// Stores the colour and schedules a repaint. No signal is emitted, so code may set the colour from
// the edited object without triggering the handlers of a press.
void TColorSwatch::SetFill(TColor c)
{
    fFill = c;
    update();
}

void TColorSwatch::SetBorder(TColor c)
{
    fBorder = c;
    update();
}

// Paints the whole rectangle in the border colour and the fill over it, inset by the border width.
// With a border of 3 the 24 x 20 swatch shows a fill of 18 x 14.
void TColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(fBorder));
    p.fillRect(rect().adjusted(fBorderWidth, fBorderWidth, -fBorderWidth, -fBorderWidth), ColorToQColor(fFill));
}

// Reports the button and changes no colour; what a press means is up to the receiver. The base
// handler is not called, so the event stays accepted and does not travel on to the panel.
void TColorSwatch::mousePressEvent(QMouseEvent* e)
{
    emit Pressed(e->button());
}

// ---------------------------------------------------------------------------------------

void TEditorForm::BuildImages()
{
    // The lists must exist and be filled before the bars and panels are built: those read pictures
    // out of them at once, and a list that is still null would be dereferenced.
    OpersImages = new TCustomImageList(18, 18, this);
    OpersHotImages = new TCustomImageList(18, 18, this);
    OpersDisImages = new TCustomImageList(18, 18, this);
    // The position in this array is the picture index used by BuildOpersBar: 0 to 3 and 8 for the
    // mode buttons, 4 for delete, 7 for MUID. The empty marks hold places 5 and 6, so removing
    // them would shift the pictures behind them.
    const QString opMarks[] = {"M", "S", "R", "V", "X", "", "", "ID", "/"};
    for (int i = 0; i < 9; ++i) {
        OpersImages->Add(MarkGlyph(18, 18, opMarks[i], i * 40));
        OpersHotImages->Add(MarkGlyph(18, 18, opMarks[i], i * 40, false, true));
        OpersDisImages->Add(MarkGlyph(18, 18, opMarks[i], i * 40, true));
    }
    // There is no hot list for the kind pictures; BuildKindBar passes null for it.
    ObjImages = new TCustomImageList(26, 26, this);
    ObjDisImages = new TCustomImageList(26, 26, this);
    const QString kindMarks[] = {"П", "Уч", "Ис", "ТК", "Л", "Т", "Пр", "В"};
    for (int i = 0; i < 8; ++i) {
        ObjImages->Add(MarkGlyph(26, 26, kindMarks[i], 200 + i * 20));
        ObjDisImages->Add(MarkGlyph(26, 26, kindMarks[i], 200 + i * 20, true));
    }
    ElemsToUchImList = new TCustomImageList(40, 25, this);
    // index -> kind (0 chamber, 1 node, 2 regulator), mode, disabled; -1 kind: unused slot
    struct TPic
    {
        int kind, mode;
        bool dis;
    };
    // The position is the picture index, and the pattern is not uniform. For chamber and node,
    // modes 0 and 1 hold two normal pictures and then two disabled ones (0, 1 and 2, 3), while
    // mode 2 pairs normal with disabled for each kind (16, 17 and 18, 19). The regulator has such
    // pairs in all modes: 10, 11, then 14, 15, then 22, 23.
    const TPic pics[24] = {
        {0, 0, false}, {1, 0, false}, {0, 0, true}, {1, 0, true}, // 0..3
        {0, 1, false}, {1, 1, false}, {0, 1, true}, {1, 1, true}, // 4..7
        {-1, 0, false}, {-1, 0, false}, {2, 0, false}, {2, 0, true}, // 8..11
        {-1, 0, false}, {-1, 0, false}, {2, 1, false}, {2, 1, true}, // 12..15
        {0, 2, false}, {0, 2, true}, {1, 2, false}, {1, 2, true}, // 16..19
        {-1, 0, false}, {-1, 0, false}, {2, 2, false}, {2, 2, true}, // 20..23
    };
    for (const TPic& p : pics) {
        // An unused slot still adds an image, because indices come from the order of adding.
        // Without the blanks at 20 and 21 the regulator's fast picture would slide from 22 to 20.
        if (p.kind < 0) {
            QImage blank(40, 25, QImage::Format_ARGB32_Premultiplied);
            blank.fill(Qt::transparent);
            ElemsToUchImList->Add(blank);
        } else {
            ElemsToUchImList->Add(ElemGlyph(p.kind, p.mode, p.dis));
        }
    }
    CapImageList = new TCustomImageList(14, 14, this);
    // Picture 0 is an arrow to the right, picture 1 an arrow upwards; CapOrientBtn starts with
    // picture 0.
    for (int v = 0; v < 2; ++v) {
        QImage img(14, 14, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setPen(QPen(Qt::black, 2));
        if (v == 0) {
            p.drawLine(1, 7, 13, 7);
            p.drawLine(9, 4, 13, 7);
            p.drawLine(9, 10, 13, 7);
        } else {
            p.drawLine(7, 13, 7, 1);
            p.drawLine(4, 5, 7, 1);
            p.drawLine(10, 5, 7, 1);
        }
        // Painting ends before the image is handed on, since copying a QImage with an active
        // painter forces a deep copy.
        p.end();
        CapImageList->Add(img);
    }
}

void TEditorForm::BuildOpersBar()
{
    OpersToolBar = new QWidget(this);
    OpersToolBar->setObjectName(QStringLiteral("OpersToolBar"));
    auto icon = [this](int i) { return IconFrom(OpersImages, OpersHotImages, OpersDisImages, i); };
    // Creates the button and stores it in the form's member through the reference b. The click
    // handler captures b by value, which copies the pointer, so it stays valid after this helper
    // has returned.
    auto modeBtn = [&](QToolButton*& b, const char* name, int tag, const char* hint, int image) {
        b = SpeedBtn(OpersToolBar, name, QString::fromUtf8(hint), icon(image), true);
        SetTag(b, tag);
        connect(b, &QToolButton::clicked, this, [this, b] { acObjectOpersExecute(b); });
    };
    modeBtn(MoveBtn, "MoveBtn", omMove, "Перемещение объекта", 0);
    modeBtn(SizeBtn, "SizeBtn", omSize, "Размер объекта", 1);
    modeBtn(RotateBtn, "RotateBtn", omRotate, "Вращение объекта", 2);
    modeBtn(VertexBtn, "VertexBtn", omVertex, "Перемещение вершин объекта", 3);
    modeBtn(DevideElementBtn, "DevideElementBtn", omDevide, "Деление элемента", 8);
    // The palette starts with moving selected. setChecked does not emit clicked, so
    // acObjectOpersExecute is not run while the window is still being built.
    MoveBtn->setChecked(true);

    acObjDelete = new QAction(QStringLiteral("Delete"), this);
    acObjDelete->setObjectName(QStringLiteral("acObjDelete"));
    acObjDelete->setToolTip(QStringLiteral("Удалить объект"));
    acObjDelete->setCheckable(true);
    DelToolBtn = SpeedBtn(OpersToolBar, "DelToolBtn", QStringLiteral("Удалить объект"), icon(4), true);
    // The clicked signal carries the state after the press. It is copied into the action first,
    // because acObjDeleteExecute takes no argument and must find the new state in place. It runs
    // on release of the button too, while the other buttons are released only when this one goes
    // down.
    connect(DelToolBtn, &QToolButton::clicked, this, [this](bool down) {
        acObjDelete->setChecked(down);
        if (down)
            ReleaseOthers(DelToolBtn);
        acObjDeleteExecute();
    });
    // Hiding the action hides the button as well. Only visibility is passed on this way: checking
    // the action from code does not press the button.
    connect(acObjDelete, &QAction::changed, this, [this] { DelToolBtn->setVisible(acObjDelete->isVisible()); });

    acGetMuidMode = new QAction(QStringLiteral("GetMuid"), this);
    acGetMuidMode->setObjectName(QStringLiteral("acGetMuidMode"));
    acGetMuidMode->setToolTip(QStringLiteral("Режим назначения MUID"));
    acGetMuidMode->setCheckable(true);
    SetMuidBtn = SpeedBtn(OpersToolBar, "SetMuidBtn", QStringLiteral("Режим назначения MUID"), icon(7), true);
    // Same order as for delete: state into the action, release of the others, then the command,
    // which runs for both going down and going up.
    connect(SetMuidBtn, &QToolButton::clicked, this, [this](bool down) {
        acGetMuidMode->setChecked(down);
        if (down)
            ReleaseOthers(SetMuidBtn);
        acGetMuidModeExecute();
    });

    // The window is 112 pixels wide: the bar wraps to rows of four.
    GridPanel(OpersToolBar, {MoveBtn, SizeBtn, RotateBtn, VertexBtn, DevideElementBtn, DelToolBtn, SetMuidBtn}, 4);
    // This bar is not made by Panel and is therefore not hidden at first. Four buttons to a row
    // take 4 * 25 + 3 gaps + 4 of margins = 107 pixels.
    OpersToolBar->show();

    Separator = new QFrame(this);
    Separator->setObjectName(QStringLiteral("Separator"));
    Separator->setFrameShape(QFrame::HLine);
    Separator->setFixedHeight(2);
}

void TEditorForm::BuildKindBar()
{
    ObjToolBar = Panel(this, "ObjToolBar");
    // Starts at 0, a number that no button of the bar carries, since their tags begin at 1.
    ObjToolBar->setProperty("Tag", 0);
    struct TKind
    {
        QToolButton** btn;
        const char* name;
        const char* hint;
        int image;
    };
    // The row's place decides the button's tag, the last column its picture, and the two differ:
    // TkUzBtn has tag 3 and picture 3, IstokBtn has tag 4 and picture 2. Moving a row changes
    // tags, so new kinds belong at the end.
    const TKind kinds[] = {
        {&PotrToolBtn, "PotrToolBtn", "Потребители", 0},
        {&UchToolBtn, "UchToolBtn", "Участки и трубопроводы", 1},
        {&TkUzBtn, "TkUzBtn", "ТК и Узлы", 3},
        {&IstokBtn, "IstokBtn", "Котельная, ЦТП, Насосная станция", 2},
        {&LinesBtn, "LinesBtn", "Линии, полигоны, точки", 4},
        {&TxtBtn, "TxtBtn", "Надписи", 5},
        {&DopElsBtn, "DopElsBtn", "Прочее", 6},
        {&DrainBtn, "DrainBtn", "Элементы водоотведения", 7},
    };
    QList<QWidget*> items;
    int tag = 1;
    for (const TKind& k : kinds) {
        QToolButton* b = SpeedBtn(ObjToolBar, k.name, QString::fromUtf8(k.hint),
            IconFrom(ObjImages, nullptr, ObjDisImages, k.image), true, QSize(34, 33));
        SetTag(b, tag++);
        // "Marked" is kept apart from the checked state, so a button can be marked without being
        // down.
        b->setProperty("Marked", false);
        *k.btn = b;
        fKindBtns << b;
        items << b;
    }
    for (QToolButton* b : fKindBtns) {
        // The consumer and source groups open only through a current object.
        if (b == PotrToolBtn || b == IstokBtn) {
            // These two are left without a click handler as well, so enabling them later does not
            // make a press open their panel.
            b->setEnabled(false);
            continue;
        }
        connect(b, &QToolButton::clicked, this, [this, b] { ObjToolBtnClick(b); });
    }
    // Three buttons to a row take 3 * 34 + 2 gaps + 4 of margins = 108 pixels; a fourth would not
    // fit the 112-pixel window.
    GridPanel(ObjToolBar, items, 3);
}

void TEditorForm::BuildPanels()
{
    auto mark = [](const char* m, int hue) {
        return QIcon(QPixmap::fromImage(MarkGlyph(19, 18, QString::fromUtf8(m), hue)));
    };
    // Makes a button for a new-object tool. It gets no Tag, so NewToolClick receives the button
    // itself to tell the tools apart.
    auto tool = [&](QWidget* panel, QToolButton*& b, const char* name, const char* hint, const char* m, int hue) {
        b = SpeedBtn(panel, name, QString::fromUtf8(hint), mark(m, hue), true);
        connect(b, &QToolButton::clicked, this, [this, b] { NewToolClick(b); });
        return b;
    };
    // Makes a button with a press action and a drop-down part, each reported by its own signal.
    auto flat = [&](QWidget* panel, TSpeedButtonKru*& b, const char* name, const char* hint, int tag) {
        b = new TSpeedButtonKru(panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        SetTag(b, tag);
        b->SetStyle(KruBSDrop);
        b->SetImageList(ElemsToUchImList);
        b->setFixedSize(46, 29);
        b->SetBounds(0, 0, 46, 29);
        connect(b, &TSpeedButtonKru::OnClick, this, [this, b] { FlatBtnClick(b); });
        connect(b, &TSpeedButtonKru::OnDropDown, this, [this, b] { TkUzDropDown(b); });
        // Comes last because the mode chooses pictures and press action, so the tag and the image
        // list should already be set.
        SetElemMode(b, emNewElem);
        return b;
    };

    // Sections and pipes.
    pUchPanel = Panel(this, "pUchPanel");
    tool(pUchPanel, NewUchBtn, "NewUchBtn", "Добавить новый участок (режим \"точка за точкой\")", "У", 10);
    tool(pUchPanel, NewUchLabBtn, "NewUchLabBtn", "Новая метка участка", "М", 30);
    flat(pUchPanel, NewRegulBtn, "NewRegulBtn", "Новый регулятор давления", 9);
    tool(pUchPanel, NewShaibaBtn, "NewShaibaBtn", "Новая магистральная шайба", "Ш", 50);
    tool(pUchPanel, NewPeremuchkaBtn, "NewPeremuchkaBtn", "Новая перемычка", "Пм", 70);
    tool(pUchPanel, NewSchetchikBtn, "NewSchetchikBtn", "Новый тепловой счетчик", "Сч", 90);
    tool(pUchPanel, NewPGBtn, "NewPGBtn", "Новый водопроводный колодец", "ВК", 110);
    {
        // This panel lays out its own grid because the regulator button is 46 pixels wide and
        // needs two columns: two 25-pixel columns and the gap give 51. GridPanel puts each item
        // into a single cell.
        auto* g = new QGridLayout(pUchPanel);
        g->setContentsMargins(2, 2, 2, 2);
        g->setSpacing(1);
        g->addWidget(NewUchBtn, 0, 0);
        g->addWidget(NewUchLabBtn, 0, 1);
        g->addWidget(NewRegulBtn, 0, 2, 1, 2);
        g->addWidget(NewShaibaBtn, 1, 0);
        g->addWidget(NewPeremuchkaBtn, 1, 1);
        g->addWidget(NewSchetchikBtn, 1, 2);
        g->addWidget(NewPGBtn, 1, 3);
        pUchPanel->setFixedHeight(pUchPanel->sizeHint().height());
    }

    // Chambers and nodes.
    pTkUzelPanel = Panel(this, "pTkUzelPanel");
    flat(pTkUzelPanel, NewTkBtn, "NewTkBtn", "Новая Тепловая камера", -101);
    flat(pTkUzelPanel, NewUzelBtn, "NewUzelBtn", "Новый Узел", -102);
    // Two flat buttons take 2 * 46 + 1 gap + 4 of margins = 97 pixels, so two columns are the
    // limit.
    GridPanel(pTkUzelPanel, {NewTkBtn, NewUzelBtn}, 2);

    // Sources.
    pIstokPanel = Panel(this, "pIstokPanel");
    SetTag(pIstokPanel, 0);
    // Unlike the tool helper, this one sets a Tag, which tells SourceBtnClick the kind of source.
    // The tag also sets the hue, from 180 for tag 1 to 270 for tag 4.
    auto source = [&](QToolButton*& b, const char* name, const char* hint, const char* m, int tag) {
        b = SpeedBtn(pIstokPanel, name, QString::fromUtf8(hint), mark(m, 150 + tag * 30), true);
        SetTag(b, tag);
        connect(b, &QToolButton::clicked, this, [this, b] { SourceBtnClick(b); });
    };
    source(NewKotBtn, "NewKotBtn", "Новая котельная", "К", 1);
    source(NewCTPBtn, "NewCTPBtn", "Новый ЦТП", "Ц", 2);
    source(NewPNSBtn, "NewPNSBtn", "Новая подкачивающая насосная станция", "Н", 3);
    source(NewRezervBtn, "NewRezervBtn", "Новый резервуар чистой воды", "Р", 4);
    GridPanel(pIstokPanel, {NewKotBtn, NewCTPBtn, NewPNSBtn, NewRezervBtn}, 4);

    BuildLinePanel();
    BuildTextPanel();

    pDopElements = Panel(this, "pDopElements");
    tool(pDopElements, NewGeoLabBtn, "NewGeoLabBtn", "Новая геодезическая метка", "Г", 200);
    tool(pDopElements, NewKadastrBtn, "NewKadastrBtn", "Новый кадастровый участок", "Кд", 220);
    GridPanel(pDopElements, {NewGeoLabBtn, NewKadastrBtn}, 4);

    pDrainPanel = Panel(this, "pDrainPanel");
    tool(pDrainPanel, NewDrKolodecBtn, "NewDrKolodecBtn", "Новый перепадный колодец", "ПК", 240);
    // Built by hand because it has a handler of its own. Its Tag 4 equals that of NewRezervBtn on
    // the source panel, so a tag identifies a button only together with its panel.
    NewDrClearBtn =
        SpeedBtn(pDrainPanel, "NewDrClearBtn", QStringLiteral("Новое очистное сооружение"), mark("ОС", 260), true);
    SetTag(NewDrClearBtn, 4);
    connect(NewDrClearBtn, &QToolButton::clicked, this, [this] { NewDrClearBtnClick(); });
    GridPanel(pDrainPanel, {NewDrKolodecBtn, NewDrClearBtn}, 4);

    BuildVertexAnglePanels();
    BuildCapPanel();
}

void TEditorForm::BuildLinePanel()
{
    pBBStylePanel = Panel(this, "pBBStylePanel");
    auto mark = [](const char* m) { return QIcon(QPixmap::fromImage(MarkGlyph(19, 18, QString::fromUtf8(m), 280))); };
    NewLineBtn = SpeedBtn(pBBStylePanel, "NewLineBtn", QStringLiteral("Добавть новую линию/полигон"), mark("Л"), true);
    connect(NewLineBtn, &QToolButton::clicked, this, [this] { NewToolClick(NewLineBtn); });
    // This button and LinePolyBtn are independent switches: they are not grouped, so either can be
    // down while NewLineBtn is down too.
    RoundEndBtn = SpeedBtn(pBBStylePanel, "RoundEndBtn", QStringLiteral("Закругленные концы"), mark("()"), false);
    LinePolyBtn =
        SpeedBtn(pBBStylePanel, "LinePolyBtn", QStringLiteral("Ломаная линия <-> Полигон"), mark("<>"), false);
    ColLineShape = new TColorSwatch(pBBStylePanel, 3);
    ColLineShape->setObjectName(QStringLiteral("ColLineShape"));
    ColLineShape->SetFill(0xC3C3C3);
    // The edit and the spin box show the same value, so both must start at 1. Nothing in this
    // builder links them.
    LineTolEdit = new QLineEdit(QStringLiteral("1"), pBBStylePanel);
    LineTolEdit->setObjectName(QStringLiteral("LineTolEdit"));
    LineTolEdit->setToolTip(QStringLiteral("Начальная длина создаваемого участка"));
    LineTolEdit->setFixedWidth(40);
    LineUpDown = new QSpinBox(pBBStylePanel);
    LineUpDown->setObjectName(QStringLiteral("LineUpDown"));
    LineUpDown->setToolTip(QStringLiteral("Уменьшение/увеличение начальной длины создаваемого участка"));
    // The range is set before the value because a spin box clamps setValue to its current range,
    // which is 0 to 99 by default.
    LineUpDown->setRange(1, 500);
    LineUpDown->setValue(1);
    LineUpDown->setFixedWidth(44);
    TypeLineCB = new QComboBox(pBBStylePanel);
    TypeLineCB->setObjectName(QStringLiteral("TypeLineCB"));
    TypeLineCB->setToolTip(QStringLiteral("Тип линии полигона"));
    // The item texts equal their row numbers, and TLineTypeDelegate picks the pen style by row.
    // Inserting an item in the middle would shift the styles of those after it.
    TypeLineCB->addItems({"0", "1", "2", "3", "4"});
    TypeLineCB->setCurrentIndex(0);
    // The delegate draws the rows of the drop-down list; the closed box still shows the plain item
    // text. It is a child of the combo box and is deleted with it.
    TypeLineCB->setItemDelegate(new TLineTypeDelegate(TypeLineCB));
    TypeLineCB->setFixedWidth(100);

    auto* g = new QGridLayout(pBBStylePanel);
    g->setContentsMargins(2, 2, 2, 2);
    g->setSpacing(1);
    g->addWidget(NewLineBtn, 0, 0);
    g->addWidget(RoundEndBtn, 0, 1);
    g->addWidget(LinePolyBtn, 0, 2);
    g->addWidget(ColLineShape, 0, 3);
    g->addWidget(LineTolEdit, 1, 0, 1, 2);
    g->addWidget(LineUpDown, 1, 2, 1, 2);
    g->addWidget(TypeLineCB, 2, 0, 1, 4);
    pBBStylePanel->setFixedHeight(pBBStylePanel->sizeHint().height());
}

void TEditorForm::BuildTextPanel()
{
    pTxtPanel = Panel(this, "pTxtPanel");
    auto mark = [](const char* m) { return QIcon(QPixmap::fromImage(MarkGlyph(19, 18, QString::fromUtf8(m), 320))); };
    NewTxtBtn = SpeedBtn(pTxtPanel, "NewTxtBtn", QStringLiteral("Новая надпись"), mark("Т"), true);
    connect(NewTxtBtn, &QToolButton::clicked, this, [this] { NewToolClick(NewTxtBtn); });
    ColFontShape = new TColorSwatch(pTxtPanel, 1);
    ColFontShape->setObjectName(QStringLiteral("ColFontShape"));
    ColFontShape->setToolTip(QStringLiteral("Цвет текста"));
    ColFontShape->SetFill(0x959595);
    // The font style buttons are not grouped, because bold, italic and underline can apply at the
    // same time.
    BoldBtn = SpeedBtn(pTxtPanel, "BoldBtn", QStringLiteral("Жирный шрифт"), mark("Ж"), false);
    ItalicBtn = SpeedBtn(pTxtPanel, "ItalicBtn", QStringLiteral("Наклонный шрифт"), mark("К"), false);
    UndBtn = SpeedBtn(pTxtPanel, "UndBtn", QStringLiteral("Подчеркнутый шрифт"), mark("Ч"), false);
    StrikeOutBtn = SpeedBtn(pTxtPanel, "StrikeOutBtn", QStringLiteral("Зачеркнутый шрифт"), mark("З"), false);
    // Starts with the same value as FontSizeUpDown; change both defaults together.
    FontHeightEdit = new QLineEdit(QStringLiteral("20"), pTxtPanel);
    FontHeightEdit->setObjectName(QStringLiteral("FontHeightEdit"));
    FontHeightEdit->setToolTip(QStringLiteral("Размер шрифта"));
    FontHeightEdit->setFixedWidth(40);
    FontSizeUpDown = new QSpinBox(pTxtPanel);
    FontSizeUpDown->setObjectName(QStringLiteral("FontSizeUpDown"));
    FontSizeUpDown->setRange(1, 1000);
    FontSizeUpDown->setValue(20);
    FontSizeUpDown->setFixedWidth(50);
    FontNameEdit = new QLineEdit(QStringLiteral("Arial"), pTxtPanel);
    FontNameEdit->setObjectName(QStringLiteral("FontNameEdit"));
    FontNameEdit->setToolTip(QStringLiteral("Текущий шрифт"));
    // The user cannot type a name here; the text changes through code alone, which rules out names
    // of fonts that do not exist.
    FontNameEdit->setReadOnly(true);
    FontNameEdit->setFixedWidth(74);
    GetFontBtn = SpeedBtn(pTxtPanel, "GetFontBtn", QStringLiteral("Выбор шрифта"), mark("F"), false);
    // Choosing a font is a single command, so the button must not stay down as SpeedBtn sets it up
    // to do.
    GetFontBtn->setCheckable(false);
    connect(GetFontBtn, &QToolButton::clicked, this, [this] { GetFontBtnClick(); });

    auto* g = new QGridLayout(pTxtPanel);
    g->setContentsMargins(2, 2, 2, 2);
    g->setSpacing(1);
    g->addWidget(NewTxtBtn, 0, 0);
    g->addWidget(ColFontShape, 0, 1);
    g->addWidget(BoldBtn, 1, 0);
    g->addWidget(ItalicBtn, 1, 1);
    g->addWidget(UndBtn, 1, 2);
    g->addWidget(StrikeOutBtn, 1, 3);
    g->addWidget(FontHeightEdit, 2, 0, 1, 2);
    g->addWidget(FontSizeUpDown, 2, 2, 1, 2);
    g->addWidget(FontNameEdit, 3, 0, 1, 3);
    g->addWidget(GetFontBtn, 3, 3);
    pTxtPanel->setFixedHeight(pTxtPanel->sizeHint().height());
    // Hidden after the height was fixed. The other style buttons share its row, so no empty row is
    // left, and the button still exists for code that reads or sets its state.
    StrikeOutBtn->hide();
}

void TEditorForm::BuildVertexAnglePanels()
{
    pVertexPanel = Panel(this, "pVertexPanel");
    auto mark = [](const char* m) { return QIcon(QPixmap::fromImage(MarkGlyph(19, 18, QString::fromUtf8(m), 20))); };
    struct TV
    {
        QToolButton** b;
        const char* name;
        const char* hint;
        const char* m;
    };
    // Each row points to the member that receives its button. With four columns the fifth,
    // PenVertexBtn, starts a second row.
    const TV vs[] = {
        {&AddPointEBtn, "AddPointEBtn", "Добавить вершину в конец", "+>"},
        {&AddPointBBtn, "AddPointBBtn", "Добавить вершину в начало", "<+"},
        {&AddPointEdgeBtn, "AddPointEdgeBtn", "Добавить вершину в участок", "+-"},
        {&DelPointBtn, "DelPointBtn", "Удалить вершину", "-"},
        {&PenVertexBtn, "PenVertexBtn", "Рисование вершин в режиме карандаша", "~"},
    };
    QList<QWidget*> items;
    for (const TV& v : vs) {
        QToolButton* b = SpeedBtn(pVertexPanel, v.name, QString::fromUtf8(v.hint), mark(v.m), true);
        connect(b, &QToolButton::clicked, this, [this, b] { VertexBtnClick(b); });
        *v.b = b;
        items << b;
    }
    GridPanel(pVertexPanel, items, 4);

    pObjAngle = Panel(this, "pObjAngle");
    AngleEdit = new QLineEdit(QStringLiteral("0"), pObjAngle);
    AngleEdit->setObjectName(QStringLiteral("AngleEdit"));
    AngleEdit->setToolTip(QStringLiteral("Угол повортота объекта"));
    AngleEdit->setFixedWidth(50);
    RotateLeftBtn = SpeedBtn(pObjAngle, "RotateLeftBtn", QString(), mark("↺"), false);
    RotateRightBtn = SpeedBtn(pObjAngle, "RotateRightBtn", QString(), mark("↻"), false);
    for (QToolButton* b : {RotateLeftBtn, RotateRightBtn}) {
        b->setCheckable(false);
        // clicked comes on release, so it cannot tell that a button is being held. The event
        // filter lets the form see the press itself, which the auto-repeat needs, while clicked
        // still delivers the single step.
        b->installEventFilter(this);
        // The tag is read at the moment of the click, so it does not matter that the tags are set
        // after this connection.
        connect(b, &QToolButton::clicked, this, [this, b] { RotateStep(b->property("Tag").toInt()); });
    }
    // 21 and 22 lie outside the 1 to 12 of the caption arrows, so one number tells rotation and
    // caption steps apart.
    SetTag(RotateLeftBtn, 21);
    SetTag(RotateRightBtn, 22);
    GridPanel(pObjAngle, {AngleEdit, RotateLeftBtn, RotateRightBtn}, 3);
}

void TEditorForm::BuildCapPanel()
{
    pCapMove = Panel(this, "pCapMove");
    auto* g = new QGridLayout(pCapMove);
    g->setContentsMargins(2, 2, 2, 2);
    g->setSpacing(1);
    // Clock position of each arrow, row by row around the middle.
    struct TArrow
    {
        int tag, row, col;
        const char* sign;
    };
    // The tags follow a clock face: 12 is up, 3 right, 6 down, 9 left, and the corners are 10, 1,
    // 4 and 7. Row 1, column 1 is left out, as CapOrientBtn goes there.
    const TArrow arrows[8] = {{10, 0, 0, "↖"}, {12, 0, 1, "↑"}, {1, 0, 2, "↗"}, {9, 1, 0, "←"}, {3, 1, 2, "→"},
        {7, 2, 0, "↙"}, {6, 2, 1, "↓"}, {4, 2, 2, "↘"}};
    for (int i = 0; i < 8; ++i) {
        auto* b = SpeedBtn(pCapMove, "", QString(), QIcon(), false, QSize(22, 20));
        // The name counts the position in the table and not the tag: CapBtn2 is the upward arrow
        // with tag 12.
        b->setObjectName(QStringLiteral("CapBtn%1").arg(i + 1));
        b->setCheckable(false);
        b->setText(QString::fromUtf8(arrows[i].sign));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        SetTag(b, arrows[i].tag);
        // As with the rotate buttons, the filter sees the press that the auto-repeat needs.
        b->installEventFilter(this);
        connect(b, &QToolButton::clicked, this, [this, b] { CaptionStep(b->property("Tag").toInt()); });
        CapBtns[i] = b;
        g->addWidget(b, arrows[i].row, arrows[i].col);
    }
    // Reads CapImageList right away, so BuildImages must have run before this builder.
    CapOrientBtn = SpeedBtn(pCapMove, "CapOrientBtn", QStringLiteral("Изменение направления надписи"),
        QIcon(QPixmap::fromImage(CapImageList->Image(0))), false, QSize(22, 20));
    CapOrientBtn->setCheckable(false);
    SetTag(CapOrientBtn, 0);
    connect(CapOrientBtn, &QToolButton::clicked, this, [this] { CapOrientBtnClick(); });
    g->addWidget(CapOrientBtn, 1, 1);
    xCapEdit = new QLineEdit(QStringLiteral("0"), pCapMove);
    xCapEdit->setObjectName(QStringLiteral("xCapEdit"));
    // The tag tells the two offsets apart: 0 for x, 1 for y.
    SetTag(xCapEdit, 0);
    YCapEdit = new QLineEdit(QStringLiteral("0"), pCapMove);
    YCapEdit->setObjectName(QStringLiteral("YCapEdit"));
    SetTag(YCapEdit, 1);
    for (QLineEdit* e : {xCapEdit, YCapEdit})
        e->setFixedWidth(36);
    // The edits stand in a fourth column beside the arrows: 3 * 22 + 36 + 3 gaps + 4 of margins =
    // 109 pixels, so wider edits would hardly fit.
    g->addWidget(xCapEdit, 0, 3);
    g->addWidget(YCapEdit, 1, 3);
    pCapMove->setFixedHeight(pCapMove->sizeHint().height());
}

void TEditorForm::BuildBottomStrip()
{
    SCPanel = new QWidget(this);
    SCPanel->setObjectName(QStringLiteral("SCPanel"));
    acSaveObj = new QAction(this);
    acSaveObj->setObjectName(QStringLiteral("acSaveObj"));
    acSaveObj->setToolTip(QStringLiteral("Зафиксировать изменения"));
    acCancelObj = new QAction(this);
    acCancelObj->setObjectName(QStringLiteral("acCancelObj"));
    acCancelObj->setToolTip(QStringLiteral("Отменить"));
    // Ties a button to its action: a click triggers the action, and a change of the action's
    // enabled state is copied to the button. Other code should therefore enable or disable the
    // action, not the button. The hint is copied once, so the action's tooltip must be set before
    // this call.
    auto strip = [&](QToolButton*& b, const char* name, QAction* a, const char* mark, int hue) {
        b = SpeedBtn(SCPanel, name, a->toolTip(),
            QIcon(QPixmap::fromImage(MarkGlyph(40, 18, QString::fromUtf8(mark), hue))), false, QSize(50, 24));
        b->setCheckable(false);
        connect(b, &QToolButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    };
    strip(SaveBtn, "SaveBtn", acSaveObj, "OK", 120);
    strip(CancelBtn, "CancelBtn", acCancelObj, "Отм", 0);
    connect(acSaveObj, &QAction::triggered, this, [this] { acSaveObjExecute(); });
    connect(acCancelObj, &QAction::triggered, this, [this] { acCancelObjExecute(); });
    // Must come after strip has connected the changed signals; disabled earlier, the actions would
    // leave their buttons enabled. Both stay off until something turns them on for an edit.
    acSaveObj->setEnabled(false);
    acCancelObj->setEnabled(false);
    auto* h = new QHBoxLayout(SCPanel);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(2);
    h->addWidget(SaveBtn);
    h->addWidget(CancelBtn);
    SCPanel->setFixedHeight(SCPanel->sizeHint().height());

    BtnTimer = new QTimer(this);
    BtnTimer->setObjectName(QStringLiteral("BtnTimer"));
    // Five steps a second while it runs. The timer is not started here.
    BtnTimer->setInterval(200);
    SetTag(BtnTimer, 0);
    connect(BtnTimer, &QTimer::timeout, this, [this] { BtnTimerTimer(); });

    ElemsUchPopMenu = new QMenu(this);
    ElemsUchPopMenu->setObjectName(QStringLiteral("ElemsUchPopMenu"));
    // One menu serves all three flat buttons. Its Tag says which button it was opened for, and 0
    // stands for none yet, as the buttons use 9, -101 and -102.
    SetTag(ElemsUchPopMenu, 0);
    // The items are created without text, so they need their captions before the menu is opened.
    NewElemPopItem = ElemsUchPopMenu->addAction(QString());
    NewElemPopItem->setObjectName(QStringLiteral("NewElemPopItem"));
    InUchElemPopItem = ElemsUchPopMenu->addAction(QString());
    InUchElemPopItem->setObjectName(QStringLiteral("InUchElemPopItem"));
    FastElemsPopItem = ElemsUchPopMenu->addAction(QString());
    FastElemsPopItem->setObjectName(QStringLiteral("FastElemsPopItem"));
    // The items pass the mode alone; the button it applies to comes from the menu's Tag, which
    // must be set before the menu opens.
    connect(NewElemPopItem, &QAction::triggered, this, [this] { ElemsMenuChoose(emNewElem); });
    connect(InUchElemPopItem, &QAction::triggered, this, [this] { ElemsMenuChoose(emInUchElem); });
    connect(FastElemsPopItem, &QAction::triggered, this, [this] { ElemsMenuChoose(emFastElems); });
}
