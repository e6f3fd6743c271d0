// CCmd_LabelSynch: makes a label point at the given file revisions
// ("labelsync"); its lines are kept in m_StrList, newest first.
#pragma once

#include <string>
#include <vector>

#include "CQxCommand.h"

class CCmd_LabelSynch : public CQxCommand
{
public:
    explicit CCmd_LabelSynch(CGuiClient* shared = nullptr);

    // preview (may be null) asks for "-n"; with no files the label
    // follows the whole workspace. The files go kFilesPerCall per call.
    bool Run(const std::wstring& label, std::vector<std::wstring> files, const void* preview,
             bool remove, bool add);
    bool IsPreview() const { return m_Preview; }

    void OnOutputInfo(char level, const std::wstring& match, const std::wstring& display) override;

private:
    bool m_Preview = false;
};
