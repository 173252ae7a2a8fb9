/*
 * Builds the lists of contours or sources that grid rows are grouped by, starting from the active
 * selection. Nested contours are collected by recursion, one server call per contour, while a
 * source's list comes from a single call.
 */
#include "sourcedata/model/GroupLists.h"

#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"
#include "shell/WaitForm.h"
#include "sourcedata/model/SourceCalls.h"

#include <QSet>

namespace {

// Copies all rows and closes the set before returning. AppendNested relies on this, as every level
// of its recursion reopens the same data set.
TTabKontsArr ReadList(TClientDataSet& ds)
{
    TTabKontsArr r;
    SetWaitMax(ds.RecordCount());
    for (ds.First(); !ds.Eof(); ds.Next()) {
        r.push_back(
            {ds.FieldByName(QStringLiteral("Id"))->AsInteger(), ds.FieldByName(QStringLiteral("Caption"))->AsString()});
        StepWait(1);
    }
    ds.Close();
    return r;
}

void AppendNested(int parent, TTabKontsArr& list, QSet<int>& seen)
{
    TClientDataSet& ds = *RequireDataModule()->cdsPotrSystem;
    ds.Close();
    int model = ActiveObjectId;
    // The call takes references, so copies keep the shared values out of its reach.
    int p = parent;
    int role = UserRoleId;
    SourceCalls::ChildKonturs(model, p, role);
    ds.Open();
    for (const TTabKon& child : ReadList(ds)) {
        if (seen.contains(child.Id))
            continue;
        seen.insert(child.Id);
        list.push_back(child);
        AppendNested(child.Id, list, seen);
    }
}

} // namespace

TTabKontsArr GetKonturList(bool withNested)
{
    TTabKontsArr list {{ActiveKontur.Id, ActiveKontur.Caption}};
    if (withNested) {
        // Starting with the active contour stops a cycle that leads back to it.
        QSet<int> seen {ActiveKontur.Id};
        AppendNested(ActiveKontur.Id, list, seen);
    }
    return list;
}

TTabKontsArr GetIstokList(bool withFed)
{
    if (!withFed)
        return {{ActiveIstok.Id, ActiveIstok.Caption}};
    TClientDataSet& ds = *RequireDataModule()->cdsSpisok;
    ds.Close();
    int source = ActiveIstok.Id;
    SourceCalls::Istochniki(source, ActiveNetwork.Id);
    ds.Open();
    return ReadList(ds);
}
