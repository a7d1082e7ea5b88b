#pragma once

#include "PluginProcessor.h"

#include <stdexcept>
#include <string>

// Parameters reached as a host reaches them: by ID, with plain values in the
// parameter's own range, set through the normalised value so that the host
// and every listener hear of the change.
namespace talv::test
{
    /** The parameter of an ID; an unknown ID stops the test with an exception. */
    inline juce::RangedAudioParameter& parameter (PellumAudioProcessor& p, const char* id)
    {
        auto* found = p.apvts->getParameter (id);

        if (found == nullptr)
            throw std::invalid_argument (std::string ("no parameter ") + id);

        return *found;
    }

    /** Sets a parameter to a plain value, as host automation does. */
    inline void setParameter (juce::RangedAudioParameter& parameter, float plainValue)
    {
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
    }

    inline void setParameter (PellumAudioProcessor& p, const char* id, float plainValue)
    {
        setParameter (parameter (p, id), plainValue);
    }

    /** Sets a parameter as setParameter does, then lets the parameter tree
        copy the new value into its state, as the tree's own timer would.
    */
    inline void setParameterAndCopyState (PellumAudioProcessor& p, const char* id, float plainValue)
    {
        setParameter (p, id, plainValue);
        p.apvts->copyState();
    }

    /** The plain value a parameter holds. */
    inline float plainValue (PellumAudioProcessor& p, const char* id)
    {
        auto& found = parameter (p, id);
        return found.convertFrom0to1 (found.getValue());
    }
}
