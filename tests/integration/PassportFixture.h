#pragma once
// What the tests of the element passports share: the client logged in to the stand-in server,
// the objects of each passport kind stored in the active model, their passports opened through
// the scheme object's request with the real passport service, and the stored values read back
// through the kind's opening code. The form itself is handed to OnForm while it is shown; every
// other dialog is recorded in Boxes and answered from Answers (OK when that is empty).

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
#include "shell/ServerCalls.h"
#include "shell/ParamSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

class TPassportServerTest;

namespace passport_test {

inline const QString kUser = QStringLiteral("sidorov");
constexpr int kRole = 2;
constexpr int kNetwork = 3;

// How a test reaches a passport: the object that opens it, the network base it needs, its
// opening code (to read back what was stored) and the message of an opening that finds no rows
// (empty: the opening does not stop on a missing row).
struct TOpener
{
    std::function<TSchemObject*(TPassportServerTest&)> Make;
    int Base = 0;
    int Code = 0;
    bool Source = false; // a source: given its regime on the network, as the demo's sources have
    QString NoRows;
};

} // namespace passport_test

class TPassportServerTest : public TSchemeServerTest
{
public:
    template <typename T> TSchemObject* Make(const QString& cap) { return SavedNew<T>(cap, opNil).release(); }

    static const std::map<QString, passport_test::TOpener>& Openers()
    {
        using passport_test::TOpener;
        using T = TPassportServerTest;
        static const std::map<QString, TOpener> m = {
            {QStringLiteral("TUselDatForm"),
                {[](T& t) { return t.Make<TUsel>(QStringLiteral("У-1")); }, 0, 400, false,
                    QStringLiteral("Не удалось найти данные по Узлу")}},
            {QStringLiteral("TTkDatForm"),
                {[](T& t) { return t.Make<TTKam>(QStringLiteral("ТК-1")); }, 0, 300, false,
                    QStringLiteral("Не удалось найти данные по ТК")}},
            {QStringLiteral("TZadDatForm"),
                {[](T& t) { return t.Make<TZadvizhka>(QStringLiteral("З-1")); }, 0, 110, false,
                    QStringLiteral("Не удалось найти данные по объекту Задвижка [Схема]")}},
            {QStringLiteral("TZadHydroDatForm"),
                {[](T& t) { return t.Make<TZadvizhka>(QStringLiteral("З-2")); }, 2, 110, false,
                    QStringLiteral("Не удалось найти данные по объекту Задвижка [Схема]")}},
            {QStringLiteral("TRegulDatForm"),
                {[](T& t) { return t.Make<TRegul>(QStringLiteral("Р-1")); }, 0, 111, false,
                    QStringLiteral("Не удалось найти данные по объекту Регулятор [Схема]")}},
            {QStringLiteral("TRegulHydroDatForm"),
                {[](T& t) { return t.Make<TRegul>(QStringLiteral("Р-2")); }, 2, 111, false,
                    QStringLiteral("Не удалось найти данные по объекту Регулятор [Схема]")}},
            {QStringLiteral("TShaibaDatForm"),
                {[](T& t) { return t.Make<TShaiba>(QStringLiteral("Ш-1")); }, 0, 112, false,
                    QStringLiteral("Не удалось найти данные по объекту Магистральная шайба [Схема]")}},
            {QStringLiteral("TPeremDatForm"),
                {[](T& t) { return t.Make<TPeremuchka>(QStringLiteral("П-1")); }, 0, 113, false,
                    QStringLiteral("Не удалось найти данные по перемычке")}},
            {QStringLiteral("TSchetDatForm"),
                {[](T& t) { return t.Make<TSchetchik>(QStringLiteral("С-1")); }, 0, 114, false,
                    QStringLiteral("Не удалось найти данные по элементу Тепловой счетчик [Схема]")}},
            {QStringLiteral("THydroKolodecForm"),
                {[](T& t) { return t.Make<TPozhGidr>(QStringLiteral("К-1")); }, 2, 115, false,
                    QStringLiteral("Не удалось найти данные по объекту Водопроводный колодец [Схема]")}},
            {QStringLiteral("TDrKolodecForm"),
                {[](T& t) { return t.Make<TDrainKolodec>(QStringLiteral("ПК-1")); }, 3, 1101, false,
                    QStringLiteral("Не удалось найти данные по объекту Перепадный колодец [Схема]")}},
            {QStringLiteral("TClearDatForm"),
                {[](T& t) { return t.Make<TDrainClear>(QStringLiteral("ОС-1")); }, 3, 1102, false,
                    QStringLiteral("Не удалось найти данные (Схема)")}},
            {QStringLiteral("TPNSDatForm"),
                {[](T& t) { return t.Make<TPNS>(QStringLiteral("ПНС-1")); }, 0, 703, true,
                    QStringLiteral("Не удалось найти данные по ПНС (Схема)")}},
            {QStringLiteral("THydroRezervWhaterForm"),
                {[](T& t) { return t.Make<TReservuar>(QStringLiteral("РЧВ-1")); }, 2, 704, true,
                    QStringLiteral("Не удалось найти данные по Резервуар (Схема)")}},
            {QStringLiteral("TGeoLabDatForm"),
                {[](T& t) { return t.Make<TGeoLabel>(QStringLiteral("12,5")); }, 0, 500, false, {}}},
            {QStringLiteral("TKadastrDatForm"),
                {[](T& t) { return t.Make<TKadastrObj>(QStringLiteral("КУ-1")); }, 0, 600, false, {}}},
        };
        return m;
    }

protected:
    void SetUp() override
    {
        OpenInModel1(passport_test::kUser, passport_test::kNetwork);
        // The server learns the model the client works in as the real program tells it, so
        // that a source named by its network is made in that model.
        int model = ActiveObjectId;
        ServerCalls::SaveUserParams(*Dm->SConnection1, 1, model);
        ParamSet.CheckNames = false;
        fPrevious = SetDialogAnswerer([this](const TDialogEvent& e) { return Answer(e); });
    }
    void TearDown() override
    {
        SetDialogAnswerer(fPrevious);
        ParamSet.CheckNames = false;
        ActiveNetwork.Base = 0;
        ReadOnlyMode = false;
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
            // Another modal form (a passport's own dialog) goes to the test when it takes it.
            if (OnDialog && e.Dialog && OnDialog(*e.Dialog))
                return TDialogAnswer::Reject();
        }
        Boxes << e.Text;
        if (!Answers.isEmpty())
            return Answers.takeFirst();
        return TDialogAnswer::OK();
    }

    // The passport kind the test works on.
    void Use(const QString& key) { fKey = key; }
    const QString& Key() const { return fKey; }
    const TPassportDecl& Decl() const { return *FindElementPassport(fKey); }
    const passport_test::TOpener& Opener() const { return Openers().at(fKey); }

    // The object of the passport, stored, with its passport data ready.
    TSchemObject* Object()
    {
        const passport_test::TOpener& o = Opener();
        ActiveNetwork.Base = o.Base;
        TSchemObject* obj = o.Make(*this);
        if (o.Source)
            GiveRegime(obj->Id());
        fObjects.emplace_back(obj);
        // A new object's first save may ask for its passport before the service is there.
        Boxes.clear();
        return obj;
    }

    // A boiler house on the heat network with its regime there, for a user with every rule of
    // its passport.
    TKotel* MakeBoilerHouse(const QString& cap)
    {
        for (const char* rule : {"Kot_Dat_Tehn", "Kot_Dat_DopInfo", "Kot_Dat_Nas", "Kot_Dat_Kotlu", "Kot_Dat_Ras"})
            fServer.SetAccess(passport_test::kRole, QString::fromLatin1(rule), 2);
        LoadAccessRules();
        ActiveNetwork.Base = 0;
        auto* kotel = static_cast<TKotel*>(Make<TKotel>(cap));
        GiveRegime(kotel->Id());
        Boxes.clear();
        return kotel;
    }

    // The source's regime on the network: its head and flow row there.
    void GiveRegime(int id)
    {
        Dm->SConnection1->Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(id), passport_test::kNetwork, 1});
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
            fServer.SetAccess(passport_test::kRole, r, level);
        LoadAccessRules();
    }

    void SetRule(const QString& rule, int level)
    {
        fServer.SetAccess(passport_test::kRole, rule, level);
        LoadAccessRules();
    }

    // The declaration of a control of the passport.
    const TControlDecl& Control(const QString& name) const
    {
        for (const TControlDecl& c : Decl().Controls)
            if (c.Name == name)
                return c;
        ADD_FAILURE() << "no control " << S(name);
        static const TControlDecl none;
        return none;
    }

    static void Type(TPassportForm& f, const QString& name, const QString& text)
    {
        QWidget* w = f.Control(name);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->clear();
            // Key by key, as typed; letters beyond ASCII have no key code of their own.
            for (const QChar ch : text)
                QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            m->setPlainText(text);
        } else {
            ADD_FAILURE() << "not a text control: " << S(name);
        }
    }

    // Chooses an item of a list as the user does: the pop-up's choice reports itself.
    static void Choose(TPassportForm& f, const QString& name, int index)
    {
        QComboBox* cb = f.Combo(name);
        ASSERT_TRUE(cb) << S(name);
        cb->setCurrentIndex(index);
        emit cb->activated(index);
    }

    static void Click(TPassportForm& f, const QString& name)
    {
        QWidget* w = f.Control(name);
        ASSERT_TRUE(w) << S(name);
        // The form is laid out as on the screen, so that the press lands inside the control.
        f.layout()->activate();
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
    }

    // The values the opening code prepares for the object, read in its data set.
    QVariant Stored(TSchemObject* obj, TPassSet set, const QString& field)
    {
        const passport_test::TOpener& o = Opener();
        for (TPassSet s :
            {TPassSet::Schema, TPassSet::PotrInfo, TPassSet::PotrSystem, TPassSet::Uchastki, TPassSet::UchInfo})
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

    // Writes passport values of the object as another client would, one whose role may write
    // every field (the test's role keeps its rules).
    void StoreValues(TSchemObject* obj, TPassSet set, const std::map<QString, QVariant>& values)
    {
        const QString role = QString::number(passport_test::kRole);
        const QStringList held =
            fServer.SqlRows(QStringLiteral("SELECT ObjName, AccessType FROM access_rules WHERE RoleId = ") + role);
        ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE access_rules SET AccessType = 2 WHERE RoleId = ") + role));
        StoreValuesAsHeld(obj, set, values);
        for (const QString& r : held)
            ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE access_rules SET AccessType = %1 WHERE RoleId = %2 AND "
                                                   "ObjName = '%3'")
                                        .arg(r.section(QLatin1Char('|'), 1), role, r.section(QLatin1Char('|'), 0, 0))));
    }
    void StoreValuesAsHeld(TSchemObject* obj, TPassSet set, const std::map<QString, QVariant>& values)
    {
        const passport_test::TOpener& o = Opener();
        int id = obj->Id();
        int second = o.Code == 704 ? ActiveNetwork.Id : ActiveObjectId;
        int kontur = kRowKontur;
        TClientDataSet& ds = PassSet(set);
        ds.Close();
        TSchemObject::DoQuery(id, second, TArg::Ref(kontur), 0, o.Code);
        ds.Open();
        ASSERT_FALSE(ds.IsEmpty());
        ds.Edit();
        for (const auto& [field, v] : values)
            ds.FieldByName(field)->SetValue(v);
        ds.Post();
        ASSERT_EQ(ds.ApplyUpdates(-1), 0);
        ds.Close();
    }

    int Shown = 0;
    QStringList Boxes;
    QList<TDialogAnswer> Answers;
    std::function<void(TPassportForm&)> OnForm;
    std::function<bool(QDialog&)> OnDialog; // true: taken

private:
    QString fKey;
    TDialogAnswerer fPrevious;
    std::vector<TObjPtr<TSchemObject>> fObjects;
};
