// Gradients: colour entries at positions 0 to 1, as handed to a shape's gradient fill.
#pragma once

#include "platform/swf/forward.h"

#include <cstdint>
#include <vector>

SWFGradient newSWFGradient();
void destroySWFGradient(SWFGradient gradient);
// position runs from 0 (start) to 1 (end); entries may come in any order.
void SWFGradient_addEntry(SWFGradient gradient, float position, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

struct SwfGradientEntry {
    float fPosition = 0.0f;
    uint8_t fColor[4] = {};
};

struct SWFGradient_s {
    std::vector<SwfGradientEntry> fEntries;
};

// One record as the format stores it: ratio 0 to 255.
struct SwfGradientRecord {
    uint8_t fRatio = 0;
    uint8_t fColor[4] = {};
};

// The format holds at most 15 records.
constexpr int kSwfMaxGradientRecords = 15;

// The records of a gradient: ratios are position × 255 rounded, in ascending order; a
// gradient with more entries than the format holds is sampled at evenly spaced ratios instead.
// A gradient without entries gives one transparent record.
std::vector<SwfGradientRecord> SwfGradientRecords(const std::vector<SwfGradientEntry>& entries);
