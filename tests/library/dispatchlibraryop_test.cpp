/*
 * Sends op names through DispatchLibraryOp to recording services and checks which operation runs,
 * what the call returns and what ends up in the reply. The first two tests pass a null connection,
 * so they judge just the way from name to operation. The later ones hand over a
 * CapturingConnection, which joins headers and text in one string, so the order of the writes is
 * checked along with their content.
 */
#include "library/dispatchlibraryop.h"

#include "tests/library/capturing_connection.h"
#include "tests/library/recording_service.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

TEST(DispatchLibraryOp, EachOpNameReachesItsOperation)
{
    // The op name as a request spells it, then the name the recorder notes for the operation; the
    // two differ in the case of the first letter.
    const std::pair<const char*, const char*> ops[] = {
        { "poll", "Poll" },
        { "appConfig", "AppConfig" },
        { "categories", "Categories" },
        { "librariesChoices", "LibrariesChoices" },
        { "removeLibrary", "RemoveLibrary" },
        { "addLibraryClick", "AddLibraryClick" },
        { "addFolderClick", "AddFolderClick" },
        { "moveItemsToFolder", "MoveItemsToFolder" },
        { "scanCategory", "ScanCategory" },
        { "scanFolder", "ScanFolder" },
        { "refreshItem", "RefreshItem" },
        { "applyItem", "ApplyItem" },
        { "addItem", "AddItem" },
        { "doubleClickItem", "DoubleClickItem" },
        { "delItem", "DelItem" },
        { "saveItem", "SaveItem" },
        { "addToFavorites", "AddToFavorites" },
        { "queryItemOps", "QueryItemOps" },
        { "queryItemCategory", "QueryItemCategory" },
        { "windowDragStart", "WindowDragStart" },
        { "windowDragMove", "WindowDragMove" },
        { "windowDragEnd", "WindowDragEnd" },
        { "itemDragStart", "ItemDragStart" },
        { "itemDragMove", "ItemDragMove" },
        { "itemDragMoveNative", "ItemDragMoveNative" },
        { "itemDragEnd", "ItemDragEnd" },
        { "saveState", "SaveState" },
        { "getState", "GetState" },
        { "readXMLDocument", "ReadXMLDocument" },
        { "writeXMLDocument", "WriteXMLDocument" },
        { "filterSearchParams", "FilterSearchParams" },
        { "search", "Search" },
        { "continueSearch", "ContinueSearch" },
        { "cancelSearch", "CancelSearch" },
        { "libraryWindowStateChanged", "LibraryWindowStateChanged" },
        { "openUrl", "OpenUrl" },
        { "keyEvent", "KeyEvent" },
    };
    // Guards the table itself: a row lost in an edit would just shorten the loop below and leave
    // the test passing.
    ASSERT_EQ(sizeof ops / sizeof ops[0], 37u);
    test::AllOpsRecorder service;
    for (const auto& op : ops) {
        // One recorder serves the whole loop, so it is emptied first. Comparing the full list
        // afterwards also catches an op that runs a second operation.
        service.ClearCalls();
        EXPECT_TRUE(DispatchLibraryOp(&service, op.first, nullptr)) << op.first;
        EXPECT_EQ(service.Calls(), std::vector<std::string>{ op.second }) << op.first;
    }
}

TEST(DispatchLibraryOp, RunsNothingForAnEmptyAnUnknownOrAnOtherCaseOp)
{
    test::AllOpsRecorder service;
    // Near misses of "poll" and "appConfig" by case, a space or an extra letter, and names without
    // an op: a match has to be exact.
    const char* strays[] = { "appconfig", "APPCONFIG", "Poll", "poll ", " poll", "pollx", "unknown", "SpareHook" };
    for (const char* op : strays)
        EXPECT_FALSE(DispatchLibraryOp(&service, op, nullptr)) << op;
    // An empty or null op returns true, unlike an unknown one, yet runs nothing. The recorder was
    // not cleared since the start, so the last check covers the strays too.
    EXPECT_TRUE(DispatchLibraryOp(&service, "", nullptr));
    EXPECT_TRUE(DispatchLibraryOp(&service, nullptr, nullptr));
    EXPECT_TRUE(service.Calls().empty());
}

TEST(VelmoContentLibraryCommands, AnswersNoContentForTheOpsItHasNothingToDoFor)
{
    const char* idle[] = { "librariesChoices", "removeLibrary", "addLibraryClick", "moveItemsToFolder",
                           "applyItem", "windowDragStart", "windowDragMove", "windowDragEnd",
                           "libraryWindowStateChanged", "keyEvent" };
    test::LaterOpsRecorder service;
    for (const char* op : idle) {
        // A new connection for each op, because fReply just grows and would still hold the reply
        // before.
        test::CapturingConnection connection;
        EXPECT_TRUE(DispatchLibraryOp(&service, op, &connection));
        EXPECT_EQ(connection.fReply, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n") << op;
    }
    EXPECT_TRUE(service.Calls().empty());
}

TEST(ContentLibraryCommands, FiltersSearchParamsByDefaultAsTheXmlHeaderAndTheParamsUnchanged)
{
    test::LaterOpsRecorder service;
    test::CapturingConnection connection;
    // A line break, markup and a ready-made entity: escaping or trimming anywhere on the way would
    // change this text.
    connection.fVars["params"] = "software=x\nkey=<b>&amp;";
    // The qualified name switches off virtual dispatch, so the body of ContentLibraryCommands runs
    // and not an override from a class below it.
    service.ContentLibraryCommands::FilterSearchParams(&connection);
    EXPECT_EQ(connection.fReply, "<xml header>software=x\nkey=<b>&amp;");
}

TEST(VelmoContentLibraryCommands, SendsTheXmlReplyAsHeaderThenTheDocumentIndentedByOne)
{
    test::LaterOpsRecorder service;
    test::CapturingConnection connection;
    wxXmlDocument document;
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "OK");
    root->AddAttribute("op", "appConfig");
    // From here the document owns the root and deletes it with its children, so nothing is freed
    // by hand.
    document.SetRoot(root);
    VelmoContentLibraryCommands::AddParamNode(root, "label", "Gr\xc3\xbc\xc3\x9f <&\"> ok");
    VelmoContentLibraryCommands::AddParamNode(root, "empty", "");
    // A null parent has to be accepted and leave no trace: "ignored" is absent from the reply
    // expected below.
    VelmoContentLibraryCommands::AddParamNode(nullptr, "ignored", "x");
    service.SendXmlReply(&connection, document);
    EXPECT_EQ(connection.fReply,
              "<xml header><?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<OK op=\"appConfig\">\n"
              " <Param name=\"label\" value=\"Gr\xc3\xbc\xc3\x9f &lt;&amp;&quot;&gt; ok\"/>\n"
              " <Param name=\"empty\" value=\"\"/>\n"
              "</OK>\n");
}

} // namespace
