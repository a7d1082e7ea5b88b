/*
 * Checks the parameter layout the processor gives the host against a fixed table: each parameter's
 * ID, name, label, kind, range, step, skew and default, in host order. It then checks how values
 * turn into text and how values set from outside land on the range's steps. Each test builds its
 * own processor, so nothing carries over between tests. Adding, removing or reordering a parameter
 * means changing the table and the count of 25 together.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "support/HostParameters.h"

using namespace talv::test;

namespace
{
    // One row of the expected layout, in host order; start, end and interval are checked only for
    // knobs, while defaultValue is checked for every row, with switches as 0 or 1.
    struct Expected
    {
        const char* id;
        const char* name;
        // True requires a boolean parameter; false requires a float parameter with a linear range.
        bool isSwitch;
        float start, end, interval, defaultValue;
    };

    // The parameters in the order the host sees them.
    const Expected expectedParameters[] = {
        { "intrimKnob",    "Input Adj",           false, -12.0f, 12.0f,    0.1f,    0.0f },
        { "outtrimKnob",   "Output Adj",          false, -12.0f, 12.0f,    0.1f,    0.0f },
        { "drymixKnob",    "Dry Mix",             false,   0.0f, 100.0f,   0.001f,  100.0f },
        { "driveKnob",     "Drive",               false,   0.1f, 1.0f,     0.0001f, 0.1524f },
        { "driveTypeKnob", "Drive Type",          false,   0.0f, 3.0f,     1.0f,    0.0f },
        { "lpKnob",        "Low Pass",            false, 8000.0f, 20000.0f, 0.1f,   20000.0f },
        { "hpKnob",        "High Pass Filter",    false,  20.0f, 100.0f,   0.1f,    20.0f },
        { "LFFreqKnob",    "Low Shelf Freq",      false,   0.0f, 3.0f,     1.0f,    1.0f },
        { "HFFreqKnob",    "High Shelf Freq",     false,   0.0f, 3.0f,     1.0f,    2.0f },
        { "LFKnob",        "Low Shelf Filter",    false, -16.0f, 16.0f,    0.001f,  0.0f },
        { "HFKnob",        "High Shelf Filter",   false, -16.0f, 16.0f,    0.001f,  0.0f },
        { "LMKnob",        "Low Mids Gain",       false, -10.0f, 10.0f,    0.001f,  0.0f },
        { "HMKnob",        "High Mids Gain",      false, -10.0f, 10.0f,    0.001f,  0.0f },
        { "LMQKnob",       "Low Mids Bandwidth",  false,   0.1f, 1.0f,     0.001f,  0.55f },
        { "HMQKnob",       "High Mids Bandwidth", false,   0.1f, 1.0f,     0.001f,  0.1f },
        { "LMFreqKnob",    "Low Mids Freq",       false,   0.0f, 4.0f,     1.0f,    1.0f },
        { "HMFreqKnob",    "High Mids Freq",      false,   0.0f, 4.0f,     1.0f,    2.0f },
        { "ultraButton",   "Ultra Mode",          true,    0.0f, 1.0f,     1.0f,    0.0f },
        { "powerButton",   "Power Switch",        true,    0.0f, 1.0f,     1.0f,    1.0f },
        { "DriveButton",   "Drive On/Off",        true,    0.0f, 1.0f,     1.0f,    1.0f },
        { "LPHPButton",    "LP/HP OnOff",         true,    0.0f, 1.0f,     1.0f,    0.0f },
        { "HFButton",      "HF Switch",           true,    0.0f, 1.0f,     1.0f,    1.0f },
        { "LFButton",      "LF Switch",           true,    0.0f, 1.0f,     1.0f,    1.0f },
        { "HMButton",      "HM Switch",           true,    0.0f, 1.0f,     1.0f,    1.0f },
        { "LMButton",      "LM Switch",           true,    0.0f, 1.0f,     1.0f,    1.0f },
    };
}

TEST (ParameterLayout, HostSeesTwentyFiveParametersInLayoutOrder)
{
    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;
    const auto& params = p.getParameters();
    // The count is asserted before the loop because the loop indexes the 25-row table by host
    // index, so a longer parameter list would run past the table's end.
    ASSERT_EQ (params.size(), 25);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = expectedParameters[i];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (e.id);

        EXPECT_EQ (ranged->getParameterID(), e.id);
        EXPECT_EQ (ranged->getVersionHint(), 0);
        EXPECT_EQ (ranged->getName (100), e.name);
        // The label is expected to be the ID string itself, not a unit such as dB.
        EXPECT_EQ (ranged->getLabel(), e.id);
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (ranged->isAutomatable());
        // The index must match the position in getParameters, since that index is what listeners
        // and hosts use to name the parameter.
        EXPECT_EQ (ranged->getParameterIndex(), i);

        if (e.isSwitch)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
        }
        else
        {
            auto* knob = dynamic_cast<juce::AudioParameterFloat*> (ranged);
            ASSERT_NE (knob, nullptr);
            EXPECT_EQ (knob->range.start, e.start);
            EXPECT_EQ (knob->range.end, e.end);
            EXPECT_EQ (knob->range.interval, e.interval);
            // A skew of 1 with no symmetric skew makes each knob linear, so the host's 0..1 value
            // is (value − start) / (end − start); the drive default 0.1524 gives 0.0524 / 0.9 ≈
            // 0.0582.
            EXPECT_EQ (knob->range.skew, 1.0f);
            EXPECT_FALSE (knob->range.symmetricSkew);
        }

        // Both the stored raw value and the denormalised default are checked; FLOAT_EQ on the
        // second allows for the trip through 0..1 being off in the last bits.
        EXPECT_EQ (p.apvts->getRawParameterValue (e.id)->load(), e.defaultValue);
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), e.defaultValue);
    }
}

TEST (ParameterLayout, ValueTextsShowTheIntervalsDecimals)
{
    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;

    struct Case { const char* id; float value; const char* text; };
    // Each text has as many decimals as its interval: 0.001 gives "100.000", 0.0001 gives
    // "0.1524", 0.1 gives "-6.0", 1 gives "2", and switches read On or Off.
    const Case cases[] = {
        { "drymixKnob",    100.0f,   "100.000" },
        { "driveKnob",     0.1524f,  "0.1524" },
        { "outtrimKnob",   -6.0f,    "-6.0" },
        { "driveTypeKnob", 2.0f,     "2" },
        { "lpKnob",        20000.0f, "20000.0" },
        { "powerButton",   1.0f,     "On" },
        { "ultraButton",   0.0f,     "Off" },
    };

    for (const auto& c : cases)
    {
        auto& param = parameter (p, c.id);
        // getText takes a normalised value, so each plain value is normalised first; 1024 is the
        // maximum length, long enough that no text here is cut.
        EXPECT_EQ (param.getText (param.convertTo0to1 (c.value), 1024), c.text) << c.id;
    }

    auto& trim = parameter (p, "outtrimKnob");
    // The parser must read the number even with a unit after it.
    EXPECT_FLOAT_EQ (trim.convertFrom0to1 (trim.getValueForText ("-6.5 dB")), -6.5f);
}

TEST (ParameterLayout, ValuesFromOutsideSnapToTheNearestStep)
{
    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;

    // Each value lies between steps: 1.5 is halfway between drive types 1 and 2 and must land on
    // 2, 3.27 lands on the 0.1 step 3.3, and 3.4 lands on step 3; FLOAT_EQ is used for 3.3 because
    // a float does not hold it exactly.
    setParameter (parameter (p, "driveTypeKnob"), 1.5f);
    EXPECT_EQ (p.apvts->getRawParameterValue ("driveTypeKnob")->load(), 2.0f);

    setParameter (parameter (p, "outtrimKnob"), 3.27f);
    EXPECT_FLOAT_EQ (p.apvts->getRawParameterValue ("outtrimKnob")->load(), 3.3f);

    setParameter (parameter (p, "LMFreqKnob"), 3.4f);
    EXPECT_EQ (p.apvts->getRawParameterValue ("LMFreqKnob")->load(), 3.0f);
}
