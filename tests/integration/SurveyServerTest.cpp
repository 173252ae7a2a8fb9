// The passports of the survey objects against the stand-in server: the information click on a
// geodetic mark or a cadastral plot gets the object's row from the server, the passport edits and
// stores it, and the object takes the new caption; a read-only session's write is refused.

#include "SchemeServerFixture.h"

#include "scheme/objects/GeoKadastr.h"
#include "scheme/objects/RowGateway.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks the round trip of a survey object's data: a row is stored on the server, the object is
// loaded from it, and GetInfo leads to a passport that edits the row and sends it back. A scripted
// passport stands in for the window and records what it was shown. The shared data set
// Dm->cdsSchema carries the rows throughout, so each step closes it before the next one queries.
// The outcome is judged from the object's caption and from the row read again by id.
const QString kUser = QStringLiteral("ivanov");

// The survey passport as its form works: over the row the caller's DoQuery prepared, writing
// the edited field and reporting it saved.
class TSurveyForms : public TRegisteredPassports
{
public:
    bool ShowElementPassport(TElemPassport&) override { return false; }
    bool ShowSurveyPassport(TSurveyPassport& p) override
    {
        // The copy is taken before ModalResult and Caption are filled in, so Shown keeps the
        // passport as the object handed it over.
        Shown.push_back(p);
        TClientDataSet& ds = *Dm->cdsSchema;
        RowsSeen = ds.RecordCount();
        // With no row or several, nothing is edited and Failed stays at -1, which gives the result
        // 2 below, the same as a refused write.
        if (RowsSeen == 1) {
            SeenGeo = ds.FieldByName(QStringLiteral("Geo"))->AsFloat();
            SeenCod = ds.FieldByName(QStringLiteral("Cod"))->AsString();
            // Only a mark has a number to store. For a plot, "77:01:13" would convert to 0 and
            // overwrite Geo.
            if (p.Kind == TSurveyPassport::TKind::GeoLabDat)
                ds.FieldByName(QStringLiteral("Geo"))->SetAsFloat(NewText.toDouble());
            ds.FieldByName(QStringLiteral("Cod"))->SetAsString(NewText);
            ds.Post();
            // With -1 the number of errors is not limited, and the return value is the count of
            // rows that failed: 0 when the server took the edit.
            Failed = ds.ApplyUpdates(-1);
        }
        p.ModalResult = Failed == 0 ? 6 : 2;
        p.Caption = NewText;
        return true;
    }
    std::vector<TSurveyPassport> Shown;
    QString NewText;
    // Starts at -1, as Failed does, so that a passport never shown differs from one that found 0
    // rows.
    int RowsSeen = -1;
    double SeenGeo = 0;
    QString SeenCod;
    int Failed = -1;
};

class SurveyServerTest : public TSchemeServerTest
{
protected:
    void SetUp() override { OpenInModel1(kUser, 1); }
    void TearDown() override { CloseAndReset(); }

    // A stored survey object loaded from its row.
    template <typename T> TObjPtr<T> Stored(int tip, const QString& cod, double geo)
    {
        const int id = NewRow(tip, [&](TClientDataSet& ds) {
            ds.FieldByName(QStringLiteral("Cod"))->SetAsString(cod);
            ds.FieldByName(QStringLiteral("Geo"))->SetAsFloat(geo);
            ds.FieldByName(QStringLiteral("IdKontur"))->SetAsInteger(kRowKontur);
        });
        TObjPtr<T> o(new T);
        LoadRow(*o, Row(id));
        // The data set is shared, so it is closed once the object has its values; the query behind
        // GetInfo then starts afresh.
        Dm->cdsSchema->Close();
        return o;
    }
};

TEST_F(SurveyServerTest, TheInformationClickOpensThePassportOverTheServersRowAndTakesItsCaption)
{
    struct TCase
    {
        const char* name;
        std::function<TObjPtr<TSchemObject>()> stored;
        TSurveyPassport::TKind kind;
        QString newText;
    };
    // Each entry holds a function, so the row is created only when its case runs. release() hands
    // the object from the typed pointer to the base one, leaving a single owner.
    const TCase cases[] = {
        {"geodetic mark",
            [&] { return TObjPtr<TSchemObject>(Stored<TGeoLabel>(50, QStringLiteral("112.5"), 112.5).release()); },
            TSurveyPassport::TKind::GeoLabDat, QStringLiteral("120.25")},
        {"cadastral plot",
            [&] { return TObjPtr<TSchemObject>(Stored<TKadastrObj>(60, QStringLiteral("77:01:12"), 0).release()); },
            TSurveyPassport::TKind::KadastrDat, QStringLiteral("77:01:13")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Never passed to the object: its existence is enough for GetInfo to reach it, so it must
        // be made first. A new one per case starts with an empty record.
        TSurveyForms forms;
        forms.NewText = c.newText;
        TObjPtr<TSchemObject> o = c.stored();
        ASSERT_GT(o->Id(), 0);
        // A cast to a reference throws when the object lacks the interface, so a wrong type fails
        // the test here.
        dynamic_cast<IObjInfo&>(*o).GetInfo();
        EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
        ASSERT_EQ(forms.Shown.size(), 1u);
        EXPECT_EQ(forms.Shown[0].Kind, c.kind);
        EXPECT_EQ(forms.Shown[0].CurrObjId, o->Id());
        EXPECT_EQ(forms.RowsSeen, 1);
        EXPECT_EQ(forms.Failed, 0);
        EXPECT_EQ(dynamic_cast<ICapObject&>(*o).GetCaption(), c.newText);
        TClientDataSet& row = Row(o->Id());
        EXPECT_EQ(row.FieldByName(QStringLiteral("Cod"))->AsString(), c.newText);
        // For the mark, 112.5 was seen before the edit and 120.25 is stored after it. Both are
        // exact in binary, so plain equality is enough.
        if (c.kind == TSurveyPassport::TKind::GeoLabDat) {
            EXPECT_EQ(forms.SeenGeo, 112.5);
            EXPECT_EQ(row.FieldByName(QStringLiteral("Geo"))->AsFloat(), 120.25);
        }
        row.Close();
    }
}

TEST_F(SurveyServerTest, AnotherTypesIdHasNoRowAndAReadOnlySessionCannotWrite)
{
    TObjPtr<TGeoLabel> mark = Stored<TGeoLabel>(50, QStringLiteral("99"), 99);
    int id = mark->Id();
    // Code 600 asks for a plot: the mark is none.
    int model = ActiveObjectId;
    int kontur = kRowKontur;
    Dm->cdsSchema->Close();
    // This only prepares the query; Open below runs it.
    TSchemObject::DoQuery(id, model, TArg::Ref(kontur), 0, 600);
    Dm->cdsSchema->Open();
    EXPECT_EQ(Dm->cdsSchema->RecordCount(), 0);
    Dm->cdsSchema->Close();

    // The mark stays in memory with its id while the session changes, so its GetInfo below runs
    // with the reader's rights.
    Close();
    fServer.AddUser(QStringLiteral("reader"), 18, 2, /*readOnly=*/true);
    Open(QStringLiteral("reader"), 10);
    TSurveyForms forms;
    forms.NewText = QStringLiteral("150");
    mark->GetInfo();
    // Reading is still allowed: the row arrives, and only sending it back fails, with one error
    // for the one row. The 99 checked below differs from the typed 150, so it shows that nothing
    // was stored.
    EXPECT_EQ(forms.RowsSeen, 1);
    EXPECT_EQ(forms.Failed, 1);
    TClientDataSet& row = Row(mark->Id());
    EXPECT_EQ(row.FieldByName(QStringLiteral("Geo"))->AsFloat(), 99.0);
    row.Close();
}

} // namespace
