/*
 * Keeps the scheme view's bookmarks in a global array and moves them between memory and the
 * settings file. Loading and saving use the same numbered keys, and Busy decides whether the other
 * values of a bookmark count. Setting and freeing change only the array, so a change reaches the
 * file with the next SaveHotPoints.
 */
#include "shell/HotPoints.h"

#include "platform/ini/IniFile.h"
#include "shell/ClientDataModul.h"

std::array<THotPoint, kHotPointCount> HotPoints;
bool WithKontur = false;

namespace {

// Bookmark 3 with suffix ":X" has the key "HotPoint3:X"; numbers start at 0.
QString Key(int i, const char* suffix)
{
    return QStringLiteral("HotPoint") + QString::number(i) + QLatin1String(suffix);
}

THotPoint FreeHotPoint(const QString& caption)
{
    THotPoint p;
    p.Caption = caption;
    return p;
}

} // namespace

void LoadHotPoints(const TIniFile& ini)
{
    for (int i = 0; i < kHotPointCount; ++i) {
        THotPoint p = FreeHotPoint(kHotPointFree);
        // The other keys are read only for a busy bookmark, so leftovers of a free one cannot come
        // back.
        if (ini.ReadBool(kHotPointsSection, Key(i, ":Busy"), false)) {
            p.Busy = true;
            p.X = ini.ReadInteger(kHotPointsSection, Key(i, ":X"), 0);
            p.Y = ini.ReadInteger(kHotPointsSection, Key(i, ":Y"), 0);
            p.Scale = qint16(ini.ReadInteger(kHotPointsSection, Key(i, ":Scale"), 100));
            p.IdKontur = ini.ReadInteger(kHotPointsSection, Key(i, ":Kontur"), 0);
            p.Caption = ini.ReadString(kHotPointsSection, Key(i, ":Cap"), kHotPointFree);
        }
        HotPoints[std::size_t(i)] = p;
    }
    WithKontur = ini.ReadBool(kHotPointsSection, QStringLiteral("WithKontur"), false);
}

void SaveHotPoints(TIniFile& ini)
{
    for (int i = 0; i < kHotPointCount; ++i) {
        const THotPoint& set = HotPoints[std::size_t(i)];
        // A free bookmark is written with the values it is read with.
        const THotPoint p = set.Busy ? set : FreeHotPoint(kHotPointFree);
        ini.WriteBool(kHotPointsSection, Key(i, ":Busy"), p.Busy);
        ini.WriteInteger(kHotPointsSection, Key(i, ":X"), p.X);
        ini.WriteInteger(kHotPointsSection, Key(i, ":Y"), p.Y);
        ini.WriteInteger(kHotPointsSection, Key(i, ":Scale"), p.Scale);
        ini.WriteInteger(kHotPointsSection, Key(i, ":Kontur"), p.IdKontur);
        ini.WriteString(kHotPointsSection, Key(i, ":Cap"), p.Caption);
    }
}

void SetHotPoint(int i, int x, int y, int scale)
{
    if (i < 0 || i >= kHotPointCount)
        return;
    THotPoint& p = HotPoints[std::size_t(i)];
    p.X = x;
    p.Y = y;
    p.Scale = qint16(scale);
    p.Caption = kHotPointSet;
    p.Busy = true;
    // The contour is taken from the global state, so it has to be the one the view belongs to at
    // the time of the call.
    p.IdKontur = ActiveKontur.Id;
}

void FreeHotPoints()
{
    // Position, zoom and contour return to their defaults too, not just the caption.
    HotPoints.fill(FreeHotPoint(kHotPointCleared));
}
