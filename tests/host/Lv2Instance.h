#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The built LV2 plug-in run by a small host of our own on Debian's lilv, which talks
// to it as hosts such as jalv and Ardour do: it sends patch:Set and patch:Get messages
// on the plug-in's atom input, reads the patch:Set messages the plug-in sends on its
// atom output, and saves and restores states and presets through lilv.
class Lv2Instance
{
public:
    static constexpr int blockSize = 256;

    // How the host gives its largest block: an atom:Int of 4 bytes, as the specification
    // has it, or of another size, as some hosts give it (Audacity 3.2: 8).
    enum class BlockLengthInt : std::uint32_t
    {
        ofFourBytes = 4,
        ofEightBytes = 8,
        ofTwoBytes = 2
    };

    // `world` has the bundle loaded; `pluginUri` names the plug-in in it. The ports
    // named in `unconnected` (by symbol) are left unconnected, as a careless host
    // leaves them.
    Lv2Instance (LilvWorld* world, const std::string& pluginUri, const std::set<std::string>& unconnected = {},
                 BlockLengthInt = BlockLengthInt::ofFourBytes);
    ~Lv2Instance();

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    bool isRunning() const { return instance != nullptr; }

    // Messages for the next block: a property's new value, or a request for them all.
    void sendSet (const std::string& property, float value);
    void sendGet();

    // The audio of the next block, silence unless written, and of the last one.
    std::array<float, blockSize>& input (int channel) { return audio[static_cast<size_t> (channel)]; }
    const std::array<float, blockSize>& output (int channel) const { return audio[static_cast<size_t> (channel) + 2]; }

    // One block; the property values the plug-in announced in it, by URI.
    std::map<std::string, float> run();

    // What the plug-in last wrote on its latency port, or -1 until it writes there.
    float reportedLatency() const { return latency; }

    struct StateDeleter
    {
        void operator() (LilvState* state) const { lilv_state_free (state); }
    };
    using State = std::unique_ptr<LilvState, StateDeleter>;

    State save();
    State preset (const std::string& presetUri);
    void restore (const LilvState&);

    // What a UI of the plug-in is given: the instance, through instance access, and
    // the host's URID map, whose numbers it shares.
    LV2_Handle handle() const { return lilv_instance_get_handle (instance); }
    const LV2_Feature& uridMap() const { return mapFeature; }
    LV2_URID map (const char* uri);

private:
    std::string unmap (LV2_URID urid) const;
    void startInput();

    LilvWorld* const world;
    const LilvPlugin* plugin = nullptr;

    std::vector<std::string> uris;
    LV2_URID_Map mapFeatureData { this, [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<Lv2Instance*> (self)->map (uri); } };
    const std::int32_t maxBlockLength = blockSize, minBlockLength = 1, sequenceSize = 65536;
    // The block length as a host of 8-byte Ints writes it: a 64-bit integer.
    const std::int64_t wideMaxBlockLength = blockSize;
    const float sampleRate = 48000.0f;
    std::array<LV2_Options_Option, 5> options {};
    LV2_Feature mapFeature { LV2_URID__map, &mapFeatureData };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
    LV2_Feature boundedBlockLengthFeature { "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength", nullptr };
    const std::array<const LV2_Feature*, 4> features { &mapFeature, &optionsFeature, &boundedBlockLengthFeature, nullptr };

    LilvInstance* instance = nullptr;

    std::array<std::array<float, blockSize>, 4> audio {};
    // Atom buffers, 64-bit aligned as the atom headers need.
    std::vector<std::uint64_t> messagesIn = std::vector<std::uint64_t> (static_cast<size_t> (sequenceSize) / 8),
                               messagesOut = std::vector<std::uint64_t> (static_cast<size_t> (sequenceSize) / 8);
    float latency = -1.0f, freeWheeling = 0.0f, enabled = 1.0f;

    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame inputFrame {};
};
