/*
 * Draws the two picture buttons from one picture that holds both states, one above the other.
 * ScaledTwoStatePicture keeps a copy reduced by PictureReduction for the size a half takes on
 * screen and remembers which picture it came from. Each button's prepareForScale makes that copy
 * outside painting, and paintButton asks pictureToDraw for the picture to use, falling back to the
 * button's own picture when no matching copy exists. drawPictureHalf then stretches the upper or
 * lower half over the area it is given.
 */
#include "ImageButtons.h"

#include "PictureReduction.h"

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

        // Integer halving: in a picture of odd height the last row belongs to neither half, e.g.
        // 100 x 175 gives halves of 87 rows, rows 0 to 86 and 87 to 173.
        const auto halfHeight = picture.getHeight() / 2;

        g.drawImage (picture,
                     0, 0, destWidth, destHeight,
                     0, lowerHalf ? halfHeight : 0, picture.getWidth(), halfHeight);
    }
}

//==============================================================================
void ScaledTwoStatePicture::prepare (const juce::Image& picture, juce::Point<float> halfSizeOnScreen)
{
    source = picture;
    // Cleared first, so an invalid picture, or one shown at its own size or larger, leaves no copy
    // from an earlier scale behind.
    reduced = {};

    if (! picture.isValid())
        return;

    const juce::Point<int> halfSize { picture.getWidth(), picture.getHeight() / 2 };
    const auto reducedSize = PictureReduction::reducedFrameSize (halfSize, halfSizeOnScreen);

    // Only a half drawn smaller than itself gets a copy; e.g. halves of 100 x 87 drawn at 40 x
    // 34.8 screen pixels reduce to 40 x 35, reduced together so each half stays separate.
    if (reducedSize != halfSize)
        reduced = PictureReduction::reduceFrames (picture, 2, reducedSize);
}

const juce::Image& ScaledTwoStatePicture::pictureToDraw (const juce::Image& picture) const
{
    // Images compare equal only when they share pixel data, so a buttonImage replaced since
    // prepare is drawn as it is rather than from a copy of the old picture.
    return reduced.isValid() && source == picture ? reduced : picture;
}

//==============================================================================
Retrotogglebutton::Retrotogglebutton (const juce::String& componentName)
    : juce::ToggleButton (componentName)
{
}

Retrotogglebutton::~Retrotogglebutton() = default;

void Retrotogglebutton::paintButton (juce::Graphics& g, bool, bool)
{
    drawPictureHalf (g, scaledPicture.pictureToDraw (buttonImage), getToggleState(), getWidth(), getHeight());
}

void Retrotogglebutton::prepareForScale (float scale)
{
    scaledPicture.prepare (buttonImage, juce::Point<float> ((float) getWidth(), (float) getHeight()) * scale);
}

//==============================================================================
RetroCircuitSimpleButton::RetroCircuitSimpleButton (const juce::String& componentName)
    : juce::Button (componentName)
{
}

RetroCircuitSimpleButton::~RetroCircuitSimpleButton() = default;

void RetroCircuitSimpleButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    drawPictureHalf (g, scaledPicture.pictureToDraw (buttonImage), shouldDrawButtonAsDown, getWidth(), getHeight() / 2);
}

void RetroCircuitSimpleButton::prepareForScale (float scale)
{
    // The picture fills only the top half of the button, so the copy is made for that half: a 66 x
    // 133 button at scale 0.5 asks for a half of 33 x 33 screen pixels.
    scaledPicture.prepare (buttonImage, juce::Point<float> ((float) getWidth(), (float) (getHeight() / 2)) * scale);
}

} // namespace quellwyn::license
