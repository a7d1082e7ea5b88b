#include "MeterComponent.h"

#include "BinaryData.h"
#include "PictureReduction.h"

MeterComponent::MeterComponent (PellumAudioProcessor::Level& levelToShow)
    : level (levelToShow),
      fullSizeStrip (juce::ImageCache::getFromMemory (BinaryData::meter_strip_png, BinaryData::meter_strip_pngSize)),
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
    for (auto* filmStrip : { &peakStrip, &rmsStrip })
    {
        filmStrip->filmStrip = fullSizeStrip;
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

void MeterComponent::prepareForScale (float scale)
{
    if (! fullSizeStrip.isValid())
        return;

    const juce::Point<int> frameSize { fullSizeStrip.getWidth(), fullSizeStrip.getHeight() / (int) stripFrames };
    const auto reducedSize = quellwyn::license::PictureReduction::reducedFrameSize (frameSize,
                                                                                    getLocalBounds().getBottomRight().toFloat() * scale);
    const auto strip = reducedSize == frameSize
                           ? fullSizeStrip
                           : quellwyn::license::PictureReduction::cachedReduction (BinaryData::meter_strip_png,
                                                                                   BinaryData::meter_strip_pngSize,
                                                                                   (int) stripFrames, reducedSize,
                                                                                   fullSizeStrip);

    peakStrip.filmStrip = strip;
    rmsStrip.filmStrip = strip;
}

void MeterComponent::timerCallback()
{
    const auto clipping = (double) level.peak.load() > clipPeakThreshold
                       || level.rms.load() > 1.0f;

    clipIndicator.setVisible (clipping);
}
