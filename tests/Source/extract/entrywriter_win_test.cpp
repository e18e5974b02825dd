/*
 * Runs writeEntryFile on a file that a second thread's handle keeps locked for a set time, and
 * checks its result and then the file's content or the log.
 */
#include "entrywriter.h"

#include "testsupport.h"
#include "twstring.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <windows.h>

using testsupport::TempDir;

// A file another program has open without sharing anything (a virus scanner reading it): it can
// be neither written nor moved aside until that program lets go.
TEST (EntryWriter, AFileHeldForAMomentIsWaitedForAndOneHeldLongerFailsWithItsCodeInTheLog)
{
    TempDir folder;
    const std::wstring path = folder / L"held.dat";
    const std::string bytes = "the entry's bytes";
    const size_t size = bytes.size();
    const auto* data = reinterpret_cast<const uint8_t*> (bytes.data());

    // The two times bracket how long the writer keeps trying: past 1.5 seconds, but giving up
    // before 12.
    const struct
    {
        int heldMs;
        bool written;
    } cases[] = { { 1500, true }, { 12000, false } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (testsupport::writeFile (path, "earlier"));
        // A share mode of 0 makes another open for writing fail with a sharing violation, code 32,
        // which the log check expects.
        const HANDLE held = CreateFileW (path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE (held, INVALID_HANDLE_VALUE);
        std::thread releaser ([held, ms = c.heldMs] {
            std::this_thread::sleep_for (std::chrono::milliseconds (ms));
            CloseHandle (held);
        });
        EXPECT_EQ (writeEntryFile (false, data, &size, path), c.written) << c.heldMs;
        if (c.written)
            EXPECT_EQ (testsupport::readFile (path), bytes);
        else
            EXPECT_TRUE (testsupport::logMentions ({ "entry not written: " + toUtf8 (path), ", last error is 32" }, 10000));
        // The handle must be closed before the next case rewrites the same path. An ASSERT
        // returning before this join would destroy a joinable thread and end the program.
        releaser.join();
    }
}
