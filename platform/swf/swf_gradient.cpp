// Gradient entries and their records in the file format.
#include "platform/swf/swf_gradient.h"

#include "platform/swf/swf_bitwriter.h"

#include <algorithm>
#include <cmath>

namespace {

// Entries past this many are ignored: far more than 15 can be stored anyway.
constexpr std::size_t kMaxEntries = 4096;

uint8_t RatioOf(float position)
{
    // Rounds to the nearest step: position 0.5 gives 127.5 + 0.5, so 128.
    double clamped = std::min(std::max(SwfFinite(position, 0.0), 0.0), 1.0);
    return static_cast<uint8_t>(std::floor(clamped * 255.0 + 0.5));
}

// The colour of sorted entries at a position, straight between neighbours.
void ColorAt(const std::vector<SwfGradientEntry>& sorted, double position, uint8_t out[4])
{
    // The forward loop ends on the last entry at or below the position, the backward loop on the
    // first at or above it. Outside the entries both settle on the same end entry, so the colour
    // stays flat there.
    const SwfGradientEntry* before = &sorted.front();
    const SwfGradientEntry* after = &sorted.back();
    for (const SwfGradientEntry& entry : sorted) {
        if (entry.fPosition <= position)
            before = &entry;
    }
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (it->fPosition >= position)
            after = &*it;
    }
    double span = after->fPosition - before->fPosition;
    // Entries at one position have no span to divide by; t = 0 then takes the colour of before,
    // the last of them in sorted order.
    double t = span > 1e-9 ? (position - before->fPosition) / span : 0.0;
    t = std::min(std::max(t, 0.0), 1.0);
    // The difference may be negative: from 200 to 100 at t = 0.25 gives 175.
    for (int c = 0; c < 4; c++)
        out[c] = static_cast<uint8_t>(std::floor(before->fColor[c] + (after->fColor[c] - before->fColor[c]) * t + 0.5));
}

} // namespace

SWFGradient newSWFGradient()
{
    return new SWFGradient_s;
}

void destroySWFGradient(SWFGradient gradient)
{
    delete gradient;
}

void SWFGradient_addEntry(SWFGradient gradient, float position, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (!gradient || gradient->fEntries.size() >= kMaxEntries)
        return;
    SwfGradientEntry entry;
    entry.fPosition = static_cast<float>(std::min(std::max(SwfFinite(position, 0.0), 0.0), 1.0));
    entry.fColor[0] = r;
    entry.fColor[1] = g;
    entry.fColor[2] = b;
    entry.fColor[3] = a;
    gradient->fEntries.push_back(entry);
}

std::vector<SwfGradientRecord> SwfGradientRecords(const std::vector<SwfGradientEntry>& entries)
{
    std::vector<SwfGradientRecord> records;
    if (entries.empty()) {
        records.emplace_back();
        return records;
    }
    std::vector<SwfGradientEntry> sorted = entries;
    // Stability matters for hard edges: two entries at 0.5 both get ratio 128 and must keep the
    // order in which they were added, or the edge would swap its colours.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SwfGradientEntry& a, const SwfGradientEntry& b) { return a.fPosition < b.fPosition; });
    // Up to 15 entries are stored with their exact colours; only longer gradients are resampled.
    if (sorted.size() <= static_cast<std::size_t>(kSwfMaxGradientRecords)) {
        for (const SwfGradientEntry& entry : sorted) {
            SwfGradientRecord record;
            record.fRatio = RatioOf(entry.fPosition);
            std::copy(entry.fColor, entry.fColor + 4, record.fColor);
            records.push_back(record);
        }
        return records;
    }
    for (int i = 0; i < kSwfMaxGradientRecords; i++) {
        SwfGradientRecord record;
        // Fifteen records span 14 steps, so both ends are hit exactly: i = 0 gives 0, i = 7 gives
        // 128, i = 14 gives 255.
        record.fRatio = static_cast<uint8_t>(std::floor(i * 255.0 / (kSwfMaxGradientRecords - 1) + 0.5));
        // Samples at the rounded ratio, not at i / 14, so that the colour belongs to the position
        // really stored.
        ColorAt(sorted, record.fRatio / 255.0, record.fColor);
        records.push_back(record);
    }
    return records;
}
