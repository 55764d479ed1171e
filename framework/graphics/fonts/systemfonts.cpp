// Finding system font files through fontconfig and choosing the interface fonts by locale.
#include "framework/graphics/fonts/systemfonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "framework/core/text/localize.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/text/qv_string.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "platform/system/platform_process.h"

namespace {

const char kDefaultFontFolder[] = "/usr/share/fonts";

// fontconfig's set-up is not safe to run from two threads at once, nor are its queries on the
// shared configuration guaranteed to be.
std::mutex gFontconfigMutex;

// Our own configuration, loaded on first use and released with FreeType. Every query names
// it: the library's implicit one would be set up behind our back and never released.
FcConfig* gConfig = nullptr;

// Called with gFontconfigMutex held.
FcConfig* Fontconfig()
{
    if (!gConfig)
        gConfig = FcInitLoadConfigAndFonts();
    return gConfig;
}

const char* BaseName(const char* path)
{
    const char* name = std::strrchr(path, '/');
    return name ? name + 1 : path;
}

bool SameNameIgnoringCase(const char* a, const char* b)
{
    QV_String left(a), right(b);
    left.ToLower();
    right.ToLower();
    return left == right;
}

// Calls visit with the path of every font file fontconfig knows, under the lock.
template <typename Visit>
void ForEachFontFile(Visit visit)
{
    std::lock_guard<std::mutex> lock(gFontconfigMutex);
    FcConfig* config = Fontconfig();
    if (!config)
        return;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
            visit(reinterpret_cast<const char*>(file));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
}

// The font file of that name that fontconfig knows; of several, the first path in sort order
// so the choice does not depend on the order of the font cache.
std::string FindFileByName(const char* fileName)
{
    std::string found;
    ForEachFontFile([&](const char* path) {
        if (SameNameIgnoringCase(BaseName(path), fileName) && (found.empty() || found > path))
            found = path;
    });
    return found;
}

// The text after the last "." of the path, lower-cased.
QV_String LowerExtension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    QV_String extension(dot ? dot + 1 : "");
    extension.ToLower();
    return extension;
}

// The best scalable sans-serif face, covering the language when one is given. False when
// fontconfig has none (a match that lacks the language does not count).
bool FindSansFace(const char* language, std::string& path, int32_t& faceIndex)
{
    std::lock_guard<std::mutex> lock(gFontconfigMutex);
    FcConfig* config = Fontconfig();
    if (!config)
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (language)
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    bool found = false;
    FcChar8* file = nullptr;
    int index = 0;
    FcLangSet* languages = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        const FcChar8* wanted = reinterpret_cast<const FcChar8*>(language);
        found = !language || (FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch &&
                              FcLangSetHasLang(languages, wanted) != FcLangDifferentLang);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        path = reinterpret_cast<const char*>(file);
        faceIndex = index;
    }
    FcPatternDestroy(match);
    return found;
}

// The faces that stand in for the program's two interface font files on this system.
bool FindStandIn(const char* fileName, std::string& path, int32_t& faceIndex)
{
    if (SameNameIgnoringCase(fileName, "tahoma.ttf"))
        return FindSansFace(nullptr, path, faceIndex);
    if (SameNameIgnoringCase(fileName, "msgothic.ttc"))
        return FindSansFace(std::strcmp(CurrentLocale(), "ZH-T") == 0 ? "zh-tw" : "ja", path, faceIndex);
    return false;
}

bool GetFontDir(const QV_App* app, QV_String& folder)
{
    return app && app->fUserSettings.GetStringCopy("FontDir", folder) && !folder.IsEmpty();
}

} // namespace

void ReleaseSystemFonts()
{
    std::lock_guard<std::mutex> lock(gFontconfigMutex);
    if (gConfig)
        FcConfigDestroy(gConfig);
    gConfig = nullptr;
}

std::vector<std::string> SystemTrueTypeFiles()
{
    std::vector<std::string> files;
    ForEachFontFile([&](const char* path) {
        const QV_String extension = LowerExtension(path);
        if (extension == "ttf" || extension == "ttc")
            files.emplace_back(path);
    });
    // A collection is listed once per face.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

QV_Path FontFolder(const QV_App* app)
{
    QV_String folder;
    if (GetFontDir(app, folder))
        return QV_Path(folder);
    std::lock_guard<std::mutex> lock(gFontconfigMutex);
    if (FcConfig* config = Fontconfig()) {
        FcStrList* folders = FcConfigGetFontDirs(config);
        std::string first;
        while (FcChar8* entry = folders ? FcStrListNext(folders) : nullptr) {
            if (Platform::FolderExists(reinterpret_cast<const char*>(entry))) {
                first = reinterpret_cast<const char*>(entry);
                break;
            }
        }
        if (folders)
            FcStrListDone(folders);
        if (!first.empty())
            return QV_Path(first.c_str());
    }
    return QV_Path(kDefaultFontFolder);
}

namespace {

// The file and face that OpenSystemFont opens for fileName and faceIndex; false when none is
// found.
bool ResolveSystemFont(const QV_App* app, const char* fileName, std::string& path, int32_t& faceIndex)
{
    if (!fileName || !*fileName)
        return false;
    QV_String folder;
    if (GetFontDir(app, folder)) {
        QV_Path inFolder(folder);
        if (!IsPathSeparator(folder.Buffer()[folder.Length() - 1]) && !IsPathSeparator(fileName[0]))
            inFolder.AppendChar('/');
        inFolder.Append(fileName);
        path = inFolder.Buffer();
        return true;
    }
    path = FindFileByName(fileName);
    if (!path.empty())
        return true;
    return FindStandIn(fileName, path, faceIndex);
}

} // namespace

QV_Font* OpenSystemFont(const QV_App* app, const char* fileName, int32_t faceIndex)
{
    std::string path;
    if (!ResolveSystemFont(app, fileName, path, faceIndex))
        return nullptr;
    return QV_Font::OpenTrueType(path.c_str(), faceIndex);
}

namespace {

struct FontChoice {
    const char* fileName;
    int32_t faceIndex;
    int32_t points[FONT_ROLE_COUNT];
    int32_t largePoints[FONT_ROLE_COUNT];
};

const FontChoice kCjkFonts = { "msgothic.ttc", 2, { 10, 10, 10 }, { 12, 12, 12 } };
const FontChoice kWesternFonts = { "tahoma.ttf", 0, { 9, 11, 9 }, { 12, 14, 12 } };

} // namespace

void LoadInterfaceFonts(QV_App* app)
{
    const QV_String locale(Localize("/Strings/Locale=EN"));
    const FontChoice& choice = locale == "JA" || locale == "ZH-T" ? kCjkFonts : kWesternFonts;
    // Found once: every role opens its own faces of the same file.
    std::string path;
    int32_t faceIndex = choice.faceIndex;
    const bool found = ResolveSystemFont(app, choice.fileName, path, faceIndex);
    for (int32_t role = 0; role < FONT_ROLE_COUNT; ++role) {
        const int32_t slot = role + 1;
        if (QV_Font* font = found ? QV_Font::OpenTrueType(path.c_str(), faceIndex) : nullptr) {
            font->SetCharSize(choice.points[role]);
            ReplaceFontSlot(slot, font);
            if (QV_Font* large = QV_Font::OpenTrueType(path.c_str(), faceIndex)) {
                large->SetCharSize(choice.largePoints[role]);
                ReplaceFontSlot(slot + kLargeSlotOffset, large);
            }
        }
        PointInterfaceFont(role, slot);
    }
    bool useLarge = false;
    if (app && app->fUserSettings.GetBool("UseLargeFonts", useLarge) && useLarge) {
        for (int32_t role = 0; role < FONT_ROLE_COUNT; ++role)
            PointInterfaceFont(role, role + 1 + kLargeSlotOffset);
    }
}
