/*
 * Builds the passports of heat, water and drain pipes from one declaration function, with the
 * hooks that fill, recompute and write them, and holds helpers for section passports in the
 * SectionPassport namespace. ShowPipeDatPassport picks a declaration by window class, sets the
 * form up and runs it; FormShown then fills the lists, BeforeWrite moves the list choices into the
 * rows and the write steps send them. What belongs to one open form is kept in its dynamic
 * properties, while the rows live in shared sets reached through PassSet. Dop and Spisok are
 * working sets among these: each use closes the set, makes a request and opens it again. The kind
 * must be stored before the other hooks run, because an unset property reads as 0, which is Heat.
 */
#include "passports/elements/PipeDatForm.h"

#include "passports/elements/SKMSCalcForm.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportChildren.h"
#include "passports/engine/PassportForm.h"
#include "platform/bind/FieldBinder.h"
#include "platform/core/LocaleMessage.h"
#include "platform/core/LocaleNumber.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "losses/TempSchedule.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SpatialIndex.h"
#include "scheme/objects/Kanal.h"
#include "scheme/objects/Pipe.h"
#include "schemdefs/AccidentServices.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace SectionPassport {

using S = TPassSet;

// Starts an edit only from dsBrowse, so an edit or insert already under way goes on undisturbed. A
// field that the set does not have is skipped before the edit is started, and the row stays as it
// was.
void SetField(S set, const QString& field, const QVariant& v)
{
    TClientDataSet& ds = PassSet(set);
    TField* f = ds.FindField(field);
    if (!f)
        return;
    if (ds.State() == TDataSetState::dsBrowse)
        ds.Edit();
    f->SetValue(v);
}

// The result is -1 when nothing is chosen. An entry without data gives 0, as an invalid QVariant
// converts to 0, so the two cases stay apart.
int SelectedId(const QComboBox& cb)
{
    return cb.currentIndex() < 0 ? -1 : cb.currentData().toInt();
}

// A laying value as typed: 0 when empty or not a number.
double EditToFloat(const QString& text)
{
    // The null test is separate from the parse result: a text that parses to a null value gives 0
    // just as one that fails to parse.
    QVariant v;
    return TFieldBinder::ParseNumber(text.trimmed(), v) && !v.isNull() ? v.toDouble() : 0.0;
}

// The properties of an open section passport that its hooks keep.
const char* const kAutoDlina = "AutoDlina";
// The end names handed over by the caller. TakeEndNames writes them over the ends in the row where
// they are not empty.
const char* const kNuName = "NU_Name";
const char* const kKuName = "KU_Name";
// The ends as text, taken by RecordEnds. SwapEnds exchanges the two, and EndNodeChecked reads the
// final one, so they must follow whatever is done to Nusel and Kusel.
const char* const kNuselId = "FNUselId";
const char* const kKuselId = "FKUselId";
// The final node at opening. SwapEnds leaves it alone, so EndNodeChecked can tell a changed end
// from an unchanged one.
const char* const kOpenKUsel = "OpenKUsel";
// Toggled by each swap, so two swaps give false again. It describes the form, not what the server
// holds.
const char* const kSwapped = "NodesSwapped";
// Whether the row as the server last took it has the ends exchanged against the drawing.
const char* const kStoredSwapped = "StoredNodesSwapped";

// A missing field gives an empty text, the same as an end that is not set; SwapEnds turns an empty
// text back into a null value.
QString EndText(const char* field)
{
    TField* f = PassSet(S::Uchastki).FindField(QString::fromLatin1(field));
    return f ? f->AsString() : QString();
}

// Must run before the form is shown, because TakeEndNames and FillSchemeLength read the properties
// set here. The texts put into nu and ku are for display; the row takes its ends from the two name
// properties.
void SetUpSection(TPassportForm& f, const TSectionPassport& p, QLineEdit& nu, QLineEdit& ku)
{
    f.CurrObjId = p.CurrObjId;
    f.IdObject = ActiveObjectId;
    f.IdKontur = p.IdKontur;
    f.setProperty(kAutoDlina, p.AutoDlina);
    f.setProperty(kNuName, p.NU_Name);
    f.setProperty(kKuName, p.KU_Name);
    nu.setText(p.NuselEdit);
    ku.setText(p.KuselEdit);
}

// An unset property reads as false, so a new form counts as not swapped without any set-up.
bool EndsSwapped(const TPassportForm& f)
{
    return f.property(kSwapped).toBool();
}

// SectionRowStep calls this after ApplyUpdates has reported no errors, so a swap that was refused
// or cancelled does not reach the stored flag.
void SectionRowWritten(TPassportForm& f)
{
    f.setProperty(kStoredSwapped, EndsSwapped(f));
}

// Differs from EndsSwapped while a swap is still unwritten: after one swap and a cancel,
// EndsSwapped gives true and this gives false, and the drawing stays as it is.
bool StoredEndsSwapped(const TPassportForm& f)
{
    return f.property(kStoredSwapped).toBool();
}

// Puts an action of its own into the reporting step: post the pending edit, send the changes, then
// note the state of the ends. Its false result tells the engine that the server refused the row.
TWriteStep SectionRowStep(const QString& refused)
{
    TWriteStep s = ReportingStep(S::Uchastki, refused);
    s.Action = [](TPassportForm& f) {
        TClientDataSet& ds = PassSet(S::Uchastki);
        // Post ends the edit first, so that the values in the record buffer are among the changes
        // that ApplyUpdates sends.
        if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert)
            ds.Post();
        // With -1 there is no limit on errors, so the call goes through the whole change log and
        // returns how many rows failed. One failure is enough to count as a refusal.
        if (ds.ApplyUpdates(-1) > 0)
            return false;
        SectionRowWritten(f);
        return true;
    };
    return s;
}

// Sets the look of both end edits by access level, then lets the caller's names take the place of
// the loaded ends. The names go in through toInt, so they must be numeric texts; an empty one
// leaves the stored end alone.
void TakeEndNames(TPassportForm& f, QLineEdit& nu, QLineEdit& ku)
{
    const int names = TPassportForm::Level(QStringLiteral("Dat_Uch_UselName"));
    // The level gives SetLook these three flags: 0 is false, true, true; 1 is true, true, true; 2
    // is true, true, false.
    for (QLineEdit* e : {&nu, &ku})
        TPassportForm::SetLook(e, names > 0, true, names < 2);
    if (const QString n = f.property(kNuName).toString(); !n.isEmpty())
        SetField(S::Uchastki, QStringLiteral("Nusel"), n.toInt());
    if (const QString k = f.property(kKuName).toString(); !k.isEmpty())
        SetField(S::Uchastki, QStringLiteral("Kusel"), k.toInt());
}

// FormShown calls this after TakeEndNames, so what is recorded are the caller's names where there
// were any, not the ends first loaded. From then on SwapEnds keeps the pair in step with the row.
void RecordEnds(TPassportForm& f)
{
    f.setProperty(kNuselId, EndText("Nusel"));
    f.setProperty(kKuselId, EndText("Kusel"));
}

// Taken once at opening, after TakeEndNames. Taking it again after a swap would make a changed
// final node look unchanged to EndNodeChecked.
void RecordOpenEnd(TPassportForm& f)
{
    f.setProperty(kOpenKUsel, EndText("Kusel"));
}

// Offers the length handed over in AutoDlina when the row had none and the setting allows it. The
// text is rounded to one decimal with the user's separator: 12.34 becomes 12.3 or 12,3. It goes
// through PutText so that it counts as typed.
void FillSchemeLength(TPassportForm& f, bool lengthWasZero, const QList<QLineEdit*>& edits)
{
    if (!lengthWasZero || !ParamSet.FillUchDlina)
        return;
    const QString len = QLocale().toString(f.property(kAutoDlina).toDouble(), 'f', 1);
    for (QLineEdit* e : edits)
        PutText(*e, len);
}

// setText alone does not emit textEdited, the signal that stands for typing by the user. Emitting
// it here makes whatever listens for typed text take the value too; with a plain setText the edit
// would show a text that its listeners had not seen.
void PutText(QLineEdit& e, const QString& text)
{
    e.setText(text);
    emit e.textEdited(text);
}

// Exchanges the ends in three places that have to agree: the row, the texts shown and the recorded
// ids. With ends 12 and 15 the row becomes 15 and 12, and EndNodeChecked then looks at 12 as the
// final node.
void SwapEnds(TPassportForm& f, QLineEdit& nu, QLineEdit& ku)
{
    // Both ends are read before either is written, or the second write would pick up the value
    // just set by the first.
    const QString n = EndText("Nusel");
    const QString k = EndText("Kusel");
    // An end that is not set moves across as null and does not become node 0.
    SetField(S::Uchastki, QStringLiteral("Nusel"), k.isEmpty() ? QVariant() : QVariant(k.toInt()));
    SetField(S::Uchastki, QStringLiteral("Kusel"), n.isEmpty() ? QVariant() : QVariant(n.toInt()));
    const QString t = nu.text();
    nu.setText(ku.text());
    ku.setText(t);
    const QVariant id = f.property(kNuselId);
    f.setProperty(kNuselId, f.property(kKuselId));
    f.setProperty(kKuselId, id);
    f.setProperty(kSwapped, !EndsSwapped(f));
}

// Tolerates one use of the name when the final node is the one from opening, and none when it has
// changed. Opened with 15 and still 15, a count of 1 passes and 2 asks; changed from 15 to 12, a
// count of 1 already asks. The user's answer is then the result.
bool EndNodeChecked(TPassportForm& f)
{
    const QString end = f.property(kKuselId).toString();
    const int count = PassportCalls::CheckName(end, ActiveNetwork.Id, f.IdKontur, false, 2);
    if (end == f.property(kOpenKUsel).toString() ? count > 1 : count > 0)
        return Request(QStringLiteral("Конечный узел с таким наименованием уже существует. Продолжить?"), true, true);
    return true;
}

// Needs eight controls with consecutive handles from firstLaying, in the order of the page table.
// Labels are hidden along with their controls, or they would be left standing beside an empty
// place.
void ShowLayingPage(TPassportForm& f, int firstLaying, int page)
{
    // Maps the offset from firstLaying to its page. Page 1 shows offsets 1, 2 and 3, page 3 shows
    // 4 and 5, and page 2 matches no entry, so all eight are hidden on it.
    static const int kPageOf[] = {0, 1, 1, 1, 3, 3, 4, 5};
    for (int i = 0; i < 8; ++i) {
        QWidget& w = f.Ctl<QWidget>(firstLaying + i);
        w.setVisible(kPageOf[i] == page);
        if (QWidget* l = f.LabelOf(w))
            l->setVisible(kPageOf[i] == page);
    }
}

// The readouts get consecutive handles in the order of the table, and LossEdits collects them by
// the same positions. Moving a row here sends its figure to another edit unless LossEdits and
// TLossEdits follow.
QList<TControlDecl> LossReadouts(int first, const QString& page)
{
    const QString ras = QStringLiteral(" Расчетные теплопотери ");
    const QString norm = QStringLiteral("Норм. теплопотери, Мкал/ч");
    const struct
    {
        const char* Name;
        // The captions are Cyrillic and go through fromUtf8; the names are plain ASCII, for which
        // fromLatin1 is enough.
        const char* Caption;
        bool Norm;
    } rows[] = {{"PoteriPW", "Под., кВт", false}, {"PoteriOW", "Обр., кВт", false}, {"PoteriW", "Сум., кВт", false},
        {"PoteriPK", "Под., Мкал/ч", false}, {"PoteriOK", "Обр., Мкал/ч", false}, {"PoteriK", "Сум., Мкал/ч", false},
        {"NormPoteriPEdit", "Под.", true}, {"NormPoteriOEdit", "Обр.", true}, {"NormEdit", "Сум.", true},
        {"NormPoteriKP", "Под. * К =", true}, {"NormPoteriKO", "Обр. * К =", true}, {"NormKEdit", "Сум. * К =", true}};
    QList<TControlDecl> r;
    for (int i = 0; i < 12; ++i) {
        TControlDecl c = ControlDecl(
            first + i, QString::fromLatin1(rows[i].Name), QString::fromUtf8(rows[i].Caption), TCtl::Computed);
        c.Text = QStringLiteral("---");
        c.Group = rows[i].Norm ? norm : ras;
        c.Page = page;
        r << c;
    }
    return r;
}

// The channels whose rectangle meets the pipe's (touching included), in the array's order: the
// arrays' grid index names the candidates; a kind it does not index is scanned whole.
QList<int> ChannelsMeeting(int pipeId)
{
    QList<int> ids;
    // With no pipe array, no such pipe or no channel array the answer is an empty list, which
    // FillUchPath takes as no channel met.
    TPipe* pipe = PipeArr ? PipeArr->Find(pipeId) : nullptr;
    if (!pipe || !KanalArr)
        return ids;
    const TIntRect r = pipe->GetRect();
    std::vector<int> candidates;
    // The list is cleared before the full scan, so that nothing left in it by the failed lookup
    // can make a channel appear twice.
    if (!SpatialRectCandidates(obKanal, r.Left, r.Top, r.Right, r.Bottom, candidates)) {
        candidates.clear();
        for (int i = 0; i < KanalArr->Length(); ++i)
            candidates.push_back(i);
    }
    for (int i : candidates) {
        // Candidates are positions in the array, not ids. The index merely narrows the choice and
        // Intersect decides; a position without an object is skipped.
        TKanal* k = KanalArr->GetObj(i);
        if (k && k->Intersect(*pipe))
            ids << k->Id();
    }
    return ids;
}

// Leaves StopOnRefusal off and sets no action. SectionRowStep builds on this step and adds its own
// action; the other tables use it as it is.
TWriteStep ReportingStep(S set, const QString& refused)
{
    TWriteStep s;
    s.Set = set;
    s.Refused = refused;
    s.StopOnRefusal = false;
    return s;
}

// Works by position: handle first + i must belong to row i of LossReadouts, and the braces fill
// TLossEdits in its declared order. A new readout has to be added at the same place in all three.
TLossEdits LossEdits(TPassportForm& f, int first)
{
    auto e = [&f, first](int i) { return &f.Ctl<QLineEdit>(first + i); };
    return {e(0), e(1), e(2), e(3), e(4), e(5), e(6), e(7), e(8), e(9), e(10), e(11)};
}

} // namespace SectionPassport

namespace {

using namespace SectionPassport;
using H = TPipeCtl;

// The return-side controls DiamO, DlinaO, SoprO and CBox2 are declared for Heat alone, so code
// that reaches for them has to test the kind first.
enum class TPipeKind { Heat, Water, Drain };

const QString kNotChosen = QStringLiteral("Не выбран");
const QString kHydroRule = QStringLiteral("Dat_Uch_HydroParams");
const QString kDrainRule = QStringLiteral("Dat_Uch_DrainParams");
const QString kNamesRule = QStringLiteral("Dat_Uch_UselName");
const QString kDopRule = QStringLiteral("Dat_Uch_DopInfo");
const QString kZadRule = QStringLiteral("Dat_Uch_Zad");
// The position matters: PaintState shows index 1 in red and everything else in green.
const QStringList kStates = {QStringLiteral("откр"), QStringLiteral("закр")};
// The index is both the value stored in Prokladka and the page number for ShowLayingPage, so the
// entries cannot change places. Index 3, for example, makes SaveProkladka store Glubina and
// Rasstoyanie.
const QStringList kLayings = {QStringLiteral("Нет"), QStringLiteral("Канальная"), QStringLiteral("Воздушная"),
    QStringLiteral("Бесканальная"), QStringLiteral("В подвале/тоннеле"), QStringLiteral("В помещении")};
const QStringList kKindLetters = {QStringLiteral("В"), QStringLiteral("У"), QStringLiteral("Н")};

// The properties of the open form that its hooks keep.
const char* const kKind = "PipeKind";
// Whether DlinaP was zero or less in the loaded row; taken before FillSchemeLength can put a
// length there.
const char* const kLengthWasZero = "LengthWasZero";
// Set at opening for a heat pipe without a stored return diameter. Changes on the supply side are
// then copied to the return side.
const char* const kReturnFollows = "ReturnFollowsSupply";
// True at access level 2. It guards the calculator as well as the writing of material and
// diameters.
const char* const kHydroEditable = "HydroEditable";
// Four numbers in the order DiamP, DiamO, DlinaP, DlinaO; AfterWrites compares by position and
// must keep that order.
const char* const kOpenSizes = "OpenSizes";
// The channel the list showed at opening (-1: "Не выбран").
const char* const kOpenUchPath = "OpenUchPath";

// A diameter entry's values in its item's data: Id (-1 for "0"), DiamV, DiamU, DiamN.
constexpr int kDiamRole = Qt::UserRole;
// A channel entry's laying: Prokladka, Visota, Glubina, Shirina, Rasstoyanie, Temp.
constexpr int kLayingRole = Qt::UserRole + 1;

TPipeKind KindOf(const TPassportForm& f)
{
    return static_cast<TPipeKind>(f.property(kKind).toInt());
}

TClientDataSet& Uch()
{
    return PassSet(S::Uchastki);
}

// A field missing from the set reads as 0, so the tests for ids below 1 treat it like one that is
// not set.
int FieldInt(S set, const QString& field)
{
    TField* f = PassSet(set).FindField(field);
    return f ? f->AsInteger() : 0;
}

double FieldFloat(S set, const QString& field)
{
    TField* f = PassSet(set).FindField(field);
    return f ? f->AsFloat() : 0.0;
}

// FillStreets, FillPrin and FillOtvet have the same signature so that ListButton can take any of
// them as a plain function pointer.
void FillStreets(TPassportForm& f, int id)
{
    FillList(f.Ctl<QComboBox>(H::Streets), &PassportCalls::StreetList, S::Dop, QStringLiteral("Cap"), id);
}
void FillPrin(TPassportForm& f, int id)
{
    FillList(f.Ctl<QComboBox>(H::Prin), &PassportCalls::Organizations, S::Dop, QStringLiteral("Cap"), id);
}
void FillOtvet(TPassportForm& f, int id)
{
    FillList(f.Ctl<QComboBox>(H::Otvet), &PassportCalls::ResponsiblePersons, S::Spisok, QStringLiteral("FIO"), id);
}

// ------------------------------------------------------------------ materials and diameters

void FillTipMater(TPassportForm& f, int id)
{
    // An id below 1 is replaced by the material from the settings: 0 becomes
    // ParamSet.Tables.TipTrubu, while 4 stays 4. BeforeWrite reads the list back, so this default
    // is stored on OK where the user may edit the hydraulic data.
    FillList(f.Ctl<QComboBox>(H::TipMater), &PassportCalls::PipeMaterials, S::Spisok, QStringLiteral("Caption"),
        id < 1 ? ParamSet.Tables.TipTrubu : id, QStringLiteral("Не задано"));
}

bool HasReturn(const TPassportForm& f)
{
    return KindOf(f) == TPipeKind::Heat;
}

// The diameter lists of the material, their items shown in the kind (0 inner, 1 nominal,
// 2 outer); each list keeps its entry's id where the new list has it.
void FillDiams(TPassportForm& f, int material, int kind)
{
    // A kind outside 0 to 2 gives an empty letter here, while the column further down is clamped
    // into that range.
    f.Ctl<QToolButton>(H::TipDiamsLab).setText(kKindLetters.value(kind));
    QList<QComboBox*> lists = {&f.Ctl<QComboBox>(H::DiamP)};
    if (HasReturn(f))
        lists << &f.Ctl<QComboBox>(H::DiamO);
    // The entry each list keeps: its chosen one's, else the stored one's.
    QList<int> keep;
    // The ids have to be read before the lists are cleared below, since clearing drops the items
    // and their data.
    for (int i = 0; i < lists.size(); ++i)
        keep << (lists[i]->currentIndex() >= 0
                ? lists[i]->currentData(kDiamRole).toList().value(0).toInt()
                : FieldInt(S::Uchastki, i == 0 ? QStringLiteral("IdDiamP") : QStringLiteral("IdDiamO")));
    for (QComboBox* cb : lists) {
        // Signals are held back while the list is emptied and refilled, so that no change hook
        // sees it half filled and copies an index that will soon mean another entry.
        const QSignalBlocker block(cb);
        cb->clear();
        cb->addItem(QStringLiteral("0"), QVariantList {-1, 0, 0, 0});
    }
    TClientDataSet& ds = PassSet(S::Spisok);
    ds.Close();
    PassportCalls::PipeDiameters(material);
    ds.Open();
    const char* const kCols[] = {"DiamV", "DiamU", "DiamN"};
    QString dop;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto val = [&ds](const char* n) { return ds.FieldByName(QString::fromLatin1(n))->AsInteger(); };
        // The order is fixed: DiamEntry and BeforeWrite take the id from position 0 and the
        // diameter to store from position 1, DiamV, whichever kind the text shows.
        const QVariantList entry = {val("Id"), val("DiamV"), val("DiamU"), val("DiamN")};
        QString text = QString::number(val(kCols[std::clamp(kind, 0, 2)]));
        // The setting decides what follows the diameter. For a row with DiamV 207, DiamU 200,
        // DiamN 219 and Stenka 6, kind 1 gives "200 x 6" with setting 0, and "200 / 219" with
        // setting 1 and DopDiam 2. Other settings add nothing, and the label beside the lists
        // stays empty.
        if (ParamSet.Tables.DiamDopParam == 0) {
            text +=
                QStringLiteral(" x ") + TFieldBinder::NumberText(ds.FieldByName(QStringLiteral("Stenka"))->AsFloat());
            dop = QStringLiteral("c");
        } else if (ParamSet.Tables.DiamDopParam == 1) {
            static const char* const kSecond[] = {"DiamV", "DiamU", "DiamN", "DiamIsol"};
            static const char* const kLetter[] = {"в", "у", "н", "н"};
            const int second = std::clamp(ParamSet.Tables.DopDiam, 0, 3);
            text += QStringLiteral(" / ") + QString::number(val(kSecond[second]));
            dop = QString::fromUtf8(kLetter[second]);
        }
        for (QComboBox* cb : lists) {
            const QSignalBlocker block(cb);
            cb->addItem(text, entry);
        }
    }
    ds.Close();
    f.Ctl<QLabel>(H::DiamDopParamLab).setText(dop);
    // Each list starts on its "0" entry and moves when a later entry has the id kept for it. An id
    // that the new material does not have therefore ends on "0". The search begins at 1 because
    // entry 0 is already the default.
    for (int i = 0; i < lists.size(); ++i) {
        const QSignalBlocker block(lists[i]);
        lists[i]->setCurrentIndex(0);
        for (int j = 1; j < lists[i]->count(); ++j)
            if (lists[i]->itemData(j, kDiamRole).toList().value(0).toInt() == keep[i])
                lists[i]->setCurrentIndex(j);
    }
}

int SelectedMaterial(TPassportForm& f)
{
    return SelectedId(f.Ctl<QComboBox>(H::TipMater));
}

// The result has four values in every case, so callers can index it without a check. No choice, or
// data of another size, gives the same values as the "0" entry.
QVariantList DiamEntry(const QComboBox& cb)
{
    const QVariantList e = cb.currentIndex() >= 0 ? cb.currentData(kDiamRole).toList() : QVariantList {};
    return e.size() == 4 ? e : QVariantList {-1, 0, 0, 0};
}

// ------------------------------------------------------------------ the channel and laying

bool ChannelChosen(TPassportForm& f)
{
    // Index 0 is "Не выбран" and -1 means no selection, so a channel begins at index 1.
    return f.Ctl<QComboBox>(H::UchPath).currentIndex() > 0;
}

// The channel of the list's choice; -1 for "Не выбран".
int ChosenChannel(TPassportForm& f)
{
    QComboBox& path = f.Ctl<QComboBox>(H::UchPath);
    return path.currentIndex() > 0 ? path.currentData().toInt() : -1;
}

void ApplyUchPath(TPassportForm& f);

void FillUchPath(TPassportForm& f, int idUch)
{
    QComboBox& cb = f.Ctl<QComboBox>(H::UchPath);
    // With the signals blocked, filling the list does not run ApplyUchPath through its change
    // hook; FormShown calls it once the list is complete.
    const QSignalBlocker block(&cb);
    cb.clear();
    cb.addItem(kNotChosen, -1);
    // The channels the pipe's drawing meets, and the one it is stored in wherever that lies: a
    // link made by another tool (which goes by the channel's ends) is shown, not dropped.
    QList<int> ids = ChannelsMeeting(f.CurrObjId);
    if (idUch > 0 && !ids.contains(idUch))
        ids << idUch;
    // Starting from "0" lets each id be added with a comma in front: channels 5 and 9 give
    // "0,5,9". A text still equal to "0" means there are none, and the request is left out.
    QString text = QStringLiteral("0");
    for (int id : ids)
        text += QLatin1Char(',') + QString::number(id);
    if (text != QLatin1String("0")) {
        TClientDataSet& ds = PassSet(S::Dop);
        ds.Close();
        PassportCalls::ChannelSections(text);
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            auto num = [&ds](const char* n) { return ds.FieldByName(QString::fromLatin1(n))->AsFloat(); };
            cb.addItem(SectionCaption(ds), ds.FieldByName(QStringLiteral("Id"))->AsInteger());
            // ApplyUchPath reads these by position. The last one comes from Veter, the field that
            // holds the air temperature for laying in a basement, tunnel or room.
            cb.setItemData(cb.count() - 1,
                QVariantList {int(num("Prokladka")), num("Visota"), num("Glubina"), num("Shirina"), num("Rasstoyanie"),
                    num("Veter")},
                kLayingRole);
        }
        ds.Close();
    }
    // findData gives -1 for a stored channel that the answer did not contain, and the list falls
    // back to index 0. With stored channel 7 missing, the property below becomes -1, BeforeWrite
    // finds -1 again and IdUch stays 7.
    const int at = idUch > 0 ? cb.findData(idUch) : -1;
    cb.setCurrentIndex(at > 0 ? at : 0);
    f.setProperty(kOpenUchPath, ChosenChannel(f));
}

// The laying page of the kind's index: its edits shown, the others hidden.
void ShowProkladkaPage(TPassportForm& f)
{
    // The laying controls are declared for heat pipes alone, so the other kinds must leave before
    // any of them is looked up.
    if (KindOf(f) != TPipeKind::Heat)
        return;
    const int page = f.Ctl<QComboBox>(H::Prokladka).currentIndex();
    ShowLayingPage(f, static_cast<int>(H::NoLaying), page);
    // The parent holds the formula box and the calculation button together. It is hidden at index
    // 0, where no laying is given.
    f.Ctl<QWidget>(H::Formula).parentWidget()->setVisible(page > 0);
}

QString FieldShown(S set, const char* field)
{
    TField* f = PassSet(set).FindField(QString::fromLatin1(field));
    return f ? TFieldBinder::NumberText(f->Value()) : QString();
}

// Fills the edits of every page from the row, whatever the laying is, so that switching the type
// shows the loaded values. Two fields serve two edits each: Veter goes to TempPom and TempTon,
// Glubina to Glubina and KGlubina.
void LoadProkladka(TPassportForm& f)
{
    const int laying = FieldInt(S::Uchastki, QStringLiteral("Prokladka"));
    // A negative laying is shown as index 0, the entry "Нет".
    f.Ctl<QComboBox>(H::Prokladka).setCurrentIndex(laying <= 0 ? 0 : laying);
    for (H h : {H::TempPom, H::TempTon})
        f.Ctl<QLineEdit>(h).setText(FieldShown(S::Uchastki, "Veter"));
    for (H h : {H::Glubina, H::KGlubina})
        f.Ctl<QLineEdit>(h).setText(FieldShown(S::Uchastki, "Glubina"));
    f.Ctl<QLineEdit>(H::Visota).setText(FieldShown(S::Uchastki, "Visota"));
    f.Ctl<QLineEdit>(H::Rast).setText(FieldShown(S::Uchastki, "Rasstoyanie"));
    f.Ctl<QLineEdit>(H::Shirina).setText(FieldShown(S::Uchastki, "Shirina"));
}

// Shows the laying of the chosen channel, locked, or the pipe's own, open for editing. Going back
// to "Не выбран" loads the row again, so laying values typed before but not yet stored are
// replaced.
void ApplyUchPath(TPassportForm& f)
{
    if (KindOf(f) != TPipeKind::Heat)
        return;
    QComboBox& path = f.Ctl<QComboBox>(H::UchPath);
    QWidget* group = f.Ctl<QWidget>(H::Prokladka).parentWidget();
    if (!ChannelChosen(f)) {
        LoadProkladka(f);
        group->setEnabled(true);
    } else {
        const QVariantList l = path.currentData(kLayingRole).toList();
        auto text = [&l](int i) { return TFieldBinder::NumberText(l.value(i)); };
        // kLayings has six entries, so the clamp keeps the index within 0 to 5: a laying of 9 from
        // the channel would show as 5.
        f.Ctl<QComboBox>(H::Prokladka).setCurrentIndex(std::clamp(l.value(0).toInt(), 0, int(kLayings.size()) - 1));
        // The figures belong to the channel here, and SaveProkladka does not write them to the
        // pipe, so editing them would have no effect.
        group->setEnabled(false);
        for (H h : {H::TempPom, H::TempTon})
            f.Ctl<QLineEdit>(h).setText(text(5));
        for (H h : {H::Glubina, H::KGlubina})
            f.Ctl<QLineEdit>(h).setText(text(2));
        f.Ctl<QLineEdit>(H::Rast).setText(text(4));
        f.Ctl<QLineEdit>(H::Visota).setText(text(1));
        f.Ctl<QLineEdit>(H::Shirina).setText(text(3));
    }
    f.Ctl<QWidget>(H::FromUchLab).setVisible(ChannelChosen(f));
    // Called directly because setCurrentIndex emits nothing when the index stays the same, and the
    // page might then not match the list, as on the first showing.
    ShowProkladkaPage(f);
}

// Writes the laying and just the fields that go with it; the fields of other layings keep their
// earlier values. A pipe in a channel stores laying 0 and leaves its dimensions alone. The edits
// are not bound to fields, so without this call what was typed there would be lost.
void SaveProkladka(TPassportForm& f)
{
    if (ChannelChosen(f)) {
        SetField(S::Uchastki, QStringLiteral("Prokladka"), 0);
        return;
    }
    const int laying = std::max(0, f.Ctl<QComboBox>(H::Prokladka).currentIndex());
    SetField(S::Uchastki, QStringLiteral("Prokladka"), laying);
    auto put = [&f](const char* field, H h) {
        SetField(S::Uchastki, QString::fromLatin1(field), EditToFloat(f.Ctl<QLineEdit>(h).text()));
    };
    // Both depth edits feed Glubina and both temperature edits feed Veter, so the edit has to be
    // picked by the laying; the hidden one may hold an older value. Layings 0 and 2 have no
    // dimensions to store.
    switch (laying) {
    case 1:
        put("Visota", H::Visota);
        put("Glubina", H::KGlubina);
        put("Shirina", H::Shirina);
        break;
    case 3:
        put("Glubina", H::Glubina);
        put("Rasstoyanie", H::Rast);
        break;
    case 4:
        put("Veter", H::TempTon);
        break;
    case 5:
        put("Veter", H::TempPom);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ heat losses

QString F4(double v)
{
    return LocaleNumber(v, 4);
}
QString F2(double v)
{
    return LocaleNumber(v, 2);
}

TLossEdits LossEditsOf(TPassportForm& f)
{
    return LossEdits(f, static_cast<int>(H::PoteriPW));
}

// Fills both lists without a stored choice. The callers set the selection afterwards, so a new
// caller has to do the same.
void FillIsolTypes(TPassportForm& f)
{
    for (H h : {H::IsolP, H::IsolO})
        FillList(f.Ctl<QComboBox>(h), &PassportCalls::InsulationTypes, S::Spisok, QStringLiteral("Cap"), 0);
}

// A stored type below 1 shows the default insulation from the settings. BeforeWrite stores
// whatever the two lists show, so the default goes into the row with the next OK. The lists have
// to be filled first, as findData searches their items.
void SelectIsol(TPassportForm& f)
{
    const struct
    {
        H Ctl;
        const char* Field;
    } lists[] = {{H::IsolP, "P_TipIzol"}, {H::IsolO, "O_TipIzol"}};
    for (const auto& l : lists) {
        const int stored = FieldInt(S::PotrInfo, QString::fromLatin1(l.Field));
        QComboBox& cb = f.Ctl<QComboBox>(l.Ctl);
        cb.setCurrentIndex(cb.findData(stored < 1 ? ParamSet.TeploPoteri.DefIsol : stored));
    }
}

void ShowPoteriData(TPassportForm& f)
{
    FillIsolTypes(f);
    SelectIsol(f);
    QString pod, obr;
    // With SetTemp on, the temperatures come from the network's own record; otherwise from the
    // schedule values chosen by Base, 0 or 1. Any other Base, or a network without a record,
    // leaves both texts empty.
    if (ParamSet.RasPoteri.SetTemp) {
        TClientDataSet& ds = PassSet(S::Dop);
        ds.Close();
        PassportCalls::NetworkTemperatures(ActiveNetwork.Id);
        ds.Open();
        if (!ds.IsEmpty()) {
            pod = ds.FieldByName(QStringLiteral("PTemp"))->AsString();
            obr = ds.FieldByName(QStringLiteral("OTemp"))->AsString();
        }
        ds.Close();
    } else if (ActiveNetwork.Base == 0) {
        pod = LocaleNumber(CurTvod_p, 1);
        obr = LocaleNumber(CurTvod_o, 1);
    } else if (ActiveNetwork.Base == 1) {
        pod = LocaleNumber(Tvod_o, 1);
        obr = LocaleNumber(Tvod_ns, 1);
    }
    f.Ctl<QLineEdit>(H::PodTemp).setText(pod);
    f.Ctl<QLineEdit>(H::ObrTemp).setText(obr);
    // The figures shown at opening are those stored in PotrInfo; nothing is computed until the
    // user asks for it.
    auto v = [](const char* n) { return FieldFloat(S::PotrInfo, QString::fromLatin1(n)); };
    ShowLosses(LossEditsOf(f), v("TeploPoteriP"), v("TeploPoteriO"), v("NormTeploPoteriP"), v("NormTeploPoteriO"),
        v("KoefNormPoteriP"), v("KoefNormPoteriO"));
}

// Sends the pipe's id and CurTnv to the server and shows what comes back, without storing it. None
// of the form's entries go with the call; the two factors are read from their edits and applied
// here, in ShowLosses.
void CalcTeploPoteri(TPassportForm& f)
{
    if (ActiveIstok.Id <= 0) {
        ShowMessageBox(QStringLiteral("Нет активного источника теплоснабжения!"), &f);
        return;
    }
    const bool formula = f.Ctl<QCheckBox>(H::Formula).isChecked();
    // Goes in as "1" when the formula is wanted and empty when it is not. After the call the same
    // text is shown to the user if the box was ticked.
    QString text = formula ? QStringLiteral("1") : QString();
    int status = 11;
    TClientDataSet& ds = PassSet(S::Dop);
    ds.Close();
    try {
        status = PassportCalls::PipeHeatLosses(f.CurrObjId, CurTnv, text);
    } catch (const ERemoteError&) {
        ShowMessageBox(QStringLiteral("Не удалось вычислить тепловые потери!"), &f);
        return;
    }
    // What the server computed; the factors as typed (0 when not a number).
    const double kp = EditToFloat(f.Ctl<QLineEdit>(H::KoefP).text());
    const double ko = EditToFloat(f.Ctl<QLineEdit>(H::KoefO).text());
    double p = 0, o = 0, np = 0, no = 0;
    // If reading fails halfway, all four figures are set back to 0, so that no mix of read and
    // unread values is shown.
    try {
        ds.Open();
        if (!ds.IsEmpty()) {
            p = ds.FieldByName(QStringLiteral("TeploPoteriP"))->AsFloat();
            o = ds.FieldByName(QStringLiteral("TeploPoteriO"))->AsFloat();
            np = ds.FieldByName(QStringLiteral("NormTeploPoteriP"))->AsFloat();
            no = ds.FieldByName(QStringLiteral("NormTeploPoteriO"))->AsFloat();
        }
    } catch (const std::exception&) {
        p = o = np = no = 0;
    }
    ds.Close();
    ShowLosses(LossEditsOf(f), p, o, np, no, kp, ko);
    // The figures are already on the form at this point, so a message here adds to them and does
    // not replace them. A status other than 1, 10 and 50 passes without a message.
    switch (status) {
    case 1:
        ShowMessageBox(QStringLiteral("Не удалось вычислить расчетные тепловые потери!"), &f);
        break;
    case 10:
        ShowMessageBox(QStringLiteral("Не удалось вычислить нормативные тепловые потери!"), &f);
        break;
    case 50:
        ShowMessageBox(
            QStringLiteral("Для данного диаметра трубопровода нет данных в таблице нормативных тепловых потерь!"), &f);
        break;
    default:
        break;
    }
    // The server writes its figures with a point; the user reads them with his separator.
    if (formula)
        ShowMessageBox(LocaliseDecimalPoints(text), &f);
}

// ------------------------------------------------------------------ hooks

bool ReturnFollows(TPassportForm& f)
{
    // The flag is not taken back during the session, so the return side goes on following after it
    // has got a diameter, and the next supply change overwrites what was entered there by hand.
    // Outside dsEdit nothing is copied.
    return f.property(kReturnFollows).toBool() && Uch().State() == TDataSetState::dsEdit;
}

void SupplyLengthChanged(TPassportForm& f)
{
    if (ReturnFollows(f))
        PutText(f.Ctl<QLineEdit>(H::DlinaO), f.Ctl<QLineEdit>(H::DlinaP).text());
}

void SupplySoprChanged(TPassportForm& f)
{
    if (ReturnFollows(f))
        PutText(f.Ctl<QLineEdit>(H::SoprO), f.Ctl<QLineEdit>(H::SoprP).text());
}

// Copies the index and not an id. This works because FillDiams gives both lists the same entries
// in the same order; filling one of them alone would break it.
void SupplyDiamChanged(TPassportForm& f)
{
    if (ReturnFollows(f))
        f.Ctl<QComboBox>(H::DiamO).setCurrentIndex(f.Ctl<QComboBox>(H::DiamP).currentIndex());
}

void PaintState(TPassportForm& f, H h)
{
    QComboBox& cb = f.Ctl<QComboBox>(h);
    QPalette p = cb.palette();
    // Both roles are set because widget styles differ in which of them they use for the text of a
    // combo box that cannot be edited.
    p.setColor(QPalette::Text, cb.currentIndex() == 1 ? Qt::red : Qt::darkGreen);
    p.setColor(QPalette::ButtonText, cb.currentIndex() == 1 ? Qt::red : Qt::darkGreen);
    cb.setPalette(p);
}

// The calculator over the clicked edit: its total there and, where the other reads "0", there too.
void OpenCalculator(TPassportForm& f, H clicked, H other)
{
    if (!f.property(kHydroEditable).toBool())
        return;
    // The result is empty when the calculator gives no total, and both edits then keep their
    // texts.
    const std::optional<QString> total = RunSKMSCalc(&f);
    if (!total)
        return;
    PutText(f.Ctl<QLineEdit>(clicked), *total);
    // The kind is tested first, since a water pipe has no second edit to look up. The other side
    // is filled when its text is exactly "0"; an empty text or "0,0" is left alone.
    if (KindOf(f) == TPipeKind::Heat && f.Ctl<QLineEdit>(other).text() == QLatin1String("0"))
        PutText(f.Ctl<QLineEdit>(other), *total);
}

void SwapNodes(TPassportForm& f)
{
    SwapEnds(f, f.Ctl<QLineEdit>(H::NuselEdit), f.Ctl<QLineEdit>(H::KuselEdit));
}

// The list button: its directory window, then the list again with the item chosen before.
std::function<void(TPassportForm&)> ListButton(const QString& window, void (*fill)(TPassportForm&, int), H list)
{
    // The returned hook holds its own copies of the three arguments, so it can be kept in the
    // declaration after this function has returned.
    return [window, fill, list](TPassportForm& f) {
        // The id is read before the refill, which replaces the entries. It is an id and not a
        // position because the directory window may have added or removed entries in between.
        const int remembered = SelectedId(f.Ctl<QComboBox>(list));
        ShowDirectoryWindow(window, &f);
        fill(f, remembered);
    };
}

// Access levels beyond the engine's per-control rules.
void ApplyOwnLevels(TPassportForm& f)
{
    // The loss page needs the full level, 2, while the accident button is enabled from level 1.
    if (KindOf(f) == TPipeKind::Heat) {
        f.SetPageShown(kPoteriPage, TPassportForm::Level(QStringLiteral("Dat_Uch_Prokl")) == 2);
        f.Ctl<QWidget>(H::DamBtn).setEnabled(TPassportForm::Level(QStringLiteral("Dat_Uch_Avar")) > 0);
    }
    const QString hydro = KindOf(f) == TPipeKind::Drain ? kDrainRule : kHydroRule;
    // Levels 0 and 1 both give false. FormShown calls this function first, so the property is in
    // place before the user can reach a hook that reads it.
    f.setProperty(kHydroEditable, TPassportForm::Level(hydro) == 2);
}

// The order of the steps matters: what describes the loaded row is taken first, then the caller's
// ends, then the lists, and last the length from the scheme and the record of the ends. Moving a
// snapshot behind a step that writes the row would change what it tells.
void FormShown(TPassportForm& f)
{
    const TPipeKind kind = KindOf(f);
    ApplyOwnLevels(f);
    f.setProperty(kLengthWasZero, FieldFloat(S::Uchastki, QStringLiteral("DlinaP")) <= 0.0);
    f.setProperty(kReturnFollows, kind == TPipeKind::Heat && FieldInt(S::Uchastki, QStringLiteral("IdDiamO")) <= 0);
    TakeEndNames(f, f.Ctl<QLineEdit>(H::NuselEdit), f.Ctl<QLineEdit>(H::KuselEdit));
    // The drain passport has no channel list, so it must not be filled there. ApplyUchPath tests
    // the kind itself.
    if (kind != TPipeKind::Drain)
        FillUchPath(f, FieldInt(S::Uchastki, QStringLiteral("IdUch")));
    ApplyUchPath(f);
    FillStreets(f, FieldInt(S::UchInfo, QStringLiteral("Street")));
    FillPrin(f, FieldInt(S::UchInfo, QStringLiteral("Prin")));
    FillOtvet(f, FieldInt(S::UchInfo, QStringLiteral("Otvet")));
    FillTipMater(f, FieldInt(S::Uchastki, QStringLiteral("IdDiamTab")));
    // Follows FillTipMater because the diameters depend on the material selected there, which may
    // be the default and not the stored one.
    FillDiams(f, SelectedMaterial(f), ParamSet.Tables.IspDiam);
    if (kind == TPipeKind::Heat && f.Ctl<QComboBox>(H::UchType).currentIndex() < 0)
        f.Ctl<QComboBox>(H::UchType).setCurrentIndex(0);
    // The memo needs both the mark in the row and an access level above 0. Later the check box
    // switches it through its own hook.
    f.Ctl<QWidget>(H::NeedMemo)
        .setEnabled(FieldInt(S::UchInfo, QStringLiteral("NeedCheck")) != 0 && TPassportForm::Level(kDopRule) > 0);
    RecordOpenEnd(f);
    PaintState(f, H::CBox1);
    if (kind == TPipeKind::Heat)
        PaintState(f, H::CBox2);
    // Taken before FillSchemeLength on purpose: with a stored length of 0 and 12.3 filled in from
    // the scheme, AfterWrites finds a difference of 12.3 and has the pipe laid anew.
    f.setProperty(kOpenSizes,
        QVariantList {FieldFloat(S::Uchastki, QStringLiteral("DiamP")),
            FieldFloat(S::Uchastki, QStringLiteral("DiamO")), FieldFloat(S::Uchastki, QStringLiteral("DlinaP")),
            FieldFloat(S::Uchastki, QStringLiteral("DlinaO"))});
    QList<QLineEdit*> lengths = {&f.Ctl<QLineEdit>(H::DlinaP)};
    if (kind == TPipeKind::Heat)
        lengths << &f.Ctl<QLineEdit>(H::DlinaO);
    FillSchemeLength(f, f.property(kLengthWasZero).toBool(), lengths);
    RecordEnds(f);
    if (kind == TPipeKind::Heat)
        ShowPoteriData(f);
    QComboBox& mater = f.Ctl<QComboBox>(H::TipMater);
    if (mater.isEnabled())
        mater.setFocus();
}

// The node question comes before any set is touched, so a No leaves the rows as they were. After
// it the choices of the lists are copied over, because the lookup lists are declared without a
// field and would otherwise not be stored.
bool BeforeWrite(TPassportForm& f)
{
    if (!EndNodeChecked(f))
        return false;
    const TPipeKind kind = KindOf(f);
    for (S s : {S::Uchastki, S::UchInfo, S::PotrInfo}) {
        TClientDataSet& ds = PassSet(s);
        // A set that is closed, empty or already being edited is passed over.
        if (ds.Active() && !ds.IsEmpty() && ds.State() == TDataSetState::dsBrowse)
            ds.Edit();
    }
    // The channel only when the user chose another entry than the one shown at opening: a pipe
    // with none keeps its 0, and a link the list cannot show (a channel out of the user's reach)
    // stays.
    if (kind == TPipeKind::Heat && ChosenChannel(f) != f.property(kOpenUchPath).toInt())
        SetField(S::Uchastki, QStringLiteral("IdUch"), ChosenChannel(f));
    // An empty street list selection is stored as -1 for each kind of pipe, unlike the two lists
    // below.
    SetField(S::UchInfo, QStringLiteral("Street"), SelectedId(f.Ctl<QComboBox>(H::Streets)));
    // The heat pipe stores none where its list shows none; the others keep what they had.
    for (auto [h, field] : {std::pair {H::Prin, "Prin"}, std::pair {H::Otvet, "Otvet"}}) {
        const int id = SelectedId(f.Ctl<QComboBox>(h));
        if (kind == TPipeKind::Heat || id != -1)
            SetField(S::UchInfo, QString::fromLatin1(field), id);
    }
    // The material and diameters only where the user may change them: read back from the lists,
    // a nominal or outer diameter, or a pipe without a material, would differ from what was
    // loaded, and the server refuses the whole row for it.
    const bool hydro = f.property(kHydroEditable).toBool();
    if (hydro) {
        SetField(S::Uchastki, QStringLiteral("IdDiamTab"), SelectedMaterial(f));
        const QVariantList p = DiamEntry(f.Ctl<QComboBox>(H::DiamP));
        SetField(S::Uchastki, QStringLiteral("IdDiamP"), p[0].toInt());
        // Position 1 is DiamV, so an entry shown as 200 with the values 207, 200 and 219 stores
        // 207 in DiamP and its id in IdDiamP.
        SetField(S::Uchastki, QStringLiteral("DiamP"), p[1].toInt());
    }
    if (kind == TPipeKind::Heat) {
        if (hydro) {
            const QVariantList o = DiamEntry(f.Ctl<QComboBox>(H::DiamO));
            SetField(S::Uchastki, QStringLiteral("IdDiamO"), o[0].toInt());
            SetField(S::Uchastki, QStringLiteral("DiamO"), o[1].toInt());
        }
        SaveProkladka(f);
        SetField(S::PotrInfo, QStringLiteral("P_TipIzol"), SelectedId(f.Ctl<QComboBox>(H::IsolP)));
        SetField(S::PotrInfo, QStringLiteral("O_TipIzol"), SelectedId(f.Ctl<QComboBox>(H::IsolO)));
    }
    return true;
}

// After the writes: a change of diameters or lengths above 0.1 has the server lay the pipe anew.
bool AfterWrites(TPassportForm& f)
{
    const QVariantList open = f.property(kOpenSizes).toList();
    // The same fields in the same order as in kOpenSizes. They are read from the set after the
    // write steps, so they hold what the user entered and what BeforeWrite put there.
    const double now[] = {FieldFloat(S::Uchastki, QStringLiteral("DiamP")),
        FieldFloat(S::Uchastki, QStringLiteral("DiamO")), FieldFloat(S::Uchastki, QStringLiteral("DlinaP")),
        FieldFloat(S::Uchastki, QStringLiteral("DlinaO"))};
    bool changed = false;
    // Differences up to 0.1 are ignored: a length going from 100 to 100.05 keeps the laying, one
    // going to 100.3 does not. Changes are not added up across the four values.
    for (int i = 0; i < 4; ++i)
        changed = changed || std::abs(open.value(i).toDouble() - now[i]) > 0.1;
    if (changed)
        PassportCalls::LayPipe(f.CurrObjId);
    return true;
}

// ------------------------------------------------------------------ the declarations

TControlDecl C(H h, const QString& name, const QString& caption, TCtl kind, S set = S::Uchastki,
    const QString& field = {}, const QString& rule = {})
{
    return ControlDecl(static_cast<int>(h), name, caption, kind, set, field, rule);
}

// For controls that no hook looks up: they get -1 in place of a handle, so they take no number in
// H.
TControlDecl N(
    const QString& name, const QString& caption, TCtl kind, S set, const QString& field, const QString& rule = {})
{
    return ControlDecl(-1, name, caption, kind, set, field, rule);
}

// In, WithHint, ItemsOf and Click take the declaration by value and return the altered copy, so
// the calls can be nested in one expression and the source stays unchanged.
template <class T> T In(T c, const QString& group, const QString& page = {})
{
    c.Group = group;
    c.Page = page;
    return c;
}

TControlDecl WithHint(TControlDecl c, const QString& hint)
{
    c.Hint = hint;
    return c;
}

// onOk goes into WriteOnOk. The state lists of heat and water pipes turn it off; the other lists
// keep the default.
TControlDecl ItemsOf(TControlDecl c, const QStringList& items, bool onOk = true)
{
    c.Items = items;
    c.WriteOnOk = onOk;
    return c;
}

// Fills the same Changed hook that lists and edits use. An empty function leaves the control
// without a reaction, as for InWorkCBox.
TControlDecl Click(TControlDecl c, std::function<void(TPassportForm&)> hook)
{
    c.Changed = std::move(hook);
    return c;
}

// Takes a factory and not a widget, because the declaration is shared by every form of its kind
// and each form needs a widget of its own.
TControlDecl Custom(H h, const QString& name, const QString& caption, std::function<QWidget*()> make)
{
    TControlDecl c = C(h, name, caption, TCtl::Custom);
    c.Make = std::move(make);
    return c;
}

// Accepts number keys but is declared as text and without a field: LoadProkladka or ApplyUchPath
// fills it and SaveProkladka reads it back.
TControlDecl Laying(H h, const QString& name, const QString& caption)
{
    TControlDecl c = C(h, name, caption, TCtl::Text);
    c.NumberKeys = true;
    c.Group = QStringLiteral("Данные по прокладке");
    c.Page = kPoteriPage;
    return c;
}

// The diameter kind's letter with its popup of kinds: a kind chosen there lists the diameters
// in it.
TControlDecl KindLetter()
{
    TControlDecl c = Custom(H::TipDiamsLab, QStringLiteral("TipDiamsLab"), QStringLiteral("Вид диаметра"), [] {
        auto* b = new QToolButton;
        b->setPopupMode(QToolButton::InstantPopup);
        b->setAutoRaise(true);
        // setMenu does not take ownership of the menu, so the button is made its parent and
        // deletes it along with itself.
        auto* menu = new QMenu(b);
        const QStringList items = {
            QStringLiteral("Внутренний"), QStringLiteral("Условный"), QStringLiteral("Наружный")};
        // The action carries the kind's number, which FillDiams takes as its column: 0 for DiamV,
        // 1 for DiamU, 2 for DiamN. The order of the items must match it.
        for (int i = 0; i < items.size(); ++i)
            menu->addAction(items[i])->setData(i);
        b->setMenu(menu);
        return b;
    });
    return c;
}

void WireKindLetter(TPassportForm& f)
{
    auto& b = f.Ctl<QToolButton>(H::TipDiamsLab);
    // The mark keeps a repeated call on the same form from connecting again, which would fill the
    // lists twice for one choice.
    if (b.property("vdWired").toBool())
        return;
    b.setProperty("vdWired", true);
    // The form is the context of the connection, so it ends with the form and the reference in the
    // lambda is not used after that.
    QObject::connect(
        b.menu(), &QMenu::triggered, &f, [&f](QAction* a) { FillDiams(f, SelectedMaterial(f), a->data().toInt()); });
}

// Builds the declaration of one kind. The hooks get the form as an argument and hold no state of a
// particular form, because Decls shares the result among all forms of the kind.
TPassportDecl PipeDecl(TPipeKind kind)
{
    const bool heat = kind == TPipeKind::Heat;
    const bool drain = kind == TPipeKind::Drain;
    const QString hydro = drain ? kDrainRule : kHydroRule;
    const QString params = QStringLiteral("Параметры");
    TPassportDecl d;
    d.Key = heat ? QStringLiteral("TPipeDatForm")
        : drain  ? QStringLiteral("TUchDrainDatForm")
                 : QStringLiteral("TUchHydroDatForm");
    d.Caption = heat || kind == TPipeKind::Water ? QStringLiteral("Трубопровод") : QStringLiteral("Участок");
    d.CapVisBtn = false;
    d.GoToKonturBtn = heat;
    d.CaptionButtonsAbove = heat;
    d.PrintBtn = heat;
    d.PrintHint = QStringLiteral("Распечатать");
    d.PrintCaption = QStringLiteral("Предварительный просмотр печати - паспорта трубопровода");
    // The handles of the smaller passports must come first in H: those used by the drain passport
    // before SoprP, those used by the water passport before DiamO. A handle used there but placed
    // later would lie beyond the count.
    d.HandleCount = static_cast<int>(heat ? H::Count : drain ? H::SoprP : H::DiamO);

    const QString nodes = QStringLiteral("Узлы");
    TControlDecl nu =
        In(C(H::NuselEdit, QStringLiteral("NuselEdit"), QStringLiteral("Начальный узел"), TCtl::Computed), nodes);
    nu.DoubleClicked = [](TPassportForm& f) { ShowMessageBox(GetKonturPath(f.IdKontur), &f); };
    d.Controls << nu
               << In(C(H::KuselEdit, QStringLiteral("KuselEdit"), QStringLiteral("Конечный узел"), TCtl::Computed),
                      nodes)
               << In(Click(WithHint(C(H::SwapBtn, QStringLiteral("ChangeUselNamesBtn"), QStringLiteral("⇄"),
                                        TCtl::Button, S::Uchastki, {}, kNamesRule),
                               QStringLiteral("Поменять местами наименование начального и конечного узлов")),
                         SwapNodes),
                      nodes);

    // The parameters.
    TControlDecl mater = C(H::TipMater, QStringLiteral("TipMaterCB"), QStringLiteral("Тип (материал)"), TCtl::Lookup,
        S::Uchastki, {}, hydro);
    // Passes the kind from the settings, so after a change of material the lists go back to it
    // even if another kind was chosen from the letter's menu.
    mater.Changed = [](TPassportForm& f) { FillDiams(f, SelectedMaterial(f), ParamSet.Tables.IspDiam); };
    TControlDecl diamP = C(H::DiamP, QStringLiteral("DiamPCBox"),
        heat ? QStringLiteral("Диаметр, мм  Под.") : QStringLiteral("Диаметр, мм "), TCtl::Lookup, S::Uchastki, {},
        hydro);
    // Set for every kind. For water and drain pipes ReturnFollows gives false, so the hook does
    // not reach for the DiamO list, which they lack.
    diamP.Changed = SupplyDiamChanged;
    d.Controls << In(mater, params) << In(diamP, params);
    if (heat)
        d.Controls << In(
            C(H::DiamO, QStringLiteral("DiamOCBox"), QStringLiteral("Обр."), TCtl::Lookup, S::Uchastki, {}, hydro),
            params);
    d.Controls << In(KindLetter(), params)
               << In(Custom(H::DiamDopParamLab, QStringLiteral("DiamDopParamLab"), QStringLiteral("Доп. параметр"),
                         [] { return new QLabel; }),
                      params);
    const QString lenName = heat ? QStringLiteral("DlinaPDBEdit") : QStringLiteral("DBEdit4");
    TControlDecl lenP = C(H::DlinaP, lenName, heat ? QStringLiteral("Длина, м  Под.") : QStringLiteral("Длина, м"),
        TCtl::Number, S::Uchastki, QStringLiteral("DlinaP"), hydro);
    lenP.Changed = SupplyLengthChanged;
    d.Controls << In(lenP, params);
    if (heat)
        d.Controls << In(C(H::DlinaO, QStringLiteral("DlinaODBEdit"), QStringLiteral("Длина, м  Обр."), TCtl::Number,
                             S::Uchastki, QStringLiteral("DlinaO"), hydro),
            params);
    if (drain) {
        // UchType has two uses: here it tells a channel from a tray, in the heat passport it holds
        // the working mode.
        d.Controls << In(N(QStringLiteral("DBEdit1"), QStringLiteral("Гидр. уклон"), TCtl::Number, S::Uchastki,
                             QStringLiteral("Uklon")),
                          params)
                   << In(N(QStringLiteral("DBEdit6"), QStringLiteral("Шерох., мм"), TCtl::Number, S::Uchastki,
                             QStringLiteral("SherP")),
                          params)
                   << In(ItemsOf(N(QStringLiteral("TypeCBox"), QStringLiteral("Тип"), TCtl::Items, S::Uchastki,
                                     QStringLiteral("UchType"), hydro),
                             {QStringLiteral("канал"), QStringLiteral("лоток")}),
                          params)
                   << In(Click(ItemsOf(C(H::CBox1, QStringLiteral("InWorkCBox"), QStringLiteral("В работе"),
                                           TCtl::Items, S::Uchastki, QStringLiteral("StepP"), kZadRule),
                                   kStates),
                             {}),
                          params);
    } else {
        const auto sopr = [](H h, const QString& name, const QString& cap, const QString& field, const QString& rule) {
            TControlDecl c = WithHint(C(h, name, cap, TCtl::Number, S::Uchastki, field, rule),
                QStringLiteral("Двойной щелчок - вызов калькулятора"));
            return c;
        };
        TControlDecl soprP = sopr(H::SoprP, QStringLiteral("DBEdit8"),
            heat ? QStringLiteral("СКМС  Под.") : QStringLiteral("СКМС"), QStringLiteral("SoprP"), hydro);
        soprP.Changed = SupplySoprChanged;
        // SoprO is named for water pipes as well, which have no such edit; OpenCalculator looks it
        // up for heat pipes alone.
        soprP.DoubleClicked = [](TPassportForm& f) { OpenCalculator(f, H::SoprP, H::SoprO); };
        d.Controls << In(
            N(QStringLiteral("DBEdit6"), heat ? QStringLiteral("Шерох., мм  Под.") : QStringLiteral("Шерох., мм"),
                TCtl::Number, S::Uchastki, QStringLiteral("SherP"), hydro),
            params);
        if (heat)
            d.Controls << In(N(QStringLiteral("DBEdit7"), QStringLiteral("Шерох., мм  Обр."), TCtl::Number, S::Uchastki,
                                 QStringLiteral("SherO"), hydro),
                params);
        d.Controls << In(soprP, params);
        if (heat) {
            TControlDecl soprO =
                sopr(H::SoprO, QStringLiteral("DBEdit9"), QStringLiteral("СКМС  Обр."), QStringLiteral("SoprO"), hydro);
            soprO.DoubleClicked = [](TPassportForm& f) { OpenCalculator(f, H::SoprO, H::SoprP); };
            d.Controls << In(soprO, params);
        }
        const QString share = QStringLiteral("Доля потерь от местных сопротивлений, %");
        d.Controls << In(WithHint(N(QStringLiteral("DBEdit23"),
                                      heat ? QStringLiteral("Доля потерь  Под.") : QStringLiteral("Доля потерь"),
                                      TCtl::Number, S::Uchastki, QStringLiteral("DolP"), hydro),
                             share),
            params);
        if (heat)
            d.Controls << In(WithHint(N(QStringLiteral("DBEdit24"), QStringLiteral("Доля потерь  Обр."), TCtl::Number,
                                          S::Uchastki, QStringLiteral("DolO"), hydro),
                                 share),
                params);
        const QString state = QStringLiteral("Состояние");
        // FormShown paints the state once at opening, and the hook paints it again after each
        // change.
        d.Controls << In(Click(ItemsOf(C(H::CBox1, QStringLiteral("CBox1"),
                                           heat ? QStringLiteral("Под.") : QStringLiteral("Состоя- ние"), TCtl::Items,
                                           S::Uchastki, QStringLiteral("StepP"), kZadRule),
                                   kStates, false),
                             [](TPassportForm& f) { PaintState(f, H::CBox1); }),
            heat ? state : params);
        if (heat)
            d.Controls << In(Click(ItemsOf(C(H::CBox2, QStringLiteral("CBox2"), QStringLiteral("Обр."), TCtl::Items,
                                               S::Uchastki, QStringLiteral("StepO"), kZadRule),
                                       kStates, false),
                                 [](TPassportForm& f) { PaintState(f, H::CBox2); }),
                state);
    }
    if (heat) {
        const QString fact = QStringLiteral("Фактические тепловые потери, МКал/ч");
        const QString poteriRule = QStringLiteral("Uch_Dat_Poteri");
        d.Controls << In(N(QStringLiteral("DBEdit10"), QStringLiteral("Подающая"), TCtl::Number, S::Uchastki,
                             QStringLiteral("NormTeploP"), poteriRule),
                          fact)
                   << In(N(QStringLiteral("DBEdit11"), QStringLiteral("Обратная"), TCtl::Number, S::Uchastki,
                             QStringLiteral("NormTeploO"), poteriRule),
                          fact);
        const QString reg = QStringLiteral("Регулятор");
        const QString regRule = QStringLiteral("Uch_Dat_Reg");
        d.Controls << In(N(QStringLiteral("DBEdit13"), QStringLiteral("Расход, т/ч"), TCtl::Number, S::Uchastki,
                             QStringLiteral("RasReg"), regRule),
                          reg)
                   << In(ItemsOf(C(H::RasCBox, QStringLiteral("RasCBox"), QStringLiteral("Учет"), TCtl::Items,
                                     S::Uchastki, QStringLiteral("TipReg"), regRule),
                             {QStringLiteral("не учитывать"), QStringLiteral("на подающей"),
                                 QStringLiteral("на обратной")}),
                          reg);
    }

    // The right column.
    const QString about = QStringLiteral("Сведения");
    d.Controls << In(C(H::Streets, QStringLiteral("StreetsCBox"), QStringLiteral("Улица"), TCtl::Lookup, S::UchInfo, {},
                         kDopRule),
                      about)
               << In(Click(WithHint(N(QStringLiteral("StreetBtn"), QString(), TCtl::Button, S::UchInfo, {}, kDopRule),
                               QStringLiteral("Редактирование списка улиц")),
                         ListButton(QStringLiteral("TAddressesForm"), FillStreets, H::Streets)),
                      about)
               << In(C(H::Prin, QStringLiteral("PrinCBox"), QStringLiteral("Принадлежность"), TCtl::Lookup, S::UchInfo,
                         {}, kDopRule),
                      about)
               << In(Click(WithHint(N(heat ? QStringLiteral("PrinBtn") : QStringLiteral("PrinsBtn"), QString(),
                                        TCtl::Button, S::UchInfo, {}, kDopRule),
                               QStringLiteral("Редактирование списка организаций")),
                         ListButton(QStringLiteral("TPrinForm"), FillPrin, H::Prin)),
                      about)
               << In(C(H::Otvet, QStringLiteral("OtvetCBox"), QStringLiteral("Ответственный"), TCtl::Lookup, S::UchInfo,
                         {}, kDopRule),
                      about)
               << In(Click(WithHint(N(heat ? QStringLiteral("OtvetBtn") : QStringLiteral("OtvetsBtn"), QString(),
                                        TCtl::Button, S::UchInfo, {}, kDopRule),
                               QStringLiteral("Редактирование списка ответственных лиц")),
                         ListButton(QStringLiteral("TOtvetForm"), FillOtvet, H::Otvet)),
                      about)
               << In(N(QStringLiteral("DBEdit16"), QStringLiteral("Дата ввода"), TCtl::Text, S::UchInfo,
                         QStringLiteral("DataVvoda"), kDopRule),
                      about)
               << In(N(QStringLiteral("DBEdit17"),
                         heat ? QStringLiteral("Дата последнего ремонта") : QStringLiteral("Дата посл. ремонта"),
                         TCtl::Text, S::UchInfo, QStringLiteral("DataRem"), kDopRule),
                      about);
    if (heat)
        d.Controls << In(ItemsOf(C(H::UchType, QStringLiteral("UchTypeCBox"), QStringLiteral("Режим работы"),
                                     TCtl::Items, S::Uchastki, QStringLiteral("UchType"), kDopRule),
                             {QStringLiteral("не определен"), QStringLiteral("круглый год"),
                                 QStringLiteral("отопительный период")}),
                          about)
                   << In(ItemsOf(C(H::Dren, QStringLiteral("DrenCBox"), QStringLiteral("Дренаж"), TCtl::Items,
                                     S::UchInfo, QStringLiteral("Drenazh"), kDopRule),
                             {QStringLiteral("не известно"), QStringLiteral("отсутствует"), QStringLiteral("работает"),
                                 QStringLiteral("не работает")}),
                          about);
    if (!drain) {
        d.Controls << In(WithHint(N(QStringLiteral("TransitCB"), QStringLiteral("Транзитный"), TCtl::Check, S::Uchastki,
                                      QStringLiteral("IsTransit"), kNamesRule),
                             QStringLiteral("Данный трубопровод не является началом новой гидравлической сети")),
            about);
        TControlDecl path = C(H::UchPath, QStringLiteral("UchPathCBox"), QStringLiteral("Участок"), TCtl::Lookup);
        path.Changed = ApplyUchPath;
        // BeforeWrite stores a channel for heat pipes alone, so in the water passport this list
        // merely shows the stored one.
        path.DesignDisabled = !heat;
        d.Controls << In(path, about);
    }
    TControlDecl need = C(H::NeedCBox, QStringLiteral("NeedCBox"), QStringLiteral("Требуется проверка данных"),
        TCtl::Check, S::UchInfo, QStringLiteral("NeedCheck"), kDopRule);
    // The access level is not tested again as in FormShown, since the check box is itself under
    // the same rule.
    need.Changed = [](TPassportForm& f) {
        f.Ctl<QWidget>(H::NeedMemo).setEnabled(f.Ctl<QCheckBox>(H::NeedCBox).isChecked());
    };
    const QString refine = QStringLiteral("Уточнения");
    d.Controls << In(N(QStringLiteral("DBMemo1"), QStringLiteral(" Дополнительная информация "), TCtl::Memo, S::UchInfo,
                         QStringLiteral("DopInfo"), kDopRule),
                      about)
               << In(need, refine)
               << In(C(H::NeedMemo, QStringLiteral("DBMemo2"), QString(), TCtl::Memo, S::UchInfo,
                         QStringLiteral("CheckInfo"), kDopRule),
                      refine);
    if (!drain)
        d.Controls << Click(WithHint(C(H::DamBtn, heat ? QStringLiteral("DamBtn") : QStringLiteral("DamageBtn"),
                                         QStringLiteral("Аварии"), TCtl::Button),
                                heat ? QStringLiteral("Таблица аварий для данного трубопровода")
                                     : QStringLiteral("Таблица аварий для данного участка")),
            [](TPassportForm& f) { ShowUchDam(ActiveObjectId, f.CurrObjId, &f); });

    if (heat) {
        // The heat-loss page.
        TControlDecl laying =
            ItemsOf(C(H::Prokladka, QStringLiteral("ProkladkaCB"), QStringLiteral("Тип"), TCtl::Items), kLayings);
        laying.Changed = ShowProkladkaPage;
        const QString group = QStringLiteral("Данные по прокладке");
        d.Controls << In(laying, group, kPoteriPage)
                   << In(Custom(H::FromUchLab, QStringLiteral("FromUchLab"), QString(),
                             [] { return new QLabel(QStringLiteral("Из участка")); }),
                          group, kPoteriPage)
                   << In(Custom(H::NoLaying, QStringLiteral("NoLayingLab"), QString(),
                             [] { return new QLabel(QStringLiteral("Не указана прокладка")); }),
                          group, kPoteriPage)
                   << Laying(H::Visota, QStringLiteral("VisotaEdit"), QStringLiteral("Высота канала в свету, м"))
                   << Laying(H::KGlubina, QStringLiteral("KGlubinaEdit"),
                          QStringLiteral("Глубина заложения оси канала в грунт, м"))
                   << Laying(H::Shirina, QStringLiteral("ShirinaEdit"), QStringLiteral("Ширина канала, м"))
                   << Laying(H::Glubina, QStringLiteral("GlubinaEdit"), QStringLiteral("Глубина заложения труб, м"))
                   << Laying(H::Rast, QStringLiteral("RastEdit"), QStringLiteral("Расстояние между центрами труб, м"))
                   << Laying(H::TempTon, QStringLiteral("TempTonEdit"),
                          QStringLiteral("Температура воздуха в подвале/тоннеле, °С"))
                   << Laying(H::TempPom, QStringLiteral("TempPomEdit"),
                          QStringLiteral("Температура воздуха в помещении, °С"));
        // One row per side of the pipe. Suffix completes the field names: "P" gives P_Stepen and
        // KoefNormPoteriP, "O" gives O_Stepen and KoefNormPoteriO.
        const struct
        {
            const char* Column;
            const char* Suffix;
            const char* Stepen;
            const char* Arm;
            const char* Tol;
            H Temp;
            H Isol;
            H Koef;
            const char* Koefs;
        } sides[] = {{"подающая", "P", "DBEdit3", "DBEdit5", "DBEdit1", H::PodTemp, H::IsolP, H::KoefP, "DBEdit12"},
            {"обратная", "O", "DBEdit15", "DBEdit20", "DBEdit2", H::ObrTemp, H::IsolO, H::KoefO, "DBEdit18"}};
        for (const auto& s : sides) {
            const QString g = QString::fromUtf8(s.Column);
            const QString x = QString::fromLatin1(s.Suffix);
            d.Controls << In(N(QString::fromLatin1(s.Stepen), QStringLiteral("Степень покрытия по длине"), TCtl::Number,
                                 S::PotrInfo, x + QStringLiteral("_Stepen")),
                              g, kPoteriPage)
                       << In(N(QString::fromLatin1(s.Arm), QStringLiteral("Коэффициент потерь в арматуре"),
                                 TCtl::Number, S::PotrInfo, x + QStringLiteral("_Armatura")),
                              g, kPoteriPage)
                       << In(N(QString::fromLatin1(s.Tol), QStringLiteral("Толщина изоляционного покрытия , мм"),
                                 TCtl::Number, S::PotrInfo, x + QStringLiteral("_TolIzol")),
                              g, kPoteriPage)
                       << In(C(s.Temp,
                                 x == QLatin1String("P") ? QStringLiteral("PodTempEdit")
                                                         : QStringLiteral("ObrTempEdit"),
                                 QStringLiteral("Температура теплоносителя , °C "), TCtl::Computed),
                              g, kPoteriPage)
                       << In(C(s.Isol, x + QStringLiteral("_IsolTypeCBox"),
                                 QStringLiteral("Тип изоляционного покрытия"), TCtl::Lookup, S::PotrInfo),
                              g, kPoteriPage)
                       << In(C(s.Koef, QString::fromLatin1(s.Koefs), QStringLiteral("Коэффициент норм. теплопотерь"),
                                 TCtl::Number, S::PotrInfo, QStringLiteral("KoefNormPoteri") + x),
                              g, kPoteriPage);
            // One button serves both insulation lists, so it is added on the supply pass alone and
            // its hook refills both.
            if (x == QLatin1String("P"))
                d.Controls << In(
                    Click(WithHint(N(QStringLiteral("EditIsolPBtn"), QString(), TCtl::Button, S::PotrInfo, {}),
                              QStringLiteral("Редактирование списка типов изоляции")),
                        [](TPassportForm& f) {
                            const int p = f.Ctl<QComboBox>(H::IsolP).currentIndex();
                            const int o = f.Ctl<QComboBox>(H::IsolO).currentIndex();
                            ShowDirectoryWindow(QStringLiteral("TIsolForm"), &f);
                            FillIsolTypes(f);
                            f.Ctl<QComboBox>(H::IsolP).setCurrentIndex(p);
                            f.Ctl<QComboBox>(H::IsolO).setCurrentIndex(o);
                        }),
                    g, kPoteriPage);
        }
        // The first handle has to be the same as in LossEditsOf, which looks the readouts up again
        // by position.
        d.Controls << LossReadouts(static_cast<int>(H::PoteriPW), kPoteriPage);
        TControlDecl formula =
            WithHint(C(H::Formula, QStringLiteral("FormulaCBox"), QStringLiteral("формула"), TCtl::Check),
                QStringLiteral("Выводить формулу по окончанию расчета"));
        // The box and the button share this panel, and ShowProkladkaPage hides both at once
        // through the parent of the box.
        formula.Panel = QStringLiteral("CalcTPPanel");
        formula.Page = kPoteriPage;
        TControlDecl raschet =
            Click(WithHint(C(H::Raschet, QStringLiteral("RaschetTPBtn"), QStringLiteral("Расчет"), TCtl::Button),
                      QStringLiteral("Произвести расчет")),
                CalcTeploPoteri);
        raschet.Panel = QStringLiteral("CalcTPPanel");
        raschet.Page = kPoteriPage;
        d.Controls << formula << raschet;
    }

    // ReturnFollows depends on Uchastki being in edit from the start. The same sets are named in
    // CancelSets below, so that a cancel covers each set opened for editing.
    d.EditAtShow = heat ? QList<S> {S::Uchastki, S::UchInfo, S::PotrInfo} : QList<S> {S::Uchastki, S::UchInfo};
    d.Shown = [kind](TPassportForm& f) {
        f.setProperty(kKind, static_cast<int>(kind));
        WireKindLetter(f);
        FormShown(f);
    };
    d.BeforeWrite = BeforeWrite;
    if (heat) {
        d.Steps = {ReportingStep(S::PotrInfo,
                       QStringLiteral("Проблемы с записью данных в таблицу \"Трубопроводы - Тепловые потери\"")),
            ReportingStep(
                S::UchInfo, QStringLiteral("Проблемы с записью данных в таблицу \"Трубопроводы - Доп. инфо\"")),
            SectionRowStep(QStringLiteral("Проблемы с записью данных в таблицу \"Трубопроводы\""))};
        // A step without a set, placed after the row's own step, since the server can lay the pipe
        // by the new sizes only once it has them. The other kinds have no such step.
        TWriteStep lay;
        lay.Action = AfterWrites;
        d.Steps << lay;
    } else {
        d.Steps = {
            ReportingStep(S::UchInfo, QStringLiteral("Проблемы с записью данных в таблицу \"Участки - Доп. инфо\"")),
            SectionRowStep(QStringLiteral("Проблемы с записью данных в таблицу \"Участки\""))};
    }
    // A refused table need not keep the form open, so mrOk does not prove that the row was stored.
    // ShowPipeDatPassport therefore asks StoredEndsSwapped about the ends and does not go by the
    // modal result.
    d.CloseAnyway = true;
    d.SuccessResult = mrOk;
    d.CancelSets = d.EditAtShow;
    d.CancelResult = mrCancel;
    return d;
}

const QList<TPassportDecl>& Decls()
{
    // Built on the first call and kept until the program ends. The registered windows and
    // PipePassportDecls hold references and pointers into this list, so it must not be changed or
    // copied for them.
    static const QList<TPassportDecl> all = {
        PipeDecl(TPipeKind::Heat), PipeDecl(TPipeKind::Water), PipeDecl(TPipeKind::Drain)};
    return all;
}

} // namespace

// Fills the readouts from four losses in Mcal/h and two factors. With p 10 and o 6 the kW edits
// show 11.63, 6.978 and 18.608, to four places. With np 12, no 8, kp 1.1 and ko 1.2 the normative
// edits show 13.2, 9.6 and 22.8, to two places. Totals are summed before rounding, so they may
// differ in the last digit from the sum of the parts shown.
void ShowLosses(const TLossEdits& e, double p, double o, double np, double no, double kp, double ko)
{
    // Kilowatts in one Mcal/h.
    const double kW = 1.163;
    e.PK->setText(F4(p));
    e.OK->setText(F4(o));
    e.K->setText(F4(p + o));
    e.PW->setText(F4(p * kW));
    e.OW->setText(F4(o * kW));
    e.W->setText(F4((p + o) * kW));
    e.NP->setText(F2(np));
    e.NO->setText(F2(no));
    e.NKP->setText(F2(np * kp));
    e.NKO->setText(F2(no * ko));
    e.N->setText(F2(np + no));
    e.NK->setText(F2(np * kp + no * ko));
}

// A key of another passport gives null, which ShowPipeDatPassport uses to turn down kinds it has
// no form for.
const TPassportDecl* PipePassportDecl(const QString& key)
{
    for (const TPassportDecl& d : Decls())
        if (d.Key == key)
            return &d;
    return nullptr;
}

QList<const TPassportDecl*> PipePassportDecls()
{
    QList<const TPassportDecl*> r;
    for (const TPassportDecl& d : Decls())
        r << &d;
    return r;
}

// The result tells whether there is a pipe passport for this kind, not whether the user confirmed;
// that is in p.ModalResult. On false p is left unchanged.
bool ShowPipeDatPassport(TPipePassport& p)
{
    const TPassportDecl* decl = PipePassportDecl(PassportWindowClass(p.Kind));
    if (!decl)
        return false;
    TPassportForm form(*decl, QApplication::activeWindow());
    SetUpSection(form, p, form.Ctl<QLineEdit>(H::NuselEdit), form.Ctl<QLineEdit>(H::KuselEdit));
    p.ModalResult = form.RunModal();
    // The drawn pipe turns round only when the row the server holds has the ends exchanged.
    p.NodesSwapped = StoredEndsSwapped(form);
    return true;
}
