/*
 * Tests, through an open editor, that each of its seventeen knobs is set up to match its parameter
 * and reacts to the mouse as expected. The knobs table ties each knob to its look-and-feel check
 * and display suffix, and three of the tests loop over it. The tests check the slider style, the
 * range, the default value and two-way binding, then popup text, return to default on double-click
 * and alt-click, the preset buttons, and which knobs show a value bubble while dragged.
 */
#include "support/EditorTestSupport.h"

using namespace talv::test;

namespace
{
    using namespace quellwyn::license;

    // dynamic_cast also accepts a look derived from Look; each instantiation serves as a plain
    // function pointer in the table.
    template <typename Look>
    bool isLook (juce::LookAndFeel& look) { return dynamic_cast<Look*> (&look) != nullptr; }

    struct KnobExpectation
    {
        // The same id names both the editor child (childAs) and the parameter (parameter).
        const char* id;
        bool (*hasItsLook) (juce::LookAndFeel&);
        const char* suffix;
    };

    const KnobExpectation knobs[] = {
        { "driveKnob",     isLook<CustomLookAndFeelA>,  "" },
        { "driveTypeKnob", isLook<CustomLookAndFeelE>,  "" },
        { "LFKnob",        isLook<CustomLookAndFeelB>,  " dB" },
        { "HFKnob",        isLook<CustomLookAndFeelB>,  " dB" },
        { "LMKnob",        isLook<CustomLookAndFeelC>,  " dB" },
        { "HMKnob",        isLook<CustomLookAndFeelC>,  " dB" },
        { "LMQKnob",       isLook<CustomLookAndFeelC>,  "" },
        { "HMQKnob",       isLook<CustomLookAndFeelC>,  "" },
        { "LFFreqKnob",    isLook<CustomLookAndFeelD>,  "" },
        { "HFFreqKnob",    isLook<CustomLookAndFeelD>,  "" },
        { "LMFreqKnob",    isLook<CustomLookAndFeelF>,  "" },
        { "HMFreqKnob",    isLook<CustomLookAndFeelF>,  "" },
        { "intrimKnob",    isLook<CustomLookAndFeelBI>, " dB" },
        { "outtrimKnob",   isLook<CustomLookAndFeelBI>, " dB" },
        { "drymixKnob",    isLook<CustomLookAndFeelKn>, " %" },
        { "lpKnob",        isLook<CustomLookAndFeelC>,  " Hz" },
        { "hpKnob",        isLook<CustomLookAndFeelC>,  " Hz" },
    };

    // The event's position and its mouse-down position are both the component's centre, so it acts
    // as a press that has not moved.
    juce::MouseEvent mouseEventOn (juce::Component& c, juce::ModifierKeys mods, int clicks)
    {
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        return mouseEvent (c, centre, centre, mods, clicks);
    }
}

class EditorKnobs : public EditorFixture {};

TEST_F (EditorKnobs, KnobsAreAddedInOrderWithTheirLooksAndFollowTheirParameters)
{
    auto& e = openEditor();

    // The knobs are the editor's first seventeen children, in set-up order.
    const char* const addOrder[] = { "driveKnob", "driveTypeKnob", "LFKnob", "HFKnob", "LMKnob", "HMKnob",
                                     "LMQKnob", "HMQKnob", "LFFreqKnob", "HFFreqKnob", "LMFreqKnob",
                                     "HMFreqKnob", "intrimKnob", "outtrimKnob", "drymixKnob", "lpKnob", "hpKnob" };
    // The count 17 matches both addOrder and knobs; adding a knob means updating all three.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ (e.getChildComponent (i)->getName(), addOrder[i]);

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.id);
        auto& knob = childAs<juce::Slider> (k.id);
        auto& param = parameter (k.id);
        const auto range = param.getNormalisableRange();

        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (k.hasItsLook (knob.getLookAndFeel()));
        EXPECT_EQ (knob.getTextValueSuffix(), k.suffix);

        EXPECT_DOUBLE_EQ (knob.getMinimum(), range.start);
        EXPECT_DOUBLE_EQ (knob.getMaximum(), range.end);
        EXPECT_DOUBLE_EQ (knob.getInterval(), range.interval);
        // getDefaultValue is normalised to 0 to 1, while the slider holds real units, so the
        // default is converted before the two are compared.
        EXPECT_FLOAT_EQ ((float) knob.getValue(), param.convertFrom0to1 (param.getDefaultValue()));
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        EXPECT_FLOAT_EQ ((float) knob.getDoubleClickReturnValue(), param.convertFrom0to1 (param.getDefaultValue()));

        // Moving the knob moves the parameter and the other way round.
        knob.setValue (knob.getMinimum(), juce::sendNotificationSync);
        // The notification is sent synchronously, so the parameter has already changed when this
        // line checks it.
        EXPECT_FLOAT_EQ (param.convertFrom0to1 (param.getValue()), range.start);
        // 1.0f is normalised, so this is the top of the range, which the knob must show as
        // range.end.
        param.setValueNotifyingHost (1.0f);
        EXPECT_DOUBLE_EQ (knob.getValue(), range.end);
    }
}

TEST_F (EditorKnobs, PopupTextIsTheParameterTextWithTheSuffix)
{
    openEditor();

    struct Case { const char* id; double value; const char* text; };
    // Each knob formats its number with a different number of decimals (e.g. -3.500, 1.5, 1), and
    // the table suffix follows it; LFFreqKnob's suffix is empty, so its text is the bare "1".
    const Case cases[] = {
        { "LFKnob",     -3.5,   "-3.500 dB" },
        { "LMQKnob",     0.25,  "0.250" },
        { "intrimKnob",  1.5,   "1.5 dB" },
        { "drymixKnob", 50.0,   "50.000 %" },
        { "lpKnob",  12000.0,   "12000.0 Hz" },
        { "LFFreqKnob",  1.0,   "1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (childAs<juce::Slider> (c.id).getTextFromValue (c.value), c.text);
    }
}

TEST_F (EditorKnobs, DoubleClickAndAltClickReturnToTheDefault)
{
    openEditor();
    auto& dryMix = childAs<juce::Slider> ("drymixKnob");
    auto& param = parameter ("drymixKnob");

    // setParameter is given real units, and the expectations treat 100 as the dry mix default.
    setParameter ("drymixKnob", 40.0f);
    // The double-click is sent straight to mouseDoubleClick with a click count of 2.
    dryMix.mouseDoubleClick (mouseEventOn (dryMix, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (param.convertFrom0to1 (param.getValue()), 100.0f);

    setParameter ("drymixKnob", 40.0f);
    const auto altClick = mouseEventOn (dryMix, juce::ModifierKeys (juce::ModifierKeys::altModifier
                                                                    | juce::ModifierKeys::leftButtonModifier), 1);
    // The alt-click is sent as a press and a release, the way a real click arrives.
    dryMix.mouseDown (altClick);
    dryMix.mouseUp (altClick);
    EXPECT_FLOAT_EQ (param.convertFrom0to1 (param.getValue()), 100.0f);

    // Alt with shift is not the return modifier.
    setParameter ("drymixKnob", 40.0f);
    const auto altShiftClick = mouseEventOn (dryMix, juce::ModifierKeys (juce::ModifierKeys::altModifier
                                                                         | juce::ModifierKeys::shiftModifier
                                                                         | juce::ModifierKeys::leftButtonModifier), 1);
    dryMix.mouseDown (altShiftClick);
    dryMix.mouseUp (altShiftClick);
    // With shift added, the value must stay at 40.
    EXPECT_FLOAT_EQ (param.convertFrom0to1 (param.getValue()), 40.0f);
}

TEST_F (EditorKnobs, PresetButtonsShowTheirPicturesAndThePointingHand)
{
    openEditor();

    for (const auto* name : { "Save Button", "Delete Button", "Previous Preset Button", "Next Preset Button" })
    {
        SCOPED_TRACE (name);
        auto& button = childAs<quellwyn::license::RetroCircuitSimpleButton> (name);
        // Cursors are compared with ==, which is why the check is written as EXPECT_TRUE.
        EXPECT_TRUE (button.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        EXPECT_TRUE (button.buttonImage.isValid());
        EXPECT_TRUE (button.onClick != nullptr);
    }
}

TEST_F (EditorKnobs, DraggingShowsAValuePopupOnlyOnTheKnobsThatHaveOne)
{
    auto& e = openEditor();

    // Only visible bubbles among the editor's direct children are counted.
    const auto popupsInEditor = [&e]
    {
        int n = 0;
        for (auto* c : e.getChildren())
            if (dynamic_cast<juce::BubbleComponent*> (c) != nullptr && c->isVisible())
                ++n;
        return n;
    };

    const char* const withoutPopup[] = { "driveKnob", "driveTypeKnob", "HFFreqKnob", "LMFreqKnob", "HMFreqKnob" };

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.id);
        auto& knob = childAs<juce::Slider> (k.id);
        // Ids are compared as juce::String, since comparing two const char* would compare
        // addresses rather than text.
        const auto expectsPopup = std::find_if (std::begin (withoutPopup), std::end (withoutPopup),
                                                [&] (const char* id) { return juce::String (id) == k.id; })
                                  == std::end (withoutPopup);

        // Counting before and after each press means a bubble left over from an earlier knob does
        // not affect the result.
        const auto before = popupsInEditor();
        const auto press = mouseEventOn (knob, juce::ModifierKeys::leftButtonModifier, 1);
        knob.mouseDown (press);
        // The bubble must appear on the press alone, before any drag or release.
        EXPECT_EQ (popupsInEditor() - before, expectsPopup ? 1 : 0);
        // Releasing the press ends it before the next knob is tried.
        knob.mouseUp (press);
    }
}
