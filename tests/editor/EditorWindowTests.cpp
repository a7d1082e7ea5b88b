#include "support/EditorTestSupport.h"

using namespace talv::test;

namespace
{
    struct ArtworkPlacement
    {
        const char* name;
        juce::Rectangle<int> bounds;
    };

    // Every child's rectangle in artwork pixels.
    const ArtworkPlacement artworkLayout[] = {
        { "driveKnob",              {  117,  871, 381, 370 } },
        { "driveTypeKnob",          {  202,  605, 240, 199 } },
        { "LFKnob",                 {  694, 1213, 273, 280 } },
        { "HFKnob",                 {  694,  422, 273, 280 } },
        { "LMKnob",                 { 1257, 1257, 235, 224 } },
        { "HMKnob",                 { 1257,  448, 235, 224 } },
        { "LMQKnob",                { 1470, 1496, 119, 114 } },
        { "HMQKnob",                { 1470,  683, 119, 114 } },
        { "LMFreqKnob",             { 1257, 1573, 218, 259 } },
        { "HMFreqKnob",             { 1257,  761, 218, 259 } },
        { "LFFreqKnob",             {  715, 1616, 281, 207 } },
        { "HFFreqKnob",             {  715,  829, 281, 207 } },
        { "intrimKnob",             { 1255,   44,  75,  75 } },
        { "outtrimKnob",            { 1340,   44,  75,  75 } },
        { "drymixKnob",             { 1427,   44,  75,  75 } },
        { "lpKnob",                 {  253, 1565, 158, 152 } },
        { "hpKnob",                 {  253, 1353, 158, 152 } },
        { "DriveButton",            {  424,  702, 100,  87 } },
        { "HFButton",               {  977,  304, 100,  87 } },
        { "LFButton",               {  977, 1092, 100,  87 } },
        { "HMButton",               { 1502,  304, 100,  87 } },
        { "LMButton",               { 1502, 1092, 100,  87 } },
        { "LPHPButton",             {  424, 1501, 100,  87 } },
        { "Save Button",            { 1100,   46,  66, 133 } },
        { "Delete Button",          { 1158,   46,  66, 133 } },
        { "Previous Preset Button", {  990,   50,  60, 120 } },
        { "Next Preset Button",     { 1024,   50,  60, 120 } },
        { "powerButton",            {   80,  292, 119, 114 } },
        { "ultraButton",            {  123, 1780, 100,  87 } },
    };

    // The settings keep a number as text with 16 decimals: near enough to
    // give back the width it was stored for.
    constexpr double textPrecision = 1.0e-15;

    juce::Component* findChildOfType (juce::Component& parent, const std::type_info& type)
    {
        for (auto* c : parent.getChildren())
            if (typeid (*c) == type)
                return c;
        return nullptr;
    }
}

//==============================================================================
class EditorWindow : public EditorFixture {};

TEST_F (EditorWindow, OpensAt594x717WithoutSettingsAndStoresThatRatioOnClose)
{
    ASSERT_FALSE (settingsFile().exists());

    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), 594);
    EXPECT_EQ (e.getHeight(), 717);

    closeEditor();
    EXPECT_NEAR (storedSizeRatio(), (double) (594.0f / 1698.0f), textPrecision);

    auto& reopened = openEditor();
    EXPECT_EQ (reopened.getWidth(), 594);
    EXPECT_EQ (reopened.getHeight(), 717);
}

TEST_F (EditorWindow, OpeningSizeComesFromTheStoredRatioWithoutLimits)
{
    struct Case { juce::var ratio; int width, height; };
    const Case cases[] = {
        { (double) (428.0f / 1698.0f), 428, 517 },   // a window left 428 wide comes back as wide
        { 0.35,                        594, 717 },
        { 1.0,                         1698, 2050 },
        { 2.0,                         3396, 4100 }, // beyond the maximum: no limits at opening
        { 0.1,                         170, 205 },   // below the minimum
        { 0.0,                         0, 0 },
        { -0.5,                        0, 0 },
        { "wide",                      0, 0 },       // not a number: read as 0
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ratio.toString());
        closeEditor();
        storeSizeRatio (c.ratio);

        auto& e = openEditor();
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
    }
}

TEST_F (EditorWindow, ReopensAtTheSizeItWasLeftAt)
{
    openEditor();

    // The smallest and largest, widths that truncation used to shrink, and a few others.
    for (const int width : { 424, 428, 598, 849, 1000, 1331, 1697, 1698 })
    {
        SCOPED_TRACE (width);

        // As the host or the corner grip leaves it: the width leads and the
        // constrainer gives the height.
        editor->setBoundsConstrained ({ 0, 0, width, juce::roundToInt (width * 2050.0 / 1698.0) });
        ASSERT_EQ (editor->getWidth(), width);
        const auto height = editor->getHeight();

        // The reopened window stores its ratio in turn, so what holds for one
        // session holds for every later one.
        closeEditor();
        auto& reopened = openEditor();
        EXPECT_EQ (reopened.getWidth(), width);
        EXPECT_EQ (reopened.getHeight(), height);
    }
}

TEST (EditorSettings, EveryWidthComesBackFromItsStoredRatio)
{
    using quellwyn::license::EditorSettings;

    // The height the editor's constrainer gives a window whose width leads.
    juce::ComponentBoundsConstrainer constrainer;
    constrainer.setFixedAspectRatio (1698.0 / 2050.0);
    constrainer.setSizeLimits (424, 512, 1698, 2050);

    for (int width = 424; width <= 1698; ++width)
    {
        SCOPED_TRACE (width);

        juce::Rectangle<int> leftAt { 0, 0, width, 1 };
        constrainer.checkBounds (leftAt, { 0, 0, 600, 725 }, {}, false, false, false, true);
        ASSERT_EQ (leftAt.getWidth(), width);

        // Settings hold their values as text.
        juce::PropertySet settings;
        settings.setValue (EditorSettings::sizeRatioKey, EditorSettings::sizeRatioFor (width, 1698));
        const auto ratio = settings.getDoubleValue (EditorSettings::sizeRatioKey);

        ASSERT_EQ (EditorSettings::windowSizeFor (ratio, 1698, 2050), juce::Rectangle<int> (width, leftAt.getHeight()));
    }
}

TEST_F (EditorWindow, ResizedRatioIsSavedAfterTheDelayOrOnClose)
{
    openEditor();
    closeEditor();
    ASSERT_NEAR (storedSizeRatio(), (double) (594.0f / 1698.0f), textPrecision);

    openEditor();
    editor->setSize (849, 1025);

    auto* settings = EditorAccess::properties (*editor).getCommonSettings (true);
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getDoubleValue ("sizeRatio"), 0.5);
    EXPECT_TRUE (settings->needsToBeSaved());

    // Not written at once: the save waits 3 s after the last change ...
    EXPECT_NEAR (storedSizeRatio(), (double) (594.0f / 1698.0f), textPrecision);

    // ... but closing the window sooner still writes it.
    closeEditor();
    EXPECT_EQ (storedSizeRatio(), 0.5);
}

TEST_F (EditorWindow, ResizingKeepsTheAspectRatioAndTheLimits)
{
    auto& e = openEditor();

    struct Case { juce::Rectangle<int> requested; int width, height; };
    const Case cases[] = {
        { { 0, 0, 200, 200 },   424, 512 },
        { { 0, 0, 5000, 5000 }, 1698, 2050 },
        { { 0, 0, 849, 1025 },  849, 1025 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested.toString());
        e.setBoundsConstrained (c.requested);
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);

        const auto* settings = EditorAccess::properties (e).getCommonSettings (true);
        EXPECT_NEAR (settings->getDoubleValue ("sizeRatio"), (double) ((float) c.width / 1698.0f), textPrecision);
    }

    // A wider window alone brings the height along.
    e.setBoundsConstrained ({ 0, 0, 1000, e.getHeight() });
    EXPECT_EQ (e.getWidth(), 1000);
    EXPECT_NEAR (e.getHeight(), 1000.0 * 2050.0 / 1698.0, 1.0);

    EXPECT_EQ (e.getConstrainer()->getFixedAspectRatio(), 1698.0 / 2050.0);
}

TEST_F (EditorWindow, DraggingTheCornerGripResizesWithinTheLimitsAndStoresEveryStep)
{
    auto& e = openEditor();

    // JUCE's grip: 18 x 18 at the bottom right, in front of every control.
    auto* corner = findChildOfType (e, typeid (juce::ResizableCornerComponent));
    ASSERT_NE (corner, nullptr);
    EXPECT_EQ (corner, e.getChildren().getLast());
    EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (576, 699, 18, 18));

    const juce::Point<float> grab { 9.0f, 9.0f };
    const auto button = juce::ModifierKeys::leftButtonModifier;
    corner->mouseDown (mouseEvent (*corner, grab, grab, button, 1));

    struct Step { float dx, dy; int width; };
    const Step steps[] = {
        { 300.0f, 10.0f,    894 },   // the width leads, the height follows the aspect ratio
        { 5000.0f, 5000.0f, 1698 },  // stopped at the artwork's size
        { -1000.0f, -1000.0f, 424 }, // and at the smallest
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.width);
        corner->mouseDrag (mouseEvent (*corner, grab.translated (step.dx, step.dy), grab, button, 1));

        EXPECT_EQ (e.getWidth(), step.width);
        EXPECT_NEAR (e.getHeight(), step.width * 2050.0 / 1698.0, 1.0);

        const auto* settings = EditorAccess::properties (e).getCommonSettings (true);
        EXPECT_NEAR (settings->getDoubleValue ("sizeRatio"), (double) ((float) step.width / 1698.0f), textPrecision);
        EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (e.getWidth() - 18, e.getHeight() - 18, 18, 18));
    }

    corner->mouseUp (mouseEvent (*corner, grab, grab, button, 1));
}

TEST_F (EditorWindow, ChildrenKeepArtworkRectanglesUnderOneScaleTransform)
{
    storeSizeRatio (1.0);
    auto& e = openEditor();

    for (const int width : { 1698, 849, 594 })
    {
        SCOPED_TRACE (width);
        e.setSize (width, width * 2050 / 1698);
        const auto scale = (float) width / 1698.0f;

        for (const auto& placement : artworkLayout)
        {
            SCOPED_TRACE (placement.name);
            auto& c = child (placement.name);
            EXPECT_EQ (c.getBounds(), placement.bounds);
            EXPECT_TRUE (c.getTransform() == juce::AffineTransform::scale (scale));
        }
    }

    e.setSize (849, 1025);
    const auto driveArea = e.getLocalArea (&child ("driveKnob"), child ("driveKnob").getLocalBounds().toFloat());
    EXPECT_EQ (driveArea, juce::Rectangle<float> (58.5f, 435.5f, 190.5f, 185.0f));

    // The preset box and the meters have no name of their own: find them by type.
    auto* box = findChildOfType (e, typeid (PresetBox));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (610, 22, 370, 110));
    EXPECT_TRUE (box->getTransform() == juce::AffineTransform::scale (0.5f));

    std::vector<juce::Rectangle<int>> meterBounds;
    for (auto* c : e.getChildren())
        if (dynamic_cast<MeterComponent*> (c) != nullptr)
            meterBounds.push_back (c->getBounds());

    EXPECT_EQ (meterBounds, (std::vector<juce::Rectangle<int>> { { 83, 522, 32, 147 }, { 127, 522, 32, 147 } }));
}

TEST_F (EditorWindow, OverlappingControlsTakeClicksInTheOrderTheyWereAdded)
{
    storeSizeRatio (1.0);
    auto& e = openEditor();
    e.setVisible (true);   // as the host shows it; an invisible window takes no clicks

    struct Case { juce::Point<int> artworkPoint; const char* expected; };
    const Case cases[] = {
        { { 1162, 100 }, "Delete Button" },          // the 8 pixel strip over the save button
        { { 1130, 100 }, "Save Button" },
        { { 1040, 100 }, "Next Preset Button" },     // over the previous button
        { { 1000, 100 }, "Previous Preset Button" },
        { { 450, 750 },  "DriveButton" },            // over the drive-type selector
        { { 1300, 1590 }, "LMFreqKnob" },            // over the LM Q knob
        { { 1300, 780 },  "HMFreqKnob" },            // over the HM Q knob
        { { 1161, 175 }, "Delete Button" },          // the preset buttons' empty lower halves still take clicks
    };

    for (const int width : { 1698, 849 })
    {
        e.setSize (width, width * 2050 / 1698);
        const auto scale = (float) width / 1698.0f;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (width) + " " + c.expected);
            const auto point = (c.artworkPoint.toFloat() * scale).roundToInt();
            auto* hit = e.getComponentAt (point);
            ASSERT_NE (hit, nullptr);
            EXPECT_EQ (hit->getName(), c.expected);
        }
    }
}

TEST_F (EditorWindow, PaintsTheWholeBackgroundStretchedOverTheWindow)
{
    storeSizeRatio (1.0);
    auto& e = openEditor();

    const auto background = picture ("background.png");
    juce::Image painted (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    {
        juce::Graphics g (painted);
        e.paint (g);
    }

    EXPECT_TRUE (samePixels (painted, areaOf (background, background.getBounds())));
}
