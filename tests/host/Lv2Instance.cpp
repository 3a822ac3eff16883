#include "tests/host/Lv2Instance.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <algorithm>

Lv2Instance::Lv2Instance (LilvWorld* w, const std::string& pluginUri, const std::set<std::string>& unconnected,
                          BlockLengthInt blockLengthInt)
    : world (w)
{
    auto* uri = lilv_new_uri (world, pluginUri.c_str());
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);

    if (plugin == nullptr)
        return;

    const auto intType = map (LV2_ATOM__Int);
    const auto blockLengthBytes = static_cast<std::uint32_t> (blockLengthInt);
    const void* blockLength = blockLengthInt == BlockLengthInt::ofEightBytes ? static_cast<const void*> (&wideMaxBlockLength)
                                                                             : static_cast<const void*> (&maxBlockLength);
    options = { {
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), blockLengthBytes, intType, blockLength },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t), intType, &minBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__sequenceSize), sizeof (std::int32_t), intType, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_PARAMETERS__sampleRate), sizeof (float), map (LV2_ATOM__Float), &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    } };

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());

    if (instance == nullptr)
        return;

    const std::pair<const char*, void*> ports[] {
        { "audio_in_1", audio[0].data() },
        { "audio_in_2", audio[1].data() },
        { "audio_out_1", audio[2].data() },
        { "audio_out_2", audio[3].data() },
        { "in", messagesIn.data() },
        { "out", messagesOut.data() },
        { "latency", &latency },
        { "freeWheeling", &freeWheeling },
        { "enabled", &enabled },
    };

    for (const auto& [symbol, data] : ports)
    {
        if (unconnected.count (symbol) > 0)
            continue;

        auto* symbolNode = lilv_new_string (world, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbolNode);
        lilv_node_free (symbolNode);

        if (port != nullptr)
            lilv_instance_connect_port (instance, lilv_port_get_index (plugin, port), data);
    }

    lv2_atom_forge_init (&forge, &mapFeatureData);
    lilv_instance_activate (instance);
    startInput();
}

Lv2Instance::~Lv2Instance()
{
    if (instance != nullptr)
    {
        // The instance holds pointers to the buffers and features in this object, so it is freed
        // here, before the members are destroyed.
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

// Gives a URI its number, adding it on first use. Numbers are the index plus one, since 0 means no
// URID in LV2: the first URI is stored at index 0 and gets 1. Entries are never removed or moved
// to another index, so a number stays good for the life of the object.
LV2_URID Lv2Instance::map (const char* uri)
{
    const auto found = std::find (uris.begin(), uris.end(), uri);

    if (found != uris.end())
        return static_cast<LV2_URID> (found - uris.begin()) + 1;

    uris.emplace_back (uri);
    return static_cast<LV2_URID> (uris.size());
}

// The reverse of `map`; 0 or a number not yet given out yields an empty string.
std::string Lv2Instance::unmap (LV2_URID urid) const
{
    return urid > 0 && urid <= uris.size() ? uris[urid - 1] : std::string();
}

// Goes back to the start of the input buffer, dropping what was there, and opens a sequence.
// `inputFrame` stays open until run pops it, so that messages sent in between grow the sequence's
// size as they are written.
void Lv2Instance::startInput()
{
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (messagesIn.data()), messagesIn.size() * sizeof (messagesIn[0]));
    lv2_atom_forge_sequence_head (&forge, &inputFrame, 0);
}

void Lv2Instance::sendSet (const std::string& property, float value)
{
    // Frame 0 puts the message at the start of the next block.
    lv2_atom_forge_frame_time (&forge, 0);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object (&forge, &frame, 0, map (LV2_PATCH__Set));
    lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
    lv2_atom_forge_urid (&forge, map (property.c_str()));
    lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
    lv2_atom_forge_float (&forge, value);
    // Closes the object alone; the sequence around it stays open for further messages.
    lv2_atom_forge_pop (&forge, &frame);
}

void Lv2Instance::sendGet()
{
    lv2_atom_forge_frame_time (&forge, 0);
    LV2_Atom_Forge_Frame frame;
    // With no property named, the request is for all of them.
    lv2_atom_forge_object (&forge, &frame, 0, map (LV2_PATCH__Get));
    lv2_atom_forge_pop (&forge, &frame);
}

std::map<std::string, float> Lv2Instance::run()
{
    lv2_atom_forge_pop (&forge, &inputFrame);

    // An output sequence is handed over empty, its size giving the room it has.
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (messagesOut.data());
    sequence->atom.type = map (LV2_ATOM__Chunk);
    // The size leaves out the atom's own header: 65536 bytes of buffer less 8 give 65528.
    sequence->atom.size = static_cast<std::uint32_t> (messagesOut.size() * sizeof (messagesOut[0]) - sizeof (LV2_Atom));

    lilv_instance_run (instance, blockSize);
    // Reopened at once, so that this block's messages are not sent again with the next one.
    startInput();

    std::map<std::string, float> announced;

    // The type is still Chunk if the plug-in wrote no sequence, as when its output port is
    // unconnected; nothing was announced then.
    if (sequence->atom.type != map (LV2_ATOM__Sequence))
        return announced;

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != map (LV2_ATOM__Object))
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != map (LV2_PATCH__Set))
            continue;

        // A key missing from the object leaves its pointer as it was, so both start as null and
        // are tested below.
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);

        // The types are checked before the casts. If a property is announced more than once in a
        // block, the last value stands.
        if (property != nullptr && property->type == map (LV2_ATOM__URID) && value != nullptr
            && value->type == map (LV2_ATOM__Float))
            announced[unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)] =
                reinterpret_cast<const LV2_Atom_Float*> (value)->body;
    }

    return announced;
}

Lv2Instance::State Lv2Instance::save()
{
    // The plug-in's control input ports, which the state records beside its properties.
    const auto portValue = [] (const char* symbol, void* self, std::uint32_t* size, std::uint32_t* type) -> const void* {
        // lilv reads the value through the returned pointer after this call, so it must point at a
        // member and not at a local.
        auto& host = *static_cast<Lv2Instance*> (self);
        *size = sizeof (float);
        *type = host.map (LV2_ATOM__Float);
        return std::string (symbol) == "enabled" ? &host.enabled : &host.freeWheeling;
    };

    return State (lilv_state_new_from_instance (plugin, instance, &mapFeatureData, nullptr, nullptr, nullptr, nullptr,
                                                portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                features.data()));
}

// A preset may be described in a file of its own, which lilv reads only when asked, as
// jalv, Ardour and JUCE's host ask it.
Lv2Instance::State Lv2Instance::preset (const std::string& presetUri)
{
    auto* node = lilv_new_uri (world, presetUri.c_str());
    lilv_world_load_resource (world, node);
    State state (lilv_state_new_from_world (world, &mapFeatureData, node));
    lilv_node_free (node);
    return state;
}

// No callback for port values is passed, so `enabled` and `freeWheeling` keep their present values
// and just the plug-in's own properties are restored.
void Lv2Instance::restore (const LilvState& state)
{
    lilv_state_restore (&state, instance, nullptr, nullptr, 0, features.data());
}
