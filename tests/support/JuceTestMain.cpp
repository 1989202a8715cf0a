// Test entry point for everything that touches JUCE: the parameter tree starts timers and the editor needs a
// MessageManager, so the whole run holds the GUI initialiser.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
