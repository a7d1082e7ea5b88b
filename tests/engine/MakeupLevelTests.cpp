#include <gtest/gtest.h>

#include "MakeupLevel.h"

TEST (MakeupLevel, MatchesTheWorkedExamplesOfEveryDriveType)
{
    struct Case { int driveType; float drive; double expectedDecibels; };
    const Case cases[] = {
        { 0, 0.1f,   4.548 }, { 0, 1.0f,  -9.680 },
        { 1, 0.1f,   7.892 }, { 1, 1.0f,  -2.243 },
        { 2, 0.1f,   7.848 }, { 2, 1.0f,  -8.507 },
        { 3, 0.1f,   0.160 }, { 3, 1.0f, -13.127 },
    };

    for (const auto& c : cases)
    {
        const auto constants = MakeupLevel::constantsForDriveType[(size_t) c.driveType];
        EXPECT_NEAR (MakeupLevel::decibels (constants.range, constants.offset, c.drive), c.expectedDecibels, 0.0005)
            << "drive type " << c.driveType << " at drive " << c.drive;
    }
}

TEST (MakeupLevel, FallsLinearlyWithTheDriveAndLosesTheOffsetWhileTheDriveIsOff)
{
    const auto tube = MakeupLevel::constantsForDriveType[0];

    // Halfway up the drive range the level has fallen by half the type's range.
    EXPECT_NEAR (MakeupLevel::decibels (tube.range, tube.offset, 0.55f), -1.29831 - 14.2278 / 2.0 + 5.84661, 1.0e-4);

    // With the drive stage off the caller passes no offset: only the range and the constant remain.
    EXPECT_NEAR (MakeupLevel::decibels (tube.range, 0.0f, 1.0f), -14.2278 + 5.84661, 1.0e-4);
    EXPECT_NEAR (MakeupLevel::decibels (tube.range, 0.0f, 0.1f), 5.84661, 1.0e-4);
}
