/*
 * Turns a file's type text into control states and back into the text for a reopen. OnInitDialog
 * parses m_CurrentType into m_Type and limits the choices to the server level. From then on the
 * controls are the source, and the handlers call ReadControls before they act on m_Type.
 * ShowMembers writes m_Type to the controls and ends in UpdateOk, which reads them again, so
 * m_Type and m_Mode must be settled before it runs. m_Saved holds the whole type while only the
 * modifiers are edited.
 */
#include "CFileType.h"

#include "CommandIds.h"
#include "QxFileHelpers.h"
#include "QxMessageBox.h"
#include "QxResourceIds.h"
#include "QxServerLevels.h"
#include "ResourceModule.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/utils.h>

using namespace guiplatform;

namespace
{
// The base types' words and radios, by value.
const char* const kBaseWords[] = {"text",  "binary",  "symlink", "resource",
                                  "apple", "unicode", "utf16"};
// The order must match kBaseWords: ReadControls stores a radio's position here as the base, and
// Compose picks the word by that number. Position 4, for example, is both IDC_FILE_TYPE_APPLE and
// "apple".
const uint32_t kBaseRadios[] = {IDC_FILE_TYPE_TEXT,     IDC_FILE_TYPE_BINARY, IDC_FILE_TYPE_SYMLINK,
                                IDC_FILE_TYPE_RESOURCE, IDC_FILE_TYPE_APPLE,  IDC_FILE_TYPE_UNICODE,
                                IDC_FILE_TYPE_UTF16};
constexpr int kBaseBinary = 1;
constexpr int kBaseUnicode = 5;
constexpr int kBaseUtf16 = 6;
const uint32_t kStorageRadios[] = {IDC_FILE_TYPE_STORE_DEFAULT, IDC_FILE_TYPE_STORE_COMPRESSED,
                                   IDC_FILE_TYPE_STORE_DELTAS, IDC_FILE_TYPE_STORE_FULL};
const char* const kStorageTexts[] = {"", "+C", "+D", "+F"};
// The check boxes in flag order, and their letters.
const uint32_t kFlagBoxes[CFileType::kFlags] = {IDC_FILE_TYPE_X, IDC_FILE_TYPE_W, IDC_FILE_TYPE_K,
                                                IDC_FILE_TYPE_O, IDC_FILE_TYPE_M, IDC_FILE_TYPE_L,
                                                IDC_FILE_TYPE_S};
const char kFlagLetters[CFileType::kFlags] = {'x', 'w', 'k', 'o', 'm', 'l', 'S'};
// The stored-revision counts a newer server takes after "+S".
const int kStoredCounts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 32, 64, 128, 256, 512};

template <class T> T* Control(wxWindow* dialog, uint32_t id)
{
    return dynamic_cast<T*>(dialog->FindWindow(CommandIds::ToWx(id)));
}
} // namespace

// Writes the base word, then one plus sign followed by the storage letter and the flag letters.
// Binary with storage 2 and w gives "binary+Dw"; no base with w alone gives "+w". With neither a
// base nor a modifier the text is empty, which UpdateOk and OnOK take as nothing to do.
wxString CFileType::Compose(const Type& type, int level)
{
    wxString text = type.base >= 0 && type.base < int(std::size(kBaseWords))
                        ? wxString(kBaseWords[type.base])
                        : wxString();
    const size_t baseLength = text.length();
    // Storage 1 adds nothing to binary and storage 2 nothing to text, so text with storage 2 and x
    // becomes "text+x". Storage 3 is written whatever the base.
    const bool text0 = type.base == 0;
    if ((type.storage == 1 && type.base != kBaseBinary) || (type.storage == 2 && !text0) ||
        type.storage == 3)
        text += kStorageTexts[type.storage];
    auto letter = [&](int flag)
    {
        // The length equals the base word's only while no modifier is written, so the plus sign
        // goes in once, here or with the storage text.
        if (text.length() == baseLength) text += '+';
        text += kFlagLetters[flag];
    };
    const bool modTime = level >= kLevelModTimeModifier;
    if (type.flags[kFlagX]) letter(kFlagX);
    if (type.flags[kFlagW]) letter(kFlagW);
    // The o stands in for k: with both flags set only o is written. Below kLevelModTimeModifier
    // the o is passed over, and k is written if its own flag is set.
    if (type.flags[kFlagO] && modTime)
        letter(kFlagO);
    else if (type.flags[kFlagK])
        letter(kFlagK);
    if (type.flags[kFlagM] && modTime) letter(kFlagM);
    if (type.flags[kFlagL] && level >= kLevelUnicodeType) letter(kFlagL);
    if (type.flags[kFlagS])
    {
        letter(kFlagS);
        // Below kLevelUtf16Type the S stands without a count; from that level on, 16 revisions
        // give "S16" and a single one "S1".
        if (level >= kLevelUtf16Type) text += wxString::Format("%d", type.storedRevisions);
    }
    return text;
}

CFileType::CFileType(wxWindow* owner) : m_pOwner(owner) {}

int CFileType::DoModal()
{
    if (!OnInitDialog()) return IDCANCEL;
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CFileType::OnInitDialog()
{
    CQxFileTypeParts parts;
    parts.keptRevs = m_Type.storedRevisions;
    ParseFileTypeText(m_CurrentType.ToStdWstring(), parts);
    m_Type.base = parts.base;
    m_Type.storage = parts.storage;
    m_Type.flags[kFlagK] = parts.keywords != 0;
    m_Type.flags[kFlagW] = parts.writable != 0;
    m_Type.flags[kFlagX] = parts.executable != 0;
    m_Type.flags[kFlagO] = parts.oldKeywords != 0;
    m_Type.flags[kFlagM] = parts.modTime != 0;
    m_Type.flags[kFlagL] = parts.exclusive != 0;
    m_Type.flags[kFlagS] = parts.headOnly != 0;
    if (parts.keptRevs > 0) m_Type.storedRevisions = parts.keptRevs;
    if (parts.unknownModifier)
    {
        const int lt = m_CurrentType.Find('<', true);
        ShowAppMessageBox(m_pOwner,
                          FormatStringResource(
                              IDS_FILE_TYPE_UNKNOWN_MODIFIER,
                              {lt == wxNOT_FOUND ? m_CurrentType : m_CurrentType.Left(size_t(lt))}),
                          MB_ICONWARNING);
    }
    if (!LoadDialogResource(this, m_pOwner, IDD_FILE_TYPE)) return false;
    auto* counts = Control<wxChoice>(this, IDC_FILE_TYPE_STORED_COUNT);
    if (!counts) return false;
    const int level = QxServerLevel();
    for (int n : kStoredCounts)
    {
        // The counts ascend from 1, so an older server is offered 1 alone. Each row carries its
        // number as client data, which ReadControls and UpdateRevisionList use instead of the
        // padded label.
        if (n > 1 && level < kLevelUtf16Type) break;
        counts->Append(wxString::Format(" %3d", n), reinterpret_cast<void*>(intptr_t(n)));
    }
    counts->SetSelection(0);
    if (wxWindow* w = FindWindow(CommandIds::ToWx(IDC_FILE_TYPE_UTF16)))
        w->Enable(level >= kLevelUtf16Type);
    if (level < kLevelUnicodeType)
        for (uint32_t id : {IDC_FILE_TYPE_UNICODE, IDC_FILE_TYPE_L})
            if (wxWindow* w = FindWindow(CommandIds::ToWx(id))) w->Disable();
    if (level < kLevelModTimeModifier)
    {
        if (wxWindow* w = FindWindow(CommandIds::ToWx(IDC_FILE_TYPE_M))) w->Disable();
        if (m_Type.flags[kFlagK]) m_Type.flags[kFlagO] = true;
    }
    m_Saved = m_Type;
    ShowMembers();
    // ShowMembers has to run first: the ReadControls in SetMode then finds the parsed values in
    // the controls, and m_Saved gets the whole type for a later switch to mode 0.
    if (m_Mode == 1) SetMode(1);
    if (auto* radio = Control<wxRadioButton>(this, m_Mode == 1 ? IDC_FILE_TYPE_MODIFIERS_ONLY
                                                               : IDC_FILE_TYPE_WHOLE))
        radio->SetValue(true);

    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetMode(0); },
        CommandIds::ToWx(IDC_FILE_TYPE_WHOLE));
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetMode(1); },
        CommandIds::ToWx(IDC_FILE_TYPE_MODIFIERS_ONLY));
    for (uint32_t id : kBaseRadios)
        Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateOk(); }, CommandIds::ToWx(id));
    for (uint32_t id : kStorageRadios)
        Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateOk(); }, CommandIds::ToWx(id));
    for (int flag = 0; flag < kFlags; ++flag)
        Bind(
            wxEVT_CHECKBOX, [this, flag](wxCommandEvent&) { OnFlag(flag); },
            CommandIds::ToWx(kFlagBoxes[flag]));
    counts->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateOk(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Fit();
    CentreOnParent();
    return true;
}

void CFileType::ReadControls()
{
    // In mode 1 the base radios still show the earlier choice, and reading them would bring back
    // the base that SetMode has cleared.
    if (m_Mode == 0)
        for (size_t i = 0; i < std::size(kBaseRadios); ++i)
            if (auto* r = Control<wxRadioButton>(this, kBaseRadios[i]); r && r->GetValue())
                m_Type.base = int(i);
    for (size_t i = 0; i < std::size(kStorageRadios); ++i)
        if (auto* r = Control<wxRadioButton>(this, kStorageRadios[i]); r && r->GetValue())
            m_Type.storage = int(i);
    for (int flag = 0; flag < kFlags; ++flag)
        if (auto* box = Control<wxCheckBox>(this, kFlagBoxes[flag]))
            m_Type.flags[flag] = box->GetValue();
    if (auto* counts = Control<wxChoice>(this, IDC_FILE_TYPE_STORED_COUNT);
        counts && counts->GetSelection() != wxNOT_FOUND)
        m_Type.storedRevisions = int(
            reinterpret_cast<intptr_t>(counts->GetClientData(unsigned(counts->GetSelection()))));
}

void CFileType::ShowMembers()
{
    if (m_Type.base >= 0 && m_Type.base < int(std::size(kBaseRadios)))
        if (auto* r = Control<wxRadioButton>(this, kBaseRadios[m_Type.base])) r->SetValue(true);
    const int storage = std::max(0, m_Type.storage);
    if (storage < int(std::size(kStorageRadios)))
        if (auto* r = Control<wxRadioButton>(this, kStorageRadios[storage])) r->SetValue(true);
    for (int flag = 0; flag < kFlags; ++flag)
        if (auto* box = Control<wxCheckBox>(this, kFlagBoxes[flag]))
            box->SetValue(m_Type.flags[flag]);
    UpdateRevisionList();
    // Comes last because it reads the controls back into m_Type; a control not yet set would
    // overwrite its member.
    UpdateOk();
}

void CFileType::UpdateRevisionList()
{
    auto* counts = Control<wxChoice>(this, IDC_FILE_TYPE_STORED_COUNT);
    if (!counts) return;
    counts->SetSelection(0);
    const int level = QxServerLevel();
    if (level >= kLevelUtf16Type)
        for (unsigned i = 0; i < counts->GetCount(); ++i)
            if (int(reinterpret_cast<intptr_t>(counts->GetClientData(i))) == m_Type.storedRevisions)
                counts->SetSelection(int(i));
    counts->Enable(m_Type.flags[kFlagS] && level >= kLevelUtf16Type);
}

// ReadControls runs under the old mode, so leaving mode 0 still picks up the base. m_Mode must
// change before ShowMembers, whose UpdateOk would otherwise read the base radios again. Going to
// mode 1 keeps just the stored-revision count; going back to mode 0 drops what was set in mode 1
// and restores m_Saved.
void CFileType::SetMode(int mode)
{
    ReadControls();
    const int level = QxServerLevel();
    if (mode == 1)
    {
        m_Saved = m_Type;
        m_Type = Type();
        m_Type.storedRevisions = m_Saved.storedRevisions;
    }
    else
        m_Type = m_Saved;
    m_Mode = mode;
    if (wxWindow* w = FindWindow(CommandIds::ToWx(IDC_FILE_TYPE_BASE_LABEL))) w->Enable(mode == 0);
    for (size_t i = 0; i < std::size(kBaseRadios); ++i)
        if (wxWindow* w = FindWindow(CommandIds::ToWx(kBaseRadios[i])))
            w->Enable(mode == 0 && (int(i) < kBaseUnicode ||
                                    (int(i) == kBaseUnicode && level >= kLevelUnicodeType) ||
                                    (int(i) == kBaseUtf16 && level >= kLevelUtf16Type)));
    ShowMembers();
}

// Keeps o from standing without k: clearing k clears o, and setting o sets k. Below
// kLevelModTimeModifier the two are kept equal, so with k on, clearing o puts it back and rings
// the bell. ShowMembers then shows the corrected flags and switches the revision list with S.
void CFileType::OnFlag(int flag)
{
    ReadControls();
    const bool old = QxServerLevel() < kLevelModTimeModifier;
    bool* f = m_Type.flags;
    if (flag == kFlagK)
    {
        if (!f[kFlagK]) f[kFlagO] = false;
        if (old) f[kFlagO] = f[kFlagK];
    }
    else if (flag == kFlagO)
    {
        if (f[kFlagO]) f[kFlagK] = true;
        if (old && !f[kFlagO])
        {
            f[kFlagO] = f[kFlagK];
            wxBell();
        }
    }
    ShowMembers();
}

void CFileType::UpdateOk()
{
    ReadControls();
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(!Compose(m_Type, QxServerLevel()).empty());
    if (auto* counts = Control<wxChoice>(this, IDC_FILE_TYPE_STORED_COUNT))
        counts->Enable(m_Type.flags[kFlagS] && QxServerLevel() >= kLevelUtf16Type);
}

void CFileType::OnOK()
{
    ReadControls();
    m_NewType = Compose(m_Type, QxServerLevel());
    // Nothing to reopen the files with.
    if (m_NewType.empty()) return;
    EndModal(wxID_OK);
}
