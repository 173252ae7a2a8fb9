#pragma once
// "Экспорт в исходные данные": the throttle devices of the last adjustment run written into the
// consumers' source data, one server call per kind of heat-use system the user leaves checked,
// each reported in the message log under one heading.

#include <QDialog>

#include <array>

class QCheckBox;
class QPushButton;

class TDBImpForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDBImpForm(QWidget* parent = nullptr);

    // The kinds in the order the export handles them: check box, caption, server code, log name.
    struct TKind
    {
        const char* Box;
        const char* Caption;
        int Code;
        const char* LogName;
    };
    static const std::array<TKind, 9>& Kinds();

    // Asks, then writes every checked kind and logs each outcome; the dialog stays open.
    void PuskBtnClick();

    QPushButton* PuskBtn;

private:
    std::array<QCheckBox*, 9> fBoxes {};
};
