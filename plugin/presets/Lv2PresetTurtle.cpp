#include "plugin/presets/Lv2PresetTurtle.h"

namespace
{
// As the framework writes them into the manifest; the entries added there use these.
const juce::StringArray manifestPrefixes { "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .",
                                           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .",
                                           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> ." };
const juce::String statePrefix { "@prefix state: <http://lv2plug.in/ns/ext/state#> ." };
} // namespace

juce::String Lv2PresetTurtle::uriOf (const juce::String& pluginUri, const factoryPresets::Preset& preset)
{
    return pluginUri + ":preset:" + preset.key;
}

juce::String Lv2PresetTurtle::presets (const juce::String& pluginUri)
{
    auto turtle = manifestPrefixes.joinIntoString ("\n") + "\n" + statePrefix + "\n";

    for (const auto& preset : factoryPresets::table)
    {
        turtle << "\n<" << uriOf (pluginUri, preset) << ">\n"
               << "\ta pset:Preset ;\n"
               << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
               << "\trdfs:label " << literal (preset.name) << " ;\n"
               << "\trdfs:comment " << literal (preset.sound) << " ;\n"
               << "\tstate:state [ <" << pluginUri << ":StateString> "
               << literal (factoryPresets::stateOf (preset).toBase64Encoding()) << " ] .\n";
    }

    return turtle;
}

std::optional<juce::String> Lv2PresetTurtle::withManifestEntries (const juce::String& manifest, const juce::String& pluginUri)
{
    for (const auto& prefix : manifestPrefixes)
        if (! manifest.contains (prefix))
            return {};

    auto result = manifest;

    for (const auto& preset : factoryPresets::table)
    {
        const auto subject = "<" + uriOf (pluginUri, preset) + ">";

        if (result.contains (subject + "\n"))
            continue;

        result << "\n"
               << subject << "\n"
               << "\ta pset:Preset ;\n"
               << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
               << "\trdfs:seeAlso <" << fileName << "> .\n";
    }

    return result;
}

juce::String Lv2PresetTurtle::literal (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}
