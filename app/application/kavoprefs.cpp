// The preference table: key, type, variable, default and read rule of every kept preference,
// in the order start-up reads them and shut-down writes them.
#include "app/application/kavoprefs.h"

#include <cstdio>

#include "app/application/credentialstore.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "lib_kavo/kavoglobals.h"
#include "platform/system/platform_file.h"

// These initial values hold only until SetPreferenceDefaults writes the table's defaults over
// them. Each variable here has a row in kTable, so a default must be changed there to take effect.
bool KavoPrefs::DisableCursors = false;
QV_String KavoPrefs::StartupFile("Startup");
bool KavoPrefs::AutoSave = true;
bool KavoPrefs::UseGorveLibrary = true;
bool KavoPrefs::AdvancedStyle = false;
QV_String KavoPrefs::GorveAppDir;
QV_String KavoPrefs::PreviousExportedMovie;
QV_String KavoPrefs::BatchExportDir;
QV_String KavoPrefs::InsertTextFontName;
bool KavoPrefs::YouTubePrivateUploads = false;
QV_String KavoPrefs::PakrelServer;
bool KavoPrefs::WelcomeScreen = true;
bool KavoPrefs::AskToCopyAppFiles = true;
QV_String KavoPrefs::EditableFilesDir;

// The table resets these to empty text, LoadCredentialStore fills them at start-up, and
// SaveCredentialStore writes them back at shut-down.
QV_String KavoCredentials::YTU;
QV_String KavoCredentials::YTP;
QV_String KavoCredentials::SIU;
QV_String KavoCredentials::SIP;

namespace {

// The type tells SetDefault, ReadRow and WriteRow what a row's untyped variable pointer really
// points to. A new type needs a case in all three.
enum PrefType { PREF_COLOR, PREF_FLOAT, PREF_INT, PREF_BOOL, PREF_TEXT, PREF_CREDENTIAL };

// ReadRow applies the rule after the stored value has been read, and does so even when the key was
// missing. Only RULE_READ_ONLY acts elsewhere, in WriteRow.
enum PrefRule {
    RULE_PLAIN,
    // Bits 0 and 8 are cleared and 1 to 4 and 9 set whatever was stored.
    RULE_QUALITY_FLAGS,
    // The stored value is not applied; every start begins with it off.
    RULE_OFF_AT_START,
    // Kept only while the file it names opens for reading.
    RULE_READABLE_FILE,
    // Read, never written.
    RULE_READ_ONLY,
};

// Defaults that are not constants.
enum PrefDefault {
    // The default is the row's own color, real, integer, flag or text, whichever its type selects.
    DEFAULT_CONSTANT,
    // The number of writable image formats, plus 1, plus 1 more with the movie library.
    DEFAULT_MOVIE_FORMAT,
    // The installation's settings record holds it under the same key.
    DEFAULT_INSTALLATION,
};

// One preference. Of the five default fields only the one that matches type is used; the builders
// below leave the others at zero or null.
struct PrefRow {
    const char* key;
    PrefType type;
    // Must point to a variable of exactly the kind that type names, because it is cast back
    // without a check. The builders take typed pointers, so a row made through them cannot
    // mismatch.
    void* variable;
    rgb_color color;
    float real;
    int32_t integer;
    bool flag;
    const char* text;
    PrefRule rule;
    PrefDefault computed;
};

// The builders exist to pair each type with its pointer; rows should be made through them and not
// by filling PrefRow directly.
PrefRow Color(const char* key, rgb_color* variable, rgb_color value)
{
    return { key, PREF_COLOR, variable, value, 0, 0, false, nullptr, RULE_PLAIN, DEFAULT_CONSTANT };
}

PrefRow Float(const char* key, float* variable, float value)
{
    return { key, PREF_FLOAT, variable, {}, value, 0, false, nullptr, RULE_PLAIN, DEFAULT_CONSTANT };
}

PrefRow Int(const char* key, int32_t* variable, int32_t value, PrefRule rule = RULE_PLAIN,
            PrefDefault computed = DEFAULT_CONSTANT)
{
    return { key, PREF_INT, variable, {}, 0, value, false, nullptr, rule, computed };
}

PrefRow Bool(const char* key, bool* variable, bool value, PrefRule rule = RULE_PLAIN)
{
    return { key, PREF_BOOL, variable, {}, 0, 0, value, nullptr, rule, DEFAULT_CONSTANT };
}

PrefRow Text(const char* key, QV_String* variable, const char* value, PrefRule rule = RULE_PLAIN,
             PrefDefault computed = DEFAULT_CONSTANT)
{
    return { key, PREF_TEXT, variable, {}, 0, 0, false, value, rule, computed };
}

// The default text is empty rather than null because SetDefault assigns it to the string.
PrefRow Credential(const char* key, QV_String* variable)
{
    return { key, PREF_CREDENTIAL, variable, {}, 0, 0, false, "", RULE_PLAIN, DEFAULT_CONSTANT };
}

using G = KavoGlobals;
using P = KavoPrefs;
using C = KavoCredentials;

// Adding a row here is enough to give a preference its default, its reading and its writing. The
// key is the name in the settings record, so renaming one leaves values stored under the old name
// unread. Rows hold only addresses and constants; computed defaults are worked out later, in
// SetDefault.
const PrefRow kTable[] = {
    Color("KavoColBack", &G::BackCol, { 241, 242, 228, 255 }),
    Color("KavoColObj", &G::ElemCol, { 51, 102, 102, 255 }),
    Color("KavoColSel", &G::SelCol, { 255, 0, 0, 255 }),
    Color("KavoColInac", &G::InacCol, { 203, 152, 152, 255 }),
    Color("KavoColFill", &G::FillCol, { 255, 255, 255, 255 }),
    Color("KavoColLine", &G::LineCol, { 0, 0, 0, 255 }),
    Float("KavoLineWidth", &G::LineWidth, float(1.0 / 121.5)),
    Int("QualityFlags", &G::QualityFlags, 1646, RULE_QUALITY_FLAGS),
    Int("PreferredFormat", &G::PreferredFormat, 0, RULE_PLAIN, DEFAULT_MOVIE_FORMAT),
    Bool("AutoLockKeys", &G::AutoLockKeys, true),
    Bool("ScaleCompensation", &G::ScaleCompensation, true),
    Bool("GapFilling", &G::GapFilling, false, RULE_OFF_AT_START),
    Int("CurveInterpretation", &G::CurveInterpretation, 1),
    Int("ImageSamplingMode", &G::ImageSamplingMode, 1),
    Bool("ConstructionCurves", &G::ConstructionCurvesOn, false),
    Bool("AutoNaming", &G::AutoNaming, false),
    Bool("InlineLayerNaming", &G::InlineLayerNaming, true),
    Bool("ZoomBox", &G::ZoomBox, false),
    Bool("MasterAnimChannel", &G::UseMasterAnimChannel, true),
    Bool("MarkZero", &G::MarkZero, false),
    Bool("DisableDrawingToolsNonZero", &G::DisableDrawingToolsNonZero, true),
    Bool("DisableAudioFeedback", &G::DisableAudioFeedback, false),
    Bool("SMPTE", &G::UseSMPTE, false),
    Bool("DegreesInTimeline", &G::UseDegreesInTimeline, false),
    Bool("DisableCursors", &P::DisableCursors, false),
    Int("InsertTextFont", &G::InsertText_Font, 0),
    Text("InsertTextFontName", &P::InsertTextFontName, ""),
    Text("InsertTextText", &G::InsertText_Text, "Text"),
    Bool("InsertTextFill", &G::InsertText_Fill, true),
    Bool("InsertTextStroke", &G::InsertText_Stroke, false),
    Bool("InsertTextOneFill", &G::InsertText_OneFill, true),
    Bool("InsertText_CenterH", &G::InsertText_CenterH, true),
    Int("DefaultInterp", &G::DefaultInterp, 1),
    Text("StartupFile", &P::StartupFile, "Startup"),
    Bool("AutoSave", &P::AutoSave, true),
    Bool("AutoScaleVectorImport", &G::AutoScaleVectorImport, true),
    Bool("AutoCenterNewLayers", &G::AutoCenterNewLayers, true),
    Int("ProjWidth", &G::ProjWidth, 720),
    Int("ProjHeight", &G::ProjHeight, 534),
    Float("ProjFPS", &G::ProjFPS, 24.0f),
    Int("ProjStart", &G::ProjStart, 1),
    Int("ProjEnd", &G::ProjEnd, 240),
    Color("ProjBackCol", &G::ProjBackCol, { 234, 234, 234, 255 }),
    Bool("ProjDofEnabled", &G::ProjDofEnabled, false),
    Float("ProjDofDistance", &G::ProjDofDistance, 2.0f),
    Float("ProjDofRange", &G::ProjDofRange, 1.0f),
    Float("ProjDofBlur", &G::ProjDofBlur, 0.05f),
    Bool("ProjEnable3D", &G::ProjEnable3D, true),
    Bool("ProjDepthSort", &G::ProjDepthSort, false),
    Bool("ProjDistanceSort", &G::ProjDistanceSort, false),
    Int("ProjNoise", &G::ProjNoise, 0),
    Int("ProjRenderStyleFill", &G::ProjRenderStyleFill, 0),
    Int("ProjRenderStyleLine", &G::ProjRenderStyleLine, 0),
    Int("ProjRenderStyleLayer", &G::ProjRenderStyleLayer, 0),
    Float("CharWizLineWidth", &G::CharWizLineWidth, 1.0f),
    Bool("TopStatusBar", &G::TopStatusBar, true),
    Bool("BeginnerMode", &G::BeginnerMode, true),
    Bool("UseGorveLibrary", &P::UseGorveLibrary, true),
    Bool("AdvancedStyle", &P::AdvancedStyle, false),
    Text("GorveAppDir", &P::GorveAppDir, "", RULE_PLAIN, DEFAULT_INSTALLATION),
    Text("PreviousExportedMovie", &P::PreviousExportedMovie, "", RULE_READABLE_FILE),
    Text("BatchExportDir", &P::BatchExportDir, ""),
    Credential("YTU", &C::YTU),
    Credential("YTP", &C::YTP),
    Bool("YouTubePrivateUploads", &P::YouTubePrivateUploads, false),
    Credential("SIU", &C::SIU),
    Credential("SIP", &C::SIP),
    Text("PakrelServer", &P::PakrelServer, "", RULE_READ_ONLY, DEFAULT_INSTALLATION),
    Bool("WelcomeScreen", &P::WelcomeScreen, true),
    Bool("AskToCopyAppFiles", &P::AskToCopyAppFiles, true),
    Text("EditableFilesDir", &P::EditableFilesDir, ""),
    // Layer scripts run only when the user turned this on.
    Bool("AllowLayerScripts", &G::AllowLayerScripts, false),
};

// With 5 writable image formats this gives 6, or 7 when the movie library is present. It is
// evaluated when the defaults are set, not when the table is built.
int32_t MovieFormatIndex()
{
    return CountImageWriteFormats() + 1 + (QuickTimeAvailable ? 1 : 0);
}

void SetDefault(const PrefRow& row, const QV_Message& appSettings)
{
    switch (row.type) {
    case PREF_COLOR:
        *static_cast<rgb_color*>(row.variable) = row.color;
        break;
    case PREF_FLOAT:
        *static_cast<float*>(row.variable) = row.real;
        break;
    case PREF_INT:
        *static_cast<int32_t*>(row.variable) = row.computed == DEFAULT_MOVIE_FORMAT ? MovieFormatIndex() : row.integer;
        break;
    case PREF_BOOL:
        *static_cast<bool*>(row.variable) = row.flag;
        break;
    case PREF_TEXT:
    case PREF_CREDENTIAL: {
        QV_String& text = *static_cast<QV_String*>(row.variable);
        // The constant goes in first, so that it remains when the installation's record has no
        // such key.
        text = row.text;
        if (row.computed == DEFAULT_INSTALLATION)
            appSettings.GetStringCopy(row.key, text);
        break;
    }
    }
}

// Lookup results are ignored for ordinary rows: a missing key simply leaves the variable as it
// was. That is why SetPreferenceDefaults has to run before any reading. The record is not const
// because a credential found in it is taken out.
void ReadRow(const PrefRow& row, QV_Message& settings)
{
    switch (row.type) {
    case PREF_COLOR:
        settings.GetColor(row.key, *static_cast<rgb_color*>(row.variable));
        break;
    case PREF_FLOAT:
        settings.FindFloat(row.key, *static_cast<float*>(row.variable));
        break;
    case PREF_INT:
        settings.FindInt(row.key, *static_cast<int32_t*>(row.variable));
        break;
    case PREF_BOOL:
        settings.GetBool(row.key, *static_cast<bool*>(row.variable));
        break;
    case PREF_TEXT:
        settings.GetStringCopy(row.key, *static_cast<QV_String*>(row.variable));
        break;
    case PREF_CREDENTIAL: {
        // Only the old scrambled form is ever found here; the store has the current one.
        QV_String& text = *static_cast<QV_String*>(row.variable);
        // Start-up loads the credential store before the preferences, so a value found here
        // replaces the one from the store, and SaveCredentialStore writes it there at shut-down.
        // The key is removed so that the scrambled text does not remain in the settings and
        // override the store again at the next start.
        if (settings.GetStringCopy(row.key, text)) {
            UnscrambleCredential(text);
            settings.RemoveName(row.key);
        }
        break;
    }
    }

    switch (row.rule) {
    case RULE_QUALITY_FLAGS: {
        int32_t& flags = *static_cast<int32_t*>(row.variable);
        // The mask 0x101 covers bits 0 and 8, and 0x21E covers bits 1 to 4 and 9. The default 1646
        // (0x66E) lacks bit 4 and so becomes 1662 (0x67E). Applying this again changes nothing, so
        // the value is stable over repeated runs.
        flags = (flags & ~0x101) | 0x21E;
        break;
    }
    // WriteRow still stores the value in use at shut-down; it just has no effect on the next
    // start.
    case RULE_OFF_AT_START:
        *static_cast<bool*>(row.variable) = false;
        break;
    // The check runs at every start, so a movie deleted or moved since the last run is forgotten.
    // The emptied path is also what WriteRow stores later, unless a new one has been set by then.
    case RULE_READABLE_FILE: {
        QV_String& path = *static_cast<QV_String*>(row.variable);
        if (!path.IsEmpty() && !Platform::IsReadableRegularFile(path.Buffer()))
            path = "";
        break;
    }
    // Nothing to do while reading; the cases are listed so that the switch names every rule.
    case RULE_PLAIN:
    case RULE_READ_ONLY:
        break;
    }
}

void WriteRow(const PrefRow& row, QV_Message& settings)
{
    // Returning early also leaves any entry already in the record as it is: it is neither updated
    // nor removed.
    if (row.rule == RULE_READ_ONLY)
        return;
    switch (row.type) {
    case PREF_COLOR:
        settings.Set(row.key, *static_cast<const rgb_color*>(row.variable));
        break;
    case PREF_FLOAT:
        settings.Set(row.key, PreferenceFloatText(*static_cast<const float*>(row.variable)));
        break;
    case PREF_INT: {
        // The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes are
        // enough.
        char text[16];
        std::snprintf(text, sizeof text, "%ld", long(*static_cast<const int32_t*>(row.variable)));
        settings.Set(row.key, text);
        break;
    }
    case PREF_BOOL:
        settings.Set(row.key, *static_cast<const bool*>(row.variable));
        break;
    case PREF_TEXT:
        settings.Set(row.key, *static_cast<const QV_String*>(row.variable));
        break;
    case PREF_CREDENTIAL:
        // The credential store keeps these, closed to other users.
        break;
    }
}

} // namespace

QV_String PreferenceFloatText(float value)
{
    // A float has at most 39 digits before the point; with a sign, the point, six decimals and the
    // terminator that stays below 64.
    char text[64];
    // "%f" keeps six decimals, so small values lose precision when stored: the default line width
    // 1/121.5 is written as 0.008230.
    std::snprintf(text, sizeof text, "%f", double(value));
    return QV_String(text);
}

// The Kavo constructor calls this before Startup reads the user's settings. appSettings is the
// installation's record and supplies the defaults marked DEFAULT_INSTALLATION.
void SetPreferenceDefaults(const QV_Message& appSettings)
{
    for (const PrefRow& row : kTable)
        SetDefault(row, appSettings);
}

// Call it after SetPreferenceDefaults, which supplies the values for missing keys, and after
// LoadCredentialStore, whose values an old credential in settings must replace.
void ReadPreferences(QV_Message& settings)
{
    for (const PrefRow& row : kTable)
        ReadRow(row, settings);
}

// Writes a value even when it still equals its default. From then on the stored value wins at each
// start, so a default changed in the table reaches only settings that lack the key. Read-only rows
// and credentials are passed over; the latter need SaveCredentialStore.
void WritePreferences(QV_Message& settings)
{
    for (const PrefRow& row : kTable)
        WriteRow(row, settings);
}
