// Holds the product's two named mutexes for the given number of milliseconds, without a tray
// window: a product that runs and cannot be asked to exit. Given a file, it creates that file
// once it holds both mutexes, so that a test waits for exactly that.
#include "twnamedmutex.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main (int argc, char** argv)
{
    TwNamedMutex::Status status {};
    const auto first = TwNamedMutex::create (L"SornetApp-4B7E21C9-58D0-4F3A-9C6E-2D81A0F5B347_acc", status);
    const auto second = TwNamedMutex::create (L"tarnwick_9a3c5e71-2b8d-4e60-b1f4-7c05d2e8a693", status);
    if (first == nullptr || second == nullptr)
        return 1;
    if (argc > 2)
    {
        std::FILE* ready = std::fopen (argv[2], "w");
        if (ready == nullptr)
            return 1;
        std::fclose (ready);
    }
    std::this_thread::sleep_for (std::chrono::milliseconds (argc > 1 ? std::atoi (argv[1]) : 60000));
    return 0;
}
