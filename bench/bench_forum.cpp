// A forum theme of 1 000 messages opened: the call, the data set and one message panel copied
// from the template per message with its rich text read from RTF. Printed, not asserted; the
// opening is meant to stay under two seconds.

#include "BenchMain.h"
#include "BenchTown.h"

#include "forum/ForumForm.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

TBenchTown gTown;
const int kMessages = BenchSize(1000, 20);

void Setup()
{
    if (gTown.Server)
        return;
    gTown.Open(GeneratedTownDb(QStringLiteral("vd-bench-forum-town"), 500));
    const bool ok = gTown.Server->Sql(
        QStringLiteral("DELETE FROM forum_nodes; DELETE FROM forum_messages;"
                       "INSERT INTO forum_nodes (Id, IdUser, Caption, IdFrom) VALUES (1, 1, 'Рубрика', 0), "
                       "(2, 1, 'Тема', 1);"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO forum_messages (Id, IdTheme, IdUser, Date, Msg) SELECT i, 2, 1, 1765800000000, "
                       "CAST('{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\ql{\\f0\\fs20\\b \\u1057?\\u1086?\\u1086?"
                       "\\u1073?\\u1097?\\u1077?\\u1085?\\u1080?\\u1077? ' || i || '}\\par{\\i second line}}' AS BLOB) "
                       "FROM n;")
            .arg(kMessages));
    if (!ok) {
        fprintf(stderr, "the messages were not added\n");
        std::exit(1);
    }
    SetDialogAnswerer([](const TDialogEvent&) { return TDialogAnswer::OK(); });
}

void BM_OpenTheme(benchmark::State& state)
{
    Setup();
    TForumForm form;
    for (auto _ : state) {
        form.LoadMessages(2);
        // What the opening left for the loop (layouts, polish) is part of it, as the user waits
        // for it too.
        QCoreApplication::processEvents();
    }
    state.counters["panels"] = form.MessagePanels().size();
}
BENCHMARK(BM_OpenTheme)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QApplication>(argc, argv, [] {
        SetDialogAnswerer(nullptr);
        gTown.Close();
    });
}
