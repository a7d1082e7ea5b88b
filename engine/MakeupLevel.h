#pragma once

#include <array>

/** The level by which the drive stage's output is brought back, in decibels.

    Each drive type loses or gains a different amount of level as the drive
    rises; the make-up level falls linearly with the drive over that type's
    range. The arithmetic keeps its exact mix of single and double precision, so
    that a given setting always lands on the same gain.
*/
struct MakeupLevel
{
    struct DriveTypeConstants
    {
        float range;   // decibels the level falls from the lowest drive to the highest
        float offset;  // decibels added at the lowest drive
    };

    // By drive type, as the face prints them: TUBE, TAPE, IRON, FUZZ.
    static constexpr std::array<DriveTypeConstants, 4> constantsForDriveType { {
        { 14.2278f, -1.29831f },   // tube
        { 10.135f,   2.0457f  },   // tape
        { 16.3549f,  2.00093f },   // iron
        { 13.2861f, -5.6871f  },   // fuzz
    } };

    /** The make-up level in decibels for a range, an offset and the drive
        amount (0.1 to 1.0). While the drive stage is off the caller passes an
        offset of 0.
    */
    static float decibels (float range, float offset, float drive) noexcept
    {
        const auto share = (float) ((double) range * ((double) drive - 0.1) / 0.9);
        return (float) ((double) (offset - share) + 5.84661);
    }
};
