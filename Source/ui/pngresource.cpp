#include "pngresource.h"

#include "resources.h"

juce::Image loadPngResource (int id)
{
    const auto data = loadResource (L"PNG", id);
    if (! data)
        return {};
    return juce::ImageFileFormat::loadFrom (data->bytes.get(), data->size);
}
