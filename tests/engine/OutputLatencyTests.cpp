#include <gtest/gtest.h>

#include "support/ProcessorTestSupport.h"

#include <cmath>

using namespace talv::test;

// The host delays every other track by the latency the plug-in reports, which
// is the oversamplers' in every mode. The output must then be that late in
// every mode: oversampled, or held back by a delay of the whole samples
// reported while the oversamplers are out of the road.

namespace
{
    enum class Mode { ultraOn, ultraOff, driveOff, powerOff, hostBypass };

    const char* nameOf (Mode mode)
    {
        switch (mode)
        {
            case Mode::ultraOn:    return "Ultra Mode on";
            case Mode::ultraOff:   return "Ultra Mode off";
            case Mode::driveOff:   return "drive off";
            case Mode::powerOff:   return "Power Switch off";
            case Mode::hostBypass: return "host bypass";
        }

        return "";
    }

    // A processor in the mode, settled, with the empty model slots in place of
    // the models so that the drive stage passes its input (apart from the
    // make-up gain) and an impulse stays an impulse.
    std::unique_ptr<PellumAudioProcessor> processorIn (Mode mode, double rate, float mix)
    {
        auto p = makeProcessor();
        switchEqualiserOff (*p);
        setParameter (*p, ParameterIDs::drive, 1.0f);
        setParameter (*p, ParameterIDs::drymix, mix);
        setParameter (*p, ParameterIDs::ultra, mode == Mode::ultraOff ? 0.0f : 1.0f);
        setParameter (*p, ParameterIDs::driveOn, mode == Mode::driveOff ? 0.0f : 1.0f);
        talv::test::prepare (*p, rate, 512);
        settle (*p, 512);

        Access::setCurrentPair (*p, &Access::slot (*p, 20), &Access::slot (*p, 42));
        Access::setTargetPair (*p, &Access::slot (*p, 20), &Access::slot (*p, 42));

        if (mode == Mode::powerOff)
            setParameter (*p, ParameterIDs::power, 0.0f);

        return p;
    }

    void run (PellumAudioProcessor& p, Mode mode, juce::AudioBuffer<float>& signal)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start,
                                            juce::jmin (512, signal.getNumSamples() - start));

            if (mode == Mode::hostBypass)
                p.processBlockBypassed (block, midi);
            else
                p.processBlock (block, midi);
        }
    }

    int loudestSample (const juce::AudioBuffer<float>& buffer, int channel)
    {
        int loudest = 0;

        for (int i = 1; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, loudest)))
                loudest = i;

        return loudest;
    }

    // The delay of a low tone through the processor, in samples, from the
    // phase of the second half of a one-second tone.
    double toneDelay (PellumAudioProcessor& p, Mode mode, double rate)
    {
        const auto frequency = 375.0;   // a whole number of periods in the half second measured
        const auto length = (int) rate;
        juce::AudioBuffer<float> tone (2, length);

        for (int i = 0; i < length; ++i)
            for (int channel = 0; channel < 2; ++channel)
                tone.setSample (channel, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

        run (p, mode, tone);

        double inPhase = 0.0, quadrature = 0.0;

        for (int i = length / 2; i < length; ++i)
        {
            const auto angle = juce::MathConstants<double>::twoPi * frequency * i / rate;
            inPhase += tone.getSample (0, i) * std::sin (angle);
            quadrature += tone.getSample (0, i) * std::cos (angle);
        }

        return -std::atan2 (quadrature, inPhase) / (juce::MathConstants<double>::twoPi * frequency) * rate;
    }

    constexpr Mode everyMode[] = { Mode::ultraOn, Mode::ultraOff, Mode::driveOff, Mode::powerOff, Mode::hostBypass };
    constexpr double everyRateGroup[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 32000.0 };
}

// An impulse in the middle of a block comes out at the reported latency.
// Without the oversamplers in the road the dry share (mix 0) is the impulse
// itself that many samples later, and the processed share (mix 100) is the
// fixed filters' response to it from there. The oversamplers' half-band
// filters spread the impulse: their fractional latency lies between the
// reported whole samples and the next, and so does the dry share's peak.
TEST (OutputLatency, AnImpulsePeaksAtTheReportedLatencyInEveryModeAndRateGroup)
{
    constexpr int impulseAt = 700, length = 2048;

    for (auto rate : everyRateGroup)
    {
        for (auto mode : everyMode)
        {
            for (auto mix : { 0.0f, 100.0f })
            {
                const auto where = juce::String (rate) + " Hz, " + nameOf (mode) + ", mix " + juce::String (mix);
                auto p = processorIn (mode, rate, mix);
                const auto latency = p->getLatencySamples();
                const auto oversampled = mode == Mode::ultraOn;
                const auto processed = mix > 0.0f && mode != Mode::powerOff && mode != Mode::hostBypass;

                juce::AudioBuffer<float> signal (2, length);
                signal.clear();
                signal.setSample (0, impulseAt, 0.5f);
                signal.setSample (1, impulseAt, -0.5f);
                run (*p, mode, signal);

                // The processed share's peak moves with the fixed low-pass
                // near half the rate; it is compared whole below.
                for (int channel = 0; channel < (processed ? 0 : 2); ++channel)
                {
                    const auto peak = loudestSample (signal, channel) - impulseAt;

                    if (oversampled)
                    {
                        EXPECT_GE (peak, latency) << where;
                        EXPECT_LE (peak, latency + 1) << where;
                    }
                    else
                    {
                        EXPECT_EQ (peak, latency) << where;
                    }
                }

                if (oversampled)
                    continue;

                // What the output must be: the impulse, delayed by the latency,
                // through the fixed filters and the make-up gain when processed.
                juce::AudioBuffer<float> expected (2, length);
                expected.clear();
                expected.setSample (0, impulseAt + latency, 0.5f);
                expected.setSample (1, impulseAt + latency, -0.5f);

                if (processed)
                {
                    FixedButterworthFilter highPass (FixedButterworthFilter::Type::highPass);
                    FixedButterworthFilter lowPass (FixedButterworthFilter::Type::lowPass);
                    highPass.setCornerFrequency (rate, 7.0);
                    lowPass.setCornerFrequency (rate, FixedButterworthFilter::stableLowPassCorner (rate, 20000.0));
                    highPass.prepare ({ rate, (juce::uint32) length, 2 });
                    lowPass.prepare ({ rate, (juce::uint32) length, 2 });
                    highPass.process (expected, length);
                    lowPass.process (expected, length);

                    if (mode != Mode::driveOff)
                        expected.applyGain (Access::makeupGain (*p).getGainLinear());
                }

                auto largestError = 0.0f;

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < length; ++i)
                        largestError = juce::jmax (largestError, std::abs (signal.getSample (channel, i) - expected.getSample (channel, i)));

                EXPECT_LT (largestError, 1.0e-6f) << where;
            }
        }
    }
}

// Without the oversamplers the road is late by exactly the whole samples
// reported; with them by their fractional latency, less than a sample more.
// Switching "Ultra Mode" therefore moves the output by less than a sample.
TEST (OutputLatency, WithoutTheOversamplersTheDelayIsTheWholeSamplesReported)
{
    for (auto rate : { 44100.0, 48000.0, 88200.0, 96000.0 })
    {
        double delays[2] {};

        for (auto mode : { Mode::ultraOn, Mode::ultraOff })
        {
            auto p = processorIn (mode, rate, 0.0f);
            const auto latency = p->getLatencySamples();
            const auto fractional = (double) Access::wetOversampler (*p)->getLatencyInSamples();
            ASSERT_GT (latency, 0) << rate;

            const auto delay = toneDelay (*p, mode, rate);
            delays[mode == Mode::ultraOn ? 1 : 0] = delay;

            if (mode == Mode::ultraOff)
                EXPECT_NEAR (delay, latency, 1.0e-3) << rate;
            else
                EXPECT_NEAR (delay, fractional, 0.05) << rate;
        }

        EXPECT_GE (delays[1] - delays[0], -0.05) << rate;
        EXPECT_LT (delays[1] - delays[0], 1.0) << rate;
    }
}

// A steady tone through the dry share while the oversamplers leave the road,
// by "Ultra Mode" or the drive going off: the output never jumps by more than
// the tone itself moves within a sample and a half, where a jump of the whole
// latency (four samples) would show.
TEST (OutputLatency, LeavingTheOversamplersMovesTheDryShareByLessThanASample)
{
    const auto rate = 48000.0, frequency = 1000.0;
    const auto steadyStep = 0.5 * juce::MathConstants<double>::twoPi * frequency / rate;

    for (auto* switchedOff : { ParameterIDs::ultra, ParameterIDs::driveOn })
    {
        auto p = processorIn (Mode::ultraOn, rate, 0.0f);
        juce::AudioBuffer<float> tone (2, 20 * 512);

        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                tone.setSample (channel, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

        juce::MidiBuffer midi;

        for (int b = 0; b < 20; ++b)
        {
            if (b == 10)
                setParameter (*p, switchedOff, 0.0f);

            juce::AudioBuffer<float> block (tone.getArrayOfWritePointers(), 2, b * 512, 512);
            p->processBlock (block, midi);
        }

        auto largestStep = 0.0;

        for (int i = 9 * 512; i < 11 * 512; ++i)
            largestStep = juce::jmax (largestStep, (double) std::abs (tone.getSample (0, i) - tone.getSample (0, i - 1)));

        EXPECT_LT (largestStep, 1.5 * steadyStep) << switchedOff;
    }
}
