// The program's string resources: none.
#include "platform/brevik/bxmlstringres.h"

BXMLStringRes gXMLStringRes;

bool BXMLStringRes::GetStringRes(long, long, BString&, bool, bool) const
{
    return false;
}
