#include "schemdefs/PassportServices.h"

#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemServices.h"

namespace {

const QString kNotAvailable = QStringLiteral("Это окно пока недоступно.");

// Every window of the stand-in answers that it is not available.
class TNoPassports : public IPassportService
{
public:
    // The other passports need no override here: the IPassportService defaults further down show
    // the same message and return false.
    bool ShowElementPassport(TElemPassport&) override
    {
        ShowMessageBox(kNotAvailable);
        return false;
    }
};

// Knows no information window: each is not available.
class TNoResultHints : public IResultHints
{};

// Knows no request: the window is not available.
class TNoPassportRequests : public IPassportRequests
{
public:
    // The answer argument is ignored here and in the methods below, so a caller cannot count on it
    // to learn that no window was shown.
    void RunEquipPassport(
        IPassportObject&, const TEquipPassport&, const TPassportAnswer<TEquipPassport>&) const override
    {
        NotAvailable(true);
    }
    void RunElemPassport(IPassportObject&, const TElemPassport&, const TPassportAnswer<TElemPassport>&) const override
    {
        NotAvailable(true);
    }
    void RunSurveyPassport(IPassportObject&, const TSurveyPassport&) const override { NotAvailable(true); }
    void RunSourcePassport(IPassportObject&, const TSourcePassport&) const override { NotAvailable(true); }
    void RunConsumerPassport(IPassportObject&, const TPassportAnswer<TConsumerPassport>&) const override
    {
        NotAvailable(true);
    }
    void RunPipePassport(IPassportObject&, const TPipePassport&, const TPassportAnswer<TPipePassport>&) const override
    {
        // Pipes and channels pass false, which keeps ObjId as it is, for example at the -2 of a
        // split in progress; the other kinds reset it to -1.
        NotAvailable(false);
    }
    void RunKanalPassport(
        IPassportObject&, const TKanalPassport&, const TPassportAnswer<TKanalPassport>&) const override
    {
        NotAvailable(false);
    }

private:
    // endsObjState: the request would have ended with the editor state's ObjId at -1.
    static void NotAvailable(bool endsObjState)
    {
        // ObjId changes only after the message box call has returned; until then it still holds
        // the id of the request.
        ShowMessageBox(kNotAvailable);
        if (endsObjState)
            EditorState.ObjId = -1;
    }
};

} // namespace

IPassportRequests& IPassportRequests::NotRegistered()
{
    static TNoPassportRequests none;
    return none;
}

IResultHints& IResultHints::NotRegistered()
{
    static TNoResultHints none;
    return none;
}

// TNoResultHints overrides nothing, so this body and those of the three other hint methods are its
// whole behaviour.
void IResultHints::ShowPotrHint(int)
{
    ShowMessageBox(kNotAvailable);
}

void IResultHints::ShowUchHint(int, int)
{
    ShowMessageBox(kNotAvailable);
}

void IResultHints::ShowSourceHint(TSourceHint, int)
{
    ShowMessageBox(kNotAvailable);
}

void IResultHints::ShowTkUzHint(int, const QString&)
{
    ShowMessageBox(kNotAvailable);
}

IPassportService& IPassportService::NotRegistered()
{
    static TNoPassports none;
    return none;
}

bool ShowElementPassport(TElemPassport& p)
{
    return Service<IPassportService>().ShowElementPassport(p);
}

void ShowTkUzHint(int id, const QString& caption)
{
    Service<IResultHints>().ShowTkUzHint(id, caption);
}

// Default for a service that does not provide this window: the passport is left unchanged and the
// result is false. The other defaults of this class follow the same rule.
bool IPassportService::ShowSurveyPassport(TSurveyPassport&)
{
    ShowMessageBox(kNotAvailable);
    return false;
}

bool ShowSurveyPassport(TSurveyPassport& p)
{
    return Service<IPassportService>().ShowSurveyPassport(p);
}

bool IPassportService::ShowConsumerPassport(TConsumerPassport&)
{
    ShowMessageBox(kNotAvailable);
    return false;
}

bool ShowConsumerPassport(TConsumerPassport& p)
{
    return Service<IPassportService>().ShowConsumerPassport(p);
}

void ShowPotrHint(int id)
{
    Service<IResultHints>().ShowPotrHint(id);
}

bool IPassportService::ShowPipePassport(TPipePassport&)
{
    ShowMessageBox(kNotAvailable);
    return false;
}

bool ShowPipePassport(TPipePassport& p)
{
    return Service<IPassportService>().ShowPipePassport(p);
}

void ShowUchHint(int networkBase, int id)
{
    Service<IResultHints>().ShowUchHint(networkBase, id);
}

bool IPassportService::ShowEquipPassport(TEquipPassport&)
{
    ShowMessageBox(kNotAvailable);
    return false;
}

bool ShowEquipPassport(TEquipPassport& p)
{
    return Service<IPassportService>().ShowEquipPassport(p);
}

bool IPassportService::ShowSourcePassport(TSourcePassport&)
{
    ShowMessageBox(kNotAvailable);
    return false;
}

bool ShowSourcePassport(TSourcePassport& p)
{
    return Service<IPassportService>().ShowSourcePassport(p);
}

void ShowSourceHint(TSourceHint kind, int id)
{
    Service<IResultHints>().ShowSourceHint(kind, id);
}

namespace {
void SetSchemCursors(Qt::CursorShape shape)
{
    // Without a registered window service there is no cursor to set, and the call does nothing.
    if (ISchemWindows* w = FindService<ISchemWindows>())
        for (ISchemWindow* win : w->OpenWindows())
            win->SetCursor(shape);
}
} // namespace

// Meant to live as a local object for the length of a slow operation: its destructor also runs on
// an early return or an exception, so the wait cursor does not outlast the scope.
TSchemBusy::TSchemBusy()
{
    SetSchemCursors(Qt::WaitCursor);
}
TSchemBusy::~TSchemBusy()
{
    // The list of windows is fetched again here, so a window opened meanwhile gets the arrow too.
    // The arrow is set whatever the shape was before, as no earlier cursor is remembered.
    SetSchemCursors(Qt::ArrowCursor);
}

bool IPassportService::ShowKanalPassport(TKanalPassport&)
{
    ShowMessageBox(kNotAvailable);
    return false;
}

bool ShowKanalPassport(TKanalPassport& p)
{
    return Service<IPassportService>().ShowKanalPassport(p);
}

namespace {

// The passport window of a kind, from the table of kinds.
QString KindPassport(TObjType kind)
{
    // The table's text is read as Latin-1, so the class names in it must keep to those characters.
    return QString::fromLatin1(ObjKind(kind).Passport);
}

} // namespace

QString PassportWindowClass(TElemPassport::TKind kind)
{
    // A two-way choice: TkDat reaches obTKam through the else branch, and so would a kind added
    // later.
    return KindPassport(kind == TElemPassport::TKind::UselDat ? obUsel : obTKam);
}

QString PassportWindowClass(TSurveyPassport::TKind kind)
{
    // KadastrDat likewise takes the else branch.
    return KindPassport(kind == TSurveyPassport::TKind::GeoLabDat ? obGeoLab : obKadastr);
}

QString PassportWindowClass(TConsumerPassport::TKind kind)
{
    using K = TConsumerPassport::TKind;
    // Only Potr reads the table, through obPotr; the other three consumer windows have fixed
    // names, so a change of the table entry does not touch them.
    switch (kind) {
    case K::PotrGlobal:
        return QStringLiteral("TPotrGlobalForm");
    case K::Potr:
        return KindPassport(obPotr);
    case K::PotrHydro:
        return QStringLiteral("TPotrHydroForm");
    case K::PotrDrain:
        return QStringLiteral("TPotrDrainForm");
    }
    // Reached only by a value that no case lists. With no default label, the compiler can warn
    // when a new enumerator is not handled, and the caller gets an empty name.
    return {};
}

QString PassportWindowClass(TPipePassport::TKind kind)
{
    using K = TPipePassport::TKind;
    switch (kind) {
    case K::PipeDat:
        return KindPassport(obTruba);
    case K::UchHydroDat:
        return QStringLiteral("TUchHydroDatForm");
    case K::UchDrainDat:
        return QStringLiteral("TUchDrainDatForm");
    }
    return {};
}

QString PassportWindowClass(TEquipPassport::TKind kind)
{
    using K = TEquipPassport::TKind;
    // The two hydro kinds have literal names. The others follow the table even where the
    // enumerator is named differently: HydroKolodec reads the entry of obPozhGidr, PeremDat that
    // of obPeremuchka.
    switch (kind) {
    case K::ZadDat:
        return KindPassport(obZad);
    case K::ZadHydroDat:
        return QStringLiteral("TZadHydroDatForm");
    case K::RegulDat:
        return KindPassport(obRegul);
    case K::RegulHydroDat:
        return QStringLiteral("TRegulHydroDatForm");
    case K::ShaibaDat:
        return KindPassport(obShaiba);
    case K::PeremDat:
        return KindPassport(obPeremuchka);
    case K::SchetDat:
        return KindPassport(obSchetchik);
    case K::HydroKolodec:
        return KindPassport(obPozhGidr);
    case K::DrKolodec:
        return KindPassport(obDrKolodec);
    case K::ClearDat:
        return KindPassport(obDrClear);
    }
    return {};
}

QString PassportWindowClass(TSourcePassport::TKind kind)
{
    using K = TSourcePassport::TKind;
    switch (kind) {
    case K::IstKotelDat:
        return KindPassport(obKotel);
    case K::CTP:
        return KindPassport(obCTP);
    case K::PNSDat:
        return KindPassport(obPNS);
    case K::HydroRezervWhater:
        return KindPassport(obReservuar);
    }
    return {};
}

QString HintWindowClass(TSourceHint kind)
{
    // Any kind other than Istok gets the CTP window.
    return kind == TSourceHint::Istok ? QStringLiteral("TIstokHintForm") : QStringLiteral("TCTPHintForm");
}

QStringList ObjInfoWindowClasses()
{
    // The kinds are listed by hand, so one added to an enumeration must be added here as well, or
    // its window is left out. The groups give 2 + 2 + 4 + 3 + 10 + 4 + 2 = 27 names and the last
    // statement 5 more, 32 in all; equal names would not be merged.
    QStringList names;
    for (auto k : {TElemPassport::TKind::TkDat, TElemPassport::TKind::UselDat})
        names << PassportWindowClass(k);
    for (auto k : {TSurveyPassport::TKind::GeoLabDat, TSurveyPassport::TKind::KadastrDat})
        names << PassportWindowClass(k);
    using C = TConsumerPassport::TKind;
    for (auto k : {C::PotrGlobal, C::Potr, C::PotrHydro, C::PotrDrain})
        names << PassportWindowClass(k);
    using P = TPipePassport::TKind;
    for (auto k : {P::PipeDat, P::UchHydroDat, P::UchDrainDat})
        names << PassportWindowClass(k);
    using E = TEquipPassport::TKind;
    for (auto k : {E::ZadDat, E::ZadHydroDat, E::RegulDat, E::RegulHydroDat, E::ShaibaDat, E::PeremDat, E::SchetDat,
             E::HydroKolodec, E::DrKolodec, E::ClearDat})
        names << PassportWindowClass(k);
    using S = TSourcePassport::TKind;
    for (auto k : {S::IstKotelDat, S::CTP, S::PNSDat, S::HydroRezervWhater})
        names << PassportWindowClass(k);
    for (auto k : {TSourceHint::Istok, TSourceHint::CTP})
        names << HintWindowClass(k);
    // The channel passport and the result windows of chambers and nodes, pipes and consumers.
    names << KindPassport(obKanal) << QStringLiteral("TTkUzHintForm") << QStringLiteral("TUchHintForm")
          << QStringLiteral("TUchHolHintForm") << QStringLiteral("TPotrHintForm");
    return names;
}
