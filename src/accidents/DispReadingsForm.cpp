/*
 * Shows instrument readings by contour in a grid, in two windows that share one class and differ
 * by a static declaration of columns, codes and width. The first showing takes the averaging
 * period from ParamSet; Fill then asks the server for the active contour, and for its nested ones
 * if wanted, collects the rows in memory and writes them to the grid together. Hidden columns
 * behind the data hold the mark, the object id and the contour id of a row. Selecting, marking,
 * printing and export work from these cells, and a contour heading is a row with an empty id cell.
 */
#include "accidents/DispReadingsForm.h"

#include "accidents/AccidentCalls.h"
#include "platform/grid/SearchGrid.h"
#include "platform/grid/Sort.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/view/KontursForm.h"
#include "schemdefs/SchemServices.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "shell/SchemWindowService.h"
#include "shell/WaitForm.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QHideEvent>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Columns 0 to 2 hold text: the name, the contour and the averaging period. From this one on they
// hold numbers, which are right-aligned, sorted as numbers and examined by the zero filter.
constexpr int kFirstValueCol = 3;
constexpr TColor kMarkColor = 15780518;

// The columns both windows share from column 2 on, the temperatures named by the window's words
// for the two ends ("подающая"/"обратная" or "на входе"/"на выходе").
std::vector<TDispColumn> ValueColumns(bool ctp)
{
    const char* in = ctp ? "подающая" : "на входе";
    const char* out = ctp ? "обратная" : "на выходе";
    // Header and caption texts live as long as the program: the declarations are static.
    static std::vector<QByteArray> texts;
    // The declarations keep bare pointers into these arrays. Growing the vector moves the
    // QByteArray objects but not their heap buffers, so pointers handed out earlier stay valid.
    const auto keep = [](const QString& s) {
        texts.push_back(s.toUtf8());
        return texts.back().constData();
    };
    // "отопление" with "подающая" gives "Температура - отопление подающая(°С):".
    const auto temp = [&](const char* sys, const char* end) {
        return keep(QStringLiteral("Температура - %1 %2(°С):").arg(QString::fromUtf8(sys), QString::fromUtf8(end)));
    };
    // A null group gives a header that begins with a line break, so its text stands on the second
    // line, level with the neighbour that carries the group name. With ctp set the second line is
    // ctpText as it is, such as "подающая (Т3):"; otherwise it is the end with a colon added, "на
    // входе:".
    const auto head = [&](const char* group, const char* ctpText, const char* end) -> const char* {
        const QString sub = ctp ? QString::fromUtf8(ctpText) : QString::fromUtf8(end) + QLatin1Char(':');
        return keep(group ? QString::fromUtf8(group) + QLatin1Char('\n') + sub : QLatin1Char('\n') + sub);
    };
    // The first entry becomes grid column 2. It names no dataset field, because Fill writes the
    // name of the averaging period there itself.
    std::vector<TDispColumn> c = {
        {"Агрегатное состояние", nullptr, nullptr, 1, "Агрегатное состояние", 81},
        {"Напор - отопление подающая(м):", "P_otop_pod", nullptr, 1, "Напоры - отопление (м):\nподающая (Р3):", 66},
        {"Напор - отопление обратная(м):", "P_otop_obr", nullptr, 1, "\nобратная (Р4):", 68},
        {"Напор - ГВС подающая(м):", "P_GVS_pod", nullptr, 1, "Напоры - ГВС (м):\nподающая (Р7):", 67},
        {"Напор - ГВС обратная(м):", "P_GVS_obr", nullptr, 1, "\nобратная (Р13):", 67},
        {temp("отопление", in), "T_otop_pod", nullptr, 1,
            head("Температуры - отопление (°С):", "подающая (Т3):", "на входе"), 66},
        {temp("отопление", out), "T_otop_obr", nullptr, 1, head(nullptr, "обратная (Т4):", "на выходе"), 68},
        {temp("ГВС", in), "T_gvs_pod", nullptr, 1, head("Температуры - ГВС (°С):", "подающая (Т7):", "на входе"), 68},
        {temp("ГВС", out), "T_gvs_obr", nullptr, 1, head(nullptr, "обратная (Т13):", "на выходе"), 66},
        {"Массовый расход - отопление(т/ч):", "G_otop_pod", nullptr, 1, "Массовый расход под-й (т/ч)\nотопление", 64},
        {"Массовый расход - ГВС(т/ч):", "G_gvs_pod", nullptr, 1, "\nГВС", 64},
    };
    // With the two columns of the declaration this makes 14 in the ЦТП window, against 13 in the
    // other.
    if (ctp)
        c.push_back({"Температура наружного воздуха(°С):", "T_voz", nullptr, 1, "Темп. нар. воздуха (°С):", 53});
    return c;
}

const TDispDecl& CtpDecl()
{
    // Built on the first call and shared afterwards. The form works on its own copy, so the access
    // levels its constructor writes do not reach this declaration.
    static const TDispDecl d = [] {
        TDispDecl r {"SourceCTPDispForm", "Ведомир - Исходные данные - ЦТП - показания приборов", 7, 72, obCTP,
            "Показать на схеме текущий ЦТП",
            {{"Наименование", "Cod", "Dat_CTP_Cap", 0, "Наименование", 152},
                {"Источник для контура", "KonturCap", "Dat_CTP_Kontur", 0, "Источник для контура", 102}},
            true, 1093};
        for (const TDispColumn& c : ValueColumns(true))
            r.Columns.push_back(c);
        return r;
    }();
    return d;
}

const TDispDecl& PotrDecl()
{
    static const TDispDecl d = [] {
        // The name column has no dataset field here: Fill puts its text together from the parts of
        // the address.
        TDispDecl r {"SourcePotrDispForm", "Ведомир - Исходные данные - Потребители - показания приборов", 1, 1, obPotr,
            "Показать на схеме текущий потребитель",
            {{"Наименование", nullptr, "Dat_Potr_Caption", 0, "Наименование", 152},
                {"Имя контура", "konturCap", nullptr, 1, "Имя контура", 102}},
            false, 1040};
        for (const TDispColumn& c : ValueColumns(false))
            r.Columns.push_back(c);
        return r;
    }();
    return d;
}

// The message of a failed request for one contour, by what failed.
QString FailureText(const std::exception& e)
{
    // The kind of failure is recognised by a fault name inside the message text, so a changed name
    // on the sending side would fall through to the general message.
    const QString text = QString::fromUtf8(e.what());
    if (text.contains(QLatin1String("DispBusFault")))
        return QStringLiteral("Ошибка выполнения запроса на интеграционной шине");
    if (text.contains(QLatin1String("DispConnectFault")))
        return QStringLiteral("Не удается подключиться к Веб Сервису");
    return QStringLiteral("Ошибка обработки данных \"Ведомир\"");
}

// A value cell that counts as no reading: 0 as a number, or exactly one blank.
bool ZeroValue(const QString& text)
{
    if (text == QLatin1String(" "))
        return true;
    bool ok = false;
    // A decimal comma becomes a point before the conversion: "0,00" counts as zero and "0,5" does
    // not. An empty cell cannot be converted and so is not taken for a zero.
    const double v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && v == 0;
}

QPushButton* Button(QWidget* parent, QLayout* into, const char* name, const char* caption, const char* hint)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoDefault(false);
    into->addWidget(b);
    return b;
}

} // namespace

// Builds and connects the window from decl without requesting any readings; the grid holds one
// blank row until Fill runs.
TDispReadingsForm::TDispReadingsForm(const TDispDecl& decl, QWidget* parent) : QWidget(parent), fDecl(decl)
{
    setObjectName(QString::fromLatin1(decl.ObjectName));
    setWindowTitle(QString::fromUtf8(decl.Caption));
    setAttribute(Qt::WA_DeleteOnClose);
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Ish 0 leaves the form a child of its parent, another value makes it a window of its own. A
    // positive value that is a valid screen index also centres it there, counting on the width and
    // the height of 600 set further down: a width of 1093 on a screen 1920 by 1080 that starts at
    // 1920, 0 gives the corner 2333, 240.
    if (ParamSet.WindMonitors.Ish != 0) {
        setWindowFlag(Qt::Window);
        if (ParamSet.WindMonitors.Ish > 0 && ParamSet.WindMonitors.Ish < screens.size()) {
            const QRect m = screens[ParamSet.WindMonitors.Ish]->geometry();
            move(m.left() + (m.width() - decl.Width) / 2, m.top() + (m.height() - 600) / 2);
        }
    }
    if (ParamSet.WindMonitors.stIsh)
        setWindowFlag(Qt::WindowStaysOnTopHint);
    // Each column's access: its rule's, or as declared.
    for (TDispColumn& c : fDecl.Columns)
        if (c.Rule)
            c.Tip = GetAccess(QString::fromLatin1(c.Rule));

    setFixedWidth(decl.Width);
    resize(decl.Width, 600);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    ShowBtn = Button(this, top, "ShowBtn", "Показать", decl.ShowHint);
    RefreshBtn = Button(this, top, "RefreshBtn", "Обновить", "Обновить данные в таблице");
    ExcelBtn = Button(this, top, "ExcelBtn", "Excel", "Записать данные в файл формата MS Excel");
    UnselectBtn = Button(this, top, "UnselectBtn", "Снять выделение", "Снять выделение объектов со схемы");
    SelectBtn = Button(this, top, "SelectBtn", "Выделить", "Выделить выбранные объекты на схеме");
    SelectedOnlyBtn =
        Button(this, top, "SelectedOnlyBtn", "Выделенные", "Выводить в таблицу, только выделенные на схеме элементы");
    SelectedOnlyBtn->setCheckable(true);
    EqualBtn =
        Button(this, top, "EqualBtn", "Равные текущему", "Выделить все записи со значением параметров равным текущему");
    ClearMarksBtn = Button(this, top, "ClearMarksBtn", "Снять отметки", "Снять выделение со всех строк");
    PrintBtn = Button(this, top, "PrintBtn", "Печать", "Распечатать данные");
    CTPDatePic = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(11, 23)), this);
    CTPDatePic->setObjectName(QStringLiteral("CTPDatePic"));
    CTPDatePic->setCalendarPopup(true);
    top->addWidget(CTPDatePic);
    NestedCB = new QCheckBox(QStringLiteral("Вложенные контура"), this);
    NestedCB->setObjectName(QStringLiteral("NestedCB"));
    EmptyCB = new QCheckBox(QStringLiteral("Пустые контура"), this);
    EmptyCB->setObjectName(QStringLiteral("EmptyCB"));
    ZerosCB = new QCheckBox(QStringLiteral("Исключить нулевые"), this);
    ZerosCB->setObjectName(QStringLiteral("ZerosCB"));
    // A row of their own under the buttons: the window's width is fixed.
    auto* options = new QHBoxLayout;
    // The boxes exist in both windows and are only hidden in the ЦТП one, where they stay
    // unchecked. Fill and UpdateButtons can therefore read them without asking which window this
    // is.
    for (QCheckBox* b : {NestedCB, EmptyCB, ZerosCB}) {
        options->addWidget(b);
        b->setVisible(!decl.Ctp);
    }
    options->addStretch(1);
    // Kept whole but not offered: the row marks by hand and the print.
    for (QPushButton* b : {EqualBtn, ClearMarksBtn, PrintBtn})
        b->hide();
    top->addStretch(1);
    v->addLayout(top);
    // In the ЦТП window the row layout is deleted. That does not delete the boxes, which are
    // children of the form.
    if (!decl.Ctp)
        v->addLayout(options);
    else
        delete options;

    if (!decl.Ctp) {
        auto* sorts = new QHBoxLayout;
        sorts->setSpacing(0);
        // One button over each data column. No spacing and the column's width plus one keep the
        // buttons in line with the columns below, so both widths must change together.
        for (int tag = 0; tag < DataCols(); ++tag) {
            auto* b = new QPushButton(QStringLiteral("▼"), this);
            b->setObjectName(QStringLiteral("SortBtn%1").arg(tag));
            b->setToolTip(
                QStringLiteral("Сортировать по столбцу \"%1\"").arg(QString::fromUtf8(decl.Columns[tag].ColCap)));
            b->setAutoDefault(false);
            b->setFixedWidth(decl.Columns[tag].Width + 1);
            connect(b, &QPushButton::clicked, this, [this, tag] { SortBtnClick(tag); });
            sorts->addWidget(b);
            SortBtns.append(b);
        }
        sorts->addStretch(1);
        v->addLayout(sorts);
    }

    Grid = new TXSGridPro(this);
    Grid->setObjectName(QStringLiteral("SGrid1"));
    // One hidden column each for the mark, the object id and the contour id, and a fourth for the
    // source contour in the ЦТП window. IstokCol may therefore be used only where Ctp is set.
    const int hidden = decl.Ctp ? 4 : 3;
    Grid->SetColCount(DataCols() + hidden);
    QStringList captions;
    for (const TDispColumn& c : fDecl.Columns)
        captions << QString::fromUtf8(c.Header);
    Grid->SetCaptions(captions);
    Grid->SetCaptionHeight(84);
    for (int c = 0; c < DataCols(); ++c) {
        Grid->SetColWidths(c, fDecl.Columns[c].Width);
        if (c >= kFirstValueCol)
            Grid->ColAttr(c)->SetAlignment(calRight);
    }
    for (int c = DataCols(); c < DataCols() + hidden; ++c)
        Grid->ColAttr(c)->SetVisible(false);
    Grid->ColAttr(MarkCol())->SetColType(ctMark);
    Grid->SetMarkColor(kMarkColor);
    // With no fixed rows, row 0 is already a data row, which is why the loops over the grid start
    // at 0.
    Grid->SetFixedRows(0);
    Grid->SetFixedCols(0);
    Grid->SetRowCount(1);
    Grid->SetGridOptions(kDefaultGridOptions & ~goEditing);
    Grid->SetBGLine({true, clInfoBk, true, 2});
    v->addWidget(Grid, 1);
    SearchFrame = new TSearchGridFrame(this);
    SearchFrame->setObjectName(QStringLiteral("SearchGridFrame"));
    SearchFrame->ParGrid = Grid;
    SearchFrame->hide();
    v->addWidget(SearchFrame);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setMinimumWidth(120);
        status->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    v->addWidget(status);
    Grid->SetCol(2);

    connect(RefreshBtn, &QPushButton::clicked, this, &TDispReadingsForm::Fill);
    connect(SelectedOnlyBtn, &QPushButton::clicked, this, &TDispReadingsForm::Fill);
    connect(ShowBtn, &QPushButton::clicked, this, &TDispReadingsForm::ShowBtnClick);
    connect(ExcelBtn, &QPushButton::clicked, this, &TDispReadingsForm::ExportBtnClick);
    connect(UnselectBtn, &QPushButton::clicked, this, &TDispReadingsForm::UnselectOnScheme);
    connect(SelectBtn, &QPushButton::clicked, this, &TDispReadingsForm::SelectOnScheme);
    connect(ClearMarksBtn, &QPushButton::clicked, this, &TDispReadingsForm::ClearMarks);
    connect(EqualBtn, &QPushButton::pressed, this, &TDispReadingsForm::MarkEqual);
    connect(PrintBtn, &QPushButton::clicked, this, &TDispReadingsForm::PrintBtnClick);
    // Changes only which buttons are enabled; the rows follow at the next Fill.
    connect(NestedCB, &QCheckBox::toggled, this, &TDispReadingsForm::UpdateButtons);
    connect(Grid->Grid, &TXSInnerGrid::CellClicked, this, &TDispReadingsForm::RowChanged);
    connect(Grid, &TXSGridPro::RowKeyed, this, &TDispReadingsForm::RowChanged);
    connect(Grid, &TXSGridPro::DblClick, this, &TDispReadingsForm::GridDblClick);
    // Disables the grid and the buttons that need a row, as the grid is still blank.
    UpdateButtons();
}

void TDispReadingsForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A restore from minimised (an ordinary show of a child window) keeps the date the user
    // picked.
    if (fShown)
        return;
    fShown = true;
    // The aggregation and the picker follow the user's setting; the picker keeps its time of
    // day.
    struct TAgr
    {
        int Agregat;
        const char* Caption;
        const char* Format;
        const char* Hint;
        int DaysBack;
    };
    static const TAgr kAgr[] = {
        {0, "Ср. часовое", "dd_MM_yyyy hh", "Текущий формат даты: День_Месяц_Год час", 1},
        {2, "Ср. суточное", "dd_MM_yyyy", "Текущий формат даты: День_Месяц_Год", 1},
        {3, "Ср. месячное", "MM_yyyy", "Текущий формат даты: Месяц_Год", 0},
        {4, "Ср. годовое", "yyyy", "Текущий формат даты: Год", 0},
    };
    // A new showing forgets the chosen sort, so the next Fill leaves the rows in the order they
    // arrive.
    fSortCol = -1;
    fSortKind.clear();
    // A setting beyond the table leaves fFormat as it was; if that is empty, Fill takes the format
    // of the picker.
    if (ParamSet.Disp.Agr > 3)
        return;
    const TAgr& a = kAgr[ParamSet.Disp.Agr];
    // The setting is an index into the table and not the code sent to the server: setting 1 picks
    // the daily row, whose code is 2.
    Agregat = a.Agregat;
    sAgregat = QString::fromUtf8(a.Caption);
    fFormat = QString::fromLatin1(a.Format);
    const QDate day = QDate::currentDate().addDays(-a.DaysBack);
    // The limit is moved before the date is set, because the picker holds its value within the
    // maximum: a window shown again on a later day could not otherwise get past the old limit.
    // Hourly and daily readings end at yesterday, monthly and yearly ones at today.
    CTPDatePic->setMaximumDate(day);
    CTPDatePic->setDateTime(QDateTime(day, CTPDatePic->time()));
    CTPDatePic->setDisplayFormat(fFormat);
    CTPDatePic->setToolTip(QString::fromUtf8(a.Hint));
}

void TDispReadingsForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden for good, not minimised (a frame hides its minimised child): the next showing
    // takes the setting again.
    const auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // A spontaneous event comes from the window system, for example when a top-level window is
    // minimised, so it does not count as hiding for good.
    if (!event->spontaneous() && !(frame && frame->isMinimized()))
        fShown = false;
}

void TDispReadingsForm::keyPressEvent(QKeyEvent* event)
{
    // Only the plain combination Ctrl+H opens the search, and only in the consumers' window; other
    // keys go on to the base class.
    if (!fDecl.Ctp && event->key() == Qt::Key_H && event->modifiers() == Qt::ControlModifier) {
        SearchFrame->ParGrid = Grid;
        SearchFrame->Show();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Appends the contours below kontur to Konturs, at any depth, and ends at contours without
// children. If 1 has the children 2 and 3, and 2 has the child 4, a call for 1 appends 2, 4, 3.
void TDispReadingsForm::AddNested(int kontur)
{
    TClientDataSet& ds = *RequireDataModule()->cdsPotrSystem;
    ds.Close();
    AccidentCalls::ChildKonturs(kontur);
    ds.Open();
    // The children are copied out and the dataset closed before going deeper, because the nested
    // calls load their own children into the same dataset.
    QList<QPair<int, QString>> children;
    ResetWait();
    SetWaitMax(ds.RecordCount());
    for (ds.First(); !ds.Eof(); ds.Next()) {
        children.append(
            {ds.FieldByName(QStringLiteral("Id"))->AsInteger(), ds.FieldByName(QStringLiteral("Caption"))->AsString()});
        StepWait(1);
    }
    ds.Close();
    // Depth first: each child, then its own children, before the next child.
    for (const auto& child : children) {
        Konturs.append(child);
        AddNested(child.first);
    }
}

// Reads the contours first and changes the grid afterwards, so rows already collected are still
// shown when a later request fails. The current row and the scroll position are kept as far as the
// new number of rows allows.
void TDispReadingsForm::Fill()
{
    TWaitScope wait;
    if (fFormat.isEmpty())
        fFormat = CTPDatePic->displayFormat();
    sDate = CTPDatePic->dateTime().toString(fFormat);
    const int oldRow = Grid->Row();
    const int oldTop = Grid->TopRow();
    int selected = 0;
    QList<QStringList> rows;
    const int cols = Grid->ColCount();
    TClientDataSet& ds = *RequireDataModule()->cdsDop;
    try {
        // The active contour comes first, so there is one entry to request even without nesting.
        Konturs = {{ActiveKontur.Id, ActiveKontur.Caption}};
        if (NestedCB->isChecked())
            AddNested(ActiveKontur.Id);
        const bool onlySelected = SelectedOnlyBtn->isChecked();
        for (const auto& [kontur, caption] : Konturs) {
            try {
                // The same dataset serves each contour in turn, so it has to be closed before the
                // next request.
                ds.Close();
                AccidentCalls::GetDispValuesTable(fDecl.Kind, kontur, Agregat, sDate);
                ds.Open();
                ResetWait();
                SetWaitMax(ds.RecordCount());
                // Decided by the records received, before the filters below. A contour whose rows
                // are all filtered out still shows its heading, while one without records shows it
                // only if EmptyCB is checked.
                if (NestedCB->isChecked() && (!ds.IsEmpty() || EmptyCB->isChecked())) {
                    QStringList heading(cols);
                    heading[0] = caption;
                    rows.append(heading);
                }
                for (ds.First(); !ds.Eof(); ds.Next()) {
                    StepWait(1);
                    // From kFirstValueCol on each column names a dataset field, so FieldCap is not
                    // null here. The first value that is not zero ends the loop and keeps the row.
                    if (ZerosCB->isChecked()) {
                        bool allZero = true;
                        for (int c = kFirstValueCol; c < DataCols() && allZero; ++c)
                            allZero =
                                ZeroValue(ds.FieldByName(QString::fromLatin1(fDecl.Columns[c].FieldCap))->AsString());
                        if (allZero)
                            continue;
                    }
                    const int id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
                    QStringList row(cols);
                    // The mark starts as the object's selection on the scheme. The count includes
                    // marked rows alone, whether or not the unmarked ones are left out.
                    if (IsObjectSelected(id, fDecl.SelCode)) {
                        row[MarkCol()] = QStringLiteral("1");
                        ++selected;
                    } else if (onlySelected) {
                        continue;
                    } else {
                        row[MarkCol()] = QStringLiteral("0");
                    }
                    row[2] = sAgregat;
                    for (int c = 0; c < DataCols(); ++c) {
                        const TDispColumn& col = fDecl.Columns[c];
                        // A column with access 0 stays in the grid with blank cells; column 2
                        // already has its text from the line above.
                        if (c == 2 || col.Tip == 0)
                            continue;
                        const auto f = [&](const char* name) {
                            return ds.FieldByName(QString::fromLatin1(name))->AsString();
                        };
                        // The one column that gets here without a field is the name in the
                        // consumers' window, and its text is the address.
                        row[c] = col.FieldCap ? f(col.FieldCap)
                                              : MakeAddressCaption(f("StreetCap").trimmed(), f("Number"), f("Block"),
                                                    f("Structure"), f("VvodNumber"));
                    }
                    row[IdCol()] = QString::number(id);
                    row[KonturCol()] = ds.FieldByName(QStringLiteral("IdKontur"))->AsString();
                    if (fDecl.Ctp)
                        row[IstokCol()] = ds.FieldByName(QStringLiteral("IdKonturIstok"))->AsString();
                    rows.append(row);
                }
                ds.Close();
            } catch (const EConnectionError&) {
                // A lost connection leaves the loop over the contours. Other failures are reported
                // below and cost only the rest of this contour, after which the next one is
                // requested.
                throw;
            } catch (const std::exception& e) {
                ds.Close();
                ShowMessageBox(FailureText(e), this);
            }
        }
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), this);
    }
    Grid->setUpdatesEnabled(false);
    // Repainting comes back on when the function is left, so the grid is not drawn row by row.
    const auto resume = qScopeGuard([this] { Grid->setUpdatesEnabled(true); });
    // The grid keeps at least one row. Without readings that row is blanked, and HasRows
    // recognises the empty table by it.
    Grid->SetRowCount(std::max<int>(1, rows.size()));
    if (rows.isEmpty())
        Grid->SetRows(0, QStringList(cols));
    for (int r = 0; r < rows.size(); ++r)
        Grid->SetRows(r, rows[r]);
    // Not with nested contours, because sorting would separate the rows from the headings above
    // them.
    if (fSortCol >= 0 && !NestedCB->isChecked())
        SortGrid(Grid, fSortCol, 0, Grid->RowCount() - 1, fSortKind);
    Grid->setFocus();
    // Limited to the last row: row 40 before and 10 rows now give row 9.
    Grid->SetRow(std::min(oldRow, Grid->RowCount() - 1));
    Grid->SetTopRow(std::min(oldTop, Grid->RowCount() - 1));
    StatusPanels[2]->setText(QStringLiteral("Выделено: %1").arg(selected));
    UpdateButtons();
    RowChanged();
}

bool TDispReadingsForm::HasRows() const
{
    // More than one row means data, since Fill leaves a single blank row when it finds nothing.
    // For a single row the id is tested besides the name, because the name is blank when the user
    // has no access to that column.
    return Grid->RowCount() > 1 || !Grid->Cells(0, 0).isEmpty() || !Grid->Cells(IdCol(), 0).isEmpty();
}

void TDispReadingsForm::UpdateButtons()
{
    const bool rows = HasRows();
    Grid->SetEnabled(rows);
    ShowBtn->setEnabled(rows);
    ExcelBtn->setEnabled(rows);
    // SortBtns is empty in the ЦТП window, so this does nothing there.
    for (QPushButton* b : SortBtns)
        b->setEnabled(!NestedCB->isChecked());
}

void TDispReadingsForm::RowChanged()
{
    // Rows are counted from 0 in the grid and from 1 for the user: row 0 of 25 reads "1/25".
    StatusPanels[0]->setText(QStringLiteral("%1/%2").arg(Grid->Row() + 1).arg(Grid->RowCount()));
}

void TDispReadingsForm::ShowBtnClick()
{
    bool ok = false;
    // A heading or the blank row has no id, so the conversion fails and nothing is shown.
    const int id = Grid->Cells(IdCol(), Grid->Row()).toInt(&ok);
    if (ok)
        Service<ISchemWindowService>().ShowObject(id, fDecl.ObjType);
}

void TDispReadingsForm::UnselectOnScheme()
{
    UnSelectAll();
}

void TDispReadingsForm::SelectOnScheme()
{
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (!arrays)
        return;
    // Adds the marked objects to the scheme's selection without clearing it first. Headings have
    // an empty mark and are passed over, and the scheme windows are refreshed once, after the
    // loop.
    for (int r = 0; r < Grid->RowCount(); ++r)
        if (Grid->Cells(MarkCol(), r) == QLatin1String("1"))
            arrays->SelectById(fDecl.ObjType, Grid->Cells(IdCol(), r).toInt());
    RefreshSchemForms();
}

int TDispReadingsForm::MarkedCount() const
{
    int n = 0;
    for (int r = 0; r < Grid->RowCount(); ++r)
        n += Grid->Cells(MarkCol(), r) == QLatin1String("1");
    return n;
}

void TDispReadingsForm::ClearMarks()
{
    // Clears the marks in the grid and leaves the selection on the scheme alone. Headings are
    // skipped so that their mark stays empty.
    for (int r = 0; r < Grid->RowCount(); ++r)
        if (!Grid->Cells(IdCol(), r).isEmpty())
            Grid->SetCells(MarkCol(), r, QStringLiteral("0"));
    Grid->update();
    StatusPanels[2]->setText(QStringLiteral("Выделено: 0"));
}

void TDispReadingsForm::MarkEqual()
{
    const int col = Grid->Col();
    // Cells are compared as text, so "0,5" and "0,50" differ. Rows that do not match lose an
    // earlier mark, which leaves exactly the equal ones marked.
    const QString current = Grid->Cells(col, Grid->Row());
    for (int r = 0; r < Grid->RowCount(); ++r)
        if (!Grid->Cells(IdCol(), r).isEmpty())
            Grid->SetCells(MarkCol(), r, Grid->Cells(col, r) == current ? QStringLiteral("1") : QStringLiteral("0"));
    Grid->update();
    StatusPanels[2]->setText(QStringLiteral("Выделено: %1").arg(MarkedCount()));
}

void TDispReadingsForm::PrintBtnClick()
{
    if (!HasRows()) {
        ShowMessageBox(QStringLiteral("Отсутствуют данные для печати"), this);
        return;
    }
    // The grid as it stands: the spreadsheet's captions over the data columns, a contour heading
    // bold on the shade of the spreadsheet's headings, on a landscape page.
    auto report = TReport {};
    report.Title =
        fDecl.Ctp ? QStringLiteral("Исходные данные - ЦТП") : QStringLiteral("Исходные данные - Потребители");
    report.Page.setOrientation(QPageLayout::Landscape);
    const double width = report.Page.paintRect(QPageLayout::Millimeter).width();
    int total = 0;
    for (const TDispColumn& c : fDecl.Columns)
        total += c.Width;
    report.TitleBand.MinHeight = 10;
    report.TitleBand.Cells.append({0, width, QString::fromUtf8(fDecl.Caption), Qt::AlignCenter, true, 12});
    double left = 0;
    for (int c = 0; c < DataCols(); ++c) {
        // The page width is shared out in proportion to the grid's column widths. In the
        // consumers' window they add up to 999, so on a printable width of 277 mm the name column
        // of 152 gets about 42.1 mm.
        const double w = width * fDecl.Columns[c].Width / total;
        report.Columns.append({left, w, c >= kFirstValueCol ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft});
        report.ColumnHeader.Cells.append(
            {left, w, QString::fromUtf8(fDecl.Columns[c].ColCap), Qt::AlignCenter, true, 7, true});
        left += w;
    }
    report.DetailFontSize = 7;
    report.RowCount = Grid->RowCount();
    // The functions given to the report hold this copy of the rows, so a later Fill or sort does
    // not change what it prints.
    const QList<QStringList> rows = [this] {
        QList<QStringList> r;
        for (int i = 0; i < Grid->RowCount(); ++i)
            r.append(Grid->Rows(i));
        return r;
    }();
    report.Text = [rows](int row, int col) { return rows.value(row).value(col); };
    const int idCol = IdCol();
    report.RowStyle = [rows, idCol](int row) {
        TReportRowStyle style;
        // An empty id cell marks the heading of a contour. value() gives an empty text for an
        // index out of range, so no bounds test is needed.
        if (rows.value(row).value(idCol).isEmpty()) {
            style.Bold = true;
            style.Fill = kSheetShadeColor;
        }
        return style;
    };
    OpenPreviewWindow(report.Title, this)->Preview(report);
}

void TDispReadingsForm::SortBtnClick(int tag)
{
    if (Grid->EditorMode() || tag < 0 || tag >= DataCols())
        return;
    TWaitScope wait;
    fSortCol = tag;
    // The text columns sort as strings, the rest as numbers. Column and kind are remembered so
    // that Fill can sort the new rows the same way.
    fSortKind = tag < kFirstValueCol ? QStringLiteral("s") : QStringLiteral("n");
    SortGrid(Grid, fSortCol, 0, Grid->RowCount() - 1, fSortKind);
}

void TDispReadingsForm::GridDblClick()
{
    const int row = Grid->Row();
    bool ok = false;
    const int id = Grid->Cells(IdCol(), row).toInt(&ok);
    // Only the source contour of a ЦТП can be changed here: column 1, a row with an id, and access
    // level 2 for that column.
    if (!fDecl.Ctp || Grid->Col() != 1 || GetAccess(QStringLiteral("Dat_CTP_Kontur")) != 2 || !ok)
        return;
    const QString had = Grid->Cells(IstokCol(), row);
    TKontursForm picker(this);
    picker.SetPickerMode(true);
    picker.DoSelectKontur = false;
    // Without a source contour the picker gets -1 in place of an id.
    picker.SelectedKontur = had.isEmpty() ? -1 : had.toInt();
    if (ExecModal(picker) != QDialog::Accepted)
        return;
    const int chosen = picker.PickedKontur();
    if (chosen <= 0)
        return;
    try {
        // The last argument tells the server whether the row had no source contour before (1) or
        // has one to replace (2).
        AccidentCalls::IstokCTP(id, chosen, had.isEmpty() ? 1 : 2);
    } catch (const EConnectionError&) {
        throw;
    } catch (const std::exception& e) {
        // Refused: the row keeps what the server holds.
        ShowMessageBox(QString::fromUtf8(e.what()), this);
        return;
    }
    // The shown name and the hidden id change together, and only after the server has accepted the
    // choice. The next double-click reads the id from here.
    Grid->SetCells(1, row, picker.GetFocuseName());
    Grid->SetCells(IstokCol(), row, QString::number(chosen));
}

void TDispReadingsForm::ExportBtnClick()
{
    const QString name = GetSaveFileName(this, QString(), QString(), QStringLiteral("MS Excel|*.xls"));
    // An empty name means the user cancelled the dialog, so no message appears.
    if (name.isEmpty())
        return;
    if (!ExportTo(name))
        ShowMessageBox(QStringLiteral("Не удалось записать файл."), this);
}

bool TDispReadingsForm::ExportTo(const QString& chosen)
{
    TWaitScope wait;
    // The target supplies both the format of the writer and the file name to save under, so the
    // two must come from the same call.
    const TSheetTarget target = SheetTargetForName(chosen);
    std::unique_ptr<TSheetWriter> w = TSheetWriter::Create(target.Format);
    TSheetRowStyle header;
    header.Bold = true;
    header.Wrap = true;
    w->BeginRow(0, header);
    for (int c = 0; c < DataCols(); ++c)
        w->WriteText(c, QString::fromUtf8(fDecl.Columns[c].ColCap));
    TSheetRowStyle heading;
    heading.Bold = true;
    heading.Fill = kSheetShadeColor;
    heading.FontSize = 14;
    for (int r = 0; r < Grid->RowCount(); ++r) {
        // Sheet row 0 is taken by the column captions, so grid row r lands in sheet row r + 1.
        // Contour headings are again found by their empty id cell.
        w->BeginRow(r + 1, Grid->Cells(IdCol(), r).isEmpty() ? heading : TSheetRowStyle {});
        for (int c = 0; c < DataCols(); ++c)
            w->WriteText(c, Grid->Cells(c, r));
    }
    // The three text columns are fitted after the rows have been written, when their contents are
    // known.
    for (int c = 0; c < 3; ++c)
        w->FitColumn(c);
    return w->Save(target.FileName);
}

// The two window classes add nothing but the choice of declaration; their differences in behaviour
// come from its fields, above all Ctp.
TSourceCTPDispForm::TSourceCTPDispForm(QWidget* parent) : TDispReadingsForm(CtpDecl(), parent) {}

TSourcePotrDispForm::TSourcePotrDispForm(QWidget* parent) : TDispReadingsForm(PotrDecl(), parent) {}
