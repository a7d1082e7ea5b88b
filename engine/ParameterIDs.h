#pragma once

#include <array>

// The 25 parameter IDs. They are the keys of the saved state, of the editor's
// attachments and of host automation, so they never change.
namespace ParameterIDs
{
    inline constexpr const char* intrim    = "intrimKnob";
    inline constexpr const char* outtrim   = "outtrimKnob";
    inline constexpr const char* drymix    = "drymixKnob";
    inline constexpr const char* drive     = "driveKnob";
    inline constexpr const char* driveType = "driveTypeKnob";
    inline constexpr const char* lp        = "lpKnob";
    inline constexpr const char* hp        = "hpKnob";
    inline constexpr const char* lfFreq    = "LFFreqKnob";
    inline constexpr const char* hfFreq    = "HFFreqKnob";
    inline constexpr const char* lf        = "LFKnob";
    inline constexpr const char* hf        = "HFKnob";
    inline constexpr const char* lm        = "LMKnob";
    inline constexpr const char* hm        = "HMKnob";
    inline constexpr const char* lmQ       = "LMQKnob";
    inline constexpr const char* hmQ       = "HMQKnob";
    inline constexpr const char* lmFreq    = "LMFreqKnob";
    inline constexpr const char* hmFreq    = "HMFreqKnob";
    inline constexpr const char* ultra     = "ultraButton";
    inline constexpr const char* power     = "powerButton";
    inline constexpr const char* driveOn   = "DriveButton";
    inline constexpr const char* lphpOn    = "LPHPButton";
    inline constexpr const char* hfOn      = "HFButton";
    inline constexpr const char* lfOn      = "LFButton";
    inline constexpr const char* hmOn      = "HMButton";
    inline constexpr const char* lmOn      = "LMButton";
}

// Slots of the raw-value pointers that the audio thread reads once per block.
// The order is the engine's own and differs from the layout order the host sees.
enum ParameterSlot
{
    outtrimSlot = 0,
    intrimSlot,
    drymixSlot,
    driveSlot,
    driveTypeSlot,
    lpSlot,
    hpSlot,
    lfSlot,
    hfSlot,
    lfFreqSlot,
    hfFreqSlot,
    lmFreqSlot,
    hmFreqSlot,
    hmQSlot,
    lmQSlot,
    lmSlot,
    hmSlot,
    powerSlot,
    ultraSlot,
    driveOnSlot,
    lphpOnSlot,
    lfOnSlot,
    hfOnSlot,
    lmOnSlot,
    hmOnSlot,
    numParameterSlots
};

// The parameter ID held in each slot, in slot order.
inline constexpr const char* parameterIdForSlot[numParameterSlots] = {
    ParameterIDs::outtrim, ParameterIDs::intrim, ParameterIDs::drymix, ParameterIDs::drive,
    ParameterIDs::driveType, ParameterIDs::lp, ParameterIDs::hp, ParameterIDs::lf,
    ParameterIDs::hf, ParameterIDs::lfFreq, ParameterIDs::hfFreq, ParameterIDs::lmFreq,
    ParameterIDs::hmFreq, ParameterIDs::hmQ, ParameterIDs::lmQ, ParameterIDs::lm,
    ParameterIDs::hm, ParameterIDs::power, ParameterIDs::ultra, ParameterIDs::driveOn,
    ParameterIDs::lphpOn, ParameterIDs::lfOn, ParameterIDs::hfOn, ParameterIDs::lmOn,
    ParameterIDs::hmOn
};

// The 25 plain values as one block reads them, indexed by ParameterSlot.
using ParameterValues = std::array<float, numParameterSlots>;
