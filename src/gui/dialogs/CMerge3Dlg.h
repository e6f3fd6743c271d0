// CMerge3Dlg: the resolve of a file with a base (template 205): the
// merge's chunk counts and whether its result still holds conflicts,
// the diffs among base, yours, theirs and the result, the merge
// program, and Accept of yours (5), theirs (4) or the result, which
// decides by fresh digests between merged (2), edited (3), yours and
// theirs. Every other way out, and a file whose digest fails, leaves
// skip.
//
// User-interface thread only.
#pragma once

#include "CMergeDlgBase.h"

#include <string>

class CMerge3Dlg : public CMergeDlgBase
{
public:
    explicit CMerge3Dlg(wxWindow* owner);
    ~CMerge3Dlg() override;
    // Builds the window; false when its template is missing.
    bool Create();

    // Set by the opener before Create: the resolve runs with "-f", with
    // "-t", and the merge program starts at once.
    bool m_bReResolve = false;
    bool m_bTextMerge = false;
    bool m_bRunMergeTool = false;

    // Chunk counts as shown: yours, theirs, both, conflicting.
    int m_Chunks[4] = {};
    const wxString& GetResultStatus() const { return m_ResultStatus; }
    void UpdateMergeStatus();
    void OnRunMergeTool();

protected:
    void ApplySide() override;
    void OnAccept() override;
    void OnDiffMenu() override;
    void OnDiffButton() override;
    void OnResultOpened() override { UpdateMergeStatus(); }

private:
    void AcceptMerged();
    // The digest of a merge file; false (the error's text in error) when
    // it cannot be read or the worker stopped waiting.
    bool Digest(MergeFile file, std::wstring& digest, std::wstring& error) const;
    bool MayAcceptResult() const;
    void RunMergeTool();
    void OnMenuItem(wxCommandEvent& event);

    wxString m_ResultStatus;
    std::wstring m_OpeningDigest;
};
