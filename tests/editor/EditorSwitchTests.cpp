#include "support/EditorTestSupport.h"

#include <thread>

using namespace talv::test;
using quellwyn::license::Retrotogglebutton;

namespace
{
    // The eight switches: component name = parameter ID.
    const char* const switchIds[] = { "HFButton", "LFButton", "DriveButton", "LPHPButton",
                                      "LMButton", "HMButton", "ultraButton", "powerButton" };

    // The mirror flag of each switch, in the order of switchIds.
    std::array<bool, 8> mirrorFlags (quellwyn::license::PellumAudioProcessorEditor& e)
    {
        const auto& m = EditorAccess::mirrors (e);
        return { m.hf, m.lf, m.drive, m.lphp, m.lm, m.hm, m.ultra, m.power };
    }
}

class EditorSwitches : public EditorFixture
{
protected:
    Retrotogglebutton& switchFor (const char* id) { return childAs<Retrotogglebutton> (id); }

    /** Each switch shows its parameter, and each mirror flag is its switch's opposite. */
    void expectSwitchesInStep()
    {
        const auto mirrors = mirrorFlags (*editor);

        for (size_t i = 0; i < std::size (switchIds); ++i)
        {
            SCOPED_TRACE (switchIds[i]);
            const auto on = switchFor (switchIds[i]).getToggleState();
            EXPECT_EQ (on, parameter (switchIds[i]).getValue() >= 0.5f);
            EXPECT_EQ (mirrors[i], ! on);
        }
    }
};

TEST_F (EditorSwitches, OpeningAtDefaultsRunsTheHandlersOfTheSwitchesThatAreOff)
{
    ASSERT_EQ (processor.modelSwitchCountdown.load(), 0);

    openEditor();

    // ultraButton and LPHPButton are off by default: their handlers ran.
    EXPECT_EQ (processor.modelSwitchCountdown.load(), 12);
    EXPECT_FALSE (switchFor ("ultraButton").getToggleState());
    EXPECT_FALSE (switchFor ("LPHPButton").getToggleState());
    EXPECT_EQ (mirrorFlags (*editor), (std::array<bool, 8> { false, false, false, true, false, false, true, false }));
    expectSwitchesInStep();
}

TEST_F (EditorSwitches, OpeningWithEverySwitchOnRunsNoHandler)
{
    setParameter ("ultraButton", 1.0f);
    setParameter ("LPHPButton", 1.0f);
    processor.modelSwitchCountdown = 5;

    openEditor();

    EXPECT_EQ (processor.modelSwitchCountdown.load(), 5);
    EXPECT_EQ (mirrorFlags (*editor), (std::array<bool, 8> {}));
    expectSwitchesInStep();
}

TEST_F (EditorSwitches, EveryClickChangesTheParameterAndStartsTheSwitchFade)
{
    openEditor();

    for (const auto* id : switchIds)
    {
        SCOPED_TRACE (id);
        auto& toggle = switchFor (id);
        const auto wasOn = toggle.getToggleState();

        // The handler reads the parameter after the attachment has set it.
        bool parameterWhenHandled = wasOn;
        auto handler = toggle.onClick;
        toggle.onClick = [&, handler]
        {
            parameterWhenHandled = parameter (id).getValue() >= 0.5f;
            handler();
        };

        processor.modelSwitchCountdown = 0;
        toggle.triggerClick();
        deliverMessages();

        EXPECT_EQ (toggle.getToggleState(), ! wasOn);
        EXPECT_EQ (parameterWhenHandled, ! wasOn);
        EXPECT_EQ (processor.modelSwitchCountdown.load(), 12);
        expectSwitchesInStep();

        toggle.onClick = handler;
    }
}

TEST_F (EditorSwitches, AutomationOfASwitchRunsItsHandler)
{
    openEditor();

    // From the message thread the switch follows at once.
    processor.modelSwitchCountdown = 0;
    setParameter ("HMButton", 0.0f);
    EXPECT_FALSE (switchFor ("HMButton").getToggleState());
    EXPECT_EQ (processor.modelSwitchCountdown.load(), 12);
    expectSwitchesInStep();

    // Setting the value it already has changes nothing and stores nothing.
    processor.modelSwitchCountdown = 0;
    setParameter ("HMButton", 0.0f);
    EXPECT_EQ (processor.modelSwitchCountdown.load(), 0);

    // From another thread it follows on the message thread.
    std::thread host ([this] { setParameter ("ultraButton", 1.0f); });
    host.join();
    EXPECT_FALSE (switchFor ("ultraButton").getToggleState());
    deliverMessages();
    EXPECT_TRUE (switchFor ("ultraButton").getToggleState());
    EXPECT_EQ (processor.modelSwitchCountdown.load(), 12);
    expectSwitchesInStep();

    // Off and on again before the message thread looks: only the last value
    // arrives, equal to what the switch shows, so nothing runs.
    processor.modelSwitchCountdown = 0;
    std::thread flicker ([this] { setParameter ("powerButton", 0.0f); setParameter ("powerButton", 1.0f); });
    flicker.join();
    deliverMessages();
    EXPECT_TRUE (switchFor ("powerButton").getToggleState());
    EXPECT_EQ (processor.modelSwitchCountdown.load(), 0);
}

TEST_F (EditorSwitches, ClosedEditorNoLongerReactsToSwitchParameters)
{
    openEditor();
    closeEditor();

    processor.modelSwitchCountdown = 0;
    setParameter ("LFButton", 0.0f);
    deliverMessages();
    EXPECT_EQ (processor.modelSwitchCountdown.load(), 0);
}

TEST_F (EditorSwitches, RestoringAStateRunsTheHandlerOfEverySwitchItChanges)
{
    // A state in which three switches differ from the defaults.
    juce::MemoryBlock state;
    {
        PellumAudioProcessor other;
        for (const auto* id : { "HFButton", "LMButton", "ultraButton" })
        {
            auto* p = other.apvts->getParameter (id);
            p->setValueNotifyingHost (p->getValue() >= 0.5f ? 0.0f : 1.0f);
        }
        other.getStateInformation (state);
    }

    openEditor();

    int handlersRun = 0;
    for (const auto* id : switchIds)
    {
        auto& toggle = switchFor (id);
        toggle.onClick = [&handlersRun, handler = toggle.onClick] { ++handlersRun; handler(); };
    }

    processor.modelSwitchCountdown = 0;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    deliverMessages();

    EXPECT_EQ (handlersRun, 3);
    EXPECT_EQ (processor.modelSwitchCountdown.load(), 12);
    EXPECT_FALSE (switchFor ("HFButton").getToggleState());
    EXPECT_FALSE (switchFor ("LMButton").getToggleState());
    EXPECT_TRUE (switchFor ("ultraButton").getToggleState());
    expectSwitchesInStep();
}
