// Looks up a localised literal "key path=default text" in the installed string table.
#pragma once

#include "framework/core/forward.h"

// The application installs its table once it is loaded (null to remove it, before the table
// is destroyed). Until then every literal answers its default text.
void SetLocalizationTable(const QV_StringTable* table);
const QV_StringTable* LocalizationTable();

// Never null. The returned text stays valid for the next 31 lookups of the calling thread.
const char* Localize(const char* literal);
// The installed table's own locale code, "EN" without a table.
const char* CurrentLocale();
const char* CurrentLanguageName();
