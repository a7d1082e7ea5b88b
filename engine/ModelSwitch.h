#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

class RT_LSTM;

/**
    The model-switch sequence: twelve blocks in which the processed share
    fades out in quarter steps (12 to 9), stays silent while the target model
    pair takes over (8 to 5) and fades back in (4 to 1).

    The steps are counted down in modelSwitchCountdown, which the processor
    holds and the editor's switch handlers also set; one step runs per
    powered block, on the processed share after the equaliser. The sequence
    also keeps the change detection that starts it: a change of drive type or
    "Ultra Mode" since the last powered block, or the change pending since
    construction.
*/
class ModelSwitch
{
public:
    /** The counter value that starts the whole sequence. */
    static constexpr int fullSequence = 12;

    /** The counter value that runs the last three steps alone: a fade-in after preparation. */
    static constexpr int fadeInOnly = 3;

    /** The step in which the target pair replaces the current one. */
    static constexpr int swapStep = 8;

    /** True for the steps that fade (12 to 9 and 4 to 1), false for the silent ones. */
    static bool isFadeStep (int step) noexcept    { return step > swapStep || (step >= 1 && step <= 4); }

    /** The gain a fading step starts from: 1.0, 0.75, 0.5, 0.25 going down, 0, 0.25, 0.5, 0.75 going up. */
    static float fadeStartGain (int step) noexcept
    {
        return step > swapStep ? (float) (step - swapStep) * 0.25f
                               : (float) (4 - step) * 0.25f;
    }

    /** Multiplies every channel by a straight line from startGain, moving a
        quarter over the block (down for the steps 12 to 9, up for 4 to 1); the
        last sample is one step short of the end, where the next block starts.
        Leaves an empty buffer, or one marked as cleared, alone.
    */
    static void fade (juce::AudioBuffer<float>& buffer, float startGain, bool fadeUp) noexcept;

    /** The sequence counts in the counter it is given, which must outlive it. */
    explicit ModelSwitch (std::atomic<int>& countdown) noexcept;

    /** Arms the fade-in of a fresh preparation: the next three powered blocks
        run the last three steps. A sequence under way does not survive it.
    */
    void prepare (const juce::dsp::ProcessSpec&) noexcept;

    /** Stops a sequence under way: the counter rests at 0. */
    void reset() noexcept;

    /** Notes the block's "Ultra Mode" and drive type, and answers whether a
        selection is due: they changed since the last call, or nothing was
        selected since construction. The due selection counts as made.
    */
    bool detectModelChange (bool ultraMode, int driveType) noexcept;

    /** The pair that the next swap makes current. */
    void setTargetModelPair (RT_LSTM& left, RT_LSTM& right) noexcept;

    /** Starts the whole sequence, also over one under way. */
    void start() noexcept;

    /** Runs the step the counter stands at on the processed share, then
        counts down. The counter is loaded once; a store of 12 from the
        editor that arrives before the decrement is kept, since the
        decrement acts on whatever the counter holds by then. Returns true
        for the swap step: the caller then makes the target pair current.
    */
    bool process (juce::AudioBuffer<float>& buffer) noexcept;

    RT_LSTM* getTargetModelL() const noexcept     { return targetModelL; }
    RT_LSTM* getTargetModelR() const noexcept     { return targetModelR; }
    bool isModelChangePending() const noexcept    { return modelChangePending; }

private:
    std::atomic<int>& modelSwitchCountdown;

    RT_LSTM* targetModelL = nullptr;
    RT_LSTM* targetModelR = nullptr;

    bool modelChangePending = true;
    bool lastUltraMode = false;
    int lastDriveType = 0;

    JUCE_DECLARE_NON_COPYABLE (ModelSwitch)
};
