#pragma once
// The server calls of the contour tree: one function per operation of Konturs, so that the
// argument list of each lives here and nowhere else. Each runs on the data module's connection
// with the active model and the user's role, throws as any server call does, and leaves the
// rows it prepares to the data set the caller opens. Answered by
// devserver/handlers/ModelHandlers.cpp.

#include <QString>

namespace KonturCalls {

// Operation 1: a new contour under parent (0: at the top) with the access scope 0, 1 or 2;
// the new contour's id as the server gives it (0 or below: refused).
int Insert(int parent, const QString& caption, int scope);
// Operation 2: the contour's new caption.
void Rename(int id, const QString& caption);
// Operation 3: deletes the contour.
void Delete(int id);
// Operation 6: moves the contour under parent, or to the root for 0.
void Move(int id, int parent);
// Operation 15: 1 the contour holds scheme elements, 2 nested contours, else it may go.
int CheckDelete(int id);
// Operation 20: the contour's parameter row in cdsSpisok; its "IdLayer" may be written back.
void ParamRow(int id, const QString& caption);
// Operations 31 and 32: the contour before or after this one, as one row in cdsDop ("Id");
// no row when there is none.
void Previous(int id);
void Next(int id);
// Operation 40: the contours the user may go to, in cdsDop ("Id", "Caption").
void GoList(int id);
// Operation 41: every contour with its parent, in cdsDop ("Id", "IdFrom", "Caption").
void PathList();

} // namespace KonturCalls
