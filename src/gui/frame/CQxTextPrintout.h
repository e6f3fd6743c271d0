// CQxTextPrintout: a plain text printed in a fixed-pitch font between the
// page-setup margins, paged by CQxTextPagination. One logical unit is a
// hundredth of an inch from the paper's corner.
#pragma once

#include "CQxTextPagination.h"

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/print.h>

#include <vector>

class CQxTextPrintout : public wxPrintout
{
public:
    // Margins in millimetres: left and top, right and bottom.
    CQxTextPrintout(const wxString& title, const std::wstring& text, wxPoint marginTopLeft,
                    wxPoint marginBottomRight, const wxFont& font);

    // The text area in hundredths of an inch on a page of the given size
    // (also in hundredths of an inch); margins in millimetres.
    static wxRect TextArea(int pageWidth, int pageHeight, wxPoint marginTopLeft,
                           wxPoint marginBottomRight);

    void OnPreparePrinting() override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnPrintPage(int page) override;

    int PageCount() const { return static_cast<int>(m_Pages.size()); }
    // Rows of text a page holds (known once printing is prepared).
    int RowsPerPage() const { return m_nRowsPerPage; }

private:
    // Hundredths of an inch on the DC; the page size in those units.
    wxSize MapToHundredths();

    std::wstring m_Text;
    wxPoint m_MarginTopLeft;
    wxPoint m_MarginBottomRight;
    wxFont m_Font;
    wxRect m_Area;
    std::vector<CQxTextPage> m_Pages;
    int m_nRowsPerPage = 0;
};
