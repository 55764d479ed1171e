// What the main window's source files share.
#pragma once

#include "framework/core/text/qv_string.h"

class KavoLayer;
class QV_Message;
class QV_Wnd;

namespace kavownd {

// The per-user keys of the recent files, most recent first.
extern const char* const kRecentFileKeys[5];

// The per-user settings record of the application.
QV_Message& UserSettings();
// "Created in Kavo version 8.2, " and the notice: the comment of every saved document.
QV_String SaveComment();
// The file name part of a path.
const char* FileNameOf(const char* path);
// An alert of kind 1 with the localised texts (detail may be null) and an OK button.
void AlertOK(QV_Wnd* owner, const char* message, const char* detail);
// The layer or a layer inside it has a layer script.
bool HasLayerScripts(KavoLayer* layer);

} // namespace kavownd
