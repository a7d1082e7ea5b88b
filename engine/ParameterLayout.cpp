/*
 * Builds the host-visible parameter layout of 17 stepped float knobs and 8 toggles through two
 * small factory helpers, in the order the host lists them. The helpers differ only in parameter
 * type, and both pass null conversion functions, so JUCE's default text conversion is used.
 */
#include "PluginProcessor.h"
#include "ParameterIDs.h"

namespace
{
    // The parameters are made with JUCE's one-argument-at-a-time constructors,
    // which JUCE 7 marks deprecated in favour of an attributes object; both
    // build the same parameter.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

    // A knob: linear range with a step, plain default; the label is the ID itself.
    std::unique_ptr<juce::AudioParameterFloat> knob (const char* id, const char* name,
                                                     float start, float end, float interval,
                                                     float defaultValue)
    {
        // Skew 1.0 keeps the range linear, and the interval snaps every value: the drive-type
        // knob, with range 0 to 3 and step 1, can only hold 0, 1, 2 or 3, which driveTypeFrom then
        // truncates without loss.
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id },
                                                            name,
                                                            juce::NormalisableRange<float> (start, end, interval, 1.0f),
                                                            defaultValue,
                                                            id,
                                                            juce::AudioProcessorParameter::genericParameter,
                                                            nullptr,
                                                            nullptr);
    }

    // The on/off counterpart of knob; its raw value reads 0 or 1, which the processor compares
    // against 0.
    std::unique_ptr<juce::AudioParameterBool> toggle (const char* id, const char* name, bool defaultValue)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id }, name, defaultValue,
                                                           id, nullptr, nullptr);
    }

    // Restores the warnings, so deprecated calls elsewhere in the file are still reported.
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

juce::AudioProcessorValueTreeState::ParameterLayout PellumAudioProcessor::generateLayout()
{
    namespace id = ParameterIDs;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The frequency knobs of the shelves and mid bands step by 1, so they hold indices: four
    // positions (0 to 3) for the shelves and five (0 to 4) for the mid bands. processChunk divides
    // the dry-mix value by 100 and uses it as the wet gain, so the default of 100 lets only the
    // processed share through.
    layout.add (knob (id::intrim,    "Input Adj",           -12.0f, 12.0f,     0.1f,    0.0f),
                knob (id::outtrim,   "Output Adj",          -12.0f, 12.0f,     0.1f,    0.0f),
                knob (id::drymix,    "Dry Mix",               0.0f, 100.0f,    0.001f,  100.0f),
                knob (id::drive,     "Drive",                 0.1f, 1.0f,      0.0001f, 0.1524f),
                knob (id::driveType, "Drive Type",            0.0f, 3.0f,      1.0f,    0.0f),
                knob (id::lp,        "Low Pass",           8000.0f, 20000.0f,  0.1f,    20000.0f),
                knob (id::hp,        "High Pass Filter",     20.0f, 100.0f,    0.1f,    20.0f),
                knob (id::lfFreq,    "Low Shelf Freq",        0.0f, 3.0f,      1.0f,    1.0f),
                knob (id::hfFreq,    "High Shelf Freq",       0.0f, 3.0f,      1.0f,    2.0f),
                knob (id::lf,        "Low Shelf Filter",    -16.0f, 16.0f,     0.001f,  0.0f),
                knob (id::hf,        "High Shelf Filter",   -16.0f, 16.0f,     0.001f,  0.0f),
                knob (id::lm,        "Low Mids Gain",       -10.0f, 10.0f,     0.001f,  0.0f),
                knob (id::hm,        "High Mids Gain",      -10.0f, 10.0f,     0.001f,  0.0f),
                knob (id::lmQ,       "Low Mids Bandwidth",    0.1f, 1.0f,      0.001f,  0.55f),
                knob (id::hmQ,       "High Mids Bandwidth",   0.1f, 1.0f,      0.001f,  0.1f),
                knob (id::lmFreq,    "Low Mids Freq",         0.0f, 4.0f,      1.0f,    1.0f),
                knob (id::hmFreq,    "High Mids Freq",        0.0f, 4.0f,      1.0f,    2.0f),
                toggle (id::ultra,   "Ultra Mode",   false),
                toggle (id::power,   "Power Switch", true),
                toggle (id::driveOn, "Drive On/Off", true),
                toggle (id::lphpOn,  "LP/HP OnOff",  false),
                toggle (id::hfOn,    "HF Switch",    true),
                toggle (id::lfOn,    "LF Switch",    true),
                toggle (id::hmOn,    "HM Switch",    true),
                toggle (id::lmOn,    "LM Switch",    true));

    // The processor's constructor hands this layout to the AudioProcessorValueTreeState, which
    // then owns the parameters.
    return layout;
}
