/*
 * Registers the forum window's type under the name "TForumForm".
 */
#include "forum/ForumRegistration.h"

#include "forum/ForumForm.h"
#include "shell/WindowRegistry.h"

void RegisterForum(TRegistrar& r)
{
    r.Window<TForumForm>(QStringLiteral("TForumForm"));
}
