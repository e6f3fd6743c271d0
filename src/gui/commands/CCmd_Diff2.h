// CCmd_Diff2: two revisions or files compared. With the quick check it
// only asks the server whether they differ ("diff2 -q"); otherwise it
// brings each side into a local file (a workspace file through where, a
// depot revision through a read-only copy) and starts the diff program.
#pragma once

#include <string>

#include "CQxCommand.h"

class CCmd_Diff2 : public CQxCommand
{
public:
    explicit CCmd_Diff2(CGuiClient* shared = nullptr);

    // A revision of 0 or less stands for none.
    bool Run(const std::wstring& spec1, const std::wstring& spec2, int rev1, int rev2,
             const std::wstring& type1, const std::wstring& type2, bool local1, bool local2,
             bool quickCheck);
    const std::wstring& GetOutput() const { return m_Output; }
    // The quick check's lines collected (m_Collect), in UTF-8 whatever
    // the server's character set, each ended by a line feed: kept in the
    // bytes they came in, as a large folder compare sends many.
    const std::string& GetCollected() const { return m_Collected; }
    std::string TakeCollected() { return std::move(m_Collected); }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;
    void OnOutputInfoBytes(char level, const StrPtr& match, const StrPtr& display) override;
    bool HandleSpecificError(const std::wstring& match, const std::wstring& display) override;
    void BeforeRun(bool* done) override;
    bool IsQueueable() override { return true; }

    bool m_Collect = false; // quick-check lines into the collected text

private:
    struct Side
    {
        std::wstring spec, type, local;
        int rev = 0;
        bool isLocal = false, text = false, unicode = false, utf16 = false;
    };
    // False (the command fatal) when the side cannot be had.
    bool Prepare(Side& side);
    bool Collects(char level) const { return m_QuickCheck && m_Collect && level == '0'; }

    Side m_Sides[2];
    bool m_QuickCheck = false;
    std::wstring m_Output;
    std::string m_Collected;
};
