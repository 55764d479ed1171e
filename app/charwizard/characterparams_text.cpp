// The record's text form: one message value per persisted field, in the record's order.
#include "app/charwizard/characterparams.h"

#include <variant>

#include "framework/core/records/qv_message.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

using FieldPointer = std::variant<int32_t CharacterParams::*, CharacterRange CharacterParams::*,
                                  KavoDoc* CharacterParams::*, rgb_color CharacterParams::*, float CharacterParams::*,
                                  bool CharacterParams::*, QV_String CharacterParams::*>;

// Ties a key in the message to the member that holds its value. A member pointer names a field
// without naming a record, so one constant table serves any record and both directions. The type
// held in field picks the handler in the visitors below, so a new field of a type already in
// FieldPointer needs just one more row.
struct PresetKey {
    const char* key;
    FieldPointer field;
};

// The order of writing; reading takes the keys in any order.
const PresetKey kPresetKeys[] = {
    {"CharacterType", &CharacterParams::CharacterType},
    {"Scale", &CharacterParams::Scale},
    {"HeadHeight", &CharacterParams::HeadHeight},
    {"TorsoHeight", &CharacterParams::TorsoHeight},
    {"LegLength", &CharacterParams::LegLength},
    {"ArmLength", &CharacterParams::ArmLength},
    {"ShoulderWidth", &CharacterParams::ShoulderWidth},
    {"BellyWidth", &CharacterParams::BellyWidth},
    {"HipWidth", &CharacterParams::HipWidth},
    {"FootLength", &CharacterParams::FootLength},
    {"HandLength", &CharacterParams::HandLength},
    {"PantsType", &CharacterParams::PantsType},
    {"ShirtType", &CharacterParams::ShirtType},
    {"HandDoc", &CharacterParams::HandDoc},
    {"FeetDoc", &CharacterParams::FeetDoc},
    {"ArmWidth", &CharacterParams::ArmWidth},
    {"LegWidth", &CharacterParams::LegWidth},
    {"ArmMuscles", &CharacterParams::ArmMuscles},
    {"LegMuscles", &CharacterParams::LegMuscles},
    {"HeadDoc", &CharacterParams::HeadDoc},
    {"TopHeadScale", &CharacterParams::TopHeadScale},
    {"MiddleHeadScale", &CharacterParams::MiddleHeadScale},
    {"BottomHeadScale", &CharacterParams::BottomHeadScale},
    {"NeckWidth", &CharacterParams::NeckWidth},
    {"FacialHorizontalCorrection", &CharacterParams::FacialHorizontalCorrection},
    {"FacialVerticalCorrection", &CharacterParams::FacialVerticalCorrection},
    {"MouthDoc", &CharacterParams::MouthDoc},
    {"MouthSize", &CharacterParams::MouthSize},
    {"MouthHeight", &CharacterParams::MouthHeight},
    {"EyesDoc", &CharacterParams::EyesDoc},
    {"EyeSize", &CharacterParams::EyeSize},
    {"EyeHeight", &CharacterParams::EyeHeight},
    {"EyeSpacing", &CharacterParams::EyeSpacing},
    {"NoseDoc", &CharacterParams::NoseDoc},
    {"NoseSize", &CharacterParams::NoseSize},
    {"NoseHeight", &CharacterParams::NoseHeight},
    {"HeadPropDoc", &CharacterParams::HeadPropDoc},
    {"HeadPropSize", &CharacterParams::HeadPropSize},
    {"HeadPropHeight", &CharacterParams::HeadPropHeight},
    {"StepsPerSecond", &CharacterParams::StepsPerSecond},
    {"StepDistance", &CharacterParams::StepDistance},
    {"StepHeight", &CharacterParams::StepHeight},
    {"ArmSwing", &CharacterParams::ArmSwing},
    {"TorsoBend", &CharacterParams::TorsoBend},
    {"SkinColor", &CharacterParams::SkinColor},
    {"HairColor", &CharacterParams::HairColor},
    {"LineColor", &CharacterParams::LineColor},
    {"PantsColor", &CharacterParams::PantsColor},
    {"ShirtColor", &CharacterParams::ShirtColor},
    {"LineWidth", &CharacterParams::LineWidth},
    {"RandomizeLineWidth", &CharacterParams::RandomizeLineWidth},
    {"ScaleCompensation", &CharacterParams::ScaleCompensation},
    {"Name", &CharacterParams::Name},
};

// Merges several lambdas into one object with an overloaded call operator, so that std::visit can
// pick a handler by the type of the member pointer. Without the using line, call operators
// inherited from different bases would be ambiguous.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Lets Overloaded{...} deduce its bases from the lambdas in the braces, whose types cannot be
// written out.
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

// Sets the table's keys and no others, so Save can put "PresetName" in the same message
// beforehand; the table's own "Name" is a separate key.
void WriteCharacterPreset(QV_Message& message, const CharacterParams& record)
{
    for (const PresetKey& entry : kPresetKeys) {
        const char* key = entry.key;
        // The two typed handlers win over the auto one because an exact non-template match is
        // preferred. Without them a range or a document pointer would be handed to Set as it is.
        // Integers, colours, floats, bools and strings go to auto.
        std::visit(Overloaded{
                       [&](CharacterRange CharacterParams::*field) { message.Set(key, (record.*field).value); },
                       [&](KavoDoc* CharacterParams::*field) {
                           const KavoDoc* document = record.*field;
                           // A part without a document is written as an empty string, so its key
                           // is still set. The buffer is used within this one statement, which
                           // keeps it valid even if Name() returns a temporary.
                           message.Set(key, document ? document->Name().Buffer() : "");
                       },
                       [&](auto field) { message.Set(key, record.*field); },
                   },
                   entry.field);
    }
}

// Leaves the document pointers as they were: the message has just a name for them, and finding the
// document is not done here. Nothing is returned, so the caller is not told which keys were
// absent.
void ReadCharacterPreset(const QV_Message& message, CharacterParams& record)
{
    for (const PresetKey& entry : kPresetKeys) {
        const char* key = entry.key;
        // There is no auto handler here, so a type added to FieldPointer stops this from compiling
        // until it is given a way to be read.
        std::visit(Overloaded{
                       [&](int32_t CharacterParams::*field) { message.FindInt(key, record.*field); },
                       [&](CharacterRange CharacterParams::*field) { message.FindFloat(key, (record.*field).value); },
                       [&](KavoDoc* CharacterParams::*) {},
                       [&](rgb_color CharacterParams::*field) { message.GetColor(key, record.*field); },
                       [&](float CharacterParams::*field) { message.FindFloat(key, record.*field); },
                       [&](bool CharacterParams::*field) { message.GetBool(key, record.*field); },
                       [&](QV_String CharacterParams::*field) { message.GetStringCopy(key, record.*field); },
                   },
                   entry.field);
    }
}
