/*
 * Gathers the text, parameters and texture names of a shader block, and reads source files from
 * the runtime shader folder. Text pieces are appended in call order, while includes and
 * preprocessor lines are kept once each. Parameter records pass to the block when an add succeeds
 * and are deleted with it.
 */
#include "vantor/vtshaderimplementation.h"

#include "platform/brevik/bfile.h"
#include "platform/brevik/bpath.h"
#include "vantor/vtscene.h"
#include "vantor/vtscenedelegate.h"
#include "vantor/vtshaderimplementationparam.h"

#include <cstring>
#include <initializer_list>
#include <string>

VTShaderImplementation::VTShaderImplementation(const BString& /*name*/) {}

VTShaderImplementation::~VTShaderImplementation()
{
    for (BArray<VTShaderImplementationParam*>* list : {&fVertexParams, &fFragmentParams, &fOtherParams}) {
        for (int i = 0; i < list->GetCount(); ++i)
            delete (*list)[i];
        list->RemoveAll();
    }
}

namespace {

// A building-block name is a file of the shader folder itself, never a path to elsewhere.
bool IsPlainFileName(const char* name)
{
    // An empty name is refused, and so is ".." anywhere, even inside a name such as "a..b".
    return *name && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

} // namespace

// A relative folder is taken from the folder of this library, never from the current folder.
BString VTShaderImplementation::LoadShaderFile(const BString& fileName)
{
    if (!IsPlainFileName(fileName.c_str()))
        return BString("");
    // Without a current scene or a delegate the default folder serves.
    VTScene* scene = VTScene::mCurrentScene;
    VTSceneDelegate* delegate = scene ? scene->SceneDelegate() : nullptr;
    BString folder = delegate ? delegate->RuntimeShaderFolder() : BString("Runtime/Cg/");
    BString path;
    if (folder.c_str()[0] != '/') {
        // The address of a function compiled into this library tells which library's folder to
        // look up.
        path = BLibraryFolderOf(reinterpret_cast<const void*>(&IsPlainFileName));
        if (path.IsEmpty())
            return BString("");
    }
    // No separator is put between folder and file name, so a delegate's folder must end in one.
    path.Append(folder).Append(fileName);
    BFile* file = BFile::OpenFile(path.c_str(), BFile::msRead, BFile::msPlain);
    std::string text;
    if (file && file->IsOpen()) {
        char buffer[4096];
        std::size_t count;
        while ((count = file->Read(buffer, sizeof buffer)) > 0)
            text.append(buffer, count);
    }
    // The file object may exist without being open, so it is deleted either way; the text is then
    // empty.
    delete file;
    return BString(text.c_str());
}

void VTShaderImplementation::AddImplCode(const BString& code, bool /*first*/, bool /*second*/)
{
    fFragmentImpl.Append(code);
}

void VTShaderImplementation::AddBodyCode(const BString& code, bool vertex, bool fragment)
{
    // The flags are independent: both set appends the code to both bodies, neither drops it.
    if (vertex)
        fVertexBody.Append(code);
    if (fragment)
        fFragmentBody.Append(code);
}

namespace {

bool AddUnique(BArray<BString>& list, const BString& text)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (list[i] == text)
            return false;
    return list.Append(text);
}

// In front, owned; false (the record not taken) when it is listed already.
bool AddInFront(BArray<VTShaderImplementationParam*>& list, VTShaderImplementationParam* param)
{
    if (!param)
        return false;
    // Only this list is searched; a record given to two lists would be deleted twice.
    for (int i = 0; i < list.GetCount(); ++i)
        if (list[i] == param)
            return false;
    if (!list.Append(param))
        return false;
    // Appending made room at the end; shifting from the back overwrites nothing unsaved: A, B, C
    // becomes A, A, B, then C, A, B.
    for (int i = list.GetCount() - 1; i > 0; --i)
        list[i] = list[i - 1];
    list[0] = param;
    return true;
}

} // namespace

bool VTShaderImplementation::AddInclude(const BString& text)
{
    return AddUnique(fIncludes, text);
}

bool VTShaderImplementation::AddPreprocessor(const BString& text)
{
    return AddUnique(fPreprocessor, text);
}

bool VTShaderImplementation::AddVertexParam(VTShaderImplementationParam* param)
{
    return AddInFront(fVertexParams, param);
}

bool VTShaderImplementation::AddFragmentParam(VTShaderImplementationParam* param)
{
    return AddInFront(fFragmentParams, param);
}

BString VTShaderImplementation::AddTexture(const BString& fileName)
{
    BString name("texture");
    // Taken before the append, so the first file gives "texture0"; a repeated file name gets a new
    // position.
    int position = fTextures.GetCount();
    fTextures.Append(fileName);
    name << position;
    return name;
}
