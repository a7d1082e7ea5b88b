/*
 * Shrinks pictures stored as strips of frames with a box filter. Coverage works out, once per
 * axis, which source pixels each destination pixel overlaps and by what share. reduceEachFrame
 * applies those shares first down the columns into a float row and then across that row into the
 * output, frame by frame so frames never mix. reduceFrames checks its input and picks the channel
 * count from the pixel format, reducedFrameSize chooses the target size, and cachedReduction puts
 * reduceFrames behind JUCE's image cache.
 */
#include "PictureReduction.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quellwyn::license
{

namespace
{
    /** Along one axis: for each destination pixel, the run of source pixels
        it covers and the share of it that each covers (the shares sum to 1).
    */
    struct Coverage
    {
        std::vector<int> firstSource, numSources, firstWeight;
        std::vector<float> weights;

        Coverage (int sourceSize, int destSize)
        {
            // Source pixels per destination pixel; e.g. 5 source pixels reduced to 2 gives a step
            // of 2.5.
            const auto step = (double) sourceSize / (double) destSize;

            for (int d = 0; d < destSize; ++d)
            {
                // Tracing 5 to 2: d = 0 covers [0, 2.5), i.e. pixels 0 and 1 whole and half of 2,
                // weights 0.4, 0.4, 0.2; d = 1 covers [2.5, 5), weights 0.2, 0.4, 0.4.
                const auto start = d * step;
                const auto end = (d + 1) * step;
                const auto first = (int) std::floor (start);
                // The limit keeps the run inside the source where rounding of (d + 1) * step lands
                // just past sourceSize at the last destination pixel.
                const auto last = std::min (sourceSize, (int) std::ceil (end));

                firstSource.push_back (first);
                numSources.push_back (last - first);
                // Each destination pixel's weights lie as one run inside the shared flat vector,
                // starting at this offset, numSources long.
                firstWeight.push_back ((int) weights.size());

                for (int s = first; s < last; ++s)
                    weights.push_back ((float) ((std::min (end, s + 1.0) - std::max (start, (double) s)) / step));
            }
        }
    };
}

juce::Point<int> PictureReduction::reducedFrameSize (juce::Point<int> frameSize, juce::Point<float> drawnSize)
{
    const auto axis = [] (int full, float drawn)
    {
        // Rounds the drawn size and keeps it between one pixel and the frame's own size: a
        // 64-pixel frame drawn at 200 stays 64, drawn at 0.3 becomes 1. The max keeps the limits
        // in order for a zero-sized frame.
        return juce::jlimit (1, std::max (1, full), juce::roundToInt (drawn));
    };

    return { axis (frameSize.x, drawnSize.x), axis (frameSize.y, drawnSize.y) };
}

namespace
{
    /** Reduces every frame: first down, averaging whole source rows into one
        row of floats (contiguous, so it runs fast), then across that row into
        the destination row. Every byte of a pixel is averaged alike: the
        colour channels of premultiplied ARGB and of plain RGB average as they are.
    */
    template <int channels>
    void reduceEachFrame (const juce::Image::BitmapData& source, juce::Image::BitmapData& dest,
                          int numFrames, int sourceFrameHeight, juce::Point<int> frameSize)
    {
        const auto sourceWidth = source.width;
        const Coverage down (sourceFrameHeight, frameSize.y);
        const Coverage across (sourceWidth, frameSize.x);

        const auto sourceRowLength = (size_t) sourceWidth * channels;
        // One accumulator for the whole source width, reused for every destination row of every
        // frame.
        std::vector<float> row (sourceRowLength);

        for (int frame = 0; frame < numFrames; ++frame)
        {
            for (int y = 0; y < frameSize.y; ++y)
            {
                // Cleared per destination row, since the weighted source rows are added into it.
                std::fill (row.begin(), row.end(), 0.0f);
                const auto* weight = down.weights.data() + down.firstWeight[(size_t) y];
                // Source rows are offset by the frame's first row, so a destination row only ever
                // reads rows of its own frame.
                const auto firstRow = frame * sourceFrameHeight + down.firstSource[(size_t) y];

                for (int i = 0; i < down.numSources[(size_t) y]; ++i)
                {
                    const auto* line = source.getLinePointer (firstRow + i);
                    const auto w = weight[i];

                    // When pixels sit exactly channels bytes apart the row is one flat run;
                    // otherwise the slower path steps by pixelStride and skips any bytes between
                    // pixels.
                    if (source.pixelStride == channels)
                    {
                        for (size_t k = 0; k < sourceRowLength; ++k)
                            row[k] += w * (float) line[k];
                    }
                    else
                    {
                        for (int x = 0; x < sourceWidth; ++x)
                            for (int c = 0; c < channels; ++c)
                                row[(size_t) (x * channels + c)] += w * (float) line[x * source.pixelStride + c];
                    }
                }

                // Output rows follow the same frame order, frameSize.y rows per frame.
                auto* out = dest.getLinePointer (frame * frameSize.y + y);

                for (int x = 0; x < frameSize.x; ++x, out += dest.pixelStride)
                {
                    const auto* w = across.weights.data() + across.firstWeight[(size_t) x];
                    const auto* in = row.data() + (size_t) across.firstSource[(size_t) x] * channels;
                    float sum[channels] = {};

                    for (int i = 0; i < across.numSources[(size_t) x]; ++i, in += channels)
                        for (int c = 0; c < channels; ++c)
                            sum[c] += w[i] * in[c];

                    for (int c = 0; c < channels; ++c)
                        out[c] = (juce::uint8) juce::jlimit (0, 255, (int) (sum[c] + 0.5f));
                }
            }
        }
    }
}

juce::Image PictureReduction::reduceFrames (const juce::Image& strip, int numFrames, juce::Point<int> frameSize)
{
    if (! strip.isValid() || numFrames <= 0 || frameSize.x <= 0 || frameSize.y <= 0)
        return {};

    // Integer division: a strip of 1000 rows in 3 frames gives frames of 333 rows and row 999 is
    // never read.
    const auto sourceFrameHeight = strip.getHeight() / numFrames;

    if (sourceFrameHeight <= 0)
        return {};

    // Created without clearing: reduceEachFrame writes every pixel of every frame.
    juce::Image reduced (strip.getFormat(), frameSize.x, frameSize.y * numFrames, false);

    const juce::Image::BitmapData source (strip, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dest (reduced, juce::Image::BitmapData::writeOnly);

    // The channel count picks the template instance; each channel is averaged independently of the
    // others.
    switch (strip.getFormat())
    {
        case juce::Image::ARGB:          reduceEachFrame<4> (source, dest, numFrames, sourceFrameHeight, frameSize); break;
        case juce::Image::RGB:           reduceEachFrame<3> (source, dest, numFrames, sourceFrameHeight, frameSize); break;
        case juce::Image::SingleChannel: reduceEachFrame<1> (source, dest, numFrames, sourceFrameHeight, frameSize); break;
        case juce::Image::UnknownFormat: return {};
    }

    return reduced;
}

juce::Image PictureReduction::cachedReduction (const void* pngData, int pngSize, int numFrames,
                                               juce::Point<int> frameSize, juce::Image& fullSize)
{
    // The cache keys decoded PNGs by their data's address; a reduced copy
    // gets a key of its own made from the address, its size and frame count.
    const auto key = (juce::String ("reduced ") + juce::String::toHexString ((juce::pointer_sized_int) pngData)
                      + " " + juce::String (pngSize) + " " + juce::String (numFrames)
                      + " " + frameSize.toString()).hashCode64();

    // A cache hit returns at once and leaves fullSize untouched, so nothing is decoded.
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    // A caller that already holds the full picture passes it in and skips the lookup; otherwise
    // the loaded picture stays in fullSize for the caller.
    if (! fullSize.isValid())
        fullSize = juce::ImageCache::getFromMemory (pngData, pngSize);

    auto reduced = reduceFrames (fullSize, numFrames, frameSize);

    // Only a valid copy is cached, so a failed reduction is tried again on a later call.
    if (reduced.isValid())
        juce::ImageCache::addImageToCache (reduced, key);

    return reduced;
}

} // namespace quellwyn::license
