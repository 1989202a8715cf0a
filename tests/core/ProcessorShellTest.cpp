/*
 * Checks the name and tail length a processor reports before any prepareToPlay call.
 */
#include <gtest/gtest.h>
#include "core/VeloraReverb.h"

TEST (ProcessorShell, ReportsProductNameAndTail)
{
    VeloraReverbAudioProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("Velora Reverb"));
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 25.0);
}
