// The contact sheet's content: every widget of the editor in its states. Shared by the contact-sheet tool and by
// the controls' tests (included by both, it holds no main).
#include "tools/contact_sheet/ContactSheet.h"
#include "core/FxTables.h"

namespace contact_sheet
{
// Builds the editor's controls one by one, puts each into a fixed state by hand and lays them out
// in titled sections on one sheet, which is rendered to a single image and returned. No processor
// or editor takes part: controls that need parameters read the shared state in params, and the
// others have their fields and properties set directly. One look-and-feel draws in code and is the
// global default during the call, while a second one carries pictures and is given to chosen
// controls. The controls must outlive the rendering, and the look-and-feels must outlive the
// controls, so the teardown at the end runs in a set order.
juce::Image renderAllControls()
{
    // Declared first, so it is destroyed last. Controls without a look-and-feel of their own
    // resolve to the global default, so this object has to stay alive until the default is reset
    // at the end.
    VeloraWhiteBlueLookAndFeel lnf;
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    // One parameter state serves every control that takes st. It is declared before the controls,
    // so it outlives them, and a value set for one section stays in force for the later ones
    // unless it is set again.
    SheetParams params;
    auto& st = params.state;
    Sheet sheet;
    // A second instance keeps the pictures away from the default look-and-feel. If they were put
    // into lnf, the cells meant to show the code-drawn version would be able to pick them up too.
    auto skinnedOwner = std::make_unique<VeloraWhiteBlueLookAndFeel>();
    auto* skinned = skinnedOwner.get();
    // Owns the controls until the image is done. Some cells capture raw pointers to them, so
    // nothing may leave this list before render() has returned.
    std::vector<std::unique_ptr<juce::Component>> keep;

    // Takes ownership of a freshly created control and hands back the same pointer with its
    // concrete type, so the caller can still set fields that juce::Component lacks. Pass each
    // object only once: a second entry would delete it twice.
    auto own = [&keep] (auto* c) { keep.emplace_back (c); return c; };

    //------------------------------------------------------------------------------------------------------------------
    sheet.section ("Knobs (look-and-feel), drawn in code and skinned");
    // The role travels as a component property, so a plain juce::Slider serves for every kind of
    // knob and no subclass is needed. Six roles at two values give twelve cells.
    const char* roles[] = { "main", "filter", "ducking", "blueGain", "tealGain", "redGain" };
    for (auto* role : roles)
        for (double v : { 0.0, 0.62 })
        {
            auto* s = own (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
            s->setRange (0.0, 1.0);
            s->setValue (v);
            s->getProperties().set ("knobRole", role);
            s->setSize (64, 64);
            sheet.component (juce::String (role) + " " + juce::String (v), *s);
        }
    // The range 0 to 10 has eleven whole stops, the same number as the second offset. No interval
    // is given, so JUCE does not snap the value: 4.5 stays half way between stops 4 and 5 and
    // shows the knob between two positions.
    for (int offset : { 0, 11 })
        for (double v : { 0.0, 4.0, 4.5 })
        {
            auto* s = own (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
            s->setRange (0.0, 10.0);
            s->setValue (v);
            s->getProperties().set ("knobRole", "algo");
            s->getProperties().set ("algoNumberOffset", offset);
            s->setSize (124, 124);
            sheet.component ("algo +" + juce::String (offset) + " at " + juce::String (v), *s);
        }

    // Pictures are assigned only for the main and filter knobs, each from a different helper. The
    // loop below also draws a skinned "ducking" knob, which gets no picture here. They are set
    // before the first skinned control goes on the sheet.
    skinned->skinKnobImages[VeloraWhiteBlueLookAndFeel::knobMain] = makeSkinPicture (96, 96, juce::Colour (0xffe5c158), juce::Colour (0xff6b4f10));
    skinned->skinKnobImages[VeloraWhiteBlueLookAndFeel::knobFilter] = makeFilmStrip (64, 50);
    // The three-position slider gets a track and a thumb, the preamp slider only a thumb, so the
    // skinned preamp cells show a picture thumb without a track picture from here.
    skinned->skinSliderImages[VeloraWhiteBlueLookAndFeel::slider3PosTrack] = makeSkinPicture (200, 40, juce::Colour (0xff1f2937), juce::Colour (0xff111827));
    skinned->skinSliderImages[VeloraWhiteBlueLookAndFeel::slider3PosThumb] = makeSkinPicture (48, 26, juce::Colour (0xff22d3ee), juce::Colour (0xff0e7490));
    skinned->skinSliderImages[VeloraWhiteBlueLookAndFeel::sliderPreampThumb] = makeSkinPicture (36, 22, juce::Colour (0xfff87171), juce::Colour (0xff7f1d1d));
    for (auto* role : { "main", "filter", "ducking" })
        for (double v : { 0.1, 0.8 })
        {
            auto* s = own (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
            // Overrides the global default for this one control. JUCE keeps a reference to the
            // object, which is why the teardown clears it on every control before skinned is
            // destroyed.
            s->setLookAndFeel (skinned);
            s->setRange (0.0, 1.0);
            s->setValue (v);
            s->getProperties().set ("knobRole", role);
            s->setSize (64, 64);
            sheet.component ("skin " + juce::String (role) + " " + juce::String (v), *s);
        }

    //------------------------------------------------------------------------------------------------------------------
    sheet.section ("Sliders, combo boxes, labels, toggles, text buttons");
    // The same seven sliders are made twice, first with the default look-and-feel and then with
    // the pictures, so both versions can be compared cell by cell.
    for (bool skin : { false, true })
    {
        // 1, 2 and 3 are the three stops. With no interval in the range, 2.5 is kept as it is and
        // shows the thumb between the second and third stop.
        for (double v : { 1.0, 2.0, 3.0, 2.5 })
        {
            auto* s = own (new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox));
            if (skin) s->setLookAndFeel (skinned);
            s->setRange (1.0, 3.0);
            s->setValue (v);
            s->getProperties().set ("sliderRole", "3pos");
            s->setSize (200, 40);
            sheet.component (juce::String (skin ? "skin " : "") + "3pos " + juce::String (v), *s);
        }
        for (double v : { 0.0, 0.5, 1.0 })
        {
            // No sliderRole is set here; that missing property is what marks it off from the
            // "3pos" slider above. The word "preamp" appears only in the caption.
            auto* s = own (new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox));
            if (skin) s->setLookAndFeel (skinned);
            s->setRange (0.0, 1.0);
            s->setValue (v);
            s->setSize (200, 30);
            sheet.component (juce::String (skin ? "skin " : "") + "preamp " + juce::String (v), *s);
        }
    }
    {
        auto* wide = own (new juce::ComboBox());
        // The second argument is the ID of the first item, and the others count up from it. It
        // starts at 1 because JUCE reserves ID 0 for "nothing selected".
        wide->addItemList ({ "1 Bar (Default)", "1.618 Bars (Phi)", "1/16 Note" }, 1);
        wide->setSelectedId (1, juce::dontSendNotification);
        wide->setSize (170, 24);
        sheet.component ("combo", *wide);
        auto* shortText = own (new juce::ComboBox());
        shortText->addItemList ({ "1 Bar (Default)", "1.618 Bars (Phi)" }, 1);
        // Holds the same first item as the combo above, so the effect of this property on the
        // closed box can be seen by comparing the two cells.
        shortText->getProperties().set ("shortClosedText", true);
        shortText->setSelectedId (1, juce::dontSendNotification);
        shortText->setSize (110, 22);
        sheet.component ("combo short text", *shortText);
        auto* narrow = own (new juce::ComboBox());
        // The selected text is far longer than a box of 150 px can hold at ease, so this cell
        // shows how a closed box copes with a tight fit.
        narrow->addItemList ({ "18. PHI Rounded Golden Ratio (1.618)", "01. Sine (Pure Smooth)" }, 1);
        narrow->setSelectedId (1, juce::dontSendNotification);
        narrow->setSize (150, 22);
        sheet.component ("combo narrow", *narrow);
        auto* disabled = own (new juce::ComboBox());
        disabled->addItemList ({ "Dry", "Reverb" }, 1);
        disabled->setSelectedId (1, juce::dontSendNotification);
        disabled->setEnabled (false);
        disabled->setSize (90, 24);
        sheet.component ("combo disabled", *disabled);

        auto* label = own (new juce::Label ({}, "A label whose text is too long"));
        label->setFont (VeloraText::bold (13.0f));
        label->setSize (150, 20);
        sheet.component ("label shrink", *label);

        for (bool on : { false, true })
        {
            auto* t = own (new juce::ToggleButton ("BPM Sync"));
            t->setToggleState (on, juce::dontSendNotification);
            t->setSize (110, 24);
            sheet.component (on ? "toggle on" : "toggle off", *t);
        }
        auto* tb = own (new juce::TextButton ("A long text button caption"));
        tb->setSize (120, 26);
        sheet.component ("text button fit", *tb);

        auto* textBoxSlider = own (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow));
        // The range has to come before the value. A JUCE slider starts with the range 0 to 10 and
        // limits values to it, so setting 42 first would leave the knob at 10.
        textBoxSlider->setRange (0.0, 100.0);
        textBoxSlider->setValue (42.0);
        textBoxSlider->setSize (80, 100);
        sheet.component ("knob text box", *textBoxSlider);
    }

    //------------------------------------------------------------------------------------------------------------------
    sheet.section ("Tooltip and wrapped text");
    {
        // The text contains bytes outside ASCII, so it must go through fromUTF8; the plain
        // juce::String constructor for char pointers expects ASCII.
        const auto tip = juce::String::fromUTF8 ("Release (Mod)\nHow fast it cuts at the end of the swell (5 ms to 1.2 s)\n"
                                                 "\xe2\x97\x84 Left: A hard cut\nRight \xe2\x96\xba: Fades away\n(Double-click to reset to 50%)");
        // Shared ownership, because the drawing function below copies the pointer and may be
        // called after this block has ended.
        auto tipLnf = std::make_shared<VeloraWhiteBlueLookAndFeel>();
        // The look-and-feel works out the size for a tip at (10, 10) inside a 600 x 400 area. Only
        // width and height are used, so the cell is as large as the tip itself and the position is
        // dropped.
        const auto box = tipLnf->getTooltipBounds (tip, { 10, 10 }, { 0, 0, 600, 400 });
        sheet.cell ("tooltip", box.getWidth(), box.getHeight(),
                    [tipLnf, tip, box] (juce::Graphics& g) { tipLnf->drawTooltip (g, tip, box.getWidth(), box.getHeight()); });

        // Held by a shared pointer for the same reason as the tooltip's look-and-feel: the cell's
        // drawing function needs the cache after this block has ended.
        auto cache = std::make_shared<WrappedTextCache>();
        sheet.cell ("drawWrappedText balanced", 260, 60, [cache] (juce::Graphics& g)
        {
            // The text is white, so the cell needs a dark ground first. The text area leaves 4 px
            // on each side: 260 - 8 = 252 wide and 60 - 8 = 52 high.
            g.fillAll (juce::Colour (0xff0b0e14));
            drawWrappedText (g, *cache, "Classic: resonant stereo filters sweeping 180 Hz to 7.4 kHz with a 1.618x Phi formant peak.",
                             { 4, 4, 252, 52 }, VeloraText::bold (12.0f), juce::Colours::white, juce::Justification::centredLeft, 3, 9.0f, true);
        });
    }

    //------------------------------------------------------------------------------------------------------------------
    sheet.section ("FX buttons: slot tabs, on/off boxes, places, back pill, FX CONTROL");
    for (bool fx2 : { false, true })
    {
        struct TabState { const char* name; bool selected, on, locked; };
        // The values follow the order name, selected, on, locked. "locked" is therefore a tab that
        // is not selected, but on and locked, and "selected" is also on.
        for (auto s : { TabState { "off", false, false, false }, TabState { "on", false, true, false },
                        TabState { "selected", true, true, false }, TabState { "locked", false, true, true } })
        {
            auto* tab = own (new FxSlotTabButton (fx2 ? "FX 2" : "FX 1", fx2));
            tab->selected = s.selected;
            tab->isOn = s.on;
            tab->locked = s.locked;
            tab->setSize (64, 24);
            sheet.buttonStates (juce::String (fx2 ? "FX2 " : "FX1 ") + s.name, *tab);
        }
    }
    for (bool fx2 : { false, true })
        for (bool on : { false, true })
        {
            auto* b = own (new FxToggleBoxButton (fx2));
            b->setToggleState (on, juce::dontSendNotification);
            // The caption is set by hand next to the toggle state, so the two must be changed
            // together; otherwise a cell could read ON while drawn as off.
            b->setButtonText (on ? (fx2 ? "FX 2: ON" : "FX 1: ON") : "OFF");
            b->setSize (74, 22);
            sheet.buttonStates (juce::String (fx2 ? "box FX2 " : "box FX1 ") + (on ? "on" : "off"), *b);
        }
    for (int place = 0; place < 3; ++place)
        for (bool on : { false, true })
        {
            auto* b = own (new FxPlaceButton (place));
            b->setToggleState (on, juce::dontSendNotification);
            b->setSize (70, 22);
            sheet.buttonStates ("place " + juce::String (place) + (on ? " on" : ""), *b);
        }
    {
        // Same place, size and toggle state as the "place 2 on" cell from the loop above; only the
        // accent colour differs, so any difference between the two comes from it.
        auto* teal = own (new FxPlaceButton (2));
        teal->accent = juce::Colour (0xff2dd4bf);
        teal->setToggleState (true, juce::dontSendNotification);
        teal->setSize (70, 22);
        sheet.buttonStates ("place FX2 accent", *teal);
        auto* back = own (new FxBackPillButton());
        back->setButtonText ("BACK TO REVERB");
        back->setSize (150, 28);
        sheet.buttonStates ("back pill", *back);
        for (bool open : { false, true })
        {
            auto* c = own (new FxControlButton());
            c->isOpen = open;
            c->setSize (130, 28);
            sheet.buttonStates (open ? "FX CONTROL open" : "FX CONTROL", *c);
        }
    }

    //------------------------------------------------------------------------------------------------------------------
    sheet.section ("FX selectors and menus");
    // Set before the selectors are created, so the FX 1 and FX 2 buttons find different types in
    // the shared state. Nothing below sets these two parameters again, so they hold for the rest
    // of the sheet.
    params.set (ParamId::fxType, (float) Chorus);
    params.set (ParamId::fx2Type, (float) GateExpander);
    for (bool fx2 : { false, true })
    {
        auto* t = own (new FxTypeSelectorButton (st, fx2));
        t->setSize (240, 26);
        sheet.buttonStates (fx2 ? "type FX2" : "type FX1", *t);
        auto* s = own (new FxStyleSelectorButton (st, fx2));
        s->setSize (200, 22);
        sheet.buttonStates (fx2 ? "style FX2" : "style FX1", *s);
    }
    for (int type : { VortexPingPong, Chorus, GateExpander })
        for (bool current : { false, true })
        {
            auto* row = own (new FxTypeMenuItemComponent (type, current));
            row->setSize (256, 26);
            // The row's paint is called directly, without a popup menu around it, so the dark
            // ground is filled in by hand first. The captured raw pointer stays valid because keep
            // owns the row.
            sheet.cell ("type row " + juce::String (type) + (current ? " current" : ""), 256, 26,
                        [row] (juce::Graphics& g) { g.fillAll (juce::Colour (0xff141820)); row->paint (g); });
        }
    {
        auto* card = own (new FxTypeMenuItemComponent::SideCalloutCard());
        card->title = "9. Velora Phi-Chorus BBD";
        card->description = "Classic: lush 3-voice analog BBD chorus with ensemble swirl.\nStyles: Golden Section is an eight-player ensemble that never repeats; Dimension is wide and still; Tape adds wow, flutter and warmth.";
        // The note comes from fxLfoNoteFor, while the title and description are typed in here. A
        // change in that function shows up on the sheet by itself; a change of the other texts
        // does not.
        card->note = fxLfoNoteFor (Chorus);
        card->setSize (320, 118);
        sheet.component ("callout card", *card);
    }
    // Wave indices start at 0 and the captions at 1, so index 0 is captioned "wave row 1" and
    // index 19 "wave row 20".
    for (int wave : { 0, 14, 17, 19 })
        for (bool current : { false, true })
        {
            auto* row = own (new WaveShapeMenuItemComponent (wave, current));
            row->setSize (276, 28);
            sheet.cell ("wave row " + juce::String (wave + 1) + (current ? " current" : ""), 276, 28,
                        [row] (juce::Graphics& g) { g.fillAll (juce::Colour (0xff141820)); row->paint (g); });
        }

    //------------------------------------------------------------------------------------------------------------------
    sheet.section ("LFO displays: wave buttons, scopes (LFO and gate), LEDs");
    {
        params.set (ParamId::fxLfoWave, 4.0f);
        auto* w1 = own (new SmoothWaveShapeButton (st, false));
        w1->setSize (230, 38);
        w1->livePhase = 0.3f;
        sheet.buttonStates ("wave FX1", *w1);
        // These two settings touch only FX 2's parameters. The state is shared with the FX 1
        // button above, so changing an FX 1 parameter here could alter that button's cell as well.
        params.set (ParamId::fx2Enabled, 0.0f);
        params.set (ParamId::fx2LfoSync, 0.0f);
        auto* w2 = own (new SmoothWaveShapeButton (st, true));
        w2->setSize (230, 38);
        sheet.buttonStates ("wave FX2 off, free", *w2);
    }
    for (int slot : { 0, 1 })
        for (bool on : { true, false })
        {
            auto* scope = own (new LfoScopeComponent());
            scope->slot = slot;
            scope->slotOn = on;
            // The slots also differ in wave and sync: slot 0 shows wave 0 synced, slot 1 wave 18
            // running free. The mouse-over state is set in just one of the four cells, slot 0
            // while on.
            scope->wave = slot == 0 ? 0 : 18;
            scope->livePhase = 0.37f;
            scope->lfoSynced = slot == 0;
            scope->mouseOver = slot == 0 && on;
            scope->setSize (300, 130);
            sheet.component ("scope FX" + juce::String (slot + 1) + (on ? " on" : " off"), *scope);
        }
    for (int style = 0; style < 4; ++style)
    {
        auto* scope = own (new LfoScopeComponent());
        scope->gateMode = true;
        // Style 3 doubles as the switched-off case and has a floor of -20 dB, while styles 0 to 2
        // are on with -60 dB. The slot alternates 0, 1, 0, 1, so both slots appear in gate mode.
        scope->gateOn = style != 3;
        scope->gateStyle = style;
        scope->gateOpening = 0.6f;
        scope->gateFloorDb = style == 3 ? -20.0f : -60.0f;
        scope->gateLabel = "Hold 1/8";
        scope->slot = style % 2;
        scope->setSize (300, 130);
        sheet.component ("gate style " + juce::String (style), *scope);
    }
    for (int slot : { 0, 1 })
        for (float x : { -1.0f, 0.0f, 1.0f })
        {
            // The component takes no parameter state, so the LFO value is written straight into
            // it: both ends and the centre of -1 to 1, for each slot.
            auto* led = own (new LfoLedOrbitalComponent());
            led->slot = slot;
            led->lfoX = x;
            led->setSize (44, 44);
            sheet.component ("LED FX" + juce::String (slot + 1) + " x " + juce::String (x), *led);
        }
    {
        auto* off = own (new LfoLedOrbitalComponent());
        off->slotOn = false;
        off->setSize (44, 44);
        sheet.component ("LED off", *off);
        auto* gate = own (new LfoLedOrbitalComponent());
        gate->gateMode = true;
        gate->gateOpening = 0.9f;
        gate->setSize (44, 44);
        sheet.component ("LED gate", *gate);
        for (float x : { -1.0f, 1.0f })
        {
            auto* photo = own (new LfoLedOrbitalComponent());
            // An off and an on picture go into the first photo entry only. Both are 200 px square
            // while the LED is 44 px, so they have to be scaled down to fit.
            photo->photos[0].off = makeSkinPicture (200, 200, juce::Colour (0xff1f2937), juce::Colour (0xff030712));
            photo->photos[0].on = makeSkinPicture (200, 200, juce::Colour (0xff93c5fd), juce::Colour (0xff1d4ed8));
            photo->lfoX = x;
            photo->setSize (44, 44);
            sheet.component ("LED photo x " + juce::String (x), *photo);
        }
    }

    //------------------------------------------------------------------------------------------------------------------
    sheet.section ("FX signal path");
    {
        auto* both = own (new FxSignalPathComponent());
        both->setSize (776, 104);
        // The values are positional and must keep the order of the chip's members. Read against
        // the captions, the first is on/off, the second the place (0 REVERB, 1 DRY, 2 BOTH) and
        // the last the lock.
        both->chips[0] = { true, 0, 8, 1, 0.7f, false };
        both->chips[1] = { true, 0, 11, 2, 0.2f, true };
        both->parallel = true;
        sheet.component ("both on REVERB, PAR, FX 2 locked", *both);

        auto* apart = own (new FxSignalPathComponent());
        apart->setSize (776, 104);
        apart->chips[0] = { true, 1, 4, 2, 1.0f, false };
        apart->chips[1] = { false, 2, 9, 3, 0.0f, false };
        apart->activeSlot = 1;
        apart->hoverChip = 0;
        apart->hoverLight = true;
        sheet.component ("FX 1 on DRY (light hovered), FX 2 off on BOTH", *apart);

        auto* dragging = own (new FxSignalPathComponent());
        dragging->setSize (776, 104);
        dragging->chips[0] = { true, 0, 0, 0, 0.5f, false };
        // The dragged chip still has place 0, REVERB. That it hovers over BOTH comes from
        // dragPoint alone, at x = 660 in a control 776 px wide.
        dragging->chips[1] = { true, 0, 7, 1, 0.5f, false };
        dragging->dragChip = 1;
        dragging->dragging = true;
        dragging->grabOffset = { 50.0f, 15.0f };
        dragging->dragPoint = { 660.0f, 60.0f };
        sheet.component ("dragging FX 2 over BOTH", *dragging);
    }

    //------------------------------------------------------------------------------------------------------------------
    sheet.section ("3D panner and main-page controls");
    {
        // Both panners below read these same values, so they share one source position and differ
        // only in the orbit fields written into the second.
        params.set (ParamId::panX, 35.0f);
        params.set (ParamId::panY, 50.0f);
        params.set (ParamId::panZ, 40.0f);
        auto* p1 = own (new Velora3DPannerWidget (st));
        p1->setSize (330, 130);
        sheet.component ("panner", *p1);

        auto* p2 = own (new Velora3DPannerWidget (st));
        p2->setSize (330, 130);
        p2->orbitActive = true;
        p2->orbitSource = 3;
        for (int i = 0; i < 28; ++i)
        {
            // 28 points, 0.22 rad apart, reach 27 * 0.22 = 5.94 rad, just short of a full turn
            // (6.28). The first two axes trace a circle of radius 0.4; the third runs at half the
            // angle, so it dips once to about -0.5 and comes back to about -0.09.
            const float a = (float) i * 0.22f;
            p2->orbitTrail[i][0] = 0.4f * std::sin (a);
            p2->orbitTrail[i][1] = 0.4f * std::cos (a);
            p2->orbitTrail[i][2] = -0.5f * std::sin (0.5f * a);
        }
        p2->trailHead = 0;
        p2->trailCount = 28;
        // The current offset repeats the formula for trail point 27, giving about (-0.13, 0.38,
        // -0.09), so the moving source sits on the last point of the trail. Change the step or the
        // count in the loop and these three lines have to follow.
        p2->orbitOffset[0] = 0.4f * std::sin (27 * 0.22f);
        p2->orbitOffset[1] = 0.4f * std::cos (27 * 0.22f);
        p2->orbitOffset[2] = -0.5f * std::sin (0.5f * 27 * 0.22f);
        sheet.component ("panner orbit FX 1+2", *p2);
    }
    for (int t = 0; t < 3; ++t)
    {
        const char* labels[] = { "REVERB ONLY", "DRY SIGNAL ONLY", "BOTH" };
        auto* b = own (new PanTargetButton (t, labels[t], {}));
        // Only the last target, BOTH, is switched on; the other two show the off state.
        b->setToggleState (t == 2, juce::dontSendNotification);
        b->setSize (96, 20);
        sheet.buttonStates (labels[t], *b);
    }
    for (bool on : { false, true })
    {
        auto* gm = own (new GainMatchButton());
        gm->setToggleState (on, juce::dontSendNotification);
        gm->setSize (56, 44);
        sheet.buttonStates (on ? "gain match on" : "gain match", *gm);
        // The flag picks both the kind and the toggle state, so the sheet shows the ducker gear
        // off and the algorithm lab gear on, not each kind in both states.
        auto* gear = own (new DuckerGearButton (on ? DuckerGearButton::Kind::algorithmLab : DuckerGearButton::Kind::ducker));
        gear->setToggleState (on, juce::dontSendNotification);
        gear->setSize (26, 26);
        sheet.buttonStates (on ? "gear on" : "gear", *gear);
        auto* bank = own (new NovaBankToggleButton());
        bank->setToggleState (on, juce::dontSendNotification);
        bank->setSize (120, 22);
        sheet.buttonStates (on ? "bank NOVA" : "bank VELORA", *bank);
    }

    //------------------------------------------------------------------------------------------------------------------
    sheet.section ("Dice, memory slots, padlocks, badge, tip card");
    {
        const std::pair<int, const char*> dice[] = { { 4, "Subtle" }, { 6, "Medium" }, { 20, "Extreme" } };
        for (auto& d : dice)
        {
            auto* die = own (new PolyhedralDieButton (d.first, d.second));
            die->setSize (64, 84);
            sheet.buttonStates ("D" + juce::String (d.first), *die);
        }
        struct SlotState { const char* name; bool content, active; };
        for (auto s : { SlotState { "empty", false, false }, SlotState { "filled", true, false }, SlotState { "active", true, true } })
        {
            auto* slot = own (new DiceMemorySlotButton (1, "II"));
            slot->hasContent = s.content;
            slot->isActive = s.active;
            slot->setSize (44, 22);
            sheet.buttonStates (juce::String ("slot ") + s.name, *slot);
        }
        // Static, so the flags outlive the buttons made from them and keep their values from call
        // to call. Nothing in this function writes to them after they are initialised.
        static std::atomic<bool> lockedFlag { true }, openFlag { false };
        auto* locked = own (new PadlockButton (lockedFlag));
        locked->setSize (22, 22);
        sheet.buttonStates ("padlock locked", *locked);
        auto* open = own (new PadlockButton (openFlag));
        open->setSize (22, 22);
        sheet.buttonStates ("padlock open", *open);

        struct BadgeState { const char* name; bool shown; int count; };
        // Covers both padlock views with a count of zero and a count above zero, four cells in
        // all.
        for (auto b : { BadgeState { "shown 0", true, 0 }, BadgeState { "shown 3", true, 3 }, BadgeState { "hidden 3", false, 3 },
                        BadgeState { "hidden 0", false, 0 } })
        {
            auto* badge = own (new HideLocksBadgeButton());
            badge->padlocksShown = b.shown;
            badge->lockedCount = b.count;
            badge->setSize (84, 18);
            sheet.buttonStates (juce::String ("badge ") + b.name, *badge);
        }
        for (int variant = 0; variant < 3; ++variant)
        {
            auto* tip = own (new DiceFxTipOverlay());
            // Variant 0 sets FX 1, variant 1 sets FX 2, and variant 2 sets neither, which matches
            // the caption "none on".
            tip->fx1On = variant == 0;
            tip->fx2On = variant == 1;
            tip->setSize (560, 190);
            sheet.cell (variant == 0 ? "tip: FX 1 was on" : (variant == 1 ? "tip: FX 2 was on" : "tip: none on"), 560, 190,
                        [tip] (juce::Graphics& g) { tip->paint (g); });
        }
    }

    // Has to come before the teardown, since the cells refer to the controls. The returned
    // juce::Image holds its own pixels and does not depend on them afterwards.
    auto image = sheet.render();

    // Drops the references to skinned while all objects are still alive. JUCE asserts in debug
    // builds when a look-and-feel is destroyed while something still refers to it.
    for (auto& c : keep)
        c->setLookAndFeel (nullptr);
    // Destroys the controls while both look-and-feels and the parameter state still exist.
    keep.clear();
    // Must happen before the function returns, because lnf is a local object and the global
    // default would otherwise point to it. Passing null brings back JUCE's built-in default, not
    // one that was installed before the call.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return image;
}
} // namespace contact_sheet
