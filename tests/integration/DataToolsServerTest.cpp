// The geodesy tool against the stand-in server: heights typed as mark captions
// reach the rows only as numbers, rows with a height keep it, and a session
// without the edit right, or a batch the tools never build, changes nothing.

#include "SchemeServerFixture.h"

#include "DialogRecorder.h"
#include "platform/remote/RemoteError.h"
#include "shell/DataTools.h"
#include "shell/WaitForm.h"

#include <gtest/gtest.h>

namespace {

// Checks how mark captions become heights, at two levels. The first three tests hand RunGeodesy
// plain lists of objects and marks with their coordinates, without loading any arrays, and then
// read the heights back from the server. The last one skips the tool and sends statement batches
// straight to ClientQuery, so it is the server's own checks that decide. Mark creates the rows and
// Geo reads them.
const QString kUser = QStringLiteral("ivanov");
const QString kDone = QStringLiteral("Анализ закончен!");
constexpr int kRole = 3;

class DataToolsServerTest : public TSchemeServerTest
{
protected:
    void SetUp() override
    {
        fServer.SetAccess(kRole, QStringLiteral("fn_Edit"), 2);
        OpenInNewModel(kUser, QStringLiteral("petrov"), kRole);
        ActiveNetwork = {1, 0, {}};
        ActiveKontur.Id = kRowKontur;
        AccRules = {{QStringLiteral("fn_Edit"), 2}};
        ReadOnlyMode = false;
    }
    void TearDown() override
    {
        AccRules.clear();
        CloseAndReset();
    }

    // A height of 0 counts as not set, so Mark(0) makes a row open to a new height.
    int Mark(double geo)
    {
        return NewRow(50, [&](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("Geo"))->SetAsFloat(geo); });
    }
    // The height comes back as text, such as "12.5" or "0.0". If no row is found the result is an
    // empty string, which fails the comparison.
    QString Geo(int id)
    {
        return fServer.SqlRows(QStringLiteral("SELECT Geo FROM scheme_rows WHERE Id = %1").arg(id)).value(0);
    }
};

TEST_F(DataToolsServerTest, GeodesyWritesNumbersOnlyAndKeepsHeightsThatAreSet)
{
    // The near object takes 12.5 from the mark at (1, 1). The far one is closest to the mark at
    // (99, 99), whose caption is no number, so it stays at 0. The third shares the near one's
    // place but keeps its 5.
    const int near = Mark(0), far = Mark(0), kept = Mark(5);
    TDialogRecorder boxes;
    boxes.Script = {TDialogAnswer::Yes(), TDialogAnswer::OK()};
    RunGeodesy({{near, 0, 0}, {far, 100, 100}, {kept, 0, 0}},
        {{1, 1, QStringLiteral("12,5")}, {99, 99, QStringLiteral("1; DROP TABLE x")}}, true);
    EXPECT_EQ(boxes.Texts, (QStringList {QStringLiteral("Назначить геодезию. Продолжить?"), kDone}));
    EXPECT_EQ(Geo(near), QStringLiteral("12.5"));
    EXPECT_EQ(Geo(far), QStringLiteral("0.0"));
    EXPECT_EQ(Geo(kept), QStringLiteral("5.0"));
    EXPECT_FALSE(WaitForm);
}

TEST_F(DataToolsServerTest, GeodesySendsNothingForAllNetworksOrOnNo)
{
    const int id = Mark(0);
    // Each pass has one reason to send nothing: all networks with a Yes, then a single network
    // with a No. The caption 7 is valid and lies right on the object, so any write would show.
    for (const bool single : {false, true}) {
        TDialogRecorder boxes;
        boxes.Script = {single ? TDialogAnswer::No() : TDialogAnswer::Yes(), TDialogAnswer::OK()};
        RunGeodesy({{id, 0, 0}}, {{0, 0, QStringLiteral("7")}}, single);
        EXPECT_EQ(boxes.Texts.last(), kDone);
        EXPECT_EQ(Geo(id), QStringLiteral("0.0"));
        EXPECT_FALSE(WaitForm);
    }
}

TEST_F(DataToolsServerTest, GeodesyIsRefusedWithoutTheEditRightOrReadOnly)
{
    const int id = Mark(0);
    for (const bool readOnly : {false, true}) {
        // Right level 1 refuses in the first pass, read-only mode in the second; a single message
        // appears, with no question before it.
        AccRules = {{QStringLiteral("fn_Edit"), std::uint8_t(readOnly ? 2 : 1)}};
        ReadOnlyMode = readOnly;
        TDialogRecorder boxes;
        RunGeodesy({{id, 0, 0}}, {{0, 0, QStringLiteral("7")}}, true);
        EXPECT_EQ(boxes.Texts.size(), 1);
        EXPECT_EQ(Geo(id), QStringLiteral("0.0"));
    }
    ReadOnlyMode = false;
}

TEST_F(DataToolsServerTest, TheServerTakesOnlyTheToolsStatementsWithTheRight)
{
    const int id = Mark(0);
    const QString model = QString::number(ActiveObjectId);
    const QString good =
        QStringLiteral("UPDATE Schem SET Geo=3 WHERE Geo=0 and IdObject=%1 AND Id=%2\r").arg(model).arg(id);
    // The first two batches open with a valid statement, so a height still at 0 proves that
    // nothing was applied before the refusal. The other two widen the condition and name another
    // model.
    const QString batches[] = {
        good + QStringLiteral("UPDATE Schem SET Geo=1; DROP TABLE x WHERE Geo=0 and IdObject=1 AND Id=1\r"),
        good + QStringLiteral("DELETE FROM scheme_rows\r"),
        QStringLiteral("UPDATE Schem SET Geo=3 WHERE Geo=0 and IdObject=%1 AND Id=%2 OR 1=1\r").arg(model).arg(id),
        QStringLiteral("UPDATE Schem SET Geo=3 WHERE Geo=0 and IdObject=%1 AND Id=%2\r")
            .arg(ActiveObjectId + 100)
            .arg(id),
    };
    for (const QString& batch : batches) {
        EXPECT_THROW(Dm->SConnection1->Call(QStringLiteral("ClientQuery"), {batch}), ERemoteError)
            << batch.toStdString();
        EXPECT_EQ(Geo(id), QStringLiteral("0.0")) << "the whole batch is refused";
    }
    // Only the server's grant is lowered here; the client's AccRules still hold level 2.
    fServer.SetAccess(kRole, QStringLiteral("fn_Edit"), 1);
    EXPECT_THROW(Dm->SConnection1->Call(QStringLiteral("ClientQuery"), {good}), ERemoteError);
    EXPECT_EQ(Geo(id), QStringLiteral("0.0"));
    fServer.SetAccess(kRole, QStringLiteral("fn_Edit"), 2);
    // With the grant back, the same statement passes, so its form was not the cause of the
    // refusal.
    EXPECT_EQ(Dm->SConnection1->Call(QStringLiteral("ClientQuery"), {good}).ToInt(), 1);
    EXPECT_EQ(Geo(id), QStringLiteral("3.0"));
}

} // namespace
