#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "FilterResponse.h"

#include <cmath>

// The equaliser and level measurement as the processor runs them: through
// prepareToPlay and processBlock with the drive off, comparing a processor
// against a twin that differs only in the settings under test.

namespace
{
    using Channels = std::vector<std::vector<float>>;

    struct Rig
    {
        explicit Rig (int numChannels = 2)
        {
            if (numChannels == 1)
            {
                juce::AudioProcessor::BusesLayout mono;
                mono.inputBuses.add (juce::AudioChannelSet::mono());
                mono.outputBuses.add (juce::AudioChannelSet::mono());
                EXPECT_TRUE (processor.setBusesLayout (mono));
            }

            set (ParameterIDs::driveOn, 0.0f);
        }

        void set (const char* id, float value)
        {
            auto* parameter = processor.apvts->getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        void prepare (double rate, int maximumBlockSize)
        {
            sampleRate = rate;
            blockSize = maximumBlockSize;
            processor.prepareToPlay (rate, maximumBlockSize);
        }

        /** Runs the signal through processBlock in blocks and returns the output. */
        Channels run (const Channels& input)
        {
            const auto numChannels = (int) input.size();
            const auto length = (int) input[0].size();
            Channels output (input.size(), std::vector<float> ((size_t) length));
            juce::AudioBuffer<float> buffer (numChannels, blockSize);
            juce::MidiBuffer midi;

            for (int start = 0; start < length; start += blockSize)
            {
                const auto n = std::min (blockSize, length - start);
                buffer.setSize (numChannels, n, false, false, true);

                for (int c = 0; c < numChannels; ++c)
                    std::copy_n (input[(size_t) c].data() + start, n, buffer.getWritePointer (c));

                processor.processBlock (buffer, midi);

                for (int c = 0; c < numChannels; ++c)
                    std::copy_n (buffer.getReadPointer (c), n, output[(size_t) c].data() + start);
            }

            return output;
        }

        // The processor holds its drive models by value and is too large for the stack.
        std::unique_ptr<PellumAudioProcessor> owner = std::make_unique<PellumAudioProcessor>();
        PellumAudioProcessor& processor = *owner;
        double sampleRate = 44100.0;
        int blockSize = 512;
    };

    Channels noise (int numChannels, int length, unsigned seed = 99)
    {
        Channels channels;

        for (int c = 0; c < numChannels; ++c)
        {
            auto channel = FilterResponse::whiteNoise (length, seed + (unsigned) c);
            for (auto& x : channel)
                x *= 0.25f;
            channels.push_back (std::move (channel));
        }

        return channels;
    }

    Channels sine (int numChannels, int length, double frequency, double sampleRate, float amplitude = 0.25f)
    {
        std::vector<float> wave ((size_t) length);

        for (int i = 0; i < length; ++i)
            wave[(size_t) i] = amplitude * (float) std::sin (2.0 * FilterResponse::pi * frequency * i / sampleRate);

        return Channels ((size_t) numChannels, wave);
    }

    float largestDifference (const Channels& a, const Channels& b, size_t from = 0)
    {
        auto largest = 0.0f;

        for (size_t c = 0; c < a.size(); ++c)
            for (size_t i = from; i < a[c].size(); ++i)
                largest = std::max (largest, std::abs (a[c][i] - b[c][i]));

        return largest;
    }

    double rmsOf (const std::vector<float>& signal, size_t from, size_t count)
    {
        double sum = 0.0;

        for (size_t i = from; i < from + count; ++i)
            sum += (double) signal[i] * signal[i];

        return std::sqrt (sum / (double) count);
    }

    double gainDecibels (const Channels& processed, const Channels& reference, size_t from, size_t count)
    {
        return 20.0 * std::log10 (rmsOf (processed[0], from, count) / rmsOf (reference[0], from, count));
    }

    void switchBands (Rig& rig, bool on)
    {
        for (const auto* id : { ParameterIDs::lfOn, ParameterIDs::hfOn, ParameterIDs::lmOn, ParameterIDs::hmOn })
            rig.set (id, on ? 1.0f : 0.0f);
    }

    // Long enough for the first ramps (0.5 s) and the model-switch sequence.
    constexpr int warmUpSeconds = 1;
}

// Bands at 0 dB, whatever their frequency and Q, and bands that are switched
// off leave the signal as it is.
TEST (EqualiserStage, FlatAndSwitchedOffBandsPassTheSignalUnchanged)
{
    Rig flat, off, offButBoosted;
    flat.set (ParameterIDs::lfFreq, 3.0f);
    flat.set (ParameterIDs::hfFreq, 3.0f);
    flat.set (ParameterIDs::lmQ, 1.0f);
    switchBands (off, false);
    switchBands (offButBoosted, false);

    for (const auto* id : { ParameterIDs::lf, ParameterIDs::hf })
        offButBoosted.set (id, 16.0f);
    for (const auto* id : { ParameterIDs::lm, ParameterIDs::hm })
        offButBoosted.set (id, -10.0f);

    for (auto* rig : { &flat, &off, &offButBoosted })
        rig->prepare (44100.0, 512);

    const auto input = noise (2, 44100 * (warmUpSeconds + 1));
    const auto flatOut = flat.run (input);
    const auto offOut = off.run (input);
    const auto offButBoostedOut = offButBoosted.run (input);

    const auto settled = (size_t) (44100 * warmUpSeconds);
    EXPECT_LT (largestDifference (flatOut, offOut, settled), 1.0e-5f);
    EXPECT_EQ (largestDifference (offButBoostedOut, offOut), 0.0f);
}

// Each band's knobs reach its filter: the gain at the band's frequency from
// the tables, against a twin with the band switched off.
TEST (EqualiserStage, BandGainAtTheBandFrequency)
{
    struct Case
    {
        const char* gainId; float decibels;
        const char* positionId; float position;
        const char* qId; float q;
        const char* switchId;
        double frequency, expectedDecibels;
    };

    const Case cases[] = {
        { ParameterIDs::hm, 10.0f,  ParameterIDs::hmFreq, 2.0f, ParameterIDs::hmQ, 1.0f, ParameterIDs::hmOn, 3000.0,  10.0 },
        { ParameterIDs::lm, -10.0f, ParameterIDs::lmFreq, 4.0f, ParameterIDs::lmQ, 0.1f, ParameterIDs::lmOn, 1000.0, -10.0 },
        { ParameterIDs::hf, 16.0f,  ParameterIDs::hfFreq, 2.0f, nullptr, 0.0f,          ParameterIDs::hfOn, 12000.0, 16.0 },
        { ParameterIDs::hf, -16.0f, ParameterIDs::hfFreq, 2.0f, nullptr, 0.0f,          ParameterIDs::hfOn, 8000.0, -16.0 },
        { ParameterIDs::hf, 12.0f,  ParameterIDs::hfFreq, 3.0f, nullptr, 0.0f,          ParameterIDs::hfOn, 18000.0, 12.0 },
        // The shelf at 113.882 Hz with its Q of 0.567 at +16 dB, two octaves below.
        { ParameterIDs::lf, 16.0f,  ParameterIDs::lfFreq, 0.0f, nullptr, 0.0f,          ParameterIDs::lfOn, 20.0,   15.677 },
        // The HF band at -8 dB has a Q of almost 0 and acts as a broadband -8 dB.
        { ParameterIDs::hf, -8.0f,  ParameterIDs::hfFreq, 1.0f, nullptr, 0.0f,          ParameterIDs::hfOn, 500.0,  -8.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.gainId << " " << c.decibels << " dB at " << c.frequency << " Hz");

        Rig band, reference;
        for (auto* rig : { &band, &reference })
        {
            rig->set (c.gainId, c.decibels);
            rig->set (c.positionId, c.position);
            if (c.qId != nullptr)
                rig->set (c.qId, c.q);
            rig->prepare (44100.0, 512);
        }
        reference.set (c.switchId, 0.0f);

        const auto input = sine (2, 44100 * (warmUpSeconds + 1), c.frequency, 44100.0);
        const auto bandOut = band.run (input);
        const auto referenceOut = reference.run (input);

        EXPECT_NEAR (gainDecibels (bandOut, referenceOut, 44100 * warmUpSeconds, 22050), c.expectedDecibels, 0.05);
    }
}

// A gain change ramps linearly over half a second: a quarter second in, the
// band stands at the linear midpoint.
TEST (EqualiserStage, GainChangeRampsOverHalfASecond)
{
    Rig band, reference;
    for (auto* rig : { &band, &reference })
    {
        rig->set (ParameterIDs::hfFreq, 0.0f);
        rig->prepare (48000.0, 480);
    }
    reference.set (ParameterIDs::hfOn, 0.0f);

    const auto warmUp = sine (2, 48000 * warmUpSeconds, 5000.0, 48000.0);
    band.run (warmUp);
    reference.run (warmUp);

    band.set (ParameterIDs::hf, 16.0f);
    reference.set (ParameterIDs::hf, 16.0f);

    const auto input = sine (2, 48000, 5000.0, 48000.0);
    const auto bandOut = band.run (input);
    const auto referenceOut = reference.run (input);

    const auto target = (double) std::pow (10.0f, 16.0f / 20.0f);
    const auto midpoint = 20.0 * std::log10 (1.0 + (target - 1.0) * 0.5);

    EXPECT_NEAR (gainDecibels (bandOut, referenceOut, 12000 - 240, 480), midpoint, 0.1);
    EXPECT_LT (gainDecibels (bandOut, referenceOut, 6000 - 240, 480), midpoint - 2.0);
    EXPECT_NEAR (gainDecibels (bandOut, referenceOut, 24000 + 480, 4800), 16.0, 0.05);
}

// The first-order cutoffs step from one block to the next without a ramp.
TEST (EqualiserStage, FirstOrderCutoffChangesAtTheNextBlock)
{
    Rig filtered, reference;
    for (auto* rig : { &filtered, &reference })
        rig->prepare (44100.0, 441);

    filtered.set (ParameterIDs::lphpOn, 1.0f);

    const auto warmUp = sine (2, 44100 * warmUpSeconds, 8000.0, 44100.0);
    filtered.run (warmUp);
    reference.run (warmUp);

    filtered.set (ParameterIDs::lp, 8000.0f);

    const auto input = sine (2, 882, 8000.0, 44100.0);
    const auto filteredOut = filtered.run (input);
    const auto referenceOut = reference.run (input);

    // The 20 Hz high-pass costs nothing at 8 kHz; the low-pass is 3 dB down
    // already in the first block after the change, once its one pole settles.
    EXPECT_NEAR (gainDecibels (filteredOut, referenceOut, 100, 341), 10.0 * std::log10 (0.5), 0.05);
    EXPECT_NEAR (gainDecibels (filteredOut, referenceOut, 441, 441), 10.0 * std::log10 (0.5), 0.05);
}

// Every extreme band and cutoff setting stays finite and bounded at every
// rate from 8 kHz to 384 kHz.
TEST (EqualiserStage, ExtremeSettingsStayBoundedAtEveryRate)
{
    for (const auto rate : { 8000.0, 22050.0, 32000.0, 44100.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        Rig rig;
        rig.set (ParameterIDs::lf, 16.0f);
        rig.set (ParameterIDs::lfFreq, 3.0f);
        rig.set (ParameterIDs::hf, 16.0f);
        rig.set (ParameterIDs::hfFreq, 3.0f);
        rig.set (ParameterIDs::lm, 10.0f);
        rig.set (ParameterIDs::lmFreq, 4.0f);
        rig.set (ParameterIDs::lmQ, 1.0f);
        rig.set (ParameterIDs::hm, 10.0f);
        rig.set (ParameterIDs::hmFreq, 4.0f);
        rig.set (ParameterIDs::hmQ, 1.0f);
        rig.set (ParameterIDs::lphpOn, 1.0f);
        rig.set (ParameterIDs::lp, 20000.0f);
        rig.set (ParameterIDs::hp, 100.0f);
        rig.prepare (rate, 512);

        const auto output = rig.run (noise (2, (int) rate));
        auto largest = 0.0f;

        for (const auto& channel : output)
            for (const auto x : channel)
                largest = std::isfinite (x) ? std::max (largest, std::abs (x)) : std::numeric_limits<float>::infinity();

        EXPECT_LT (largest, 20.0f);
    }
}

// After a release and a new preparation the gain ramps stand at 1.0: the bands
// stay flat until a band's gain knob moves.
TEST (EqualiserStage, BandsStayFlatAfterReleaseUntilAGainChanges)
{
    Rig band, reference;
    for (auto* rig : { &band, &reference })
    {
        rig->set (ParameterIDs::lf, 16.0f);
        rig->set (ParameterIDs::hm, 10.0f);
        rig->prepare (44100.0, 512);
    }
    switchBands (reference, false);

    const auto input = noise (2, 44100 * warmUpSeconds);
    EXPECT_GT (largestDifference (band.run (input), reference.run (input)), 0.05f);

    for (auto* rig : { &band, &reference })
    {
        rig->processor.releaseResources();
        rig->prepare (44100.0, 512);
    }

    const auto afterRelease = noise (2, 22050, 7);
    EXPECT_LT (largestDifference (band.run (afterRelease), reference.run (afterRelease)), 1.0e-5f);

    band.set (ParameterIDs::lf, 15.0f);
    reference.set (ParameterIDs::lf, 15.0f);
    EXPECT_GT (largestDifference (band.run (afterRelease), reference.run (afterRelease)), 0.05f);
}

// With a mono output both meters follow channel 0; with stereo each its own.
TEST (LevelMeasurement, MonoFeedsBothRecordsStereoEachItsOwn)
{
    Rig mono (1);
    mono.prepare (44100.0, 512);

    const auto monoInput = noise (1, 44100);
    mono.run (monoInput);

    EXPECT_GT (mono.processor.leftLevel.rms.load(), 0.01f);
    EXPECT_EQ (mono.processor.leftLevel.rms.load(), mono.processor.rightLevel.rms.load());
    EXPECT_EQ (mono.processor.leftLevel.peak.load(), mono.processor.rightLevel.peak.load());

    Rig stereo;
    stereo.prepare (44100.0, 512);

    auto stereoInput = noise (2, 44100);
    for (auto& x : stereoInput[1])
        x *= 0.1f;

    stereo.run (stereoInput);
    EXPECT_GT (stereo.processor.leftLevel.rms.load(), 5.0f * stereo.processor.rightLevel.rms.load());
    EXPECT_GT (stereo.processor.rightLevel.rms.load(), 0.0f);
}

// With the power off the records keep the values of the last powered block;
// with a window of 0 blocks the RMS reads 0 while the peak works.
TEST (LevelMeasurement, PowerOffKeepsRecordsAndEmptyWindowReadsZero)
{
    Rig rig;
    rig.prepare (44100.0, 512);
    rig.run (noise (2, 44100));

    const auto peak = rig.processor.leftLevel.peak.load();
    const auto rms = rig.processor.rightLevel.rms.load();
    ASSERT_GT (peak, 0.0f);

    rig.set (ParameterIDs::power, 0.0f);
    rig.run (sine (2, 4096, 440.0, 44100.0, 0.9f));
    EXPECT_EQ (rig.processor.leftLevel.peak.load(), peak);
    EXPECT_EQ (rig.processor.rightLevel.rms.load(), rms);

    Rig hugeBlocks;
    hugeBlocks.prepare (44100.0, 16384);
    hugeBlocks.run (noise (2, 44100 * 2));
    EXPECT_EQ (hugeBlocks.processor.leftLevel.rms.load(), 0.0f);
    EXPECT_EQ (hugeBlocks.processor.rightLevel.rms.load(), 0.0f);
    EXPECT_GT (hugeBlocks.processor.leftLevel.peak.load(), 0.0f);
}

// A block of zero samples advances no ramp and no filter: a twin that never
// saw it produces the same output afterwards, also across a knob change. The meters take a
// zero mean square into the RMS window and keep their peak.
TEST (EqualiserStage, EmptyBlockAdvancesNothing)
{
    Rig withEmptyBlock, without;
    for (auto* rig : { &withEmptyBlock, &without })
        rig->prepare (44100.0, 512);

    const auto warmUp = noise (2, 44100 * warmUpSeconds);
    withEmptyBlock.run (warmUp);
    without.run (warmUp);

    auto& meters = withEmptyBlock.processor;
    const auto peak = meters.leftLevel.peak.load();
    const auto rms = meters.leftLevel.rms.load();

    for (auto* rig : { &withEmptyBlock, &without })
    {
        rig->set (ParameterIDs::hm, 8.0f);
        rig->set (ParameterIDs::lfFreq, 3.0f);
    }

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    meters.processBlock (empty, midi);

    EXPECT_EQ (meters.leftLevel.peak.load(), peak);
    EXPECT_LT (meters.leftLevel.rms.load(), rms);
    EXPECT_GT (meters.leftLevel.rms.load(), 0.9f * rms);

    const auto input = noise (2, 44100, 5);
    EXPECT_EQ (largestDifference (withEmptyBlock.run (input), without.run (input)), 0.0f);
}
