// Scheme objects on the real object arrays against the stand-in server, the scheme loaded as
// the client loads it: a consumer keeps the MUID it took over from the underlay once it is
// saved; a pipe's passport gives its labels the new diameters, lengths and repair date; a
// chamber's passport reloads the valve marks of the pipes joined at it; the pipe ends a moved
// chamber dragged along, refused by a read-only session, are reported and shown as stored.

#include "SchemeServerFixture.h"

#include "platform/core/ServiceRegistry.h"
#include "platform/remote/ClientDataSet.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemLoader.h"
#include "scheme/objects/BgndObj.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/Labels.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/Potreb.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"
#include "scheme/objects/TKam.h"
#include "shell/ClientDataModul.h"
#include "scheme/view/ElemJson.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

namespace {

const QString kUser = QStringLiteral("kuznetsov");
// The last test opens its read-only session under this name, after the rows have been made under
// kUser.
const QString kReader = QStringLiteral("popov");
constexpr int kRole = 2;
// SetUp makes this the active network and NewNetworkRow writes it into its rows, so the two agree.
constexpr int kNetwork = 5;

// Every passport saves what it shows.
class TSavingPassports : public TRegisteredPassports
{
public:
    bool ShowElementPassport(TElemPassport& p) override
    {
        p.ModalResult = 6;
        // Counted so that a test can prove the passport was really shown; the pipe's passport
        // below is not counted.
        ++Elements;
        return true;
    }
    bool ShowPipePassport(TPipePassport&) override { return true; }
    int Elements = 0;
};

// The editing tools as far as the objects' saves reach them: the element JSON text.
class TJsonTools : public ISchemEditorTools
{
public:
    // The object registers itself as the tools service through its own member, so a local instance
    // serves for as long as its scope lasts.
    TJsonTools() : fReg(this) {}
    void PaletteUpdateStatus() override {}
    void PaletteShowAngle(double) override {}
    void PaletteShowCaptionOffsets(int, int) override {}
    void SetStatusPanel2(const QString&) override {}
    bool GroupOperationsPending() override { return false; }
    // The leading :: matters: without it the call would find this method again and recurse without
    // end.
    QString ElemsToJson(const TDependsArr& depends) override { return ::ElemsToJson(depends); }
    bool RouteBuildingOn() override { return false; }

private:
    TServiceRegistration<ISchemEditorTools> fReg;
};

class TStateHost : public TArraysEditorStateHost
{
public:
    void SetStatusPanel1(const QString&) override {}
    void RefreshPalette() override {}
};

class SchemArraysServerTest : public TSchemeServerTest
{
protected:
    void SetUp() override
    {
        ParamSet.Tables.IspDiam = 0;
        ParamSet.ViewObj.UDlinaZnak = 1;
        OpenInNewModel(kUser, kReader, kRole);
        ActiveNetwork = {kNetwork, 0, {}};
        ActiveKontur.Id = kRowKontur;
        // The session is opened before the scheme world is set up, and the state host is
        // registered before EditorState.Init(). TearDown takes them down in the opposite order.
        SetUpSchemWorld();
        fHostReg.emplace(&fHost);
        EditorState.Init();
    }

    void TearDown() override
    {
        // Init runs while the host is still registered, as it did in SetUp.
        EditorState.Init();
        fHostReg.reset();
        TearDownSchemWorld();
        CloseAndReset();
    }

    // The whole model loaded afresh into the arrays.
    void Load()
    {
        // The arrays are emptied first, so a pointer taken from them earlier should not be used
        // after a load; the tests find their objects again by id.
        ClearAll();
        LoadSchemFromServer(0);
    }

    // Makes a row of the given kind in the active network and returns its id. The network is
    // written first, so the caller's function can still override it; with no function given the
    // row gets nothing more.
    int NewNetworkRow(int tip, const std::function<void(TClientDataSet&)>& write = {})
    {
        return NewRow(tip, [&](TClientDataSet& ds) {
            ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(kNetwork);
            if (write)
                write(ds);
        });
    }

    // Declared before its registration, so it is destroyed after it. The registration is optional
    // so that TearDown can end it at a chosen moment.
    TStateHost fHost;
    std::optional<TServiceRegistration<IEditorStateHost>> fHostReg;
    TSavingPassports fPassports;
};

TEST_F(SchemArraysServerTest, ConsumerKeepsTheMuidTakenOverFromTheUnderlayOnceSaved)
{
    const int id = NewNetworkRow(1, [](TClientDataSet& ds) { WriteVertexFields(ds, {{0, 0}, {40, 0}, {40, 40}}); });
    Load();
    TPotreb* consumer = PotrebArr->Find(id);
    ASSERT_NE(consumer, nullptr);
    // The row was made without a MUID, and such a consumer reads "0", not an empty text.
    ASSERT_EQ(consumer->MUID(), QStringLiteral("0"));

    // The consumer is the editor's current object; a building of the underlay hands it its MUID.
    EditorState.SetModeFlags({emEditor});
    // The current object is named by its type, id and index in its array together; the check of
    // Obj() below proves that they point at this consumer.
    EditorState.SetObjType(obPotr);
    EditorState.ObjId = id;
    EditorState.SetCurIndex(consumer->ArrayId());
    ASSERT_EQ(EditorState.Obj(), consumer);
    // The MUID mode is added only once the consumer is current, because the building hands its
    // MUID to the current object.
    EditorState.SetModeFlags({emEditor, emMUID});
    TObjPtr<TBgndObj> building(new TBgndObj);
    building->SetTip(TBgndObj::bkBuilding);
    building->MUID = QStringLiteral("7F3A-0021");
    fBoxes.Script = {TDialogAnswer::Yes()};
    building->DoLButtonDown(nullptr, TObjMessage {});
    ASSERT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Присвоить текущему потребителю MUID=7F3A-0021")});
    EXPECT_EQ(consumer->MUID(), QStringLiteral("7F3A-0021"));

    EditorState.SetModeFlags({emEditor});
    SaveRow(*consumer, false);
    // Still the one question about the MUID: the save itself showed no box.
    EXPECT_EQ(fBoxes.Texts.size(), 1) << S(fBoxes.Texts.join(QLatin1Char('|')));

    EXPECT_EQ(Row(id).FieldByName(QStringLiteral("Muid"))->AsString(), QStringLiteral("7F3A-0021"));
    Dm->cdsSchema->Close();
    // The value is checked in memory, in the stored row and after a fresh load, so a save that
    // dropped it could not pass.
    Load();
    ASSERT_NE(PotrebArr->Find(id), nullptr);
    EXPECT_EQ(PotrebArr->Find(id)->MUID(), QStringLiteral("7F3A-0021"));
}

TEST_F(SchemArraysServerTest, PipePassportGivesItsLabelsTheNewCaptions)
{
    const int pipeId = NewNetworkRow(2, [](TClientDataSet& ds) { WriteVertexFields(ds, {{0, 0}, {60, 0}}); });
    const int otherPipe = NewNetworkRow(2, [](TClientDataSet& ds) { WriteVertexFields(ds, {{0, 0}, {0, 60}}); });
    SetSection(pipeId, 100, 100, 10, 10, QStringLiteral("2001"));
    SetSection(otherPipe, 100, 100, 10, 10, QStringLiteral("2001"));
    // A label finds its pipe by the Cod field, which holds the pipe's id as text.
    auto label = [&](int pipe) {
        return NewNetworkRow(5, [&](TClientDataSet& ds) {
            ds.FieldByName(QStringLiteral("Cod"))->SetAsString(QString::number(pipe));
            WriteVertexFields(ds, {{10, 0}, {0, 0}});
        });
    };
    const int own = label(pipeId);
    const int foreign = label(otherPipe);

    struct TCase
    {
        const char* what;
        int base;
        QString diam, dlina, date;
    } cases[] = {
        {"heat network: sizes and date", 0, QStringLiteral("150 / 125"), QStringLiteral("33.3 / 35.0"),
            QStringLiteral("2024")},
        {"all networks: only the date", -1, QStringLiteral("100"), QStringLiteral("10.0"), QStringLiteral("2025")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the case before: the heat network is active again and the stored section is back
        // at 100 and 10, so each case starts from the caption "100".
        ActiveNetwork.Base = 0;
        SetSection(pipeId, 100, 100, 10, 10, QStringLiteral("2001"));
        Load();
        const QString loadedDiam = PipeLabArr->Find(foreign)->CapDiam();
        ASSERT_EQ(PipeLabArr->Find(own)->CapDiam(), QStringLiteral("100"));

        ActiveNetwork.Base = c.base;
        // Only the stored row changes here; the loaded labels keep the old captions until the
        // passport is closed. Equal diameters give one number, 100 and 100 as "100", while 150 and
        // 125 give "150 / 125"; the length 33.33 is shown as "33.3". With Base at -1 the same new
        // sizes are stored, yet only the date may reach the label.
        SetSection(pipeId, 150, 125, 33.33, 35, c.date);
        PipeArr->Find(pipeId)->GetInfo();

        const TPipeLab* lab = PipeLabArr->Find(own);
        ASSERT_NE(lab, nullptr);
        EXPECT_EQ(lab->CapDiam(), c.diam);
        EXPECT_EQ(lab->CapDlina(), c.dlina);
        EXPECT_EQ(lab->CapDateRem(), c.date);
        EXPECT_EQ(PipeLabArr->Find(foreign)->CapDiam(), loadedDiam) << "another pipe's label";
        EXPECT_EQ(PipeLabArr->Find(foreign)->CapDateRem(), QStringLiteral("2001"));
    }
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
}

TEST_F(SchemArraysServerTest, ChamberPassportReloadsTheValveMarksOfItsPipes)
{
    const int kam = NewRow(
        3, [](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("Cod"))->SetAsString(QStringLiteral("ТК-9")); });
    const int valve = NewNetworkRow(10);
    // The pipe's Nusel holds the valve's id, which gives the loaded pipe its ZadN mark.
    const int pipeId = NewNetworkRow(2, [&](TClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("Nusel"))->SetAsInteger(valve);
        WriteVertexFields(ds, {{0, 0}, {60, 0}});
    });
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO valve_params (IdValve, IdTKam, Pod, Obr) VALUES (%1, %2, 1, 1)")
                                .arg(valve)
                                .arg(kam)));
    Load();
    TPipe* pipe = PipeArr->Find(pipeId);
    ASSERT_NE(pipe, nullptr);
    ASSERT_NE(pipe->ZadN(), nullptr);
    ASSERT_TRUE(pipe->ZadN()->fObr);

    // The valve in the chamber is taken off the return pipe and half closed on the supply one.
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("UPDATE valve_params SET Obr = 0, StepP = 0.5 WHERE IdValve = %1").arg(valve)));
    // There is no Load() after the update, so the new marks can reach the pipe only through the
    // chamber's passport.
    TKamArr->Find(kam)->GetInfo();

    ASSERT_EQ(fPassports.Elements, 1);
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
    ASSERT_NE(pipe->ZadN(), nullptr);
    EXPECT_EQ(pipe->ZadN()->Id, valve);
    EXPECT_TRUE(pipe->ZadN()->fPod);
    EXPECT_FALSE(pipe->ZadN()->fObr);
    // The stored step is 0.5 and the mark is a plain flag, so a half closed valve reads as false.
    EXPECT_FALSE(pipe->ZadN()->fStepP) << "no longer open";
}

TEST_F(SchemArraysServerTest, EndsRefusedToAReadOnlySessionAreReportedAndShownAsStored)
{
    const int kam = NewRow(3, [](TClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("Xo"))->SetAsFloat(100);
        ds.FieldByName(QStringLiteral("Yo"))->SetAsFloat(100);
    });
    // Both pipes start at the chamber: Nusel names it, and their first vertex, 0 from the origin
    // 105, lies at 105, 105.
    auto pipe = [&](QList<TRealPoint> pix) {
        return NewNetworkRow(2, [&](TClientDataSet& ds) {
            ds.FieldByName(QStringLiteral("Xo"))->SetAsFloat(105);
            ds.FieldByName(QStringLiteral("Yo"))->SetAsFloat(105);
            ds.FieldByName(QStringLiteral("Nusel"))->SetAsInteger(kam);
            WriteVertexFields(ds, pix);
        });
    };
    const int east = pipe({{0, 0}, {80, 0}});
    const int south = pipe({{0, 0}, {0, 80}});
    // The rows had to be stored by the session that may write; the rest runs as the reader.
    Close();
    Open(kReader, 10);
    TJsonTools tools;
    ParamSet.AutoUsels = true;
    Load();
    TTKam* chamber = TKamArr->Find(kam);
    ASSERT_NE(chamber, nullptr);

    chamber->SetInEdit(true);
    // The two dependents are the two pipes that name this chamber.
    ASSERT_EQ(chamber->depends().size(), 2);
    chamber->MoveWithDepends(10, 5);
    ASSERT_FLOAT_EQ(PipeArr->Find(east)->Pix().first().X, 10);
    // The dependents' save that ends every element's own save.
    chamber->SaveDepends();
    ParamSet.AutoUsels = false;

    // Two pipes are refused, but the user sees a single message.
    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Ошибка сохранения! Необходимо перезагрузить комплекс!")});
    for (int id : {east, south}) {
        const TPipe* p = PipeArr->Find(id);
        ASSERT_NE(p, nullptr);
        // The move by 10 and 5 had put this end at 115, 110; 105 in both shows that the stored
        // geometry replaced it.
        EXPECT_FLOAT_EQ(p->Xo() + p->Pix().first().X, 105) << "reloaded as stored";
        EXPECT_FLOAT_EQ(p->Yo() + p->Pix().first().Y, 105);
        TClientDataSet& ds = Row(id);
        EXPECT_FLOAT_EQ(ReadVertexFields(ds).first().X, 0) << "the server kept its end";
        ds.Close();
    }
}

} // namespace
