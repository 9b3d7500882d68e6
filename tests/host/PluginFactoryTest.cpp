// The module as a host first sees it: load the built .so, enter the module and
// read the factory's own description of its two classes.

#include "pluginterfaces/base/ipluginbase.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace
{
using ModuleEntry = bool (*) (void*);
using ModuleExit = bool (*)();
using GetFactory = Steinberg::IPluginFactory* (*) ();

// Renders the 16 bytes of a class id as 32 upper-case hex digits, high half first, so an id
// compares as one string; a byte 0xAB gives digits[10] then digits[11], that is "AB".
std::string hexOf (const Steinberg::TUID id)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        // TUID holds plain chars, which may be signed; the cast stops a byte above 127 from
        // shifting as a negative number and indexing outside the digits.
        const auto byte = static_cast<unsigned char> (id[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

class PluginFactoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW binds every symbol at load, so an unresolved one fails here with dlerror's text
        // instead of at a later call.
        module = ::dlopen (QUORELLE_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (module, nullptr) << ::dlerror();
        auto entry = reinterpret_cast<ModuleEntry> (::dlsym (module, "ModuleEntry"));
        ASSERT_NE (entry, nullptr);
        // The module is entered with its own handle before the factory is asked for, in the order
        // a host uses.
        ASSERT_TRUE (entry (module));
        auto getFactory = reinterpret_cast<GetFactory> (::dlsym (module, "GetPluginFactory"));
        ASSERT_NE (getFactory, nullptr);
        factory = getFactory();
        ASSERT_NE (factory, nullptr);
    }

    // Runs even when an ASSERT in SetUp stopped early, so each step checks for null; the factory
    // is released before ModuleExit and dlclose because its code lives in the module.
    void TearDown() override
    {
        if (factory != nullptr)
            factory->release();
        if (module != nullptr)
        {
            auto exit = reinterpret_cast<ModuleExit> (::dlsym (module, "ModuleExit"));
            EXPECT_NE (exit, nullptr);
            if (exit != nullptr)
            {
                EXPECT_TRUE (exit());
            }
            ::dlclose (module);
        }
    }

    void* module = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
};
} // namespace

TEST_F (PluginFactoryTest, FactoryInfo)
{
    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "MIRAVOLTEKS");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);
}

TEST_F (PluginFactoryTest, BothClassesWithTheirIdsNamesAndCategories)
{
    // IPluginFactory2 adds the per-class category, version and SDK fields; the reference that
    // queryInterface takes is released at the end of the test.
    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);
    ASSERT_NE (factory2, nullptr);
    ASSERT_EQ (factory2->countClasses(), 2);

    struct Expected
    {
        const char* id;
        const char* category;
    };
    const Expected expected[] = { { "ABCDEF019182FAEB4D76746B51726C31", "Audio Module Class" },
                                  { "ABCDEF011234ABCD4D76746B51726C31", "Component Controller Class" } };
    // Index 0 is expected to be the audio processor class and index 1 the controller, in the order
    // of the table above.
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        Steinberg::PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);
        EXPECT_EQ (hexOf (info.cid), expected[i].id);
        EXPECT_STREQ (info.category, expected[i].category);
        EXPECT_STREQ (info.name, "Quorelle");
        EXPECT_STREQ (info.vendor, "MIRAVOLTEKS");
        EXPECT_STREQ (info.version, "1.0.0");
        EXPECT_STREQ (info.sdkVersion, "VST 3.7.2");
        EXPECT_STREQ (info.subCategories, "Instrument|Synth");
        EXPECT_EQ (info.cardinality, Steinberg::PClassInfo::kManyInstances);
        // JUCE marks both classes as supporting the simple mode (Vst::kSimpleModeSupported).
        EXPECT_EQ (info.classFlags, 2u);
    }
    factory2->release();
}
