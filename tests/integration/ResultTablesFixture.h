#pragma once
// The whole client against the demo town after a run, for the result tables' tests: its
// hot-water systems spread over every kind of system, the heating network with the first boiler
// house active; the tables opened by their commands.

#include "DemoClientFixture.h"
#include "RouteActions.h"
#include "UserActions.h"

#include "calc/launch/CalcCalls.h"
#include "calc/results/ResultTableForm.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "shell/SchemWindowService.h"
#include "shell/WaitForm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

using namespace ui_test;

std::string S(const QString& s)
{
    return s.toStdString();
}

using route_test::TShownObjects;

class ResultTablesTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        fSettings = ParamSet;
        ASSERT_TRUE(fDir.isValid());
    }
    void TearDown() override
    {
        while (WaitForm)
            HideWait();
        if (PreviewForm)
            delete PreviewForm;
        TDemoClientTest::TearDown();
        ParamSet = fSettings;
    }
    QString One(const QString& sql) const { return fServer.SqlRows(sql).value(0); }

    // The demo town with its hot-water systems spread over every kind of system, on the heating
    // network with the first boiler house active, after "Расчет".
    // After "Наладка" (acDoNaladka) rather than "Расчет" when asked.
    TMainCForm* Calculated(const QString& run = QStringLiteral("acDoRaschet"))
    {
        fServer.Sql(QStringLiteral("UPDATE potr_systems SET SysType = CASE Id % 8 WHEN 0 THEN 3 WHEN 1 THEN 4 WHEN 2 "
                                   "THEN 5 WHEN 3 THEN 6 WHEN 4 THEN 7 WHEN 5 THEN 9 WHEN 6 THEN 10 ELSE 2 END "
                                   "WHERE SysType = 2"));
        TMainCForm* f = ShowHeatingSource();
        if (!f)
            return nullptr;
        // The demo comes with every network of the source calculated; the tables here are read
        // against the one network the launch calculates.
        fServer.Sql(QStringLiteral("DELETE FROM calc_pipes WHERE IdIstok = %1 AND IdNetwork <> %2; DELETE FROM "
                                   "calc_systems WHERE IdIstok = %1 AND IdNetwork <> %2")
                        .arg(ActiveIstok.Id)
                        .arg(ActiveNetwork.Id));
        f->TempEdit->setText(QStringLiteral("-25"));
        ParamSet.UdPot0 = 5;
        ParamSet.UdPot1 = 8;
        ParamSet.UdPot2 = 50;
        ParamSet.Tables.EdIzm = 0;
        ParamSet.WindMonitors.Res = 0;
        if (run == QLatin1String("acDoNaladka") && f->TeploKoefCBox->currentIndex() < 0)
            f->TeploKoefCBox->setCurrentIndex(0);
        if (!Trigger(f->Action(run)))
            return nullptr;
        return f;
    }
    // The cold-water network with its pumping station active, after its run.
    static void RunColdWater(TMainCForm* f)
    {
        const int index = f->NetworksCB->findData(3);
        ASSERT_GE(index, 0);
        f->NetworksCB->setCurrentIndex(index);
        f->NetworksCBChange();
        ASSERT_EQ(ActiveNetwork.Base, 2);
        f->SetActiveIstok(0, obPNS);
        ASSERT_GT(ActiveIstok.Id, 0);
        f->UpdateActions();
        int source = ActiveIstok.Id, network = 3, mode = 1;
        ASSERT_EQ(CalcCalls::DoRaschetHVS(*Dm->SConnection1, source, network, mode), 0);
    }
    // The window a command of the "Результаты" menu opens.
    TResultTableForm* Open(TMainCForm* f, const QString& action, const QString& window)
    {
        if (!Trigger(f->Action(action)))
            return nullptr;
        return f->findChild<TResultTableForm*>(window);
    }
    static QList<int> ChildIds(TResultTableForm& w, int top = 0)
    {
        QList<int> r;
        TResTreeModel& m = w.Model();
        const QModelIndex source = m.index(top, 0);
        for (int i = 0; i < m.rowCount(source); ++i)
            r.append(m.Node(m.NodeOf(m.index(i, 0, source))).Id);
        return r;
    }
    static QModelIndex Child(TResultTableForm& w, int row, int col = 0)
    {
        return w.Model().index(row, col, w.Model().index(0, 0));
    }
    static QColor Background(TResultTableForm& w, const QModelIndex& i)
    {
        return w.Model().data(i, Qt::BackgroundRole).value<QColor>();
    }
    static bool Refresh(TResultTableForm& w) { return Click(FindButton(&w, QStringLiteral("Обновить"))); }
    QString Heat() const
    {
        return QStringLiteral("IdNetwork IN (SELECT Id FROM network_types WHERE IdBase IN (0, 1))");
    }

    TParamSet fSettings;
    QTemporaryDir fDir;
};

} // namespace
