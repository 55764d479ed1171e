// The program's entry point: installs the start-up steps of the layers above the framework core,
// then hands over to the framework's entry routine.
#include "framework/media/mediaservices.h"
#include "framework/core/application/qv_framework.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/dialogs/alertbox.h"
#include "framework/gui/dialogs/qv_filedialog.h"
#include "framework/gui/interfacecolors.h"
#include "framework/graphics/images/pixelblend.h"

int main(int argc, char** argv)
{
    // The framework core runs these steps in its fixed order but cannot name the code that
    // provides them, so the program installs them first.
    InstallAlphaTablesService();
    InstallImageCodecsService();
    InstallFontServices();
    InstallMediaServices();
    InstallInterfaceColorHandlers();
    // Alerts open real boxes from here on; before, they were only recorded.
    InstallAlertBox();
    // The open, save and folder dialogs likewise.
    InstallFileDialog();
    return QV_Main(argc, argv);
}
