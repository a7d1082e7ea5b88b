/*
 * Fills the bank's slots from the model documents compiled into the program, and maps a host
 * sample rate to a rate group and an oversampling order. As documentsInSlotOrder lists them, the
 * slots form five rate groups of four drive types, so a slot is the rate group times four plus the
 * drive type. Each slot holds a left and a right model with the same weights.
 */
#include "ModelBank.h"

#include "ModelDocuments.h"

namespace
{
    struct EmbeddedDocument
    {
        const char* data;
        int size;
    };

    // The embedded model documents in slot order: rate groups 44.1, 48, 88.2,
    // 96 and 176.4/192 kHz, each with the drive types tube, tape, iron and
    // fuzz (0 to 3).
    const EmbeddedDocument documentsInSlotOrder[ModelBank::numModels] {
        { ModelDocuments::tube_44k1_json,  ModelDocuments::tube_44k1_jsonSize },
        { ModelDocuments::tape_44k1_json,  ModelDocuments::tape_44k1_jsonSize },
        { ModelDocuments::iron_44k1_json,  ModelDocuments::iron_44k1_jsonSize },
        { ModelDocuments::fuzz_44k1_json,  ModelDocuments::fuzz_44k1_jsonSize },

        { ModelDocuments::tube_48k_json,   ModelDocuments::tube_48k_jsonSize },
        { ModelDocuments::tape_48k_json,   ModelDocuments::tape_48k_jsonSize },
        { ModelDocuments::iron_48k_json,   ModelDocuments::iron_48k_jsonSize },
        { ModelDocuments::fuzz_48k_json,   ModelDocuments::fuzz_48k_jsonSize },

        { ModelDocuments::tube_88k2_json,  ModelDocuments::tube_88k2_jsonSize },
        { ModelDocuments::tape_88k2_json,  ModelDocuments::tape_88k2_jsonSize },
        { ModelDocuments::iron_88k2_json,  ModelDocuments::iron_88k2_jsonSize },
        { ModelDocuments::fuzz_88k2_json,  ModelDocuments::fuzz_88k2_jsonSize },

        { ModelDocuments::tube_96k_json,   ModelDocuments::tube_96k_jsonSize },
        { ModelDocuments::tape_96k_json,   ModelDocuments::tape_96k_jsonSize },
        { ModelDocuments::iron_96k_json,   ModelDocuments::iron_96k_jsonSize },
        { ModelDocuments::fuzz_96k_json,   ModelDocuments::fuzz_96k_jsonSize },

        { ModelDocuments::tube_192k_json,  ModelDocuments::tube_192k_jsonSize },
        { ModelDocuments::tape_192k_json,  ModelDocuments::tape_192k_jsonSize },
        { ModelDocuments::iron_192k_json,  ModelDocuments::iron_192k_jsonSize },
        { ModelDocuments::fuzz_192k_json,  ModelDocuments::fuzz_192k_jsonSize },
    };
}

void ModelBank::loadEmbeddedModels()
{
    // Each document is parsed once, into the left slot; the right slot takes
    // the same weights from it.
    for (int slot = 0; slot < numModels; ++slot)
    {
        // A MemoryBlock made this way holds its own copy of the bytes for load_json to read.
        const juce::MemoryBlock document (documentsInSlotOrder[slot].data, (size_t) documentsInSlotOrder[slot].size);
        leftModel (slot).load_json (document);
        rightModel (slot).load_weights_from (leftModel (slot));
    }
}

int ModelBank::rateGroupFor (double sampleRate) noexcept
{
    // Only these exact rates are recognised; any other rate, such as 32000 or 44100.5, gives -1.
    if (sampleRate == 44100.0)  return 0;
    if (sampleRate == 48000.0)  return 1;
    if (sampleRate == 88200.0)  return 2;
    if (sampleRate == 96000.0)  return 3;
    if (sampleRate == 176400.0 || sampleRate == 192000.0)  return 4;

    return -1;
}

int ModelBank::oversamplingOrderFor (int rateGroup) noexcept
{
    // Indexed by the group from rateGroupFor, so the group must be 0 to 4. 44.1 and 48 kHz get
    // order 2, 88.2 and 96 kHz get order 1, and 176.4 or 192 kHz get order 0.
    static constexpr int orders[numRateGroups] { 2, 2, 1, 1, 0 };
    return orders[rateGroup];
}
