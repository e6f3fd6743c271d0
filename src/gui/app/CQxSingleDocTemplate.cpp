/*
 * Keeps one document with its frame, making both on the first OpenNew and renewing the document in
 * place on later calls. When the frame is destroyed both are dropped, so the next OpenNew starts
 * afresh.
 */
#include "CQxSingleDocTemplate.h"

CQxSingleDocTemplate::CQxSingleDocTemplate(uint32_t resourceId, DocumentFactory newDocument,
                                           FrameFactory newFrame)
    : m_ResourceId(resourceId), m_NewDocument(std::move(newDocument)),
      m_NewFrame(std::move(newFrame))
{
}

CQxSingleDocTemplate::~CQxSingleDocTemplate()
{
    // The frame can outlive the template and would otherwise call into a deleted object.
    if (m_pFrame) m_pFrame->Unbind(wxEVT_DESTROY, &CQxSingleDocTemplate::OnFrameDestroy, this);
}

wxFrame* CQxSingleDocTemplate::OpenNew()
{
    if (m_pDocument) return m_pDocument->OnNewDocument() ? m_pFrame : nullptr;
    std::unique_ptr<CQuorlDoc> document = m_NewDocument ? m_NewDocument() : nullptr;
    if (!document || !document->OnNewDocument()) return nullptr;
    wxFrame* frame = m_NewFrame ? m_NewFrame(*document) : nullptr;
    if (!frame) return nullptr;
    // Stored only once both exist; an earlier failure frees the document and leaves the template
    // empty.
    m_pDocument = std::move(document);
    m_pFrame = frame;
    frame->Bind(wxEVT_DESTROY, &CQxSingleDocTemplate::OnFrameDestroy, this);
    return frame;
}

void CQxSingleDocTemplate::OnFrameDestroy(wxWindowDestroyEvent& event)
{
    // Lets other handlers see the event as well.
    event.Skip();
    // Children's destroy events pass here too.
    if (event.GetEventObject() != m_pFrame) return;
    m_pFrame = nullptr;
    m_pDocument.reset();
}
