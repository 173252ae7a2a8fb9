#pragma once

// What a long piece of work reports while it runs, so that the user sees how far it is and can
// stop it. The platform code that writes files knows nothing of the windows that show progress:
// the caller hands in whatever shows it (the shell's wait window, a test's counter, or nothing).
class IProgress
{
public:
    virtual ~IProgress() = default;
    // The work has max steps.
    virtual void Start(int max) = 0;
    // One more step done; false when the user asked to stop, after which the work ends without
    // leaving anything half-done.
    virtual bool Step() = 0;
    // The work has ended, finished or not.
    virtual void Finish() = 0;
};

// Shows nothing and never stops the work.
class TNoProgress final : public IProgress
{
public:
    void Start(int) override {}
    bool Step() override { return true; }
    void Finish() override {}
};
