/*
 * Draws knobs and sliders into off-screen images through VeloraWhiteBlueLookAndFeel and judges the
 * result by reading single pixels. Inputs reach the drawing code by three routes: pictures put
 * into skinKnobImages, properties set on the slider such as knobRole, and the slider's own value.
 * Each test builds its own look-and-feel, so a picture set in one cannot leak into another. Test
 * pictures carry their identity in their colours, so one pixel tells which picture or frame was
 * used.
 */
#include <gtest/gtest.h>
#include "ui/controls/MainPageControls.h"
#include "ui/controls/VeloraWhiteBlueLookAndFeel.h"

namespace
{
juce::Image paintRotary (VeloraWhiteBlueLookAndFeel& lnf, juce::Slider& s, float pos, int size = 100)
{
    // The last argument clears the image to transparent, so a pixel the look-and-feel leaves alone
    // cannot look like a drawn one.
    juce::Image img (juce::Image::ARGB, size, size, true);
    juce::Graphics g (img);
    lnf.drawRotarySlider (g, 0, 0, size, size, pos, 0.0f, juce::MathConstants<float>::twoPi, s);
    return img;
}

juce::Image paintLinear (VeloraWhiteBlueLookAndFeel& lnf, juce::Slider& s)
{
    juce::Image img (juce::Image::ARGB, 400, 40, true);
    juce::Graphics g (img);
    // The three slider positions are all 0, so the place of the thumb can come only from the
    // slider's value, which callers must set first.
    lnf.drawLinearSlider (g, 0, 0, 400, 40, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, s);
    return img;
}
} // namespace

TEST (KnobPictures, TallPicturesAreFilmStripsAndTwiceAsHighIsStillOnePicture)
{
    VeloraWhiteBlueLookAndFeel lnf;
    juce::Slider knob;

    // 100 square frames, frame f filled with red level f.
    juce::Image strip (juce::Image::ARGB, 64, 6400, true);
    {
        juce::Graphics g (strip);
        for (int f = 0; f < 100; ++f)
        {
            // The red level is the frame number, so getRed() on the painted knob reads back the
            // chosen frame.
            g.setColour (juce::Colour ((juce::uint8) f, 0, 200, (juce::uint8) 255));
            g.fillRect (0, f * 64, 64, 64);
        }
    }
    lnf.skinKnobImages[VeloraWhiteBlueLookAndFeel::knobMain] = strip;
    EXPECT_EQ (paintRotary (lnf, knob, 0.5f).getPixelAt (50, 50).getRed(), 50);   // round (99 * 0.5) = 50
    // The ends of the travel must hit the first and last frame exactly: position 1.0 gives frame
    // 99, not 100, which would lie below the strip.
    EXPECT_EQ (paintRotary (lnf, knob, 1.0f).getPixelAt (50, 50).getRed(), 99);
    EXPECT_EQ (paintRotary (lnf, knob, 0.0f).getPixelAt (50, 50).getRed(), 0);

    // 64 x 128: top half red, bottom half blue, drawn whole (squeezed into the knob body), not as two frames.
    juce::Image tall (juce::Image::ARGB, 64, 128, true);
    {
        juce::Graphics g (tall);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 64, 64);
        g.setColour (juce::Colours::blue);
        g.fillRect (0, 64, 64, 64);
    }
    // Replaces the strip in the same slot, so the choice between strip and single picture has to
    // follow the new shape: 128 / 64 is only 2.
    lnf.skinKnobImages[VeloraWhiteBlueLookAndFeel::knobMain] = tall;
    const auto img = paintRotary (lnf, knob, 0.0f);
    // Rows 35 and 65 lie on either side of the centre row 50. Taken as a two-frame strip, position
    // 0 would show the red half alone and the blue check would fail.
    EXPECT_GT (img.getPixelAt (50, 35).getRed(), 200);
    EXPECT_GT (img.getPixelAt (50, 65).getBlue(), 200);
}

TEST (KnobPictures, DuckingFallsBackToTheFilterPictureThenTheMainPicture)
{
    VeloraWhiteBlueLookAndFeel lnf;
    juce::Slider knob;
    knob.getProperties().set ("knobRole", "ducking");
    // These images are created without clearing, so their pixels are undefined until the clear()
    // calls fill them.
    juce::Image red (juce::Image::ARGB, 32, 32, false), green (juce::Image::ARGB, 32, 32, false);
    red.clear (red.getBounds(), juce::Colours::red);
    // Colours::green has a green level of only 128, which would not pass the > 200 check, hence
    // full green by number.
    green.clear (green.getBounds(), juce::Colour (0xff00ff00));

    lnf.skinKnobImages[VeloraWhiteBlueLookAndFeel::knobMain] = red;
    EXPECT_GT (paintRotary (lnf, knob, 0.0f).getPixelAt (50, 50).getRed(), 200);
    // The red main picture stays set, so a green result proves that the filter picture comes first
    // and not merely that it is the only one.
    lnf.skinKnobImages[VeloraWhiteBlueLookAndFeel::knobFilter] = green;
    EXPECT_GT (paintRotary (lnf, knob, 0.0f).getPixelAt (50, 50).getGreen(), 200);
    EXPECT_LT (paintRotary (lnf, knob, 0.0f).getPixelAt (50, 50).getRed(), 50);
}

TEST (CharacterSliderDrawing, ThumbSitsOnTheClickStopsAndBelowOneAtTheFirst)
{
    VeloraWhiteBlueLookAndFeel lnf;
    juce::Slider slider;
    // The range starts below the first stop and has no step, so values such as 0.5 and 1.5 can be
    // set as they are.
    slider.setRange (0.0, 3.0);
    slider.getProperties().set ("sliderRole", "3pos");
    const juce::Colour thumb (0xffe5c158);

    struct Case { double value; float fraction; };
    // Fractions are of the full 400 px width. Value 0.5 is held at the first stop instead of
    // running off to its left, and 1.5 lies halfway between the first two stops.
    const Case cases[] = { { 1.0, Clickable3PosSlider::kPosNormX[0] }, { 2.0, Clickable3PosSlider::kPosNormX[1] },
                           { 3.0, Clickable3PosSlider::kPosNormX[2] }, { 0.5, Clickable3PosSlider::kPosNormX[0] },
                           { 1.5, 0.5f * (Clickable3PosSlider::kPosNormX[0] + Clickable3PosSlider::kPosNormX[1]) } };
    for (const auto& c : cases)
    {
        slider.setValue (c.value, juce::dontSendNotification);
        const auto img = paintLinear (lnf, slider);
        const int x = (int) (400.0f * c.fraction);
        EXPECT_EQ (img.getPixelAt (x, 20), thumb) << c.value;
        // Together with the next checks this brackets the thumb: it still covers 17 px right of
        // its centre but has ended by 24 px on both sides.
        EXPECT_EQ (img.getPixelAt (x + 17, 20), thumb) << c.value;
        EXPECT_NE (img.getPixelAt (x + 24, 20), thumb) << c.value;
        EXPECT_NE (img.getPixelAt (x - 24, 20), thumb) << c.value;
    }
}

TEST (AlgorithmKnobDrawing, LightsOnlyTheNumeralOfTheStopItRestsOn)
{
    VeloraWhiteBlueLookAndFeel lnf;
    juce::Slider knob;
    knob.getProperties().set ("knobRole", "algo");
    constexpr int size = 300;
    // For 300 px this gives a radius of 148 around (150, 150), the geometry on which the numeral
    // positions below rest.
    const float R = (size - 4) / 2.0f, cx = size / 2.0f, cy = size / 2.0f;
    const float start = -2.4f, end = 2.4f;

    // Paints the knob at one position and returns the indices of the numerals that show the accent
    // colour, found by counting matching pixels around each place.
    auto litNumerals = [&] (float pos, juce::Colour accent)
    {
        juce::Image img (juce::Image::ARGB, size, size, true);
        {
            juce::Graphics g (img);
            lnf.drawRotarySlider (g, 0, 0, size, size, pos, start, end, knob);
        }
        juce::Array<int> lit;
        for (int i = 0; i <= 10; ++i)
        {
            // Angles run clockwise from the top. Stop 5 has angle 0, so its numeral is centred at
            // x = 150, y = 150 - 0.77 * 148, about 36.
            const float a = start + (float) i / 10.0f * (end - start);
            const juce::Point<float> P (cx + 0.77f * R * std::sin (a), cy - 0.77f * R * std::cos (a));
            int hits = 0;
            // The search box is 22 x 16 px around the numeral, small enough to keep neighbouring
            // numerals out of the count.
            for (int y = (int) (P.y - 8); y < (int) (P.y - 8) + 16; ++y)
                for (int x = (int) (P.x - 11); x < (int) (P.x - 11) + 22; ++x)
                {
                    const auto c = img.getPixelAt (x, y);
                    // Text edges are blended with the background, so a match allows some distance
                    // in each channel.
                    if (std::abs (c.getRed() - accent.getRed()) < 20 && std::abs (c.getGreen() - accent.getGreen()) < 20
                        && std::abs (c.getBlue() - accent.getBlue()) < 30)
                        ++hits;
                }
            // A few stray pixels of similar colour do not count as a lit numeral.
            if (hits > 3)
                lit.add (i);
        }
        return lit;
    };

    const juce::Colour yellow (0xffffd700), cyan (0xff22d3ee);
    EXPECT_EQ (litNumerals (0.4f, yellow), juce::Array<int> ({ 4 }));
    // Stops are 0.1 apart. At 0.43 the knob is 0.03 from stop 4 and still lights it; at 0.45 no
    // numeral is lit.
    EXPECT_EQ (litNumerals (0.43f, yellow), juce::Array<int> ({ 4 }));
    EXPECT_TRUE (litNumerals (0.45f, yellow).isEmpty()) << "0.05 from both neighbours";

    // With this offset the accent changes from yellow to cyan, so the same position is searched
    // for both colours.
    knob.getProperties().set ("algoNumberOffset", 11);
    EXPECT_EQ (litNumerals (1.0f, cyan), juce::Array<int> ({ 10 }));
    EXPECT_TRUE (litNumerals (1.0f, yellow).isEmpty());
}
