#include "scheme/objects/ObjFonts.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/SchemColors.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/SchemCalls.h"
#include "shell/ClientDataModul.h"
#include "shell/ServerCalls.h"

#include <QHash>

std::array<TObjFont, ObjTypeCount> ObjFonts;
QList<TKontView> KontViews;

namespace {

constexpr int StandardDpi = 96;

// The label fonts as last read from or written to the server: a kind whose font still
// equals its entry here was not changed by the user.
std::array<TObjFont, ObjTypeCount> gStoredFonts;

TDm& DataModule()
{
    if (!Dm)
        throw EDataSetError(QStringLiteral("Модуль данных не создан"));
    return *Dm;
}

int ValidDpi(int dpi)
{
    return dpi > 0 ? dpi : StandardDpi;
}

// Integer times a single-precision factor, rounded; the product itself is taken exactly.
int Scaled(int value, float factor)
{
    return RoundHalfEven(double(value) * double(factor));
}

QString FontField(const QString& prefix, const char* suffix)
{
    return QStringLiteral("Font_") + prefix + QLatin1String(suffix);
}

// Prepares the user's record in cdsPotrSystem.
TClientDataSet& OpenUserRecord()
{
    TDm& dm = DataModule();
    TClientDataSet& ds = *dm.cdsPotrSystem;
    ds.Close();
    ServerCalls::EditUser(*dm.SConnection1, UserId);
    ds.Open();
    return ds;
}

bool SameFont(const TObjFont& a, const TObjFont& b)
{
    return a.fSize == b.fSize && a.fMaxSize == b.fMaxSize && a.fName == b.fName;
}

class TSchemTablesAppearance final : public ISchemAppearance
{
public:
    TObjFont ObjFont(TObjType type) override { return int(type) < ObjTypeCount ? ObjFonts[type] : TObjFont {}; }
    TColor ElementColor(const QString& element, int pos) override { return SchemElementRowColor(element, pos); }
};

} // namespace

int SchemFontDpi()
{
    if (ISchemWindows* windows = FindService<ISchemWindows>())
        if (ISchemWindow* w = windows->SchemForm())
            return ValidDpi(w->FontDpi());
    return StandardDpi;
}

int FontPointsToPixels(int points, int dpi)
{
    return Scaled(points, float(ValidDpi(dpi)) / 72.0f);
}

int FontPixelsToPoints(int pixels, int dpi)
{
    return Scaled(pixels, 72.0f / float(ValidDpi(dpi)));
}

void LoadFonts()
{
    LoadFonts(SchemFontDpi());
}

void LoadFonts(int dpi)
{
    TClientDataSet& ds = OpenUserRecord();
    for (const TObjFontKind& k : ObjFontKinds)
        LoadObjFont(k.Type, QString::fromLatin1(k.Prefix), ds, dpi);
}

void LoadObjFont(TObjType type, const QString& prefix, TClientDataSet& ds, int dpi)
{
    if (int(type) >= ObjTypeCount)
        return;
    TObjFont& f = ObjFonts[type];
    f.isUsed = true;
    f.fPref = prefix;

    f.fName = ds.FieldByName(FontField(prefix, "_Name"))->AsString();
    if (f.fName.isEmpty())
        f.fName = QStringLiteral("Arial");

    f.fSize = FontPointsToPixels(ds.FieldByName(FontField(prefix, "_Size"))->AsInteger(), dpi);
    if (f.fSize <= 0)
        f.fSize = 10;

    const int m = FontPointsToPixels(ds.FieldByName(FontField(prefix, "_MaxSize"))->AsInteger(), dpi);
    if (m <= 0)
        f.fMaxSize = f.fSize > 15 ? f.fSize : 15;
    else
        f.fMaxSize = m < f.fSize ? f.fSize : m;

    gStoredFonts[type] = f;
}

bool SaveFonts()
{
    return SaveFonts(SchemFontDpi());
}

bool SaveFonts(int dpi)
{
    // Only the kinds whose font was changed since the fonts were read or last written: a font
    // left alone goes back through the conversion to points, and the defaults of an empty
    // record ("Arial", 10 and 15 pixels) would be stored as sizes that load larger. Kinds that
    // share a prefix write the same fields; the last changed one in type order stays.
    QHash<QString, int> writer;
    for (int t = 0; t < ObjTypeCount; ++t) {
        const TObjFont& f = ObjFonts[t];
        if (f.isUsed && !SameFont(f, gStoredFonts[t]))
            writer[f.fPref] = t;
    }
    if (writer.isEmpty())
        return true;

    TClientDataSet& ds = OpenUserRecord();
    const QString failed = QStringLiteral("Проблемы при записи настроек шрифтов!");
    if (ds.IsEmpty()) {
        ShowMessageBox(failed);
        return false;
    }
    ds.Edit();
    for (int t = 0; t < ObjTypeCount; ++t) {
        const TObjFont& f = ObjFonts[t];
        if (!f.isUsed || writer.value(f.fPref, -1) != t)
            continue;
        ds.FieldByName(FontField(f.fPref, "_Name"))->SetAsString(f.fName);
        ds.FieldByName(FontField(f.fPref, "_Size"))->SetAsInteger(FontPixelsToPoints(f.fSize, dpi));
        ds.FieldByName(FontField(f.fPref, "_MaxSize"))->SetAsInteger(FontPixelsToPoints(f.fMaxSize, dpi));
    }
    ds.Post();
    if (ds.ApplyUpdates(-1) > 0) {
        ShowMessageBox(failed);
        return false;
    }
    gStoredFonts = ObjFonts;
    return true;
}

void LoadKontViews()
{
    KontViews.clear();
    TDm& dm = DataModule();
    TClientDataSet& ds = *dm.cdsDop;
    ds.Close();
    SchemCalls::KonturViews(UserId);
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next())
        AddKontView(ds.FieldByName(QStringLiteral("FontName"))->AsString(),
            ds.FieldByName(QStringLiteral("KontLevel"))->AsInteger(),
            ds.FieldByName(QStringLiteral("FontSize"))->AsInteger(),
            ds.FieldByName(QStringLiteral("FontColor"))->AsInteger());
}

void AddKontView(const QString& fontName, int level, int fontSize, TColor fontColor)
{
    KontViews.append({level, fontColor, fontSize, fontName});
}

int GetMaxKontFontSize()
{
    int result = -1;
    for (const TKontView& v : KontViews)
        if (v.FontSize > result)
            result = v.FontSize;
    return result;
}

ISchemAppearance& SchemTablesAppearance()
{
    static TSchemTablesAppearance appearance;
    return appearance;
}
