#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

#include "OnePoleTPTFilter.h"
#include "ParameterIDs.h"
#include "StateVariableFilter.h"

/**
    The equaliser of the processed share: four bands (a low shelf and three
    bells) framed by the switchable first-order high-pass and low-pass, with
    the twelve linear ramps that move the bands' gain, frequency and Q.

    Once per block setParameters() turns the knobs into ramp targets and
    first-order cutoffs; process() then runs the chain on channel 0 and, with
    a stereo spec, channel 1, each stage only while its switch is on.

    A band's coefficients follow its ramps sample by sample while one of them
    moves. A band whose ramps stand still keeps the same coefficients for the
    whole block, so they are worked out once; so are the first-order
    cutoffs, which change only from block to block. The output is the same,
    bit for bit, as when every coefficient is recomputed every sample
    (CoefficientUpdates::everySample, kept to measure and test against).
*/
class Equaliser
{
public:
    enum class CoefficientUpdates
    {
        everySample,        // every band and cutoff recomputed every sample
        whileRampsMove      // per sample only while a band's ramps move
    };

    Equaliser() noexcept;

    /** Sets the filters' sample period and per-channel states for the spec
        and lets every ramp jump to its target, with ramps of 0.5 s from now
        on. The first-order filters keep the states of the channels they had;
        the bands start cleared.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears every filter state and leaves every ramp heading for 1.0 in
        one step, so that the next preparation starts them all from 1.0.
    */
    void reset() noexcept;

    /** Takes the block's knob and switch values: sets the ramps' targets and
        the first-order cutoffs. A band's gain ramp hears of its gain only
        when the gain changes.
    */
    void setParameters (const ParameterValues& values) noexcept;

    /** Runs the chain in place over the whole buffer. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    void setCoefficientUpdates (CoefficientUpdates newUpdates) noexcept    { coefficientUpdates = newUpdates; }

private:
    using BandFilter = talv::dsp::StateVariableFilter;
    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // One band: its filter, the three ramps that drive it and its switch.
    struct Band
    {
        BandFilter& filter;
        LinearRamp& frequency;
        LinearRamp& q;
        LinearRamp& gain;
        bool on = true;

        bool isMoving() const noexcept   { return frequency.isSmoothing() || q.isSmoothing() || gain.isSmoothing(); }
        void followRamps() noexcept      { filter.setParameters (frequency.getNextValue(), q.getNextValue(), gain.getNextValue()); }
        void holdRamps() noexcept        { filter.setParameters (frequency.getCurrentValue(), q.getCurrentValue(), gain.getCurrentValue()); }
    };

    void updateFirstOrderCutoffs() noexcept;

    void filterSamples (float* const* channels, int channelsToFilter, int start, int end) noexcept;

    OnePoleTPTFilter lpFilter, hpFilter;

    BandFilter lfFilter { BandFilter::Type::lowShelf }, hfFilter { BandFilter::Type::bell },
               lmFilter { BandFilter::Type::bell }, hmFilter { BandFilter::Type::bell };

    float lastHFGain = 0.0f, lastLFGain = 0.0f, lastHMGain = 0.0f, lastLMGain = 0.0f;

    LinearRamp hfGainSmoother, lfGainSmoother, hfFreqSmoother, lfFreqSmoother, hfQSmoother, lfQSmoother,
               hmGainSmoother, lmGainSmoother, hmFreqSmoother, lmFreqSmoother, hmQSmoother, lmQSmoother;

    // The twelve ramps, for what is done to all of them alike.
    const std::array<LinearRamp*, 12> smoothers;

    // The bands in the order their coefficients are worked out.
    std::array<Band, 4> bands;

    Band& lfBand = bands[0];
    Band& hfBand = bands[1];
    Band& lmBand = bands[2];
    Band& hmBand = bands[3];

    float lowPassCutoff = 0.0f, highPassCutoff = 0.0f;
    bool firstOrderOn = false;
    int numChannels = 0;

    CoefficientUpdates coefficientUpdates = CoefficientUpdates::whileRampsMove;

    JUCE_DECLARE_NON_COPYABLE (Equaliser)
};
