#pragma once
// The self-update at start: from the shared folder of section "Update", then
// from the FTP folder of section "FTPUpdate". A newer program file or type
// library replaces the installed one, which stays beside it under a name
// ending in "old", and the program ends for a restart.
//
// Nothing is installed unless the update's signed list of files
// (UpdateManifest.h) names it with the size and SHA-256 of the bytes at hand:
// every file is first written under a name of its own beside its place,
// checked there, and only when every file of the step has passed are they
// all moved in. An update that fails at any point puts back what it moved,
// says "Ошибка обновления программы!" and lets the installed program start.

#include "shell/MainCForm.h"

#include <QString>

class TIniFile;

// The program file's suffix on this system: ".exe" where programs have one.
QString ProgramFileSuffix();

// The name beside path with "old" or "new" for its three-letter suffix (the
// suffix added where the name has none): "VDserverN.tlb" gives "VDserverN.old".
QString SiblingWithSuffix(const QString& path, const QString& suffix);

class TSelfUpdate : public ISelfUpdate
{
public:
    // programFile: the running program, in the folder that is brought up to
    // date.
    explicit TSelfUpdate(QString programFile);

    bool UpdateFromFolder(TIniFile& ini) override;
    bool UpdateOverFtp(TIniFile& ini) override;

private:
    QString fProgramFile;
    QString fDir;
};
