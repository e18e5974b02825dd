#pragma once

// Linux: the executable's resource table, generated for each program when it is linked
// (cmake/resources.cmake): type, id and the bytes embedded in the program.
struct TwEmbeddedResource
{
    const wchar_t* type;
    int id;
    const unsigned char* begin;
    const unsigned char* end;
};

extern const TwEmbeddedResource twEmbeddedResources[];
extern const int twEmbeddedResourceCount;
