// IntArray: counters that grow on demand; a new counter is 0.
#pragma once

class IntArray
{
public:
    IntArray() = default;
    IntArray(const IntArray&) = delete;
    IntArray& operator=(const IntArray&) = delete;
    ~IntArray() { delete[] counts; }

    // Counter i (from 0), growing the array to take it.
    int& operator[](int i);
    int Size() const { return size; }

private:
    int size = 0;
    int* counts = nullptr;
};
