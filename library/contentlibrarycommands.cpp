// The server's start and stop, the base bodies of the service and the plug-in's trust file.
#include "library/contentlibrarycommands.h"

#include "library/contentlibraryconnection.h"
#include "library/libraryhandlers.h"
#include "library/libraryrequestguard.h"
#include "library/trustfile.h"
#include "platform/system/platform_desktop.h"
#include "platform/system/platform_file.h"

#include <civetweb.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kTrustFolders[] = "/Macromedia/Flash Player/#Security";
const char kTrustSubfolder[] = "/FlashPlayerTrust";

// The server's own messages and request lines can hold a request's query, and with it the
// secret: none of them is kept.
int DropLogLine(const mg_connection*, const char*)
{
    return 1;
}

void CreateFolderIfMissing(const std::string& path)
{
    if (Platform::ResolvePath(path.c_str(), nullptr) != Platform::PATH_FOLDER)
        Platform::CreateFolder(path.c_str());
}

} // namespace

ContentLibraryCommands::ContentLibraryCommands()
    : fServer(nullptr), fGuard(nullptr), fRequestTimeoutMs(kRequestTimeoutMs)
{
}

ContentLibraryCommands::~ContentLibraryCommands()
{
    // An owner that forgot Stop would leave worker threads calling into a freed service.
    StopServer();
}

void ContentLibraryCommands::Start()
{
    ChoosePorts();
    StartHook1();
    WriteFlashTrustFile();
    StartHook2();
    StartHook3();
    StopServer();
    uint16_t port = GetPort();
    if (port == 0)
        return; // ChoosePorts has shown the warning
    BString root = GetRootFolder();
    fGuard = new LibraryRequestGuard(port, root.c_str());

    // Bound to the loopback address, with no document root: the server itself serves no file,
    // lists no folder and runs no program; only the handlers below answer. Its own answers to
    // cross-origin preflights are switched off, so they reach the handlers' Origin rule.
    std::string listening = "127.0.0.1:" + std::to_string(port);
    std::string threads = std::to_string(MaxThreads());
    std::string timeout = std::to_string(fRequestTimeoutMs);
    const char* options[] = {
        "listening_ports", listening.c_str(),
        "access_control_list", "-0.0.0.0/0,+127.0.0.1",
        "num_threads", threads.c_str(),
        "request_timeout_ms", timeout.c_str(),
        "enable_keep_alive", "no",
        "access_control_allow_origin", "",
        "access_control_allow_methods", "",
        "access_control_allow_headers", "",
        nullptr,
    };
    mg_callbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.log_message = DropLogLine;
    callbacks.log_access = DropLogLine;
    mg_init_library(0);
    fServer = mg_start(&callbacks, this, options);
    if (!fServer) {
        mg_exit_library();
        delete fGuard;
        fGuard = nullptr;
        ServerNotStarted();
        return;
    }
    // Handlers match by prefix: the API's address is exact, "/" takes whatever is left.
    mg_set_request_handler(fServer, "/apps/hvl/api.py$", ContentLibraryApiHandler, this);
    mg_set_request_handler(fServer, "/assets/", ContentLibraryAssetHandler, this);
    mg_set_request_handler(fServer, "/gui/", ContentLibraryPageHandler, this);
    mg_set_request_handler(fServer, "/", ContentLibraryFileHandler, this);
}

void ContentLibraryCommands::Stop()
{
    StopHook1();
    StopServer();
    StopHook2();
    StopHook3();
}

void ContentLibraryCommands::StopServer()
{
    if (!fServer)
        return;
    mg_stop(fServer); // returns once the listening and worker threads have ended
    fServer = nullptr;
    mg_exit_library();
    delete fGuard;
    fGuard = nullptr;
}

BString ContentLibraryCommands::GetToken() const
{
    return fGuard ? fGuard->Token() : BString();
}

void ContentLibraryCommands::FilterSearchParams(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    connection->WriteXmlHeader();
    connection->WriteText(connection->GetVar("params").c_str());
}

long ContentLibraryCommands::MaxThreads()
{
    return 100;
}

BString ContentLibraryCommands::GetRootFolder()
{
    return BString();
}

BString ContentLibraryCommands::GetAccessLogFile()
{
    return BString();
}

BString ContentLibraryCommands::GetErrorLogFile()
{
    return BString();
}

BString ContentLibraryCommands::GetWriteLogFile()
{
    return BString();
}

bool ContentLibraryCommands::UseLogFiles()
{
    return false;
}

void ContentLibraryCommands::StartHook2() {}
void ContentLibraryCommands::StopHook2() {}
void ContentLibraryCommands::StartHook1() {}
void ContentLibraryCommands::StopHook1() {}
void ContentLibraryCommands::StartHook3() {}
void ContentLibraryCommands::StopHook3() {}
void ContentLibraryCommands::SpareHook() {}
void ContentLibraryCommands::ServerNotStarted() {}

void ContentLibraryCommands::WriteFlashTrustFile()
{
    std::string base = Platform::PluginTrustBaseFolder();
    if (!base.empty())
        WriteFlashTrustFileIn(base.c_str());
}

void ContentLibraryCommands::WriteFlashTrustFileIn(const char* baseFolder)
{
    if (!baseFolder || !*baseFolder)
        return;
    std::string path = std::string(baseFolder) + kTrustFolders;
    CreateFolderIfMissing(path);
    path += kTrustSubfolder;
    CreateFolderIfMissing(path);
    path += "/";
    path += GetTrustFileName().c_str();
    AddTrustFileLine(path.c_str(), GetGuiFolder().c_str());
}
