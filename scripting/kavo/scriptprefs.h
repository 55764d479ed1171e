// Typed access for scripts to the per-user settings record, where they keep their preferences.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"

// Scripts choose the keys and share the record with the program's own preferences, so only the
// script manager hands one out (to the installed scripts' LoadPrefs and SavePrefs); a
// document's layer scripts never receive one. The record is not owned. Keys drop their double
// quotes, which the settings file cannot carry.
class ScriptPrefs {
public:
    explicit ScriptPrefs(QV_Message* settings) : fSettings(settings) {}

    // "TRUE" or "FALSE".
    void SetBool(const char* key, bool value);
    // "true" or "1" in any case reads as true, any other stored text as false.
    bool GetBool(const char* key, bool defaultValue) const;
    // "%ld".
    void SetInt(const char* key, int32_t value);
    // The leading decimal number of the stored text; the default when the key is missing or
    // the text does not start with a number.
    int32_t GetInt(const char* key, int32_t defaultValue) const;
    // "%f": six decimals.
    void SetFloat(const char* key, float value);
    float GetFloat(const char* key, float defaultValue) const;
    // The text with every double quote removed.
    void SetString(const char* key, const char* value);
    // The stored text (valid until the key changes), else the default.
    const char* GetString(const char* key, const char* defaultValue) const;

    QV_Message* fSettings;
};
