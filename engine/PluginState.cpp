#include "PluginProcessor.h"
#include "StateBlockCheck.h"

#include <cmath>

// The state is the parameter tree in JUCE's binary ValueTree format, with
// nothing before or after it; a preset file holds exactly the same bytes.

void PellumAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState() first writes any parameter change that the parameter tree's
    // timer has not yet copied into the tree, so a save made right after an
    // automation move or a knob turn carries the new value.
    const auto state = apvts->copyState();

    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void PellumAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // A damaged block can make JUCE's reader hang, allocate gigabytes or read
    // names that it cannot write back: such a block is unreadable, and nothing
    // changes.
    if (! StateBlockCheck::isSafeToRead (data, (size_t) sizeInBytes))
        return;

    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    auto tree = juce::ValueTree::readFromStream (stream);

    if (! tree.isValid())
        return;

    // A value that is not a number ("nan" as text, or a NaN double) has no
    // nearest end of the parameter's range: the parameter would take it as it
    // is and the audio would turn to NaN. Such a parameter keeps its current value.
    for (auto child : tree)
    {
        if (auto* ranged = apvts->getParameter (child.getProperty ("id").toString()))
            if (std::isnan ((double) child.getProperty ("value")))
                child.setProperty ("value", ranged->convertFrom0to1 (ranged->getValue()), nullptr);
    }

    // A parameter that the stored tree does not mention keeps its current value.
    // The parameter tree would give such a parameter a new child without a value
    // and so reset it to its default; the child is added here with the value.
    for (auto* param : getParameters())
    {
        auto* ranged = static_cast<juce::RangedAudioParameter*> (param);

        if (! tree.getChildWithProperty ("id", ranged->getParameterID()).isValid())
            tree.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->getParameterID() },
                                                          { "value", ranged->convertFrom0to1 (ranged->getValue()) } }),
                              nullptr);
    }

    // The parameter tree writes settled values (a stepped value snapped, a value
    // clamped to its range) into the new tree while it takes it: part of the
    // restore, not an edit of the restored preset.
    {
        const ProcessorPresetManager::ScopedStateTransfer replacing (*presetManager);
        apvts->replaceState (tree);
    }

    announceParameterValuesToLv2Host();
}

void PellumAudioProcessor::announceParameterValuesToLv2Host()
{
    // JUCE's LV2 wrapper tells the host a parameter's value only when the value
    // changes, and answers no query: a host knows nothing of the values it did
    // not set itself, not even the defaults, and its controls read 0. Every
    // value is therefore passed on whole after preparation (once the wrapper
    // listens) and after a restore. The wrapper sends them to the host with the
    // next block, as values, without gestures. Other formats let the host ask
    // for values, and there such a notification would reach the host as an
    // edit: it is sent to LV2 hosts only.
    if (wrapperType != wrapperType_LV2)
        return;

    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
