/*
 * Shows the integrate options either as a preferences page, loaded from and stored to the
 * settings, or inside a host's sheet, where the host's field values are the starting point.
 * OnInitDialog settles the fields and hides or disables what the mode, the integrate kind and the
 * server level rule out, before it hands over to the base class. After that DoDataExchange moves
 * values between fields and controls, and the click handlers rely on it to keep both in step.
 * StoreValues writes the fields to the settings.
 */
#include "CIntegOptionsPage.h"
#include "QxServerLevels.h"

#include "CQxSettings.h"
#include "CommandIds.h"
#include "QxResourceIds.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/window.h>

#include <functional>

using guiplatform::CommandIds::ToWx;

CIntegOptionsPage::CIntegOptionsPage() : CQxOptionsPage(IDD_INTEG_OPTIONS) {}

// The level tests add up. In a sheet at level 12, the first fixes the re-add type at 2 and
// disables the other two choices, and the test for 18 hides and zeroes two more options, while the
// tests for 10 and 8 change nothing.
bool CIntegOptionsPage::OnInitDialog()
{
    const int level = ServerLevel();
    if (m_bPreferences)
    {
        // Without a settings object the fields keep the values they already had.
        if (CQxSettings* s = Settings())
        {
            m_NoCopy = s->m_IntegDefIsNoCopy.load();
            m_ForceInteg = s->m_IntegDefIsForceInteg.load();
            m_ForceDirect = s->m_IntegDefIsForceDirect.load();
            m_PermitDelReadd = s->m_IntegDefIsPermitDelReadd.load();
            m_DelReaddType = s->m_IntegDefDelReaddType.load();
            m_BaselessMerge = s->m_IntegDefIsBaselessMerge.load();
            m_PropagateTypes = s->m_IntegDefIsPropagateTypes.load();
            m_BaseViaDelReadd = s->m_IntegDefIsBaseViaDelReadd.load();
            m_IntegUseNewChglist = s->m_IntegDefUseNewChglist.load();
            m_RenameUseNewChglist = s->m_RenameDefUseNewChglist.load();
            m_SyncFirst = s->m_SyncFirstDefault.load();
        }
        ShowControls({IDC_INTEGOPT_FILE_SPEC_BOX, IDC_INTEGOPT_ALL_FILES, IDC_INTEGOPT_SOME_FILES,
                      IDC_INTEGOPT_FILE_SPEC},
                     false);
    }
    else
    {
        ShowControls({IDC_INTEGOPT_INTEG_CHG_NEW, IDC_INTEGOPT_INTEG_CHG_DEFAULT,
                      IDC_INTEGOPT_INTEG_CHG_LABEL, IDC_INTEGOPT_RENAME_CHG_LABEL,
                      IDC_INTEGOPT_RENAME_CHG_DEFAULT, IDC_INTEGOPT_RENAME_CHG_NEW},
                     false);
        if (level <= 16)
        {
            // Older servers know one deletion/re-add type only.
            m_DelReaddType = 2;
            EnableControls({IDC_INTEGOPT_DEL_READD_SKIP, IDC_INTEGOPT_DEL_READD_REPLACE}, false);
            // The button for type 2 follows the permit box even here, as it is the one choice
            // left.
            if (!m_PermitDelReadd) EnableControl(IDC_INTEGOPT_DEL_READD_ALL, false);
        }
        else if (!m_PermitDelReadd)
            EnableControls({IDC_INTEGOPT_DEL_READD_SKIP, IDC_INTEGOPT_DEL_READD_REPLACE,
                            IDC_INTEGOPT_DEL_READD_ALL},
                           false);
    }
    // The old-server box survives only for kind 1 below level 7; at level 7, or for another kind,
    // it is disabled and hidden.
    if (!(m_IntegKind == 1 && level < 7))
    {
        EnableControl(IDC_INTEGOPT_OLD_SERVER, false);
        ShowControl(IDC_INTEGOPT_OLD_SERVER, false);
    }
    // The field is zeroed along with the hiding because DoDataExchange still covers the hidden
    // box, and a value set earlier would otherwise stay in force unseen.
    if (m_bHideDeleteSource || m_bPreferences)
    {
        EnableControl(IDC_INTEGOPT_DELETE_SOURCE, false);
        ShowControl(IDC_INTEGOPT_DELETE_SOURCE, false);
        m_DeleteSource = 0;
    }
    if (level < 18)
    {
        ShowControls({IDC_INTEGOPT_BASE_VIA_DEL_READD, IDC_INTEGOPT_FORCE_DIRECT}, false);
        m_BaseViaDelReadd = 0;
        m_ForceDirect = 0;
    }
    if (level < 10)
    {
        ShowControl(IDC_INTEGOPT_PROPAGATE_TYPES, false);
        // At level 9 a stored 1 becomes 0 in a sheet, but in the preferences it stays 1 and
        // StoreValues writes it back.
        if (!m_bPreferences) m_PropagateTypes = 0;
    }
    if (level < 8)
    {
        // In the preferences the hidden values keep what was stored.
        ShowControls({IDC_INTEGOPT_PERMIT_DEL_READD, IDC_INTEGOPT_BASELESS}, false);
        if (!m_bPreferences)
        {
            m_PermitDelReadd = 0;
            m_BaselessMerge = 0;
        }
    }
    // DoDataExchange leaves out these two radio buttons, so they are set here from the text: an
    // empty file spec means all files, and any text selects the other button and opens the field.
    if (m_IntegKind == 2)
    {
        if (auto* some = Control<wxRadioButton>(IDC_INTEGOPT_SOME_FILES))
            some->SetValue(!m_FileSpec.empty());
        if (auto* all = Control<wxRadioButton>(IDC_INTEGOPT_ALL_FILES))
            all->SetValue(m_FileSpec.empty());
        EnableControl(IDC_INTEGOPT_FILE_SPEC, !m_FileSpec.empty());
    }
    else
        ShowControls({IDC_INTEGOPT_FILE_SPEC_BOX, IDC_INTEGOPT_ALL_FILES, IDC_INTEGOPT_SOME_FILES,
                      IDC_INTEGOPT_FILE_SPEC},
                     false);
    if (wxWindow* w = GetWindow())
    {
        w->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnAllFiles(); },
            ToWx(IDC_INTEGOPT_ALL_FILES));
        w->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnSomeFiles(); },
            ToWx(IDC_INTEGOPT_SOME_FILES));
        w->Bind(
            wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnPermitDelReadd(); },
            ToWx(IDC_INTEGOPT_PERMIT_DEL_READD));
    }
    // Called last, so the base class starts from the final field values.
    return CQxOptionsPage::OnInitDialog();
}

// With save true the controls are read into the fields, with false the fields are shown. Nothing
// is validated and hidden controls take part too. For the radio groups the field is the position
// in the list, so the order matters: a re-add type of 2 is the last button,
// IDC_INTEGOPT_DEL_READD_ALL.
bool CIntegOptionsPage::DoDataExchange(bool save)
{
    ExchangeCheck(save, IDC_INTEGOPT_NO_COPY, m_NoCopy);
    ExchangeCheck(save, IDC_INTEGOPT_FORCE, m_ForceInteg);
    ExchangeCheck(save, IDC_INTEGOPT_FORCE_DIRECT, m_ForceDirect);
    ExchangeCheck(save, IDC_INTEGOPT_DELETE_SOURCE, m_DeleteSource);
    ExchangeCheck(save, IDC_INTEGOPT_OLD_SERVER, m_OldServerOption);
    ExchangeText(save, IDC_INTEGOPT_FILE_SPEC, m_FileSpec);
    ExchangeCheck(save, IDC_INTEGOPT_PERMIT_DEL_READD, m_PermitDelReadd);
    ExchangeRadio(
        save,
        {IDC_INTEGOPT_DEL_READD_SKIP, IDC_INTEGOPT_DEL_READD_REPLACE, IDC_INTEGOPT_DEL_READD_ALL},
        m_DelReaddType);
    ExchangeCheck(save, IDC_INTEGOPT_BASELESS, m_BaselessMerge);
    ExchangeCheck(save, IDC_INTEGOPT_PROPAGATE_TYPES, m_PropagateTypes);
    ExchangeCheck(save, IDC_INTEGOPT_BASE_VIA_DEL_READD, m_BaseViaDelReadd);
    ExchangeRadio(save, {IDC_INTEGOPT_INTEG_CHG_DEFAULT, IDC_INTEGOPT_INTEG_CHG_NEW},
                  m_IntegUseNewChglist);
    ExchangeRadio(save, {IDC_INTEGOPT_RENAME_CHG_DEFAULT, IDC_INTEGOPT_RENAME_CHG_NEW},
                  m_RenameUseNewChglist);
    ExchangeCheck(save, IDC_INTEGOPT_SYNC_FIRST, m_SyncFirst);
    return true;
}

void CIntegOptionsPage::OnOK()
{
    // In a sheet there is nothing to store; the host reads the fields itself.
    if (!m_bPreferences) return;
    CQxOptionsPage::OnOK();
}

// The writes are wrapped as callables so that each one runs only when the loop reaches it. Nothing
// is rolled back: if the fourth fails, the first three stay stored and the rest are not tried.
// Delete-source is written as 0 regardless of the field, since the preferences don't offer it.
void CIntegOptionsPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    // Every value, changed or not, in this order; the first failed write
    // ends the apply.
    const std::function<bool()> writes[] = {
        [&] { return s->SetIntegDefIsNoCopy(m_NoCopy); },
        [&] { return s->SetIntegDefIsForceInteg(m_ForceInteg); },
        [&] { return s->SetIntegDefIsForceDirect(m_ForceDirect); },
        [&] { return s->SetIntegDefIsDeleteSource(0); },
        [&] { return s->SetIntegDefIsPermitDelReadd(m_PermitDelReadd); },
        [&] { return s->SetIntegDefDelReaddType(m_DelReaddType); },
        [&] { return s->SetIntegDefIsPropagateTypes(m_PropagateTypes); },
        [&] { return s->SetIntegDefIsBaseViaDelReadd(m_BaseViaDelReadd); },
        [&] { return s->SetIntegDefUseNewChglist(m_IntegUseNewChglist); },
        [&] { return s->SetRenameDefUseNewChglist(m_RenameUseNewChglist); },
        [&] { return s->SetIntegDefIsBaselessMerge(m_BaselessMerge); },
        [&] { return s->SetSyncFirstDefault(m_SyncFirst); },
    };
    for (const auto& write : writes)
        if (!Store(write())) return;
}

void CIntegOptionsPage::OnAllFiles()
{
    // Reads the controls first, because the exchange back at the end rewrites them all; without
    // this, a box ticked since the last read would revert. Any typed file spec is dropped.
    DoDataExchange(true);
    EnableControl(IDC_INTEGOPT_FILE_SPEC, false);
    m_FileSpec.clear();
    DoDataExchange(false);
}

// Only opens the field for typing. The text reaches m_FileSpec at the next save, and if it is left
// empty the choice still counts as all files.
void CIntegOptionsPage::OnSomeFiles()
{
    EnableControl(IDC_INTEGOPT_FILE_SPEC, true);
    if (wxWindow* edit = Control(IDC_INTEGOPT_FILE_SPEC)) edit->SetFocus();
}

void CIntegOptionsPage::OnPermitDelReadd()
{
    // The preferences leave the type buttons enabled whatever the box says, matching OnInitDialog,
    // which disables them only in a sheet.
    if (m_bPreferences) return;
    // Brings the new state of the box into m_PermitDelReadd, which the enabling below tests.
    DoDataExchange(true);
    // Below this level the first two types stay disabled even when the box is ticked, and only the
    // last button follows it.
    if (ServerLevel() >= kLevelIntegrateDeletedModes)
        EnableControls({IDC_INTEGOPT_DEL_READD_SKIP, IDC_INTEGOPT_DEL_READD_REPLACE},
                       m_PermitDelReadd != 0);
    EnableControl(IDC_INTEGOPT_DEL_READD_ALL, m_PermitDelReadd != 0);
}
