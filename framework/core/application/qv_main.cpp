// QV_Main: the entry routine bound to the application's run routine.
#include "framework/core/application/qv_framework.h"
#include "framework/core/application/runapplication.h"

int QV_Main(int argc, char** argv)
{
    return RunEntryRoutine(argc, argv, RunApplication);
}
