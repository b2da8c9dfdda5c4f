#pragma once
// Shows the wait cursor for the lifetime of the guard. GUI thread only.

class WaitCursor
{
public:
    // processEvents: let the cursor show before the caller starts its work.
    explicit WaitCursor(bool processEvents = false);
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    // Ends the wait cursor before the guard goes out of scope.
    void restore();

private:
    bool m_active = false;
};
