// The heat-loss summary's tree over 100 000 sections (ten sources, ten networks each): filling
// the tree as a refresh does once the server's rows are in hand, the first paint of the view,
// and a sort by a number and by a text column (children within their parent). The server's
// read of the rows is not part of it.

#include "BenchMain.h"

#include "losses/SvPoteriForm.h"

#include <QApplication>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSources = 10;
constexpr int kNetworks = 10;
const int kSections = BenchSize(1000, 20); // per network

void Fill(TPoteriTreeModel& m)
{
    m.BeginFill();
    m.Clear();
    for (int s = 0; s < kSources; ++s) {
        TPoteriNode src;
        src.Id = s + 1;
        src.CapN = QStringLiteral("Котельная %1").arg(s);
        const int sn = m.Add(-1, src);
        TPoteriSums sourceSums;
        for (int n = 0; n < kNetworks; ++n) {
            TPoteriNode net;
            net.aLevel = 1;
            net.CapN = QStringLiteral("Сеть %1").arg(n);
            const int nn = m.Add(sn, net);
            TPoteriSums sums;
            for (int i = 0; i < kSections; ++i) {
                TPoteriNode x;
                const int id = (s * kNetworks + n) * kSections + i;
                x.Id = id;
                x.aLevel = 2;
                x.ProcType = quint8(1 + id % 5);
                x.CapN = QStringLiteral("ТК-%1").arg((id * 7919) % 100000);
                x.CapK = QStringLiteral("ТК-%1").arg(id);
                x.kDlina = 10 + id % 300;
                x.kDiamP = x.kDiamO = 50 + id % 10 * 50;
                x.kNormPotP = x.kDlina * 0.03;
                x.kNormPotO = x.kDlina * 0.02;
                x.kKoefP = x.kKoefO = 1;
                x.kPWKoef = float(x.kNormPotP);
                x.kOWKoef = float(x.kNormPotO);
                x.kSumWKOef = x.kPWKoef + x.kOWKoef;
                sums.KDlina += x.kDlina;
                sums.KNormPotP += x.kNormPotP;
                m.Add(nn, x);
            }
            m.Node(nn).SetSums(sums);
            sourceSums.KDlina += sums.KDlina;
        }
        m.Node(sn).SetSums(sourceSums);
    }
    m.EndFill();
}

void BM_SummaryFill(benchmark::State& state)
{
    TPoteriTreeModel m;
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&m);
    view.resize(1400, 800);
    view.show();
    for (auto _ : state) {
        Fill(m);
        view.expandToDepth(0);
        view.repaint();
    }
    state.counters["sections"] = kSources * kNetworks * kSections;
}
BENCHMARK(BM_SummaryFill)->Unit(benchmark::kMillisecond);

void BM_SummarySort(benchmark::State& state)
{
    TPoteriTreeModel m;
    Fill(m);
    const int col = int(state.range(0));
    bool descending = false;
    for (auto _ : state) {
        m.SortBy(col, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        descending = !descending;
    }
}
BENCHMARK(BM_SummarySort)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv);
}
