#include "PluginProcessor.h"

#include "ModelSwitch.h"

// One step of the model-switch sequence, on the processed share after the
// equaliser. The counter is loaded once; a store of 12 from the editor that
// arrives before the decrement is kept, since the decrement acts on whatever
// the counter holds by then.
void PellumAudioProcessor::runModelSwitchStep (juce::AudioBuffer<float>& buffer)
{
    const auto step = modelSwitchCountdown.load();

    if (step <= 0)
        return;

    if (ModelSwitch::isFadeStep (step))
    {
        ModelSwitch::fade (buffer, ModelSwitch::fadeStartGain (step), step <= 4);
    }
    else
    {
        if (step == ModelSwitch::swapStep)
            swapToTargetModels();

        buffer.clear();
    }

    modelSwitchCountdown.fetch_sub (1);
}

// The target pair becomes the current one. Each model continues from the
// recurrent state it last had; the 7 Hz high-pass starts afresh so that the
// step between the two models' outputs does not ring through it.
void PellumAudioProcessor::swapToTargetModels()
{
    if (targetModelL != nullptr)
    {
        currentModelL = targetModelL;
        currentModelR = targetModelR;
    }

    fixedHighPass.reset();

    if (targetModelL != nullptr)
        modelConditioned = currentModelL->input_size >= 2;
}
