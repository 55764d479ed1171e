// One table of the 37 op names, in the order they are compared.
#include "library/dispatchlibraryop.h"

#include "library/contentlibrarycommands.h"

#include <cstring>

namespace {

using Operation = void (ContentLibraryCommands::*)(ContentLibraryConnection*);

// Turns the op name of a request into a call on the service object. A constant table pairs each
// name with a pointer to a member function; DispatchLibraryOp walks it from the top, and the first
// equal name has its member called with the connection. Nothing is kept between calls.
struct OpEntry {
    const char* name;
    // A pointer to a virtual member still dispatches virtually, so an entry naming the base class
    // runs the derived service's override.
    Operation operation;
};

// A new op needs only a row here, as long as its member has the Operation signature. If a name
// stood twice, only its first row would be reached.
const OpEntry kOps[] = {
    { "poll", &ContentLibraryCommands::Poll },
    { "appConfig", &ContentLibraryCommands::AppConfig },
    { "categories", &ContentLibraryCommands::Categories },
    { "librariesChoices", &ContentLibraryCommands::LibrariesChoices },
    { "removeLibrary", &ContentLibraryCommands::RemoveLibrary },
    { "addLibraryClick", &ContentLibraryCommands::AddLibraryClick },
    { "addFolderClick", &ContentLibraryCommands::AddFolderClick },
    { "moveItemsToFolder", &ContentLibraryCommands::MoveItemsToFolder },
    { "scanCategory", &ContentLibraryCommands::ScanCategory },
    { "scanFolder", &ContentLibraryCommands::ScanFolder },
    { "refreshItem", &ContentLibraryCommands::RefreshItem },
    { "applyItem", &ContentLibraryCommands::ApplyItem },
    { "addItem", &ContentLibraryCommands::AddItem },
    { "doubleClickItem", &ContentLibraryCommands::DoubleClickItem },
    { "delItem", &ContentLibraryCommands::DelItem },
    { "saveItem", &ContentLibraryCommands::SaveItem },
    { "addToFavorites", &ContentLibraryCommands::AddToFavorites },
    { "queryItemOps", &ContentLibraryCommands::QueryItemOps },
    { "queryItemCategory", &ContentLibraryCommands::QueryItemCategory },
    { "windowDragStart", &ContentLibraryCommands::WindowDragStart },
    { "windowDragMove", &ContentLibraryCommands::WindowDragMove },
    { "windowDragEnd", &ContentLibraryCommands::WindowDragEnd },
    { "itemDragStart", &ContentLibraryCommands::ItemDragStart },
    { "itemDragMove", &ContentLibraryCommands::ItemDragMove },
    { "itemDragMoveNative", &ContentLibraryCommands::ItemDragMoveNative },
    { "itemDragEnd", &ContentLibraryCommands::ItemDragEnd },
    { "saveState", &ContentLibraryCommands::SaveState },
    { "getState", &ContentLibraryCommands::GetState },
    { "readXMLDocument", &ContentLibraryCommands::ReadXMLDocument },
    { "writeXMLDocument", &ContentLibraryCommands::WriteXMLDocument },
    { "filterSearchParams", &ContentLibraryCommands::FilterSearchParams },
    { "search", &ContentLibraryCommands::Search },
    { "continueSearch", &ContentLibraryCommands::ContinueSearch },
    { "cancelSearch", &ContentLibraryCommands::CancelSearch },
    { "libraryWindowStateChanged", &ContentLibraryCommands::LibraryWindowStateChanged },
    { "openUrl", &ContentLibraryCommands::OpenUrl },
    { "keyEvent", &ContentLibraryCommands::KeyEvent },
};

} // namespace

bool DispatchLibraryOp(ContentLibraryCommands* service, const char* op, ContentLibraryConnection* connection)
{
    // Tested before the service, so an empty op counts as handled even when the service is null.
    if (!op || !*op)
        return true;
    if (!service)
        return false;
    for (const OpEntry& entry : kOps) {
        if (std::strcmp(entry.name, op) == 0) {
            (service->*entry.operation)(connection);
            // True says only that the name was known. The operations return nothing, so a failure
            // inside one does not show here.
            return true;
        }
    }
    return false;
}
