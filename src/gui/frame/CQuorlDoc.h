// CQuorlDoc: the main window's document. The program keeps its data in
// the panes and the settings store; the document holds nothing, reads
// and writes nothing.
#pragma once

#include <wx/docview.h>

class CQuorlDoc : public wxDocument
{
public:
    bool OnNewDocument() override;
    // Serialising: nothing in either direction.
    std::ostream& SaveObject(std::ostream& stream) override { return stream; }
    std::istream& LoadObject(std::istream& stream) override { return stream; }

private:
    wxDECLARE_DYNAMIC_CLASS(CQuorlDoc);
};
