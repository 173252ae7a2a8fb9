#pragma once
// The process's peak resident memory, for benches that show a table streams through bounded
// memory.

#include <QFile>

#include <cstring>

// A figure of this process's /proc/self/status in kB ("VmRSS:", "VmHWM:"); 0 when it is not there.
inline long StatusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Peak resident memory in kB since the last reset.
inline long PeakKb()
{
    return StatusKb("VmHWM:");
}

inline void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
