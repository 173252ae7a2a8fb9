#pragma once

// The wait cursor for the life of the object (nests; does nothing without a GUI application).
class TBusyCursor
{
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    bool fSet = false;
};
