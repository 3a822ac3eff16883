#include "tests/host/Lv2Bundle.h"
#include "tests/host/Lv2Instance.h"
#include "tests/host/ParentWindow.h"
#include "tests/support/VirtualDisplay.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>

#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

// The plug-in's LV2 UI in the window of a small host of our own on a virtual X screen,
// loaded from the bundle as hosts load it: the size it takes when the host imposes one
// or sends a scale, what it tells the host through the host's ui:resize, and the size its
// window then has on the screen.
namespace
{
// One X server for the whole program, started when a test first needs it.
const VirtualDisplay& display()
{
    static const VirtualDisplay server;
    return server;
}
} // namespace

using Size = ParentWindow::Size;

// For the tests' messages; found where Size is declared.
static std::ostream& operator<< (std::ostream& out, const Size& size)
{
    return out << size.width << " x " << size.height;
}

class Lv2Ui : public Lv2Bundle
{
protected:
    void SetUp() override
    {
        if (display().name.isEmpty())
        {
            if (VirtualDisplay::isRequired())
                FAIL() << "Xvfb cannot start, and QUILLBRAMBLE_REQUIRE_XVFB says this run needs it";

            GTEST_SKIP() << "Xvfb cannot start here, so there is no X display to open the UI on";
        }

        setenv ("DISPLAY", display().name.toRawUTF8(), 1);
        Lv2Bundle::SetUp();
        if (HasFatalFailure())
            return;

        parent = std::make_unique<ParentWindow> (display().name.toStdString());
        ASSERT_TRUE (parent->isOpen());
        dsp = std::make_unique<Lv2Instance> (world, QUILLBRAMBLE_LV2_URI);
        ASSERT_TRUE (dsp->isRunning());
        openUi();
    }

    void TearDown() override
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);

        dsp.reset();

        if (library != nullptr)
            dlclose (library);

        parent.reset();
        Lv2Bundle::TearDown();
    }

    // The host imposes a size on the UI, as through its window's edges.
    void impose (Size size) { uiResize->ui_resize (ui, size.width, size.height); }

    void sendScale (float scale)
    {
        const LV2_Options_Option options[] {
            { LV2_OPTIONS_INSTANCE, 0, dsp->map (LV2_UI__scaleFactor), sizeof (float), dsp->map (LV2_ATOM__Float), &scale },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        optionsInterface->set (ui, options);
    }

    // The size of the UI's window once the server has it, waiting a little for the
    // plug-in's requests to reach the server if it is not yet `expected`.
    std::optional<Size> windowSize (Size expected)
    {
        auto size = parent->sizeOf (widgetWindow());
        for (auto attempt = 0; attempt < 50 && size != expected; ++attempt)
        {
            idle->idle (ui);
            juce::Thread::sleep (20);
            size = parent->sizeOf (widgetWindow());
        }
        return size;
    }

    // What the UI asked the host for through its ui:resize, in order.
    std::vector<Size> requests;
    // What the host does on each request, after noting it.
    std::function<void()> answer;

private:
    void openUi()
    {
        auto* uis = lilv_plugin_get_uis (plugin);
        ASSERT_EQ (lilv_uis_size (uis), 1u);
        const auto* found = lilv_uis_get (uis, lilv_uis_begin (uis));
        const std::string uiUri = lilv_node_as_uri (lilv_ui_get_uri (found));
        auto* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (found)), nullptr);
        auto* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (found)), nullptr);
        lilv_uis_free (uis);

        library = dlopen (binary, RTLD_NOW);
        lilv_free (binary);
        ASSERT_NE (library, nullptr) << dlerror();

        const auto descriptorOf = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
        ASSERT_NE (descriptorOf, nullptr);
        for (uint32_t i = 0; (descriptor = descriptorOf (i)) != nullptr && uiUri != descriptor->URI; ++i)
        {
        }
        ASSERT_NE (descriptor, nullptr) << "no descriptor for " << uiUri;

        const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, dsp->handle() };
        const LV2_Feature parentWidget { LV2_UI__parent, reinterpret_cast<void*> (parent->id()) };
        const LV2_Feature resizeFeature { LV2_UI__resize, &hostResize };
        const LV2_Feature* const features[] { &dsp->uridMap(), &instanceAccess, &parentWidget, &resizeFeature, nullptr };

        ui = descriptor->instantiate (
            descriptor, QUILLBRAMBLE_LV2_URI, bundle, [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
            this, &widget, features);
        lilv_free (bundle);
        ASSERT_NE (ui, nullptr);

        idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        uiResize = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));
        optionsInterface = static_cast<const LV2_Options_Interface*> (descriptor->extension_data (LV2_OPTIONS__interface));
        ASSERT_NE (idle, nullptr);
        ASSERT_NE (uiResize, nullptr);
        ASSERT_NE (optionsInterface, nullptr);

        ASSERT_FALSE (requests.empty()) << "the UI did not tell the host its size";
        ASSERT_EQ (requests.back(), (Size { 600, 600 }));
    }

    unsigned long widgetWindow() const { return reinterpret_cast<unsigned long> (widget); }

    static int noteRequest (LV2UI_Feature_Handle self, int width, int height)
    {
        auto& host = *static_cast<Lv2Ui*> (self);
        host.requests.push_back ({ width, height });
        if (host.answer)
            host.answer();
        return 0;
    }

    std::unique_ptr<ParentWindow> parent;
    std::unique_ptr<Lv2Instance> dsp;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Resize hostResize { this, noteRequest };
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    const LV2UI_Resize* uiResize = nullptr;
    const LV2_Options_Interface* optionsInterface = nullptr;
};

TEST_F (Lv2Ui, TellsAHostThatImposesASizeTheSquareItTook)
{
    for (const auto imposed : { Size { 0, 0 }, Size { 1, 1 }, Size { 700, 300 }, Size { 300, 700 }, Size { 499, 499 } })
    {
        impose ({ 600, 600 });
        requests.clear();
        impose (imposed);

        ASSERT_EQ (requests.size(), 1u) << "imposed " << imposed;
        const auto taken = requests.back();
        EXPECT_EQ (taken.width, taken.height) << "imposed " << imposed;
        EXPECT_GE (taken.width, 500) << "imposed " << imposed;
        EXPECT_EQ (windowSize (taken), taken) << "imposed " << imposed;
    }

    // A size the editor takes as it is needs no answer.
    requests.clear();
    impose ({ 800, 800 });
    EXPECT_TRUE (requests.empty());
    EXPECT_EQ (windowSize ({ 800, 800 }), (Size { 800, 800 }));
}

TEST_F (Lv2Ui, AHostThatImposesItsSizeAgainInAnswerIsToldOnce)
{
    requests.clear();
    answer = [this] { impose ({ 700, 300 }); };
    impose ({ 700, 300 });

    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests.back(), (Size { 700, 700 }));
    EXPECT_EQ (windowSize ({ 700, 700 }), (Size { 700, 700 }));
}

TEST_F (Lv2Ui, IgnoresAScaleThatIsNotAFinitePositiveNumberAndBoundsTheOthers)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // clang-format off
    struct Case { float scale; Size window; };
    const Case cases[] {
        { 0.0f, { 600, 600 } }, { nan, { 600, 600 } }, { inf, { 600, 600 } }, { -inf, { 600, 600 } },
        { -1.0f, { 600, 600 } }, { 2.0f, { 1200, 1200 } }, { 1e30f, { 4800, 4800 } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        requests.clear();
        sendScale (c.scale);
        ASSERT_FALSE (requests.empty()) << c.scale;
        EXPECT_EQ (requests.back(), c.window) << c.scale;
        EXPECT_EQ (windowSize (c.window), c.window) << c.scale;

        requests.clear();
        sendScale (1.0f);
        ASSERT_FALSE (requests.empty()) << "back at 1 from " << c.scale;
        EXPECT_EQ (requests.back(), (Size { 600, 600 })) << "back at 1 from " << c.scale;
        EXPECT_EQ (windowSize ({ 600, 600 }), (Size { 600, 600 })) << "back at 1 from " << c.scale;
    }
}
