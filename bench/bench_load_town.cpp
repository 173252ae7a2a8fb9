// Loading a generated town from the stand-in server over loopback, end to end:
// the scheme rows of every kind in packets into the arrays, as choosing a model
// loads them. Rows per second of the whole load, and the client's share of the
// time (its own thread's CPU time against the wall clock; the rest is the
// server and the wire). The town's size comes from VD_BENCH_TOWN (elements,
// 200000 unless set). Printed, not asserted.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteValue.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemLoadService.h"
#include "scheme/arrays/SchemLoader.h"
#include "scheme/model/EditorState.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

TDevServer* gServer = nullptr;
std::unique_ptr<TDm> gDm;
int gTown = 200000;

void Setup() {
  if (gServer) return;
  TDevServer::TOptions o;
  o.ExtraArgs = {QStringLiteral("--generate-town"), QString::number(gTown)};
  gServer = new TDevServer(o);
  if (!gServer->Started()) {
    fprintf(stderr, "devserver did not start: %s\n", qPrintable(gServer->Error()));
    std::exit(1);
  }
  gServer->AddUser(QStringLiteral("bench"), 1, 1);
  TDevServer::TLogin login;
  gDm = gServer->OpenDm(QStringLiteral("bench"), &login);
  UserRoleId = login.UserRoleId;
  DynamicLoading = false;
  EditorState.Init();
  InitSchemArrays();
  RegisterService<ISchemLoadService>(&SchemLoadServiceInstance());
  ResetLoadKonts();
  // The first model open to the user: the generated town.
  Dm->cdsPotrSystem->Close();
  Dm->SConnection1->Call(QStringLiteral("DB_Objects"),
                         {0, 0, 0, QString(), QString::number(UserRoleId), TRemoteValue::Bool16(true), 10});
  Dm->cdsPotrSystem->Open();
  ActiveObjectId = Dm->cdsPotrSystem->IsEmpty() ? -1 : Dm->cdsPotrSystem->FieldByName(QStringLiteral("Id"))->AsInteger();
  Dm->cdsPotrSystem->Close();
  if (ActiveObjectId < 1) {
    fprintf(stderr, "the generated town is not open to the bench user\n");
    std::exit(1);
  }
}

int Loaded() {
  int n = 0;
  for (TObjType kind : SchemArraysOrder) n += SchemArrayLength(kind);
  return n;
}

void BM_LoadTownOverLoopback(benchmark::State& state) {
  Setup();
  int rows = 0;
  for (auto _ : state) {
    LoadSchemFromServer(0);
    rows = Loaded();
  }
  state.counters["objects"] = rows;
  state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * rows, benchmark::Counter::kIsRate);
}
// Real time is the user's wait; CPU time is the client's own share of it.
BENCHMARK(BM_LoadTownOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (qEnvironmentVariableIsEmpty("VD_DEVSERVER")) qputenv("VD_DEVSERVER", VD_DEVSERVER_PATH);
  bool ok = false;
  const int town = qEnvironmentVariableIntValue("VD_BENCH_TOWN", &ok);
  if (ok && town > 0) gTown = town;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  DoneSchemArrays();
  RegisterService<ISchemLoadService>(nullptr);
  if (gDm) gDm->SConnection1->Close();
  gDm.reset();
  Dm = nullptr;
  delete gServer;
  return 0;
}
