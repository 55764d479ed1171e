// The time stretcher behind the recording window's pitch slider: made with a read callback,
// told its time factor, then pulled for stretched output until the input runs dry.
#pragma once

#include <cstdint>

struct DiracStretcher;

// Fills destination with up to frames interleaved frames of input and returns how many it
// gave; 0 (or less) ends the input.
using DiracReadCallback = int32_t (*)(float* destination, int32_t frames, void* userData);

// DiracSetProperty's property number of the time factor: the output lasts the input's
// duration times the factor.
constexpr int32_t kDiracTimeFactor = 100;
// The factors it takes.
constexpr double kDiracSmallestFactor = 0.25;
constexpr double kDiracLargestFactor = 4.0;

// lambda and quality are the callers' tuning values; this stretcher chooses its own analysis
// and ignores them. Null for fewer than one channel, a rate outside 1000 ... 200000, no
// callback, or no memory. The factor starts at 1.
DiracStretcher* DiracCreateInterleaved(int32_t lambda, int32_t quality, int32_t channels, float sampleRate,
                                       DiracReadCallback read);
// 0 when taken; -1 for a null stretcher, an unknown property or a factor outside the range
// above (not a number included). Takes effect for output not yet pulled.
int32_t DiracSetProperty(int32_t property, double value, DiracStretcher* stretcher);
// Writes at most frames interleaved frames into output, feeding the stretcher from the read
// callback (given userData) as it needs; returns how many it wrote, 0 once everything was
// delivered. The output starts in step with the input: the stretcher's own delay is taken off.
int32_t DiracProcessInterleaved(float* output, int32_t frames, void* userData, DiracStretcher* stretcher);
// Null is ignored.
void DiracDestroy(DiracStretcher* stretcher);
