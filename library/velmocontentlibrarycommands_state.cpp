// The library page's state and its own XML documents, kept in the per-user settings folder.
#include "library/velmocontentlibrarycommands.h"

#include "framework/core/application/qv_app.h"
#include "library/contentlibraryconnection.h"
#include "library/libraryxmlfile.h"

#include <wx/xml/xml.h>

#include <string>

// Keeps the page's state and its named XML documents in the settings folder and answers each
// request in XML. The state has a fixed file name, while the other documents use a name from the
// request, which must pass IsPageFileName. All four requests end in one shared writer or reader,
// which holds fReplyLock for the file access and for turning the reply into text, then unlocks
// before writing to the connection.
void VelmoContentLibraryCommands::SaveState(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    WriteXmlFileSafely(connection, connection->GetVar("xml").c_str(), StateFolder(), kStateFileName, "saveState");
}

void VelmoContentLibraryCommands::GetState(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    ReadXmlFile(connection, StateFolder(), kStateFileName, "getState");
}

void VelmoContentLibraryCommands::WriteXMLDocument(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    BString file = connection->GetVar("file");
    // A refused name is passed on as null, which the writer answers with Cancel without storing
    // anything.
    WriteXmlFileSafely(connection, connection->GetVar("xml").c_str(), StateFolder(),
                       IsPageFileName(file.c_str()) ? file.c_str() : nullptr, "writeXMLDocument");
}

void VelmoContentLibraryCommands::ReadXMLDocument(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    BString file = connection->GetVar("file");
    // A refused name gives the same reply as a document that cannot be loaded: a root with no
    // child.
    ReadXmlFile(connection, StateFolder(), IsPageFileName(file.c_str()) ? file.c_str() : nullptr,
                "readXMLDocument");
}

void VelmoContentLibraryCommands::WriteXmlFileSafely(ContentLibraryConnection* connection, const char* text,
                                                     const QV_Path& folder, const char* fileName, const char* op)
{
    fReplyLock.Lock();
    // The null test must come first, as it keeps StoreXmlText from being called without a name.
    bool stored = fileName && StoreXmlText(text, folder, fileName);
    wxXmlDocument document;
    if (stored)
        NewReplyRoot(document, op);
    else
        document.SetRoot(new wxXmlNode(wxXML_ELEMENT_NODE, "Cancel"));
    std::string reply;
    bool serialised = ReplyText(document, &reply);
    fReplyLock.Unlock();
    // The connection is tested only here, so a null one still stores the text but gets no reply.
    if (connection)
        WriteXmlReply(connection, serialised, reply);
}

void VelmoContentLibraryCommands::ReadXmlFile(ContentLibraryConnection* connection, const QV_Path& folder,
                                              const char* fileName, const char* op)
{
    fReplyLock.Lock();
    wxXmlDocument document;
    wxXmlNode* root = NewReplyRoot(document, op);
    wxXmlDocument stored;
    if (fileName && LoadXmlFile(folder, fileName, &stored))
        root->AddChild(stored.DetachRoot());
    std::string reply;
    bool serialised = ReplyText(document, &reply);
    fReplyLock.Unlock();
    if (connection)
        WriteXmlReply(connection, serialised, reply);
}

QV_Path VelmoContentLibraryCommands::StateFolder() const
{
    // Without an application object the path is empty.
    return gApp ? gApp->PrefsFolder() : QV_Path();
}
