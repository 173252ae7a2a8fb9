// The pipelines' source-data grid with a hundred thousand pipes in one contour: the rows read
// from the data set into the grid's cells, one sort of all rows by a real column, and the
// totals of one column.

#include "BenchMain.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"
#include "sourcedata/grids/IshTreeModel.h"
#include "sourcedata/model/ColTables.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

constexpr int kPipes = 100000;

TDataPacket Pipes()
{
    TColsArr cols;
    GetColsArr(200, cols);
    TDataPacket p;
    p.Fields.append({QStringLiteral("Id2D"), TValueType::Int32, 0, true});
    for (const TColCapField& c : cols) {
        if (c.Field.isEmpty())
            continue;
        const bool real = c.fType == TFType::tpFloat;
        p.Fields.append({c.Field,
            c.fType == TFType::tpDate ? TValueType::DateTime
                : real                ? TValueType::Double
                                      : TValueType::Int32});
        if (!c.FieldCap.isEmpty())
            p.Fields.append({c.FieldCap, TValueType::WideString});
    }
    for (int i = 0; i < kPipes; ++i) {
        TRow r;
        r.append(i + 1);
        for (int f = 1; f < p.Fields.size(); ++f) {
            const TFieldDef& d = p.Fields[f];
            if (d.Type == TValueType::Double)
                r.append(double((i * 7919) % 1000) / 10.0);
            else if (d.Type == TValueType::WideString)
                r.append(QStringLiteral("МУП \"Теплосеть\""));
            else if (d.Type == TValueType::DateTime)
                r.append(QVariant());
            else
                r.append(i % 2);
        }
        p.Rows.append(r);
    }
    return p;
}

struct TFixture
{
    TFixture()
    {
        dm = std::make_unique<TDm>();
        Dm = dm.get();
        GetColsArr(200, cols);
        Dm->cdsDop->LoadPacket(Pipes());
    }
    ~TFixture() { Dm = nullptr; }
    void Fill(TIshTreeModel& m)
    {
        m.SetColumns(cols);
        m.BeginFill();
        TIshNode head;
        head.ParId = 1;
        head.isKont = true;
        head.Values.resize(cols.size());
        SetTabValueStr(head.Values[0], QStringLiteral("Контур"));
        for (size_t i = 1; i < cols.size(); ++i)
            InitTabValue(head.Values[i], cols[i]);
        TIshRow* g = m.AddGroup(std::move(head));
        TClientDataSet& ds = *Dm->cdsDop;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TIshNode n;
            n.ParId = ds.Fields(0)->AsInteger();
            n.ElemId = n.ParId;
            n.Values.resize(cols.size());
            SetTabValueStr(n.Values[0], QStringLiteral("ТК-1"));
            SetTabValueStr(n.Values[1], QStringLiteral("ТК-2"));
            for (size_t i = 2; i < cols.size(); ++i)
                LoadTabValue(n.Values[i], ds, cols[i]);
            m.AddChild(g, std::move(n));
        }
        TIshNode totals;
        totals.ParId = -1;
        totals.isKont = true;
        totals.Values.resize(cols.size());
        SetTabValueStr(totals.Values[0], QStringLiteral("ИТОГО:"));
        for (size_t i = 1; i < cols.size(); ++i)
            InitTabValue(totals.Values[i], cols[i]);
        m.AddGroup(std::move(totals));
        m.EndFill();
    }
    std::unique_ptr<TDm> dm;
    TColsArr cols;
};

TFixture& Fixture()
{
    static TFixture f;
    return f;
}

void BM_FillPipes(benchmark::State& state)
{
    for (auto _ : state) {
        TIshTreeModel m;
        Fixture().Fill(m);
        benchmark::DoNotOptimize(m.DataRowCount());
    }
    state.counters["rows"] = kPipes;
}
BENCHMARK(BM_FillPipes)->Unit(benchmark::kMillisecond);

void BM_SortPipes(benchmark::State& state)
{
    TIshTreeModel m;
    Fixture().Fill(m);
    bool up = true;
    for (auto _ : state) {
        m.SortRows(5, up ? Qt::AscendingOrder : Qt::DescendingOrder);
        up = !up;
    }
}
BENCHMARK(BM_SortPipes)->Unit(benchmark::kMillisecond);

void BM_TotalsPipes(benchmark::State& state)
{
    TIshTreeModel m;
    Fixture().Fill(m);
    for (auto _ : state)
        m.CalcColumnTotals(5);
}
BENCHMARK(BM_TotalsPipes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv);
}
