#pragma once

// The element passports and result windows that scheme objects open, as the objects see
// them. The objects do their own part of a request (the server query, the checks, the
// messages) and hand the form's fields over; the layer that owns the forms registers one
// implementation at start. Without a registration the request shows that the window is not
// available and nothing else happens.
//
// Everything here runs on the user-interface thread.

#include <QString>

// One network element passport shown modally: what the caller sets before and reads after.
struct TElemPassport
{
    enum class TKind { TkDat, UselDat };   // TTkDatForm, TUselDatForm

    TKind Kind = TKind::TkDat;
    // Set before showing.
    int CurrObjId = -1;
    int IdObject = -1;          // nodes only: the active model
    int IdKontur = -1;
    QString NameEdit;           // the object's caption
    QString WindowCaption;
    bool HideCancelBtn = false;
    // Read after it closed.
    int ModalResult = 0;        // 6: the passport saved the element
    bool CapVis = true;
    int NewType = 0;            // chambers: the chosen chamber type, 0 or below when unchanged
};

// The passport of a geodetic mark (TGeoLabDatForm) or a cadastral plot (TKadastrDatForm),
// shown modally over the cdsSchema row that the caller's DoQuery prepared.
struct TSurveyPassport
{
    enum class TKind { GeoLabDat, KadastrDat };

    TKind Kind = TKind::GeoLabDat;
    // Set before showing.
    int CurrObjId = -1;
    int IdObject = -1;          // the active model
    int IdKontur = -1;          // marks only
    QString WindowCaption;      // marks only
    // Read after it closed.
    int ModalResult = 0;        // 6: the passport saved the row
    QString Caption;            // the mark's elevation ("Geo") or the plot's caption ("Cod") edit
};

class IPassportService
{
public:
    virtual ~IPassportService() = default;
    // Creates the passport, shows it modally and fills in what it read back; false when the
    // form could not be shown (nothing was read back).
    virtual bool ShowElementPassport(TElemPassport& p) = 0;
    // The chamber and node result window (TTkUzHintForm), owned by the main window: its Id,
    // window caption, UpdateData, shown without waiting.
    virtual void ShowTkUzHint(int id, const QString& caption) = 0;
    // The mark or plot passport, as ShowElementPassport. Layers that do not offer it answer
    // that the window is not available.
    virtual bool ShowSurveyPassport(TSurveyPassport& p);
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

class TDm;
// The data module a passport request reads; an error when none has been created.
TDm* RequireDataModule();

void SetPassportService(IPassportService* service);
IPassportService* PassportService();

// Through the registered service; without one, a message that the window is not available
// yet, and false.
bool ShowElementPassport(TElemPassport& p);
void ShowTkUzHint(int id, const QString& caption);
bool ShowSurveyPassport(TSurveyPassport& p);
