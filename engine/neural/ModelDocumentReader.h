#pragma once

#include "LstmKernel.h"

#include <cstddef>
#include <string>

namespace talv::nn
{

/** A model document's weights as PyTorch stores them, for up to three inputs. */
struct TorchWeights
{
    float inputWeights[lstmGateRows][3];                // "rec.weight_ih_l0"
    float recurrentWeights[lstmGateRows][lstmUnits];    // "rec.weight_hh_l0"
    float inputBias[lstmGateRows];                      // "rec.bias_ih_l0"
    float recurrentBias[lstmGateRows];                  // "rec.bias_hh_l0"
    float denseWeights[lstmUnits];                      // "lin.weight"
    float denseBias;                                    // "lin.bias"
};

/** What the quick reading of a model document found. */
struct ModelDocumentContents
{
    std::string inputSize;       // the text of "/model_data/input_size": a number, true or false
    int numInputs = 0;           // columns of "rec.weight_ih_l0" (1 to 3), 0 if the document has no state dict read
    TorchWeights weights;
};

/** Reads a model document in one pass, without building a JSON tree: the
    way every embedded document is loaded, since parsing each into a tree
    takes most of the plug-in's construction time.

    It reads only the plain form of the format: one object with a
    "model_data" object holding "input_size", and a "state_dict" object with
    the six weight members in their shapes for 1, 2 or 3 inputs; strings of
    printable ASCII without escapes, finite numbers (integers up to 2^53),
    no member named twice where it matters, nesting no deeper than 32. Returns false for any other text, valid JSON
    or not, so that the caller can hand it to the JSON library, which reads
    every form and reports the errors; `contents` may then be partly written.
    On true the numbers are exactly what the JSON library would read.
*/
bool readModelDocument (const char* text, std::size_t size, ModelDocumentContents& contents);

} // namespace talv::nn
