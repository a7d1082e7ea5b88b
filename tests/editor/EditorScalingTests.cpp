#include "support/EditorTestSupport.h"

#include <cmath>
#include <iostream>

using namespace talv::test;

namespace
{
    /** The window as the host shows it, without JUCE's corner grip (which has
        the same size in window pixels at every scale).
    */
    juce::Image renderWindow (Editor& e, float screenPixelsPerPixel = 1.0f)
    {
        for (auto* c : e.getChildren())
            if (dynamic_cast<juce::ResizableCornerComponent*> (c) != nullptr)
                c->setVisible (false);

        return e.createComponentSnapshot (e.getLocalBounds(), true, screenPixelsPerPixel)
                .convertedToFormat (juce::Image::ARGB);
    }

    /** The picture reduced to width x height, each pixel the mean of the
        source area it covers, weighted by how much of each source pixel lies
        inside it: the reference for a clean reduction. Written plainly, apart
        from the editor's own reduction code.
    */
    std::vector<double> areaAverage (const juce::Image& picture, int width, int height)
    {
        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
        const auto sx = (double) picture.getWidth() / width;
        const auto sy = (double) picture.getHeight() / height;
        std::vector<double> result ((size_t) (width * height * 3), 0.0);

        for (int y = 0; y < height; ++y)
        {
            const auto top = y * sy, bottom = (y + 1) * sy;

            for (int x = 0; x < width; ++x)
            {
                const auto left = x * sx, right = (x + 1) * sx;
                double sum[3] = {};

                for (auto py = (int) top; py < std::min ((double) picture.getHeight(), bottom); ++py)
                {
                    const auto wy = std::min (bottom, py + 1.0) - std::max (top, (double) py);

                    for (auto px = (int) left; px < std::min ((double) picture.getWidth(), right); ++px)
                    {
                        const auto w = wy * (std::min (right, px + 1.0) - std::max (left, (double) px));
                        const auto colour = data.getPixelColour (px, py);
                        sum[0] += w * colour.getRed();
                        sum[1] += w * colour.getGreen();
                        sum[2] += w * colour.getBlue();
                    }
                }

                for (int c = 0; c < 3; ++c)
                    result[(size_t) ((y * width + x) * 3 + c)] = sum[c] / (sx * sy);
            }
        }

        return result;
    }

    /** Peak signal-to-noise ratio in dB of the picture against the reference,
        over the red, green and blue of every pixel.
    */
    double psnr (const juce::Image& picture, const std::vector<double>& reference)
    {
        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
        double squares = 0.0;

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                const auto colour = data.getPixelColour (x, y);
                const auto* expected = &reference[(size_t) ((y * picture.getWidth() + x) * 3)];

                for (const auto& [value, wanted] : { std::pair<double, double> { colour.getRed(),   expected[0] },
                                                    std::pair<double, double> { colour.getGreen(), expected[1] },
                                                    std::pair<double, double> { colour.getBlue(),  expected[2] } })
                    squares += (value - wanted) * (value - wanted);
            }

        const auto meanSquare = squares / (3.0 * picture.getWidth() * picture.getHeight());
        return 10.0 * std::log10 (255.0 * 255.0 / meanSquare);
    }
}

//==============================================================================
class EditorScaling : public EditorFixture {};

// The window drawn at a reduced size must look like the full-size window
// reduced cleanly: print, scales and edges intact rather than broken up by
// resampling without averaging. Drawing the full-size pictures scaled by the
// renderer alone gives about 34.7 dB at 594 wide and 31.3 dB at 424 wide;
// drawing from reduced copies about 42 and 41 dB.
TEST_F (EditorScaling, ReducedWindowMatchesTheAreaAveragedFullSizeWindow)
{
    storeSizeRatio (1.0);
    auto& e = openEditor();
    const auto fullSize = renderWindow (e);
    ASSERT_EQ (fullSize.getWidth(), 1698);

    for (const auto size : { juce::Point<int> { 594, 717 }, juce::Point<int> { 424, 512 } })
    {
        SCOPED_TRACE (size.toString());
        e.setSize (size.x, size.y);

        const auto reduced = renderWindow (e);
        ASSERT_EQ (reduced.getBounds().getBottomRight(), size);

        const auto similarity = psnr (reduced, areaAverage (fullSize, size.x, size.y));
        std::cout << "PSNR at " << size.x << " x " << size.y << ": " << similarity << " dB" << std::endl;
        EXPECT_GT (similarity, 38.0);
    }

    // Back at full size, with the full-size pictures let go in between, the
    // window is drawn from them again, exactly as before.
    e.setSize (1698, 2050);
    EXPECT_TRUE (samePixels (renderWindow (e), fullSize));
}

// On a screen with twice the pixels (or under a host's zoom) the window at its
// opening size covers 1188 x 1434 screen pixels: once it has been painted there,
// the copies are made again for that size, not stretched from the smaller ones.
TEST_F (EditorScaling, CopiesFollowTheScreensPixelDensity)
{
    storeSizeRatio (1.0);
    auto& e = openEditor();
    const auto reference = areaAverage (renderWindow (e), 1188, 1434);

    e.setSize (594, 717);
    renderWindow (e, 2.0f);    // the first paint at the new density asks for new copies ...
    deliverMessages();         // ... which are made after it

    const auto dense = renderWindow (e, 2.0f);
    ASSERT_EQ (dense.getBounds().getBottomRight(), juce::Point<int> (1188, 1434));

    const auto similarity = psnr (dense, reference);
    std::cout << "PSNR at 594 x 717 on a screen of twice the density: " << similarity << " dB" << std::endl;
    EXPECT_GT (similarity, 38.0);
}
