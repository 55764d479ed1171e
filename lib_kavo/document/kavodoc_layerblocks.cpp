// KavoDoc: the layer blocks of the document text. Large documents spend nearly all their writing
// time formatting numbers, so the top-level layers are formatted side by side, each into text of
// its own, and the texts go to the stream in the layers' order: the bytes are the same as one
// layer after the other would give.
#include "lib_kavo/document/kavodoc.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/layers/kavolayer.h"
#include "platform/system/platform_file.h"

namespace {

// Layers formatted ahead of the writing, per thread: bounds the text held in memory.
constexpr size_t kLayersAheadPerThread = 4;
constexpr unsigned kMaxThreads = 16;

// One layer's block as text. It answers what the layer writers ask of a stream as the target
// stream does, so the text is what the target would have been given.
class LayerText : public QV_IoStream {
public:
    explicit LayerText(const QV_IoStream& target)
        : fFileLike(target.IsFileStream())
    {
        SetVersion(target.Version());
        SetIndent(target.Indent());
        SetWritingDocument(target.WritingDocument());
    }

    // Empty again for the next layer, keeping its memory.
    void Restart(const QV_IoStream& target)
    {
        fPutNext = fData.empty() ? nullptr : fData.data();
        SetIndent(target.Indent());
    }

    bool IsFileStream() const override { return fFileLike; }
    bool IsOpen() const override { return true; }
    int32_t Write(const void* bytes, int32_t n) override
    {
        if (!bytes || n <= 0)
            return 0;
        const size_t used = Length();
        if (used + static_cast<size_t>(n) > fData.size())
            fData.resize(std::max(fData.size() * 2, used + static_cast<size_t>(n) + 4096));
        std::memcpy(fData.data() + used, bytes, static_cast<size_t>(n));
        fPutNext = fData.data() + used + n;
        fPutEnd = fData.data() + fData.size();
        return n;
    }

    // Every line feed becomes CR LF, as a file stream writes them.
    void EndLinesWithCrLf()
    {
        const size_t length = Length();
        std::vector<char> converted(2 * length);
        const size_t out = Platform::ConvertLineEndsToCrLf(fData.data(), length, converted.data());
        fData.swap(converted);
        fPutNext = fData.data() + out;
        fPutEnd = fData.data() + fData.size();
    }

    size_t Length() const { return fPutNext ? static_cast<size_t>(fPutNext - fData.data()) : 0; }
    const char* Data() const { return fData.data(); }

private:
    std::vector<char> fData;
    bool fFileLike;
};

void WriteLayerBlock(KavoLayer* layer, QV_IoStream& stream)
{
    stream.WriteString("layer_type");
    stream.WriteSpace();
    stream.WriteInt(layer->LayerType());
    stream.WriteNewline();
    layer->Save(stream);
}

} // namespace

int32_t KavoDoc::LayerWriterThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int32_t>(std::min(cores == 0 ? 1u : cores, kMaxThreads));
}

void KavoDoc::WriteLayerBlocks(QV_IoStream& stream, int32_t threads)
{
    const size_t count = fLayers.size();
    const size_t workers = std::min(static_cast<size_t>(threads < 1 ? 1 : threads), count);
    if (workers < 2) {
        for (KavoLayer* layer : fLayers)
            WriteLayerBlock(layer, stream);
        return;
    }
    // A window of layers is formatted at once, this thread taking its share, then written in
    // order; the texts' memory serves every window.
    const size_t window = std::min(count, workers * kLayersAheadPerThread);
    // A file's line ends are turned into CR LF by the helpers, so this thread only copies.
    QV_FileStream* file = dynamic_cast<QV_FileStream*>(&stream);
    std::vector<std::unique_ptr<LayerText>> texts(window);
    for (size_t begin = 0; begin < count && !stream.HasWriteError(); begin += window) {
        const size_t end = std::min(count, begin + window);
        std::atomic<size_t> next { begin };
        auto format = [&] {
            for (size_t i = next++; i < end; i = next++) {
                std::unique_ptr<LayerText>& text = texts[i - begin];
                if (text)
                    text->Restart(stream);
                else
                    text = std::make_unique<LayerText>(stream);
                WriteLayerBlock(fLayers[i], *text);
                if (file)
                    text->EndLinesWithCrLf();
            }
        };
        std::vector<std::thread> helpers;
        for (size_t t = 1; t < std::min(workers, end - begin); ++t)
            helpers.emplace_back(format);
        format();
        for (std::thread& helper : helpers)
            helper.join();
        for (size_t i = 0; i < end - begin; ++i) {
            const LayerText& text = *texts[i];
            // A layer writes nothing once the stream failed, as after the target's first
            // failed write.
            if (stream.HasWriteError() || text.HasWriteError())
                break;
            const char* data = text.Data();
            for (size_t left = text.Length(); left > 0;) {
                const int32_t piece = static_cast<int32_t>(std::min<size_t>(left, 1u << 30));
                if (file)
                    file->WriteFileText(data, piece);
                else
                    stream.Write(data, piece);
                data += piece;
                left -= static_cast<size_t>(piece);
            }
        }
    }
}
