// The field tables of the document model: one row per field of a block, from which the block's
// reader and writer, the frame lists and the channel lookup of its owner are derived.
//
// A row names the keyword as files write it, the failure site its reader reports, the field (an
// accessor made from a pointer to member), the channel entry and sub-channel where the field is
// a timeline channel, the section it is written in and the rule for writing it. Rows whose value
// is no plain field carry their own reader or writer; everything else is read and written by the
// kind of the field. The table's order is the order of writing; reading takes the keywords in any
// order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

enum class KavoFieldKind : int32_t {
    kNone,
    kFlag,
    kInt,
    kFloat,
    kVector2,
    kVector3,
    kColor,
    kPath,
    kText,
    kChannel,
    kRecord
};

// How a record of its own (a mesh, a skeleton, a set of options) is read and written.
struct KavoRecordOps {
    bool (*load)(void* record, QV_IoStream& stream);
    void (*save)(void* record, QV_IoStream& stream);
};

template <typename Record>
constexpr KavoRecordOps kRecordOps = {
    [](void* record, QV_IoStream& stream) { return static_cast<Record*>(record)->Load(stream); },
    [](void* record, QV_IoStream& stream) { static_cast<Record*>(record)->Save(stream); },
};

// One field's storage as a row's accessor hands it out.
struct KavoFieldRef {
    KavoFieldKind kind = KavoFieldKind::kNone;
    void* value = nullptr;
    // For a record only.
    const KavoRecordOps* record = nullptr;

    AnimChannel* Channel() const
    {
        return kind == KavoFieldKind::kChannel ? static_cast<AnimChannel*>(value) : nullptr;
    }
};

inline KavoFieldRef FieldRefOf(bool& value) { return {KavoFieldKind::kFlag, &value}; }
inline KavoFieldRef FieldRefOf(int32_t& value) { return {KavoFieldKind::kInt, &value}; }
inline KavoFieldRef FieldRefOf(float& value) { return {KavoFieldKind::kFloat, &value}; }
inline KavoFieldRef FieldRefOf(QV_Vector2& value) { return {KavoFieldKind::kVector2, &value}; }
inline KavoFieldRef FieldRefOf(QV_Vector3& value) { return {KavoFieldKind::kVector3, &value}; }
inline KavoFieldRef FieldRefOf(rgb_color& value) { return {KavoFieldKind::kColor, &value}; }
inline KavoFieldRef FieldRefOf(QV_Path& value) { return {KavoFieldKind::kPath, &value}; }
inline KavoFieldRef FieldRefOf(QV_String& value) { return {KavoFieldKind::kText, &value}; }
inline KavoFieldRef FieldRefOf(AnimChannel& value) { return {KavoFieldKind::kChannel, &value}; }

// The accessor of a row: the member, or the member of a member (a record the owner holds).
template <auto Member, typename Owner>
KavoFieldRef FieldAt(Owner& owner)
{
    return FieldRefOf(owner.*Member);
}

// A record the owner holds, read by its Load(stream) and written by its Save(stream) on the
// lines after its keyword line.
template <auto Member, typename Owner>
KavoFieldRef RecordAt(Owner& owner)
{
    auto& record = owner.*Member;
    return {KavoFieldKind::kRecord, &record, &kRecordOps<std::remove_reference_t<decltype(record)>>};
}

template <auto Outer, auto Inner, typename Owner>
KavoFieldRef FieldWithin(Owner& owner)
{
    return FieldRefOf((owner.*Outer).*Inner);
}

// Where a channel field sits in its owner's channel table: the entry and the sub-channel.
struct KavoChannelSlot {
    int32_t entry = -1;
    int32_t sub = 0;
};

// Row flags: what the frame lists do with a channel beyond moving it to the frame.
enum : uint32_t {
    // Collapsed to its value at the current frame when layer effects stop being animated.
    FIELD_COLLAPSES = 1u << 0,
    // Read and written, but no channel of the owner's frame list (it moves with something else).
    FIELD_NOT_FRAMED = 1u << 1,
    // A channel of the base class's entries, framed and looked up there; the owner only reads
    // and writes it in its own block.
    FIELD_IN_BASE = 1u << 2,
};

template <typename Owner>
struct KavoField {
    // As the line starts; a keyword line of a channel may keep the trailing blank of older files,
    // which the reader does not ask of the word it matches.
    const char* keyword = "";
    int32_t site = 0;
    KavoFieldRef (*field)(Owner& owner) = nullptr;
    KavoChannelSlot slot = {};
    int32_t section = 0;
    // Null: always written.
    bool (*written)(Owner& owner, QV_IoStream& stream) = nullptr;
    // For a row that is no plain field (a setter, an older format, a record of its own): the
    // reader may move the site to that of the value that failed.
    bool (*read)(Owner& owner, QV_IoStream& stream, int32_t& site) = nullptr;
    void (*write)(Owner& owner, QV_IoStream& stream) = nullptr;
    uint32_t flags = 0;

    AnimChannel* Channel(Owner& owner) const { return field ? field(owner).Channel() : nullptr; }
};

// A heading of the written block: a comment line, after a blank line when blankBefore, and the
// condition under which the section and its rows are written (null: always).
template <typename Owner>
struct KavoFieldSection {
    const char* heading = nullptr;
    bool blankBefore = false;
    bool (*inUse)(Owner& owner, QV_IoStream& stream) = nullptr;
};

namespace KavoFields {

// Whether a word read from the text names the row's keyword.
bool KeywordMatches(const char* keyword, const char* word);
// The value of a plain field, read by its kind.
bool ReadValue(QV_IoStream& stream, const KavoFieldRef& field);
// The line (or, for a channel, the keyword line and the block) of a plain field.
void WriteValue(QV_IoStream& stream, const char* keyword, const KavoFieldRef& field);

// A record without keywords, as the shape effects keep theirs: each channel's block followed by
// two tabs, each plain value followed by one blank.
void WriteRecordValue(QV_IoStream& stream, const KavoFieldRef& field);
// With plainChannels (documents before channel blocks) a number or colour channel is read as one
// value, which becomes its key at frame 0.
bool ReadRecordValue(QV_IoStream& stream, const KavoFieldRef& field, bool plainChannels);

} // namespace KavoFields

// A class's table of fields, with what is derived from it. Made from the class's array of rows.
template <typename Owner>
class KavoFieldTable {
public:
    using Row = KavoField<Owner>;
    using Section = KavoFieldSection<Owner>;

    template <size_t N>
    constexpr KavoFieldTable(const Row (&rows)[N]) : fRows(rows), fCount(N)
    {
    }
    constexpr KavoFieldTable(const Row* rows, size_t count) : fRows(rows), fCount(count) {}

    const Row* begin() const { return fRows; }
    const Row* end() const { return fRows + fCount; }
    size_t Count() const { return fCount; }

    const Row* Find(const char* word) const
    {
        for (const Row& row : *this) {
            if (KavoFields::KeywordMatches(row.keyword, word))
                return &row;
        }
        return nullptr;
    }

    // Reads the row's value; on failure site holds the site to report.
    static bool ReadRow(const Row& row, Owner& owner, QV_IoStream& stream, int32_t& site)
    {
        site = row.site;
        if (row.read)
            return row.read(owner, stream, site);
        return row.field && KavoFields::ReadValue(stream, row.field(owner));
    }

    // Nothing more is written once a write has failed.
    static void WriteRow(const Row& row, Owner& owner, QV_IoStream& stream)
    {
        if (stream.HasWriteError() || (row.written && !row.written(owner, stream)))
            return;
        if (row.write)
            row.write(owner, stream);
        else if (row.field)
            KavoFields::WriteValue(stream, row.keyword, row.field(owner));
    }

    // Whether the word is one of the table's; its value is read, with the result in read and the
    // site to report in site.
    bool ReadWord(Owner& owner, QV_IoStream& stream, const char* word, bool& read, int32_t& site) const
    {
        const Row* row = Find(word);
        if (!row)
            return false;
        read = ReadRow(*row, owner, stream, site);
        return true;
    }

    // The own reader's answer for a word of a block whose fields are the table's.
    OwnKeyword ReadKeyword(Owner& owner, QV_IoStream& stream, const char* word, const char* sourceName) const
    {
        bool read = false;
        int32_t site = 0;
        if (!ReadWord(owner, stream, word, read, site))
            return OwnKeyword::kNotMine;
        if (read)
            return OwnKeyword::kRead;
        KavoRecordIO::StoreReadError(stream, sourceName, site);
        return OwnKeyword::kFailed;
    }

    // A record without keywords, its values in table order (see KavoFields::ReadRecordValue);
    // false at the first value that fails.
    bool ReadValues(Owner& owner, QV_IoStream& stream, bool plainChannels = false) const
    {
        for (const Row& row : *this) {
            int32_t site = row.site;
            const bool read = row.read ? row.read(owner, stream, site)
                                       : row.field && KavoFields::ReadRecordValue(stream, row.field(owner), plainChannels);
            if (!read)
                return false;
        }
        return true;
    }

    void WriteValues(Owner& owner, QV_IoStream& stream) const
    {
        for (const Row& row : *this) {
            if (row.write)
                row.write(owner, stream);
            else if (row.field)
                KavoFields::WriteRecordValue(stream, row.field(owner));
        }
    }

    // The channels with an entry, one sub-channel each: the numbered channels of a record.
    int32_t CountChannels() const
    {
        int32_t count = 0;
        for (const Row& row : *this)
            count += row.slot.entry >= 0 ? 1 : 0;
        return count;
    }

    // The rows of one section in table order, without its heading.
    void WriteRows(Owner& owner, QV_IoStream& stream, int32_t section = 0) const
    {
        for (const Row& row : *this) {
            if (row.section == section)
                WriteRow(row, owner, stream);
        }
    }

    // The sections in order, each with its heading and the rows it holds.
    template <size_t S>
    void WriteSections(const Section (&sections)[S], Owner& owner, QV_IoStream& stream) const
    {
        for (size_t s = 0; s < S; ++s) {
            const Section& section = sections[s];
            if (section.inUse && !section.inUse(owner, stream))
                continue;
            if (section.blankBefore)
                stream.WriteNewline();
            if (section.heading)
                KavoLines::WriteWordLine(stream, section.heading);
            WriteRows(owner, stream, static_cast<int32_t>(s));
        }
    }

    // Calls visit(row, channel) for every row whose field is a channel.
    template <typename Visit>
    void ForEachChannel(Owner& owner, Visit visit) const
    {
        for (const Row& row : *this) {
            if (AnimChannel* channel = row.Channel(owner))
                visit(row, *channel);
        }
    }

    // Moves every channel of the owner's frame list to the frame.
    void SetChannelsFrame(Owner& owner, int32_t frame) const
    {
        ForEachChannel(owner, [frame](const Row& row, AnimChannel& channel) {
            if (!(row.flags & (FIELD_NOT_FRAMED | FIELD_IN_BASE)))
                channel.SetCurFrame(frame);
        });
    }

    // The channel at an entry and sub-channel of the owner's channel table, or null.
    AnimChannel* ChannelAt(Owner& owner, int32_t entry, int32_t sub) const
    {
        if (entry < 0)
            return nullptr;
        for (const Row& row : *this) {
            if (row.slot.entry == entry && row.slot.sub == sub)
                return row.Channel(owner);
        }
        return nullptr;
    }

    // How many sub-channels the rows give an entry.
    int32_t CountSubChannels(int32_t entry) const
    {
        int32_t count = 0;
        for (const Row& row : *this)
            count += entry >= 0 && row.slot.entry == entry ? 1 : 0;
        return count;
    }

    // What the rows must hold for the lists derived from them to be complete: a keyword and an
    // accessor or reader on every row; every channel in an entry of the channel table unless it
    // is marked as no framed channel or one of the base's, and no entry on a row that is no
    // channel; and for each entry
    // below `entries` whose declared count is not negative, the sub-channels 0 .. count - 1 once
    // each. The index of the first row that breaks a rule, -2 - entry for an entry that is not
    // filled as declared, or -1 when the table is complete.
    int32_t FirstIncompleteRow(Owner& owner, const int32_t* declared, int32_t entries) const
    {
        for (size_t i = 0; i < fCount; ++i) {
            const Row& row = fRows[i];
            const bool channel = row.Channel(owner) != nullptr;
            const bool broken = !row.keyword[0] || (!row.field && !row.read)
                                || (channel && row.slot.entry < 0 && !(row.flags & (FIELD_NOT_FRAMED | FIELD_IN_BASE)))
                                || (!channel && row.slot.entry >= 0) || row.slot.entry >= entries
                                || (row.slot.entry >= 0 && row.slot.sub < 0);
            if (broken)
                return static_cast<int32_t>(i);
        }
        for (int32_t entry = 0; entry < entries; ++entry) {
            if (declared[entry] < 0)
                continue;
            bool filled = CountSubChannels(entry) == declared[entry];
            for (int32_t sub = 0; filled && sub < declared[entry]; ++sub)
                filled = ChannelAt(owner, entry, sub) != nullptr;
            if (!filled)
                return -2 - entry;
        }
        return -1;
    }

private:
    const Row* fRows;
    size_t fCount;
};
