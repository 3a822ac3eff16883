#include "plugin/ParameterRange.h"

#include <cmath>
#include <functional>

juce::NormalisableRange<float> makeParameterRange (float minimum, float maximum, float step, float skew, bool symmetricSkew,
                                                   std::function<float()> valueInUse)
{
    // The framework passes the range's ends in, as an editor control may narrow them.
    const auto framework = [=] (float start, float end) {
        return juce::NormalisableRange<float> { start, end, step, skew, symmetricSkew };
    };

    const auto from0to1 = [framework, valueInUse] (float start, float end, float proportion) {
        if (! std::isfinite (proportion))
            return valueInUse();

        const auto range = framework (start, end);
        auto value = range.snapToLegalValue (range.convertFrom0to1 (proportion));

        // A handful of steps at most; the bound only guards the loop.
        for (int i = 0; i < 64; ++i)
        {
            const auto again = range.snapToLegalValue (range.convertFrom0to1 (range.convertTo0to1 (value)));
            if (std::equal_to<float>() (again, value))
                break;
            value = again;
        }

        return value;
    };

    const auto inUseIfNaN = [valueInUse] (float value) { return std::isnan (value) ? valueInUse() : value; };
    const auto to0to1 = [framework, inUseIfNaN] (float start, float end, float value) {
        return framework (start, end).convertTo0to1 (inUseIfNaN (value));
    };
    const auto snap = [framework, inUseIfNaN] (float start, float end, float value) {
        return framework (start, end).snapToLegalValue (inUseIfNaN (value));
    };

    juce::NormalisableRange<float> range { minimum, maximum, from0to1, to0to1, snap };

    // Read by the framework for the step count, the texts' decimals and the controls.
    range.interval = step;
    range.skew = skew;
    range.symmetricSkew = symmetricSkew;
    return range;
}
