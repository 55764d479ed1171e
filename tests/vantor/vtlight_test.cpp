/*
 * Checks a light's starting state, which setters report a change, and the position, tables and
 * callbacks it stores. A test builds its own lights on the stack, so nothing carries over to the
 * next test. Within a test the order of calls matters, because Changed() is read between setters
 * and its answer concerns the setter just before it.
 */
#include "vantor/vtlight.h"

#include "tests/vantor/vantor_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::ExpectIdentity;

TEST(VTLightTest, NewLightDefaults)
{
    VTLight light;
    EXPECT_EQ(light.Flags(), 0x2u);
    EXPECT_TRUE(light.On());
    EXPECT_TRUE(light.IsInfinite());
    const VTMaterialColor4& c = light.LightColor();
    EXPECT_EQ(c.Red() + c.Green() + c.Blue() + c.Brightness(), 4.0f);
    EXPECT_EQ(light.ShadowStrength(), 1.0f);
    EXPECT_EQ(light.ShadowMapSize(), 512);
    EXPECT_TRUE(light.IncludeOGL());
    EXPECT_EQ(light.FalloffStart(), 0.0f);
    EXPECT_EQ(light.AttenEnd(), 0.0f);
    ExpectIdentity(light.GetTransform(), "transform");
    ExpectIdentity(light.GetLightView(), "light view");
    EXPECT_FALSE(light.BoundingBox().Initialized());
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(light.IBLColors()[i], 0.0f);
    light.PrepareForDrawing(); // no procs: nothing to call
    light.EndDrawing();
}

TEST(VTLightTest, SettersMarkWhatChanged)
{
    VTLight light;
    light.SetLightColor(1, 0.5f, 0.25f, 1);
    EXPECT_TRUE(light.Changed());
    light.SetFalloffStart(0.0f); // its current value
    // The true left by the colour change must be gone here: storing the value already held counts
    // as no change.
    EXPECT_FALSE(light.Changed());
    light.SetFalloffStart(0.3f);
    EXPECT_TRUE(light.Changed());
    light.SetFalloffEnd(0.0f);
    EXPECT_FALSE(light.Changed());

    // Unlike the falloff, setting the type already held still reports a change; TypeChanged() is
    // what tells whether the type differs.
    light.SetLightType(kInfiniteLight);
    EXPECT_TRUE(light.Changed());
    EXPECT_FALSE(light.TypeChanged());
    light.SetLightType(kSpotLight);
    EXPECT_TRUE(light.TypeChanged());
    EXPECT_TRUE(light.IsSpot());

    struct Setter {
        const char* name;
        void (*apply)(VTLight&);
        bool changes;
    };
    const Setter setters[] = {
        {"AttenStart", [](VTLight& l) { l.SetAttenStart(1); }, true},
        {"AttenEnd", [](VTLight& l) { l.SetAttenEnd(2); }, true},
        {"AttenType", [](VTLight& l) { l.SetAttenType(VTLightAttenType(1)); }, true},
        {"ShadowStrength", [](VTLight& l) { l.SetShadowStrength(0.5f); }, true},
        {"ShadowMapSize", [](VTLight& l) { l.SetShadowMapSize(1024); }, false},
        {"IncludeOGL", [](VTLight& l) { l.SetIncludeOGL(false); }, false},
        {"DistanceRange", [](VTLight& l) { l.SetDistanceRange(1, 10); }, false},
        {"InternalName", [](VTLight& l) { l.SetInternalName("key"); }, false},
    };
    for (const Setter& setter : setters) {
        // A new light for each row keeps one setter's change from showing up in the next row.
        VTLight fresh;
        setter.apply(fresh);
        EXPECT_EQ(fresh.Changed(), setter.changes) << setter.name;
    }
}

TEST(VTLightTest, PositionDirectionTablesAndProcs)
{
    VTLight light;
    float m[4][4];
    MAT_Translate(m, 1, 2, 3);
    light.SetTransform(m);
    VERTEX p = light.GetPosition();
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 3.0f);
    VERTEX d = light.GetDirection();
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
    // A pure translation does not turn the light, so it points along +z; the tolerance admits a z
    // from 0.998 to 1.002.
    EXPECT_NEAR(d.z, 1.0f, 0.002f);
    EXPECT_FALSE(light.Changed());

    float table[27];
    for (int i = 0; i < 27; ++i)
        table[i] = float(i);
    light.SetIBLColors(table);
    // A null table is ignored, so the last entry is still 26 from the table before.
    light.SetIBLColors(nullptr);
    EXPECT_EQ(light.IBLColors()[26], 26.0f);
    light.SetDistanceRange(0.5f, 20);
    EXPECT_EQ(light.DistanceRange()[1], 20.0f);

    struct Calls {
        VTLight* prepared = nullptr;
        VTLight* ended = nullptr;
    } calls;
    // The lambdas capture nothing, so the data pointer is their way to reach calls.
    light.SetPrepareProc([](VTLight* l, void* data) { static_cast<Calls*>(data)->prepared = l; }, &calls);
    light.SetEndProc([](VTLight* l, void* data) { static_cast<Calls*>(data)->ended = l; }, &calls);
    light.PrepareForDrawing();
    EXPECT_EQ(calls.prepared, &light);
    EXPECT_EQ(calls.ended, nullptr);
    light.EndDrawing();
    EXPECT_EQ(calls.ended, &light);

    // The copy carries the values along: z 3 from the translation and entry 5 of the table.
    VTLight copy(light);
    EXPECT_EQ(copy.GetPosition().z, 3.0f);
    EXPECT_EQ(copy.IBLColors()[5], 5.0f);
}

} // namespace
