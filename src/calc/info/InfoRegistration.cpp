/*
 * Connects the result windows to the rest of the program. The openers create a window, give it the
 * id of its object and fill it through Open, while the refresh service passes on to
 * UpdateOpenHintForms. RegisterCalcInfo publishes the window classes and both services.
 */
#include "calc/info/InfoRegistration.h"

#include "calc/info/CTPHintForm.h"
#include "calc/info/IstokHintForm.h"
#include "calc/info/PotrHintForm.h"
#include "calc/info/TkUzHintForm.h"
#include "calc/info/UchHintForm.h"
#include "calc/info/UchHolHintForm.h"
#include "schemdefs/PassportServices.h"
#include "shell/MainCForm.h"
#include "shell/MainWindows.h"
#include "shell/WindowRegistry.h"

#include <QPointer>

#include <functional>

namespace {

// The network base whose sections open in the cold-water window; other bases get the ordinary
// section window.
constexpr int kColdWaterBase = 2;

// A new window owned by the main window, set up and filled; a window whose first fill failed
// goes again and the error goes on to the error boundary.
template <class TForm> void Open(const std::function<void(TForm&)>& setUp, const std::function<void(TForm&)>& fill)
{
    // The pointer turns null if the window is destroyed while it is being filled, so the delete
    // below cannot free it twice. setUp has to come first, since the fill queries by the id it
    // stores.
    QPointer<TForm> f = new TForm(MainCForm);
    setUp(*f);
    try {
        fill(*f);
    } catch (...) {
        delete f.data();
        throw;
    }
}

class TResultHints : public IResultHints
{
public:
    void ShowPotrHint(int id) override
    {
        Open<TPotrHintForm>([id](TPotrHintForm& f) { f.fId = id; }, [](TPotrHintForm& f) { f.UpdateDat(); });
    }
    void ShowUchHint(int networkBase, int id) override
    {
        // Both functions take the base form, so they serve the cold-water window as well.
        const auto setUp = [id](TUchHintForm& f) { f.fId = id; };
        const auto fill = [](TUchHintForm& f) {
            f.UpdateDat();
            f.show();
        };
        if (networkBase == kColdWaterBase)
            Open<TUchHolHintForm>(setUp, fill);
        else
            Open<TUchHintForm>(setUp, fill);
    }
    void ShowSourceHint(TSourceHint kind, int id) override
    {
        if (kind == TSourceHint::CTP) {
            Open<TCTPHintForm>([id](TCTPHintForm& f) { f.fId = id; }, [](TCTPHintForm& f) { f.UpdateDat(); });
            return;
        }
        // Kinds other than CTP end up in the source window.
        Open<TIstokHintForm>([id](TIstokHintForm& f) { f.fId = id; },
            [](TIstokHintForm& f) {
                f.UpdateDat();
                // UpdateDat returns without showing when the server has no row; this call still
                // brings the window up, with empty fields.
                f.show();
            });
    }
    void ShowTkUzHint(int id, const QString& caption) override
    {
        Open<TTkUzHintForm>(
            [id, caption](TTkUzHintForm& f) {
                f.Id = id;
                f.setWindowTitle(caption);
            },
            [](TTkUzHintForm& f) {
                f.UpdateData();
                f.show();
            });
    }
};

class TResultWindowsRefresh : public IResultWindowsRefresh
{
public:
    void UpdateOpenResultWindows() override { UpdateOpenHintForms(); }
};

} // namespace

void RegisterCalcInfo(TRegistrar& r)
{
    r.Window<TPotrHintForm>(QStringLiteral("TPotrHintForm"));
    r.Window<TUchHintForm>(QStringLiteral("TUchHintForm"));
    r.Window<TUchHolHintForm>(QStringLiteral("TUchHolHintForm"));
    r.Window<TIstokHintForm>(QStringLiteral("TIstokHintForm"));
    r.Window<TCTPHintForm>(QStringLiteral("TCTPHintForm"));
    r.Window<TTkUzHintForm>(QStringLiteral("TTkUzHintForm"));
    // The registrar receives addresses, so the services are static and outlive this function.
    static TResultHints hints;
    static TResultWindowsRefresh refresh;
    r.Service<IResultHints>(&hints);
    r.Service<IResultWindowsRefresh>(&refresh);
}
