// CQxSettingText: one text value of the settings store. The store's
// members are read directly by their users, on worker threads too (the
// command layer reads "TempFiles" while the preferences may change it),
// so a text hands out copies under its own lock.
#pragma once

#include <mutex>
#include <string>

class CQxSettingText
{
public:
    CQxSettingText() = default;
    CQxSettingText(const CQxSettingText&) = delete;
    CQxSettingText& operator=(const CQxSettingText&) = delete;

    std::wstring Get() const
    {
        std::lock_guard<std::mutex> hold(lock);
        return text;
    }
    operator std::wstring() const { return Get(); }
    bool IsEmpty() const
    {
        std::lock_guard<std::mutex> hold(lock);
        return text.empty();
    }

    // Only the store changes its values (through their setters).
    void Set(const std::wstring& value)
    {
        std::lock_guard<std::mutex> hold(lock);
        text = value;
    }

private:
    mutable std::mutex lock;
    std::wstring text;
};
