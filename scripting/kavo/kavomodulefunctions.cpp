// The module functions of KAVO and the list of previews that scripts made.
//
// Design note: a preview belongs to the dialog whose layout it is added to; one never added
// belongs to nobody. Each interpreter keeps what it made in a list, and a user datum in its
// registry deletes the unplaced ones when the interpreter closes. The lists are used under
// the script mutex, and a preview destroyed by its dialog leaves them in its destructor.
#include "scripting/kavo/kavomodulefunctions.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "framework/core/application/scriptmutex.h"
#include "framework/core/text/localize.h"
#include "scripting/kavo/kavoshell.h"
#include "scripting/kavo/qv_fontpreview.h"
#include "scripting/kavo/qv_meshpreview.h"
#include "scripting/modules/guiinterpreters.h"

namespace {

const char* const kPreviewNoteKey = "KAVO previews";

std::vector<std::pair<lua_State*, QV_View*>>& Previews()
{
    static std::vector<std::pair<lua_State*, QV_View*>> previews;
    return previews;
}

int ClosePreviews(lua_State* interpreter)
{
    lua_State** noted = static_cast<lua_State**>(lua_touserdata(interpreter, 1));
    if (noted)
        DeleteUnplacedPreviews(*noted);
    return 0;
}

// The interpreter whose list takes a preview made in this one: the state noted when the module
// opened, so that a coroutine's previews join its interpreter's.
lua_State* PreviewOwner(lua_State* interpreter)
{
    if (lua_State* owner = NotedState(interpreter, kPreviewNoteKey))
        return owner;
    NotePreviewsOf(interpreter);
    return interpreter;
}

template <class Preview>
Preview* MakePreview(int32_t width, int32_t height, lua_State* interpreter)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    auto* preview = new Preview(width, height);
    Previews().emplace_back(PreviewOwner(interpreter), preview);
    return preview;
}

} // namespace

void NotePreviewsOf(lua_State* interpreter)
{
    SetClosingNote(interpreter, kPreviewNoteKey, ClosePreviews);
}

QV_FontPreview* KavoFontPreview(int32_t width, int32_t height, lua_State* interpreter)
{
    return MakePreview<QV_FontPreview>(width, height, interpreter);
}

QV_MeshPreview* KavoMeshPreview(int32_t width, int32_t height, lua_State* interpreter)
{
    return MakePreview<QV_MeshPreview>(width, height, interpreter);
}

void KavoRedraw()
{
    SendToMainWindow(1001);
}

void KavoNewKeyframe(int32_t channelID)
{
    if (channelID >= 10000 && channelID <= 10103)
        SendToMainWindow(channelID);
}

const char* KavoLocalize(const char* literal)
{
    return Localize(literal);
}

void DeleteUnplacedPreviews(lua_State* interpreter)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    std::vector<QV_View*> unplaced;
    auto& previews = Previews();
    for (auto it = previews.begin(); it != previews.end();) {
        if (it->first != interpreter) {
            ++it;
            continue;
        }
        if (!it->second->Parent() && !it->second->Layer())
            unplaced.push_back(it->second);
        it = previews.erase(it);
    }
    // A placed preview is its dialog's from now on.
    for (QV_View* preview : unplaced) {
        RetireBoxesIn(interpreter, preview, "QV_View");
        delete preview;
    }
}

void ForgetScriptPreview(const QV_View* preview)
{
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    auto& previews = Previews();
    previews.erase(std::remove_if(previews.begin(), previews.end(),
                       [preview](const std::pair<lua_State*, QV_View*>& entry) { return entry.second == preview; }),
        previews.end());
}
