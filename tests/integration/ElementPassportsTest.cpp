// The element passports against the stand-in server, one case per declared passport: each
// opens through its scheme object's request with the real passport service, governs its
// controls by its rules, answers the dialog keys, refuses a long or duplicate name and
// reports a refused write at each of its steps with what stayed written.

#include "SchemeServerFixture.h"

#include "passports/elements/ElementPassports.h"
#include "passports/engine/PassportForm.h"
#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/Drainage.h"
#include "scheme/objects/Equipment.h"
#include "scheme/objects/GeoKadastr.h"
#include "scheme/objects/Sources.h"
#include "scheme/objects/TKam.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

class ElementPassportsTest;

namespace {

const QString kUser = QStringLiteral("sidorov");
constexpr int kRole = 2;
constexpr int kNetwork = 3;

// How the test reaches a passport: the object that opens it, the network base it needs and
// its opening code (to read back what was stored).
struct TOpener {
    std::function<TSchemObject*(ElementPassportsTest&)> Make;
    int Base = 0;
    int Code = 0;
    bool Source = false;   // a source needs a regime to have passport data
};

}   // namespace

class ElementPassportsTest : public TSchemeServerTest, public ::testing::WithParamInterface<QString>
{
public:
    template <typename T>
    TSchemObject* Make(const QString& cap)
    {
        return SavedNew<T>(cap, opNil).release();
    }

protected:
    void SetUp() override
    {
        OpenInModel1(kUser, kNetwork);
        ParamSet.CheckNames = false;
        fPrevious = SetDialogAnswerer([this](const TDialogEvent& e) { return Answer(e); });
    }
    void TearDown() override
    {
        SetDialogAnswerer(fPrevious);
        ParamSet.CheckNames = false;
        ActiveNetwork.Base = 0;
        CloseAndReset();
    }

    TDialogAnswer Answer(const TDialogEvent& e)
    {
        if (e.Kind == TDialogKind::Modal) {
            if (auto* f = qobject_cast<TPassportForm*>(e.Dialog)) {
                ++Shown;
                if (OnForm)
                    OnForm(*f);
                return TDialogAnswer::Reject();
            }
        }
        Boxes << e.Text;
        return TDialogAnswer::OK();
    }

    const TPassportDecl& Decl() const { return *FindElementPassport(GetParam()); }

    static const std::map<QString, TOpener>& Openers()
    {
        static const std::map<QString, TOpener> m = {
            {QStringLiteral("TUselDatForm"), {[](ElementPassportsTest& t) { return t.Make<TUsel>(QStringLiteral("У-1")); }, 0, 400}},
            {QStringLiteral("TRegulDatForm"), {[](ElementPassportsTest& t) { return t.Make<TRegul>(QStringLiteral("Р-1")); }, 0, 111}},
            {QStringLiteral("TRegulHydroDatForm"), {[](ElementPassportsTest& t) { return t.Make<TRegul>(QStringLiteral("Р-2")); }, 2, 111}},
            {QStringLiteral("TShaibaDatForm"), {[](ElementPassportsTest& t) { return t.Make<TShaiba>(QStringLiteral("Ш-1")); }, 0, 112}},
            {QStringLiteral("TPeremDatForm"), {[](ElementPassportsTest& t) { return t.Make<TPeremuchka>(QStringLiteral("П-1")); }, 0, 113}},
            {QStringLiteral("TSchetDatForm"), {[](ElementPassportsTest& t) { return t.Make<TSchetchik>(QStringLiteral("С-1")); }, 0, 114}},
            {QStringLiteral("THydroKolodecForm"), {[](ElementPassportsTest& t) { return t.Make<TPozhGidr>(QStringLiteral("К-1")); }, 2, 115}},
            {QStringLiteral("TDrKolodecForm"), {[](ElementPassportsTest& t) { return t.Make<TDrainKolodec>(QStringLiteral("ПК-1")); }, 3, 1101}},
            {QStringLiteral("TClearDatForm"), {[](ElementPassportsTest& t) { return t.Make<TDrainClear>(QStringLiteral("ОС-1")); }, 3, 1102}},
            {QStringLiteral("TPNSDatForm"), {[](ElementPassportsTest& t) { return t.Make<TPNS>(QStringLiteral("ПНС-1")); }, 0, 703, true}},
            {QStringLiteral("THydroRezervWhaterForm"), {[](ElementPassportsTest& t) { return t.Make<TReservuar>(QStringLiteral("РЧВ-1")); }, 2, 704, true}},
            {QStringLiteral("TGeoLabDatForm"), {[](ElementPassportsTest& t) { return t.Make<TGeoLabel>(QStringLiteral("12,5")); }, 0, 500}},
            {QStringLiteral("TKadastrDatForm"), {[](ElementPassportsTest& t) { return t.Make<TKadastrObj>(QStringLiteral("КУ-1")); }, 0, 600}},
        };
        return m;
    }

    // The object of the passport, stored, with its passport data ready.
    TSchemObject* Object()
    {
        const TOpener& o = Openers().at(GetParam());
        ActiveNetwork.Base = o.Base;
        TSchemObject* obj = o.Make(*this);
        if (o.Source) {
            int id = obj->Id();
            Dm->SConnection1->Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(id), kNetwork, 1});
        }
        fObjects.emplace_back(obj);
        // A new object's first save may ask for its passport before the service is there.
        Boxes.clear();
        return obj;
    }

    void Open(TSchemObject* obj)
    {
        auto* info = dynamic_cast<IObjInfo*>(obj);
        ASSERT_TRUE(info);
        TServiceRegistration<IPassportService> reg(&ElementPassportService());
        info->GetInfo();
    }

    void SetAllRules(int level)
    {
        std::set<QString> rules;
        for (const TControlDecl& c : Decl().Controls)
            if (!c.Rule.isEmpty())
                rules.insert(c.Rule);
        for (const QString& r : rules)
            fServer.SetAccess(kRole, r, level);
        LoadAccessRules();
    }

    // The first control of the data set that the user can type into on this form.
    const TControlDecl* TypedControl(TPassSet set, TPassportForm& f) const
    {
        for (const TControlDecl& c : Decl().Controls) {
            QWidget* w = f.Control(c.Name);
            if (c.Set == set && !c.Field.isEmpty() && w->isVisibleTo(&f) && w->isEnabled() &&
                (c.Kind == TCtl::Text || c.Kind == TCtl::Memo || c.Kind == TCtl::Number) &&
                c.Name != QLatin1String("NameEdit"))
                return &c;
        }
        return nullptr;
    }

    // Types into one control of each data set the passport writes; what was typed, by set.
    std::map<TPassSet, const TControlDecl*> TypeIntoEachStep(TPassportForm& f, const std::function<QString(const TControlDecl&)>& text)
    {
        std::map<TPassSet, const TControlDecl*> typed;
        for (const TWriteStep& s : Decl().Steps)
            if (const TControlDecl* c = TypedControl(s.Set, f)) {
                Type(f, *c, text(*c));
                typed[s.Set] = c;
            }
        return typed;
    }

    static void Type(TPassportForm& f, const TControlDecl& c, const QString& text)
    {
        QWidget* w = f.Control(c.Name);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->clear();
            QTest::keyClicks(e, text);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            m->setPlainText(text);
        }
    }

    static QString TypedText(const TControlDecl& c) { return c.Kind == TCtl::Number ? QStringLiteral("7,5") : QStringLiteral("pravka"); }

    // The stored value of a field, read through the opening code.
    QVariant Stored(TSchemObject* obj, TPassSet set, const QString& field)
    {
        const TOpener& o = Openers().at(GetParam());
        for (TPassSet s : {TPassSet::Schema, TPassSet::PotrInfo, TPassSet::PotrSystem, TPassSet::Uchastki, TPassSet::UchInfo})
            PassSet(s).Close();
        int id = obj->Id();
        int second = o.Code == 704 ? ActiveNetwork.Id : ActiveObjectId;
        int kontur = kRowKontur;
        TSchemObject::DoQuery(id, second, TArg::Ref(kontur), 0, o.Code);
        TClientDataSet& ds = PassSet(set);
        ds.Open();
        const QVariant v = ds.IsEmpty() ? QVariant() : ds.FieldByName(field)->Value();
        ds.Close();
        return v;
    }

    int Shown = 0;
    QStringList Boxes;
    std::function<void(TPassportForm&)> OnForm;

private:
    TDialogAnswerer fPrevious;
    std::vector<TObjPtr<TSchemObject>> fObjects;
};

TEST_P(ElementPassportsTest, OpensWithItsRowsAndEscDiscards)
{
    SetAllRules(2);
    TSchemObject* obj = Object();
    int result = -1;
    OnForm = [&](TPassportForm& f) {
        EXPECT_EQ(f.objectName(), GetParam());
        TypeIntoEachStep(f, TypedText);
        // Shift+Esc and Enter alone leave the passport open; Esc alone cancels.
        QTest::keyClick(&f, Qt::Key_Escape, Qt::ShiftModifier);
        QTest::keyClick(&f, Qt::Key_Return);
        EXPECT_EQ(f.result(), 0);
        QTest::keyClick(&f, Qt::Key_Escape);
        result = f.result();
    };
    Open(obj);
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(result, Decl().CancelResult);
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
}

TEST_P(ElementPassportsTest, EveryRuledControlFollowsItsLevel)
{
    TSchemObject* obj = Object();
    for (int level : {0, 1, 2}) {
        SetAllRules(level);
        OnForm = [&](TPassportForm& f) {
            for (const TControlDecl& c : Decl().Controls) {
                if (c.Rule.isEmpty() || c.Kind == TCtl::Button)
                    continue;
                QWidget* w = f.Control(c.Name);
                const bool editable = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
                SCOPED_TRACE(S(c.Name) + " level " + std::to_string(level));
                // Level 2 leaves the design state, which a kind's own rule may change.
                if (level < 2)
                    EXPECT_TRUE(TPassportForm::IsGrey(w));
                if (level == 0 || (level == 1 && !editable))
                    EXPECT_FALSE(w->isEnabled());
                if (level == 1 && editable) {
                    const bool ro = qobject_cast<QLineEdit*>(w) ? qobject_cast<QLineEdit*>(w)->isReadOnly()
                                                                : qobject_cast<QPlainTextEdit*>(w)->isReadOnly();
                    EXPECT_TRUE(ro);
                }
            }
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(obj);
    }
    EXPECT_EQ(Shown, 3);
}

TEST_P(ElementPassportsTest, CtrlEnterWritesEveryStep)
{
    SetAllRules(2);
    TSchemObject* obj = Object();
    int result = -1;
    std::map<TPassSet, const TControlDecl*> typed;
    OnForm = [&](TPassportForm& f) {
        typed = TypeIntoEachStep(f, TypedText);
        QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(f.result(), 0);
        QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
        result = f.result();
        if (f.isVisible())
            QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(obj);
    EXPECT_EQ(result, Decl().SuccessResult) << S(Boxes.join(QLatin1Char('|')));
    for (const auto& [set, c] : typed) {
        const QVariant v = Stored(obj, set, c->Field);
        if (c->Kind == TCtl::Number)
            EXPECT_DOUBLE_EQ(v.toDouble(), 7.5) << S(c->Field);
        else
            EXPECT_EQ(v.toString(), QStringLiteral("pravka")) << S(c->Field);
    }
}

TEST_P(ElementPassportsTest, ARefusedStepIsReportedAndWhatWasWrittenStays)
{
    SetAllRules(2);
    TSchemObject* obj = Object();
    const QList<TWriteStep>& steps = Decl().Steps;
    for (int refused = 0; refused < steps.size(); ++refused) {
        SCOPED_TRACE("refused step " + std::to_string(refused));
        Boxes.clear();
        QString mark = QStringLiteral("%1").arg(refused + 1);
        bool openAfter = false;
        std::map<TPassSet, const TControlDecl*> typed;
        OnForm = [&](TPassportForm& f) {
            typed = TypeIntoEachStep(f, [&](const TControlDecl& c) {
                return c.Kind == TCtl::Number ? mark : QStringLiteral("zapis ") + mark;
            });
            if (!typed.count(steps[refused].Set)) {
                // Nothing of this data set changed, so nothing of it is sent to be refused.
                QTest::keyClick(&f, Qt::Key_Escape);
                return;
            }
            Dm->SConnection1->Call(QStringLiteral("Test_RefuseApply"), {PassSet(steps[refused].Set).ProviderName, 1});
            QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
            openAfter = f.result() == 0;
            if (openAfter)
                QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(obj);
        if (!typed.count(steps[refused].Set))
            continue;
        QString message = steps[refused].Refused;
        // The name stays as it was; the scheme row's written name is the object's caption.
        message.replace(QStringLiteral("{name}"), Stored(obj, TPassSet::Schema, QStringLiteral("Cod")).toString());
        EXPECT_TRUE(Boxes.contains(message)) << S(Boxes.join(QLatin1Char('|')));
        EXPECT_EQ(openAfter, steps[refused].StopOnRefusal && !Decl().CloseAnyway);
        for (int i = 0; i < steps.size(); ++i) {
            if (!typed.count(steps[i].Set) || steps[i].Set == steps[refused].Set)
                continue;
            const TControlDecl* c = typed.at(steps[i].Set);
            const bool written = i < refused || !steps[refused].StopOnRefusal;
            const QVariant v = Stored(obj, steps[i].Set, c->Field);
            const QString want = c->Kind == TCtl::Number ? mark : QStringLiteral("zapis ") + mark;
            EXPECT_EQ(v.toString() == want, written) << S(c->Field) << " " << S(v.toString());
        }
    }
}

TEST_P(ElementPassportsTest, ALongOrDuplicateNameIsRefusedBeforeWriting)
{
    if (!Decl().LengthCheck && Decl().Duplicate.isEmpty())
        GTEST_SKIP() << "no name checks";
    SetAllRules(2);
    TSchemObject* obj = Object();
    TSchemObject* other = Object();
    const QString original = Stored(obj, TPassSet::Schema, QStringLiteral("Cod")).toString();
    auto tryName = [&](const QString& name) {
        Boxes.clear();
        int result = -1;
        OnForm = [&](TPassportForm& f) {
            f.NameEdit()->selectAll();
            f.NameEdit()->insert(name);
            QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
            result = f.result();
            if (result == 0)
                QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(obj);
        return result;
    };
    if (Decl().LengthCheck) {
        EXPECT_EQ(tryName(QString(16, QLatin1Char('Z'))), 0);
        EXPECT_EQ(Boxes, QStringList({QStringLiteral("Длина наименования не должна превышать 15 символов")}));
        EXPECT_EQ(Stored(obj, TPassSet::Schema, QStringLiteral("Cod")).toString(), original);
    }
    if (!Decl().Duplicate.isEmpty()) {
        ParamSet.CheckNames = true;
        EXPECT_EQ(tryName(Stored(other, TPassSet::Schema, QStringLiteral("Cod")).toString()), 0);
        EXPECT_EQ(Boxes, QStringList({Decl().Duplicate}));
        EXPECT_EQ(Stored(obj, TPassSet::Schema, QStringLiteral("Cod")).toString(), original);
        // Both objects carry the same name; once the other is renamed, the unchanged name
        // counts the object itself only and passes.
        SetRow(other->Id(), [](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("Cod"))->SetAsString(QStringLiteral("Другой")); });
        EXPECT_EQ(tryName(original), Decl().SuccessResult) << S(Boxes.join(QLatin1Char('|')));
    }
}

INSTANTIATE_TEST_SUITE_P(Declared, ElementPassportsTest,
                         ::testing::ValuesIn([] {
                             std::vector<QString> keys;
                             for (const TPassportDecl& d : ElementPassports())
                                 keys.push_back(d.Key);
                             return keys;
                         }()),
                         [](const ::testing::TestParamInfo<QString>& i) { return i.param.toStdString(); });
