// The SVG reader. expat reads the markup in one call over the whole file and expands entity
// references as XML defines them; the handlers keep the states. Every open element records
// whether its start pushed a state, so only those ends pop one, whatever defs skipped.
#include "lib_kavo/import/svgreader.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/text/qv_string.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/import/svgpath.h"
#include "lib_kavo/import/svgshapes.h"
#include "lib_kavo/import/svgstate.h"
#include "lib_kavo/import/svgstyle.h"

namespace {

// Pairs past the 128th on one element are dropped, style and geometry alike.
constexpr size_t kMostAttributes = 128;
// Report passes a fraction on only when it has grown by more than this: after 0.10 the next one
// sent lies above 0.12.
constexpr float kProgressStep = 0.02f;
// 16,777,216 bytes, the most one Read is asked for, so the count fits Read's int32_t. If each read
// is filled, 40,000,000 bytes take two full chunks and one of 6,445,568.
constexpr int32_t kReadChunk = 1 << 24;

// ELEMENT_OTHER draws nothing and pushes no state, but its children are still read: a rect inside
// an unlisted element is drawn in the state around that element.
enum ElementKind {
    ELEMENT_OTHER,
    ELEMENT_GROUP,
    ELEMENT_PATH,
    ELEMENT_RECT,
    ELEMENT_CIRCLE,
    ELEMENT_ELLIPSE,
    ELEMENT_LINE,
    ELEMENT_POLYLINE,
    ELEMENT_POLYGON,
    ELEMENT_DEFS
};

struct ElementName {
    const char* name;
    ElementKind kind;
};

const ElementName kElements[] = {
    {"g", ELEMENT_GROUP},           {"path", ELEMENT_PATH},         {"rect", ELEMENT_RECT},
    {"circle", ELEMENT_CIRCLE},     {"ellipse", ELEMENT_ELLIPSE},   {"line", ELEMENT_LINE},
    {"polyline", ELEMENT_POLYLINE}, {"polygon", ELEMENT_POLYGON},   {"defs", ELEMENT_DEFS},
};

// The match is exact and case-sensitive, so "Rect" yields ELEMENT_OTHER.
ElementKind KindOf(std::string_view name)
{
    for (const ElementName& element : kElements) {
        if (name == element.name)
            return element.kind;
    }
    return ELEMENT_OTHER;
}

// Start and End run inside XML_Parse and draw curves at once, while fDrawing only collects the
// shape requests; Finish turns these into shapes and must wait until parsing is over.
class SvgParser {
public:
    SvgParser(XML_Parser parser, size_t length, ShapeBuildOptions* options, SvgProgressCallback progress,
              const SvgElementObserver& observer)
        : fParser(parser), fDrawing{options, {}}, fLength(length), fProgress(progress), fObserver(observer)
    {
    }

    // Makes the shapes the elements asked for.
    void Finish() { SvgMakeShapes(fDrawing); }

    void Report();
    void Start(const char* name, const char** attributes);
    void End(const char* name);

private:
    void ReadElement(ElementKind kind, const SvgAttributeList& attributes);

    XML_Parser fParser;
    SvgStateStack fStates;
    bool fInPath = false;
    bool fInDefs = false;
    // One entry per open element: whether its start pushed a state.
    std::vector<bool> fPushed;
    SvgDrawing fDrawing;
    size_t fLength;
    SvgProgressCallback fProgress;
    // Below zero until the first report, which makes that one go out whatever its fraction.
    float fReported = -1.0f;
    // Held by reference, so the observer must outlive the parser; SvgReadText's default argument
    // does, as it lives until that call returns.
    const SvgElementObserver& fObserver;
};

void SvgParser::Report()
{
    if (!fProgress)
        return;
    // Bytes, the same unit as fLength. A position of zero or below counts as fraction 0, which
    // covers the report made before parsing starts.
    const XML_Index at = XML_GetCurrentByteIndex(fParser);
    // Divided in double because a float holds whole numbers exactly only up to 16,777,216, well
    // below the largest size accepted.
    const float fraction =
        fLength > 0 && at > 0 ? static_cast<float>(static_cast<double>(at) / static_cast<double>(fLength)) : 0.0f;
    if (fReported >= 0.0f && fraction <= fReported + kProgressStep)
        return;
    fReported = fraction;
    fProgress(false, fraction);
}

void SvgParser::Start(const char* name, const char** attributeText)
{
    Report();
    // While fInDefs is set, each start counts as ELEMENT_OTHER, so it draws nothing and pushes no
    // state.
    const ElementKind kind = fInDefs ? ELEMENT_OTHER : KindOf(name);
    bool pushed = false;
    if (kind == ELEMENT_DEFS) {
        fInDefs = true;
    } else if (kind != ELEMENT_OTHER && !(kind == ELEMENT_PATH && fInPath)) {
        SvgAttributeList attributes;
        // expat hands over names and values in turn, ended by a null: name, value, name, value,
        // null. Hence the step of two.
        for (size_t i = 0; attributeText[i] && attributeText[i + 1] && attributes.size() < kMostAttributes; i += 2)
            attributes.push_back({attributeText[i], attributeText[i + 1]});
        // The copy takes the element's own style, so siblings never see it. Push must come before
        // ReadElement, which works on the current state.
        fStates.Push();
        ReadElement(kind, attributes);
        // Runs before the pop below; afterwards Current would be the parent's state again.
        if (fObserver)
            fObserver(name, fStates.Current());
        // Only a group keeps its state for its children, until its end tag. The drawing elements
        // are finished here, so theirs goes at once.
        if (kind == ELEMENT_GROUP)
            pushed = true;
        else
            fStates.Pop();
        if (kind == ELEMENT_PATH)
            fInPath = true;
    }
    // Pushed for each start, skipped elements included, because End takes one entry off per end
    // tag; a missing entry would make a later end pop the wrong state.
    fPushed.push_back(pushed);
}

void SvgParser::End(const char* name)
{
    Report();
    const ElementKind kind = KindOf(name);
    if (kind == ELEMENT_PATH)
        fInPath = false;
    else if (kind == ELEMENT_DEFS)
        fInDefs = false;
    if (!fPushed.empty()) {
        if (fPushed.back())
            fStates.Pop();
        fPushed.pop_back();
    }
}

// Works on the state Start has just pushed. Each reader applies the style attributes to it itself,
// so nothing needs to be applied beforehand.
void SvgParser::ReadElement(ElementKind kind, const SvgAttributeList& attributes)
{
    SvgGraphicState& state = fStates.Current();
    switch (kind) {
    case ELEMENT_GROUP:
        SvgApplyAttributes(state, attributes);
        break;
    case ELEMENT_PATH:
        SvgReadPath(fDrawing, state, attributes);
        break;
    case ELEMENT_RECT:
        SvgReadRect(fDrawing, state, attributes);
        break;
    case ELEMENT_CIRCLE:
        SvgReadCircle(fDrawing, state, attributes);
        break;
    case ELEMENT_ELLIPSE:
        SvgReadEllipse(fDrawing, state, attributes);
        break;
    case ELEMENT_LINE:
        SvgReadLine(fDrawing, state, attributes);
        break;
    case ELEMENT_POLYLINE:
    case ELEMENT_POLYGON:
        SvgReadPoints(fDrawing, state, attributes, kind == ELEMENT_POLYGON);
        break;
    default:
        break;
    }
}

// data is the SvgParser given to XML_SetUserData, a local of SvgReadText that lives through the
// whole XML_Parse call.
void XMLCALL StartHandler(void* data, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<SvgParser*>(data)->Start(name, attributes);
}

void XMLCALL EndHandler(void* data, const XML_Char* name)
{
    static_cast<SvgParser*>(data)->End(name);
}

// A message too long for the buffer is cut by snprintf, still terminated.
void SetFailure(QV_String& failure, const char* message, unsigned long line)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s, line %lu", message ? message : "unknown error", line);
    failure.Set(text);
}

} // namespace

bool SvgReadText(const char* text, size_t length, ShapeBuildOptions* options, SvgProgressCallback progress,
                 QV_String& failure, const SvgElementObserver& observer)
{
    // Tested here too, as callers may come with their own text. The limit, 268,435,456, also keeps
    // the cast of length to int below in range.
    if (length > static_cast<size_t>(kSvgLargestFile)) {
        failure.Set("larger than 256 MB");
        return false;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        failure.Set("out of memory");
        return false;
    }
    // Parameter entities and external DTDs stay unread; without an external entity handler no
    // external entity is loaded either.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // The clean-up walks the whole mesh: it runs once, after the last element.
    K_Mesh* mesh = options->fMesh;
    const bool cleanup = mesh->fAutoCleanup;
    mesh->fAutoCleanup = false;
    SvgParser reader(parser, length, options, progress, observer);
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, StartHandler, EndHandler);
    reader.Report();
    // XML_TRUE marks the text as complete, so an element left open, or an empty text, is an error
    // rather than a wait for more.
    const bool parsed = XML_Parse(parser, text, static_cast<int>(length), XML_TRUE) == XML_STATUS_OK;
    // The error code and line live in the parser, so they are read before it is freed.
    if (!parsed)
        SetFailure(failure, XML_ErrorString(XML_GetErrorCode(parser)),
                   static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)));
    XML_ParserFree(parser);
    // Also runs after a failed parse, for the elements drawn by then. The requests hold curve
    // indices, so the shapes are made before RemoveInvalidElements may take elements out.
    reader.Finish();
    mesh->fAutoCleanup = cleanup;
    mesh->RemoveInvalidElements();
    return parsed;
}

bool ImportSvgFile(QV_IoStream& stream, int64_t fileSize, ShapeBuildOptions* options, SvgProgressCallback progress,
                   QV_String& failure)
{
    if (fileSize > kSvgLargestFile) {
        failure.Set("larger than 256 MB");
        return false;
    }
    // A negative size counts as zero and leads to an empty text.
    std::string text(static_cast<size_t>(std::max<int64_t>(fileSize, 0)), '\0');
    size_t filled = 0;
    while (filled < text.size()) {
        const int32_t wanted = static_cast<int32_t>(std::min<size_t>(text.size() - filled, kReadChunk));
        // Read may return fewer bytes than wanted; the loop goes on from filled until the text is
        // full or a read brings nothing.
        const int32_t got = stream.Read(&text[filled], wanted);
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    // When the stream ends early, this cuts off the unfilled zero bytes, which would otherwise
    // reach expat as content.
    text.resize(filled);
    return SvgReadText(text.data(), text.size(), options, progress, failure);
}
