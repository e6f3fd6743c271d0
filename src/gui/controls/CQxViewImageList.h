// CQxViewImageList: the 24 x 16 images of the trees, lists and status
// pane. Cells 0-19 are plain icons; 20-30 clients and users, 31-319 one
// cell for every file-state flag combination, composed at build time by
// drawing the state marks over the base icons. The index tables map a
// flag combination to its cell; a combination never composed reads 0.
#pragma once

#include "CQxImageList.h"

#include <cstdint>

class CQxImage;
struct CQxFileFacts;

inline constexpr int kViewImageCells = 320;
inline constexpr int kFileStateCombinations = 0x2000;

extern uint16_t g_fileStateImage[kFileStateCombinations];
extern uint16_t g_accountImage[16];

// Fills target with fill and composes all 320 cells from source's
// cells; fills both index tables.
void ComposeViewImages(CQxImage& target, const CQxImage& source, const wxColour& fill);

// Cell of a file-state flag combination (the flags of GetFileStateImage);
// 0 for a combination outside the table.
int GetFileImageIndex(int flags);
// The cell of a file in the depot (0) or pending (1) form.
int GetFileStateImage(const CQxFileFacts& file, int form);
int GetClientImageIndex(bool isCurrent, bool isDefault);
int GetUserImageIndex(bool isCurrent, bool isDefault);

class CQxViewImageList : public CQxImageList
{
public:
    using CQxImageList::Create;
    bool Create() override;
};

// The program's one view image list, shared by the panes' lists and
// trees and the dialogs that show their rows (user-interface thread).
// The application installs it once it is built; null before that (and
// in tests that install none): controls then show no images.
CQxViewImageList* GetViewImageList();
void SetViewImageList(CQxViewImageList* images);
