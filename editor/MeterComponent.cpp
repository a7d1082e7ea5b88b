#include "MeterComponent.h"

#include "BinaryData.h"

MeterComponent::MeterComponent (PellumAudioProcessor::Level& levelToShow)
    : level (levelToShow),
      clipIndicator (juce::String()),
      peakStrip (levelToShow.peak, 0.5f),
      rmsStrip (levelToShow.rms, 1.0f)
{
    // The clip light keeps ImageComponent's default placement: centred and
    // scaled uniformly to fit.
    clipIndicator.setImage (juce::ImageCache::getFromMemory (BinaryData::clip_light_png,
                                                             BinaryData::clip_light_pngSize));
    addAndMakeVisible (clipIndicator);

    // Both strips share one decoded picture through the image cache.
    const auto strip = juce::ImageCache::getFromMemory (BinaryData::meter_strip_png,
                                                        BinaryData::meter_strip_pngSize);

    for (auto* filmStrip : { &peakStrip, &rmsStrip })
    {
        filmStrip->filmStrip = strip;
        filmStrip->numFrames = stripFrames;
        filmStrip->startTimer (refreshIntervalMs);
    }

    // Later children lie in front: RMS over peak, both over the clip light.
    addAndMakeVisible (peakStrip);
    addAndMakeVisible (rmsStrip);

    startTimer (refreshIntervalMs);
}

MeterComponent::~MeterComponent() = default;

void MeterComponent::resized()
{
    // The clip light sits 63 pixels higher than the meter, so only its lower
    // part lies inside; its picture, fitted and centred, lands near the top.
    clipIndicator.setBounds (0, -63, getWidth(), getHeight());
    peakStrip.setBounds (0, 0, getWidth(), getHeight());
    rmsStrip.setBounds (0, 0, getWidth(), getHeight());
}

void MeterComponent::timerCallback()
{
    const auto clipping = (double) level.peak.load() > clipPeakThreshold
                       || level.rms.load() > 1.0f;

    clipIndicator.setVisible (clipping);
}
