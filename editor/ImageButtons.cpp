#include "ImageButtons.h"

namespace quellwyn::license
{

namespace
{
    /** Draws the upper or the lower half of a two-state picture,
        stretched over the destination rectangle. An invalid picture draws nothing.
    */
    void drawPictureHalf (juce::Graphics& g, const juce::Image& picture, bool lowerHalf,
                          int destWidth, int destHeight)
    {
        if (! picture.isValid())
            return;

        const auto halfHeight = picture.getHeight() / 2;

        g.drawImage (picture,
                     0, 0, destWidth, destHeight,
                     0, lowerHalf ? halfHeight : 0, picture.getWidth(), halfHeight);
    }
}

//==============================================================================
Retrotogglebutton::Retrotogglebutton (const juce::String& componentName)
    : juce::ToggleButton (componentName)
{
}

Retrotogglebutton::~Retrotogglebutton() = default;

void Retrotogglebutton::paintButton (juce::Graphics& g, bool, bool)
{
    drawPictureHalf (g, buttonImage, getToggleState(), getWidth(), getHeight());
}

//==============================================================================
RetroCircuitSimpleButton::RetroCircuitSimpleButton (const juce::String& componentName)
    : juce::Button (componentName)
{
}

RetroCircuitSimpleButton::~RetroCircuitSimpleButton() = default;

void RetroCircuitSimpleButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    drawPictureHalf (g, buttonImage, shouldDrawButtonAsDown, getWidth(), getHeight() / 2);
}

} // namespace quellwyn::license
