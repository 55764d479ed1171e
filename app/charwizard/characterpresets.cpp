// User presets on disk.
#include "app/charwizard/characterpresets.h"

#include <cstring>

#include "app/charwizard/characterparams.h"
#include "framework/core/streams/directoryiterator.h"
#include "framework/core/streams/qv_path.h"
#include "platform/system/platform_file.h"

namespace {

constexpr int32_t kLongestName = 64;

bool Forbidden(unsigned char ch)
{
    // The parameter is unsigned so that bytes from 128 up, as in UTF-8 text, are not taken for
    // negative numbers below 32 and dropped. The control test also catches a zero byte, which
    // strchr would find at the end of its string.
    return ch < 32 || ch == 127 || std::strchr("\"/\\:?!*<>", ch) != nullptr;
}

} // namespace

QV_String CleanPresetName(const char* typed)
{
    QV_String name;
    if (!typed)
        return name;
    // The limit counts what is kept, not what is typed: "a/b:c" gives "abc", which uses 3 of the
    // 64.
    for (const char* p = typed; *p && name.Length() < kLongestName; ++p) {
        if (!Forbidden(static_cast<unsigned char>(*p)))
            name.AppendChar(*p);
    }
    // Tested after the removal, since "./." becomes ".." only then.
    if (std::strcmp(name.Buffer(), ".") == 0 || std::strcmp(name.Buffer(), "..") == 0)
        name = "";
    return name;
}

CharacterPresetStore::CharacterPresetStore(const char* folder) : fFolder(folder) {}

void CharacterPresetStore::Scan()
{
    // Frees the messages, so pointers obtained from Preset end here, and an index may mean another
    // preset afterwards.
    fPresets.clear();
    DirectoryIterator listing(fFolder.Buffer());
    while (const char* entry = listing.Next()) {
        // Entries skipped below do not count towards the limit.
        if (Count() >= kMostPresets)
            break;
        const QV_Path path = QV_Path::Joined(fFolder.Buffer(), entry);
        if (!Platform::IsReadableRegularFile(path.Buffer()))
            continue;
        auto preset = std::make_unique<QV_Message>();
        if (!preset->Load(path.Buffer()) || !preset->HasKey("PresetName"))
            continue;
        preset->Set("PresetPath", path.Buffer());
        fPresets.push_back(std::move(preset));
    }
}

const QV_Message* CharacterPresetStore::Preset(int32_t index) const
{
    return index >= 0 && index < Count() ? fPresets[static_cast<size_t>(index)].get() : nullptr;
}

int32_t CharacterPresetStore::Find(const char* name) const
{
    for (int32_t i = 0; i < Count(); ++i) {
        const char* stored = nullptr;
        if (fPresets[static_cast<size_t>(i)]->GetString("PresetName", stored) && std::strcmp(stored, name) == 0)
            return i;
    }
    return -1;
}

bool CharacterPresetStore::Exists(const char* cleanedName) const
{
    return cleanedName && cleanedName[0] &&
           Platform::IsReadableRegularFile(QV_Path::Joined(fFolder.Buffer(), cleanedName).Buffer());
}

bool CharacterPresetStore::Save(const char* cleanedName, const CharacterParams& record)
{
    // A name that cleaning would change is refused, not altered: "a/b" would become "ab", so it
    // fails here, before anything is written or scanned.
    if (!cleanedName || !cleanedName[0] || CleanPresetName(cleanedName) != cleanedName)
        return false;
    QV_Message preset;
    preset.Set("PresetName", cleanedName);
    WriteCharacterPreset(preset, record);
    const bool saved = preset.Save(QV_Path::Joined(fFolder.Buffer(), cleanedName).Buffer());
    // Runs after a failed write too, so the list follows what is in the folder; the result of the
    // write is kept in saved meanwhile.
    Scan();
    return saved;
}

bool CharacterPresetStore::Delete(int32_t index)
{
    const QV_Message* preset = Preset(index);
    const char* path = nullptr;
    if (!preset || !preset->GetString("PresetPath", path))
        return false;
    // Has to come before Scan, which destroys the message that path was read from.
    const bool removed = Platform::RemoveFile(path);
    Scan();
    return removed;
}
