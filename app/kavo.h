// The application object of Velmo Studio.
#pragma once

#include "framework/core/application/qv_app.h"

class Kavo : public QV_App {
public:
    Kavo();
    ~Kavo() override;

    void Startup(const char* documentPath) override;
    void Shutdown() override;
};

// Fills the hooks through which the headless document model reaches the interface: the channel
// table's icons come from the interface picture table.
void InstallModelHooks();
