#pragma once

// Finding out whether the installed product runs, and asking it to exit, before its files are
// replaced. The product is recognised by two named mutexes it holds while running, and is asked to
// exit through a private message to its tray window (see productfacts.h).

// What the interactive check asks of the user; the application answers with message boxes.
class IProductStopPrompts
{
public:
    // This is 32-bit Windows, where the product cannot run.
    virtual void warnThirtyTwoBitSystem() = 0;
    // The product still runs after it was asked to exit: true to look again, false to give up.
    virtual bool askRetryWhileProductRuns() = 0;

protected:
    ~IProductStopPrompts() = default;
};

// True on 64-bit Windows (always for a 64-bit build).
bool is64BitSystem();

// True only while both of the product's mutexes exist.
bool isProductRunning();

// Posts the exit request to the product's tray window, if there is one, and polls up to three
// times, 500 ms apart, until the product is gone.
void askProductToExit();

// Replaces the wait between two polls (the system's sleep of the given milliseconds), so that a
// test can count the waits; null restores the sleep.
using ProductPollWait = void (*) (int milliseconds);
void setProductPollWait (ProductPollWait wait);

// Interactive start: refuses 32-bit Windows, asks a running product to exit, and offers
// Retry/Cancel while it still runs. True to go on with the install.
bool confirmProductStopped (IProductStopPrompts& prompts);

// Update mode: asks the product to exit without any message. True if it is not running.
bool tryStopProductSilently();
