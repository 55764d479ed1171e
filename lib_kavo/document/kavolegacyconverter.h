// The legacy document converter as the document reader sees it: three calls, installed from above.
#pragma once

#include "framework/core/forward.h"
#include "lib_kavo/forward.h"

// A KavoLegacyDocument is a document of format 8 to 10 as the converter holds it; only the
// converter knows its parts.

// The converter lies above the document model, so it installs this record once it exists.
// Without it, documents of format 8 to 10 cannot be opened from files.
struct KavoLegacyConverter {
    // Reads the document the file holds (the reader has just read its version); null on failure.
    KavoLegacyDocument* (*ReadLegacyDocument)(QV_FileStream& file);
    // Writes the record as keyword text of the current format.
    void (*WriteLegacyDocumentAsCurrent)(KavoLegacyDocument* record, QV_IoStream& stream);
    // Destroys the record with everything it holds.
    void (*FreeLegacyDocument)(KavoLegacyDocument* record);

    // Not owned; null until the converter installs it.
    static const KavoLegacyConverter* Installed;
};
