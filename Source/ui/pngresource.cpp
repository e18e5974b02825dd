/*
 * Looks up a resource of the executable and decodes it from its bytes in memory.
 */
#include "pngresource.h"

#include "productfacts.h"
#include "resources.h"

juce::Image loadPngResource (int id)
{
    const auto data = loadResource (product::kImageResourceType, id);
    if (! data)
        return {};
    return juce::ImageFileFormat::loadFrom (data->bytes.get(), data->size);
}
