// Library services for tests and benchmarks that note which operation each request reached and
// answer it through the service's XML reply, and a fixture that runs one on a free port.
#pragma once

#include "framework/core/application/alert.h"
#include "library/contentlibraryconnection.h"
#include "library/velmocontentlibrarycommands.h"

#include <wx/xml/xml.h>

#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace test {

// Overrides the item operations, which reach the windows: each
// notes its name and answers "OK" with "op" set to it, the request's variables "a" and "b" as
// parameters and a padding that brings the reply to about 2 KB.
class LaterOpsRecorder : public VelmoContentLibraryCommands {
public:
    LaterOpsRecorder() : VelmoContentLibraryCommands(nullptr) {}

    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> hold(fCallsMutex);
        return fCalls;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> hold(fCallsMutex);
        fCalls.clear();
    }
    void SetRootFolder(const std::string& folder) { fRoot = folder; }
    BString GetRootFolder() override { return BString(fRoot.c_str()); }

#define RECORDED_OP(Operation) \
    void Operation(ContentLibraryConnection* connection) override { Record(#Operation, connection); }
    RECORDED_OP(AddFolderClick)
    RECORDED_OP(AddItem)
    RECORDED_OP(DoubleClickItem)
    RECORDED_OP(DelItem)
    RECORDED_OP(SaveItem)
    RECORDED_OP(AddToFavorites)
    RECORDED_OP(QueryItemOps)
    RECORDED_OP(QueryItemCategory)
    RECORDED_OP(ItemDragStart)
    RECORDED_OP(ItemDragMove)
    RECORDED_OP(ItemDragMoveNative)
    RECORDED_OP(ItemDragEnd)
    RECORDED_OP(OpenUrl)

protected:
    void Note(const std::string& call)
    {
        std::lock_guard<std::mutex> hold(fCallsMutex);
        fCalls.push_back(call);
    }

    void Record(const char* operation, ContentLibraryConnection* connection)
    {
        Note(operation);
        if (!connection)
            return;
        wxXmlDocument document;
        wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "OK");
        root->AddAttribute("op", operation);
        document.SetRoot(root);
        AddParamNode(root, "a", connection->GetVar("a").c_str());
        AddParamNode(root, "b", connection->GetVar("b").c_str());
        for (int i = 0; i < 30; ++i)
            AddParamNode(root, ("padding" + std::to_string(i)).c_str(), std::string(40, static_cast<char>('a' + i % 26)).c_str());
        SendXmlReply(connection, document);
    }

private:
    std::mutex fCallsMutex;
    std::vector<std::string> fCalls;
    std::string fRoot;
};

// Every one of the 37 operations noted, the service's own ones included, and the interface
// pictures too.
class AllOpsRecorder : public LaterOpsRecorder {
public:
    // Picture names are noted with "GetAsset:"; "missing" is not there, any other name sends
    // the bytes "PICTURE".
    bool GetAsset(ContentLibraryConnection* connection, const char* name) override
    {
        Note("GetAsset:" + std::string(name ? name : ""));
        if (!connection || !name || std::string(name) == "missing")
            return false;
        connection->WritePngHeader(7);
        connection->WriteBytes("PICTURE", 7);
        return true;
    }

    RECORDED_OP(AppConfig)
    RECORDED_OP(Categories)
    RECORDED_OP(Poll)
    RECORDED_OP(ScanFolder)
    RECORDED_OP(ScanCategory)
    RECORDED_OP(LibrariesChoices)
    RECORDED_OP(RemoveLibrary)
    RECORDED_OP(AddLibraryClick)
    RECORDED_OP(MoveItemsToFolder)
    RECORDED_OP(RefreshItem)
    RECORDED_OP(ApplyItem)
    RECORDED_OP(WindowDragStart)
    RECORDED_OP(WindowDragMove)
    RECORDED_OP(WindowDragEnd)
    RECORDED_OP(SaveState)
    RECORDED_OP(GetState)
    RECORDED_OP(ReadXMLDocument)
    RECORDED_OP(WriteXMLDocument)
    RECORDED_OP(FilterSearchParams)
    RECORDED_OP(Search)
    RECORDED_OP(ContinueSearch)
    RECORDED_OP(CancelSearch)
    RECORDED_OP(KeyEvent)
    RECORDED_OP(LibraryWindowStateChanged)
#undef RECORDED_OP
};

// Starts the service on a free port of 127.0.0.1 above a random point of the dynamic range, so
// that test programs running side by side rarely reach for the same one; a port lost to
// another program between its test and the start is given up for the next.
template <class Service>
bool StartOnFreePort(Service& service)
{
    static std::mt19937 draw(std::random_device{}());
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (attempt > 0)
            ClearRecordedAlerts(); // the port warning of the lost port
        uint16_t floor = static_cast<uint16_t>(std::uniform_int_distribution<int>(49152, 64000)(draw));
        service.SetPortTest([floor](uint16_t port) {
            return port >= floor && VelmoContentLibraryCommands::IsLocalPortFree(port);
        });
        service.Start();
        if (service.IsRunning())
            break;
    }
    return service.IsRunning();
}

} // namespace test
