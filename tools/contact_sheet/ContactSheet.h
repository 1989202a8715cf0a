/*
 * Lays out labelled cells from left to right in rows, then paints them into a single image. Adding
 * a section or cell only fixes its position and stores a painter; nothing is drawn until render()
 * closes the last row, takes the image height from the final y and runs the painters in the order
 * they were added. Component and button painters hold references, so the controls must outlive
 * render() and appear in the state they have at that moment. The parameter class backs the
 * controls with a value tree, and the two free picture functions make test images in code.
 */
#pragma once
// Contact sheet of every control of the editor in its states (on/off, hover, pressed, locked, FX 1/FX 2, skinned
// and drawn in code), painted headless into one picture. Used by the contact-sheet tool and by a test that writes
// the picture when VELORA_CONTACT_SHEET names a file.
#include <juce_audio_processors/juce_audio_processors.h>
#include "core/ParameterIds.h"
#include "core/ParameterOnlyProcessor.h"

#include "ui/controls/DiceControls.h"
#include "ui/controls/FxButtons.h"
#include "ui/controls/FxSignalPathComponent.h"
#include "ui/controls/FxTexts.h"
#include "ui/controls/LfoDisplays.h"
#include "ui/controls/MainPageControls.h"
#include "ui/controls/VeloraText.h"
#include "ui/controls/VeloraWhiteBlueLookAndFeel.h"

#include <functional>
#include <vector>

namespace contact_sheet
{
// Just the parameters the controls read and write.
class SheetParams : public ParameterOnlyProcessor
{
public:
    SheetParams() : ParameterOnlyProcessor ("sheet"), state (*this, nullptr, "SHEET_PARAMETERS", makeLayout()) {}

    // Static because it runs while state is still being constructed.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        using namespace juce;
        AudioProcessorValueTreeState::ParameterLayout layout;
        StringArray types, waves;
        for (int i = 1; i <= 12; ++i) types.add (String (i));
        for (int i = 1; i <= 20; ++i) waves.add (String (i));
        for (const auto& slot : ParamId::fx)
        {
            layout.add (std::make_unique<AudioParameterChoice> (ParameterID { slot.type, 1 }, slot.type, types, 0));
            // The default is an index, not a text: 17 selects the entry "18", since the list
            // starts at "1".
            layout.add (std::make_unique<AudioParameterChoice> (ParameterID { slot.lfoWave, 1 }, slot.lfoWave, waves, 17));
            layout.add (std::make_unique<AudioParameterBool> (ParameterID { slot.enabled, 1 }, slot.enabled, true));
            layout.add (std::make_unique<AudioParameterBool> (ParameterID { slot.lfoSync, 1 }, slot.lfoSync, true));
            for (auto* k : { slot.mod, slot.tune })
                layout.add (std::make_unique<AudioParameterFloat> (ParameterID { k, 1 }, k, NormalisableRange<float> (0, 100), 50));
            for (auto* f : slot.style)
                layout.add (std::make_unique<AudioParameterChoice> (ParameterID { f, 1 }, f, StringArray { "0", "1", "2", "3" }, 1));
        }
        for (auto* id : { ParamId::panX, ParamId::panY, ParamId::panZ })
            layout.add (std::make_unique<AudioParameterFloat> (ParameterID { id, 1 }, id, NormalisableRange<float> (-100, 100), 0));
        return layout;
    }

    // Takes the plain value, which for a choice is its index, and normalises it: -50 on a pan axis
    // of -100..100 becomes 0.25. The id must be one that makeLayout() added.
    void set (const char* id, float plain)
    {
        auto* p = state.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }


    juce::AudioProcessorValueTreeState state;
};

class Sheet
{
public:
    static constexpr int kWidth = 1500;

    void section (const juce::String& title)
    {
        newRow();
        y += 8;
        items.push_back ({ title, { 10, y, kWidth - 20, 18 }, nullptr, true });
        y += 24;
    }

    void cell (const juce::String& label, int w, int h, std::function<void (juce::Graphics&)> painter)
    {
        // Narrow controls still get 70 px so that the label has room: a 40 px button takes 84 px,
        // a 100 px one 114 px.
        const int cellW = juce::jmax (w, 70) + 14;
        if (x + cellW > kWidth - 10)
            newRow();
        items.push_back ({ label, { x, y, w, h }, std::move (painter), false });
        x += cellW;
        // Must follow the wrap above, because newRow() resets rowHeight. The 18 px cover the 15 px
        // label strip and a 3 px gap.
        rowHeight = juce::jmax (rowHeight, h + 18);
    }

    void component (const juce::String& label, juce::Component& c)
    {
        // The size is read now, but the painting happens in render(), so adding one component
        // twice shows its final state both times.
        cell (label, c.getWidth(), c.getHeight(), [&c] (juce::Graphics& g) { c.paintEntireComponent (g, true); });
    }

    // Passes the hover and down flags straight to paintButton(), so no mouse is needed; ButtonType
    // must make that method public.
    template <typename ButtonType>
    void buttonStates (const juce::String& label, ButtonType& b)
    {
        cell (label, b.getWidth(), b.getHeight(), [&b] (juce::Graphics& g) { b.paintButton (g, false, false); });
        cell (label + " hover", b.getWidth(), b.getHeight(), [&b] (juce::Graphics& g) { b.paintButton (g, true, false); });
        cell (label + " down", b.getWidth(), b.getHeight(), [&b] (juce::Graphics& g) { b.paintButton (g, true, true); });
    }

    juce::Image render()
    {
        // Adds the last row to y; without it the image would end above that row's controls.
        newRow();
        juce::Image img (juce::Image::ARGB, kWidth, y + 10, true);
        juce::Graphics g (img);
        g.fillAll (juce::Colour (0xff2a2f3a));

        for (auto& it : items)
        {
            if (it.header)
            {
                g.setColour (juce::Colour (0xffffd700));
                g.setFont (VeloraText::bold (15.0f));
                g.drawText (it.label, it.bounds, juce::Justification::centredLeft, false);
                g.fillRect (it.bounds.getX(), it.bounds.getBottom() + 2, it.bounds.getWidth(), 1);
                continue;
            }

            g.setColour (juce::Colour (0xffcbd5e1));
            g.setFont (VeloraText::plain (10.0f));
            g.drawText (it.label, it.bounds.getX(), it.bounds.getY(), juce::jmax (it.bounds.getWidth(), 70) + 10, 14,
                        juce::Justification::centredLeft, true);
            // Undoes the origin and clip after each cell, which would otherwise add up from one
            // cell to the next.
            juce::Graphics::ScopedSaveState save (g);
            g.setOrigin (it.bounds.getPosition().translated (0, 15));
            g.reduceClipRegion (0, 0, it.bounds.getWidth(), it.bounds.getHeight());
            it.painter (g);
        }
        return img;
    }

private:
    struct Item
    {
        juce::String label;
        // For a cell, y is the top of the label while the height is the control's alone; the
        // control is painted 15 px lower.
        juce::Rectangle<int> bounds;
        std::function<void (juce::Graphics&)> painter;
        bool header;
    };

    void newRow()
    {
        // Only a row that holds a cell moves y, so repeated calls add no empty space. A tallest
        // control of 40 px gives 58 + 8 = 66 px.
        if (x > 10)
            y += rowHeight + 8;
        x = 10;
        rowHeight = 0;
    }

    std::vector<Item> items;
    int x = 10, y = 10, rowHeight = 0;
};

// A procedural picture standing in for a skin file: a gradient disc with a pointer notch.
inline juce::Image makeSkinPicture (int w, int h, juce::Colour a, juce::Colour b)
{
    juce::Image img (juce::Image::ARGB, w, h, true);
    juce::Graphics g (img);
    g.setGradientFill (juce::ColourGradient (a, 0, 0, b, (float) w, (float) h, false));
    g.fillEllipse (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f);
    g.setColour (juce::Colours::white);
    g.fillRect ((float) w / 2.0f - 2.0f, 2.0f, 4.0f, (float) h / 3.0f);
    return img;
}

// Frames are stacked from top to bottom, each a square of the given size. Needs at least 2 frames,
// as the position is divided by frames - 1.
inline juce::Image makeFilmStrip (int size, int frames)
{
    juce::Image img (juce::Image::ARGB, size, size * frames, true);
    juce::Graphics g (img);
    for (int f = 0; f < frames; ++f)
    {
        const float t = (float) f / (float) (frames - 1);
        g.setColour (juce::Colour (0xff334155));
        g.fillEllipse (2.0f, (float) (f * size) + 2.0f, (float) size - 4.0f, (float) size - 4.0f);
        g.setColour (juce::Colour (0xff22d3ee));
        juce::Path p;
        // Angles are in radians clockwise from the top: the arc starts at -2.4 and reaches about 0
        // at t = 0.5 and 2.4 at t = 1. The extra 0.001 keeps the arc of frame 0 from having zero
        // length.
        p.addCentredArc ((float) size / 2.0f, (float) (f * size) + (float) size / 2.0f, (float) size * 0.4f,
                         (float) size * 0.4f, 0.0f, -2.4f, -2.4f + 4.8f * t + 0.001f, true);
        g.strokePath (p, juce::PathStrokeType (4.0f));
    }
    return img;
}

// Paints every control in its states and returns the picture.
juce::Image renderAllControls();
} // namespace contact_sheet
