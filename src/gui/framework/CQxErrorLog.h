// CQxErrorLog: the status pane's error log, "Qrlerr%02x.txt" in the
// temporary-files folder: UTF-16LE with a byte-order mark, one line per
// logged row, created anew at every start and kept open while the
// program runs.
//
// Of the names 00 to ff the first one is taken that is a regular file
// (or none yet), is not a symbolic link (never followed) and that no
// other instance holds: each instance keeps an exclusive lock on its
// log, and only the lock's holder truncates it. No window code here.
#pragma once

#include <string>

class CQxErrorLog
{
public:
    CQxErrorLog() = default;
    ~CQxErrorLog();
    CQxErrorLog(const CQxErrorLog&) = delete;
    CQxErrorLog& operator=(const CQxErrorLog&) = delete;

    // Creates the folder (one level; a failure is ignored) and takes the
    // first free name. False when none of the 256 could be had; the path
    // then names the last one tried.
    bool Open(const std::wstring& folder);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::wstring& GetPath() const { return m_strPath; }

    // Appends the text's UTF-16 characters at the end; false when it
    // could not be written.
    bool Write(const std::wstring& text);
    // The whole log after its byte-order mark; the next write still goes
    // to the end.
    std::wstring ReadAll() const;

    // The name of log number n in folder.
    static std::wstring LogName(const std::wstring& folder, int n);

private:
    int m_fd = -1;
    std::wstring m_strPath;
};
