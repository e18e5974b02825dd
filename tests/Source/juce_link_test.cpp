// The framework library links into a program of either build and its text and image code run.
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

TEST (JuceLibrary, ConvertsChineseTextAndDrawsIntoAnImage)
{
    // Twelve bytes, three for each character, so a length of 4 shows that the text was decoded and
    // not counted in bytes.
    const juce::String text = juce::String::fromUTF8 ("\xe4\xb8\x80\xe9\x94\xae\xe5\xae\x89\xe8\xa3\x85");
    EXPECT_EQ (text.length(), 4);
    EXPECT_EQ (text.toStdString(), "\xe4\xb8\x80\xe9\x94\xae\xe5\xae\x89\xe8\xa3\x85");

    juce::Image image (juce::Image::ARGB, 8, 8, true);
    {
        juce::Graphics g (image);
        // The colour is fully opaque, so neither premultiplied alpha nor the lossless PNG round
        // trip may change it, and the pixels can be compared exactly.
        g.fillAll (juce::Colour (0xff2080c0));
    }
    EXPECT_EQ (image.getPixelAt (3, 3).getARGB(), 0xff2080c0u);

    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));
    const juce::Image decoded = juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getPixelAt (5, 5).getARGB(), 0xff2080c0u);
}
