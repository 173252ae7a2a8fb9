#pragma once

// The forum's server calls, VDForum(id, id2, text, op), one function per operation; each closes
// cdsDop first. Answered by devserver/handlers/ForumHandlers.cpp.

#include <QString>

namespace ForumCalls {

void Tree(); // 0: the rubrics and themes in cdsDop
void AddRubric(const QString& name); // 1
void Rename(int id, int parent, const QString& caption); // 2: the caption and parent
void Delete(int id); // 3: a rubric or theme with its messages
void AddTheme(int rubric, const QString& name); // 4: and its first message prepared in cdsDop
void Messages(int theme); // 10: in cdsDop
void NewMessage(int theme); // 11: prepared in cdsDop
void Message(int message, int theme); // 12: prepared in cdsDop
void DeleteMessage(int message, int theme); // 13

} // namespace ForumCalls
