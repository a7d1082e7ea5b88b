#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quellwyn::license
{

/** Area-averaging reduction of the editor's pictures.

    JUCE's renderers draw a picture smaller than it is by blending the few
    source pixels nearest to each screen pixel, without averaging the whole
    area that the screen pixel covers: fine print and thin lines break up
    ("TAPE" reads "TAPT" at a quarter size). The editor therefore draws from
    copies reduced beforehand to the size they take on screen, each pixel the
    coverage-weighted mean of the source pixels under it (a box filter), so
    that drawing a copy moves pixels about one to one.

    A picture here is a strip of equal frames stacked top to bottom (a single
    picture is a strip of one frame); each frame is reduced on its own, so no
    frame bleeds into its neighbours.
*/
namespace PictureReduction
{
    /** The size of a frame of frameSize pixels reduced for drawing at
        drawnSize screen pixels: rounded to whole pixels, at least one, and
        never larger than the frame on either axis (enlarging is left to the
        renderer, which does it well).
    */
    juce::Point<int> reducedFrameSize (juce::Point<int> frameSize, juce::Point<float> drawnSize);

    /** A copy of a strip of numFrames frames, each frame (picture height /
        numFrames rows; rows past the last whole frame are left out) reduced to
        frameSize, stacked in the same order. The copy has the picture's pixel
        format; premultiplied ARGB averages correctly as it is. Returns an
        invalid image for an invalid picture or no frames.
    */
    juce::Image reduceFrames (const juce::Image& strip, int numFrames, juce::Point<int> frameSize);

    /** reduceFrames for an embedded PNG, through JUCE's image cache: a copy of
        the same size made earlier (by this window, another one open at the
        same size, or one closed a moment ago) is used again while the cache
        keeps it. Only when a new copy must be made is the full-size picture
        needed: fullSize is then taken from the cache or decoded, if it is not
        loaded already, and left loaded for the caller to keep or let go.
    */
    juce::Image cachedReduction (const void* pngData, int pngSize, int numFrames,
                                 juce::Point<int> frameSize, juce::Image& fullSize);
}

} // namespace quellwyn::license
