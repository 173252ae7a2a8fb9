// The selection of elements by parameters, the scheme's figures and the identifier matching,
// the user's way against the stand-in server with the demo town: the windows opened by their
// commands, the kind and parameters chosen in the trees, the query run, the rows shown and
// selected on the scheme, parameter sets saved and loaded, and what the server answers
// checked against the database itself.

#include "CaptionFit.h"
#include "ExternalReaders.h"
#include "DemoClientFixture.h"
#include "DialogRecorder.h"
#include "UserActions.h"

#include "output/GetElemsForm.h"
#include "output/GetMuidForm.h"
#include "output/MuidsOtchetForm.h"
#include "output/ParamSetFile.h"
#include "output/StatForm.h"
#include "platform/core/Color.h"
#include "platform/core/LocaleDate.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/BgndLists.h"
#include "scheme/objects/BgndObj.h"
#include "scheme/objects/SchemObject.h"
#include "shell/MainCommands.h"
#include "shell/WaitForm.h"
#include "shell/WindowRegistry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ui_test;

class SelectionWindowsTest : public TDemoClientTest
{
protected:
    // The client shown on the heating network of the demo town.
    TMainCForm* ShowOnHeating()
    {
        TMainCForm* f = ShowActiveClient();
        if (!f)
            return nullptr;
        f->NetworksCB->setCurrentIndex(1);
        f->NetworksCBChange();
        f->SetActiveIstok(0, obKotel);
        return ActiveNetwork.Id == 1 && ActiveIstok.Id > 0 ? f : nullptr;
    }
    TGetElemsForm* OpenSelection(TMainCForm* f)
    {
        if (!Trigger(FindAction(f, QStringLiteral("acObjectsQuery"))))
            return nullptr;
        return f->findChild<TGetElemsForm*>(QStringLiteral("GetElemsForm"));
    }
    // The selection window on the heating network with the kind clicked in its kind tree.
    TGetElemsForm* OpenOnKind(const QString& kind)
    {
        TMainCForm* f = ShowOnHeating();
        TGetElemsForm* w = f ? OpenSelection(f) : nullptr;
        if (!w)
            return nullptr;
        QTreeWidget* kinds = Find<QTreeWidget>(w, QStringLiteral("ObjectTV"));
        ClickItem(kinds, ItemByText(kinds, kind));
        return w;
    }
    // The ids of the model's heating consumers whose height lies in [from, to], in id order.
    QStringList ConsumersByHeight(const QString& from, const QString& to) const
    {
        return fServer.SqlRows(
            QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = %1 AND Tip = 1 AND IdNetwork = 1 AND Geo "
                           "BETWEEN %2 AND %3 AND IdKontur IN (SELECT Id FROM konturs WHERE IdObject = %1) ORDER BY Id")
                .arg(Model())
                .arg(from, to));
    }
    static void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item, int column = 0)
    {
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
        Q_UNUSED(column);
    }
    static QTreeWidgetItem* ItemByText(QTreeWidget* tree, const QString& text)
    {
        const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Double-clicks a cell of the parameter tree, as the user opens its editor.
    static void EditCell(QTreeWidget* tree, QTreeWidgetItem* item, int column)
    {
        // Scrolled to the cell first, as a user scrolls to a column a narrow window hides.
        tree->scrollTo(tree->indexFromItem(item, column));
        QRect r = tree->visualItemRect(item);
        const int x = tree->header()->sectionViewportPosition(column) + tree->header()->sectionSize(column) / 2;
        // As the system delivers it: press, release, double click, release.
        const QPoint at(x, r.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Ticks the parameter's check box where the user clicks it.
    static void TickParam(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        tree->scrollToItem(item);
        const QRect r = tree->visualItemRect(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 10, r.center().y()));
        if (item->checkState(0) != Qt::Checked)
            item->setCheckState(0, Qt::Checked); // the style puts the box elsewhere
    }
    // The parameter of the caption found and ticked; null when the kind has none.
    static QTreeWidgetItem* TickedParam(TGetElemsForm* w, const QString& caption)
    {
        QTreeWidgetItem* item = ItemByText(w->ParamsTree(), caption);
        if (item)
            TickParam(w->ParamsTree(), item);
        return item;
    }
    static void TypeCell(TGetElemsForm* w, QTreeWidgetItem* item, int column, const QString& text)
    {
        EditCell(w->ParamsTree(), item, column);
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("CellEdit"));
        ASSERT_TRUE(edit);
        ASSERT_TRUE(TypeInto(edit, text));
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static QStringList Sorted(QStringList l)
    {
        l.sort();
        return l;
    }
    // The ids a result grid lists, sorted as texts.
    static QStringList SortedIds(const TXSGridPro* g)
    {
        QStringList ids;
        for (int r = 0; r < g->RowCount(); ++r)
            ids << g->Cells(1, r);
        return Sorted(ids);
    }
    int Model() const { return ActiveObjectId; }
    // The window's pages, switched as the user clicks their tabs.
    static QTabWidget* Pages(TGetElemsForm* w)
    {
        return w->findChild<QTabWidget*>(QStringLiteral("VuborkaPageControl"));
    }
};

TEST_F(SelectionWindowsTest, ConsumersByHeightAreListedMarkedAndSelectedOnTheScheme)
{
    TMainCForm* f = ShowOnHeating();
    ASSERT_TRUE(f);
    TDialogRecorder boxes;
    TGetElemsForm* w = OpenSelection(f);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);

    // Nothing included: the message and no server call.
    Pages(w)->setCurrentIndex(1);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("GenerateSB"))));
    Pages(w)->setCurrentIndex(0);
    EXPECT_EQ(boxes.Texts.value(0), QStringLiteral("Ни один из параметров не включен в запрос!"));

    QTreeWidget* kinds = Find<QTreeWidget>(w, QStringLiteral("ObjectTV"));
    ClickItem(kinds, ItemByText(kinds, QStringLiteral("Источник")));
    EXPECT_EQ(w->ParamsTree()->topLevelItemCount(), 0) << "the group item is no kind";
    ClickItem(kinds, ItemByText(kinds, QStringLiteral("Потребитель")));
    ASSERT_EQ(w->ParamsTree()->topLevelItemCount(), 10);
    QTreeWidgetItem* geo = ItemByText(w->ParamsTree(), QStringLiteral("Геодезия, м"));
    ASSERT_TRUE(geo);
    TickParam(w->ParamsTree(), geo);
    EXPECT_TRUE(w->ElemsArr[etPotr]->InZapr);
    TypeCell(w, geo, 1, QStringLiteral("100"));
    TypeCell(w, geo, 2, QStringLiteral("104") + QLocale().decimalPoint() + QStringLiteral("5"));
    EXPECT_EQ(w->ElemsArr[etPotr]->Values[7].aFloatMax, 104.5);
    EXPECT_EQ(geo->text(2), QLocale().toString(104.5));
    SaveArtefact(Picture(w), QStringLiteral("selection-params.png"));

    // Contours: all of them.
    Pages(w)->setCurrentIndex(1);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("CheckAllKontsBtn"))));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("ValuesCB"))));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("GenerateSB"))));
    EXPECT_FALSE(WaitForm) << "the wait window closes";

    const QStringList expected = ConsumersByHeight(QStringLiteral("100"), QStringLiteral("104.5"));
    ASSERT_FALSE(expected.isEmpty());
    TXSGridPro* g = w->ResultGrid(0);
    EXPECT_EQ(Pages(w)->currentIndex(), 2);
    ASSERT_EQ(g->RowCount(), expected.size());
    QStringList shown;
    for (int r = 0; r < g->RowCount(); ++r)
        shown << g->Cells(1, r);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(g->ColCount(), 4);
    EXPECT_EQ(g->Captions().value(3), QStringLiteral("Геодезия, м"));
    const double first = QLocale().toDouble(g->Cells(3, 0));
    EXPECT_GE(first, 100.0);
    EXPECT_LE(first, 104.5);
    EXPECT_FALSE(g->Cells(0, 0).isEmpty()) << "the consumer's address";
    EXPECT_EQ(w->findChild<QStatusBar*>(QStringLiteral("StatusBar"))->currentMessage(),
        QStringLiteral("Выбрано: %1 элементов").arg(expected.size()));
    SaveArtefact(Picture(w), QStringLiteral("selection-window.png"));

    // The first row holds a result like the others: its focused cell is painted in the grid's
    // selection colour with its text over it, the other cells in the grid's own colour.
    QTest::mouseClick(g->Grid->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(3, 0).center());
    EXPECT_EQ(g->Grid->currentIndex().row(), 0);
    EXPECT_EQ(g->Grid->currentIndex().column(), 3);
    const QImage painted = Picture(g).convertToFormat(QImage::Format_RGB32);
    const auto colourIn = [&](int col, int row) {
        const QRect r = g->CellRect(col, row);
        return painted.pixelColor(g->Grid->viewport()->mapTo(g, QPoint(r.right() - 2, r.top() + 2)));
    };
    EXPECT_EQ(colourIn(3, 0), ColorToQColor(ColorToRGB(g->SelectedColor())));
    EXPECT_EQ(colourIn(0, 0), ColorToQColor(ColorToRGB(g->GridColor())));
    if (g->RowCount() > 1)
        EXPECT_EQ(colourIn(3, 1), ColorToQColor(ColorToRGB(g->GridColor())));
    {
        // Some pixels of the focused cell differ from its fill: its text is drawn over it.
        const QRect r = g->CellRect(3, 0).translated(g->Grid->viewport()->mapTo(g, QPoint()));
        const QColor fill = colourIn(3, 0);
        int text = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                text += painted.pixelColor(x, y) != fill;
        EXPECT_GT(text, 10);
    }
    SaveArtefact(painted, QStringLiteral("selection-focused-cell.png"));

    // The right button marks the first row; the marked rows are selected on the scheme.
    const QRect cell = g->CellRect(0, 0);
    QTest::mouseClick(g->Grid->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(g->Cells(2, 0), QStringLiteral("1"));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("SelAllObjects"))));
    TSchemObject* o = FindService<ISchemArrays>()->FindObject(obPotr, expected.first().toInt());
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->IsSelected());
    TSchemObject* other = FindService<ISchemArrays>()->FindObject(obPotr, expected.last().toInt());
    if (expected.size() > 1)
        EXPECT_FALSE(other->IsSelected()) << "only the marked row";
    // Mark all and none.
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("SelInTablSB"))));
    EXPECT_EQ(g->Cells(2, g->RowCount() - 1), QStringLiteral("1"));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("UnSelInTablSB"))));
    EXPECT_EQ(g->Cells(2, 0), QStringLiteral("0"));

    // Without values and without automatic clearing a second query appends its rows.
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("AutoClearCB"))));
    Pages(w)->setCurrentIndex(1);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("ValuesCB"))));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("GenerateSB"))));
    EXPECT_EQ(g->RowCount(), 2 * expected.size());
    // The list to a spreadsheet: a name without an extension gets ".xls".
    QTemporaryDir dir;
    boxes.Script = {TDialogAnswer::File(dir.filePath(QStringLiteral("потребители")))};
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("ExcelSB"))));
    EXPECT_GT(QFile(dir.filePath(QStringLiteral("потребители.xls"))).size(), 0);
    EXPECT_FALSE(WaitForm);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("ClearBtn"))));
    EXPECT_EQ(g->RowCount(), 1);
    EXPECT_EQ(g->Cells(1, 0), QString());
    w->close();
}

// The consumers of a street, chosen as the user does: "Улица" ticked, "Садовая" picked from the
// street list of its cell, every contour, the query run; the rows are that street's consumers.
TEST_F(SelectionWindowsTest, ConsumersOfAStreetPickedFromItsListAreThoseOfTheStreet)
{
    TDialogRecorder boxes;
    TGetElemsForm* w = OpenOnKind(QStringLiteral("Потребитель"));
    ASSERT_TRUE(w);
    QTreeWidgetItem* street = TickedParam(w, QStringLiteral("Улица"));
    ASSERT_TRUE(street);
    EditCell(w->ParamsTree(), street, 4);
    auto* list = w->findChild<QComboBox*>(QStringLiteral("CellLookup"));
    ASSERT_TRUE(list);
    const int sadovaya = list->findText(QStringLiteral("Садовая"));
    ASSERT_GE(sadovaya, 0);
    // The list opened by a click, the street reached with the arrow keys and taken with Enter.
    QTest::mouseClick(list, Qt::LeftButton);
    ASSERT_TRUE(list->view()->isVisible());
    for (int i = list->currentIndex(); i < sadovaya; ++i)
        QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Return);
    EXPECT_FALSE(list->view()->isVisible());
    ASSERT_EQ(list->currentText(), QStringLiteral("Садовая"));
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(street->text(4), QStringLiteral("Садовая"));

    Pages(w)->setCurrentIndex(1);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("CheckAllKontsBtn"))));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("GenerateSB"))));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
    QStringList expected = fServer.SqlRows(
        QStringLiteral("SELECT r.Id FROM scheme_rows r JOIN addresses a ON a.Id = r.IdAddress WHERE r.IdObject = %1 "
                       "AND r.Tip = 1 AND r.IdNetwork = 1 AND a.IdStreet = (SELECT Id FROM directories WHERE Kind = "
                       "'Streets' AND Cap = 'Садовая') AND r.IdKontur IN (SELECT Id FROM konturs WHERE IdObject = %1)")
            .arg(Model()));
    ASSERT_FALSE(expected.isEmpty()) << "the demo has consumers in the street";
    TXSGridPro* g = w->ResultGrid(0);
    QStringList shown;
    for (int r = 0; r < g->RowCount(); ++r) {
        shown << g->Cells(1, r);
        EXPECT_TRUE(g->Cells(0, r).contains(QStringLiteral("Садовая"))) << g->Cells(0, r).toStdString();
    }
    shown.sort();
    expected.sort();
    EXPECT_EQ(shown, expected);
    w->close();
}

// Up and Down in a cell editor end the edit as Enter does and move to the row above or below:
// what was typed is kept; a text that is no number keeps the box open with its message; a date
// picker with its calendar closed leaves the same way.
TEST_F(SelectionWindowsTest, TheArrowsEndACellEditAsEnterDoesAndMoveTheRow)
{
    TDialogRecorder boxes;
    TGetElemsForm* w = OpenOnKind(QStringLiteral("Потребитель"));
    ASSERT_TRUE(w);
    QTreeWidget* params = w->ParamsTree();
    QTreeWidgetItem* geo = ItemByText(params, QStringLiteral("Геодезия, м"));
    QTreeWidgetItem* people = ItemByText(params, QStringLiteral("Количество человек"));
    QTreeWidgetItem* date = ItemByText(params, QStringLiteral("Дата включения"));
    QTreeWidgetItem* contract = ItemByText(params, QStringLiteral("№-договора"));
    ASSERT_TRUE(geo && people && date && contract);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    const auto box = [&] { return w->findChild<QLineEdit*>(QStringLiteral("CellEdit")); };
    const aValue& geoValue = w->ElemsArr[etPotr]->Values[7];
    const aValue& peopleValue = w->ElemsArr[etPotr]->Values[8];
    ASSERT_EQ(geoValue.aCap, QStringLiteral("Геодезия, м"));
    ASSERT_EQ(peopleValue.aCap, QStringLiteral("Количество человек"));

    EditCell(params, geo, 1);
    ASSERT_TRUE(box());
    ASSERT_TRUE(TypeInto(box(), QStringLiteral("100") + QLocale().decimalPoint() + QStringLiteral("5")));
    QTest::keyClick(box(), Qt::Key_Down);
    settle();
    EXPECT_EQ(geoValue.aFloatMin, 100.5);
    EXPECT_EQ(geo->text(1), QLocale().toString(100.5));
    EXPECT_EQ(box(), nullptr);
    EXPECT_EQ(params->currentItem(), people);

    // A lone '-' is no number: the message, the box stays with the text; then a number and Up.
    const int before = peopleValue.aIntMin;
    EditCell(params, people, 1);
    ASSERT_TRUE(box());
    ASSERT_TRUE(TypeInto(box(), QStringLiteral("-")));
    QTest::keyClick(box(), Qt::Key_Up);
    settle();
    EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("'-' - неверное значение.")});
    ASSERT_TRUE(box());
    EXPECT_TRUE(box()->isVisible());
    EXPECT_EQ(box()->text(), QStringLiteral("-"));
    EXPECT_EQ(peopleValue.aIntMin, before);
    EXPECT_EQ(params->currentItem(), people);
    ASSERT_TRUE(TypeInto(box(), QStringLiteral("5")));
    QTest::keyClick(box(), Qt::Key_Up);
    settle();
    EXPECT_EQ(peopleValue.aIntMin, 5);
    EXPECT_EQ(box(), nullptr);
    EXPECT_EQ(params->currentItem(), geo);

    // The date field with its calendar closed.
    EditCell(params, date, 2);
    auto* picker = w->findChild<QLineEdit*>(QStringLiteral("CellDate"));
    ASSERT_TRUE(picker);
    QTest::keyClick(picker, Qt::Key_Down);
    settle();
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("CellDate")), nullptr);
    EXPECT_EQ(params->currentItem(), contract);
    w->close();
}

// A date parameter's bounds are shown whole in their columns in the session's pattern, and the
// open editor of a bound shows its whole text beside its calendar button; the column it widened
// goes back to its width when the edit ends.
TEST_F(SelectionWindowsTest, ADatesBoundsAreShownWholeAndSoIsItsOpenEditor)
{
    TGetElemsForm* w = OpenOnKind(QStringLiteral("Потребитель"));
    ASSERT_TRUE(w);
    QTreeWidget* params = w->ParamsTree();
    aValue& value = w->ElemsArr[etPotr]->Values[4];
    ASSERT_EQ(value.aCap, QStringLiteral("Дата включения"));
    QTreeWidgetItem* date = ItemByText(params, value.aCap);
    ASSERT_TRUE(date);
    const QDate widest(2026, 12, 28);
    TickParam(params, date);
    const int margin = 2 * (params->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, params) + 1);
    for (int column : {1, 2}) {
        SCOPED_TRACE(column);
        const int width = params->columnWidth(column);
        EditCell(params, date, column);
        auto* field = w->findChild<QLineEdit*>(QStringLiteral("CellDate"));
        ASSERT_TRUE(field);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        TypeKeys(field, TypedDateText(widest));
        QCoreApplication::processEvents();
        EXPECT_EQ(EditTextCut(*field), QString());
        QTest::keyClick(field, Qt::Key_Return);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("CellDate")), nullptr);
        EXPECT_EQ(params->columnWidth(column), width);
        const QString shown = date->text(column);
        EXPECT_EQ(shown, QLocale().toString(widest, QLocale::ShortFormat));
        EXPECT_LE(params->fontMetrics().horizontalAdvance(shown) + margin, params->columnWidth(column))
            << shown.toStdString();
    }
    w->close();
}

// Dates and numbers typed into the parameter cells as people type them, in the session's locale:
// a date with its separators and a two- or four-digit year is the date typed (a two-digit year in
// the century nearest to today), and the query finds the consumer connected that day; a text that
// is no date is refused with the message and the field stays; a number typed with either decimal
// separator keeps its value.
TEST_F(SelectionWindowsTest, DatesAndNumbersAreTakenAsTypedAndTheQueryFindsTheDay)
{
    TDialogRecorder boxes;
    TGetElemsForm* w = OpenOnKind(QStringLiteral("Потребитель"));
    ASSERT_TRUE(w);
    QTreeWidget* params = w->ParamsTree();
    const aValue& geoValue = w->ElemsArr[etPotr]->Values[7];
    const aValue& dateValue = w->ElemsArr[etPotr]->Values[4];
    ASSERT_EQ(geoValue.aCap, QStringLiteral("Геодезия, м"));
    ASSERT_EQ(dateValue.aCap, QStringLiteral("Дата включения"));
    QTreeWidgetItem* geo = ItemByText(params, geoValue.aCap);
    QTreeWidgetItem* date = ItemByText(params, dateValue.aCap);
    ASSERT_TRUE(geo && date);
    // Typed as the user types into the control the cell opens, whatever it is.
    const auto type = [&](QTreeWidgetItem* item, int column, const char* name, const QString& text) {
        EditCell(params, item, column);
        QWidget* control = w->findChild<QWidget*>(QString::fromLatin1(name));
        if (!control)
            return false;
        control->setFocus();
        QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
        TypeKeys(control, text);
        QTest::keyClick(control, Qt::Key_Return);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return true;
    };

    // Either decimal separator, in every locale.
    ASSERT_TRUE(type(geo, 1, "CellEdit", QStringLiteral("99,5")));
    ASSERT_TRUE(type(geo, 2, "CellEdit", QStringLiteral("99.5")));
    EXPECT_EQ(geoValue.aFloatMin, 99.5);
    EXPECT_EQ(geoValue.aFloatMax, 99.5);
    EXPECT_EQ(geo->text(1), QLocale().toString(99.5));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();

    // One consumer's building connected on 14 March 1998 at noon, as the grids write it.
    const QDate day(1998, 3, 14);
    const QString konturs = QStringLiteral("SELECT Id FROM konturs WHERE IdObject = %1").arg(Model());
    const QString address = fServer
                                .SqlRows(QStringLiteral("SELECT r.IdAddress FROM scheme_rows r JOIN buildings b ON "
                                                        "b.IdAddr = r.IdAddress WHERE r.IdObject = %1 AND r.Tip = 1 "
                                                        "AND r.IdNetwork = 1 AND r.IdAddress > 0 AND r.IdKontur IN "
                                                        "(%2) ORDER BY r.Id LIMIT 1")
                                             .arg(Model())
                                             .arg(konturs))
                                .value(0);
    ASSERT_FALSE(address.isEmpty());
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE buildings SET DateVkl = '%1' WHERE IdAddr = %2")
                                .arg(day.startOfDay().addSecs(12 * 3600).toMSecsSinceEpoch())
                                .arg(address)));
    const QStringList expected = fServer.SqlRows(
        QStringLiteral("SELECT r.Id FROM scheme_rows r JOIN buildings b ON b.IdAddr = r.IdAddress WHERE r.IdObject = "
                       "%1 AND r.Tip = 1 AND r.IdNetwork = 1 AND r.IdKontur IN (%2) AND (b.IdAddr = %3 OR "
                       "b.DateVkl = '14.03.1998') ORDER BY r.Id")
            .arg(Model())
            .arg(konturs, address));
    ASSERT_FALSE(expected.isEmpty());

    // The day typed with a two-digit year as the minimum and with four digits as the maximum.
    QString shortYear = QLocale().toString(
        day, QLocale().dateFormat(QLocale::ShortFormat).replace(QLatin1String("yyyy"), QLatin1String("yy")));
    QString fullYear = QLocale().toString(day,
        QLocale()
            .dateFormat(QLocale::ShortFormat)
            .replace(QRegularExpression(QStringLiteral("\\byy\\b")), QStringLiteral("yyyy")));
    if (QLocale().name() == QLatin1String("en_US")) {
        shortYear = QStringLiteral("3/14/98");
        fullYear = QStringLiteral("03/14/1998");
    } else if (QLocale().name() == QLatin1String("ru_RU")) {
        shortYear = QStringLiteral("14.3.98");
        fullYear = QStringLiteral("14.03.1998");
    }
    TickParam(params, date);
    ASSERT_TRUE(type(date, 1, "CellDate", shortYear));
    ASSERT_TRUE(type(date, 2, "CellDate", fullYear));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dateValue.aDateMin, day);
    EXPECT_EQ(dateValue.aDateMax, day);
    EXPECT_EQ(date->text(1), QLocale().toString(day, QLocale::ShortFormat));

    // No date of the calendar, or half of one: the message, the field stays with the text, the
    // value is kept.
    for (const QString& bad : {QStringLiteral("31.31.1998"), QStringLiteral("31/31/1998"), QStringLiteral("1403")}) {
        SCOPED_TRACE(bad.toStdString());
        boxes.Texts.clear();
        ASSERT_TRUE(type(date, 2, "CellDate", bad));
        EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("'%1' - неверное значение.").arg(bad)});
        auto* field = w->findChild<QLineEdit*>(QStringLiteral("CellDate"));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), bad);
        QTest::keyClick(field, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(dateValue.aDateMax, day);
    }

    Pages(w)->setCurrentIndex(1);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("CheckAllKontsBtn"))));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("GenerateSB"))));
    EXPECT_EQ(SortedIds(w->ResultGrid(0)), Sorted(expected));
    w->close();
}

// An empty answer of the values mode leaves the grid without a row; a query that appends after
// it lists its rows from the first.
TEST_F(SelectionWindowsTest, AnAppendAfterAnEmptyValuesAnswerListsEveryRow)
{
    TDialogRecorder boxes;
    TGetElemsForm* w = OpenOnKind(QStringLiteral("Потребитель"));
    ASSERT_TRUE(w);
    QTreeWidgetItem* geo = TickedParam(w, QStringLiteral("Геодезия, м"));
    ASSERT_TRUE(geo);
    TypeCell(w, geo, 1, QStringLiteral("100000"));
    TypeCell(w, geo, 2, QStringLiteral("100001"));
    Pages(w)->setCurrentIndex(1);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("CheckAllKontsBtn"))));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("ValuesCB"))));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("GenerateSB"))));
    TXSGridPro* g = w->ResultGrid(0);
    EXPECT_EQ(g->RowCount(), 0);

    Pages(w)->setCurrentIndex(2);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("AutoClearCB"))));
    Pages(w)->setCurrentIndex(0);
    TypeCell(w, geo, 1, QStringLiteral("100"));
    TypeCell(w, geo, 2, QStringLiteral("105"));
    Pages(w)->setCurrentIndex(1);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("ValuesCB"))));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("GenerateSB"))));
    const QStringList expected = ConsumersByHeight(QStringLiteral("100"), QStringLiteral("105"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(SortedIds(g), Sorted(expected));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
    w->close();
}

// "Исключить все параметры из запроса" on the parameters page takes every parameter of the kind
// out of the query, as "Включить все" put them in; the contours chosen stay chosen.
TEST_F(SelectionWindowsTest, ExcludeAllTakesTheParametersOutAndKeepsTheContours)
{
    TDialogRecorder boxes;
    TGetElemsForm* w = OpenOnKind(QStringLiteral("Потребитель"));
    ASSERT_TRUE(w);
    QTreeWidget* params = w->ParamsTree();
    ASSERT_GT(params->topLevelItemCount(), 0);
    // The parameters follow the kind the arrow keys reach, and come back with it.
    const QString first = params->topLevelItem(0)->text(0);
    QTreeWidget* kinds = Find<QTreeWidget>(w, QStringLiteral("ObjectTV"));
    QTest::keyClick(kinds, Qt::Key_Down);
    EXPECT_NE(kinds->currentItem()->text(0), QStringLiteral("Потребитель"));
    EXPECT_TRUE(params->topLevelItemCount() == 0 || params->topLevelItem(0)->text(0) != first);
    QTest::keyClick(kinds, Qt::Key_Up);
    ASSERT_EQ(kinds->currentItem()->text(0), QStringLiteral("Потребитель"));
    ASSERT_GT(params->topLevelItemCount(), 0);
    EXPECT_EQ(params->topLevelItem(0)->text(0), first);
    const auto ticked = [params] {
        int n = 0;
        for (int i = 0; i < params->topLevelItemCount(); ++i)
            n += params->topLevelItem(i)->checkState(0) == Qt::Checked;
        return n;
    };
    Pages(w)->setCurrentIndex(1);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("CheckAllKontsBtn"))));
    const QString konturs = w->GetCheckedKonturIds();
    ASSERT_FALSE(konturs.isEmpty());
    Pages(w)->setCurrentIndex(0);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("CheckAllSB"))));
    ASSERT_EQ(ticked(), params->topLevelItemCount());
    ASSERT_TRUE(w->ElemsArr[etPotr]->InZapr);

    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("UnCheckAllSB"))));
    EXPECT_EQ(ticked(), 0);
    EXPECT_FALSE(w->ElemsArr[etPotr]->InZapr);
    for (const aValue& v : w->ElemsArr[etPotr]->Values)
        EXPECT_FALSE(v.inZapr);
    EXPECT_EQ(w->GetCheckedKonturIds(), konturs) << "the contours stay chosen";
    // The query now says that nothing is included, and asks nothing of the server.
    Pages(w)->setCurrentIndex(1);
    boxes.Texts.clear();
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("GenerateSB"))));
    EXPECT_EQ(boxes.Texts, QStringList {QStringLiteral("Ни один из параметров не включен в запрос!")});
    w->close();
}

TEST_F(SelectionWindowsTest, ParameterSetsAreSavedAndLoadedThroughTheButtons)
{
    QTemporaryDir dir;
    TGetElemsForm* w = OpenOnKind(QStringLiteral("Задвижка"));
    ASSERT_TRUE(w);
    QTreeWidgetItem* flange = ItemByText(w->ParamsTree(), QStringLiteral("Присоединение(на подающей)"));
    ASSERT_TRUE(flange);
    TickParam(w->ParamsTree(), flange);
    EditCell(w->ParamsTree(), flange, 3); // the next choice at once
    QCoreApplication::processEvents();
    EXPECT_EQ(flange->text(4), QStringLiteral("Фланцевое"));
    QTreeWidgetItem* info = ItemByText(w->ParamsTree(), QStringLiteral("Информация"));
    EditCell(w->ParamsTree(), info, 5); // "Не задано"
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->ElemsArr[etZad]->Values[0].NoValue);
    const QByteArray before = ParamSetBytes(w->ElemsArr);

    TDialogRecorder boxes;
    boxes.Script = {TDialogAnswer::File(dir.filePath(QStringLiteral("задвижки")))};
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("SaveNabBtn"))));
    QFile saved(dir.filePath(QStringLiteral("задвижки.pfz")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);

    // Changed, then loaded back: the same state; the "Не задано" flag stays as the window has it.
    flange->setCheckState(0, Qt::Unchecked);
    EditCell(w->ParamsTree(), info, 5);
    QCoreApplication::processEvents();
    boxes.Script = {TDialogAnswer::File(saved.fileName())};
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("LoadNabBtn"))));
    EXPECT_FALSE(w->ElemsArr[etZad]->Values[0].NoValue);
    EXPECT_TRUE(w->ElemsArr[etZad]->Values[5].inZapr);
    EXPECT_EQ(ParamSetBytes(w->ElemsArr), before);
    EXPECT_EQ(ItemByText(w->ParamsTree(), QStringLiteral("Присоединение(на подающей)"))->checkState(0), Qt::Checked);

    // A bad file says so and changes nothing.
    QFile bad(dir.filePath(QStringLiteral("bad.pfz")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(before.left(before.size() / 2));
    bad.close();
    ItemByText(w->ParamsTree(), QStringLiteral("Информация"))->setCheckState(0, Qt::Checked);
    const QByteArray current = ParamSetBytes(w->ElemsArr);
    boxes.Texts.clear();
    boxes.Script = {TDialogAnswer::File(bad.fileName()), TDialogAnswer::OK()};
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("LoadNabBtn"))));
    EXPECT_TRUE(boxes.Texts.contains(QString::fromUtf8(kBadParamSetText)))
        << boxes.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ParamSetBytes(w->ElemsArr), current);
    w->close();
}

TEST_F(SelectionWindowsTest, EveryParameterOfEveryKindIsAnsweredAndTamperingIsRefused)
{
    TMainCForm* f = ShowOnHeating();
    ASSERT_TRUE(f);
    TGetElemsForm* w = OpenSelection(f);
    ASSERT_TRUE(w);
    const QString konturs = w->GetCheckedKonturIds();
    const TSelContext c {ActiveObjectId, ActiveNetwork.Id, ResUserId, konturs};
    const QString head = QStringLiteral("SET DATEFORMAT ymd\rINSERT StatTable (IdUser,OperDate,OperType) VALUES (%1,"
                                        "'20260101 10:00:00.000',50001) ")
                             .arg(UserId);
    const auto run = [&](const QString& sql) {
        Dm->cdsDop->Close();
        Dm->SConnection1->Call(QStringLiteral("ClientQuery"), {head + sql});
        Dm->cdsDop->Open();
        const int n = Dm->cdsDop->RecordCount();
        Dm->cdsDop->Close();
        return n;
    };
    // Each parameter alone, with its value, as "Не задано" and (directories) as "Нет".
    for (int k = 0; k < kElemTypeCount; ++k) {
        for (int i = 0; i < ParamCount(TElemType(k)); ++i) {
            for (int variant = 0; variant < 2; ++variant) {
                TElement e(TElemType(k), 0);
                aValue& v = e.Values[std::size_t(i)];
                v.inZapr = true;
                v.NoValue = variant == 1;
                v.aString = QStringLiteral("O'Брайен");
                v.aStrId.Id = 2;
                const QString sql = e.BuildSQL(c);
                try {
                    run(sql);
                } catch (const std::exception& ex) {
                    ADD_FAILURE() << k << "/" << i << ": " << ex.what() << "\n" << sql.toStdString();
                }
            }
        }
    }
    // The answer for the boiler houses by head: against the database.
    TElement kot(etKot, 0);
    kot.Values[1].inZapr = true;
    kot.Values[1].aFloatMin = 0;
    kot.Values[1].aFloatMax = 1000;
    EXPECT_EQ(QString::number(run(kot.BuildSQL(c))),
        fServer
            .SqlRows(QStringLiteral("SELECT COUNT(*) FROM scheme_rows r JOIN istok_networks n ON n.IdIstok = r.Id "
                                    "AND n.IdNetwork = 1 WHERE r.IdObject = %1 AND r.Tip = 71 AND n.NaporP BETWEEN "
                                    "0 AND 1000 AND r.IdKontur IN (%2)")
                         .arg(ActiveObjectId)
                         .arg(konturs))
            .value(0));

    // An answer of each kind of value against the rows of the database: a street of the
    // directory, a date range and number ranges over values the server keeps as text, a list
    // choice. Each case's rows are the consumers of the network in the ticked contours that the
    // condition holds for.
    const auto ids = [&](const QString& sql) {
        Dm->cdsDop->Close();
        Dm->SConnection1->Call(QStringLiteral("ClientQuery"), {head + sql});
        Dm->cdsDop->Open();
        QStringList r;
        for (Dm->cdsDop->First(); !Dm->cdsDop->Eof(); Dm->cdsDop->Next())
            r << Dm->cdsDop->FieldByName(QStringLiteral("Id"))->AsString();
        Dm->cdsDop->Close();
        r.sort();
        return r;
    };
    const QString elements = QStringLiteral("SELECT r.Id FROM scheme_rows r %1 WHERE r.IdObject = %2 AND r.Tip = %3 "
                                            "AND r.IdNetwork = %4 AND r.IdKontur IN (%5) AND %6 ORDER BY r.Id");
    const QString building = QStringLiteral("JOIN buildings b ON b.IdAddr = r.IdAddress AND r.IdAddress > 0");
    // The street of the directory that the first consumer in the ticked contours lies on.
    const QString street = fServer
                               .SqlRows(QStringLiteral("SELECT a.IdStreet FROM scheme_rows r JOIN addresses a ON a.Id "
                                                       "= r.IdAddress WHERE r.IdObject = %1 AND r.Tip = 1 AND "
                                                       "r.IdNetwork = %2 AND r.IdKontur IN (%3) AND a.IdStreet > 0 "
                                                       "ORDER BY r.Id LIMIT 1")
                                            .arg(ActiveObjectId)
                                            .arg(ActiveNetwork.Id)
                                            .arg(konturs))
                               .value(0);
    ASSERT_FALSE(street.isEmpty());
    // Dates kept as instants: every third valve set on the afternoon of one day, the others
    // at the next midnight.
    const QDate day(2015, 6, 10);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE valve_params SET DataP = CASE WHEN IdValve % 3 = 0 THEN %1 ELSE "
                                           "%2 END")
                                .arg(day.startOfDay().addSecs(14 * 3600 + 1800).toMSecsSinceEpoch())
                                .arg(day.addDays(1).startOfDay().toMSecsSinceEpoch())));
    // The first building of the window's contours connected in 2010, as the demo writes it.
    const auto connectedIn2010 = [&] {
        return fServer
            .SqlRows(QStringLiteral("SELECT b.IdAddr FROM scheme_rows r JOIN buildings b ON b.IdAddr = r.IdAddress "
                                    "WHERE r.IdObject = %1 AND r.Tip = 1 AND r.IdNetwork = %2 AND r.IdKontur IN (%3) "
                                    "AND substr(b.DateVkl, 7, 4) = '2010' ORDER BY r.Id LIMIT 1")
                         .arg(ActiveObjectId)
                         .arg(ActiveNetwork.Id)
                         .arg(konturs))
            .value(0);
    };
    // A building's date of connection as the source-data grids write it: the instant.
    const QString written = connectedIn2010();
    ASSERT_FALSE(written.isEmpty());
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE buildings SET DateVkl = '%1' WHERE IdAddr = %2")
                                .arg(QDate(1997, 3, 15).startOfDay().addSecs(12 * 3600).toMSecsSinceEpoch())
                                .arg(written)));
    // A text that is no date (a thirteenth month) is no date of 2010 either.
    const QString noDate = connectedIn2010();
    ASSERT_FALSE(noDate.isEmpty());
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("UPDATE buildings SET DateVkl = '01.13.2010' WHERE IdAddr = %1").arg(noDate)));
    struct TCase
    {
        const char* What;
        TElemType Kind;
        int Param;
        std::function<void(aValue&)> Set;
        QString Joins, Condition;
        int Tip = 1;
    };
    const QList<TCase> cases = {
        {"street", etPotr, 0, [&](aValue& v) { v.aStrId.Id = street.toInt(); }, QString(),
            QStringLiteral("r.IdAddress IN (SELECT Id FROM addresses WHERE IdStreet = %1)").arg(street)},
        {"date of connection", etPotr, 4,
            [](aValue& v) {
                v.aDateMin = QDate(1995, 9, 1);
                v.aDateMax = QDate(1999, 9, 1);
            },
            building,
            QStringLiteral("(CAST(substr(b.DateVkl, 7, 4) AS INTEGER) BETWEEN 1995 AND 1999 OR b.IdAddr = %1)")
                .arg(written)},
        {"date of connection in a year of texts that are no dates", etPotr, 4,
            [](aValue& v) {
                v.aDateMin = QDate(2010, 1, 1);
                v.aDateMax = QDate(2011, 12, 31);
            },
            building,
            QStringLiteral("CAST(substr(b.DateVkl, 7, 4) AS INTEGER) BETWEEN 2010 AND 2011 AND b.IdAddr <> %1 AND "
                           "length(b.DateVkl) = 10")
                .arg(noDate)},
        {"residents", etPotr, 8,
            [](aValue& v) {
                v.aIntMin = 0;
                v.aIntMax = 100;
            },
            building, QStringLiteral("b.KolChel <> '' AND CAST(b.KolChel AS INTEGER) BETWEEN 0 AND 100")},
        {"year of construction", etPotr, 2, [](aValue&) {}, building,
            QStringLiteral("b.God <> '' AND CAST(b.God AS INTEGER) BETWEEN 1995 AND 2007")},
        {"connection of dependent heating", etZSO, 2, [](aValue& v) { v.aArrStr.N = 1; },
            QStringLiteral("JOIN potr_systems ps ON ps.IdPotr = r.Id AND ps.SysType = 1"),
            QStringLiteral("ps.Sposob = 1")},
        {"valve's date", etZad, 7,
            [&](aValue& v) {
                v.aDateMin = day;
                v.aDateMax = day;
            },
            QStringLiteral("JOIN valve_params v ON v.IdValve = r.Id"), QStringLiteral("r.Id % 3 = 0"), 10},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.What);
        TElement e(t.Kind, 0);
        aValue& v = e.Values[std::size_t(t.Param)];
        v.inZapr = true;
        t.Set(v);
        const QStringList expected = fServer.SqlRows(
            elements.arg(t.Joins).arg(ActiveObjectId).arg(t.Tip).arg(ActiveNetwork.Id).arg(konturs, t.Condition));
        EXPECT_FALSE(expected.isEmpty()) << "the demo holds elements the condition finds";
        QStringList sorted = expected;
        sorted.sort();
        EXPECT_EQ(ids(e.BuildSQL(c)), sorted);
    }

    // What the window never writes is refused before anything runs.
    TElement ctp(etCTP, 0);
    ctp.Values[0].inZapr = true;
    const QString good = ctp.BuildSQL(c);
    ASSERT_GE(run(good), 0);
    const QStringList tampered = {
        good + QStringLiteral(" OR 1=1"),
        good + QStringLiteral("; DELETE FROM scheme_rows"),
        good + QStringLiteral("\rDELETE FROM scheme_rows"),
        QString(good).replace(QStringLiteral("Schem.Geo) Between"), QStringLiteral("Schem.Secret) Between")),
        QString(good).replace(QStringLiteral(",Schem.Geo FROM"), QStringLiteral(",users.OsLogin FROM")),
        QString(good).replace(QStringLiteral("Between 0 AND"), QStringLiteral("Between (SELECT 1) AND")),
        QString(good).replace(
            QStringLiteral(" FROM Schem INNER JOIN Istochnik"), QStringLiteral(" FROM users INNER JOIN Istochnik")),
        QString(good).replace(QStringLiteral("IN ("), QStringLiteral("IN (SELECT Id FROM konturs) OR 1 IN (")),
        QStringLiteral("SELECT * FROM users"),
    };
    for (const QString& t : tampered) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_THROW(run(t), ERemoteError);
    }
    // A read: a read-only session runs it too, and no usage record is kept for it.
    std::unique_ptr<TSocketConnection> viewer = fServer.Connect(QStringLiteral("viewer"));
    ASSERT_TRUE(viewer);
    const TDevServer::TLogin login = TDevServer::Login(*viewer);
    ASSERT_EQ(login.Result, 10) << "the viewer's session is read-only";
    const QString viewerHead = QString(head).replace(
        QStringLiteral("VALUES (%1,").arg(UserId), QStringLiteral("VALUES (%1,").arg(login.UserId));
    EXPECT_NO_THROW(viewer->Call(QStringLiteral("ClientQuery"), {viewerHead + good}));
    EXPECT_EQ(
        fServer.SqlRows(QStringLiteral("SELECT COUNT(*) FROM stat_table WHERE IdUser = %1").arg(login.UserId)).value(0),
        QStringLiteral("0"));
    EXPECT_NE(fServer.SqlRows(QStringLiteral("SELECT COUNT(*) FROM stat_table WHERE IdUser = %1").arg(UserId)).value(0),
        QStringLiteral("0"));
    // Another user's usage record is not written in one's name.
    EXPECT_THROW(viewer->Call(QStringLiteral("ClientQuery"), {head + good}), ERemoteError);
    EXPECT_EQ(
        fServer.SqlRows(QStringLiteral("SELECT COUNT(*) FROM scheme_rows WHERE IdObject = %1").arg(ActiveObjectId))
                .value(0)
                .toInt() > 0,
        true);
    w->close();
}

TEST_F(SelectionWindowsTest, TheSchemeFiguresAreTheServersCounts)
{
    TMainCForm* f = ShowOnHeating();
    ASSERT_TRUE(f);
    TDialogRecorder rec;
    bool seen = false;
    rec.OnModal = [&](QDialog& d) {
        auto* form = dynamic_cast<TStatForm*>(&d);
        if (!form || seen)
            return;
        seen = true;
        // All sources.
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("Все"))));
        ASSERT_EQ(form->SourceSelector(), 0);
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("RefreshBtn"))));
        const auto count = [&](const QString& tips) {
            return fServer
                .SqlRows(QStringLiteral("SELECT COUNT(*) FROM scheme_rows WHERE IdObject = %1 AND IdNetwork = 1 AND "
                                        "Tip IN (%2)")
                             .arg(ActiveObjectId)
                             .arg(tips))
                .value(0);
        };
        EXPECT_EQ(Find<QLineEdit>(form, QStringLiteral("PotrEdit"))->text(), count(QStringLiteral("1")));
        EXPECT_EQ(Find<QLineEdit>(form, QStringLiteral("UchEdit"))->text(), count(QStringLiteral("2")));
        // A chamber belongs to no network: it counts where the network's pipes end at it.
        const QString chambers =
            fServer
                .SqlRows(QStringLiteral("SELECT COUNT(DISTINCT k.Id) FROM scheme_rows k JOIN scheme_rows p ON "
                                        "p.IdObject = k.IdObject AND p.Tip = 2 AND p.IdNetwork = 1 AND "
                                        "(abs(p.Nusel) = k.Id OR abs(p.Kusel) = k.Id) WHERE k.IdObject = %1 AND "
                                        "k.Tip = 3")
                             .arg(ActiveObjectId))
                .value(0);
        ASSERT_NE(chambers, QStringLiteral("0"));
        EXPECT_EQ(Find<QLineEdit>(form, QStringLiteral("TKedit"))->text(), chambers);
        EXPECT_EQ(Find<QLineEdit>(form, QStringLiteral("ZadEdit"))->text(), count(QStringLiteral("10")));
        EXPECT_EQ(Find<QLineEdit>(form, QStringLiteral("RegEdit"))->text(), count(QStringLiteral("11")));
        EXPECT_EQ(Find<QLineEdit>(form, QStringLiteral("IstokEdit"))->text(), count(QStringLiteral("71,72,73,74")));
        const QString length =
            fServer
                .SqlRows(
                    QStringLiteral("SELECT printf('%.1f', SUM(sp.DlinaP)) FROM scheme_rows r JOIN section_params sp "
                                   "ON sp.IdSection = r.Id WHERE r.IdObject = %1 AND r.IdNetwork = 1 AND r.Tip = 2")
                        .arg(ActiveObjectId))
                .value(0);
        EXPECT_EQ(Find<QLineEdit>(form, QStringLiteral("DlinAllEdit"))->text(),
            QString(length).replace(QLatin1Char('.'), LocaleDecimalSeparator()));
        SaveArtefact(Picture(form), QStringLiteral("stat-window.png"));
        QTemporaryDir dir;
        rec.Script = {TDialogAnswer::File(dir.filePath(QStringLiteral("figures.xlsx")))};
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("ToExcelBtn"))));
        EXPECT_GT(QFile(dir.filePath(QStringLiteral("figures.xlsx"))).size(), 0);
        // The title in 14 points, the section rows in bold 12.
        if (const std::optional<TReadSheet> sheet =
                ReadSheetExternally(dir.filePath(QStringLiteral("figures.xlsx")), QStringLiteral("xlsx"))) {
            EXPECT_EQ(sheet->Cell(0, 2).value(QStringLiteral("size")).toDouble(), 14);
            EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("size")).toDouble(), 12);
            EXPECT_TRUE(sheet->Cell(1, 0).value(QStringLiteral("bold")).toBool());
            EXPECT_EQ(sheet->Cell(12, 0).value(QStringLiteral("size")).toDouble(), 12);
        }
        // The current source alone counts less than all: its district, with the regulator that stands
        // in a pipe of it.
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("Текущий"))));
        EXPECT_EQ(form->SourceSelector(), ActiveIstok.Id);
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("RefreshBtn"))));
        EXPECT_LT(
            Find<QLineEdit>(form, QStringLiteral("PotrEdit"))->text().toInt(), count(QStringLiteral("1")).toInt());
        const QString regulators =
            fServer
                .SqlRows(QStringLiteral("SELECT COUNT(*) FROM scheme_rows g WHERE g.IdObject = %1 AND g.Tip = 11 AND "
                                        "g.IdKontur IN (SELECT k.Id FROM konturs k JOIN scheme_rows s ON s.Id = %2 "
                                        "WHERE s.IdKontur IN (k.Id, k.IdFrom)) AND EXISTS (SELECT 1 FROM scheme_rows "
                                        "p WHERE p.IdObject = g.IdObject AND p.Tip = 2 AND p.IdNetwork = 1 AND "
                                        "(abs(p.Nusel) = g.Id OR abs(p.Kusel) = g.Id))")
                             .arg(ActiveObjectId)
                             .arg(ActiveIstok.Id))
                .value(0);
        ASSERT_NE(regulators, QStringLiteral("0")) << "the source's district has a regulator in its pipes";
        EXPECT_EQ(Find<QLineEdit>(form, QStringLiteral("RegEdit"))->text(), regulators);
        ASSERT_TRUE(Click(FindButton(form, QStringLiteral("Дочернии"))));
        EXPECT_EQ(form->SourceSelector(), -ActiveIstok.Id);
    };
    ASSERT_TRUE(Trigger(FindAction(f, QStringLiteral("acSchemStat"))));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(WaitForm);
}

TEST_F(SelectionWindowsTest, ChambersGetTheIdentifiersOfTheUnderlayThroughTheCommandsWindow)
{
    TMainCForm* f = ShowOnHeating();
    ASSERT_TRUE(f);
    // The command stays off; its window is reached through the command's own row.
    const TCommandRow* row = FindMainCommand(QStringLiteral("acSetMuids"));
    ASSERT_TRUE(row);
    const QStringList chambers = fServer.SqlRows(QStringLiteral(
        "SELECT Id || ' ' || Xo || ' ' || Yo FROM scheme_rows WHERE IdObject = %1 AND Tip = 3 ORDER BY Id "
        "LIMIT 2")
                                                     .arg(ActiveObjectId));
    ASSERT_EQ(chambers.size(), 2);
    // Two chamber objects of the underlay, one 30 right and 40 up of the first chamber, one
    // hostile identifier 30 and 41 off the second (beyond the threshold 50).
    EnsureUnderlayLists();
    const auto add = [](double x, double y, const QString& muid) {
        auto* o = new TBgndObj;
        o->SetXo(float(x));
        o->SetYo(float(y));
        o->MUID = muid;
        AddUnderlayObject(10, o);
    };
    const QStringList a = chambers[0].split(QLatin1Char(' '));
    const QStringList b = chambers[1].split(QLatin1Char(' '));
    add(a[1].toDouble() + 30, a[2].toDouble() + 40, QStringLiteral("MUID-'1'"));
    add(b[1].toDouble() + 30, b[2].toDouble() + 41, QStringLiteral("x'); DROP TABLE scheme_rows; --"));
    std::unique_ptr<QWidget> window(Service<IMainWindowFactory>().CreateWindow(QString::fromLatin1(row->Window), f));
    auto* form = dynamic_cast<TGetMuidForm*>(window.get());
    ASSERT_TRUE(form);
    TDialogRecorder rec;
    bool listed = false;
    rec.OnModal = [&](QDialog& d) {
        auto* report = dynamic_cast<TMuidsOtchetForm*>(&d);
        if (!report)
            return;
        listed = true;
        SaveArtefact(Picture(report), QStringLiteral("muid-report.png"));
        EXPECT_EQ(report->Grid()->RowCount(), 2);
        EXPECT_EQ(report->Grid()->Cells(1, 1), a[0]);
        EXPECT_EQ(report->Grid()->Cells(2, 1), QStringLiteral("MUID-'1'"));
    };
    ASSERT_TRUE(Click(FindButton(form, QStringLiteral("GoBtn"))));
    EXPECT_TRUE(listed);
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT Muid FROM scheme_rows WHERE Id = %1").arg(a[0])).value(0),
        QStringLiteral("MUID-'1'"));
    EXPECT_NE(fServer.SqlRows(QStringLiteral("SELECT Muid FROM scheme_rows WHERE Id = %1").arg(b[0])).value(0),
        QStringLiteral("x'); DROP TABLE scheme_rows; --"));
    ClearUnderlayLists();
}

} // namespace
