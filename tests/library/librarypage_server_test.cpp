// The running server sends the library page's own files under "/gui/": by plain name from the
// page folder of the program's resources, with their content types, and nothing else.
#include "tests/library/recording_service.h"
#include "tests/support/http_client.h"
#include "tests/support/test_files.h"

#include "framework/core/application/qv_app.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives the running server a made-up program folder and checks which of its files can be fetched.
// SetUp fills the page folder with servable files and with ones that must stay out of reach: a
// wrong extension, a subfolder, a link leading outside and a pipe. Each has its own recognisable
// text, so a test can tell from a reply whether content got out. The folder override is static
// state of QV_App and outlives the fixture object, so TearDown has to undo it.
class LibraryPageServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Blanks, '#', '%' and letters beyond ASCII in the program's folder.
        const std::string gui = fProgram.Join("Resources/LHVGUI");
        fs::create_directories(gui + "/sub");
        test::WriteFile(gui + "/LHVGUI_IE7.html", "<html>PAGE</html>");
        test::WriteFile(gui + "/library.js", "var page = 1;");
        // The upper-case extension checks that the content type is found whatever the case.
        test::WriteFile(gui + "/Library.CSS", "body {}");
        // The length of 13 counts the zero byte, at which a plain C string would end: eight
        // signature bytes, the zero and "logo".
        test::WriteFile(gui + "/logo.png", std::string("\x89PNG\r\n\x1a\n\0logo", 13));
        test::WriteFile(gui + "/notes.txt", "PAGE-NOTES");
        test::WriteFile(gui + "/sub/inner.html", "INNER-PAGE");
        test::WriteFile(fProgram.Join("Resources/secret.html"), "TOP-SECRET-PAGE");
        fs::create_symlink(fProgram.Join("Resources/secret.html"), gui + "/away.html");
        // A reader of a pipe would wait for a writer that never comes.
        ASSERT_EQ(mkfifo((gui + "/pipe.html").c_str(), 0600), 0);
        // fService was constructed before this call, so the files below are found only if the
        // service asks for the program folder later than that.
        QV_App::OverrideProgramFolder(fProgram.Path().c_str());
        ASSERT_TRUE(test::StartOnFreePort(fService));
        fPort = fService.GetPort();
    }
    void TearDown() override
    {
        // The server stops first, so no request is answered while the folder changes back.
        fService.Stop();
        QV_App::OverrideProgramFolder(nullptr);
    }

    // Puts the correct Host header before the extra ones; a test that needs a wrong Host must
    // build its request itself.
    test::HttpReply Get(const std::string& target, std::vector<std::string> headers = {})
    {
        headers.insert(headers.begin(), test::HostHeader(fPort));
        return test::Exchange(fPort, test::MakeRequest("GET", target, headers));
    }

    // The "g" ends the hex escape before it; a letter from a to f there would be read as part of
    // the number.
    test::TempFolder fProgram { "velmo pro #%\xC3\xA4gram" };
    test::AllOpsRecorder fService;
    uint16_t fPort = 0;
};

TEST_F(LibraryPageServer, SendsThePagesFilesByNameWithTheirTypesAndWithoutTheSecret)
{
    // The bodies are std::string rather than char pointers so that the zero byte in the picture
    // survives the comparison.
    const struct {
        std::string target;
        const char* type;
        std::string body;
    } cases[] = {
        { "/gui/LHVGUI_IE7.html", "text/html", "<html>PAGE</html>" },
        { "/gui/LHVGUI_IE7.html?myport=" + std::to_string(fPort), "text/html", "<html>PAGE</html>" },
        { "/gui/library.js", "text/javascript", "var page = 1;" },
        { "/gui/Library.CSS", "text/css", "body {}" },
        { "/gui/logo.png", "image/png", std::string("\x89PNG\r\n\x1a\n\0logo", 13) },
    };
    for (const auto& c : cases) {
        test::HttpReply reply = Get(c.target);
        EXPECT_EQ(reply.status, 200) << c.target << "\n" << reply.raw;
        EXPECT_NE(reply.head.find(std::string("\r\nContent-Type: ") + c.type + "\r\n"), std::string::npos)
            << c.target << "\n" << reply.head;
        // The length counts bytes, so the picture must announce 13.
        EXPECT_NE(reply.head.find("\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n"), std::string::npos)
            << c.target;
        EXPECT_NE(reply.head.find("\r\nX-Content-Type-Options: nosniff\r\n"), std::string::npos) << c.target;
        EXPECT_EQ(reply.body, c.body) << c.target;
    }
    EXPECT_TRUE(fService.Calls().empty()) << "no operation runs for a page file";
}

TEST_F(LibraryPageServer, RefusesEverythingButAPlainNameOfAPageFileInsideTheFolder)
{
    // Separators and dots appear both plain and percent-encoded (%2f is a slash, %5c a backslash,
    // %2e a dot), so the refusal has to hold after decoding too. notes.txt exists and is still
    // refused, because of its extension.
    for (const std::string target :
         { "/gui/", "/gui", "/gui/notes.txt", "/gui/missing.html", "/gui/sub/inner.html", "/gui/sub%2finner.html",
           "/gui/sub%5cinner.html", "/gui/sub\\inner.html", "/gui/../secret.html", "/gui/..%2fsecret.html",
           "/gui/%2e%2e/secret.html", "/gui/%2e%2e", "/gui/away.html", "/gui/pipe.html",
           "/gui/.html", "/gui/sub", "/gui/LHVGUI_IE7" }) {
        test::HttpReply reply = Get(target);
        EXPECT_EQ(reply.status, 404) << target << "\n" << reply.raw;
        // The whole raw reply is searched, headers included. "LHVGUI_IE7" would show up in a
        // folder listing, or if the last target were echoed back.
        for (const char* content : { "TOP-SECRET-PAGE", "INNER-PAGE", "PAGE-NOTES", "LHVGUI_IE7" })
            EXPECT_EQ(reply.raw.find(content), std::string::npos) << target << " shows " << content;
    }
}

TEST_F(LibraryPageServer, RefusesThePageToAnotherHostOrSite)
{
    const std::string page = "/gui/LHVGUI_IE7.html";
    const std::string port = std::to_string(fPort);
    // Each row has one thing wrong: a foreign host, a host name that is not the expected numeric
    // one, or a right host with a foreign origin.
    const std::vector<std::string> refused[] = {
        { "Host: evil.example:" + port },
        { "Host: localhost:" + port },
        { test::HostHeader(fPort), "Origin: http://evil.example" },
    };
    for (const std::vector<std::string>& headers : refused) {
        test::HttpReply reply = test::Exchange(fPort, test::MakeRequest("GET", page, headers));
        EXPECT_EQ(reply.status, 403) << headers.back();
        EXPECT_EQ(reply.body.find("PAGE"), std::string::npos);
    }
    // The page's own origin is accepted, so it is the value of the header that counts, not its
    // presence.
    EXPECT_EQ(Get(page, { "Origin: http://127.0.0.1:" + port }).status, 200) << "the page's own origin";
}

} // namespace
