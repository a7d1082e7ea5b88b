#pragma once

#include <juce_core/juce_core.h>

#include "neural/LstmNetwork.h"

/**
    The drive stage's signal shaper: a small recurrent network (an LSTM layer
    of 40 units and a dense layer to one output) whose output is added to its
    input sample.

    One instance holds the weights of one trained model and the recurrent
    state of one audio channel. It holds networks for one, two and three
    inputs; a model document fills the one of its input size. A two-input
    model takes a conditioning value (the drive amount) as its second input,
    ramped linearly across a block when it changes.

    The instance owns no heap memory, and processing allocates nothing. It is
    meant to stay where it is constructed, so it cannot be copied.
*/
class RT_LSTM
{
public:
    RT_LSTM() = default;

    /** Parses a model document and loads its weights into the network of its
        input size; nothing is loaded for a size other than 1, 2 or 3.
        Errors are nlohmann::json's exceptions (parse_error, type_error,
        out_of_range), or std::invalid_argument for a weight array of the
        wrong shape.
    */
    void load_json (const juce::MemoryBlock& document);

    /** Takes the input size and the weights of all three networks from
        another instance: what loading that instance's document would load
        into a fresh one, without parsing it again. The state stays.
    */
    void load_weights_from (const RT_LSTM& loaded) noexcept;

    /** Clears the recurrent state of the network the input size selects. */
    void reset() noexcept;

    /** Runs the one-input network over a block; input and output may be the same buffer. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** Runs the two-input network over a block, with the conditioning value
        ramped from the previous block's value; input and output may be the same buffer.
    */
    void process (const float* input, float conditioning, float* output, int numSamples) noexcept;

    int input_size = 1;
    float last_conditioning = 0.0f;
    float conditioning_step = 0.0f;
    bool conditioning_changed = false;

    talv::nn::LstmNetwork<1> network1;
    talv::nn::LstmNetwork<2> network2;
    talv::nn::LstmNetwork<3> network3;

    alignas (16) float conditioned_frame[2] {};

private:
    bool loadPlainDocument (const char* text, size_t size);

    JUCE_DECLARE_NON_COPYABLE (RT_LSTM)
};
