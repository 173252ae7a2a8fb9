#pragma once
// The registration of an accident on a pipe: the server's collection shown (the valves to
// close, the candidates grouped by chamber, the buildings cut off and the loss estimate), the
// valves changed and collected again, the dates, kinds and texts filled in, saved as a new
// accident record of the pipe. Shown without waiting and kept on top; it frees itself when
// closed. Each window keeps its own pipe, source, network and collection text, so that a second
// accident opened meanwhile saves to its own pipe.

#include "accidents/AccidentForm.h"

class TCommunTaskForm : public TAccidentForm
{
    Q_OBJECT

public:
    explicit TCommunTaskForm(QWidget* parent = nullptr);

    // Keeps the ids and the text, writes the temperature and fills the window from the text.
    void Start(int pipeId, int istokId, int networkId, const QString& text, double tnv);

    void ToUseZad();
    void FromUseZad();
    void ShowSelectedChamber();
    void CollectData();
    void Save();

    int DamIdPipe() const { return fIdPipe; }
    const QString& DamJson() const { return fJson; }

private:
    void Fill();
    void FillZads();
    QTreeWidgetItem* FindTKNode(int idTK, const QString& tkCap);
    void AddCandidate(const Accidents::TZadRec& z);

    int fIdPipe = 0;
    int fIdIstok = 0;
    int fIdNetwork = 0;
    QString fJson;
    QList<Accidents::TZadRec> fCandidates; // the rows of the tree, by the index each row keeps
};

// Opens a new registration window owned by the main window.
void ShowCommunTaskWindow(int pipeId, int istokId, int networkId, const QString& text, double tnv);
