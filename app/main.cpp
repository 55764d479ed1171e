// The program's entry point: installs the start-up steps of the layers above the framework core,
// then hands over to the framework's entry routine.
#include "app/application/programservices.h"
#include "framework/core/application/qv_framework.h"

int main(int argc, char** argv)
{
    InstallProgramServices();
    return QV_Main(argc, argv);
}
