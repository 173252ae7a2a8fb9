// The dependent-heating result table with a hundred thousand (and a million) consumers of one
// source: the rows of the data set into the table's tree (names, numbers, filters, totals), and
// one sort of the pipe table by a column; the same table of a hundred thousand (and a million)
// consumers of a generated town's source and the sources it feeds, filled from the request to the server
// (the answers read, the tree built, the totals written), as "Обновить" does it; the wastewater pipe table of a hundred
// thousand sections, which must fill in under 2 s; the throttle-device table of dependent heating with fifty thousand
// inputs filled and every cell's text formatted. What a fill adds to the server's answer. The
// table asks the server only for the fields its rows take.

#include "BenchMain.h"
#include "BenchTown.h"
#include "calc/results/ResultCalls.h"
#include "calc/results/ResultTableForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>

#include <memory>

namespace {

TDataPacket Consumers(int count)
{
    TDataPacket p;
    for (const char* f : {"Id", "Tip"})
        p.Fields.append({QLatin1String(f), TValueType::Int32});
    for (const char* f : {"Cod", "Structure", "VvodNumber", "Block", "Number", "StreetCap", "NaznCap"})
        p.Fields.append({QLatin1String(f), TValueType::WideString});
    const char* numbers[] = {"Rashod_R", "Rashod_P", "Rashod_F", "KoefSm", "Temper", "Temp_f", "TempVhod_P",
        "TempVhod_F", "TVoda_P", "TVoda_F", "Napor", "NaporPK", "NaporOK", "Nagr", "Nagr_p", "Nagr_f"};
    for (const char* f : numbers)
        p.Fields.append({QLatin1String(f), TValueType::Double});
    p.Rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        TRow r {i + 1, 1, i % 3 == 0 ? QString() : QStringLiteral("Дом %1").arg(i), QString(), QStringLiteral("1"),
            QString(), QString::number(i % 200), QStringLiteral("ул. Ленина"), QStringLiteral("Жилой дом")};
        for (int f = 0; f < int(std::size(numbers)); ++f)
            r.append(double((i * 7919 + f * 31) % 1000) / 10.0);
        p.Rows.append(std::move(r));
    }
    return p;
}

void Fill(benchmark::State& state)
{
    auto dm = std::make_unique<TDm>();
    Dm = dm.get();
    Dm->cdsPotrSystem->LoadPacket(Consumers(int(state.range(0))));
    TResultTableForm w(*FindResTableDecl(QStringLiteral("TPotrResForm")), nullptr);
    std::vector<double> totals(w.Decl().Totals.size());
    for (auto _ : state) {
        w.Model().BeginBuild();
        w.Model().Clear();
        const int top = w.Model().AddSource(1, QStringLiteral("Котельная"));
        w.FillRows(*Dm->cdsPotrSystem, top, -1, totals);
        w.Model().EndBuild();
    }
    state.counters["rows"] = double(w.Model().NodeCount());
    Dm = nullptr;
}
BENCHMARK(Fill)
    ->Arg(BenchSize(100000, 500))
    ->Arg(BenchSize(1000000, 500))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

TDataPacket DrainPipes(int count)
{
    TDataPacket p;
    for (const char* f : {"Id", "Id2D", "UchType", "SchemID_NU", "Tip_NU", "SchemID_KU", "Tip_KU"})
        p.Fields.append({QLatin1String(f), TValueType::Int32});
    for (const char* f : {"Nusel", "Kusel", "Cod_NU", "ShortCap_NU", "Number_NU", "Block_NU", "VvodNumber_NU",
             "Structure_NU", "Cod_KU", "ShortCap_KU", "Number_KU", "Block_KU", "VvodNumber_KU", "Structure_KU"})
        p.Fields.append({QLatin1String(f), TValueType::WideString});
    const char* numbers[] = {"DlinaP", "UDiamP", "SherP", "Uklon", "Rashod", "Velocity", "HD", "Poteri", "StepP"};
    for (const char* f : numbers)
        p.Fields.append({QLatin1String(f), TValueType::Double});
    p.Rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        TRow r {i + 1, i + 1, i % 2, i, 101, i + 1, 101, QString::number(i), QString::number(i + 1),
            QStringLiteral("КК-%1").arg(i), QString(), QString(), QString(), QString(), QString(),
            QStringLiteral("КК-%1").arg(i + 1), QString(), QString(), QString(), QString(), QString()};
        for (int f = 0; f < int(std::size(numbers)); ++f)
            r.append(double((i * 7919 + f * 31) % 1000) / 10.0);
        p.Rows.append(std::move(r));
    }
    return p;
}

void DrainPipeFill(benchmark::State& state)
{
    auto dm = std::make_unique<TDm>();
    Dm = dm.get();
    Dm->cdsSchema->LoadPacket(DrainPipes(BenchSize(100000, 500)));
    TResultTableForm w(*FindResTableDecl(QStringLiteral("TUchResDrainForm")), nullptr);
    std::vector<double> totals(w.Decl().Totals.size());
    for (auto _ : state) {
        w.Model().BeginBuild();
        w.Model().Clear();
        const int top = w.Model().AddSource(1, QStringLiteral("Очистные сооружения"));
        w.FillRows(*Dm->cdsSchema, top, -1, totals);
        w.Model().EndBuild();
    }
    state.counters["rows"] = double(w.Model().NodeCount());
    Dm = nullptr;
}
BENCHMARK(DrainPipeFill)->Unit(benchmark::kMillisecond)->Iterations(1);

void SortByColumn(benchmark::State& state)
{
    auto dm = std::make_unique<TDm>();
    Dm = dm.get();
    Dm->cdsPotrSystem->LoadPacket(Consumers(BenchSize(100000, 500)));
    TResultTableForm w(*FindResTableDecl(QStringLiteral("TPotrResForm")), nullptr);
    std::vector<double> totals(w.Decl().Totals.size());
    w.Model().BeginBuild();
    const int top = w.Model().AddSource(1, QStringLiteral("Котельная"));
    w.FillRows(*Dm->cdsPotrSystem, top, -1, totals);
    w.Model().EndBuild();
    bool up = false;
    for (auto _ : state) {
        w.Model().SortBy(4, up ? Qt::AscendingOrder : Qt::DescendingOrder);
        up = !up;
    }
    Dm = nullptr;
}
BENCHMARK(SortByColumn)->Unit(benchmark::kMillisecond);

TBenchTown Town;
int TownRows = 0;

// The generated town with that many heated consumers fed by its first boiler house, their
// dependent heating's results stored as a run would store them. A town has about 0.28 heated
// consumers per element: 100 000 of them are in a town of 500 000 elements, a million in one of
// 3 600 000. One town is open at a time.
void ArrangeTown(int rows)
{
    if (Town.Server && TownRows == rows)
        return;
    if (Town.Server)
        Town.Close();
    UseBuiltDevServer();
    Town.Open(
        GeneratedTownDb(QStringLiteral("town"), BenchSize(rows <= 100'000 ? 500'000 : 3'600'000, kSmokeTownElements)));
    TownRows = rows;
    const QString source =
        Town.Server->SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 71 ORDER BY Id LIMIT 1")).value(0);
    if (source.isEmpty() ||
        !Town.Server->Sql(QStringLiteral("DELETE FROM calc_systems; INSERT INTO calc_systems (IdSystem, IdPotr, "
                                         "SysType, IdIstok, IdNetwork, Rashod_R, Rashod_P, Rashod_F, Nagr_R, "
                                         "Nagr_P, Nagr_F) SELECT Id, IdPotr, 1, %1, 1, 10 + Id % 7, 10 + Id % 7, "
                                         "9 + Id % 5, 40 + Id % 9, 40 + Id % 9, 38 + Id % 11 FROM potr_systems "
                                         "WHERE SysType = 1 ORDER BY Id LIMIT %2")
                              .arg(source)
                              .arg(rows))) {
        fprintf(stderr, "the town's results were not arranged\n");
        std::exit(1);
    }
    ActiveIstok = {source.toInt(), QStringLiteral("Котельная"), obKotel};
    ActiveNetwork = {1, 0, QStringLiteral("Отопление")};
}

void FillFromTheRequest(benchmark::State& state)
{
    ArrangeTown(int(state.range(0)));
    TResultTableForm w(*FindResTableDecl(QStringLiteral("TPotrResForm")), nullptr);
    if (auto* fed = w.findChild<QCheckBox*>(QStringLiteral("SubIstsCBox")))
        fed->setChecked(true);
    for (auto _ : state)
        w.UpdateGrid(-1);
    state.counters["rows"] = double(w.Model().NodeCount());
}
BENCHMARK(FillFromTheRequest)
    ->Arg(BenchSize(100000, 500))
    ->Arg(BenchSize(1000000, 500))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Its server part: the request of the one source and the answer read into the data set, of the
// fields the table reads.
void RequestOnly(benchmark::State& state)
{
    ArrangeTown(int(state.range(0)));
    const QStringList fields = ResQueryFields(*FindResTableDecl(QStringLiteral("TPotrResForm")), 1);
    int rows = 0;
    for (auto _ : state) {
        Dm->cdsPotrSystem->Close();
        int network = 1, source = ActiveIstok.Id, none = 0;
        ResultCalls::DoQuery(*Dm->SConnection1, 0, network, source, none, 1001);
        Dm->cdsPotrSystem->LoadTable(Dm->SConnection1->OpenTable(QStringLiteral("dspPotrSystem"), fields));
        rows = Dm->cdsPotrSystem->RecordCount();
        Dm->cdsPotrSystem->Close();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(RequestOnly)
    ->Arg(BenchSize(100000, 500))
    ->Arg(BenchSize(1000000, 500))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

TDataPacket Throttles(int count)
{
    TDataPacket p;
    for (const char* f : {"IdObj", "Tip", "NumElev_n", "Kol_n"})
        p.Fields.append({QLatin1String(f), TValueType::Int32});
    for (const char* f : {"Cod", "Structure", "VvodNumber", "Block", "Number", "StreetCap", "NaznCap"})
        p.Fields.append({QLatin1String(f), TValueType::WideString});
    const char* numbers[] = {"NaVvode", "NaporPodpor", "DiamKam_n", "Soplo_n", "KoefSm_n", "NaporSoplo", "Diam_n",
        "NaporSh", "DiamPodpor_N"};
    for (const char* f : numbers)
        p.Fields.append({QLatin1String(f), TValueType::Double});
    p.Rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        TRow r {i + 1, 1, i % 7, i % 5, i % 3 == 0 ? QString() : QStringLiteral("Дом %1").arg(i), QString(),
            QStringLiteral("1"), QString(), QString::number(i % 200), QStringLiteral("ул. Ленина"),
            QStringLiteral("Жилой дом")};
        for (int f = 0; f < int(std::size(numbers)); ++f)
            r.append(double((i * 7919 + f * 31) % 1000) / 10.0 - (f == 4 ? 20 : 0));
        p.Rows.append(std::move(r));
    }
    return p;
}

void FillThrottles(benchmark::State& state)
{
    auto dm = std::make_unique<TDm>();
    Dm = dm.get();
    Dm->cdsSpisok->LoadPacket(Throttles(int(state.range(0))));
    TResultTableForm w(*FindResTableDecl(QStringLiteral("TDrosselElevForm")), nullptr);
    std::vector<double> totals;
    qsizetype chars = 0;
    for (auto _ : state) {
        w.Model().BeginBuild();
        w.Model().Clear();
        const int top = w.Model().AddSource(1, QStringLiteral("Котельная"));
        w.FillRows(*Dm->cdsSpisok, top, -1, totals);
        w.Model().EndBuild();
        for (int node = 0; node < w.Model().NodeCount(); ++node)
            for (int c = 0; c < w.Model().columnCount(); ++c)
                chars += w.Model().CellText(node, c).size();
    }
    benchmark::DoNotOptimize(chars);
    state.counters["rows"] = double(w.Model().NodeCount());
    Dm = nullptr;
}
BENCHMARK(FillThrottles)->Arg(BenchSize(50000, 500))->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv, [] {
        if (Town.Server)
            Town.Close();
    });
}
