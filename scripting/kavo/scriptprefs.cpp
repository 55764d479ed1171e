// ScriptPrefs: script preferences as texts of the per-user settings record.
#include "scripting/kavo/scriptprefs.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "framework/core/records/qv_message.h"
#include "framework/core/text/qv_string.h"

namespace {

// The settings file quotes its tokens and writes a double quote inside one as a single quote, so
// a key holding one would come back as another key: keys drop their double quotes, as values do.
QV_String StoredKey(const char* key)
{
    QV_String stored(key);
    stored.RemoveChar('"');
    return stored;
}

} // namespace

void ScriptPrefs::SetBool(const char* key, bool value)
{
    if (fSettings)
        fSettings->Set(StoredKey(key).Buffer(), value ? "TRUE" : "FALSE");
}

bool ScriptPrefs::GetBool(const char* key, bool defaultValue) const
{
    const char* text = GetString(key, nullptr);
    if (!text)
        return defaultValue;
    QV_String lower(text);
    lower.ToLower();
    return lower == "true" || lower == "1";
}

void ScriptPrefs::SetInt(const char* key, int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%ld", static_cast<long>(value));
    if (fSettings)
        fSettings->Set(StoredKey(key).Buffer(), text);
}

int32_t ScriptPrefs::GetInt(const char* key, int32_t defaultValue) const
{
    const char* text = GetString(key, nullptr);
    if (!text)
        return defaultValue;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // A text outside the 32-bit range is no value this setter could have stored.
    if (end == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return defaultValue;
    return static_cast<int32_t>(value);
}

void ScriptPrefs::SetFloat(const char* key, float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    if (fSettings)
        fSettings->Set(StoredKey(key).Buffer(), text);
}

float ScriptPrefs::GetFloat(const char* key, float defaultValue) const
{
    const char* text = GetString(key, nullptr);
    if (!text)
        return defaultValue;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    return end == text ? defaultValue : value;
}

void ScriptPrefs::SetString(const char* key, const char* value)
{
    QV_String cleaned(value);
    cleaned.RemoveChar('"');
    if (fSettings)
        fSettings->Set(StoredKey(key).Buffer(), cleaned);
}

const char* ScriptPrefs::GetString(const char* key, const char* defaultValue) const
{
    const char* text = nullptr;
    if (!fSettings || !fSettings->GetString(StoredKey(key).Buffer(), text) || !text)
        return defaultValue;
    return text;
}
