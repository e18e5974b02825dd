#include "resources.h"

#include "memoryregion.h"
#include "pngresource.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST (Resources, TheEmbeddedPayloadInPlaceAndAsACopy)
{
    const std::string expected = testsupport::readFile (
        testsupport::join (testsupport::join (testsupport::programFolder(), L"fixtures"), L"tree.7z"));
    const auto payload = loadResource (L"BINARY", 102);
    ASSERT_TRUE (payload.has_value());
    ASSERT_EQ (payload->size, expected.size());
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (payload->bytes.get()), payload->size), expected);

    // In place, its pages given back to the system and read again: the same bytes.
    const auto view = viewResource (L"BINARY", 102);
    ASSERT_TRUE (view.has_value());
    ASSERT_EQ (view->size, expected.size());
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ (std::string (reinterpret_cast<const char*> (view->bytes), view->size), expected) << pass;
        releaseFileBackedPages (view->bytes, view->size);
    }
    EXPECT_FALSE (viewResource (L"BINARY", 999).has_value());
}

TEST (Resources, MissingResourcesGiveNothing)
{
    EXPECT_FALSE (loadResource (L"BINARY", 999).has_value());
    // Number 102 exists, but as BINARY, so the type has to match as well.
    EXPECT_FALSE (loadResource (L"PNG", 102).has_value());
    EXPECT_FALSE (loadPngResource (999).isValid());
}

TEST (Resources, TheImagesDecodeAtTheirSizes)
{
    const struct
    {
        int id;
        int width;
        int height;
    } images[] = {
        { 103, 102, 129 },
        { 104, 234, 2 },
        { 105, 234, 2 },
        { 106, 20, 20 },
        { 107, 20, 20 },
        // The same at twice the size, for displays scaled beyond 100 %.
        { 113, 204, 258 },
        { 114, 468, 4 },
        { 115, 468, 4 },
        { 116, 40, 40 },
        { 117, 40, 40 },
    };
    for (const auto& image : images)
    {
        const juce::Image decoded = loadPngResource (image.id);
        ASSERT_TRUE (decoded.isValid()) << image.id;
        EXPECT_EQ (decoded.getWidth(), image.width) << image.id;
        EXPECT_EQ (decoded.getHeight(), image.height) << image.id;
    }
    // The close glyphs: grey and blue crosses on a transparent ground.
    const juce::Image normal = loadPngResource (106);
    const juce::Image over = loadPngResource (107);
    EXPECT_EQ (normal.getPixelAt (0, 0).getAlpha(), 0);
    const juce::Colour grey = normal.getPixelAt (10, 10);
    const juce::Colour blue = over.getPixelAt (10, 10);
    EXPECT_GT (grey.getAlpha(), 128);
    EXPECT_NEAR (grey.getRed(), grey.getBlue(), 3);
    EXPECT_GT (blue.getAlpha(), 128);
    EXPECT_GT (blue.getBlue(), 200);
    EXPECT_LT (blue.getRed(), 60);
}
