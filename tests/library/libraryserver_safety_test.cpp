// The running server over real loopback sockets: what a request must carry, what it never gets
// and the limits on what it may send.
#include "tests/library/recording_service.h"
#include "tests/support/http_client.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs a server over a library that has files to serve, files to withhold and a link leading out,
// with two secret files beside it. The service records which operations reach it, so a test can
// tell a refused request from one that was carried out. fPort and fToken are copies taken at the
// start; a test that starts the service again has to refresh them.
class LibraryServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(fTop.Join("Library/Pics"));
        // The secret files hold texts that occur nowhere else, so searching a raw reply for them
        // shows whether anything leaked.
        test::WriteFile(fTop.Join("secret.txt"), "TOP-SECRET-CONTENT");
        test::WriteFile(fTop.Join("secret.png"), "SECRET-PICTURE");
        // The length is given because the data contains a zero byte, at which a plain C string
        // would end. The 17 bytes are 8 before the zero, the zero itself, the 7 letters of
        // "picture" and the literal's closing zero.
        test::WriteFile(fTop.Join("Library/Pics/a.png"), std::string("\x89PNG\r\n\x1a\n\0picture", 17));
        test::WriteFile(fTop.Join("Library/notes.txt"), "LIBRARY-NOTES");
        fs::create_symlink(fTop.Join("secret.png"), fTop.Join("Library/Pics/away.png"));
        // A program that would leave a mark if the server ever ran it.
        test::WriteFile(fTop.Join("Library/x.cgi"), "#!/bin/sh\ntouch " + fTop.Join("ran") + "\necho\necho ran\n");
        // Made executable so that a missing permission cannot be the reason why it did not run.
        fs::permissions(fTop.Join("Library/x.cgi"), fs::perms::owner_all);
        fService.SetRootFolder(fTop.Join("Library"));
        ASSERT_TRUE(test::StartOnFreePort(fService));
        fPort = fService.GetPort();
        fToken = fService.GetToken().c_str();
    }
    void TearDown() override { fService.Stop(); }

    // Adds the right Host header itself, so a test only varies the target and any further headers.
    test::HttpReply Get(const std::string& target, std::vector<std::string> headers = {})
    {
        headers.insert(headers.begin(), test::HostHeader(fPort));
        return test::Exchange(fPort, test::MakeRequest("GET", target, headers));
    }
    std::string Api(const std::string& query) { return "/apps/hvl/api.py?" + query; }

    test::TempFolder fTop;
    test::AllOpsRecorder fService;
    uint16_t fPort = 0;
    std::string fToken;
};

TEST_F(LibraryServer, AnswersAKeyedRequestFromTheQueryOrTheForm)
{
    // Both ways of writing a space are covered: "x%20y+z" has to arrive as "x y z".
    test::HttpReply reply = Get(Api("op=poll&token=" + fToken + "&a=1&b=x%20y+z"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("<OK op=\"Poll\">"), std::string::npos) << reply.raw;
    EXPECT_NE(reply.body.find("<Param name=\"a\" value=\"1\"/>"), std::string::npos);
    EXPECT_NE(reply.body.find("<Param name=\"b\" value=\"x y z\"/>"), std::string::npos);

    // The body's value wins over the query's; an absent variable is empty.
    std::string form = "token=" + fToken + "&op=categories&b=from+body";
    // The query asks for poll and the form for categories, so the recorded "Categories" shows
    // which one won. The token is in the form alone, and a, given only in the query, is still
    // passed on.
    reply = test::Exchange(fPort, test::MakeRequest("POST", Api("op=poll&b=from-query&a=q"),
                                                    { test::HostHeader(fPort),
                                                      "Content-Type: application/x-www-form-urlencoded" },
                                                    form));
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("<OK op=\"Categories\">"), std::string::npos) << reply.raw;
    EXPECT_NE(reply.body.find("<Param name=\"b\" value=\"from body\"/>"), std::string::npos);
    EXPECT_NE(reply.body.find("<Param name=\"a\" value=\"q\"/>"), std::string::npos);
    EXPECT_EQ(fService.Calls(), (std::vector<std::string>{ "Poll", "Categories" }));
}

TEST_F(LibraryServer, ListensOnTheLoopbackAddressAlone)
{
    // Shows first that the port does answer, as otherwise the failed connection below would prove
    // nothing.
    int loopback = test::ConnectLocal(fPort);
    EXPECT_GE(loopback, 0);
    close(loopback);
    // 127.0.0.2 reaches this machine as well, but nothing listens there.
    int other = test::ConnectTo(0x7f000002, fPort);
    EXPECT_LT(other, 0);
    if (other >= 0)
        close(other);
}

TEST_F(LibraryServer, RefusesRequestsWithoutTheSecretOrFromAnotherSite)
{
    std::string host = test::HostHeader(fPort);
    // Carries the right token, so the cases built on it can only be refused for their headers. The
    // first three cases do the reverse, with the right host and a missing or wrong token.
    std::string keyed = Api("op=poll&token=" + fToken);
    struct Case {
        const char* what;
        std::string request;
    };
    const Case cases[] = {
        { "no token", test::MakeRequest("GET", Api("op=poll"), { host }) },
        { "a wrong token", test::MakeRequest("GET", Api("op=poll&token=" + std::string(64, 'a')), { host }) },
        { "the token cut short", test::MakeRequest("GET", Api("op=poll&token=" + fToken.substr(0, 32)), { host }) },
        { "another host", test::MakeRequest("GET", keyed, { "Host: evil.example:" + std::to_string(fPort) }) },
        { "a name for the loopback", test::MakeRequest("GET", keyed, { "Host: localhost:" + std::to_string(fPort) }) },
        { "no host", test::MakeRequest("GET", keyed, {}) },
        { "two hosts", test::MakeRequest("GET", keyed, { host, "Host: evil.example" }) },
        { "a foreign origin", test::MakeRequest("GET", keyed, { host, "Origin: http://evil.example" }) },
        { "a foreign preflight",
          test::MakeRequest("OPTIONS", keyed,
                            { host, "Origin: http://evil.example", "Access-Control-Request-Method: POST",
                              "Access-Control-Request-Headers: content-type" }) },
        { "a foreign form post",
          test::MakeRequest("POST", Api("op=delItem"),
                            { host, "Origin: http://evil.example", "Content-Type: application/x-www-form-urlencoded" },
                            "id=%2Fhome&token=" + fToken) },
    };
    // Each reply must be the same plain 403. It must also lack the Access-Control headers, without
    // which a browser does not let a page from another origin read the reply or go on after a
    // preflight.
    for (const Case& c : cases) {
        test::HttpReply reply = test::Exchange(fPort, c.request);
        EXPECT_EQ(reply.status, 403) << c.what << "\n" << reply.raw;
        EXPECT_EQ(reply.body, "403 Forbidden\n") << c.what;
        EXPECT_FALSE(reply.HasHeader("Access-Control-Allow-Origin")) << c.what;
        EXPECT_FALSE(reply.HasHeader("Access-Control-Allow-Methods")) << c.what;
    }
    // Checked after all the cases: a refusal has to come before the operation, since a delItem
    // answered with 403 but carried out would still do its damage.
    EXPECT_TRUE(fService.Calls().empty());
}

TEST_F(LibraryServer, AnswersBadRequestForAnEmptyUnknownOrOtherCaseOp)
{
    // The token is right, so the answer is 400 and not 403. Operations are matched exactly: "poll"
    // is known, while "Poll", the name under which the recorder notes it, is not.
    for (const char* op : { "", "appconfig", "unknown", "Poll" }) {
        test::HttpReply reply = Get(Api("token=" + fToken + "&op=" + op));
        EXPECT_EQ(reply.status, 400) << op;
        EXPECT_EQ(reply.body, "400 Bad Request\n") << op;
    }
    test::HttpReply noOp = Get(Api("token=" + fToken));
    EXPECT_EQ(noOp.status, 400);
    EXPECT_TRUE(fService.Calls().empty());
}

TEST_F(LibraryServer, NeverRunsServesOrListsFilesOfItsOwn)
{
    // Most paths are tried with and without the token, and the token must make no difference: a
    // program, the root and a text file in the library are all answered as not found. The last two
    // targets extend the API's own path, which has to match as a whole.
    for (const std::string& target : { std::string("/x.cgi"), "/x.cgi?token=" + fToken, std::string("/"),
                                       "/?token=" + fToken, std::string("/notes.txt"), "/notes.txt?token=" + fToken,
                                       std::string("/Pics/"), std::string("/apps/hvl/api.py/x"),
                                       std::string("/apps/hvl/api.pyc") }) {
        test::HttpReply reply = Get(target);
        EXPECT_EQ(reply.status, 404) << target << "\n" << reply.raw;
        EXPECT_EQ(reply.raw.find("ran"), std::string::npos) << target;
        EXPECT_EQ(reply.raw.find("x.cgi"), std::string::npos) << target;
        EXPECT_EQ(reply.raw.find("LIBRARY-NOTES"), std::string::npos) << target;
    }
    // The replies alone would not show a program that ran with its output thrown away, so the file
    // it would create is looked for as well.
    EXPECT_FALSE(fs::exists(fTop.Join("ran")));
}

TEST_F(LibraryServer, ServesTheLibrarysPicturesOnlyWithTheSecretAndOnlyInsideIt)
{
    test::HttpReply picture = Get("/Pics/a.png?token=" + fToken);
    EXPECT_EQ(picture.status, 200);
    // Compared byte for byte, including the zero bytes, so a picture cut off at the first zero
    // would fail.
    EXPECT_EQ(picture.body, test::ReadFile(fTop.Join("Library/Pics/a.png")));
    EXPECT_NE(picture.head.find("Content-Type: image/png"), std::string::npos);
    EXPECT_NE(picture.head.find("Content-Length: 17"), std::string::npos);

    // A missing or wrong token gives 403 even for a picture that exists.
    EXPECT_EQ(Get("/Pics/a.png").status, 403);
    EXPECT_EQ(Get("/Pics/a.png?token=" + std::string(64, 'f')).status, 403);
    // These requests carry the right token. A picture outside the library gets the same 404 as a
    // missing one, whether it is reached by a link, by "..", or by slashes written as %2f.
    for (const std::string& target : { "/Pics/away.png?token=" + fToken, "/../secret.png?token=" + fToken,
                                       "/Pics/..%2f..%2fsecret.png?token=" + fToken,
                                       "/Pics/missing.png?token=" + fToken }) {
        test::HttpReply reply = Get(target);
        EXPECT_EQ(reply.status, 404) << target << "\n" << reply.raw;
        EXPECT_EQ(reply.raw.find("SECRET-PICTURE"), std::string::npos) << target;
    }
}

TEST_F(LibraryServer, ServesInterfacePicturesWithoutTheSecretButOnlyByName)
{
    test::HttpReply reply = Get("/assets/catIconpropsSelected.png");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "PICTURE");
    EXPECT_EQ(Get("/assets/missing.png").status, 404);
    // Doing without the token does not mean doing without the origin check.
    EXPECT_EQ(Get("/assets/dragCursor", { "Origin: http://evil.example" }).status, 403);

    // The status is left open here; what counts is that the secret text does not appear, however
    // the dots and slashes are written.
    for (const std::string& target : { std::string("/assets/../../secret.txt"),
                                       std::string("/assets/..%2f..%2fsecret.txt"),
                                       std::string("/assets/%2e%2e/%2e%2e/secret.txt") }) {
        test::HttpReply attempt = Get(target);
        EXPECT_EQ(attempt.raw.find("TOP-SECRET-CONTENT"), std::string::npos) << target;
    }
    // Whatever did reach the service must be a bare name, with no slash and no "..", so that it
    // cannot be used to leave a folder.
    for (const std::string& call : fService.Calls()) {
        EXPECT_EQ(call.find('/'), std::string::npos) << call;
        EXPECT_EQ(call.find(".."), std::string::npos) << call;
    }
}

TEST_F(LibraryServer, RefusesOversizedHeadersAndBodies)
{
    std::string host = test::HostHeader(fPort);
    test::HttpReply header = test::Exchange(
        fPort, test::MakeRequest("GET", Api("op=poll&token=" + fToken), { host, "X-Filler: " + std::string(40000, 'h') }));
    // Refused although the token and the host are right: the single filler header is 40000
    // characters long.
    EXPECT_EQ(header.status, 400) << header.raw.substr(0, 200);

    // Announced as 17 MiB: refused before a byte of it is read.
    test::HttpReply announced = test::Exchange(
        fPort, "POST " + Api("op=poll") + " HTTP/1.1\r\n" + host + "\r\nContent-Length: " + std::to_string(17 << 20)
                   + "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n");
    // This request has no token, yet the answer is 413 and not 403, so the size is judged before
    // the secret.
    EXPECT_EQ(announced.status, 413) << announced.raw;

    // Chunked, 17 MiB in pieces of 1 MiB: refused once 16 MiB are passed, while the client sends.
    int fd = test::ConnectLocal(fPort);
    ASSERT_GE(fd, 0);
    // Sending needs its own thread because the server answers before the body is complete. The
    // main thread reads meanwhile, and a failed send simply ends the sender, as the server may
    // already have closed the connection.
    std::thread sender([fd, host, this] {
        // Chunk sizes are written in hexadecimal: 100000 is 1048576, the same as 1 << 20.
        std::string piece = "100000\r\n" + std::string(1 << 20, 'c') + "\r\n";
        if (!test::SendAll(fd, "POST " + Api("op=poll&token=" + fToken) + " HTTP/1.1\r\n" + host
                                   + "\r\nTransfer-Encoding: chunked\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n"))
            return;
        for (int i = 0; i < 17; ++i)
            if (!test::SendAll(fd, piece))
                return;
        test::SendAll(fd, "0\r\n\r\n");
    });
    test::HttpReply chunked = test::ParseReply(test::ReadAll(fd));
    // The socket may only be closed once the sender has finished with it.
    sender.join();
    close(fd);
    EXPECT_EQ(chunked.status, 413) << chunked.raw;
    EXPECT_TRUE(fService.Calls().empty());

    // A body just within the limit is still read.
    std::string form = "token=" + fToken + "&op=poll&pad=" + std::string((16 << 20) - 200, 'x');
    // The padding is 200 bytes short of 16 MiB, and the token, op and names add 83, so the body
    // ends 117 bytes below the limit.
    test::HttpReply within = test::Exchange(
        fPort, test::MakeRequest("POST", Api(""), { host, "Content-Type: application/x-www-form-urlencoded" }, form));
    EXPECT_EQ(within.status, 200);
    // The single entry also confirms that none of the refused requests was carried out late.
    EXPECT_EQ(fService.Calls(), std::vector<std::string>{ "Poll" });
}

TEST_F(LibraryServer, GivesEachStartANewSecretAndForgetsTheOldOne)
{
    std::string old = fToken;
    EXPECT_EQ(Get(Api("op=poll&token=" + old)).status, 200);
    // Called while the service is still running, so a start has to replace the running server. The
    // port is read again afterwards because it may have changed.
    fService.Start();
    ASSERT_TRUE(fService.IsRunning());
    fPort = fService.GetPort();
    std::string fresh = fService.GetToken().c_str();
    EXPECT_EQ(fresh.size(), 64u);
    EXPECT_NE(fresh, old);
    // Sent to the new port, so the 403 comes from the new server not knowing the old token.
    EXPECT_EQ(Get(Api("op=poll&token=" + old)).status, 403);
    EXPECT_EQ(Get(Api("op=poll&token=" + fresh)).status, 200);

    // TearDown stops the service once more after this, so a second Stop has to be accepted.
    fService.Stop();
    EXPECT_FALSE(fService.IsRunning());
    EXPECT_TRUE(fService.GetToken().IsEmpty());
}

} // namespace
