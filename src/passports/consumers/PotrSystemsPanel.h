#pragma once

// The heat-use systems panel of the consumer passport's first page: the heating and hot-water
// combo boxes, the two ventilation check boxes and the diagram of the heat input, whose
// pictures open the systems' dialogs. Installing a kind creates its server rows at once (only
// once the first showing is over, the form's Tag 1), removing it deletes them at once; the
// kinds exclude each other as the building can have them.

#include "passports/engine/PassportDecl.h"

#include <QStringList>

class TPassportForm;

inline const QStringList kHeatingItems = {
    QStringLiteral("не установлена"), QStringLiteral("зависимая"), QStringLiteral("независимая")};
inline const QStringList kHotWaterItems = {QStringLiteral("не установлена"), QStringLiteral("парал. включения"),
    QStringLiteral("2-х ступ. смешаная"), QStringLiteral("2-х ступ. послед. + ЗСО"), QStringLiteral("открытая"),
    QStringLiteral("1-ступ. предвключ-ая + ЗСО")};

// The diagram as a control of the passport's declaration.
TControlDecl PotrDiagramControl(const QString& page);
// The hooks of the combo boxes and check boxes, set on their declarations.
void BindSystemsControls(QList<TControlDecl>& controls);

// The first showing's part: the rules of the diagram's pictures, the combos kept from the
// keyboard, and, while Tag is 2, the installed systems loaded (nothing made or deleted).
void PotrSystemsShown(TPassportForm& f);

// The open hot-water picture's code for the mixing kind, circulation and heating (-1 for a
// mixing kind outside 0 to 3 read from a system row: shown as code 0), and the code moved
// to the column of a new heating state.
int GVSPictureCode(int mixing, bool circulation, bool heating);
int GVSPictureCodeFor(int code, bool heating);
// The image of the picture list that a code shows (41, 42 and 43 all show image 4).
int GVSPictureImage(int code);
