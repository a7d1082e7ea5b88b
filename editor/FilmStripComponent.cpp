#include "FilmStripComponent.h"

#include <algorithm>

FilmStripComponent::FilmStripComponent (std::atomic<float>& valueToWatch, float opacityToDrawWith)
    : value (valueToWatch), opacity (opacityToDrawWith)
{
}

FilmStripComponent::~FilmStripComponent() = default;

int FilmStripComponent::frameForValue (float v, size_t numberOfFrames)
{
    if (numberOfFrames == 0)
        return 0;

    // Negative values read as silence; the product is formed in single
    // precision and truncated, so the strip is full at half scale.
    const auto scaled = std::max (0.0f, v) * (float) numberOfFrames * 2.0f;
    const auto lastFrame = (float) (numberOfFrames - 1);

    return (int) std::min (scaled, lastFrame);
}

void FilmStripComponent::paint (juce::Graphics& g)
{
    if (filmStrip.isNull() || numFrames == 0)
        return;

    const auto frame = frameForValue (value.load(), numFrames);
    const auto frameHeight = filmStrip.getHeight() / (int) numFrames;

    g.setOpacity (opacity);
    g.drawImage (filmStrip,
                 0, 0, getWidth(), getHeight(),
                 0, frame * frameHeight, filmStrip.getWidth(), frameHeight);
}

void FilmStripComponent::timerCallback()
{
    repaint();
}
