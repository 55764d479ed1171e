// The program's library service: ports, folders, the port warning and the XML reply.
#include "library/velmocontentlibrarycommands.h"

#include "framework/core/application/alert.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/text/localize.h"
#include "library/contentlibraryconnection.h"
#include "library/librarycategory.h"
#include "library/xmltext.h"

#include <wx/init.h>
#include <wx/socket.h>
#include <wx/xml/xml.h>

#include <string>

namespace {

// Held in 32 bits, like the port counter in FindFreePort, so that stepping past 65535 can be
// compared instead of wrapping to 0.
const uint32_t kLastPort = 65535;
const int kPortsTried = 16383;

} // namespace

VelmoContentLibraryCommands::VelmoContentLibraryCommands(QV_Wnd* ownerWnd)
    : fPort(kApiPort)
    , fAsyncPort(kAsyncPort)
    , fOwnerWnd(ownerWnd)
    , fImageFolder(QV_Path::Joined(QV_App::ResourcesFolder().Buffer(), "Library RSRC"))
    , fSearching(false)
    , fListingIndex(0)
{
    AddLibraryCategories(&fCategories);
    // The socket test of the ports needs the toolkit's base set up, on this thread.
    wxInitialize();
}

// This object owns the categories added by the constructor. The list is read through a cast, which
// must name the type they were created as, or the wrong destructor would run.
VelmoContentLibraryCommands::~VelmoContentLibraryCommands()
{
    for (int32_t i = 0; i < fCategories.CountItems(); ++i)
        delete static_cast<LibraryCategory*>(fCategories.ItemAt(i));
    EndSearch();
    // The toolkit counts its initialisations, so this must stay paired with the one call in the
    // constructor.
    wxUninitialize();
}

// This operation and the ones after it, up to LibraryWindowStateChanged, change nothing here and
// answer 204, HTTP's "No Content".
void VelmoContentLibraryCommands::LibrariesChoices(ContentLibraryConnection* connection)
{
    WriteStatusReply(connection, 204);
}

void VelmoContentLibraryCommands::RemoveLibrary(ContentLibraryConnection* connection)
{
    WriteStatusReply(connection, 204);
}

void VelmoContentLibraryCommands::AddLibraryClick(ContentLibraryConnection* connection)
{
    WriteStatusReply(connection, 204);
}

void VelmoContentLibraryCommands::MoveItemsToFolder(ContentLibraryConnection* connection)
{
    WriteStatusReply(connection, 204);
}

void VelmoContentLibraryCommands::ApplyItem(ContentLibraryConnection* connection)
{
    WriteStatusReply(connection, 204);
}

void VelmoContentLibraryCommands::WindowDragStart(ContentLibraryConnection* connection)
{
    WriteStatusReply(connection, 204);
}

void VelmoContentLibraryCommands::WindowDragMove(ContentLibraryConnection* connection)
{
    WriteStatusReply(connection, 204);
}

void VelmoContentLibraryCommands::WindowDragEnd(ContentLibraryConnection* connection)
{
    WriteStatusReply(connection, 204);
}

void VelmoContentLibraryCommands::KeyEvent(ContentLibraryConnection* connection)
{
    WriteStatusReply(connection, 204);
}

void VelmoContentLibraryCommands::LibraryWindowStateChanged(ContentLibraryConnection* connection)
{
    WriteStatusReply(connection, 204);
}

// No single item is refreshed: the whole folder scan runs and gives the reply.
void VelmoContentLibraryCommands::RefreshItem(ContentLibraryConnection* connection)
{
    ScanFolder(connection);
}

// Settles both ports, preferring the fixed ones and falling back to a search of the dynamic range.
// A port of 0 stands for none found.
void VelmoContentLibraryCommands::ChoosePorts()
{
    // Starting again from the fixed ports keeps an earlier call's result, including a 0, from
    // carrying over.
    fPort = kApiPort;
    fAsyncPort = kAsyncPort;
    if (!PortIsFree(fPort))
        fPort = FindFreePort(kFirstDynamicPort);
    if (fPort == 0) {
        ShowPortWarning();
        return; // the second port keeps its first value untested
    }
    // The search begins after fPort because nothing listens there yet, so the test would still
    // report it free. If fPort is 65535 the sum wraps to 0, which FindFreePort raises to the first
    // dynamic port.
    if (!PortIsFree(fAsyncPort))
        fAsyncPort = FindFreePort(static_cast<uint16_t>(fPort + 1));
}

// Puts the object in the same state as a failed search in ChoosePorts: port 0, and the user
// warned.
void VelmoContentLibraryCommands::ServerNotStarted()
{
    fPort = 0;
    ShowPortWarning();
}

void VelmoContentLibraryCommands::ShowPortWarning()
{
    // Each text is copied at once: a lookup's answer lasts only a few more lookups.
    QV_String first(Localize("/Library/PortWarning1=Warning: Cannot find an open port for library communication."));
    QV_String second(Localize(
        "/Library/PortWarning2=Please make sure you have no firewall or anti-virus software preventing communication."));
    QV_String ok(Localize("/Strings/OK=OK"));
    Alert(fOwnerWnd, ALERT_EXCLAMATION, first.Buffer(), second.Buffer(), nullptr, ok.Buffer(), nullptr, nullptr);
}

// Tries ports upwards from start, going round from 65535 to the first dynamic port, and answers 0
// after kPortsTried failures. A start below the dynamic range is moved up to its beginning.
uint16_t VelmoContentLibraryCommands::FindFreePort(uint16_t start)
{
    uint32_t port = start < kFirstDynamicPort ? kFirstDynamicPort : start;
    for (int tried = 0; tried < kPortsTried; ++tried) {
        if (PortIsFree(static_cast<uint16_t>(port)))
            return static_cast<uint16_t>(port);
        port = port >= kLastPort ? kFirstDynamicPort : port + 1;
    }
    return 0;
}

// fPortTest, when set, replaces the real socket test for both the fixed ports and the search.
bool VelmoContentLibraryCommands::PortIsFree(uint16_t port)
{
    return fPortTest ? fPortTest(port) : IsLocalPortFree(port);
}

// Tests the port by listening on it for a moment. The socket closes on return, so the answer is
// true only for that instant and another process may take the port before the server does.
bool VelmoContentLibraryCommands::IsLocalPortFree(uint16_t port)
{
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    address.Service(port);
    wxSocketServer server(address, wxSOCKET_WAITALL | wxSOCKET_BLOCK | wxSOCKET_REUSEADDR);
    return server.IsOk();
}

BString VelmoContentLibraryCommands::GetGuiFolder()
{
    return BString(QV_Path::Joined(QV_App::ResourcesFolder().Buffer(), "LHVGUI").Buffer());
}

BString VelmoContentLibraryCommands::GetTrustFileName()
{
    return BString("VelmoTrust.cfg");
}

BString VelmoContentLibraryCommands::GetRootFolder()
{
    // Without an application object there is no user folder to ask for, and the empty string says
    // so.
    if (!gApp)
        return BString();
    return BString(UserLibraryFolder(*gApp).Buffer());
}

// Sets the document's version and encoding as a side effect, which is why it takes a reference
// that is not const. Only the serialising is done under fReplyLock.
void VelmoContentLibraryCommands::SendXmlReply(ContentLibraryConnection* connection, wxXmlDocument& document)
{
    if (!connection)
        return;
    std::string text;
    fReplyLock.Lock();
    bool serialised = ReplyText(document, &text);
    fReplyLock.Unlock();
    // Written after the lock is released: a client that does not read its reply would
    // otherwise hold every other reply back until the write times out.
    WriteXmlReply(connection, serialised, text);
}

bool VelmoContentLibraryCommands::ReplyText(wxXmlDocument& document, std::string* text)
{
    document.SetVersion("1.0");
    document.SetFileEncoding("UTF-8");
    return XmlDocumentText(document, 1, text);
}

void VelmoContentLibraryCommands::WriteXmlReply(ContentLibraryConnection* connection, bool serialised,
                                                const std::string& text)
{
    // The header goes out even when serialising failed, so the client then gets a reply with an
    // empty body.
    connection->WriteXmlHeader();
    if (serialised)
        connection->WriteText(text.c_str());
}

// Makes the root of a reply: for op "scan" it is <OK op="scan"/>. The document owns the node, so
// the returned pointer is good only while the document lives and must not be deleted.
wxXmlNode* VelmoContentLibraryCommands::NewReplyRoot(wxXmlDocument& document, const char* op)
{
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "OK");
    root->AddAttribute("op", wxString::FromUTF8(op));
    document.SetRoot(root);
    return root;
}

void VelmoContentLibraryCommands::AddParamNode(wxXmlNode* parent, const char* name, const char* value)
{
    // Tested before the node is made, since without a parent nothing would own and free it.
    if (!parent)
        return;
    wxXmlNode* param = new wxXmlNode(wxXML_ELEMENT_NODE, "Param");
    // Null becomes an empty string, so both attributes are present in every Param.
    param->AddAttribute("name", wxString::FromUTF8(name ? name : ""));
    param->AddAttribute("value", wxString::FromUTF8(value ? value : ""));
    // The parent takes ownership and appends at the end, so parameters appear in the order of the
    // calls.
    parent->AddChild(param);
}
