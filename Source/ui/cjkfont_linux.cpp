#include "cjkfont.h"

#include <fontconfig/fontconfig.h>

namespace
{
// The file of the best installed font for Simplified Chinese, as fontconfig chooses it.
juce::File chineseFontFile()
{
    juce::File file;
    if (FcInit() == FcFalse)
        return file;
    FcPattern* pattern = FcNameParse (reinterpret_cast<const FcChar8*> ("sans-serif:lang=zh-cn"));
    FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch (nullptr, pattern, &result))
    {
        FcChar8* path = nullptr;
        FcLangSet* languages = nullptr;
        const bool hasChinese = FcPatternGetLangSet (match, FC_LANG, 0, &languages) == FcResultMatch
                                && FcLangSetHasLang (languages, reinterpret_cast<const FcChar8*> ("zh-cn")) == FcLangEqual;
        if (hasChinese && FcPatternGetString (match, FC_FILE, 0, &path) == FcResultMatch)
            file = juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (path)));
        FcPatternDestroy (match);
    }
    FcPatternDestroy (pattern);
    return file;
}
} // namespace

juce::Typeface::Ptr cjkTypefaceFor (const juce::Font&)
{
    static const juce::Typeface::Ptr typeface = [] () -> juce::Typeface::Ptr {
        juce::MemoryBlock bytes;
        if (! chineseFontFile().loadFileAsData (bytes) || bytes.isEmpty())
            return nullptr;
        return juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
    }();
    return typeface;
}
