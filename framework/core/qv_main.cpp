// QV_Main: the entry routine bound to the application's run routine.
#include "framework/core/qv_framework.h"
#include "framework/core/runapplication.h"

int QV_Main(int argc, char** argv)
{
    return RunEntryRoutine(argc, argv, RunApplication);
}
