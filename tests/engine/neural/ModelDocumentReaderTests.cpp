/*
 * Checks the quick model-document reader against the nlohmann JSON library, which is the reference
 * for every number. The shipped and fixture documents, and several valid variants of one fixture,
 * must read to bit-identical weights and an equal input size. A list of malformed or unusual texts
 * must all be declined. Finally, an RT_LSTM loaded through each path must give identical output.
 * expectLibrarysNumbers does the element-by-element comparison, and withNumberTexts builds
 * documents whose number texts the library's own dump would never write.
 */
#include <gtest/gtest.h>

#include "support/NeuralTestData.h"
#include "DriveModel.h"
#include "neural/ModelDocumentReader.h"

#include <cstring>
#include <memory>

// The quick reader of model documents either declines a text, which then
// goes to the JSON library, or reads exactly the numbers the library reads.

using namespace neural_test_data;
using json = nlohmann::json;

namespace
{
    bool readQuickly (const std::string& text, talv::nn::ModelDocumentContents& contents)
    {
        // The reader gets a pointer and a length rather than a C string. The tests look at
        // contents only after it returns true.
        return talv::nn::readModelDocument (text.data(), text.size(), contents);
    }

    bool sameBits (float a, float b)
    {
        // Comparing bits rather than using == makes -0 differ from 0. So a sign lost while reading
        // "-0" counts as a difference.
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    // Every number the quick reader read, against the library's reading of the same text.
    void expectLibrarysNumbers (const std::string& text, const talv::nn::ModelDocumentContents& contents, const std::string& what)
    {
        const auto document = json::parse (text);
        const auto& stateDict = document.at ("state_dict");
        const auto& w = contents.weights;

        // inputSize is kept as text, so both sides are compared as library values. That is why
        // "1.9" or "true" can pass as long as the library reads them the same way.
        EXPECT_EQ (json::parse (contents.inputSize), document.at ("model_data").at ("input_size")) << what;
        // ASSERT stops here on a mismatch, because the loops below index inputWeights by
        // numInputs.
        ASSERT_EQ (contents.numInputs, (int) stateDict.at ("rec.weight_ih_l0")[0].size()) << what;

        int numDifferent = 0;

        // Differences are counted over the fixed shapes (160 rows, 40 recurrent columns, one dense
        // row of 40) instead of stopping at the first one, so a failure reports how many elements
        // differ.
        for (size_t r = 0; r < 160; ++r)
        {
            for (size_t k = 0; k < (size_t) contents.numInputs; ++k)
                numDifferent += sameBits (w.inputWeights[r][k], stateDict["rec.weight_ih_l0"][r][k].get<float>()) ? 0 : 1;

            for (size_t j = 0; j < 40; ++j)
                numDifferent += sameBits (w.recurrentWeights[r][j], stateDict["rec.weight_hh_l0"][r][j].get<float>()) ? 0 : 1;

            numDifferent += sameBits (w.inputBias[r], stateDict["rec.bias_ih_l0"][r].get<float>()) ? 0 : 1;
            numDifferent += sameBits (w.recurrentBias[r], stateDict["rec.bias_hh_l0"][r].get<float>()) ? 0 : 1;
        }

        for (size_t j = 0; j < 40; ++j)
            numDifferent += sameBits (w.denseWeights[j], stateDict["lin.weight"][0][j].get<float>()) ? 0 : 1;

        numDifferent += sameBits (w.denseBias, stateDict["lin.bias"][0].get<float>()) ? 0 : 1;
        EXPECT_EQ (numDifferent, 0) << what;
    }

    // The fixture with some of its numbers (marked "#n" in `edit`) written as `numbers[n]`.
    std::string withNumberTexts (const std::function<void (json&)>& edit, const std::vector<std::string>& numbers)
    {
        // The edit writes strings such as "#0" where numbers belong. The dump then quotes them,
        // and each quoted marker is replaced with the raw text, so forms like "-0" or "2.5E+2"
        // reach the reader unchanged.
        auto document = loadJson ("lstm_input1.json");
        edit (document);
        auto text = document.dump();

        for (size_t n = 0; n < numbers.size(); ++n)
        {
            // The quotes in the marker keep "#1" from matching inside "#10". Every marker must be
            // present, since a failed find gives npos and replace then throws std::out_of_range.
            const auto marker = "\"#" + std::to_string (n) + "\"";
            text.replace (text.find (marker), marker.size(), numbers[n]);
        }

        return text;
    }
}

// The trained documents and the fixtures are all read quickly, number for number.
TEST (ModelDocumentReader, ReadsEveryShippedDocumentAsTheLibraryDoes)
{
    // The lower bound of 22 includes the two fixtures. An empty or misplaced models folder
    // therefore fails instead of passing on the fixtures alone.
    auto files = juce::File (TALV_TEST_DATA_DIR).getSiblingFile ("resources").getChildFile ("models")
                     .findChildFiles (juce::File::findFiles, false, "*.json");
    files.add (fixtureFile ("lstm_input1.json"));
    files.add (fixtureFile ("lstm_input2.json"));
    ASSERT_GE (files.size(), 22);

    for (const auto& file : files)
    {
        const auto text = file.loadFileAsString().toStdString();
        // Allocated on the heap because the contents hold thousands of floats; the recurrent
        // matrix alone is 160 by 40.
        auto contents = std::make_unique<talv::nn::ModelDocumentContents>();
        ASSERT_TRUE (readQuickly (text, *contents)) << file.getFileName();
        expectLibrarysNumbers (text, *contents, file.getFileName().toStdString());
    }
}

// Other forms of valid documents that the quick reader reads, and the
// numbers it reads from them.
TEST (ModelDocumentReader, ReadsOtherPlainFormsExactly)
{
    const auto model = loadJson ("lstm_input1.json");

    auto reordered = json::object();
    reordered["state_dict"] = model["state_dict"];
    // The extra member holds every JSON value kind (a negative exponent, true, false, null, an
    // empty object and array, a string with a space), all of which the reader has to skip.
    reordered["comment"] = json::parse (R"({"a": [1, -2.5e-3, true, false, null, {}, []], "b": "x y"})");
    reordered["model_data"] = model["model_data"];

    // The last two cases check that an input size of 1.9 or true is still read, because inputSize
    // is compared as library text and not as an integer.
    const std::pair<const char*, std::string> cases[] = {
        { "compact", model.dump() },
        { "indented", model.dump (4) },
        { "state dict first, an extra member", reordered.dump (1, '\t') },
        { "CR LF around the tokens", "\r\n " + model.dump() + "\r\n" },
        { "integers, a negative zero, exponents and long fractions",
          withNumberTexts ([] (json& d)
                           {
                               // Replaces the first eight input biases with raw number texts. A
                               // long fraction must round exactly as the library rounds it.
                               auto& bias = d["state_dict"]["rec.bias_ih_l0"];
                               for (int n = 0; n < 8; ++n)
                                   bias[(size_t) n] = "#" + std::to_string (n);
                           },
                           { "0", "-0", "12", "-1234567890123456", "2.5E+2", "1e-3", "-0.0", "0.1000000000000000055511151231257827" }) },
        { "input size 1.9", withNumberTexts ([] (json& d) { d["model_data"]["input_size"] = "#0"; }, { "1.9" }) },
        { "input size true", withNumberTexts ([] (json& d) { d["model_data"]["input_size"] = "#0"; }, { "true" }) },
    };

    for (const auto& [what, text] : cases)
    {
        auto contents = std::make_unique<talv::nn::ModelDocumentContents>();
        ASSERT_TRUE (readQuickly (text, *contents)) << what;
        expectLibrarysNumbers (text, *contents, what);
    }
}

// Texts the quick reader leaves to the library: forms it does not read,
// and everything that is not a complete document.
TEST (ModelDocumentReader, DeclinesEveryOtherForm)
{
    const auto model = loadJson ("lstm_input1.json");
    const auto text = model.dump();

    auto nested = json::array();
    // Forty levels of arrays around an empty array, placed in an extra member that the library
    // reads without trouble.
    for (int depth = 0; depth < 40; ++depth)
        nested = json::array ({ nested });

    auto deep = model;
    deep["extra"] = nested;

    auto escaped = model;
    // The dump writes the newline as an escape sequence inside the string.
    escaped["model_data"]["model"] = "Simple\nRNN";

    auto accented = model;
    accented["model_data"]["model"] = "R\xc3\xa9seau";

    auto wide = model;
    // Adds one value to the first row only, so the rows of the input matrix differ in length.
    wide["state_dict"]["rec.weight_ih_l0"][0].push_back (0.5);

    auto shortMatrix = model;
    // Erasing index 159 drops the last of the 160 recurrent rows.
    shortMatrix["state_dict"]["rec.weight_hh_l0"].erase (159);

    auto nullSize = model;
    nullSize["model_data"]["input_size"] = nullptr;

    // Two members of one name: the library keeps the last, and the quick
    // reader leaves that to it. (The keys come out sorted: "state_dict" last.)
    auto inputSizeTwice = text;
    inputSizeTwice.insert (inputSizeTwice.find ("\"input_size\""), "\"input_size\":2,");

    // The substring runs to the end of the text and includes the closing brace. Appending it after
    // the text minus its last brace yields one object with state_dict twice.
    const auto stateDict = text.substr (text.find ("\"state_dict\""));
    const auto stateDictTwice = text.substr (0, text.size() - 1) + "," + stateDict;

    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "byte order mark", "\xef\xbb\xbf" + text },
        { "trailing text", text + " x" },
        { "two documents", text + text },
        { "cut short", text.substr (0, text.size() - 1) },
        { "leading zero", withNumberTexts ([] (json& d) { d["state_dict"]["lin.bias"][0] = "#0"; }, { "01" }) },
        { "bare fraction", withNumberTexts ([] (json& d) { d["state_dict"]["lin.bias"][0] = "#0"; }, { ".5" }) },
        { "integer beyond 2^53", withNumberTexts ([] (json& d) { d["state_dict"]["lin.bias"][0] = "#0"; }, { "12345678901234567" }) },
        { "weight out of range", withNumberTexts ([] (json& d) { d["state_dict"]["lin.bias"][0] = "#0"; }, { "1e400" }) },
        { "input size out of range", withNumberTexts ([] (json& d) { d["model_data"]["input_size"] = "#0"; }, { "1.5e3100" }) },
        { "other member out of range", withNumberTexts ([] (json& d) { d["comment"] = "#0"; }, { "-2e308" }) },
        { "input size text", withNumberTexts ([] (json& d) { d["model_data"]["input_size"] = "#0"; }, { "\"1\"" }) },
        { "input size null", nullSize.dump() },
        { "escape in a string", escaped.dump() },
        { "non-ASCII string", accented.dump() },
        { "nested 40 deep", deep.dump() },
        { "input_size twice", inputSizeTwice },
        { "state_dict twice", stateDictTwice },
        { "four input columns", wide.dump() },
        { "159 recurrent rows", shortMatrix.dump() },
    };

    for (const auto& [what, caseText] : cases)
    {
        auto contents = std::make_unique<talv::nn::ModelDocumentContents>();
        // Only the refusal is checked; what the reader left in contents is not.
        EXPECT_FALSE (readQuickly (caseText, *contents)) << what;
    }
}

// Both ways of loading give the same network: a document the library reads
// (behind a byte order mark) and the same document read quickly.
TEST (ModelDocumentReader, BothWaysOfLoadingGiveTheSameNetwork)
{
    std::vector<float> input (500);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.8f * std::sin (0.07f * (float) i);

    for (const auto* name : { "lstm_input1.json", "lstm_input2.json" })
    {
        const auto text = loadJson (name).dump();
        auto quick = std::make_unique<RT_LSTM>();
        auto library = std::make_unique<RT_LSTM>();
        quick->load_json (toBlock (text));
        // The byte order mark makes the quick reader decline, as the previous test shows, so this
        // load goes through the library.
        library->load_json (toBlock ("\xef\xbb\xbf" + text));
        ASSERT_EQ (quick->input_size, library->input_size) << name;

        const auto a = processed (*quick, input, 0.4f);
        const auto b = processed (*library, input, 0.4f);

        // The output vectors are compared element by element for exact equality.
        EXPECT_EQ (a, b) << name;
        // Guards against both networks passing the input through unchanged, which would make the
        // equality above say nothing.
        EXPECT_NE (a, input) << name;
    }
}
