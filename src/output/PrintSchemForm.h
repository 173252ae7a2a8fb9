#pragma once

// The print window: the scheme laid out on printer sheets in a preview, the screen and print
// scales, the geographic scale, the offset of the print origin, the frame, the printer, one
// sheet or all of them, contour by contour; the print goes to the printer (a PDF file where
// the printer is one) or into enhanced metafiles. Opened modally by the command "Печать
// схемы"; while it is open the arrays' operation lists are its print lists.

#include "output/PrintLayout.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QPointF>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTimer;
class QToolButton;
class TPrintSchemForm;

// The preview: the print lists at the screen scale with the sheets' lines and numbers.
class TPrintPreview final : public QAbstractScrollArea
{
public:
    explicit TPrintPreview(TPrintSchemForm& form);
    // Scroll ranges for the grid at the screen scale.
    void UpdateRanges();
    int HorzPos() const;
    int VertPos() const;
    void SetPos(int h, int v);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    TPrintSchemForm& fForm;
    QPointF fAnchor;
};

class TPrintSchemForm final : public QDialog
{
public:
    explicit TPrintSchemForm(QWidget* owner = nullptr);
    ~TPrintSchemForm() override;

    const TPrintLayout& Layout() const { return fLayout; }
    int Scale() const { return fScale; }
    int PrnScale() const { return fPrnScale; }
    int CurrKontur() const { return fCurrKontur; }
    // What the preview and the sheets show, from the settings and the window's frame.
    TSheetContent Content(bool preview) const;
    int FrameWidth() const;
    QColor FrameColor() const { return fFrameColor; }
    // The screen scale in percent (5 to 500; other values are ignored), keeping the scheme
    // point under the mouse cursor where it is.
    void SetScale(int value);
    // One wheel step: up or down, on the screen scale, or with exactly Shift the print scale.
    void WheelStep(bool up, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildControls();
    void LayoutPrint();
    void ReadPrinter();
    // Border, factor and grid again, then the preview.
    void Remeasure();
    void UpdateSheetGrid();
    void RestoreLayout();
    void ScrScaleEditChange();
    void PrnScaleEditChange();
    void OffsetEditChange(bool x);
    void TimerTick();
    void StepKontur(bool next);
    void SetPrinterClick();
    void StartPrintClick();
    void ChooseFrameColor();
    // The print into metafiles: false when the file could not be made (the user was told).
    bool PrintMetafile(const QString& fileName, int col, int row, int w, int h, int w1, int h1, TSheetTarget target);
    // The sheets on the printer, in row-major order; false when the printer could not start.
    bool PrintOnPrinter(int firstCol, int lastCol, int firstRow, int lastRow);
    void SetStatus(int panel, const QString& text);

    TPrintLayout fLayout;
    std::unique_ptr<QPrinter> fPrinter;
    int fScale = 100;
    int fPrnScale = 100;
    int fCurrKontur = 0;
    bool fShown = false;
    QString fKonturCaption;
    QColor fFrameColor = Qt::black;
    int fKeyStep = 1;
    int fTimerDir = 0;
    int fTicks = 0;
    int fEmfPageNo = 1;

    QWidget* fFunctPanel = nullptr;
    QLineEdit* fScrScaleEdit = nullptr;
    QLineEdit* fPrnScaleEdit = nullptr;
    QLineEdit* fXEdit = nullptr;
    QLineEdit* fYEdit = nullptr;
    QCheckBox* fGeoCB = nullptr;
    QComboBox* fGeoList = nullptr;
    QCheckBox* fOneList = nullptr;
    QComboBox* fRowCBox = nullptr;
    QComboBox* fColCBox = nullptr;
    QLabel* fRowLabel = nullptr;
    QLabel* fColLabel = nullptr;
    QGroupBox* fKontursGB = nullptr;
    QSpinBox* fRamkaTol = nullptr;
    QToolButton* fColorShape = nullptr;
    TPrintPreview* fPreview = nullptr;
    QStatusBar* fStatus = nullptr;
    QLabel* fPanel2 = nullptr;
    QLabel* fPanel3 = nullptr;
    QProgressBar* fProgress = nullptr;
    QTimer* fTimer = nullptr;
};
