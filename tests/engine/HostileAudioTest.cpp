#include <gtest/gtest.h>

#include "support/ProcessorTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace talv::test;

// Audio that no musician plays but every host may send: full-scale squares,
// DC, white noise at 0 dBFS, long digital silence and input in the denormal
// range. The output stays finite and bounded, and silence in gives silence
// out within a second.
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    // With the trims at 0 dB and every band flat, nothing may leave above this.
    const float outputLimit = juce::Decibels::decibelsToGain (12.0f);

    // A second after the input fell silent, the output is below this. What
    // remains then is the fade of the models' offset through the 7 Hz
    // high-pass, measured at about -133 dBFS at worst.
    const float silenceLimit = juce::Decibels::decibelsToGain (-120.0f, -200.0f);

    using Signal = std::function<float (int64_t sample, int channel)>;

    struct Measured
    {
        float peak = 0.0f;
        bool finite = true;
    };

    // Runs numSamples of the signal through the processor and measures the
    // output from the sample measureFrom on.
    Measured runSignal (PellumAudioProcessor& p, const Signal& signal, int64_t numSamples, int64_t measureFrom = 0)
    {
        juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        Measured measured;

        for (int64_t start = 0; start < numSamples; start += blockSize)
        {
            const auto length = (int) juce::jmin ((int64_t) blockSize, numSamples - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, length);

            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                for (int i = 0; i < length; ++i)
                    block.setSample (channel, i, signal (start + i, channel));

            p.processBlock (block, midi);

            for (int channel = 0; channel < block.getNumChannels(); ++channel)
            {
                for (int i = 0; i < length; ++i)
                {
                    const auto value = block.getSample (channel, i);
                    measured.finite = measured.finite && std::isfinite (value);

                    if (start + i >= measureFrom)
                        measured.peak = juce::jmax (measured.peak, std::abs (value));
                }
            }
        }

        return measured;
    }

    int64_t seconds (double s)    { return (int64_t) (s * rate); }

    std::string decibels (float gain)
    {
        return juce::String (juce::Decibels::gainToDecibels (gain, -400.0f), 1).toStdString() + " dBFS";
    }

    Signal square (double frequency)
    {
        const auto period = rate / frequency;
        return [period] (int64_t n, int) { return std::fmod ((double) n, period) < period / 2 ? 1.0f : -1.0f; };
    }

    Signal constant (float value)    { return [value] (int64_t, int) { return value; }; }

    Signal whiteNoise (int seed)
    {
        auto random = std::make_shared<juce::Random> (seed);
        return [random] (int64_t, int) { return random->nextFloat() * 2.0f - 1.0f; };
    }

    // Random values among the smallest the format holds, denormals included.
    Signal denormals (int seed)
    {
        auto random = std::make_shared<juce::Random> (seed);
        return [random] (int64_t, int)
        {
            const auto value = random->nextFloat() * 100.0f * std::numeric_limits<float>::denorm_min();
            return random->nextBool() ? value : -value;
        };
    }

    const Signal silence = constant (0.0f);

    struct HostileSignal
    {
        const char* name;
        Signal signal;
    };

    std::vector<HostileSignal> hostileSignals()
    {
        return { { "square at 50 Hz", square (50.0) },
                 { "square at half the rate", square (rate / 2.0) },
                 { "DC at +1", constant (1.0f) },
                 { "DC at -1", constant (-1.0f) },
                 { "white noise at 0 dBFS", whiteNoise (11) },
                 { "denormals", denormals (12) } };
    }

    struct Mode
    {
        bool ultra;
        int driveType;
        bool driveOn;
    };

    std::string describe (const Mode& mode)
    {
        return "drive " + std::string (mode.driveOn ? "on" : "off") + ", type " + std::to_string (mode.driveType)
               + ", Ultra Mode " + (mode.ultra ? "on" : "off");
    }

    // A stereo processor at 48 kHz in the given mode, settled, with every
    // band switched on but flat and the trims at 0 dB (the defaults).
    std::unique_ptr<PellumAudioProcessor> makePrepared (const Mode& mode)
    {
        auto p = makeProcessor (2);
        setParameter (*p, ParameterIDs::ultra, mode.ultra ? 1.0f : 0.0f);
        setParameter (*p, ParameterIDs::driveType, (float) mode.driveType);
        setParameter (*p, ParameterIDs::driveOn, mode.driveOn ? 1.0f : 0.0f);
        setParameter (*p, ParameterIDs::lphpOn, 1.0f);
        talv::test::prepare (*p, rate, blockSize);
        settle (*p, blockSize);
        return p;
    }

    const Mode modes[] { { false, 0, true }, { false, 1, true }, { false, 2, true }, { false, 3, true },
                         { true, 0, true }, { true, 3, true }, { false, 0, false } };
}

// Each hostile signal for a quarter of a second, in every drive type and both
// "Ultra Mode" settings, each followed by a second of silence.
TEST (HostileAudio, HostileInputStaysFiniteAndBoundedAndSilenceFollowsWithinASecond)
{
    float loudest = 0.0f, quietest = 0.0f;

    for (const auto& mode : modes)
    {
        auto p = makePrepared (mode);

        const auto checkSilence = [&] (const std::string& after)
        {
            SCOPED_TRACE (describe (mode) + ", silence after " + after);
            const auto silent = runSignal (*p, silence, seconds (1.02), seconds (1.0));

            EXPECT_TRUE (silent.finite);
            EXPECT_LT (silent.peak, silenceLimit) << decibels (silent.peak);
            quietest = juce::jmax (quietest, silent.peak);
        };

        for (const auto& hostile : hostileSignals())
        {
            SCOPED_TRACE (describe (mode) + ", " + hostile.name);

            const auto during = runSignal (*p, hostile.signal, seconds (0.25));

            EXPECT_TRUE (during.finite);
            EXPECT_LT (during.peak, outputLimit) << decibels (during.peak);
            loudest = juce::jmax (loudest, during.peak);

            checkSilence (hostile.name);
        }
    }

    RecordProperty ("loudestPeak", decibels (loudest));
    RecordProperty ("peakOneSecondIntoSilence", decibels (quietest));
}

// Minutes of digital silence after a loud passage: the output stays finite and
// silent all the way. Without the drive the road is cheap, so it runs three
// minutes; with it, half a minute.
TEST (HostileAudio, MinutesOfSilenceStaySilent)
{
    for (const auto& [mode, minutes] : { std::pair { Mode { false, 0, false }, 3.0 },
                                         std::pair { Mode { false, 2, true }, 0.5 } })
    {
        SCOPED_TRACE (describe (mode));
        auto p = makePrepared (mode);

        runSignal (*p, whiteNoise (21), seconds (0.5));
        const auto after = runSignal (*p, silence, seconds (60.0 * minutes), seconds (1.0));

        EXPECT_TRUE (after.finite);
        EXPECT_LT (after.peak, silenceLimit) << decibels (after.peak);
    }
}

// The trims, the drive and every band at their extremes: still finite, and
// bounded by the gain that those settings add to the +12 dBFS limit: 24 dB of
// trims and 26 dB where a shelf (16 dB) and a bell (10 dB) overlap.
TEST (HostileAudio, ExtremeSettingsStayFinite)
{
    float loudest = 0.0f;

    for (const auto& mode : { Mode { false, 0, true }, Mode { true, 1, true }, Mode { false, 0, false } })
    {
        auto p = makePrepared (mode);

        for (auto* id : { ParameterIDs::intrim, ParameterIDs::outtrim })
            setParameter (*p, id, 12.0f);

        setParameter (*p, ParameterIDs::drive, 1.0f);
        setParameter (*p, ParameterIDs::lf, 16.0f);
        setParameter (*p, ParameterIDs::hf, 16.0f);
        setParameter (*p, ParameterIDs::lm, 10.0f);
        setParameter (*p, ParameterIDs::hm, 10.0f);
        setParameter (*p, ParameterIDs::lmQ, 0.1f);
        setParameter (*p, ParameterIDs::hmQ, 1.0f);

        for (const auto& hostile : hostileSignals())
        {
            SCOPED_TRACE (describe (mode) + ", " + hostile.name);

            const auto during = runSignal (*p, hostile.signal, seconds (0.5));

            EXPECT_TRUE (during.finite);
            EXPECT_LT (during.peak, juce::Decibels::decibelsToGain (12.0f + 24.0f + 26.0f)) << decibels (during.peak);
            loudest = juce::jmax (loudest, during.peak);
        }
    }

    RecordProperty ("loudestPeak", decibels (loudest));
}
