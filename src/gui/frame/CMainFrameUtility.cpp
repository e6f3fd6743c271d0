// CMainFrame's printing and utility commands.
#include "CMainFrame.h"

#include "CQxListFilters.h"
#include "CQxTextPrintout.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "ResourceModule.h"

#include <wx/print.h>

#include <cstdlib>

wxFont CMainFrame::PrintFont() const
{
    CQxSettings& settings = m_Shared.settings;
    const int size = std::abs(settings.m_DialogFontSize.load());
    wxFont font(wxFontInfo(size > 0 ? size : 10).Family(wxFONTFAMILY_TELETYPE));
    const std::wstring face = settings.m_DialogFontFace.Get();
    if (!face.empty())
    {
        wxFont named = font;
        // Only a fixed-pitch face keeps the columns of the text.
        if (named.SetFaceName(wxString(face.substr(0, 31))) && named.IsFixedWidth()) font = named;
    }
    font.SetWeight(wxFontWeight(settings.m_DialogFontWeight.load() > 0
                                    ? settings.m_DialogFontWeight.load()
                                    : wxFONTWEIGHT_NORMAL));
    font.SetStyle(settings.m_DialogFontItalic.load() ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    return font;
}

bool CMainFrame::PrintText(const wxString& text, const wxString& title)
{
    wxPrintDialogData data(m_PageSetup.GetPrintData());
    data.EnableSelection(false);
    data.EnablePageNumbers(false);
    data.EnablePrintToFile(false);
    wxPrinter printer(&data);
    CQxTextPrintout printout(title, text.ToStdWstring(), m_PageSetup.GetMarginTopLeft(),
                             m_PageSetup.GetMarginBottomRight(), PrintFont());
    if (printer.Print(nullptr, &printout, true))
    {
        m_PageSetup.SetPrintData(printer.GetPrintDialogData().GetPrintData());
        return true;
    }
    if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
        guiplatform::ShowMessageBox(this, guiplatform::LoadStringResource(IDS_PRINT_NOT_STARTED),
                                    GetTitle(), guiplatform::MB_OK | guiplatform::MB_ICONERROR);
    return false;
}

bool CMainFrame::IsBranchFilteredOut(const CQxBranch& branch, const wchar_t* user) const
{
    return CQxListFilters(m_Shared.settings).IsBranchFilteredOut(branch, user);
}

bool CMainFrame::IsClientFilteredOut(const CQxClient& client, const wchar_t* user,
                                     const wchar_t* currentClient,
                                     const wchar_t* defaultClient) const
{
    return CQxListFilters(m_Shared.settings)
        .IsClientFilteredOut(client, user, currentClient, defaultClient);
}

bool CMainFrame::PathMatchesSpecList(const std::wstring& path,
                                     const std::vector<std::wstring>& specs)
{
    return CQxListFilters::PathMatchesSpecList(path, specs);
}
