#pragma once
// The ten bookmarks of the scheme view: where the scheme window stood (scroll positions and
// zoom) and which contour was active when each was set. They are read once from section
// "HotPoints" of the settings file when the main window is created and written back when it
// closes and when the user clears them; in between they live in memory only.
//
// User-interface thread only.

#include <QString>

#include <array>

class TIniFile;

struct THotPoint
{
    qint32 X = 0; // horizontal scroll position of the scheme window
    qint32 Y = 0; // vertical scroll position
    qint16 Scale = 100; // zoom in percent
    QString Caption; // the user's name for the bookmark
    bool Busy = false; // the bookmark is set
    qint32 IdKontur = 0; // contour active when it was set, 0 none
};

inline constexpr int kHotPointCount = 10;
// The caption a free bookmark is read and written with.
inline const QString kHotPointFree = QStringLiteral("Свободна");
// The caption a free bookmark shows after the user cleared the bookmarks, and the one its
// edit shows whenever it is free.
inline const QString kHotPointCleared = QStringLiteral("Свободно");
// The caption of a bookmark just set.
inline const QString kHotPointSet = QStringLiteral("Присвоено");
inline const QString kHotPointsSection = QStringLiteral("HotPoints");

extern std::array<THotPoint, kHotPointCount> HotPoints;
// Going to a bookmark also makes its contour the active one.
extern bool WithKontur;

// Reads all ten bookmarks and WithKontur; a bookmark not marked busy is free whatever else
// its keys say.
void LoadHotPoints(const TIniFile& ini);
// Writes all ten bookmarks (a free one with its defaults); WithKontur is not written.
void SaveHotPoints(TIniFile& ini);
// Bookmark i (0 to 9; others are ignored) takes the view and the active contour.
void SetHotPoint(int i, int x, int y, int scale);
// Every bookmark becomes free, in memory only.
void FreeHotPoints();
