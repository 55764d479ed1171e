// The program's entry point. The entry routine of the framework takes over once the
// application object exists; until then the program starts and ends cleanly.
#include "framework/core/qv_path.h"

#include <cstdio>

int main(int argc, char** argv)
{
    QV_Path program(argc > 0 ? argv[0] : "velmo");
    std::printf("Velmo Studio (%s)\n", program.FileName().Buffer());
    return 0;
}
