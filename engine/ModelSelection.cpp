#include "PluginProcessor.h"

#include "ModelSwitch.h"

// Which model pair runs: by drive type, "Ultra Mode" and the sample rate's group.
// In "Ultra Mode" the group-4 models run at every rate, behind the oversampler.

void PellumAudioProcessor::makeModelPairCurrent (int slot)
{
    currentModelL = targetModelL = &modelBank.leftModel (slot);
    currentModelR = targetModelR = &modelBank.rightModel (slot);
    modelConditioned = currentModelL->input_size >= 2;
    modelSelected = true;
}

void PellumAudioProcessor::setTargetModelPair (int slot)
{
    targetModelL = &modelBank.leftModel (slot);
    targetModelR = &modelBank.rightModel (slot);
    modelSwitchCountdown.store (ModelSwitch::fullSequence);
    modelSelected = true;
}

// Preparation makes the selected pair current at once. At a rate outside the
// groups with "Ultra Mode" off nothing changes.
void PellumAudioProcessor::selectModelsForPreparation (double sampleRate)
{
    const auto ultraMode = apvts->getRawParameterValue (ParameterIDs::ultra)->load() != 0.0f;
    const auto driveType = ModelBank::driveTypeFrom (apvts->getRawParameterValue (ParameterIDs::driveType)->load());
    const auto rateGroup = ModelBank::rateGroupFor (sampleRate);

    if (ultraMode)
    {
        makeModelPairCurrent (ModelBank::slotFor (ModelBank::ultraRateGroup, driveType));

        if (rateGroup >= 0)
            oversamplingOrder = ModelBank::oversamplingOrderFor (rateGroup);
    }
    else if (rateGroup >= 0)
    {
        oversamplingOrder = ModelBank::oversamplingOrderFor (rateGroup);
        makeModelPairCurrent (ModelBank::slotFor (rateGroup, driveType));
    }
}

// A change of drive type or "Ultra Mode" since the last powered block (or the
// pending change after construction) selects a target pair and starts the
// switch sequence, which swaps the pair in at its step 8.
void PellumAudioProcessor::detectModelChange (bool ultraMode, int driveType)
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

    if (! modelChangePending)
        return;

    const auto rateGroup = ModelBank::rateGroupFor (getSampleRate());

    if (ultraMode)
    {
        setTargetModelPair (ModelBank::slotFor (ModelBank::ultraRateGroup, driveType));

        if (rateGroup >= 0)
            oversamplingOrder = ModelBank::oversamplingOrderFor (rateGroup);
    }
    else if (rateGroup >= 0)
    {
        oversamplingOrder = ModelBank::oversamplingOrderFor (rateGroup);
        setTargetModelPair (ModelBank::slotFor (rateGroup, driveType));
    }

    modelChangePending = false;
}
