#pragma once
// The current contour of the loaded model: making a contour current (SetKontur), going to the
// parent contour, and, for users whose scheme is loaded contour by contour (DynamicLoading),
// deciding which contours' elements are loaded (LoadKonturTree).
//
// The object arrays and the loader live in a higher layer; they are reached through
// ISchemLoadService. The main window's parts that show the contour (the contour box, the
// caption, the tools that need a contour, the layer box, the scheme windows) are reached
// through IKonturHost. Both are registered in the service registry at start; without a
// registration the state still changes, and the missing part is logged.
// User-interface thread only.

#include "platform/core/ServiceRegistry.h"

#include <QList>
#include <QString>

// The top contour whose subtree is loaded in dynamic loading, and the nested contours loaded
// with it.
struct TLoadKonts
{
    int IdHigh = -1; // -1: none
    QList<int> ChildKonts;
};
extern TLoadKonts LoadKonts;

// The contour caption shown when the user's contour is gone or closed to the user.
inline constexpr char kKonturNotFound[] = "НЕ НАЙДЕН";

// IdHigh -1 and no nested contours (a model was chosen, or the first showing).
void ResetLoadKonts();

class ISchemLoadService
{
public:
    virtual ~ISchemLoadService() = default;
    // Empties every object array.
    virtual void ClearAll() = 0;
    // Loads the scheme of ActiveObjectId into the emptied arrays: 0 the whole model, above 0
    // that contour with its nested contours. Server errors propagate.
    virtual void LoadSchemFromServer(int konturId) = 0;
};

class IKonturHost
{
public:
    virtual ~IKonturHost() = default;
    // The contour box shows caption, the main window's caption becomes title; chosen says
    // whether a contour is current (editing, search and the piezometric tools need one).
    virtual void ShowKontur(const QString& caption, const QString& title, bool chosen) = 0;
    // The full path of the contour from its top-level ancestor.
    virtual QString KonturPath(int id) = 0;
    // The contour's own layer (not 0) becomes the current layer when the layer box holds it.
    virtual void ShowKonturLayer(int idLayer) = 0;
    virtual void UpdateSchemWindows() = 0;
    // The editor holds an element under edit: contour changes are refused then.
    virtual bool ObjectUnderEdit() = 0;
};

// Makes the contour current: an id below 1 means no contour (ActiveKontur.Id -1, no active
// source). Reads the model's name for the title and the contour's layer from the server.
void SetKontur(int id, const QString& caption);

// The window title that SetKontur builds: "Ведомир [Б] " (base model) or "Ведомир [В] ",
// the model's name, then " > " and the path, or " > Контур не выбран".
QString KonturTitle(bool isBase, const QString& modelCaption, int konturId, const QString& path);

// One row of the contour list (Konturs operation 0).
struct TKonturRow
{
    int Id = 0;
    int IdFrom = 0; // the parent, 0 at the top
    int IdKon = 0; // negative: not open to the user's role
    QString Caption;
};
// The contour list of ActiveObjectId for the user's role (Konturs operation 0 with mode),
// read from cdsPotrSystem, which is left closed.
QList<TKonturRow> ReadKonturList(int mode);

// Appends the sub-contours of parent to LoadKonts.ChildKonts from the list: with mode 0 at
// every depth; with another mode at every depth except below skipped (already loaded). A
// contour met twice (a cyclic list) is not followed again.
void CollectChildKonturs(const QList<TKonturRow>& list, int parent, int mode, int skipped);

// Dynamic loading: brings the arrays in line with the current contour after it changed.
// Nothing is loaded when the current contour is the loaded top or one of its sub-contours;
// an ancestor of the loaded top is loaded with its whole subtree; any other contour with its
// own. A cyclic parent chain ends the walk at the first contour met again.
void LoadKonturTree();

// The parent-contour command: asks in dynamic loading, refuses under edit and at the top.
void GoToParentKontur();

// Makes the contour current after the server's check that the user may go there (Konturs
// operation 40): false for an id of 0 or less that is the current one already, when the user
// declines the question of dynamic loading, when the contour is not offered or is closed to
// the user. Does not reload the scheme; the caller does in dynamic loading.
bool GoToKontur(int id);

// The contour's captions from its top-level ancestor down, joined by " > " (Konturs operation
// 41); empty for a contour the server does not list. Never throws: a failure gives
// "Ошибка получения полного пути!". A cyclic parent chain ends at the first contour met again.
QString GetKonturPath(int id);

// The contour window as the main window's contour box opens it, shown modally; its select
// command makes the chosen contour current.
class IKontursFormService
{
public:
    virtual ~IKontursFormService() = default;
    // The stand-in while none is registered: it says that the window is not available.
    static IKontursFormService& NotRegistered();
    // False when no window was shown.
    virtual bool ShowKontursForm() = 0;
};
