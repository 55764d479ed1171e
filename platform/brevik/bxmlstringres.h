// The program's localised string resources, looked up by group and id.
//
// The set is empty: every lookup answers false and leaves the text alone, so callers use their
// own default texts.
#pragma once

#include "platform/brevik/brevik_export.h"

class BString;

class BREVIK_EXPORT BXMLStringRes {
public:
    // Whether a text exists for (group, id); when it does, text receives it.
    bool GetStringRes(long group, long id, BString& text, bool fallBackToEnglish, bool stripAccelerator) const;
};

extern BREVIK_EXPORT BXMLStringRes gXMLStringRes;
