// Pipes against the stand-in server: a new pipe's save writes its row and then the end ids
// (an outlet as minus the valve's id) before its passport opens; a re-save with no end found
// unbinds it; the topology check binds only the unbound ends; refused writes keep the ids;
// the passport names the end objects and refreshes the labels; the disconnection and the
// accident select the cut-off area and open the accident window.

#include "SchemeServerFixture.h"

#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemTestKit.h"

#include "platform/remote/ClientDataSet.h"
#include "schemdefs/AccidentServices.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/LineEnds.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/Pipe.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const QString kUser = QStringLiteral("ivanov");
const QString kReader = QStringLiteral("reader");
constexpr int kRole = 2;
constexpr int kNetwork = 5;

// Stands in for the windows a pipe opens and keeps what it was called with, so a test can check
// the calls afterwards. The two registrations come last in the class: members are destroyed in
// reverse order, so they go before the vectors their calls write to.
class TRecordingPassports : public TRegisteredPassports, public IResultHints, public IAccidentWindows
{
public:
    bool ShowElementPassport(TElemPassport&) override { return true; }
    bool ShowPipePassport(TPipePassport& p) override
    {
        // The copy is stored before the callback runs, so Pipes holds the passport as it arrived,
        // whatever OnPipe does to the original.
        Pipes.push_back(p);
        if (OnPipe)
            OnPipe(p);
        return true;
    }
    void ShowUchHint(int base, int id) override { Hints.push_back({base, id}); }
    void ShowUchDam(int, int, QWidget*) override {}
    void ShowCommunTask(int pipeId, int istokId, int networkId, const QString& text, double tnv) override
    {
        Tasks.push_back({pipeId, istokId, networkId, text, tnv});
    }
    struct TTask
    {
        int pipe, istok, network;
        QString text;
        double tnv;
    };
    std::vector<TPipePassport> Pipes;
    std::function<void(TPipePassport&)> OnPipe;
    std::vector<std::pair<int, int>> Hints;
    std::vector<TTask> Tasks;
    TServiceRegistration<IResultHints> fHints {this};
    TServiceRegistration<IAccidentWindows> fAccidents {this};
};

// The arrays: end objects by index, the selection the server's lists ask for, label captions.
class TPipeArrays : public TFakeServices
{
public:
    // Type and index must both match: index 0 of the chambers and index 0 of the valves are
    // different objects. Gives nullptr when nothing loaded fits.
    TSchemObject* ObjectAt(TObjType type, int index) override
    {
        for (TSchemObject* o : Loaded)
            if (o->ObjType() == type && o->ArrayId() == index)
                return o;
        return nullptr;
    }
    // Hit test over the loaded objects, pipes included; where boxes overlap, the one loaded first
    // wins. The right and bottom edges lie outside: in a box from 5 to 15, 10 is a hit and 15 is
    // not. On a miss index is -1 and idText is empty, but tip keeps the caller's value.
    void FindUselAt(int X, int Y, int& tip, QString& idText, int, int& index) override
    {
        idText.clear();
        index = -1;
        for (TSchemObject* o : Loaded) {
            const TIntRect r = o->GetRect();
            if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) {
                tip = ObjTypeTips[o->ObjType()];
                idText = QString::number(o->Id());
                index = o->ArrayId();
                return;
            }
        }
    }
    // Counts the call and leaves Selected alone, so a test that selects twice has to clear
    // Selected itself.
    void UnSelectAll() override { ++Unselects; }
    // Appends (Tip, Id) pairs in the order the data set gives them, so a comparison with Selected
    // checks the server's order as well as its content.
    void SelectFromDataset(TClientDataSet& ds) override
    {
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            Selected.push_back({ds.FieldByName(QStringLiteral("Tip"))->AsInteger(),
                ds.FieldByName(QStringLiteral("Id"))->AsInteger()});
    }
    void RefreshPipeLabels(int pipeId, int network, const TPipeLabCaps& caps) override
    {
        Labels.push_back({pipeId, network, caps});
    }
    QString TempEditText() override { return Temp; }

    struct TLabels
    {
        int pipe, network;
        TPipeLabCaps caps;
    };
    int Unselects = 0;
    std::vector<std::pair<int, int>> Selected;
    std::vector<TLabels> Labels;
    QString Temp;
};

// Each test creates rows on the server and, apart from them, objects in Services.Loaded; the
// checks then compare the pipe object, the row read back by StoredEnds and what the recorders
// kept.
class PipeServerTest : public TSchemeServerTest
{
protected:
    void SetUp() override
    {
        EditorState.Init();
        LineEnds.Clear();
        ActiveNetwork = {kNetwork, 0, {}};
        // The same 4 is given to the pipe objects and to the query in StoredEnds; the three have
        // to change together.
        ActiveKontur.Id = 4;
        ActiveIstok = {};
        ParamSet.Tables.IspDiam = 0;
        // With 1 here the passport test expects the length 12.34 as the label "12.3".
        ParamSet.ViewObj.UDlinaZnak = 1;
        // These suffixes reappear in the expected captions: "З-2" as an inlet becomes "З-2
        // (вход)", "З-7" as an outlet "З-7 (выход)".
        ParamSet.Usel_VhodVihod_Names.Vhod = QStringLiteral(" (вход)");
        ParamSet.Usel_VhodVihod_Names.Vihod = QStringLiteral(" (выход)");
        OpenInNewModel(kUser, kReader, kRole);
        Services.Windows = {&Win};
    }

    void TearDown() override
    {
        // The objects come from plain new, and being in Loaded is what gets them disposed of. The
        // list is emptied straight afterwards, so nothing reaches a killed object while the
        // session closes.
        for (TSchemObject* o : Services.Loaded)
            o->KillMe();
        Services.Loaded.clear();
        CloseAndReset();
        // These globals outlive the fixture, so what a test left in them would reach the next one.
        LineEnds.Clear();
        ActiveIstok = {};
        ParamSet.Usel_VhodVihod_Names = {};
        ParamSet.Grid.Koef = 0;
    }

    // Inserts a node row of the given Tip and returns the id NewRow gave it. The code is what the
    // passport later shows as the name of the end.
    int NewNode(int tip, const QString& cod)
    {
        return NewRow(tip, [&](TClientDataSet& ds) {
            ds.FieldByName(QStringLiteral("Cod"))->SetAsString(cod);
            ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(kNetwork);
        });
    }
    // The end ids go in as given, with no check that such nodes exist: 0 is an unbound end and a
    // negative id an outlet.
    int NewPipeRow(int nusel, int kusel)
    {
        return NewRow(2, [&](TClientDataSet& ds) {
            ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(kNetwork);
            ds.FieldByName(QStringLiteral("Nusel"))->SetAsInteger(nusel);
            ds.FieldByName(QStringLiteral("Kusel"))->SetAsInteger(kusel);
        });
    }

    // A loaded end object: id, type and array index, a 10 x 10 box at (x, y).
    TTestObj* Place(TObjType type, int id, int index, float x, float y)
    {
        auto* o = new TTestObj(type);
        o->SetId(id);
        o->SetArrayId(index);
        o->SetXo(x);
        o->SetYo(y);
        o->SetIdNetwork(kNetwork);
        // From here on ObjectAt and FindUselAt can find the object, and TearDown disposes of it.
        Services.Loaded.push_back(o);
        return o;
    }

    // A pipe object of the network through absolute points, as loaded with that id.
    TPipe* Pipe(int id, QList<TRealPoint> pts, int nusel = 0, int kusel = 0)
    {
        auto* p = new TPipe;
        p->SetId(id);
        p->SetIdNetwork(kNetwork);
        p->SetIdKontur(4);
        p->SetVertexArray(pts);
        // These set the object alone. For the row to agree, a test passes the same ids to
        // NewPipeRow.
        p->SetNusel(nusel);
        p->SetKusel(kusel);
        p->SetIsReady(true);
        Services.Loaded.push_back(p);
        return p;
    }

    // The stored end ids of a pipe (0 for none).
    std::pair<int, int> StoredEnds(int id)
    {
        // A local copy goes into the query, so ActiveObjectId stays as it is whatever the query
        // does with its argument.
        int model = ActiveObjectId;
        TClientDataSet& ds = *Dm->cdsSchema;
        // cdsSchema is shared with the code under test, and this helper also runs from inside a
        // passport callback. It is closed before the new query and again after the two ids are
        // read out, so the result comes from the server and not from rows loaded earlier.
        ds.Close();
        TSchemObject::DoQuery(id, model, 4, 2, 1);
        ds.Open();
        const std::pair<int, int> r {
            ds.FieldByName(QStringLiteral("Nusel"))->AsInteger(), ds.FieldByName(QStringLiteral("Kusel"))->AsInteger()};
        ds.Close();
        return r;
    }

    TRecordingPassports fPassports;
    TFakeWindow Win {300, 200};
    // Declared after Win, whose address it holds in Windows, so it is destroyed first.
    TPipeArrays Services;
};

// Saves a pipe that has no row yet. The order is proved inside the callback: it reads the row
// while the passport is being shown, so the right ids can come back only if they were written by
// then.
TEST_F(PipeServerTest, NewPipeWritesItsEndsBeforeThePassportOpens)
{
    const int kam = NewNode(3, QStringLiteral("ТК-1"));
    const int zad = NewNode(10, QStringLiteral("З-7"));
    Place(obTKam, kam, 0, 5, 5);
    Place(obZad, zad, 3, 95, 5);

    auto* p = new TPipe;
    p->SetIdNetwork(kNetwork);
    p->SetIdKontur(4);
    p->SetVertexArray({{10, 10}, {100, 10}});
    p->SetIsReady(true);
    Services.Loaded.push_back(p);
    p->SetInEdit(true);
    EditorState.SetModeFlags({emEditor});
    // What the end binding found: the chamber at the start, the valve's outlet at the end.
    LineEnds = {};
    // The indexes are those given to Place above, 0 for the chamber and 3 for the valve; the save
    // has to turn them into ids. The sign -1 makes the end an outlet: a valve with id 12 would be
    // stored as -12.
    LineEnds.NuselIndex = 0;
    LineEnds.NuselTip = 3;
    LineEnds.KuselIndex = 3;
    LineEnds.KuselTip = 10;
    LineEnds.KuselSign = -1;
    std::pair<int, int> storedWhenShown;
    // p->Id() is read when the callback runs, since the id is known only after the row is written.
    // Were the passport not shown, the pair would stay (0, 0) and the check below would fail.
    fPassports.OnPipe = [&](TPipePassport&) { storedWhenShown = StoredEnds(p->Id()); };

    SaveRow(*p, true);

    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
    ASSERT_GT(p->Id(), 0);
    EXPECT_EQ(p->Nusel(), kam);
    EXPECT_EQ(p->Kusel(), -zad);
    EXPECT_EQ(storedWhenShown, std::make_pair(kam, -zad)) << "written before the passport";
    ASSERT_EQ(fPassports.Pipes.size(), 1u);
    // This is the recorder's copy, so it still holds the end texts after LineEnds has been
    // emptied.
    const TPipePassport& shown = fPassports.Pipes[0];
    EXPECT_EQ(shown.CurrObjId, p->Id());
    // NU_Name and KU_Name carry the signed id, the Edit fields the caption. The chamber gets no
    // suffix, the valve the outlet's.
    EXPECT_EQ(shown.NU_Name, QString::number(kam));
    EXPECT_EQ(shown.KU_Name, QString::number(-zad));
    EXPECT_EQ(shown.NuselEdit, QStringLiteral("ТК-1"));
    EXPECT_EQ(shown.KuselEdit, QStringLiteral("З-7 (выход)"));
    EXPECT_TRUE(LineEnds.NuselIdText.isEmpty()) << "emptied after the passport";
    EXPECT_FALSE(p->InEdit());
    ASSERT_EQ(Services.Labels.size(), 1u);
    EXPECT_EQ(Services.Labels[0].pipe, p->Id());
}

TEST_F(PipeServerTest, ResavedPipeRebindsOrUnbindsItsEnds)
{
    const int usel = NewNode(4, QStringLiteral("У-1"));
    // Row and object both start with ends 77 and 78, so the new start and the cleared end each
    // show as a change.
    const int pipeId = NewPipeRow(77, 78);
    Place(obUsel, usel, 2, 5, 5);
    TPipe* p = Pipe(pipeId, {{10, 10}, {100, 10}}, 77, 78);
    EditorState.SetModeFlags({emEditor});
    p->SetInEdit(true);
    p->DoLButtonUp(&Win); // resolves: the node at the start, nothing at the end
    // Index 2 is the one given to Place. Without this hit the save below would not be testing a
    // rebinding, so the test stops here.
    ASSERT_EQ(LineEnds.NuselIndex, 2);
    SaveRow(*p, true);
    EXPECT_EQ(StoredEnds(pipeId), std::make_pair(usel, 0));
    EXPECT_EQ(p->Nusel(), usel);
    EXPECT_EQ(p->Kusel(), 0);

    // Nothing found at either end: unbound, unless the selection mode is on.
    p->SetVertexArray({{200, 200}, {250, 200}});
    // The order matters: the selection round must come first, while the start is still bound to
    // usel. After the other round the ids are 0 and there would be nothing left to keep.
    for (const bool select : {true, false}) {
        EditorState.SetModeFlags(select ? TEditModes {emEditor, emSelect} : TEditModes {emEditor});
        p->SetInEdit(true);
        p->DoLButtonUp(&Win);
        SaveRow(*p, true);
        EXPECT_EQ(StoredEnds(pipeId).first, select ? usel : 0) << select;
    }
    EXPECT_EQ(p->Nusel(), 0);
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
}

TEST_F(PipeServerTest, TopologyBindsOnlyUnboundEnds)
{
    const int kam = NewNode(3, QStringLiteral("ТК-2"));
    const int zad = NewNode(10, QStringLiteral("З-1"));
    Place(obTKam, kam, 0, 5, 5);
    Place(obZad, zad, 1, 95, 5);
    // The start is free and the end is an outlet, while the second pipe has both ends set. Both
    // run through the same points, so the objects under their ends are the same and only the
    // stored ids differ.
    const int loose = NewPipeRow(0, -zad);
    const int bound = NewPipeRow(kam, zad);
    TPipe* a = Pipe(loose, {{10, 10}, {100, 10}}, 0, -zad);
    TPipe* b = Pipe(bound, {{10, 10}, {100, 10}}, kam, zad);

    // The log of this user's calls is compared as a whole, so a single read would show up as well
    // as a write.
    const QString before = fServer.CallLog(kUser);
    b->CheckTopology();
    EXPECT_EQ(fServer.CallLog(kUser), before) << "both ends bound: no server call";

    a->CheckTopology();
    EXPECT_EQ(a->Nusel(), kam);
    EXPECT_EQ(a->Kusel(), -zad) << "an outlet stays an outlet";
    // The row is read back too, so the binding is shown to have reached the server and not just
    // the object.
    EXPECT_EQ(StoredEnds(loose), std::make_pair(kam, -zad));
    EXPECT_EQ(LineEnds.NuselFoundTip, 3);
    EXPECT_TRUE(fBoxes.Texts.isEmpty());
}

TEST_F(PipeServerTest, RefusedEndWritesKeepTheIdsAndSaySo)
{
    const int kam = NewNode(3, QStringLiteral("ТК-3"));
    const int pipeId = NewPipeRow(0, 0);
    // The rows are made while the session may still write; the reader's session opened next is the
    // one whose write is refused.
    Close();
    Open(kReader, 10);
    Place(obTKam, kam, 0, 5, 5);
    TPipe* p = Pipe(pipeId, {{10, 10}, {100, 10}});
    p->CheckTopology();
    // The object must not run ahead of the server: had it taken the chamber's id, it would look
    // bound while the row holds 0.
    EXPECT_EQ(p->Nusel(), 0) << "the server still holds no start";
    ASSERT_EQ(fBoxes.Texts.size(), 1);
    EXPECT_EQ(fBoxes.Texts[0], QStringLiteral("Проблемы при записи Участка!"));
    EXPECT_EQ(StoredEnds(pipeId), std::make_pair(0, 0));
}

TEST_F(PipeServerTest, PassportNamesTheEndsAndRefreshesTheLabels)
{
    const int kam = NewNode(3, QStringLiteral("ТК-5"));
    const int zad = NewNode(10, QStringLiteral("З-2"));
    // The valve is the start with a positive id, so it is named as an inlet here, unlike in the
    // first test.
    const int pipeId = NewPipeRow(zad, kam);
    SetSection(pipeId, 100, 80, 12.34, 12.34, QStringLiteral("2019"));
    TPipe* p = Pipe(pipeId, {{0, 0}, {30, 40}});
    p->SetNusel(zad);
    p->SetKusel(kam);
    // The drawn length is 50, from sides 30 and 40; times 2 it gives the 100.0 expected in
    // AutoDlina, apart from the stored length 12.34.
    ParamSet.Grid.Koef = 2;

    // The network's Base picks the form and the label: 0 gives both diameters, 2 the first one
    // alone, and -1 opens no form and leaves the sizes unset.
    struct TCase
    {
        int base;
        bool opens;
        TPipePassport::TKind kind;
        bool sizes;
        const char* diam;
    } cases[] = {
        {0, true, TPipePassport::TKind::PipeDat, true, "100 / 80"},
        {2, true, TPipePassport::TKind::UchHydroDat, true, "100"},
        {-1, false, TPipePassport::TKind::PipeDat, false, ""},
    };
    for (const TCase& c : cases) {
        ActiveNetwork.Base = c.base;
        fPassports.Pipes.clear();
        Services.Labels.clear();
        p->GetInfo();
        ASSERT_EQ(fPassports.Pipes.size(), c.opens ? 1u : 0u) << c.base;
        if (c.opens) {
            const TPipePassport& s = fPassports.Pipes[0];
            EXPECT_EQ(s.Kind, c.kind);
            EXPECT_DOUBLE_EQ(s.AutoDlina, 100.0);
            EXPECT_EQ(s.NuselEdit, QStringLiteral("З-2 (вход)"));
            EXPECT_EQ(s.KuselEdit, QStringLiteral("ТК-5"));
            // Opened through GetInfo the passport carries no id text; the captions come from the
            // ends the pipe already has.
            EXPECT_TRUE(s.NU_Name.isEmpty());
        }
        ASSERT_EQ(Services.Labels.size(), 1u) << "labels get their repair date whatever the network";
        EXPECT_EQ(Services.Labels[0].caps.SetSizes, c.sizes);
        EXPECT_EQ(Services.Labels[0].caps.CapDiam, QString::fromUtf8(c.diam));
        if (c.sizes)
            EXPECT_EQ(Services.Labels[0].caps.CapDlina, QStringLiteral("12.3"));
        EXPECT_EQ(Services.Labels[0].caps.CapDateRem, QStringLiteral("2019"));
    }
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));

    // Not a pipe of the model: the first message, no form.
    TPipe* ghost = Pipe(kam, {{0, 0}, {1, 1}});
    fPassports.Pipes.clear();
    ghost->GetInfo();
    EXPECT_TRUE(fPassports.Pipes.empty());
    ASSERT_EQ(fBoxes.Texts.size(), 1);
    EXPECT_EQ(fBoxes.Texts[0], QStringLiteral("Не удалось найти данные по Трубопроводу (Основные)"));
}

// Builds a chain of four nodes on the server and loads just the first pipe, so the areas expected
// below come from the server's rows and not from loaded objects.
TEST_F(PipeServerTest, DisconnectionAndAccidentSelectTheCutOffArea)
{
    // Boiler house A - pipe 1 - node B - pipe 2 - chamber C - pipe 3 - consumer D.
    const int a = NewNode(71, QStringLiteral("Котельная"));
    const int b = NewNode(4, QStringLiteral("У"));
    const int c = NewNode(3, QStringLiteral("ТК"));
    // The consumer is named through Cap, where the other nodes use Cod, so NewNode does not fit.
    const int d = NewRow(1, [](TClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(kNetwork);
        ds.FieldByName(QStringLiteral("Cap"))->SetAsString(QStringLiteral("Дом 1"));
    });
    const int p1 = NewPipeRow(-a, b);
    const int p2 = NewPipeRow(b, c);
    const int p3 = NewPipeRow(c, d);
    TPipe* pipe = Pipe(p1, {{0, 0}, {10, 0}}, -a, b);

    // Argument 0 cuts at the start node: everything beyond the boiler house is listed, the pipe
    // itself included, and the boiler house is not. Argument 1 below leaves the pipe and the
    // boiler house.
    pipe->GetNetFromUsel(0);
    using TSel = std::vector<std::pair<int, int>>;
    EXPECT_EQ(Services.Selected, (TSel {{2, p1}, {2, p2}, {2, p3}, {4, b}, {3, c}, {1, d}}));
    // The old selection is dropped once for the call.
    EXPECT_EQ(Services.Unselects, 1);

    Services.Selected.clear();
    pipe->GetNetFromUsel(1);
    EXPECT_EQ(Services.Selected, (TSel {{2, p1}, {71, a}})) << "cut at the end node";

    // No active source.
    pipe->SetDamage();
    ASSERT_EQ(fBoxes.Texts.size(), 1);
    EXPECT_EQ(fBoxes.Texts[0], QStringLiteral("Не выбран активный источник!"));
    EXPECT_TRUE(fPassports.Tasks.empty());

    // A source that is none: the server's refusal, and the window all the same.
    ActiveIstok.Id = c;
    // The spaces and the decimal comma are there on purpose: the window has to receive the number
    // -12.5.
    Services.Temp = QStringLiteral(" -12,5 ");
    pipe->SetDamage();
    ASSERT_EQ(fBoxes.Texts.size(), 2);
    EXPECT_EQ(fBoxes.Texts[1], QStringLiteral("Не удалось определить сеть источника!"));
    ASSERT_EQ(fPassports.Tasks.size(), 1u);
    EXPECT_DOUBLE_EQ(fPassports.Tasks[0].tnv, -12.5);

    ActiveIstok.Id = a;
    // Emptied so that the check below shows this call selected nothing.
    Services.Selected.clear();
    pipe->SetNusel(b); // the accident is collected from the start node
    pipe->SetDamage();
    // No valve closes anything here: the server says so and the window opens all the same.
    ASSERT_EQ(fBoxes.Texts.size(), 3);
    EXPECT_EQ(fBoxes.Texts[2], QStringLiteral("Не удалось подобрать подходящую арматуру!"));
    EXPECT_TRUE(Services.Selected.empty());
    ASSERT_EQ(fPassports.Tasks.size(), 2u);
    EXPECT_EQ(fPassports.Tasks[1].pipe, p1);
    EXPECT_EQ(fPassports.Tasks[1].istok, a);
    EXPECT_EQ(fPassports.Tasks[1].network, kNetwork);
    EXPECT_TRUE(fPassports.Tasks[1].text.contains(QStringLiteral("\"Pipe\"")));

    // A temperature that is not a number stops before the server.
    Services.Temp = QStringLiteral("тепло");
    pipe->SetDamage();
    EXPECT_EQ(fBoxes.Texts.back(), QStringLiteral("Некорректное значение температуры наружного воздуха!"));
    // Still the two windows from before: the bad temperature opened no third one.
    EXPECT_EQ(fPassports.Tasks.size(), 2u);
}

} // namespace
