#include "CQuorlDoc.h"

wxIMPLEMENT_DYNAMIC_CLASS(CQuorlDoc, wxDocument);

bool CQuorlDoc::OnNewDocument()
{
    // The base names the document through its template's manager; the
    // main window's document has neither and stays unnamed.
    if (!GetDocumentManager())
    {
        Modify(false);
        SetDocumentSaved(false);
        return true;
    }
    return wxDocument::OnNewDocument();
}
