// InstallProgramServices: what main installs before the framework starts.
#include "app/application/programservices.h"

#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/gui/dialogs/alertbox.h"
#include "framework/gui/dialogs/qv_avicompressiondialog.h"
#include "framework/gui/dialogs/qv_filedialog.h"
#include "framework/gui/dialogs/qv_qtcompressiondialog.h"
#include "framework/gui/interfacecolors.h"
#include "framework/media/mediaservices.h"

void InstallProgramServices()
{
    InstallAlphaTablesService();
    InstallImageCodecsService();
    InstallFontServices();
    InstallMediaServices();
    InstallInterfaceColorHandlers();
    // Alerts open real boxes from here on; before, they were only recorded.
    InstallAlertBox();
    // The open, save and folder dialogs likewise, and the movie compression choosers.
    InstallFileDialog();
    InstallAviCompressionDialog();
    InstallQtCompressionDialog();
}
