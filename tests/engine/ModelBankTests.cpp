#include <gtest/gtest.h>

#include "support/ProcessorTestSupport.h"

using namespace talv::test;

// Every slot pair holds the trained model of its drive type and rate group:
// slots 4g + t and 4g + t + 22 answer a signal exactly like a model loaded
// straight from resources/models/<type>_<rate>.json.
TEST (ModelBank, EachSlotPairHoldsTheDocumentOfItsDriveTypeAndRateGroup)
{
    // The documents of the drive types tube, tape, iron and fuzz, by file name.
    const char* documentNames[ModelBank::numDriveTypes] = { "tube", "tape", "iron", "fuzz" };
    const char* rateGroups[ModelBank::numRateGroups] = { "44k1", "48k", "88k2", "96k", "192k" };
    const auto folder = juce::File (TALV_TEST_DATA_DIR).getSiblingFile ("resources").getChildFile ("models");

    auto p = makeProcessor();

    std::vector<float> input (256);
    juce::Random random (4);
    for (auto& sample : input)
        sample = random.nextFloat() - 0.5f;

    for (int group = 0; group < ModelBank::numRateGroups; ++group)
    {
        for (int type = 0; type < ModelBank::numDriveTypes; ++type)
        {
            const auto file = folder.getChildFile (juce::String (documentNames[type]) + "_" + rateGroups[group] + ".json");
            juce::MemoryBlock document;
            ASSERT_TRUE (file.loadFileAsData (document)) << file.getFullPathName();

            auto reference = std::make_unique<RT_LSTM>();
            reference->load_json (document);
            ASSERT_EQ (reference->input_size, 1) << file.getFileName();

            std::vector<float> expected (input.size()), left (input.size()), right (input.size());
            reference->process (input.data(), expected.data(), (int) input.size());

            const auto slot = ModelBank::slotFor (group, type);
            ASSERT_EQ (slot, 4 * group + type);
            Access::slot (*p, slot).process (input.data(), left.data(), (int) input.size());
            Access::slot (*p, slot + 22).process (input.data(), right.data(), (int) input.size());

            EXPECT_EQ (expected, left) << file.getFileName();
            EXPECT_EQ (expected, right) << file.getFileName();
        }
    }
}
