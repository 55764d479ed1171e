// Looks up a localised literal "key path=default text" in the loaded string table.
#pragma once

// The returned text stays valid for the next 31 lookups.
const char* Localize(const char* literal);
