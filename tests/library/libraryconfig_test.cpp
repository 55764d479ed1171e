// The configuration, categories and poll replies, and the interface pictures over real HTTP.
#include "tests/library/capturing_connection.h"
#include "tests/library/recording_service.h"
#include "tests/support/http_client.h"
#include "tests/support/test_files.h"
#include "tests/support/worker_call.h"

#include "framework/core/application/qv_app.h"
#include "framework/core/text/localize.h"
#include "framework/core/text/qv_stringtable.h"
#include "framework/gui/interfacecolors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Makes an opaque colour: alpha is 255 each time, so a test that wants another alpha sets the
// field afterwards.
rgb_color Color(uint8_t r, uint8_t g, uint8_t b)
{
    rgb_color color;
    color.r = r;
    color.g = g;
    color.b = b;
    color.a = 255;
    return color;
}

// The seven colours the page reads, each set apart, for one test.
class FixtureColors {
public:
    // Assigns through InterfaceColor into the shared interface colours, not into a member, so the
    // values outlast this object unless the destructor resets them. The object has to be made
    // before the reply that is to show the colours.
    FixtureColors()
    {
        const std::pair<const char*, rgb_color> colors[] = {
            { "WindowBackground", Color(0x10, 0x20, 0x30) }, { "Text", Color(0xf0, 0xe0, 0xd0) },
            { "Selection", Color(0x3a, 0x6e, 0xa5) },       { "ButtonGradient1", Color(0x01, 0x02, 0x03) },
            { "WidgetHighlight", Color(0xaa, 0xbb, 0xcc) }, { "TextBackground", Color(0xff, 0xff, 0xfe) },
            { "WidgetFill", Color(0x80, 0x81, 0x82) },
        };
        for (const auto& entry : colors)
            InterfaceColor(FindInterfaceColor(entry.first)) = entry.second;
    }
    // Runs also when a failed ASSERT returns from the test early, so later tests do not start with
    // these colours.
    ~FixtureColors() { ResetInterfaceColors(); }
};

// Cuts the fixed header off the captured reply. A reply that does not begin with exactly that text
// gives an empty string, so a missing header shows up as a failed comparison with the expected
// document.
std::string ReplyBody(const test::CapturingConnection& connection)
{
    const std::string header = "<xml header>";
    return connection.fReply.compare(0, header.size(), header) == 0 ? connection.fReply.substr(header.size())
                                                                      : std::string();
}

// Takes 11730 and the ports below the wanted one, so the API port is that one.
void ChoosePort(test::LaterOpsRecorder& service, uint16_t port)
{
    // The test function decides which ports count as free: with 49160 wanted, 49159 is refused and
    // 49160 accepted. It must be set before ChoosePorts, which makes the choice.
    service.SetPortTest([port](uint16_t asked) { return asked >= port; });
    service.ChoosePorts();
}

TEST(LibraryConfiguration, AnswersTheWholeConfigurationDocument)
{
    // Has to stay in scope while AppConfig runs, since the stored reply holds these colours and
    // not the program's default ones.
    FixtureColors colors;
    test::LaterOpsRecorder service;
    test::CapturingConnection connection;
    service.AppConfig(&connection);
    // Compares the complete text, so a change of order, spacing, label or colour fails here and
    // needs the stored reply changed with it.
    EXPECT_EQ(ReplyBody(connection), test::ReadFile(VELMO_TEST_DATA "/library/appconfig_reply.xml"));
}

TEST(LibraryConfiguration, WritesColoursAsHtmlAndPictureAddressesWithTheApiPort)
{
    // Two lower-case hex digits for each of red, green and blue: 255 gives ff, 128 gives 80 and 0
    // gives 00.
    EXPECT_EQ(VelmoContentLibraryCommands::ColorToHtml(Color(255, 128, 0)), "#ff8000");
    rgb_color translucent = Color(255, 128, 0);
    // Alpha has no place in the HTML form, so 77 must give the same text as 255.
    translucent.a = 77;
    EXPECT_EQ(VelmoContentLibraryCommands::ColorToHtml(translucent), "#ff8000");
    EXPECT_EQ(VelmoContentLibraryCommands::ColorToHtml(Color(0, 0, 0)), "#000000");

    test::LaterOpsRecorder service;
    ChoosePort(service, 49160);
    // Checked first because the expected addresses below contain this number.
    ASSERT_EQ(service.GetPort(), 49160);
    test::CapturingConnection connection;
    service.AppConfig(&connection);
    test::XmlElement root = test::ReplyRoot(connection);
    std::vector<std::string> pictures;
    for (const test::XmlElement& param : root.children)
        if (param.Attribute("value").compare(0, 7, "http://") == 0)
            pictures.push_back(param.Attribute("name") + "=" + param.Attribute("value"));
    // Fatal on a wrong count, because front() and back() may not be called on an empty vector.
    ASSERT_EQ(pictures.size(), 22u);
    EXPECT_EQ(pictures.front(), "applyButtonImage=http://127.0.0.1:49160/assets/applyButtonImage.png");
    EXPECT_EQ(pictures.back(), "topTabTailBG=http://127.0.0.1:49160/assets/topTabTailBG.png");
}

TEST(LibraryConfiguration, BuildsTheTickerAddressOnlyFromAnHttpsHost)
{
    // Holds the settings the service builds the address from, so it has to live through the loop.
    QV_App app;
    struct Case {
        const char* setting;
        std::string address;
    };
    const std::string query = "/cgi-bin/cscgi.pl?f=ticker&p=VS%208&v=8.2&l=EN&o=W";
    // The case without a setting must stay first: a null setting leaves the stored value as it is,
    // and after the second case there is one. One trailing slash is dropped and a port is kept,
    // while a path, a query, a user part, an empty host or another scheme gives no address.
    const Case cases[] = {
        { nullptr, "" },
        { "", "" },
        { "https://news.example", "https://news.example" + query },
        { "https://news.example/", "https://news.example" + query },
        { "https://news.example:8443", "https://news.example:8443" + query },
        { "http://news.example", "" },
        { "https://", "" },
        { "https://news.example/path", "" },
        { "https://news.example?x=1", "" },
        { "https://user@news.example", "" },
        { "javascript:alert(1)", "" },
    };
    // The space in the product code must come out escaped, which is the "p=VS%208" of the expected
    // query.
    app.fAppSettings.Set(VelmoContentLibraryCommands::kProductCodeKey, "VS 8");
    test::LaterOpsRecorder service;
    for (const Case& c : cases) {
        if (c.setting)
            app.fAppSettings.Set(VelmoContentLibraryCommands::kTickerAddressKey, c.setting);
        EXPECT_EQ(std::string(service.BuildTickerUrl().Buffer()), c.address) << (c.setting ? c.setting : "(none)");
    }
}

TEST(LibraryConfiguration, LocalisesCategoriesOnceAndTheOtherLabelsAtEachRequest)
{
    test::TempFolder folder;
    test::WriteFile(folder.Join("Strings.DE.txt"), "/Library/Search=Suche\n/Library/Category/props/Props=Requisiten\n"
                                                   "/Library/CreateNewFolder=Neuer Ordner\n/Library/Categories=Kategorien\n");
    QV_StringTable table;
    ASSERT_TRUE(table.Load(folder.Join("Strings.DE.txt").c_str()));
    // Made before the table is set, while the other service is made after it. The difference
    // between their replies shows which labels are fixed at construction and which are looked up
    // when a request comes.
    test::LaterOpsRecorder english;
    SetLocalizationTable(&table);
    test::LaterOpsRecorder german;

    test::CapturingConnection config;
    english.AppConfig(&config);
    test::XmlElement root = test::ReplyRoot(config);
    std::vector<std::string> search;
    for (const test::XmlElement& param : root.children)
        if (param.Attribute("name") == "searchTab" || param.Attribute("name") == "searchButtonLabel")
            search.push_back(param.Attribute("value"));
    // The tab and the button share the key /Library/Search, so one table line gives both values,
    // even for the service made before the table was set.
    EXPECT_EQ(search, (std::vector<std::string>{ "Suche", "Suche" }));

    test::CapturingConnection englishCategories, germanCategories;
    english.Categories(&englishCategories);
    german.Categories(&germanCategories);
    // Taken away as soon as both replies are in: the table is a local, and an ASSERT below could
    // leave the test with the global pointer still set to it.
    SetLocalizationTable(nullptr);
    test::XmlElement before = test::ReplyRoot(englishCategories);
    test::XmlElement after = test::ReplyRoot(germanCategories);
    // The root label is German even from the first service, so it is looked up at the request,
    // unlike the category names.
    EXPECT_EQ(before.Attribute("label"), "Kategorien");
    ASSERT_EQ(before.children.size(), 7u);
    ASSERT_EQ(after.children.size(), 7u);
    // Child 1 is props. Its name was settled when each service was made: "Props" before the table
    // was set, "Requisiten" after.
    EXPECT_EQ(before.children[1].Attribute("label"), "Props");
    EXPECT_EQ(after.children[1].Attribute("label"), "Requisiten");
    EXPECT_EQ(before.children[1].Attribute("addFolderButtonTip"), "Neuer Ordner");
    EXPECT_EQ(after.children[1].Attribute("addFolderButtonTip"), "Neuer Ordner");
}

TEST(LibraryConfiguration, ListsTheSevenCategoriesWithTheirIconsAndTips)
{
    test::LaterOpsRecorder service;
    // A chosen port makes the icon addresses predictable.
    ChoosePort(service, 49170);
    test::CapturingConnection connection;
    service.Categories(&connection);
    test::XmlElement root = test::ReplyRoot(connection);
    EXPECT_EQ(root.name, "Categories");
    EXPECT_EQ(root.AttributeNames(), std::vector<std::string>{ "label" });
    EXPECT_EQ(root.Attribute("label"), "Categories");
    // Both the order the categories must come in and the middle part of the icon names: props
    // gives catIconprops.png and catIconpropsSelected.png.
    const char* ids[] = { "characters", "props", "images", "audio", "video", "effects", "scenes" };
    ASSERT_EQ(root.children.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const test::XmlElement& category = root.children[i];
        EXPECT_EQ(category.name, "Category");
        // Checks the order of the attributes as well as their names. The lookups by position
        // further down rely on it: 1 is the label, 4 the apply tip, 5 add, 7 save, 8 delete and 9
        // favourite.
        EXPECT_EQ(category.AttributeNames(),
                  (std::vector<std::string>{ "id", "label", "icon", "iconSel", "applyButtonTip", "addButtonTip",
                                             "addFolderButtonTip", "saveButtonTip", "deleteButtonTip",
                                             "favoriteButtonTip" }));
        EXPECT_EQ(category.Attribute("id"), ids[i]);
        EXPECT_EQ(category.Attribute("icon"), std::string("http://127.0.0.1:49170/assets/catIcon") + ids[i] + ".png");
        EXPECT_EQ(category.Attribute("iconSel"),
                  std::string("http://127.0.0.1:49170/assets/catIcon") + ids[i] + "Selected.png");
        EXPECT_EQ(category.Attribute("addFolderButtonTip"), "Create New Folder");
    }
    const test::XmlElement& characters = root.children[0];
    EXPECT_EQ(characters.attributes[1].second, "Characters");
    EXPECT_EQ(characters.attributes[4].second, "Apply Character");
    EXPECT_EQ(characters.attributes[5].second, "Add Character");
    EXPECT_EQ(characters.attributes[7].second, "Save Character");
    EXPECT_EQ(characters.attributes[8].second, "Delete Character from library");
    EXPECT_EQ(characters.attributes[9].second, "Add Character to favorites");
    // The tips are not built from one pattern: this one has "effect" in lower case, while the tips
    // for characters have a capital.
    EXPECT_EQ(root.children[5].Attribute("deleteButtonTip"), "Delete effect from library");
}

TEST(LibraryConfiguration, PollsEveryCategoryAsTakingSavedItems)
{
    test::LaterOpsRecorder service;
    test::CapturingConnection connection;
    service.Poll(&connection);
    test::XmlElement root = test::ReplyRoot(connection);
    EXPECT_EQ(root.name, "OK");
    EXPECT_TRUE(root.attributes.empty());
    ASSERT_EQ(root.children.size(), 7u);
    EXPECT_EQ(root.children[0].Attribute("id"), "characters");
    EXPECT_EQ(root.children[6].Attribute("id"), "scenes");
    // A poll reply carries no labels or icons, just the id and whether the category takes saved
    // items.
    for (const test::XmlElement& category : root.children)
        EXPECT_EQ(category.AttributeNames(), (std::vector<std::string>{ "id", "canSave" }));
    EXPECT_EQ(root.children[3].Attribute("canSave"), "true");
}

// A program folder whose resources hold a few interface pictures, each with its own bytes.
class InterfacePictures : public ::testing::Test {
protected:
    // The pictures and the folder override come before the service starts, so that no request can
    // meet the real program folder.
    void SetUp() override
    {
        fs::create_directories(fProgram.Join("Resources/Library RSRC"));
        // The length 8 is given for the signature, the name makes each file's bytes differ, and
        // the three zero bytes at the end would be lost if a picture were handled as a C string.
        for (const char* name : { "catIconpropsSelected", "dragCursor", "missing_img", "applyButtonImage" })
            test::WriteFile(Picture(name), std::string("\x89PNG\r\n\x1a\n", 8) + name + std::string(3, '\0'));
        // Lies in the program folder but above the picture folder, as the target for the requests
        // that try to climb out with "..".
        test::WriteFile(fProgram.Join("secret.txt"), "TOP-SECRET-CONTENT");
        QV_App::OverrideProgramFolder(fProgram.Path().c_str());
        fService.reset(new test::LaterOpsRecorder);
        ASSERT_TRUE(test::StartOnFreePort(*fService));
        fPort = fService->GetPort();
    }
    void TearDown() override
    {
        fService->Stop();
        fService.reset();
        QV_App::OverrideProgramFolder("");
    }
    std::string Picture(const std::string& name) { return fProgram.Join("Resources/Library RSRC/" + name + ".png"); }
    // Sends no token, so the tests also show that pictures are served without one.
    test::HttpReply Get(const std::string& target)
    {
        return test::Exchange(fPort, test::MakeRequest("GET", target, { test::HostHeader(fPort) }));
    }

    // The lock the pictures go out under.
    class Service : public test::LaterOpsRecorder {
    public:
        // Opens the inherited lock to the test, which holds it to keep a picture request waiting.
        QV_Locker& PictureLock() { return fLock; }
    };

    test::TempFolder fProgram;
    std::unique_ptr<test::LaterOpsRecorder> fService;
    uint16_t fPort = 0;
};

TEST_F(InterfacePictures, SendsTheNamedPictureOrTheMissingPicture)
{
    struct Case {
        const char* target;
        const char* file;
    };
    // The .png ending may be left out, and a name the service does not know gets the missing
    // picture with status 200, not an error.
    const Case cases[] = {
        { "/assets/catIconpropsSelected.png", "catIconpropsSelected" },
        { "/assets/dragCursor", "dragCursor" },
        { "/assets/applyButtonImage.png", "applyButtonImage" },
        { "/assets/anything.png", "missing_img" },
        { "/assets/catIconunknown.png", "missing_img" },
    };
    for (const Case& c : cases) {
        test::HttpReply reply = Get(c.target);
        std::string bytes = test::ReadFile(Picture(c.file));
        EXPECT_EQ(reply.status, 200) << c.target;
        // The whole head is compared, so the order of the headers counts. For dragCursor the
        // length is 8 + 10 + 3 = 21.
        EXPECT_EQ(reply.head, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(bytes.size())
                                  + "\r\nConnection: keep-alive\r\nAccept-Ranges: bytes")
            << c.target;
        EXPECT_EQ(reply.body, bytes) << c.target;
    }
    // Tries a plain "..", an encoded slash and encoded dots. The status may be anything; what
    // counts is that the file's text is nowhere in the raw reply.
    for (const char* target : { "/assets/../secret.txt", "/assets/..%2fsecret.txt", "/assets/%2e%2e/secret" })
        EXPECT_EQ(Get(target).raw.find("TOP-SECRET"), std::string::npos) << target;
}

TEST_F(InterfacePictures, AnswersNotFoundForAPictureThatIsNotThere)
{
    EXPECT_EQ(Get("/assets/catIconprops.png").status, 404); // a name it knows, a file it lacks
    // With the fallback gone too, an unknown name has nothing left to send and becomes a 404,
    // while pictures still on the disk are served as before.
    fs::remove(Picture("missing_img"));
    test::HttpReply reply = Get("/assets/anything.png");
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.body, "404 Not Found\n");
    EXPECT_EQ(Get("/assets/dragCursor.png").status, 200);
}

TEST_F(InterfacePictures, SendsOnePictureAtATime)
{
    // Replaces the fixture's service with one that exposes its lock. The pointer of the derived
    // type is kept for PictureLock, fService owns the object, and fPort must follow because Get
    // uses it.
    fService->Stop();
    Service* service = new Service;
    fService.reset(service);
    ASSERT_TRUE(test::StartOnFreePort(*service));
    fPort = service->GetPort();
    service->PictureLock().Lock();
    // Runs on a worker because the request cannot finish while this thread holds the lock. No
    // answer within a second shows it waiting, and the answer after the unlock shows that the lock
    // was the reason.
    test::WorkerCall request([this] { return Get("/assets/dragCursor.png").status; });
    EXPECT_FALSE(request.Returned(std::chrono::seconds(1)));
    service->PictureLock().Unlock();
    ASSERT_TRUE(request.Returned());
    EXPECT_EQ(request.Answer(), 200);
}

} // namespace
