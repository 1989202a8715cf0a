// Gain match and the effects-return set-up.
#include "tests/core/ProcessorTestAccess.h"

#include <cmath>

using coretest::get;
using coretest::set;

namespace
{
using P = VeloraReverbAudioProcessor;

// Counts gesture begin and end callbacks so a test can tell a button write from an automatic one.
// The value and change callbacks are pure virtual in the JUCE listener, so they need bodies even
// though nothing is recorded there.
struct GestureCounter : juce::AudioProcessorListener
{
    int begins = 0, ends = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
};

// Stores the two levels directly, so no audio has to be processed first. Call it before
// applyGainMatchNow, which reads them; 0 for both stands for no signal.
void measured (P& p, float in, float out)
{
    p.gainMatchInputLevel.store (in);
    p.gainMatchOutputLevel.store (out);
}
} // namespace

TEST (GainMatch, MeasuredLevelsSetTheGainThatMatchesInputAndOutput)
{
    struct Case { float in, out, gain; };
    // The gain is 20*log10(in/out), rounded to 0.1 dB and held within -24 to 12: 0.1/0.05 is 6.02
    // dB and gives 6.0, while 0.01/1.0 is -40 dB and stops at -24.
    const Case cases[] = { { 0.1f, 0.05f, 6.0f }, { 0.01f, 1.0f, -24.0f }, { 1.0f, 0.01f, 12.0f },
                           { 0.3f, 0.3f, 0.0f }, { 0.1f, 0.2f, -6.0f } };
    for (const auto& c : cases)
    {
        P p;
        // Starts away from every expected result, so even the 0 dB case has to be written to pass.
        set (p, "gain", 3.3f);
        measured (p, c.in, c.out);
        p.applyGainMatchNow (true);
        EXPECT_NEAR (get (p, "gain"), c.gain, 1.0e-4f) << c.in << " / " << c.out;
    }
}

TEST (GainMatch, WithoutSignalItEstimatesTheLoudnessOfTheSettings)
{
    struct Case { float dry, reverb, gain; };
    // With only dry sound the estimate is the inverse of the dry level: 50 % is 6.02 dB down,
    // giving 6.0. Silence on both would need unlimited gain and ends at the 12 dB ceiling.
    for (auto c : { Case { 100.0f, 0.0f, 0.0f }, Case { 0.0f, 0.0f, 12.0f }, Case { 50.0f, 0.0f, 6.0f } })
    {
        P p;
        measured (p, 0.0f, 0.0f);
        set (p, "dryLevel", c.dry);
        set (p, "reverbLevel", c.reverb);
        p.applyGainMatchNow (true);
        EXPECT_NEAR (get (p, "gain"), c.gain, 1.0e-4f) << c.dry << " / " << c.reverb;
    }

    // A full reverb on algorithm 7 (Conch Shell, trim 1.18) with early 100, late 100, width 100, FX off:
    // tail = sqrt(0.55 + 0.85) * 1.18, w = tail, total = sqrt(1 + w^2) at dry 100 / reverb 100.
    P p;
    // Used as a measurement, this pair would be about -66 dB and clamp to -24, far from the
    // estimate of -4.7 expected below.
    measured (p, 0.0005f, 1.0f);   // below the input threshold: still the estimate
    for (auto kv : { std::pair<const char*, float> { "algo", 6.0f }, { "algoBank", 0.0f }, { "early", 100.0f },
                     { "late", 100.0f }, { "width", 100.0f }, { "fxEnabled", 0.0f }, { "fx2Enabled", 0.0f },
                     { "dryLevel", 100.0f }, { "reverbLevel", 100.0f } })
        set (p, kv.first, kv.second);
    p.applyGainMatchNow (true);
    const double w = std::sqrt (1.4) * 1.18;
    // w squared is 1.4 * 1.3924 = 1.949, so the total is sqrt(2.949) = 1.717, or -4.697 dB, which
    // rounds to -4.7.
    const double expected = -20.0 * std::log10 (std::sqrt (1.0 + w * w));
    EXPECT_NEAR (get (p, "gain"), std::round (expected * 10.0) / 10.0, 1.0e-4);
}

TEST (GainMatch, TheGainPadlockBlocksIt)
{
    P p;
    set (p, "gain", 2.0f);
    p.padlockFlags[P::LockGain].store (true);
    // These levels call for 6.0 dB, so a gain still at 2.0 shows that both the button call (true)
    // and the automatic call (false) were blocked.
    measured (p, 0.1f, 0.05f);
    p.applyGainMatchNow (true);
    p.applyGainMatchNow (false);
    EXPECT_FLOAT_EQ (get (p, "gain"), 2.0f);
}

TEST (GainMatch, TheButtonWritesInsideAGestureAndTheAutomaticModeHasADeadBand)
{
    P p;
    GestureCounter gestures;
    p.addListener (&gestures);

    measured (p, 0.1f, 0.05f);
    p.applyGainMatchNow (true);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_NEAR (get (p, "gain"), 6.0f, 1.0e-4f);

    // 6.05 dB is within 0.1 dB of the 6.0 in place: nothing moves.
    measured (p, 0.05f * std::pow (10.0f, 6.05f / 20.0f), 0.05f);
    p.applyGainMatchNow (false);
    EXPECT_NEAR (get (p, "gain"), 6.0f, 1.0e-4f);

    // 6.3 dB is not: the gain follows, without a gesture.
    measured (p, 0.05f * std::pow (10.0f, 6.3f / 20.0f), 0.05f);
    p.applyGainMatchNow (false);
    EXPECT_NEAR (get (p, "gain"), 6.3f, 1.0e-4f);
    // Still 1 after three calls: only the first, made with true, opened a gesture.
    EXPECT_EQ (gestures.begins, 1);
    // The counter is declared after the processor and destroyed before it, so it must be taken off
    // the listener list first.
    p.removeListener (&gestures);
}

TEST (FxReturnNames, WordsOfTheTrackNameAreMatchedAgainstTheKeywords)
{
    // Case is ignored, and words also end at punctuation, digits and a lower-to-upper case change:
    // "Send-B", "Rev2" and "MySends" all match.
    const char* matching[] = { "FX Return", "Reverb Bus", "Aux 1", "Send-B", "FXReturn", "MySends", "Rev2",
                               "Effets", "VELORA", "ReverbBus", "AuxSend", "drum busses", "2 returns" };
    // Keywords must fill a whole word, so "Prefx" and "SENDER" fail although they contain one.
    const char* notMatching[] = { "Reverberation", "Drums", "Busy", "Vocals", "", "Effect", "Auxiliary",
                                  "Prefx", "SENDER" };
    for (auto* name : matching)
        EXPECT_TRUE (P::trackNameLooksLikeFxReturn (name)) << name;
    for (auto* name : notMatching)
        EXPECT_FALSE (P::trackNameLooksLikeFxReturn (name)) << name;

    // Letters outside ASCII break words: "Bus" stands alone between them.
    EXPECT_TRUE (P::trackNameLooksLikeFxReturn (juce::String::fromUTF8 ("\xC3\xA9" "Bus" "\xC3\xA9")));
    // The accented letter leaves "R" and "verb", neither a keyword. The literal above is split
    // because its hex escape would otherwise take in the B of "Bus" as another digit.
    EXPECT_FALSE (P::trackNameLooksLikeFxReturn (juce::String::fromUTF8 ("R\xC3\xA9verb")));
}

TEST (FxReturnTrack, AFreshInstanceIsSetFullyWetAndPadlocked)
{
    P p;
    juce::AudioProcessor::TrackProperties props;
    props.name = "Reverb Return";
    p.updateTrackProperties (props);

    EXPECT_TRUE (p.isFxReturnTrack);
    EXPECT_FLOAT_EQ (get (p, "dryLevel"), 0.0f);
    EXPECT_FLOAT_EQ (get (p, "reverbLevel"), 100.0f);
    EXPECT_FLOAT_EQ (get (p, "mix"), 100.0f);
    EXPECT_TRUE (p.padlockFlags[P::LockMix].load());

    // After the first match nothing further happens, whatever the track is renamed to.
    set (p, "dryLevel", 40.0f);
    // Level and padlock are both moved off the automatic set-up, so a second run of it, for
    // another matching name, would show in either.
    p.padlockFlags[P::LockMix].store (false);
    props.name = "Aux Send";
    p.updateTrackProperties (props);
    EXPECT_FLOAT_EQ (get (p, "dryLevel"), 40.0f);
    EXPECT_FALSE (p.padlockFlags[P::LockMix].load());
}

TEST (FxReturnTrack, ARestoredInstanceKeepsItsLevels)
{
    struct Case { const char* dry; const char* reverb; bool locked; };
    // A restored mix keeps its levels under a matching track name. The padlock ends up on only
    // where the stored mix is already fully wet, dry 0 and reverb 100.
    for (auto c : { Case { "50", "100", false }, Case { "0", "100", true } })
    {
        P p;
        // The restore has to come before the track name arrives; otherwise the instance would
        // count as fresh and be set fully wet.
        coretest::restore (p, coretest::stateXml ({ { "dryLevel", c.dry }, { "reverbLevel", c.reverb } }));
        juce::AudioProcessor::TrackProperties props;
        props.name = "FX Bus";
        p.updateTrackProperties (props);
        EXPECT_FLOAT_EQ (get (p, "dryLevel"), juce::String (c.dry).getFloatValue());
        EXPECT_FLOAT_EQ (get (p, "reverbLevel"), juce::String (c.reverb).getFloatValue());
        EXPECT_EQ (p.padlockFlags[P::LockMix].load(), c.locked) << c.dry;
    }
}

TEST (FxReturnTrack, OtherNamesChangeNothingAndDetectionTriesAgain)
{
    P p;
    const float dry = get (p, "dryLevel");
    juce::AudioProcessor::TrackProperties props;
    props.name = "Lead Vocals";
    p.updateTrackProperties (props);
    EXPECT_FALSE (p.isFxReturnTrack);
    EXPECT_FLOAT_EQ (get (p, "dryLevel"), dry);

    // A name that does not match leaves detection open, so a later rename can still trigger it;
    // only a match ends it.
    props.name = "Vocal Reverb";
    p.updateTrackProperties (props);
    EXPECT_TRUE (p.isFxReturnTrack);
}
