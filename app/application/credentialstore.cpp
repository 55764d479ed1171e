// The credential store: an owner-only settings record of base64 values, and the reader of the
// old scrambled form.
#include "app/application/credentialstore.h"

#include "app/application/kavoprefs.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/base64.h"
#include "platform/system/platform_tempfile.h"

namespace {

// The old form rotated each printable character (32 to 126) forward by its own step.
constexpr int kFirstPrintable = 32;
constexpr int kPrintableCount = 95;
constexpr int kRotationBase = 17;
constexpr int kRotationStep = 3;

struct CredentialSlot {
    const char* key;
    QV_String* text;
};

// Loading and saving both walk this table, so a key always goes with the same variable in both
// directions.
const CredentialSlot kSlots[] = {
    { "YTU", &KavoCredentials::YTU },
    { "YTP", &KavoCredentials::YTP },
    { "SIU", &KavoCredentials::SIU },
    { "SIP", &KavoCredentials::SIP },
};

} // namespace

void UnscrambleCredential(QV_String& text)
{
    QV_String plain;
    const char* scrambled = text.Buffer();
    for (int32_t i = 0; scrambled[i]; ++i) {
        // Read as unsigned, bytes of 128 and more fall outside the range below and are copied
        // unchanged. They still count in i, so the characters after them keep their steps.
        const int c = static_cast<unsigned char>(scrambled[i]);
        if (c < kFirstPrintable || c >= kFirstPrintable + kPrintableCount) {
            plain.AppendChar(scrambled[i]);
            continue;
        }
        // The step follows from the position: 17 at index 0, 20 at index 1, and 12 at index 30,
        // where 107 wraps at 95.
        const int shift = (kRotationBase + kRotationStep * i) % kPrintableCount;
        // Adding 95 keeps the dividend positive before the remainder is taken. At index 0 the
        // character '2' (50) gives 18 - 17 + 95 = 96, so offset 1, which is '!'.
        const int offset = (c - kFirstPrintable - shift + kPrintableCount) % kPrintableCount;
        plain.AppendChar(static_cast<char>(kFirstPrintable + offset));
    }
    // Assigned only now, because scrambled points into text's own buffer during the loop.
    text = plain;
}

QV_Path CredentialStorePath(const QV_Path& prefsFolder)
{
    QV_Path path = prefsFolder;
    path.AppendComponent("credentials");
    return path;
}

bool LoadCredentialStore(const QV_Path& prefsFolder)
{
    std::string bytes;
    if (!Platform::ReadOwnerOnlyFile(CredentialStorePath(prefsFolder).Buffer(), bytes))
        return false;
    QV_MemStream stream;
    // The extra byte keeps the requested size above zero for an empty file.
    stream.Open(static_cast<int32_t>(bytes.size()) + 1);
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.Rewind();
    QV_Message record;
    record.ReadFrom(stream);
    for (const CredentialSlot& slot : kSlots) {
        QV_String stored;
        std::string plain;
        if (record.GetStringCopy(slot.key, stored) && DecodeBase64(stored.Buffer(), plain))
            *slot.text = plain.c_str();
    }
    // True says only that the file was read; it may have held none of the keys.
    return true;
}

bool SaveCredentialStore(const QV_Path& prefsFolder)
{
    QV_Message record;
    for (const CredentialSlot& slot : kSlots)
        record.Set(slot.key, EncodeBase64(slot.text->Buffer()).c_str());
    QV_MemStream stream;
    stream.Open(256);
    record.WriteTo(false, stream);
    const int64_t size = stream.Size();
    std::string bytes(static_cast<std::size_t>(size), '\0');
    stream.Rewind();
    // Returning here, before the file is touched, leaves the previous store as it was.
    if (size > 0 && stream.Read(&bytes[0], static_cast<int32_t>(size)) != size)
        return false;
    return Platform::WriteOwnerOnlyFile(CredentialStorePath(prefsFolder).Buffer(), bytes.data(), bytes.size());
}
