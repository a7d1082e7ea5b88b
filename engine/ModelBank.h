#pragma once

#include <array>

#include "DriveModel.h"

/** The drive models: one RT_LSTM per trained model and channel.

    Slots 0 to 21 serve channel 0 and slots 22 to 43 channel 1; slot k + 22
    holds the same model as slot k. The model of drive type t (0 to 3) trained
    for rate group g (0 to 4) sits in slot 4g + t, so slots 20 and 21 (42 and 43)
    stay empty. Every slot is loaded once, when the processor is built, and its
    weights never change afterwards; only the recurrent state moves.
*/
class ModelBank
{
public:
    static constexpr int slotsPerChannel = 22;
    static constexpr int numSlots = 2 * slotsPerChannel;
    static constexpr int numDriveTypes = 4;
    static constexpr int numRateGroups = 5;
    static constexpr int numModels = numDriveTypes * numRateGroups;

    /** The group whose models also serve "Ultra Mode" at every rate: the
        oversampler lifts the supported rates to 176.4 or 192 kHz.
    */
    static constexpr int ultraRateGroup = 4;

    ModelBank() = default;

    /** Loads every embedded model document into its left and right slot,
        parsing each document once.
    */
    void loadEmbeddedModels();

    RT_LSTM& leftModel (int slot) noexcept    { return slots[(size_t) slot]; }
    RT_LSTM& rightModel (int slot) noexcept   { return slots[(size_t) (slot + slotsPerChannel)]; }
    RT_LSTM& operator[] (int slot) noexcept   { return slots[(size_t) slot]; }

    /** The rate group of a sample rate, by exact equality: 44100 is group 0,
        48000 group 1, 88200 group 2, 96000 group 3, 176400 and 192000 group 4.
        Any other rate belongs to no group and gives -1.
    */
    static int rateGroupFor (double sampleRate) noexcept;

    /** The oversampling order that lifts a rate group to the network rate:
        2 (four times) for groups 0 and 1, 1 (twice) for groups 2 and 3, 0 for group 4.
    */
    static int oversamplingOrderFor (int rateGroup) noexcept;

    /** The drive type (0 to 3) of a raw value of the drive-type knob, truncated toward zero. */
    static int driveTypeFrom (float rawValue) noexcept  { return juce::jlimit (0, numDriveTypes - 1, (int) rawValue); }

    /** The left slot of the model of a drive type trained for a rate group. */
    static constexpr int slotFor (int rateGroup, int driveType) noexcept { return numDriveTypes * rateGroup + driveType; }

private:
    std::array<RT_LSTM, numSlots> slots;

    JUCE_DECLARE_NON_COPYABLE (ModelBank)
};
