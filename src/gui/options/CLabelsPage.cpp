/*
 * Shows the label settings and stores those that changed. The drop option needs a translation,
 * because its stored numbers and the order of its radios differ: loading goes from value to
 * position, saving from position to value. A number outside the known range selects no radio and
 * is kept until one is picked.
 */
#include "CLabelsPage.h"

#include "CQxSettings.h"
#include "CommandIds.h"
#include "QxResourceIds.h"

namespace
{
// Values 0 to 6 at positions 0, 1, 2, 3, 5, 6, 4.
constexpr int kPositionOfValue[] = {0, 1, 2, 3, 5, 6, 4};
constexpr int kValues = 7;
} // namespace

CLabelsPage::CLabelsPage() : CQxOptionsPage(IDD_PREF_TEMPLATE_LABELS) {}

int CLabelsPage::PositionOfValue(int value)
{
    // Value 4 gives position 5, and value 7 gives -1.
    return value >= 0 && value < kValues ? kPositionOfValue[value] : -1;
}

int CLabelsPage::ValueOfPosition(int position)
{
    // Searches the same table backwards, so the two directions cannot drift apart: position 4 is
    // found at value 6. Position -1 is not in the table and gives -1.
    for (int value = 0; value < kValues; ++value)
        if (kPositionOfValue[value] == position) return value;
    return -1;
}

bool CLabelsPage::OnInitDialog()
{
    if (CQxSettings* s = Settings())
    {
        m_bFilesInDialog = s->m_LabelFilesInDialog.load();
        m_bPreviewDetail = s->m_LabelShowPreviewDetail.load();
        m_DropOption = s->m_LabelDragDropOption.load();
    }
    // The radio ids must be consecutive from the first one, here and in the exchange below.
    for (uint32_t id = IDC_PREF_LABELS_DROP_FIRST; id < IDC_PREF_LABELS_DROP_FIRST + kValues; ++id)
        GetWindow()->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_bRadioPicked = true; },
            guiplatform::CommandIds::ToWx(id));
    return CQxOptionsPage::OnInitDialog();
}

bool CLabelsPage::DoDataExchange(bool save)
{
    ExchangeCheck(save, IDC_PREF_LABELS_FILES_IN_DIALOG, m_bFilesInDialog);
    ExchangeCheck(save, IDC_PREF_LABELS_PREVIEW_DETAIL, m_bPreviewDetail);
    const uint32_t f = IDC_PREF_LABELS_DROP_FIRST;
    int position = PositionOfValue(m_DropOption);
    ExchangeRadio(save, {f, f + 1, f + 2, f + 3, f + 4, f + 5, f + 6}, position);
    // With a stored 9 the position is -1; saving without a pick skips this line, and 9 stays.
    // Otherwise the untouched option would become -1 and be stored as a change.
    if (save && (m_bRadioPicked || PositionOfValue(m_DropOption) >= 0))
        m_DropOption = ValueOfPosition(position);
    return true;
}

void CLabelsPage::StoreValues()
{
    CQxSettings* s = Settings();
    if (!s) return;
    StoreIfChanged(s->m_LabelFilesInDialog.load(), m_bFilesInDialog,
                   [s](int v) { return s->SetLabelFilesInDialog(v); });
    StoreIfChanged(s->m_LabelShowPreviewDetail.load(), m_bPreviewDetail,
                   [s](int v) { return s->SetLabelShowPreviewDetail(v); });
    StoreIfChanged(s->m_LabelDragDropOption.load(), m_DropOption,
                   [s](int v) { return s->SetLabelDragDropOption(v); });
}
