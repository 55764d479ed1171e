// The user's own character presets: one settings-record file per preset in the presets folder,
// named after the preset.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/records/qv_message.h"
#include "framework/core/text/qv_string.h"

class CharacterParams;

// The typed name as a file name: quotes, slashes, backslashes, ':', '?', '!', '*', '<', '>' and
// control characters removed, at most 64 characters kept. Empty when nothing usable is left,
// or when what is left is "." or "..", which name folders rather than files.
QV_String CleanPresetName(const char* typed);

class CharacterPresetStore {
public:
    // The menu numbers 9900 to 9999 hold this many presets.
    static constexpr int32_t kMostPresets = 100;

    explicit CharacterPresetStore(const char* folder);

    // Reads the folder again: each entry that loads as a record with "PresetName", in listing
    // order, the first kMostPresets of them, each with its file as "PresetPath".
    void Scan();
    int32_t Count() const { return static_cast<int32_t>(fPresets.size()); }
    // Null outside 0 to Count() - 1.
    const QV_Message* Preset(int32_t index) const;
    // The index of the first preset of that name, or -1.
    int32_t Find(const char* name) const;

    // Whether a file of the cleaned name is in the folder already.
    bool Exists(const char* cleanedName) const;
    // Writes "PresetName" and the record's keys into the file of the cleaned name (replacing
    // one that is there), then scans again. False for an empty name or a failed write.
    bool Save(const char* cleanedName, const CharacterParams& record);
    // Removes the preset's file and scans again; false when there is no such preset or the file
    // stays.
    bool Delete(int32_t index);

private:
    QV_String fFolder;
    std::vector<std::unique_ptr<QV_Message>> fPresets;
};
