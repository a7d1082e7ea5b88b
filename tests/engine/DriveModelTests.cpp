/*
 * Tests RT_LSTM: the pass-through of an instance with no model loaded, the per-block ramp of its
 * conditioning input, reset, copying weights between instances, and loading and rejecting JSON
 * model documents. For the ramp tests, the two-input step of network2's kernel is replaced by
 * recordConditioning. That step appends each frame's conditioning value to the shared
 * recordedConditioning vector, so tests clear the vector before every process call they inspect.
 * The other tests compare output buffers exactly, which relies on the deterministic testInput
 * signal and on documents loaded through the support helpers loadBlock, loadJson and toBlock.
 */
#include <gtest/gtest.h>

#include "support/NeuralTestData.h"
#include "DriveModel.h"

#include <cmath>
#include <cstring>
#include <memory>

using namespace neural_test_data;
using json = nlohmann::json;

namespace
{
    // Two sines whose magnitudes add to at most 1.2. The signal is the same on every call, so two
    // models fed it can be compared exactly, and sample 0 is 0.
    std::vector<float> testInput (int numSamples)
    {
        std::vector<float> x ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
            x[(size_t) i] = 0.9f * std::sin (0.05f * (float) i) + 0.3f * std::sin (0.71f * (float) i);

        return x;
    }

    // load_json can throw. The tests that expect a throw call it directly instead of going through
    // this helper.
    std::unique_ptr<RT_LSTM> loadedModel (const juce::MemoryBlock& document)
    {
        auto lstm = std::make_unique<RT_LSTM>();
        lstm->load_json (document);
        return lstm;
    }

    // A nonzero value in either hidden row or in the cell state, for any unit, counts as state the
    // network has touched.
    bool isCleared (const talv::nn::LstmState& state)
    {
        for (int u = 0; u < talv::nn::lstmUnits; ++u)
            if (state.hidden[0][u] != 0.0f || state.hidden[1][u] != 0.0f || state.cell[u] != 0.0f)
                return false;

        return true;
    }

    // A kernel whose two-input step records the conditioning value of each
    // frame and outputs 0, so a test can see the ramp the network is fed.
    std::vector<float> recordedConditioning;

    // Matches the two-input step signature but ignores the weights and state, so network2's state
    // never moves while this kernel is installed. frame[1] is the value recorded as conditioning.
    float recordConditioning (const talv::nn::LstmWeights<2>&, const talv::nn::DenseWeights&,
                              talv::nn::LstmState&, const float* frame)
    {
        recordedConditioning.push_back (frame[1]);
        return 0.0f;
    }
}

TEST (RTLstm, NeverLoadedInstancePassesInputThrough)
{
    auto lstm = std::make_unique<RT_LSTM>();
    // A default instance reports one input, and both process overloads copy the input to the
    // output unchanged.
    EXPECT_EQ (lstm->input_size, 1);

    const auto x = testInput (300);
    std::vector<float> out (x.size());

    lstm->process (x.data(), out.data(), (int) x.size());
    EXPECT_EQ (out, x);

    lstm->process (x.data(), 0.7f, out.data(), (int) x.size());
    EXPECT_EQ (out, x);
}

TEST (RTLstm, ConditioningIsRampedAcrossTheBlock)
{
    auto lstm = std::make_unique<RT_LSTM>();
    const auto& portable = talv::nn::getKernel (talv::nn::InstructionSet::portable);
    // Only the two-input step is swapped out; steps 1 and 3 keep the portable kernel's code.
    const talv::nn::LstmKernel recording { "recording", portable.step1, recordConditioning, portable.step3 };
    lstm->network2.setKernel (recording);

    const std::vector<float> input (8, 0.25f);
    std::vector<float> output (8);

    struct Block { float conditioning; int numSamples; std::vector<float> frames; bool changed; };

    // Consecutive blocks on one instance; last_conditioning starts at 0.
    const Block blocks[] = {
        { 0.8f, 4, { 0.2f, 0.4f, 0.6f, 0.8f }, true },   // the first block ramps from 0
        { 0.8f, 3, { 0.8f, 0.8f, 0.8f }, false },        // unchanged: the value itself
        { 0.1f, 0, {}, true },                           // nothing processed, value stored
        { 0.1f, 2, { 0.1f, 0.1f }, false },              // so no ramp here
        { 0.5f, 4, { 0.2f, 0.3f, 0.4f, 0.5f }, true },
        { 0.5f, 4, { 0.5f, 0.5f, 0.5f, 0.5f }, false },
        { 0.0f, 5, { 0.4f, 0.3f, 0.2f, 0.1f, 0.0f }, true },
    };

    for (const auto& block : blocks)
    {
        recordedConditioning.clear();
        lstm->process (input.data(), block.conditioning, output.data(), block.numSamples);

        // ASSERT stops this test on a size mismatch, so the indexing below never runs past the
        // recorded values.
        ASSERT_EQ (recordedConditioning.size(), block.frames.size()) << block.conditioning;
        EXPECT_EQ (lstm->conditioning_changed, block.changed) << block.conditioning;
        EXPECT_EQ (lstm->last_conditioning, block.conditioning);

        for (size_t i = 0; i < block.frames.size(); ++i)
        {
            EXPECT_NEAR (recordedConditioning[i], block.frames[i], 1.0e-6f) << block.conditioning << ", sample " << i;
            EXPECT_EQ (output[i], input[i]);   // the recording network outputs 0
        }

        if (! block.frames.empty())
        {
            // After a non-empty block, conditioned_frame[0] holds the last audio sample fed in,
            // which is the final 0.25.
            EXPECT_EQ (lstm->conditioned_frame[0], input.back());
        }
    }

    // A NaN is always a change, so it ramps in NaN and stays "changed".
    for (int repeat = 0; repeat < 2; ++repeat)
    {
        recordedConditioning.clear();
        lstm->process (input.data(), NAN, output.data(), 2);
        EXPECT_TRUE (lstm->conditioning_changed);
        ASSERT_EQ (recordedConditioning.size(), 2u);
        EXPECT_TRUE (std::isnan (recordedConditioning[0]) && std::isnan (recordedConditioning[1]));
        EXPECT_TRUE (std::isnan (lstm->last_conditioning));
    }
}

// The ramp value is (i + 1) * step + previous value in single precision, the
// product rounded first: no fused multiply-add, no double precision.
TEST (RTLstm, ConditioningRampArithmeticIsSinglePrecision)
{
    auto lstm = std::make_unique<RT_LSTM>();
    const auto& portable = talv::nn::getKernel (talv::nn::InstructionSet::portable);
    const talv::nn::LstmKernel recording { "recording", portable.step1, recordConditioning, portable.step3 };
    lstm->network2.setKernel (recording);

    const int numSamples = 480;
    const std::vector<float> input ((size_t) numSamples, 0.0f);
    std::vector<float> output ((size_t) numSamples);

    // This 7-sample block leaves last_conditioning at 0.3, so the 480-sample block ramps from 0.3
    // to 0.9137.
    lstm->process (input.data(), 0.3f, output.data(), 7);
    recordedConditioning.clear();
    lstm->process (input.data(), 0.9137f, output.data(), numSamples);

    // The volatile values force the step and each product to be stored as float, so the compiler
    // cannot fuse or widen the expected arithmetic. This lets the exact ASSERT_EQ catch any
    // difference in rounding.
    const volatile float previous = 0.3f;
    const volatile float step = (0.9137f - previous) / (float) numSamples;
    EXPECT_EQ (lstm->conditioning_step, step);
    ASSERT_EQ ((int) recordedConditioning.size(), numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const volatile float product = (float) (i + 1) * step;
        const float expected = product + previous;
        ASSERT_EQ (recordedConditioning[(size_t) i], expected) << "sample " << i;
    }
}

TEST (RTLstm, InPlaceEqualsOutOfPlace)
{
    const auto x = testInput (1000);

    for (const auto* name : { "lstm_input1.json", "lstm_input2.json" })
    {
        const auto document = loadBlock (name);
        auto separate = loadedModel (document);
        auto inPlace = loadedModel (document);
        const bool twoInputs = separate->input_size == 2;

        std::vector<float> out (x.size()), buffer = x;

        // Four blocks of 250 samples, with conditioning 0, 0.2, 0.4 and 0.6. Changing it per block
        // exercises the ramp in both paths.
        for (int start = 0; start < (int) x.size(); start += 250)
        {
            const auto conditioning = 0.2f * (float) (start / 250);

            if (twoInputs)
            {
                separate->process (x.data() + start, conditioning, out.data() + start, 250);
                inPlace->process (buffer.data() + start, conditioning, buffer.data() + start, 250);
            }
            else
            {
                separate->process (x.data() + start, out.data() + start, 250);
                inPlace->process (buffer.data() + start, buffer.data() + start, 250);
            }
        }

        EXPECT_EQ (buffer, out) << name;
        // The output must differ from the input, so the equality above is not two pass-throughs
        // matching.
        EXPECT_NE (out, x) << name;
    }
}

TEST (RTLstm, InputSizeTwoLoadsAndResetsOnlyNetworkTwo)
{
    auto lstm = loadedModel (loadBlock ("lstm_input2.json"));
    EXPECT_EQ (lstm->input_size, 2);

    const auto x = testInput (200);
    std::vector<float> out (x.size());

    // network1 is still empty: the one-input process returns its input.
    lstm->process (x.data(), out.data(), (int) x.size());
    EXPECT_EQ (out, x);

    lstm->process (x.data(), 0.5f, out.data(), (int) x.size());
    EXPECT_NE (out, x);
    ASSERT_FALSE (isCleared (lstm->network2.lstm.state));

    // reset clears network2's state but leaves last_conditioning at 0.5.
    lstm->reset();
    EXPECT_TRUE (isCleared (lstm->network2.lstm.state));
    EXPECT_EQ (lstm->last_conditioning, 0.5f);   // the conditioning fields stay

    // After the reset the network starts over: the same block, at the same
    // (now unramped) value, gives what a fresh instance gives for it.
    auto fresh = loadedModel (loadBlock ("lstm_input2.json"));
    std::vector<float> again (x.size()), expected (x.size());
    // A zero-sample call sets last_conditioning to 0.5 without processing anything. The next block
    // is then unramped, matching lstm, whose stored value is already 0.5.
    fresh->process (x.data(), 0.5f, expected.data(), 0);
    fresh->process (x.data(), 0.5f, expected.data(), (int) x.size());
    lstm->process (x.data(), 0.5f, again.data(), (int) x.size());
    EXPECT_EQ (again, expected);
}

TEST (RTLstm, ResetOfInputSizeOneClearsNetworkOne)
{
    auto lstm = loadedModel (loadBlock ("lstm_input1.json"));
    const auto x = testInput (200);
    std::vector<float> first (x.size()), second (x.size());

    lstm->process (x.data(), first.data(), (int) x.size());
    ASSERT_FALSE (isCleared (lstm->network1.lstm.state));

    lstm->reset();
    EXPECT_TRUE (isCleared (lstm->network1.lstm.state));
    lstm->process (x.data(), second.data(), (int) x.size());
    // Identical output after reset shows that reset leaves no trace of the first run in network1.
    EXPECT_EQ (first, second);
}

// An instance that takes another's weights runs exactly as one loaded from
// the same document, and keeps its own state.
TEST (RTLstm, LoadWeightsFromEqualsLoadingTheDocument)
{
    const auto x = testInput (300);

    for (const auto* name : { "lstm_input1.json", "lstm_input2.json" })
    {
        const auto document = loadBlock (name);
        auto loaded = loadedModel (document);
        auto copy = std::make_unique<RT_LSTM>();

        // A state of its own first, which the copy keeps.
        const auto other = loadedModel (loadBlock ("lstm_input1.json"));
        std::vector<float> scratch (x.size());
        copy->load_weights_from (*other);
        copy->process (x.data(), scratch.data(), (int) x.size());
        const auto stateBefore = copy->network1.lstm.state;
        ASSERT_FALSE (isCleared (stateBefore));

        copy->load_weights_from (*loaded);
        EXPECT_EQ (copy->input_size, loaded->input_size) << name;
        // A byte-wise compare checks that the state's float bits are unchanged, not merely close.
        EXPECT_EQ (std::memcmp (&stateBefore, &copy->network1.lstm.state, sizeof (stateBefore)), 0) << name;

        // Both instances start clean before their outputs are compared through the support helper
        // at conditioning 0.3.
        copy->reset();
        loaded->reset();
        const auto expected = processed (*loaded, x, 0.3f);
        const auto actual = processed (*copy, x, 0.3f);

        EXPECT_EQ (actual, expected) << name;
        EXPECT_NE (actual, x) << name;
    }
}

// "input_size" converts like the JSON library's int conversion: truncation
// toward zero, a boolean as 0 or 1; sizes other than 1, 2, 3 load nothing.
TEST (NeuralModelDocument, InputSizeConversion)
{
    const auto model1 = loadJson ("lstm_input1.json");
    const auto x = testInput (100);

    auto referenceModel = loadedModel (toBlock (model1));
    std::vector<float> reference (x.size());
    referenceModel->process (x.data(), reference.data(), (int) x.size());

    // 1.9 truncates to 1, true and unsigned 1 give 1, and 0 and false give 0. 7 and -1 are stored
    // as they are but load nothing.
    const std::pair<json, int> cases[] = {
        { json (1), 1 }, { json (1.9), 1 }, { json (true), 1 }, { json (1u), 1 },
        { json (0), 0 }, { json (false), 0 }, { json (7), 7 }, { json (-1), -1 },
    };

    for (const auto& [value, expectedSize] : cases)
    {
        auto document = model1;
        document["model_data"]["input_size"] = value;

        auto lstm = loadedModel (toBlock (document));
        EXPECT_EQ (lstm->input_size, expectedSize) << value;

        std::vector<float> out (x.size());
        lstm->process (x.data(), out.data(), (int) x.size());
        // Only size 1 matches the loaded reference; every other size here leaves an instance that
        // passes its input through.
        EXPECT_EQ (out, expectedSize == 1 ? reference : x) << value;
    }
}

TEST (NeuralModelDocument, OnlyWhitespaceMayFollowTheDocument)
{
    // dump() writes compact text with no trailing whitespace, so each tail below is the only thing
    // after the document.
    const auto text = loadJson ("lstm_input1.json").dump();

    for (const auto* tail : { "", " ", "\n", " \r\n\t " })
    {
        auto lstm = std::make_unique<RT_LSTM>();
        EXPECT_NO_THROW (lstm->load_json (toBlock (text + tail))) << '"' << tail << '"';
    }

    // Any non-whitespace tail is a parse error, and input_size keeps its default of 1.
    for (const auto* tail : { "x", "}", " {}", ",", "\n0" })
    {
        auto lstm = std::make_unique<RT_LSTM>();
        EXPECT_THROW (lstm->load_json (toBlock (text + tail)), json::parse_error) << '"' << tail << '"';
        EXPECT_EQ (lstm->input_size, 1);
    }

    auto lstm = std::make_unique<RT_LSTM>();
    EXPECT_THROW (lstm->load_json (juce::MemoryBlock()), json::parse_error);
}

TEST (NeuralModelDocument, MissingOrMistypedMembersRaiseTheLibrarysErrors)
{
    const auto model1 = loadJson ("lstm_input1.json");

    // thrownKind picks which library exception to expect. sizeAfter is input_size after the failed
    // load: the "no state_dict" case ends at 2, so input_size is assigned before state_dict is
    // read.
    struct Case { const char* what; std::function<void (json&)> edit; int thrownKind; int sizeAfter; };
    enum { outOfRange, typeError };

    const Case cases[] = {
        { "no model_data", [] (json& d) { d.erase ("model_data"); }, outOfRange, 1 },
        { "no input_size", [] (json& d) { d["model_data"].erase ("input_size"); }, outOfRange, 1 },
        { "input_size text", [] (json& d) { d["model_data"]["input_size"] = "1"; }, typeError, 1 },
        { "input_size null", [] (json& d) { d["model_data"]["input_size"] = nullptr; }, typeError, 1 },
        { "no state_dict", [] (json& d) { d["model_data"]["input_size"] = 2; d.erase ("state_dict"); }, outOfRange, 2 },
        { "state_dict array", [] (json& d) { d["state_dict"] = json::array(); }, typeError, 1 },
        { "no rec.weight_ih_l0", [] (json& d) { d["state_dict"].erase ("rec.weight_ih_l0"); }, outOfRange, 1 },
        { "no rec.weight_hh_l0", [] (json& d) { d["state_dict"].erase ("rec.weight_hh_l0"); }, outOfRange, 1 },
        { "no rec.bias_ih_l0", [] (json& d) { d["state_dict"].erase ("rec.bias_ih_l0"); }, outOfRange, 1 },
        { "no rec.bias_hh_l0", [] (json& d) { d["state_dict"].erase ("rec.bias_hh_l0"); }, outOfRange, 1 },
        { "no lin.weight", [] (json& d) { d["state_dict"].erase ("lin.weight"); }, outOfRange, 1 },
        { "no lin.bias", [] (json& d) { d["state_dict"].erase ("lin.bias"); }, outOfRange, 1 },
        { "weight as text", [] (json& d) { d["state_dict"]["rec.weight_hh_l0"][3][5] = "0.1"; }, typeError, 1 },
        { "bias null", [] (json& d) { d["state_dict"]["lin.bias"][0] = nullptr; }, typeError, 1 },
    };

    for (const auto& c : cases)
    {
        auto document = model1;
        c.edit (document);
        auto lstm = std::make_unique<RT_LSTM>();

        // EXPECT_THROW needs the exception type at compile time, so each kind gets its own branch.
        if (c.thrownKind == outOfRange)
            EXPECT_THROW (lstm->load_json (toBlock (document)), json::out_of_range) << c.what;
        else
            EXPECT_THROW (lstm->load_json (toBlock (document)), json::type_error) << c.what;

        EXPECT_EQ (lstm->input_size, c.sizeAfter) << c.what;
    }
}

// Weight arrays of the wrong shape are refused before anything is read past them.
TEST (NeuralModelDocument, WrongShapesAreRefused)
{
    // The edits imply the expected shapes: 160 input rows of one value each for a one-input
    // document, 160 by 40 recurrent weights, 160-entry biases, one dense row and a non-empty dense
    // bias.
    const std::pair<const char*, std::function<void (json&)>> cases[] = {
        { "159 input rows", [] (json& d) { d["rec.weight_ih_l0"].erase (159); } },
        { "two inputs per row", [] (json& d) { d["rec.weight_ih_l0"][20].push_back (0.5); } },
        { "input row not an array", [] (json& d) { d["rec.weight_ih_l0"][0] = 0.5; } },
        { "161 recurrent rows", [] (json& d) { d["rec.weight_hh_l0"].push_back (d["rec.weight_hh_l0"][0]); } },
        { "39 recurrent columns", [] (json& d) { d["rec.weight_hh_l0"][159].erase (39); } },
        { "recurrent weights a number", [] (json& d) { d["rec.weight_hh_l0"] = 1.0; } },
        { "input bias 159", [] (json& d) { d["rec.bias_ih_l0"].erase (0); } },
        { "recurrent bias nested", [] (json& d) { d["rec.bias_hh_l0"] = json::array ({ d["rec.bias_hh_l0"] }); } },
        { "dense weights flat", [] (json& d) { d["lin.weight"] = d["lin.weight"][0]; } },
        { "dense weights two rows", [] (json& d) { d["lin.weight"].push_back (d["lin.weight"][0]); } },
        { "dense bias empty", [] (json& d) { d["lin.bias"] = json::array(); } },
        { "dense bias a number", [] (json& d) { d["lin.bias"] = 0.1; } },
    };

    for (const auto* name : { "lstm_input1.json", "lstm_input2.json" })
    {
        const auto model = loadJson (name);

        for (const auto& [what, edit] : cases)
        {
            auto document = model;
            // Every case edits only state_dict, and each one is tried on both the one-input and
            // two-input documents.
            edit (document["state_dict"]);
            auto lstm = std::make_unique<RT_LSTM>();
            EXPECT_THROW (lstm->load_json (toBlock (document)), std::invalid_argument) << name << ": " << what;
        }
    }

    // A two-input document whose input weights have one column fails too.
    auto document = loadJson ("lstm_input1.json");
    document["model_data"]["input_size"] = 2;
    auto lstm = std::make_unique<RT_LSTM>();
    // A size of 2 needs two input columns per row, so the one-column weights of the first document
    // are refused.
    EXPECT_THROW (lstm->load_json (toBlock (document)), std::invalid_argument);
}
