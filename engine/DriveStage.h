#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

#include "LatencyDelay.h"

class RT_LSTM;

/**
    The drive stage: the current model pair over the processed share, channel
    0 through the left model and channel 1 through the right one, and what
    keeps the dry share aligned with it.

    In "Ultra Mode" both shares pass an oversampler of the same build, so
    that the dry share reaches the mix with the same filtering and delay as
    the processed share while the models run at the raised rate. The
    oversamplers' latency is reported to the host in every mode; whenever
    they are not in the road, the latency delay holds the block back by the
    whole samples of it instead.
*/
class DriveStage
{
public:
    DriveStage();
    ~DriveStage();

    /** Builds both oversamplers afresh at the oversampling order for the
        spec's channels and maximum block size, sizes the latency delay to
        their latency and clears the current pair's recurrent state.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the oversamplers' and the latency delay's histories and the
        current pair's recurrent state.
    */
    void reset() noexcept;

    /** The power-of-two exponent of the oversamplers the next preparation builds. */
    void setOversamplingOrder (int order) noexcept     { oversamplingOrder = order; }
    int getOversamplingOrder() const noexcept          { return oversamplingOrder; }

    /** The whole samples of the oversamplers' latency, as reported to the host. */
    int getLatencyInSamples() const noexcept;

    /** Makes a pair current at once, as preparation selects it. */
    void makeModelPairCurrent (RT_LSTM& left, RT_LSTM& right) noexcept;

    /** Makes the target pair current, as the model-switch sequence swaps it
        in. Each model continues from the recurrent state it last had. With
        no target (nothing selected yet) the current pair stays as it is.
    */
    void swapToModelPair (RT_LSTM* left, RT_LSTM* right) noexcept;

    /** Notes that a pair was selected, even though it only becomes current
        when the model-switch sequence swaps it in.
    */
    void setModelSelected() noexcept                   { modelSelected = true; }

    /** Delays the block by the latency whenever the oversamplers are not in
        the road; while they are, feeds the delay line and leaves the block
        alone, so that the line's history is current when the road changes.
    */
    void alignInput (juce::AudioBuffer<float>& buffer, bool oversampled) noexcept;

    /** Runs the current pair on the processed share, in "Ultra Mode" behind
        the oversamplers, which the dry share then passes as well. Only
        called while the drive is on.
    */
    void process (juce::AudioBuffer<float>& processed, juce::AudioBuffer<float>& dry,
                  float drive, bool ultraMode) noexcept;

    RT_LSTM* getCurrentModelL() const noexcept                       { return currentModelL; }
    RT_LSTM* getCurrentModelR() const noexcept                       { return currentModelR; }
    bool isModelSelected() const noexcept                            { return modelSelected; }
    bool isModelConditioned() const noexcept                         { return modelConditioned; }
    juce::dsp::Oversampling<float>* getWetOversampler() const noexcept   { return wetOversampler.get(); }
    juce::dsp::Oversampling<float>* getDryOversampler() const noexcept   { return dryOversampler.get(); }

private:
    void runModels (juce::dsp::AudioBlock<float> block, float drive) noexcept;

    RT_LSTM* currentModelL = nullptr;
    RT_LSTM* currentModelR = nullptr;

    bool modelConditioned = false;
    bool modelSelected = false;

    int oversamplingOrder = 1;
    std::unique_ptr<juce::dsp::Oversampling<float>> wetOversampler, dryOversampler;

    LatencyDelay latencyDelay;

    JUCE_DECLARE_NON_COPYABLE (DriveStage)
};
