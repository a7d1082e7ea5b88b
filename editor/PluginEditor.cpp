/*
 * Builds and lays out the plug-in window. The constructor first decodes the large embedded
 * pictures side by side into JUCE's image cache, then creates the knobs with their film-strip
 * looks, the preset box and buttons, the meters and the switches, attaches knobs and switches to
 * the processor's parameter tree and opens at the stored size. resized places every child at its
 * rectangle in artwork pixels under one scale transform and then calls prepareScaledPictures,
 * which makes reduced copies of the background and of every knob, switch, button and meter picture
 * for the current screen pixels. paint notices a change of screen pixel scale and schedules the
 * same work after the paint.
 */
#include "PluginEditor.h"

#include "BinaryData.h"
#include "ParameterIDs.h"
#include "PictureReduction.h"

#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

namespace quellwyn::license
{

namespace
{
    // Returns the cached picture when decodeLargePicturesSideBySide or an earlier window has put
    // it there, and decodes it otherwise.
    juce::Image loadPicture (const void* data, int size)
    {
        return juce::ImageCache::getFromMemory (data, size);
    }

    /** Decodes the large embedded pictures (the knob strips, the background
        and the meter strip) that JUCE's image cache does not hold yet, several
        side by side, and puts them into the cache under the key that
        ImageCache::getFromMemory uses for them (their data's address): the
        looks and the window then find them there. Decoding is most of the
        work of a first opening; this way it waits for the slowest picture
        rather than for all of them in turn.
    */
    void decodeLargePicturesSideBySide()
    {
        struct Png { const void* data; int size; };

        // Largest first, so that no thread is left with a big one at the end.
        const Png pictures[] = {
            { BinaryData::knob_drive_png,          BinaryData::knob_drive_pngSize },
            { BinaryData::knob_shelf_gain_png,     BinaryData::knob_shelf_gain_pngSize },
            { BinaryData::knob_mid_png,            BinaryData::knob_mid_pngSize },
            { BinaryData::background_png,          BinaryData::background_pngSize },
            { BinaryData::knob_trim_bipolar_png,   BinaryData::knob_trim_bipolar_pngSize },
            { BinaryData::selector_mid_freq_png,   BinaryData::selector_mid_freq_pngSize },
            { BinaryData::knob_ring_png,           BinaryData::knob_ring_pngSize },
            { BinaryData::knob_ring_reverse_png,   BinaryData::knob_ring_reverse_pngSize },
            { BinaryData::selector_shelf_freq_png, BinaryData::selector_shelf_freq_pngSize },
            { BinaryData::selector_drive_type_png, BinaryData::selector_drive_type_pngSize },
            { BinaryData::meter_strip_png,         BinaryData::meter_strip_pngSize },
        };

        // The key getFromMemory looks pictures up by: the data's address as a 64-bit number. Under
        // any other key getFromMemory would not find the decoded picture and would decode it
        // again.
        const auto cacheKey = [] (const Png& png) { return (juce::int64) (juce::pointer_sized_int) png.data; };

        std::vector<Png> missing;

        // Pictures already in the cache, e.g. from a window opened earlier, are skipped, so a
        // later opening may decode nothing at all.
        for (const auto& png : pictures)
            if (! juce::ImageCache::getFromHashCode (cacheKey (png)).isValid())
                missing.push_back (png);

        std::vector<juce::Image> decoded (missing.size());
        // Shared work counter: each thread claims the next unclaimed index, so every missing
        // picture is decoded once and a thread that finishes early takes another.
        std::atomic<size_t> next { 0 };

        const auto decodeRemaining = [&]
        {
            // The atomic post-increment hands each index to exactly one thread, and each thread
            // writes only decoded[i], so the vector needs no lock; a thread stops once its index
            // passes the end.
            for (auto i = next++; i < missing.size(); i = next++)
                decoded[i] = juce::ImageFileFormat::loadFrom (missing[i].data, (size_t) missing[i].size);
        };

        // The calling thread decodes too; helpers that cannot be started leave
        // their share to it.
        std::vector<std::thread> helpers;
        // E.g. 11 missing pictures on 8 hardware threads give min(10, jlimit(0, 3, 7)) = 3
        // helpers, four decoders counting the caller. A hardware_concurrency of 0 gives no
        // helpers; with nothing missing the count is -1 and no thread starts.
        const auto numHelpers = std::min ((int) missing.size() - 1,
                                          juce::jlimit (0, 3, (int) std::thread::hardware_concurrency() - 1));

        for (int i = 0; i < numHelpers; ++i)
        {
            // std::thread signals a failure to start by throwing std::system_error; the loop stops
            // and the remaining pictures fall to the calling thread.
            try { helpers.emplace_back (decodeRemaining); }
            catch (const std::system_error&) { break; }
        }

        decodeRemaining();

        // Every helper is joined before the results are read, so all writes to decoded are
        // finished and visible here.
        for (auto& helper : helpers)
            helper.join();

        // The cache is filled on the calling thread only after all decoding; a picture that failed
        // to decode is left out, and getFromMemory tries it again when it is asked for.
        for (size_t i = 0; i < missing.size(); ++i)
            if (decoded[i].isValid())
                juce::ImageCache::addImageToCache (decoded[i], cacheKey (missing[i]));
    }

    juce::Image loadPicturesAndBackground()
    {
        // The background is among the pictures just decoded, so loadPicture normally finds it in
        // the cache.
        decodeLargePicturesSideBySide();
        return loadPicture (BinaryData::background_png, BinaryData::background_pngSize);
    }
}

PellumAudioProcessorEditor::PellumAudioProcessorEditor (PellumAudioProcessor& p,
                                                        const juce::PropertiesFile::Options& settingsOptions)
    : juce::AudioProcessorEditor (p),
      backgroundImage (loadPicturesAndBackground()),
      audioProcessor (p),
      presetBox (*p.presetManager),
      meterLeft (p.leftLevel),
      meterRight (p.rightLevel)
{
    // Cleared again in the destructor before the look goes away.
    tooltipWindow.setLookAndFeel (&tooltipLookAndFeel);

    // The knobs, added in this order: later ones lie in front where they overlap.
    setUpKnob (driveKnob,     ParameterIDs::drive,     lookAndFeelA,  false, nullptr, 150, 100);
    setUpKnob (driveTypeKnob, ParameterIDs::driveType, lookAndFeelE,  false, nullptr, 150, 100);
    // After the look: whether dragging shows a value popup, the suffix for the value text (nullptr
    // adds none) and the text box size passed to setTextBoxStyle.
    setUpKnob (LFKnob,        ParameterIDs::lf,        lookAndFeelB,  true,  " dB",   160, 15);
    setUpKnob (HFKnob,        ParameterIDs::hf,        lookAndFeelB,  true,  " dB",   160, 15);
    setUpKnob (LMKnob,        ParameterIDs::lm,        lookAndFeelC,  true,  " dB",   160, 15);
    setUpKnob (HMKnob,        ParameterIDs::hm,        lookAndFeelC,  true,  " dB",   160, 15);
    setUpKnob (LMQKnob,       ParameterIDs::lmQ,       lookAndFeelC,  true,  nullptr, 160, 15);
    setUpKnob (HMQKnob,       ParameterIDs::hmQ,       lookAndFeelC,  true,  nullptr, 160, 15);
    setUpKnob (LFFreqKnob,    ParameterIDs::lfFreq,    lookAndFeelD,  true,  nullptr, 160, 15);
    setUpKnob (HFFreqKnob,    ParameterIDs::hfFreq,    lookAndFeelD,  false, nullptr, 160, 15);
    setUpKnob (LMFreqKnob,    ParameterIDs::lmFreq,    lookAndFeelF,  false, nullptr, 160, 15);
    setUpKnob (HMFreqKnob,    ParameterIDs::hmFreq,    lookAndFeelF,  false, nullptr, 160, 15);
    // Both trims share lookAndFeelBI; prepareScaledPictures collects the sizes of every knob
    // sharing a look and hands them to it together.
    setUpKnob (intrimKnob,    ParameterIDs::intrim,    lookAndFeelBI, true,  " dB",   150, 100);
    setUpKnob (outtrimKnob,   ParameterIDs::outtrim,   lookAndFeelBI, true,  " dB",   150, 100);
    setUpKnob (drymixKnob,    ParameterIDs::drymix,    lookAndFeelKn, true,  " %",    150, 100);
    setUpKnob (lpKnob,        ParameterIDs::lp,        lookAndFeelC,  true,  " Hz",   150, 100);
    setUpKnob (hpKnob,        ParameterIDs::hp,        lookAndFeelC,  true,  " Hz",   150, 100);

    addAndMakeVisible (presetBox);
    // Cleared in the destructor, like every look set here.
    presetBox.setLookAndFeel (&presetLookAndFeel);

    addAndMakeVisible (meterLeft);
    addAndMakeVisible (meterRight);

    setUpPresetButton (saveButton,     BinaryData::button_save_png,     BinaryData::button_save_pngSize,
                       [this] { presetBox.savePreset(); });
    setUpPresetButton (deleteButton,   BinaryData::button_delete_png,   BinaryData::button_delete_pngSize,
                       [this] { presetBox.deletePreset(); });
    setUpPresetButton (previousButton, BinaryData::button_previous_png, BinaryData::button_previous_pngSize,
                       [this] { presetBox.previousPreset(); });
    setUpPresetButton (nextButton,     BinaryData::button_next_png,     BinaryData::button_next_pngSize,
                       [this] { presetBox.nextPreset(); });

    // Every switch starts on, with its mirror flag false, and has its click
    // handler before its attachment exists: the attachment then turns off each
    // switch whose parameter is off, which runs that switch's handler.
    setUpSwitch (hmSwitch,    toggleMirror.hm,    BinaryData::switch_toggle_png, BinaryData::switch_toggle_pngSize);
    setUpSwitch (lmSwitch,    toggleMirror.lm,    BinaryData::switch_toggle_png, BinaryData::switch_toggle_pngSize);
    setUpSwitch (hfSwitch,    toggleMirror.hf,    BinaryData::switch_toggle_png, BinaryData::switch_toggle_pngSize);
    setUpSwitch (lfSwitch,    toggleMirror.lf,    BinaryData::switch_toggle_png, BinaryData::switch_toggle_pngSize);
    setUpSwitch (driveSwitch, toggleMirror.drive, BinaryData::switch_toggle_png, BinaryData::switch_toggle_pngSize);
    setUpSwitch (lphpSwitch,  toggleMirror.lphp,  BinaryData::switch_toggle_png, BinaryData::switch_toggle_pngSize);
    // The ultra and power switches have pictures of their own; the other six share one picture,
    // which loadPicture takes from the cache after the first.
    setUpSwitch (ultraSwitch, toggleMirror.ultra, BinaryData::switch_ultra_png,  BinaryData::switch_ultra_pngSize);
    setUpSwitch (powerSwitch, toggleMirror.power, BinaryData::switch_power_png,  BinaryData::switch_power_pngSize);

    auto& tree = *audioProcessor.apvts;

    // Created only after every switch has its handler, as the comment above requires.
    driveSwitchAttachment = std::make_unique<ButtonAttachment> (tree, ParameterIDs::driveOn, driveSwitch);
    lfSwitchAttachment    = std::make_unique<ButtonAttachment> (tree, ParameterIDs::lfOn,    lfSwitch);
    hfSwitchAttachment    = std::make_unique<ButtonAttachment> (tree, ParameterIDs::hfOn,    hfSwitch);
    lmSwitchAttachment    = std::make_unique<ButtonAttachment> (tree, ParameterIDs::lmOn,    lmSwitch);
    hmSwitchAttachment    = std::make_unique<ButtonAttachment> (tree, ParameterIDs::hmOn,    hmSwitch);
    lphpSwitchAttachment  = std::make_unique<ButtonAttachment> (tree, ParameterIDs::lphpOn,  lphpSwitch);
    powerSwitchAttachment = std::make_unique<ButtonAttachment> (tree, ParameterIDs::power,   powerSwitch);
    ultraSwitchAttachment = std::make_unique<ButtonAttachment> (tree, ParameterIDs::ultra,   ultraSwitch);

    // Each knob attachment gives its knob the parameter's range, text and
    // double-click value, and the parameter's current value.
    LMKnobAttachment         = std::make_unique<SliderAttachment> (tree, ParameterIDs::lm,        *LMKnob);
    HMKnobAttachment         = std::make_unique<SliderAttachment> (tree, ParameterIDs::hm,        *HMKnob);
    LMQKnobAttachment        = std::make_unique<SliderAttachment> (tree, ParameterIDs::lmQ,       *LMQKnob);
    HMQKnobAttachment        = std::make_unique<SliderAttachment> (tree, ParameterIDs::hmQ,       *HMQKnob);
    LFKnobAttachment         = std::make_unique<SliderAttachment> (tree, ParameterIDs::lf,        *LFKnob);
    HFKnobAttachment         = std::make_unique<SliderAttachment> (tree, ParameterIDs::hf,        *HFKnob);
    LFFreqKnobAttachment     = std::make_unique<SliderAttachment> (tree, ParameterIDs::lfFreq,    *LFFreqKnob);
    HFFreqKnobAttachment     = std::make_unique<SliderAttachment> (tree, ParameterIDs::hfFreq,    *HFFreqKnob);
    LMFreqKnobAttachment     = std::make_unique<SliderAttachment> (tree, ParameterIDs::lmFreq,    *LMFreqKnob);
    HMFreqKnobAttachment     = std::make_unique<SliderAttachment> (tree, ParameterIDs::hmFreq,    *HMFreqKnob);
    driveKnobAttachment      = std::make_unique<SliderAttachment> (tree, ParameterIDs::drive,     *driveKnob);
    driveTypeKnobAttachment  = std::make_unique<SliderAttachment> (tree, ParameterIDs::driveType, *driveTypeKnob);
    intrimKnobAttachment     = std::make_unique<SliderAttachment> (tree, ParameterIDs::intrim,    *intrimKnob);
    outtrimKnobAttachment    = std::make_unique<SliderAttachment> (tree, ParameterIDs::outtrim,   *outtrimKnob);
    drymixKnobAttachment     = std::make_unique<SliderAttachment> (tree, ParameterIDs::drymix,    *drymixKnob);
    lpKnobAttachment         = std::make_unique<SliderAttachment> (tree, ParameterIDs::lp,        *lpKnob);
    hpKnobAttachment         = std::make_unique<SliderAttachment> (tree, ParameterIDs::hp,        *hpKnob);

    // The stored window-size ratio is read and written through these options.
    properties.setStorageParameters (settingsOptions);

    if (auto* constrainer = getConstrainer())
    {
        // A fixed aspect ratio keeps the window in the artwork's proportions, so the single scale
        // in resized fits both axes.
        constrainer->setFixedAspectRatio ((double) artworkWidth / (double) artworkHeight);
        constrainer->setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    }

    auto sizeRatio = EditorSettings::defaultSizeRatio;

    // With no settings object returned, the default ratio is kept.
    if (auto* settings = properties.getCommonSettings (true))
        sizeRatio = settings->getDoubleValue (EditorSettings::sizeRatioKey, EditorSettings::defaultSizeRatio);

    // Resizable, with the corner resizer that JUCE's second argument asks for.
    setResizable (true, true);

    // The stored size is used as it is: the limits act only on resizing.
    const auto openingSize = EditorSettings::windowSizeFor (sizeRatio, artworkWidth, artworkHeight);
    // setSize calls resized, which places the children, makes the reduced pictures and writes the
    // ratio back to the settings.
    setSize (openingSize.getWidth(), openingSize.getHeight());
}

PellumAudioProcessorEditor::~PellumAudioProcessorEditor()
{
    // Every component loses its look before the editor's look members are destroyed; JUCE asserts
    // when a LookAndFeel is deleted while a component still uses it.
    tooltipWindow.setLookAndFeel (nullptr);
    presetBox.setLookAndFeel (nullptr);

    for (auto* knob : knobs())
        knob->setLookAndFeel (nullptr);
}

std::array<juce::Slider*, 17> PellumAudioProcessorEditor::knobs() const
{
    // The 17 knobs in the order setUpKnob creates them; the destructor and prepareScaledPictures
    // rely on this list, so a new knob must be added here and the array size raised.
    return { driveKnob.get(), driveTypeKnob.get(), LFKnob.get(), HFKnob.get(),
             LMKnob.get(), HMKnob.get(), LMQKnob.get(), HMQKnob.get(),
             LFFreqKnob.get(), HFFreqKnob.get(), LMFreqKnob.get(), HMFreqKnob.get(),
             intrimKnob.get(), outtrimKnob.get(), drymixKnob.get(), lpKnob.get(), hpKnob.get() };
}

//==============================================================================
void PellumAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The reduced copies are made for the screen pixels the window covers. A
    // high-density display or a host's zoom changes those without a change of
    // size: the copies are then made again, after this paint.
    const auto screenPixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // A small tolerance so float noise in the reported scale does not rebuild the pictures on
    // every paint.
    if (std::abs (screenPixelScale - pixelScale) > 0.01f)
    {
        // Stored at once, so further paints at the same scale queue no more calls.
        pixelScale = screenPixelScale;

        // Deferred because the pictures must not be prepared while painting; the SafePointer turns
        // the call into nothing if the window has closed meanwhile.
        juce::MessageManager::callAsync ([editor = SafePointer<PellumAudioProcessorEditor> (this)]
        {
            if (editor != nullptr)
            {
                editor->prepareScaledPictures();
                // Repaints so the copies made for the new scale are drawn.
                editor->repaint();
            }
        });
    }

    // The copy is drawn from its own full size, which matches the window's screen pixels, so
    // pixels move about one to one.
    if (scaledBackground.isValid())
        g.drawImage (scaledBackground,
                     0, 0, getWidth(), getHeight(),
                     0, 0, scaledBackground.getWidth(), scaledBackground.getHeight());
    else
        g.drawImage (backgroundImage,
                     0, 0, getWidth(), getHeight(),
                     0, 0, artworkWidth, artworkHeight);
}

void PellumAudioProcessorEditor::resized()
{
    // Artwork pixels per window pixel, e.g. 0.5 for a window half the artwork's width.
    const auto scale = (float) getWidth() / (float) artworkWidth;

    // Each resize stores the new ratio, so the next window opens at this size.
    if (auto* settings = properties.getCommonSettings (true))
        settings->setValue (EditorSettings::sizeRatioKey, EditorSettings::sizeRatioFor (getWidth(), artworkWidth));

    const auto transform = juce::AffineTransform::scale (scale);

    // Every child keeps its rectangle in artwork pixels; the transform scales
    // it into the window. The two switches marked get the transform first.
    struct Placement
    {
        juce::Component& child;
        juce::Rectangle<int> artworkBounds;
        bool transformFirst;
    };

    // Children keep these sizes as their own bounds: at scale 0.5 the drive knob appears at 58.5,
    // 435.5 and 190.5 x 185 on screen but is still 381 x 370 to itself, the size
    // prepareScaledPictures passes to its look.
    const Placement layout[] = {
        { *driveKnob,     {  117,  871, 381, 370 }, false },
        { *driveTypeKnob, {  202,  605, 240, 199 }, false },
        { *LFKnob,        {  694, 1213, 273, 280 }, false },
        { *HFKnob,        {  694,  422, 273, 280 }, false },
        { *LMKnob,        { 1257, 1257, 235, 224 }, false },
        { *HMKnob,        { 1257,  448, 235, 224 }, false },
        { *LMQKnob,       { 1470, 1496, 119, 114 }, false },
        { *HMQKnob,       { 1470,  683, 119, 114 }, false },
        { *LMFreqKnob,    { 1257, 1573, 218, 259 }, false },
        { *HMFreqKnob,    { 1257,  761, 218, 259 }, false },
        { *LFFreqKnob,    {  715, 1616, 281, 207 }, false },
        { *HFFreqKnob,    {  715,  829, 281, 207 }, false },
        { *intrimKnob,    { 1255,   44,  75,  75 }, false },
        { *outtrimKnob,   { 1340,   44,  75,  75 }, false },
        { *drymixKnob,    { 1427,   44,  75,  75 }, false },
        { *lpKnob,        {  253, 1565, 158, 152 }, false },
        { *hpKnob,        {  253, 1353, 158, 152 }, false },
        { driveSwitch,    {  424,  702, 100,  87 }, false },
        { hfSwitch,       {  977,  304, 100,  87 }, false },
        { lfSwitch,       {  977, 1092, 100,  87 }, false },
        { hmSwitch,       { 1502,  304, 100,  87 }, false },
        { lmSwitch,       { 1502, 1092, 100,  87 }, false },
        { lphpSwitch,     {  424, 1501, 100,  87 }, false },
        { presetBox,      {  610,   22, 370, 110 }, false },
        { saveButton,     { 1100,   46,  66, 133 }, false },
        { deleteButton,   { 1158,   46,  66, 133 }, false },
        { previousButton, {  990,   50,  60, 120 }, false },
        { nextButton,     { 1024,   50,  60, 120 }, false },
        { powerSwitch,    {   80,  292, 119, 114 }, true },
        { ultraSwitch,    {  123, 1780, 100,  87 }, true },
        { meterLeft,      {   83,  522,  32, 147 }, false },
        { meterRight,     {  127,  522,  32, 147 }, false },
    };

    for (const auto& placement : layout)
    {
        if (placement.transformFirst)
            placement.child.setTransform (transform);

        placement.child.setBounds (placement.artworkBounds);

        if (! placement.transformFirst)
            placement.child.setTransform (transform);
    }

    // Runs after all bounds are set, so every size it reads is the new one.
    prepareScaledPictures();
}

void PellumAudioProcessorEditor::prepareScaledPictures()
{
    // Nothing to size for before the window has an area, e.g. before the first setSize.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // The background, reduced to the window's pixels on each axis. The full
    // picture is kept only while the window shows it at full size.
    const juce::Point<int> artworkSize { artworkWidth, artworkHeight };
    const auto windowPixels = juce::Point<float> ((float) getWidth(), (float) getHeight()) * pixelScale;
    // E.g. a window at half the artwork size on a display of pixel scale 2 covers the artwork's
    // own pixel count, so the background is used full size.
    const auto backgroundSize = PictureReduction::reducedFrameSize (artworkSize, windowPixels);

    // Drawn at full size or larger: the copy is dropped and the full picture reloaded if it was
    // let go.
    if (backgroundSize == artworkSize)
    {
        scaledBackground = {};

        if (! backgroundImage.isValid())
            backgroundImage = loadPicture (BinaryData::background_png, BinaryData::background_pngSize);
    }
    else if (scaledBackground.getBounds().getBottomRight() != backgroundSize)
    {
        // Made only when the wanted size differs from the copy held. backgroundImage may be loaded
        // by cachedReduction just to build the copy and is then let go, so only the copy stays
        // with the window.
        scaledBackground = PictureReduction::cachedReduction (BinaryData::background_png, BinaryData::background_pngSize,
                                                              1, backgroundSize, backgroundImage);
        backgroundImage = {};
    }

    // Every child draws in artwork pixels under the window's scale.
    const auto scale = pixelScale * (float) getWidth() / (float) artworkWidth;

    // Each look receives the sizes of all knobs currently using it; lookAndFeelREV, given to no
    // knob by setUpKnob, receives an empty list.
    for (auto* look : std::initializer_list<FilmStripLookAndFeel*> { &lookAndFeelBI, &lookAndFeelREV, &lookAndFeelKn,
                                                                     &lookAndFeelA, &lookAndFeelB, &lookAndFeelC,
                                                                     &lookAndFeelD, &lookAndFeelE, &lookAndFeelF })
    {
        std::vector<juce::Point<int>> knobSizes;

        // Knobs are matched by the look they use now, so a knob given another look is counted with
        // that one.
        for (auto* knob : knobs())
            if (&knob->getLookAndFeel() == look)
                knobSizes.push_back (knob->getLocalBounds().getBottomRight());

        // Sizes no longer listed lose their copies, per the look's contract.
        look->prepareForKnobSizes (knobSizes, scale);
    }

    // The same scale serves every child, since each draws in artwork pixels under the window's
    // transform.
    for (auto* toggle : { &hfSwitch, &lfSwitch, &lmSwitch, &hmSwitch, &driveSwitch, &lphpSwitch, &powerSwitch, &ultraSwitch })
        toggle->prepareForScale (scale);

    for (auto* button : { &saveButton, &deleteButton, &previousButton, &nextButton })
        button->prepareForScale (scale);

    // The meters make their own reduced strips from this scale.
    meterLeft.prepareForScale (scale);
    meterRight.prepareForScale (scale);
}

//==============================================================================
void PellumAudioProcessorEditor::setUpKnob (std::unique_ptr<juce::Slider>& knob, const char* parameterId,
                                            juce::LookAndFeel& look, bool showsPopup, const char* suffix,
                                            int textBoxWidth, int textBoxHeight)
{
    // The knob is named after its parameter ID.
    knob = std::make_unique<juce::Slider> (parameterId);
    addAndMakeVisible (*knob);

    // The value follows vertical mouse drags.
    knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // No text box is shown; the value text appears only in the drag popup where that is enabled.
    knob->setTextBoxStyle (juce::Slider::NoTextBox, false, textBoxWidth, textBoxHeight);
    // The look is only referred to; the destructor clears it before the looks are destroyed.
    knob->setLookAndFeel (&look);

    // The value returned to is the parameter's default, set by the attachment.
    knob->setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

    // Shown while dragging, not on hover, inside the editor, with a 2000 ms timeout.
    if (showsPopup)
        knob->setPopupDisplayEnabled (true, false, this, 2000);

    // nullptr leaves the text without a suffix, as for the Q knobs and the selectors.
    if (suffix != nullptr)
        knob->setTextValueSuffix (suffix);
}

void PellumAudioProcessorEditor::setUpPresetButton (RetroCircuitSimpleButton& button,
                                                    const void* pictureData, int pictureSize,
                                                    std::function<void()> clickHandler)
{
    // Taken from the image cache when already decoded.
    button.buttonImage = loadPicture (pictureData, pictureSize);
    // A pointing hand marks the button as clickable.
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    button.onClick = std::move (clickHandler);
    addAndMakeVisible (button);
}

void PellumAudioProcessorEditor::setUpSwitch (Retrotogglebutton& toggle, bool& mirror,
                                              const void* pictureData, int pictureSize)
{
    toggle.buttonImage = loadPicture (pictureData, pictureSize);
    // Set without notification, so no handler runs and no parameter changes yet.
    toggle.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (toggle);
    // Captures references to members of the editor, valid for as long as the switch exists.
    toggle.onClick = [this, &toggle, &mirror] { switchChanged (toggle, mirror); };
}

void PellumAudioProcessorEditor::switchChanged (Retrotogglebutton& toggle, bool& mirror)
{
    // The mirror already equals the new state here, so this changes nothing
    // and the flag goes back to the opposite of the switch.
    toggle.setToggleState (mirror, juce::dontSendNotification);
    // So each click alternates the flag.
    mirror = ! mirror;

    // Each switch change sets the processor's countdown back to ModelSwitch::fullSequence.
    audioProcessor.modelSwitchCountdown.store (ModelSwitch::fullSequence);
}

} // namespace quellwyn::license
