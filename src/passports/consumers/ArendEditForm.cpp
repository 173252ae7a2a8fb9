/*
 * Describes the tenant dialog as a declaration for the generic passport form and runs it.
 * ArendEditDecl lists the controls, each tied to a field of the S::Dop set, and supplies the check
 * made before writing. RunArendEdit builds a TPassportForm from the declaration and returns its
 * modal result. For a new tenant the row must already be in cdsDop, because the contract date is
 * put into it before the form is built.
 */
#include "passports/consumers/ArendEditForm.h"

#include "passports/engine/PassportForm.h"
#include "platform/bind/FieldBinder.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QLocale>

namespace {

using S = TPassSet;

TControlDecl Field(TArendCtl handle, const QString& name, const QString& caption, const QString& field)
{
    // Count serves as "no handle": a control declared with it gets -1, the others get their enum
    // value, by which BeforeWrite finds them.
    const int h = handle == TArendCtl::Count ? -1 : static_cast<int>(handle);
    return ControlDecl(h, name, caption, TCtl::Text, S::Dop, field);
}

TControlDecl Load(TArendCtl handle, const QString& name, const QString& caption, const QString& field)
{
    // Starts as a text field and is then turned into a number field.
    TControlDecl c = Field(handle, name, caption, field);
    c.Kind = TCtl::Number;
    // The factor and the unit in the group caption use the same index, so they always belong
    // together. Both are read when the declaration is built; a later change of unit does not reach
    // an existing one.
    c.Factor = EdIzmKoefs[ParamSet.Tables.EdIzm];
    c.NumberKeys = true;
    c.WriteOnOk = true;
    c.Group = QStringLiteral("Тепловая нагрузка, ") + EdIzmCaps[ParamSet.Tables.EdIzm];
    c.Panel = QStringLiteral("NagrGB");
    return c;
}

} // namespace

TPassportDecl ArendEditDecl()
{
    TPassportDecl d;
    d.Key = QStringLiteral("TArendEditForm");
    d.Caption = QStringLiteral("Арендаторы - редактирование");
    d.MinWidth = 420;
    d.MinHeight = 340;
    d.OkName = QStringLiteral("OkSB");
    d.CancelName = QStringLiteral("CancelSB");
    d.CapVisBtn = false;
    d.GoToKonturBtn = false;
    d.PrintBtn = false;
    d.ImagesPage = false;
    d.Controls = {
        Field(TArendCtl::Name, QStringLiteral("DBEdit1"), QStringLiteral("Наименование"), QStringLiteral("Cap")),
        Field(TArendCtl::Count, QStringLiteral("DBEdit4"), QStringLiteral("Договор"), QStringLiteral("Dogovor")),
        Field(TArendCtl::ContractDate, QStringLiteral("DBEdit5"), QStringLiteral("Дата договора"),
            QStringLiteral("Dogovor_Data")),
        Field(
            TArendCtl::Count, QStringLiteral("DBEdit6"), QStringLiteral("Ответственное лицо"), QStringLiteral("Otvet")),
        Field(
            TArendCtl::Count, QStringLiteral("DBEdit7"), QStringLiteral("Контактный телефон"), QStringLiteral("Phone")),
        Load(TArendCtl::HeatLoad, QStringLiteral("NagrDBEdit"), QStringLiteral("Отопление"),
            QStringLiteral("Nagr_Otop")),
        Load(TArendCtl::HotWaterLoad, QStringLiteral("NagrGVSDBEdit"), QStringLiteral("ГВС"),
            QStringLiteral("Nagr_Gvs"))};
    d.HandleCount = static_cast<int>(TArendCtl::Count);
    d.SuccessResult = mrYes;
    d.CancelResult = mrNo;
    // Stops at the first failed check, so the user gets one message at a time: the name, then the
    // heating load, then the hot water load.
    d.BeforeWrite = [](TPassportForm& f) {
        if (f.Ctl<QLineEdit>(TArendCtl::Name).text().isEmpty()) {
            ShowMessageBox(QStringLiteral("Не указано наименование!"), &f);
            return false;
        }
        // A load must be a number: an empty one is refused as a malformed one is.
        for (TArendCtl load : {TArendCtl::HeatLoad, TArendCtl::HotWaterLoad}) {
            QLineEdit& e = f.Ctl<QLineEdit>(load);
            QVariant v;
            // ParseNumber is called only for its verdict; the parsed value in v is dropped. Spaces
            // alone count as empty.
            if (e.text().trimmed().isEmpty() || !TFieldBinder::ParseNumber(e.text(), v)) {
                ShowMessageBox(TFieldBinder::NotANumber(e.text()), &f);
                e.setFocus();
                return false;
            }
        }
        return true;
    };
    return d;
}

// isNew changes only the contract date; creating or loading the row is left to the caller.
int RunArendEdit(bool isNew)
{
    // A new tenant's contract date is today's, put into the row itself so that the date the
    // dialog shows is the date that is stored, typed over or not.
    if (isNew)
        RequireDataModule()
            ->cdsDop->FieldByName(QStringLiteral("Dogovor_Data"))
            ->SetAsString(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    // Built anew for each run, so the load factor and caption follow the unit set at that moment.
    const TPassportDecl decl = ArendEditDecl();
    TPassportForm form(decl, QApplication::activeWindow());
    form.FormShow();
    return ExecModal(form, form.windowTitle());
}
