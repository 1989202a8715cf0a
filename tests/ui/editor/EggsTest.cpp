// The Easter eggs: which title egg wins, what triggers each egg, what the popup says and what its buttons do.
#include "tests/support/EditorFixture.h"

#include "presets/Platform.h"
#include "ui/editor/EasterEggs.h"

#include "tests/ui/editor/DisplayTestSupport.h"

using editor_test::EditorFixture;

namespace
{
struct RecordingBrowser : BrowserOpener
{
    bool open (const juce::String& address) override
    {
        opened.add (address);
        return true;
    }
    juce::StringArray opened;
};

} // namespace

class EggsTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        setBrowserOpenerForTesting (&browser);
        // Records the egg's id instead of opening a modal window. The popup's answer is then given
        // by calling handleEasterEggPopupResult.
        editor->easterEggPopupPresenter = [this] (int id) { shown.push_back (id); };
    }
    void TearDown() override
    {
        setBrowserOpenerForTesting (nullptr);
        EditorFixture::TearDown();
    }

    // 0 means that no egg is active.
    int activeEgg() const { return editor->getActiveTitleEasterEggId(); }

    RecordingBrowser browser;
    std::vector<int> shown;
};

TEST (EasterEggTable, ElevenEggsInIdOrderEachWithItsPage)
{
    // The paths stand in id order, so egg 1 is at index 0 and the loop reads paths[id - 1].
    const char* paths[] = { "/vault-m63-seedbed-11a", "/vault-bbd-dream-11b", "/vault-makrana-dome-11c",
                            "/vault-console-bus-511", "/vault-coriolis-eye-11", "/vault-tetra-roll-d4x11",
                            "/vault-hexa-roll-d6x11", "/vault-icosa-roll-d20x11", "/vault-phi-convergence-1618",
                            "/vault-artisan-skin-guide", "/vault-eleventh-glyph-v" };
    for (int id = 1; id <= 11; ++id)
    {
        const auto* egg = VeloraEggs::find (id);
        ASSERT_NE (egg, nullptr);
        EXPECT_EQ (egg->id, id);
        EXPECT_EQ (juce::String (egg->url), juce::String (VeloraEggs::kSiteAddress) + paths[id - 1]);
        EXPECT_TRUE (juce::String (egg->title).startsWith ("Easter Egg #" + juce::String (id) + ": "));
    }
    // The ids just outside the range, 0 and 12, give null, so a caller has to check before using
    // the result.
    EXPECT_EQ (VeloraEggs::find (0), nullptr);
    EXPECT_EQ (VeloraEggs::find (12), nullptr);
}

TEST (EasterEggTable, PopupTextsNameTheEggAndAskToLogIt)
{
    const auto& egg = *VeloraEggs::find (4);
    // The sparkles sign is written as its three UTF-8 bytes, which keeps the comparison
    // independent of the encoding the compiler assumes for this source.
    EXPECT_EQ (VeloraEggs::popupTitle (egg), juce::String::fromUTF8 ("\xe2\x9c\xa8 Easter Egg #4: Quarn Velora Console Bus"));
    const auto message = VeloraEggs::popupMessage (egg);
    EXPECT_TRUE (message.startsWith ("You unlocked Easter Egg #4 by engaging the #5 Preamp Slot!\n\n"
                                     "Would you like to log this Easter egg in your Quarn account?\n\n("));
    EXPECT_TRUE (message.endsWith (")"));
}

//======================================================================================================================
TEST_F (EggsTest, FactoryPresetsGlowOnlyUnderTheirOwnNames)
{
    // The number is just the way to load the preset. The egg follows the name, as the renaming at
    // the end shows.
    const struct { int program; const char* name; int egg; } cases[] = {
        { 77, "Velora Spiral Room", 1 }, { 88, "Velora Chorus Hall", 2 }, { 110, "Velora Marble Dome", 3 } };
    for (const auto& c : cases)
    {
        processor->setCurrentProgram (c.program);
        // Fails here if the factory list is ever reordered, instead of further down with a
        // puzzling egg number.
        ASSERT_EQ (processor->currentPresetName.get(), c.name);
        EXPECT_EQ (activeEgg(), c.egg) << c.program;

        processor->currentPresetName = juce::String (c.name).toUpperCase();   // ignoring case
        EXPECT_EQ (activeEgg(), c.egg);
    }

    // A roll must not land on another title egg by chance (preamp model 5, the 1.618 alignment).
    set ("preampModel", 0.0f);
    set ("syncDecay", 0.0f);
    // The roll leaves padlocked settings alone, so the two zeros set above survive it and neither
    // the preamp egg nor the alignment can turn up.
    for (auto lock : { VeloraReverbAudioProcessor::LockPreampModel, VeloraReverbAudioProcessor::LockSyncDecay })
        processor->padlockFlags[lock] = true;
    processor->setCurrentProgram (77);
    editor->handleDiceClick (6);   // another program and name
    EXPECT_EQ (activeEgg(), 0);
    processor->setCurrentProgram (77);
    EXPECT_EQ (activeEgg(), 1);

    // The program is still 77 but the name no longer matches, so the glow ends.
    processor->currentPresetName = juce::String ("Renamed");
    EXPECT_EQ (activeEgg(), 0);
}

TEST_F (EggsTest, TitleEggsFollowTheirPriority)
{
    // From here on conditions are added without removing the earlier ones, so each new result
    // shows which egg outranks which: 4 over 1, then 9, 10 and 11.
    processor->setCurrentProgram (77);
    set ("preampModel", 5.0f);
    EXPECT_EQ (activeEgg(), 4);   // the preamp rule comes before the preset rule

    // The alignment needs four settings together: decay sync on with division 3, and an LFO sync
    // on with division 12.
    set ("syncDecay", 1.0f);
    set ("decayDiv", 3.0f);
    set ("fxEnabled", 0.0f);       // FX 1's LFO settings count even while FX 1 is off
    set ("fxLfoSync", 1.0f);
    set ("fxLfoDiv", 12.0f);
    EXPECT_EQ (activeEgg(), 9);

    // Eggs 10 and 11 come from a click and stay pending until their popup is answered. The lower
    // ones last as long as the settings or the name behind them.
    editor->handleSkinReloadClick();
    EXPECT_EQ (activeEgg(), 10);
    editor->glyphButton.onClick();
    EXPECT_EQ (activeEgg(), 11);

    // The glyph's popup closes ("Later"): the title still glows for the skin egg.
    editor->handleEasterEggPopupResult (11, VeloraEggs::kLaterButtonResult);
    EXPECT_EQ (activeEgg(), 10);
    EXPECT_TRUE (browser.opened.isEmpty());
    // With both pending eggs gone, the title falls back to 9, whose settings were never changed.
    editor->handleEasterEggPopupResult (10, VeloraEggs::kLaterButtonResult);
    EXPECT_EQ (activeEgg(), 9);
}

TEST_F (EggsTest, GoldenRatioAlignmentThroughFx2NeedsFx2On)
{
    set ("syncDecay", 1.0f);
    set ("decayDiv", 3.0f);
    // FX 1's LFO is taken out of play, so the alignment can come only from FX 2.
    set ("fxLfoSync", 0.0f);
    set ("fx2LfoSync", 1.0f);
    set ("fx2LfoDiv", 12.0f);
    // Unlike FX 1, whose LFO counts even while it is off, FX 2 has to be switched on.
    set ("fx2Enabled", 0.0f);
    EXPECT_NE (activeEgg(), 9);
    set ("fx2Enabled", 1.0f);
    EXPECT_EQ (activeEgg(), 9);
    // One division away from 3 is enough to lose the alignment while everything else still fits.
    set ("decayDiv", 2.0f);
    EXPECT_NE (activeEgg(), 9);
}

TEST_F (EggsTest, ElevenClicksInARowOnOneDieOpenItsEgg)
{
    const struct { int sides, egg; } dice[] = { { 4, 6 }, { 6, 7 }, { 20, 8 } };
    for (const auto& d : dice)
    {
        shown.clear();
        // One click on a different die makes the count for the tested one start at 1: a d6 click
        // before the d4 run, a d4 click before the others.
        editor->handleDiceClick (d.sides == 4 ? 6 : 4);   // break any running streak
        for (int i = 0; i < 10; ++i)
            editor->handleDiceClick (d.sides);
        EXPECT_TRUE (shown.empty());
        // The eleventh click in a row opens the egg; the ten before it must stay silent.
        editor->handleDiceClick (d.sides);
        ASSERT_EQ (shown.size(), 1u) << d.sides;
        EXPECT_EQ (shown[0], d.egg);

        // The streak starts again: the next egg needs eleven more clicks.
        for (int i = 0; i < 10; ++i)
            editor->handleDiceClick (d.sides);
        // Had the count gone on from 11 without restarting, clicks 12 to 21 could have opened
        // further popups. The second one is due at click 22.
        EXPECT_EQ (shown.size(), 1u);
        editor->handleDiceClick (d.sides);
        EXPECT_EQ (shown.size(), 2u);
    }
}

TEST_F (EggsTest, LogoOpensTheActiveEggOrTheHomePageAndButtonsStartTheirEggs)
{
    // Program 3 has no egg of its own, so the logo goes straight to the home page.
    processor->setCurrentProgram (3);
    editor->handleLogoClick();
    EXPECT_TRUE (shown.empty());
    ASSERT_EQ (browser.opened.size(), 1);
    EXPECT_EQ (browser.opened[0], VeloraEggs::kHomePage);

    // With an egg active the same click shows its popup instead of opening a page.
    set ("preampModel", 5.0f);
    editor->handleLogoClick();
    EXPECT_EQ (shown, std::vector<int> ({ 4 }));

    editor->egg5Button.onClick();
    EXPECT_EQ (shown.back(), 5);

    // "Log in" opens the egg's page; eggs 10 and 11 end with their popup.
    editor->handleSkinReloadClick();
    editor->handleEasterEggPopupResult (10, VeloraEggs::kLogButtonResult);
    // Answering the popup ends the skin egg whichever button was used. "Later" is covered by the
    // priority test, "Log in" here.
    EXPECT_FALSE (editor->skinEggPending);
    EXPECT_EQ (browser.opened.getReference (browser.opened.size() - 1), juce::String (VeloraEggs::find (10)->url));
    editor->handleEasterEggPopupResult (5, VeloraEggs::kLogButtonResult);
    EXPECT_EQ (browser.opened.getReference (browser.opened.size() - 1), juce::String (VeloraEggs::find (5)->url));
}

TEST_F (EggsTest, PopupWindowCarriesTitleMessageAndButtons)
{
    if (! display_test::haveDisplay())
        GTEST_SKIP() << "needs a display for a real alert window";

    display_test::tolerateMissingWindowManager();
    // The window is built but not shown, so its name and buttons can be read without a modal loop.
    auto window = editor->makeEasterEggWindow (11);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), VeloraEggs::popupTitle (*VeloraEggs::find (11)));
    ASSERT_EQ (window->getNumButtons(), 2);
    juce::StringArray buttons;
    // The buttons are collected in the order of the window's children, so the joined string checks
    // their order as well as their texts.
    for (auto* child : window->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            buttons.add (b->getButtonText());
    EXPECT_EQ (buttons.joinIntoString ("|"), "Log in Quarn Account|Later");
    // An id that isn't in the table gives no window.
    EXPECT_EQ (editor->makeEasterEggWindow (12), nullptr);

    window->setVisible (true);
    display_test::saveShot (window->createComponentSnapshot (window->getLocalBounds()), "egg-popup.png");
}

// Alerts are drawn in the editor's look, and the sparkles sign that leads an egg's title is drawn as gold stars
// (no font at hand has it, so the text alone would show a box).
TEST_F (EggsTest, AlertsWearTheEditorsLookAndTheEggTitleShowsItsSparkles)
{
    if (! display_test::haveDisplay())
        GTEST_SKIP() << "needs a display for a real alert window";
    display_test::tolerateMissingWindowManager();

    // The low blue limit is what separates gold from white text: pure white passes on red and
    // green but fails with a blue of 255.
    auto isGold = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 160 && c.getBlue() < 80; };
    auto goldPixels = [&isGold] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += isGold (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };

    auto egg = editor->makeEasterEggWindow (9);
    ASSERT_NE (egg, nullptr);
    EXPECT_EQ (&egg->getLookAndFeel(), &editor->lookAndFeel);
    const auto picture = egg->createComponentSnapshot (egg->getLocalBounds());
    display_test::saveShot (picture, "egg-popup-themed.png");
    // The title starts at the text column (80 px in, 30 px down); its first sign is gold.
    EXPECT_GT (goldPixels (picture, { 78, 28, 20, 24 }), 12);
    // The panel is the editor's dark one, not the framework's grey.
    const auto panel = picture.getPixelAt (egg->getWidth() - 20, egg->getHeight() / 2);
    EXPECT_LT (panel.getBrightness(), 0.15f);

    editor->invalidDnaAlertPresenter = nullptr;
    // An ordinary warning gets the same look, so the theme comes from makeAlert and isn't special
    // to the eggs.
    auto warning = editor->makeAlert ("Invalid Preset DNA", "not a preset", juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (&warning->getLookAndFeel(), &editor->lookAndFeel);
}
