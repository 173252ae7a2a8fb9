// The address picker and the address book on a generated town with 20 000 more streets in a
// city of their own, one of them with 2 000 houses: the picker's search over all the streets
// with its list filled in (the houses' street found and its addresses listed), and the book's
// addresses of the large street loaded again as "Обновить" loads them. The town's size comes
// from VD_BENCH_TOWN (elements, 20000 unless set). Printed, not asserted.

#include "BenchMain.h"
#include "BenchTown.h"

#include "passports/addresses/AddressCalls.h"
#include "passports/addresses/AddressesForm.h"
#include "passports/addresses/GetAddressForm.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

namespace {

TBenchTown gTown;
int gElements = 20000;
constexpr int kCity = 900;
constexpr int kFirstStreet = 100000;
const int kStreets = BenchSize(20000, 500);
const int kHouses = BenchSize(2000, 100);

void Setup()
{
    if (gTown.Server)
        return;
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-address-town"), gElements));
    gTown.Server->Sql(
        QStringLiteral("DELETE FROM street_places WHERE IdCity = %1; DELETE FROM directories WHERE Kind = 'Streets' "
                       "AND Id >= %2; DELETE FROM addresses WHERE IdStreet = %2; "
                       "INSERT OR IGNORE INTO cities (Id, Caption) VALUES (%1, 'Мегаполис'); "
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %3 - 1) "
                       "INSERT INTO directories (Kind, Id, Cap) SELECT 'Streets', %2 + i, 'Улица номер ' || i FROM n; "
                       "INSERT INTO street_places (Id, IdCity, IdType, ShortCap) SELECT Id, %1, 1, Cap FROM "
                       "directories WHERE Kind = 'Streets' AND Id >= %2; "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %4) "
                       "INSERT INTO addresses (ShortCap, Cap, Number, Block, Structure, IdStreet) "
                       "SELECT 'ул. номер 0', 'улица номер 0', i, '', '', %2 FROM n; "
                       // The book opens on the city of the model, else on the first city.
                       "UPDATE models SET IdCity = %1; DELETE FROM cities WHERE Id <> %1;")
            .arg(kCity)
            .arg(kFirstStreet)
            .arg(kStreets)
            .arg(kHouses));
}

// The picker's search: the streets holding "номер 1" (about 1 100 of them) listed and the first
// one's addresses filled in.
void BM_PickerSearch(benchmark::State& state)
{
    Setup();
    TGetAddressForm picker;
    picker.AddressID = -1;
    picker.NowStreet = kFirstStreet;
    auto* search = picker.findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
    search->setText(QStringLiteral("номер 1"));
    for (auto _ : state)
        picker.FillStreets();
    state.counters["streets"] = kStreets;
}
BENCHMARK(BM_PickerSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(5, 2));

// The server's part of the search alone: the streets holding the text, read into cdsDop.
void BM_StreetSearchCall(benchmark::State& state)
{
    Setup();
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    for (auto _ : state) {
        dop.Close();
        AddressCalls::FoundStreets(QStringLiteral("номер 1"));
        dop.Open();
        benchmark::DoNotOptimize(dop.RecordCount());
        dop.Close();
    }
}
BENCHMARK(BM_StreetSearchCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(5, 2));

// The picker's list of all streets with the large street's 2 000 addresses filled in.
void BM_PickerAllStreets(benchmark::State& state)
{
    Setup();
    TGetAddressForm picker;
    picker.AddressID = -1;
    picker.NowStreet = kFirstStreet;
    for (auto _ : state)
        picker.FillStreets();
}
BENCHMARK(BM_PickerAllStreets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(5, 2));

// The book's addresses of the large street loaded again.
void BM_BookStreetAddresses(benchmark::State& state)
{
    Setup();
    TAddressesForm book;
    book.fIdStreet = kFirstStreet;
    book.show();
    QApplication::processEvents();
    for (auto _ : state)
        book.FillAddressesGrid(false);
    state.counters["addresses"] = kHouses;
    book.hide();
}
BENCHMARK(BM_BookStreetAddresses)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(BenchSize(5, 2));

} // namespace

int main(int argc, char** argv)
{
    gElements = BenchTownElements(gElements);
    return RunBenches<QApplication>(argc, argv, [] { gTown.Close(); });
}
