// Opens the library as a host would, by its absolute path, without linking it.
#include "vantor/vtengine.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <new>

namespace {

// Uses EXPECT because ASSERT cannot return from a function with a result; a null address goes back
// to the caller, which asserts on it.
template <typename Function>
Function Symbol(void* library, const char* name)
{
    void* address = dlsym(library, name);
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<Function>(address);
}

TEST(VantorLoadTest, OpensUsesAndClosesTwice)
{
    for (int round = 0; round < 2; ++round) {
        void* library = dlopen(VANTOR_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        using Method = void (*)(void*);
        using IntMethod = int (*)(void*);
        // Mangled names of the complete-object constructor and destructor (C1, D1). Under this ABI
        // a member function takes its object as first argument, hence the plain function types.
        auto construct = Symbol<Method>(library, "_ZN8VTEngineC1Ev");
        auto initScene = Symbol<IntMethod>(library, "_ZN8VTEngine9InitSceneEv");
        auto destroy = Symbol<Method>(library, "_ZN8VTEngineD1Ev");
        auto current = Symbol<void**>(library, "_ZN7VTScene13mCurrentSceneE");
        ASSERT_TRUE(construct && initScene && destroy && current);

        // Raw storage, since the library's own constructor and destructor must run on it, not ones
        // called from here.
        alignas(VTEngine) unsigned char storage[sizeof(VTEngine)];
        construct(storage);
        EXPECT_EQ(initScene(storage), 0);
        EXPECT_EQ(initScene(storage), 0);
        EXPECT_NE(*current, nullptr);
        destroy(storage);
        // Read before dlclose, as the pointer leads into the library's own data.
        EXPECT_EQ(*current, nullptr);
        EXPECT_EQ(dlclose(library), 0);
    }
}

} // namespace
