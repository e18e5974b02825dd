/*
 * Rebuilds the argument list from the bytes of /proc/self/cmdline, where a zero byte ends each
 * argument.
 */
#include "commandline.h"

#include "twstring.h"

#include <fstream>
#include <iterator>

std::vector<std::wstring> commandLineArguments()
{
    std::ifstream in ("/proc/self/cmdline", std::ios::binary);
    const std::string all ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    std::vector<std::wstring> arguments;
    size_t start = 0;
    while (start < all.size())
    {
        // The bytes "a\0\0b\0" give "a", "" and "b": empty arguments are kept.
        const size_t end = all.find ('\0', start);
        arguments.push_back (utf8ToWide (all.substr (start, end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return arguments;
}
