// The item model over a client data set, filled from the stand-in server and shown in the
// grid's view: rows read on demand without moving the cursor, refilled on filtering and
// reopening, and edits posted into the data set.

#include "platform/grid/DataSetModel.h"
#include "platform/grid/XSInnerGrid.h"
#include "platform/remote/ClientDataSet.h"

#include "DevServer.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

class DataSetModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << fServer.Error().toStdString();
        fServer.AddUser(QStringLiteral("ivanov"), 17, 3);
        fServer.SetAccess(3, QStringLiteral("fn_Edit"), 2);
        fServer.SetAccess(3, QStringLiteral("Dat_Obj_Edit"), 1);
        fServer.SetAccess(3, QStringLiteral("Dat_Obj_Del"), 0);
        fConnection = fServer.Connect(QStringLiteral("ivanov"));
        ASSERT_EQ(TDevServer::Login(*fConnection).Result, 1);
    }
    // The access rules of the user's role, as the start-up reads them.
    void OpenRules(TClientDataSet& ds)
    {
        fConnection->Call(QStringLiteral("GetMyAccRules"), {1});
        ds.Open();
    }

    TDevServer fServer;
    std::unique_ptr<TSocketConnection> fConnection;
};

TEST_F(DataSetModelTest, ShowsTheRecordsWithoutMovingTheCursor)
{
    TClientDataSet ds(QStringLiteral("dspPotrSystem"), fConnection.get());
    TDataSetModel model(&ds);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    OpenRules(ds);
    EXPECT_GE(resets.count(), 1);
    ASSERT_EQ(model.rowCount(), 3);
    const int name = model.FieldColumn(QStringLiteral("ObjName"));
    const int access = model.FieldColumn(QStringLiteral("AccessType"));
    ASSERT_GE(name, 0);
    ASSERT_GE(access, 0);
    EXPECT_EQ(model.FieldColumn(QStringLiteral("НетТакого")), -1);
    EXPECT_EQ(model.headerData(name, Qt::Horizontal).toString(), QStringLiteral("ObjName"));

    ds.Last();
    QMap<QString, QString> rules;
    for (int r = 0; r < model.rowCount(); ++r)
        rules.insert(model.index(r, name).data().toString(), model.index(r, access).data().toString());
    EXPECT_EQ(rules.value(QStringLiteral("fn_Edit")), QStringLiteral("2"));
    EXPECT_EQ(rules.value(QStringLiteral("Dat_Obj_Edit")), QStringLiteral("1"));
    EXPECT_EQ(rules.value(QStringLiteral("Dat_Obj_Del")), QStringLiteral("0"));
    EXPECT_EQ(ds.RecNo(), 3); // reading rows did not move the cursor

    // The grid's view shows them.
    TXSInnerGrid view;
    view.SetFixedRows(0);
    view.SetFixedCols(0);
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.RowCount(), 3);
    EXPECT_FALSE(view.CellRect(access, 2).isEmpty());

    // Filtering and closing change the rows as a whole.
    ds.SetFilter(QStringLiteral("AccessType > 0"));
    ds.SetFiltered(true);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(view.RowCount(), 2);
    ds.Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

TEST_F(DataSetModelTest, WritingACellEditsAndPostsItsRecord)
{
    TClientDataSet ds(QStringLiteral("dspPotrSystem"), fConnection.get());
    OpenRules(ds);
    TDataSetModel model(&ds);
    const int access = model.FieldColumn(QStringLiteral("AccessType"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(model.setData(model.index(1, access), 7));
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last()[0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.index(1, access).data().toString(), QStringLiteral("7"));
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.ChangeCount(), 1);
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("AccessType"))->AsInteger(), 7);

    // An edit in progress shows in its row before it is posted.
    ds.SetRecNo(1);
    ds.Edit();
    ds.FieldByName(QStringLiteral("AccessType"))->SetAsInteger(5);
    EXPECT_EQ(model.index(0, access).data().toString(), QStringLiteral("5"));
    ds.Cancel();
    EXPECT_NE(model.index(0, access).data().toString(), QStringLiteral("5"));

    // A value the field cannot take changes nothing.
    EXPECT_FALSE(model.setData(model.index(0, access), QStringLiteral("много")));
    EXPECT_EQ(ds.ChangeCount(), 1);
}
