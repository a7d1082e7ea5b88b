#include "DriveStage.h"

#include "DriveModel.h"

DriveStage::DriveStage() = default;
DriveStage::~DriveStage() = default;

void DriveStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Both oversamplers are built alike, so that in "Ultra Mode" the dry share
    // reaches the mix with the same delay as the processed share.
    for (auto* oversampler : { &wetOversampler, &dryOversampler })
    {
        *oversampler = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) spec.numChannels,
                                                                          (size_t) oversamplingOrder,
                                                                          juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                          true,
                                                                          false);
        (*oversampler)->initProcessing ((size_t) spec.maximumBlockSize);
    }

    latencyDelay.prepare ((int) spec.numChannels, getLatencyInSamples());

    if (currentModelL != nullptr)
    {
        currentModelL->reset();
        currentModelR->reset();
    }
}

void DriveStage::reset() noexcept
{
    for (auto* oversampler : { wetOversampler.get(), dryOversampler.get() })
        if (oversampler != nullptr)
            oversampler->reset();

    latencyDelay.reset();

    if (currentModelL != nullptr)
    {
        currentModelL->reset();
        currentModelR->reset();
    }
}

// The oversamplers' latency may be fractional; the whole samples of it are
// reported, and the latency delay holds the road back by exactly that many.
int DriveStage::getLatencyInSamples() const noexcept
{
    return wetOversampler != nullptr ? (int) wetOversampler->getLatencyInSamples() : 0;
}

void DriveStage::makeModelPairCurrent (RT_LSTM& left, RT_LSTM& right) noexcept
{
    currentModelL = &left;
    currentModelR = &right;
    modelConditioned = left.input_size >= 2;
    modelSelected = true;
}

void DriveStage::swapToModelPair (RT_LSTM* left, RT_LSTM* right) noexcept
{
    if (left == nullptr)
        return;

    currentModelL = left;
    currentModelR = right;
    modelConditioned = left->input_size >= 2;
}

void DriveStage::alignInput (juce::AudioBuffer<float>& buffer, bool oversampled) noexcept
{
    if (oversampled)
        latencyDelay.write (buffer);
    else
        latencyDelay.process (buffer);
}

void DriveStage::process (juce::AudioBuffer<float>& processed, juce::AudioBuffer<float>& dry,
                          float drive, bool ultraMode) noexcept
{
    // JUCE's blocks refuse to hand out samples of an empty block.
    if (processed.getNumSamples() == 0)
        return;

    juce::dsp::AudioBlock<float> processedBlock (processed);

    if (! ultraMode)
    {
        runModels (processedBlock, drive);
        return;
    }

    // The dry share passes the same up- and down-sampling, so both shares
    // carry the same filtering and delay into the mix.
    juce::dsp::AudioBlock<float> dryBlock (dry);

    auto raised = wetOversampler->processSamplesUp (processedBlock);
    dryOversampler->processSamplesUp (dryBlock);

    runModels (raised, drive);

    wetOversampler->processSamplesDown (processedBlock);
    dryOversampler->processSamplesDown (dryBlock);
}

void DriveStage::runModels (juce::dsp::AudioBlock<float> block, float drive) noexcept
{
    if (! modelSelected || currentModelL == nullptr)
        return;

    const auto numSamples = (int) block.getNumSamples();
    RT_LSTM* const models[] { currentModelL, currentModelR };

    for (size_t channel = 0; channel < juce::jmin ((size_t) 2, block.getNumChannels()); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);

        if (modelConditioned)
            models[channel]->process (samples, drive, samples, numSamples);
        else
            models[channel]->process (samples, samples, numSamples);
    }
}
