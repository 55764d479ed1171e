// A script command record: a name and a command id. The library keeps no script engine, so
// nothing fills these; the host may.
#pragma once

#include "platform/brevik/bstring.h"
#include "vantor/vantor_export.h"

#include <cstdint>

class VANTOR_EXPORT VTPythonCommand {
public:
    VTPythonCommand() = default;
    VTPythonCommand(int32_t id, const char* name) : fName(name), fId(id) {}

    const BString& Name() const { return fName; }
    int32_t Id() const { return fId; }

private:
    BString fName{""};
    int32_t fId = 0;
};
