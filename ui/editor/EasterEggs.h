#pragma once
// The eleven Easter eggs: a small popup names the egg and offers to open its page on the product's web site. Seven
// are title eggs (the header title glows while their condition holds and the logo opens the popup), four open at
// once (the banner of algorithm 11 and eleven clicks in a row on one die).
#include <juce_core/juce_core.h>

class VeloraReverbAudioProcessor;

struct EasterEgg
{
    int id;                    // 1..11
    const char* title;         // UTF-8
    const char* description;   // UTF-8
    const char* url;           // the page on the product's web site
};

inline constexpr int kNumEasterEggs = 11;
extern const EasterEgg kEasterEggs[kNumEasterEggs];

namespace VeloraEggs
{
// The product's web site: the logo opens the home page, every egg page lives under it.
inline constexpr const char* kSiteAddress = "https://www.quarnaudio.com";
inline constexpr const char* kHomePage = "https://www.quarnaudio.com/velora-reverb";

inline constexpr int kLogButtonResult = 1;
inline constexpr int kLaterButtonResult = 0;

// The egg with this id, or nullptr outside 1..11.
const EasterEgg* find (int id);

// "✨ " + the egg's title.
juce::String popupTitle (const EasterEgg& egg);
// The description, the question and the closing note.
juce::String popupMessage (const EasterEgg& egg);

// The title egg whose condition holds now, first rule wins: 11 (glyph found), 10 (skin reload found), 9 (decay and
// an LFO both synced to 1.618 bars), 4 (preamp model 5), 3 / 2 / 1 (factory presets 110, 88, 77 under their own
// names); 0 for none.
int activeTitleEggId (const VeloraReverbAudioProcessor& processor, bool glyphEggPending, bool skinEggPending);
} // namespace VeloraEggs
