/*
 * Fills combo boxes from data set rows and opens the windows that a passport only knows by
 * interface or class name. When such a window cannot be had, the user gets a message and the
 * caller goes on as if nothing was chosen.
 */
#include "passports/engine/PassportChildren.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/MainWindows.h"

#include <QComboBox>
#include <QDialog>
#include <QSignalBlocker>

#include <memory>

namespace {

class TNoAddressPicker : public IAddressPicker
{
public:
    bool Pick(int&, QWidget*) override
    {
        SayWindowNotAvailable();
        return false;
    }
};

} // namespace

IAddressPicker& IAddressPicker::NotRegistered()
{
    static TNoAddressPicker none;
    return none;
}

void ShowDirectoryWindow(const QString& className, QWidget* owner)
{
    std::unique_ptr<QWidget> w(Service<IMainWindowFactory>().CreateWindow(className, owner));
    if (!w) {
        SayWindowNotAvailable();
        return;
    }
    if (auto* d = qobject_cast<QDialog*>(w.get()))
        ExecModal(*d, d->windowTitle());
}

void FillList(QComboBox& cb, const std::function<void()>& call, TPassSet set, const QString& capField, int sId,
    const QString& firstItem)
{
    const QSignalBlocker block(&cb);
    cb.clear();
    if (!firstItem.isEmpty())
        cb.addItem(firstItem, -1);
    TClientDataSet& ds = PassSet(set);
    // The call has to run between Close and Open, so that Open reads the rows just prepared and
    // not those left by the last user of this data set.
    ds.Close();
    call();
    ds.Open();
    TField* id = ds.FieldByName(QStringLiteral("Id"));
    TField* cap = ds.FieldByName(capField);
    for (ds.First(); !ds.Eof(); ds.Next())
        cb.addItem(cap->AsString(), id->AsInteger());
    ds.Close();
    const int at = cb.findData(sId);
    // With no match findData gives -1, which clears the selection; a first item turns that into
    // index 0.
    cb.setCurrentIndex(at >= 0 || firstItem.isEmpty() ? at : 0);
}
