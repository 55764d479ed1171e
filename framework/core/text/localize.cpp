// Localize: the free lookup functions over the string table the application installed.
#include "framework/core/text/localize.h"

#include <atomic>

#include "framework/core/text/qv_stringtable.h"

namespace {

std::atomic<const QV_StringTable*> installedTable { nullptr };

// Before a table is installed, lookups still go through a ring, so every answer follows the
// same lifetime rule.
const QV_StringTable& UnloadedTable()
{
    static const QV_StringTable table;
    return table;
}

const QV_StringTable& Table()
{
    const QV_StringTable* table = installedTable.load(std::memory_order_acquire);
    return table ? *table : UnloadedTable();
}

} // namespace

void SetLocalizationTable(const QV_StringTable* table)
{
    installedTable.store(table, std::memory_order_release);
}

const QV_StringTable* LocalizationTable()
{
    return installedTable.load(std::memory_order_acquire);
}

const char* Localize(const char* literal)
{
    return Table().Lookup(literal);
}

const char* CurrentLocale()
{
    return Table().CurrentLocale().Buffer();
}

const char* CurrentLanguageName()
{
    return Table().CurrentLanguageName();
}
