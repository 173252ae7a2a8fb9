/*
 * Changes the current contour and records which part of the contour tree is loaded. GoToKontur and
 * GoToParentKontur find the target in a list from the server and pass it to SetKontur, which
 * updates the global selection and then the main window through IKonturHost. LoadKonturTree
 * compares the selection with LoadKonts, whose IdHigh is the topmost loaded contour (-1 for none)
 * and whose ChildKonts holds the ids below it, and reloads when the contour lies outside. The
 * server answers arrive in datasets shared with other code, so rows are copied out and the dataset
 * is closed before the next step may reuse it.
 */
#include "shell/Kontur.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/KonturCalls.h"
#include "shell/RequestForm.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QSet>
#include <QtDebug>

TLoadKonts LoadKonts;

namespace {

// Loading cannot go on without this service, so its absence is an exception; a missing
// IKonturHost, by contrast, is tolerated.
ISchemLoadService& LoadServiceOrThrow()
{
    ISchemLoadService* service = FindService<ISchemLoadService>();
    if (!service)
        throw EDataSetError(QStringLiteral("Загрузка схемы недоступна: объектные массивы не подключены"));
    return *service;
}

TSocketConnection& Connection()
{
    if (!Dm || !Dm->SConnection1)
        throw EDataSetError(QStringLiteral("Нет соединения с сервером приложений"));
    return *Dm->SConnection1;
}

// The model's name (DB_Objects operation 3), empty when the server has no row.
QString ModelCaption()
{
    TSocketConnection& conn = Connection();
    TClientDataSet& dop = *Dm->cdsDop;
    dop.Close();
    // The dataset is shared, and a filter left by an earlier user could hide the one row asked
    // for.
    dop.SetFiltered(false);
    dop.SetFilter(QString());
    int model = ActiveObjectId;
    ServerCalls::ModelRow(conn, model);
    dop.Open();
    QString caption;
    if (!dop.IsEmpty()) {
        dop.First();
        caption = dop.FieldByName(QStringLiteral("Caption"))->AsString();
    }
    dop.Close();
    return caption;
}

// The contour's layer (Konturs operation 20).
int KonturLayer(int id)
{
    TSocketConnection& conn = Connection();
    TClientDataSet& spisok = *Dm->cdsSpisok;
    spisok.Close();
    int model = ActiveObjectId;
    int kontur = id;
    int role = UserRoleId;
    ServerCalls::KonturRow(conn, model, kontur, role);
    spisok.Open();
    // Zero stands for no layer; SetKontur then leaves the layers alone.
    if (spisok.IsEmpty())
        return 0;
    spisok.First();
    return spisok.FieldByName(QStringLiteral("IdLayer"))->AsInteger();
}

// The pointer leads into the list and is valid only while that list lives unchanged.
const TKonturRow* FindRow(const QList<TKonturRow>& list, int id)
{
    for (const TKonturRow& r : list)
        if (r.Id == id)
            return &r;
    return nullptr;
}

// Adds the direct children of parent first, then goes down into each. With 2 and 3 under 1, and 4
// under 2, the order is 2, 3, 4. In a mode other than 0 the skipped contour is itself added but
// not entered: skipping 2 gives 2, 3. The visited set ends the walk if the parent links form a
// ring.
void Collect(const QList<TKonturRow>& list, int parent, int mode, int skipped, QSet<int>& visited)
{
    QList<int> children;
    for (const TKonturRow& r : list) {
        if (r.IdFrom == parent) {
            LoadKonts.ChildKonts.append(r.Id);
            children.append(r.Id);
        }
    }
    for (int child : children) {
        if (visited.contains(child))
            continue;
        visited.insert(child);
        if (mode == 0 || child != skipped)
            Collect(list, child, mode, skipped, visited);
    }
}

// Whether the walk up from start by the parents meets target (start itself not counted).
bool IsAncestor(const QList<TKonturRow>& list, int target, int start)
{
    // With 7 under 3 and 3 under 1, a walk from 7 meets 3 and then 1. It ends with false at a top
    // contour (IdFrom 0), at a parent missing from the list, or when a ring closes.
    QSet<int> visited {start};
    const TKonturRow* row = FindRow(list, start);
    while (row && row->IdFrom != 0) {
        const int parent = row->IdFrom;
        if (parent == target)
            return true;
        if (visited.contains(parent))
            return false;
        visited.insert(parent);
        row = FindRow(list, parent);
    }
    return false;
}

} // namespace

// Marks nothing as loaded, so the next LoadKonturTree with a contour selected loads afresh.
void ResetLoadKonts()
{
    LoadKonts.IdHigh = -1;
    LoadKonts.ChildKonts.clear();
}

QString KonturTitle(bool isBase, const QString& modelCaption, int konturId, const QString& path)
{
    QString title = isBase ? QStringLiteral("Ведомир [Б] ") : QStringLiteral("Ведомир [В] ");
    title += modelCaption;
    if (konturId < 1)
        title += QStringLiteral(" > Контур не выбран");
    else
        title += QStringLiteral(" > ") + path;
    return title;
}

// Any id below 1 means no contour: it is stored as -1 and the active source is dropped with it.
// Without a host the global state still changes, and only the display steps are left out.
void SetKontur(int id, const QString& caption)
{
    ActiveKontur.Caption = caption;
    IKonturHost* host = FindService<IKonturHost>();
    // Runs while the dataset cdsDop is free; callers that read their target from cdsDop have to
    // copy it and close the dataset before calling SetKontur.
    const QString model = ModelCaption();
    QString path;
    if (id < 1) {
        ActiveKontur.Id = -1;
        ActiveIstok.Id = -1;
        ActiveIstok.Caption.clear();
    } else {
        ActiveKontur.Id = id;
        path = host ? host->KonturPath(id) : caption;
        const int layer = KonturLayer(id);
        if (layer != 0 && host)
            host->ShowKonturLayer(layer);
    }
    if (host) {
        host->ShowKontur(caption, KonturTitle(IsBaseObject, model, id, path), id >= 1);
        host->UpdateSchemWindows();
    }
}

QList<TKonturRow> ReadKonturList(int mode)
{
    TSocketConnection& conn = Connection();
    TClientDataSet& ds = *Dm->cdsPotrSystem;
    ds.Close();
    int model = ActiveObjectId;
    int role = UserRoleId;
    ServerCalls::KonturList(conn, model, role, mode);
    ds.Open();
    // A filter left on the shared dataset would drop rows and break the parent links that the tree
    // walks follow.
    ds.SetFiltered(false);
    QList<TKonturRow> list;
    // The fields are looked up once, ahead of the loop, and not for every row.
    TField* id = ds.FieldByName(QStringLiteral("Id"));
    TField* from = ds.FieldByName(QStringLiteral("IdFrom"));
    TField* kon = ds.FieldByName(QStringLiteral("IdKon"));
    TField* cap = ds.FieldByName(QStringLiteral("Caption"));
    for (ds.First(); !ds.Eof(); ds.Next())
        list.append(TKonturRow {id->AsInteger(), from->AsInteger(), kon->AsInteger(), cap->AsString()});
    ds.Close();
    return list;
}

void CollectChildKonturs(const QList<TKonturRow>& list, int parent, int mode, int skipped)
{
    // The parent counts as visited from the start, so a ring leading back to it is not walked
    // twice. Ids are appended to ChildKonts; clearing the old ones is up to the caller.
    QSet<int> visited {parent};
    Collect(list, parent, mode, skipped, visited);
}

void LoadKonturTree()
{
    const int current = ActiveKontur.Id;
    // Also covers the case of no contour and nothing loaded, where both values are -1.
    if (LoadKonts.IdHigh == current)
        return;
    // A contour below the loaded top is already in memory, so moving down the tree costs no
    // reload.
    if (LoadKonts.IdHigh != -1 && LoadKonts.ChildKonts.contains(current))
        return;

    QList<TKonturRow> list;
    bool listRead = false;
    if (LoadKonts.IdHigh != -1) {
        list = ReadKonturList(0);
        listRead = true;
        // The new contour lies above the loaded top. With 3 loaded and 1 selected, where 3 is
        // under 1, the known ids stay in ChildKonts, 3 joins them and 1 becomes the top.
        if (current >= 1 && IsAncestor(list, current, LoadKonts.IdHigh)) {
            // The service is fetched before anything is cleared, so when it is missing the
            // exception leaves the loaded scheme as it was.
            ISchemLoadService& loader = LoadServiceOrThrow();
            loader.ClearAll();
            const int oldHigh = LoadKonts.IdHigh;
            LoadKonts.ChildKonts.append(oldHigh);
            LoadKonts.IdHigh = current;
            // Skips the subtree of the old top, whose ids were collected when it was loaded.
            CollectChildKonturs(list, current, 1, oldHigh);
            loader.LoadSchemFromServer(LoadKonts.IdHigh);
            return;
        }
    }
    // Without a contour there is nothing to load, and what is loaded stays.
    if (current < 1)
        return;
    ISchemLoadService& loader = LoadServiceOrThrow();
    loader.ClearAll();
    // The list read for the ancestor test is used again, which saves a second request.
    if (!listRead)
        list = ReadKonturList(0);
    LoadKonts.IdHigh = current;
    LoadKonts.ChildKonts.clear();
    // Nothing is skipped here: -1 is the value for no contour.
    CollectChildKonturs(list, current, 1, -1);
    loader.LoadSchemFromServer(LoadKonts.IdHigh);
}

// Refusals come before any server request: first an object under edit, then the user's answer in
// dynamic loading. If the current contour or its parent is not in the list, the call ends without
// a message.
void GoToParentKontur()
{
    IKonturHost* host = FindService<IKonturHost>();
    if (host && host->ObjectUnderEdit()) {
        ShowMessageBox(QStringLiteral("Вы не можете перейти в другой контур пока находитесь в режиме редактирования!"));
        return;
    }
    if (DynamicLoading && !Request(QStringLiteral("Вы находитесь в режиме динамической загрузки. Продолжить переход?")))
        return;
    const TWaitScope wait;
    const QList<TKonturRow> list = ReadKonturList(1);
    const TKonturRow* row = FindRow(list, ActiveKontur.Id);
    if (!row)
        return;
    if (row->IdFrom == 0) {
        ShowMessageBox(QStringLiteral("Текущий контур находится на вершине дерева контуров! Переход не возможен!"));
        return;
    }
    const TKonturRow* parent = FindRow(list, row->IdFrom);
    if (!parent)
        return;
    // Unless all contours are allowed, a parent with a negative IdKon is not entered.
    if (!AllKontursAllowed && parent->IdKon < 0)
        return;
    SetKontur(parent->Id, parent->Caption);
    if (DynamicLoading)
        LoadKonturTree();
    // SetKontur refreshed the windows before the tree was loaded; this call lets them show the
    // result of the load.
    if (host)
        host->UpdateSchemWindows();
}

// True only when the contour was really switched. Unlike GoToParentKontur, this does not call
// LoadKonturTree, even in dynamic loading.
bool GoToKontur(int id)
{
    if (id <= 0 && id == ActiveKontur.Id)
        return false;
    if (DynamicLoading && !Request(QStringLiteral("Вы находитесь в режиме динамической загрузки. Продолжить переход?")))
        return false;
    const TWaitScope wait;
    TClientDataSet& dop = *Dm->cdsDop;
    dop.Close();
    KonturCalls::GoList(id);
    dop.Open();
    dop.SetFiltered(false);
    QString caption;
    bool found = false;
    for (dop.First(); !dop.Eof(); dop.Next()) {
        if (dop.FieldByName(QStringLiteral("Id"))->AsInteger() != id)
            continue;
        caption = dop.FieldByName(QStringLiteral("Caption"))->AsString();
        found = true;
        break;
    }
    // Closed before SetKontur, whose ModelCaption uses the same dataset; the caption has been
    // copied out by then.
    dop.Close();
    if (!found)
        return false;
    if (!AllKontursAllowed && id < 0)
        return false;
    SetKontur(id, caption);
    if (IKonturHost* host = FindService<IKonturHost>())
        host->UpdateSchemWindows();
    return true;
}

// Errors do not leave this function: the caller gets a text to display in place of the path. An
// unknown id gives an empty string.
QString GetKonturPath(int id)
{
    try {
        TClientDataSet& dop = *Dm->cdsDop;
        dop.Close();
        KonturCalls::PathList();
        dop.Open();
        dop.SetFiltered(false);
        dop.SetFilter(QString());
        QList<TKonturRow> rows;
        TField* fId = dop.FieldByName(QStringLiteral("Id"));
        TField* fFrom = dop.FieldByName(QStringLiteral("IdFrom"));
        TField* fCap = dop.FieldByName(QStringLiteral("Caption"));
        for (dop.First(); !dop.Eof(); dop.Next())
            rows.append(TKonturRow {fId->AsInteger(), fFrom->AsInteger(), 0, fCap->AsString()});
        dop.Close();
        const TKonturRow* row = FindRow(rows, id);
        if (!row)
            return {};
        QString path = row->Caption;
        QSet<int> seen {row->Id};
        // Each parent is put in front: "C" under "B" under "A" grows from "C" to "B > C" to "A > B
        // > C". A parent missing from the list cuts the path there, and seen stops a ring of
        // parents.
        while (row->IdFrom > 0 && !seen.contains(row->IdFrom)) {
            seen.insert(row->IdFrom);
            row = FindRow(rows, row->IdFrom);
            if (!row)
                break;
            path = row->Caption + QStringLiteral(" > ") + path;
        }
        return path;
    } catch (const std::exception&) {
        return QStringLiteral("Ошибка получения полного пути!");
    }
}

namespace {

// Used while no contour window is registered; false tells the caller that nothing was shown.
class TNoKontursForm : public IKontursFormService
{
public:
    bool ShowKontursForm() override
    {
        ShowMessageBox(QStringLiteral("Окно контуров недоступно"));
        return false;
    }
};

} // namespace

IKontursFormService& IKontursFormService::NotRegistered()
{
    static TNoKontursForm none;
    return none;
}
