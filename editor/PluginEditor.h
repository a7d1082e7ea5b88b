#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

#include "PluginProcessor.h"
#include "EditorSettings.h"
#include "FilmStripLookAndFeel.h"
#include "ImageButtons.h"
#include "MeterComponent.h"
#include "PresetBox.h"
#include "PresetLookAndFeel.h"
#include "TooltipLookAndFeel.h"

namespace quellwyn::license
{

/** TALV's window: fixed artwork of 1698 x 2050 pixels, scaled as one picture.

    The background picture fills the window; every knob, switch, button, meter
    and the preset box sits at a fixed rectangle in artwork pixels and gets one
    uniform scale transform, the window width over 1698. The window keeps its
    width relative to the artwork in a small settings file, so the next window
    opens at the same size.

    The editor has no timer and no listener of its own: everything runs through
    its children, the parameter attachments and the switches' click handlers,
    which start the engine's model-switch fade whenever a switch changes state.
*/
class PellumAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    /** Builds the window on the processor. The settings file's options are
        those of EditorSettings unless others are given (tests keep their
        settings in a folder of their own).
    */
    explicit PellumAudioProcessorEditor (PellumAudioProcessor& processor,
                                         const juce::PropertiesFile::Options& settingsOptions = EditorSettings::fileOptions());
    ~PellumAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int artworkWidth = 1698;
    static constexpr int artworkHeight = 2050;

    static constexpr int minimumWidth = 424, minimumHeight = 512;
    static constexpr int maximumWidth = artworkWidth, maximumHeight = artworkHeight;

private:
    friend struct PellumAudioProcessorEditorTestAccess;

    /** One flag per switch; each holds the opposite of its switch's state. */
    struct SwitchMirrors
    {
        bool hf = false, lf = false, drive = false, lphp = false,
             lm = false, hm = false, ultra = false, power = false;
    };

    /** The 17 knobs, in the order in which they were set up. */
    std::array<juce::Slider*, 17> knobs() const;

    /** Makes every picture's copy reduced for the window's current scale:
        the background, the knob strips, the switches, the preset buttons and
        the meter strips. Run whenever that scale changes, never while painting.
    */
    void prepareScaledPictures();

    void setUpKnob (std::unique_ptr<juce::Slider>& knob, const char* parameterId,
                    juce::LookAndFeel& look, bool showsPopup, const char* suffix,
                    int textBoxWidth, int textBoxHeight);
    void setUpPresetButton (RetroCircuitSimpleButton& button, const void* pictureData, int pictureSize,
                            std::function<void()> clickHandler);
    void setUpSwitch (Retrotogglebutton& toggle, bool& mirror, const void* pictureData, int pictureSize);

    /** A switch changed state: start the engine's model-switch fade. */
    void switchChanged (Retrotogglebutton& toggle, bool& mirror);

    //==============================================================================
    juce::Image backgroundImage;   // let go while the window shows a reduced copy

    // The background reduced to the window's pixels, and the screen pixels
    // per window pixel that every reduced copy was made for.
    juce::Image scaledBackground;
    float pixelScale = 1.0f;

    PellumAudioProcessor& audioProcessor;

    PresetBox presetBox;

    SwitchMirrors toggleMirror;

    CustomLookAndFeelBI lookAndFeelBI;
    CustomLookAndFeelREV lookAndFeelREV;
    CustomLookAndFeelKn lookAndFeelKn;
    CustomLookAndFeelA lookAndFeelA;
    CustomLookAndFeelB lookAndFeelB;
    CustomLookAndFeelC lookAndFeelC;
    CustomLookAndFeelD lookAndFeelD;
    CustomLookAndFeelE lookAndFeelE;
    CustomLookAndFeelF lookAndFeelF;

    juce::TooltipWindow tooltipWindow;
    CustomLookAndFeelTT tooltipLookAndFeel;
    PresetLookAndFeel presetLookAndFeel;

    Retrotogglebutton hfSwitch { "HFButton" };
    Retrotogglebutton lfSwitch { "LFButton" };
    Retrotogglebutton lmSwitch { "LMButton" };
    Retrotogglebutton hmSwitch { "HMButton" };
    Retrotogglebutton driveSwitch { "DriveButton" };
    Retrotogglebutton lphpSwitch { "LPHPButton" };

    RetroCircuitSimpleButton saveButton { "Save Button" };
    RetroCircuitSimpleButton deleteButton { "Delete Button" };
    RetroCircuitSimpleButton previousButton { "Previous Preset Button" };
    RetroCircuitSimpleButton nextButton { "Next Preset Button" };

    Retrotogglebutton powerSwitch { "powerButton" };
    Retrotogglebutton ultraSwitch { "ultraButton" };

    // The knobs; each is named after the parameter it is bound to.
    std::unique_ptr<juce::Slider> driveKnob, driveTypeKnob, lpKnob, hpKnob, LFKnob, HFKnob,
                                  LFFreqKnob, HFFreqKnob, LMKnob, HMKnob, LMFreqKnob, HMFreqKnob,
                                  LMQKnob, HMQKnob, intrimKnob, outtrimKnob, drymixKnob;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    std::unique_ptr<ButtonAttachment> powerSwitchAttachment, ultraSwitchAttachment, driveSwitchAttachment,
                                      lfSwitchAttachment, hfSwitchAttachment, lphpSwitchAttachment,
                                      lmSwitchAttachment, hmSwitchAttachment;

    std::unique_ptr<SliderAttachment> driveKnobAttachment, driveTypeKnobAttachment, lpKnobAttachment,
                                      hpKnobAttachment, LFKnobAttachment, HFKnobAttachment,
                                      LFFreqKnobAttachment, HFFreqKnobAttachment, LMKnobAttachment,
                                      HMKnobAttachment, LMFreqKnobAttachment, HMFreqKnobAttachment,
                                      LMQKnobAttachment, HMQKnobAttachment, intrimKnobAttachment,
                                      outtrimKnobAttachment, drymixKnobAttachment;

    MeterComponent meterLeft;
    MeterComponent meterRight;

    juce::ApplicationProperties properties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PellumAudioProcessorEditor)
};

} // namespace quellwyn::license
