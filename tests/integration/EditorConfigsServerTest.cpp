// The geometric configurations of the editor palette against the stand-in server: the bar
// shows the stored outlines of the model and contour, arms the tools by kind, adds the
// outline of a consumer, deletes from its menu; the scheme window makes a treatment
// facility from a stored outline.

#include "SchemViewServices.h"
#include "SchemWorld.h"
#include "DevServer.h"
#include "DialogRecorder.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/ImageList.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemArraysService.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/view/EditorConfigs.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/Layers.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

#include <memory>

namespace {

// Drives the configuration bar and the scheme window through a live client session, with a
// scripted recorder answering the message boxes. The fixture opens the session, creates a model
// and builds one bar on a bare palette widget. Tests then put outlines into the server table or a
// consumer into the local array, press the bar's controls, and check the outcome in the shared
// EditorState, in the recorded box texts and in the rows read back from the server. Rows have to
// be seeded before the bar is first shown, because it keeps the list it loaded. Box answers have
// to be queued before the action that asks.
std::string S(const QString& s)
{
    return s.toStdString();
}

const QString kUser = QStringLiteral("sidorov");
constexpr int kKontur = 4;
const QString kAddQuestion = QStringLiteral("Добавить геометрическую конфигурацию текущего объекта. Продолжить?");
const QString kDelQuestion = QStringLiteral("Удаление геометрической конфигурации объекта. Продолжить?");

const QVector<QPoint> kWide {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
// Five vertices against the four of kWide, so a mix-up of the two outlines shows in the vertex
// count as well as in the bytes.
const QVector<QPoint> kTall {{0, 0}, {50, 0}, {50, 100}, {10, 100}, {0, 60}};

// Empty replies to the editor state's notifications: the tests read EditorState directly and need
// no status text or palette refresh.
class TStateHost : public TArraysEditorStateHost
{
public:
    void SetStatusPanel1(const QString&) override {}
    void RefreshPalette() override {}
};

// Packs the outline as 8 bytes per vertex, x then y, both 32-bit little-endian whatever the host's
// byte order. The second vertex of kWide, (100, 0), fills bytes 8 to 15: 64 00 00 00 for x and
// four zero bytes for y; the whole outline takes 32 bytes.
QByteArray Blob(const QVector<QPoint>& xy)
{
    QByteArray b(xy.size() * 8, '\0');
    auto* p = reinterpret_cast<uchar*>(b.data());
    for (qsizetype i = 0; i < xy.size(); ++i) {
        qToLittleEndian<qint32>(xy[i].x(), p + 8 * i);
        qToLittleEndian<qint32>(xy[i].y(), p + 8 * i + 4);
    }
    return b;
}

class EditorConfigsServerTest : public ::testing::Test
{
protected:
    // The order matters: access and the user exist before the session logs in, the state host is
    // registered before EditorState is initialised, and the model is created once there is a
    // session to call through. The bar comes last, when the globals and the session are in place.
    // A failed ASSERT here skips the test body, but TearDown still runs, so it has to cope with a
    // half-built fixture.
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        ASSERT_TRUE(fDir.isValid());
        fServer.SetAccess(2, QStringLiteral("Dat_Obj_New"), 2);
        fServer.AddUser(kUser, 21, 2);
        // A configuration is a row of its model, made and deleted as the scheme editor's work.
        ASSERT_TRUE(fServer.AllowEditing(2, 0));
        IniOnServer = true;
        IniPath = fDir.path() + "/";
        UserId = 21;
        ActiveNetwork = {2, 3, {}};
        ActiveKontur.Id = kKontur;
        ParamSet.Grid = TGridParams {};
        ParamSet.Grid.HorzRange = 5000;
        ParamSet.Grid.VertRange = 5000;
        ParamSet.Bgnd.Schema = true;
        SetUpSchemWorld();
        RegisterService<IEditorStateHost>(&fStateHost);
        EditorState.Init();
        EditorState.SetModeFlags({emEditor});

        OpenDmSession(fServer, kUser);
        // The server hands out the model's id. Seed and Stored both use it as their key, so a
        // value that is not positive would make the later checks meaningless.
        ActiveObjectId = Dm->SConnection1
                             ->Call(QStringLiteral("DB_Objects"),
                                 {0, 1, 0, QStringLiteral("Город"), QString(), TRemoteValue::Bool16(false), 1})
                             .ToInt();
        ASSERT_GT(ActiveObjectId, 0);

        fPalette = std::make_unique<QWidget>();
        fPalette->resize(112, 400);
        fConfigs = NewConfigs(*fPalette);
    }

    // Windows go first, while the session and services they may use still exist. fConfigs is only
    // cleared, since resetting fPalette deletes the bar as its child. The globals are put back
    // because they outlive the fixture and would leak into the next test.
    void TearDown() override
    {
        fConfigs = nullptr;
        fForm.reset();
        fPalette.reset();
        EditorState.Init();
        RegisterService<IEditorStateHost>(nullptr);
        TearDownSchemWorld();
        CloseDmSession();
        IniOnServer = false;
        ActiveObjectId = -1;
        ActiveNetwork = {};
        ActiveKontur.Id = -1;
    }

    // The callbacks capture the fixture, so fKillOpers counts the bar's requests to drop the
    // current tool, and a test can change fSourceKind between two calls of ShowConfigs. The given
    // palette owns the result; callers must not delete it.
    TEditorConfigs* NewConfigs(QWidget& palette)
    {
        TEditorConfigsHost host;
        host.KillOpers = [this] { ++fKillOpers; };
        host.SourceKind = [this] { return fSourceKind; };
        host.Relayout = [] {};
        return new TEditorConfigs(&palette, host);
    }

    // A configuration stored on the server as another client would have left it.
    void Seed(int id, const QVector<QPoint>& xy, int kontur = kKontur)
    {
        // Writes straight to the table, so no GeomTypes call enters the log that Calls reads. A
        // failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO geom_types (Id, IdObject, IdKontur, XYCount, XY) "
                                               "VALUES (%1, %2, %3, %4, X'%5')")
                                    .arg(id)
                                    .arg(ActiveObjectId)
                                    .arg(kontur)
                                    .arg(xy.size())
                                    .arg(QString::fromLatin1(Blob(xy).toHex()))));
    }

    // "Id|XYCount|hex of XY" of every configuration the server lists for the model and
    // contour, by id.
    QStringList Stored()
    {
        TClientDataSet& ds = *Dm->cdsPotrSystem;
        // The data set is shared with the session, so it is closed before the new query and again
        // after reading. The query itself is logged as a DoQuery call: do not call Stored between
        // two counts of that method.
        ds.Close();
        Dm->SConnection1->Call(
            QStringLiteral("DoQuery"), {0, TArg::Ref(ActiveObjectId), TArg::Ref(ActiveKontur.Id), 0, 2});
        ds.Open();
        QStringList rows;
        for (ds.First(); !ds.Eof(); ds.Next())
            rows << QStringLiteral("%1|%2|%3")
                        .arg(ds.FieldByName(QStringLiteral("Id"))->AsInteger())
                        .arg(ds.FieldByName(QStringLiteral("XYCount"))->AsInteger())
                        .arg(QString::fromLatin1(ds.FieldByName(QStringLiteral("XY"))->AsBytes().toHex()));
        ds.Close();
        return rows;
    }

    static QString Row(int id, const QVector<QPoint>& xy)
    {
        return QStringLiteral("%1|%2|%3").arg(id).arg(xy.size()).arg(QString::fromLatin1(Blob(xy).toHex()));
    }

    // Searches inside the tool bar alone, which keeps NewPotrBtn, found on the other panel, out of
    // the count.
    static QList<QToolButton*> Buttons(TEditorConfigs* configs)
    {
        return configs->Scroller()->findChild<QWidget*>(QStringLiteral("PTypesToolBar"))->findChildren<QToolButton*>();
    }
    static QList<int> Tags(TEditorConfigs* configs)
    {
        // The tag is the configuration's id on the server, positive, unlike the negative value
        // that a press puts into EditorState.ObjId.
        QList<int> tags;
        for (QToolButton* b : Buttons(configs))
            tags << b->property("Tag").toInt();
        return tags;
    }
    QToolButton* NewPotrBtn()
    {
        return fConfigs->ByPixelsPanel()->findChild<QToolButton*>(QStringLiteral("NewPotrBtn"));
    }
    QAction* MenuItem(const char* name) { return fPalette->findChild<QAction*>(QLatin1String(name)); }

    // The configuration menu opened on a control of the bar.
    static void OpenMenuOn(QWidget* control)
    {
        // sendEvent delivers before it returns, so the bar already knows which control the menu
        // was opened on when a test triggers the delete action.
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(3, 3), control->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(control, &ev);
    }

    // Compares whole comma-separated entries and reads the log of kUser alone; calls made by
    // another user's connection do not count.
    int Calls(const QString& method) { return int(fServer.CallLog(kUser).split(QLatin1Char(',')).count(method)); }

    // A consumer with that outline in the consumer array; its index.
    int AddConsumer(const QVector<QPoint>& xy)
    {
        auto* o = dynamic_cast<TPolyPixObject*>(FindService<ISchemArrays>()->AddObject(obPotr));
        EXPECT_NE(o, nullptr);
        QList<TRealPoint> pts;
        for (const QPoint& p : xy)
            pts.append({float(p.x()), float(p.y())});
        o->SetVertexArray(pts);
        // This is the position in the local array, which AddPolyGeom takes, not an id on the
        // server.
        return o->ArrayId();
    }

    TDevServer fServer;
    QTemporaryDir fDir;
    // Script holds the answers to coming questions, and Texts keeps what the boxes said, in order.
    TDialogRecorder fBoxes;
    TStateHost fStateHost;
    std::unique_ptr<QWidget> fPalette;
    TEditorConfigs* fConfigs = nullptr; // owned by fPalette
    TSchemWindowsRegistration fWindows;
    std::unique_ptr<TSchemForm> fForm;
    int fKillOpers = 0;
    int fSourceKind = 0;
};

TEST_F(EditorConfigsServerTest, TheBarShowsTheStoredConfigurationsOfTheContourOnce)
{
    Seed(7, kWide);
    Seed(9, kTall);
    // Same model but contour 5 instead of 4: it must not appear among the tags below.
    Seed(12, kWide, kKontur + 1);

    fConfigs->ShowConfigs(102);
    EXPECT_FALSE(fConfigs->Scroller()->isHidden());
    EXPECT_FALSE(fConfigs->ByPixelsPanel()->isHidden());
    EXPECT_EQ(Tags(fConfigs), QList<int>({7, 9}));
    const QList<QToolButton*> buttons = Buttons(fConfigs);
    ASSERT_EQ(buttons.size(), 2);
    // Button names follow the position from 0, not the id: configuration 9 is the second button,
    // hence ToolBtn1.
    EXPECT_EQ(buttons[1]->objectName(), QStringLiteral("ToolBtn1"));
    ASSERT_EQ(fConfigs->Images()->Count(), 2);
    ASSERT_EQ(fConfigs->HotImages()->Count(), 2);
    QImage glyph;
    ASSERT_TRUE(TEditorConfigs::DrawConfigGlyph(26, 26, 0x7B5930, glyph, kTall, 0xCDB0B1));
    // QImage equality also compares the pixel format, so the expected glyph is converted to the
    // format the image list holds.
    EXPECT_EQ(fConfigs->Images()->Image(1), glyph.convertToFormat(fConfigs->Images()->Image(1).format()));

    // Kept for the palette's life: another kind shows the same bar without asking again.
    const int listed = Calls(QStringLiteral("DoQuery"));
    fConfigs->HideConfigs();
    EXPECT_TRUE(fConfigs->Scroller()->isHidden());
    EXPECT_TRUE(fConfigs->ByPixelsPanel()->isHidden());
    fConfigs->ShowConfigs(1);
    EXPECT_EQ(Calls(QStringLiteral("DoQuery")), listed);
    EXPECT_EQ(Tags(fConfigs), QList<int>({7, 9}));
}

struct TKindCase
{
    int Kind;
    int Source;
    TObjType Type;
    const char* Hint;
};

// For kind 2 the source picks the object type, so kind 2 with source 3 must arm obPNS; for kinds 1
// and 102 the source stays 0.
const TKindCase kKinds[] = {
    {1, 0, obPotr, "Создать новый потребитель точками"},
    {2, 1, obKotel, "Создать новый источник точками"},
    {2, 2, obCTP, "Создать новый ЦТП точками"},
    {2, 3, obPNS, "Создать новую ПНС точками"},
    {2, 4, obReservuar, "Создать новый Резервуар точками"},
    {102, 0, obDrClear, "Создать новое очистное сооружение по точкам"},
};

TEST_F(EditorConfigsServerTest, ChoosingAConfigurationArmsItByKindAndPointByPointTakesOver)
{
    Seed(7, kWide);
    for (const TKindCase& c : kKinds) {
        SCOPED_TRACE(c.Hint);
        fSourceKind = c.Source;
        // Type and operation are set to values that no press below leaves behind, so a check
        // cannot pass on what the previous case left.
        EditorState.SetObjType(obNil);
        EditorState.SetOperation(opGetGeom);
        fConfigs->ShowConfigs(c.Kind);
        EXPECT_EQ(fConfigs->Kind(), c.Kind);
        EXPECT_EQ(NewPotrBtn()->toolTip(), QString::fromUtf8(c.Hint));

        QToolButton* btn = fConfigs->Scroller()->findChild<QToolButton*>(QStringLiteral("ToolBtn0"));
        ASSERT_NE(btn, nullptr);
        btn->click();
        EXPECT_TRUE(btn->isChecked());
        // An armed outline is coded as minus its id minus 100: id 7 gives -7 - 100 = -107.
        EXPECT_EQ(EditorState.ObjId, -107);
        EXPECT_EQ(EditorState.ObjType(), c.Type);
        EXPECT_EQ(EditorState.Operation(), opNil);

        NewPotrBtn()->click();
        EXPECT_FALSE(btn->isChecked());
        // Point by point uses this fixed value for every kind in the table, and opNewByPix goes
        // with it, where a stored outline leaves opNil.
        EXPECT_EQ(EditorState.ObjId, -110);
        EXPECT_EQ(EditorState.Operation(), opNewByPix);
        EXPECT_EQ(EditorState.ObjType(), c.Type);
    }

    // A second press on a pressed button forgets the tool.
    QToolButton* btn = fConfigs->Scroller()->findChild<QToolButton*>(QStringLiteral("ToolBtn0"));
    // The loop ended with the point-by-point button down, so the next press releases it and counts
    // one. The outline button is then pressed twice, yet the total grows by one more: arming does
    // not call KillOpers, releasing does.
    const int kills = fKillOpers;
    NewPotrBtn()->click();
    EXPECT_FALSE(NewPotrBtn()->isChecked());
    EXPECT_EQ(fKillOpers, kills + 1);
    btn->click();
    btn->click();
    EXPECT_FALSE(btn->isChecked());
    EXPECT_EQ(fKillOpers, kills + 2);
}

TEST_F(EditorConfigsServerTest, AConsumerOutlineIsAddedAndANewPaletteLoadsIt)
{
    const QVector<QPoint> outline {{0, 0}, {80, 0}, {80, 40}, {20, 60}, {0, 40}};
    const int index = AddConsumer(outline);
    fConfigs->ShowConfigs(1);
    EXPECT_TRUE(Tags(fConfigs).isEmpty());

    MenuItem("AddStylePop")->trigger();
    EXPECT_EQ(EditorState.Operation(), opGetGeom);
    ASSERT_EQ(fBoxes.Texts.size(), 1);
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Щелкните на потребителе с необходимой конфигурацией!"));

    // The question is asked and answered inside AddPolyGeom, so the answer has to be waiting. The
    // call stands in for the user's click on the consumer.
    fBoxes.Script.push_back(TDialogAnswer::Yes());
    fConfigs->AddPolyGeom(index);
    EXPECT_EQ(fBoxes.Texts.last(), kAddQuestion);
    EXPECT_EQ(EditorState.Operation(), opNil);
    const QStringList stored = Stored();
    ASSERT_EQ(stored.size(), 1);
    // The server chose the id, so it is taken from the first field of the stored row.
    const int id = stored[0].section(QLatin1Char('|'), 0, 0).toInt();
    EXPECT_EQ(stored[0], Row(id, outline));
    EXPECT_EQ(Tags(fConfigs), QList<int>({id}));
    EXPECT_EQ(fConfigs->Images()->Count(), 1);

    // The added button stays down at a second press.
    QToolButton* btn = Buttons(fConfigs).value(0);
    ASSERT_NE(btn, nullptr);
    // This differs from a button loaded from the server, which a second press releases.
    btn->click();
    btn->click();
    EXPECT_TRUE(btn->isChecked());
    EXPECT_EQ(EditorState.ObjId, -id - 100);

    QWidget palette;
    TEditorConfigs* again = NewConfigs(palette);
    again->ShowConfigs(1);
    EXPECT_EQ(Tags(again), QList<int>({id}));
    // The first bar drew this glyph when the outline was added, the second after loading it; equal
    // images show that both ways give the same thumbnail.
    EXPECT_EQ(again->Images()->Image(0), fConfigs->Images()->Image(0));
}

TEST_F(EditorConfigsServerTest, NoToTheQuestionLeavesTheServerAndDisarms)
{
    const int index = AddConsumer(kWide);
    fConfigs->ShowConfigs(1);
    EditorState.SetOperation(opGetGeom);
    fBoxes.Script.push_back(TDialogAnswer::No());
    fConfigs->AddPolyGeom(index);
    EXPECT_EQ(fBoxes.Texts.last(), kAddQuestion);
    EXPECT_EQ(EditorState.Operation(), opNil);
    // No write call was made at all, so the question comes before anything is sent.
    EXPECT_EQ(Calls(QStringLiteral("GeomTypes")), 0);
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_TRUE(Tags(fConfigs).isEmpty());
}

TEST_F(EditorConfigsServerTest, AFailedWriteShowsTheMessageAndAddsNoButton)
{
    const int index = AddConsumer(kWide);
    fConfigs->ShowConfigs(1);
    // Set just before the add, so that the write following the Yes is the one that fails.
    fServer.Hook(QStringLiteral("Test_LoseNextGeom"));
    fBoxes.Script.push_back(TDialogAnswer::Yes());
    fConfigs->AddPolyGeom(index);
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Проблемы при записи конфигурации!"));
    EXPECT_EQ(EditorState.Operation(), opNil);
    EXPECT_TRUE(Tags(fConfigs).isEmpty());
    // The glyph must not enter the image list unless the write succeeded, or images and buttons
    // would stop matching.
    EXPECT_EQ(fConfigs->Images()->Count(), 0);
    EXPECT_TRUE(Stored().isEmpty());
}

TEST_F(EditorConfigsServerTest, TheMenuDeletesTheConfigurationItWasOpenedOn)
{
    Seed(7, kWide);
    Seed(9, kTall);
    fConfigs->ShowConfigs(1);
    QToolButton* first = Buttons(fConfigs).value(0);
    ASSERT_NE(first, nullptr);
    QAction* del = MenuItem("DelStylePop");

    // "No" keeps it.
    OpenMenuOn(first);
    fBoxes.Script.push_back(TDialogAnswer::No());
    del->trigger();
    EXPECT_EQ(fBoxes.Texts.last(), kDelQuestion);
    EXPECT_EQ(Stored().size(), 2);
    EXPECT_EQ(Tags(fConfigs), QList<int>({7, 9}));

    // A read-only session may not delete it.
    fServer.AddUser(QStringLiteral("reader"), 22, 2, /*readOnly=*/true);
    {
        auto reader = fServer.Connect(QStringLiteral("reader"));
        ASSERT_EQ(TDevServer::Login(*reader).Result, 10);
        int id = 7;
        EXPECT_THROW(reader->Call(QStringLiteral("GeomTypes"), {TArg::Ref(id), 0}), ERemoteError);
        // Read back through the editor's own session, which shows that the refused call left both
        // rows in place.
        EXPECT_EQ(Stored().size(), 2);
    }

    // "Yes" deletes it on the server and its button; the thumbnails stay.
    OpenMenuOn(first);
    fBoxes.Script.push_back(TDialogAnswer::Yes());
    del->trigger();
    EXPECT_EQ(Stored(), QStringList({Row(9, kTall)}));
    EXPECT_EQ(Tags(fConfigs), QList<int>({9}));
    // One button is left beside two images, so a button's position can no longer serve as its
    // image index.
    EXPECT_EQ(fConfigs->Images()->Count(), 2);

    // Opened on the bar itself, it deletes nothing and asks nothing.
    const int boxes = int(fBoxes.Texts.size());
    OpenMenuOn(fConfigs->Scroller()->findChild<QWidget*>(QStringLiteral("PTypesToolBar")));
    del->trigger();
    EXPECT_EQ(fBoxes.Texts.size(), boxes);
    // The single call is the confirmed deletion: the answer No sent nothing, and the reader's
    // attempt is in another user's log.
    EXPECT_EQ(Calls(QStringLiteral("GeomTypes")), 1);
    EXPECT_EQ(Tags(fConfigs), QList<int>({9}));
}

TEST_F(EditorConfigsServerTest, APressCreatesATreatmentFacilityFromTheStoredOutline)
{
    Seed(7, kTall);
    fForm = std::make_unique<TSchemForm>();
    fForm->resize(400, 300);
    fForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
    // Scale 100 with both scroll positions at 0 makes a viewport pixel equal a scheme coordinate,
    // so the click at (40, 50) must give Xo 40 and Yo 50.
    fForm->SetScaleAt(100, QPoint(0, 0));
    fForm->SetHorzPos(0);
    fForm->SetVertPos(0);

    EditorState.SetObjType(obDrClear);
    // The tool is armed by hand with the code of configuration 7, without pressing a button on the
    // bar.
    EditorState.ObjId = -107;
    EditorState.SetOperation(opNil);
    QTest::mouseClick(fForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join('|'));
    ASSERT_EQ(DrainClearArr->Length(), 1);
    TDrainClear* made = DrainClearArr->GetObj(0);
    EXPECT_FLOAT_EQ(made->Xo(), 40);
    EXPECT_FLOAT_EQ(made->Yo(), 50);
    QVector<QPoint> outline;
    for (int i = 0; i < made->PixCount(); ++i)
        outline << made->GetVertex(i);
    // The vertices stay relative to the object's origin: they equal the stored outline and are not
    // shifted by (40, 50).
    EXPECT_EQ(outline, kTall);
}

} // namespace
