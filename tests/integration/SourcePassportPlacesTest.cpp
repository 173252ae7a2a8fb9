// The source-data grids and the passports read and write one value: for every column of every
// table kind of the grids, a value typed as the grid takes it (in the session's locale) and
// written as the grid writes it is what the object's passport reads, and a value the passport
// writes is what the grid lists. A column that no passport of its object shows is named.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "output/SelElements.h"
#include "passports/engine/PassportForm.h"
#include "schemdefs/SchemObjTypes.h"

#include "platform/core/LocaleDate.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "scheme/objects/SchemCalls.h"
#include "passports/engine/PassportCalls.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "sourcedata/model/ColTables.h"
#include "sourcedata/model/SourceCalls.h"
#include "sourcedata/model/TabValue.h"

#include <QDateTime>
#include <QHash>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// How an object's passport has its rows prepared, by the server table of the grid's kind: the
// opening codes of the passports (the heat-use systems' dialogs by their kind).
struct TPassportOpen
{
    enum TBy { System, WaterSystem, Building, Element };
    const char* Table;
    TBy By;
    int Code; // DoQuery's code
};
const TPassportOpen kOpeners[] = {{"ZavisimSource", TPassportOpen::System, 210},
    {"GVSparSource", TPassportOpen::System, 220}, {"VentNVSource", TPassportOpen::System, 240},
    {"VentVVSource", TPassportOpen::System, 250}, {"GVS2stupSource", TPassportOpen::System, 260},
    {"GVSposlZSOSource", TPassportOpen::System, 270}, {"GVSelevSource", TPassportOpen::System, 280},
    {"GVSpredZSOSource", TPassportOpen::System, 290}, {"NezavisimSource", TPassportOpen::System, 310},
    {"HVS_Source", TPassportOpen::WaterSystem, 320}, {"VvodInfo", TPassportOpen::Element, 201},
    {"BuildingInfo", TPassportOpen::Building, 201}, {"TkInfo", TPassportOpen::Element, 300},
    {"ZadInfo", TPassportOpen::Element, 110}, {"Schem", TPassportOpen::Element, 111},
    {"PipeProkladParams", TPassportOpen::Element, 100}, {"Pipes", TPassportOpen::Element, 100}};

const TPassportOpen* OpenerOf(const QString& table)
{
    for (const TPassportOpen& o : kOpeners)
        if (table == QLatin1String(o.Table))
            return &o;
    return nullptr;
}

// A grid's row of one object: the group it was listed under, the record a write names and the
// element.
struct TGridRow
{
    int Group = 0;
    int Record = 0;
    int Element = 0;
};

// The pipelines' grid lists and writes through calls of its own.
bool IsPipeKind(int kind)
{
    return kind >= 200 && kind < 1000;
}

class SourcePassportPlacesTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        fParams = ParamSet;
        fMain = ShowActiveClient();
        ASSERT_NE(fMain, nullptr);
        ParamSet.Tables.EdIzm = 0;
        ParamSet.Tables.IspDiam = 0;
        fModel = ActiveObjectId;
        for (const QString& k :
            fServer.SqlRows(QStringLiteral("SELECT Id FROM konturs WHERE IdObject = %1 ORDER BY Id").arg(fModel)))
            fKonturs << k.toInt();
    }
    void TearDown() override
    {
        ParamSet = fParams;
        TDemoClientTest::TearDown();
    }

    static TDm& Data() { return *RequireDataModule(); }

    // The kind's rows as the grid lists them for a contour (the pipes of the network whose kind
    // the table is); the first contour that has some.
    std::optional<TGridRow> FirstRow(int kind, int& network)
    {
        TClientDataSet& ds = *Data().cdsDop;
        for (int kontur : fKonturs) {
            ds.Close();
            int group = kontur;
            if (IsPipeKind(kind)) {
                const int base = kind == 201 ? 2 : kind == 202 ? 3 : 0;
                network =
                    fServer
                        .SqlRows(QStringLiteral("SELECT Id FROM network_types WHERE IdBase = %1 ORDER BY Id").arg(base))
                        .value(0)
                        .toInt();
                int diam = 0;
                SourceCalls::PipeList(network, group, 0, base, diam);
            } else {
                network = 1;
                int k = kind;
                SourceCalls::SourceList(network, group, 0, k);
            }
            ds.Open();
            if (!ds.IsEmpty()) {
                TGridRow r {kontur, ds.FieldByName(QStringLiteral("IdSys"))->AsInteger(),
                    ds.FieldByName(QStringLiteral("ElId"))->AsInteger()};
                ds.Close();
                return r;
            }
        }
        ds.Close();
        return std::nullopt;
    }

    // A heat-use system of the kind's table installed as the passport's panel installs it, on
    // the model's first consumer (a CTP for the CTP kinds): the demo town has no system of
    // some kinds. False when the kind is no system's.
    bool InstallSystem(int kind, const QString& table)
    {
        const TPassportOpen* o = OpenerOf(table);
        if (!o || o->By != TPassportOpen::System)
            return false;
        const int code = o->Code;
        const bool ctp = kind >= 10 && kind <= 90;
        const QStringList at = fServer
                                   .SqlRows(QStringLiteral("SELECT Id, IdKontur FROM scheme_rows WHERE IdObject = %1 "
                                                           "AND Tip = %2 AND IdKontur > 0 ORDER BY Id LIMIT 1")
                                                .arg(fModel)
                                                .arg(ctp ? 72 : 1))
                                   .value(0)
                                   .split(QLatin1Char('|'));
        if (at.size() != 2)
            return false;
        int model = fModel;
        PassportCalls::PotrSystem(at[0].toInt(), model, at[1].toInt(), code + 2);
        return true;
    }

    // The cell of the row's object as the grid lists it again.
    TTabValue Listed(int kind, const TGridRow& row, int network, const TColCapField& col)
    {
        TClientDataSet& ds = *Data().cdsDop;
        ds.Close();
        int group = row.Group;
        if (IsPipeKind(kind)) {
            int diam = 0;
            SourceCalls::PipeList(network, group, 0, kind == 201 ? 2 : kind == 202 ? 3 : 0, diam);
        } else {
            int k = kind;
            SourceCalls::SourceList(network, group, 0, k);
        }
        ds.Open();
        TTabValue v;
        InitTabValue(v, col);
        if (ds.Locate(QStringLiteral("IdSys"), row.Record))
            LoadTabValue(v, ds, col);
        ds.Close();
        return v;
    }

    // Written as the grid writes a cell: the record the server prepares for the column, the
    // field set, the record applied; false when the server refused it.
    bool GridWrite(int kind, const TGridRow& row, const TColCapField& col, const TTabValue& value)
    {
        TClientDataSet& ds = *Data().cdsDop;
        ds.Close();
        int model = fModel, group = row.Group, record = row.Record, k = kind;
        if (IsPipeKind(kind))
            SourceCalls::PipeRecord(model, group, record, ColFieldDescr(col));
        else
            SourceCalls::SourceRecord(model, group, record, k, ColFieldDescr(col));
        ds.Open();
        ds.Edit();
        WriteTabValueToField(ds, value, col);
        ds.Post();
        const bool written = ds.ApplyUpdates(-1) <= 0;
        ds.Close();
        return written;
    }

    // The passport's rows of the object prepared; the data sets they fill.
    QList<TClientDataSet*> OpenPassport(const QString& table, const TGridRow& row, int network)
    {
        TDm& dm = Data();
        const QList<TClientDataSet*> all = {
            dm.cdsPotrSystem, dm.cdsBuilding, dm.cdsUchInfo, dm.cdsUchastki, dm.cdsPotrInfo, dm.cdsSchema};
        for (TClientDataSet* s : all)
            s->Close();
        const TPassportOpen* o = OpenerOf(table);
        if (!o)
            return {};
        const int code = o->Code;
        int model = fModel;
        int kontur = row.Group;
        int id = row.Element;
        if (o->By == TPassportOpen::Building) {
            SchemCalls::DoQuery(TArg::Ref(id), model, TArg(kontur), 0, code);
            dm.cdsPotrInfo->Open();
            const int address = dm.cdsPotrInfo->FieldByName(QStringLiteral("IdAddr"))->AsInteger();
            dm.cdsPotrInfo->Close();
            dm.cdsSchema->Close();
            PassportCalls::BuildingRecord(address);
        } else if (o->By == TPassportOpen::WaterSystem) {
            PassportCalls::WaterSystem(row.Element, model, kontur, code);
        } else if (o->By == TPassportOpen::System) {
            PassportCalls::PotrSystem(row.Element, model, kontur, code);
        } else {
            SchemCalls::DoQuery(
                TArg::Ref(id), model, TArg::Ref(kontur), code == 100 ? ParamSet.Tables.IspDiam + 10 : 0, code);
        }
        Q_UNUSED(network);
        // The data sets the passport reads, its object's own records before its scheme row.
        QList<TClientDataSet*> sets;
        if (o->By == TPassportOpen::Building)
            sets = {dm.cdsBuilding};
        else if (o->By != TPassportOpen::Element)
            sets = {dm.cdsPotrSystem};
        else if (code == 201)
            sets = {dm.cdsPotrInfo, dm.cdsSchema};
        else if (code == 300)
            sets = {dm.cdsUchInfo, dm.cdsSchema};
        else if (code == 100)
            sets = {dm.cdsUchInfo, dm.cdsUchastki, dm.cdsPotrInfo};
        else
            sets = {dm.cdsPotrInfo, dm.cdsUchastki, dm.cdsSchema};
        QList<TClientDataSet*> open;
        for (TClientDataSet* s : sets) {
            s->Open();
            if (!s->IsEmpty())
                open << s;
        }
        return open;
    }

    static TField* FieldIn(const QList<TClientDataSet*>& sets, const QString& name, TClientDataSet** in = nullptr)
    {
        for (TClientDataSet* s : sets)
            if (TField* f = s->FindField(name)) {
                if (in)
                    *in = s;
                return f;
            }
        return nullptr;
    }

    // The consumers the selection finds by the building's "Дата включения" between the days, over
    // every contour of the model: the statement the selection window makes for those bounds.
    QList<int> SelectedByDate(const QDate& from, const QDate& to)
    {
        TElement e(etPotr, ParamSet.Tables.EdIzm);
        bool offered = false;
        for (aValue& v : e.Values)
            if (v.aFieldCap == QLatin1String("DateVkl")) {
                v.inZapr = true;
                v.aDateMin = from;
                v.aDateMax = to;
                offered = true;
            }
        EXPECT_TRUE(offered);
        e.InZapr = true;
        QStringList konturs;
        for (int k : fKonturs)
            konturs << QString::number(k);
        const TSelContext c {fModel, ActiveNetwork.Id, ResUserId, konturs.join(QLatin1Char(','))};
        const QString statement =
            QStringLiteral("SET DATEFORMAT ymd\rINSERT StatTable (IdUser,OperDate,OperType) VALUES (%1,'%2',50001) ")
                .arg(UserId)
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd hh:mm:ss.zzz"))) +
            e.BuildSQL(c);
        TClientDataSet& ds = *Data().cdsDop;
        ds.Close();
        Data().SConnection1->Call(QStringLiteral("ClientQuery"), {statement});
        ds.Open();
        QList<int> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << ds.FieldByName(QStringLiteral("Id"))->AsInteger();
        ds.Close();
        return ids;
    }

    // What a column is given: the text typed into the grid (in the session's locale) and the
    // value its passport writes (numbers with a point, dates "yyyy-MM-dd"); a link's are the
    // last and the first entry of its lookup.
    std::pair<QString, QString> Samples(const TColCapField& col)
    {
        switch (col.fType) {
        case TFType::tpFloat:
            return {QLocale().toString(234.5), QStringLiteral("200.5")};
        case TFType::tpDate:
            return {TypedDateText(QDate(2015, 3, 14)), QStringLiteral("2016-04-15")};
        case TFType::tpBool:
            return {QStringLiteral("+"), QStringLiteral("0")};
        case TFType::tpString:
            return {QStringLiteral("1977"), QStringLiteral("1981")};
        case TFType::tpArrStr:
            return {QStringLiteral("1"), QStringLiteral("0")};
        case TFType::tpInt:
            return {QStringLiteral("37"), QStringLiteral("41")};
        case TFType::tpLink:
            break;
        }
        TClientDataSet& ds = *Data().cdsDop;
        ds.Close();
        SourceCalls::Lookup(col.LinkQuery);
        ds.Open();
        QStringList ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << ds.FieldByName(QStringLiteral("Id"))->AsString();
        ds.Close();
        return {ids.value(ids.size() - 1, QStringLiteral("0")), ids.value(0, QStringLiteral("0"))};
    }

    // The address id of a consumer, as the server keeps it.
    QString AddressOf(int consumer) const
    {
        return fServer.SqlRows(QStringLiteral("SELECT IdAddress FROM scheme_rows WHERE Id = %1").arg(consumer))
            .value(0);
    }

    // The page "Строение" of the house's passport: the edit's text as it opened, then typed over
    // with the text given (none: left) and OK.
    QString OnBuildingPage(TSchemObject* house, const QString& editName, const QString& typed)
    {
        QString shown;
        fClient.Boxes.OnModal = [&](QDialog& d) {
            auto* form = qobject_cast<TPassportForm*>(&d);
            if (!form)
                return;
            auto* tabs = form->findChild<QTabWidget*>();
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QStringLiteral("Строение"))
                    tabs->setCurrentIndex(i);
            QLineEdit* edit = form->Edit(editName);
            shown = edit->text();
            if (!typed.isNull()) {
                edit->setFocus();
                edit->selectAll();
                ui_test::TypeKeys(edit, typed);
            }
            QTest::keyClick(form, Qt::Key_Return, Qt::ControlModifier);
        };
        dynamic_cast<IObjInfo*>(house)->GetInfo();
        fClient.Boxes.OnModal = nullptr;
        return shown;
    }

    TMainCForm* fMain = nullptr;
    int fModel = 0;
    QList<int> fKonturs;
    TParamSet fParams;
};

// The locale's short date pattern with a two-digit year ("dd.MM.yy", "M/d/yy").
QString ShortYearPattern(const QLocale& l)
{
    return l.dateFormat(QLocale::ShortFormat).replace(QLatin1String("yyyy"), QLatin1String("yy"));
}

// A passport's field as the grid's cell type reads it: a number or date kept as text as what
// it stands for ("1234,5", "14.03.2015").
QString PassportValue(const TField& f, TFType type)
{
    if (type == TFType::tpDate) {
        if (f.DataType() == TValueType::DateTime)
            return f.IsNull() ? QString() : f.AsDateTime().toLocalTime().date().toString(Qt::ISODate);
        return QDate::fromString(f.AsString().trimmed(), QStringLiteral("dd.MM.yyyy")).toString(Qt::ISODate);
    }
    if (type == TFType::tpFloat) {
        if (f.DataType() == TValueType::WideString)
            return QString::number(QString(f.AsString()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
        return QString::number(f.AsFloat());
    }
    if (type == TFType::tpBool)
        return f.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    if (type == TFType::tpString)
        return f.AsString();
    return QString::number(f.DataType() == TValueType::WideString ? f.AsString().toInt() : f.AsInteger());
}

QString CellValue(const TTabValue& v, TFType type)
{
    switch (type) {
    case TFType::tpDate:
        return v.AsFloat() == 0.0 ? QString() : DaysToDateTime(v.AsFloat()).date().toString(Qt::ISODate);
    case TFType::tpFloat:
        return QString::number(v.AsFloat());
    case TFType::tpBool:
        return v.AsBool() ? QStringLiteral("1") : QStringLiteral("0");
    case TFType::tpString:
        return v.AsString();
    default:
        return QString::number(v.AsInt());
    }
}

// Sets a passport's field as its passport writes it: a number typed in the locale, a date kept
// as text in its one form.
void SetPassportValue(TField& f, TFType type, const QString& value)
{
    const bool text = f.DataType() == TValueType::WideString;
    switch (type) {
    case TFType::tpDate:
        if (text)
            f.SetAsString(QDate::fromString(value, Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy")));
        else
            f.SetAsDateTime(QDate::fromString(value, Qt::ISODate).startOfDay());
        return;
    case TFType::tpFloat:
        if (text)
            f.SetAsString(QLocale().toString(value.toDouble()));
        else
            f.SetAsFloat(value.toDouble());
        return;
    case TFType::tpBool:
        f.SetAsBoolean(value == QLatin1String("1"));
        return;
    case TFType::tpString:
        f.SetAsString(value);
        return;
    default:
        if (text)
            f.SetAsString(value);
        else
            f.SetAsInteger(value.toInt());
        return;
    }
}

} // namespace

TEST_F(SourcePassportPlacesTest, EveryGridColumnIsTheValueItsObjectsPassportShowsAndWrites)
{
    QStringList unshown;
    QStringList mismatches;
    int checked = 0;
    for (int kind : SourceTableKinds()) {
        TColsArr cols;
        GetColsArr(kind, cols);
        const QString table = KindTable(kind).Table;
        int network = 0;
        std::optional<TGridRow> row = FirstRow(kind, network);
        if (!row && InstallSystem(kind, table))
            row = FirstRow(kind, network);
        if (!row) {
            // Every kind has objects in the demo town but the cold-water consumers of a
            // heating network's grid: their table lists none there.
            EXPECT_EQ(S(table), "HVS_Source") << kind;
            continue;
        }
        for (const TColCapField& col : cols) {
            if (col.Field.isEmpty() || col.Access != 2)
                continue;
            const QString name = QStringLiteral("%1 %2.%3").arg(kind).arg(table, col.Field);
            SCOPED_TRACE(S(name));
            // The grid's value, typed in the session's locale, and the passport's.
            const auto [text, other] = Samples(col);
            TTabValue typed;
            InitTabValue(typed, col);
            try {
                SetTabValueFromText(typed, text, col, text);
            } catch (const ETabValueConvert& e) {
                ADD_FAILURE() << "the grid refuses " << S(e.Text);
                continue;
            }
            const QString want = CellValue(typed, col.fType);
            if (!GridWrite(kind, *row, col, typed)) {
                mismatches << QStringLiteral("%1: the grid's write refused").arg(name);
                continue;
            }
            ++checked;
            EXPECT_EQ(CellValue(Listed(kind, *row, network, col), col.fType), want) << "the grid again";

            QList<TClientDataSet*> sets;
            try {
                sets = OpenPassport(table, *row, network);
            } catch (const std::exception& e) {
                mismatches << QStringLiteral("%1: the passport's rows: %2").arg(name, QString::fromUtf8(e.what()));
                continue;
            }
            TClientDataSet* set = nullptr;
            TField* field = FieldIn(sets, col.Field, &set);
            if (!field) {
                unshown << name;
                continue;
            }
            if (PassportValue(*field, col.fType) != want)
                mismatches
                    << QStringLiteral("%1: grid %2, passport %3").arg(name, want, PassportValue(*field, col.fType));

            // Written by the passport, listed by the grid.
            if (other == want)
                continue;
            set->Edit();
            SetPassportValue(*field, col.fType, other);
            set->Post();
            EXPECT_LE(set->ApplyUpdates(-1), 0) << "the passport's write";
            for (TClientDataSet* s : sets)
                s->Close();
            const QString listed = CellValue(Listed(kind, *row, network, col), col.fType);
            const QString wanted = col.fType == TFType::tpFloat ? QString::number(other.toDouble()) : other;
            if (listed != wanted)
                mismatches << QStringLiteral("%1: passport %2, grid %3").arg(name, wanted, listed);
        }
    }
    EXPECT_GT(checked, 150);
    EXPECT_TRUE(mismatches.isEmpty()) << S(mismatches.join(QLatin1Char('\n')));
    // The columns whose value no passport of the object shows.
    EXPECT_EQ(S(unshown.join(QLatin1Char('\n'))), "");
}

// A building's "Дата включения" typed on its passport page with a two-digit year, or into the
// buildings' grid, in either locale, is stored as one day; the page shows it back in the
// session's locale and the selection's date bounds find it whatever the locale; a text that is
// no date is refused with a message and the day is kept.
TEST_F(SourcePassportPlacesTest, ABuildingsDateFromThePageOrTheGridIsOneDayTheSelectionFinds)
{
    const QLocale session;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(session); });
    TSchemObject* house = DemoHouseInView(fMain);
    ASSERT_NE(house, nullptr);
    const int id = house->Id();
    const QString address = AddressOf(id);
    ASSERT_GT(address.toInt(), 0);
    const auto stored = [&] {
        return fServer.SqlRows(QStringLiteral("SELECT DateVkl FROM buildings WHERE IdAddr = %1").arg(address)).value(0);
    };
    const auto onPage = [&](const QString& typed) {
        return OnBuildingPage(house, QStringLiteral("DateVvodEdit"), typed);
    };
    const auto foundInBothLocales = [&](const QDate& day) {
        for (const char* name : {"ru_RU", "en_US"}) {
            SCOPED_TRACE(name);
            QLocale::setDefault(QLocale(QLatin1String(name)));
            EXPECT_TRUE(SelectedByDate(day.addDays(-13), day.addDays(17)).contains(id));
            EXPECT_FALSE(SelectedByDate(day.addDays(1), day.addDays(40)).contains(id));
        }
    };

    const QDate days[] = {QDate(2015, 3, 14), QDate(2016, 4, 15)};
    int n = 0;
    for (const char* name : {"ru_RU", "en_US"}) {
        SCOPED_TRACE(name);
        const QLocale typing {QLatin1String(name)};
        const QDate day = days[n++];
        // On the page, with a two-digit year.
        QLocale::setDefault(typing);
        fClient.Boxes.Texts.clear();
        onPage(typing.toString(day, ShortYearPattern(typing)));
        EXPECT_EQ(fClient.Boxes.Texts, QStringList {QStringLiteral("Потребитель")});
        EXPECT_EQ(stored(), day.toString(QStringLiteral("dd.MM.yyyy")));
        foundInBothLocales(day);
        // Shown back in the pattern of the session's locale, whichever locale typed it.
        QLocale::setDefault(session);
        EXPECT_EQ(onPage(QString()), TypedDateText(day));
        EXPECT_EQ(stored(), day.toString(QStringLiteral("dd.MM.yyyy")));

        // In the grid of the buildings, as its date cell takes a typed date.
        QLocale::setDefault(typing);
        const QDate other = day.addYears(3);
        TColsArr cols;
        GetColsArr(1000, cols);
        const auto col = std::find_if(
            cols.begin(), cols.end(), [](const TColCapField& c) { return c.Field == QLatin1String("DateVkl"); });
        ASSERT_NE(col, cols.end());
        TTabValue cell;
        InitTabValue(cell, *col);
        const QString text = typing.toString(other, ShortYearPattern(typing));
        SetTabValueFromText(cell, text, *col, text);
        ASSERT_TRUE(GridWrite(1000, {house->IdKontur(), id, id}, *col, cell));
        EXPECT_EQ(stored(), other.toString(QStringLiteral("dd.MM.yyyy")));
        foundInBothLocales(other);
    }

    // A text that is no date in the locale: told, and the day kept.
    QLocale::setDefault(session);
    const QString before = stored();
    fClient.Boxes.Texts.clear();
    onPage(QStringLiteral("31.02.2015"));
    EXPECT_EQ(fClient.Boxes.Texts,
        (QStringList {QStringLiteral("Потребитель"),
            QStringLiteral("\"31.02.2015\" не является датой. Дата включения оставлена прежней.")}));
    EXPECT_EQ(stored(), before);
}

// A building's area typed on its passport page or into the buildings' grid, in either locale, is
// stored in one form ("3800.25", a whole area without a fraction); the page shows it back with
// the session's separator, and a text that is no number is refused with a message and the area
// kept. The number of people takes whole numbers only.
TEST_F(SourcePassportPlacesTest, ABuildingsAreaFromThePageOrTheGridIsOneStoredNumber)
{
    const QLocale session;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(session); });
    TSchemObject* house = DemoHouseInView(fMain);
    ASSERT_NE(house, nullptr);
    const int id = house->Id();
    const QString address = AddressOf(id);
    ASSERT_GT(address.toInt(), 0);
    const auto stored = [&](const char* field) {
        return fServer
            .SqlRows(QStringLiteral("SELECT %1 FROM buildings WHERE IdAddr = %2").arg(QLatin1String(field), address))
            .value(0);
    };
    TColsArr cols;
    GetColsArr(1000, cols);
    const auto col =
        std::find_if(cols.begin(), cols.end(), [](const TColCapField& c) { return c.Field == QLatin1String("Area"); });
    ASSERT_NE(col, cols.end());

    const struct
    {
        const char* Locale;
        double Page, Grid;
        const char* PageStored;
        const char* GridStored;
    } cases[] = {{"ru_RU", 3800.25, 1244, "3800.25", "1244"}, {"en_US", 512.5, 2077.75, "512.5", "2077.75"}};
    // A number as a person writes it in a locale: its decimal separator, no grouping.
    const auto written = [](double v, const QLocale& l) {
        return QString::number(v, 'g', 15).replace(QLatin1Char('.'), l.decimalPoint());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale);
        const QLocale typing {QLatin1String(c.Locale)};
        // On the page, as the locale writes it.
        QLocale::setDefault(typing);
        fClient.Boxes.Texts.clear();
        OnBuildingPage(house, QStringLiteral("AreaEdit"), written(c.Page, typing));
        EXPECT_EQ(fClient.Boxes.Texts, QStringList {QStringLiteral("Потребитель")});
        EXPECT_EQ(S(stored("Area")), c.PageStored);
        QLocale::setDefault(session);
        EXPECT_EQ(OnBuildingPage(house, QStringLiteral("AreaEdit"), QString()), written(c.Page, session));
        EXPECT_EQ(S(stored("Area")), c.PageStored) << "a page closed untouched keeps the stored form";

        // In the grid, as its cell takes the text typed in the locale.
        QLocale::setDefault(typing);
        TTabValue cell;
        InitTabValue(cell, *col);
        const QString text = written(c.Grid, typing);
        SetTabValueFromText(cell, text, *col, text);
        ASSERT_TRUE(GridWrite(1000, {house->IdKontur(), id, id}, *col, cell));
        EXPECT_EQ(S(stored("Area")), c.GridStored);
        QLocale::setDefault(session);
        EXPECT_EQ(OnBuildingPage(house, QStringLiteral("AreaEdit"), QString()), written(c.Grid, session));
    }

    // Texts that are no number of the field: told, and the value kept.
    const struct
    {
        const char* Edit;
        const char* Field;
        const char* Typed;
        const char* Message;
    } refused[] = {{"AreaEdit", "Area", "около 300",
                       "\"около 300\" не является числом. Значение \"Общая площадь\" "
                       "оставлено прежним."},
        {"NumPeopleEdit", "KolChel", "12,5",
            "\"12,5\" не является целым числом. Значение \"Кол. чел.\" оставлено прежним."}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Field);
        const QString before = stored(r.Field);
        fClient.Boxes.Texts.clear();
        OnBuildingPage(house, QString::fromLatin1(r.Edit), QString::fromUtf8(r.Typed));
        EXPECT_EQ(fClient.Boxes.Texts, (QStringList {QStringLiteral("Потребитель"), QString::fromUtf8(r.Message)}));
        EXPECT_EQ(stored(r.Field), before);
    }
}

namespace {

// A file of an older build that kept the grids' columns in tables "src_" + the grid's table:
// made with the sqlite3 program; false when that failed.
bool OlderFile(const QString& path)
{
    const qint64 connected = QDate(2010, 9, 1).startOfDay().toMSecsSinceEpoch();
    const QString sql = QStringLiteral(
        "CREATE TABLE scheme_rows (Id INTEGER PRIMARY KEY, IdObject INTEGER NOT NULL DEFAULT 0, Tip INTEGER NOT "
        "NULL DEFAULT 0, IdAddress INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO scheme_rows VALUES (12, 1, 1, 1), (14, 1, 1, 2), (16, 1, 1, 0), (30, 1, 3, 0), (40, 1, 10, 0), "
        "(60, 1, 2, 0);"
        "CREATE TABLE buildings (IdAddr INTEGER PRIMARY KEY, Prin INTEGER NOT NULL DEFAULT -1, Area TEXT NOT NULL "
        "DEFAULT '', KolChel TEXT NOT NULL DEFAULT '', DateVkl TEXT NOT NULL DEFAULT '');"
        "INSERT INTO buildings (IdAddr, Area, DateVkl) VALUES (1, '1244', '14.03.15'), (3, '', '3/14/2015'), "
        "(4, '', 'около 1990');"
        "CREATE TABLE tk_info (IdTKam INTEGER PRIMARY KEY, Dlina REAL NOT NULL DEFAULT 0);"
        "INSERT INTO tk_info VALUES (30, 2.5);"
        "CREATE TABLE potr_systems (Id INTEGER PRIMARY KEY, IdPotr INTEGER NOT NULL, SysType INTEGER NOT NULL "
        "DEFAULT 0);"
        "INSERT INTO potr_systems VALUES (50, 12, 1);"
        "CREATE TABLE src_BuildingInfo (Id INTEGER PRIMARY KEY, Area REAL NOT NULL DEFAULT 0, KolChel INTEGER NOT "
        "NULL DEFAULT 0, DateVkl INTEGER);"
        "INSERT INTO src_BuildingInfo VALUES (12, 2000.5, 33, %1), (14, 777, 5, NULL), (16, 5, 5, NULL);"
        "CREATE TABLE src_TkInfo (Id INTEGER PRIMARY KEY, Dlina REAL NOT NULL DEFAULT 0, Shirina REAL NOT NULL "
        "DEFAULT 0);"
        "INSERT INTO src_TkInfo VALUES (30, 9, 1.2);"
        "CREATE TABLE src_ZavisimSource (Id INTEGER PRIMARY KEY, Kol INTEGER NOT NULL DEFAULT 0, Diam REAL NOT "
        "NULL DEFAULT 0);"
        "INSERT INTO src_ZavisimSource VALUES (50, 2, 6.5);"
        "CREATE TABLE src_Pipes (Id INTEGER PRIMARY KEY, StepP INTEGER NOT NULL DEFAULT 0, UDiamP REAL NOT NULL "
        "DEFAULT 0);"
        "INSERT INTO src_Pipes VALUES (40, 1, 0), (60, 1, 100);")
                            .arg(connected);
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {path, sql});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// What an older file kept in its "src_" tables is carried, as devserver starts, to the tables
// the passports keep where those hold nothing for the object, and the carried columns go; the
// building dates it kept in other forms of a day are put into the one form, a text that is no
// date is kept.
TEST(SourcePlacesUpgradeTest, TheOlderSourceColumnsAreCarriedWhereThePassportHoldsNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("older.db"));
    ASSERT_TRUE(OlderFile(file));
    TDevServer server(TDevServer::TOptions {}, file);
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT IdAddr, Area, KolChel, DateVkl FROM buildings ORDER BY IdAddr")),
        (QStringList {QStringLiteral("1|1244|33|14.03.2015"), QStringLiteral("2|777|5|"),
            QStringLiteral("3|||14.03.2015"), QStringLiteral("4|||около 1990")}));
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT Dlina, Shirina FROM tk_info WHERE IdTKam = 30")),
        QStringList {QStringLiteral("2.5|1.2")});
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT Kol, Diam FROM potr_systems WHERE Id = 50")),
        QStringList {QStringLiteral("2.0|6.5")});
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT StepP FROM valve_params WHERE IdValve = 40")),
        QStringList {QStringLiteral("1.0")});
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT StepP FROM section_passport WHERE IdSection = 60")),
        QStringList {QStringLiteral("1")});
    // Only what no passport keeps stays.
    EXPECT_EQ(server.SqlRows(QStringLiteral(
                  "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'src%' ORDER BY name")),
        (QStringList {QStringLiteral("src_PipeProkladParams"), QStringLiteral("src_Pipes")}));
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT name FROM pragma_table_info('src_Pipes') ORDER BY cid")),
        (QStringList {QStringLiteral("Id"), QStringLiteral("UDiamP"), QStringLiteral("UDiamO")}));
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT UDiamP FROM src_Pipes WHERE Id = 60")),
        QStringList {QStringLiteral("100.0")});
}

// An older file that kept a building's plot by consumer beside the building record's, wells and
// sources' records with kinds outside their lists, and the buildings' numbers as typed: as
// devserver starts, each value comes to its one place and form.
TEST(SourcePlacesUpgradeTest, PlotsKindsAndNumbersOfAnOlderFileComeIntoStep)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("older.db"));
    const QString sql = QStringLiteral(
        "CREATE TABLE scheme_rows (Id INTEGER PRIMARY KEY, IdObject INTEGER NOT NULL DEFAULT 0, Tip INTEGER NOT "
        "NULL DEFAULT 0, IdAddress INTEGER NOT NULL DEFAULT 0, Vid INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO scheme_rows (Id, IdObject, Tip, IdAddress, Vid) VALUES (12, 1, 1, 1, 0), (14, 1, 1, 2, 0), "
        "(16, 1, 1, 0, 0), (18, 1, 1, 3, 0), (900, 1, 60, 0, 0), (901, 1, 60, 0, 0), (70, 1, 15, 0, 0), "
        "(71, 1, 15, 0, 0), (72, 1, 15, 0, 3), (73, 1, 15, 0, 2), (80, 1, 71, 0, 0);"
        "CREATE TABLE buildings (IdAddr INTEGER PRIMARY KEY, Kadastr INTEGER NOT NULL DEFAULT 0, Area TEXT NOT NULL "
        "DEFAULT '', KolChel TEXT NOT NULL DEFAULT '', Obem TEXT NOT NULL DEFAULT '');"
        "INSERT INTO buildings (IdAddr, Kadastr, Area, KolChel, Obem) VALUES (1, 0, '3800,25', '12.0', 'много'), "
        "(2, 901, ' 1244.0 ', '', '');"
        "CREATE TABLE building_kadastr (IdPotr INTEGER PRIMARY KEY, IdKadastr INTEGER NOT NULL);"
        "INSERT INTO building_kadastr VALUES (12, 900), (14, 900), (16, 901), (18, 900);"
        "CREATE TABLE equip_params (IdElem INTEGER PRIMARY KEY, Tip INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO equip_params VALUES (71, 2), (72, 0);"
        "CREATE TABLE directories (Kind TEXT NOT NULL, Id INTEGER NOT NULL, Cap TEXT NOT NULL DEFAULT '', "
        "PRIMARY KEY (Kind, Id));"
        "INSERT INTO directories VALUES ('TipSetei', 2, 'Распределительная'), ('TipSetei', 3, 'Квартальная');"
        "CREATE TABLE istok_networks (IdIstok INTEGER NOT NULL, IdNetwork INTEGER NOT NULL, TipSetei INTEGER NOT "
        "NULL DEFAULT 0, PRIMARY KEY (IdIstok, IdNetwork));"
        "INSERT INTO istok_networks VALUES (80, 1, 0), (80, 2, 3), (80, 3, 7);");
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {file, sql});
    ASSERT_TRUE(p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0);
    TDevServer server(TDevServer::TOptions {}, file);
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();
    // The plot lives in the building record: one named there stays, one kept by consumer comes to
    // the record of its address (a new record where the address had none), none without one.
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT IdAddr, Kadastr FROM buildings ORDER BY IdAddr")),
        (QStringList {QStringLiteral("1|900"), QStringLiteral("2|901"), QStringLiteral("3|900")}));
    EXPECT_TRUE(
        server.SqlRows(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'building_kadastr'")).isEmpty());
    // A well's kind: the scheme row's where it is one of the list, else its record's, else a
    // plain well; the record follows.
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT r.Id, r.Vid, p.Tip FROM scheme_rows r LEFT JOIN equip_params p "
                                            "ON p.IdElem = r.Id WHERE r.Tip = 15 ORDER BY r.Id")),
        (QStringList {
            QStringLiteral("70|1|"), QStringLiteral("71|3|2"), QStringLiteral("72|3|2"), QStringLiteral("73|2|")}));
    // A source's kind of network outside the list becomes the list's first.
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT IdNetwork, TipSetei FROM istok_networks ORDER BY IdNetwork")),
        (QStringList {QStringLiteral("1|2"), QStringLiteral("2|3"), QStringLiteral("3|2")}));
    // The numbers in their one form; a text that is none stays.
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT IdAddr, Area, KolChel, Obem FROM buildings ORDER BY IdAddr")),
        (QStringList {QStringLiteral("1|3800.25|12|много"), QStringLiteral("2|1244||"), QStringLiteral("3|||")}));
    // And so stays a number anyone writes.
    ASSERT_TRUE(server.Sql(QStringLiteral("UPDATE buildings SET Area = 1500.0, Obem = '12,5' WHERE IdAddr = 3")));
    EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT Area, Obem FROM buildings WHERE IdAddr = 3")),
        QStringList {QStringLiteral("1500|12.5")});
}

} // namespace
