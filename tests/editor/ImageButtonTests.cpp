/*
 * Paints the image buttons into off-screen pictures and compares the result with regions of their
 * source pictures, using the shared editor test helpers to load and compare them. The toggle
 * switch must show the upper half of its picture when off and the lower half when on, and pressing
 * it changes nothing. The preset button draws into its top square and shows the pressed half while
 * down. A button with no picture draws nothing, yet still toggles and reports its click.
 */
#include "support/EditorTestSupport.h"

#include "ImageButtons.h"

using namespace talv::test;
using namespace quellwyn::license;

namespace
{
    template <typename ButtonType>
    juce::Image paintOf (ButtonType& button, bool down)
    {
        // Cleared to transparent, so any pixel the button leaves alone keeps alpha 0, which
        // isTransparent relies on.
        juce::Image painted (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (painted);
        // The same flag is passed as both the highlighted and the down argument.
        button.paintButton (g, down, down);
        return painted;
    }

    bool isTransparent (const juce::Image& image, juce::Rectangle<int> area)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        // An empty area never enters the loop and counts as transparent.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (data.getPixelColour (x, y).getAlpha() != 0)
                    return false;
        return true;
    }
}

TEST (ImageButtons, SwitchShowsTheLowerHalfWhenOnAndTheUpperWhenOff)
{
    struct Case { const char* file; int width, height; };
    const Case cases[] = { { "switch_toggle.png", 100, 87 },
                           { "switch_ultra.png",  100, 87 },
                           { "switch_power.png",  119, 114 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto image = picture (c.file);
        const auto upper = areaOf (image, { 0, 0, c.width, c.height });
        const auto lower = areaOf (image, { 0, c.height, c.width, c.height });
        // If the halves were equal, the on and off checks below could not tell the two states
        // apart.
        ASSERT_FALSE (samePixels (upper, lower));

        Retrotogglebutton toggle ("switch");
        toggle.buttonImage = image;
        toggle.setSize (c.width, c.height);

        toggle.setToggleState (false, juce::dontSendNotification);
        EXPECT_TRUE (samePixels (paintOf (toggle, false), upper));
        EXPECT_TRUE (samePixels (paintOf (toggle, true), upper));   // pressing shows nothing of its own

        toggle.setToggleState (true, juce::dontSendNotification);
        EXPECT_TRUE (samePixels (paintOf (toggle, false), lower));
    }
}

TEST (ImageButtons, PresetButtonDrawsIntoItsTopHalfAndShowsThePressedStateWhileDown)
{
    const auto image = picture ("button_save.png");
    RetroCircuitSimpleButton button ("Save Button");
    button.buttonImage = image;

    // At the picture's own width the halves come through unchanged.
    button.setSize (60, 120);
    const auto normal = paintOf (button, false);
    const auto pressed = paintOf (button, true);
    EXPECT_TRUE (samePixels (areaOf (normal, { 0, 0, 60, 60 }), areaOf (image, { 0, 0, 60, 60 })));
    EXPECT_TRUE (samePixels (areaOf (pressed, { 0, 0, 60, 60 }), areaOf (image, { 0, 60, 60, 60 })));
    // The lower half stays empty: the pressed half is drawn into the top square, never below it.
    EXPECT_TRUE (isTransparent (normal, { 0, 60, 60, 60 }));

    // Laid out at 66 x 133 it fills the top 66 rows and leaves 67 empty.
    button.setSize (66, 133);
    const auto laidOut = paintOf (button, false);
    EXPECT_FALSE (isTransparent (laidOut, { 0, 0, 66, 66 }));
    EXPECT_TRUE (isTransparent (laidOut, { 0, 66, 66, 67 }));
}

TEST (ImageButtons, ButtonsWithoutPictureDrawNothingButStillWork)
{
    Retrotogglebutton toggle ("switch");
    toggle.setSize (100, 87);
    EXPECT_TRUE (isTransparent (paintOf (toggle, false), toggle.getLocalBounds()));

    int clicks = 0;
    toggle.onClick = [&] { ++clicks; };
    // juce::Button::triggerClick posts its click as a message, so the toggle state and the
    // callback change only once deliverMessages has run.
    toggle.triggerClick();
    deliverMessages();
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (clicks, 1);
}
