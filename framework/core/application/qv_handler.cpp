// QV_Handler: dispatch goes straight to HandleMessage unless a subclass routes it.
#include "framework/core/application/qv_handler.h"

#include "framework/core/records/qv_message.h"

QV_Handler::~QV_Handler() = default;

void QV_Handler::DispatchMessage(QV_Message* message)
{
    HandleMessage(message);
}

void QV_Handler::SendWhat(int32_t what)
{
    QV_Message message(what);
    DispatchMessage(&message);
}

void QV_Handler::HandleMessage(QV_Message*)
{
}
