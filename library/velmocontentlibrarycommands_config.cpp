// What the library page asks before it shows anything: its configuration, the categories, the
// poll answer and the interface pictures.
#include "library/velmocontentlibrarycommands.h"

#include "framework/core/application/qv_app.h"
#include "framework/core/text/localize.h"
#include "framework/core/text/percentencoding.h"
#include "framework/gui/interfacecolors.h"
#include "library/contentlibraryconnection.h"
#include "library/librarycategory.h"
#include "library/xmlelement.h"
#include "platform/system/platform_file.h"

#include <wx/xml/xml.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The page's pictures, each sent from the picture folder as the name followed by ".png"; also
// the names of the configuration's picture parameters, in their order.
const char* const kPictureNames[] = {
    "applyButtonImage", "addButtonImage", "saveButtonImage", "deleteButtonImage", "favoriteButtonImage",
    "addFolderButtonImage", "defaultFolderImage", "folderIconLarge", "upButtonImage", "refreshButtonImage",
    "addLibraryButtonImage", "removeLibraryButtonImage", "showInFinderButtonImage", "missingPreviewImage",
    "topTabLibraryBG", "topTabSearchBG", "topTabFavoritesBG", "itemMenuPopImage", "optionsDrawerImage",
    "dragCursor", "dropCursor", "topTabTailBG",
};
// A complete file name, unlike the entries of kPictureNames, which get their ".png" added when
// they are used.
const char kMissingPicture[] = "missing_img.png";
// Interface pictures are small; a larger file is not sent.
const long kMaxPictureBytes = 64L * 1024 * 1024;

// Pairs the parameter name the page receives with the name FindInterfaceColor looks up.
struct NamedColor {
    const char* parameter;
    const char* color;
};

// Several parameters may share one interface colour. The names are resolved anew on each AppConfig
// call, so nothing here holds a colour value.
const NamedColor kColors[] = {
    { "backgroundColor", "WindowBackground" },
    { "color", "Text" },
    { "selectionColor", "Selection" },
    { "rollOverColor", "Text" },
    { "treeEvenBackgroundColor", "ButtonGradient1" },
    { "treeOddBackgroundColor", "WidgetHighlight" },
    { "treeColor", "Text" },
    { "treeSelectionColor", "Selection" },
    { "itemGridBackgroundColor", "WindowBackground" },
    { "extendedDetailsBackgroundColor", "TextBackground" },
    { "menuBackgroundColor", "WidgetFill" },
    { "menuColor", "Text" },
    { "menuSelectionColor", "Selection" },
    { "menuRollOverColor", "Selection" },
};

// A label parameter and its localisation literal; a literal without '/' is the value itself, and
// none stands for the separator the page splits ids at: the platform's.
struct Label {
    const char* parameter;
    const char* literal;
};

// Sent in this order, one "Param" element per row. The row with "false" is a switch rather than a
// text: without a leading '/', it reaches the page untranslated.
const Label kLabels[] = {
    { "librarySelectorPrefix", "/Library/ShowLibrary=Show Library: " },
    { "libraryTab", "/Library/Library=Library" },
    { "searchTab", "/Library/Search=Search" },
    { "favoritesTab", "/Library/Favorites=Favorites" },
    { "categoryPrefix", "/Library/Category=Category: " },
    { "emptyItemLabel", "/Library/Empty=<< empty >>" },
    { "addLibraryButtonTip", "/Library/AddLibrary=Add Library" },
    { "removeLibraryButtonTip", "/Library/RemoveLibrary=Remove Library" },
    { "showInFinderButtonTip", "/Library/ShowInFinder=Show In Finder" },
    { "applyButtonTip", "/Library/ApplyToScene=Apply to Scene (replaces)" },
    { "addButtonTip", "/Library/AddToSceneTooltip=Add to Scene" },
    { "deleteButtonTip", "/Library/DeleteFromLibrary=Delete from Library" },
    { "favoriteButtonTip", "/Library/AddToFavorites=Add to Favorites" },
    { "saveButtonTip", "/Library/SaveToLibrary=Save to Library" },
    { "addFolderButtonTip", "/Library/AddAFolder=Add a Folder" },
    { "searchTextLabel", "/Library/SearchFor=Search For" },
    { "searchAllPrefix", "/Library/SearchIn=Search in" },
    { "searchAllLabel", "/Library/AllCategories=All Categories" },
    { "searchCategoryLabel", "/Library/OrSearchOnlyForTheseContentTypes=Or search only for these content types" },
    { "searchButtonLabel", "/Library/Search=Search" },
    { "cancelSearchButtonLabel", "/Library/CancelSearch=Cancel Search" },
    { "cancellingSearchButtonLabel", "/Library/CancellingPleaseWait=Cancelling - please wait" },
    { "previousSearchTip", "/Library/PreviousSearch=Previous Search" },
    { "nextSearchTip", "/Library/NextSearch=Next Search" },
    { "searchLookInLabel", "/Library/LookIn=Look In" },
    { "searchLocalLabel", "/Library/LocalLibrary=Local Library" },
    { "searchDRLabel", "/Library/Dralvo=Dralvo" },
    { "refreshLabel", "/Library/Refresh=Refresh" },
    { "locateLabel", "/Library/Locate=Locate" },
    { "loadingActionLabel", "/Library/Loading=(loading)" },
    { "newFavoritesFolderLabel", "/Library/NewFolder=<< New Folder >>" },
    { "idDelimiter", nullptr },
    { "viewOptionsTip", "/Library/ViewOptions=View Options" },
    { "itemThumbnailSizeLabel", "/Library/ThumbnailSize=Thumbnail Size" },
    { "selectedThumbnailSizeLabel", "/Library/SelectedThumbnailSize=Selected Thumbnail Size" },
    { "showItemDetailsLabel", "/Library/ShowItemDetails=Show Item Details" },
    { "showPathToolTipLabel", "/Library/ShowPathToolTip=Show Path Tool Tip" },
    { "toolTipDelayLabel", "/Library/ToolTipDelay=Tool Tip Delay (ms)" },
    { "treeIndentationLabel", "/Library/TreeIndentation=Tree Indentation" },
    { "showFolderThumbnailsLabel", "/Library/ShowFolderThumbnails=Show Folder Thumbnails" },
    { "showFolderCountsLabel", "/Library/ShowFolderCounts=Show Folder Counts" },
    { "showLibrarySelector", "false" },
    { "transactionsPendingLabel", "/Library/TransactionsPending=Transactions Pending:" },
    { "inProgressLabel", "/Library/InProgress=In Progress:" },
    { "options_generalLabel", "/Library/General=General" },
    { "options_alwaysOnTopLabel", "/Library/AlwaysOnTop=Always On Top" },
    { "options_reopenFoldersLabel", "/Library/ReopenFolders=Reopen Folders" },
    { "options_detailsLabel", "/Library/Details=Details" },
    { "options_showImageLabel", "/Library/ShowImage=Show Image" },
    { "options_maxImageSizeLabel", "/Library/MaxImageSize=Max Image Size" },
    { "options_displayLabel", "/Library/Display=Display" },
    { "options_treeLabel", "/Library/Tree=Tree" },
    { "options_itemListPanelLabel", "/Library/ItemListPanel=Item List Panel" },
    { "options_extendedDetailsPanelLabel", "/Library/ExtendedDetailsPanel=Extended Details Panel" },
    { "options_breadcrumbsLabel", "/Library/Breadcrumbs=Breadcrumbs" },
    { "options_listLabel", "/Library/List=List" },
    { "options_labelHeightLabel", "/Library/LabelHeight=Label Height" },
    { "options_horizontalGapLabel", "/Library/HorizontalGap=Horizontal Gap" },
};

// An array with its own terminator, so it can be passed on as a C string like the label texts.
const char kDelimiter[2] = { '/', 0 };

// Gives an empty string when there is no application object, which BuildTickerUrl in turn answers
// with an empty address.
QV_String AppSetting(const char* key)
{
    QV_String value;
    if (gApp)
        gApp->fAppSettings.GetStringCopy(key, value);
    return value;
}

// The whole file, at most kMaxPictureBytes; false when it cannot be read.
bool ReadPicture(const QV_Path& path, std::vector<char>* bytes)
{
    std::FILE* file = Platform::OpenFile(path.Buffer(), "rb");
    if (!file)
        return false;
    std::fseek(file, 0, SEEK_END);
    long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // ftell reports failure as -1. Testing for that here keeps a negative length out of the cast
    // to size_t below, where it would become an enormous buffer size.
    bool fits = length >= 0 && length <= kMaxPictureBytes;
    if (fits) {
        // The buffer is larger than the measured length, so it has room even for an empty file,
        // and the second resize cuts it to the count fread returns. A file of 1000 bytes gets a
        // buffer of 1064, fread returns 1000, and 1000 bytes remain. GetAsset relies on this,
        // since it announces bytes.size() as the picture's length.
        bytes->resize(static_cast<std::size_t>(length) + 64);
        bytes->resize(std::fread(bytes->data(), 1, bytes->size(), file));
    }
    // Reached for a rejected length too, so the file is closed on both paths.
    std::fclose(file);
    return fits;
}

} // namespace

QV_String VelmoContentLibraryCommands::ColorToHtml(const rgb_color& color)
{
    // Exactly '#', six hexadecimal digits and the terminator; a longer format needs a larger
    // buffer.
    char text[8];
    // Two digits per channel with a leading zero keep the length fixed: 226, 196, 90 gives
    // "#e2c45a", and a channel of 5 gives "05".
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
    return QV_String(text);
}

// Validates the setting first and appends the query only to an address that passed. Each failed
// check returns an empty string, which AppConfig still sends as the parameter's value.
QV_String VelmoContentLibraryCommands::BuildTickerUrl()
{
    // Only the scheme and a host (with an optional port) are taken from the setting.
    QV_String address = AppSetting(kTickerAddressKey);
    // The query text below starts with its own '/', so one trailing slash is dropped to avoid a
    // double one. It also has to go before the character check, which accepts no slash.
    if (address.Right(1) == "/")
        address = address.Left(address.Length() - 1);
    // The scheme is 8 characters long, so a longer address has at least one character after it. A
    // setting of the bare scheme has already lost its last slash and fails the comparison.
    if (address.Left(8) != "https://" || address.Length() <= 8)
        return QV_String();
    // Starts just behind the scheme. Since '/', '?', '#' and '@' are not among the accepted
    // characters, a setting with a path, a query, a fragment or user information is refused as a
    // whole, not shortened.
    for (int32_t i = 8; i < address.Length(); ++i) {
        char ch = address.Buffer()[i];
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == ':'))
            return QV_String();
    }
    // The inserted values are percent-encoded so that a '&' or '=' inside one of them cannot end
    // its field or start another.
    std::string query = "/cgi-bin/cscgi.pl?f=ticker&p=" + PercentEncoded(AppSetting(kProductCodeKey).Buffer())
        + "&v=" + PercentEncoded(gApp ? gApp->fVersion.Buffer() : "8.2") + "&l=" + PercentEncoded(CurrentLocale())
        + "&o=W";
    address.Append(query.c_str());
    return address;
}

// Points the page back at this service's own port, so pictures named in a reply are fetched from
// the same server. The result depends on fPort at the time of the call.
QV_String VelmoContentLibraryCommands::AssetAddress(const char* pictureFile) const
{
    char address[64];
    // Only the fixed part goes through the buffer: 17 characters up to the colon, at most 5 digits
    // of port and 8 for the path, 30 in all. The file name is appended to the string afterwards,
    // so its length is not bound by the 64.
    std::snprintf(address, sizeof address, "http://127.0.0.1:%d/assets/", static_cast<int>(fPort));
    QV_String text(address);
    text.Append(pictureFile);
    return text;
}

void VelmoContentLibraryCommands::AppConfig(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    wxXmlDocument document;
    wxXmlNode* root = NewElement("OK");
    AddAttribute(root, "op", "appConfig");
    // The document owns the root from here on, and with it every node added below, so nothing is
    // deleted by hand.
    document.SetRoot(root);
    AddParamNode(root, "asyncXMLPort", "");
    // The string ColorToHtml returns is a temporary that lives until the end of the statement, so
    // its Buffer() is valid only during this call and must not be kept in a variable.
    for (const NamedColor& entry : kColors)
        AddParamNode(root, entry.parameter, ColorToHtml(InterfaceColor(FindInterfaceColor(entry.color))).Buffer());
    AddParamNode(root, "debug", "false");
    AddParamNode(root, "debugOnFault", "false");
    AddParamNode(root, "useSearch", "true");
    AddParamNode(root, "useFavorites", "true");
    for (const Label& label : kLabels) {
        // The null test has to come first, because the next one reads the literal's first
        // character. The delimiter is written as null in the table because a "/" there would
        // itself begin with '/' and be sent to Localize. So "/Library/Refresh=Refresh" is
        // localised, "false" passes unchanged and null becomes "/".
        const char* value = !label.literal ? kDelimiter : label.literal[0] == '/' ? Localize(label.literal) : label.literal;
        AddParamNode(root, label.parameter, value);
    }
    // Present even when no ticker is configured; its value is then empty.
    AddParamNode(root, "DRTickerSource", BuildTickerUrl().Buffer());
    AddParamNode(root, "DRTickerBackgroundColor", "#f8f883");
    AddParamNode(root, "DRTickerTextColor", "#000000");
    AddParamNode(root, "DRTickerTextRolloverColor", "#e2c45a");
    AddParamNode(root, "DRTickerInitDisplayState", "true");
    AddParamNode(root, "showToolTipsLabel", Localize("/Library/ShowToolTips=Show Tool Tips"));
    // The same string serves as parameter name and, with ".png", as file name, so a new entry in
    // kPictureNames is both announced here and accepted by PictureFileName.
    for (const char* picture : kPictureNames)
        AddParamNode(root, picture, AssetAddress((std::string(picture) + ".png").c_str()).Buffer());
    SendXmlReply(connection, document);
}

// Describes each category by its id, texts and two icon addresses. The list is read without a
// lock, as it is in Poll and PictureFileName, which holds only as long as it stays unchanged after
// construction.
void VelmoContentLibraryCommands::Categories(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    wxXmlDocument document;
    wxXmlNode* root = NewElement("Categories");
    AddAttribute(root, "label", Localize("/Library/Categories=Categories"));
    document.SetRoot(root);
    for (int32_t i = 0; i < fCategories.CountItems(); ++i) {
        // The list stores untyped pointers, so this cast is right only while nothing but
        // LibraryCategory items is put into it.
        const LibraryCategory* category = static_cast<const LibraryCategory*>(fCategories.ItemAt(i));
        // PictureFileName builds "catIcon", the id and the optional "Selected" in the same way;
        // change both together, or the icons announced here resolve to the missing picture.
        std::string icon = std::string("catIcon") + category->fId.Buffer();
        wxXmlNode* element = NewElement("Category");
        AddAttribute(element, "id", category->fId);
        AddAttribute(element, "label", category->fLabel);
        AddAttribute(element, "icon", AssetAddress((icon + ".png").c_str()));
        AddAttribute(element, "iconSel", AssetAddress((icon + "Selected.png").c_str()));
        AddAttribute(element, "applyButtonTip", category->fApplyTip);
        AddAttribute(element, "addButtonTip", category->fAddTip);
        AddAttribute(element, "addFolderButtonTip", Localize("/Library/CreateNewFolder=Create New Folder"));
        AddAttribute(element, "saveButtonTip", category->fSaveTip);
        AddAttribute(element, "deleteButtonTip", category->fDeleteTip);
        AddAttribute(element, "favoriteButtonTip", category->fFavoriteTip);
        // Hands the element over to the root, which frees it along with the document.
        root->AddChild(element);
    }
    SendXmlReply(connection, document);
}

// Sends the same ids in the same order as Categories, so the page can match the two replies.
void VelmoContentLibraryCommands::Poll(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    wxXmlDocument document;
    wxXmlNode* root = NewElement("OK");
    document.SetRoot(root);
    for (int32_t i = 0; i < fCategories.CountItems(); ++i) {
        wxXmlNode* element = NewElement("Category");
        AddAttribute(element, "id", static_cast<const LibraryCategory*>(fCategories.ItemAt(i))->fId);
        AddAttribute(element, "canSave", "true");
        root->AddChild(element);
    }
    SendXmlReply(connection, document);
}

// Compares the request with the known names instead of building a path from it, so text such as
// "../x" matches nothing and gives the missing picture. The name is expected without its
// extension: "dragCursor" becomes "dragCursor.png", while "dragCursor.png" is not a known name. It
// must not be null, which GetAsset checks beforehand.
QV_String VelmoContentLibraryCommands::PictureFileName(const char* name) const
{
    for (const char* picture : kPictureNames) {
        if (std::strcmp(name, picture) == 0)
            return QV_String((std::string(picture) + ".png").c_str());
    }
    for (int32_t i = 0; i < fCategories.CountItems(); ++i) {
        std::string icon = std::string("catIcon") + static_cast<const LibraryCategory*>(fCategories.ItemAt(i))->fId.Buffer();
        // For a category with the id "abc", both "catIconabc" and "catIconabcSelected" are
        // accepted; the comparison is exact, including case.
        if (icon == name || icon + "Selected" == name)
            return QV_String((std::string(name) + ".png").c_str());
    }
    return QV_String(kMissingPicture);
}

// Returns false before anything has been written to the connection, so the caller can still send
// an answer of its own. An unknown name is not a failure in itself: the missing picture is sent
// and the result is true, unless that file cannot be read either.
bool VelmoContentLibraryCommands::GetAsset(ContentLibraryConnection* connection, const char* name)
{
    if (!connection || !name || !*name)
        return false;
    // Held until the bytes are written, so a second picture request waits for the whole of the
    // first. There is no return between here and the unlock; an added one would have to release
    // the lock itself.
    fLock.Lock();
    QV_Path path = QV_Path::Joined(fImageFolder.Buffer(), PictureFileName(name).Buffer());
    std::vector<char> bytes;
    bool sent = ReadPicture(path, &bytes);
    if (sent) {
        connection->WritePngHeader(static_cast<int32_t>(bytes.size()));
        // An empty file is answered with a header announcing length 0 and no body, and still
        // counts as sent.
        if (!bytes.empty())
            connection->WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    fLock.Unlock();
    return sent;
}
