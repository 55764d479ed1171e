// The functions of the module KAVO, and the previews it made that no dialog took.
#pragma once

#include <cstdint>

#include "scripting/forward.h"

class QV_FontPreview;
class QV_MeshPreview;
class QV_View;

// A new preview of the size, not owned by the script: a dialog's layout that takes it deletes
// it. Until then it is kept in the interpreter's list of previews.
QV_FontPreview* KavoFontPreview(int32_t width, int32_t height, lua_State* interpreter);
QV_MeshPreview* KavoMeshPreview(int32_t width, int32_t height, lua_State* interpreter);
// Asks the main window to redraw the canvas views (1001); nothing without one.
void KavoRedraw();
// Sends a channel id of 10000 to 10103 to the main window, which marks a key in the
// timeline's rows of that channel; any other id, or no main window, does nothing.
void KavoNewKeyframe(int32_t channelID);
// The localised text of "key path=default text"; never null.
const char* KavoLocalize(const char* literal);

// Makes the interpreter (its main state) the one whose list takes the previews made in it and
// its coroutines; the module does it when it opens.
void NotePreviewsOf(lua_State* interpreter);
// Deletes the interpreter's previews that are in no view tree (no parent view, no layer).
// Scripts reloading do it; so does closing the interpreter.
void DeleteUnplacedPreviews(lua_State* interpreter);
// A preview being destroyed leaves the lists.
void ForgetScriptPreview(const QV_View* preview);
