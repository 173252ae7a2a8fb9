#pragma once
// The server calls of the user's raster underlay: one function per call shape. Each runs on
// the data module's connection and throws as any server call does; the rows a call prepares
// are read through the data module's cdsDop. Answered by
// devserver/handlers/UnderlayHandlers.cpp.

namespace RasterCalls {

// UserBgnd(op): 0 prepares the user's grid row, 1 keeps it as the defaults, 2 takes the
// defaults.
void UserBgnd(int op);

// UserBgndFiles(var id, op): 0 lists the files, 1 prepares one file's row, 2 adds a row (its
// id comes back in id), 3 deletes one, 4 keeps the files as the defaults, 5 takes the
// defaults, 6 deletes all.
void UserBgndFiles(int& id, int op);

} // namespace RasterCalls
