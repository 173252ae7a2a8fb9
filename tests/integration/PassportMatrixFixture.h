#pragma once
// Every passport that an information click opens, each on an object of its own kind in a network
// of its base, as a user meets it: the table of openers (which covers the passports of the window
// registry, RoleMatrixTest checks) and the visit that opens one and hands the form to the test.

#include "PotrFixture.h"

#include "passports/engine/PassportDecl.h"
#include "scheme/objects/Kanal.h"
#include "scheme/objects/Pipe.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr int kWaterNetwork = 13;
constexpr int kFirstSection = 9701; // the pipes and the channel of the matrix
constexpr int kDrainNetwork = 14;

} // namespace

class TPassportMatrixTest : public TPotrServerTest
{
protected:
    struct TMatrixOpener
    {
        int Base = 0;
        std::function<TSchemObject*(TPassportMatrixTest&)> Make;
        bool Owned = true; // false: the fixture keeps the object
        int Network = 0; // the network the object is put in before each showing; 0: where it was made
    };

    // The network of a passport's base that its object lies in, as the objects a user opens in a
    // network of that base do; 0: where it was made.
    static int NetworkOfBase(int base)
    {
        switch (base) {
        case 0:
            return passport_test::kNetwork;
        case 2:
            return kWaterNetwork;
        case 3:
            return kDrainNetwork;
        default:
            return 0;
        }
    }

    void SetUp() override
    {
        TPotrServerTest::SetUp();
        ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT OR IGNORE INTO network_types (Id, Caption, IdBase) VALUES "
                                               "(%1, 'Отопление', 0), (%2, 'Водопровод', 2), (%3, 'Канализация', 3)")
                                    .arg(passport_test::kNetwork)
                                    .arg(kWaterNetwork)
                                    .arg(kDrainNetwork)));
        // A material with its diameters, which a pipe without one is shown with.
        ASSERT_TRUE(
            fServer.Sql(QStringLiteral("INSERT OR REPLACE INTO pipe_materials (Id, Caption) VALUES (1, 'Сталь'); "
                                       "INSERT INTO pipe_diameters (IdMater, DiamV, DiamU, DiamN, Stenka) "
                                       "VALUES (1, 51, 50, 57, 3), (1, 82, 80, 89, 3.5)")));
        fTipTrubu = ParamSet.Tables.TipTrubu;
        ParamSet.Tables.TipTrubu = 1;
    }
    void TearDown() override
    {
        ParamSet.Tables.TipTrubu = fTipTrubu;
        fMade.clear();
        fOwned.clear();
        TPotrServerTest::TearDown();
    }

    // A pipe or channel section stored in the model as a row of its kind, drawn as a line.
    template <class T> TSchemObject* Section(int id, int tip, int network)
    {
        EXPECT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, IdKontur, Cod) "
                                               "VALUES (%1, 1, %2, %3, %4, 'Т-%1')")
                                    .arg(id)
                                    .arg(tip)
                                    .arg(network)
                                    .arg(kRowKontur)));
        auto* s = new T;
        s->SetId(id);
        s->AddPenPoint(0, 0);
        s->AddPenPoint(40, 0);
        return s;
    }
    // The opener of every passport that an information click opens.
    static const std::map<QString, TMatrixOpener>& MatrixOpeners()
    {
        static const std::map<QString, TMatrixOpener> m = [] {
            std::map<QString, TMatrixOpener> r;
            for (const auto& [key, o] : Openers()) {
                const auto make = o.Make;
                // A source is read by the network the client works in.
                r[key] = {o.Base, [make](TPassportMatrixTest& t) { return make(t); }, true,
                    o.Source ? 0 : NetworkOfBase(o.Base)};
            }
            // One consumer, in the network of each passport's base in turn.
            const auto consumer = [](TPassportMatrixTest& t) { return t.Consumer(kConsumer); };
            r[QStringLiteral("TPotrForm")] = {0, consumer, false, passport_test::kNetwork};
            r[QStringLiteral("TPotrHydroForm")] = {2, consumer, false, kWaterNetwork};
            r[QStringLiteral("TPotrDrainForm")] = {3, consumer, false, kDrainNetwork};
            r[QStringLiteral("TPotrGlobalForm")] = {-1, consumer, false, passport_test::kNetwork};
            r[QStringLiteral("TIstKotelDatForm")] = {
                0, [](TPassportMatrixTest& t) { return t.Make<TKotel>(QStringLiteral("К-1")); }};
            r[QStringLiteral("TCTPForm")] = {
                0, [](TPassportMatrixTest& t) { return t.Make<TCTP>(QStringLiteral("ЦТП-1")); }};
            r[QStringLiteral("TPipeDatForm")] = {
                0, [](TPassportMatrixTest& t) { return t.Section<TPipe>(kFirstSection, 2, passport_test::kNetwork); }};
            r[QStringLiteral("TUchHydroDatForm")] = {
                2, [](TPassportMatrixTest& t) { return t.Section<TPipe>(kFirstSection + 1, 2, kWaterNetwork); }};
            r[QStringLiteral("TUchDrainDatForm")] = {
                3, [](TPassportMatrixTest& t) { return t.Section<TPipe>(kFirstSection + 2, 2, kDrainNetwork); }};
            r[QStringLiteral("TKanalUchForm")] = {
                0, [](TPassportMatrixTest& t) { return t.Section<TKanal>(kFirstSection + 3, 20, 0); }};
            return r;
        }();
        return m;
    }

    // The passport of the kind opened on its object (made on first use) and handed to inForm;
    // false when no passport of that kind was shown.
    bool Visit(const QString& key, const std::function<void(TPassportForm&)>& inForm)
    {
        const TMatrixOpener& o = MatrixOpeners().at(key);
        ActiveNetwork.Base = o.Base;
        auto it = fMade.find(key);
        if (it == fMade.end()) {
            it = fMade.emplace(key, o.Make(*this)).first;
            if (o.Owned)
                fOwned.emplace_back(it->second);
            Boxes.clear();
        }
        if (o.Network > 0)
            EXPECT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET IdNetwork = %1 WHERE Id = %2")
                                        .arg(o.Network)
                                        .arg(it->second->Id())));
        // The pipes have no material again, as a pipe drawn and never edited: shown with the
        // user's default one, which only a role with the hydraulic rule writes.
        EXPECT_TRUE(fServer.Sql(QStringLiteral("UPDATE section_passport SET IdDiamTab = 0 WHERE IdSection BETWEEN "
                                               "%1 AND %2")
                                    .arg(kFirstSection)
                                    .arg(kFirstSection + 3)));
        bool shown = false;
        OnForm = [&](TPassportForm& f) {
            if (f.objectName() != key) {
                QTest::keyClick(&f, Qt::Key_Escape);
                return;
            }
            shown = true;
            inForm(f);
            if (f.isVisible())
                QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(it->second);
        OnForm = nullptr;
        return shown;
    }

    // The rules the passport applies, read from the passport itself: those its controls declare
    // and those its own code reads; false when it was not shown.
    bool ReadRules(const QString& key, std::set<QString>& rules)
    {
        return Visit(key, [&](TPassportForm& f) {
            for (const TControlDecl& c : f.Decl().Controls)
                if (!c.Rule.isEmpty())
                    rules.insert(c.Rule);
            for (const QString& r : f.RulesRead())
                rules.insert(r);
        });
    }

    // The rules at the level given, one of them (lowered) at another.
    void SetRules(const std::set<QString>& rules, int level, const QString& lowered = {}, int loweredLevel = 2)
    {
        for (const QString& r : rules)
            fServer.SetAccess(passport_test::kRole, r, r == lowered ? loweredLevel : level);
        LoadAccessRules();
    }

    std::map<QString, TSchemObject*> fMade;
    int fTipTrubu = -1;
    std::vector<TObjPtr<TSchemObject>> fOwned;
};
