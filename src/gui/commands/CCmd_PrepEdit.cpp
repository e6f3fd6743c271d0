/*
 * Runs an optional sync and then an edit or add as sub-commands on this command's own client, all
 * inside BeforeRun. Run only stores the request and starts the command. Each sub-command that
 * started is posted to the reply window under its own message number, and one that did not start
 * ends the sequence.
 */
#include "CCmd_PrepEdit.h"

#include <memory>
#include <vector>

#include "CCmd_Get.h"
#include "CCmd_ListOp.h"
#include "CCmd_ListOpStat.h"
#include "Error.h"
#include "QxMessages.h"

CCmd_PrepEdit::CCmd_PrepEdit(CGuiClient* shared) : CQxCommand(shared)
{
    m_Name = L"PrepEdit";
    m_ReplyMsg = WM_PREPEDIT_DONE;
}

bool CCmd_PrepEdit::Run(const std::wstring& file, bool syncFirst, bool add)
{
    m_File = file;
    m_SyncFirst = syncFirst;
    m_Add = add;
    ClearArgs(0);
    return CQxCommand::Run();
}

void CCmd_PrepEdit::PostSub(CQxCommand* sub)
{
    Error ignored;
    sub->ReleaseClient(ignored);
    uint32_t message = sub->GetReplyMsg();
    // The payload owns the command from here on, so without a message bus it is deleted on return
    // and callers must not touch it again.
    std::unique_ptr<guiplatform::MessagePayload> payload(sub);
    if (guiplatform::MessageBus* bus = guiplatform::MessageBus::Current())
        bus->Post(m_ReplyWnd, message, reinterpret_cast<uintptr_t>(sub), 0, std::move(payload));
}

void CCmd_PrepEdit::BeforeRun(bool* done)
{
    *done = true; // the sub-commands do all the talking
    if (m_SyncFirst)
    {
        auto get = std::make_unique<CCmd_Get>(m_pClient);
        get->Init(m_ReplyWnd, false, true);
        get->m_PrepareForEdit = true;
        std::vector<std::wstring> files = {m_File + L"#head"};
        bool started = get->Run(std::move(files), nullptr, false);
        TakeSubResult(started, *get, L"Unable to run Sync");
        // The unique_ptr still owns the sync here and deletes it; nothing is posted and no edit
        // follows.
        if (!started) return;
        PostSub(get.release());
    }
    auto edit = std::make_unique<CCmd_ListOpStat>(m_pClient);
    edit->Init(m_ReplyWnd, false);
    edit->SetWarnLocked(m_WarnLocked);
    std::vector<std::wstring> files = {m_File};
    bool started = edit->Run(std::move(files), m_Add ? CCmd_ListOp::kAdd : CCmd_ListOp::kEdit, 0);
    TakeSubResult(started, *edit, L"Unable to run Edit");
    if (!started) return;
    PostSub(edit.release());
}
