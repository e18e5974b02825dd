#include "cjkfont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
// One font file read with FreeType. The framework's own FreeType typefaces, even one made from
// bytes in memory, first list every installed font (opening each file), which took a third of the
// time to the window's first paint; the window only ever draws with this one font. Glyph shapes,
// metrics and kerning are taken exactly as the framework takes them, so text looks the same.
class FontFileTypeface : public juce::CustomTypeface
{
public:
    // The face of the file at the index (a font collection holds several).
    static juce::Typeface::Ptr open (const juce::File& file, int index)
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType (&library) != 0)
            return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Face (library, file.getFullPathName().toRawUTF8(), index, &face) != 0 || face->ascender == face->descender)
        {
            if (face != nullptr)
                FT_Done_Face (face);
            FT_Done_FreeType (library);
            return nullptr;
        }
        return new FontFileTypeface (library, face);
    }

    ~FontFileTypeface() override
    {
        // The face goes first, because closing the library also destroys the faces still open in
        // it.
        FT_Done_Face (face_);
        FT_Done_FreeType (library_);
    }

    bool loadGlyphIfPossible (juce::juce_wchar character) override
    {
        const FT_UInt glyphIndex = FT_Get_Char_Index (face_, static_cast<FT_ULong> (character));
        if (FT_Load_Glyph (face_, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
            || face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        const float scale = 1.0f / static_cast<float> (face_->ascender - face_->descender);
        juce::Path shape;
        if (! _outlineToPath (face_->glyph->outline, scale, shape))
            return false;
        addGlyph (character, shape, static_cast<float> (face_->glyph->metrics.horiAdvance) * scale);
        if ((face_->face_flags & FT_FACE_FLAG_KERNING) != 0)
            _addKerningWithEveryCharacter (character, glyphIndex);
        return true;
    }

private:
    FontFileTypeface (FT_Library library, FT_Face face) : library_ (library), face_ (face)
    {
        setCharacteristics (face->family_name, face->style_name,
                            static_cast<float> (face->ascender) / static_cast<float> (face->ascender - face->descender), L' ');
    }

    // A glyph's outline as a path, y pointing down: on-curve points joined by lines, conic
    // (quadratic) controls with implied on-curve points between two of them, cubic control pairs.
    static bool _outlineToPath (const FT_Outline& outline, float scale, juce::Path& shape)
    {
        const auto point = [&] (int i) {
            return juce::Point<float> (scale * static_cast<float> (outline.points[i].x), -scale * static_cast<float> (outline.points[i].y));
        };
        const auto tag = [&] (int i) { return FT_CURVE_TAG (outline.tags[i]); };
        for (int c = 0; c < outline.n_contours; ++c)
        {
            const int start = c == 0 ? 0 : outline.contours[c - 1] + 1;
            const int end = outline.contours[c];
            for (int p = start; p <= end; ++p)
            {
                const juce::Point<float> here = point (p);
                if (p == start)
                {
                    juce::Point<float> first = here;
                    if (tag (p) == FT_CURVE_TAG_CONIC)
                    {
                        first = point (end);
                        if (tag (end) != FT_CURVE_TAG_ON)
                            first = { (here.x + first.x) * 0.5f, (here.y + first.y) * 0.5f };
                    }
                    shape.startNewSubPath (first);
                }

                if (tag (p) == FT_CURVE_TAG_ON)
                {
                    if (p != start)
                        shape.lineTo (here);
                }
                else if (tag (p) == FT_CURVE_TAG_CONIC)
                {
                    const int next = p == end ? start : p + 1;
                    juce::Point<float> to = point (next);
                    if (tag (next) == FT_CURVE_TAG_CONIC)
                        to = { (here.x + to.x) * 0.5f, (here.y + to.y) * 0.5f };
                    else
                        ++p;
                    shape.quadraticTo (here, to);
                }
                else if (tag (p) == FT_CURVE_TAG_CUBIC)
                {
                    const int next1 = p + 1;
                    const int next2 = p == end - 1 ? start : p + 2;
                    if (p >= end || tag (next1) != FT_CURVE_TAG_CUBIC || tag (next2) != FT_CURVE_TAG_ON)
                        return false;
                    shape.cubicTo (here, point (next1), point (next2));
                    p += 2;
                }
            }
            shape.closeSubPath();
        }
        return true;
    }

    void _addKerningWithEveryCharacter (juce::juce_wchar character, FT_UInt glyphIndex)
    {
        const float height = static_cast<float> (face_->ascender - face_->descender);
        FT_UInt rightGlyph = 0;
        FT_ULong right = FT_Get_First_Char (face_, &rightGlyph);
        while (rightGlyph != 0)
        {
            FT_Vector kerning;
            if (FT_Get_Kerning (face_, glyphIndex, rightGlyph, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
                addKerningPair (character, static_cast<juce::juce_wchar> (right), static_cast<float> (kerning.x) / height);
            right = FT_Get_Next_Char (face_, right, &rightGlyph);
        }
    }

    FT_Library library_;
    FT_Face face_;
};

// A face of a font file: its index in the file, which in a collection (.ttc) is rarely the first.
struct FontFace
{
    juce::File file;
    int index = 0;
};

// The face of the best installed font for Simplified Chinese, as fontconfig chooses it.
FontFace chineseFontFace()
{
    FontFace face;
    if (FcInit() == FcFalse)
        return face;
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
        {
            face.file = juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (path)));
            if (FcPatternGetInteger (match, FC_INDEX, 0, &face.index) != FcResultMatch)
                face.index = 0;
        }
        FcPatternDestroy (match);
    }
    FcPatternDestroy (pattern);
    return face;
}
} // namespace

juce::Typeface::Ptr cjkTypefaceFor (const juce::Font&)
{
    static const juce::Typeface::Ptr typeface = []() -> juce::Typeface::Ptr {
        const FontFace face = chineseFontFace();
        return face.file.existsAsFile() ? FontFileTypeface::open (face.file, face.index) : nullptr;
    }();
    return typeface;
}
