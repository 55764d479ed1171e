// The program's log: the libraries' own lines stay off standard error unless VELMO_LOG=debug.
#include "platform/system/platform_log.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <unistd.h>
#include <wayland-client-core.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/media/platform_audio.h"
#include "platform/media/platform_movielibrary.h"

namespace {

using test::ScopedEnv;

// Everything written to file descriptor 2 while the action runs.
std::string StandardErrorOf(const std::function<void()>& action)
{
    // Text still buffered from before would otherwise be flushed into the capture and counted as
    // the action's output.
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    if (!capture)
        return "<no capture file>";
    // Redirecting the descriptor, not the stderr stream, also catches code that writes to
    // descriptor 2 directly. The duplicate keeps the real standard error so that it can be put
    // back.
    int saved = dup(2);
    dup2(fileno(capture), 2);
    action();
    // Has to come before the descriptor is restored, or buffered output of the action would reach
    // the real standard error and be missing from the result.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    // Descriptor 2 shared its file offset with the capture, so the position is now at the end of
    // what was written.
    std::rewind(capture);
    // An int keeps EOF apart from a byte of value 0xFF.
    for (int c; (c = std::fgetc(capture)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(capture);
    return text;
}

// A final newline adds no empty entry: "a\nb\n" gives "a" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// One way to make a library complain: source is the tag expected in brackets at the start of its
// lines, and speak provokes the message.
struct LibraryCase {
    const char* source;
    std::function<void()> speak;
    const char* expected; // part of one of the lines shown
};

// Each library speaks as it does on a machine without a sound server or a display.
std::vector<LibraryCase> LibraryCases()
{
    // The alsa entry passes error -2, which is -ENOENT on Linux, so its line must end with the
    // system's text "No such file or directory".
    return {
        { "ffmpeg",
          [] {
              // The first call has no newline and the second finishes the line, so the two must
              // come out joined under a single tag.
              av_log(nullptr, AV_LOG_WARNING, "a warning in %d ", 2);
              av_log(nullptr, AV_LOG_WARNING, "pieces\n");
              av_log(nullptr, AV_LOG_INFO, "information below the level\n");
          },
          "[ffmpeg] a warning in 2 pieces" },
        { "alsa",
          [] { snd_lib_error("pcm.c", 2666, "snd_pcm_open_noupdate", -2, "Unknown PCM %s", "cards.pcm.rear"); },
          "[alsa] pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM cards.pcm.rear: No such file or directory" },
        { "jack",
          [] {
              // A server name nobody runs: the client library complains that it cannot connect.
              std::string server = "velmo-test-no-server-" + std::to_string(getpid());
              jack_status_t status;
              // JackNoStartServer keeps the attempt from launching a server. JackServerName makes
              // the call read the extra name argument. The wording of the complaint is left open,
              // so just the tag is expected.
              jack_client_t* client = jack_client_open(
                  "velmo-test", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                  server.c_str());
              if (client)
                  jack_client_close(client);
          },
          "[jack] " },
        { "wayland",
          [] {
              // A socket number in WAYLAND_SOCKET or an absolute path in WAYLAND_DISPLAY would let
              // the client connect without the runtime folder, so these are cleared too to bring
              // out the complaint about XDG_RUNTIME_DIR.
              ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
              ScopedEnv noDisplay("WAYLAND_DISPLAY", nullptr);
              ScopedEnv noSocket("WAYLAND_SOCKET", nullptr);
              if (wl_display* display = wl_display_connect(nullptr))
                  wl_display_disconnect(display);
          },
          "[wayland] error: XDG_RUNTIME_DIR" },
    };
}

} // namespace

TEST(ProgramLog, LibraryLinesAreQuietUnlessTheDebugLogIsAskedFor)
{
    // Routing is set up once, while VELMO_LOG changes several times below, so the variable has to
    // be looked up when a line arrives and not here.
    Platform::RouteLibraryLogs();
    for (const LibraryCase& library : LibraryCases()) {
        SCOPED_TRACE(library.source);
        {
            ScopedEnv plain("VELMO_LOG", nullptr);
            EXPECT_EQ(StandardErrorOf(library.speak), "");
        }
        {
            // Having a value is not enough: "info" must be as quiet as no variable.
            ScopedEnv other("VELMO_LOG", "info");
            EXPECT_EQ(StandardErrorOf(library.speak), "");
        }
        ScopedEnv debug("VELMO_LOG", "debug");
        std::string shown = StandardErrorOf(library.speak);
        EXPECT_NE(shown.find(library.expected), std::string::npos) << shown;
        // Searching backwards from position 0 can match just at the start, which makes this a
        // prefix test. A line without its tag, such as the second half of a split message, fails
        // here.
        for (const std::string& line : Lines(shown))
            EXPECT_EQ(line.rfind("[" + std::string(library.source) + "] ", 0), 0u) << line;
        EXPECT_EQ(shown.find("information below the level"), std::string::npos);
    }
}

TEST(ProgramLog, MessagesSplitIntoLinesWithoutEmptyOnes)
{
    // Upper case turns the log on as well.
    ScopedEnv debug("VELMO_LOG", "DEBUG");
    // The carriage return goes, the empty line between "one" and "two" is dropped, and "three"
    // gets the newline it lacked.
    EXPECT_EQ(StandardErrorOf([] { Platform::LogLibraryLines("test", "one\r\n\ntwo\nthree"); }),
              "[test] one\n[test] two\n[test] three\n");
    EXPECT_EQ(StandardErrorOf([] { Platform::LogLibraryLines("test", "\n"); }), "");
    EXPECT_EQ(StandardErrorOf([] { Platform::LogLibraryLines("test", nullptr); }), "");
}

// The start-up steps of the audio and movie libraries on this machine, where no sound server
// runs, print nothing of their own.
TEST(ProgramLog, TheAudioAndMovieLibrariesStartQuietly)
{
    ScopedEnv plain("VELMO_LOG", nullptr);
    std::string printed = StandardErrorOf([] {
        Platform::SetAudioBackend(nullptr);
        // Whether audio starts depends on the machine, so either result is accepted; what counts
        // is that nothing is printed. Terminate runs just after a successful start.
        if (Platform::AudioInitialize()) {
            Platform::AudioLibrary().DeviceCount();
            Platform::AudioTerminate();
        }
        Platform::MovieLibraryReady();
    });
    EXPECT_EQ(printed, "");
}
