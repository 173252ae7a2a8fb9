#pragma once

// The circulation pump group of one source on one network type ("Насосная группа"): the pumps'
// count, connection, brands, head, impeller resistance and nominal flow, and the chart of the
// pump group against the network (PumpGroupChart.h) with the central washer's diameter at the
// design point. The source's passport opens it over the rows GetIstokInfo prepared: the pump
// group in cdsPotrInfo (in edit while the window is open), the network's design values in
// cdsUchInfo and the source's row in cdsDop. OK writes the pump group; Cancel writes nothing.

#include "passports/consumers/PumpGroupChart.h"
#include "platform/core/ServiceRegistry.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;
class TFieldBinder;
class TQtChartView;
class TIstNasosForm;

// The print of the pump group (the chart and the values); until it is registered the stand-in
// says that printing is not available.
class IPumpGroupPrint
{
public:
    virtual ~IPumpGroupPrint() = default;
    static IPumpGroupPrint& NotRegistered();
    virtual void Preview(const QString& previewCaption, TIstNasosForm& window) = 0;
};

class TIstNasosForm : public QDialog
{
    Q_OBJECT
public:
    explicit TIstNasosForm(QWidget* parent = nullptr);
    ~TIstNasosForm() override;

    // Set by the opener; the print reads them.
    int IdIstok = 0;
    int IdNetwork = 0;
    QString IstCap;
    QString NetCap;

    QLineEdit* DBEdit8 = nullptr; // "Kol"
    QComboBox* SposCBox = nullptr; // "Schem": 0 parallel, 1 series
    QLineEdit* DBEdit14 = nullptr; // "Marki"
    QLineEdit* DBEdit7 = nullptr; // "Napor"
    QLineEdit* DBEdit12 = nullptr; // "Sopr"
    QLineEdit* DBEdit35 = nullptr; // "Nominal"
    QCheckBox* NasCBox = nullptr;
    QCheckBox* NetCBox = nullptr;
    QCheckBox* AbsCBox = nullptr;
    TQtChartView* Chart1 = nullptr;

    // The design point of this window's last build.
    const TPumpDesignPoint& DesignPoint() const { return fPoint; }
    bool Built() const { return fBuilt; }

    void FormShow();
    // The chart built again from the values shown; the result of the build.
    TPumpBuild BuildChart();
    void CentrShaibBtnClick();
    void NasCBoxClick();
    void NetCBoxClick();
    void OkBtnClick();
    void CancelBtnClick();
    void PrintBtnClick();
    void reject() override { CancelBtnClick(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TPumpGroupInput Inputs() const;

    std::unique_ptr<TFieldBinder> fBinder;
    TPumpDesignPoint fPoint;
    bool fBuilt = false;
};

// The pump group window of the source on the network type, over the rows GetIstokInfo prepares
// (closed again on every way out); the window's modal result.
int ShowPumpGroup(QWidget* owner, int source, int network, const QString& networkCaption, const QString& sourceCaption);

inline const QString kPumpCountRefused = QStringLiteral("Количество насосов должно быть от 1 до 255.");
inline const QString kPumpGroupRefused = QStringLiteral("Проблемы с записью данных по параметрам насосной группы!");
