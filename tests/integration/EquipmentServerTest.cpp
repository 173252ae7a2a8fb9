// Equipment on pipes and drainage objects against the stand-in server: a new object's save
// writes its kind's row and opens its passport by the kind's rule (fast placement, the new-
// object state), the passport request finds the element's data by its passport code or ends
// with the kind's message, what a saving passport gives back (caption, visibility, the
// valve's and regulator's state colours, the well's kind, the washer's own write of the
// passport data), and the network that drains to a treatment facility.

#include "SchemeServerFixture.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/Drainage.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/Equipment.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/GeoKadastr.h"
#include "scheme/objects/Kanal.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/Potreb.h"
#include "scheme/objects/Sources.h"
#include "scheme/objects/TKam.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemAppearance.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// Objects are saved to the server through the fixture, and GetInfo then opens their data sets and
// hands a TEquipPassport to the registered passport service. Here that service is a recorder whose
// Answer plays the user: it changes the passport, and the object acts on what comes back. The
// tests then compare the object, its stored row and the editor's globals. Those globals and the
// data sets of Dm are shared, so each test starts from known values. Saving some kinds already
// opens a passport, so tests that count passports clear the record after their preparatory saves.
const QString kUser = QStringLiteral("ivanov");

// Every passport shown, with the new-object state at that moment.
class TRecordingPassports : public TRegisteredPassports
{
public:
    // Passports of this other sort are declined and leave no trace in Shown, so the counts below
    // concern equipment passports alone.
    bool ShowElementPassport(TElemPassport&) override { return false; }
    bool ShowEquipPassport(TEquipPassport& p) override
    {
        // The copy is taken before Answer runs, so Shown holds what the object sent and not what
        // the simulated user made of it. A passport sent with "П-4" and answered with "новое"
        // stays recorded as "П-4".
        Shown.push_back(p);
        // Sampled during the call because the state is back at 0 once the save returns. It shares
        // its index with Shown, so both lists must be cleared together wherever States is read.
        States.push_back(NewObjState);
        if (Answer)
            Answer(p);
        // True goes back however the user closed the window; whether the passport saved travels in
        // p.ModalResult.
        return true;
    }
    std::vector<TEquipPassport> Shown;
    std::vector<int> States;
    // Left empty, the passport returns to its object unchanged. A test sets it after the saves
    // whose passports it must not touch.
    std::function<void(TEquipPassport&)> Answer;
};

// The colour table: row r of an element is RGB(r + 1, r + 1, r + 1) unless set.
class TColours : public ISchemAppearance
{
public:
    // Registered for as long as the fixture object lives. The destructor puts null in its place,
    // so that no later lookup reaches a destroyed table.
    TColours() { RegisterService<ISchemAppearance>(this); }
    ~TColours() override { RegisterService<ISchemAppearance>(nullptr); }
    TObjFont ObjFont(TObjType) override { return {}; }
    // The fallback colour carries the row number, so a test can name the row it expects: row 4
    // gives RGB(5, 5, 5). The element's name does not enter it, so equal rows of two elements look
    // alike unless Rows sets them apart.
    TColor ElementColor(const QString& element, int pos) override
    {
        const auto it = Rows.find({element, pos});
        return it != Rows.end() ? it->second : RGBToColor(pos + 1, pos + 1, pos + 1);
    }
    std::map<std::pair<QString, int>, TColor> Rows;
};

// Opens the client on network 3 for each test and puts the view modes back afterwards, because the
// state colour cases change these globals.
class EquipmentServerTest : public TSchemeServerTest
{
protected:
    void SetUp() override
    {
        // Set before the model opens, so that nothing an earlier test left in these globals takes
        // part in this one.
        ZadViewModes = 1;
        RegViewModes = 1;
        NewObjState = 0;
        // The 3 is the network the tests later find in "IdNetwork" of rows for which they never
        // set one.
        OpenInModel1(kUser, 3);
    }

    void TearDown() override
    {
        CloseAndReset();
        ZadViewModes = 1;
        RegViewModes = 1;
    }

    TColours fColours;
};

TEST_F(EquipmentServerTest, NewObjectsSaveTheirRowsAndOpenTheirPassportsByKind)
{
    // Must exist before the first save, as several kinds open their passport from within it.
    TRecordingPassports passports;
    struct TCase
    {
        const char* name;
        // Gives up ownership through release(), so that one signature serves all the classes; the
        // loop takes the object into a TObjPtr again at once.
        std::function<TSchemObject*()> save; // a saved new object
        int tip;
        int vid; // -1: "Vid" left alone
        bool fastPassport; // opens its passport also during fast placement
        // Only looked at when the kind opens its passport in the loop. The valve's value is borne
        // out further down, where it is placed with opNil.
        bool newState; // NewObjState -1 while that passport is open
        TEquipPassport::TKind kind;
    };
    const TCase cases[] = {
        {"valve", [&] { return SavedNew<TZadvizhka>(QStringLiteral("З-1")).release(); }, 10, 0, false, true,
            TEquipPassport::TKind::ZadDat},
        {"regulator", [&] { return SavedNew<TRegul>(QStringLiteral("Р-1")).release(); }, 11, 0, false, false,
            TEquipPassport::TKind::RegulDat},
        {"washer", [&] { return SavedNew<TShaiba>(QStringLiteral("Ш-1")).release(); }, 12, 0, true, true,
            TEquipPassport::TKind::ShaibaDat},
        {"jumper", [&] { return SavedNew<TPeremuchka>(QStringLiteral("П-1")).release(); }, 13, 0, true, false,
            TEquipPassport::TKind::PeremDat},
        {"meter", [&] { return SavedNew<TSchetchik>(QStringLiteral("С-1")).release(); }, 14, 0, true, true,
            TEquipPassport::TKind::SchetDat},
        {"water well", [&] { return SavedNew<TPozhGidr>(QStringLiteral("ВК-1")).release(); }, 15, 3, true, true,
            TEquipPassport::TKind::HydroKolodec},
        {"drop well", [&] { return SavedNew<TDrainKolodec>(QStringLiteral("ПК-1")).release(); }, 101, 0, false, false,
            TEquipPassport::TKind::DrKolodec},
        {"treatment facility", [&] { return SavedNew<TDrainClear>(QStringLiteral("ОС-1")).release(); }, 102, 0, true,
            false, TEquipPassport::TKind::ClearDat},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that Shown[0] and States[0] belong to the object saved in this
        // round.
        passports.Shown.clear();
        passports.States.clear();
        TObjPtr<TSchemObject> o(c.save());
        EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
        ASSERT_GT(o->Id(), 0);
        EXPECT_FALSE(o->InEdit());
        // The -1 seen by a passport must not outlive the save, or the next object's passport would
        // open as that of a new one.
        EXPECT_EQ(NewObjState, 0);
        EXPECT_EQ(EditorState.ObjId, -1);
        if (c.fastPassport) {
            ASSERT_EQ(passports.Shown.size(), 1u);
            EXPECT_EQ(passports.Shown[0].Kind, c.kind);
            // The passport already carries the new id, so the row has been given its key before
            // the passport opens.
            EXPECT_EQ(passports.Shown[0].CurrObjId, o->Id());
            EXPECT_EQ(passports.States[0], c.newState ? -1 : 0);
        } else {
            EXPECT_TRUE(passports.Shown.empty());
        }

        // Read back from the server, so the checks below see what was stored and not what the
        // object holds in memory.
        TClientDataSet& ds = Row(o->Id());
        ASSERT_FALSE(ds.IsEmpty());
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Tip"))->AsInteger(), c.tip);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Vid"))->AsInteger(), c.vid);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger(), 3);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("IdObject"))->AsInteger(), 1);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("IdKontur"))->AsInteger(), 4);
        // The caption is reached through ICapObject because the object is held as a plain
        // TSchemObject. The cast would give null for a class without a caption, so a new case
        // needs a kind that has one.
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Cod"))->AsString(), dynamic_cast<ICapObject*>(o.get())->GetCaption());
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Xo"))->AsFloat(), 40.0);
        ds.Close();
    }

    // Placed one by one, the valve opens its passport with the new-object state, the regulator
    // without it.
    passports.Shown.clear();
    // States is compared as a whole below, so entries left from the loop would break the
    // comparison.
    passports.States.clear();
    // With opNil the valve does open its passport, while the same save in the loop above opened
    // none.
    TObjPtr<TZadvizhka> zad = SavedNew<TZadvizhka>(QStringLiteral("З-2"), opNil);
    TObjPtr<TRegul> reg = SavedNew<TRegul>(QStringLiteral("Р-2"), opNil);
    ASSERT_EQ(passports.Shown.size(), 2u);
    // Valve first, regulator second: -1 for the new valve, 0 for the regulator although it is just
    // as new.
    EXPECT_EQ(passports.States, (std::vector<int> {-1, 0}));
    EXPECT_EQ(passports.Shown[0].CurrObjId, zad->Id());
    EXPECT_EQ(passports.Shown[1].CurrObjId, reg->Id());
}

// Each object is saved and then loaded into a fresh one of its class, so the points can only have
// come through the row.
TEST_F(EquipmentServerTest, TheValvesOutlineAndTheFacilitysVerticesComeBack)
{
    TObjPtr<TZadvizhka> zad = SavedNew<TZadvizhka>(QStringLiteral("З-3"));
    TObjPtr<TDrainClear> clear(new TDrainClear);
    // Index 2, {80, 50}, is the one vertex with two different non-zero coordinates, so checking it
    // would show swapped axes or a changed order.
    clear->SetVertexArray({{0, 0}, {80, 0}, {80, 50}, {0, 50}});
    clear->SetXo(100);
    clear->SetYo(200);
    clear->SetIdKontur(4);
    clear->SetCaption(QStringLiteral("ОС-2"));
    EditorState.SetOperation(opFastElems);
    SaveRow(*clear, false);
    // The operation is global and would otherwise still be in force for whatever is saved next.
    EditorState.SetOperation(opNil);
    ASSERT_GT(clear->Id(), 0);

    TObjPtr<TZadvizhka> zadBack(new TZadvizhka);
    LoadRow(*zadBack, Row(zad->Id()));
    ASSERT_EQ(zadBack->PixCount(), 4);
    // The test gives the valve no outline, yet four points with an extent of 9 return.
    EXPECT_EQ(zadBack->Pix()[1].Y, 9.0f);
    EXPECT_EQ(zadBack->Pix()[2].X, 9.0f);

    TObjPtr<TDrainClear> clearBack(new TDrainClear);
    LoadRow(*clearBack, Row(clear->Id()));
    ASSERT_EQ(clearBack->PixCount(), 4);
    // Vertices are kept relative to the object's position: with Xo at 100 the point still reads 80
    // and not 180.
    EXPECT_EQ(clearBack->Pix()[2].X, 80.0f);
    EXPECT_EQ(clearBack->Pix()[2].Y, 50.0f);
    EXPECT_EQ(clearBack->Xo(), 100.0f);
    EXPECT_EQ(clearBack->GetCaption(), QStringLiteral("ОС-2"));
    EXPECT_EQ(clearBack->IdNetwork(), 3);
    Dm->cdsSchema->Close();
}

// The ids used here do exist on the server but belong to another kind, so what fails is the match
// of kind and not the search for the id.
TEST_F(EquipmentServerTest, PassportWithoutDataEndsWithTheKindsMessage)
{
    TRecordingPassports passports;
    // Ids of another kind: the passport code selects the kind.
    TObjPtr<TPeremuchka> perem = SavedNew<TPeremuchka>(QStringLiteral("П-2"));
    // Needed for the jumper's own case at the end: a jumper's id would be found there, so it gets
    // a regulator's.
    TObjPtr<TRegul> reg = SavedNew<TRegul>(QStringLiteral("Р-3"));
    passports.Shown.clear();
    const int other = perem->Id();
    const std::pair<std::function<TSchemObject*()>, QString> cases[] = {
        {[] { return new TZadvizhka; }, QStringLiteral("Не удалось найти данные по объекту Задвижка [Схема]")},
        {[] { return new TRegul; }, QStringLiteral("Не удалось найти данные по объекту Регулятор [Схема]")},
        {[] { return new TShaiba; }, QStringLiteral("Не удалось найти данные по объекту Магистральная шайба [Схема]")},
        {[] { return new TSchetchik; }, QStringLiteral("Не удалось найти данные по элементу Тепловой счетчик [Схема]")},
        {[] { return new TPozhGidr; },
            QStringLiteral("Не удалось найти данные по объекту Водопроводный колодец [Схема]")},
        {[] { return new TDrainKolodec; },
            QStringLiteral("Не удалось найти данные по объекту Перепадный колодец [Схема]")},
        {[] { return new TDrainClear; }, QStringLiteral("Не удалось найти данные (Схема)")},
    };
    for (const auto& [make, message] : cases) {
        fBoxes.Texts.clear();
        TObjPtr<TSchemObject> o(make());
        // An unsaved object given the jumper's id, whose row has "Tip" 13; none of the classes in
        // the list is of that kind.
        o->SetId(other);
        o->SetIdKontur(4);
        dynamic_cast<IObjInfo*>(o.get())->GetInfo();
        // Comparing the whole list also proves that one failure gives one box and not a second
        // from a later step.
        EXPECT_EQ(fBoxes.Texts, QStringList {message});
    }
    // The jumper tests its information row only.
    fBoxes.Texts.clear();
    TObjPtr<TPeremuchka> stranger(new TPeremuchka);
    stranger->SetId(reg->Id());
    stranger->GetInfo();
    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Не удалось найти данные по перемычке")});
    EXPECT_TRUE(passports.Shown.empty());
    // A failed request must leave nothing behind: no object marked as being edited and no open
    // data set for the next request to trip over.
    EXPECT_EQ(EditorState.ObjId, -1);
    EXPECT_FALSE(Dm->cdsSchema->Active());
    EXPECT_FALSE(Dm->cdsPotrInfo->Active());
}

// The null service makes GetInfo stop early; the test shows that it stops before calling the
// server and which kinds still reset the editor state.
TEST_F(EquipmentServerTest, WithoutPassportRequestsTheWindowIsNotAvailable)
{
    TRecordingPassports passports;
    // Saved while the requests are still registered, as a washer opens its passport on saving. It
    // also supplies an id that exists.
    TObjPtr<TShaiba> washer = SavedNew<TShaiba>(QStringLiteral("Ш-1"));
    passports.Shown.clear();
    // Closed here so that the later check on Active() speaks of GetInfo and not of the save.
    Dm->cdsSchema->Close();
    TServiceRegistration<IPassportRequests> none(nullptr);
    fBoxes.Texts.clear();
    // A marker value: finding -1 afterwards proves that GetInfo reset it, which could not be told
    // had it been -1 all along.
    EditorState.ObjId = 5;
    washer->GetInfo();
    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Это окно пока недоступно.")});
    EXPECT_TRUE(passports.Shown.empty());
    EXPECT_EQ(EditorState.ObjId, -1);
    EXPECT_FALSE(Dm->cdsSchema->Active());
    // The requests of chambers, marks, sources, consumers, pipes and channels come from the
    // same place; none of them reaches the server. A pipe's or channel's request leaves the
    // editor state alone.
    struct TCase
    {
        std::function<TSchemObject*()> make;
        int objIdAfter;
    };
    const TCase cases[] = {
        {[] { return new TTKam; }, -1},
        {[] { return new TGeoLabel; }, -1},
        {[] { return new TKotel; }, -1},
        {[] { return new TCTP; }, -1},
        {[] { return new TPNS; }, -1},
        {[] { return new TReservuar; }, -1},
        {[] { return new TPotreb; }, -1},
        {[] { return new TPipe; }, 5},
        {[] { return new TKanal; }, 5},
    };
    // The log is compared before and after the loop, so even a request that failed quietly would
    // show as an extra call.
    const QString callsBefore = fServer.CallLog(kUser);
    for (const TCase& c : cases) {
        TObjPtr<TSchemObject> o(c.make());
        o->SetId(washer->Id());
        o->SetIdKontur(4);
        fBoxes.Texts.clear();
        // Set again in each round, since most of the kinds leave -1 behind and the pipe and
        // channel must be seen to keep the 5.
        EditorState.ObjId = 5;
        dynamic_cast<IObjInfo*>(o.get())->GetInfo();
        EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Это окно пока недоступно.")}) << o->ObjType();
        EXPECT_EQ(EditorState.ObjId, c.objIdAfter) << o->ObjType();
    }
    // Takes the marker out of the global state; the last two cases left it at 5.
    EditorState.ObjId = -1;
    EXPECT_EQ(fServer.CallLog(kUser), callsBefore);
    EXPECT_TRUE(passports.Shown.empty());
    EXPECT_FALSE(Dm->cdsSchema->Active());
    EXPECT_FALSE(Dm->cdsUchInfo->Active());
}

// One Answer after another plays the user, and after each GetInfo the object is compared with what
// a saved or unsaved passport should have given it.
TEST_F(EquipmentServerTest, ASavingPassportGivesBackNameVisibilityAndState)
{
    TRecordingPassports passports;
    TObjPtr<TZadvizhka> zad = SavedNew<TZadvizhka>(QStringLiteral("З-4"));
    TObjPtr<TRegul> reg = SavedNew<TRegul>(QStringLiteral("Р-4"));
    TObjPtr<TPeremuchka> perem = SavedNew<TPeremuchka>(QStringLiteral("П-4"));
    TObjPtr<TPozhGidr> well = SavedNew<TPozhGidr>(QStringLiteral("ВК-4"));
    TObjPtr<TDrainClear> clear = SavedNew<TDrainClear>(QStringLiteral("ОС-4"));
    // The jumper, the well and the facility opened passports while being saved. Without this the
    // indexes 0, 1 and 2 below would point at those.
    passports.Shown.clear();

    // Closed without saving: nothing comes back, but to the treatment facility, which takes
    // the name and its visibility whatever closed its passport.
    passports.Answer = [](TEquipPassport& p) {
        // In these tests a ModalResult of 6 counts as saved, while 1 and 2 do not.
        p.ModalResult = 1;
        p.CapVis = false;
        p.NameEdit = QStringLiteral("новое");
    };
    // The casts give the braced list one element type, without which the loop could not deduce it.
    // IObjInfo is then reached by a dynamic cast from that base.
    for (TCapFixedObject* o : {static_cast<TCapFixedObject*>(perem.get()), static_cast<TCapFixedObject*>(well.get())})
        dynamic_cast<IObjInfo*>(o)->GetInfo();
    clear->GetInfo();
    EXPECT_EQ(perem->GetCaption(), QStringLiteral("П-4"));
    EXPECT_TRUE(perem->CapVis());
    EXPECT_EQ(clear->GetCaption(), QStringLiteral("новое"));
    EXPECT_FALSE(clear->CapVis());
    ASSERT_EQ(passports.Shown.size(), 3u);
    EXPECT_EQ(passports.Shown[0].WindowCaption, QStringLiteral("Перемычка: П-4"));
    EXPECT_EQ(passports.Shown[0].IdObject, 1);
    EXPECT_EQ(passports.Shown[0].IdKontur, 4);
    // Still the old name although Answer wrote "новое", because the recorder copies the passport
    // first.
    EXPECT_EQ(passports.Shown[0].NameEdit, QStringLiteral("П-4"));
    EXPECT_EQ(passports.Shown[2].CurrObjId, clear->Id());

    // Saved: caption and visibility, the well's kind.
    passports.Answer = [](TEquipPassport& p) {
        p.ModalResult = 6;
        p.CapVis = false;
        // Built on the name the object sent, so the result shows what it held before: "П-4"
        // becomes "П-4а", while the facility, renamed above, becomes "новоеа".
        p.NameEdit = p.NameEdit + QStringLiteral("а");
        // Index 1 is what turns the well into a tipGidrant.
        p.TypeIndex = 1;
    };
    perem->GetInfo();
    well->GetInfo();
    clear->GetInfo();
    EXPECT_EQ(perem->GetCaption(), QStringLiteral("П-4а"));
    EXPECT_FALSE(perem->CapVis());
    EXPECT_EQ(well->GetCaption(), QStringLiteral("ВК-4а"));
    EXPECT_EQ(well->Tip(), TPozhGidr::tipGidrant);
    EXPECT_EQ(clear->GetCaption(), QStringLiteral("новоеа"));
    EXPECT_FALSE(clear->CapVis());

    // The valve's state colours follow its heat passport while the valve view mode is on.
    const QString zadEl = QStringLiteral("Задвижки");
    // The informational flag outranks p and o. Otherwise two zeros mean open (row 6), two non-zero
    // values closed (row 5) and a mixture row 7; the pair 1 and 2 shows that 2 counts as closed
    // just as 1 does.
    struct TValveCase
    {
        const char* name;
        int base;
        TViewModes8 modes;
        bool info;
        int p, o;
        int wantRow; // -1: the colours stay
    } valveCases[] = {
        {"informational", 0, 3, true, 1, 1, 4},
        {"both open", 0, 3, false, 0, 0, 6},
        {"both closed", 0, 3, false, 1, 2, 5},
        {"one open", 0, 3, false, 0, 1, 7},
        {"view mode off", 0, 1, false, 1, 1, -1},
        {"water network", 2, 3, false, 1, 1, -1},
    };
    for (const TValveCase& c : valveCases) {
        SCOPED_TRACE(c.name);
        // Border and background start out different, so a valve that was left alone can be told
        // from one painted in a single colour.
        zad->SetColBorder(RGBToColor(9, 9, 9));
        zad->SetColBgnd(RGBToColor(8, 8, 8));
        ActiveNetwork.Base = c.base;
        ZadViewModes = c.modes;
        // Holds c by reference, so it is good only within this round; a new Answer must be set
        // before a later GetInfo.
        passports.Answer = [&](TEquipPassport& p) {
            p.ModalResult = 6;
            p.InfoZad = c.info;
            p.ZakrP = c.p;
            p.ZakrO = c.o;
        };
        zad->GetInfo();
        // Base 2 selects the water passport for the same valve, and that one leaves the colours
        // alone even with view mode 3.
        EXPECT_EQ(passports.Shown.back().Kind,
            c.base == 2 ? TEquipPassport::TKind::ZadHydroDat : TEquipPassport::TKind::ZadDat);
        // A painted valve has the same colour on border and background: "informational" expects
        // row 4, RGB(5, 5, 5), for both.
        const TColor want = c.wantRow < 0 ? RGBToColor(9, 9, 9) : fColours.ElementColor(zadEl, c.wantRow);
        EXPECT_EQ(zad->ColBorder(), want);
        EXPECT_EQ(zad->ColBgnd(), c.wantRow < 0 ? RGBToColor(8, 8, 8) : want);
    }

    // The regulator: filled "RegInfo" unless a fixed head is set; the water passport reads
    // the supply head only.
    const QString regEl = QStringLiteral("Регуляторы");
    // The heads arrive as text. Empty and "0" both mean no fixed head, and "12,5" with a decimal
    // comma counts as one. With a return head of "7", a heat network gives fill row 1 and a water
    // network row 5.
    struct TRegCase
    {
        const char* name;
        int base;
        QString p, o;
        TViewModes8 modes;
        int wantFill; // -1: the colours stay
    } regCases[] = {
        {"no heads", 0, QString(), QStringLiteral("0"), 3, 5},
        {"supply head", 0, QStringLiteral("12,5"), QString(), 3, 1},
        {"return head", 0, QStringLiteral("0"), QStringLiteral("7"), 3, 1},
        {"water: return head ignored", 2, QStringLiteral("0"), QStringLiteral("7"), 3, 5},
        {"view mode off", 0, QString(), QString(), 1, -1},
    };
    for (const TRegCase& c : regCases) {
        SCOPED_TRACE(c.name);
        reg->SetColBorder(RGBToColor(9, 9, 9));
        reg->SetColBgnd(RGBToColor(8, 8, 8));
        ActiveNetwork.Base = c.base;
        RegViewModes = c.modes;
        passports.Answer = [&](TEquipPassport& p) {
            p.ModalResult = 6;
            p.FixNaporP = c.p;
            p.FixNaporO = c.o;
        };
        reg->GetInfo();
        // The border takes row 0 whether or not a head is fixed; only the fill tells the two
        // apart. "supply head" gives RGB(1, 1, 1) around RGB(2, 2, 2).
        EXPECT_EQ(reg->ColBorder(), c.wantFill < 0 ? RGBToColor(9, 9, 9) : fColours.ElementColor(regEl, 0));
        EXPECT_EQ(reg->ColBgnd(), c.wantFill < 0 ? RGBToColor(8, 8, 8) : fColours.ElementColor(regEl, c.wantFill));
    }
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
}

// Three openings in a row: the first saves its edits, the second abandons one, and the third looks
// at what the server kept.
TEST_F(EquipmentServerTest, TheWasherStoresWhatItsPassportEdited)
{
    // The washer's diameter is written under its technical rule.
    fServer.SetAccess(2, QStringLiteral("Dat_Shaiba_Techn"), 2);
    TRecordingPassports passports;
    TObjPtr<TShaiba> washer = SavedNew<TShaiba>(QStringLiteral("Ш-5"));
    passports.Shown.clear();
    // A passport that saved: the washer posts and applies the three data sets itself.
    passports.Answer = [](TEquipPassport& p) {
        // The passport edits the open data sets directly and neither posts nor applies, so storing
        // the values is left to the washer after the window closes.
        Dm->cdsUchastki->FieldByName(QStringLiteral("DiamSh"))->SetAsFloat(42.5);
        Dm->cdsPotrInfo->FieldByName(QStringLiteral("Note"))->SetAsString(QStringLiteral("на вводе"));
        p.ModalResult = 6;
    };
    washer->GetInfo();
    // One that did not: its edits are dropped.
    passports.Answer = [](TEquipPassport& p) {
        // Had this edit stayed in the data set or been stored, the third opening would read 99 and
        // not 42.5.
        Dm->cdsUchastki->FieldByName(QStringLiteral("DiamSh"))->SetAsFloat(99);
        p.ModalResult = 2;
    };
    washer->GetInfo();
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));

    passports.Answer = [](TEquipPassport& p) {
        // Checked inside Answer because the data sets are open and freshly loaded while the
        // passport is shown.
        EXPECT_EQ(Dm->cdsUchastki->FieldByName(QStringLiteral("DiamSh"))->AsFloat(), 42.5);
        EXPECT_EQ(Dm->cdsPotrInfo->FieldByName(QStringLiteral("Note"))->AsString(), QStringLiteral("на вводе"));
        p.ModalResult = 2;
    };
    washer->GetInfo();
    // Also guards the checks inside the last Answer: had the third passport not opened, they would
    // never have run and the test would pass without them.
    ASSERT_EQ(passports.Shown.size(), 3u);
    EXPECT_EQ(passports.Shown[0].Kind, TEquipPassport::TKind::ShaibaDat);
}

TEST_F(EquipmentServerTest, AWasherWhoseNameTheServerRefusedKeepsItsStoredName)
{
    TRecordingPassports passports;
    TObjPtr<TShaiba> washer = SavedNew<TShaiba>(QStringLiteral("Ш-8"));
    // Set only after the save: the washer's first passport opens during it and would already have
    // taken the new name.
    passports.Answer = [](TEquipPassport& p) {
        Dm->cdsSchema->FieldByName(QStringLiteral("Cod"))->SetAsString(QStringLiteral("Ш-9"));
        p.NameEdit = QStringLiteral("Ш-9");
        p.ModalResult = 6;
    };
    // The refusal meets the first GetInfo only; the second, with the same Answer, goes through.
    Dm->SConnection1->Call(QStringLiteral("Test_RefuseApply"), {Dm->cdsSchema->ProviderName, 1});
    fBoxes.Texts.clear();
    washer->GetInfo();
    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Проблемы при записи объекта Магистральная шайба")});
    // The caption may change only once the row is accepted, or the scheme would show a name the
    // server does not have.
    EXPECT_EQ(washer->GetCaption(), QStringLiteral("Ш-8"));

    // Accepted: the new name shows.
    fBoxes.Texts.clear();
    washer->GetInfo();
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
    EXPECT_EQ(washer->GetCaption(), QStringLiteral("Ш-9"));
}

TEST_F(EquipmentServerTest, ShowNetSelectsTheNetworkDrainingToTheFacility)
{
    TRecordingPassports passports;
    TObjPtr<TDrainClear> clear = SavedNew<TDrainClear>(QStringLiteral("ОС-6"));
    TObjPtr<TDrainKolodec> well = SavedNew<TDrainKolodec>(QStringLiteral("ПК-6"));
    // Two pipes of network 3: facility - well - nothing; one pipe of another network.
    const auto pipe = [&](int network, int n, int k) {
        int id = -1;
        int model = ActiveObjectId;
        Dm->cdsSchema->Close();
        TSchemObject::DoQuery(id, model, 4, 2, 1);
        SetRow(id, [&](TClientDataSet& ds) {
            ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(2);
            ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(network);
            ds.FieldByName(QStringLiteral("Nusel"))->SetAsInteger(n);
            ds.FieldByName(QStringLiteral("Kusel"))->SetAsInteger(k);
        });
        return id;
    };
    // The facility is at the "Kusel" end and the well at "Nusel"; the next pipe has the well at
    // "Kusel". Following the network from the facility therefore means going from "Kusel" to
    // "Nusel".
    const int p1 = pipe(3, well->Id(), clear->Id());
    const int p2 = pipe(3, 0, well->Id());
    // Touches the facility but lies in network 5, so it must not turn up in the selection; its id
    // is not needed.
    pipe(5, clear->Id(), 0);

    // Has to stand before ShowNet, which is given no argument and whose selection is read from
    // here afterwards.
    TSelectionArrays arrays;
    clear->ShowNet();
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
    EXPECT_EQ(arrays.Unselects, 1);
    // Pairs of kind and id in the order of the walk: pipe p1 ending at the facility, the well at
    // its other end, then p2 ending at that well. There the 0 stops it.
    EXPECT_EQ(arrays.Selected, (std::vector<std::pair<int, int>> {{2, p1}, {101, well->Id()}, {2, p2}}));
}

} // namespace
