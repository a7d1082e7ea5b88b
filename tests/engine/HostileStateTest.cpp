// State blocks from outside, damaged in the ways the state fuzzer found: each
// is restored without hanging, allocating gigabytes or crashing, and leaves a
// processor whose parameters are finite and whose next save reads back.

#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "support/HostParameters.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace talv::test;

namespace
{
    using Writer = std::function<void (juce::MemoryOutputStream&)>;

    juce::MemoryBlock blockOf (const Writer& write)
    {
        juce::MemoryOutputStream stream;
        write (stream);
        return stream.getMemoryBlock();
    }

    // A tree of the state's form: the root with one "PARAM" child for the drive.
    void driveTree (juce::MemoryOutputStream& s, const juce::var& driveValue)
    {
        juce::ValueTree tree ("TALV");
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", "driveKnob" }, { "value", driveValue } }), nullptr);
        tree.writeToStream (s);
    }

    float drive (PellumAudioProcessor& p)    { return p.apvts->getRawParameterValue ("driveKnob")->load(); }

    void expectSavedStateReadsBack (PellumAudioProcessor& p)
    {
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());

        ASSERT_TRUE (tree.isValid());
        for (auto* param : p.getParameters())
        {
            auto* ranged = static_cast<juce::RangedAudioParameter*> (param);
            EXPECT_TRUE (tree.getChildWithProperty ("id", ranged->getParameterID()).isValid()) << ranged->getParameterID();
            EXPECT_TRUE (std::isfinite (p.apvts->getRawParameterValue (ranged->getParameterID())->load()));
        }
    }
}

// Blocks that JUCE's reader cannot take safely: each is ignored as unreadable,
// and the state stays as it was.
TEST (HostileState, DamagedCountsAndNestingLeaveTheStateAsItWas)
{
    struct Case { const char* what; Writer write; };

    const Case cases[] =
    {
        { "a billion properties in seven bytes", [] (auto& s)
          { s.writeString ("T"); s.writeByte (4); s.writeInt (0x4d0000fc); } },
        { "two billion children", [] (auto& s)
          { s.writeString ("T"); s.writeCompressedInt (0); s.writeCompressedInt (std::numeric_limits<int>::max()); } },
        { "a count that negates INT_MIN", [] (auto& s)
          { s.writeString ("T"); s.writeByte ((char) 0x84); s.writeInt (std::numeric_limits<int>::min()); } },
        { "a binary value of two gigabytes", [] (auto& s)
          { s.writeString ("T"); s.writeCompressedInt (1); s.writeString ("x");
            s.writeCompressedInt (std::numeric_limits<int>::max()); s.writeByte (8); } },
        { "an array of a billion items", [] (auto& s)
          { s.writeString ("T"); s.writeCompressedInt (1); s.writeString ("x");
            s.writeCompressedInt (2); s.writeByte (7); s.writeCompressedInt (1000000000); } },
        { "trees nested 100000 deep", [] (auto& s)
          { for (int i = 0; i < 100000; ++i) { s.writeString ("T"); s.writeCompressedInt (0); s.writeCompressedInt (1); } } },
        { "a type name that is not UTF-8", [] (auto& s)
          { s.writeString ("TALV"); s.writeCompressedInt (0); s.writeCompressedInt (1);
            const char badName[] = { 'P', (char) 0xbf, (char) 0x88, (char) 0x80, 'X', 0 };
            s.write (badName, sizeof (badName));
            s.writeCompressedInt (2);
            s.writeString ("id"); juce::var ("driveKnob").writeToStream (s);
            s.writeString ("value"); juce::var (0.9).writeToStream (s);
            s.writeCompressedInt (0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PellumAudioProcessor p;
        setParameter (p, "driveKnob", 0.25f);

        const auto block = blockOf (c.write);
        p.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_FLOAT_EQ (drive (p), 0.25f);
        EXPECT_EQ (p.apvts->state.getType().toString(), "TALV");
        expectSavedStateReadsBack (p);
    }
}

// Blocks that are damaged but safe are still taken: a value that is not a
// number leaves its parameter where it was, infinities end at the range's
// ends, and a block cut short is taken as far as it reads.
TEST (HostileState, DamagedValuesAreTakenSafely)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();

    enum class Drive { kept, atRangeStart, atRangeEnd };
    struct Case { const char* what; juce::var value; Drive result; };
    const Case cases[] =
    {
        { "NaN",       nan,       Drive::kept },
        { "\"nan\"",   "nan",     Drive::kept },
        { "+infinity", infinity,  Drive::atRangeEnd },
        { "-infinity", -infinity, Drive::atRangeStart },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PellumAudioProcessor p;
        setParameter (p, "driveKnob", 0.25f);

        const auto block = blockOf ([&] (auto& s) { driveTree (s, c.value); });
        p.setStateInformation (block.getData(), (int) block.getSize());

        const auto& range = p.apvts->getParameter ("driveKnob")->getNormalisableRange();
        EXPECT_FLOAT_EQ (drive (p), c.result == Drive::kept ? 0.25f
                                  : c.result == Drive::atRangeStart ? range.start : range.end);
        expectSavedStateReadsBack (p);
    }

    // Cut inside the second child: the first child is read, and taken.
    auto pOwner = std::make_unique<PellumAudioProcessor>();
    auto& p = *pOwner;
    setParameter (p, "driveKnob", 0.25f);

    juce::ValueTree tree ("TALV");
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "driveKnob" }, { "value", 0.75 } }), nullptr);
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "intrimKnob" }, { "value", 3.0 } }), nullptr);
    juce::MemoryOutputStream whole;
    tree.writeToStream (whole);

    p.setStateInformation (whole.getData(), (int) whole.getDataSize() - 12);

    EXPECT_FLOAT_EQ (drive (p), 0.75f);
    expectSavedStateReadsBack (p);
}
