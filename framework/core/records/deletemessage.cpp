// DeleteMessage: the one place where posted records end.
#include "framework/core/records/deletemessage.h"

#include "framework/core/records/qv_message.h"

void DeleteMessage(QV_Message* message)
{
    delete message;
}
