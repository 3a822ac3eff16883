// What Quillbramble's built LV2 bundle costs beside a plain stereo delay, Debian's mda
// Delay (package mda-lv2), both loaded and run by JUCE's LV2 hosting, so that the
// host's own work around each block is the same for both. Every configuration
// processes the same stereo noise in blocks of 512 frames; only the processBlock calls
// are timed. The configurations take turns, one run each per round with a run of mda
// Delay between any two, so that whatever the machine does meanwhile falls on all of
// them alike; each run is set against the mda Delay runs on either side of it, at
// 48 kHz, and the median of those ratios over the rounds is the configuration's.
//
//     delay_comparison [rounds [seconds]]         15 rounds of 60 s of audio by default
//     delay_comparison sweep [rounds [seconds]]   every setting of the sweep: 11 rounds of 20 s
//
// The sweep runs each head count at every heads' offset from -0.75 to 0.75, buffer size
// 0.1, 1 and 3.9 s and head ratio 1 and 1.5, and frozen and at 96 kHz at the defaults, and
// says for each head count which setting costs most and how that compares with the
// defaults (offset 0, 1 s, ratio 1).
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr int channels = 2;
// Long enough for the read pointer to settle at a buffer of 3.9 s from its start at 2 s.
constexpr double warmUpSeconds = 5.0;
const juce::String mdaDelayUri = "http://drobilla.net/plugins/mda/Delay";

struct Configuration
{
    std::string name;
    juce::String uri;
    double rate;
    std::vector<std::pair<const char*, float>> settings; // parameter id, plain value
    int heads = 0; // Quillbramble's head count; 0 for mda Delay
    std::string setting {}; // the sweep's setting, the same for every head count
};

// Stereo noise, a different stream on each channel, the same for every configuration
// at one rate; whole blocks of it.
juce::AudioBuffer<float> noise (double rate, double seconds)
{
    const auto blocks = std::max (1, juce::roundToInt (seconds * rate / blockSize));
    juce::AudioBuffer<float> buffer (channels, blocks * blockSize);
    juce::Random random (2024);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    return buffer;
}

// The seconds spent in processBlock while `frames` frames of `input` go through.
double secondsToProcess (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int frames)
{
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    std::chrono::steady_clock::duration spent {};

    for (int start = 0; start + blockSize <= frames; start += blockSize)
    {
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, input, c, start, blockSize);

        const auto before = std::chrono::steady_clock::now();
        plugin.processBlock (block, midi);
        spent += std::chrono::steady_clock::now() - before;
        midi.clear();
    }

    return std::chrono::duration<double> (spent).count();
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// The hosted parameter with this id: JUCE's LV2 hosting names a parameter by its
// property's URI, which ends in the plug-in's own id.
juce::AudioProcessorParameter* parameterWithId (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    for (auto* parameter : plugin.getParameters())
    {
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
        {
            const auto hostId = hosted->getParameterID();
            if (hostId == id || hostId.endsWith (":" + id) || hostId.endsWith ("#" + id) || hostId.endsWith ("/" + id))
                return parameter;
        }
    }

    return nullptr;
}

// The folders JUCE's LV2 hosting does not search of itself: our bundle's and whatever
// LV2_PATH names.
juce::FileSearchPath extraLv2Folders (const juce::File& ourBundle)
{
    juce::FileSearchPath folders;
    folders.add (ourBundle.getParentDirectory());

    if (const auto* path = std::getenv ("LV2_PATH"))
        for (const auto& folder : juce::StringArray::fromTokens (path, ":", ""))
            if (folder.isNotEmpty())
                folders.add (juce::File (folder));

    folders.removeNonExistentPaths();
    folders.removeRedundantPaths();
    return folders;
}

// Another bundle that declares our URI (an installed copy in ~/.lv2, say) would stand
// beside the build's in the LV2 world, and which of the two is run is not ours to say.
std::optional<juce::File> otherBundleDeclaring (const juce::String& uri, const juce::FileSearchPath& folders,
                                                const juce::File& ourBundle)
{
    for (int f = 0; f < folders.getNumPaths(); ++f)
        for (const auto& bundle : folders[f].findChildFiles (juce::File::findDirectories, false))
            if (bundle != ourBundle
                && bundle.getChildFile ("manifest.ttl").loadFileAsString().contains ("<" + uri + ">"))
                return bundle;

    return std::nullopt;
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::LV2PluginFormat& format, const Configuration& configuration)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, configuration.uri);

    if (types.size() != 1)
    {
        std::fprintf (stderr, "delay_comparison: found %d plug-ins with the URI %s\n", types.size(), configuration.uri.toRawUTF8());
        return {};
    }

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], configuration.rate, blockSize, error);

    if (plugin == nullptr)
    {
        std::fprintf (stderr, "delay_comparison: %s did not load: %s\n", configuration.name.c_str(), error.toRawUTF8());
        return {};
    }

    plugin->enableAllBuses();
    plugin->prepareToPlay (configuration.rate, blockSize);

    if (plugin->getTotalNumInputChannels() != channels || plugin->getTotalNumOutputChannels() != channels)
    {
        std::fprintf (stderr, "delay_comparison: %s is not stereo in and out (%d in, %d out)\n", configuration.name.c_str(),
                      plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        return {};
    }

    // Set after prepareToPlay, which makes JUCE's LV2 hosting instantiate the plug-in
    // anew; the values reach the plug-in in the first block it runs.
    for (const auto& [id, value] : configuration.settings)
    {
        auto* parameter = parameterWithId (*plugin, id);

        if (parameter == nullptr)
        {
            std::fprintf (stderr, "delay_comparison: %s has no parameter %s; its parameters:\n", configuration.name.c_str(), id);
            for (auto* p : plugin->getParameters())
                if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                    std::fprintf (stderr, "  %s\n", hosted->getParameterID().toRawUTF8());
            return {};
        }

        parameter->setValueNotifyingHost (parameter->getValueForText (juce::String (value)));
    }

    return plugin;
}

struct Arguments
{
    bool sweep = false;
    int rounds = 15;
    double seconds = 60.0;
};

std::optional<Arguments> parse (int argc, char** argv)
{
    Arguments arguments;
    int next = 1;

    if (argc > 1 && juce::String (argv[1]) == "sweep")
    {
        arguments = { true, 11, 20.0 };
        next = 2;
    }

    if (argc > next + 2)
        return std::nullopt;

    if (argc > next)
    {
        arguments.rounds = juce::String (argv[next]).getIntValue();
        if (arguments.rounds < 1 || ! juce::String (argv[next]).containsOnly ("0123456789"))
            return std::nullopt;
    }

    if (argc > next + 1)
    {
        arguments.seconds = juce::String (argv[next + 1]).getDoubleValue();
        if (! (arguments.seconds > 0.0) || ! juce::String (argv[next + 1]).containsOnly ("0123456789."))
            return std::nullopt;
    }

    return arguments;
}

std::string headsName (int heads)
{
    return std::to_string (heads) + (heads == 1 ? " head" : " heads");
}

// The configurations the plain comparison runs: the defaults for each head count, and
// four heads at ratio 1.5 and at 96 kHz.
std::vector<Configuration> comparison (const juce::String& ourUri)
{
    std::vector<Configuration> list { { "mda Delay", mdaDelayUri, 48000.0, {} } };
    for (int heads = 1; heads <= 4; ++heads)
        list.push_back ({ "Quillbramble, " + headsName (heads), ourUri, 48000.0, { { "nb_head", static_cast<float> (heads) } }, heads });
    list.push_back ({ "Quillbramble, 4 heads, head ratio 1.5", ourUri, 48000.0, { { "nb_head", 4.0f }, { "head_ratio", 1.5f } }, 4 });
    list.push_back ({ "Quillbramble, 4 heads, 96 kHz", ourUri, 96000.0, { { "nb_head", 4.0f } }, 4 });
    return list;
}

std::string settingName (float offset, float buffer, float ratio)
{
    char name[64];
    std::snprintf (name, sizeof name, "offset %+.2f, %.1f s, ratio %.1f", static_cast<double> (offset), static_cast<double> (buffer),
                   static_cast<double> (ratio));
    return name;
}

const std::string defaultSetting = settingName (0.0f, 1.0f, 1.0f);

// The sweep's configurations: every head count at every setting.
std::vector<Configuration> sweep (const juce::String& ourUri)
{
    std::vector<Configuration> list { { "mda Delay", mdaDelayUri, 48000.0, {} } };
    for (int heads = 1; heads <= 4; ++heads)
    {
        const auto count = static_cast<float> (heads);
        for (const auto ratio : { 1.0f, 1.5f })
            for (const auto buffer : { 0.1f, 1.0f, 3.9f })
                for (int step = -3; step <= 3; ++step)
                {
                    const auto offset = 0.25f * static_cast<float> (step);
                    const auto setting = settingName (offset, buffer, ratio);
                    list.push_back ({ headsName (heads) + ", " + setting, ourUri, 48000.0, { { "nb_head", count }, { "read_offset", offset }, { "buffer_size", buffer }, { "head_ratio", ratio } }, heads, setting });
                }
        list.push_back ({ headsName (heads) + ", frozen", ourUri, 48000.0, { { "nb_head", count }, { "feedback", 1.0f } }, heads, "frozen" });
        list.push_back ({ headsName (heads) + ", 96 kHz", ourUri, 96000.0, { { "nb_head", count } }, heads, "96 kHz" });
    }
    return list;
}

// For each head count, the defaults' cost and the dearest setting's, per frame, as ratios
// to mda Delay, against the targets; and whether three heads cost no more than four at
// any setting.
bool summarise (const std::vector<Configuration>& configurations, const std::vector<double>& ratio)
{
    auto met = true;
    std::printf ("\nPer frame (a 96 kHz frame against a 48 kHz one of mda Delay):\n%-8s %10s   %-36s %10s %12s\n", "heads", "defaults", "dearest setting", "× mda", "× defaults");
    for (int heads = 1; heads <= 4; ++heads)
    {
        double atDefaults = 0.0, worst = 0.0;
        std::string dearest;
        for (size_t c = 0; c < configurations.size(); ++c)
        {
            if (configurations[c].heads != heads)
                continue;
            // Per frame: a 96 kHz run processes twice the frames of mda Delay's.
            const auto perFrame = ratio[c] * 48000.0 / configurations[c].rate;
            if (configurations[c].setting == defaultSetting)
                atDefaults = perFrame;
            if (perFrame > worst)
                worst = perFrame, dearest = configurations[c].setting;
        }
        std::printf ("%-8d %9.2f×   %-36s %9.2f× %11.2f×\n", heads, atDefaults, dearest.c_str(), worst, worst / atDefaults);
        if (heads == 1 || heads == 4)
        {
            const auto target = heads == 1 ? 3.0 : 6.0;
            met = met && worst <= target;
            std::printf ("         at every setting ≤ %g× mda Delay: %s\n", target, worst <= target ? "met" : "not met");
        }
    }

    std::vector<std::string> dearer;
    for (size_t three = 0; three < configurations.size(); ++three)
        for (size_t four = 0; four < configurations.size(); ++four)
            if (configurations[three].heads == 3 && configurations[four].heads == 4
                && configurations[three].setting == configurations[four].setting && ratio[three] > ratio[four])
                dearer.push_back (configurations[three].setting);
    std::printf ("three heads no dearer than four: %s", dearer.empty() ? "met\n" : "not met at");
    for (const auto& setting : dearer)
        std::printf (" [%s]", setting.c_str());
    std::printf ("%s", dearer.empty() ? "" : "\n");
    return met && dearer.empty();
}

void printTarget (const char* name, double ratio, double target)
{
    std::printf ("%s: %.2f× mda Delay, target ≤ %g×: %s\n", name, ratio, target, ratio <= target ? "met" : "not met");
}
} // namespace

int main (int argc, char** argv)
{
    const auto arguments = parse (argc, argv);

    if (! arguments)
    {
        std::fprintf (stderr, "usage: delay_comparison [sweep] [rounds [seconds]]   (15 rounds of 60 s of audio by default;\n"
                              "       the sweep, 11 rounds of 20 s)\n");
        return 2;
    }

    // No display is needed, and none is to be used.
    setenv ("DISPLAY", ":-1", 0);
    const juce::ScopedJuceInitialiser_GUI juce;
    // As an audio thread runs, JUCE's own player among them: subnormals flushed.
    const juce::ScopedNoDenormals noDenormals;

    const juce::File ourBundle (QUILLBRAMBLE_LV2_BUNDLE);
    const juce::String ourUri (QUILLBRAMBLE_LV2_URI);

    if (! ourBundle.getChildFile ("manifest.ttl").existsAsFile())
    {
        std::fprintf (stderr, "delay_comparison: %s is missing: build the target Quillbramble_LV2\n",
                      ourBundle.getFullPathName().toRawUTF8());
        return 1;
    }

    juce::LV2PluginFormat format;
    const auto extraFolders = extraLv2Folders (ourBundle);
    auto folders = format.getDefaultLocationsToSearch();
    folders.addPath (extraFolders);
    folders.removeNonExistentPaths();

    if (const auto other = otherBundleDeclaring (ourUri, folders, ourBundle))
    {
        std::fprintf (stderr, "delay_comparison: %s also declares %s; move it out of the LV2 folders to measure this build's bundle\n",
                      other->getFullPathName().toRawUTF8(), ourUri.toRawUTF8());
        return 1;
    }

    format.searchPathsForPlugins (extraFolders, false, false);

    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, mdaDelayUri);

        if (found.isEmpty())
        {
            std::fprintf (stderr,
                          "delay_comparison: mda Delay (%s) is not installed; it is in Debian's package mda-lv2:\n"
                          "    apt-get install mda-lv2\n"
                          "(LV2 folders searched: %s)\n",
                          mdaDelayUri.toRawUTF8(), folders.toString().toRawUTF8());
            return 1;
        }
    }

    const auto configurations = arguments->sweep ? sweep (ourUri) : comparison (ourUri);

    const auto noise48 = noise (48000.0, arguments->seconds);
    const auto noise96 = noise (96000.0, arguments->seconds);
    const auto inputFor = [&] (const Configuration& c) -> const juce::AudioBuffer<float>& { return c.rate > 48000.0 ? noise96 : noise48; };

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;

    for (const auto& configuration : configurations)
    {
        auto plugin = load (format, configuration);
        if (plugin == nullptr)
            return 1;

        // The first second, untimed: the parameters arrive and whatever the plug-in
        // does on its first blocks is done.
        const auto& input = inputFor (configuration);
        secondsToProcess (*plugin, input, std::min (input.getNumSamples(), juce::roundToInt (warmUpSeconds * configuration.rate)));
        plugins.push_back (std::move (plugin));
    }

    // Each configuration's run is set against the mda Delay runs just before and just
    // after it: the machine's speed drifts over a round, far less over two runs.
    std::vector<std::vector<double>> milliseconds (configurations.size()), ratios (configurations.size());
    const auto runOf = [&] (size_t c) {
        const auto& input = inputFor (configurations[c]);
        const auto ms = 1000.0 * secondsToProcess (*plugins[c], input, input.getNumSamples());
        milliseconds[c].push_back (ms);
        return ms;
    };

    for (int round = 0; round < arguments->rounds; ++round)
    {
        auto before = runOf (0);
        for (size_t c = 1; c < configurations.size(); ++c)
        {
            const auto ms = runOf (c);
            const auto after = runOf (0);
            ratios[c].push_back (ms / (0.5 * (before + after)));
            before = after;
        }
    }
    ratios[0].push_back (1.0);

    for (auto& plugin : plugins)
        plugin->releaseResources();

    const auto audioSeconds = static_cast<double> (noise48.getNumSamples()) / 48000.0;
    std::printf ("Milliseconds in processBlock for %g s of stereo noise at 48 kHz (the 96 kHz row: as long at 96 kHz),\n"
                 "in blocks of %d frames through JUCE's LV2 hosting; the median of %d interleaved rounds,\n"
                 "the lowest and the highest beside it. The ratio is the median over the rounds of each run's\n"
                 "time to the mean of the mda Delay runs just before and after it.\n\n",
                 audioSeconds, blockSize, arguments->rounds);
    std::printf ("%-48s %12s %15s   %s\n", "configuration", "median ms", "× mda Delay", "lowest–highest ms");

    std::vector<double> ratio;
    for (size_t c = 0; c < configurations.size(); ++c)
    {
        const auto [lowest, highest] = std::minmax_element (milliseconds[c].begin(), milliseconds[c].end());
        ratio.push_back (median (ratios[c]));
        std::printf ("%-48s %12.1f %13.2f×   %.1f–%.1f\n", configurations[c].name.c_str(), median (milliseconds[c]), ratio.back(),
                     *lowest, *highest);
    }

    if (arguments->sweep)
        return summarise (configurations, ratio) ? 0 : 4;

    std::printf ("\n");
    printTarget ("1 head", ratio[1], 3.0);
    printTarget ("4 heads", ratio[4], 6.0);
    return 0;
}
