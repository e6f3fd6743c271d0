// The form page: which control each field gets, how the controls read
// back into the text to send, and the layout as the page grows.
#include "CCmd_Describe.h"
#include "FormPageFixture.h"

#include "CQxSpecSheet.h"
#include "CReviewList.h"
#include "QxResourceIds.h"

// Builds form pages from a form text and its field definition, works their controls by code or by
// simulated input, and checks the text composed from them. Most tests go the same way: change a
// setting, open a page, look up controls by field name, then compare a line of the composed text
// or the controls' places. Settings must be changed before the page is opened, and opening a page
// destroys the one before, so control pointers do not outlive the next opening. The last test puts
// a whole sheet around the page to follow a submit.
TEST_F(FormPage, AClientFormShowsItsFieldsAndSendsWhatWasTyped)
{
    Open(kClientForm, kClientDef, CCmd_Describe::kClient);
    // Control gives null when the field has no control or one of another class, so the assertion
    // below checks the kind of control as well as its presence.
    auto* client = Control<wxTextCtrl>(L"Client");
    auto* description = Control<wxTextCtrl>(L"Description");
    auto* view = Control<wxTextCtrl>(L"View");
    ASSERT_TRUE(client && description && view);
    // Client is marked ro in the definition, so its text can be read but not changed.
    EXPECT_FALSE(client->IsEditable());
    EXPECT_EQ(page->LabelOf(L"Client")->GetLabel(), "Client:");
    // The star marks a field the user has to fill in. Client is required too (rq) but read-only,
    // so its label has none.
    EXPECT_EQ(page->LabelOf(L"Root")->GetLabel(), "Root:*");
    EXPECT_TRUE(description->IsMultiLine());
    // The tab that indents the line in the form is taken off for display and put back when the
    // text is composed.
    EXPECT_EQ(view->GetValue(), "//depot/... //ws/...");
    EXPECT_EQ(Control<wxChoice>(L"LineEnd")->GetStringSelection(), "local");
    EXPECT_EQ(Control<wxChoice>(L"SubmitOptions")->GetCount(), 6u);
    // Tool tips come from the comment header.
    ASSERT_TRUE(page->ControlOf(L"Root")->GetToolTip());
    // The name, the colon and the padding of the comment line are stripped. Owner has no line in
    // the header and therefore no tip.
    EXPECT_EQ(page->ControlOf(L"Root")->GetToolTipText(), "The client's root folder.");
    EXPECT_FALSE(page->ControlOf(L"Owner")->GetToolTip());
    // The rows run top to bottom in field order, View last.
    EXPECT_LT(page->ControlOf(L"Owner")->GetPosition().y,
              page->ControlOf(L"Description")->GetPosition().y);
    // View stands before Description in the definition but has no seq number; it is still placed
    // below LineEnd, which has the highest one.
    EXPECT_LT(page->ControlOf(L"LineEnd")->GetPosition().y, view->GetPosition().y);
    SaveScreenshot("form-page-client.png", frame);

    // Typed into the description; Ctrl+Enter is the page's default action.
    int actions = 0;
    page->SetDefaultAction([&] { ++actions; });
    description->SetFocus();
    description->SelectAll();
    // Focus and selection must have taken effect before keys are sent, or the words would be added
    // to the old text or go to another control.
    Settle();
    wxUIActionSimulator sim;
    sim.Text("New words");
    // In a multi-line edit a plain Enter belongs to the text, so the default action needs Ctrl
    // with it.
    sim.Char(WXK_RETURN, wxMOD_CONTROL);
    Settle();
    EXPECT_TRUE(PumpUntil([&] { return actions == 1; }));
    const std::wstring sent = Compose();
    // Only the description was touched; the checks after it show that untouched fields go back as
    // they came.
    EXPECT_NE(sent.find(L"Description:\n\tNew words\n"), std::wstring::npos) << sent;
    EXPECT_EQ(Line(sent, L"Root"), L"Root:\t/tmp/ws");
    EXPECT_EQ(Line(sent, L"LineEnd"), L"LineEnd:\tlocal");
    EXPECT_NE(sent.find(L"View:\n\t//depot/... //ws/...\n"), std::wstring::npos) << sent;
    EXPECT_TRUE(boxes.empty());
}

namespace
{
// Status lists new in second place on purpose, so that moving it to the front can be seen. Kind
// has two values and Severity three, which decides whether a check box is possible.
const wchar_t* const kJobDef = L"Job;code:101;rq;len:32;;Status;code:102;type:select;rq;"
                               L"val:open/new/closed;;Kind;code:103;type:select;val:bug/wish;;"
                               L"Severity;code:104;type:select;val:A/B/C;;"
                               L"Description;code:105;type:text;rq;;";
const wchar_t* const kLabelDef = L"Label;code:651;rq;ro;len:32;;Owner;code:654;len:32;;"
                                 L"Locked;code:660;type:select;val:unlocked/locked;;"
                                 L"Description;code:655;type:text;len:128;;";
} // namespace

TEST_F(FormPage, SelectFieldsShowTheirValueAsStored)
{
    struct Case
    {
        const char* name;
        int type;
        const wchar_t* form;
        // Matters for jobs only: the label's two-value field becomes a check box even with the
        // setting off.
        bool convert; // the setting that makes two-value job selects check boxes
        const wchar_t* tag;
        bool checkBox;
        std::vector<std::string> items; // a combo box's items
        std::string shown;              // its selection, or a check box's label
        const wchar_t* sent;            // the line composed back
    };
    // The cases keep bare pointers into this string, so it has to live as long as they do.
    const std::wstring job = L"Job:\tjob1\n\nStatus:\topen\n\nKind:\twish\n\nSeverity:\tB\n\n"
                             L"Description:\n\tA job.\n";
    // The last two cases are about the item list. A current "new" moves to the front and is not
    // listed twice, so open/new/closed becomes new, open, closed. A stored value missing from the
    // definition, here X, is added at the end, so that it can be shown and sent back unchanged.
    const std::vector<Case> cases = {
        {"two values outside a job",
         CCmd_Describe::kLabel,
         L"Label:\tl1\n\nOwner:\talice\n\nLocked:\tlocked\n\nDescription:\n\tA label.\n",
         false,
         L"Locked",
         true,
         {},
         "locked",
         L"Locked:\tlocked"},
        {"two values in a job",
         CCmd_Describe::kJob,
         job.c_str(),
         false,
         L"Kind",
         false,
         {"bug", "wish"},
         "wish",
         L"Kind:\twish"},
        {"two values in a job, converted",
         CCmd_Describe::kJob,
         job.c_str(),
         true,
         L"Kind",
         true,
         {},
         "wish",
         L"Kind:\twish"},
        {"a current new once and first",
         CCmd_Describe::kJob,
         L"Job:\tnew\n\nStatus:\tnew\n\nDescription:\n\tA job.\n",
         false,
         L"Status",
         false,
         {"new", "open", "closed"},
         "new",
         L"Status:\tnew"},
        {"a value outside the list",
         CCmd_Describe::kJob,
         L"Job:\tjob1\n\nStatus:\topen\n\nSeverity:\tX\n\nDescription:\n\tA job.\n",
         false,
         L"Severity",
         false,
         {"A", "B", "C", "X"},
         "X",
         L"Severity:\tX"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before Open, because the kind of control is chosen when the page is built.
        app.m_Settings.SetCvt2ValComboToChkBx(c.convert ? 1 : 0);
        Open(c.form, c.type == CCmd_Describe::kJob ? kJobDef : kLabelDef, c.type);
        if (c.checkBox)
        {
            auto* box = Control<wxCheckBox>(c.tag);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->GetLabel(), c.shown);
            // A tick stands for the second value of the definition. Both check box cases hold it:
            // locked of unlocked/locked and wish of bug/wish.
            EXPECT_TRUE(box->GetValue());
        }
        else
        {
            auto* choice = Control<wxChoice>(c.tag);
            ASSERT_TRUE(choice);
            std::vector<std::string> items;
            for (const wxString& s : choice->GetStrings())
                items.push_back(s.ToStdString());
            EXPECT_EQ(items, c.items);
            EXPECT_EQ(choice->GetStringSelection(), c.shown);
        }
        const std::wstring sent = Compose();
        // Whatever control is used, a field nobody touched must be sent exactly as it was stored.
        EXPECT_EQ(Line(sent, c.tag), c.sent) << sent;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FormPage, ACheckBoxUntickedByTheMouseSendsItsFirstValue)
{
    Open(L"Label:\tl1\n\nOwner:\talice\n\nLocked:\tlocked\n\nDescription:\n\tA label.\n", kLabelDef,
         CCmd_Describe::kLabel);
    auto* box = Control<wxCheckBox>(L"Locked");
    ASSERT_TRUE(box);
    wxUIActionSimulator sim;
    // Aims 8 pixels in from the left edge and at half the height, which is on the tick box itself.
    sim.MouseMove(box->GetScreenRect().GetLeftTop() + wxPoint(8, box->GetSize().y / 2));
    sim.MouseClick();
    Settle();
    EXPECT_TRUE(PumpUntil([box] { return !box->GetValue(); }));
    // Locked is defined as unlocked/locked, so taking the tick away sends the first value.
    EXPECT_EQ(Line(Compose(), L"Locked"), L"Locked:\tunlocked");
}

TEST_F(FormPage, AStoredUserFormSendsItsFetchedPasswordNotTheConnections)
{
    const wchar_t* def = L"User;code:651;rq;ro;len:32;;Email;code:652;rq;len:32;;"
                         L"FullName;code:655;rq;type:line;len:32;;Password;code:657;len:32;;";
    const wchar_t* form = L"User:\tbob\n\nEmail:\tbob@x\n\nFullName:\tBob\n\nPassword:\t******\n";
    // A marker that appears nowhere in the form, so finding it in the composed text would prove
    // that the connection's password got in.
    app.m_Settings.SetPassword(L"connection-secret", false, false, false);
    for (int level : {5, 12})
    {
        SCOPED_TRACE(level);
        app.m_ServerState.m_ServerLevel = level;
        Open(form, def, CCmd_Describe::kUser);
        const std::wstring sent = Compose();
        EXPECT_EQ(sent.find(L"connection-secret"), std::wstring::npos) << sent;
        // The stars are what the server sent for the password and go back untouched.
        EXPECT_EQ(Line(sent, L"Password"), L"Password:\t******");
        // Typed anew on the server that shows it, the new one goes.
        if (auto* edit = Control<wxTextCtrl>(L"Password"); edit && edit->IsShown())
        {
            edit->SetValue("typed");
            // The program asks whether to keep the new password. With No as the answer the typed
            // one still goes into the form.
            answer = guiplatform::IDNO;
            EXPECT_EQ(Line(Compose(), L"Password"), L"Password:\ttyped");
            // The list of boxes is not cleared between the two levels, so 1 means that the
            // question has come up once in the whole test.
            EXPECT_EQ(boxes.size(), 1u) << "asked whether to keep it";
        }
    }
}

TEST_F(FormPage, AnOptionGroupFillsRowsOfThreeBoxesThatNeverOverlap)
{
    // A definition of its own, since the Options field of kClientDef has no val list. Here each
    // comma-separated pair, such as noallwrite/allwrite, gives one check box, six in all.
    const wchar_t* const def =
        L"Client;code:301;rq;ro;len:32;;Root;code:305;rq;type:line;len:64;;"
        L"Options;code:309;type:line;len:64;val:noallwrite/allwrite,noclobber/clobber,"
        L"nocompress/compress,unlocked/locked,nomodtime/modtime,normdir/rmdir;;";
    Open(L"Client:\tws\n\nRoot:\t/ws\n\n"
         L"Options:\tnoallwrite noclobber nocompress unlocked nomodtime normdir\n",
         def, CCmd_Describe::kClient);
    // Holds rectangles and hides the fixture's member of the same name, which collects message
    // texts.
    std::vector<wxRect> boxes;
    for (const CQxSpecDlg::Placed& p : page->Layout())
        if (p.kind == CQxSpecDlg::kCheckBox) boxes.push_back(p.window->GetRect());
    ASSERT_EQ(boxes.size(), 6u);
    // Compares each of the 15 pairs once.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].Intersects(boxes[j])) << i << " and " << j;
    // Three a row, left to right, and the rows below each other.
    EXPECT_TRUE(boxes[0].y == boxes[1].y && boxes[1].y == boxes[2].y);
    EXPECT_TRUE(boxes[0].x < boxes[1].x && boxes[1].x < boxes[2].x);
    EXPECT_GT(boxes[3].y, boxes[0].y);
    // Box 3 starts the second row, in the same column as box 0.
    EXPECT_EQ(boxes[3].x, boxes[0].x);
    // Widened, the right column keeps to the right edge.
    std::vector<wxWindow*> windows;
    for (const CQxSpecDlg::Placed& p : page->Layout())
        if (p.kind == CQxSpecDlg::kCheckBox) windows.push_back(p.window);
    // The widening is counted from the size the page has now, the one for which the rectangles
    // above were taken.
    const wxSize size = page->GetClientSize();
    page->LayoutFor(wxSize(size.x + 200, size.y));
    // The rectangles are copies from before the new layout, while the windows are the live
    // controls. The third column moves by the full 200 and the first not at all.
    EXPECT_EQ(windows[2]->GetRect().x, boxes[2].x + 200);
    EXPECT_EQ(windows[0]->GetRect().x, boxes[0].x);
}

TEST_F(FormPage, ListsStandWhereTheirFieldsAsk)
{
    Open(kChangeForm, kChangeDef, CCmd_Describe::kChange);
    auto* jobs = Control<CReviewList>(L"Jobs");
    auto* files = Control<CReviewList>(L"Files");
    ASSERT_TRUE(jobs && files);
    // Jobs comes before JobStatus in the form and Files after it, and the lists keep these places.
    EXPECT_LT(jobs->GetPosition().y, page->ControlOf(L"JobStatus")->GetPosition().y);
    EXPECT_GT(files->GetPosition().y, page->ControlOf(L"JobStatus")->GetPosition().y);
    EXPECT_EQ(files->GetList()->GetCount(), 2u);
    EXPECT_TRUE(files->GetList()->IsChecked(0));
    SaveScreenshot("form-page-change.png", frame);
    // An unticked file is left out of what is sent.
    files->GetList()->Check(1, false);
    const std::wstring sent = Compose();
    EXPECT_NE(sent.find(L"//depot/README.txt"), std::wstring::npos) << sent;
    EXPECT_EQ(sent.find(L"//depot/a.txt"), std::wstring::npos) << sent;

    // Labels above the lists with the setting on, beside them without.
    for (int above : {0, 1})
    {
        SCOPED_TRACE(above);
        app.m_Settings.SetAllowPromptAbove(above);
        // This destroys the change page, so jobs and files above must not be used from here on.
        Open(kClientForm, kClientDef, CCmd_Describe::kClient);
        const wxRect label = page->LabelOf(L"View")->GetRect();
        const wxRect view = page->ControlOf(L"View")->GetRect();
        if (above)
        {
            EXPECT_GE(view.y, label.GetBottom());
        }
        else
        {
            EXPECT_GT(view.x, label.GetRight());
        }
    }
}

TEST_F(FormPage, ExtraHeightIsSharedAmongTheGrowingControls)
{
    Open(kChangeForm, kChangeDef, CCmd_Describe::kChange);
    // The smallest size is the base for the measuring: beyond it, all added height is extra to be
    // shared out.
    const wxSize min = page->MinimumSize();
    auto heights = [this]
    {
        std::vector<int> out;
        for (const wchar_t* tag : {L"Description", L"Jobs", L"Files"})
            out.push_back(page->ControlOf(tag)->GetSize().y);
        return out;
    };
    page->LayoutFor(min);
    const std::vector<int> before = heights();
    // Three controls grow, so 300 more in height gives each of them 100. If another growing field
    // were added to the form, the share expected below would change.
    page->LayoutFor(wxSize(min.x + 100, min.y + 300));
    const std::vector<int> after = heights();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i] - before[i], 100) << i;
    // Wider: the controls widen by the extra width, the labels stay.
    for (const CQxSpecDlg::Placed& p : page->Layout())
    {
        if (p.window == page->ControlOf(L"Description"))
        {
            // The stored rect is the place at the base size and is not updated by LayoutFor, so
            // the 100 added to the width shows as the difference from it.
            EXPECT_EQ(p.window->GetSize().x, p.rect.width + 100);
        }
        if (p.window == page->LabelOf(L"Description"))
        {
            EXPECT_EQ(p.window->GetSize().x, p.rect.width);
        }
    }
}

TEST_F(FormPage, TheSizeStaysWithinItsLimits)
{
    struct Case
    {
        wxSize wanted, minimum;
        int workArea;
        wxSize clamped;
    };
    // Named instead of written as a number so that the cases follow the constant. It may not
    // exceed 400, or the heights of 400 expected below would no longer hold.
    const int low = CQxSpecDlg::kMinHeight;
    // After the plain first case, each one breaks a single limit and the other dimension has to
    // stay as wanted. In the third, the height of 100 rises to kMinHeight and not to the 200 of
    // the minimum. The work area limits the height only.
    const std::vector<Case> cases = {
        {{500, 400}, {300, 200}, 900, {500, 400}},
        {{100, 400}, {300, 200}, 900, {300, 400}},  // never narrower than the controls
        {{500, 100}, {300, 200}, 900, {500, low}},  // never lower than the floor
        {{500, 1200}, {300, 200}, 900, {500, 900}}, // never taller than the work area
    };
    for (const Case& c : cases)
        EXPECT_EQ(CQxSpecDlg::ClampSize(c.wanted, c.minimum, c.workArea), c.clamped)
            << c.wanted.x << "x" << c.wanted.y;
}

TEST_F(FormPage, ALargerFormFontScalesThePage)
{
    Open(kClientForm, kClientDef, CCmd_Describe::kClient);
    // Sizes are copied out as numbers here because the second Open destroys the page they were
    // measured on.
    const wxSize normal = page->MinimumSize();
    const int line = page->ControlOf(L"Root")->GetSize().y;
    app.m_Settings.SetDialogFontSize(24);
    // The font is taken up when a page is built, so the page has to be opened again.
    Open(kClientForm, kClientDef, CCmd_Describe::kClient);
    EXPECT_GT(page->MinimumSize().x, normal.x);
    EXPECT_GT(page->MinimumSize().y, normal.y);
    EXPECT_GT(page->ControlOf(L"Root")->GetSize().y, line);
    SaveScreenshot("form-page-client-large.png", frame);
}

TEST_F(FormPage, LongTextsShowInTheFixedFontAtEitherFontSize)
{
    // A page font of its own reaches the edits too: it must not cover
    // their text.
    for (int size : {0, 24})
    {
        app.m_Settings.SetDialogFontSize(size);
        Open(kClientForm, kClientDef, CCmd_Describe::kClient);
        for (const wchar_t* tag : {L"View", L"Description"})
        {
            auto* edit = Control<wxTextCtrl>(tag);
            ASSERT_TRUE(edit);
            // The text's own style, if any, over the edit's font.
            wxTextAttr shown;
            // Asks for the style at the second character. If the control reports none, shown has
            // no font and the edit's own font is tested instead.
            edit->GetStyle(1, shown);
            const wxFont font = shown.HasFont() ? shown.GetFont() : edit->GetFont();
            EXPECT_TRUE(font.IsFixedWidth()) << size << " " << tag;
        }
        // The single-line Root shows that the fixed font is meant for the long texts and not for
        // the whole page.
        EXPECT_FALSE(Control<wxTextCtrl>(L"Root")->GetFont().IsFixedWidth()) << size;
    }
}

TEST_F(FormPage, ASubmitWithEveryFileUncheckedWarnsAndSendsNothing)
{
    // The sheet makes its own page, so the fixture's page stays null and Open, Control and Compose
    // cannot be used here.
    auto* sheet = new CQxSpecSheet(frame);
    ASSERT_TRUE(sheet->SetSpec(kChangeForm, kChangeDef, CCmd_Describe::kChange, true));
    // Must come before the button is checked, as the options belong to what the sheet offers for a
    // change.
    sheet->SetChangeOptions(true, true, false, true, false, false);
    EXPECT_EQ(sheet->GetOkButton()->GetLabelText(), "Submit");
    auto* files = dynamic_cast<CReviewList*>(sheet->GetPage()->ControlOf(L"Files"));
    ASSERT_TRUE(files);
    files->OnSelectNone();
    sheet->Store();
    // Exactly one message is expected. The refusal comes before anything is composed, so the spec
    // text is still empty and no command is under way.
    EXPECT_EQ(boxes, std::vector<std::wstring>{host.strings[IDS_FORM_SUBMIT_NO_FILES]});
    EXPECT_FALSE(sheet->IsSending());
    EXPECT_TRUE(sheet->GetSpecText().empty()) << "nothing composed";
    // The sheet is a child of the frame and is removed first, before TearDown waits for the frame
    // to go.
    sheet->Destroy();
}
