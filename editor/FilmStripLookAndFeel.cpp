/*
 * Draws rotary sliders as one frame cut from a vertical PNG film strip, and keeps reduced copies
 * of that strip for the knob sizes asked for. The constructor decodes the full strip through
 * JUCE's image cache and derives one frame's size; prepareForKnobSizes rebuilds the list of
 * per-size strips, sharing copies of equal dimensions and dropping the full strip when no knob
 * shows it at full size; drawRotarySlider asks stripFor for the strip matching the knob being
 * painted. The subclasses only choose the embedded picture, frame count, frame scale and order.
 */
#include "FilmStripLookAndFeel.h"

#include "BinaryData.h"
#include "PictureReduction.h"

#include <algorithm>
#include <cmath>

namespace quellwyn::license
{

// Maps the slider's position onto 0..frameScale, rounding up: with frameScale 59, a knob at 30% of
// its range gives ceil(17.7) = 18.
int FilmStrip::frameForValue (const juce::Slider& slider, int frameScale)
{
    const auto start = slider.getMinimum();
    const auto proportion = (slider.getValue() - start) / (slider.getMaximum() - start);

    return (int) std::ceil (proportion * frameScale);
}

// Frames from 65 up stay as they are and lower ones are mirrored around 64, e.g. frame 60 shows 4
// and frame 0 shows 64.
int FilmStrip::bipolarFrame (int frame)
{
    return frame >= 65 ? frame : 64 - frame;
}

void FilmStrip::drawFrame (juce::Graphics& g, const juce::Image& strip, int numFrames, int frame,
                           int width, int height)
{
    if (! strip.isValid())
        return;

    const auto stripHeight = strip.getHeight();

    // Multiplying before dividing keeps each frame's top row exact under integer division: a
    // 6000-pixel strip of 60 frames puts frame 18 at row 1800, 100 rows high.
    g.drawImage (strip,
                 0, 0, width, height,
                 0, (frame * stripHeight) / numFrames, strip.getWidth(), stripHeight / numFrames);
}

//==============================================================================
FilmStripLookAndFeel::FilmStripLookAndFeel (const void* data, int size, int numFramesInStrip,
                                            int frameScaleToUse, FrameOrder order)
    : numFrames (numFramesInStrip),
      frameScale (frameScaleToUse),
      pngData (data),
      pngSize (size),
      filmStrip (juce::ImageCache::getFromMemory (data, size)),
      frameOrder (order)
{
    // If decoding failed, frameSize stays at the origin, which prepareForKnobSizes reads as
    // nothing to prepare.
    if (filmStrip.isValid())
        frameSize = { filmStrip.getWidth(), filmStrip.getHeight() / numFrames };
}

FilmStripLookAndFeel::~FilmStripLookAndFeel() = default;

void FilmStripLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                             float, float, float, juce::Slider& slider)
{
    const auto frame = FilmStrip::frameForValue (slider, frameScale);

    FilmStrip::drawFrame (g, stripFor ({ width, height }), numFrames,
                          frameOrder == FrameOrder::bipolar ? FilmStrip::bipolarFrame (frame) : frame,
                          width, height);
}

const juce::Image& FilmStripLookAndFeel::stripFor (juce::Point<int> knobSize) const
{
    // An entry matches only with a valid strip; full-size entries hold an empty image, so those
    // sizes fall through to filmStrip.
    for (const auto& scaled : scaledStrips)
        if (scaled.knobSize == knobSize && scaled.strip.isValid())
            return scaled.strip;

    // Also reached when nothing was prepared yet, returning the full strip even if it is invalid,
    // which drawFrame then skips.
    if (filmStrip.isValid() || scaledStrips.empty())
        return filmStrip;

    // A knob of a size nobody prepared for, after the full-size strip has
    // gone: the nearest thing there is still shows the right frame.
    return scaledStrips.front().strip;
}

void FilmStripLookAndFeel::prepareForKnobSizes (const std::vector<juce::Point<int>>& knobSizes, float scale)
{
    if (frameSize.isOrigin())
        return;   // the strip could not be decoded: nothing is ever drawn

    std::vector<ScaledStrip> prepared;
    auto fullSizeShown = false;

    for (const auto knobSize : knobSizes)
    {
        const auto reducedSize = PictureReduction::reducedFrameSize (frameSize, knobSize.toFloat() * scale);

        // The knob shows the strip at full size: its entry holds no copy, and the full strip is
        // decoded again if an earlier call dropped it.
        if (reducedSize == frameSize)
        {
            if (! filmStrip.isValid())
                filmStrip = juce::ImageCache::getFromMemory (pngData, pngSize);

            fullSizeShown = true;
            prepared.push_back ({ knobSize, {} });
            continue;
        }

        // Two knob sizes that reduce to the same frame dimensions share one existing copy instead
        // of making another.
        const auto isReusable = [&] (const ScaledStrip& s)
        {
            return s.strip.isValid() && s.strip.getWidth() == reducedSize.x
                && s.strip.getHeight() == reducedSize.y * numFrames;
        };

        if (auto existing = std::find_if (scaledStrips.begin(), scaledStrips.end(), isReusable);
            existing != scaledStrips.end())
        {
            prepared.push_back ({ knobSize, existing->strip });
            continue;
        }

        // Otherwise a reduction of the target size is fetched through PictureReduction, given the
        // PNG, frame count and whatever full strip is still held.
        prepared.push_back ({ knobSize, PictureReduction::cachedReduction (pngData, pngSize, numFrames,
                                                                           reducedSize, filmStrip) });
    }

    // The list is replaced as a whole, so knob sizes absent from this call lose their entries.
    scaledStrips = std::move (prepared);

    // When no knob needs the full size, this object releases its full strip; stripFor then serves
    // only reduced copies.
    if (! fullSizeShown)
        filmStrip = {};
}

//==============================================================================
CustomLookAndFeelA::CustomLookAndFeelA()
    : FilmStripLookAndFeel (BinaryData::knob_drive_png, BinaryData::knob_drive_pngSize, 60, 59) {}

CustomLookAndFeelB::CustomLookAndFeelB()
    : FilmStripLookAndFeel (BinaryData::knob_shelf_gain_png, BinaryData::knob_shelf_gain_pngSize, 60, 58) {}

CustomLookAndFeelC::CustomLookAndFeelC()
    : FilmStripLookAndFeel (BinaryData::knob_mid_png, BinaryData::knob_mid_pngSize, 60, 59) {}

// Four-frame selectors use frame scale 3, so the slider's range maps onto frames 0 to 3.
CustomLookAndFeelD::CustomLookAndFeelD()
    : FilmStripLookAndFeel (BinaryData::selector_shelf_freq_png, BinaryData::selector_shelf_freq_pngSize, 4, 3) {}

CustomLookAndFeelE::CustomLookAndFeelE()
    : FilmStripLookAndFeel (BinaryData::selector_drive_type_png, BinaryData::selector_drive_type_pngSize, 4, 3) {}

CustomLookAndFeelF::CustomLookAndFeelF()
    : FilmStripLookAndFeel (BinaryData::selector_mid_freq_png, BinaryData::selector_mid_freq_pngSize, 5, 4) {}

// Frame scale 128 gives frames 0 to 128, and bipolar order mirrors the lower values around 64.
CustomLookAndFeelBI::CustomLookAndFeelBI()
    : FilmStripLookAndFeel (BinaryData::knob_trim_bipolar_png, BinaryData::knob_trim_bipolar_pngSize, 130, 128,
                            FrameOrder::bipolar) {}

CustomLookAndFeelKn::CustomLookAndFeelKn()
    : FilmStripLookAndFeel (BinaryData::knob_ring_png, BinaryData::knob_ring_pngSize, 60, 58) {}

CustomLookAndFeelREV::CustomLookAndFeelREV()
    : FilmStripLookAndFeel (BinaryData::knob_ring_reverse_png, BinaryData::knob_ring_reverse_pngSize, 60, 58) {}

} // namespace quellwyn::license
