// The source-data grids in the whole client on the demo town: a grid opens from its menu
// command and fills by contour, an edited cell reaches the server and comes back when the
// window opens again, an unchanged edit sends nothing, a refused write is told and the cell
// shows what the server keeps, the group write asks and writes the marked rows, a column the
// user may not change is refused by the server even to a client that tries, the export is
// read back by spreadsheet readers and the print's PDF has its headings.

#include "CaptionFit.h"
#include "DemoClientFixture.h"
#include "DialogRecorder.h"
#include "ExternalReaders.h"
#include "UserActions.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "sourcedata/grids/SourceCTPForm.h"
#include "sourcedata/grids/SourceGridForm.h"
#include "sourcedata/model/SourceCalls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace ui_test;

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// The locale's short date pattern with the year in full, or in two digits.
QString FullYearPattern()
{
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    return f.contains(QLatin1String("yyyy")) ? f : f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
}
QString ShortYearPattern()
{
    return FullYearPattern().replace(QLatin1String("yyyy"), QLatin1String("yy"));
}

const QString kConsumersZso = QStringLiteral("Исходные|Потребители|Зависимая система отопления");
constexpr int kTemper = 4; // "Требуемая темпер., °С"
constexpr int kSposob = 6; // "Тип присоединения"
constexpr int kAdminRole = 1;

class SourceGridsTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        fParams = ParamSet;
        fMain = ShowActiveClient();
        ASSERT_NE(fMain, nullptr);
        // The heating network, as the user picks it in the main window's box.
        fMain->NetworksCB->setCurrentIndex(fMain->NetworksCB->findData(1));
        fMain->NetworksCBChange();
        ASSERT_EQ(ActiveNetwork.Base, 0);
        ASSERT_GT(ActiveKontur.Id, 0);
    }
    void TearDown() override
    {
        if (PreviewForm)
            delete PreviewForm;
        ParamSet = fParams;
        TDemoClientTest::TearDown();
    }

    TSourceGridForm* Open(const QString& menuPath, const QString& objectName)
    {
        if (!PickMenuItem(fMain, menuPath))
            return nullptr;
        return fMain->findChild<TSourceGridForm*>(objectName);
    }
    TSourceGridForm* OpenConsumers() { return Open(kConsumersZso, QStringLiteral("SourcePotrNewForm")); }

    // The first data row of the grid, or nullptr.
    static TIshRow* FirstDataRow(TSourceGridForm& f, int skip = 0)
    {
        for (const auto& g : f.Model().Top())
            for (const auto& c : g->Children)
                if (skip-- == 0)
                    return c.get();
        return nullptr;
    }

    // Types a value into a cell as the user does: the cell focused, Enter, the text, Enter.
    static void EditCell(TSourceGridForm& f, TIshRow* row, int column, const QString& text)
    {
        QTreeView* tree = f.Tree();
        tree->setFocus();
        tree->setCurrentIndex(f.Model().IndexOf(row, column));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::keyClick(tree, Qt::Key_Return);
        auto* edit = tree->findChild<QLineEdit*>(QStringLiteral("IshCellEditor"));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Opens the cell's editor as the user does (the cell focused, Enter); the editor or nullptr.
    static QWidget* OpenEditor(TSourceGridForm& f, TIshRow* row, int column)
    {
        QTreeView* tree = f.Tree();
        tree->setFocus();
        tree->setCurrentIndex(f.Model().IndexOf(row, column));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::keyClick(tree, Qt::Key_Return);
        return tree->findChild<QWidget*>(QStringLiteral("IshCellEditor"));
    }
    static int Column(const TSourceGridForm& f, const QString& caption)
    {
        const TColsArr& cols = f.ColArray();
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].ColCap == caption)
                return int(i);
        return -1;
    }
    // The dates written into the buildings' "Дата включения", in the order of their addresses.
    QStringList WrittenDates() const
    {
        return fServer.SqlRows(QStringLiteral("SELECT DateVkl FROM buildings WHERE DateVkl <> '' ORDER BY IdAddr"));
    }
    // A building's date as it is stored, one form whatever the locale.
    static QDate StoredDate(const QString& text) { return QDate::fromString(text, QStringLiteral("dd.MM.yyyy")); }

    QString Db(const QString& sql) const
    {
        const QStringList rows = fServer.SqlRows(sql);
        return rows.size() == 1 ? rows[0] : QStringLiteral("<%1 rows>").arg(rows.size());
    }

    TMainCForm* fMain = nullptr;
    TParamSet fParams;
};

TEST_F(SourceGridsTest, TheConsumerGridOpensFromItsCommandAndFillsByContour)
{
    TDialogRecorder boxes;
    TSourceGridForm* f = OpenConsumers();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Исходные данные - Потребители - Зависимая система отопления"));
    EXPECT_EQ(f->TableType(), 1);
    const auto& top = f->Model().Top();
    ASSERT_GE(top.size(), 2u);
    EXPECT_EQ(top.back()->Node.ParId, -1);
    EXPECT_EQ(TabValueText(top.back()->Node.Values[0]), QStringLiteral("ИТОГО:"));
    EXPECT_EQ(top.front()->Node.ParId, ActiveKontur.Id);
    const int rows = f->Model().DataRowCount();
    EXPECT_GT(rows, 0);
    EXPECT_EQ(Db(QStringLiteral("SELECT count(*) FROM potr_systems s JOIN scheme_rows e ON e.Id = s.IdPotr WHERE "
                                "s.SysType = 1 AND e.Tip = 1 AND e.IdKontur = %1 AND e.IdObject = %2")
                      .arg(ActiveKontur.Id)
                      .arg(ActiveObjectId)),
        QString::number(rows));
    EXPECT_EQ(f->StatusPanels[0]->text(), QStringLiteral("Элементов: %1").arg(rows));
    // The totals of the design load: the sum over the rows.
    double sum = 0;
    for (const auto& c : top.front()->Children)
        sum += c->Node.Values[2].AsFloat();
    EXPECT_DOUBLE_EQ(top.back()->Node.Values[2].AsFloat(), sum);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));
    SaveArtefact(Picture(f->window()), QStringLiteral("source_consumers.png"));

    // "Вложенные" with nothing nested and "пустые" keep the one contour; the source area
    // without an active source says so and keeps the rows.
    ActiveIstok.Id = -1;
    f->IstokRB->setChecked(true);
    ASSERT_TRUE(Click(f->RefreshBtn));
    EXPECT_EQ(boxes.Texts.value(0), QStringLiteral("Не выбран активный источник!"));
    EXPECT_EQ(f->Model().DataRowCount(), rows);
}

TEST_F(SourceGridsTest, AnEditIsWrittenReadBackAndAnUnchangedEditSendsNothing)
{
    TDialogRecorder boxes;
    TSourceGridForm* f = OpenConsumers();
    ASSERT_NE(f, nullptr);
    TIshRow* row = FirstDataRow(*f);
    ASSERT_NE(row, nullptr);
    const int sys = row->Node.ElemId;
    EditCell(*f, row, kTemper, QStringLiteral("21,5"));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));
    EXPECT_EQ(Db(QStringLiteral("SELECT Temper FROM potr_systems WHERE Id = %1").arg(sys)), QStringLiteral("21.5"));

    // Opened again, the grid reads the written value.
    f->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f = OpenConsumers();
    ASSERT_NE(f, nullptr);
    row = nullptr;
    f->Model().ForEachRow([&](TIshRow& r) {
        if (!r.Node.isKont && r.Node.ElemId == sys)
            row = &r;
    });
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Node.Values[kTemper].AsFloat(), 21.5);

    // The same value again: with every write refused, nothing is told, as nothing is sent.
    Dm->SConnection1->Call(QStringLiteral("Test_RefuseApply"), {QStringLiteral("dspDop"), 1});
    EditCell(*f, row, kTemper, TabFloatText(21.5));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));

    // A refused write is told, and the cell shows what the server kept.
    EditCell(*f, row, kTemper, QStringLiteral("30"));
    EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Проблемы сохранения значения!")});
    EXPECT_EQ(row->Node.Values[kTemper].AsFloat(), 21.5);
    EXPECT_EQ(f->Model().CellText(*row, kTemper), TabFloatText(21.5));
    EXPECT_EQ(Db(QStringLiteral("SELECT Temper FROM potr_systems WHERE Id = %1").arg(sys)), QStringLiteral("21.5"));

    // A text that is no number is refused in the editor and never written.
    boxes.Texts.clear();
    EditCell(*f, row, kTemper, QStringLiteral("-"));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(row->Node.Values[kTemper].AsFloat(), 21.5);
}

// A grid closed and asked for again by its menu item at once, before the event loop has deleted
// the closed window, opens a window that lives on: it fills again and takes a typed value.
TEST_F(SourceGridsTest, AGridClosedAndReopenedAtOnceLivesOnAndTakesAnEdit)
{
    TDialogRecorder boxes;
    const std::pair<const char*, std::function<void(TSourceGridForm&)>> ways[] = {
        {"its frame's close button", [](TSourceGridForm& f) { f.parentWidget()->close(); }},
        {"the window itself closed", [](TSourceGridForm& f) { f.close(); }},
        {"Окно|Закрыть все", [this](TSourceGridForm&) { PickMenuItem(fMain, QStringLiteral("Окно|Закрыть все")); }},
    };
    double temper = 20.5;
    for (const auto& [way, close] : ways) {
        SCOPED_TRACE(way);
        TSourceGridForm* first = OpenConsumers();
        ASSERT_NE(first, nullptr);
        const QPointer<TSourceGridForm> closed(first);
        close(*first);
        ASSERT_TRUE(PickMenuItem(fMain, kConsumersZso));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_TRUE(closed.isNull());
        TSourceGridForm* f = fMain->findChild<TSourceGridForm*>(QStringLiteral("SourcePotrNewForm"));
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->isVisible());
        f->FillGrid();
        TIshRow* row = FirstDataRow(*f);
        ASSERT_NE(row, nullptr);
        temper += 1;
        EditCell(*f, row, kTemper, QLocale().toString(temper, 'f', 1));
        EXPECT_EQ(Db(QStringLiteral("SELECT Temper FROM potr_systems WHERE Id = %1").arg(row->Node.ElemId)),
            QString::number(temper));
        f->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));
}

TEST_F(SourceGridsTest, TheGroupWriteAsksAndWritesTheMarkedRows)
{
    TDialogRecorder boxes;
    TSourceGridForm* f = OpenConsumers();
    ASSERT_NE(f, nullptr);
    TIshRow* row = FirstDataRow(*f);
    ASSERT_NE(row, nullptr);
    // Marks the rows of the same connection type as the focused one.
    f->Tree()->setCurrentIndex(f->Model().IndexOf(row, kSposob));
    ASSERT_TRUE(Click(f->AllSelectedBtn));
    std::vector<int> marked, unmarked;
    f->Model().ForEachRow([&](TIshRow& r) {
        if (!r.Node.isKont)
            (r.Node.isSel ? marked : unmarked).push_back(r.Node.ElemId);
    });
    ASSERT_GE(marked.size(), 2u);
    EXPECT_EQ(f->StatusPanels[2]->text(), QStringLiteral("Выделено: %1").arg(marked.size()));
    ASSERT_TRUE(Click(f->SetSelectValuesBtn));

    // The question answered by its own buttons, as the user does.
    QString answer;
    boxes.OnModal = [&](QDialog& d) {
        QAbstractButton* b = FindButton(&d, answer);
        ASSERT_NE(b, nullptr) << S(answer);
        EXPECT_TRUE(Click(b));
    };

    // No: the focused row alone.
    answer = QStringLiteral("Нет");
    EditCell(*f, row, kTemper, QStringLiteral("17"));
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("Изменение для ВСЕХ выделенных элементов.")));
    EXPECT_EQ(Db(QStringLiteral("SELECT count(*) FROM potr_systems WHERE Temper = 17")), QStringLiteral("1"));

    // Yes: every marked row, and no other.
    answer = QStringLiteral("Да");
    EditCell(*f, row, kTemper, QStringLiteral("19"));
    QStringList ids;
    for (int id : marked)
        ids << QString::number(id);
    EXPECT_EQ(
        Db(QStringLiteral("SELECT count(*) FROM potr_systems WHERE Temper = 19 AND Id IN (%1)").arg(ids.join(','))),
        QString::number(marked.size()));
    EXPECT_EQ(
        Db(QStringLiteral("SELECT count(*) FROM potr_systems WHERE Temper = 19")), QString::number(marked.size()));
    f->Model().ForEachRow([&](TIshRow& r) {
        if (!r.Node.isKont && r.Node.isSel)
            EXPECT_EQ(r.Node.Values[kTemper].AsFloat(), 19.0);
    });
}

TEST_F(SourceGridsTest, AHeaderClickSortsWithinEachContourAndKeepsTheTotalsLast)
{
    TDialogRecorder boxes;
    TSourceGridForm* f = OpenConsumers();
    ASSERT_NE(f, nullptr);
    f->parentWidget()->resize(1200, 600);
    QHeaderView* header = f->Tree()->header();
    constexpr int kLoad = 2; // "Расчетная тепловая нагрузка"
    const auto clickHeader = [&] {
        const QPoint at(header->sectionViewportPosition(kLoad) + header->sectionSize(kLoad) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    const auto loads = [&] {
        std::vector<double> r;
        for (const auto& c : f->Model().Top().front()->Children)
            r.push_back(c->Node.Values[kLoad].AsFloat());
        return r;
    };
    const int rows = f->Model().DataRowCount();
    const double total = f->Model().Top().back()->Node.Values[kLoad].AsFloat();
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        clickHeader();
        EXPECT_EQ(header->sortIndicatorSection(), kLoad);
        EXPECT_EQ(header->sortIndicatorOrder(), order);
        const std::vector<double> v = loads();
        ASSERT_GE(v.size(), 2u);
        EXPECT_NE(v.front(), v.back()) << "the loads differ";
        if (order == Qt::AscendingOrder)
            EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
        else
            EXPECT_TRUE(std::is_sorted(v.rbegin(), v.rend()));
        // The totals row is the grid's last row, its sum unchanged, and no row was lost.
        QAbstractItemModel* m = f->Tree()->model();
        EXPECT_EQ(m->index(m->rowCount() - 1, 0).data().toString(), QStringLiteral("ИТОГО:"));
        EXPECT_EQ(f->Model().Top().back()->Node.Values[kLoad].AsFloat(), total);
        EXPECT_EQ(f->Model().DataRowCount(), rows);
    }
    SaveArtefact(Picture(f->window()), QStringLiteral("source_consumers_sorted.png"));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));
}

TEST_F(SourceGridsTest, TheServerRefusesAColumnTheUserMayNotChangeEvenToAForcedClient)
{
    TDialogRecorder boxes;
    TSourceGridForm* f = OpenConsumers();
    ASSERT_NE(f, nullptr);
    TIshRow* row = FirstDataRow(*f);
    ASSERT_NE(row, nullptr);
    Dm->SConnection1->Call(QStringLiteral("Test_SetAccess"), {kAdminRole, QStringLiteral("Dat_Potr_ZSO_Teplo"), 1});
    // A client that still shows the column editable writes anyway.
    EditCell(*f, row, kTemper, QStringLiteral("44"));
    EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Проблемы сохранения значения!")});
    EXPECT_NE(Db(QStringLiteral("SELECT Temper FROM potr_systems WHERE Id = %1").arg(row->Node.ElemId)),
        QStringLiteral("44.0"));
    EXPECT_EQ(Db(QStringLiteral("SELECT count(*) FROM potr_systems WHERE Temper = 44")), QStringLiteral("0"));

    // A descriptor that names no column of the kind is refused before anything is prepared,
    // whatever table it names.
    int model = ActiveObjectId, group = ActiveKontur.Id, record = row->Node.ElemId, kind = 1;
    for (const QString& d : {QStringLiteral("Table=users, IdField=Id, Field=FIO"),
             QStringLiteral("Table=ZavisimSource, IdField=Id, Field=Temper; DROP TABLE users"),
             QStringLiteral("Table=ZavisimSource, IdField=Id, Field=IdPotr")})
        EXPECT_ANY_THROW(SourceCalls::SourceRecord(model, group, record, kind, d)) << S(d);
}

TEST_F(SourceGridsTest, TheExportIsReadBackAndThePrintHasItsHeadings)
{
    TDialogRecorder boxes;
    ParamSet.ExpOpt.IsId = true;
    ParamSet.ExpOpt.IsAbonent = false;
    TSourceGridForm* f = OpenConsumers();
    ASSERT_NE(f, nullptr);
    QTemporaryDir dir;
    for (const QString& kind : {QStringLiteral("xlsx"), QStringLiteral("xls")}) {
        const QString path = dir.filePath(QStringLiteral("potr.") + kind);
        boxes.Script = {TDialogAnswer::File(path)};
        ASSERT_TRUE(Click(f->ExcelBtn));
        const std::optional<TReadSheet> sheet = ReadSheetExternally(path, kind);
        if (!sheet)
            GTEST_SKIP() << "no spreadsheet reader";
        ASSERT_TRUE(sheet->Error.isEmpty()) << S(sheet->Error);
        EXPECT_EQ(sheet->Cell(0, 0).value(QStringLiteral("v")).toString(), QStringLiteral("Наименование"));
        EXPECT_TRUE(sheet->Cell(0, 0).value(QStringLiteral("bold")).toBool());
        // Hidden "Абонентский номер": the load is the second column; the id after the last.
        EXPECT_TRUE(sheet->Cell(0, 1)
                        .value(QStringLiteral("v"))
                        .toString()
                        .startsWith(QStringLiteral("Расчетная тепловая нагрузка, ")));
        EXPECT_EQ(sheet->Cell(0, 11).value(QStringLiteral("v")).toString(), QStringLiteral("Идентификатор"));
        EXPECT_EQ(
            sheet->Cell(1, 0).value(QStringLiteral("v")).toString(), f->Model().CellText(*f->Model().Top()[0], 0));
        EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("fill")).toString(), QStringLiteral("D3E2DD"));
        EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("size")).toDouble(), 12) << S(kind);
        EXPECT_EQ(sheet->Cell(1, 11).value(QStringLiteral("v")).toString(), QStringLiteral("-1"));
        EXPECT_EQ(sheet->RowCount(), 1 + f->Model().DataRowCount() + int(f->Model().Top().size()));
        if (kind == QLatin1String("xlsx")) {
            // The page margins as the writer puts them (its defaults, in inches), read as numbers
            // whatever the user's language.
            const QJsonObject margins = sheet->Json.value(QStringLiteral("margins")).toObject();
            EXPECT_EQ(margins.value(QStringLiteral("left")).toDouble(), 0.7);
            EXPECT_EQ(margins.value(QStringLiteral("top")).toDouble(), 0.75);
            EXPECT_EQ(margins.value(QStringLiteral("footer")).toDouble(), 0.3);
        }
    }

    ASSERT_TRUE(Click(f->PrintBtn));
    ASSERT_NE(PreviewForm, nullptr);
    const QString pdf = dir.filePath(QStringLiteral("potr.pdf"));
    ASSERT_TRUE(PreviewForm->SaveTo(pdf, 0));
    const std::optional<QString> text = PdfText(pdf);
    if (!text)
        GTEST_SKIP() << "no pdftotext";
    for (const QString& h : {QStringLiteral("Исходные данные потребителей"),
             QStringLiteral("Зависимая система отопления"), QStringLiteral("ИТОГО:"), QStringLiteral("Страница:")})
        EXPECT_TRUE(text->contains(h)) << S(h);
    // Each heat-load heading carries the unit once on every page.
    const QStringList pages = text->split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    for (const QString& p : pages)
        EXPECT_EQ(p.count(QStringLiteral("МКал/ч")), 2) << S(p.left(200));
    PdfPageToPng(pdf, 1, ArtefactsDir() + QStringLiteral("/source_consumers_print.png"));
}

TEST_F(SourceGridsTest, ThePipelineWindowNamesItsAreaAndEveryGridOpensFromItsCommand)
{
    TDialogRecorder boxes;
    TSourceGridForm* uch = Open(QStringLiteral("Исходные|Трубопроводы|Гидравлика"), QStringLiteral("SourceUchForm"));
    ASSERT_NE(uch, nullptr);
    EXPECT_TRUE(uch->windowTitle().startsWith(QStringLiteral("Ведомир - Исходные данные - Трубопроводы Контур: ")))
        << S(uch->windowTitle());
    EXPECT_GT(uch->Model().DataRowCount(), 0);
    TIshRow* pipe = FirstDataRow(*uch);
    ASSERT_NE(pipe, nullptr);
    int length = -1;
    for (int i = 0; i < int(uch->ColArray().size()); ++i)
        if (uch->ColArray()[size_t(i)].Field == QLatin1String("DlinaP"))
            length = i;
    ASSERT_GE(length, 0);
    uch->Tree()->setCurrentIndex(uch->Model().IndexOf(pipe, length));
    EXPECT_EQ(uch->StatusPanels[1]->text(), QStringLiteral("Внешний"));
    // The supply length written to the pipe's section.
    EditCell(*uch, pipe, length, QStringLiteral("123"));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));
    EXPECT_EQ(Db(QStringLiteral("SELECT DlinaP FROM section_params WHERE IdSection = %1").arg(pipe->Node.ParId)),
        QStringLiteral("123.0"));
    SaveArtefact(Picture(uch->window()), QStringLiteral("source_pipelines.png"));

    const struct
    {
        const char* Path;
        const char* Name;
        int Kind;
    } windows[] = {{"Исходные|ЦТП|Зависимая система отопления", "SourceCTPNewForm", 10},
        {"Исходные|Трубопроводы|Тепловые потери", "SourceProklForm", 100},
        {"Исходные|Тепловые камеры", "SourceTKForm", 103}, {"Исходные|Регуляторы", "SourceRegulForm", 111}};
    for (const auto& w : windows) {
        TSourceGridForm* f = Open(QString::fromUtf8(w.Path), QString::fromLatin1(w.Name));
        ASSERT_NE(f, nullptr) << w.Name;
        EXPECT_EQ(f->TableType(), w.Kind);
        EXPECT_FALSE(f->Model().Top().empty()) << w.Name;
    }
    EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));
}

// Another user's pipe passport and section row (the scheme editor's) read before a length is
// typed into the pipelines grid: a write of the same field is refused by its name and the grid's
// value stands; a write of another field of the pipe's hydraulic data is stored beside it, the
// grid's length kept. Neither open writes anything.
TEST_F(SourceGridsTest, ALengthTypedInTheGridIsNeitherLostNorPutBackByAPipeRowReadBefore)
{
    TDialogRecorder boxes;
    TSourceGridForm* uch = Open(QStringLiteral("Исходные|Трубопроводы|Гидравлика"), QStringLiteral("SourceUchForm"));
    ASSERT_NE(uch, nullptr);
    TIshRow* pipe = FirstDataRow(*uch);
    ASSERT_NE(pipe, nullptr);
    const int id = pipe->Node.ParId;
    int length = -1;
    for (int i = 0; i < int(uch->ColArray().size()); ++i)
        if (uch->ColArray()[size_t(i)].Field == QLatin1String("DlinaP"))
            length = i;
    ASSERT_GE(length, 0);
    fServer.AddUser(QStringLiteral("petrov"), 901, kAdminRole);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE users SET CanEditBase = 1 WHERE OsLogin = 'petrov'")));
    const std::unique_ptr<TSocketConnection> petrov = fServer.Connect(QStringLiteral("petrov"));
    ASSERT_EQ(TDevServer::Login(*petrov).Result, 1);
    const auto stored = [&](const QString& column) {
        return Db(QStringLiteral("SELECT %1 FROM section_params WHERE IdSection = %2").arg(column).arg(id));
    };
    // A pipe without passport data yet: the opens make none.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM section_passport WHERE IdSection = %1").arg(id)));

    const struct
    {
        const char* What;
        int Kind; // of DoQuery code 100: 10 the passport, 0 the section row
        const char* Field;
        double Value;
        bool Refused;
    } cases[] = {
        {"the passport, the same field", 10, "DlinaP", 250, true},
        {"the passport, another field", 10, "SherP", 0.7, false},
        {"the section row, the same field", 0, "DlinaP", 260, true},
        {"the section row, another field", 0, "DlinaO", 230, false},
    };
    int typed = 240;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        int row = id, model = ActiveObjectId, kontur = ActiveKontur.Id;
        petrov->Call(QStringLiteral("DoQuery"), {TArg::Ref(row), TArg::Ref(model), TArg::Ref(kontur), c.Kind, 100});
        TClientDataSet before(QStringLiteral("dspUchastki"), petrov.get());
        before.Open();
        ASSERT_EQ(before.RecordCount(), 1);

        ++typed;
        EditCell(*uch, pipe, length, QString::number(typed));
        ASSERT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));
        ASSERT_EQ(stored(QStringLiteral("DlinaP")).toDouble(), typed);

        const QString field = QString::fromLatin1(c.Field);
        before.Edit();
        before.FieldByName(field)->SetAsFloat(c.Value);
        before.Post();
        const int refused = before.ApplyUpdates(-1);
        EXPECT_EQ(stored(QStringLiteral("DlinaP")).toDouble(), typed) << "the grid's length stands";
        if (!c.Refused) {
            EXPECT_EQ(refused, 0);
            EXPECT_EQ(stored(field).toDouble(), c.Value);
            continue;
        }
        EXPECT_EQ(refused, 1);
        const QString why = before.LastApplyErrors().isEmpty() ? QString() : before.LastApplyErrors().first().Message;
        EXPECT_TRUE(why.contains(field) && why.contains(QStringLiteral("другим пользователем"))) << S(why);
    }
    EXPECT_EQ(S(Db(QStringLiteral("SELECT count(*) FROM section_passport WHERE IdSection = %1").arg(id))), "0");
}

TEST_F(SourceGridsTest, TheSourcesHeadsAreEditedAtTheirNetworkRowsAndWritten)
{
    TDialogRecorder boxes;
    const QStringList source = fServer.SqlRows(
        QStringLiteral("SELECT r.Id || '|' || r.Cod FROM scheme_rows r WHERE r.IdObject = %1 AND r.Tip = 71 AND EXISTS "
                       "(SELECT 1 FROM istok_networks n WHERE n.IdIstok = r.Id) ORDER BY r.Id LIMIT 1")
            .arg(ActiveObjectId));
    ASSERT_EQ(source.size(), 1);
    ActiveIstok.Id = source[0].section(QLatin1Char('|'), 0, 0).toInt();
    ActiveIstok.Caption = source[0].section(QLatin1Char('|'), 1);
    ASSERT_TRUE(PickMenuItem(fMain, QStringLiteral("Исходные|Параметры источников")));
    auto* f = fMain->findChild<TSourceCTPForm*>(QStringLiteral("SourceCTPForm"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Ведомир - Исходные данные - Источники"));
    ASSERT_EQ(f->CTPIshVST->topLevelItemCount(), 1);
    QTreeWidgetItem* head = f->CTPIshVST->topLevelItem(0);
    EXPECT_EQ(head->text(0), ActiveIstok.Caption);
    ASSERT_GE(head->childCount(), 1);
    QTreeWidgetItem* net = head->child(0);
    const int network = net->data(0, TSourceCTPForm::kNetworkRole).toInt();
    EXPECT_EQ(f->StatusPanels[0]->text(), QStringLiteral("Элементов: %1").arg(head->childCount()));
    // A source row takes no edit; a network row's head does, and the server keeps it.
    EXPECT_FALSE(f->CellEditable(head, 2));
    f->CTPIshVST->setFocus();
    f->CTPIshVST->setCurrentItem(net, 2);
    QTest::keyClick(f->CTPIshVST, Qt::Key_Return);
    auto* edit = f->CTPIshVST->findChild<QLineEdit*>(QStringLiteral("CtpCellEditor"));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("5x7"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));
    EXPECT_EQ(Db(QStringLiteral("SELECT NaporP FROM istok_networks WHERE IdIstok = %1 AND IdNetwork = %2")
                      .arg(ActiveIstok.Id)
                      .arg(network)),
        QStringLiteral("57.0"));
    EXPECT_EQ(net->text(2), QStringLiteral("57"));
    SaveArtefact(Picture(f->window()), QStringLiteral("source_heads.png"));
    // Minimised and restored in the frame, the grid is not read again.
    {
        const QString calls = fServer.CallLog(QStringLiteral("ivanov"));
        ASSERT_TRUE(MinimiseAndRestore(f));
        EXPECT_EQ(fServer.CallLog(QStringLiteral("ivanov")), calls);
        EXPECT_EQ(f->CTPIshVST->currentItem(), net);
    }

    // Read only: the server refuses, the cell shows its value again.
    Dm->SConnection1->Call(QStringLiteral("Test_SetAccess"), {kAdminRole, QStringLiteral("Dat_CTP_Napor"), 1});
    f->CellEdited(net, 2, 60);
    EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Ошибка записи - возможно не указан питаемый контур!")});
    EXPECT_EQ(net->text(2), QStringLiteral("57"));
}

// A date cell: the field of an empty cell opens empty and, untouched, writes nothing whether
// the edit ends with Enter or with a click elsewhere; a typed date keeps its century (the
// field shows and gives the year in full, whatever the locale's short format); Delete empties
// the date. A lookup with two entries of one caption stores the entry the user chose.
TEST_F(SourceGridsTest, ADateCellStoresWhatIsPickedAndALookupTheChosenEntry)
{
    TDialogRecorder boxes;
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE buildings SET DateVkl = ''")));
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO directories (Kind, Id, Cap) VALUES ('Nazn', 9001, 'Школа')")));
    TSourceGridForm* f = Open(QStringLiteral("Исходные|Потребители|Строения"), QStringLiteral("SourcePotrNewForm"));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->TableType(), 1000);
    const int date = Column(*f, QStringLiteral("Дата включения"));
    const int nazn = Column(*f, QStringLiteral("Назначение"));
    ASSERT_GT(date, 0);
    ASSERT_GT(nazn, 0);
    TIshRow* row = FirstDataRow(*f);
    TIshRow* other = FirstDataRow(*f, 1);
    ASSERT_TRUE(row && other);

    // Untouched: Enter, then a click on another cell.
    for (bool click : {false, true}) {
        SCOPED_TRACE(click ? "click elsewhere" : "Enter");
        auto* picker = qobject_cast<QLineEdit*>(OpenEditor(*f, row, date));
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(picker->text().trimmed().isEmpty()) << S(picker->text());
        if (click) {
            QTreeView* tree = f->Tree();
            const QRect r = tree->visualRect(f->Model().IndexOf(other, nazn));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            QTest::keyClick(picker, Qt::Key_Return);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(f->Tree()->findChild<QWidget*>(QStringLiteral("IshCellEditor")), nullptr);
        EXPECT_TRUE(WrittenDates().isEmpty()) << S(WrittenDates().join(QLatin1Char('|')));
        EXPECT_EQ(row->Node.Values[size_t(date)].AsFloat(), 0.0);
    }

    // A date typed in the field's own form, its separators and its year in full.
    const QDate picked(2015, 3, 14);
    auto* picker = qobject_cast<QLineEdit*>(OpenEditor(*f, row, date));
    ASSERT_NE(picker, nullptr);
    TypeKeys(picker, QLocale().toString(picked, FullYearPattern()));
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));
    ASSERT_EQ(WrittenDates().size(), 1);
    EXPECT_EQ(StoredDate(WrittenDates()[0]), picked) << S(WrittenDates()[0]);
    EXPECT_EQ(DaysToDateTime(row->Node.Values[size_t(date)].AsFloat()).date(), picked);

    // Delete empties it.
    picker = qobject_cast<QLineEdit*>(OpenEditor(*f, row, date));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(), QLocale().toString(picked, FullYearPattern()));
    QTest::keyClick(picker, Qt::Key_Delete);
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_TRUE(WrittenDates().isEmpty()) << S(WrittenDates().join(QLatin1Char('|')));
    EXPECT_EQ(row->Node.Values[size_t(date)].AsFloat(), 0.0);

    // The second of two entries captioned alike, picked from the open list with the keys.
    auto* combo = qobject_cast<QComboBox*>(OpenEditor(*f, row, nazn));
    ASSERT_NE(combo, nullptr);
    QList<int> school;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == QStringLiteral("Школа"))
            school << i;
    ASSERT_EQ(school.size(), 2);
    const int wanted = combo->itemData(school[1]).toInt();
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->view()->isVisible());
    for (int i = combo->currentIndex(); i < school[1]; ++i)
        QTest::keyClick(combo->view(), Qt::Key_Down);
    for (int i = combo->currentIndex(); i > school[1]; --i)
        QTest::keyClick(combo->view(), Qt::Key_Up);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_EQ(combo->currentIndex(), school[1]);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));
    EXPECT_EQ(row->Node.Values[size_t(nazn)].AsInt(), wanted);
    EXPECT_EQ(Db(QStringLiteral("SELECT count(*) FROM buildings WHERE Nazn = %1").arg(wanted)), QStringLiteral("1"));
}

// A date column drawn 70 pixels wide shows its dates whole in the session's pattern, and a
// date's open editor shows its whole text beside its calendar button: the day and the month
// being typed stay in sight.
TEST_F(SourceGridsTest, ADateIsShownWholeInItsColumnAndInItsOpenEditor)
{
    TDialogRecorder boxes;
    const QDate date(2026, 12, 28);
    TSourceGridForm* f = Open(QStringLiteral("Исходные|Потребители|Строения"), QStringLiteral("SourcePotrNewForm"));
    ASSERT_NE(f, nullptr);
    const int column = Column(*f, QStringLiteral("Дата включения"));
    ASSERT_GT(column, 0);
    EXPECT_EQ(f->ColArray()[size_t(column)].ColWidth, 70);
    TIshRow* row = FirstDataRow(*f);
    ASSERT_TRUE(row);
    QTreeView* tree = f->Tree();

    // The open editor, the date being typed into it key by key and once typed whole.
    auto* editor = qobject_cast<QLineEdit*>(OpenEditor(*f, row, column));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    const QString typed = QLocale().toString(date, FullYearPattern());
    for (const QChar c : typed) {
        TypeKeys(editor, QString(c));
        EXPECT_EQ(EditTextCut(*editor), QString());
    }
    EXPECT_EQ(editor->text(), typed);
    // The editor lies within the grid.
    EXPECT_TRUE(tree->viewport()->rect().contains(editor->geometry()))
        << editor->geometry().x() << " + " << editor->width() << " in " << tree->viewport()->width();
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));

    // The column shows it whole.
    const QModelIndex cell = f->Model().IndexOf(row, column);
    tree->scrollTo(cell);
    const QString shown = cell.data().toString();
    EXPECT_EQ(shown, QLocale().toString(date, QLocale::ShortFormat));
    const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    EXPECT_LE(tree->fontMetrics().horizontalAdvance(shown) + margin, tree->visualRect(cell).width()) << S(shown);

    // Opened again on the date.
    editor = qobject_cast<QLineEdit*>(OpenEditor(*f, row, column));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), typed);
    EXPECT_EQ(EditTextCut(*editor), QString());
    QTest::keyClick(editor, Qt::Key_Escape);
}

// Dates typed as people type them, in the session's locale: with their separators and a four-
// or two-digit year (the century nearest to today), or the digits alone with every part in
// full; into an empty cell and over a date. A text that is no date is refused with the grid's
// message and the cell keeps its date; the wheel over an open empty field invents none.
TEST_F(SourceGridsTest, TypedDatesAreStoredAsTypedOrRefusedAndTheWheelInventsNone)
{
    TDialogRecorder boxes;
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE buildings SET DateVkl = ''")));
    TSourceGridForm* f = Open(QStringLiteral("Исходные|Потребители|Строения"), QStringLiteral("SourcePotrNewForm"));
    ASSERT_NE(f, nullptr);
    const int date = Column(*f, QStringLiteral("Дата включения"));
    ASSERT_GT(date, 0);
    TIshRow* row = FirstDataRow(*f);
    ASSERT_TRUE(row);
    const auto stored = [&] {
        const double days = row->Node.Values[size_t(date)].AsFloat();
        return days == 0.0 ? QDate() : DaysToDateTime(days).date();
    };
    const auto written = [&] {
        const QStringList w = WrittenDates();
        return w.size() == 1 ? StoredDate(w[0]) : QDate();
    };

    // A wheel step over the open field of the empty cell, then Enter.
    {
        QWidget* field = OpenEditor(*f, row, date);
        ASSERT_NE(field, nullptr);
        const QPointF at(field->rect().center());
        QWheelEvent wheel(at, QPointF(field->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &wheel);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(WrittenDates().isEmpty()) << S(WrittenDates().join(QLatin1Char('|')));
        EXPECT_EQ(stored(), QDate());
    }

    struct TCase
    {
        QString Typed;
        QDate Date;
    };
    QList<TCase> cases;
    if (QLocale().name() == QLatin1String("ru_RU")) {
        cases = {{QStringLiteral("14.03.2015"), QDate(2015, 3, 14)}, {QStringLiteral("20.07.2001"), QDate(2001, 7, 20)},
            {QStringLiteral("5.6.98"), QDate(1998, 6, 5)}, {QStringLiteral("060198"), QDate(1998, 1, 6)},
            {QStringLiteral("01022003"), QDate(2003, 2, 1)}};
    } else if (QLocale().name() == QLatin1String("en_US")) {
        cases = {{QStringLiteral("3/14/2015"), QDate(2015, 3, 14)}, {QStringLiteral("7/20/2001"), QDate(2001, 7, 20)},
            {QStringLiteral("6/5/98"), QDate(1998, 6, 5)}, {QStringLiteral("060198"), QDate(1998, 6, 1)},
            {QStringLiteral("02012003"), QDate(2003, 2, 1)}};
    } else {
        for (const QDate& d : {QDate(2015, 3, 14), QDate(2001, 7, 20)})
            cases.append({QLocale().toString(d, FullYearPattern()), d});
        cases.append({QLocale().toString(QDate(1998, 6, 5), ShortYearPattern()), QDate(1998, 6, 5)});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(S(c.Typed));
        QWidget* field = OpenEditor(*f, row, date);
        ASSERT_NE(field, nullptr);
        TypeKeys(field, c.Typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(boxes.Texts.isEmpty()) << S(boxes.Texts.join(QLatin1Char('|')));
        EXPECT_EQ(stored(), c.Date);
        EXPECT_EQ(written(), c.Date);
        EXPECT_EQ(f->Model().IndexOf(row, date).data().toString(), QLocale().toString(c.Date, QLocale::ShortFormat));
    }

    // No date of the calendar, the other order's separators, a part missing.
    const QDate kept = cases.last().Date;
    for (const QString& bad : {QStringLiteral("31.31.2015"), QStringLiteral("31/31/2015"), QStringLiteral("1403")}) {
        SCOPED_TRACE(S(bad));
        boxes.Texts.clear();
        QWidget* field = OpenEditor(*f, row, date);
        ASSERT_NE(field, nullptr);
        TypeKeys(field, bad);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("\"%1\" не является допустимым значением.").arg(bad)});
        EXPECT_EQ(stored(), kept);
        EXPECT_EQ(written(), kept);
    }
}

} // namespace
