// The collectors installed for collected script objects: delete through the virtual
// destructor, or free a value record's memory; a box holding null is left alone.
#include "scripting/gui/scriptcollectors.h"

#include "framework/core/values/rgb_color.h"

#include <gtest/gtest.h>

#include <lua.hpp>

namespace {

struct Base {
    virtual ~Base() = default;
};

struct Derived : Base {
    explicit Derived(bool* destroyed) : fDestroyed(destroyed) {}
    ~Derived() override { *fDestroyed = true; }
    bool* fDestroyed;
};

// A box as tolua++ makes it, alone on the stack as the collector finds it.
class CollectedBox : public ::testing::Test {
protected:
    void SetUp() override { fInterpreter = luaL_newstate(); }
    void TearDown() override { lua_close(fInterpreter); }

    void Box(void* object)
    {
        lua_settop(fInterpreter, 0);
        *static_cast<void**>(lua_newuserdata(fInterpreter, sizeof(void*))) = object;
    }

    lua_State* fInterpreter = nullptr;
};

TEST_F(CollectedBox, DeleteScriptObjectRunsTheDerivedDestructorThroughTheBase)
{
    bool destroyed = false;
    Box(static_cast<Base*>(new Derived(&destroyed)));
    EXPECT_EQ(DeleteScriptObject<Base>(fInterpreter), 0);
    EXPECT_TRUE(destroyed);

    Box(nullptr);
    EXPECT_EQ(DeleteScriptObject<Base>(fInterpreter), 0);
}

TEST_F(CollectedBox, FreeScriptRecordFreesTheRecordsMemory)
{
    // The sanitizer reports the record as a leak unless it is freed, and a mismatched free.
    Box(new rgb_color { 1, 2, 3, 4 });
    EXPECT_EQ(FreeScriptRecord<rgb_color>(fInterpreter), 0);

    Box(nullptr);
    EXPECT_EQ(FreeScriptRecord<rgb_color>(fInterpreter), 0);
}

} // namespace
