// Renders the contact sheet of every control; with VELORA_CONTACT_SHEET=path.png it also writes the picture.
#include <gtest/gtest.h>
#include "tools/contact_sheet/ContactSheet.cpp"

TEST (ContactSheet, EveryControlPaintsHeadlessInEachState)
{
    const auto image = contact_sheet::renderAllControls();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), contact_sheet::Sheet::kWidth);
    EXPECT_GT (image.getHeight(), 1000);

    const auto path = juce::SystemStats::getEnvironmentVariable ("VELORA_CONTACT_SHEET", {});
    // With the variable unset the test ends here as passed, having checked only validity and size.
    if (path.isEmpty())
        return;

    juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    // A JUCE file stream opens an existing file at its end, so a leftover picture would stay in
    // front of the new PNG data.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}
