#pragma once
// The import of consumer-system parameters from a workbook: the nine system kinds with their
// importable parameters, and the statement that one workbook row becomes.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TSheetReader;

// One importable parameter of a system kind.
struct TParOpt
{
    bool isCheck = false; // ticked for import
    QString Name; // caption in the check list
    QString NameInBase; // column of the server table
    quint8 NumInExcel = 0; // workbook column: position in the list plus 3
};

// How the rows of the workbook find their system rows.
enum class TSysImportKey { AbonNumber, Ident };

// One system kind.
class TTeploSystems
{
public:
    QList<TParOpt> ParsArray;
    bool IsLoad = false;
    quint8 FieldId = 0; // workbook column of the identifier
    quint8 CodSize = 0; // where the system row's code holds its consumer input's id
    QString NameTable;

    // Fills the kind Ind (0 to 8, as SysKindCaptions orders them), every parameter unticked.
    void FillParams(int Ind);

    // The statement of workbook row NRow, the parameters shifted left by Min columns (1 when
    // the workbook has no subscriber-number column). Nothing when the row cannot give one: a
    // ticked cell that is empty or not a number, an identifier that is not a whole number, a
    // subscriber number that cannot be quoted; why then says which.
    std::optional<QString> GenerateSQL(
        const TSheetReader& book, int NRow, int Min, TSysImportKey key, QString* why = nullptr) const;
};

// The captions of the nine kinds, in the order of the dialog's list.
const QStringList& SysKindCaptions();

// The caption of the subscriber-number column and of the identifier column.
inline const QString kAbonNumberCaption = QStringLiteral("Абонентский номер");
inline const QString kIdentCaption = QStringLiteral("Идентификатор");
