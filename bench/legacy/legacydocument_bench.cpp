// An older document of 100 vector layers of 200 square shapes each, converted as a file of
// format 10 is opened: the older reading, the writing of the current text, and the current
// reading of that text. The first two together should cost no more than 1.5 times the third.
#include "framework/core/streams/qv_memstream.h"
#include "legacy/document/legacydocument.h"
#include "lib_kavo/document/kavodoc.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <string>

namespace {

// Builds a large version 10 document as text and times three stages on it: reading it into a
// LegacyDocument, writing that record as version 32 text, and reading the new text with KavoDoc.
// Document holds the source text, ReadRecord parses it, and Converted chains reading and writing
// to supply the input of the third stage. The version set on each stream has to match the text it
// carries. PeakMemory adds memory and size counters after each timed loop.
std::string Point(int32_t x, int32_t y, int32_t curve, int32_t place)
{
    return "1 0  0 1 " + std::to_string(x) + " " + std::to_string(y) + "  -1  -1  1 " + std::to_string(curve) + " " +
           std::to_string(place) + "\n";
}

// Each shape a closed square curve of four points.
std::string VectorLayer(int32_t index, int32_t shapes)
{
    // Each section states its count before its records, so the counts must agree with the loops
    // below: 200 shapes announce 800 points.
    std::string text = "layer 1\nname \"L" + std::to_string(index) + "\"\ncMesh\nnum_points " +
                       std::to_string(shapes * 4) + "\n";
    for (int32_t s = 0; s < shapes; ++s) {
        // Shape s is a unit square with its left side at x = s. Its points carry the curve index s
        // and their places 0 to 3 on that curve.
        text += Point(s, 0, s, 0) + Point(s + 1, 0, s, 1) + Point(s + 1, 1, s, 2) + Point(s, 1, s, 3);
    }
    text += "num_curves " + std::to_string(shapes) + "\n";
    for (int32_t s = 0; s < shapes; ++s) {
        text += "4 true";
        for (int32_t p = 0; p < 4; ++p)
            text += "  " + std::to_string(s * 4 + p) + " 1 0 0 1 0.5";
        text += "\n";
    }
    text += "num_shapes " + std::to_string(shapes) + "\n";
    for (int32_t s = 0; s < shapes; ++s) {
        text += "\"S" + std::to_string(s) + "\" 4 true  1 0 0 1 200 100 50 255  0.01  1 0 0 1 10 20 30 255  -1 -1 -1 ";
        for (int32_t p = 0; p < 4; ++p)
            text += " " + std::to_string(s) + " " + std::to_string(p);
        text += "\n";
    }
    return text + "num_groups 0\nend_cMesh\nend_layer\n";
}

const std::string& Document()
{
    // Built on the first call and then shared, so all benchmarks read the same text.
    static const std::string text = [] {
        std::string doc = "application/x-vnd.qv_kavodoc\nversion 10\n";
        for (int32_t i = 0; i < 100; ++i)
            doc += VectorLayer(i, 200);
        return doc;
    }();
    return text;
}

void Fill(QV_MemStream& stream, const std::string& text, int32_t version)
{
    stream.Open(0);
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    // Writing leaves the position at the end, so a reader would find nothing without this.
    stream.Rewind();
    stream.SetVersion(version);
}

std::unique_ptr<LegacyDocument> ReadRecord()
{
    auto record = std::make_unique<LegacyDocument>();
    QV_MemStream stream;
    Fill(stream, Document(), 10);
    ReadLegacyDocumentStream(stream, *record);
    return record;
}

std::string Converted()
{
    std::unique_ptr<LegacyDocument> record = ReadRecord();
    QV_MemStream out;
    out.Open(0);
    out.SetVersion(32);
    WriteLegacyDocumentAsCurrent(*record, out);
    // The buffer gets the full size of the stream before the rewind and the read that fills it.
    std::string text(static_cast<size_t>(out.Size()), '\0');
    out.Rewind();
    out.Read(&text[0], static_cast<int32_t>(text.size()));
    return text;
}

void PeakMemory(benchmark::State& state)
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes. It is the highest value of the whole process and never
    // falls, so it also includes earlier benchmarks.
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["legacy_MB"] = static_cast<double>(Document().size()) / (1024.0 * 1024.0);
}

void BM_LegacyReading(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<LegacyDocument> record = ReadRecord();
        benchmark::DoNotOptimize(record->fFailed);
        // Destroys the record with the clock stopped, so that only the reading is measured.
        state.PauseTiming();
        record.reset();
        state.ResumeTiming();
    }
    PeakMemory(state);
}
BENCHMARK(BM_LegacyReading)->Unit(benchmark::kMillisecond);

void BM_WritingCurrentText(benchmark::State& state)
{
    for (auto _ : state) {
        // The record is read anew with the clock stopped; only the output stream and the writing
        // are timed.
        state.PauseTiming();
        std::unique_ptr<LegacyDocument> record = ReadRecord();
        state.ResumeTiming();
        QV_MemStream out;
        out.Open(0);
        out.SetVersion(32);
        WriteLegacyDocumentAsCurrent(*record, out);
        state.PauseTiming();
        record.reset();
        state.ResumeTiming();
    }
    // Runs one more conversion after the timed loop, just to learn the size of the text.
    state.counters["current_MB"] = static_cast<double>(Converted().size()) / (1024.0 * 1024.0);
    PeakMemory(state);
}
BENCHMARK(BM_WritingCurrentText)->Unit(benchmark::kMillisecond);

void BM_InnerCurrentReading(benchmark::State& state)
{
    // Converted once before the loop, so neither the older reading nor the writing is timed here.
    // Filling the stream and destroying the document are.
    const std::string text = Converted();
    for (auto _ : state) {
        QV_MemStream stream;
        Fill(stream, text, 32);
        KavoDoc doc;
        benchmark::DoNotOptimize(doc.ReadDocument(stream));
    }
    PeakMemory(state);
}
BENCHMARK(BM_InnerCurrentReading)->Unit(benchmark::kMillisecond);

} // namespace
