#include <gtest/gtest.h>

#include "Equaliser.h"
#include "support/FilterResponse.h"

#include <cmath>
#include <cstring>

// The equaliser as the processor runs it: the block's values set once, then
// the block processed, comparing an equaliser against a twin that differs
// only in the settings under test.

namespace
{
    using Channels = std::vector<std::vector<float>>;

    /** The equaliser's knobs and switches at the plug-in's defaults. */
    ParameterValues defaultValues()
    {
        ParameterValues values {};
        values[lpSlot] = 20000.0f;
        values[hpSlot] = 20.0f;
        values[lfFreqSlot] = 1.0f;
        values[hfFreqSlot] = 2.0f;
        values[lmQSlot] = 0.55f;
        values[hmQSlot] = 0.1f;
        values[lmFreqSlot] = 1.0f;
        values[hmFreqSlot] = 2.0f;

        for (auto slot : { hfOnSlot, lfOnSlot, hmOnSlot, lmOnSlot })
            values[(size_t) slot] = 1.0f;

        return values;
    }

    struct Rig
    {
        explicit Rig (int channels = 2) : numChannels (channels) {}

        void set (ParameterSlot slot, float value)    { values[(size_t) slot] = value; }

        void prepare (double rate, int maximumBlockSize)
        {
            sampleRate = rate;
            blockSize = maximumBlockSize;
            equaliser.prepare ({ rate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels });
        }

        /** Runs the signal through the equaliser in blocks and returns the output. */
        Channels run (const Channels& input)
        {
            const auto length = (int) input[0].size();
            Channels output (input.size(), std::vector<float> ((size_t) length));
            juce::AudioBuffer<float> buffer ((int) input.size(), blockSize);

            for (int start = 0; start < length; start += blockSize)
            {
                const auto n = std::min (blockSize, length - start);
                buffer.setSize ((int) input.size(), n, false, false, true);

                for (size_t c = 0; c < input.size(); ++c)
                    std::copy_n (input[c].data() + start, n, buffer.getWritePointer ((int) c));

                equaliser.setParameters (values);
                equaliser.process (buffer);

                for (size_t c = 0; c < input.size(); ++c)
                    std::copy_n (buffer.getReadPointer ((int) c), n, output[c].data() + start);
            }

            return output;
        }

        int numChannels;
        Equaliser equaliser;
        ParameterValues values = defaultValues();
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
        for (auto slot : { lfOnSlot, hfOnSlot, lmOnSlot, hmOnSlot })
            rig.set (slot, on ? 1.0f : 0.0f);
    }

    // Long enough for the first ramps (0.5 s).
    constexpr int warmUpSeconds = 1;

    /** The impulse response of channel 0 once every ramp has arrived. */
    std::vector<float> settledImpulseResponse (Rig& rig, int length = 1 << 14)
    {
        const auto settle = (size_t) (rig.sampleRate * warmUpSeconds);
        Channels input ((size_t) rig.numChannels, std::vector<float> (settle + (size_t) length));

        for (auto& channel : input)
            channel[settle] = 1.0f;

        const auto output = rig.run (input);
        return { output[0].begin() + (std::ptrdiff_t) settle, output[0].end() };
    }

    /** The frequency between low and high at which a bell's response lies
        furthest from 0 dB: its centre (golden-section search, log scale).
    */
    double centreFrequency (const std::vector<float>& response, double sampleRate, double low, double high)
    {
        const auto distance = [&] (double logFrequency) {
            return std::abs (FilterResponse::magnitudeDecibels (response, std::exp (logFrequency), sampleRate));
        };
        const auto shrink = (std::sqrt (5.0) - 1.0) / 2.0;
        auto a = std::log (low), b = std::log (high);

        for (int step = 0; step < 40; ++step)
        {
            const auto c = b - shrink * (b - a), d = a + shrink * (b - a);

            if (distance (c) > distance (d))
                b = d;
            else
                a = c;
        }

        return std::exp (0.5 * (a + b));
    }

    /** The frequency between low and high at which a response that moves
        monotonically there crosses a level in dB (bisection, log scale).
    */
    double crossingFrequency (const std::vector<float>& response, double sampleRate, double low, double high, double decibels)
    {
        const auto above = [&] (double frequency) {
            return FilterResponse::magnitudeDecibels (response, frequency, sampleRate) > decibels;
        };
        const auto rising = ! above (low);

        for (int step = 0; step < 40; ++step)
        {
            const auto middle = std::sqrt (low * high);
            (above (middle) == rising ? high : low) = middle;
        }

        return std::sqrt (low * high);
    }

    struct BandKnobs
    {
        ParameterSlot gain, position, q;
    };

    constexpr BandKnobs lowShelf { lfSlot, lfFreqSlot, numParameterSlots };
    constexpr BandKnobs lowMids { lmSlot, lmFreqSlot, lmQSlot };
    constexpr BandKnobs highMids { hmSlot, hmFreqSlot, hmQSlot };
    constexpr BandKnobs highBand { hfSlot, hfFreqSlot, numParameterSlots };

    /** A mono equaliser with one band set and the other three switched off. */
    std::vector<float> bandResponse (const BandKnobs& band, float decibels, float position, double sampleRate = 44100.0)
    {
        Rig rig (1);
        switchBands (rig, false);

        const std::pair<ParameterSlot, ParameterSlot> switches[] = { { lfSlot, lfOnSlot }, { lmSlot, lmOnSlot },
                                                                      { hmSlot, hmOnSlot }, { hfSlot, hfOnSlot } };
        for (const auto& [gain, onSwitch] : switches)
            if (gain == band.gain)
                rig.set (onSwitch, 1.0f);

        rig.set (band.gain, decibels);
        rig.set (band.position, position);
        if (band.q != numParameterSlots)
            rig.set (band.q, 1.0f);

        rig.prepare (sampleRate, 512);
        return settledImpulseResponse (rig);
    }
}

// The frequency each knob position gives a band, measured: the centre of the
// three bells, where a boost peaks, and the shelf's corner, where it gives
// half its boost in dB. The high band's position 2 follows its gain, 125 Hz a
// dB around 10 kHz.
TEST (EqualiserStage, BandCentreAtEachKnobPosition)
{
    struct Case { const BandKnobs* band; float position; float decibels; double expectedHz; };

    const Case cases[] = {
        { &lowShelf, 0.0f, 16.0f, 113.882 }, { &lowShelf, 1.0f, 16.0f, 235.0 },
        { &lowShelf, 2.0f, 16.0f, 404.205 }, { &lowShelf, 3.0f, 16.0f, 610.0 },
        { &lowMids, 0.0f, 10.0f, 180.0 }, { &lowMids, 1.0f, 10.0f, 240.0 }, { &lowMids, 2.0f, 10.0f, 500.0 },
        { &lowMids, 3.0f, 10.0f, 700.0 }, { &lowMids, 4.0f, 10.0f, 1000.0 },
        { &highMids, 0.0f, 10.0f, 800.0 }, { &highMids, 1.0f, 10.0f, 1500.0 }, { &highMids, 2.0f, 10.0f, 3000.0 },
        { &highMids, 3.0f, 10.0f, 5000.0 }, { &highMids, 4.0f, 10.0f, 8000.0 },
        { &highBand, 0.0f, 16.0f, 5000.0 }, { &highBand, 1.0f, 16.0f, 8000.0 }, { &highBand, 3.0f, 16.0f, 18000.0 },
        { &highBand, 2.0f, 16.0f, 12000.0 }, { &highBand, 2.0f, -16.0f, 8000.0 },
    };

    constexpr double rate = 44100.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "gain slot " << (int) c.band->gain << ", position " << c.position
                                         << ", " << c.decibels << " dB");
        const auto response = bandResponse (*c.band, c.decibels, c.position, rate);
        const auto low = c.expectedHz / 3.0, high = std::min (c.expectedHz * 3.0, 0.49 * rate);

        const auto measured = c.band == &lowShelf ? crossingFrequency (response, rate, low, high, c.decibels / 2.0)
                                                  : centreFrequency (response, rate, low, high);
        EXPECT_NEAR (measured, c.expectedHz, 0.005 * c.expectedHz);
    }
}

// The bands' width follows their gain. The high band's Q, measured from the
// frequencies where it gives half its gain in dB, is 0.3 at +16 dB, 0.2 at
// +8 dB and 0.1 at -16 dB; the low shelf's response is that of a shelf of
// Q 0.567 at +16 dB and 0.367 at -16 dB; near -3.427 dB its Q comes near 0
// and it turns into a plain gain of half its own across the spectrum.
TEST (EqualiserStage, BandWidthFollowsTheGain)
{
    constexpr double rate = 44100.0;
    constexpr double highBandHz = 5000.0;   // position 0

    for (const auto& [decibels, expectedQ] : { std::pair (16.0f, 0.3), std::pair (8.0f, 0.2), std::pair (-16.0f, 0.1) })
    {
        SCOPED_TRACE (testing::Message() << "high band at " << decibels << " dB");
        const auto response = bandResponse (highBand, decibels, 0.0f, rate);
        const auto halfGain = decibels / 2.0;
        const auto lower = crossingFrequency (response, rate, 20.0, highBandHz, halfGain);
        const auto upper = crossingFrequency (response, rate, highBandHz, 0.499 * rate, halfGain);

        // Between the prewarped half-gain frequencies lies the centre over Q.
        const auto prewarped = [] (double frequency) { return std::tan (FilterResponse::pi * frequency / rate); };
        EXPECT_NEAR (prewarped (highBandHz) / (prewarped (upper) - prewarped (lower)), expectedQ, 0.002);
    }

    for (const auto& [decibels, expectedQ] : { std::pair (16.0f, 0.567), std::pair (-16.0f, 0.367) })
    {
        SCOPED_TRACE (testing::Message() << "low shelf at " << decibels << " dB");
        const auto response = bandResponse (lowShelf, decibels, 1.0f, rate);

        for (const auto frequency : { 30.0, 120.0, 235.0, 470.0, 2000.0 })
            EXPECT_NEAR (FilterResponse::magnitudeDecibels (response, frequency, rate),
                         FilterResponse::analyticDecibels (FilterResponse::Shape::lowShelf, rate, 235.0, expectedQ,
                                                           std::pow (10.0, decibels / 20.0), frequency),
                         0.02) << frequency << " Hz";
    }

    const auto broadband = bandResponse (lowShelf, -3.427f, 1.0f, rate);
    for (const auto frequency : { 30.0, 235.0, 1000.0, 10000.0 })
        EXPECT_NEAR (FilterResponse::magnitudeDecibels (broadband, frequency, rate), -3.427 / 2.0, 0.02) << frequency << " Hz";
}

// Bands at 0 dB, whatever their frequency and Q, and bands that are switched
// off leave the signal as it is.
TEST (EqualiserStage, FlatAndSwitchedOffBandsPassTheSignalUnchanged)
{
    Rig flat, off, offButBoosted;
    flat.set (lfFreqSlot, 3.0f);
    flat.set (hfFreqSlot, 3.0f);
    flat.set (lmQSlot, 1.0f);
    switchBands (off, false);
    switchBands (offButBoosted, false);

    for (auto slot : { lfSlot, hfSlot })
        offButBoosted.set (slot, 16.0f);
    for (auto slot : { lmSlot, hmSlot })
        offButBoosted.set (slot, -10.0f);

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
        ParameterSlot gainId; float decibels;
        ParameterSlot positionId; float position;
        ParameterSlot qId; float q;
        ParameterSlot switchId;
        double frequency, expectedDecibels;
    };

    const Case cases[] = {
        { hmSlot, 10.0f,  hmFreqSlot, 2.0f, hmQSlot, 1.0f, hmOnSlot, 3000.0,  10.0 },
        { lmSlot, -10.0f, lmFreqSlot, 4.0f, lmQSlot, 0.1f, lmOnSlot, 1000.0, -10.0 },
        { hfSlot, 16.0f,  hfFreqSlot, 2.0f, numParameterSlots, 0.0f,hfOnSlot, 12000.0, 16.0 },
        { hfSlot, -16.0f, hfFreqSlot, 2.0f, numParameterSlots, 0.0f,hfOnSlot, 8000.0, -16.0 },
        { hfSlot, 12.0f,  hfFreqSlot, 3.0f, numParameterSlots, 0.0f,hfOnSlot, 18000.0, 12.0 },
        // The shelf at 113.882 Hz with its Q of 0.567 at +16 dB, two octaves below.
        { lfSlot, 16.0f,  lfFreqSlot, 0.0f, numParameterSlots, 0.0f,lfOnSlot, 20.0,   15.677 },
        // The HF band at -8 dB has a Q of almost 0 and acts as a broadband -8 dB.
        { hfSlot, -8.0f,  hfFreqSlot, 1.0f, numParameterSlots, 0.0f,hfOnSlot, 500.0,  -8.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "slot " << (int) c.gainId << " " << c.decibels << " dB at " << c.frequency << " Hz");

        Rig band, reference;
        for (auto* rig : { &band, &reference })
        {
            rig->set (c.gainId, c.decibels);
            rig->set (c.positionId, c.position);
            if (c.qId != numParameterSlots)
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
        rig->set (hfFreqSlot, 0.0f);
        rig->prepare (48000.0, 480);
    }
    reference.set (hfOnSlot, 0.0f);

    const auto warmUp = sine (2, 48000 * warmUpSeconds, 5000.0, 48000.0);
    band.run (warmUp);
    reference.run (warmUp);

    band.set (hfSlot, 16.0f);
    reference.set (hfSlot, 16.0f);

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

    filtered.set (lphpOnSlot, 1.0f);

    const auto warmUp = sine (2, 44100 * warmUpSeconds, 8000.0, 44100.0);
    filtered.run (warmUp);
    reference.run (warmUp);

    filtered.set (lpSlot, 8000.0f);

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
        rig.set (lfSlot, 16.0f);
        rig.set (lfFreqSlot, 3.0f);
        rig.set (hfSlot, 16.0f);
        rig.set (hfFreqSlot, 3.0f);
        rig.set (lmSlot, 10.0f);
        rig.set (lmFreqSlot, 4.0f);
        rig.set (lmQSlot, 1.0f);
        rig.set (hmSlot, 10.0f);
        rig.set (hmFreqSlot, 4.0f);
        rig.set (hmQSlot, 1.0f);
        rig.set (lphpOnSlot, 1.0f);
        rig.set (lpSlot, 20000.0f);
        rig.set (hpSlot, 100.0f);
        rig.prepare (rate, 512);

        const auto output = rig.run (noise (2, (int) rate));
        auto largest = 0.0f;

        for (const auto& channel : output)
            for (const auto x : channel)
                largest = std::isfinite (x) ? std::max (largest, std::abs (x)) : std::numeric_limits<float>::infinity();

        EXPECT_LT (largest, 20.0f);
    }
}

// After a reset (as a release makes) and a new preparation the gain ramps
// stand at 1.0: the bands stay flat until a band's gain knob moves.
TEST (EqualiserStage, BandsStayFlatAfterReleaseUntilAGainChanges)
{
    Rig band, reference;
    for (auto* rig : { &band, &reference })
    {
        rig->set (lfSlot, 16.0f);
        rig->set (hmSlot, 10.0f);
        rig->prepare (44100.0, 512);
    }
    switchBands (reference, false);

    const auto input = noise (2, 44100 * warmUpSeconds);
    EXPECT_GT (largestDifference (band.run (input), reference.run (input)), 0.05f);

    for (auto* rig : { &band, &reference })
    {
        rig->equaliser.reset();
        rig->prepare (44100.0, 512);
    }

    const auto afterRelease = noise (2, 22050, 7);
    EXPECT_LT (largestDifference (band.run (afterRelease), reference.run (afterRelease)), 1.0e-5f);

    band.set (lfSlot, 15.0f);
    reference.set (lfSlot, 15.0f);
    EXPECT_GT (largestDifference (band.run (afterRelease), reference.run (afterRelease)), 0.05f);
}

// A block of zero samples advances no ramp and no filter: a twin that never
// saw it produces the same output afterwards, also across a knob change.
TEST (EqualiserStage, EmptyBlockAdvancesNothing)
{
    Rig withEmptyBlock, without;
    for (auto* rig : { &withEmptyBlock, &without })
        rig->prepare (44100.0, 512);

    const auto warmUp = noise (2, 44100 * warmUpSeconds);
    withEmptyBlock.run (warmUp);
    without.run (warmUp);

    for (auto* rig : { &withEmptyBlock, &without })
    {
        rig->set (hmSlot, 8.0f);
        rig->set (lfFreqSlot, 3.0f);
    }

    juce::AudioBuffer<float> empty (2, 0);
    withEmptyBlock.equaliser.setParameters (withEmptyBlock.values);
    withEmptyBlock.equaliser.process (empty);

    const auto input = noise (2, 44100, 5);
    EXPECT_EQ (largestDifference (withEmptyBlock.run (input), without.run (input)), 0.0f);
}

// Coefficients worked out once per block while a band's ramps stand still give
// the same output, bit for bit, as coefficients recomputed every sample:
// across knob moves whose ramps start and end inside blocks, automation that
// moves knobs every block, switches, first-order cutoff steps, blocks of odd
// lengths, and new preparations, with and without a reset, on the way.
TEST (EqualiserStage, OncePerBlockCoefficientsMatchEverySampleBitForBit)
{
    const int blockSizes[] = { 512, 1, 7, 333, 64, 500, 0, 129 };

    for (const auto numChannels : { 1, 2 })
    {
        for (const auto rate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (testing::Message() << numChannels << " channels at " << rate);

            Rig perSample (numChannels), perBlock (numChannels);
            perSample.equaliser.setCoefficientUpdates (Equaliser::CoefficientUpdates::everySample);

            for (auto* rig : { &perSample, &perBlock })
                rig->prepare (rate, 512);

            const auto input = noise (numChannels, (int) rate * 4, 3);
            const auto length = (int) input[0].size();
            juce::Random random (17);
            juce::AudioBuffer<float> a (numChannels, 512), b (numChannels, 512);

            for (int block = 0, start = 0; start < length; ++block)
            {
                const auto n = std::min (blockSizes[block % 8], length - start);
                auto& values = perBlock.values;

                if (block % 40 == 5)   // a knob move: its ramp runs for half a second
                {
                    const ParameterSlot knobs[] = { lfSlot, hfSlot, lmSlot, hmSlot };
                    values[(size_t) knobs[random.nextInt (4)]] = random.nextFloat() * 20.0f - 10.0f;
                    values[lfFreqSlot] = (float) random.nextInt (4);
                    values[hmQSlot] = 0.1f + 0.9f * random.nextFloat();
                }

                if (block >= 200 && block < 260)   // automation: a new value every block
                {
                    values[hfSlot] = -16.0f + 0.5f * (float) (block - 200);
                    values[lmFreqSlot] = (float) (block % 5);
                    values[lpSlot] = 8000.0f + 200.0f * (float) (block - 200);
                    values[hpSlot] = 20.0f + (float) (block - 200);
                }

                if (block % 97 == 13)
                {
                    const ParameterSlot switches[] = { lphpOnSlot, lfOnSlot, hfOnSlot, lmOnSlot, hmOnSlot };
                    auto& value = values[(size_t) switches[random.nextInt (5)]];
                    value = value != 0.0f ? 0.0f : 1.0f;
                }

                // A new preparation lets running ramps jump to their targets;
                // a reset before one leaves them all at 1.0.
                if (block == 300 || block == 420)
                {
                    for (auto* rig : { &perSample, &perBlock })
                    {
                        if (block == 420)
                            rig->equaliser.reset();

                        rig->prepare (rate, 512);
                    }
                }

                perSample.values = values;

                for (auto* buffer : { &a, &b })
                {
                    buffer->setSize (numChannels, n, false, false, true);

                    for (int c = 0; c < numChannels; ++c)
                        std::copy_n (input[(size_t) c].data() + start, n, buffer->getWritePointer (c));
                }

                perSample.equaliser.setParameters (perSample.values);
                perSample.equaliser.process (a);
                perBlock.equaliser.setParameters (perBlock.values);
                perBlock.equaliser.process (b);

                for (int c = 0; c < numChannels; ++c)
                    ASSERT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) n), 0)
                        << "block " << block << ", channel " << c;

                start += n;
            }
        }
    }
}
