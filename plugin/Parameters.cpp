#include "plugin/Parameters.h"

#include "plugin/ParameterRange.h"

namespace parameters
{
namespace
{
// The framework's float parameter, with a range that knows the parameter's value.
// The range is only asked for it after construction, for a value that is not a
// number.
class Parameter final : public juce::AudioParameterFloat
{
public:
    explicit Parameter (const Definition& definition)
        : AudioParameterFloat (juce::ParameterID { definition.id },
                               definition.name,
                               makeParameterRange (definition.minimum, definition.maximum, definition.step,
                                                   definition.skew, definition.symmetricSkew, [this] { return get(); }),
                               definition.defaultValue)
    {
    }
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& definition : table)
        layout.add (std::make_unique<Parameter> (definition));

    return layout;
}

void setPlainValue (juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

void setPlainValue (const juce::AudioProcessorValueTreeState& tree, const char* parameterId, float value)
{
    setPlainValue (*tree.getParameter (parameterId), value);
}
} // namespace parameters
