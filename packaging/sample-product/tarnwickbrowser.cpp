// The sample product's browser, kept in the version folder. The product starts it and ends it;
// it only waits meanwhile, so that the running version can be seen from outside.
#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

int main()
{
    for (;;)
    {
#if defined(_WIN32)
        Sleep (INFINITE);
#else
        pause();
#endif
    }
}
