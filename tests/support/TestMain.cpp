#include "FreshHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    // Brings JUCE's message manager up for the whole test run, as a host does.
    class JuceEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override    { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override { initialiser.reset(); }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    };

    // Builds that log JUCE's assertions route them through the current logger;
    // this one turns each into a failure of the test that tripped it.
    class AssertionFailingLogger : public juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            std::cerr << message << std::endl;

            if (message.contains ("JUCE Assertion failure"))
                ADD_FAILURE() << message;
        }
    };
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Every processor writes its "Default" preset into the user's documents
    // folder and the editor keeps its settings file in the user's folders; a
    // test run must never touch the real ones, so HOME becomes a fresh folder.
    // CTest runs test processes side by side: each gets a home of its own.
    const auto home = talv::test::moveHomeToFreshFolder ("talv-tests-home-");

    AssertionFailingLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());

    const auto result = RUN_ALL_TESTS();

    juce::Logger::setCurrentLogger (nullptr);
    home.deleteRecursively();
    return result;
}
