// The base of every receiver of messages: windows, views and the application object.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"

class QV_Handler {
public:
    QV_Handler() = default;
    virtual ~QV_Handler();
    QV_Handler(const QV_Handler&) = delete;
    QV_Handler& operator=(const QV_Handler&) = delete;

    // The record stays the caller's.
    virtual void DispatchMessage(QV_Message* message);
    // Builds a record holding only the code, dispatches it and destroys it.
    virtual void SendWhat(int32_t what);
    virtual void HandleMessage(QV_Message* message);
};
