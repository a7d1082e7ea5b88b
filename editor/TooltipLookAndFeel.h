#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quellwyn::license
{

/** The editor's tooltip window look: LookAndFeel_V4 as it stands, under a name of its own. */
class CustomLookAndFeelTT : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeelTT() = default;
    ~CustomLookAndFeelTT() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeelTT)
};

} // namespace quellwyn::license
