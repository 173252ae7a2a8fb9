/*
 * Builds the settings dialog: a tree of page names on the left, a stack of pages on the right and
 * the Готово, Применить and Отмена buttons below. The constructor creates the tree and the pages
 * first, then fills the controls from ParamSet, the settings file, the underlay service and the
 * server. While it fills them, fFilling keeps change handlers from taking program changes for the
 * user's. One page number indexes the node table, the tree nodes, the stack and fChangedPages, so
 * their orders must agree. Font edits stay in lists owned by the dialog, while colour edits go
 * straight into the shared ColElements and are read back from the settings file on cancel.
 */
#include "scheme/view/ParamsForm.h"

#include "platform/grid/XSGridPro.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/ObjFonts.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/objects/SchemColorCategories.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/ServerCalls.h"
#include "shell/UnderlaySettings.h"
#include "shell/WaitForm.h"
#include "platform/core/ServiceRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Node texts of the tree; a child's caption for messages is its parent's text, " -> " and its own.
struct TNodeDef
{
    // UTF-8 text, turned into a QString by T() when the node or the page caption is made.
    const char* Text;
    int Parent; // -1 for a top node
};

// The position in this table is the page number, so a row can move only together with its builder
// in the constructor and its page constant. A parent must stand above its children, because the
// constructor looks the parent up in fNodes while that list is still growing: Шрифты at 7 finds
// Отображение at 6 already made.
const TNodeDef kNodes[TParamsForm::PageCount] = {
    {"Рабочее поле", -1},
    {"Растровая подложка", 0},
    {"Векторная подложка", 0},
    {"Расчет", -1},
    {"Теплoвые пoтери", 3}, // with two Latin "o", as the node has always been captioned
    {"Водоотведение", 3},
    {"Отображение", -1},
    {"Шрифты", 6},
    {"Цвета", 6},
    {"Начальные значения", -1},
    {"Тепловые потери", 9},
    {"Окна", -1},
    {"Печать", -1},
    {"Экспорт/Импорт", -1},
    {"Энергоэффективность", -1},
    {"Элементы", -1},
    {"Таблицы и паспорта", -1},
    {"Обновление", -1},
};

// Reads the literal as UTF-8 whatever the system's code page is; the Cyrillic captions kept in
// plain char tables depend on it.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// The shortest text that reads back as the same value, with the system's decimal separator.
QString FloatText(double v)
{
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    return s.replace(QLatin1Char('.'), LocaleDecimalSeparator());
}

// Text for a single-precision value. It tries 6 to 9 significant digits and stops at the first
// text that reads back as the same float; 9 digits are enough for any finite one. 0.1f stops at 6
// digits with 0.1, while 16777216 needs 8, because 6 and 7 digits read back as 16777200 and
// 16777220.
QString SingleText(float v)
{
    QString s;
    for (int digits = 6; digits <= 9; ++digits) {
        s = QString::number(double(v), 'g', digits);
        if (s.toFloat() == v)
            break;
    }
    // The separator is replaced only after the loop, because toFloat in the loop's test reads the
    // point alone.
    return s.replace(QLatin1Char('.'), LocaleDecimalSeparator());
}

// Both ends are included, and a range with to below from gives an empty list. Several combos rely
// on the step of one: with Numbers(0, 3) the index is the value itself, with Numbers(1, 30) it is
// the value less one.
QStringList Numbers(int from, int to)
{
    QStringList r;
    for (int i = from; i <= to; ++i)
        r << QString::number(i);
    return r;
}

// The object name repeats the member's name, so the box can be found by it with findChild. The
// page as parent owns the box.
QCheckBox* Check(QWidget* page, const char* name, const char* caption)
{
    auto* c = new QCheckBox(T(caption), page);
    c->setObjectName(QLatin1String(name));
    return c;
}

// A combo that gets items here starts on the first of them, as Qt selects index 0 on the first
// insertion; one made with an empty list has no current item until it is filled.
QComboBox* Combo(QWidget* page, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(page);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

// A plain edit without the decimal key filter; fields that take a decimal number are made by
// FloatEdit instead.
QLineEdit* Edit(QWidget* page, const char* name)
{
    auto* e = new QLineEdit(page);
    e->setObjectName(QLatin1String(name));
    return e;
}

// The range also bounds values set by the program: setValue with a number outside it takes the
// nearest end, so a stored value out of range is shown as that end.
QSpinBox* Spin(QWidget* page, const char* name, int min, int max)
{
    auto* s = new QSpinBox(page);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    return s;
}

QPushButton* Button(QWidget* page, const char* name, const char* caption)
{
    auto* b = new QPushButton(T(caption), page);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The widgets one after the other in the row or column.
void AddAll(QBoxLayout* l, std::initializer_list<QWidget*> widgets)
{
    for (QWidget* w : widgets)
        l->addWidget(w);
}

// Fields take the free width of the row unless their size policy is fixed, so edits and combos
// line up at the same right edge.
QFormLayout* Form(QWidget* page)
{
    auto* f = new QFormLayout(page);
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    f->setLabelAlignment(Qt::AlignLeft);
    return f;
}

QLabel* Label(QWidget* parent, const char* caption)
{
    return new QLabel(T(caption), parent);
}

// An edit named as its member, in a row of the form under its caption.
QLineEdit* EditRow(QFormLayout* form, QWidget* parent, const char* name, const char* caption)
{
    // The edit is made with the group or page as its parent, the same widget that carries the
    // form, so the layout has no need to move it to another owner.
    QLineEdit* e = Edit(parent, name);
    form->addRow(Label(parent, caption), e);
    return e;
}

// The size combo of the label fonts: 1 to 50, then the larger steps.
QStringList LabelSizes()
{
    // Past 50 the index no longer follows the size: 50 is at index 49, but 55 is at 50 and 60 at
    // 51. Code that uses this combo must therefore go by the item's text, as SelectElFont and the
    // size handler do.
    QStringList r = Numbers(1, 50);
    for (int s : {55, 60, 65, 70, 75, 80, 90, 100, 110, 120, 130, 140, 150})
        r << QString::number(s);
    return r;
}

// The kinds whose label font the page sets, in the page's order; each row shows the kind's caption.
const TObjType kObjFontKinds[] = {obPotr, obKotel, obCTP, obPNS, obReservuar, obZad, obRegul, obTKam, obShaiba,
    obPipeLab, obPeremuchka, obSchetchik, obKadastr};

// Rows of the windows grid, in the order of section "WindMonitors".
const char* const kWindowKinds[] = {"Исходные", "Результаты", "Теплопотери", "Отчеты и запросы", "Энергоэффективность",
    "Настройки", "Пьезометрический график", "Температурный график", "Печать схемы", "Контура и объекты"};

} // namespace

// ---------------------------------------------------------------------------
// Creation

TParamsForm::TParamsForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ParamsForm"));
    setWindowTitle(QStringLiteral("Настройки"));
    // The colour buttons of the pages ask for a colour through this member. It takes the current
    // colour by reference and changes it in place; its callers read false as no choice made and
    // leave their colour as it was.
    ColorChooser = [](QColor& c, QWidget* parent) { return ChooseColor(c, parent); };

    PagesTreeView = new QTreeWidget(this);
    PagesTreeView->setObjectName(QStringLiteral("PagesTreeView"));
    PagesTreeView->setHeaderHidden(true);
    ParamsPages = new QStackedWidget(this);
    ParamsPages->setObjectName(QStringLiteral("ParamsPages"));
    for (int i = 0; i < PageCount; ++i) {
        const TNodeDef& d = kNodes[i];
        // A top node hangs on the tree itself, a child on the node made earlier for its parent.
        // Appending to fNodes in table order is what lets PagesTreeViewChange turn a node back
        // into its page number.
        auto* node = d.Parent < 0 ? new QTreeWidgetItem(PagesTreeView) : new QTreeWidgetItem(fNodes[d.Parent]);
        node->setText(0, T(d.Text));
        fNodes << node;
    }
    PagesTreeView->expandAll();
    // Done after expandAll, so that the indented child captions count in the width; the 40 added
    // pixels keep the widest caption clear of the frame.
    PagesTreeView->resizeColumnToContents(0);
    PagesTreeView->setMinimumWidth(PagesTreeView->columnWidth(0) + 40);

    // The builders stand in the order of kNodes, and the stack numbers its pages in the order they
    // are added, so the index of a page in the stack equals its row in the table. A swapped pair
    // would show one page under the other's node.
    QWidget* (TParamsForm::*builders[PageCount])() = {&TParamsForm::BuildWorkSpace, &TParamsForm::BuildRastr,
        &TParamsForm::BuildVector, &TParamsForm::BuildRaschet, &TParamsForm::BuildPoteriRaschet,
        &TParamsForm::BuildDrain, &TParamsForm::BuildOtobrazh, &TParamsForm::BuildFonts, &TParamsForm::BuildColors,
        &TParamsForm::BuildDefParams, &TParamsForm::BuildTeploPoteri, &TParamsForm::BuildWindows,
        &TParamsForm::BuildPrint, &TParamsForm::BuildExpImp, &TParamsForm::BuildEnergy, &TParamsForm::BuildElements,
        &TParamsForm::BuildTables, &TParamsForm::BuildUpdate};
    // Each builder returns a page without a parent and addWidget makes the stack its owner. All
    // pages have to exist before the filling below, because the Fill methods use the controls
    // without testing the pointers.
    for (auto build : builders)
        ParamsPages->addWidget((this->*build)());

    CancelBtn = Button(this, "CancelBtn", "Отмена");
    OkBtn = Button(this, "OkBtn", "Готово");
    ApplyBtn = Button(this, "ApplyBtn", "Применить");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(ApplyBtn);
    buttons->addWidget(CancelBtn);
    auto* body = new QHBoxLayout;
    body->addWidget(PagesTreeView);
    body->addWidget(ParamsPages, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(body, 1);
    all->addLayout(buttons);

    // Both buttons run one handler and differ only in its argument: 0 for Готово, 1 for Применить.
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(0); });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { OkBtnClick(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // Connected before the first SelectPage, so the opening page also passes through
    // PagesTreeViewChange, which switches the stack and marks the page.
    connect(PagesTreeView, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* node) { PagesTreeViewChange(node); });

    // Centred on the monitor chosen for this dialog.
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int monitor = ParamSet.WindMonitors.Params;
    // A monitor number that does not exist now leaves the placement to Qt. Otherwise half of the
    // free space goes on each side: on a monitor that starts at 1920 and is 1920 wide, a dialog
    // 800 wide goes to 1920 + 560 = 2480.
    if (monitor >= 0 && monitor < screens.size()) {
        const QRect m = screens[monitor]->geometry();
        const QSize s = sizeHint();
        move(m.left() + (m.width() - s.width()) / 2, m.top() + (m.height() - s.height()) / 2);
    }

    // Opened before the filling, as FillControls reads the grid type and the saved-position flags
    // straight from this file rather than from ParamSet. The dialog holds it for its whole life,
    // since the position reset and Cancel use it too.
    SettingsIni = std::make_unique<TIniFile>(ActiveSettingsFileName());
    // From here to the matching false the change handlers that test the flag do nothing. Without
    // it, ticking the raster boxes one at a time would send half-filled flags to the underlay
    // service.
    fFilling = true;
    FillControls();
    FillWindowsGrid();
    FillIsolations();
    FillTipTrubu();
    FillNetworkTemps();
    // Storing the raster settings as the common default needs access level 2 to fn_Rastr; with any
    // other level the button is both disabled and hidden.
    const bool fullRastr = GetAccess(QStringLiteral("fn_Rastr")) == 2;
    BgndToNullSB->setEnabled(fullRastr);
    BgndToNullSB->setVisible(fullRastr);
    // Builds the colour tree. Its categories and rows must keep the order of ColElements and
    // ColorsArr, because the colour handlers find a colour by the position of its item.
    FillColorCategories(ColorsCatBtn);
    // The update settings come from the settings file with the defaults meant for this dialog,
    // which fill in where the file gives no value.
    const TFtpUpdateParams ftp = ReadFtpUpdateParams(*SettingsIni, TFtpDefaults::Dialog);
    DoUpdateCB->setChecked(ftp.DoUpdate);
    FtpHostEdit->setText(ftp.Host);
    FtpUserEdit->setText(ftp.User);
    FtpPasswordEdit->setText(ftp.Password);
    FtpPathEdit->setText(ftp.Path);
    FtpFileNameEdit->setText(ftp.FileName);
    FtpPortEdit->setText(QString::number(ftp.Port));
    fFilling = false;

    // One entry for each page, not yet changed and with the caption used in messages. The list
    // must be full before SelectPage, because PagesTreeViewChange writes into it by page number.
    for (int i = 0; i < PageCount; ++i)
        fChangedPages << TChangedPage {false, PageCaption(i), true};
    SelectPage(pgWorkSpace);
    FillVectFiles();
}

TParamsForm::~TParamsForm() = default;

// A top page is named by its own text, a child by its parent's and its own: page 7 gives
// "Отображение -> Шрифты". Only one level of parent is looked up, which fits a table where each
// parent is a top node.
QString TParamsForm::PageCaption(int page) const
{
    const TNodeDef& d = kNodes[page];
    return d.Parent < 0 ? T(d.Text) : T(kNodes[d.Parent].Text) + QStringLiteral(" -> ") + T(d.Text);
}

// Reloads the raster files and both font lists each time the program shows the dialog, so font
// edits left unsaved from an earlier showing are replaced by the stored values.
void TParamsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Reloading then would throw away font edits the user is in the middle of.
    if (event->spontaneous())
        return;
    FillBgndFilesGrid();
    FillElFonts();
    LoadKontFonts();
}

// Makes an edit that accepts only the characters of a decimal number. Being in fFloatEdits is what
// makes eventFilter check its keys; the filter alone would let everything through. The edit has no
// parent until a layout row takes it in, so a caller must add it to one.
QLineEdit* TParamsForm::FloatEdit(const QString& name)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->installEventFilter(this);
    fFloatEdits << e;
    return e;
}

// One filter serves three sorts of edits: decimal ones by key press, the raster grid's by loss of
// focus, and the zoom step by key release. Returning true swallows the event, so the edit never
// sees the key.
bool TParamsForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::KeyPress && fFloatEdits.contains(edit)) {
        // A decimal edit takes digits, '-', and either separator as the system's one.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without text, such as the arrows, and control characters, such as Backspace, Enter
        // or Ctrl+C, must reach the edit, or it could not be navigated or corrected.
        if (text.isEmpty() || text.at(0) < QLatin1Char(' '))
            return false;
        const QChar c = text.at(0);
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            // Inserted by hand at the cursor, replacing a selection as typing would, and the key
            // itself is swallowed; otherwise the typed character would appear as well. On a system
            // with a decimal comma, 1.5 typed with a point becomes 1,5.
            edit->insert(QString(LocaleDecimalSeparator()));
            return true;
        }
        // True for everything except a digit or a minus, which drops the key. This looks at single
        // characters only; whether the whole text is a number is not decided here.
        return !(c.isDigit() || c == QLatin1Char('-'));
    }
    // Leaving a raster field hands it to RasterEditExit. The event still goes on to the base
    // class, so the edit finishes its own loss of focus.
    if (edit && event->type() == QEvent::FocusOut && fRasterEdits.contains(edit))
        RasterEditExit(edit);
    // Checked on release because the character is in the text by then. Empty text and a lone minus
    // are let through as the start of a number; 12a is cut back to 12.
    if (edit && edit == dScaleEdit && event->type() == QEvent::KeyRelease) {
        // While typed, the zoom step stays an integer: a character that breaks it goes.
        const QString t = edit->text();
        int v = 0;
        if (!t.isEmpty() && t != QLatin1String("-") && !TIniFile::ParseInteger(t, v))
            edit->setText(t.left(t.size() - 1));
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Pages

QWidget* TParamsForm::BuildWorkSpace()
{
    // Made without a parent, as in the other builders: the constructor hands the returned page to
    // the stack, which then owns it and everything on it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsWorkSpace"));
    auto* v = new QVBoxLayout(page);
    auto* grid = new QGroupBox(QStringLiteral("Сетка"), page);
    auto* gf = Form(grid);
    // The index is the stored grid type: 0 no grid, 1 metres, 2 pixels. A new kind must go at the
    // end, or settings files already written would mean another one.
    GridCBox = Combo(grid, "GridCBox", {T("Не отборажать"), T("В метрах"), T("В пикселях")});
    GridScaleEdit = FloatEdit(QStringLiteral("GridScaleEdit"));
    StepXEdit = FloatEdit(QStringLiteral("StepXEdit"));
    StepYEdit = FloatEdit(QStringLiteral("StepYEdit"));
    StepXLabel = Label(grid, "Шаг по горизонтали (Пикс)");
    StepYLabel = Label(grid, "Шаг по вертикали (Пикс)");
    // Index and number of digits are the same here, so FillControls sets the stored value directly
    // as the index.
    KolZnakCBox = Combo(grid, "KolZnakCBox", Numbers(0, 3));
    LinesCB = Check(grid, "LinesCB", "Линейки");
    gf->addRow(Label(grid, "Сетка"), GridCBox);
    gf->addRow(Label(grid, "Масштаб (М / Пикс)"), GridScaleEdit);
    gf->addRow(StepXLabel, StepXEdit);
    gf->addRow(StepYLabel, StepYEdit);
    gf->addRow(Label(grid, "Кол-во знаков"), KolZnakCBox);
    gf->addRow(LinesCB);
    v->addWidget(grid);
    auto* size = new QGroupBox(QStringLiteral("Размер поля"), page);
    auto* sf = Form(size);
    HorzRangeEdit = EditRow(sf, size, "HorzRangeEdit", "По горизонтали");
    VertRangeEdit = EditRow(sf, size, "VertRangeEdit", "По вертикали");
    v->addWidget(size);
    auto* nav = new QGroupBox(QStringLiteral("Навигатор"), page);
    auto* nf = Form(nav);
    NavigatorSizeEdit = EditRow(nf, nav, "NavigatorSizeEdit", "Ширина/Высота, Пикс.");
    v->addWidget(nav);
    SchemaCB = Check(page, "SchemaCB", "Схема");
    VectorCB = Check(page, "VectorCB", "Векторная подложка");
    ChangeKonturCTPCB = Check(page, "ChangeKonturCTPCB", "Автопереход в контур источника ЦТП");
    AutoActiveIstokCB = Check(page, "AutoActiveIstokCB", "Автоматическая активация источника");
    AddAll(v, {SchemaCB, VectorCB, ChangeKonturCTPCB, AutoActiveIstokCB});
    v->addStretch();
    // The step units follow the grid's kind.
    connect(GridCBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        // With no grid, or with nothing selected, the labels keep the last unit, as the step has
        // no meaning then. Index 1 puts (М) after both captions, index 2 puts (Пикс).
        if (i == 1 || i == 2) {
            const QString unit = i == 1 ? QStringLiteral("(М)") : QStringLiteral("(Пикс)");
            StepXLabel->setText(QStringLiteral("Шаг по горизонтали ") + unit);
            StepYLabel->setText(QStringLiteral("Шаг по вертикали ") + unit);
        }
    });
    return page;
}

// The raster page works partly at once and partly on saving: the three flags and the line colour
// go to the underlay service as soon as they change, while the numbers wait in their edits.
QWidget* TParamsForm::BuildRastr()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsRastrPodl"));
    auto* v = new QVBoxLayout(page);
    auto* grid = new QGroupBox(QStringLiteral("Сетка подложки"), page);
    auto* gf = new QGridLayout(grid);
    BgndGridColsEd = Edit(grid, "BgndGridColsEd");
    BgndGridRowsEd = Edit(grid, "BgndGridRowsEd");
    BgndGridHeightEd = Edit(grid, "BgndGridHeightEd");
    BgndGridWidthEd = Edit(grid, "BgndGridWidthEd");
    XRastrEdit = Edit(grid, "XRastrEdit");
    YRastrEdit = Edit(grid, "YRastrEdit");
    BgndGridisVisibleCB = Check(grid, "BgndGridisVisibleCB", "Отображать");
    BgndGridisNumersCB = Check(grid, "BgndGridisNumersCB", "Нумерация");
    IsVisPodlCB = Check(grid, "IsVisPodlCB", "Отображать подложку");
    BgndGridColorSh = Button(grid, "BgndGridColorSh", "Цвет линий");
    gf->addWidget(Label(grid, "Столбцов"), 0, 0);
    gf->addWidget(BgndGridColsEd, 0, 1);
    gf->addWidget(Label(grid, "Рядов"), 1, 0);
    gf->addWidget(BgndGridRowsEd, 1, 1);
    gf->addWidget(Label(grid, "Высота ячейки"), 0, 2);
    gf->addWidget(BgndGridHeightEd, 0, 3);
    gf->addWidget(Label(grid, "Ширина ячейки"), 1, 2);
    gf->addWidget(BgndGridWidthEd, 1, 3);
    gf->addWidget(Label(grid, "Смещение X"), 2, 0);
    gf->addWidget(XRastrEdit, 2, 1);
    gf->addWidget(Label(grid, "Смещение Y"), 2, 2);
    gf->addWidget(YRastrEdit, 2, 3);
    gf->addWidget(BgndGridisVisibleCB, 3, 0);
    gf->addWidget(BgndGridisNumersCB, 3, 1);
    gf->addWidget(IsVisPodlCB, 3, 2);
    gf->addWidget(BgndGridColorSh, 3, 3);
    v->addWidget(grid);
    BgndFilesGrid = new TXSGridPro(page);
    BgndFilesGrid->setObjectName(QStringLiteral("BgndFilesGrid"));
    // Eight columns, the last of which holds the file's Id and is hidden below. The hidden column
    // ties a row to its record, so a new column has to leave the indexes 6 and 7 where the
    // settings below expect them.
    BgndFilesGrid->SetColCount(8);
    BgndFilesGrid->SetCaptions(
        {T("Путь"), T("Столбец"), T("Строка"), T("Хо"), T("Уо"), T("Масштаб"), T("Видимый"), QStringLiteral("Id")});
    BgndFilesGrid->ColAttr(6)->SetColType(ctLogical);
    BgndFilesGrid->ColAttr(7)->SetVisible(false);
    BgndFilesGrid->SetColWidths(0, 220);
    v->addWidget(BgndFilesGrid, 1);
    connect(BgndFilesGrid, &TXSGridPro::CaptionClick, this,
        [this](TXSGridPro*, int col) { BgndFilesGridCaptionClick(col); });
    auto* fit = new QHBoxLayout;
    FitGridToWHSB = Button(page, "FitGridToWHSB", "Ячейка по размеру файла");
    FitGridToHWScaleSB = Button(page, "FitGridToHWScaleSB", "Ячейка по размеру файла с масштабом");
    FitScaleToGridSB = Button(page, "FitScaleToGridSB", "Масштаб файлов по ячейке");
    RastMeshSB = Button(page, "RastMeshSB", "Назначение файлов вручную");
    AddAll(fit, {FitGridToWHSB, FitGridToHWScaleSB, FitScaleToGridSB, RastMeshSB});
    fit->addStretch();
    v->addLayout(fit);
    auto* h = new QHBoxLayout;
    BgndFileNewSB = Button(page, "BgndFileNewSB", "Новый");
    BgndFileEditSB = Button(page, "BgndFileEditSB", "Изменить");
    BgndFileDelSB = Button(page, "BgndFileDelSB", "Удалить");
    BgndFileDelAllSB = Button(page, "BgndFileDelAllSB", "Удалить все");
    h->addWidget(BgndFileNewSB);
    h->addWidget(BgndFileEditSB);
    h->addWidget(BgndFileDelSB);
    h->addWidget(BgndFileDelAllSB);
    BgndFromNullSB = Button(page, "BgndFromNullSB", "Загрузить");
    BgndToNullSB = Button(page, "BgndToNullSB", "Сохранить");
    h->addWidget(BgndFromNullSB);
    h->addWidget(BgndToNullSB);
    h->addStretch();
    v->addLayout(h);
    // Only the four grid dimensions react to losing focus. FillRastrGrid keeps the last filled
    // number of each in its tag property; the two offset edits are outside this list and have
    // none.
    for (QLineEdit* e : {BgndGridColsEd, BgndGridRowsEd, BgndGridHeightEd, BgndGridWidthEd}) {
        e->installEventFilter(this);
        fRasterEdits << e;
    }
    auto pushFlags = [this] {
        if (fFilling)
            return;
        // Reads the whole record, changes three flags and writes it back, so the dimensions,
        // offsets and line colour already in the service survive. The edits' numbers are
        // deliberately not taken from the page here.
        IUnderlaySettings& u = Service<IUnderlaySettings>();
        TRasterGridInfo g = u.RasterGrid();
        g.GridVisible = BgndGridisVisibleCB->isChecked();
        g.Numbers = BgndGridisNumersCB->isChecked();
        g.Visible = IsVisPodlCB->isChecked();
        u.SetRasterGrid(g);
    };
    for (QCheckBox* c : {BgndGridisVisibleCB, BgndGridisNumersCB, IsVisPodlCB})
        connect(c, &QCheckBox::toggled, this, pushFlags);
    // The starting colour is taken from the service rather than from the button, and the new one
    // is put back into the same record, leaving its other fields alone. A cancelled choice changes
    // neither the button nor the service.
    connect(BgndGridColorSh, &QPushButton::clicked, this, [this] {
        IUnderlaySettings& u = Service<IUnderlaySettings>();
        TRasterGridInfo g = u.RasterGrid();
        QColor c = ColorToQColor(g.LineColor);
        if (!ColorChooser(c, this))
            return;
        g.LineColor = QColorToColor(c);
        ShowColorButton(BgndGridColorSh, g.LineColor);
        u.SetRasterGrid(g);
    });
    connect(BgndFileNewSB, &QPushButton::clicked, this, [this] { BgndFileNewSBClick(); });
    connect(BgndFileEditSB, &QPushButton::clicked, this, [this] { BgndFileEditSBClick(); });
    connect(FitGridToWHSB, &QPushButton::clicked, this, [this] { FitGridToWHSBClick(); });
    connect(FitGridToHWScaleSB, &QPushButton::clicked, this, [this] { FitGridToHWScaleSBClick(); });
    connect(FitScaleToGridSB, &QPushButton::clicked, this, [this] { FitScaleToGridSBClick(); });
    connect(RastMeshSB, &QPushButton::clicked, this, [this] { RastMeshSBClick(); });
    connect(BgndFileDelSB, &QPushButton::clicked, this, [this] { BgndFileDelSBClick(); });
    connect(BgndFileDelAllSB, &QPushButton::clicked, this, [this] { BgndFileDelAllSBClick(); });
    connect(BgndFromNullSB, &QPushButton::clicked, this, [this] {
        if (!Request(QStringLiteral("Скачать настройки подложки заданные \"по умолчанию\"! Продолжить?")))
            return;
        Service<IUnderlaySettings>().LoadDefaultRaster();
        // The page shows what was loaded, so that a later "Сохранить" does not write the old
        // values back over it.
        fFilling = true;
        // The flag around this call matters: ticking the first box would run pushFlags, which
        // would read the other two boxes still in their old state and write them over the settings
        // just loaded.
        FillRastrGrid();
        fFilling = false;
        FillBgndFilesGrid();
    });
    connect(BgndToNullSB, &QPushButton::clicked, this, [this] {
        if (!Request(QStringLiteral("Записать текущие настройки подложки как \"по умолчанию\"! Продолжить?")))
            return;
        // The page goes through SaveRastr before the defaults are stored, so what the user sees in
        // the edits is taken into account and not just what was last applied.
        SaveRastr();
        Service<IUnderlaySettings>().SaveDefaultRaster();
    });
    return page;
}

// The vector page: the file combo on top, the current file's scale and offsets under it and the
// layers below. Changes go through the buttons and clicks on the layer list.
QWidget* TParamsForm::BuildVector()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsVektPodl"));
    auto* v = new QVBoxLayout(page);
    auto* files = new QGroupBox(QStringLiteral("Файл подложки"), page);
    auto* ff = new QGridLayout(files);
    VectFileCBox = Combo(files, "VectFileCBox", {});
    VectFileCBox->setToolTip(QStringLiteral("Текущий файл векторной подложки"));
    ShowVectorPodlCB = Check(files, "ShowVectorPodlCB", "отображать");
    VectScaleEdit = Edit(files, "VectScaleEdit");
    VectXOffSetEdit = Edit(files, "VectXOffSetEdit");
    VectYOffSetEdit = Edit(files, "VectYOffSetEdit");
    // These three only show the values of the current file; typing in them is blocked, and
    // changing them is left to the edit button.
    for (QLineEdit* e : {VectScaleEdit, VectXOffSetEdit, VectYOffSetEdit})
        e->setReadOnly(true);
    AddVektFileBtn = Button(files, "AddVektFileBtn", "Добавить новый файл");
    EditVectFileBtn = Button(files, "EditVectFileBtn", "Редактировать текущий файл файл");
    DellVektFileBtn = Button(files, "DellVektFileBtn", "Удалить выбранный файл");
    ff->addWidget(VectFileCBox, 0, 0, 1, 5);
    ff->addWidget(ShowVectorPodlCB, 0, 5);
    ff->addWidget(Label(files, "Масштаб"), 1, 0);
    ff->addWidget(VectScaleEdit, 1, 1);
    ff->addWidget(Label(files, "гор."), 1, 2);
    ff->addWidget(VectXOffSetEdit, 1, 3);
    ff->addWidget(Label(files, "верт."), 1, 4);
    ff->addWidget(VectYOffSetEdit, 1, 5);
    auto* fb = new QHBoxLayout;
    fb->addWidget(AddVektFileBtn);
    fb->addWidget(EditVectFileBtn);
    fb->addWidget(DellVektFileBtn);
    ff->addLayout(fb, 2, 0, 1, 6);
    v->addWidget(files);
    VectLayersLV = new QTreeWidget(page);
    VectLayersLV->setObjectName(QStringLiteral("VectLayersLV"));
    VectLayersLV->setRootIsDecorated(false);
    VectLayersLV->setHeaderLabels({T("Имя"), T("Вид."), T("Блок."), T("Цвет")});
    VectLayersLV->setColumnWidth(0, 150);
    v->addWidget(VectLayersLV, 1);
    // The activated signal comes only from a choice by the user, so filling the combo or setting
    // its index from code does not run the handler.
    connect(VectFileCBox, &QComboBox::activated, this, [this] { VectFileCBoxChange(); });
    connect(AddVektFileBtn, &QPushButton::clicked, this, [this] { AddVektFileBtnClick(); });
    connect(EditVectFileBtn, &QPushButton::clicked, this, [this] { EditVectFileBtnClick(); });
    connect(DellVektFileBtn, &QPushButton::clicked, this, [this] { DellVektFileBtnClick(); });
    connect(VectLayersLV, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        // The click handler wants a horizontal position instead of a column number. One pixel
        // inside the left edge of the clicked column stands for the column, also after the header
        // was resized or scrolled.
        const int x = VectLayersLV->header()->sectionViewportPosition(column) + 1;
        VectLayersLVClick(VectLayersLV->indexOfTopLevelItem(item), x);
    });
    return page;
}

// The indexes of both combos on this page carry meaning: DispCBox uses 0 for the design data and 1
// for the actual data, and CalcIstsCBox takes the stored number as its index.
QWidget* TParamsForm::BuildRaschet()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsRaschet"));
    auto* f = Form(page);
    LetRezhimCB = Check(page, "LetRezhimCB", "Летний режим");
    MainAndPodporCB = Check(page, "MainAndPodporCB", "Объединение основной и подпорной шайб");
    CalcIstsCBox = Combo(page, "CalcIstsCBox", {T("активного"), T("с питаемыми"), T("выделенных")});
    OldElevMethodCBox = Check(page, "OldElevMethodCBox", "Расчет элеваторов без шайб");
    MaxNaporEdit = FloatEdit(QStringLiteral("MaxNaporEdit"));
    MinSoploEdit = FloatEdit(QStringLiteral("MinSoploEdit"));
    MinShaibaEdit = FloatEdit(QStringLiteral("MinShaibaEdit"));
    TempHolZEdit = FloatEdit(QStringLiteral("TempHolZEdit"));
    TempHolLEdit = FloatEdit(QStringLiteral("TempHolLEdit"));
    UseTempGVSobrCBox = Check(page, "UseTempGVSobrCBox", "Темп-ра на выходе из подогревателя ГВС, °С");
    TempGVSobrEdit = FloatEdit(QStringLiteral("TempGVSobrEdit"));
    AskParamsCB = Check(page, "AskParamsCB", "Запрос параметров перед расчетом");
    DolPoterEdit = FloatEdit(QStringLiteral("DolPoterEdit"));
    ParentKontParamsCB = Check(page, "ParentKontParamsCB", "Параметры родительского контура");
    TochnostEdit = FloatEdit(QStringLiteral("TochnostEdit"));
    DispCBox = Combo(page, "DispCBox", {T("проектные"), T("фактические")});
    MaxNaporObrEdit = FloatEdit(QStringLiteral("MaxNaporObrEdit"));
    f->addRow(Label(page, "Расчет"), CalcIstsCBox);
    f->addRow(Label(page, "Точность расчета, т/ч"), TochnostEdit);
    f->addRow(Label(page, "Доля потерь от местных сопротивлений, %"), DolPoterEdit);
    f->addRow(LetRezhimCB);
    f->addRow(MainAndPodporCB);
    f->addRow(OldElevMethodCBox);
    f->addRow(Label(page, "Макс. напор срезаемый соплом, м"), MaxNaporEdit);
    f->addRow(Label(page, "Мин. диаметр сопла, мм"), MinSoploEdit);
    f->addRow(Label(page, "Мин. диаметр шайбы, мм"), MinShaibaEdit);
    f->addRow(Label(page, "Темп-ра холодной воды в отопительный период, °С"), TempHolZEdit);
    f->addRow(Label(page, "Темп-ра холодной воды в летний период, °С"), TempHolLEdit);
    // The checkbox takes the place of the row's label, so one line holds both the switch and the
    // temperature it switches.
    f->addRow(UseTempGVSobrCBox, TempGVSobrEdit);
    f->addRow(Label(page, "Максимальный напор в обратной магистрали для потребителя"), MaxNaporObrEdit);
    f->addRow(Label(page, "Данные в расчет"), DispCBox);
    f->addRow(AskParamsCB);
    f->addRow(ParentKontParamsCB);
    // Each box switches its own edit. The toggled signal comes only when the state really changes,
    // so an unticked box that is filled as unticked sends nothing; FillControls therefore sets the
    // enabled state of both edits itself.
    connect(OldElevMethodCBox, &QCheckBox::toggled, MaxNaporEdit, &QWidget::setEnabled);
    connect(UseTempGVSobrCBox, &QCheckBox::toggled, TempGVSobrEdit, &QWidget::setEnabled);
    return page;
}

// Builds the settings for the heat-loss calculation and, at the bottom, the temperatures of the
// active network type. The second part is filled by FillNetworkTemps from the server, not from
// ParamSet.
QWidget* TParamsForm::BuildPoteriRaschet()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsPoteriRaschet"));
    auto* v = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    SolveNormCB = Check(page, "SolveNormCB", "Нормативные");
    SolveRasCB = Check(page, "SolveRasCB", "Расчетные");
    SetTempCB = Check(page, "SetTempCB", "Задать температуры, °С");
    PoteriTypeCBox = Combo(page, "PoteriTypeCBox", {T("Нормативные"), T("Расчетные"), T("Фактические")});
    TPTochnostEdit = FloatEdit(QStringLiteral("TPTochnostEdit"));
    PadTempCB = Check(page, "PadTempCB", "Расчеты с учетом падения температуры");
    UchVvodEdit = Edit(page, "UchVvodEdit");
    DolMasRashEdit = FloatEdit(QStringLiteral("DolMasRashEdit"));
    UseDiamsCB = Check(page, "UseDiamsCB", "Использовать ближайший диаметр ");
    TPNullRashCB = Check(page, "TPNullRashCB", "С учетом расходов");
    auto* recalc = new QGroupBox(QStringLiteral("Пересчитывать к текущей температуре"), page);
    auto* rh = new QHBoxLayout(recalc);
    rh->addWidget(SolveNormCB);
    rh->addWidget(SolveRasCB);
    v->addWidget(recalc);
    f->addRow(Label(page, "Используемые теплопотери"), PoteriTypeCBox);
    f->addRow(Label(page, "Точность компенсации, %"), TPTochnostEdit);
    f->addRow(Label(page, "Год ввода трубопровода (по умолчанию)"), UchVvodEdit);
    f->addRow(Label(page, "Доля массового расхода теплоносителя, теряемого подающим трубопроводом"), DolMasRashEdit);
    f->addRow(PadTempCB);
    f->addRow(UseDiamsCB);
    f->addRow(TPNullRashCB);
    f->addRow(SetTempCB);
    v->addLayout(f);
    // A group of its own, so that FillNetworkTemps can disable all five temperatures with one call
    // when no network type is active.
    NetTempGroup = new QGroupBox(QStringLiteral("Температуры активного типа сети"), page);
    NetTempGroup->setObjectName(QStringLiteral("NetTempGroup"));
    auto* g = new QGridLayout(NetTempGroup);
    NetTypeLabel = new QLabel(NetTempGroup);
    NetTypeLabel->setObjectName(QStringLiteral("NetTypeLabel"));
    g->addWidget(NetTypeLabel, 0, 0, 1, 5);
    PTempEdit = FloatEdit(QStringLiteral("PTempEdit"));
    OTempEdit = FloatEdit(QStringLiteral("OTempEdit"));
    TempVozEdit = FloatEdit(QStringLiteral("TempVozEdit"));
    TempHVEdit = FloatEdit(QStringLiteral("TempHVEdit"));
    TempGruntNetEdit = FloatEdit(QStringLiteral("TempGruntNetEdit"));
    const char* caps[] = {"под.", "обр.", "воздух", "хол. вода", "грунт"};
    QLineEdit* edits[] = {PTempEdit, OTempEdit, TempVozEdit, TempHVEdit, TempGruntNetEdit};
    // The two arrays run in parallel: caption i goes in row 1 and edit i in row 2 of the same
    // column. An added temperature needs an entry in both, the loop's bound raised and the
    // header's span of five columns widened.
    for (int i = 0; i < 5; ++i) {
        g->addWidget(Label(NetTempGroup, caps[i]), 1, i);
        g->addWidget(edits[i], 2, i);
    }
    v->addWidget(NetTempGroup);
    v->addStretch();
    return page;
}

QWidget* TParamsForm::BuildDrain()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("DrainTS"));
    auto* f = Form(page);
    // Only the accuracy is a decimal edit with the key filter; the temperature and the particle
    // count below are plain edits.
    DrainTochnostEdit = FloatEdit(QStringLiteral("DrainTochnostEdit"));
    f->addRow(Label(page, "Точность расчета, т/ч"), DrainTochnostEdit);
    DrainTemperEdit = EditRow(f, page, "DrainTemperEdit", "Усредненная температура потока,  °С");
    DrainPartsEdit = EditRow(f, page, "DrainPartsEdit", "Количество взвешенных частиц, мг/л");
    return page;
}

// The display page. The items of PotrNameCBox stand in the order of the stored name type, and the
// opacity controls at the end act on the main window without touching ParamSet.
QWidget* TParamsForm::BuildOtobrazh()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsOtobrazh"));
    auto* f = Form(page);
    ViewAllKontursCB = Check(page, "ViewAllKontursCB", "Режим отображения по всем контурам");
    PotrNameCBox =
        Combo(page, "PotrNameCBox", {T("Краткое наименование"), T("Полное наименование"), T("Абонентский номер")});
    PotrNameCBox->setToolTip(QStringLiteral("Параметр вступает в силу только после перезагрузки программы"));
    UdPot0Edit = FloatEdit(QStringLiteral("UdPot0Edit"));
    UdPot1Edit = FloatEdit(QStringLiteral("UdPot1Edit"));
    UdPot2Edit = FloatEdit(QStringLiteral("UdPot2Edit"));
    KonturAutoPosCB = Check(page, "KonturAutoPosCB", "Позиционирование на выбранном контуре");
    SetLoadRegimsCB = Check(page, "SetLoadRegimsCB", "Включать режимы отображения при загрузке");
    ObjectViewModeCB = Check(page, "ObjectViewModeCB", "Режимы отображения по всему объекту");
    KontLevelsCB = Check(page, "KontLevelsCB", "раскрашивать по уровням вложенности");
    AlphaBlendCBox = Check(page, "AlphaBlendCBox", "Прозрачность");
    AlphaBlendEdit = Edit(page, "AlphaBlendEdit");
    AlphaBlendEdit->setText(QStringLiteral("255"));
    f->addRow(Label(page, "Наименование потребителей"), PotrNameCBox);
    f->addRow(Label(page, "Удельные потери напора, мм/м: граница 1"), UdPot0Edit);
    f->addRow(Label(page, "граница 2"), UdPot1Edit);
    f->addRow(Label(page, "граница 3"), UdPot2Edit);
    f->addRow(ViewAllKontursCB);
    f->addRow(KonturAutoPosCB);
    f->addRow(SetLoadRegimsCB);
    f->addRow(ObjectViewModeCB);
    f->addRow(KontLevelsCB);
    f->addRow(AlphaBlendCBox, AlphaBlendEdit);
    // Translucency of the main window, at once and for this session only.
    connect(AlphaBlendCBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!MainCForm)
            return;
        // The number is read when the box is toggled. 128 gives 128 / 255, about 0.5; 300 is cut
        // to 255 and so to full opacity, and text that is no integer counts as 255. Unticking
        // restores 1.0 whatever the edit holds.
        int alpha = 255;
        if (!TIniFile::ParseInteger(AlphaBlendEdit->text(), alpha))
            alpha = 255;
        alpha = std::clamp(alpha, 0, 255);
        MainCForm->setWindowOpacity(on ? alpha / 255.0 : 1.0);
    });
    return page;
}

// Two independent editors of the same shape: element kinds above, contour nesting levels below.
// The list's row is the index into fElFontRecs or fKontFontRecs, and the handlers change only
// those copies, so nothing on the scheme changes while the user tries fonts out.
QWidget* TParamsForm::BuildFonts()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsFonts"));
    auto* v = new QVBoxLayout(page);
    auto* el = new QGroupBox(QStringLiteral("Шрифты элементов схемы"), page);
    auto* eh = new QHBoxLayout(el);
    ElFontsCatBtn = new QListWidget(el);
    ElFontsCatBtn->setObjectName(QStringLiteral("ElFontsCatBtn"));
    eh->addWidget(ElFontsCatBtn);
    auto* ef = new QFormLayout;
    ElFontsCB = new QFontComboBox(el);
    ElFontsCB->setObjectName(QStringLiteral("ElFontsCB"));
    ElFontSizeCB = Combo(el, "ElFontSizeCB", LabelSizes());
    // The upper limit is fixed at 250, while the lower one moves with the chosen size, so the
    // maximum can never be set below the size itself.
    MaxSizeSE = Spin(el, "MaxSizeSE", 1, 250);
    ElFontPreview = new QLabel(QStringLiteral("АаБбВвГгФф"), el);
    ElFontPreview->setObjectName(QStringLiteral("ElFontPreview"));
    ElFontPreview->setMinimumHeight(60);
    ef->addRow(Label(el, "Шрифт"), ElFontsCB);
    ef->addRow(Label(el, "Размер"), ElFontSizeCB);
    ef->addRow(Label(el, "Макс. размер"), MaxSizeSE);
    ef->addRow(ElFontPreview);
    eh->addLayout(ef, 1);
    v->addWidget(el);
    auto* kl = new QGroupBox(QStringLiteral("Шрифты уровней вложенности контуров"), page);
    auto* kh = new QHBoxLayout(kl);
    KontFontCatBtn = new QListWidget(kl);
    KontFontCatBtn->setObjectName(QStringLiteral("KontFontCatBtn"));
    kh->addWidget(KontFontCatBtn);
    auto* kf = new QFormLayout;
    KontFontsCB = new QFontComboBox(kl);
    KontFontsCB->setObjectName(QStringLiteral("KontFontsCB"));
    KontFontSizeCB = Combo(kl, "KontFontSizeCB", Numbers(1, 30));
    KontFontColCB = Button(kl, "KontFontColCB", "Цвет");
    KontFontPreview = new QLabel(QStringLiteral("АаБбВвГгФф"), kl);
    KontFontPreview->setObjectName(QStringLiteral("KontFontPreview"));
    KontFontPreview->setMinimumHeight(40);
    NewBtn = Button(kl, "NewBtn", "Добавить");
    NewBtn->setToolTip(QStringLiteral("Добавить настройки для нового уровня вложенности"));
    DelBtn = Button(kl, "DelBtn", "Удалить");
    DelBtn->setToolTip(QStringLiteral("Удалить настройки для последнего уровня вложенности"));
    kf->addRow(Label(kl, "Шрифт"), KontFontsCB);
    kf->addRow(Label(kl, "Размер"), KontFontSizeCB);
    kf->addRow(Label(kl, "Цвет"), KontFontColCB);
    kf->addRow(KontFontPreview);
    auto* kb = new QHBoxLayout;
    kb->addWidget(NewBtn);
    kb->addWidget(DelBtn);
    kf->addRow(kb);
    kh->addLayout(kf, 1);
    v->addWidget(kl);

    // Selecting a row loads its record into the controls; the handlers that follow carry changes
    // the other way, from a control into the record fElFont points to.
    connect(ElFontsCatBtn, &QListWidget::currentRowChanged, this, [this](int row) { SelectElFont(row); });
    connect(ElFontsCB, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        // Skips changes made by SelectElFont itself and those that come before any kind is
        // selected; the second test also keeps -1 from being used as an index.
        if (fFilling || fElFont < 0)
            return;
        fElFontRecs[fElFont].Name = f.family();
        ShowElPreview();
    });
    connect(ElFontSizeCB, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The index is -1 when the stored size is not in the list; the record then keeps that size
        // instead of getting 0.
        if (fFilling || fElFont < 0 || i < 0)
            return;
        fElFontRecs[fElFont].Size = ElFontSizeCB->itemText(i).toInt();
        // Raising the minimum also lifts the value when it lies below. With a maximum of 12 and a
        // new size of 20 the spin box jumps to 20, its valueChanged handler runs and MaxSize
        // becomes 20 too.
        MaxSizeSE->setMinimum(fElFontRecs[fElFont].Size);
        ShowElPreview();
    });
    connect(MaxSizeSE, &QSpinBox::valueChanged, this, [this](int v) {
        if (fFilling || fElFont < 0)
            return;
        fElFontRecs[fElFont].MaxSize = v;
    });
    connect(KontFontCatBtn, &QListWidget::currentRowChanged, this, [this](int row) { SelectKontFont(row); });
    connect(KontFontsCB, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (fFilling || fKontFont < 0)
            return;
        fKontFontRecs[fKontFont].Name = f.family();
        ShowKontPreview();
    });
    connect(KontFontSizeCB, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (fFilling || fKontFont < 0 || i < 0)
            return;
        // This combo runs from 1 to 30 without gaps, so index 9 is size 10 and the text need not
        // be read.
        fKontFontRecs[fKontFont].Size = i + 1;
        ShowKontPreview();
    });
    connect(KontFontColCB, &QPushButton::clicked, this, [this] {
        if (fKontFont < 0)
            return;
        QColor c = ColorToQColor(TColor(fKontFontRecs[fKontFont].Color));
        if (!ColorChooser(c, this))
            return;
        // Kept as an int in the record, the form in which LoadKontFonts reads it from the server,
        // and converted to TColor wherever it is shown.
        fKontFontRecs[fKontFont].Color = int(QColorToColor(c));
        ShowKontPreview();
    });
    connect(NewBtn, &QPushButton::clicked, this, [this] { NewBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    return page;
}

// The category tree on the left, and the current and default colours of the selected row on the
// right. The handlers keep no selection of their own: each takes the tree's current item and turns
// its position into the two indexes of ColElements.
QWidget* TParamsForm::BuildColors()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsColors"));
    auto* h = new QHBoxLayout(page);
    ColorsCatBtn = new QTreeWidget(page);
    ColorsCatBtn->setObjectName(QStringLiteral("ColorsCatBtn"));
    ColorsCatBtn->setHeaderHidden(true);
    ColorsCatBtn->setMinimumWidth(260);
    h->addWidget(ColorsCatBtn, 1);
    auto* f = new QFormLayout;
    ColorShape = Button(page, "ColorShape", "");
    ColorShape->setMinimumSize(60, 30);
    DefColorShape = new QLabel(page);
    DefColorShape->setObjectName(QStringLiteral("DefColorShape"));
    DefColorShape->setMinimumSize(60, 30);
    // A label does not paint its background by itself; without this the palette colour set in
    // ShowColor would not be seen.
    DefColorShape->setAutoFillBackground(true);
    SetDefColorSB = Button(page, "SetDefColorSB", "Цвет по умолчанию");
    SpeedButton3 = Button(page, "SpeedButton3", "По умолчанию");
    f->addRow(Label(page, "Текущий цвет"), ColorShape);
    f->addRow(Label(page, "Цвет по умолчанию"), DefColorShape);
    f->addRow(SetDefColorSB);
    f->addRow(SpeedButton3);
    auto* right = new QVBoxLayout;
    right->addLayout(f);
    right->addStretch();
    h->addLayout(right);
    // Expanding one category collapses the others.
    connect(ColorsCatBtn, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Collapsing the others sends no itemExpanded, so the handler does not call itself again.
        for (int i = 0; i < ColorsCatBtn->topLevelItemCount(); ++i)
            if (ColorsCatBtn->topLevelItem(i) != item)
                ColorsCatBtn->topLevelItem(i)->setExpanded(false);
    });
    connect(ColorsCatBtn, &QTreeWidget::currentItemChanged, this, [this] { ShowColor(); });
    connect(ColorShape, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem* item = ColorsCatBtn->currentItem();
        // An item without a parent is a category heading and has no colour. With the test left
        // out, the next lines would use a null parent.
        if (!item || !item->parent())
            return;
        // The category's position in the tree is the index into ColElements, and the row's
        // position under it the index into ColorsArr. Sorting or filtering the tree would make the
        // button change another colour.
        const int e = ColorsCatBtn->indexOfTopLevelItem(item->parent());
        const int r = item->parent()->indexOfChild(item);
        QColor c = ColorToQColor(ColElements[std::size_t(e)].ColorsArr[r].aColor);
        if (ColorChooser(c, this))
            SetColor(e, r, QColorToColor(c));
    });
    connect(SetDefColorSB, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem* item = ColorsCatBtn->currentItem();
        if (!item || !item->parent())
            return;
        const int e = ColorsCatBtn->indexOfTopLevelItem(item->parent());
        const int r = item->parent()->indexOfChild(item);
        // Goes through SetColor like a chosen colour, so the button, the stored value and the
        // changed mark stay in step.
        SetColor(e, r, ColElements[std::size_t(e)].ColorsArr[r].aDefColor);
    });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] {
        // Resets the colours without asking which row is selected; ShowColor then refreshes the
        // row on screen, or does nothing when a category heading is current.
        ResetSchemColors();
        fColorsChanged = true;
        ShowColor();
    });
    return page;
}

// Default names for new elements and the address separators on the left, other starting values on
// the right.
QWidget* TParamsForm::BuildDefParams()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsDefParams"));
    auto* h = new QHBoxLayout(page);
    auto* names = new QGroupBox(QStringLiteral("Наименования новых элементов"), page);
    auto* nf = Form(names);
    TKnameEdit = EditRow(nf, names, "TKnameEdit", "Тепловая камера");
    UselNameEdit = EditRow(nf, names, "UselNameEdit", "Узел");
    ZadNameEdit = EditRow(nf, names, "ZadNameEdit", "Задвижка");
    RegNameEdit = EditRow(nf, names, "RegNameEdit", "Регулятор");
    ShaibNameEdit = EditRow(nf, names, "ShaibNameEdit", "Шайба");
    PeremNameEdit = EditRow(nf, names, "PeremNameEdit", "Перемычка");
    SchetNameEdit = EditRow(nf, names, "SchetNameEdit", "Счетчик");
    auto* left = new QVBoxLayout;
    left->addWidget(names);
    auto* dev = new QGroupBox(QStringLiteral("Разделители адреса"), page);
    auto* df = Form(dev);
    HouseEdit = EditRow(df, dev, "HouseEdit", "Дом");
    BlockEdit = EditRow(df, dev, "BlockEdit", "Корпус");
    StructureEdit = EditRow(df, dev, "StructureEdit", "Строение");
    VvodEdit = EditRow(df, dev, "VvodEdit", "№ ввода");
    left->addWidget(dev);
    left->addStretch();
    h->addLayout(left);
    auto* rf = new QFormLayout;
    FillUchDlinaCB = Check(page, "FillUchDlinaCB", "Заполнение длины участков");
    ZadInfCB = Check(page, "ZadInfCB", "Задвижка информационная");
    dScaleEdit = Edit(page, "dScaleEdit");
    // This edit is not in fFloatEdits, so the filter leaves its key presses alone and acts only on
    // release, trimming the text to an integer.
    dScaleEdit->installEventFilter(this);
    PezoTypeCBox =
        Combo(page, "PezoTypeCBox", {T("подача и обратка"), T("подача или обратка"), T("подача"), T("обратка")});
    DiamEdit = Edit(page, "DiamEdit");
    rf->addRow(FillUchDlinaCB);
    rf->addRow(ZadInfCB);
    rf->addRow(Label(page, "Масштаб  +/-"), dScaleEdit);
    rf->addRow(Label(page, "Построение пьезометра"), PezoTypeCBox);
    rf->addRow(Label(page, "Диаметр, мм"), DiamEdit);
    auto* right = new QVBoxLayout;
    right->addLayout(rf);
    right->addStretch();
    h->addLayout(right);
    return page;
}

// The heat-loss constants are made from a table, and the edits are kept in TeploPoteriEdits by
// position. FillControls sets them from an array in the same order, so a field added or moved here
// must be added or moved there too.
QWidget* TParamsForm::BuildTeploPoteri()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsTeploPoteri"));
    auto* f = Form(page);
    // In the order of the page's fields; DefIsol sits between TempIsp and PodTolIz.
    const std::pair<const char*, const char*> fields[] = {
        {"VeterEdit", "Усредненная скорость ветра для региона, м/с"},
        {"GruntKoefEdit", "Теплопроводность грунта, Вт/(м·К)"},
        {"GruntTempEdit", "Температура грунта на оси трубы, °С"},
        {"SredTempVozdEdit", "Среднегодовая темп. наружного воздуха, °С"},
        {"KanalShirinaEdit", "Ширина канала, м"},
        {"KanalVisotaEdit", "Высота канала, м"},
        {"KanalGlubinaEdit", "Глубина заложения оси канала в грунт, м"},
        {"TempVozdPomezhEdit", "Температура воздуха в помещении, °С"},
        {"TempVozdPodvalEdit", "Температура воздуха в подвале/тоннеле, °С"},
        {"KoefArmEdit", "Коэф. потерь в арм., [доля]"},
        {"PodPokrEdit", "Степень покрытия по длине, [доля] (подача)"},
        {"ObrPokrEdit", "Степень покрытия по длине, [доля] (обратка)"},
        {"TempZapEdit", "Температура теплоносителя при заполнении сетей, °С"},
        {"TempIspEdit", "Температура теплоносителя при испытании сетей, °С"},
        {"PodTolIzEdit", "Толщина изоляции, мм (подача)"},
        {"ObrTolIzEdit", "Толщина изоляции, мм (обратка)"},
        {"PodStenkaEdit", "Толщ. стенки, мм (подача)"},
        {"ObrStenkaEdit", "Толщ. стенки, мм (обратка)"},
        {"CentrEdit", "Расстояние между центрами труб, м"},
    };
    // Made empty and before the loop, since its row is put in halfway; FillIsolations fills it
    // from the server later.
    IsolCBox = Combo(page, "IsolCBox", {});
    int i = 0;
    for (const auto& [name, caption] : fields) {
        QLineEdit* e = FloatEdit(QLatin1String(name));
        TeploPoteriEdits << e;
        f->addRow(Label(page, caption), e);
        // The counter is raised before the test, so 14 is reached with TempIspEdit and the
        // insulation row lands between it and PodTolIzEdit. A field inserted higher up shifts this
        // place and the number must follow. IsolCBox itself is not put in TeploPoteriEdits, so it
        // does not disturb the positions there.
        if (++i == 14)
            f->addRow(Label(page, "Изоляция:"), IsolCBox);
    }
    return page;
}

// Saved-position flags, a reset of the window coordinates and a grid with one row for each kind of
// window. The monitor number is edited with a combo laid over the cell, the on-top mark by a
// double click.
QWidget* TParamsForm::BuildWindows()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsWindows"));
    auto* v = new QVBoxLayout(page);
    auto* pos = new QGroupBox(QStringLiteral("Сохранять положение окон"), page);
    auto* ph = new QHBoxLayout(pos);
    EditorSavePosCB = Check(pos, "EditorSavePosCB", "Редактор");
    SearchFormCB = Check(pos, "SearchFormCB", "Окно поиска");
    ObjActionsFormCB = Check(pos, "ObjActionsFormCB", "Окно элементов схемы");
    NavigationCB = Check(pos, "NavigationCB", "Навигация");
    AddAll(ph, {EditorSavePosCB, SearchFormCB, ObjActionsFormCB, NavigationCB});
    v->addWidget(pos);
    RefreshBtn = Button(page, "RefreshBtn", "Обнулить координаты окон");
    auto* rh = new QHBoxLayout;
    rh->addWidget(RefreshBtn);
    rh->addStretch();
    v->addLayout(rh);
    WindowsSetGrid = new TXSGridPro(page);
    WindowsSetGrid->setObjectName(QStringLiteral("WindowsSetGrid"));
    WindowsSetGrid->SetColCount(3);
    WindowsSetGrid->SetCaptions({T("Тип окна"), T("№ Монитора"), T("Поверх всех окон")});
    WindowsSetGrid->ColAttr(2)->SetColType(ctLogical);
    WindowsSetGrid->SetColWidths(0, 200);
    WindowsSetGrid->SetColWidths(1, 100);
    WindowsSetGrid->SetColWidths(2, 130);
    WindowsSetGrid->setMinimumHeight(280);
    v->addWidget(WindowsSetGrid, 1);
    // A child of the grid, not of the page, because WindowsSetGridDblClick places it in the grid's
    // own coordinates. It stays hidden until a monitor cell is opened.
    SetMonitorCB = Combo(WindowsSetGrid, "SetMonitorCB", {});
    SetMonitorCB->hide();
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { Written(ResetWindowPositions(*SettingsIni)); });
    connect(WindowsSetGrid, &TXSGridPro::DblClick, this,
        [this] { WindowsSetGridDblClick(WindowsSetGrid->Col(), WindowsSetGrid->Row()); });
    // A click on the grid while the combo is open takes its current value and closes it, so the
    // combo never stays behind over a cell the user has left.
    connect(WindowsSetGrid, &TXSGridPro::Click, this, [this] {
        if (SetMonitorCB->isVisible())
            SetMonitorCBChange();
    });
    connect(SetMonitorCB, &QComboBox::activated, this, [this] { SetMonitorCBChange(); });
    return page;
}

// Print settings and the caption font. The font name is kept in fPrKontFontName, the size in the
// combo's index and the colour in a property of the button.
QWidget* TParamsForm::BuildPrint()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsPrint"));
    auto* v = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    BWCB = Check(page, "BWCB", "Черно-белая печать");
    // One combo stands for two stored flags: index 0 is the current contour, 1 the selection and
    // 2, the whole scheme, means that neither flag is set.
    PrintAreaCBox = Combo(page, "PrintAreaCBox", {T("Текущий контур"), T("Выделенные элементы"), T("Вся схема")});
    PrintFileCB = Check(page, "PrintFileCB", "Печать в файл");
    OnPagesCB = Check(page, "OnPagesCB", "Разбивать на страницы");
    f->addRow(Label(page, "Область печати"), PrintAreaCBox);
    f->addRow(BWCB);
    f->addRow(PrintFileCB);
    f->addRow(OnPagesCB);
    v->addLayout(f);
    auto* what = new QGroupBox(QStringLiteral("Выводить на печать"), page);
    auto* wh = new QHBoxLayout(what);
    PodlCB = Check(what, "PodlCB", "Собственная подложка");
    SchemCB = Check(what, "SchemCB", "Схема");
    RastrCB = Check(what, "RastrCB", "Растровая подложка");
    VectorPrCB = Check(what, "VectorPrCB", "Векторная подложка");
    AddAll(wh, {PodlCB, SchemCB, RastrCB, VectorPrCB});
    v->addWidget(what);
    auto* cap = new QGroupBox(QStringLiteral("Наименование контура"), page);
    auto* cf = new QFormLayout(cap);
    IsKontCapCB = Check(cap, "IsKontCapCB", "Печатать наименование контура");
    PrKontFontCB = new QFontComboBox(cap);
    PrKontFontCB->setObjectName(QStringLiteral("PrKontFontCB"));
    PrKontSizeCB = Combo(cap, "PrKontSizeCB", Numbers(1, 50));
    PrKontColCB = Button(cap, "PrKontColCB", "Цвет");
    PrKontPreview = new QLabel(QStringLiteral("АаБбВвГгФф"), cap);
    PrKontPreview->setObjectName(QStringLiteral("PrKontPreview"));
    PrKontPreview->setMinimumHeight(60);
    cf->addRow(IsKontCapCB);
    cf->addRow(Label(cap, "Шрифт"), PrKontFontCB);
    cf->addRow(Label(cap, "Размер"), PrKontSizeCB);
    cf->addRow(Label(cap, "Цвет"), PrKontColCB);
    cf->addRow(PrKontPreview);
    v->addWidget(cap);
    v->addStretch();
    // Splitting into pages goes only with printing to a file, so its box follows the other one;
    // its tick is kept while it is disabled.
    connect(PrintFileCB, &QCheckBox::toggled, OnPagesCB, &QWidget::setEnabled);
    connect(PrKontFontCB, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        // During filling the name stays as stored, so whatever family the combo reports for a font
        // that is not installed does not replace it. The preview is refreshed in both cases.
        if (!fFilling)
            fPrKontFontName = f.family();
        ShowPrintPreview();
    });
    connect(PrKontSizeCB, &QComboBox::currentIndexChanged, this, [this] { ShowPrintPreview(); });
    connect(PrKontColCB, &QPushButton::clicked, this, [this] {
        // The button carries its colour in the property set by ShowColorButton; there is no
        // separate field for it, so anything that needs the colour has to read this property.
        QColor c = PrKontColCB->property("color").value<QColor>();
        if (!ColorChooser(c, this))
            return;
        ShowColorButton(PrKontColCB, QColorToColor(c));
        ShowPrintPreview();
    });
    return page;
}

QWidget* TParamsForm::BuildExpImp()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsExpImp"));
    auto* v = new QVBoxLayout(page);
    IsAbonentCB = Check(page, "IsAbonentCB", "Экспортировать абонентские номера");
    IsIdCB = Check(page, "IsIdCB", "Экспортировать идентификаторы");
    v->addWidget(IsAbonentCB);
    v->addWidget(IsIdCB);
    v->addStretch();
    return page;
}

// Built from a table like the heat-loss page: the edits go into EnergyEdits by position, and
// FillControls fills them from an array in the same order.
QWidget* TParamsForm::BuildEnergy()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsEnergy"));
    auto* f = Form(page);
    const std::pair<const char*, const char*> fields[] = {{"KPDIstEdit", "КПД источника"},
        {"KPDNasEdit", "КПД насосной группы"}, {"OtopSezEdit", "Количество часов работы системы"},
        {"PriceTopEdit", "Стоимость ГКал теплоты, руб."}, {"PriceEnergyEdit", "Стоимость кВт*ч электроэнергии, руб."}};
    for (const auto& [name, caption] : fields) {
        QLineEdit* e = FloatEdit(QLatin1String(name));
        EnergyEdits << e;
        f->addRow(Label(page, caption), e);
    }
    return page;
}

// Rules for editing elements and, below them, the parts of a pipe section's label with the number
// of decimals for length and flow.
QWidget* TParamsForm::BuildElements()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsElements"));
    auto* v = new QVBoxLayout(page);
    CheckNamesCB = Check(page, "CheckNamesCB", "Проверка уникальности наименований");
    SafeDeleteCB = Check(page, "SafeDeleteCB", "Безопасное удаление");
    PrivyazkaCB = Check(page, "PrivyazkaCB", "Автоматическая привязка вершин при редактировании");
    AutoUselsCB = Check(page, "AutoUselsCB", "Автоматическое перемещение узлов");
    DoChildsCB = Check(page, "DoChildsCB", "Запрос на создание наследников");
    DelChildsCB = Check(page, "DelChildsCB", "Запрос на удаление наследников");
    ChangeLayerCB = Check(page, "ChangeLayerCB", "Запрет на перенос элементов в другой слой");
    AddAll(v, {CheckNamesCB, SafeDeleteCB, PrivyazkaCB, AutoUselsCB, DoChildsCB, DelChildsCB, ChangeLayerCB});
    auto* labels = new QGroupBox(QStringLiteral("Метки участков"), page);
    auto* lf = new QFormLayout(labels);
    MDiamCB = Check(labels, "MDiamCB", "Диаметр");
    MDlinaCB = Check(labels, "MDlinaCB", "Длина");
    MRashodCB = Check(labels, "MRashodCB", "Расход");
    MDateRemCB = Check(labels, "MDateRemCB", "Дата последнего ремонта");
    UDlinaZnakSE = Spin(labels, "UDlinaZnakSE", 0, 3);
    URashodZnakSE = Spin(labels, "URashodZnakSE", 0, 3);
    for (QSpinBox* s : {UDlinaZnakSE, URashodZnakSE})
        s->setToolTip(QStringLiteral("Данный параметр вступит в силу только после перезагрузки программы"));
    lf->addRow(MDiamCB);
    lf->addRow(MDlinaCB, UDlinaZnakSE);
    lf->addRow(MRashodCB, URashodZnakSE);
    lf->addRow(MDateRemCB);
    v->addWidget(labels);
    v->addStretch();
    // The flow and the repair date share one line of the label: one excludes the other.
    connect(MRashodCB, &QCheckBox::toggled, this, [this](bool on) {
        // Only a tick clears the other box. The clearing sends toggled(false) to the other
        // handler, which does nothing, so the two do not chase each other and both can be off
        // together.
        if (on)
            MDateRemCB->setChecked(false);
    });
    connect(MDateRemCB, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            MRashodCB->setChecked(false);
    });
    return page;
}

// Number formats, units and diameters for tables and passports. The combos with fixed items use
// the stored number as the index, while TipTrubuCBox is chosen by the Id held with each item.
QWidget* TParamsForm::BuildTables()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsTables"));
    auto* f = Form(page);
    // The limits of these four boxes also bound what is shown: a stored 0 for the nozzle's digits
    // would appear as 1, because setValue keeps to the range.
    ZDiamSoploSE = Spin(page, "ZDiamSoploSE", 1, 2);
    ZDiamShaibaSE = Spin(page, "ZDiamShaibaSE", 1, 2);
    ZObemSE = Spin(page, "ZObemSE", 1, 3);
    ZTeplPoteriSE = Spin(page, "ZTeplPoteriSE", 1, 6);
    EdIzmCBox = Combo(page, "EdIzmCBox", {T("МКал/ч"), T("ГКал/ч")});
    IspDiamCBox = Combo(page, "IspDiamCBox", {T("внутренний"), T("условный"), T("наружный")});
    DiamDopParamCBox = Combo(page, "DiamDopParamCBox", {T("толщина стенки"), T("диаметр")});
    DopDiamCBox = Combo(page, "DopDiamCBox", {T("внутренний"), T("условный"), T("наружный"), T("по изоляции")});
    RecDiamsCB = Check(page, "RecDiamsCB", "Таблицы рекомендуемых диаметров");
    UchShowNormCB = Check(page, "UchShowNormCB", "Нормативные теплопотери в паспорте участка");
    UchShowRasCB = Check(page, "UchShowRasCB", "Расчетные теплопотери в паспорте участка");
    TipTrubuCBox = Combo(page, "TipTrubuCBox", {});
    f->addRow(Label(page, "Знаков в диаметре сопла"), ZDiamSoploSE);
    f->addRow(Label(page, "Знаков в диаметре шайбы"), ZDiamShaibaSE);
    f->addRow(Label(page, "Знаков в объемах"), ZObemSE);
    f->addRow(Label(page, "Знаков в теплопотерях"), ZTeplPoteriSE);
    f->addRow(Label(page, "Единицы измерения"), EdIzmCBox);
    f->addRow(Label(page, "Использовать диаметр трубопровода"), IspDiamCBox);
    f->addRow(Label(page, "Доп. параметр"), DiamDopParamCBox);
    f->addRow(Label(page, "Доп. диаметр"), DopDiamCBox);
    f->addRow(Label(page, "Тип трубы по умолчанию"), TipTrubuCBox);
    f->addRow(RecDiamsCB);
    f->addRow(UchShowNormCB);
    f->addRow(UchShowRasCB);
    return page;
}

// The controls for the update check. They are filled in the constructor from the settings file and
// have no part in FillControls.
QWidget* TParamsForm::BuildUpdate()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("UpdateTS"));
    auto* f = Form(page);
    DoUpdateCB = Check(page, "DoUpdateCB", "Проверять наличие обновлений на сервере");
    FtpHostEdit = Edit(page, "FtpHostEdit");
    FtpUserEdit = Edit(page, "FtpUserEdit");
    FtpPasswordEdit = Edit(page, "FtpPasswordEdit");
    FtpPasswordEdit->setEchoMode(QLineEdit::Password); // never shown in clear
    FtpPathEdit = Edit(page, "FtpPathEdit");
    FtpFileNameEdit = Edit(page, "FtpFileNameEdit");
    FtpPortEdit = Edit(page, "FtpPortEdit");
    f->addRow(DoUpdateCB);
    f->addRow(Label(page, "Сервер"), FtpHostEdit);
    f->addRow(Label(page, "Порт"), FtpPortEdit);
    f->addRow(Label(page, "Пользователь"), FtpUserEdit);
    f->addRow(Label(page, "Пароль"), FtpPasswordEdit);
    f->addRow(Label(page, "Папка"), FtpPathEdit);
    f->addRow(Label(page, "Файл"), FtpFileNameEdit);
    return page;
}

// ---------------------------------------------------------------------------
// Filling

void TParamsForm::FillRastrGrid()
{
    // A copy of the service's record. The caller has to set fFilling around this method, because
    // the ticks below would otherwise be sent back to the service one by one.
    const TRasterGridInfo g = Service<IUnderlaySettings>().RasterGrid();
    BgndGridColsEd->setText(QString::number(g.Cols));
    BgndGridRowsEd->setText(QString::number(g.Rows));
    BgndGridHeightEd->setText(QString::number(g.CellHeight));
    BgndGridWidthEd->setText(QString::number(g.CellWidth));
    XRastrEdit->setText(QString::number(g.XOffset));
    YRastrEdit->setText(QString::number(g.YOffset));
    // Keeps the number just filled in beside each of the four dimension edits, so later code can
    // compare the typed text with it. A text that is no integer is kept as 0.
    for (QLineEdit* e : fRasterEdits)
        e->setProperty("tag", e->text().toInt());
    BgndGridisVisibleCB->setChecked(g.GridVisible);
    BgndGridisNumersCB->setChecked(g.Numbers);
    IsVisPodlCB->setChecked(g.Visible);
    ShowColorButton(BgndGridColorSh, g.LineColor);
}

// Copies ParamSet into the controls page by page and changes no setting. It needs all pages built,
// SettingsIni open and fFilling set. Lists that come from the server have Fill methods of their
// own.
void TParamsForm::FillControls()
{
    const TParamSet& p = ParamSet;
    NavigatorSizeEdit->setText(QString::number(p.Navigation.NavSize));
    HorzRangeEdit->setText(QString::number(p.Grid.HorzRange));
    VertRangeEdit->setText(QString::number(p.Grid.VertRange));
    GridScaleEdit->setText(FloatText(p.Grid.Koef));
    // Single-precision fields go through SingleText. Taken as a double, 0.1f would appear as
    // 0.10000000149011612 instead of 0.1.
    StepXEdit->setText(SingleText(p.Grid.StepX));
    StepYEdit->setText(SingleText(p.Grid.StepY));
    LinesCB->setChecked(p.Grid.ShowLines);
    KolZnakCBox->setCurrentIndex(p.Grid.KolZnakov);
    // Dropping the selection first makes sure that the next call is a real change, so the handler
    // that sets the step units runs even if the combo already stood on the stored type.
    GridCBox->setCurrentIndex(-1);
    const int gridType = SettingsIni->ReadInteger(QStringLiteral("Grid"), QStringLiteral("Type"), 0);
    // A type outside the list, for example 7 in an edited settings file, leaves nothing selected
    // rather than passing for one of the three kinds.
    GridCBox->setCurrentIndex(gridType >= 0 && gridType < GridCBox->count() ? gridType : -1);
    SchemaCB->setChecked(p.Bgnd.Schema);
    VectorCB->setChecked(p.Bgnd.Vector);
    ChangeKonturCTPCB->setChecked(p.ChangeKonturCTP);
    AutoActiveIstokCB->setChecked(p.AutoActiveIstok);

    FillRastrGrid();

    LetRezhimCB->setChecked(p.LetRezhim);
    MainAndPodporCB->setChecked(p.MainAndPodpor);
    CalcIstsCBox->setCurrentIndex(p.CalcIsts);
    OldElevMethodCBox->setChecked(p.OldElevMethod != 0);
    // Set directly, since the box sends no signal when its state does not change; the edit would
    // otherwise stay enabled beside a box that was off from the start.
    MaxNaporEdit->setEnabled(p.OldElevMethod != 0);
    MaxNaporEdit->setText(SingleText(p.MaxNapor));
    MinSoploEdit->setText(SingleText(p.MinSoplo));
    MinShaibaEdit->setText(SingleText(p.MinShaiba));
    TempHolZEdit->setText(SingleText(p.TempHolZ));
    TempHolLEdit->setText(SingleText(p.TempHolL));
    UseTempGVSobrCBox->setChecked(p.UseTempGVSpar_obr);
    TempGVSobrEdit->setEnabled(p.UseTempGVSpar_obr);
    TempGVSobrEdit->setText(SingleText(p.TempGVSpar_obr));
    AskParamsCB->setChecked(p.AskParams);
    DolPoterEdit->setText(FloatText(p.Dol_Poter));
    ParentKontParamsCB->setChecked(p.ParentKontParams);
    // Five decimals at all times, so 0.001 is shown as 0.00100. asprintf writes a point whatever
    // the locale, hence the replacement.
    TochnostEdit->setText(
        QString::asprintf("%.5f", double(p.Ras_Tochnost)).replace(QLatin1Char('.'), LocaleDecimalSeparator()));
    DispCBox->setCurrentIndex(p.Disp.InRaschet ? 1 : 0);
    MaxNaporObrEdit->setText(FloatText(p.MaxNaporObr));

    SolveNormCB->setChecked(p.RasPoteri.SolveNorm);
    SolveRasCB->setChecked(p.RasPoteri.SolveRas);
    SetTempCB->setChecked(p.RasPoteri.SetTemp);
    PoteriTypeCBox->setCurrentIndex(p.TeploPoteri.TeploPoteriType);
    TPTochnostEdit->setText(SingleText(p.RasPoteri.RasTeploPoteri_Tochnost));
    PadTempCB->setChecked(p.RasPoteri.PadTemp);
    UchVvodEdit->setText(QString::number(p.RasPoteri.UchVvod));
    DolMasRashEdit->setText(FloatText(p.TeploPoteri.DolMasRash));
    // Ticked for the value 1 only; any other stored number shows as off.
    UseDiamsCB->setChecked(p.RasPoteri.UseDiams == 1);
    TPNullRashCB->setChecked(p.RasPoteri.TPNullRash);

    DrainTochnostEdit->setText(
        QString::asprintf("%.5f", p.DrainRas_Tochnost).replace(QLatin1Char('.'), LocaleDecimalSeparator()));
    DrainTemperEdit->setText(QString::number(p.DrainTemper));
    DrainPartsEdit->setText(QString::number(p.DrainParts));

    ViewAllKontursCB->setChecked(p.ViewAllKonturs);
    PotrNameCBox->setCurrentIndex(p.ViewObj.PotrNameType);
    UdPot0Edit->setText(SingleText(p.UdPot0));
    UdPot1Edit->setText(SingleText(p.UdPot1));
    UdPot2Edit->setText(SingleText(p.UdPot2));
    KonturAutoPosCB->setChecked(p.KonturAutoPos);
    SetLoadRegimsCB->setChecked(p.SetLoadRegims);
    ObjectViewModeCB->setChecked(p.ObjectViewMode);
    KontLevelsCB->setChecked(p.PrintOpt.KontLevels);

    FillUchDlinaCB->setChecked(p.FillUchDlina);
    TKnameEdit->setText(p.DefParams.TKname);
    UselNameEdit->setText(p.DefParams.UselName);
    ZadNameEdit->setText(p.DefParams.ZadName);
    RegNameEdit->setText(p.DefParams.RegName);
    ShaibNameEdit->setText(p.DefParams.ShaibName);
    PeremNameEdit->setText(p.DefParams.PeremName);
    SchetNameEdit->setText(p.DefParams.SchetName);
    ZadInfCB->setChecked(p.DefParams.ZadInf);
    dScaleEdit->setText(QString::number(p.DefParams.dScale));
    PezoTypeCBox->setCurrentIndex(p.DefParams.PezoType);
    DiamEdit->setText(QString::number(p.DefParams.Diam));
    HouseEdit->setText(p.CaptionDeviders.House);
    BlockEdit->setText(p.CaptionDeviders.Block);
    StructureEdit->setText(p.CaptionDeviders.Structure);
    VvodEdit->setText(p.CaptionDeviders.Vvod);
    // Kept on the server, which stores nothing for a read-only session.
    for (QLineEdit* e : {HouseEdit, BlockEdit, StructureEdit, VvodEdit})
        e->setReadOnly(ReadOnlyMode);

    const TTeploPoteri& t = p.TeploPoteri;
    // In the order of the field table in BuildTeploPoteri, 19 values for 19 edits. The loop below
    // is bounded by the edits, so a value left out here would make it read past the end of the
    // array.
    const double tp[] = {t.Veter, t.GruntKoef, t.GruntTemp, t.SredTempVozd, t.KanalShirina, t.KanalVisota,
        t.KanalGlubina, t.TempVozdPomezh, t.TempVozdPodval, t.KoefArm, t.PodPokr, t.ObrPokr, t.TempZap, t.TempIsp,
        t.PodTolIz, t.ObrTolIz, t.PodStenka, t.ObrStenka, t.Centr};
    for (int i = 0; i < TeploPoteriEdits.size(); ++i)
        TeploPoteriEdits[i]->setText(FloatText(tp[i]));

    EditorSavePosCB->setChecked(p.SaveEditorPos);
    SearchFormCB->setChecked(SettingsIni->ReadBool(QStringLiteral("SearchForm"), QStringLiteral("SavePos"), false));
    ObjActionsFormCB->setChecked(
        SettingsIni->ReadBool(QStringLiteral("ObjActionsForm"), QStringLiteral("SavePos"), false));
    NavigationCB->setChecked(SettingsIni->ReadBool(QStringLiteral("Navigation"), QStringLiteral("SavePos"), false));

    const TPrintOpt& pr = p.PrintOpt;
    BWCB->setChecked(pr.BW);
    // The current contour wins if both flags are set; with neither, the whole scheme at index 2 is
    // shown.
    PrintAreaCBox->setCurrentIndex(pr.PrintCurrentKontur ? 0 : pr.PrintSel ? 1 : 2);
    PrintFileCB->setChecked(pr.PrintFile);
    OnPagesCB->setEnabled(pr.PrintFile);
    OnPagesCB->setChecked(pr.OnPages);
    IsKontCapCB->setChecked(pr.IsKontCap);
    // Taken before the combo is set, so the stored name is held even if the combo settles on
    // another family.
    fPrKontFontName = pr.KontFont.Name;
    PrKontFontCB->setCurrentFont(QFont(pr.KontFont.Name));
    // The list starts at 1, so size 12 is index 11; a stored size of 0 gives -1, which selects
    // nothing.
    PrKontSizeCB->setCurrentIndex(pr.KontFont.Size - 1);
    ShowColorButton(PrKontColCB, TColor(pr.KontFont.Color));
    PodlCB->setChecked(pr.Podl);
    SchemCB->setChecked(pr.Schem);
    RastrCB->setChecked(pr.Rastr);
    VectorPrCB->setChecked(pr.Vector);
    // Called once more at the end, because the previews drawn by the font and size handlers came
    // before the button had its colour.
    ShowPrintPreview();

    IsAbonentCB->setChecked(p.ExpOpt.IsAbonent);
    IsIdCB->setChecked(p.ExpOpt.IsId);
    const TEnergy& en = p.Energy;
    // In the order of the fields in BuildEnergy; the two lists must change together.
    const double ev[] = {en.KPDIst, en.KPDNas, en.OtopSez, en.PriceTop, en.PriceEnergy};
    for (int i = 0; i < EnergyEdits.size(); ++i)
        EnergyEdits[i]->setText(FloatText(ev[i]));

    CheckNamesCB->setChecked(p.CheckNames);
    SafeDeleteCB->setChecked(p.SafeDelete);
    PrivyazkaCB->setChecked(p.Privyazka);
    AutoUselsCB->setChecked(p.AutoUsels);
    DoChildsCB->setChecked(p.DoChilds);
    DelChildsCB->setChecked(p.DelChilds);
    ChangeLayerCB->setChecked(p.ChangeLayer);
    // Set directly, so that the two that exclude each other keep what the record says.
    for (auto [box, on] : {std::pair {MDiamCB, p.ViewObj.MDiam}, std::pair {MDlinaCB, p.ViewObj.MDlina},
             std::pair {MRashodCB, p.ViewObj.MRashod}, std::pair {MDateRemCB, p.ViewObj.MDateRem}}) {
        // With signals on, a record that has both flow and repair date set would lose the first:
        // ticking MDateRemCB would clear MRashodCB, which was ticked just before.
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    UDlinaZnakSE->setValue(p.ViewObj.UDlinaZnak);
    URashodZnakSE->setValue(p.ViewObj.URashodZnak);

    const TTables& tb = p.Tables;
    ZDiamSoploSE->setValue(tb.ZDiamSoplo);
    ZDiamShaibaSE->setValue(tb.ZDiamShaiba);
    ZObemSE->setValue(tb.ZObem);
    ZTeplPoteriSE->setValue(tb.ZTeplPoteri);
    EdIzmCBox->setCurrentIndex(tb.EdIzm);
    IspDiamCBox->setCurrentIndex(tb.IspDiam);
    DiamDopParamCBox->setCurrentIndex(tb.DiamDopParam);
    DopDiamCBox->setCurrentIndex(tb.DopDiam);
    RecDiamsCB->setChecked(tb.RecDiams);
    UchShowNormCB->setChecked(p.ViewObj.UchShowNorm);
    UchShowRasCB->setChecked(p.ViewObj.UchShowRas);
}

// Shows the temperatures of the active network type, read from the server at the time of the call.
// The edits belong to the directory record and not to ParamSet, which is why they have access
// rules of their own.
void TParamsForm::FillNetworkTemps()
{
    // Ids start at 1, so a smaller one means that no network type is active. The group is disabled
    // with a hint in its label, and the server is not asked.
    if (ActiveNetwork.Id < 1) {
        NetTypeLabel->setText(QStringLiteral("Необходимо выбрать активный тип сети!"));
        NetTempGroup->setEnabled(false);
        return;
    }
    // The temperatures belong to the network-type directory: a read-only session or a user
    // without full access to it sees them without changing them.
    const bool editable = !ReadOnlyMode && GetAccess(QStringLiteral("Spravochnik_Networks")) == 2;
    for (QLineEdit* e : {PTempEdit, OTempEdit, TempVozEdit, TempHVEdit, TempGruntNetEdit})
        e->setReadOnly(!editable);
    // cdsDop is a shared data set that LoadKontFonts uses as well, so it is closed before the call
    // and again after reading. RequireDataModule comes first here, and the lines after it use Dm
    // directly.
    TClientDataSet& ds = *RequireDataModule()->cdsDop;
    ds.Close();
    int network = ActiveNetwork.Id;
    ServerCalls::NetworkTypeParams(*Dm->SConnection1, network, 0);
    ds.Open();
    NetTypeLabel->setText(ds.FieldByName(QStringLiteral("Caption"))->AsString());
    // A temperature that is null or empty in the directory is shown as 0, so the edits always hold
    // a number.
    auto text = [&](const char* field) {
        TField* f = ds.FieldByName(QLatin1String(field));
        return f->IsNull() || f->AsString().isEmpty() ? QStringLiteral("0") : FloatText(f->AsFloat());
    };
    PTempEdit->setText(text("PTemp"));
    OTempEdit->setText(text("OTemp"));
    TempVozEdit->setText(text("TempVoz"));
    TempHVEdit->setText(text("TempHV"));
    TempGruntNetEdit->setText(text("TempGrunt"));
    ds.Close();
}

namespace {

// One item per row of the list the server prepared in cdsSpisok: the text field, the row's Id.
void AddListItems(QComboBox* combo, const QString& textField)
{
    // The caller closes the data set and makes the server call first; this function only opens,
    // reads and closes it. It does not test Dm, so its callers do. The row's Id goes into the
    // item's data, where findData looks for it later.
    TClientDataSet& ds = *Dm->cdsSpisok;
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next())
        combo->addItem(ds.FieldByName(textField)->AsString(), ds.FieldByName(QStringLiteral("Id"))->AsInteger());
    ds.Close();
}

} // namespace

void TParamsForm::FillIsolations()
{
    IsolCBox->clear();
    // Without a data module the list stays empty instead of failing.
    if (!Dm)
        return;
    Dm->cdsSpisok->Close();
    ServerCalls::Isolations(*Dm->SConnection1);
    AddListItems(IsolCBox, QStringLiteral("Cap"));
    // Matched by Id and not by position, as the order is the server's. An Id that is no longer in
    // the list gives -1, and nothing is selected.
    IsolCBox->setCurrentIndex(IsolCBox->findData(ParamSet.TeploPoteri.DefIsol));
}

void TParamsForm::FillTipTrubu()
{
    TipTrubuCBox->clear();
    // Added before the server's rows, so that not set is always at index 0 and can be chosen even
    // when there is no data module.
    TipTrubuCBox->addItem(QStringLiteral("Не задано"), -1);
    if (Dm) {
        Dm->cdsSpisok->Close();
        ServerCalls::PipeMaterials(*Dm->SConnection1);
        AddListItems(TipTrubuCBox, QStringLiteral("Caption"));
    }
    // An Id that is not in the list gives -1 from findData and is raised to 0, the item for not
    // set. A stored -1 finds the same item directly.
    TipTrubuCBox->setCurrentIndex(std::max(0, TipTrubuCBox->findData(ParamSet.Tables.TipTrubu)));
}

// Fills the window grid and the list of monitor numbers from ParamSet. The arrays mon and top and
// the captions in kWindowKinds describe the same ten windows and must keep one order.
void TParamsForm::FillWindowsGrid()
{
    const int monitors = MonitorCount();
    SetMonitorCB->clear();
    // Numbered from 0 as in the settings: two monitors give the items 0 and 1.
    SetMonitorCB->addItems(Numbers(0, monitors - 1));
    const TWindMonitors& m = ParamSet.WindMonitors;
    const int mon[] = {
        m.Ish, m.Res, m.Poteri, m.Otchetu, m.Energy, m.Params, m.PezoGraf, m.TempGraf, m.Print, m.KontObj};
    const bool top[] = {m.stIsh, m.stRes, m.stPoteri, m.stOtchetu, m.stEnergy, m.stParams, m.stPezoGraf, m.stTempGraf,
        m.stPrint, m.stKontObj};
    // Ten windows and the caption row, so window i stands in grid row i + 1.
    WindowsSetGrid->SetRowCount(11);
    WindowsSetGrid->SetFixedRows(1);
    WindowsSetGrid->SetFirstRowHeight(3);
    for (int i = 0; i < 10; ++i) {
        WindowsSetGrid->SetCells(0, i + 1, T(kWindowKinds[i]));
        // A monitor that is no longer connected is shown as the first: with two monitors a stored
        // 3 becomes 0, while 1 stays.
        WindowsSetGrid->SetCells(1, i + 1, QString::number(mon[i] > monitors - 1 ? 0 : mon[i]));
        WindowsSetGrid->SetCells(2, i + 1, top[i] ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// Starts or ends the editing of a cell: column 1 opens the monitor combo over it, column 2 flips
// the on-top mark at once, and column 0 does nothing.
void TParamsForm::WindowsSetGridDblClick(int col, int row)
{
    if (row < 1)
        return;
    // An open combo is finished first, and this double click does nothing more. Otherwise EdRow
    // would move on and the value would be written into another row.
    if (SetMonitorCB->isVisible()) {
        SetMonitorCBChange();
        return;
    }
    if (col == 1) {
        EdRow = row;
        const QRect r = WindowsSetGrid->CellRect(1, row);
        // The vertical place is counted from the first visible row, so it stays right after
        // scrolling: for row 3 with row 1 on top and rows 20 high it is (3 - 1) * (20 + 1) + 42 =
        // 84.
        SetMonitorCB->setGeometry(r.left(),
            (row - WindowsSetGrid->TopRow()) * (WindowsSetGrid->DefaultRowHeight() + 1) + 42, r.width() + 20,
            SetMonitorCB->sizeHint().height());
        int v = 0;
        TIniFile::ParseInteger(WindowsSetGrid->Cells(1, row), v);
        // Kept within the list, so a cell with an unexpected number still opens on an existing
        // monitor.
        SetMonitorCB->setCurrentIndex(std::clamp(v, 0, SetMonitorCB->count() - 1));
        SetMonitorCB->show();
        SetMonitorCB->raise();
    } else if (col == 2) {
        // Any content other than 1 counts as off. The mark is thus cleared to an empty text here,
        // while FillWindowsGrid writes 0 for the same state; code that reads the column should
        // test for 1.
        WindowsSetGrid->SetCells(
            2, row, WindowsSetGrid->Cells(2, row) == QLatin1String("1") ? QString() : QStringLiteral("1"));
    }
}

// Writes the chosen monitor into the row remembered when the combo was opened and hides the combo.
// It is meaningful only while the combo is open, since EdRow is set there; no selection is written
// as 0.
void TParamsForm::SetMonitorCBChange()
{
    WindowsSetGrid->SetCells(1, EdRow, QString::number(std::max(0, SetMonitorCB->currentIndex())));
    SetMonitorCB->hide();
}

// Paints the button and stores the colour in its property, from which the print page reads it
// back. Setting the style sheet alone would change the look but not the value.
void TParamsForm::ShowColorButton(QPushButton* b, TColor c)
{
    const QColor q = ColorToQColor(c);
    b->setProperty("color", q);
    // The caption stays readable on a dark colour.
    b->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                         .arg(q.name(), q.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black")));
}

// Rebuilds the sample from the three controls and so needs no state of its own. With no size
// selected the index is -1 and the size would be 0, which Qt does not accept, so 1 is the least.
void TParamsForm::ShowPrintPreview()
{
    QFont f = PrKontFontCB->currentFont();
    f.setPointSize(std::max(1, PrKontSizeCB->currentIndex() + 1));
    PrKontPreview->setFont(f);
    QPalette p = PrKontPreview->palette();
    p.setColor(QPalette::WindowText, PrKontColCB->property("color").value<QColor>());
    PrKontPreview->setPalette(p);
}

// ---------------------------------------------------------------------------
// The tree

void TParamsForm::SelectPage(int page)
{
    // Selects the node and leaves the rest to the tree's signal, which switches the stack and
    // marks the page. If the node is already current there is no signal and nothing changes.
    PagesTreeView->setCurrentItem(fNodes[page]);
}

int TParamsForm::CurrentPage() const
{
    // Taken from the stack and not from the tree, because ShowPageForPicture can show a page whose
    // node is not selected.
    return ParamsPages->currentIndex();
}

// Switches the stack alone. The tree keeps its selection, the page is not marked as changed, and
// the raster page can be shown this way although its node leads elsewhere.
void TParamsForm::ShowPageForPicture(int page)
{
    ParamsPages->setCurrentIndex(page);
}

void TParamsForm::PagesTreeViewChange(QTreeWidgetItem* node)
{
    // With no node, or one that is not a page, indexOf gives -1 and the call is ignored.
    const int page = int(fNodes.indexOf(node));
    if (page < 0)
        return;
    if (page == pgRastr) {
        // The raster page is reached only through the underlay's own tools.
        QMetaObject::invokeMethod(
            this, [this] { SelectPage(pgWorkSpace); }, Qt::QueuedConnection);
        // This selection runs the handler again, now for the work-space page, and switches at
        // once. The queued call repeats it from the event loop, after the tree has finished with
        // the click or key that chose the raster node.
        PagesTreeView->setCurrentItem(fNodes[pgWorkSpace]);
        return;
    }
    ParamsPages->setCurrentIndex(page);
    // Opening a page counts as changing it; no comparison of values is made here. CancelBtnClick
    // uses the mark of the vector page to decide whether its files must be reloaded.
    fChangedPages[page].IsChanged = true;
}

// ---------------------------------------------------------------------------
// Fonts

void TParamsForm::FillElFonts()
{
    // ObjFonts holds sizes in pixels and the page works in points, so both the size and the
    // maximum are converted with the same resolution.
    const int dpi = SchemFontDpi();
    fElFontRecs.clear();
    fFilling = true;
    ElFontsCatBtn->clear();
    for (std::size_t i = 0; i < std::size(kObjFontKinds); ++i) {
        const TObjFont& f = ObjFonts[kObjFontKinds[i]];
        fElFontRecs << TFontRec {
            kObjFontKinds[i], FontPixelsToPoints(f.fSize, dpi), FontPixelsToPoints(f.fMaxSize, dpi), f.fName};
        auto* item = new QListWidgetItem(ObjTypeCaption(kObjFontKinds[i]), ElFontsCatBtn);
        item->setToolTip(item->text());
    }
    // The values as they were filled in, in the same order as the working list. Edits go only to
    // fElFontRecs, so the two lists can be compared row by row.
    fElFontsLoaded = fElFontRecs;
    fFilling = false;
    // Cleared before the first row is selected, so no handler can use an index left from the
    // previous filling; the selection then sets it through SelectElFont.
    fElFont = -1;
    ElFontsCatBtn->setCurrentRow(0);
}

// Loads one record into the controls. The flag is up meanwhile, or each control set here would
// write its value back, the size handler even before the maximum is loaded.
void TParamsForm::SelectElFont(int index)
{
    // Clearing the list reports row -1, which must not become an index.
    if (index < 0 || index >= fElFontRecs.size())
        return;
    fElFont = index;
    const TFontRec& r = fElFontRecs[index];
    fFilling = true;
    ElFontsCB->setCurrentFont(QFont(r.Name));
    // Looked up by text because the list has gaps: 52 is not in it, so the combo shows nothing
    // while the record keeps 52.
    ElFontSizeCB->setCurrentIndex(ElFontSizeCB->findText(QString::number(r.Size)));
    // The minimum must come before the value. If the kind shown before had a minimum of 40 and
    // this one has a maximum of 20, setting the value first would leave 40 in the box.
    MaxSizeSE->setMinimum(std::max(1, r.Size));
    MaxSizeSE->setValue(r.MaxSize);
    fFilling = false;
    ShowElPreview();
}

void TParamsForm::ShowElPreview()
{
    if (fElFont < 0)
        return;
    QFont f(fElFontRecs[fElFont].Name);
    // A size below 1 is refused by QFont, so a record with 0 is previewed at 1 point; the record
    // itself is not changed.
    f.setPointSize(std::max(1, fElFontRecs[fElFont].Size));
    ElFontPreview->setFont(f);
}

// Reads the user's contour fonts afresh and forgets local edits, added levels and pending
// deletions. The records and the list rows are filled together, so a row number is also the index
// of its record.
void TParamsForm::LoadKontFonts()
{
    fKontFontRecs.clear();
    fDeletedKontFontIds.clear();
    fFilling = true;
    KontFontCatBtn->clear();
    fFilling = false;
    fKontFont = -1;
    // Without a data module the lists stay empty, and a level can still be added by hand.
    if (!Dm)
        return;
    int user = UserId;
    TClientDataSet& ds = *Dm->cdsDop;
    // The shared data set has to be closed before the server call gives it new contents, and it is
    // closed again below so that FillNetworkTemps finds it free.
    ds.Close();
    SchemCalls::KonturViews(user);
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TKontFontRec r;
        r.Level = ds.FieldByName(QStringLiteral("KontLevel"))->AsInteger();
        r.Color = ds.FieldByName(QStringLiteral("FontColor"))->AsInteger();
        r.Name = ds.FieldByName(QStringLiteral("FontName"))->AsString();
        r.Size = ds.FieldByName(QStringLiteral("FontSize"))->AsInteger();
        // The server's key of the row. DelBtnClick uses it to tell a stored level, whose Id is not
        // 0, from one added in the dialog.
        r.Id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
        fKontFontRecs << r;
        auto* item = new QListWidgetItem(QStringLiteral("Уровень №") + QString::number(r.Level), KontFontCatBtn);
        item->setToolTip(item->text());
    }
    ds.Close();
    // Selecting the first row runs SelectKontFont, which sets fKontFont; with no rows it stays at
    // -1 and the font handlers do nothing.
    if (!fKontFontRecs.isEmpty())
        KontFontCatBtn->setCurrentRow(0);
}

void TParamsForm::SelectKontFont(int index)
{
    if (index < 0 || index >= fKontFontRecs.size())
        return;
    fKontFont = index;
    const TKontFontRec& r = fKontFontRecs[index];
    fFilling = true;
    // The reverse of the size handler: size 10 is index 9. A size above 30 selects nothing and
    // stays as it is in the record, since the handler ignores changes while fFilling is set.
    KontFontSizeCB->setCurrentIndex(r.Size - 1);
    KontFontsCB->setCurrentFont(QFont(r.Name));
    fFilling = false;
    ShowKontPreview();
}

// Redraws the sample and the colour button from the record and not from the controls, so it must
// be called after the record has been changed.
void TParamsForm::ShowKontPreview()
{
    if (fKontFont < 0)
        return;
    const TKontFontRec& r = fKontFontRecs[fKontFont];
    ShowColorButton(KontFontColCB, TColor(r.Color));
    QFont f(r.Name);
    f.setPointSize(std::max(1, r.Size));
    KontFontPreview->setFont(f);
    QPalette p = KontFontPreview->palette();
    p.setColor(QPalette::WindowText, ColorToQColor(TColor(r.Color)));
    KontFontPreview->setPalette(p);
}

void TParamsForm::NewBtnClick()
{
    TKontFontRec r;
    // Levels go on from the last one: after 0, 1 and 2 comes 3, and an empty list starts at 0. As
    // only the last level can be removed, no gap appears through the buttons.
    r.Level = fKontFontRecs.isEmpty() ? 0 : fKontFontRecs.last().Level + 1;
    r.Size = 10;
    r.Name = QStringLiteral("Arial");
    // Appended before the row is selected below, because SelectKontFont ignores an index that has
    // no record yet.
    fKontFontRecs << r;
    auto* item = new QListWidgetItem(QStringLiteral("Уровень №") + QString::number(r.Level), KontFontCatBtn);
    item->setToolTip(item->text());
    KontFontCatBtn->setCurrentRow(int(fKontFontRecs.size()) - 1);
}

// Removes the last level, whichever one is selected. The server is not called: the Id is only
// noted in fDeletedKontFontIds, and LoadKontFonts clears that list when the dialog is shown again.
void TParamsForm::DelBtnClick()
{
    if (fKontFontRecs.isEmpty())
        return;
    if (!Request(QStringLiteral("Удалить настройки последнего уровня вложенности?")))
        return;
    // A level added in this showing is not on the server yet: nothing to delete there.
    if (fKontFontRecs.last().Id != 0)
        fDeletedKontFontIds << fKontFontRecs.last().Id;
    fKontFontRecs.removeLast();
    // If the removed level was the selected one, its index now points past the end and is dropped.
    // With three levels and row 2 selected, 2 >= 2 gives -1 until the list selects another row.
    if (fKontFont >= fKontFontRecs.size())
        fKontFont = -1;
    // takeItem gives the item up to the caller, hence the delete. It comes after the record is
    // gone, so a row the list selects in its place is checked against the shortened records.
    delete KontFontCatBtn->takeItem(KontFontCatBtn->count() - 1);
}

// ---------------------------------------------------------------------------
// Colours

void TParamsForm::ShowColor()
{
    QTreeWidgetItem* item = ColorsCatBtn->currentItem();
    // The tree's current item can be a category heading, or nothing at all; the colour fields then
    // keep what they showed last.
    if (!item || !item->parent())
        return;
    const int e = ColorsCatBtn->indexOfTopLevelItem(item->parent());
    const int r = item->parent()->indexOfChild(item);
    const TParColor& c = ColElements[std::size_t(e)].ColorsArr[r];
    ShowColorButton(ColorShape, c.aColor);
    // The default colour is only displayed, so a palette is enough; the current colour goes
    // through ShowColorButton, as its button can be pressed.
    QPalette p = DefColorShape->palette();
    p.setColor(QPalette::Window, ColorToQColor(c.aDefColor));
    DefColorShape->setPalette(p);
}

// Writes straight into the shared colour table, so the new colour is there for every reader before
// anything is saved. fColorsChanged records that the table may differ from the settings file;
// element and row must be valid indexes, as nothing is checked here.
void TParamsForm::SetColor(int element, int row, TColor c)
{
    ColElements[std::size_t(element)].ColorsArr[row].aColor = c;
    fColorsChanged = true;
    ShowColor();
}

// ---------------------------------------------------------------------------
// Cancel

void TParamsForm::CancelBtnClick()
{
    // Colour edits that were not saved go.
    LoadSchemColors(*SettingsIni);
    // The mark is set as soon as the vector page is opened, so a dialog in which it was never
    // visited skips the reload, and one in which it was only looked at does the reload all the
    // same.
    if (fChangedPages[pgVector].IsChanged)
        Service<IUnderlaySettings>().ReloadVectorFiles();
    done(QDialog::Rejected);
}
