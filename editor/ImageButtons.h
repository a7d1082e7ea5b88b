#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quellwyn::license
{

/** A two-state picture's copy reduced for the size a half of it takes on
    screen, remembered with the picture it was made from: a button that gets
    another picture draws that one until it is prepared again.
*/
struct ScaledTwoStatePicture
{
    void prepare (const juce::Image& picture, juce::Point<float> halfSizeOnScreen);

    /** The reduced copy of picture, or picture itself. */
    const juce::Image& pictureToDraw (const juce::Image& picture) const;

    juce::Image source, reduced;
};

/** A toggle switch drawn from a two-state picture.

    The picture holds the off state in its upper half and the on state in its
    lower half; the half for the current toggle state is stretched over the
    whole button. Hover and press show nothing of their own. The button keeps
    juce::ToggleButton's behaviour of flipping its state on every click.
*/
class Retrotogglebutton : public juce::ToggleButton
{
public:
    explicit Retrotogglebutton (const juce::String& componentName);
    ~Retrotogglebutton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Reduces the picture for the switch's size at `scale` screen pixels per
        pixel of its own (see PictureReduction). Called once the switch has
        its size and the picture, whenever the scale changes; never while painting.
    */
    void prepareForScale (float scale);

    /** Both states stacked vertically; assigned by the editor before the switch is shown. */
    juce::Image buttonImage;

private:
    ScaledTwoStatePicture scaledPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Retrotogglebutton)
};

/** A push button drawn from a two-state picture.

    The picture holds the normal state in its upper half and the pressed state
    in its lower half. The half is drawn into the top half of the button only;
    the bottom half stays transparent but still takes clicks.
*/
class RetroCircuitSimpleButton : public juce::Button
{
public:
    explicit RetroCircuitSimpleButton (const juce::String& componentName);
    ~RetroCircuitSimpleButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** As Retrotogglebutton::prepareForScale, for the half of the button that
        the picture fills.
    */
    void prepareForScale (float scale);

    /** Both states stacked vertically; assigned by the editor before the button is shown. */
    juce::Image buttonImage;

private:
    ScaledTwoStatePicture scaledPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetroCircuitSimpleButton)
};

} // namespace quellwyn::license
