/*
 * Checks every trained drive model document in two ways: its output against reference outputs
 * stored in a JSON fixture, and its output for a second of silence. The helpers read the fixture
 * from the test data folder and load each named document from the models folder beside it into a
 * fresh RT_LSTM. Both tests take the list of documents from the fixture, so the fixture sets which
 * models are covered.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DriveModel.h"

#include <cmath>
#include <vector>

// The twenty trained drive models, checked against the training pipeline's own
// float32 forward pass of the same documents (tools/models writes the fixture).

namespace
{
    const juce::File testData { TALV_TEST_DATA_DIR };

    nlohmann::json forwardPassFixture()
    {
        const auto text = testData.getChildFile ("fixtures/models/forward_pass.json").loadFileAsString();
        return nlohmann::json::parse (text.toStdString());
    }

    juce::MemoryBlock modelDocument (const std::string& fileName)
    {
        juce::MemoryBlock block;
        // The documents are resolved one folder up from the test data, in resources/models, and
        // not in the fixture folder.
        testData.getChildFile ("../resources/models").getChildFile (fileName).loadFileAsData (block);
        return block;
    }

    std::unique_ptr<RT_LSTM> loadedModel (const std::string& fileName)
    {
        auto model = std::make_unique<RT_LSTM>();
        model->load_json (modelDocument (fileName));
        return model;
    }
}

TEST (ModelDocuments, EveryModelMatchesThePipelinesForwardPass)
{
    const auto fixture = forwardPassFixture();
    const auto input = fixture.at ("input").get<std::vector<float>>();
    const auto tolerance = fixture.at ("tolerance").get<float>();
    ASSERT_EQ (input.size(), fixture.at ("sample_count").get<size_t>());
    // Asserting the count keeps a fixture that lists fewer documents from passing with fewer
    // models checked.
    ASSERT_EQ (fixture.at ("models").size(), 20u);

    for (const auto& entry : fixture.at ("models"))
    {
        const auto name = entry.at ("document").get<std::string>();
        SCOPED_TRACE (name);

        const auto expected = entry.at ("output").get<std::vector<float>>();
        ASSERT_EQ (expected.size(), input.size());

        auto model = loadedModel (name);
        ASSERT_EQ (model->input_size, 1);

        std::vector<float> output (input.size());
        model->process (input.data(), output.data(), (int) input.size());

        // Each model is judged by its single largest absolute sample difference, so one sample
        // beyond the fixture's tolerance fails that document.
        float worst = 0.0f;
        for (size_t i = 0; i < output.size(); ++i)
            worst = std::max (worst, std::abs (output[i] - expected[i]));

        EXPECT_LE (worst, tolerance);
    }
}

TEST (ModelDocuments, SilenceInGivesSilenceOut)
{
    const auto fixture = forwardPassFixture();

    for (const auto& entry : fixture.at ("models"))
    {
        const auto name = entry.at ("document").get<std::string>();
        SCOPED_TRACE (name);

        auto model = loadedModel (name);
        // Resetting first makes the measurement start from a cleared state rather than from
        // whatever the load left behind.
        model->reset();

        // One second at 48 kHz, processed in place: the same vector is both the input and the
        // output.
        std::vector<float> block (48000, 0.0f);
        model->process (block.data(), block.data(), (int) block.size());

        float loudest = 0.0f;
        for (auto s : block)
            loudest = std::max (loudest, std::abs (s));

        EXPECT_LT (loudest, 1.0e-5f);   // below -100 dBFS from a freshly reset state
    }
}
