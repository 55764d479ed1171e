// The program's entry point: hands over to the framework's entry routine.
#include "framework/core/qv_framework.h"

int main(int argc, char** argv)
{
    return QV_Main(argc, argv);
}
