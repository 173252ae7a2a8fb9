#pragma once

// The passports of pipe sections as declarations of the passport engine: the heat-network pipe
// (TPipeDatForm) with its lists of materials and diameters, the channel it lies in, its laying,
// insulation and heat losses, and the reduced passports of the water pipe (TUchHydroDatForm)
// and the wastewater pipe (TUchDrainDatForm) on the same code. They attempt every write on OK,
// report each refusal and close whatever the writes gave.

#include "passports/engine/PassportChildren.h"
#include "passports/engine/PassportDecl.h"
#include "schemdefs/PassportServices.h"

#include <QVariant>

#include <functional>

class QComboBox;
class QLineEdit;
class TPassportForm;

// What the pipe and the channel passports share.
namespace SectionPassport {
// The field of the passport's data set, the data set put into edit first.
void SetField(TPassSet set, const QString& field, const QVariant& v);
// The id of a list's chosen item; -1 with none chosen.
int SelectedId(const QComboBox& cb);
// A typed number (',' or '.'): 0 when empty or not a number.
double EditToFloat(const QString& text);
// The opener's values given to the form: ids, the drawn length, the end ids as written and the
// ends' names in their edits.
void SetUpSection(TPassportForm& f, const TSectionPassport& p, QLineEdit& nu, QLineEdit& ku);
// The first showing: the end edits governed by "Dat_Uch_UselName"; the end ids as written taken.
void TakeEndNames(TPassportForm& f, QLineEdit& nu, QLineEdit& ku);
// The end as the form opened with it, and the ends as shown (the swap exchanges them).
void RecordOpenEnd(TPassportForm& f);
void RecordEnds(TPassportForm& f);
// A new section (length 0) takes the drawn length with one decimal when the settings ask so.
void FillSchemeLength(TPassportForm& f, bool lengthWasZero, const QList<QLineEdit*>& edits);
// The text put into a bound edit as if typed: its field takes it.
void PutText(QLineEdit& e, const QString& text);
// The ends exchanged in the row and in their edits.
void SwapEnds(TPassportForm& f, QLineEdit& nu, QLineEdit& ku);
bool EndsSwapped(const TPassportForm& f);
// The section's row was written: the server now holds the ends as the form shows them.
void SectionRowWritten(TPassportForm& f);
// The ends the server holds are exchanged against the drawing: the drawn section turns round.
bool StoredEndsSwapped(const TPassportForm& f);
// The end node checked for its name: true to go on (a count above 1 when unchanged, above 0
// after a swap, asks the user).
bool EndNodeChecked(TPassportForm& f);
// The laying page of the index: of the eight handles from firstLaying (no laying, the channel's
// height, depth and width, the ground depth and spacing, the basement's and the room's air),
// those of the page shown.
void ShowLayingPage(TPassportForm& f, int firstLaying, int page);
// The ids of the channels whose rectangle meets the pipe's (touching included), in the channel
// array's order; none when the pipe is not loaded.
QList<int> ChannelsMeeting(int pipeId);
// A write of the data set whose refusal is reported and does not stop the writes after it.
TWriteStep ReportingStep(TPassSet set, const QString& refused);
// The reporting write of the section's row (cdsUchastki), which notes the ends it stored.
TWriteStep SectionRowStep(const QString& refused);
} // namespace SectionPassport

// The handles of the pipe passports' controls that their hooks reach.
// Every pipe passport has the first ones, up to SoprP; the water pipe's also those up to
// DiamO; the heat pipe's all.
enum class TPipeCtl {
    NuselEdit,
    KuselEdit,
    SwapBtn,
    CBox1,
    TipMater,
    DiamP,
    TipDiamsLab,
    DiamDopParamLab,
    DlinaP,
    NeedCBox,
    NeedMemo,
    Streets,
    Prin,
    Otvet,
    // The water and heat pipes'.
    SoprP,
    UchPath,
    DamBtn,
    // The heat pipe's.
    DiamO,
    CBox2,
    DlinaO,
    SoprO,
    RasCBox,
    UchType,
    Dren,
    Prokladka,
    FromUchLab,
    NoLaying,
    Visota,
    KGlubina,
    Shirina,
    Glubina,
    Rast,
    TempTon,
    TempPom,
    PodTemp,
    ObrTemp,
    IsolP,
    IsolO,
    KoefP,
    KoefO,
    PoteriPW,
    PoteriOW,
    PoteriW,
    PoteriPK,
    PoteriOK,
    PoteriK,
    NormP,
    NormO,
    Norm,
    NormKP,
    NormKO,
    NormK,
    Formula,
    Raschet,
    Count
};

inline const QString kPoteriPage = QStringLiteral("Тепловые потери");

// The declaration of a pipe passport's form class; nullptr for another key.
const TPassportDecl* PipePassportDecl(const QString& key);
// Every pipe passport's declaration.
QList<const TPassportDecl*> PipePassportDecls();

// The passport of p's kind created with the application as owner, shown modally and read back.
bool ShowPipeDatPassport(TPipePassport& p);

// The edits of a heat-loss display: the computed losses in kW and in MCal/h (supply, return,
// sum), the normative ones and the normative ones times their factors.
struct TLossEdits
{
    QLineEdit *PW, *OW, *W, *PK, *OK, *K, *NP, *NO, *N, *NKP, *NKO, *NK;
};

// Shows the losses (MCal/h: "%.4f", and kW = MCal/h × 1.163) and the normative ones ("%.2f") with
// their products by the factors and the sums.
void ShowLosses(const TLossEdits& e, double p, double o, double np, double no, double kp, double ko);

namespace SectionPassport {
// The read-only edits of a heat-loss display under the twelve handles from first (the kW, the
// MCal/h, the normative and the normative times the factor, each supply, return and sum) on the
// page, and those edits of an open form.
QList<TControlDecl> LossReadouts(int first, const QString& page);
TLossEdits LossEdits(TPassportForm& f, int first);
} // namespace SectionPassport
