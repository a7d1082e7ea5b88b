/*
 * Runs the processed share's equaliser, fed by setParameters() and then process() each block. The
 * constructor gathers the twelve ramps into one list for prepare() and reset(), and ties each
 * band's filter to its frequency, Q and gain ramps. process() steps every band's ramps and sets
 * its coefficients while any band moves, one sample at a time. Once none moves, it filters the
 * rest of the block with fixed coefficients. filterSamples() is the single path through the chain
 * for both modes.
 */
#include "Equaliser.h"

#include "EqualiserRampTargets.h"
#include "EqualiserTables.h"

using namespace EqualiserRampTargets;

// The bands go in the order lf, hf, lm, hm to match the lfBand to hmBand references, which name
// bands[0] to bands[3].
Equaliser::Equaliser() noexcept
    : smoothers { &hfGainSmoother, &lfGainSmoother, &hfFreqSmoother, &lfFreqSmoother, &hfQSmoother, &lfQSmoother,
                  &hmGainSmoother, &lmGainSmoother, &hmFreqSmoother, &lmFreqSmoother, &hmQSmoother, &lmQSmoother },
      bands { { { lfFilter, lfFreqSmoother, lfQSmoother, lfGainSmoother },
                { hfFilter, hfFreqSmoother, hfQSmoother, hfGainSmoother },
                { lmFilter, lmFreqSmoother, lmQSmoother, lmGainSmoother },
                { hmFilter, hmFreqSmoother, hmQSmoother, hmGainSmoother } } }
{
}

void Equaliser::prepare (const juce::dsp::ProcessSpec& spec)
{
    lpFilter.prepare (spec);
    hpFilter.prepare (spec);

    for (auto& band : bands)
        band.filter.prepare (spec);

    for (auto* ramp : smoothers)
        ramp->reset (spec.sampleRate, 0.5);

    // Only the first two channels are ever filtered: a six-channel spec gives 2, and the other
    // channels pass through untouched.
    numChannels = juce::jmin (2, (int) spec.numChannels);
}

void Equaliser::reset() noexcept
{
    lpFilter.reset();
    hpFilter.reset();

    for (auto& band : bands)
        band.filter.reset();

    for (auto* ramp : smoothers)
    {
        ramp->reset (1);
        setRampTarget (*ramp, 1.0f);
    }
}

void Equaliser::setParameters (const ParameterValues& values) noexcept
{
    namespace eq = EqualiserTables;

    const auto lfDecibels = values[lfSlot];
    const auto hfDecibels = values[hfSlot];

    setRampTarget (lfFreqSmoother, eq::lowShelfFrequency (values[lfFreqSlot]));
    // The high band's frequency and Q follow its gain in decibels, and the low shelf's Q follows
    // its frequency knob and its gain, so turning a gain can start these ramps as well.
    setRampTarget (hfFreqSmoother, eq::highBandFrequency (values[hfFreqSlot], hfDecibels));
    setRampTarget (lmFreqSmoother, eq::lowMidFrequency (values[lmFreqSlot]));
    setRampTarget (hmFreqSmoother, eq::highMidFrequency (values[hmFreqSlot]));
    setRampTarget (lfQSmoother, eq::lowShelfQ (values[lfFreqSlot], lfDecibels));
    setRampTarget (hfQSmoother, eq::highBandQ (hfDecibels));
    setRampTarget (hmQSmoother, values[hmQSlot]);
    setRampTarget (lmQSmoother, values[lmQSlot]);

    // After a release the bands stay flat until their gain knob moves.
    setGainTargetOnChange (hfGainSmoother, lastHFGain, eq::decibelsToBandGain (hfDecibels));
    setGainTargetOnChange (lfGainSmoother, lastLFGain, eq::decibelsToBandGain (lfDecibels));
    setGainTargetOnChange (hmGainSmoother, lastHMGain, eq::decibelsToBandGain (values[hmSlot]));
    setGainTargetOnChange (lmGainSmoother, lastLMGain, eq::decibelsToBandGain (values[lmSlot]));

    // The first-order cutoffs follow their knobs from block to block, unsmoothed.
    lowPassCutoff = values[lpSlot];
    highPassCutoff = values[hpSlot];

    // Any nonzero switch value counts as on; one switch drives both first-order filters.
    firstOrderOn = values[lphpOnSlot] != 0.0f;
    lfBand.on = values[lfOnSlot] != 0.0f;
    lmBand.on = values[lmOnSlot] != 0.0f;
    hmBand.on = values[hmOnSlot] != 0.0f;
    hfBand.on = values[hfOnSlot] != 0.0f;
}

void Equaliser::updateFirstOrderCutoffs() noexcept
{
    hpFilter.setCutoff (highPassCutoff);
    lpFilter.setCutoff (lowPassCutoff);
}

void Equaliser::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    // A buffer with fewer channels than were prepared has only the channels it holds filtered.
    const auto channelsToFilter = juce::jmin (numChannels, buffer.getNumChannels());
    auto* const* channels = buffer.getArrayOfWritePointers();

    if (numSamples == 0)
        return;

    // Every ramp advances and its band follows it whatever the switches, so
    // a band switched on mid-ramp joins where it stands.
    if (coefficientUpdates == CoefficientUpdates::everySample)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            for (auto& band : bands)
                band.followRamps();

            updateFirstOrderCutoffs();
            filterSamples (channels, channelsToFilter, i, i + 1);
        }

        return;
    }

    updateFirstOrderCutoffs();

    // A band at rest takes its coefficients from its ramps' current values without advancing them,
    // so a jump made by prepare() is picked up here.
    for (auto& band : bands)
        if (! band.isMoving())
            band.holdRamps();

    // A band whose ramps stop moving keeps the coefficients of their last
    // step, which are those of their targets.
    const auto anyBandMoving = [this]
    {
        return lfBand.isMoving() || hfBand.isMoving() || lmBand.isMoving() || hmBand.isMoving();
    };

    auto i = 0;

    // The test runs before each sample. With 100 steps left on the longest ramp and a 512-sample
    // block, samples 0 to 99 are filtered one by one and 100 to 511 in one call.
    for (; i < numSamples && anyBandMoving(); ++i)
    {
        for (auto& band : bands)
            if (band.isMoving())
                band.followRamps();

        filterSamples (channels, channelsToFilter, i, i + 1);
    }

    // This range is empty when the ramps moved through the whole block.
    filterSamples (channels, channelsToFilter, i, numSamples);
}

// The loop goes sample by sample and then channel by channel, so a change of coefficients between
// samples reaches both channels at the same sample. Each filter keeps its own state for each
// channel.
void Equaliser::filterSamples (float* const* channels, int channelsToFilter, int start, int end) noexcept
{
    for (int i = start; i < end; ++i)
    {
        for (int channel = 0; channel < channelsToFilter; ++channel)
        {
            auto x = channels[channel][i];

            if (firstOrderOn) x = hpFilter.processHighPass (channel, x);
            if (lfBand.on)    x = lfFilter.processSample (channel, x);
            if (lmBand.on)    x = lmFilter.processSample (channel, x);
            if (hmBand.on)    x = hmFilter.processSample (channel, x);
            if (hfBand.on)    x = hfFilter.processSample (channel, x);
            if (firstOrderOn) x = lpFilter.processLowPass (channel, x);

            channels[channel][i] = x;
        }
    }
}
