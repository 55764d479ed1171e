// kavo_v4::AnimKeyedChannel: the key list, block, evaluation and key edits shared by the six
// kinds, with each value type's reading, writing and interpolation.
#include "legacy/channels/animkeyedchannel.h"

#include <algorithm>
#include <utility>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"
#include "legacy/legacyname.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/kavorecordio.h"

namespace kavo_v4 {

namespace {

// LoadKeys picks one of these overloads by the channel's value type, and a false from it ends the
// loading.
bool ReadKeyValue(QV_IoStream& stream, float& value) { return stream.ReadFloat(value); }
bool ReadKeyValue(QV_IoStream& stream, QV_Vector2& value) { return stream.ReadVector2(value); }
bool ReadKeyValue(QV_IoStream& stream, QV_Vector3& value) { return stream.ReadVector3(value); }
bool ReadKeyValue(QV_IoStream& stream, rgb_color& value) { return stream.ReadColor(value); }
bool ReadKeyValue(QV_IoStream& stream, bool& value) { return stream.ReadBool(value); }

// A text key holds at most 255 characters, as a name does.
bool ReadKeyValue(QV_IoStream& stream, QV_String& value)
{
    return ReadLegacyName(stream, value);
}

// A writer puts no space after its value. Save adds one after each key, so a trailing space here
// would double it.
void WriteKeyValue(QV_IoStream& stream, float value) { stream.WriteFloat(value); }
void WriteKeyValue(QV_IoStream& stream, const QV_Vector3& value) { stream.WriteVector3(value); }
void WriteKeyValue(QV_IoStream& stream, bool value) { KavoRecordIO::WriteFlag(stream, value); }
void WriteKeyValue(QV_IoStream& stream, const QV_String& value) { stream.WriteQuoted(value.Buffer()); }

// Written as two plain numbers with one space between them, x first.
void WriteKeyValue(QV_IoStream& stream, const QV_Vector2& value)
{
    stream.WriteFloat(value.x);
    stream.WriteSpace();
    stream.WriteFloat(value.y);
}

// The current block holds colours as numbers from 0 to 1.
void WriteKeyValue(QV_IoStream& stream, const rgb_color& value)
{
    // The order red, green, blue, alpha is the order of the written numbers. Byte 51 becomes 0.2
    // and byte 255 becomes 1.
    const uint8_t parts[] = {value.r, value.g, value.b, value.a};
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0)
            stream.WriteSpace();
        stream.WriteFloat(static_cast<float>(parts[i]) / 255.0f);
    }
}

// Half away from zero, then into the byte's range.
uint8_t RoundToByte(float value)
{
    // Only NaN differs from itself. It is caught here because the clamp below gives no dependable
    // answer for it, and casting NaN to an integer is undefined.
    if (value != value)
        return 0;
    // The cast below cuts off the fraction, so adding or taking half first does the rounding:
    // 127.4 becomes 127.9 and then 127, while 127.5 becomes 128. Clamping comes before the cast,
    // so 300 gives 255 and -3.2 gives 0 instead of wrapping round.
    const double rounded = value > 0.0f ? value + 0.5 : value - 0.5;
    return static_cast<uint8_t>(static_cast<int32_t>(std::min(255.0, std::max(0.0, rounded))));
}

// Between two keys: number is the interpolation of one component (previous, y0, y1, after).
template <typename Number>
float Interpolate(Number number, float previous, float y0, float y1, float after)
{
    return number(previous, y0, y1, after);
}

// Each component goes through number by itself, with the same span behind it, so x and y are
// always taken at the same point in time.
template <typename Number>
QV_Vector2 Interpolate(Number number, const QV_Vector2& previous, const QV_Vector2& y0, const QV_Vector2& y1,
                       const QV_Vector2& after)
{
    return QV_Vector2(number(previous.x, y0.x, y1.x, after.x), number(previous.y, y0.y, y1.y, after.y));
}

template <typename Number>
QV_Vector3 Interpolate(Number number, const QV_Vector3& previous, const QV_Vector3& y0, const QV_Vector3& y1,
                       const QV_Vector3& after)
{
    return QV_Vector3(number(previous.x, y0.x, y1.x, after.x), number(previous.y, y0.y, y1.y, after.y),
                      number(previous.z, y0.z, y1.z, after.z));
}

// The four bytes are interpolated apart from each other as floats and rounded only at the end.
// Halfway on a straight line from 0 to 255 gives 127.5, stored as 128.
template <typename Number>
rgb_color Interpolate(Number number, const rgb_color& previous, const rgb_color& y0, const rgb_color& y1,
                      const rgb_color& after)
{
    auto part = [&number](uint8_t p, uint8_t a, uint8_t b, uint8_t q) {
        return RoundToByte(number(static_cast<float>(p), static_cast<float>(a), static_cast<float>(b),
                                  static_cast<float>(q)));
    };
    rgb_color color;
    color.r = part(previous.r, y0.r, y1.r, after.r);
    color.g = part(previous.g, y0.g, y1.g, after.g);
    color.b = part(previous.b, y0.b, y1.b, after.b);
    color.a = part(previous.a, y0.a, y1.a, after.a);
    return color;
}

// Flags and texts hold the value of the key before the frame.
template <typename Number>
bool Interpolate(Number, bool, bool y0, bool, bool)
{
    return y0;
}

template <typename Number>
QV_String Interpolate(Number, const QV_String&, const QV_String& y0, const QV_String&, const QV_String&)
{
    return y0;
}

} // namespace

// The base is constructed first, so fCapacity is already set when the value array is allocated
// with it. The fill is needed because new T[] leaves plain numbers and flags uninitialised, and it
// also gives the first key its value.
template <typename T>
AnimKeyedChannel<T>::AnimKeyedChannel(const T& defaultValue)
    : fEmpty(defaultValue)
    , fValues(new T[fCapacity])
{
    std::fill(fValues.get(), fValues.get() + fCapacity, defaultValue);
}

template <typename T>
AnimKeyedChannel<T>::~AnimKeyedChannel() = default;

template <typename T>
bool AnimKeyedChannel<T>::Load(QV_IoStream& stream)
{
    return LoadKeys(stream, false);
}

template <typename T>
bool AnimKeyedChannel<T>::LoadKeys(QV_IoStream& stream, bool repeatedStart)
{
    // Keys are stored as they arrive, so a count that the text does not back allocates nothing.
    int32_t count = 0;
    // The head gives the number of keys that follow. It only bounds the loop and is never used to
    // size an array.
    if (!ReadListHead(stream, count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t frame = 0;
        int32_t code = 0;
        T value = fEmpty;
        // The flag is true for the second key alone, and only when the caller allows a repeated
        // start. The value is read after the frame and code, in the order Save writes them.
        if (!ReadKeyHead(stream, frame, code, repeatedStart && i == 1) || !ReadKeyValue(stream, value))
            return false;
        // The constructor has already put a key at frame 0, so a first key read there replaces it
        // instead of standing beside it. With a repeated start the count is still 1 at the second
        // key, which then replaces the first in the same way. A list that begins at frame 10 keeps
        // the default key in front.
        if (fNumKeys == 1 && frame == fKeyFrames[0]) {
            fValues[0] = std::move(value);
            fCodes[0] = code;
            continue;
        }
        if (fNumKeys == fCapacity)
            Grow();
        // The value goes in at the old count before AppendKeySlot adds the frame and code, so both
        // land at the same index.
        fValues[fNumKeys] = std::move(value);
        AppendKeySlot(frame, code);
    }
    return true;
}

template <typename T>
void AnimKeyedChannel<T>::Save(QV_IoStream& stream)
{
    // A cycle is written out as real keys: one at its length and one a frame later that carries
    // the cycle code. For a length of 30 these are frames 30 and 31. They stay in the channel, so
    // saving changes it. The second value is evaluated after the first key is in place.
    if (fCycleLength > 0) {
        SetValue(fCycleLength, GetValue(fCycleLength));
        SetValue(fCycleLength + 1, GetValue(fCycleLength + 1));
        SetKeyInterp(fCycleLength + 1, INTERP_CYCLE);
    }
    WriteBlockStart(stream);
    for (int32_t i = 0; i < fNumKeys; ++i) {
        WriteKeyHead(stream, i);
        WriteKeyValue(stream, fValues[i]);
        stream.WriteSpace();
    }
    WriteBlockEnd(stream);
}

template <typename T>
void AnimKeyedChannel<T>::StoreValue(int32_t frame)
{
    // The value copied is the one at frame 0, not the one at the given frame. GetValue returns it
    // by value, so it stays valid if SetValue has to grow the array.
    SetValue(frame, GetValue(0));
}

template <typename T>
void AnimKeyedChannel<T>::DeleteKey(int32_t frame)
{
    int32_t index = 0;
    if (!FindKey(frame, index))
        return;
    // Later values close the gap while fNumKeys still holds the old count, so this must come
    // before RemoveKeySlot. With three keys and index 1, value 2 moves to slot 1. For the last key
    // the range is empty.
    std::move(fValues.get() + index + 1, fValues.get() + fNumKeys, fValues.get() + index);
    RemoveKeySlot(index);
}

template <typename T>
void AnimKeyedChannel<T>::Grow()
{
    // The new size is asked for before AnimChannel::Grow runs, so the value array and the base's
    // key arrays grow from the same old capacity and keep equal lengths.
    const int32_t capacity = GrownCapacity();
    std::unique_ptr<T[]> values(new T[capacity]);
    std::fill(values.get(), values.get() + capacity, fEmpty);
    std::move(fValues.get(), fValues.get() + fNumKeys, values.get());
    fValues = std::move(values);
    AnimChannel::Grow();
}

template <typename T>
T AnimKeyedChannel<T>::GetValue(int32_t frame) const
{
    Span span;
    // With no span there is no key to take a value from, so the empty value stands in. Otherwise
    // the result is one key's value, or a blend of the keys on both sides and their outer
    // neighbours.
    if (!FindSpan(frame, span))
        return fEmpty;
    if (!span.between)
        return fValues[span.key];
    // The lambda ties the span to the one-number formula, so the Interpolate overloads need to
    // know only how a type splits into components.
    auto number = [&span](float previous, float y0, float y1, float after) {
        return InterpolateNumber(span, previous, y0, y1, after);
    };
    return Interpolate(number, fValues[span.previousKey], fValues[span.key], fValues[span.key + 1],
                       fValues[span.afterKey]);
}

template <typename T>
void AnimKeyedChannel<T>::SetValue(int32_t frame, const T& value)
{
    int32_t index = 0;
    // When no key stands at the frame, index is left at the place where one belongs, and the
    // insertion below relies on that.
    if (FindKey(frame, index)) {
        fValues[index] = value;
        return;
    }
    if (fNumKeys == fCapacity)
        Grow();
    // The ranges overlap, so the move runs from the back. With keys at 0, 10 and 20, a new key at
    // 15 gets index 2 and the value of frame 20 moves from slot 2 to 3. It needs the free slot
    // made above and the old count, so InsertKeySlot comes last.
    std::move_backward(fValues.get() + index, fValues.get() + fNumKeys, fValues.get() + fNumKeys + 1);
    fValues[index] = value;
    InsertKeySlot(index, frame);
}

// The member functions are defined in this source file, so a value type without a line here would
// compile elsewhere but fail to link.
template class AnimKeyedChannel<float>;
template class AnimKeyedChannel<QV_Vector2>;
template class AnimKeyedChannel<QV_Vector3>;
template class AnimKeyedChannel<rgb_color>;
template class AnimKeyedChannel<bool>;
template class AnimKeyedChannel<QV_String>;

} // namespace kavo_v4
