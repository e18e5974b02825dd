#include "cjkfont.h"

#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"

#include <gtest/gtest.h>

using testsupport::join;

// The window's typeface is the face fontconfig chooses for Simplified Chinese, wherever it stands
// in its font file: here the second face of a collection whose first is a Latin font without
// Chinese glyphs. fontconfig sees only this collection, its cache in the scratch folder.
TEST (CjkFont, TheChineseFaceOfAFontCollectionIsTheOneUsed)
{
    const testsupport::TempDir scratch;
    const std::wstring fonts = join (scratch.path(), L"fonts");
    ensureDirectory (fonts);
    const std::wstring collection = join (join (testsupport::programFolder(), L"fixtures"), L"latin-then-chinese.ttc");
    ASSERT_TRUE (testsupport::copyFile (collection, join (fonts, L"latin-then-chinese.ttc")));
    const std::wstring config = join (scratch.path(), L"fonts.conf");
    ASSERT_TRUE (testsupport::writeFile (config, "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + toUtf8 (fonts) + "</dir><cachedir>"
                                                     + toUtf8 (join (scratch.path(), L"cache")) + "</cachedir></fontconfig>\n"));
    testsupport::setEnvironment ("FONTCONFIG_FILE", config);

    const juce::Typeface::Ptr typeface = cjkTypefaceFor (juce::Font());
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "WenQuanYi Micro Hei");
    juce::Path shape;
    EXPECT_TRUE (typeface->getOutlineForGlyph (0x5B89, shape)); // 安
    EXPECT_FALSE (shape.isEmpty());
}
