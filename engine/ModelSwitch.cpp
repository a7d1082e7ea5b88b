/*
 * Steps the model-switch sequence through a countdown shared by reference with the processor and
 * editor, and detects when the drive type or "Ultra Mode" changed. detectModelChange reports a due
 * selection once; the processor then sets the target pair and calls start, and each later process
 * call runs one step and reports the swap step. prepare arms only the fade-in (3); reset stops at
 * 0.
 */
#include "ModelSwitch.h"

void ModelSwitch::fade (juce::AudioBuffer<float>& buffer, float startGain, bool fadeUp) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    if (numSamples == 0 || buffer.hasBeenCleared())
        return;

    // A quarter is spread over the block: with 4 samples and a start gain of 1.0 going down, the
    // gains are 1.0, 0.9375, 0.875 and 0.8125, and the next block starts at 0.75.
    const auto step = 0.25f / (float) numSamples;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        auto gain = startGain;

        for (int i = 0; i < numSamples; ++i)
        {
            samples[i] *= gain;
            gain = fadeUp ? gain + step : gain - step;
        }
    }
}

ModelSwitch::ModelSwitch (std::atomic<int>& countdown) noexcept
    : modelSwitchCountdown (countdown)
{
}

void ModelSwitch::prepare (const juce::dsp::ProcessSpec&) noexcept
{
    modelSwitchCountdown.store (fadeInOnly);
}

void ModelSwitch::reset() noexcept
{
    modelSwitchCountdown.store (0);
}

bool ModelSwitch::detectModelChange (bool ultraMode, int driveType) noexcept
{
    if (ultraMode != lastUltraMode)
    {
        modelChangePending = true;
        lastUltraMode = ultraMode;
    }

    if (driveType != lastDriveType)
    {
        modelChangePending = true;
        lastDriveType = driveType;
    }

    const auto due = modelChangePending;
    modelChangePending = false;
    return due;
}

void ModelSwitch::setTargetModelPair (RT_LSTM& left, RT_LSTM& right) noexcept
{
    targetModelL = &left;
    targetModelR = &right;
}

void ModelSwitch::start() noexcept
{
    modelSwitchCountdown.store (fullSequence);
}

bool ModelSwitch::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto step = modelSwitchCountdown.load();

    if (step <= 0)
        return false;

    if (isFadeStep (step))
        fade (buffer, fadeStartGain (step), step <= 4);
    else
        buffer.clear();

    modelSwitchCountdown.fetch_sub (1);
    return step == swapStep;
}
