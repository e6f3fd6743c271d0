// CSpecsPage: the forms (template 118): the fixed-pitch font of the form
// dialogs (face, size in points, style) with a live sample, and the form
// options (the minimised editor, labels above their boxes, the form's own
// layout, the least height of multi-line fields, the description wrap).
// The font's four values and the three texts are stored at every apply;
// the size is stored as the font's height in pixels.
#pragma once

#include "CQxOptionsPage.h"

#include <wx/font.h>

#include <vector>

class CSpecsPage : public CQxOptionsPage
{
public:
    CSpecsPage();

    // a * b / c rounded half away from zero, -1 when c is 0 (as the
    // Windows call that the stored sizes were made with).
    static int MulDiv(int a, int b, int c);
    static int PointsToPixels(int points, int pixelsPerInch);
    static int PixelsToPoints(int pixels, int pixelsPerInch);
    // The sizes every face offers, in points.
    static const std::vector<int>& StandardSizes();
    // The screen's pixels per inch when 0 (tests pin another).
    static inline int s_PixelsPerInch = 0;
    void OnOK() override;

    const wxFont& SampleFont() const { return m_SampleFont; }
    // The sample's height in pixels, weight and italic flag.
    int SampleHeight() const { return m_SampleHeight; }

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool RunLeaveChecks() override;
    void StoreValues() override;

private:
    void FillFaces();
    // The size list for the face, after the face's length check.
    void FillSizeList();
    void OnSizeOrStyle();
    void UpdateSample();
    void OnWrap();

    int m_PixelsPerInch = 96;
    wxFont m_SampleFont;
    wxString m_SampleFace;
    int m_SampleHeight = 0, m_SampleWeight = 400, m_bSampleItalic = 0;
    wxString m_Face, m_Size, m_Style;
    wxString m_MinLines, m_WrapWidth;
    int m_bMinEditDlg = 0, m_bPromptAbove = 0, m_bPreserve = 0, m_bWrap = 0;
};
