#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quellwyn::license
{

/** The look of the preset box and of the popup menu it opens.

    The box itself is transparent: only the base look's arrow and the preset
    name, set in the embedded font at height 35, show over the artwork. The
    popup is dark, at least 800 wide, with white item texts in the same font,
    aimed at the box's text moved 50 to the right. Everything not drawn here is
    LookAndFeel_V4's default dark scheme.
*/
class PresetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PresetLookAndFeel();
    ~PresetLookAndFeel() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted,
                            bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    /** A font of the embedded typeface, at the typeface's default height (14). */
    static juce::Font getEmbeddedFont();

    static constexpr float boxTextHeight = 35.0f;
    static constexpr float maximumItemTextHeight = 30.0f;
    static constexpr int popupMinimumWidth = 800;
    static constexpr int popupTargetOffset = 50;
    static constexpr int popupTargetWidth = 500;

    static constexpr juce::uint32 popupFill = 0xff253333;
    static constexpr juce::uint32 highlightedItemFill = 0xff576169;

    /** Corner radius of every filled shape; 0 gives plain rectangles. */
    float cornerSize = 0.0f;

private:
    void fillShape (juce::Graphics&, juce::Rectangle<int> area) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLookAndFeel)
};

} // namespace quellwyn::license
