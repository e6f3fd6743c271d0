// CQxSingleDocTemplate: the single-document template of the main window
// (resource 128). It makes the one document and the main frame for it;
// the frame builds its own panes, the depot view among them. The
// document lives as long as the frame: when the frame is destroyed the
// document goes too.
#pragma once

#include <wx/frame.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "CQuorlDoc.h"

class CQxSingleDocTemplate
{
public:
    using DocumentFactory = std::function<std::unique_ptr<CQuorlDoc>()>;
    using FrameFactory = std::function<wxFrame*(CQuorlDoc&)>;

    CQxSingleDocTemplate(uint32_t resourceId, DocumentFactory newDocument, FrameFactory newFrame);
    ~CQxSingleDocTemplate();
    CQxSingleDocTemplate(const CQxSingleDocTemplate&) = delete;
    CQxSingleDocTemplate& operator=(const CQxSingleDocTemplate&) = delete;

    // The framework's new-file step. Without a document: a new document,
    // started, and its frame; null when the document refuses or no frame
    // comes, and nothing is kept. With one (single document): the same
    // document started afresh in its frame; null when it refuses, and
    // both stay.
    wxFrame* OpenNew();

    uint32_t GetResourceId() const { return m_ResourceId; }
    CQuorlDoc* GetDocument() const { return m_pDocument.get(); }
    wxFrame* GetFrame() const { return m_pFrame; }

private:
    void OnFrameDestroy(wxWindowDestroyEvent& event);

    uint32_t m_ResourceId;
    DocumentFactory m_NewDocument;
    FrameFactory m_NewFrame;
    std::unique_ptr<CQuorlDoc> m_pDocument;
    wxFrame* m_pFrame = nullptr;
};
