#include "plugin/FactoryPresets.h"
#include "plugin/presets/Lv2PresetTurtle.h"
#include "plugin/presets/Vst3ComponentState.h"
#include "plugin/presets/Vst3PresetFile.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Writes the factory presets from their table, at build time:
//   quillbramble_factory_presets lv2 BUNDLE    BUNDLE/presets.ttl, each preset listed in BUNDLE/manifest.ttl
//   quillbramble_factory_presets vst3 FOLDER   FOLDER/<maker>/<plug-in>/<name>.vstpreset, the
//                                              layout of the folders VST3 hosts search for presets
namespace
{
bool fail (const juce::String& message)
{
    std::cerr << "quillbramble_factory_presets: " << message << std::endl;
    return false;
}

bool replace (const juce::File& file, const void* data, size_t size)
{
    return file.replaceWithData (data, size) || fail ("cannot write " + file.getFullPathName());
}

bool replace (const juce::File& file, const juce::String& text)
{
    return replace (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool writeLv2 (const juce::File& bundle)
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    const auto manifest = Lv2PresetTurtle::withManifestEntries (manifestFile.loadFileAsString(), JucePlugin_LV2URI);

    if (! manifest.has_value())
        return fail (manifestFile.getFullPathName() + " is missing, or lacks the prefixes its framework writes");

    return replace (bundle.getChildFile (Lv2PresetTurtle::fileName), Lv2PresetTurtle::presets (JucePlugin_LV2URI))
           && replace (manifestFile, *manifest);
}

// Files of an earlier build whose preset is gone or renamed go first.
bool writeVst3 (const juce::File& root)
{
    const auto folder = root.getChildFile (JucePlugin_Manufacturer).getChildFile (JucePlugin_Name);

    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        if (! old.deleteFile())
            return fail ("cannot remove " + old.getFullPathName());

    for (const auto& preset : factoryPresets::table)
    {
        const auto state = Vst3ComponentState::of (factoryPresets::stateOf (preset));
        const auto info = Vst3PresetFile::metaInfo (preset.name, JucePlugin_Name, JucePlugin_Vst3Category);
        const auto file = Vst3PresetFile::write (Vst3ComponentState::classId(), state, info);

        if (! replace (folder.getChildFile (preset.name + juce::String (".vstpreset")), file.getData(), file.getSize()))
            return false;
    }

    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    // The processor's parameters and their tree expect the framework to be running.
    const juce::ScopedJuceInitialiser_GUI framework;

    const juce::String format (argc == 3 ? argv[1] : "");
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc == 3 ? argv[2] : "");

    if (format == "lv2")
        return writeLv2 (folder) ? 0 : 1;

    if (format == "vst3")
        return writeVst3 (folder) ? 0 : 1;

    std::cerr << "usage: quillbramble_factory_presets lv2 BUNDLE | vst3 FOLDER" << std::endl;
    return 2;
}
