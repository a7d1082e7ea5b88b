#include "FilmStripLookAndFeel.h"

#include "BinaryData.h"

#include <cmath>

namespace quellwyn::license
{

int FilmStrip::frameForValue (const juce::Slider& slider, int frameScale)
{
    const auto start = slider.getMinimum();
    const auto proportion = (slider.getValue() - start) / (slider.getMaximum() - start);

    return (int) std::ceil (proportion * frameScale);
}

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

    g.drawImage (strip,
                 0, 0, width, height,
                 0, (frame * stripHeight) / numFrames, strip.getWidth(), stripHeight / numFrames);
}

//==============================================================================
CustomLookAndFeelA::CustomLookAndFeelA()
    : filmStrip (juce::ImageCache::getFromMemory (BinaryData::knob_drive_png, BinaryData::knob_drive_pngSize))
{
}

CustomLookAndFeelA::~CustomLookAndFeelA() = default;

void CustomLookAndFeelA::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                           float, float, float, juce::Slider& slider)
{
    FilmStrip::drawFrame (g, filmStrip, numFrames,
                          FilmStrip::frameForValue (slider, frameScale),
                          width, height);
}

//==============================================================================
CustomLookAndFeelB::CustomLookAndFeelB()
    : filmStrip (juce::ImageCache::getFromMemory (BinaryData::knob_shelf_gain_png, BinaryData::knob_shelf_gain_pngSize))
{
}

CustomLookAndFeelB::~CustomLookAndFeelB() = default;

void CustomLookAndFeelB::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                           float, float, float, juce::Slider& slider)
{
    FilmStrip::drawFrame (g, filmStrip, numFrames,
                          FilmStrip::frameForValue (slider, frameScale),
                          width, height);
}

//==============================================================================
CustomLookAndFeelC::CustomLookAndFeelC()
    : filmStrip (juce::ImageCache::getFromMemory (BinaryData::knob_mid_png, BinaryData::knob_mid_pngSize))
{
}

CustomLookAndFeelC::~CustomLookAndFeelC() = default;

void CustomLookAndFeelC::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                           float, float, float, juce::Slider& slider)
{
    FilmStrip::drawFrame (g, filmStrip, numFrames,
                          FilmStrip::frameForValue (slider, frameScale),
                          width, height);
}

//==============================================================================
CustomLookAndFeelD::CustomLookAndFeelD()
    : filmStrip (juce::ImageCache::getFromMemory (BinaryData::selector_shelf_freq_png, BinaryData::selector_shelf_freq_pngSize))
{
}

CustomLookAndFeelD::~CustomLookAndFeelD() = default;

void CustomLookAndFeelD::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                           float, float, float, juce::Slider& slider)
{
    FilmStrip::drawFrame (g, filmStrip, numFrames,
                          FilmStrip::frameForValue (slider, frameScale),
                          width, height);
}

//==============================================================================
CustomLookAndFeelE::CustomLookAndFeelE()
    : filmStrip (juce::ImageCache::getFromMemory (BinaryData::selector_drive_type_png, BinaryData::selector_drive_type_pngSize))
{
}

CustomLookAndFeelE::~CustomLookAndFeelE() = default;

void CustomLookAndFeelE::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                           float, float, float, juce::Slider& slider)
{
    FilmStrip::drawFrame (g, filmStrip, numFrames,
                          FilmStrip::frameForValue (slider, frameScale),
                          width, height);
}

//==============================================================================
CustomLookAndFeelF::CustomLookAndFeelF()
    : filmStrip (juce::ImageCache::getFromMemory (BinaryData::selector_mid_freq_png, BinaryData::selector_mid_freq_pngSize))
{
}

CustomLookAndFeelF::~CustomLookAndFeelF() = default;

void CustomLookAndFeelF::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                           float, float, float, juce::Slider& slider)
{
    FilmStrip::drawFrame (g, filmStrip, numFrames,
                          FilmStrip::frameForValue (slider, frameScale),
                          width, height);
}

//==============================================================================
CustomLookAndFeelBI::CustomLookAndFeelBI()
    : filmStrip (juce::ImageCache::getFromMemory (BinaryData::knob_trim_bipolar_png, BinaryData::knob_trim_bipolar_pngSize))
{
}

CustomLookAndFeelBI::~CustomLookAndFeelBI() = default;

void CustomLookAndFeelBI::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                            float, float, float, juce::Slider& slider)
{
    FilmStrip::drawFrame (g, filmStrip, numFrames,
                          FilmStrip::bipolarFrame (FilmStrip::frameForValue (slider, frameScale)),
                          width, height);
}

//==============================================================================
CustomLookAndFeelKn::CustomLookAndFeelKn()
    : filmStrip (juce::ImageCache::getFromMemory (BinaryData::knob_ring_png, BinaryData::knob_ring_pngSize))
{
}

CustomLookAndFeelKn::~CustomLookAndFeelKn() = default;

void CustomLookAndFeelKn::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                            float, float, float, juce::Slider& slider)
{
    FilmStrip::drawFrame (g, filmStrip, numFrames,
                          FilmStrip::frameForValue (slider, frameScale),
                          width, height);
}

//==============================================================================
CustomLookAndFeelREV::CustomLookAndFeelREV()
    : filmStrip (juce::ImageCache::getFromMemory (BinaryData::knob_ring_reverse_png, BinaryData::knob_ring_reverse_pngSize))
{
}

CustomLookAndFeelREV::~CustomLookAndFeelREV() = default;

void CustomLookAndFeelREV::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                             float, float, float, juce::Slider& slider)
{
    FilmStrip::drawFrame (g, filmStrip, numFrames,
                          FilmStrip::frameForValue (slider, frameScale),
                          width, height);
}

} // namespace quellwyn::license
