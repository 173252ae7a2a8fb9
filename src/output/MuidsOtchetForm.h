#pragma once

// The window "Сопоставленные элементы": the elements that received an identifier in the last
// matching run (caption, id, identifier), sortable by a click on a column title, searchable
// (Ctrl+H) and exportable to a spreadsheet.

#include "output/MuidMatch.h"

#include <QDialog>

class TSearchGridFrame;
class TXSGridPro;

class TMuidsOtchetForm final : public QDialog
{
public:
    TMuidsOtchetForm(const std::vector<TTKEl>& els, QWidget* owner = nullptr);

    TXSGridPro* Grid() const { return fGrid; }
    bool ExportTo(const QString& chosen);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FillMatches(const std::vector<TTKEl>& els);
    void SortBy(int col);

    TXSGridPro* fGrid = nullptr;
    TSearchGridFrame* fSearch = nullptr;
};
