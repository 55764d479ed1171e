// Shared by the script interface's tests: a main window, main layer and layers palette that
// record what they receive, installed as the application shell for one test.
#pragma once

#include "framework/core/application/qv_handler.h"
#include "framework/core/records/qv_message.h"
#include "framework/media/qv_audioplayer.h"
#include "scripting/kavo/kavoshell.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kavotest {

// A mono 16-bit PCM WAV file of the given number of frames, all at half level.
inline bool WriteWav(const std::string& path, int32_t rate, int32_t frames)
{
    std::ofstream file(path, std::ios::binary);
    auto put32 = [&file](uint32_t v) { file.put(char(v)).put(char(v >> 8)).put(char(v >> 16)).put(char(v >> 24)); };
    auto put16 = [&file](uint16_t v) { file.put(char(v)).put(char(v >> 8)); };
    const uint32_t dataSize = static_cast<uint32_t>(frames) * 2;
    file.write("RIFF", 4);
    put32(36 + dataSize);
    file.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(1);
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate) * 2);
    put16(2);
    put16(16);
    file.write("data", 4);
    put32(dataSize);
    for (int32_t i = 0; i < frames; ++i)
        put16(16384);
    return static_cast<bool>(file);
}

class RecordingHandler : public QV_Handler {
public:
    void DispatchMessage(QV_Message* message) override { fReceived.emplace_back(message->Duplicate()); }

    std::vector<int32_t> Codes() const
    {
        std::vector<int32_t> codes;
        for (const auto& message : fReceived)
            codes.push_back(message->fWhat);
        return codes;
    }
    // The text of a value of the last record; "<none>" when it has no such value.
    std::string LastText(const char* name) const
    {
        const char* text = nullptr;
        if (fReceived.empty() || !fReceived.back()->GetString(name, text) || !text)
            return "<none>";
        return text;
    }
    void* LastPointer(const char* name) const { return fReceived.empty() ? nullptr : fReceived.back()->GetPtr(name); }

    std::vector<std::unique_ptr<QV_Message>> fReceived;
};

class FakeShell : public KavoShell {
public:
    FakeShell() { KavoShell::Install(this); }
    ~FakeShell() override { KavoShell::Install(nullptr); }

    QV_Handler* MainWindow() override { return fHasWindow ? &fWindow : nullptr; }
    QV_Handler* MainLayer() override { return fHasMainLayer ? &fMainLayer : nullptr; }
    QV_Handler* LayersPalette() override { return fHasPalette ? &fPalette : nullptr; }
    QV_AudioPlayer* SoundPlayer() override { return fHasMainLayer ? &fPlayer : nullptr; }
    void RebuildSoundtrack() override { ++fSoundtrackRebuilds; }
    bool IsCopyable() override { return fCopyable; }
    bool IsPasteable() override { return fPasteable; }
    void UpdateSelectedChannels() override { ++fChannelRefreshes; }
    bool GorveWindowOpen() override { return fGorveOpen; }

    bool fHasWindow = true;
    bool fHasMainLayer = true;
    bool fHasPalette = true;
    RecordingHandler fWindow;
    RecordingHandler fMainLayer;
    RecordingHandler fPalette;
    QV_AudioPlayer fPlayer;
    int fSoundtrackRebuilds = 0;
    bool fCopyable = false;
    bool fPasteable = false;
    int fChannelRefreshes = 0;
    bool fGorveOpen = false;
};

} // namespace kavotest
