/*
 * Runs the four equaliser bands and the switchable first-order high-pass and low-pass over the
 * output. Preparation sizes the filters and resets the twelve ramps (gain, frequency and Q for
 * each band). Once per block, processEqualiser turns the knob values into ramp targets through
 * EqualiserTables. Then, for every sample, it advances all ramps, recomputes the band coefficients
 * and runs each channel through the filters in a fixed order. releaseEqualiser clears the filter
 * states and parks every ramp at 1.0.
 */
#include "PluginProcessor.h"
#include "EqualiserRampTargets.h"
#include "EqualiserTables.h"

// The equaliser bands and the first-order low-pass and high-pass of the road.

using namespace EqualiserRampTargets;

void PellumAudioProcessor::prepareFirstOrderFilters (double sampleRate, int numChannels)
{
    lpFilter.prepare (sampleRate, numChannels);
    hpFilter.prepare (sampleRate, numChannels);
}

void PellumAudioProcessor::prepareBandFilters (const juce::dsp::ProcessSpec& spec)
{
    for (auto* band : { &lfFilter, &hfFilter, &lmFilter, &hmFilter })
        band->prepare (spec);
}

void PellumAudioProcessor::resetEqualiserSmoothers (double sampleRate)
{
    for (auto* ramp : { &hfGainSmoother, &lfGainSmoother, &hfFreqSmoother, &lfFreqSmoother, &hfQSmoother, &lfQSmoother,
                        &hmGainSmoother, &lmGainSmoother, &hmFreqSmoother, &lmFreqSmoother, &hmQSmoother, &lmQSmoother })
        ramp->reset (sampleRate, 0.5);
}

void PellumAudioProcessor::releaseEqualiser()
{
    lpFilter.reset();
    hpFilter.reset();

    for (auto* band : { &lfFilter, &hfFilter, &lmFilter, &hmFilter })
        band->reset();

    // Every ramp is left heading for 1.0 in one step, so the next preparation
    // starts them all from 1.0.
    for (auto* ramp : { &hfGainSmoother, &lfGainSmoother, &hfFreqSmoother, &lfFreqSmoother, &hfQSmoother, &lfQSmoother,
                        &hmGainSmoother, &lmGainSmoother, &hmFreqSmoother, &lmFreqSmoother, &hmQSmoother, &lmQSmoother })
    {
        ramp->reset (1);
        setRampTarget (*ramp, 1.0f);
    }
}

void PellumAudioProcessor::processEqualiser (juce::AudioBuffer<float>& buffer, const ParameterValues& values)
{
    namespace eq = EqualiserTables;

    // Once per block: the band targets.
    const auto lfDecibels = values[lfSlot];
    // The HF and LF levels are kept in decibels as well as converted, because the HF frequency at
    // position 2, the HF Q and the LF Q are all worked out from the decibel value.
    const auto hfDecibels = values[hfSlot];

    const auto lfGain = eq::decibelsToBandGain (lfDecibels);
    const auto hfGain = eq::decibelsToBandGain (hfDecibels);
    const auto lmGain = eq::decibelsToBandGain (values[lmSlot]);
    const auto hmGain = eq::decibelsToBandGain (values[hmSlot]);

    setRampTarget (lfFreqSmoother, eq::lowShelfFrequency (values[lfFreqSlot]));
    // At HF position 2 the frequency tracks the gain: +8 dB gives 2000 * 8 / 16 + 10000 = 11000
    // Hz, and -16 dB gives 8000 Hz. Other positions read the table.
    setRampTarget (hfFreqSmoother, eq::highBandFrequency (values[hfFreqSlot], hfDecibels));
    setRampTarget (lmFreqSmoother, eq::lowMidFrequency (values[lmFreqSlot]));
    setRampTarget (hmFreqSmoother, eq::highMidFrequency (values[hmFreqSlot]));
    // The LF Q also takes the frequency knob, since position 3 uses a slope one float step
    // smaller. At +16 dB it is 16 * 0.46692702 / 16 + 0.1, about 0.567, and at 0 dB it is 0.1.
    setRampTarget (lfQSmoother, eq::lowShelfQ (values[lfFreqSlot], lfDecibels));
    setRampTarget (hfQSmoother, eq::highBandQ (hfDecibels));
    // The mid-band Q ramps take the Q knobs' values as they are, with no table.
    setRampTarget (hmQSmoother, values[hmQSlot]);
    setRampTarget (lmQSmoother, values[lmQSlot]);

    // The gain ramps hear of a gain only when it changes, so after a release
    // the bands stay flat until their gain knob moves.
    setGainTargetOnChange (hfGainSmoother, lastHFGain, hfGain);
    setGainTargetOnChange (lfGainSmoother, lastLFGain, lfGain);
    setGainTargetOnChange (hmGainSmoother, lastHMGain, hmGain);
    setGainTargetOnChange (lmGainSmoother, lastLMGain, lmGain);

    // The first-order cutoffs follow their knobs from block to block, unsmoothed.
    const auto lowPassCutoff = values[lpSlot];
    const auto highPassCutoff = values[hpSlot];

    // Any non-zero switch value counts as on.
    const auto firstOrderOn = values[lphpOnSlot] != 0.0f;
    const auto lfOn = values[lfOnSlot] != 0.0f;
    const auto lmOn = values[lmOnSlot] != 0.0f;
    const auto hmOn = values[hmOnSlot] != 0.0f;
    const auto hfOn = values[hfOnSlot] != 0.0f;

    // At most two channels are filtered, and only one when the output is mono even if the buffer
    // carries more; any further channels pass untouched.
    const auto numChannels = juce::jmin (getTotalNumOutputChannels() >= 2 ? 2 : 1, buffer.getNumChannels());
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Every ramp advances and every coefficient is recomputed, whatever
        // the switches, so a band switched on mid-ramp joins where it stands.
        const auto hfGainNow = hfGainSmoother.getNextValue();
        const auto lfGainNow = lfGainSmoother.getNextValue();
        const auto hfFreqNow = hfFreqSmoother.getNextValue();
        const auto lfFreqNow = lfFreqSmoother.getNextValue();
        const auto hfQNow = hfQSmoother.getNextValue();
        const auto lfQNow = lfQSmoother.getNextValue();
        const auto hmGainNow = hmGainSmoother.getNextValue();
        const auto lmGainNow = lmGainSmoother.getNextValue();
        const auto hmFreqNow = hmFreqSmoother.getNextValue();
        const auto lmFreqNow = lmFreqSmoother.getNextValue();
        const auto hmQNow = hmQSmoother.getNextValue();
        const auto lmQNow = lmQSmoother.getNextValue();

        lfFilter.setParameters (lfFreqNow, lfQNow, lfGainNow);
        hfFilter.setParameters (hfFreqNow, hfQNow, hfGainNow);
        lmFilter.setParameters (lmFreqNow, lmQNow, lmGainNow);
        hmFilter.setParameters (hmFreqNow, hmQNow, hmGainNow);

        hpFilter.setCutoff (highPassCutoff);
        lpFilter.setCutoff (lowPassCutoff);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto x = channels[channel][i];

            // High-pass first, then the bands from low to high, then low-pass last. Each filter is
            // called with the channel index, so every channel runs through its own state.
            if (firstOrderOn) x = hpFilter.processHighPass (channel, x);
            if (lfOn)         x = lfFilter.processSample (channel, x);
            if (lmOn)         x = lmFilter.processSample (channel, x);
            if (hmOn)         x = hmFilter.processSample (channel, x);
            if (hfOn)         x = hfFilter.processSample (channel, x);
            if (firstOrderOn) x = lpFilter.processLowPass (channel, x);

            channels[channel][i] = x;
        }
    }
}
