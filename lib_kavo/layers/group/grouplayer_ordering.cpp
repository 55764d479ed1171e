// GroupLayer: the animated drawing order kept as text, and the group mask setting.
#include "lib_kavo/layers/group/grouplayer.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The fields of an ordering text, each ended by '|'; a last field without its '|' counts too.
std::vector<std::string> OrderingFields(const char* text)
{
    // "2|0|" and "2|0" both give two fields, and an empty text gives none. An empty field between
    // two bars is kept, so later fields hold their positions.
    std::vector<std::string> fields;
    std::string field;
    for (const char* c = text; *c; ++c) {
        if (*c == '|') {
            fields.push_back(field);
            field.clear();
        } else {
            field += *c;
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

// A decimal index; -1 when the text holds none.
int32_t ReadIndex(const std::string& field)
{
    // Text after the digits is ignored, so "12x" gives 12. A number too long for strtoll comes
    // back as its limit, which the range test turns into -1.
    const char* start = field.c_str();
    char* end = nullptr;
    long long value = std::strtoll(start, &end, 10);
    if (end == start || value < INT32_MIN || value > INT32_MAX)
        return -1;
    return static_cast<int32_t>(value);
}

} // namespace

// The first layer in drawing order becomes the mask only on the step from no mask to
// GROUP_MASK_HIDE_ALL. ConvertOldGroupMask resets fGroupMask before calling for that reason.
void GroupLayer::SetGroupMask(int32_t mask)
{
    if (!fDepthLayers.empty() && fGroupMask == GROUP_MASK_NONE && mask == GROUP_MASK_HIDE_ALL)
        fDepthLayers.front()->masking = MM_ADD_MASK;
    fGroupMask = mask;
}

// Switching off drops the keys as well, so switching on again does not bring the old order back.
void GroupLayer::EnableLayerOrdering(bool on)
{
    fLayerOrderingOn = on;
    if (!on)
        fLayerOrdering.Clear(TotalTimingOffset());
}

// Depth sorting takes precedence over keyed ordering, and a group with the switch on but no key
// counts as unordered.
bool GroupLayer::IsLayerOrdered() const
{
    int32_t type = LayerType();
    return !fDepthSort && fLayerOrderingOn && (type == LT_GROUP || type == LT_BONE) &&
           fLayerOrdering.CountKeys() >= 1;
}

// Makes room in every key for a child at index: stored numbers from index upwards grow by one, and
// the new child takes the place equal to its index. Inserting 1 into "2|0|1|" gives "3|1|0|2|".
// While fLoading is set, texts read from the document stay as stored.
void GroupLayer::InsertIntoLayerOrdering(int32_t index)
{
    if (!IsLayerOrdered() || fLoading)
        return;
    for (int32_t key = 0; key < fLayerOrdering.CountKeys(); ++key) {
        int32_t frame = fLayerOrdering.GetKeyWhen(key);
        std::vector<std::string> fields = OrderingFields(fLayerOrdering.GetValue(frame).Buffer());
        std::string rewritten;
        for (size_t position = 0; position < fields.size(); ++position) {
            if (static_cast<int32_t>(position) == index)
                rewritten += std::to_string(index) + "|";
            // An unreadable field becomes -1 and is written back so; ApplyLayerOrdering later
            // replaces it with the field's position.
            int32_t old = ReadIndex(fields[position]);
            rewritten += std::to_string(old >= index ? old + 1 : old) + "|";
        }
        // A child appended behind all fields is never met in the loop: index 3 with "2|0|1|" gives
        // "2|0|1|3|".
        if (static_cast<int32_t>(fields.size()) == index)
            rewritten += std::to_string(index) + "|";
        QV_String value;
        value.Set(rewritten.c_str());
        fLayerOrdering.SetValue(frame, value);
    }
}

void GroupLayer::ApplyLayerOrdering()
{
    int32_t keys = fLayerOrdering.CountKeys();
    int32_t firstKey = keys > 0 ? fLayerOrdering.GetKeyWhen(0) : 0;
    int32_t frame = curFrame;
    // A single key at frame 10 leaves child order at frame 5 and applies its text from frame 10
    // on. With no keys, or one key at frame 0, neither branch runs and fDepthLayers stays as it
    // was.
    if (frame != 0 && (keys > 1 || (firstKey != 0 && frame >= firstKey))) {
        int32_t count = CountLayers();
        QV_String text = fLayerOrdering.GetValue(frame);
        fDepthLayers.clear();
        for (int32_t n = 0; n < count; ++n) {
            QV_String field = text.Field(n, '|');
            if (field.IsEmpty())
                continue;
            int32_t index = ReadIndex(field.Buffer());
            // For children A, B, C, the text "2|7|2|" gives C, then B because 7 is out of range
            // and falls back to position 1; the repeated 2 is dropped.
            if (index < 0 || index >= count)
                index = n;
            KavoLayer* child = fLayers[index];
            if (std::find(fDepthLayers.begin(), fDepthLayers.end(), child) == fDepthLayers.end())
                fDepthLayers.push_back(child);
        }
        // Children the text did not name follow in child order, so none vanishes from the drawing;
        // in that example A comes last.
        for (KavoLayer* child : fLayers) {
            if (std::find(fDepthLayers.begin(), fDepthLayers.end(), child) == fDepthLayers.end())
                fDepthLayers.push_back(child);
        }
    } else if (keys > 1 || firstKey != 0) {
        fDepthLayers = fLayers;
    }
}
