#pragma once

// The head and flow characteristics of one source on one network type ("Напорно-расходные
// характеристики"): whether the source takes part in the calculation, the network kind, the
// fixed heads, the fixed or maximum flow and make-up and the energy-efficiency values. It edits
// the row of cdsUchastki on which its opener stands and writes it on OK; below full access
// (AccEdit 2) it shows the row and writes nothing.

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class TFieldBinder;

class TNapornRashodForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNapornRashodForm(QWidget* parent = nullptr);
    ~TNapornRashodForm() override;

    int AccEdit = 0;

    // The network kinds from the server, the kind id chosen (the first when none matches).
    void FillTipSeti(int id);

    void OkBtnClick();
    void CancelBtnClick();
    void FillEnergyBrnClick();
    void reject() override { CancelBtnClick(); }
    // The first showing fills the window from the row, sizes it and centres it on the screen
    // before the window exists, so that what the user sees and edits is the row.
    void setVisible(bool visible) override;

    QComboBox* InWorkCBox = nullptr;
    QComboBox* TipSeteiCB = nullptr;
    QCheckBox* UseNaporPCBox = nullptr;
    QCheckBox* UseNaporOCBox = nullptr;
    QCheckBox* FixRashodCBox = nullptr;
    QCheckBox* FixPodpitkaCBox = nullptr;
    QLineEdit* NaporPEdit = nullptr;
    QLineEdit* NaporOEdit = nullptr;
    QLineEdit* FixRashodEdit = nullptr;
    QLineEdit* MaxRashodEdit = nullptr;
    QLineEdit* FixPodpitkaEdit = nullptr;
    QLineEdit* MaxPodpitkaEdit = nullptr;
    QGroupBox* EnergyGB = nullptr;
    QLineEdit* KPDIstEd = nullptr;
    QLineEdit* KPDNasEd = nullptr;
    QLineEdit* OtopSezEd = nullptr;
    QLineEdit* ToplivoEd = nullptr;
    QLineEdit* EnergyEd = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormShow();
    // A fixed flow and a supply head exclude each other: ticking one clears the other.
    void Exclude(QCheckBox* ticked, QCheckBox* other);
    // The number typed in an edit; false (with the message shown, the focus there) when the
    // text is not a number.
    bool Number(QLineEdit* edit, double& value, const QString& refused = {});

    std::unique_ptr<TFieldBinder> fBinder;
    bool fShown = false;
};

// The window as the scheme window's source menu and the passports open it (INapornRashodService).
class INapornRashodService;
INapornRashodService& NapornRashodService();
