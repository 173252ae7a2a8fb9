/*
 * Builds the controls of the readings page and fills them from the integration bus. One table,
 * kReadings, drives both halves: DispReadingControls gives its rows consecutive handles, and
 * RefreshDispValues walks the same rows with the same count to find each edit and its field. The
 * refresh button joins the two by calling RefreshDispValues with a copy of the handles. Each
 * refresh sends the aggregate state kept on the form and stores the one that comes back for the
 * next request.
 */
#include "passports/engine/DispReadings.h"

#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "platform/bind/FieldBinder.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/WaitForm.h"

#include <QLineEdit>

namespace {

// The readings' edits with the fields of the readings row they show.
struct TReading
{
    const char* Edit;
    const char* Field;
    const char* Group;
    const char* Caption;
    const char* After = ""; // the meter's point
};

// The row order is the handle order: with Readings at 2, PNaporOtopEdit has handle 2 and
// VihTempGVSEdit handle 11. A row moved here must move in the enums of the passports too, or a
// value would land in another edit.
const TReading kReadings[kReadingCount] = {
    {"PNaporOtopEdit", "p_Otop_pod", "Напоры - отопление (м):", "подающая:", "(P3)"},
    {"ONaporOtopEdit", "p_Otop_obr", "Напоры - отопление (м):", "обратная:", "(P4)"},
    {"PNaporGVSEdit", "p_GVS_pod", "Напоры - ГВС (м):", "подающая:", "(P7)"},
    {"ONaporGVSEdit", "p_GVS_obr", "Напоры - ГВС (м):", "обратная:", "(P13)"},
    {"rOtopPEdit", "g_Otop_pod", "Расход в подающей магистрали: т/ч:", "отопление:"},
    {"rGVSPEdit", "g_GVS_pod", "Расход в подающей магистрали: т/ч:", "ГВС:"},
    {"VhTempOtopEdit", "t_Otop_pod", "Температуры - отопление (°С):", "на входе:"},
    {"VihTempOtopEdit", "t_Otop_obr", "Температуры - отопление (°С):", "на выходе:"},
    {"VhTempGVSEdit", "t_GVS_pod", "Температуры - ГВС (°С):", "на входе:"},
    {"VihTempGVSEdit", "t_GVS_obr", "Температуры - ГВС (°С):", "на выходе:"},
};

// Puts the control on the shared readings page; a handle of -1 is for controls that this code does
// not look up by number.
TControlDecl OnPage(const QString& name, const QString& caption, TCtl kind, int handle)
{
    TControlDecl c = ControlDecl(handle, name, caption, kind);
    c.Page = kReadingsPage;
    return c;
}

} // namespace

void RefreshDispValues(TPassportForm& f, const TReadingHandles& h)
{
    auto& when = f.Ctl<TDateField>(h.When);
    // Checked before the wait sign and the request, so a date that cannot be read costs no call to
    // the server.
    if (!AllDatesTyped({&when}, &f))
        return;
    QDateTime at;
    // Minutes are dropped: 14:37 on 5 March 2024 is sent as "05-03-2024 14". Without an AM/PM
    // mark, hh counts from 00 to 23.
    when.TypedDateTime(at);
    // The bus takes the reading's hour in its own fixed form, whatever the session's locale.
    const QString date = at.toString(QStringLiteral("dd-MM-yyyy hh"));
    const TWaitScope wait;
    const QString ident = f.Ctl<QLineEdit>(h.Ident).text().trimmed();
    // An identifier of "0" counts as missing, just like an empty one.
    if (ident.isEmpty() || ident == QLatin1String("0")) {
        ShowMessageBox(QStringLiteral("Отсутствует идентификатор (MUID)"), &f);
        return;
    }
    try {
        TClientDataSet& list = *RequireDataModule()->cdsSpisok;
        list.Close();
        int state = f.property("Agregat").toInt();
        PassportCalls::DispValues(h.Mode, ident, state, date);
        // Set only after the call has returned: a failed request leaves both the stored state and
        // the edits as they were. On the first request the property is absent and reads as 0.
        f.setProperty("Agregat", state);
        list.Open();
        int reading = h.Readings;
        // An empty answer clears all the edits, so old readings do not stay under a newly picked
        // hour.
        for (const TReading& r : kReadings)
            f.Ctl<QLineEdit>(reading++).setText(list.IsEmpty()
                    ? QString()
                    : TFieldBinder::NumberText(list.FieldByName(QString::fromLatin1(r.Field))->Value()));
        if (h.OutdoorAir >= 0)
            f.Ctl<QLineEdit>(h.OutdoorAir)
                .setText(list.IsEmpty() ? QString()
                                        : TFieldBinder::NumberText(list.FieldByName(QStringLiteral("T_voz"))->Value()));
        list.Close();
    } catch (const EServerError&) {
        // Handlers are tried in order, so the general one has to stay last or it would hide these
        // two messages.
        ShowMessageBox(QStringLiteral("Ошибка выполнения запроса на интеграционной шине"), &f);
    } catch (const EConnectionError&) {
        ShowMessageBox(QStringLiteral("Не удается подключиться к Веб Сервису"), &f);
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Ошибка обработки данных \"Ведомир\""), &f);
    }
}

QList<TControlDecl> DispReadingControls(const TReadingHandles& h, const QString& refreshName)
{
    TControlDecl ident =
        OnPage(QStringLiteral("IdentDBEdit"), QStringLiteral("Идентификатор:"), TCtl::Computed, h.Ident);
    TControlDecl date = OnPage(QStringLiteral("DispDatePic"), {}, TCtl::DateTime, h.When);
    date.Hint = QStringLiteral("Период показаний");
    TControlDecl refresh = OnPage(refreshName, QStringLiteral("Обновить"), TCtl::Button, -1);
    refresh.Hint = QStringLiteral("Обновить показания с приборов");
    refresh.Changed = [h](TPassportForm& f) { RefreshDispValues(f, h); };
    QList<TControlDecl> r = {ident, date, refresh,
        OnPage(QStringLiteral("AgrSostEdit"), QStringLiteral("Агрегатное состояние:"), TCtl::Computed, -1)};
    // Must start at the same handle and step by one per row, as the loop in RefreshDispValues
    // does.
    int reading = h.Readings;
    for (const TReading& x : kReadings) {
        TControlDecl c = OnPage(QString::fromLatin1(x.Edit), QString::fromUtf8(x.Caption), TCtl::Computed, reading++);
        c.Group = QString::fromUtf8(x.Group);
        c.After = QString::fromUtf8(x.After);
        r << c;
    }
    if (h.OutdoorAir >= 0)
        r << OnPage(QStringLiteral("Dispt_vozEdit"), QStringLiteral("Температура наружного воздуха (°С):"),
            TCtl::Computed, h.OutdoorAir);
    return r;
}
