// The search panels on real widgets: a grid searched down and up from its current row, and a
// tree searched through collapsed branches.

#include "platform/grid/SearchGrid.h"
#include "platform/grid/SearchVST.h"
#include "platform/grid/XSGridPro.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace {

// Drives the search panels the way a user would, setting the text and choices and pressing the
// buttons, and reads the result back from the widget searched: the grid's current row or the
// tree's current node. Two helpers each put one searched widget and its panel into a shown window.
// A grid panel is attached through ParGrid, a tree panel through SetParTree, and this has to come
// before the first search. Each search starts from the current position left by the one before, so
// the order of steps within a test matters.
struct TGridWindow
{
    // Owns the grid and the panel as their Qt parent, so the two plain pointers below are not
    // deleted by hand and end with the window.
    QWidget Window;
    TXSGridPro* Grid;
    TSearchGridFrame* Search;
    TGridWindow(const QStringList& col0, const QStringList& col1)
    {
        auto* lay = new QVBoxLayout(&Window);
        Grid = new TXSGridPro(&Window);
        Search = new TSearchGridFrame(&Window);
        lay->addWidget(Grid);
        lay->addWidget(Search);
        Grid->SetFixedCols(0);
        Grid->SetColCount(2);
        // Text r goes to row r + 1, which leaves row 0 blank above the data. Five texts make six
        // rows, and the rows expected in the tests count from 1.
        Grid->SetRowCount(static_cast<int>(col0.size()) + 1);
        for (int r = 0; r < col0.size(); ++r) {
            Grid->SetCells(0, r + 1, col0[r]);
            // value(r) gives an empty string past the end of the list, so a test that needs one
            // column passes {} for the second.
            Grid->SetCells(1, r + 1, col1.value(r));
        }
        Grid->SetCol(0);
        Search->ParGrid = Grid;
        Window.resize(400, 300);
        Window.show();
        // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
};

} // namespace

TEST(SearchGridFrame, FindsDownAndUpFromTheCurrentRow)
{
    TGridWindow w({"Котельная", "ЦТП-1", "котельная северная", "ЦТП-2", "Насосная"}, {});
    TSearchGridFrame* s = w.Search;
    s->Show();
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(s->SearchEdit->hasFocus());
    // Lower case and only a part of the cells' text, so finding "ЦТП-1" and "ЦТП-2" also shows
    // what the unticked choices mean.
    s->SearchEdit->setText(QStringLiteral("цтп"));
    // The rows expected next hold only from this start: the matches are in rows 2 and 4.
    ASSERT_EQ(w.Grid->Row(), 1);
    s->SearchDownBtnClick();
    EXPECT_EQ(w.Grid->Row(), 2);
    s->SearchDownBtnClick(); // the next match, not the same one
    EXPECT_EQ(w.Grid->Row(), 4);
    s->SearchDownBtnClick(); // none further down: nothing changes
    EXPECT_EQ(w.Grid->Row(), 4);
    s->SearchUpBtnClick();
    EXPECT_EQ(w.Grid->Row(), 2);
    // Row 2 is the topmost match, so a failed search up keeps the current row just as a failed
    // search down does.
    s->SearchUpBtnClick();
    EXPECT_EQ(w.Grid->Row(), 2);

    // Enter in the text searches down; Esc closes the panel.
    w.Grid->SetRow(1);
    QTest::keyClick(s->SearchEdit, Qt::Key_Return);
    EXPECT_EQ(w.Grid->Row(), 2);
    QTest::keyClick(s->SearchEdit, Qt::Key_Escape);
    EXPECT_FALSE(s->isVisible());
    s->Show();
    s->CloseSBtn->click();
    EXPECT_FALSE(s->isVisible());

    // The panel is closed by now, yet the button's handler still moves the grid from row 2 to its
    // first data row.
    s->HomeBtnClick();
    EXPECT_EQ(w.Grid->Row(), 1);
    EXPECT_EQ(w.Grid->TopRow(), 1);
}

TEST(SearchGridFrame, CaseAndWholeTextChoices)
{
    struct Case
    {
        const char* text;
        bool sensitive, whole;
        int expectedRow; // from row 1; 1 means no match
    };
    // The start row itself is passed over and a failed search stays there, so 1 stands for "not
    // found". For instance "котельная" as whole text skips row 1 as the start and row 3 as longer,
    // and ends at row 5.
    const Case cases[] = {
        {"северная", false, false, 3},
        {"СЕВЕРНАЯ", false, false, 3},
        {"Северная", true, false, 1},
        {"северная", true, false, 3},
        {"котельная", false, true, 5}, // row 3 holds more than the whole text
        {"КОТЕЛЬНАЯ", false, true, 5},
        {"Котельная", true, true, 1}, // row 1 is where the search starts from
        {"ЦТП", false, true, 1},
        {"ЦТП-2", false, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new window for each case puts the current row back at 1; a shared one would start from
        // the previous case's match.
        TGridWindow w({"Котельная", "ЦТП-1", "котельная северная", "ЦТП-2", "котельная"}, {});
        w.Search->SearchEdit->setText(QString::fromUtf8(c.text));
        w.Search->SensetiveCB->setChecked(c.sensitive);
        w.Search->WholeCB->setChecked(c.whole);
        w.Search->SearchDownBtnClick();
        EXPECT_EQ(w.Grid->Row(), c.expectedRow);
    }
}

// Which column is searched depends on the grid's options: the current one normally, column 0 once
// whole rows are selected. Column 1 holds the same word in each data row, so a search in the wrong
// column shows up at once.
TEST(SearchGridFrame, AGridSelectingRowsIsSearchedInItsFirstColumn)
{
    TGridWindow w({"а", "б", "в"}, {"цель", "цель", "цель"});
    w.Search->SearchEdit->setText(QStringLiteral("цель"));
    w.Grid->SetCol(1);
    w.Search->SearchDownBtnClick();
    EXPECT_EQ(w.Grid->Row(), 2); // the current column is searched
    w.Grid->SetGridOptions(w.Grid->GridOptions() | goRowSelect);
    // Back to row 1, so that rows 2 and 3 both lie ahead of the search and staying at 1 can only
    // mean no match.
    w.Grid->SetRow(1);
    w.Search->SearchDownBtnClick();
    EXPECT_EQ(w.Grid->Row(), 1); // column 0 holds no "цель"
    w.Search->SearchEdit->setText(QStringLiteral("в"));
    w.Search->SearchDownBtnClick();
    EXPECT_EQ(w.Grid->Row(), 3);
}

TEST(SearchGridFrame, GoingToARowFarDownScrollsItIntoSight)
{
    QStringList names;
    // Name i stands in row i + 1, hence "узел 250" in row 251 and "узел 299" in row 300, the last
    // one.
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("узел %1").arg(i);
    TGridWindow w(names, {});
    w.Search->SearchEdit->setText(QStringLiteral("узел 250"));
    w.Search->SearchDownBtnClick();
    EXPECT_EQ(w.Grid->Row(), 251);
    EXPECT_LE(w.Grid->TopRow(), 251);
    // The sum is the first row below the visible ones, so together with the line before it this
    // places row 251 within the view.
    EXPECT_GT(w.Grid->TopRow() + w.Grid->VisibleRowCount(), 251);
    w.Search->SearchEdit->setText(QStringLiteral("узел 299"));
    w.Search->SearchDownBtnClick();
    EXPECT_EQ(w.Grid->Row(), 300);
    // Equality here, since 300 is the last of 301 rows: the view has to end exactly with it.
    EXPECT_EQ(w.Grid->TopRow() + w.Grid->VisibleRowCount(), 301);
}

namespace {

// A tree of sources with their consumers, all branches collapsed.
struct TTreeWindow
{
    QWidget Window;
    // Declared after Window and so destroyed before it, while the tree still exists; a Qt item
    // view lets go of a model that is destroyed.
    QStandardItemModel Model;
    QTreeView* Tree;
    TSearchVSTFrame* Search;
    TTreeWindow()
    {
        // The middle caption is a single space, which gives the column list a blank caption to
        // replace.
        Model.setHorizontalHeaderLabels({QStringLiteral("Объект"), QStringLiteral(" "), QStringLiteral("Адрес")});
        // Returns the item in column 0, because child rows hang on the first item of their
        // parent's row. The model owns the items once their row is appended.
        auto add = [](QStandardItem* parent, const QString& name, const QString& address) {
            QList<QStandardItem*> row {new QStandardItem(name), new QStandardItem(), new QStandardItem(address)};
            parent->appendRow(row);
            return row[0];
        };
        QStandardItem* root = Model.invisibleRootItem();
        QStandardItem* k1 = add(root, QStringLiteral("Котельная 1"), QStringLiteral("ул. Ленина"));
        add(k1, QStringLiteral("Дом 1"), QStringLiteral("ул. Мира, 1"));
        QStandardItem* ctp = add(k1, QStringLiteral("ЦТП 3"), QStringLiteral("ул. Мира"));
        add(ctp, QStringLiteral("Школа"), QStringLiteral("ул. Садовая, 7"));
        QStandardItem* k2 = add(root, QStringLiteral("Котельная 2"), QStringLiteral("пр. Победы"));
        add(k2, QStringLiteral("Больница"), QStringLiteral("ул. Садовая, 9"));
        auto* lay = new QVBoxLayout(&Window);
        Tree = new QTreeView(&Window);
        Tree->setModel(&Model);
        Tree->setColumnHidden(1, false);
        Search = new TSearchVSTFrame(&Window);
        lay->addWidget(Tree);
        lay->addWidget(Search);
        Window.resize(400, 300);
        Window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
        // Taking the focus gave the tree a current node; the searches start without one.
        Tree->selectionModel()->clearCurrentIndex();
    }
    // Reads the name from column 0 whichever column the current index is in, and gives an empty
    // string when there is no current node.
    QString Focused() const { return Tree->currentIndex().siblingAtColumn(0).data().toString(); }
};

} // namespace

TEST(SearchVSTFrame, TheColumnListNamesTheVisibleColumns)
{
    TTreeWindow w;
    w.Tree->setColumnHidden(2, true);
    w.Search->SetParTree(w.Tree);
    ASSERT_EQ(w.Search->ColumnCBox->count(), 2);
    EXPECT_EQ(w.Search->ColumnCBox->itemText(0), QStringLiteral("Объект"));
    EXPECT_EQ(w.Search->ColumnCBox->itemText(1), QStringLiteral("1")); // a blank caption: its index
    EXPECT_EQ(w.Search->ColumnCBox->currentIndex(), 0);
    w.Tree->setColumnHidden(2, false);
    // Attaching the same tree again builds the list anew: three entries, not the two old ones with
    // three more added.
    w.Search->SetParTree(w.Tree);
    ASSERT_EQ(w.Search->ColumnCBox->count(), 3);
    // The entry's data holds the tree's column number, which can differ from the entry's position
    // when a column before it is hidden.
    EXPECT_EQ(w.Search->ColumnCBox->itemData(2).toInt(), 2);
}

TEST(SearchVSTFrame, FindsNodesInCollapsedBranchesAndFocusesThem)
{
    TTreeWindow w;
    w.Search->SetParTree(w.Tree);
    // "Школа" lies two levels below its top-level node and in another letter case.
    w.Search->SearchEdit->setText(QStringLiteral("школа"));
    w.Search->SearchDownBtnClick(); // no focused node: from the first top-level node
    EXPECT_EQ(w.Focused(), QStringLiteral("Школа"));
    EXPECT_EQ(w.Tree->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(w.Tree->isExpanded(w.Tree->currentIndex().parent())); // opened to show it

    // By the address column, down then up through the collapsed second branch.
    w.Tree->collapseAll();
    w.Search->ColumnCBox->setCurrentIndex(2);
    w.Search->SearchEdit->setText(QStringLiteral("Садовая"));
    // The focus is still on "Школа", whose own address matches, so the search has to step past it
    // to the second branch.
    w.Search->SearchDownBtnClick();
    EXPECT_EQ(w.Focused(), QStringLiteral("Больница"));
    w.Search->SearchDownBtnClick(); // the last node: nothing further
    EXPECT_EQ(w.Focused(), QStringLiteral("Больница"));
    w.Search->SearchUpBtnClick();
    EXPECT_EQ(w.Focused(), QStringLiteral("Школа"));
    // The nodes before "Школа" have addresses in other streets, so the focus stays.
    w.Search->SearchUpBtnClick();
    EXPECT_EQ(w.Focused(), QStringLiteral("Школа"));

    w.Search->HomeBtnClick();
    EXPECT_EQ(w.Focused(), QStringLiteral("Котельная 1"));
    w.Search->SearchUpBtnClick(); // the first node: nothing before it
    EXPECT_EQ(w.Focused(), QStringLiteral("Котельная 1"));
}

TEST(SearchVSTFrame, WithoutAFocusedNodeSearchingUpStartsAtTheLastNode)
{
    TTreeWindow w;
    w.Search->SetParTree(w.Tree);
    w.Search->ColumnCBox->setCurrentIndex(2);
    w.Search->SearchEdit->setText(QStringLiteral("ул."));
    // The last node in tree order is itself a candidate here: "Больница" has "ул. Садовая, 9" and
    // is found at once.
    w.Search->SearchUpBtnClick();
    EXPECT_EQ(w.Focused(), QStringLiteral("Больница"));
    w.Search->WholeCB->setChecked(true);
    w.Search->SearchUpBtnClick();
    EXPECT_EQ(w.Focused(), QStringLiteral("Больница")); // no address is just "ул."
}
