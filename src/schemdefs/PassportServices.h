#pragma once

// The element passports and result windows that scheme objects open, as the objects see
// them. A passport request (the server query, the checks, the messages, the form) belongs to
// the layer that owns the forms, which registers its implementations in the service registry
// at start; the object hands over only what it alone knows. Without a registration the
// request shows that the window is not available and nothing else happens.
//
// Everything here runs on the user-interface thread.

#include "platform/core/ServiceRegistry.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <functional>

// One network element passport shown modally: what the caller sets before and reads after.
struct TElemPassport
{
    enum class TKind { TkDat, UselDat }; // TTkDatForm, TUselDatForm

    TKind Kind = TKind::TkDat;
    // Set before showing.
    int CurrObjId = -1;
    int IdObject = -1; // nodes only: the active model
    int IdKontur = -1;
    QString NameEdit; // the object's caption
    QString WindowCaption;
    bool HideCancelBtn = false;
    // Read after it closed.
    int ModalResult = 0; // mrYes: the passport saved the element
    bool CapVis = true;
    int NewType = 0; // chambers: the chosen chamber type, 0 or below when unchanged
};

// The passport of a geodetic mark (TGeoLabDatForm) or a cadastral plot (TKadastrDatForm),
// shown modally over the cdsSchema row that the caller's DoQuery prepared.
struct TSurveyPassport
{
    enum class TKind { GeoLabDat, KadastrDat };

    TKind Kind = TKind::GeoLabDat;
    // Set before showing.
    int CurrObjId = -1;
    int IdObject = -1; // the active model
    int IdKontur = -1; // marks only
    QString WindowCaption; // marks only
    // Read after it closed.
    int ModalResult = 0; // mrYes: the passport saved the row
    QString Caption; // the mark's elevation ("Geo") or the plot's caption ("Cod") edit
};

// The consumer passport of the active network's kind, created with the application as owner
// and shown modally while the consumer is the editor's current object.
struct TConsumerPassport
{
    // TPotrGlobalForm (all networks), TPotrForm (heat), TPotrHydroForm (water),
    // TPotrDrainForm (wastewater).
    enum class TKind { PotrGlobal, Potr, PotrHydro, PotrDrain };

    TKind Kind = TKind::Potr;
    // Set before showing.
    int Tag = 0; // 2; the wastewater passport's is not set
    int CurrObjId = -1;
    int IdObject = -1; // water and wastewater: the active model
    int IdKontur = -1;
    // Read after it closed.
    int ModalResult = 0; // mrOk: OK
    int IdAddress = 0; // the building's address; 0 or below: none
    // All networks: the address the form showed when it closed, picked in it or stored; the
    // consumers it made in other networks carry it.
    int ShownIdAddress = 0;
    bool CapVis = true;
    QList<int> newPotrs; // all networks: the consumers it created in other networks
};

// What the passports of a pipe and of a channel section are given and give back alike.
struct TSectionPassport
{
    // Set before showing.
    int CurrObjId = -1;
    int IdKontur = -1;
    double AutoDlina = 0; // drawn length in metres
    QString NuselEdit; // the start object's name
    QString KuselEdit; // the end object's name
    QString NU_Name; // a section being created: its start and end ids as written
    QString KU_Name;
    int Nusel = 0; // the ends the object holds (for a row that does not carry them)
    int Kusel = 0;
    // Read after it closed.
    int ModalResult = 0;
    // The passport wrote the ends exchanged: the drawn section turns round.
    bool NodesSwapped = false;
};

// The passport of a pipe, shown modally over the cdsUchastki, cdsUchInfo and cdsPotrInfo
// rows that the caller's DoQuery prepared: TPipeDatForm (heat networks), TUchHydroDatForm
// (cold water) or TUchDrainDatForm (wastewater).
struct TPipePassport : TSectionPassport
{
    enum class TKind { PipeDat, UchHydroDat, UchDrainDat };

    TKind Kind = TKind::PipeDat;
    // Read from the section row before the form is shown: the stored diameters and lengths.
    double DiamP = 0;
    double DiamO = 0;
    double DlinaP = 0;
    double DlinaO = 0;
};

// The channel section passport (TKanalUchForm), shown modally over the cdsSchema and
// cdsUchastki rows that the caller's DoQuery prepared.
struct TKanalPassport : TSectionPassport
{
    // Read after it closed.
    QList<int> newPipes; // the pipes the user created in the passport
};

// The passport of a piece of equipment on the pipes or of a drainage object, shown modally
// over the data sets that the caller's DoQuery prepared.
struct TEquipPassport
{
    enum class TKind {
        ZadDat, // TZadDatForm: valve, heat networks
        ZadHydroDat, // TZadHydroDatForm: valve, water network
        RegulDat, // TRegulDatForm: regulator, heat networks
        RegulHydroDat, // TRegulHydroDatForm: regulator, water network
        ShaibaDat, // TShaibaDatForm: trunk orifice washer
        PeremDat, // TPeremDatForm: jumper
        SchetDat, // TSchetDatForm: heat meter
        HydroKolodec, // THydroKolodecForm: water well
        DrKolodec, // TDrKolodecForm: drop well
        ClearDat, // TClearDatForm: treatment facility
    };

    TKind Kind = TKind::ZadDat;
    // Set before showing.
    int CurrObjId = -1;
    int IdObject = -1; // the active model (not for the treatment facility)
    int IdKontur = -1;
    QString NameEdit; // the object's caption
    QString WindowCaption; // empty: the form keeps its own
    // Read after it closed.
    int ModalResult = 0; // mrYes: the passport saved the element
    bool CapVis = true;
    bool InfoZad = false; // valve: "Информация" ticked
    int ZakrP = 0; // valve: supply and return state, 0 "откр", 1 "закр"
    int ZakrO = 0;
    QString FixNaporP; // regulator: the fixed heads as typed
    QString FixNaporO;
    int TypeIndex = -1; // water well: the kind's item index, -1 none
};

// The passport of a source, shown modally over the rows that the caller's DoQuery prepared:
// TIstKotelDatForm (boiler house), TCTPForm (CTP), TPNSDatForm (pump station) or
// THydroRezervWhaterForm (reservoir).
struct TSourcePassport
{
    enum class TKind { IstKotelDat, CTP, PNSDat, HydroRezervWhater };

    TKind Kind = TKind::IstKotelDat;
    int Code = 0; // the server's code of the source's rows: 700 + the kind the source has stored
    // Set before showing.
    int Tag = 0; // CTP: 2
    int CurrObjId = -1;
    int IdObject = -1; // pump station: the active model
    int IdKontur = -1;
    QString NameEdit; // CTP: the caption
    // Read after it closed.
    int ModalResult = 0; // mrOk: OK
    bool CapVis = true;
};

// The object whose passport a request opens, as the request sees it: the object lends this
// view of itself for the request's time and is kept alive while it lasts.
class IPassportObject
{
public:
    virtual ~IPassportObject() = default;
    virtual int Id() const = 0;
    virtual int IdKontur() const = 0;
    // The caption; empty for an object without one.
    virtual QString Caption() const = 0;
    virtual bool IsDeleted() const = 0;
    // Not deleted and still the object loaded under its id: a form runs the event loop.
    virtual bool StillLoaded() const = 0;
    // Runs change with the object's painting off: its place cleared before, every window
    // painted after.
    virtual void RedrawAround(const std::function<void()>& change) = 0;
    // The caption and its visibility; objects without a caption ignore them.
    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetCapVis(bool visible) = 0;
};

// What an object does with the answer of its passport; when it is called is told per request.
template <class TPassport> using TPassportAnswer = std::function<void(const TPassport&)>;

// The passport requests: for each kind, which rows the server prepares (DoQuery with the
// object's id and the request's code), which data sets are opened and checked (an empty one
// ends the request with its message), how the form is set up and shown and what its answer
// gives back to the object. The object fills in only what it alone knows. Each request runs
// under the wait cursor of the scheme windows while the rows are prepared, and leaves the data
// sets it opened closed. The layer that owns the forms registers them at start beside the
// passport service.
class IPassportRequests
{
public:
    virtual ~IPassportRequests() = default;
    // The stand-in while none is registered: every request says that the window is not
    // available, sends nothing and leaves the editor state's ObjId at -1 where the request
    // would have.
    static IPassportRequests& NotRegistered();

    // An equipment or drainage passport of p's kind with its caption and window caption set:
    // the form gets CurrObjId (the id, or the editor state's ObjId while the object has none),
    // IdKontur and the caption; when it saved (modal result mrYes), or closed over an object not
    // yet stored where the kind allows it, the caption and its visibility come back and then
    // afterSave runs, with painting off. The editor state's ObjId is -1 at the end.
    virtual void RunEquipPassport(
        IPassportObject& o, const TEquipPassport& p, const TPassportAnswer<TEquipPassport>& afterSave) const = 0;
    // A chamber or node passport, as RunEquipPassport.
    virtual void RunElemPassport(
        IPassportObject& o, const TElemPassport& p, const TPassportAnswer<TElemPassport>& afterSave) const = 0;
    // A mark or plot passport of p's kind over the cdsSchema row it prepares (in edit): what
    // it saved (or anything, for an object not yet stored) becomes the caption.
    virtual void RunSurveyPassport(IPassportObject& o, const TSurveyPassport& p) const = 0;
    // A source passport of p's kind: the caption and its visibility come back as the kind's
    // form answers (the CTP's on OK only) unless the source was deleted meanwhile.
    virtual void RunSourcePassport(IPassportObject& o, const TSourcePassport& p) const = 0;
    // The consumer passport of the active network's kind; answer runs whenever the form was
    // shown, with cdsPotrInfo still open. The editor state's ObjId is the consumer's id while
    // the form is shown and -1 at the end.
    virtual void RunConsumerPassport(IPassportObject& o, const TPassportAnswer<TConsumerPassport>& answer) const = 0;
    // The pipe passport of the active network's kind, p carrying the drawn length, the ends
    // held and the end ids as written; answer runs once the section's rows were found (with the
    // stored sizes read) and, when a form was shown, the pipe is still loaded.
    virtual void RunPipePassport(
        IPassportObject& o, const TPipePassport& p, const TPassportAnswer<TPipePassport>& answer) const = 0;
    // The channel passport, p as for a pipe; answer runs after the form closed.
    virtual void RunKanalPassport(
        IPassportObject& o, const TKanalPassport& p, const TPassportAnswer<TKanalPassport>& answer) const = 0;
};

// The result windows of sources: TIstokHintForm (a source's results) and TCTPHintForm (a CTP's
// results per heat-use system).
enum class TSourceHint { Istok, CTP };

class IPassportService
{
public:
    virtual ~IPassportService() = default;
    // The stand-in while none is registered: every window says that it is not available.
    static IPassportService& NotRegistered();
    // Creates the passport, shows it modally and fills in what it read back; false when the
    // form could not be shown (nothing was read back).
    virtual bool ShowElementPassport(TElemPassport& p) = 0;
    // The source passport, as ShowElementPassport. Layers that do not offer it answer that the
    // window is not available.
    virtual bool ShowSourcePassport(TSourcePassport& p);
    // The mark or plot passport, as ShowElementPassport. Layers that do not offer it answer
    // that the window is not available.
    virtual bool ShowSurveyPassport(TSurveyPassport& p);
    // An equipment or drainage passport, as ShowElementPassport. Layers that do not offer it
    // answer that the window is not available.
    virtual bool ShowEquipPassport(TEquipPassport& p);
    // The pipe passport, as ShowElementPassport.
    virtual bool ShowPipePassport(TPipePassport& p);
    // The channel passport, as ShowElementPassport. Layers that do not offer it answer that the
    // window is not available.
    virtual bool ShowKanalPassport(TKanalPassport& p);
    // The consumer passport, as ShowElementPassport. Layers that do not offer it answer that
    // the window is not available.
    virtual bool ShowConsumerPassport(TConsumerPassport& p);
};

// The information windows of calculated results that the scheme objects open by a right-button
// press in the information mode, each a new window owned by the main window and shown without
// waiting; several may be open at once. The calculation's layer registers them.
class IResultHints
{
public:
    virtual ~IResultHints() = default;
    // The stand-in while none is registered: every window says that it is not available.
    static IResultHints& NotRegistered();
    // The consumer window (TPotrHintForm): its Id, UpdateDat.
    virtual void ShowPotrHint(int id);
    // The pipe window of a network kind (TUchHintForm for heat networks (base 0 and 1),
    // TUchHolHintForm for cold water (base 2)): its Id, UpdateDat.
    virtual void ShowUchHint(int networkBase, int id);
    // A source window (TIstokHintForm, TCTPHintForm): its Id, UpdateDat.
    virtual void ShowSourceHint(TSourceHint kind, int id);
    // The chamber and node window (TTkUzHintForm): its Id, window caption, UpdateData.
    virtual void ShowTkUzHint(int id, const QString& caption);
};

// The busy cursor on every open scheme window while a passport request runs.
class TSchemBusy
{
public:
    TSchemBusy();
    ~TSchemBusy();
    TSchemBusy(const TSchemBusy&) = delete;
    TSchemBusy& operator=(const TSchemBusy&) = delete;
};

// Through the registered services (the hints through IResultHints); without one, a message that
// the window is not available yet, and false.
bool ShowElementPassport(TElemPassport& p);
void ShowTkUzHint(int id, const QString& caption);
bool ShowSurveyPassport(TSurveyPassport& p);
bool ShowEquipPassport(TEquipPassport& p);
bool ShowPipePassport(TPipePassport& p);
bool ShowKanalPassport(TKanalPassport& p);
void ShowUchHint(int networkBase, int id);
bool ShowSourcePassport(TSourcePassport& p);
void ShowSourceHint(TSourceHint kind, int id);
bool ShowConsumerPassport(TConsumerPassport& p);
void ShowPotrHint(int id);

// The window class of each passport and result window (the class name the window registry
// knows it by).
QString PassportWindowClass(TElemPassport::TKind kind);
QString PassportWindowClass(TSurveyPassport::TKind kind);
QString PassportWindowClass(TConsumerPassport::TKind kind);
QString PassportWindowClass(TPipePassport::TKind kind);
QString PassportWindowClass(TEquipPassport::TKind kind);
QString PassportWindowClass(TSourcePassport::TKind kind);
QString HintWindowClass(TSourceHint kind);
// Every passport and result window that the scheme objects open through IPassportService.
QStringList ObjInfoWindowClasses();
