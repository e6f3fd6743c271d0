// CQxCheckListBox: the program's check list box, two-state boxes drawn
// by the toolkit.
#pragma once

#include <wx/checklst.h>

class CQxCheckListBox : public wxCheckListBox
{
public:
    using wxCheckListBox::wxCheckListBox;
};
